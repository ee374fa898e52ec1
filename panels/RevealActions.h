#pragma once
// What the links of the "Reveal formatting" page do, without a window: selecting the
// fragments a link names, the font, paragraph and language dialogs on them, removing direct
// formatting or taking it into the paragraph's style, expanding lists of ranges, and the
// compare-formatting mode with its "Compare formatting" command.
//
// A link names its places by an index into the targets of the text it was clicked in
// (TRevealTargets). When the document changed since that text was built the index no longer
// resolves: the action does nothing and answers false, and the page builds its text again.
// Every dialog goes through PanelServices(), every message box through ui/MessageBox.h.

#include "panels/RevealText.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TDoc;

inline constexpr int32_t cmCompareFormatting = 17005;
// The hypertext box's menu: open or close every group of the page.
inline constexpr int32_t cmHyperBoxExpandAll = 6590;
inline constexpr int32_t cmHyperBoxCollapseAll = 6591;
// The style dialog that the style links open.
inline constexpr int32_t cmStyleDialog = 9300;

// ---- what the page keeps per document ----

// The state of the document (made on first use); kept until ForgetClosedRevealStates drops
// it. Keyed by the document's serial, never by its address.
TRevealDocState& RevealStateOf(const TDoc& doc);
const TRevealDocState* FindRevealState(const TDoc& doc);
const TRevealDocState* FindRevealState(int32_t serial);
// Drops the states of the documents that are no longer open.
void ForgetClosedRevealStates(const std::function<bool(int32_t serial)>& isOpen);
void ForgetAllRevealStates();

// ---- the "Compare formatting" command ----

// From off or a shown comparison, with one or two selected fragments: two are recorded as
// the first and second (the comparison shows); one is recorded as the first and the
// selection collapses to a caret at its start (the page waits for the second). Otherwise the
// page waits for the first.
void RunCompareFormatting(TDoc& doc, TRevealDocState& state);

// ---- links ----

struct TRevealLink {
    int32_t Id = 0, Id2 = 0;
    std::string Hint; // the link's hidden text: an entry key for 7000 and 7001
    bool Ctrl = false;
};

// Runs the action of a clicked link with the editing option "FmtWithoutSel" off meanwhile.
// False when the link was stale and nothing was done.
bool RunRevealLink(TDoc& doc, const TRevealPage& page, TRevealDocState& state,
                   const TRevealLink& link);

// The fragment a hovered link previews in the document; false for links without one.
// `objects` is set for the special characters whose preview shows the special symbols.
bool RevealPreviewFragment(TDoc& doc, const TRevealPage& page, int32_t id, int32_t id2,
                           TCompoundFragment& out, bool& objects);

// The hint of a link; empty for none.
std::string RevealLinkHint(TDoc& doc, const TRevealPage& page, int32_t id, int32_t id2);

// The page's groups opened (6590) or closed (any other) all at once.
void RevealExpandAll(int32_t command);

} // namespace vel
