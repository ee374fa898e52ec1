#pragma once
// TDoc: the document object. It owns the paragraphs of all stories in one list (main text,
// footnotes, endnotes, headers and footers, in that order), the sections, fields, lists,
// styles and pictures, its view state and the numbered flags, and answers the text queries
// the model needs. Its code is split by concern: DocumentObjects.cpp (construction and the
// objects it owns), Document.cpp (paragraphs, flags, stories, files), FormatQueries.cpp
// (formats at positions, story ranges), DocumentNavigation.cpp (words, sentences,
// addresses), TextExtraction.cpp, DocumentFields.cpp (the field index), DocumentTables.cpp
// and DocumentTableCells.cpp, DocumentSections.cpp, DocumentZoom.cpp; the selection and the
// highlights live in engine/layout. Its layout (pages, pagination, the view's geometry and
// painting, the caret's shape) is an object it owns and tells what changed
// (LayoutListener.h); the layout methods declared here forward to it.

#include "core/Units.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocumentFile.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/FindState.h"
#include "engine/model/Formats.h"
#include "engine/model/FormattingCensus.h"
#include "engine/model/OpParams.h"
#include "engine/model/Section.h"
#include "engine/model/SpellingLookup.h"
#include "engine/model/TableQueries.h"
#include "engine/model/UndoList.h"
#include "engine/model/ViewState.h"
#include "platform/gdi/GdiTypes.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
}
class TPar;
class TSection;
class TField;
class TAutoList;
class TDocObject;
struct TWordCountHooks;
struct TWordStatistics;
struct TDocStatistics;
struct TStatisticsProgress;
class TDocPicture;
class TStyleList;
class TCompoundFragment;
class TTableRow;
class TMemory;
struct TDocSavingOptions;
class TPage;
class TBox;
class TDocView;
struct TDocOpeningOptions;
class TOperation;
class TSubOperation;
class TMemory;
struct THeldObjects;
struct TFormatFont;
class TFormatStyleListInfo;
struct TRowFormat;
struct TPasteData;
class TDocObjFormatParams;
struct TConvertTextRequest;
struct TManualHyphenationResult;

// A position followed by a length inside one paragraph.
struct TSpan {
    TDocPosition Position;
    int32_t Length = 0;
};

// Document properties.
struct TDocProps {
    std::u16string Title, Subject, Author, LastModifiedBy, Keywords, Comments;
    double Created = 0, Modified = 0, LastPrinted = 0;
    int32_t FileSize = 0;
};

// A field mark taken out of the text around an edit, to be put back after it.
struct TDetachedMark {
    TField* Field = nullptr;
    bool IsEnd = false;
    TDocPosition Position; // where it stood
};

// The result of smart spacing at one junction.
struct TSpacingFix {
    int32_t RemovedBefore = 0;
    int32_t RemovedAfter = 0;
    int32_t Inserted = 0; // 1 when a space was inserted
};

// The document's hyphenation settings.
struct THyphenationSettings {
    uint8_t Automatic = 0;        // words are hyphenated while lines are broken
    uint8_t Capitals = 1;         // words written in capitals are hyphenated too
    int32_t Zone = 360;           // twips; 0 = no hyphenation zone
    int32_t ConsecutiveLimit = 0; // most hyphenated lines in a row; 0 = no limit
};

// Shared by the manual hyphenation command and line formatting: the command names the line
// it works on and has the paragraph laid out again; formatting records the word it met.
struct TManualHyphenation {
    uint8_t Running = 0; // a manual run is going on: checking as you type waits for it
    uint8_t Active = 0;
    uint8_t WordMayBreak = 0;
    int32_t Paragraph = -1; // the paragraph and line being worked on
    int32_t Line = -1;
    TSpan Word;           // the recorded word
    std::string WordText; // its ANSI text as hyphenation sees it
    int32_t Language = 0;
    int32_t OverflowOffset = 0; // inside the word
};

// The distinct character formats lines start with, each stored once; a line refers to one
// by its byte offset (TLine::StartFormat).
struct TLineFormatTable {
    std::vector<TCharFormat> Formats;
    std::unordered_multimap<uint64_t, int32_t> Index; // hash of a format -> record number
    int32_t Last = 0;                                 // the record found or added last
};

// What pagination keeps between its calls.
struct TPaginationState {
    bool Complete = false;         // pagination reached the document's end
    bool RelayoutPending = false;  // the whole layout is to be built again
    bool PageLimitReached = false; // background pagination stopped at its page limit (shell)
    bool PagesChanged = false;     // the last complete pagination added pages beyond its start
    int32_t FinalPageCount = 0;    // the page count when pagination last completed
    // Background pagination throws the pages away and starts again from the caret (shell).
    bool RepaginationRequested = false;
    // Milliseconds of a steady clock; empty: the system's. Tests pin it, since the draft
    // views size their chunks by how long a chunk took.
    std::function<int64_t()> Clock;
    // What changed since the pages were built, so that pagination after an edit may keep
    // the pages where its breaks meet the old ones again: the one body paragraph whose
    // lines an edit changed (nullptr: none), its index and the paragraph count then, and the
    // first page that any other change may have left out of date (INT32_MAX: none).
    const TPar* LocalEdit = nullptr;
    int32_t LocalEditIndex = 0;
    int32_t LocalEditParagraphs = 0;
    int32_t StaleFrom = INT32_MAX;
};

// Where the pages stand on the view's surface (view pixels).
struct TViewGeometry {
    int32_t PagesPerRow = 1;
    std::vector<int32_t> PageRowTops;  // the top of each row of pages
    std::vector<gdi::TRect> PageSlots; // estimated slots of pages not paginated yet
    bool ArrangeSuspended = false;
    bool FixedViewRect = false;    // a preview inside a dialog sizes the view itself
    bool FixedViewChanged = false; // set when the surface width of a fixed view changed
    bool NoScrollBars = false;
    bool NoRulerUpdates = false;
    bool DraftWidthCached = false; // DraftMargin and DraftTextWidth are up to date
    bool DraftWidthChanged = false;
};

// One table of a story: its paragraphs and its rows, first to last.
struct TTableCacheEntry {
    TDocRange Range;
    std::vector<TTableRow*> Rows;
};

// Edges of the cell of a row-end paragraph, which has none (twips).
inline constexpr int32_t NO_CELL_EDGE = 0x3FFFFFFF;

// How much of the view a selection change asks to paint again.
enum class TRepaintScope : uint8_t { None, Fragment, WholeView };

// Document-wide settings that files carry.
struct TDocSettings {
    int32_t DefaultLanguage = 0;    // the document's own default language; 0 none
    int32_t RtfDefaultLanguage = 0; // the default language an RTF file declared (\deflang)
    uint8_t DefaultWidowControl = 0;
    uint8_t DavevuVode = 0; // the document is the clipboard collector's
    int32_t TableSelectionType = 0;
    // Writing target: amount (0 none), unit (0 characters without spaces, 1 with spaces,
    // 2 words), and the document's count in that unit when the target was set.
    int32_t WritingTarget = 0;
    int32_t WritingTargetUnit = 0;
    int32_t WritingTargetBase = 0;
    // The colour of every page (0x00BBGGRR), painted under the text; AUTOMATIC_COLOR none.
    int32_t PageColor = AUTOMATIC_COLOR;
};

// The Apply-to scopes of the page setup, column and note dialogs.
enum TApplyScope : int32_t {
    asWholeDocument = 0,
    asThisPointForward = 1,
    asSelectedText = 2,
    asThisSection = 3,
    asSelectedSections = 4,
};

// What ApplySectionSettingsToScope applies to the sections of a scope: a page setup (an
// unset word keeps each section's own value), a section format, or the note settings with
// the formats of the note reference marks.
struct TSectionSettings {
    enum TKind : uint8_t { PageSetupKind = 0, SectionFormatKind = 1, NoteSettingsKind = 2 };
    uint8_t Kind = PageSetupKind;
    TPageSetup PageSetup;
    TSectionFormat Format;
    TNoteSettings Footnotes, Endnotes;
    TCharFormat ReferenceFormats[2] = {UndefinedCharFormat, UndefinedCharFormat};
};

// The largest page of all sections (twips, screen pixels, zoomed pixels) and the widest text.
struct TLargestPage {
    int32_t Width = 0, Height = 0;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    int32_t ZoomedWidth = 0, ZoomedHeight = 0;
    int32_t TextWidth = 0, ScreenTextWidth = 0;
};

// What the layout of a document keeps: its pages, line formats, pagination, view geometry,
// painting and caret state. The layout object (engine/layout/DocLayout.h) owns it; the
// document names its parts for the document's callers.
struct TLayoutState {
    std::vector<TPage*> Pages; // laid-out pages (chunks in the draft views), pooled
    // Pages given back, whole with their boxes, pooled one for each page built later; the
    // lines they list read as not placed (TLineBox).
    std::vector<TPage*> SparePages;
    std::vector<TSection*> PageSections; // the section of each laid-out page
    TLineFormatTable LineFormats;
    TPaginationState Pagination;
    TViewGeometry Geometry;
    TPaintState Paint;      // view painting (ViewState.h)
    TCaretState CaretState; // the caret's shape and place
    TManualHyphenation ManualHyphenation;
    TDocView* View = nullptr;  // the window's view; nullptr without a window
    int32_t DraftMargin = 360; // twips
    int32_t DraftTextWidth = 0;
    int32_t ViewSize[2] = {0, 0}; // the view's surface, pixels
    TLargestPage LargestPage;
    int32_t ChunkHeight = 126720;   // twips of a draft view's chunk
    TBox* TableResizeBox = nullptr; // the table part whose size handle is being dragged
    // The Spotlight range as the last paint stored it, and the painter's redraw mark.
    TDocRange SpotlightRange{};
    uint8_t SpotlightRedraw = 0;
};

