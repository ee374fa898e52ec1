#pragma once
// The numbered byte flags of a document: the one registry of their numbers, names and
// meanings. Code changes a flag only through TDoc::PushFlagOn / PushFlagOff and restores it
// with PopFlag / PopFlags, so nested work restores each other's state. A subsystem that
// gives a number a meaning adds it here, to the enum and to the table.

#include <cstdint>

namespace vel {

enum TDocFlag : int32_t {
    flConstructing = 0,
    flOpenedFromCopy = 1, // the document was read from a temporary copy of its file
    flReadOnly = 2,       // the document file is open for reading only
    flOutput = 3,         // zoom kept as set, no paragraph dimmed (output in progress)
    flNoHeaders = 4,
    flForceGrowth = 5,   // layout grows every box it is asked to, so that content is placed
    flPrepared = 6,      // a new document is set up, or a loaded one shown
    flTempLayout = 7,    // held while a temporary view mode lays the document out
    flCaretPlaced = 8,   // the caret of a new or loaded document is in place
    flHandlingInput = 9, // a key or mouse handler is moving the caret
    flRulersFollow = 11,
    flAnticipatoryScroll = 12, // scrolling leaves room beyond the caret for the next moves
    flStoreScrollOnly = 13,
    flNoArrangeControls = 14,
    flNoRepaint = 16,
    flHideSelectionChanges = 17,
    flNoScrollClamp = 18,
    flNoWindowYet = 20,
    flCentrePageAfterZoom = 21,
    flKeepScrollAfterZoom = 22,
    flLayoutFieldsAllowed = 23, // layout-dependent fields may be refreshed after pagination
    flUseCachedCounts = 26,     // page, word and character counts come from the field cache
    flForceLayoutFieldRefresh = 27,
    flSectionRangesStale = 28,
    flFitColumnWidths = 29,
    flKeepEditedHeaderFooter = 30,
    flBalancingColumns = 31,
    flHeaderFooterFields = 32, // header/footer fields are updated for a page: no re-layout
    flTypingFormatPending = 34,
    flKeepTypingFormat = 35,
    flIgnoreSelectionLanguage = 36,
    flPostActionsView = 37,
    flKeepView = 38,
    flScrollMode3 = 39,
    flNavigateTextStories = 40,
    flUndoing = 41,
    flUndoingOrRedoing = 42,
    flFollowingLink = 43,
    flPastedTextLanguage = 45,
    flProgramLanguage = 46,
    flStoredLanguage = 47,
    flKeepTypingLanguage = 48,
    flOvertypeMultiple = 49,
    flMenuLanguage = 50, // a language picked from a menu is applied to the word at the caret
    flNeverSaved = 51,
    flCreatedNew = 52, // made as a new untitled document, not read from a file
    flLoading = 53,
    flReadIntoNote = 56, // text read goes into a note or header/footer (no breaks, notes, headers)
    flReadIntoHeader = 57, // text read goes into a header or footer (no XE and TOC fields)
    flReadNoBreaks = 58,   // like 56 for section, page and column breaks and headers/footers
    flTablesAsText = 60,   // tables are read as plain paragraphs
    flHidden = 65,
    flReadTables = 66, // the reader met a table
    flHasWindow = 67,
    flCellEndEndsText = 68, // a final cell end counts as a proper end of the text
    flSafeCopy = 72,        // the file is an auto-saved safe copy standing for another document
    flTemporaryFile = 73,
    flChangedSinceSafeCopy = 76,
    flSaving = 78, // a save of the document is in progress
    flInsertionKeepsMarks = 81,
    flDeletionKeepsMarks = 82,
    flWholeStorySelected = 83,
    flCallerHoldsMarks = 84,
    flKeepReplacedHyperlink = 85,
    flKeepSpanningField = 86,
    flDetachAllStarts = 87,
    flDetachBookmarks = 88,
    flDetachNoteMarks = 89,
    flRawFormats = 90,
    flAutoCorrectChanged = 91, // the last AutoCorrectRange changed something
    flFieldIndexDirty = 92,
    flRefreshingHeaderFooterFields = 93,
    flRestoringFieldResults = 95,
    flUserNameFields = 96,        // AUTHOR and LASTSAVEDBY show the user name option
    flFollowingHistory = 100,     // a hyperlink history entry is followed: nothing is recorded
    flFieldEndInclusive = 99,     // a position at a field's end counts as inside it
    flRemovingProgramMarks = 101, // the program's own marks are removed, lists renumbered
    flRestoreCaret = 106,         // the saved caret is restored even with the caret option off
    flNoQuestions = 108,          // loading asks nothing (previews, batch jobs, templates)
    flNoZoomSetup = 109,          // loading leaves zoom and caret alone (file-dialog previews)
    flStrictFormat = 110,         // a file not in its stated format fails without a question
    flCommitted = 111,
    flPerforming = 113,
    flApplyingPostActions = 114,
    flKeepCaretOnScroll = 115,
    flScrollToCaretMode4 = 116,
    flRefreshLayoutFields = 117,
    flRefreshCaret = 119,
    flPaintRequested = 120,
    flDeferPainting = 121,
    flCheckingSpellingForPaint = 122,
    flPastingClipBank = 123,
    flRefreshingCountFields = 125, // fields showing word counts are refreshed: a lighter count
    flWordsOnlyStatistics = 126,   // statistics count words, characters and pictures only
    flOutlineChanged = 127,
    flFindSelecting = 128,
    flFreeWindowWithDocument = 129,
    flTypeAtParagraphEnd = 130,
    flListLabelsSelected = 131,
    flKeepListLabelsSelected = 132,
    flKeepParFormatsOnReplace = 133,
    flNoNoteReorder = 134,
    flReadNothing = 135, // the plain-text reader reads nothing (a preview mode)
    flUtf16Input = 136,  // plain text is read as UTF-16, low byte first
    flInsertingSymbol = 137,
    flTypedSymbol = 138,
    flNoBinaryQuestion = 139, // binary-looking plain text opens without a question
    flKeepPanelItems = 140,
    flKeepPostSelection = 141,
    flConvertingListNumbers = 142, // labels became text: removing the list keeps the indents
    flKeepStatusMessage = 143,
    flDeleteCellBlocks = 144,
    flNoTableNormalize = 145,
    flNormalizeAfterFormatRows = 146,
    flSelectWholeRows = 147,
    flNormalizingTable = 149,
    flRowEndsFormattable = 151,
    flLinesValid = 152, // cleared when all lines and pages are dropped
    flRenumberLists = 153,
    flPlainTextCells = 154,
    flScrollToCaretMode2 = 155,
    flScrollToCaretMode7 = 156,
    flTempViewMode = 157,
    flHighlightSymbols = 158, // the special symbols are toggled for a temporary highlight
    flSpotlightRecentre = 162,
    flHighlightChanging = 165,
    flExactStyleFormats = 166, // styles read keep their own words as the file gives them
    DOC_FLAG_COUNT = 256
};

struct TDocFlagInfo {
    int32_t Number;
    const char* Name;
    const char* Meaning;
};

inline constexpr TDocFlagInfo DocFlagRegistry[] = {
    {0, "Constructing", "the constructor is running"},
    {1, "OpenedFromCopy", "the document was read from a temporary copy of its file"},
    {2, "ReadOnly", "the document file is open for reading only"},
    {3, "Output", "the zoom is kept as set and no paragraph is dimmed (output in progress)"},
    {4, "NoHeaders", "pages are laid out without headers and footers"},
    {5, "ForceGrowth", "layout grows every box it is asked to (content is always placed)"},
    {6, "Prepared", "a new document is set up, or a loaded one is shown"},
    {7, "TempLayout", "a temporary view mode lays the document out (printing, export)"},
    {8, "CaretPlaced", "the caret of a new or loaded document is in place"},
    {9, "HandlingInput", "a key or mouse handler is moving the caret"},
    {11, "RulersFollow", "rulers and window controls follow scrolling and zooming"},
    {12, "AnticipatoryScroll", "scrolling to the caret leaves a third of the free room beyond it"},
    {13, "StoreScrollOnly", "scroll positions are only stored; the window is not scrolled"},
    {14, "NoArrangeControls", "the window's controls are not re-arranged for zoom modes 3, 4"},
    {16, "NoRepaint", "no repaint"},
    {17, "HideSelectionChanges", "selection changes are not shown"},
    {18, "NoScrollClamp", "scroll positions are not clamped"},
    {20, "NoWindowYet", "the window does not exist yet (no window updates)"},
    {21, "CentrePageAfterZoom", "centre the current page after the next zoom"},
    {22, "KeepScrollAfterZoom", "keep the scroll position after a zoom"},
    {23, "LayoutFieldsAllowed",
     "layout-dependent fields may be refreshed; cleared while a load or a temporary view mode "
     "drops the layout"},
    {26, "UseCachedCounts", "page, word and character counts come from the field cache"},
    {27, "ForceLayoutFieldRefresh",
     "that refresh is forced: a relayout concerned the headers and footers story"},
    {28, "SectionRangesStale", "section ranges must be recomputed"},
    {29, "FitColumnWidths", "unequal column widths must be fitted to the page"},
    {30, "KeepEditedHeaderFooter", "pagination leaves the edited header/footer's lines alone"},
    {31, "BalancingColumns", "the columns of a section are being balanced"},
    {32, "HeaderFooterFields", "header/footer fields are updated for a page: no re-layout"},
    {34, "TypingFormatPending", "a typing format is pending in the selection character format"},
    {35, "KeepTypingFormat", "an insertion left its format behind as the typing format"},
    {36, "IgnoreSelectionLanguage", "typed text does not take the selection's language"},
    {37, "PostActionsView", "post actions are bringing the view up to date"},
    {38, "KeepView", "post actions keep the view (no scrolling to the caret)"},
    {39, "ScrollMode3",
     "scroll to the caret in mode 3: the caret moves by a character, or the last undo or redo "
     "was a single typing or deleting operation"},
    {40, "NavigateTextStories", "word moves run over the main text and the notes"},
    {41, "Undoing", "undo or undo all is running"},
    {42, "UndoingOrRedoing", "undo or redo is running"},
    {43, "FollowingLink", "a linked operation is being followed in this document"},
    {45, "PastedTextLanguage", "typed text takes the language of the text being pasted"},
    {46, "ProgramLanguage", "typed text takes the program's default language"},
    {47, "StoredLanguage", "typed text takes the document's stored language"},
    {48, "KeepTypingLanguage", "the typing language and font are not chosen again"},
    {49, "OvertypeMultiple", "typing goes to every fragment of a multiple selection"},
    {50, "MenuLanguage", "a language picked from a menu is applied to the word at the caret"},
    {51, "NeverSaved", "the document has never been saved"},
    {52, "CreatedNew", "made as a new untitled document, not read from a file"},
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
    {68, "CellEndEndsText", "a final cell end counts as a proper end of the text"},
    {72, "SafeCopy", "the file read is an auto-saved safe copy standing for another document"},
    {73, "TemporaryFile", "the document holds a temporary file"},
    {76, "ChangedSinceSafeCopy", "changed since the safe copy"},
    {78, "Saving", "a save of the document is in progress"},
    {81, "InsertionKeepsMarks", "the caller holds the field marks of an insertion"},
    {82, "DeletionKeepsMarks", "the caller holds the field marks of a deletion"},
    {83, "WholeStorySelected", "the whole text of a story was selected for deletion"},
    {84, "CallerHoldsMarks", "the caller holds the field marks of a replacement"},
    {85, "KeepReplacedHyperlink", "a replaced hyperlink is not removed"},
    {86, "KeepSpanningField", "a field spanning exactly the detached span keeps its marks"},
    {87, "DetachAllStarts", "marks at an insertion point: every start mark moves behind the text"},
    {88, "DetachBookmarks", "marks at an insertion point: bookmark and index-entry marks move too"},
    {89, "DetachNoteMarks", "only note-text and header/footer marks are detached"},
    {90, "RawFormats", "formats at a position are read raw (no field-edge rule)"},
    {91, "AutoCorrectChanged", "the last AutoCorrect over inserted text changed something"},
    {92, "FieldIndexDirty", "the field index must be rebuilt"},
    {93, "RefreshingHeaderFooterFields", "page-dependent header/footer fields are refreshed"},
    {95, "RestoringFieldResults", "field results of a header or footer are being put back"},
    {96, "UserNameFields", "AUTHOR and LASTSAVEDBY fields show the user name option"},
    {99, "FieldEndInclusive", "field queries count a position at a field's end as inside it"},
    {100, "FollowingHistory", "a hyperlink history entry is followed; it is not recorded"},
    {101, "RemovingProgramMarks", "the program's own marks are removed and lists renumbered"},
    {106, "RestoreCaret", "the saved caret is restored even when the caret option is off"},
    {108, "NoQuestions", "loading asks no questions (previews, batch jobs, templates)"},
    {109, "NoZoomSetup", "loading leaves zoom and caret alone (file-dialog previews)"},
    {110, "StrictFormat", "a file not in its stated format fails without a question"},
    {111, "Committed", "the last Perform committed an operation; drives the joining of follow-ups"},
    {113, "Performing", "Perform is running"},
    {114, "ApplyingPostActions", "post actions are being applied"},
    {115, "KeepCaretOnScroll", "do not move the caret to a selection that is scrolled into view"},
    {116, "ScrollToCaretMode4", "post actions scroll to the caret in mode 4, once"},
    {117, "RefreshLayoutFields", "layout-dependent fields are refreshed after the next pagination"},
    {119, "RefreshCaret", "the caret is refreshed when Perform ends (a message box was shown)"},
    {120, "PaintRequested", "a paint request arrived while painting was deferred"},
    {121, "DeferPainting", "the window defers painting (and only notes that it was asked)"},
    {122, "CheckingSpellingForPaint", "painting has the spelling checker check a line's words"},
    {123, "PastingClipBank", "the clip bank is being pasted: typing does not overtype"},
    {127, "OutlineChanged", "the outline may have changed (document map refresh)"},
    {128, "FindSelecting", "the find engine selects a match: the find state survives"},
    {129, "FreeWindowWithDocument", "the window is freed with the document, not closed"},
    {130, "TypeAtParagraphEnd", "typing goes to the end of the selection's first paragraph"},
    {131, "ListLabelsSelected", "list labels are selected"},
    {132, "KeepListLabelsSelected", "list labels stay selected across selection changes"},
    {133, "KeepParFormatsOnReplace", "replaced paragraphs keep their formats (find and replace)"},
    {134, "NoNoteReorder", "note texts are not re-ordered"},
    {135, "ReadNothing", "the plain-text reader reads nothing (a preview mode)"},
    {136, "Utf16Input", "plain text is read as UTF-16, low byte first"},
    {137, "InsertingSymbol", "a symbol is being inserted"},
    {138, "TypedSymbol", "a typed character is being inserted as a symbol"},
    {139, "NoBinaryQuestion", "binary-looking plain text opens without a question"},
    {140, "KeepPanelItems", "the side panels' current items survive a selection change"},
    {141, "KeepPostSelection", "a nested deletion leaves the post-actions selection alone"},
    {143, "KeepStatusMessage", "keep the status bar message after a paste"},
    {144, "DeleteCellBlocks", "deletion empties whole cell blocks (otDeleteText)"},
    {145, "NoTableNormalize", "tables are not normalised by nested steps"},
    {146, "NormalizeAfterFormatRows", "new row records are followed by normalising the table"},
    {147, "SelectWholeRows", "ranges that cross table cells widen to whole rows"},
    {149, "NormalizingTable", "a table is being normalised"},
    {151, "RowEndsFormattable", "row-end paragraphs take paragraph formats as requested"},
    {152, "LinesValid", "lines and pages are laid out (cleared when they are dropped)"},
    {153, "RenumberLists", "lists need renumbering before the next layout"},
    {154, "PlainTextCells", "cell ends are written as tabs (plain-text writer)"},
    {155, "ScrollToCaretMode2", "after entering header/footer editing, scroll to the caret (2)"},
    {156, "ScrollToCaretMode7", "after entering header/footer editing, scroll to the caret (7)"},
    {157, "TempViewMode", "a temporary view mode is active"},
    {162, "SpotlightRecentre", "the next paint centres the spotlight band"},
    {165, "HighlightChanging", "a temporary highlight is applied or removed"},
    {166, "ExactStyleFormats", "styles read keep their own words, also those equal to the base"},
};

// The registry entry of a flag number, or nullptr.
inline const TDocFlagInfo* FindDocFlag(int32_t number) {
    for (const TDocFlagInfo& f : DocFlagRegistry)
        if (f.Number == number) return &f;
    return nullptr;
}

} // namespace vel
