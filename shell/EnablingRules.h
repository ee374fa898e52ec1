#pragma once
// The enabling rules: for every command id, the condition under which it may run now and the
// reason code a refusal leaves (the texts of DisabledReasons). Conditions are tested in the
// order the rules list them; the first that fails decides the reason.
//
// The rules read three things: the command document (through TCommandDocQueries, which the
// program answers from the TDoc that GetCommandDocument names and tests answer from a fake),
// the parts of the program around it (TEnablingEnvironment: panels, bars, the Davevu Vode,
// the dispatcher), and the clipboard (TPasteProbe). An empty environment entry answers as
// a program without that part would: nothing shown, nothing highlighted, nothing loaded.
//
// TEnablingRules::Install registers one rule per block with the command manager; a block's
// rule decides alone, and the manager then still refuses an id whose handler is not built.

#include "core/HookSlots.h"
#include "shell/CommandData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vel {

class TCommandManager;
class TDoc;

// The reason codes of the rules, as DisabledReasons numbers them.
enum TEnablingReason : uint8_t {
    erNone = 0,
    erNothingToSave = 1,
    erNoDocumentToSave = 2,
    erNotPrintLayout = 3,
    erOnePage = 4,
    erNothingToUndo = 5,
    erNothingToRedo = 6,
    erNoSelection = 7,
    erRowEnds = 8,
    erClipboardEmpty = 9,
    erSelectionVisible = 10,
    erMultipleSelection = 11,
    erOneParagraph = 12,
    erTableInSelection = 13,
    erInNotes = 14,
    erDifferentNotes = 15,
    erNoteEnd = 16,
    erComplexFields = 17,
    erBreaksInSelection = 18,
    erIsDavevuVode = 19,
    erDavevuVodeEmpty = 20,
    erNoFontFormatCopied = 21,
    erNoParagraphFormatCopied = 22,
    erFormatBrush = 23,
    erHeaderFooter = 24,
    erNotesSelected = 25,
    erPrintPreview = 26,
    erFullScreen = 27,
    erWrapToWindow = 28,
    erOneDocument = 29,
    erNotEnglish = 30,
    erNoThesaurus = 31,
    erNoHyperlinkHistory = 32,
    erFirstSection = 33,
    erOneHyperlink = 34,
    erHyperlinkShowsUrl = 35,
    erSeveralNotes = 36,
    erLevelMixed = 37,
    erBulletSmallest = 38,
    erNumberSmallest = 39,
    erBulletLargest = 40,
    erNumberLargest = 41,
    erCannotPromote = 42,
    erCannotDemote = 43,
    erNoStyleForLevel = 44,
    erNoPictureBullet = 45,
    erStyleControlledList = 46,
    erNoEarlierSameList = 47,
    erNoEarlierMatchingList = 48,
    erNonadjacentRows = 51,
    erOneRowSelected = 52,
    erOneRowTable = 53,
    erColumnsNotDistributable = 54,
    erMergedCellCounts = 55,
    erMergedCellEdges = 56,
    erSingleCellRows = 57,
    erNoPageRefs = 58,
    erNoHeadingsLevel1 = 59,
    erNoHeadingsLevel2 = 60,
    erNoHeadings = 61,
    erCannotPromoteHeading = 62,
    erCannotDemoteHeading = 63,
    erNoBookmarks = 64,
    erOneSection = 65,
    erNoSectionHighlighted = 66,
    erFirstSectionHighlighted = 67,
    erLastSectionHighlighted = 68,
    erNoStyleParagraphs = 69,
    erDefaultStyle = 70,
    erNoListHighlighted = 71,
    erWholeListSelected = 72,
    erSameList = 73,
    erPaletteEmpty = 74,
    erPaletteIsDefault = 75,
    erNoClip = 76,
    erNoFile = 77,
    erNoFormatCopied = 78,
    erNotMisspelt = 79,
    erLanguagesMixed = 80,
    erNoFootnote = 81,
    erNoEndnote = 82,
    erNoNotes = 83,
    erAllMinimised = 84,
    erNothingMinimisedByAll = 85,
    erNotInOneTable = 86,
    erNoPicture = 87,
    erFewColours = 88,
    erNoSectionBreak = 89,
    erNotBulletLevel = 90,
    erNoList = 91,
    erNoHeaderFooter = 92,
    erNoHeaderRowStart = 93,
    erSeveralBookmarks = 94,
    erNoIndexEntries = 95,
    erSeveralIndexEntries = 96,
    erNoToc = 97,
    erNoIndex = 98,
    erNoLockedSelections = 99,
    erNoLockedFragmentHighlighted = 100,
    erAlreadyLocked = 101,
    erNoBookmarkHighlighted = 102,
    erNoSpotlight = 103,
    erNoDocumentMap = 104,
    erNoTableOnClipboard = 105,
    erTextSelected = 106,
    erPageWidthVisible = 107,
    erNoStyleHighlighted = 108,
    erNoHyperlink = 109,
    erNoProject = 110,
    erNoWritingTime = 111,
    erNoWritingData = 112,
    erFewerDocuments = 113,
    erNoSpellAsYouType = 114,
    erToolbarsHidden = 115,
    erClassicToolbars = 116,
    erNoHorizontalLine = 117,
};