// Work that runs for a document beside the user's thread (the pictures it links from the web,
// engine/readers/PictureDownloads.h). It goes with the document: destroying it cancels the work
// without waiting, so a document closed or loaded again never hears of it.
class TDocBackgroundWork {
public:
    virtual ~TDocBackgroundWork() = default;
};

// The layout object of a document (engine/layout/DocLayout.h), made with the document.
class TDocLayout;
class TLayoutListener;
struct TNewLayout;

// The item each list page of the Control Board shows as current in a document (the index
// entries page keeps its own, FieldIndex.CurrentIndexEntry), by handle so that an item gone
// since names none. Every selection or caret change forgets them (TDoc::ForgetPanelItems):
// the pages then show the items at the caret again.
struct TPanelItems {
    THandle Bookmark = NO_HANDLE;
    THandle List = NO_HANDLE; // a TAutoList
    THandle Section = NO_HANDLE;
    int32_t Style = -1; // a style's index in the style sheet; -1 none
};

class TDoc {
public:
    // A document made without a window is a hidden one (clipboard, templates, previews,
    // batch jobs); the window of a visible document belongs to the document window.
    explicit TDoc(bool hidden = true);
    ~TDoc();
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    int32_t ParagraphCount() const { return static_cast<int32_t>(Paragraphs.size()); }
    TPar* GetParagraph(int32_t index) const;
    // A new empty paragraph from the pool, placed at the index (the end when out of range)
    // in the story of the paragraph it is put before (at the end: of the last paragraph).
    TPar* InsertParagraph(int32_t index);
    void DeleteParagraph(int32_t index);

    // ---- numbered flags (DocumentFlags.h) ----
    uint8_t Flag(int32_t n) const { return n >= 0 && n < DOC_FLAG_COUNT ? Flags[n] : 0; }
    void PushFlagOn(int32_t n);
    void PushFlagOff(int32_t n);
    void PopFlag();
    void PopFlags(int32_t count);
    int32_t FlagStackDepth() const { return static_cast<int32_t>(FlagStack.size()); }
    // Derived-data flags (section ranges, column fitting) are set and cleared by the code that
    // keeps that data, outside the stack.
    void SetFlag(int32_t n, bool on) {
        if (n >= 0 && n < DOC_FLAG_COUNT) Flags[n] = on ? 1 : 0;
    }

    // ---- stories ----
    int32_t GetStoryOfParagraph(int32_t index) const;
    int32_t GetStoryFirstParagraph(int32_t story) const;
    int32_t GetStoryLastParagraph(int32_t story) const;
    // The main text story from its start to the end of its last paragraph; all stories.
    TDocRange GetMainTextRange() const;
    TDocRange GetWholeDocumentRange() const;
    bool IsParagraphDimmed(int32_t index) const;

    // ---- sections (DocumentSections.cpp) ----
    // A new section with its defaults, appended to the list; the caller puts its break.
    TSection* AddSection();
    void UpdateSectionRanges();
    TSection* GetSectionOfParagraph(int32_t index);
    // The section a paragraph belongs to, for callers that only read.
    TSection* GetSectionOf(int32_t paragraphIndex) const;
    // The first section of the run joined by continuous breaks: its page setup governs.
    // The walk back through the run ends at `known` where it meets it, taking `knownStart`
    // as its start (pagination knows the run of the page before).
    TSection* GetSectionGroupStart(int32_t index, const TSection* known = nullptr,
                                   TSection* knownStart = nullptr);
    // The section of a laid-out page (faces of the layout's: pages are the layout's).
    TSection* GetSectionOfPage(int32_t pageIndex);
    // The same, but nullptr for an index no page was laid out for.
    TSection* FindSectionOfPage(int32_t pageIndex);
    std::vector<TSection*> GetSectionsOfRange(int32_t startPar, int32_t endPar);
    // The sections the ranges of the fragment touch, each once, in the order met.
    std::vector<TSection*> GetSectionsOfFragment(const TCompoundFragment& fragment);
    // The caret section's format without a selection; otherwise the first touched section's,
    // with the column count, the equal-width word and the line between columns undefined
    // where another touched section differs.
    void GetSelectionSectionFormat(TSectionFormat& out);
    // The largest page (a face of the layout's, engine/layout/ViewGeometry.cpp).
    void GetMaxPageSize(TLargestPage& out);
    void ExpandRangeToSectionGroups(const TDocRange& range, TDocRange& out);
    void GetCaretPageSetup(TPageSetup& out);
    void ComputeMaxPageSize(); // a face of the layout's (ViewGeometry.cpp)
    // The scopes an Apply-to list offers (caption, scope code) and the selected scope.
    void FillApplyToList(int32_t dialogKind, std::vector<std::pair<std::string, int32_t>>& list,
                         int32_t& selected);
    // Applies the settings to the sections of an Apply-to scope (or of the explicit range,
    // when given) as one undoable operation, inserting the section breaks that "This point
    // forward" and "Selected text" need. True when anything changed (engine/ops/SectionScope.cpp).
    bool ApplySectionSettingsToScope(int32_t scope, const TDocRange* range,
                                     const TSectionSettings& settings);
    // Ends the text before the position with a new continuous section break; a step of the
    // current operation.
    void InsertSectionBreakAt(TDocPosition position);

    // ---- zoom, view modes and unit conversions (DocumentZoom.cpp) ----
    int32_t TwipsToPixelsY(int32_t t) const;
    int32_t TwipsToPixelsX(int32_t t) const;
    static int32_t TwipsToScreenPixels(int32_t twips);
    int32_t ScaledTwipsToPixelsY(int32_t t, int32_t percent) const;
    int32_t ScaledTwipsToPixelsX(int32_t t, int32_t percent) const;
    int32_t ScaledTwipsToScreenPixels(int32_t t, int32_t percent) const;
    int32_t ScreenPixelsToTwips(int32_t p) const;
    int32_t PixelsToTwipsY(int32_t p) const;
    int32_t Pixels96ToTwips(int32_t p) const;
    int32_t ApplyZoom(int32_t v) const;
    int32_t ApplyZoomX(int32_t v) const;
    int32_t FontSizeToScreenHeight(int32_t halfPoints) const;
    int32_t FontSizeToHeight(int32_t halfPoints) const;
    TDocScaling Scaling() const { return {ZoomedLayout, HorizontalZoom, Zoom}; }

    void SetViewMode(int32_t mode);
    void BeginTempViewMode(int32_t mode);
    void EndTempViewMode();
    void SetZoom(int32_t percent) { ChangeZoom(percent); }
    void ChangeZoom(int32_t percent);
    void SetZoomAndMode(int32_t zoom, int32_t mode) {
        Zoom = zoom;
        ZoomMode = static_cast<uint8_t>(mode);
    }
    void ApplyPreviewZoom();
    void RestoreDocumentZoom();
    int32_t ComputeZoomForMode() const; // a face of the layout's (ViewGeometry.cpp)
    void UpdatePixelMetrics();
    void SetPrintPreview(bool on);
    bool IsSpotlightActive() const { return SpotlightView != 0 && !PrintPreview; }
    // Sets flag 162 when the Spotlight is active and keeps its band centred.
    void RequestSpotlightRecentre();
    void ScrollTo(int32_t x, int32_t y);
    void ScrollToY(int32_t y) { ScrollTo(ScrollPos[0], y); }
    void ClampScrollPosition(int32_t& x, int32_t& y) const; // a face of the layout's

    // ---- layout services ----
    // From here to the caret's methods, and the Spotlight range and instance highlights
    // further down, the methods are faces: each forwards to the document's layout object
    // (engine/layout/DocLayout.h), whose files are named with each group.
    // Makes the shared font of a format current for measuring (flags: TSelectFontFlag).
    TFormatFont SelectFormatFont(const TCharFormat& format, int32_t flags) const;
    // Byte offset of the format in the table of line formats, added when new.
    int32_t InternCharFormat(const TCharFormat& format);
    // The interned format with its size and kerning threshold back in half-points; the
    // default format for an offset that names no record.
    void GetInternedCharFormat(int32_t offset, TCharFormat& out) const;
    // Gives every page back to the pool (engine/layout/DocLayout.cpp).
    void ClearPages();
    // Moves pages[from..] to SparePages: no box or line of them is touched.
    void GiveBackPages(std::vector<TPage*>& pages, size_t from);
    // Exactly one object is selected: one range holding one picture or object character.
    bool IsObjectSelected() const;

