#pragma once
// The description of one section that the Sections page of the side panel shows under its
// list: breaks, page settings, columns, page numbering, headers and footers, and notes, in six
// collapsible groups, written as hypertext markup (HyperMarkup.h).
//
// Links carry numbers only, never an object of the document: a section link names the
// section by its number in the document's section list, a header or footer link names a slot
// of the highlighted section. The page resolves them with DecodeSectionLink when they are
// clicked, against the section list as it is then, so a link kept across an edit, an undo or
// a closed document resolves to nothing rather than to a stale object.
//
// Building the description never lays the document out: the note that no page shows a
// header or footer is written only when pagination has reached the end of the document, and
// is left out while pages are still being built.

#include "engine/model/ObjectHandles.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vel {

class TDoc;

// Link ids of the description.
enum TSectionLinkId : int32_t {
    slGroupFirst = 0, // 0..5: the heading of group id
    slBreakBefore = 6,
    slBreakAfter = 7,
    slColumns = 8,
    slPaper = 9,
    slMargins = 10,
    slMirrorMargins = 11,
    slSuppressEndnotes = 12,
    slFootnoteSeparators = 13,
    slEndnoteSeparators = 14,
    slPageNumbering = 15,
    slHeaderFooterFirst = 16, // 16 + 4 × slot + action (THeaderFooterAction)
    slDifferentFirstPage = 40,
    slDifferentOddEven = 41,
    slFootnoteOptions = 42,
    slEndnoteOptions = 43,
    slSectionBase = 43, // + the section's number (from 1): 44 is Section 1
};

// Groups, in the order written; bit g of the open-groups byte opens group g.
enum TSectionGroup : int32_t {
    sgBreaks = 0,
    sgPageSettings,
    sgColumns,
    sgPageNumbering,
    sgHeadersFooters,
    sgNotes,
    SECTION_GROUPS
};

enum THeaderFooterAction : int32_t { hfaCreate = 0, hfaView, hfaCreateOwn, hfaDelete };

// "\x01\x02" id "\x03" text "\x01": text is markup already (a check box, bold switches);
// names from the document or the system go through MarkupSafe before they reach it.
std::string MakeHyperLink(int32_t id, std::string_view text);
// The template with each "%s" and "%d" replaced by the next argument, in order.
std::string FillSectionPattern(std::string_view pattern,
                               std::initializer_list<std::string_view> args);

// Writes the description of the section at sectionIndex (0-based, in document order) into
// out, with the groups whose bit is set in openGroups open. Returns false, leaving out empty,
// when the document has no such section.
bool BuildSectionDescription(std::string& out, TDoc& doc, int32_t sectionIndex, uint8_t openGroups);

// The position in the document's section list of the section a handle names (the page keeps
// the highlighted section of each document as a handle); -1 when it names no section of this
// document, as after an undo removed it or when it belongs to another document.
int32_t SectionIndexOf(TDoc& doc, THandle section);

// What a link of the description asks for.
enum class TSectionLinkKind : uint8_t {
    None, // not a link of the description, or a section that is no longer there
    Group,
    BreakBefore,
    BreakAfter,
    Columns,
    Paper,
    Margins,
    MirrorMargins,
    SuppressEndnotes,
    FootnoteSeparators,
    EndnoteSeparators,
    PageNumbering,
    HeaderFooter,
    DifferentFirstPage,
    DifferentOddEven,
    FootnoteOptions,
    EndnoteOptions,
    Section,
};

struct TSectionLink {
    TSectionLinkKind Kind = TSectionLinkKind::None;
    int32_t Group = -1;   // Group: 0..5
    int32_t Slot = -1;    // HeaderFooter: THeaderFooterSlot
    int32_t Action = -1;  // HeaderFooter: THeaderFooterAction
    int32_t Section = -1; // Section: index into the section list, below sectionCount
    bool operator==(const TSectionLink&) const = default;
};

// The meaning of link id for a document of sectionCount sections. Ids the description does
// not write, and section links past the list, give Kind None.
TSectionLink DecodeSectionLink(int32_t id, int32_t sectionCount);

} // namespace vel