// What the rules ask of the command document. Counts of selected fields are taken from the
// lists the document refreshes for the caret and selection. A query that fails carries its
// reason out through `reason` (0 when it has none of its own).
class TCommandDocQueries {
public:
    virtual ~TCommandDocQueries() = default;

    // ---- the document ----
    virtual bool NeedsSaving() const = 0;
    virtual bool IsDavevuVode() const = 0;
    virtual bool HasFileOnDisk() const = 0;
    virtual bool PrintPreview() const = 0;
    virtual int32_t ViewMode() const = 0; // 0 Print Layout, 1 Draft, 2 Draft wrapped
    virtual int32_t ZoomMode() const = 0; // 1 page width, 2 text width, 0 an explicit zoom
    // The document's view is narrower than its widest page plus 20 pixels.
    virtual bool ViewNarrowerThanPage() const = 0;
    virtual bool EditingHeaderFooter() const = 0;
    virtual bool SpotlightActive() const = 0;
    virtual bool PaginationComplete() const = 0;
    virtual int32_t PageCount() const = 0;
    // The section of the caret's page is the first of the document.
    virtual bool CurrentPageInFirstSection() const = 0;
    virtual int32_t SectionCount() const = 0;

    // ---- the selection ----
    virtual bool HasSelection() const = 0;
    virtual bool OnlyRowEndsSelected() const = 0;
    virtual bool AtTableRowEnd() const = 0;
    virtual bool SingleFragment() const = 0;
    virtual bool SpansParagraphs() const = 0; // the selection covers more than one paragraph
    // The table word of the selection's paragraph format: 0 outside tables, 1 inside one
    // cell's paragraphs, UNDEFINED_VALUE when both occur.
    virtual int32_t TableWord() const = 0;
    virtual bool StartAndEndInDifferentCells() const = 0;
    virtual bool InNoteStory() const = 0;
    virtual bool StartAndEndInSameNote() const = 0;
    virtual bool IncludesNoteEnd() const = 0;
    virtual bool HasComplexFieldsOrBookmarks() const = 0; // in the selected paragraphs
    virtual bool HasBreaks() const = 0;                   // page, column or section breaks
    virtual bool CaretInTable() const = 0;
    virtual bool SelectionInOneTable() const = 0;
    virtual int32_t SelectionLanguage() const = 0; // UNDEFINED_VALUE when mixed
    virtual bool SelectionOffScreen() const = 0;

    // ---- fields, notes, bookmarks ----
    virtual int32_t SelectedFootnotes() const = 0;
    virtual int32_t SelectedEndnotes() const = 0;
    virtual int32_t SelectedHyperlinks() const = 0;
    virtual int32_t SelectedTocs() const = 0;
    virtual int32_t SelectedIndexes() const = 0;
    virtual bool TocHasPageRefs() const = 0;
    virtual bool SomeHyperlinkShowsOtherText() const = 0;
    virtual bool HyperlinkBackAvailable() const = 0;
    virtual bool HyperlinkForwardAvailable() const = 0;
    virtual bool HasBookmarks() const = 0;
    virtual bool HasIndexEntries() const = 0;
    virtual bool HasLockedSelections() const = 0;
    // Some selected fragment is not a locked fragment already.
    virtual bool SelectionHasUnlockedFragment() const = 0;

    // ---- undo ----
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;

    // ---- pictures and sections ----
    virtual int32_t SelectedPictures() const = 0;
    virtual int64_t MostColoursOfSelectedPictures() const = 0;
    // The section-break type the caret paragraph ends with (0..3), or -1 for none.
    virtual int32_t CaretSectionBreak() const = 0;

    // ---- lists ----
    virtual bool HasLists() const = 0;
    // A selected list item can move a level (promote: up), with the style rule of
    // style-controlled lists; false leaves 42/43 or 44.
    virtual bool CanMoveListLevel(bool promote, uint8_t& reason) const = 0;
    virtual bool ListDefined() const = 0;
    virtual bool ListLevelDefined() const = 0;
    virtual bool ListStyleControlled() const = 0;
    virtual bool IsBulletLevel() const = 0;
    virtual bool HasPictureBullet() const = 0;
    // 9350 restart numbering (an earlier paragraph of the same list) and 9351 resume (an
    // earlier matching list); false leaves 47 or 48.
    virtual bool CanRestartOrResumeList(bool resume, uint8_t& reason) const = 0;
    // The bullet or number size can still move (grow: larger).
    virtual bool CanResizeListMarker(bool number, bool grow) const = 0;