    // ---- pagination and re-layout (engine/layout: Paginate.cpp, Relayout.cpp) ----
    // Builds pages from index from (pages from there on are recycled) until page index to
    // exists or the document ends, then arranges them in the view.
    void Paginate(int32_t fromPage, int32_t toPage);
    void PaginateAll();
    void EnsureParagraphLaidOut(int32_t paragraph);
    // After an edit of one paragraph: reuses its lines' places when their count and heights
    // stay, so that nothing is paginated again; otherwise records where pagination restarts.
    // An edit that says where it changed the text (from changeStart, the characters up to
    // changeOldEnd before it replaced) has only the lines it changed painted again.
    void RelayoutParagraph(int32_t paragraph, int32_t changeStart = -1, int32_t changeOldEnd = -1);
    void InvalidateAllLines();
    void RenumberParagraphs(int32_t from);
    // Drops every line and page and the table of line formats (the document is discarded).
    void FreeLayout();
    // Gives up to count paragraphs (from the end, with their lines), then pages, back to the
    // pools; true while some are left. A document about to be destroyed goes this way a
    // slice at a time (DiscardInSlices); it is fit for nothing else afterwards.
    bool FreeSlice(int32_t count);
    // Records the page from which an edit of the paragraph must be laid out again.
    void RequestRelayout(int32_t paragraph);
    // After an edit changed the lines of one paragraph: notes it as the only change, or,
    // beside others, marks the pages from the recorded one out of date.
    void NoteLocalEdit(const TPar& paragraph);
    // Fills the page and line words of the position, paginating as far as it needs. False
    // when the position's paragraph has no line on a page (a header or footer text, a note
    // whose reference is gone): its page word is then 0.
    bool LocatePosition(TDocPosition& position, bool preferPrevious);

    // ---- view geometry (engine/layout/ViewGeometry.cpp) ----
    void ArrangePages();
    void SetZoomMode(int32_t mode);
    void ScrollVertTo(int32_t y);
    void ScrollHorzTo(int32_t x);
    // After a page-setup change: pixel metrics, the largest page, no pages.
    void ResetPageLayout();
    // Margin and text width of the draft views, twips.
    void GetDraftTextWidth(int32_t& margin, int32_t& width);
    int32_t GetFirstVisiblePage() const;
    int32_t GetLastVisiblePage() const;
    int32_t GetCurrentPage() const;
    // Envelopes end a document as pages of their own: the number of pages at its end, never
    // the first, that each hold a paragraph in an envelope style (address or return address).
    int32_t CountEnvelopePages() const;
    // The page's rectangle on the view's surface; an estimated slot for a page not
    // paginated yet; empty for an index below 0.
    gdi::TRect GetPageRect(int32_t index) const;
    // Paints the whole view again (through the window; nothing without one).
    void Repaint();

    // ---- view painting (engine/layout/ViewPaint.cpp) ----
    // Paints the visible pages into the service bitmap and copies them to the view (canvas
    // nullptr), or straight into the canvas while Paint.DirectPaint is on; with a fragment
    // only the lines near its ranges are painted and copied.
    void PaintView(gdi::TCanvas* canvas, const TCompoundFragment* fragment);
    // Drops every line and page and lays the document out again from scratch.
    void RelayoutAll();
    // Line and box painting: a rectangle (device pixels) for the current tint layer.
    void AddToTintRegion(const gdi::TRect& rect);

    // ---- the caret (engine/layout/Caret.cpp) ----
    // Flags of SetCaretPosition.
    static constexpr uint8_t cpUpdateIfNeeded = 1;
    static constexpr uint8_t cpKeepBeforeBreaks = 2; // do not pull back before a line's break
    static constexpr uint8_t cpClearSelection = 4;
    void SetCaretPosition(const TDocPosition& position, uint8_t flags);
    // The caret at a paragraph and offset (clamped; continuation cells of merged cells are
    // passed over).
    void SetCaret(int32_t paragraph, int32_t offset, int32_t lineHint, uint8_t flags);
    // A navigation key's move: mode 0 extends the selection from the anchor, 1 moves and
    // clears it, 2 moves and keeps it; key is the virtual key.
    void MoveCaret(TDocPosition position, uint8_t mode, int32_t key);
    void UpdateCaretShape();
    void UpdateCaretCoordinates();
    // The caret rectangle widened by 14 pixels each side and 2 above and below.
    gdi::TRect GetCaretArea() const;
    bool IsCaretVisible() const;
    // Some part of the range shows in the visible part of the view (paginates as needed).
    bool IsRangeVisible(const TDocRange& range);
    // Modes 0 to 7: how much room the caret gets around it (see Caret.cpp).
    void ScrollToCaret(uint8_t mode);
    // The scroll position that shows the target (view pixels).
    gdi::TPoint ComputeScrollToShow(const gdi::TRect& target, uint8_t mode, bool toolBand) const;
    // Draws the caret by inversion into a canvas whose view area starts at origin.
    void InvertCaret(gdi::TCanvas& canvas, gdi::TPoint origin) const;
    void CreateSystemCaret();
    void PlaceSystemCaret();
    // One character back, into the previous paragraph's last character at offset 0; false
    // at the document's start.
    bool StepBack(TDocPosition& position) const;

    // ---- fields, tables and formats at a position ----
    // The innermost field of the kind (255: any but bookmarks, note texts, header/footer
    // holders and lock marks) and type (255: any) whose range holds the position (its end
    // too while flag 99 is on), and its range when asked; excludedTypes (a bit per field
    // type, may be nullptr) are passed over.
    TField* FindFieldAt(const TDocPosition& position, TDocRange* range,
                        const uint64_t* excludedTypes, int32_t type, int32_t kind) const;
    // The positions of a field's start and end marks; false when they are not in the text.
    bool GetFieldRange(const TField* field, TDocRange& range) const;
    // The automatic fields of a header or footer get their results for one page, applied
    // without recording undo (engine/ops/FieldUpdate.cpp); false when it holds none.
    bool UpdateHeaderFooterFields(TField* holder, int32_t pageIndex, const TDocRange& range);
    // The row that holds a table paragraph (the row-end record at or after it), and the
    // cell's index in it; nullptr and -1 outside tables.
    TTableRow* GetTableRow(int32_t paragraph) const;
    int32_t GetCellIndex(int32_t paragraph) const;
    // The paragraph ends with a row-end mark.
    bool IsRowEndParagraph(int32_t paragraph) const;
    // The cell's paragraphs (a row-end paragraph is a cell of its own), the row's, and the
    // table's (the consecutive table paragraphs of the story); false outside tables.
    bool GetCellRange(int32_t paragraph, TDocRange& out) const;
    bool GetRowRange(int32_t paragraph, TDocRange& out) const;
    bool GetTableRange(int32_t paragraph, TDocRange& out) const;
    // The rows of the table, first to last, and its range; nullptr outside tables. Kept in
    // the table cache until the paragraphs change (ClearTableCache).
    const std::vector<TTableRow*>* GetTableRows(int32_t paragraph, TDocRange& range) const;
    void ClearTableCache() const { TableCache.clear(); }
    // The language of the character before the offset (of character 0 at offset 0).
    int32_t GetLanguageAt(const TPar& paragraph, int32_t offset) const;

    // ---- loading (engine/readers/Load.cpp) ----
    // Fills this freshly made document from a file or a memory block; true when it was read.
    // The options say where from and in which format, and receive the format read (-1 when
    // opening failed or was refused) and the paragraph count. On false the caller frees the
    // document.
    bool Load(TDocOpeningOptions& options);

    // ---- list numbering (engine/ops/ListNumbering.cpp) ----
    // A list number in a number format (Word's codes); formats 5 to 7 speak the language at
    // the end of the paragraph.
    std::u16string FormatListNumber(int32_t paragraph, int32_t number, int32_t format) const;
    // The sample label of a list level for the list dialogs; each number text it shows goes
    // to `numbers` (when given) with the level of its placeholder.
    void BuildListLabel(const TAutoList& list, int32_t level, std::u16string& out,
                        std::vector<std::pair<std::u16string, int32_t>>* numbers) const;
    // Numbers every list paragraph and rebuilds the label paragraphs that changed; returns
    // how many changed. Clears flag 153.
    int32_t RenumberLists();

    // ---- picture files (engine/ops/DocumentImport.cpp) ----
    // A picture file as a picture of this document, registered but not yet placed in text;
    // nullptr when it cannot be read. Type hints: 0 BMP, 1 EMF, 2 WMF, 3 JPEG, 4 GIF, 5 PNG,
    // 6 TIFF, 7 PhotoCD, 8 PCX, 9 Targa; 10 and 11 look at the file's first bytes. Flag 1:
    // silent (no message).
    TDocPicture* LoadPictureFile(const std::string& fileName, uint8_t typeHint, int32_t flags);
    // The first `pars` whole paragraphs of the source's main text and the runs of the next
    // as held text for InsertRunBuffer (plain text for a plain-text source), the source's
    // styles, lists, objects, notes and headers moved into this document. Rows, fields and
    // sections the text refers to go to `held` for the insertion to register. False when
    // there is nothing to take.
    bool ImportDocumentRuns(TDoc& source, int32_t pars, TMemory& out, THeldObjects* held);
    // Pastes a document or picture file at the caret (operation 14), read in the given
    // document format (7 finds it from the content).
    void InsertFile(const std::string& fileName, int32_t format);
    // The room for a picture at the caret (twips).
    void GetAvailablePictureArea(int32_t& width, int32_t& height);
    // ---- pasting (engine/ops/Paste*.cpp) and moving text (engine/ops/MoveText.cpp) ----
    void Paste(const TPasteData& request);
    // Operation 18: the source (the fragments, else the range) moved (flag 0x2000) or copied
    // to the destination as one undo step.
    void MoveOrCopyText(const TCompoundFragment* fragments, const TDocPosition& sourceStart,
                        const TDocPosition& sourceEnd, const TDocPosition& dest, uint16_t flags);
    // The document's own character formats of footnote and endnote references.
    TCharFormat NoteReferenceFormats[2] = {UndefinedCharFormat, UndefinedCharFormat};

