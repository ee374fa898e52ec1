#pragma once
// The numbered byte flags of a document: the one registry of their numbers, names and
// meanings. Code changes a flag only through TDoc::PushFlagOn / PushFlagOff and restores it
// with PopFlag / PopFlags, so nested work restores each other's state. A subsystem that
// gives a number a meaning adds it here, to the enum and to the table.

#include <cstdint>

namespace vel {

enum TDocFlag : int32_t {
    flConstructing = 0,
    flOutput = 3, // zoom kept as set, no paragraph dimmed (output in progress)
    flNoHeaders = 4,
    flForceGrowth = 5, // layout grows every box it is asked to, so that content is placed
    flRulersFollow = 11,
    flStoreScrollOnly = 13,
    flNoArrangeControls = 14,
    flNoRepaint = 16,
    flHideSelectionChanges = 17,
    flNoScrollClamp = 18,
    flNoWindowYet = 20,
    flCentrePageAfterZoom = 21,
    flKeepScrollAfterZoom = 22,
    flSectionRangesStale = 28,
    flFitColumnWidths = 29,
    flKeepEditedHeaderFooter = 30,
    flBalancingColumns = 31,
    flHeaderFooterFields = 32, // header/footer fields are updated for a page: no re-layout
    flNeverSaved = 51,
    flHidden = 65,
    flHasWindow = 67,
    flTemporaryFile = 73,
    flRefreshingHeaderFooterFields = 93,
    flOutlineChanged = 127,
    flFreeWindowWithDocument = 129,
    flLinesValid = 152, // cleared when all lines and pages are dropped
    flScrollToCaretMode2 = 155,
    flScrollToCaretMode7 = 156,
    flTempViewMode = 157,
    flSpotlightRecentre = 162,
    DOC_FLAG_COUNT = 256
};

struct TDocFlagInfo {
    int32_t Number;
    const char* Name;
    const char* Meaning;
};

inline constexpr TDocFlagInfo DocFlagRegistry[] = {
    {0, "Constructing", "the constructor is running"},
    {3, "Output", "the zoom is kept as set and no paragraph is dimmed (output in progress)"},
    {4, "NoHeaders", "pages are laid out without headers and footers"},
    {5, "ForceGrowth", "layout grows every box it is asked to (content is always placed)"},
    {11, "RulersFollow", "rulers and window controls follow scrolling and zooming"},
    {13, "StoreScrollOnly", "scroll positions are only stored; the window is not scrolled"},
    {14, "NoArrangeControls", "the window's controls are not re-arranged for zoom modes 3, 4"},
    {16, "NoRepaint", "no repaint"},
    {17, "HideSelectionChanges", "selection changes are not shown"},
    {18, "NoScrollClamp", "scroll positions are not clamped"},
    {20, "NoWindowYet", "the window does not exist yet (no window updates)"},
    {21, "CentrePageAfterZoom", "centre the current page after the next zoom"},
    {22, "KeepScrollAfterZoom", "keep the scroll position after a zoom"},
    {28, "SectionRangesStale", "section ranges must be recomputed"},
    {29, "FitColumnWidths", "unequal column widths must be fitted to the page"},
    {30, "KeepEditedHeaderFooter", "pagination leaves the edited header/footer's lines alone"},
    {31, "BalancingColumns", "the columns of a section are being balanced"},
    {32, "HeaderFooterFields", "header/footer fields are updated for a page: no re-layout"},
    {51, "NeverSaved", "the document has never been saved"},
    {65, "Hidden", "hidden document (no window)"},
    {67, "HasWindow", "the document has a window"},
    {73, "TemporaryFile", "the document holds a temporary file"},
    {92, "Flag92", "set by the constructor; its meaning belongs to the layout"},
    {93, "RefreshingHeaderFooterFields", "page-dependent header/footer fields are refreshed"},
    {127, "OutlineChanged", "the outline may have changed (document map refresh)"},
    {129, "FreeWindowWithDocument", "the window is freed with the document, not closed"},
    {152, "LinesValid", "lines and pages are laid out (cleared when they are dropped)"},
    {155, "ScrollToCaretMode2", "after entering header/footer editing, scroll to the caret (2)"},
    {156, "ScrollToCaretMode7", "after entering header/footer editing, scroll to the caret (7)"},
    {157, "TempViewMode", "a temporary view mode is active"},
    {162, "SpotlightRecentre", "the next paint centres the spotlight band"},
};

// The registry entry of a flag number, or nullptr.
inline const TDocFlagInfo* FindDocFlag(int32_t number) {
    for (const TDocFlagInfo& f : DocFlagRegistry)
        if (f.Number == number) return &f;
    return nullptr;
}

} // namespace vel
