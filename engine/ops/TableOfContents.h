#pragma once
// Generating, updating and removing a table of contents.

#include "engine/model/FieldCodes.h"
#include "engine/model/OpParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TField;

// The built-in style id of TOC Title.
inline constexpr int32_t kTocTitleId = 91;

// Where the table's styles come from besides the document itself.
struct TTocStyleSources {
    const TDoc* StyleSource = nullptr; // every style of it is imported first (previews)
    std::string FormatsFrom; // a document or template whose TOC styles are used; empty none
    // FormatsFrom's document when the caller holds it open already (it is then not opened
    // again by name)
    const TDoc* FormatsFromDocument = nullptr;
};

// Brings TOC Title and TOC 1 to TOC levels into the document's style sheet, inside the
// open operation: from the sources in the order StyleSource, FormatsFrom, the format
// template (any may be nullptr), then whatever is still missing from the program's
// defaults, each TOC n indented 240 twips more than TOC n-1.
void ImportTocStyles(TDoc& doc, const TDoc* styleSource, const TDoc* formatsFrom,
                     const TDoc* formatTemplate, int32_t levels, bool updateExisting);

// Inside the open operation: the table at the caret is replaced (its instruction kept when
// updateExisting) or a new one made there; the number of entries (0: no heading found,
// nothing changed).
// Inside the open operation: level 0 to 8 gives the paragraphs Heading level+1 (or the
// sibling of their numbered style, or just the outline level), 9 makes them body text.
void SetHeadingLevel(TDoc& doc, int32_t firstPar, int32_t lastPar, int32_t level);

// The command of otSetOutlineLevels: the paragraphs of every range of the fragment (the
// caret's paragraph without one) go in runs of the same style and outline level; each run
// whose level differs from the one asked for (0 to 8, 9 for body text) gets it through
// SetHeadingLevel. Parameters: the fragment (or nullptr), the level.
void SetOutlineLevelsCommand(TDoc& doc, const TOpParams& params);

// In update mode the old table's look is kept: its TOC styles are redefined from its
// paragraphs, and its page numbers and tab leader are read from them.
int32_t GenerateTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting,
                                const TTocStyleSources& sources = {});
// The TOC field and the PAGEREF and HYPERLINK fields inside it go; their text stays.
void RemoveTableOfContents(TDoc& doc, TField* toc);

// options; out count; update; TTocStyleSources (optional)
void GenerateTableOfContentsCommand(TDoc& doc, const TOpParams& p);
void RemoveTableOfContentsCommand(TDoc& doc, const TOpParams& p);

// The bookmarks that belong to a table: the targets of its hyperlinks and the bookmark that
// starts where it starts (names, last field first).
std::vector<std::u16string> TableOfContentsBookmarks(TDoc& doc, TField* toc);
// Removes the table at the caret (its text stays) and offers to remove its bookmarks too,
// joined to the same undo step.
TPerformResult PerformRemoveTableOfContents(TDoc& doc);

// One undo step: the table and its page numbers. Says so when there is no heading.
int32_t PerformTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting,
                               const TTocStyleSources& sources = {});

} // namespace vel