    // ---- cells of tables (DocumentTableCells.cpp) ----
    // Left and right edge of the paragraph's cell from its row's record (twips); both
    // NO_CELL_EDGE for a row-end paragraph, a cell beyond the row's cells, or no table.
    void GetCellEdges(int32_t paragraph, int32_t& left, int32_t& right) const;
    // The index of the paragraph's row among the rows of its table; -1 outside tables.
    int32_t GetRowOrdinal(int32_t paragraph) const;
    // The paragraph's cell continues a vertically merged cell: it never holds the caret.
    bool IsInMergedCell(int32_t paragraph) const;
    // The first paragraph of the merged cell that the paragraph's cell continues (the
    // paragraph itself when it continues none).
    int32_t GetMergedCellStart(int32_t paragraph) const;
    // A pooled fragment (the caller recycles it) of every cell of the table's rows with an
    // ordinal from firstRow to lastRow (firstRow INT32_MIN: all rows) that overlaps the band
    // between the two edges (twips, 3 twips of tolerance).
    TCompoundFragment* CollectColumnCells(const TDocRange& table, int32_t firstRow,
                                          int32_t bandLeft, int32_t bandRight,
                                          int32_t lastRow) const;
    // A pooled, normalised copy (the caller recycles it) with every range cut at the rows'
    // ends and the row-end paragraphs left out.
    TCompoundFragment* SplitFragmentsAtRows(const TCompoundFragment& fragment) const;

    // ---- table structure (DocumentTableQueries.cpp, TableNavigation.cpp) ----
    // The cell `n` cells after (n < 0: before) the paragraph's in its table, a row end
    // counting as a cell; false outside tables or past the table's ends.
    bool GetCellRangeByOffset(int32_t paragraph, int32_t n, TDocRange& out) const;
    // GetTableRows for the selection's first paragraph, or the caret's.
    const std::vector<TTableRow*>* GetCurrentTableRows(TDocRange& range) const;
    // The column grid of the paragraph's table (TableColumnGrid); empty outside tables.
    std::vector<int32_t> GetTableColumnGrid(int32_t paragraph, bool merge) const;
    // In place: ranges inside one cell become one range; a range across cells becomes
    // one range per cell it touches, each cell whole.
    void SplitFragmentsAtCells(TCompoundFragment& fragment) const;
    // For the first cell of a vertical merge: the index of the continuing cell in each row
    // below, top down; empty for any other cell.
    std::vector<int32_t> GetMergedCellContinuations(int32_t paragraph) const;
    // The selection as a block of whole cells of the table spanning several columns, with
    // the rows of merged cells it holds; false (and an empty fragment) when it is none.
    bool GetMultiColumnCellBlock(const TDocRange& table, TCompoundFragment& out) const;
    // 0 no table selection, 1 whole columns, 2 whole rows, 3 the whole table.
    int32_t GetTableSelectionKind() const;
    // Before a column is added to the paragraph's table: false, after telling the user,
    // when a row already has the most cells a row may hold.
    bool CheckTableColumnLimit(int32_t paragraph) const;
    // Tab and Shift+Tab from the paragraph's cell: an empty target cell gets the caret,
    // another has its content selected.
    TCellMove MoveToNextCell(int32_t paragraph);
    TCellMove MoveToPreviousCell(int32_t paragraph);
    // The transfer form of a row to follow the paragraph's: the row record copied without
    // merges, one empty paragraph per cell in the formats at the start of the paragraph's
    // cell, and the row end; the new row object goes to `row` for the insertion step to
    // register. The number of paragraphs, 0 outside tables.
    int32_t BuildNewRowRuns(int32_t paragraph, TMemory& runs, std::unique_ptr<TTableRow>& row);

    // ---- table operations (engine/ops/Table*.cpp); each records its steps in the open
    // operation and leaves the table's invariants holding (NormalizeTable) ----
    // One row's record through FormatRows.
    void SetRowFormat(TTableRow* row, int32_t tableParagraph, const TRowFormat& format);
    // Continuation-only rows deleted, edges on the grid, the first row's cell margins, the
    // merge marks, borders and header rows repaired. True when rows were deleted.
    bool NormalizeTable(int32_t paragraph);
    // Rows 1..16384 and columns 1..63; join: the rows may continue the table above (from
    // AutoCorrect). Records: one per row, or nullptr for the default table's. False when
    // nothing was inserted.
    bool InsertTable(int32_t rows, int32_t columns, bool join,
                     const std::vector<TRowFormat>* records = nullptr);
    // Columns 1..63; separator 2 paragraphs, 9 tabs, or a character code.
    bool ConvertTextToTable(int32_t columns, int32_t rows, int32_t separator);
    void ConvertTableToText(int32_t separator);
    void SplitTable();
    // The rows and columns commands; the column kind checks the 63-cell limit first.
    void InsertRowOrColumn();
    bool InsertRows(bool above);
    bool InsertColumns(bool left, const TCompoundFragment* fragment, bool testOnly);
    void InsertCells(uint8_t kind);
    void DeleteTableCells(uint8_t kind);
    // The first paragraph of every selected cell (the caret's cell without a selection).
    std::vector<int32_t> GetSelectedCellStarts() const;
    // Whether the selected cells form a block that merges into one cell, and why not.
    TMergeBlock GetMergeBlock() const;
    void MergeCells();
    void SplitCells(int32_t columns, int32_t rows);
    void EqualizeRowHeights();
    bool EqualizeColumnWidths();
    void AlignTableWithPrevious(int32_t paragraph);
    // Per row of the laid-out table: the tallest cell box, the tallest content and the
    // number of pieces the row is laid out in (twips, summed over the pieces).
    std::vector<TRowMeasure> MeasureTableRows(int32_t paragraph);
    // What the window's row and column markers ask for (operation 71).
    TTableInsertRequest TableInsertion;

    // ---- files, objects, sensitive operations ----
    void SetModified(bool modified) { Modified = modified ? 1 : 0; }

    // ---- saving (engine/writers/Save.cpp) ----
    // Writes a range of the document to its file or into memory with the writer of a format:
    // 0 written, 2 failed (the document then stays as it was: modified, same name and format).
    uint8_t Save(const TDocSavingOptions& options);
    // Before a save in a format that cannot hold everything: true when the caller must not
    // save in it (the user chose another format, or the format cannot be written at all).
    // selection: the range saved, nullptr for the whole document.
    bool CheckFormatLoss(const TDocRange* selection, int32_t format);
    // The entries of what the format would lose, each after "\r\n"; false when nothing.
    bool CollectFormatLosses(const TDocRange* selection, int32_t format, std::string& text);
    void CloseFileHandle() { File.CloseHandle(); }
    // Prepares an untitled document: properties from the options' user name and the clock, a
    // 10-point paragraph mark in an empty first paragraph, the Normal style, and the flags
    // of a document that was never saved.
    void InitAsNewDocument();
    // Modified, never saved, or opened from the templates folder (a template is saved as a
    // new document, never over itself).
    bool IsSaveNeeded() const;
    // Saved, and the file lies directly in the templates folder.
    bool IsOpenedFromTemplatesFolder() const;
    std::string MakeDefaultFileName() const;
    std::string SuggestFileName(const std::string& defaultName, bool keepCharacters) const;
    void AddObject(std::unique_ptr<TDocObject> object);
    // The document takes the field or list over and becomes its owner.
    TField* AddField(std::unique_ptr<TField> field);
    TAutoList* AddList(std::unique_ptr<TAutoList> list);
    TDocObject* CloneObject(const TDocObject& object);
    void RemoveObject(TDocObject* object);
    TDocObject* FindLeastRecentlyUsedObject(const TDocObject* except) const;
    void BeginSensitiveOperation();
    void EndSensitiveOperation();

    // ---- the field index (DocumentFields.cpp) ----
    // Brings the field index up to date when it is dirty.
    void RebuildFieldIndex();
    // The fields that may touch the range: those in start order around it and the fields
    // enclosing them; callers apply their own exact test.
    void CollectFieldsInRange(const TDocRange& range, std::vector<TField*>& list);
    // Brings FieldIndex.IndexEntries up to date: the XE fields in document order, or by
    // their text (user locale, case counts) when the sort option is on.
    void UpdateIndexEntryList();
    // Fills FieldIndex.Selected for the caret or selection; fieldType (255: none) fills the
    // list of that type too. Nothing is done while the lists are valid and no type is asked.
    void CollectSelectedFields(int32_t fieldType);
    // Appends every field of the kind (255: any) and type (255: any) that overlaps a range
    // of the fragment and is not in the list yet.
    void CollectFieldsInFragments(const TCompoundFragment& fragment, int32_t kind,
                                  std::vector<TField*>& list, int32_t type) const;
    // The bookmark of that name, matched ignoring case; hidden bookmarks are not found.
    TField* FindBookmark(std::u16string_view name);
    // True when a bookmark of the document or a name of the extra list (a paste target's
    // names while a fragment is read for it) has the name, ignoring case. While loading the
    // index is not rebuilt: the reader keeps its names with AddBookmarkName.
    bool BookmarkNameExists(std::u16string_view name,
                            const std::vector<std::u16string>* extra = nullptr);
    // A bookmark a reader made joins the sorted names at once.
    void AddBookmarkName(std::u16string_view name, TField* bookmark);
    // Records in the open operation an edit that gives the field (a bookmark: its name) a
    // new instruction, keeping the caret and selection (engine/ops/FieldCommands.cpp).
    void ReplaceFieldInstruction(TField* field, const std::u16string& text);
    // After bookmarks went or were renamed: offers to select the hyperlinks of the text whose
    // bookmark no longer exists; true when they were selected (engine/ops/FieldCommands.cpp).
    bool CheckBrokenBookmarkLinks();

