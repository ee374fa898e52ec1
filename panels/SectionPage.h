#pragma once
// What the Control Board's Sections page decides and does, without a window: which section
// is highlighted and whether the list must be filled again, the hints and cursors of the
// description's links, and the actions behind those links and behind the page's commands.
//
// The page keeps no pointer into a document. Each document's highlighted section is kept as
// a handle and looked up in the document's section list whenever it is used: a section an
// edit or an undo removed resolves to nothing, and the cursor decides again. Every action
// takes the section by its position in the list as it is when the action runs; a position
// past the list does nothing.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"
#include "engine/model/Section.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TField;
class TSection;

// What the page remembers of each document (the highlighted section is the document's,
// TDoc::PanelItems, as a selection change forgets it).
struct TSectionPageState {
    int32_t TopIndex = 0;          // the list's first shown row
    int32_t DescriptionScroll = 0; // the description's first shown line
};

// What the list shows now: one section handle per item.
struct TSectionListShown {
    std::vector<THandle> Items;
    int32_t Selected = -1;
    int32_t TopIndex = 0;
};

// What a refresh shows.
struct TSectionPagePlan {
    bool Refill = false; // the list is filled again with Items, Selected and TopIndex
    std::vector<THandle> Items;
    int32_t Highlighted = -1; // the position of the highlighted section; -1 none
    int32_t TopIndex = 0;
    std::string Text; // the description's markup
};

// What a refresh is built from. A refresh with an equal stamp has nothing to do, so typing
// (which changes the counter) rebuilds, but idle passes do not walk the document again.
struct TSectionPageStamp {
    int32_t Document = 0;
    uint32_t Change = 0;
    TDocPosition Caret;
    std::vector<TDocRange> Selection;
    const void* EditedHeaderFooter = nullptr; // compared only, never followed
    int32_t EditedPage = -1;
    THandle Highlighted = NO_HANDLE;
    uint8_t OpenGroups = 0;
    int32_t VisibleRows = 0;
    bool operator==(const TSectionPageStamp& other) const;
};

inline constexpr char kNoSectionText[] = "\x0E<No section selected>";

TSectionPageStamp SectionPageStamp(const TDoc& doc, uint8_t openGroups, int32_t visibleRows);

// The position of the one section the cursor concerns: the edited header's or footer's page,
// else the sections the selection touches, else the caret's paragraph; -1 when that is not
// exactly one section.
int32_t CursorSectionIndex(TDoc& doc);

// The refresher's decision. The remembered section wins; when it is gone the cursor decides
// and the remembered top row moves so that the section shows in `visibleRows` rows.
TSectionPagePlan PlanSectionsPage(TDoc& doc, TSectionPageState& state,
                                  const TSectionListShown& shown, int32_t visibleRows,
                                  uint8_t openGroups);

// The links' hints ("" for none) and whether a link switches something in place (the arrow
// cursor) rather than opening something (the finger).
std::string SectionLinkHint(int32_t id);
bool SectionLinkSwitchesInPlace(int32_t id);

// The section at a position of the document's list; nullptr past it.
TSection* SectionAt(TDoc& doc, int32_t index);
// From the start of the section's first paragraph to the end of its last.
TDocRange SectionRange(TDoc& doc, const TSection& section);

// What the actions need of the program.
struct TSectionPageActions {
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> FocusDocument;
    std::function<void()> RequestUpdate;
    // Whether the user pressed Esc meanwhile (long paginations stop then): the page asks the
    // keyboard for the time of its own runs; never otherwise.
    std::function<bool()> Cancelled = [] { return false; };
};
VEL_HOOK_SLOTS(TSectionPageActions, RunCommand, FocusDocument, RequestUpdate, Cancelled)

// Leaves header/footer editing when it is on.
void LeaveHeaderFooterEditing(TDoc& doc);

// Each of the following is one undo step named "format sections" and true when it changed
// the document.
bool ApplySectionPageSetup(TDoc& doc, int32_t index, const TPageSetup& setup);
// Links 11, 12, 40 and 41: mirror margins, no endnotes here, different first page,
// different odd and even pages.
bool FlipSectionSwitch(TDoc& doc, int32_t index, int32_t link);
// Links 13 and 14: the footnote and endnote separators.
bool FlipNoteSeparator(TDoc& doc, int32_t link);
bool DeleteSectionHeaderFooter(TDoc& doc, int32_t index, int32_t slot);
// A new text in the empty slot: blank, or (own) a copy of the nearest earlier section's text
// of the slot. When the first section then lacks some of its six texts it gets blank ones.
// nullptr, the document unchanged, when the slot is not empty or the copy could not be read
// (the user was told).
TField* CreateSectionHeaderFooter(TDoc& doc, int32_t index, int32_t slot, bool own);

// The first page that shows the text, paginating no further than the section's last page;
// -1 when none does, -2 when the user cancelled.
int32_t FindHeaderFooterPage(TDoc& doc, int32_t index, const TField* text,
                             const std::function<bool()>& cancelled);

// The page's commands on the section at `index`.
// 15660 (keepInside) and 15675: the caret to the section's start.
void GoToSection(TDoc& doc, int32_t index, bool keepInside);
// 15661: the section becomes the selection.
void SelectSection(TDoc& doc, int32_t index);
// 15662 and 15663: merged with the previous or the next section.
bool MergeSection(TDoc& doc, int32_t index, bool withPrevious);
// 15664: the section's text goes; the last section's page settings stay with the new last
// section. One undo step named "delete text".
bool DeleteSectionAt(TDoc& doc, int32_t index);

// The description's link at `id` for the section at `index`, clicked at a screen point.
// Returns what became of the highlighted section: its new position, or -1 for unchanged.
void RunSectionLink(TDoc& doc, int32_t index, int32_t id, int32_t x, int32_t y,
                    const TSectionPageActions& actions);
// The notes dialog for the section at `index`; kind 1 footnotes, 2 endnotes.
void EditSectionNotes(TDoc& doc, int32_t index, int32_t kind, const TSectionPageActions& actions);

} // namespace vel
