#pragma once
// The document's index of its fields. The document owns its fields in creation order
// (TDoc::Fields); nothing in a paragraph says where a field is, so the index is rebuilt from
// the marks in the run buffers whenever it is dirty and a question about fields is asked:
// every field in the order of its start mark with its positions and nesting, the bookmark
// names, and the locked-selection marks.

#include "engine/model/Formats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TField;

struct TBookmarkName {
    std::u16string Name;
    TField* Field = nullptr;
};

struct TFieldIndex {
    // Set by every change that inserts, removes or moves a field mark or a paragraph.
    bool Dirty = true;
    std::vector<TField*> Fields;                    // in the order of their start marks
    std::vector<TBookmarkName> BookmarkNames;       // document order; hidden ones left out
    std::vector<TBookmarkName> SortedBookmarkNames; // by name, ignoring case (user locale)
    std::vector<TField*> LockMarks;                 // locked-selection marks, document order
    // Paragraphs a partial rebuild refreshes the mark positions of (field updates inside
    // headers and footers); UNDEFINED_VALUE in PartialFirst: rebuild everything.
    int32_t PartialFirst = UNDEFINED_VALUE;
    int32_t PartialLast = 0;
};

// The stack of open fields while an index is rebuilt; made by EngineUnitInit.
extern std::vector<TField*> FieldScanList;

} // namespace vel