    // ---- format queries and the insertion format (FormatQueries.cpp) ----
    // The format of the character before the offset (of character 0 at offset 0). At the
    // edge of a hyperlink, SYMBOL field, note reference or note number the words those set
    // come from the text outside them, unless flag 90 asks for the raw format.
    void GetParagraphCharFormat(int32_t paragraph, int32_t offset, TCharFormat& out) const;
    void GetParagraphCharFormat(const TPar& paragraph, int32_t offset, TCharFormat& out) const;
    void GetCharFormatAt(const TDocPosition& position, TCharFormat& out) const;
    int32_t GetLanguageAt(int32_t paragraph, int32_t offset) const;
    // The formats common to the fragment's ranges (the range's when fragment is nullptr);
    // words that differ are UNDEFINED_VALUE. Row-end paragraphs are left out.
    void GetCommonParFormat(const TCompoundFragment* fragment, const TDocRange& range,
                            TParFormat& out) const;
    void GetCommonCharFormat(const TCompoundFragment* fragment, const TDocRange& range,
                             TCharFormat& out) const;
    // Fills FormatBefore, FormatAfter and TypingFormat for text typed at the position.
    void ComputeInsertionFormat(const TDocPosition& position, bool forced);
    // Raw formats of the range's first character and of the character after its end.
    void StoreRangeEdgeFormats(const TDocRange& range);
    // The language word and the font variant typed text gets for a format's font.
    void ChooseTypingLanguage(int32_t font, int32_t& language, int32_t& typingFont) const;
    // A pooled copy of the selection (the caller recycles it), or one empty range at the
    // start of the caret's paragraph.
    TCompoundFragment* CopySelectionOrCaretParagraph() const;
    int32_t GetFirstSelectedParagraph() const;
    void GetWholeDocumentRange(TDocRange& out) const;
    void GetMainTextRange(TDocRange& out) const;
    // The text of the header or footer being edited; false (and an empty range) when none.
    bool GetEditedHeaderFooterRange(TDocRange& out) const;
    // ---- header and footer editing (engine/ops/HeaderFooterMode.cpp; the scrolling in
    // engine/layout/HeaderFooterMode.cpp) ----
    // Imports the built-in Header and Footer styles the style sheet lacks.
    void EnsureHeaderFooterStyles();
    // Puts held runs (a header or footer text within its marks) at the start of the headers-and-
    // footers story.
    void InsertAtHeaderFooterStoryStart(const TMemory& runs, int32_t parMarks, THeldObjects& held);
    // Reads a range as held runs, through RTF as a copy does: the number of paragraphs and
    // the offset of the last paragraph end in the runs. False, with the document's properties
    // as they were, when it cannot be read.
    bool ReadRangeAsHeldRuns(const TDocRange& range, TMemory& runs, THeldObjects& held,
                             int32_t& paragraphs, int32_t& lastEnd);
    // Leaves header/footer editing, putting the caret at `restore` (nullptr: where it was
    // before editing began); otherwise starts it on a page (-1: the caret's), creating the
    // first section's missing header and footer texts first as one undo step. `box` may be
    // the page's footer box to edit the footer; any other box, or none, edits the header.
    void ToggleHeaderFooterMode(const TBox* box, int32_t pageIndex,
                                const TDocPosition* restore = nullptr);
    // Makes the holder the edited text on the page (nullptr: the header shown on the
    // caret's page) and puts the caret at its start.
    void EnterHeaderFooterMode(TField* holder, int32_t pageIndex);
    // Brings the edited header or footer of its page into view.
    void ScrollToEditedHeaderFooter();
    // The edited header or footer, else the story of the caret's paragraph.
    void GetCurrentStoryRange(TDocRange& out) const;
    // The edited header or footer, else the main text, footnotes and endnotes.
    void GetTextStoriesRange(TDocRange& out) const;
    void GetTextStoriesFragment(TCompoundFragment& fragment) const;
    // The index of a paragraph of this document; -1 for one it does not hold (a label).
    int32_t IndexOfParagraph(const TPar& paragraph) const;
    // The position moved into the document: paragraph and offset clamped.
    TDocPosition ClampPosition(const TDocPosition& position) const;

    // ---- text navigation (DocumentNavigation.cpp) ----
    // The current story, or the main text and notes while flag 40 is on.
    void GetNavigationRange(TDocRange& out) const;
    // The character the byte at the offset stands for in the code page of its font.
    char16_t GetCharAt(int32_t paragraph, int32_t offset) const;
    // Ctrl+Left and Ctrl+Right.
    TDocPosition FindPrevWordStart(const TDocPosition& position) const;
    TDocPosition FindNextWordStart(const TDocPosition& position) const;
    // Empty spans (length 0) when there is no word, address or path at the position.
    TSpan GetWordAt(const TDocPosition& position) const;
    TSpan GetUrlAt(const TDocPosition& position) const;
    TSpan GetFilePathAt(const TDocPosition& position) const;
    TSpan GetUrlOrFilePathAt(const TDocPosition& position) const;
    TSpan GetWordOrLinkAt(const TDocPosition& position) const;
    // A list enumerator such as "a)", "12." or "iv." at the start of a paragraph or line.
    bool IsEnumeratorAt(const TSpan& span, std::string_view text) const;
    bool IsSentenceStart(const TDocPosition& position) const;
    void GetSentenceRange(const TDocPosition& position, TDocRange& out) const;
    // The spelling checker's base form of the word, or the word when no checker serves the
    // language; empty for an empty word.
    std::string GetWordKey(std::string_view word, int32_t language) const;
    // Background spelling (SpellingLookup.cpp): checks the document again from its start,
    // skipping what is still checked; paints the marks again.
    void RestartBackgroundSpellcheck();
    void RepaintSpellingMarks();
    // Checking as you type: after a character was typed the word at the caret waits, and is
    // checked once the caret leaves it or it has waited long enough (PendingWordDue).
    void SetPendingWordAtCaret(bool repaint);
    void CheckPendingWord(bool repaint);
    bool PendingWordDue() const;

    // ---- document statistics (WordStatistics.cpp; IsMouseDragActive in layout) ----
    // Counts the selection, or the text stories when nothing is selected; paginates first
    // unless flWordsOnlyStatistics is on. The progress, when given, shows the paragraphs.
    void ComputeStatistics(TDocStatistics& out, const TStatisticsProgress* progress = nullptr);
    // The document window is in a mouse gesture (a drag of text, a selection, a ruler).
    bool IsMouseDragActive() const;

    // ---- editing time (WordStatistics.cpp) ----
    // One tick of editing at the steady clock's now (milliseconds): the time since the
    // previous tick is added when it is 0 to 30,000 ms, else one second (the first tick, a
    // pause, a clock that went back).
    void TickEditingTime();
    void TickEditingTime(int64_t nowMs);
    // Writes the editing time (whole seconds), the typed characters and today's day stamp
    // into the per-file editing record of the document's file name.
    void RecordEditingTime();

    // ---- word statistics (WordStatistics.cpp) ----
    // The language of most paragraphs of the text stories (by their first character); on
    // a tie the one whose last paragraph lies nearer the start.
    int32_t GetPredominantLanguage() const;
    // The words and phrases of the text stories, counted again when an edit, undo or redo
    // came since the last count; nullptr when the user cancelled (nothing is kept then).
    const TWordStatistics* BuildWordFrequencies(const TWordCountHooks& hooks);
    // The next request counts again (after the unwanted words changed).
    void ForgetWordStatistics();
    // The kept statistics, whatever their stamps; nullptr when none are kept.
    TWordStatistics* KeptWordStatistics() const { return WordStatistics.get(); }

    // ---- formats and selection for editing (DocumentEditing.cpp) ----
    void SetCaret(int32_t paragraph, int32_t offset);
    // A range starting inside a table row after its start or ending inside one before its
    // end, and not lying inside one cell.
    bool RangeCrossesTableRow(const TDocRange& range) const;
    // A caret on a row-end mark moves to the start of the next paragraph.
    void SkipRowEndAtCaret();

    // ---- the operation engine and undo (engine/ops) ----
    // Runs one undoable operation of a type (TOperationType) with its parameters.
    TPerformResult Perform(uint8_t type, const TOpParams& params = {});
    // Pushes an operation on the open-operation stack; nullptr pushes a frame that records
    // nothing (its steps are freed, its post-action requests go to the scratch record).
    void BeginOperation(TOperation* operation);
    void EndOperation();
    // The operation that records: the top of the stack, nullptr when the stack is empty
    // or a non-recording frame is on top.
    TOperation* GetCurrentOperation() const;
    // Commands hand each step after carrying it out; freed at once when nothing records.
    void AddSubOperation(std::unique_ptr<TSubOperation> step);
    void CommitOperation(std::unique_ptr<TOperation> operation);
    void Undo(bool updateView);
    void Redo();
    void UndoAll();
    void RedoAll();
    bool CanUndo() const;
    bool CanRedo() const;
    // The newest operation of the undo list (done or not), nullptr when it is empty.
    TOperation* GetNewestOperation() const;
    uint32_t GetLastOperationSerial() const;
    uint32_t GetNextRedoSerial() const;
    void ClearUndoHistory();
    void ClearRedoHistory();
    TPostActions& GetPostActions();
    void ApplyPostActions();