    // ---- tables ----
    virtual int32_t TableSelectionKind() const = 0; // 0 none, 1 columns, 2 rows, 3 table
    virtual bool CanMergeCells(uint8_t& reason) const = 0;
    virtual bool CanDistributeRows(uint8_t& reason) const = 0;
    virtual bool CanDistributeColumns(uint8_t& reason) const = 0;
    // Some selected fragment is not a single-cell fragment starting on a row end.
    virtual bool HasCellContentFragment() const = 0;
    virtual bool HeaderRowsPossible() const = 0;
    // The paste-as-new-columns count of the caret's table row (see 3382 in the rules).
    virtual int32_t CaretRowMergedCells() const = 0;

    // ---- what menu captions show ----
    // The undo name of the operation Undo (or Redo) would take back; "" when there is none.
    virtual std::string UndoName(bool redo) const = 0;
    // The space before and after of the selection's paragraphs (twips; UNDEFINED_VALUE mixed).
    virtual int32_t SpaceBefore() const = 0;
    virtual int32_t SpaceAfter() const = 0;
    // The story of the caret: 0 main text, 1 footnotes, 2 endnotes, 3 headers and footers.
    virtual int32_t CaretStory() const = 0;
    virtual int32_t SelectedHorizontalLines() const = 0;
    // The selection's list has a single level.
    virtual bool ListSingleLevel() const = 0;
    // The selected fields: how many, and the first one's Word type number, its type name and
    // what it refers to (the style of a STYLEREF, the bookmark of a PAGEREF).
    struct TFieldSummary {
        int32_t Count = 0;
        int32_t FirstType = -1;
        std::string FirstTypeName, FirstArgument;
    };
    virtual TFieldSummary SelectedFields() const = 0;
    // The vertical alignment and the paragraph alignment of the selected cells; -1 when the
    // cells differ.
    virtual int32_t CellsVerticalAlignment() const = 0;
    virtual int32_t CellsParagraphAlignment() const = 0;
};

// The command document of the program, answered from a TDoc.
std::unique_ptr<TCommandDocQueries> MakeDocQueries(TDoc& document);

// The clipboard as the paste family sees it.
class TPasteProbe {
public:
    virtual ~TPasteProbe() = default;
    // One attempt to read the clipboard: whether it holds pasteable data and the kind of table
    // selection it was copied from (1 columns, 2 rows, 3 table, 255 none). False when the
    // clipboard could not be opened (another program holds it).
    virtual bool Probe(bool& hasData, uint8_t& tableKind) = 0;
    // Dragged data is being examined, or an item of the clipboard history is being pasted.
    virtual bool PastingOtherData() const = 0;
};

// The clipboard manager's answers (ClipboardManager(), read at each probe).
std::unique_ptr<TPasteProbe> MakeManagerPasteProbe();

// The Control Board pages whose highlighted items the rules read.
enum TBoardPage : uint8_t {
    bpBookmarks,
    bpIndex,
    bpLockedSelections,
    bpSections,
    bpStyles,
    bpLists,
    bpClipLibrary,
};

// Window elements that the "FS_GUI" option keeps available in Full Screen, by bit.
enum TFullScreenElement : uint32_t {
    fsToolbars = 1,
    fsRulers = 2,
    fsScrollBars = 3,
    fsControlBoard = 4,
    fsDocBar = 5,
    fsStatusBar = 6,
};
// The option keeps the element in Full Screen.
bool KeptInFullScreen(TFullScreenElement element);

