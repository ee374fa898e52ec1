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
    flTypingFormatPending = 34,
    flKeepTypingFormat = 35,
    flIgnoreSelectionLanguage = 36,
    flNavigateTextStories = 40,
    flPastedTextLanguage = 45,
    flProgramLanguage = 46,
    flStoredLanguage = 47,
    flKeepTypingLanguage = 48,
    flNeverSaved = 51,
    flLoading = 53,
    flReadIntoNote = 56, // text read goes into a note or header/footer (no breaks, notes, headers)
    flReadIntoHeader = 57, // text read goes into a header or footer (no XE and TOC fields)
    flReadNoBreaks = 58,   // like 56 for section, page and column breaks and headers/footers
    flTablesAsText = 60,   // tables are read as plain paragraphs
    flHidden = 65,
    flReadTables = 66, // the reader met a table
    flHasWindow = 67,
    flTemporaryFile = 73,
    flSaving = 78, // a save of the document is in progress
    flRawFormats = 90,
    flRefreshingHeaderFooterFields = 93,
    flFieldEndInclusive = 99, // a position at a field's end counts as inside it
    flOutlineChanged = 127,
    flFindSelecting = 128,
    flFreeWindowWithDocument = 129,
    flTypeAtParagraphEnd = 130,
    flListLabelsSelected = 131,
    flKeepListLabelsSelected = 132,
    flKeepPanelItems = 140,
    flSelectWholeRows = 147,
    flLinesValid = 152, // cleared when all lines and pages are dropped
    flPlainTextCells = 154,
    flScrollToCaretMode2 = 155,
    flScrollToCaretMode7 = 156,
    flTempViewMode = 157,
    flSpotlightRecentre = 162,
    flHighlightChanging = 165,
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
    {34, "TypingFormatPending", "a typing format is pending in the selection character format"},
    {35, "KeepTypingFormat", "an insertion left its format behind as the typing format"},
    {36, "IgnoreSelectionLanguage", "typed text does not take the selection's language"},
    {40, "NavigateTextStories", "word moves run over the main text and the notes"},
    {45, "PastedTextLanguage", "typed text takes the language of the text being pasted"},
    {46, "ProgramLanguage", "typed text takes the program's default language"},
    {47, "StoredLanguage", "typed text takes the document's stored language"},
    {48, "KeepTypingLanguage", "the typing language and font are not chosen again"},
    {51, "NeverSaved", "the document has never been saved"},
    {53, "Loading", "loading is in progress"},
    {56, "ReadIntoNote",
     "text read goes into a note or header/footer: section breaks become paragraph marks, page "
     "and column breaks line breaks, notes, headers and footers are skipped"},
    {57, "ReadIntoHeader", "text read goes into a header or footer: no XE and TOC fields"},
    {58, "ReadNoBreaks", "like 56 for section, page and column breaks, headers and footers"},
    {60, "TablesAsText", "tables are read as plain paragraphs"},
    {65, "Hidden", "hidden document (no window)"},
    {66, "ReadTables", "the reader met a table (the table fix-up runs)"},
    {67, "HasWindow", "the document has a window"},
    {73, "TemporaryFile", "the document holds a temporary file"},
    {78, "Saving", "a save of the document is in progress"},
    {90, "RawFormats", "formats at a position are read raw (no field-edge rule)"},
    {92, "Flag92", "set by the constructor; its meaning belongs to the layout"},
    {93, "RefreshingHeaderFooterFields", "page-dependent header/footer fields are refreshed"},
    {99, "FieldEndInclusive", "field queries count a position at a field's end as inside it"},
    {127, "OutlineChanged", "the outline may have changed (document map refresh)"},
    {128, "FindSelecting", "the find engine selects a match: the find state survives"},
    {129, "FreeWindowWithDocument", "the window is freed with the document, not closed"},
    {130, "TypeAtParagraphEnd", "typing goes to the end of the selection's first paragraph"},
    {131, "ListLabelsSelected", "list labels are selected"},
    {132, "KeepListLabelsSelected", "list labels stay selected across selection changes"},
    {140, "KeepPanelItems", "the side panels' current items survive a selection change"},
    {147, "SelectWholeRows", "ranges that cross table cells widen to whole rows"},
    {152, "LinesValid", "lines and pages are laid out (cleared when they are dropped)"},
    {154, "PlainTextCells", "cell ends are written as tabs (plain-text writer)"},
    {155, "ScrollToCaretMode2", "after entering header/footer editing, scroll to the caret (2)"},
    {156, "ScrollToCaretMode7", "after entering header/footer editing, scroll to the caret (7)"},
    {157, "TempViewMode", "a temporary view mode is active"},
    {162, "SpotlightRecentre", "the next paint centres the spotlight band"},
    {165, "HighlightChanging", "a temporary highlight is applied or removed"},
};

// The registry entry of a flag number, or nullptr.
inline const TDocFlagInfo* FindDocFlag(int32_t number) {
    for (const TDocFlagInfo& f : DocFlagRegistry)
        if (f.Number == number) return &f;
    return nullptr;
}

} // namespace vel