    // ---- text insertion, deletion and typing (engine/ops) ----
    // New objects the runs refer to (sections of inserted breaks) go in with the text.
    void InsertRunBuffer(const TMemory& runs, const TDocPosition& position, int32_t parMarks,
                         uint8_t story, int32_t flags, THeldObjects* newObjects = nullptr);
    void InsertPlainText(const TMemory& text, const TDocPosition& position, int32_t flags);
    void GetSpacingContext(int32_t paragraph, int32_t offset, uint8_t context[5]) const;
    void FixSpacingAtJunction(const TDocPosition& position, TSpacingFix& result);
    // The first font of the fallback order that shows the character; empty when none does.
    std::string FindFontForCharacter(char16_t character, const TCharFormat& format);
    void ReorderNotes();
    // A flag of DeleteText: the end is taken as given, so that an end at the start of the
    // paragraph after a story's last takes whole paragraphs, marks included.
    static constexpr uint16_t DeleteEndAsGiven = 0x0100;
    void DeleteText(const TCompoundFragment* fragments, TDocPosition start, TDocPosition end,
                    uint16_t flags);
    void TypeText(const TMemory& text, int32_t flags);
    void TypeRuns(const TMemory& runs, int32_t parMarks, int32_t flags,
                  THeldObjects* newObjects = nullptr);
    void ReplaceRangeWithText(TDocPosition start, TDocPosition end, const TMemory& text,
                              int32_t flags);
    void ReplaceRangeWithRuns(TDocPosition start, TDocPosition end, const TMemory& runs,
                              int32_t parMarks, int32_t flags, THeldObjects* newObjects = nullptr);
    void PrepareSelectionForTyping();
    void BeginOvertypeMulSelection();
    void EndOvertypeMulSelection();
    void AdaptTypingFont(int32_t font, int32_t& language, int32_t& typingFont);
    int32_t GetTypingLanguage() const;
    void GoToLastEditPosition();
    // Section and note commands (engine/ops/SectionCommands.cpp) and the page settings
    // command (engine/ops/Formatting.cpp): each records its step in the current operation.
    void FormatSections(const TDocRange& range, const TSectionFormat& format);
    void SetSectionHeaders(TSection* section,
                           const std::array<TField*, HEADER_FOOTER_SLOTS>& slots);
    void SetNoteSeparator(uint8_t separators);
    void ChangePageSettings(const TPageSetup& request, const TDocRange& range);
    void ChangeNoteSettings(const TDocRange& range, const TNoteSettings& footnotes,
                            const TNoteSettings& endnotes, const TCharFormat referenceFormats[2]);
    // The break that ends the section becomes one of the kind (0 continuous, 1 next page,
    // 2 even page, 3 odd page).
    void SetSectionBreakKind(TSection* section, int32_t kind);
    // Formatting commands (engine/ops/Formatting.cpp): the ranges are range, else the
    // fragment, else the selection; a caret stands for its own paragraph (paragraph
    // formats) or for the typing format (character formats). fontFlags 1: the selection is
    // cleared afterwards.
    void FormatParagraphs(const TCompoundFragment* fragment, const TDocRange* range,
                          const TParFormat& request);
    void FormatFont(const TCompoundFragment* fragment, const TDocRange* range, TCharFormat request,
                    uint8_t fontFlags);
    // Style commands (engine/ops/StyleCommands.cpp). With full, the style's character and
    // paragraph formats (or the overrides) are applied; without, only its index.
    void ApplyStyle(const TCompoundFragment* fragment, const TDocRange* range, int32_t style,
                    bool full, const TCharFormat* charOverride = nullptr,
                    const TParFormat* parOverride = nullptr);
    // Relative and whole-document formatting (engine/ops/Formatting*.cpp). Attribute: a
    // character format word; a size Delta of -2000/2000 steps to the next predefined size,
    // a Delta beyond +-2000 scales by (Delta - 2000) percent.
    void ChangeCharAttributeBy(const TCompoundFragment* fragment, const TDocRange* range,
                               int32_t attribute, int32_t delta);
    // False when the text reached its smallest size before the page count fell; the
    // document is as it was then.
    bool ShrinkPageCount();
    // UNDEFINED_VALUE leaves the default tab interval or the paragraphs' tab stops as they are.
    void FormatTabs(int32_t defaultTab, int32_t tabs);
    void ResetFormatToStyle(const TCompoundFragment* fragment, const TDocRange* range,
                            bool character);
    // Kinds: 0 indent, 1 indent keeping the first line, 2/3 space before down/up, 4/5
    // space after down/up, 6/7 promote/demote the list level.
    void ChangeParagraphsBy(const TCompoundFragment* fragment, const TDocRange* range, uint8_t kind,
                            int32_t delta);
    void ChangeDefaultLanguage(int32_t language);
    // The page-number format and first number (UNDEFINED_VALUE keeps a section's own) of
    // the sections of the edited header's page, else of the selection, else of the caret.
    void FormatPageNumbers(int32_t numberFormat, int32_t firstNumber);
    // Style sheet replacement and style updates (engine/ops/StyleCommands.cpp).
    void FormatStyleList(const TCompoundFragment* fragment, const TDocRange* range,
                         std::unique_ptr<TFormatStyleListInfo> info);
    // Style -1: the selection's style. False when nothing was changed.
    bool UpdateStyleFromSelection(int32_t style);
    void ApplyFormatBrush();
    // A list takes a new definition as one undo step; the paragraphs at levels whose
    // indents changed take the level's paragraph format.
    void ChangeListDefinition(TAutoList* list, const TAutoList& definition);
    // The table rows take new records as one undo step; records equal to the rows' record
    // nothing. Rows and formats are in the same order.
    void FormatRows(const std::vector<TTableRow*>& rows, const std::vector<TRowFormat>& formats,
                    int32_t tableParagraph);

    // ---- paragraph, picture and case operations (engine/ops/ParagraphOps.cpp,
    // PictureOps.cpp, ConvertText.cpp) ----
    // Operation 19: the single line breaks of the selected paragraphs are joined (the
    // lines of a selection inside one paragraph first become a paragraph of their own),
    // then neighbouring non-blank paragraphs are joined; blank ones stay as separators.
    void JoinParagraphs(int32_t first, int32_t last);
    // Operation 20: each displayed line of the paragraphs becomes a paragraph.
    void SplitParagraphs(int32_t first, int32_t last);
    // Operation 21: order 0 increasing, 1 decreasing, by the user locale's comparison;
    // the paragraphs of each table cell and the runs of text between tables are sorted
    // apart. False when nothing was recorded.
    bool SortParagraphs(int32_t first, int32_t last, uint8_t order);
    // Operation 22: the selected paragraphs (the rows, in a table) or the caret's move
    // above the paragraph before them (direction < 0) or below the one after them.
    void MoveParagraphs(int32_t direction);
    // Operation 23: each object (nullptr: the selection's pictures and objects) whose
    // format differs from the new one at the same index takes it.
    void FormatObjects(const std::vector<TDocObjFormatParams>& formats,
                       const std::vector<TDocObject*>* objects);
    // Operation 57: the selection's pictures of more than 2^(bits + 1) colours are reduced
    // to that many.
    void ReduceImageColors(int32_t bits);
    // Steps for other commands, carried out once and recorded in the open operation: the
    // paragraphs first..last moved before the paragraph `destination` (an index before the
    // move), and the special character at a paragraph's offset exchanged for another kind.
    void AddMoveParsStep(int32_t first, int32_t last, int32_t destination, uint8_t fieldMarks);
    void AddFastReplaceStep(int32_t paragraph, int32_t offset, uint8_t code);
    // Operation 24: the characters of the range (else the fragment, else the selection)
    // rewritten by the kind (TConvertKind), formatting kept; flag 2 restores the selection.
    void ConvertText(const TCompoundFragment* fragment, const TDocRange* range, uint8_t kind,
                     uint16_t flags, const TConvertTextRequest* request);

    // ---- AutoCorrect over inserted text (engine/ops/AutoCorrectNow.cpp) ----
    // Runs the AutoCorrect rules of the mask `rules` (bit n = rule n) over text a command has
    // just inserted, in one paragraph, without asking: each correction is undone with the
    // operation before it. True (and flAutoCorrectChanged) when a rule acted.
    bool AutoCorrectRange(const TSpan& span, uint32_t rules);

    // ---- hyphenation commands (engine/ops/ManualHyphenation.cpp) ----
    // Operation 50: the document's hyphenation settings become these (undo gives the old
    // ones back); the selection and caret stay.
    void ChangeHyphenationOptions(const THyphenationSettings& settings);
    // Applies the settings through operation 50, then asks about each word wrapped at a line
    // end of the selection (else the current story), paragraph by paragraph, until the user
    // cancels; each hyphen change is an operation of its own, so a cancel keeps the earlier
    // ones. A completed run ends with its message.
    TManualHyphenationResult HyphenateManually(const THyphenationSettings& settings);

