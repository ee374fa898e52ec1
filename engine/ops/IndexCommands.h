#pragma once
// Index entries and the index. An entry is an empty XE field in the text whose instruction
// holds the entry text ("main:sub:subsub"), a cross reference, a bookmark for a page range
// and bold or italic page numbers. The index is an INDEX field whose paragraphs are rebuilt
// from every entry: sorted, grouped, with page numbers, letter headings, in one or more
// columns, indented or run-in.

#include "engine/model/FieldCodes.h"
#include "engine/model/Formats.h"
#include "engine/model/OpParams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TField;

// Markup inside the generated text: a tab followed by one of these digits switches an
// attribute; a tab followed by anything else is a real tab.
enum TIndexMarkup : char16_t {
    imBoldOn = u'0',
    imBoldOff = u'1',
    imItalicOn = u'2',
    imItalicOff = u'3',
    imRedOn = u'4',
    imRedOff = u'5',
};

// "::" becomes ":" and the ":" at both ends go: "::Fruit:" gives "Fruit".
std::u16string CleanIndexEntryText(std::u16string text);

// One page reference of an entry: pages are 0-based page indexes.
struct TIndexPageRef {
    int32_t StartPage = 0;
    int32_t EndPage = 0;
    TDocPosition Position{};
    bool Bold = false;
    bool Italic = false;
};

// All the references of one entry text, gathered from its fields.
struct TIndexGroup {
    std::u16string Text;
    std::vector<TIndexPageRef> Pages;
    std::vector<std::u16string> CrossReferences; // in the order met, each once
};

// The reference text of a group: the pages in order, equal ranges once, ranges as "4-6",
// then the cross references sorted, each after ". ". `number` formats a page index with
// its markup.
std::u16string
BuildIndexReferenceText(TIndexGroup& group,
                        const std::function<std::u16string(const TIndexPageRef&)>& number);

// One paragraph of the index. Level 1..9 is Index n, 0 Index Heading, -1 Normal.
struct TIndexParagraph {
    int32_t Level = 1;
    std::u16string Text;
    bool operator==(const TIndexParagraph&) const = default;
};

// The paragraphs of the index for entries sorted by text, each with its reference text.
std::vector<TIndexParagraph>
LayoutIndexParagraphs(const TIndexOptions& options,
                      const std::vector<std::pair<std::u16string, std::u16string>>& entries);

// ---- steps inside an open operation ----

// One empty XE field at each range of the selection (at the caret without one).
void MarkIndexEntry(TDoc& doc, const std::u16string& instruction);
// For each text, an XE field with the parallel instruction at its first whole-word match in
// every paragraph of the main text and notes; the number of fields added.
int32_t MarkAllIndexEntries(TDoc& doc, const std::vector<std::u16string>& texts,
                            const std::vector<std::u16string>& instructions);
// Replaces the index at the position (or puts a new one there) with one built from the
// entries, whose fields carry their located page in ScratchPage.
void GenerateIndex(TDoc& doc, const std::u16string& instruction,
                   const std::vector<TField*>& entries);

// ---- the operation commands ----

void MarkIndexEntryCommand(TDoc& doc, const TOpParams& p);      // instruction
void MarkAllIndexEntriesCommand(TDoc& doc, const TOpParams& p); // texts; instructions; out count
void GenerateIndexCommand(TDoc& doc, const TOpParams& p);       // instruction

// The index field that holds the position, or nullptr.
TField* FindIndexFieldAt(TDoc& doc, const TDocPosition& position);

} // namespace vel