struct TEnablingEnvironment {
    // The main window has no modal dialog open.
    std::function<bool()> MainWindowEnabled;
    std::function<bool()> FullScreen;
    // Open documents, and whether any needs saving; the writing data kept for files, and
    // whether some open document has writing time.
    std::function<int32_t()> OpenDocuments;
    std::function<bool()> AnyDocumentNeedsSaving;
    std::function<bool()> WritingDataKept;
    std::function<bool()> AnyWritingTime;
    std::function<int32_t()> WritingSeconds; // of the command document
    // The Davevu Vode: loaded, with content, needing saving.
    std::function<bool()> DavevuVodeLoaded, DavevuVodeHasContent, DavevuVodeNeedsSaving;
    std::function<bool()> ProjectOpen;
    // Spelling: the selection is exactly one misspelt word (with a selection), or the word at
    // the caret is misspelt (without one).
    std::function<bool()> SelectionMisspelt, CaretWordMisspelt;
    std::function<bool()> ThesaurusFound;
    std::function<bool()> InternetLibraryLoaded;
    // Bars: the toolbars hidden, the Tool Bands style chosen, the Document Bar shown, the
    // Control Board shown.
    std::function<bool()> ToolbarsHidden, ToolBandsStyle;
    std::function<bool()> DocBarShown, ControlBoardShown;
    // Items highlighted in a Control Board page (0 when the page does not exist).
    std::function<int32_t(TBoardPage)> Highlighted;
    std::function<bool()> ListsPageExists;
    // The Lists page: every paragraph of the highlighted list is selected; the highlighted
    // list is the selection's.
    std::function<bool()> WholeHighlightedListSelected, HighlightedListIsSelections;
    // The Styles page: the highlighted style has paragraphs to select; it is the default.
    std::function<bool()> HighlightedStyleHasParagraphs, HighlightedStyleIsDefault;
    // The Sections page: the highlighted section is the first, the last.
    std::function<bool()> SectionHighlightedIsFirst, SectionHighlightedIsLast;
    // The Clip Library: a clip selected; its page shown with a folder that holds clips.
    std::function<bool()> ClipSelected, ClipFolderShownWithClips;
    // The document map: built, its headings, the deepest level shown, promote and demote.
    std::function<bool()> DocumentMapReady;
    std::function<bool()> DocumentMapHasHeadings;
    std::function<int32_t()> DocumentMapLevels;
    std::function<bool()> HeadingCanBePromoted, HeadingCanBeDemoted;
    // The Format Palette: empty, differing from the default palette.
    std::function<bool()> FormatPaletteEmpty, FormatPaletteIsDefault;
    // Document windows: some not minimised; some carrying Minimize All's mark; the state of
    // the command document's window (0 normal, 1 minimised, 2 maximised).
    std::function<bool()> SomeWindowNotMinimised, SomeWindowMinimisedByAll;
    std::function<int32_t()> ActiveWindowState;
    // Copy Formatting has kept a font format, a paragraph format.
    std::function<bool()> FontFormatCopied, ParagraphFormatCopied;
};
VEL_HOOK_SLOTS(TEnablingEnvironment, MainWindowEnabled, FullScreen, OpenDocuments,
               AnyDocumentNeedsSaving, WritingDataKept, AnyWritingTime, WritingSeconds,
               DavevuVodeLoaded, DavevuVodeHasContent, DavevuVodeNeedsSaving, ProjectOpen,
               SelectionMisspelt, CaretWordMisspelt, ThesaurusFound, InternetLibraryLoaded,
               ToolbarsHidden, ToolBandsStyle, DocBarShown, ControlBoardShown, Highlighted,
               ListsPageExists, WholeHighlightedListSelected, HighlightedListIsSelections,
               HighlightedStyleHasParagraphs, HighlightedStyleIsDefault, SectionHighlightedIsFirst,
               SectionHighlightedIsLast, ClipSelected, ClipFolderShownWithClips, DocumentMapReady,
               DocumentMapHasHeadings, DocumentMapLevels, HeadingCanBePromoted, HeadingCanBeDemoted,
               FormatPaletteEmpty, FormatPaletteIsDefault, SomeWindowNotMinimised,
               SomeWindowMinimisedByAll, ActiveWindowState, FontFormatCopied, ParagraphFormatCopied)

class TEnablingRules {
public:
    explicit TEnablingRules(TCommandManager& manager);

    // One rule per block; each returns true when the id may run, else leaves its reason
    // with the manager's Refuse.
    bool Files(int32_t id);
    bool Editing(int32_t id);
    bool View(int32_t id);
    bool Paragraph(int32_t id);
    bool Font(int32_t id);
    bool Objects(int32_t id);
    bool Windows(int32_t id);
    bool Help(int32_t id);

    // Registers the block rules with the manager; the rules object must outlive it.
    void Install();

    TEnablingEnvironment Environment;
    // Where the command document's answers come from; empty: the program's command document.
    std::function<TCommandDocQueries*()> Document;
    TPasteProbe* Clipboard = nullptr;
    // Asked when the clipboard could not be read, so that it is tried again soon.
    std::function<void()> RequestUIUpdate;

private:
    // The command document's answers; `holder` keeps the program document's adapter alive
    // for the time of one rule (rules nest, so it cannot be a member).
    TCommandDocQueries* Doc(std::unique_ptr<TCommandDocQueries>& holder);
    bool Refuse(uint8_t reason);
    bool FormatBrushOff();
    bool PasteAllowed(int32_t id, TCommandDocQueries& doc);
    bool FullScreenKeeps(TFullScreenElement element);
    bool View6100(TCommandDocQueries* doc);

    TCommandManager& manager_;
};

// The rules of the running program: made and registered with the manager by
// InstallEnablingRules, with the clipboard manager and the dispatcher behind them; the parts
// of the program built later fill their entries of the environment.
TEnablingRules* EnablingRules();
void InstallEnablingRules(TCommandManager& manager);

} // namespace vel