    // ---- carrying field marks across edits (engine/ops/FieldMarks.cpp) ----
    void DetachFieldMarks(TDocPosition start, TDocPosition end, bool atInsertion);
    void ReattachFieldMarks(const TDocPosition& a, const TDocPosition& b);
    void AddFieldMarkStep(TField* field, int32_t paragraph, int32_t offset, int32_t skip,
                          bool remove, bool isEnd);
    // Both marks of a field the document owns (AddField): the start before every mark at
    // the start, the end after every mark at the end.
    void InsertFieldMarks(TField* field, const TDocPosition& start, const TDocPosition& end);

    // ---- text extraction (TextExtraction.cpp) ----
    // The companion bytes of a span as ANSI text (special characters as text or dropped).
    std::string GetSpanTextAnsi(const TSpan& span) const;
    // The span as UTF-16 text; mode: TTextMode bits.
    std::u16string GetSpanTextW(const TSpan& span, int32_t mode) const;
    // The range clipped to its first paragraph (without its end mark when it goes on).
    std::string GetRangeTextAnsi(const TDocRange& range) const;
    std::u16string GetRangeTextW(const TDocRange& range, int32_t mode) const;
    std::u16string GetMultiParagraphTextW(const TDocRange& range, int32_t mode) const;
    // The paragraph as lists show it: label, text (in capitals when formatted so), trimmed.
    std::u16string GetParagraphDisplayText(int32_t paragraph) const;

    // ---- the selection (engine/layout: Selection.cpp, SelectionFragments.cpp,
    // SelectionQueries.cpp) ----
    // Flags of SetSelection.
    static constexpr uint8_t ssNoUIUpdate = 1;
    static constexpr uint8_t ssIgnorePrevious = 2;
    static constexpr uint8_t ssAddToBase = 4;
    static constexpr uint8_t ssKeepFormat = 8;
    // The one way the selection changes: one range (or one more of a Ctrl multiple
    // selection), put in order, widened to the tables, its format refreshed and the change
    // repainted. Paragraphs and offsets are clamped to the document.
    void SetSelection(int32_t startPar, int32_t startOff, int32_t endPar, int32_t endOff,
                      uint8_t flags);
    void ClearSelection(uint8_t flags);
    void SelectAll();
    void InvertSelection();
    // A Ctrl multiple selection begins: the selection as it stands, split at cells.
    void StoreSelectionBase();
    void FixSelectionAnchor();
    void MoveCaretToSelectionStart();
    void UpdateSelectionFormat();
    // Scrolls to the next range of a multiple selection; false when nothing was shown.
    bool ShowNextSelectedFragment();
    // The painter swaps the locked selection in and out around painting it.
    void SwapSelectionWithLocked();

    // Fragment services, for any fragment.
    void OrderRangeEnds(int32_t& startPar, int32_t& startOff, int32_t& endPar,
                        int32_t& endOff) const;
    void NormalizeFragment(TCompoundFragment& fragment) const;
    void AdjustSelectionToTables();
    void SplitFragmentAtCells(TCompoundFragment& fragment) const;
    // The fragment becomes its gaps within the bounds.
    void InvertFragmentInRange(TCompoundFragment& fragment, const TDocRange& bounds) const;
    bool SameNormalizedFragments(const TCompoundFragment& a, const TCompoundFragment& b) const;
    // What a selection change paints again: the range's or fragment's area (both may be
    // nullptr), or the whole view when table marks or the Spotlight need it.
    TRepaintScope RepaintFragment(const TDocRange* range, const TCompoundFragment* fragment);
    // The view's bands that show the range's laid-out lines are painted again when the view
    // next paints.
    void InvalidateRangeLines(const TDocRange& range);
    // Paints where the previous range and the selection's bounds differ; the number of
    // ranges painted (0 to 2).
    int32_t RepaintSelectionChange(const TDocRange& previous);

    // Forgets the side panels' current items (PanelItems and the current index entry),
    // unless flag 140 keeps them: a hover preview moves the selection only for a moment.
    void ForgetPanelItems();

    // Queries.
    bool HasSelection() const;
    bool IsPositionSelected(const TDocPosition& position) const;
    bool HasSingleRangeSelection() const;
    bool IsSelectionContiguous() const;
    bool IsSelectionInOneTable() const;
    bool IsCellBlockFragment(const TCompoundFragment& fragment) const;
    bool IsOnlyRowEndsSelected() const;
    bool IsAtTableRowEnd() const;
    bool RangeCutsTableRows(const TDocRange& range) const;
    // The story of the selection (of the caret without one); 255 over several stories.
    uint8_t GetSelectionStory() const;
    bool IsSelectionInNotes() const;
    bool IsSingleObjectRange(const TDocRange& range) const;
    TDocObject* GetObjectAt(const TDocPosition& position) const;
    // Objects in the selection that match the mask (1 ordinary, 2 horizontal lines), put in
    // the list and, one range each, in the fragment when they are given.
    int32_t CollectSelectedObjects(std::vector<TDocObject*>* list, TCompoundFragment* fragment,
                                   uint8_t mask);
    bool FragmentHasHeading(const TCompoundFragment& fragment) const;
    bool SelectionHasHeading() const;
    bool IsWholeWordRange(const TDocRange& range) const;
    bool IsWholeWordFragment(const TCompoundFragment& fragment) const;
    bool RangeHasSpecialChars(const TDocRange& range) const;
    bool RangeCrossesMultiParagraphField(const TDocRange& range) const;
    bool RangeIncludesNoteEnd(const TDocRange& range) const;
    bool SelectionIncludesNoteEnd() const;
    bool IsAtNoteEnd(const TDocPosition& position) const;
    void ListNotesOfStory(std::vector<TField*>& list, uint8_t story) const;
    bool IsSelectionOffScreen();
    bool HasLockedSelection() const;

    // ---- the Spotlight range and instance highlights (engine/layout/Highlights.cpp) ----
    void GetSpotlightRange(TDocRange& out) const;
    void ClearInstanceHighlighting();
    // The instances show once the search has finished with two or more of them around a
    // single selected range; painting swaps them in as the selection to tint them.
    bool HasInstanceHighlights() const;
    void SwapSelectionWithInstances();
    // A caret move starts the search for the instances of the word at the caret again.
    void StartInstanceHighlighting();

    // ---- the start of a find and replace run (FindState.cpp) ----
    void ResetSearchStart();
    // Sets both ends of the search start to the caret when none is set.
    void InitSearchStart();
    // Selects every text formatted like the selection (character words, paragraph words or
    // both) and says how many fragments it found (engine/layout/FindSimilar.cpp).
    void FindSimilarFormatting(bool character, bool paragraph);
    // The found instances of the selected word become the selection.
    void SelectHighlightedInstances();
    // Builds the census of the formats and special characters of the scope (nothing when
    // it was built for that scope already) (engine/layout/FindSimilar.cpp).
    void CollectFormatting(const TCompoundFragment& scope);

    // ---- the temporary highlight (engine/ops/TemporaryHighlight.cpp) ----
    // Asks for the fragment (nullptr: the range) to be shown as the selection for a while,
    // with the special symbols when asked; the idle work applies it half a second later.
    void StartTemporaryHighlight(const TCompoundFragment* fragment, const TDocRange& range,
                                 bool specialSymbols);
    // One step: applies the request, blinks, or moves on to the next range.
    void StepTemporaryHighlight();
    // The step is due: a highlight is on and 500 ms passed since its last step.
    bool TemporaryHighlightDue(uint32_t now) const;
    // Ends the highlight and restores the caret, selection and scroll position it saved.
    void EndTemporaryHighlight();
    // Ends the highlight keeping what it shows (the caret at its start when putCaret).
    void AcceptTemporaryHighlight(bool putCaret);

private:
    // Binds the layout's state to the document's names.
    TDoc(TNewLayout layout, bool hidden);
    // The caret into an empty cell, else the cell's content without its end mark selected.
    void SelectCellContent(int32_t paragraph);
    // Lays the document out for a view mode without making it the default of new documents
    // (print preview switches modes only for a while).
    void SwitchViewMode(int32_t mode);

public:
    // ---- the layout (engine/layout/DocLayout.h) ----
    // The document owns its layout and tells it what changed through the listener; layout
    // code reaches the layout object directly.
    std::unique_ptr<TLayoutListener> LayoutListener;
    TDocLayout* const Layout;
    // The layout's state, named on the document for its callers.
    std::vector<TPage*>& Pages;
    std::vector<TPage*>& SparePages;
    std::vector<TSection*>& PageSections;
    TLineFormatTable& LineFormats;
    TPaginationState& Pagination;
    TViewGeometry& Geometry;
    TPaintState& Paint;
    TCaretState& CaretState;
    TManualHyphenation& ManualHyphenation;
    TDocView*& View;
    int32_t& DraftMargin;
    int32_t& DraftTextWidth;
    int32_t (&ViewSize)[2];
    TLargestPage& LargestPage;
    int32_t& ChunkHeight;
    TBox*& TableResizeBox;
    TDocRange& SpotlightRange;
    uint8_t& SpotlightRedraw;

