#pragma once
// Field results: what the program computes for the field types it evaluates itself (document
// properties, dates, page and section numbers, counts, file name and size, style, page and
// note references), and the update that writes new results into the text as undoable steps.
// Types it does not evaluate (REF, SEQ, IF, INCLUDETEXT, MERGEFIELD, ...) keep the result
// the file brought: an update never replaces what it cannot compute.

#include "core/DateTime.h"
#include "core/HookSlots.h"
#include "engine/model/Formats.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TDoc;
class TField;
class TCompoundFragment;

// Sets of Word field-type numbers.
using TFieldTypeSet = std::bitset<96>;
TFieldTypeSet AutomaticFieldTypes();
TFieldTypeSet LayoutDependentFieldTypes();
TFieldTypeSet StatisticsFieldTypes();
TFieldTypeSet FieldTypeSetOf(int32_t type);
// STYLEREF, NUMPAGES, PAGE, PAGEREF, SECTIONPAGES, NOTEREF.
bool IsPageDependentFieldType(int32_t type);

// One computed result.
struct TFieldValue {
    TField* Field = nullptr;
    std::u16string Text;
    TCharFormat Format; // every word UNDEFINED_VALUE except those the type defines
    TDocRange Range;
    bool Fast = false;
};

// The clock that DATE and TIME read (local time); tests pin it. Empty: the system's.
std::function<TDateTime()>& FieldClock();

// Results longer than this are cut.
inline constexpr size_t MAX_FIELD_RESULT = 256;

// Computes one result. False for a type the program does not evaluate: the stored result
// stands.
bool EvaluateField(TDoc& doc, TField& field, TFieldValue& out);

// The fields of the types that overlap the range (or the fragment's ranges when range is
// nullptr) get their new results, each replacement one step of the open operation.
void UpdateFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                  const TFieldTypeSet& types);

// Paginates, updates every automatic field of the range (or fragment; both nullptr: the
// text stories) in one operation "update fields", and paginates again.
void UpdateAutomaticFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range);

// After pagination: when headers or footers show counts that the whole layout decides
// (NUMPAGES, SECTIONPAGES, ...), the counts are cached and the pages laid out again with
// them. Large documents wait until the user has been idle for 30 seconds.
void RefreshLayoutDependentFields(TDoc& doc);
// The user's last input, milliseconds ago; the shell tells it. Empty: long ago.
THookSlot<std::function<int64_t()>>& FieldIdleClock();

// A field (kind 0) of one of the types lies wholly in the header/footer story.
bool HeaderFooterHasFieldOfTypes(TDoc& doc, const TFieldTypeSet& types);

} // namespace vel