    // ---- fields ----
    uint8_t Modified = 0;
    int32_t SavedZoom[2] = {100, 0};
    int32_t PreviewScroll[2] = {0, 0};
    std::vector<int32_t> FlagStack; // old value × 65536 + flag number
    uint8_t TempViewMode = 0;
    int32_t TempScroll[2] = {0, 0};
    int32_t Serial = 0;
    std::vector<TPar*> Paragraphs; // owned: given back to the pool
    std::vector<std::unique_ptr<TDocObject>> Objects;
    int32_t StoryCounts[4] = {0, 0, 0, 0};
    int32_t ViewMode = 0; // 0 print layout, 1 draft, 2 draft wrapped to the window
    uint8_t PrintPreview = 0;
    uint8_t PreviewViewMode = 0;
    int32_t Zoom = 100;
    int32_t SpotlightView = 0;
    std::string FileName;
    int32_t FormatCode = 0;
    void* Window = nullptr; // the document window; nullptr for a hidden document
    TDocProps Props;
    std::unique_ptr<TStyleList> Styles;
    int32_t HorizontalZoom = 100;
    int32_t ZoomedResolutionY = 96, ZoomedResolutionX = 96;
    int32_t ScreenResolution = 96;
    bool ZoomedLayout = false; // a layout pass in zoomed pixels is running
    TCharFormat DocDefaultCharFormat;
    int32_t ScrollPos[3] = {0, 0, 0}; // x, y, offset to a synchronised partner
    int32_t ClientSize[2] = {0, 0};   // the window's view rectangle, pixels
    uint8_t ZoomMode = 0;
    TDocPosition Caret;
    TCompoundFragment* Selection = nullptr; // from the fragment pool
    uint8_t Flags[DOC_FLAG_COUNT] = {};
    int32_t DefaultTab = 720;
    std::vector<std::unique_ptr<TSection>> Sections; // creation order; never empty
    std::vector<TSection*> SectionsByPosition;
    uint8_t NoteSeparators = 3;
    std::vector<std::unique_ptr<TField>> Fields; // creation order
    TFieldIndex FieldIndex;
    std::vector<std::unique_ptr<TAutoList>> Lists;
    // While a paste runs: where the lists that its text brings into Lists are noted, so
    // that the paste can join them to the lists they continue. nullptr otherwise.
    std::vector<TAutoList*>* PastedLists = nullptr;
    int32_t CachedCounts[3] = {1, 1, 1};
    double CreationTime = 0;
    TField* EditedHeaderFooter = nullptr;
    int32_t EditedPage = -1;
    TDocPosition SavedCaret;
    THyphenationSettings Hyphenation;
    TPostActions PostActions;
    mutable std::deque<TTableCacheEntry> TableCache; // entries stay where they are until cleared

    // Tab moved from a continuation cell up to its merged cell (the start of that cell);
    // the next Tab from there goes on after TabResumeParagraph.
    TDocPosition TabMergedCell{-1, 0};
    int32_t TabResumeParagraph = -1;

    // The selection model.
    TDocPosition SelectionAnchor;                 // the fixed end of shift-selection
    TPanelItems PanelItems;                       // what the Control Board shows as current
    TCompoundFragment* SelectionBase = nullptr;   // pooled: where a Ctrl multiple selection began
    TCompoundFragment* LockedSelection = nullptr; // pooled: the locked-selection marks' ranges
    bool PaintingLocked = false;                  // the locked selection is swapped in
    TParFormat SelectionParFormat;                // common to the selection, or the caret's
    TCharFormat SelectionCharFormat;
    int32_t IdleCountPosition = INT32_MAX; // INT32_MAX: the idle count starts again
    uint8_t FindScope = 0;                 // 0 whole document, 1 selection, 2 remainder
    TFindState Find;                       // find and replace (FindState.h)
    TFormattingCensus Census;              // the formats of a scope (FormattingCensus.h)
    TTemporaryHighlight TempHighlight;
    uint8_t SelectionMadeByFind = 0;
    uint8_t OverusedWordsMark = 0; // the overused-words tool placed the selection
    // The idle count's totals for the status bar: characters without spaces, with spaces,
    // words (of the selection when there is one).
    int32_t StatisticsTotals[3] = {0, 0, 0};
    // The writing target's progress in its unit since it was set (negative when more was
    // removed than added), and whether it was reached; the idle count keeps them.
    int32_t WritingTargetProgress = 0;
    bool WritingTargetReached = false;
    // The insertion formats.
    TCharFormat FormatBefore, FormatAfter, TypingFormat;
    TCharFormat RangeStartFormat, RangeEndFormat;
    // The language of text being pasted (flag 45), and the one typed text must take; 0 none.
    int32_t PastedTextLanguage = 0, ForcedLanguage = 0;
    // -1 none; a paragraph index while the search for instances runs; -2 search finished.
    int32_t InstanceState = -1;
    int32_t InstanceCount = 0; // found so far while the search runs
    // The search's progress steps, one per 300 ms of searching, by which the status bar's
    // panel animates; INT32_MIN until the idle work's first slice of a new search. The time
    // (milliseconds of the idle work's clock) of the search's start or last step.
    int32_t InstanceSteps = INT32_MIN;
    int64_t InstanceStepTime = 0;
    // Pooled: the instances of the selected word once the search has found them (the
    // painter tints them); nullptr none.
    TCompoundFragment* Instances = nullptr;

    // ---- settings the readers take from files ----
    TDocSettings Settings;
    // The document's file: kept handle, password, text encoding, kinds of save.
    TDocFileState File;
    // Owns every table row that a row-end record (code 27) of the document refers to.
    std::vector<std::unique_ptr<TTableRow>> Rows;
    // Rows of text that left the document for good (its undo step was discarded). Pages laid
    // out before the text left may still show them until they are laid out again, so they
    // live until the pages are cleared.
    std::vector<std::unique_ptr<TTableRow>> RetiredRows;
    // A column-block selection's empty rows: sorted range indices, each entry i standing for one
    // empty row before range i of the selection.
    std::vector<int32_t> ColumnBlockGaps;

    // ---- editing state (engine/ops) ----
    TUndoList UndoList;
    int32_t UndoIndex = -1;                  // the last operation done; -1 when all is undone
    int32_t SavedIndex = -1;                 // the undo index of the last save
    int32_t SafeCopyIndex = UNDEFINED_VALUE; // of the last safe copy
    int32_t AutoSaveIndex = UNDEFINED_VALUE; // of the last auto-save
    std::vector<TOperation*> OpenOperations; // nullptr: a frame that records nothing
    TPostActions ScratchPostActions;         // requests made in such a frame; never applied
    uint8_t UndoNameOverride = 255;          // 255: none
    uint32_t LastCommittedSerial = 0;        // of the operation the last Perform committed
    // Field marks taken out of the text around an edit, one list per nesting level.
    std::vector<std::vector<TDetachedMark>> DetachedMarks;
    int32_t EditCounter = 0;
    // Goes up whenever an operation, an undo or a redo changed the document: a view of the
    // document built earlier compares it to know whether it is still true.
    uint32_t ChangeCounter = 0;
    uint32_t FieldTimeStamp = 0;
    TBackgroundSpelling Spelling; // the state byte is Paint.BackgroundSpelling
    std::shared_ptr<TWordStatistics> WordStatistics;
    // Editing time in milliseconds and characters typed, restored from the per-file editing
    // record when the document is opened; the steady-clock time of the last editing tick
    // (0: none yet).
    double EditingTime = 0;
    int32_t TypedCharacters = 0;
    int64_t LastEditingTick = 0;
    // The linked pictures still being fetched; nullptr when none are.
    std::unique_ptr<TDocBackgroundWork> PictureDownloads;
};

// Mode bits of TDoc::GetSpanTextW.
enum TTextMode : int32_t {
    tmOneLine = 1,     // breaks become spaces
    tmFindCodes = 2,   // special characters as the find and replace codes ("^p")
    tmUnicodeNbsp = 4, // non-breaking spaces as U+00A0
    tmDescriptive = 8, // special characters by name ("<tab character>")
};

// The zoom a zoom mode gives for a client area of w × h pixels (clamped to 10..500).
int32_t ZoomForMode(int32_t viewMode, int32_t zoomMode, int32_t zoom, int32_t clientWidth,
                    int32_t clientHeight, const TLargestPage& page, int32_t draftRulerWidth);

// The current date and time as document properties store them (days since 30 December
// 1899).
double DocumentTimeNow();

// The document under a sensitive operation and the nesting count (process-wide).
TDoc* SensitiveDocument();
// Destroys a document a slice at a time, reporting progress as a long step does, so a window
// waiting on a huge document answers meanwhile; a stop asked for by then changes nothing.
void DiscardInSlices(std::unique_ptr<TDoc> doc);
int32_t SensitiveOperationDepth();

// The new-document counter of the options ("NewDoc_Index", 1..99) that default names number
// from; the default folder is GetDefaultDocFolder of the options.
int32_t& NewDocumentCounter();
// Open documents by file name, for the default-name search; the dispatcher installs it.
using TIsDocumentOpenFunc = bool (*)(const std::string& fileName);
void SetIsDocumentOpenFunc(TIsDocumentOpenFunc func);
// The extension of a format code: "rtf", "doc", "docx", "odt", "cod", "wri", "txt".
const char* FormatCodeExtension(int32_t formatCode);
// Characters below 32 and (unless kept) characters unsafe in file names become spaces;
// then trimmed.
std::string CleanFileNameChars(std::string_view text, bool keepCharacters);

// A web or e-mail address by its look: non-empty, dots as in an address, and a scheme or
// "www" at its start, an "@", or a known domain ending.
bool LooksLikeUrl(std::string_view text);
// A path with a drive ("X:") or network ("\\server\share") prefix, or a file name whose
// extension is in the autocorrect options' list of file extensions.
bool LooksLikeFilePath(std::string_view text);

} // namespace vel
