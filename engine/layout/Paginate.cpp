// Pagination: the document's paragraphs become its list of pages. Each page gets its header
// and footer, one region per section with text on it, the section's columns, and the main
// text, footnotes and endnotes flowed into them; the columns of a section that ends on the
// page with a continuous break are balanced. The draft views build the same tree on long
// chunk pages of one column.
//
// Pagination runs lazily: from a page on, until a given page exists. It always ends: a line
// at a column's top is placed whatever room is left, and should a page still take nothing,
// the pages after it are filled with forced growth.

#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Flow.h"
#include "engine/layout/Line.h"
#include "engine/layout/PageFieldResults.h"
#include "engine/layout/ViewGeometry.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>

namespace vel {

namespace {

constexpr uint16_t kHideWhiteSpace = 0x08; // view flag "HideWhiteSpace"
constexpr int32_t kSeparatorSpace = 270;   // twips above the first note of a page
constexpr int32_t kChunkStep = 15840;      // twips a draft chunk shrinks by
constexpr int64_t kChunkMilliseconds = 25; // what building one draft chunk may take
constexpr uint8_t kTextAreas = (1 << akMain) | (1 << akFootnotes) | (1 << akEndnotes);

int64_t Milliseconds(const TDoc& doc) {
    if (doc.Pagination.Clock) return doc.Pagination.Clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool LastLineOf(const TLine& line) {
    return line.Paragraph && line.Index + 1 == line.Paragraph->LineCount();
}

bool NotesPending(const TPage& page) {
    return !page.PendingFootnotes->IsEmpty() || !page.PendingEndnotes->IsEmpty();
}

bool IsEmptyArea(const TBox& area) {
    return area.Children.empty() && area.HeightTwips() == 0;
}

// The last main-text area that holds a line, its page and that line.
struct TBodyEnd {
    TPage* Page = nullptr;
    TBox* Area = nullptr;
    TLine* Line = nullptr;
};

TBodyEnd FindLastBodyArea(const TDoc& doc) {
    for (auto page = doc.Pages.rbegin(); page != doc.Pages.rend(); ++page)
        for (auto region = (*page)->Children.rbegin(); region != (*page)->Children.rend();
             ++region) {
            if (!((*region)->Flags & bfRegion)) continue;
            for (auto column = (*region)->Children.rbegin(); column != (*region)->Children.rend();
                 ++column)
                for (auto area = (*column)->Children.rbegin(); area != (*column)->Children.rend();
                     ++area)
                    if ((*area)->Area == akMain)
                        if (TLine* line = (*area)->LastLine(1 << akMain))
                            return {*page, *area, line};
        }
    return {};
}

// The box lies on one of the document's pages (not on one held back while pagination
// decides whether to keep it).
bool OnLivePage(const TDoc& doc, const TBox& box) {
    const TBox* root = box.Page ? box.Page : &box;
    if (root->Kind != bkPage) return false;
    const int32_t index = static_cast<const TPage*>(root)->PageIndex;
    return index >= 0 && index < static_cast<int32_t>(doc.Pages.size()) &&
           doc.Pages[static_cast<size_t>(index)] == root;
}

bool PlacedToItsEnd(const TDoc& doc, const TPar& p) {
    return p.HasFlag(pfLinesValid) && !p.Lines.empty() && p.Lines.back()->Box != nullptr &&
           OnLivePage(doc, *p.Lines.back()->Box);
}

// Every cell of the table whose text is not placed up to its end continues a vertical merge
// (its text is never shown). Asked once a page while a table runs on, so the cells are tried
// from the last: an unfinished table has its unplaced cells at its end, and the answer then
// does not wait for a walk over every row placed so far.
bool IsTableFinished(const TDoc& doc, const TDocRange& table) {
    for (int32_t i = table.End.Par; i >= table.Start.Par; --i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p || p->CharCount() == 0 || p->Companion.Bytes()[p->CharCount() - 1] != scCellEnd ||
            PlacedToItsEnd(doc, *p))
            continue;
        const TTableRow* row = doc.GetTableRow(i);
        const int32_t cell = doc.GetCellIndex(i);
        if (!row || cell < 0 || cell >= row->CellCountClamped()) return false;
        const TCellRecord& record = row->Format.Cells[static_cast<size_t>(cell)];
        if (!(record.Merged && !record.MergeFirst)) return false;
    }
    return true;
}

// The main text's last paragraph is placed up to its end (and, when a table ends the text,
// the rest of the table too).
bool MainTextPlaced(const TDoc& doc) {
    const int32_t index = doc.StoryCounts[0] - 1;
    const TPar* last = doc.GetParagraph(index);
    if (!last) return true;
    if (!PlacedToItsEnd(doc, *last)) return false;
    TDocRange table;
    return !last->Format[paInTable] || !doc.GetTableRange(index, table) ||
           IsTableFinished(doc, table);
}

// ---- keeping the pages after an edit ----
//
// After an edit of one body paragraph, pagination holds the old pages from the edited one
// on back instead of giving them up at once. Where a new page is about to start exactly where
// a held page started, with the same index and nothing on the held page touched since, the
// rest of the layout is what it was: the held pages are kept and pagination ends there.
// Meanwhile the held pages' lines still name their old boxes, which only a look ahead into
// a table could mistake for placed text: so the first held page (the guard) never holds a
// table, and should the flow reach the guard's last line, the page just built is built again
// with every held page given back.

constexpr int32_t kKeepReach = 6; // pages past the wanted ones built while looking for a match

struct TStart {
    int32_t Par = 0;
    int32_t Offset = 0;
    bool operator==(const TStart&) const = default;
};

bool Before(const TStart& a, const TStart& b) {
    return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset);
}

// Where the next page's main text starts; false while a table runs on.
bool NextPageStart(const TDoc& doc, TStart& out) {
    const TBodyEnd body = FindLastBodyArea(doc);
    out = {};
    if (!body.Line || !body.Line->Paragraph) return true;
    const TLine& line = *body.Line;
    if (line.Paragraph->Format[paInTable]) return false;
    out = LastLineOf(line) ? TStart{line.Paragraph->Index + 1, 0}
                           : TStart{line.Paragraph->Index, line.FirstChar + line.CharCount};
    return true;
}

bool PageStart(const TPage& page, TStart& out) {
    const TLine* line = page.FirstLine(1 << akMain);
    if (!line || !line->Paragraph) return false;
    out = {line->Paragraph->Index, line->FirstChar};
    return true;
}

// Every line of the box is still where the box lists it.
bool LinesInPlace(const TBox& box) {
    for (size_t i = 0; i < box.Lines.size(); ++i) {
        const TLine* line = box.Lines[i];
        if (!line || line->Box.Raw() != &box || line->BoxIndex != static_cast<int32_t>(i))
            return false;
    }
    return std::all_of(box.Children.begin(), box.Children.end(),
                       [](const TBox* c) { return LinesInPlace(*c); });
}

// The lines of a held page as they were before the flow of the page before it ran. That
// flow may try a line or two of this page at its foot and take them back (widow and orphan
// rules): such a line is then no longer listed by the held box, though it is unchanged.
class TPageLines {
public:
    // False when the page already misses a line.
    bool Take(TBox& box) {
        for (size_t i = 0; i < box.Lines.size(); ++i) {
            TLine* line = box.Lines[i];
            if (!line || !line->Paragraph || line->Box.Raw() != &box ||
                line->BoxIndex != static_cast<int32_t>(i))
                return false;
            const TPar& p = *line->Paragraph;
            entries_.push_back({&box, line, &p, i, line->Index, line->FirstChar, line->CharCount,
                                line->Height, line->HeightTwips, line->AvailableWidth, line->Top,
                                p.AppliedSpaceBefore, p.AppliedSpaceAfter});
        }
        return std::all_of(box.Children.begin(), box.Children.end(),
                           [&](TBox* c) { return Take(*c); });
    }
    // Puts lines that were tried elsewhere and taken back into their places again; false
    // when any line changed or went elsewhere.
    bool Restore() const {
        for (const TEntry& e : entries_) {
            const TLine* line = e.Line;
            const bool listed = e.Index < e.Box->Lines.size() && e.Box->Lines[e.Index] == line;
            const bool taken = e.Index < e.Box->Lines.size() && e.Box->Lines[e.Index] == nullptr &&
                               line->Box.Raw() == nullptr;
            if (!listed && !taken) return false;
            if (listed &&
                (line->Box.Raw() != e.Box || line->BoxIndex != static_cast<int32_t>(e.Index)))
                return false;
            const TPar& p = *e.Paragraph;
            if (line->Paragraph != &p || e.LineIndex >= p.LineCount() ||
                p.Lines[static_cast<size_t>(e.LineIndex)] != line ||
                line->FirstChar != e.FirstChar || line->CharCount != e.CharCount ||
                line->Height != e.Height || line->HeightTwips != e.HeightTwips ||
                line->AvailableWidth != e.Width || p.AppliedSpaceBefore != e.SpaceBefore ||
                p.AppliedSpaceAfter != e.SpaceAfter)
                return false;
        }
        for (const TEntry& e : entries_) {
            e.Box->Lines[e.Index] = e.Line;
            e.Line->Box = e.Box;
            e.Line->BoxIndex = static_cast<int32_t>(e.Index);
            e.Line->Top = e.Top;
        }
        return true;
    }

private:
    struct TEntry {
        TBox* Box;
        TLine* Line;
        const TPar* Paragraph;
        size_t Index;
        int32_t LineIndex, FirstChar, CharCount, Height, HeightTwips, Width, Top, SpaceBefore,
            SpaceAfter;
    };
    std::vector<TEntry> entries_;
};

bool HoldsTable(const TBox& box) {
    return box.Kind == bkTable || (box.Flags & bfTable) ||
           std::any_of(box.Children.begin(), box.Children.end(),
                       [](const TBox* c) { return HoldsTable(*c); });
}

class THeldPages {
public:
    THeldPages(TDoc& doc, int32_t from) : doc_(doc) {
        held_.assign(doc.Pages.begin() + from, doc.Pages.end());
        doc.Pages.resize(static_cast<size_t>(from));
    }
    ~THeldPages() { GiveAllBack(); }
    bool Active() const { return next_ < held_.size(); }
    void GiveAllBack() {
        if (!Active()) return;
        guardPage_ = nullptr;
        doc_.GiveBackPages(held_, next_);
    }
    // Before a page is built: true when the held pages were kept (appended to the document).
    bool KeepAt(int32_t blankInARow);
    // After a page was built: the flow went past the guard.
    bool GuardReached() const {
        return Active() &&
               !(guardIndex_ < guardBox_->Lines.size() &&
                 guardBox_->Lines[guardIndex_] == guardLine_ && guardLine_->Box.Raw() == guardBox_);
    }

private:
    void GiveFrontBack() {
        if (held_[next_] == guardPage_) guardPage_ = nullptr;
        if (doc_.TableResizeBox && doc_.TableResizeBox->Page == held_[next_])
            doc_.TableResizeBox = nullptr;
        doc_.SparePages.push_back(held_[next_++]);
    }
    bool MakeGuard(const TPage& page);

    TDoc& doc_;
    std::vector<TPage*> held_;
    size_t next_ = 0; // held_[next_..] are still held
    const TBox* guardBox_ = nullptr;
    const TLine* guardLine_ = nullptr;
    size_t guardIndex_ = 0;
    const TPage* guardPage_ = nullptr;
    TStart guardStart_;
    std::optional<TPageLines> guardLines_; // empty: the guard missed a line already
};

bool THeldPages::MakeGuard(const TPage& page) {
    if (HoldsTable(page)) return false;
    const TLine* last = page.LastLine(1 << akMain);
    TStart start;
    if (!last || !last->Box.Raw() || !PageStart(page, start)) return false;
    const TBox& box = *last->Box.Raw();
    const auto index = static_cast<size_t>(std::max(0, last->BoxIndex));
    if (box.Page != &page || index >= box.Lines.size() || box.Lines[index] != last) return false;
    guardBox_ = &box;
    guardLine_ = last;
    guardIndex_ = index;
    guardPage_ = &page;
    guardStart_ = start;
    guardLines_.emplace();
    if (!guardLines_->Take(const_cast<TPage&>(page))) guardLines_.reset();
    return true;
}

bool THeldPages::KeepAt(int32_t blankInARow) {
    if (!Active()) return false;
    TStart start;
    if (!NextPageStart(doc_, start)) {
        GiveAllBack();
        return false;
    }
    // Lines the last flow tried and took back go back to the guard first.
    if (guardPage_ == held_[next_] && guardLines_ && !guardLines_->Restore()) guardLines_.reset();
    // Held pages that begin before the new page's text are passed.
    TStart front;
    while (Active()) {
        // The guard is known by where it began before the flow took lines from it.
        // A held page that lists no line (the edited paragraph filled it) is passed too.
        if (held_[next_] == guardPage_)
            front = guardStart_;
        else if (!PageStart(*held_[next_], front))
            front = {};
        if (!Before(front, start) && !(front == TStart{} && start != TStart{})) break;
        GiveFrontBack();
    }
    if (!Active()) return false;
    if (front == start) {
        TPage& page = *held_[next_];
        const TPaginationState& state = doc_.Pagination;
        const bool guarded = guardPage_ == &page;
        if (page.PageIndex == static_cast<int32_t>(doc_.Pages.size()) && blankInARow == 0 &&
            state.LocalEditIndex < start.Par && !NotesPending(page) &&
            (guarded ? guardLines_.has_value() : LinesInPlace(page))) {
            doc_.Pages.insert(doc_.Pages.end(), held_.begin() + static_cast<ptrdiff_t>(next_),
                              held_.end());
            held_.clear();
            next_ = 0;
            return true;
        }
        GiveFrontBack();
    }
    while (Active() && held_[next_] != guardPage_ && !MakeGuard(*held_[next_]))
        GiveFrontBack();
    return false;
}

class TPaginator {
public:
    explicit TPaginator(TDoc& doc) : doc_(doc), draft_(IsDraft(doc)), print_(doc.ViewMode == 0) {}
    void Run(int32_t fromPage, int32_t toPage);

private:
    struct TRegionResult {
        TBox* Region = nullptr;
        TSection* Section = nullptr; // the section the region shows
        bool Continues = false;      // the next section goes on on this page
    };

    bool CanKeepLaterPages() const;
    bool IsDocumentEnd() const;
    bool FieldRange(TField* field, TDocRange& range);
    void PlaceHeadersAndFooters(TPage& page);
    void PlaceHeaderFooter(TPage& page, const TSection& group, int32_t slot, bool header);
    bool FillPageSection(TPage& page);
    TRegionResult FlowSectionRegion(TPage& page, int32_t availableHeight);
    // What the steps of one FlowSectionRegion share.
    struct TRegionFlow {
        TPage& Page;
        TBox& Region;
        const TPageSetup& Setup;         // the page's
        TSection* Section = nullptr;     // the section the region shows
        TSection* MetSection = nullptr;  // the section whose break this region met
        TSection* EndedBefore = nullptr; // the section that ended before the region began
        int32_t Columns = 1;
        bool PageBreak = false;
        bool SectionBreak = false;
    };
    TBox& AddRegion(TPage& page, int32_t availableHeight);
    void StartRegionSection(TRegionFlow& flow, const TBodyEnd& body, TSection* ended);
    TBox& AddRegionColumn(TRegionFlow& flow, int32_t i);
    bool FillRegionColumn(TRegionFlow& flow, TBox& column, const TBodyEnd& body, TSection* ended);
    bool FlowColumnText(TRegionFlow& flow, TBox& column, const TBodyEnd& body);
    void PlaceNotesAtTextEnd(TRegionFlow& flow, TBox& column);
    TRegionResult EndRegion(TRegionFlow& flow);
    uint8_t FlowPendingNotes(TPage& page, TBox& column, uint8_t kind);
    void CollectSectionEndnotes(TPage& page, const TSection& section);
    TDocRange StoryRange(int32_t story) const;
    TDocRange BodyRange(const TBodyEnd& body) const;
    bool PageHasSectionFootnotes(const TPage& page, const TSection& section) const;
    int64_t PageCap() const;

    TDoc& doc_;
    const bool draft_;
    const bool print_;
    std::unordered_map<const TField*, TDocRange> fieldRanges_; // header/footer texts, this run
    // The section of the last page's paragraph and the start of its run of continuous
    // sections, this run: the next page's walk back to its run's start ends there, so that a
    // run of thousands of sections is walked once, not once a page.
    const TSection* pageSection_ = nullptr;
    TSection* pageGroupStart_ = nullptr;
};

bool TPaginator::CanKeepLaterPages() const {
    const TPaginationState& state = doc_.Pagination;
    return print_ && state.LocalEdit && state.StaleFrom == INT32_MAX &&
           state.LocalEditParagraphs == doc_.ParagraphCount() &&
           doc_.GetParagraph(state.LocalEditIndex) == state.LocalEdit && doc_.StoryCounts[1] == 0 &&
           doc_.StoryCounts[2] == 0 && !doc_.Flag(flForceGrowth);
}

bool TPaginator::IsDocumentEnd() const {
    return MainTextPlaced(doc_) && (doc_.Pages.empty() || !NotesPending(*doc_.Pages.back()));
}

bool TPaginator::FieldRange(TField* field, TDocRange& range) {
    if (auto it = fieldRanges_.find(field); it != fieldRanges_.end()) {
        range = it->second;
        return true;
    }
    if (!doc_.GetFieldRange(field, range)) return false;
    fieldRanges_.emplace(field, range);
    return true;
}

TDocRange TPaginator::StoryRange(int32_t story) const {
    const int32_t first = doc_.GetStoryFirstParagraph(story);
    const int32_t last = doc_.GetStoryLastParagraph(story);
    const TPar* p = doc_.GetParagraph(last);
    TDocRange range;
    MakeFragment(first, 0, last, p ? p->CharCount() : 0, range);
    // A last paragraph without characters still has a line to place.
    if (p && p->CharCount() == 0) MakePosition(last + 1, 0, range.End);
    return range;
}

int64_t TPaginator::PageCap() const {
    // Every page but a blank one places at least one line, and no two pages in a row are
    // blank: twice the characters bound the page count of any model.
    int64_t characters = 16;
    const int64_t count = static_cast<int64_t>(doc_.Paragraphs.size());
    for (int64_t i = 0; i < count; ++i) {
        ReportLoopProgress(i, count); // a pass over every paragraph of a long document
        characters += doc_.Paragraphs[static_cast<size_t>(i)]->CharCount() + 1;
    }
    return 2 * characters;
}

void TPaginator::Run(int32_t fromPage, int32_t toPage) {
    // An edited header or footer is laid out on every page like any other meanwhile.
    TField* const edited = doc_.EditedHeaderFooter;
    std::vector<std::pair<TPar*, TSavedLines>> savedLines;
    TDocRange editedRange{};
    if (edited && !doc_.Flag(flKeepEditedHeaderFooter)) {
        if (doc_.GetFieldRange(edited, editedRange))
            for (int32_t i = editedRange.Start.Par; i <= editedRange.End.Par; ++i)
                if (TPar* p = doc_.GetParagraph(i)) {
                    savedLines.emplace_back(p, TSavedLines{});
                    p->SaveLines(savedLines.back().second);
                }
        doc_.EditedHeaderFooter = nullptr;
    }

    const int32_t count = static_cast<int32_t>(doc_.Pages.size());
    fromPage = std::clamp(fromPage, 0, count);
    TPaginationState& state = doc_.Pagination;
    const int32_t staleBefore = state.StaleFrom;
    std::optional<THeldPages> held;
    if (fromPage < count && savedLines.empty() && CanKeepLaterPages()) held.emplace(doc_, fromPage);
    doc_.GiveBackPages(doc_.Pages, static_cast<size_t>(fromPage));
    const bool wasComplete = state.Complete, wasLimitReached = state.PageLimitReached;
    bool kept = false;
    doc_.Pagination.Complete = false;
    doc_.Pagination.PageLimitReached = false;
    doc_.ClearTableCache();

    int32_t blankInARow = 0;
    int64_t cap = -1;
    for (;;) {
        if (held && held->KeepAt(blankInARow)) {
            kept = true;
            state.Complete = wasComplete;
            state.PageLimitReached = wasLimitReached;
            break;
        }
        if (IsDocumentEnd()) {
            doc_.Pagination.Complete = true;
            doc_.Pagination.RelayoutPending = false;
            // Headers and footers laid out before the end was known counted fewer pages.
            if (doc_.FieldIndex.CachedPageCount != static_cast<int32_t>(doc_.Pages.size()))
                doc_.SetFlag(flRefreshLayoutFields, true);
            // The whole layout stands: what it counts may be shown (a temporary view's
            // layout is dropped again, so it allows nothing).
            if (!doc_.Flag(flTempViewMode)) doc_.SetFlag(flLayoutFieldsAllowed, true);
            break;
        }
        // While pages are held, a few more are built to meet them again.
        const int64_t reach = held && held->Active() ? int64_t{toPage} + kKeepReach : toPage;
        if (static_cast<int64_t>(doc_.Pages.size()) > reach) break;
        if (doc_.Pages.size() >= 2048) {
            if (cap < 0) cap = PageCap();
            if (static_cast<int64_t>(doc_.Pages.size()) > cap) {
                doc_.Pagination.Complete = true; // the model cannot be laid out further
                break;
            }
        }

        TPage* page = TPage::Allocate(&doc_);
        page->PageIndex = static_cast<int32_t>(doc_.Pages.size());
        if (!doc_.Pages.empty()) {
            page->PendingFootnotes->Assign(*doc_.Pages.back()->PendingFootnotes);
            page->PendingEndnotes->Assign(*doc_.Pages.back()->PendingEndnotes);
        }
        const bool previousPending = !doc_.Pages.empty() && NotesPending(*doc_.Pages.back());
        doc_.Pages.push_back(page);

        // The section whose page setup governs the page.
        const TBodyEnd body = FindLastBodyArea(doc_);
        int32_t paragraph = 0;
        if (body.Line && body.Line->Paragraph) {
            paragraph = body.Line->Paragraph->Index;
            if (body.Line->Paragraph->GetSectionBreak() && LastLineOf(*body.Line) &&
                !previousPending)
                ++paragraph;
        }
        paragraph = std::clamp(paragraph, 0, std::max(0, doc_.StoryCounts[0] - 1));
        page->Section = doc_.GetSectionGroupStart(paragraph, pageSection_, pageGroupStart_);
        pageSection_ = doc_.GetSectionOfParagraph(paragraph);
        pageGroupStart_ = page->Section;
        const TPageSetup& setup = page->Section->PageSetup;
        // Laying out a whole long document is a long step.
        ReportStepProgress(paragraph, doc_.StoryCounts[0]);

        int64_t started = 0;
        if (print_) {
            page->Bounds = {0, 0, setup[psWidth], setup[psHeight]};
            page->Padding.Top = setup[psTop];
            page->Padding.Bottom = setup[psBottom];
            if (!doc_.Flag(flNoHeaders)) PlaceHeadersAndFooters(*page);
        } else {
            started = Milliseconds(doc_);
            int32_t margin = 0, width = 0;
            doc_.GetDraftTextWidth(margin, width);
            page->Bounds = {0, 0, ClampedTwips(2 * int64_t(margin) + width), doc_.ChunkHeight};
        }

        // A model that lets a page take nothing twice in a row gets the next page forced.
        const bool force = blankInARow >= 2;
        if (force) doc_.PushFlagOn(flForceGrowth);
        while (FillPageSection(*page)) {
        }
        if (force) doc_.PopFlag();
        if (held && held->GuardReached()) {
            // The flow met text on a held page: this page is built again without them.
            doc_.Pages.pop_back();
            TBox::Recycle(page);
            held->GiveAllBack();
            continue;
        }

        if (draft_ && doc_.ChunkHeight > kChunkStep &&
            Milliseconds(doc_) - started > kChunkMilliseconds)
            doc_.ChunkHeight -= kChunkStep;

        if (std::all_of(page->Children.begin(), page->Children.end(),
                        [](const TBox* c) { return c->Area == akHeaderFooter; })) {
            page->RecycleChildren();
            page->HeaderObject = page->FooterObject = nullptr;
            page->HeaderBox = page->FooterBox = nullptr;
        }
        if (page->CountLines(kTextAreas) == 0) {
            if (force) {
                doc_.Pagination.Complete = true; // nothing can be placed any more
                break;
            }
            ++blankInARow;
        } else {
            blankInARow = 0;
        }
    }

    held.reset(); // what was not kept is given back
    // The lines this run moved are no change to the model: what is out of date is what was
    // before, less the pages laid out again.
    if (fromPage < count) {
        state.LocalEdit = nullptr;
        state.StaleFrom = kept || staleBefore < fromPage ? staleBefore : INT32_MAX;
    } else {
        state.StaleFrom = staleBefore;
    }

    for (auto& [p, saved] : savedLines)
        p->RestoreLines(saved);
    if (edited) {
        doc_.EditedHeaderFooter = edited;
        // The edited text is back as it was: its field marks are found again.
        if (!savedLines.empty()) {
            doc_.FieldIndex.PartialFirst = editedRange.Start.Par;
            doc_.FieldIndex.PartialLast = editedRange.End.Par;
            doc_.FieldIndex.Dirty = true;
            doc_.RebuildFieldIndex();
            doc_.FieldIndex.PartialFirst = UNDEFINED_VALUE;
        }
    }

    doc_.PageSections.resize(doc_.Pages.size());
    for (size_t i = 0; i < doc_.Pages.size(); ++i)
        doc_.PageSections[i] = doc_.Pages[i]->Section;
    if (doc_.View) doc_.View->RequestUIUpdate();
    doc_.ArrangePages();
    if (doc_.Pagination.Complete) {
        doc_.Pagination.FinalPageCount = static_cast<int32_t>(doc_.Pages.size());
        doc_.Pagination.PagesChanged = static_cast<int32_t>(doc_.Pages.size()) > fromPage;
    }
}

// ---- headers and footers ----

void TPaginator::PlaceHeadersAndFooters(TPage& page) {
    const TBodyEnd body = FindLastBodyArea(doc_);
    int32_t paragraph = 0;
    if (body.Line && body.Line->Paragraph) {
        paragraph = body.Line->Paragraph->Index;
        if (LastLineOf(*body.Line)) ++paragraph;
    }
    paragraph = std::clamp(paragraph, 0, std::max(0, doc_.StoryCounts[0] - 1));
    const TSection* section = doc_.GetSectionOfParagraph(paragraph);
    const TPageSetup& setup = section->PageSetup;
    const TPar* first = doc_.GetParagraph(section->FirstParagraph);
    int32_t header = hfOddHeader, footer = hfOddFooter;
    if (setup.DifferentFirstPage() && first && !first->IsLaidOut()) {
        header = hfFirstHeader;
        footer = hfFirstFooter;
    } else if (setup.DifferentOddEven() && doc_.Pages.size() % 2 == 0) {
        header = hfEvenHeader;
        footer = hfEvenFooter;
    }
    PlaceHeaderFooter(page, *page.Section, header, true);
    PlaceHeaderFooter(page, *page.Section, footer, false);
}

void TPaginator::PlaceHeaderFooter(TPage& page, const TSection& group, int32_t slot, bool header) {
    // An empty slot shows the same slot of the sections before.
    TField* text = group.HeaderFooter[static_cast<size_t>(slot)];
    if (!text) {
        doc_.UpdateSectionRanges();
        auto it = std::find(doc_.SectionsByPosition.begin(), doc_.SectionsByPosition.end(), &group);
        while (!text && it != doc_.SectionsByPosition.begin() &&
               it != doc_.SectionsByPosition.end()) {
            --it;
            text = (*it)->HeaderFooter[static_cast<size_t>(slot)];
        }
    }
    TDocRange range;
    if (!text || !FieldRange(text, range)) return;
    TPageFieldResults pageResults;
    pageResults.Keep(doc_, range);
    doc_.PushFlagOn(flHeaderFooterFields);
    // the page's results may be longer or shorter than the ones the story holds
    if (doc_.UpdateHeaderFooterFields(text, page.PageIndex, range)) doc_.GetFieldRange(text, range);
    doc_.PopFlag();

    const TPageSetup& setup = page.Section->PageSetup;
    const int32_t pageHeight = page.HeightTwips();
    TBox* box = TBox::Allocate(&page, bkBox);
    box->Flags = bfArea;
    box->Area = akHeaderFooter;
    GetPageSideMargins(setup, page.PageIndex, box->Padding.Left, box->Padding.Right);
    box->Bounds = {0, 0, page.Width(), 0};
    // Page settings are summed in 64 bits: a damaged file may set any of them to any size.
    box->AvailableHeight = std::max(
        0, ClampedTwips((int64_t(pageHeight) - setup[psHeaderDistance] - setup[psFooterDistance]) /
                        3));
    page.Children.push_back(box);
    box->FlowParagraphs(range);

    if (header) {
        const int32_t distance = setup[psHeaderDistance];
        box->Bounds.Bottom =
            std::max(box->Bounds.Bottom, ClampedTwips(int64_t(setup[psTop]) - distance));
        box->StackTop();
        box->Bounds.Top = ClampedTwips(int64_t(box->Bounds.Top) + distance);
        box->Bounds.Bottom = ClampedTwips(int64_t(box->Bounds.Bottom) + distance);
        page.HeaderObject = text;
        page.HeaderBox = box;
        page.Padding.Top = distance;
    } else {
        const int32_t distance = setup[psFooterDistance];
        box->Bounds.Bottom =
            std::max(box->Bounds.Bottom, ClampedTwips(int64_t(setup[psBottom]) - distance));
        box->StackBottom();
        const int32_t height = box->HeightTwips();
        box->Bounds.Bottom = ClampedTwips(int64_t(pageHeight) - distance);
        box->Bounds.Top = ClampedTwips(int64_t(box->Bounds.Bottom) - height);
        page.FooterObject = text;
        page.FooterBox = box;
        page.Padding.Bottom = distance;
    }
    box->AvailableHeight = box->HeightTwips();
    // The lines are laid out again when the page is painted.
    box->RecycleChildren();
    pageResults.Restore();
}

// ---- sections on a page ----

bool TPaginator::FillPageSection(TPage& page) {
    TCheckpoint* checkpoint = page.SaveCheckpoint();
    TRegionResult result = FlowSectionRegion(page, INT32_MAX);
    const int32_t columns =
        result.Section ? std::clamp(result.Section->Format[sfColumnCount], 1, MAX_COLUMNS) : 1;
    if (result.Continues && columns > 1 && print_) {
        // The smallest height at which the section still ends in this region.
        int32_t b = result.Region->HeightTwips();
        RestoreTo(page, checkpoint);
        doc_.PushFlagOn(flBalancingColumns);
        int32_t lo = 1;
        while (lo < b) {
            const int32_t mid = static_cast<int32_t>((int64_t(b) + lo) / 2);
            if (mid <= 0 || mid == b) break;
            const bool fits = FlowSectionRegion(page, mid).Continues;
            RestoreTo(page, checkpoint);
            if (fits)
                b = mid;
            else
                lo = mid + 1;
        }
        doc_.PopFlag();
        result = FlowSectionRegion(page, b);
    }

    TBox* region = result.Region;
    if (!region || region->IsEmpty()) {
        RestoreTo(page, checkpoint);
        page.DiscardCheckpoint(checkpoint);
        return false;
    }

    const bool hideWhiteSpace = (Options().View.ViewFlags & kHideWhiteSpace) != 0;
    int32_t granted = 0;
    if (!result.Continues && print_ && (!hideWhiteSpace || doc_.PrintPreview || IsDocumentEnd())) {
        int64_t used = page.Padding.Top + page.Padding.Bottom;
        for (const TBox* child : page.Children)
            used += child->HeightTwips();
        const int64_t rest = page.HeightTwips() - used;
        if (rest > 0) page.GrowChild(region, static_cast<int32_t>(rest), true, granted);
    }
    region->AvailableHeight = region->HeightTwips();
    const TSection* regionSection = result.Section;
    const bool bottomNotes = !regionSection || regionSection->Footnotes.Position == 1;
    for (TBox* column : region->Children) {
        if (const int32_t missing = region->HeightTwips() - column->HeightTwips(); missing > 0)
            region->GrowChild(column, missing, true, granted);
        bool fromBottom = false;
        if (print_) {
            // The note areas go last; bottom-aligned footnotes stand at the column's foot.
            TBox* footnotes = nullptr;
            TBox* endnotes = nullptr;
            auto& children = column->Children;
            for (TBox* child : children) {
                if (child->Area == akFootnotes) footnotes = child;
                if (child->Area == akEndnotes) endnotes = child;
            }
            children.erase(std::remove_if(children.begin(), children.end(),
                                          [&](TBox* c) { return c == footnotes || c == endnotes; }),
                           children.end());
            if (bottomNotes) {
                if (endnotes) children.push_back(endnotes);
                if (footnotes) children.push_back(footnotes);
            } else {
                if (footnotes) children.push_back(footnotes);
                if (endnotes) children.push_back(endnotes);
            }
            if (footnotes && bottomNotes) {
                if (children.size() == 1) {
                    fromBottom = true;
                } else {
                    int64_t used = column->Padding.Top + column->Padding.Bottom;
                    for (const TBox* child : children)
                        used += child->HeightTwips();
                    const int64_t rest = column->HeightTwips() - used;
                    TBox* before = children[children.size() - 2];
                    if (rest > 0)
                        column->GrowChild(before, static_cast<int32_t>(rest), true, granted);
                }
            }
        }
        if (fromBottom)
            column->StackBottom();
        else
            column->StackTop();
        for (TBox* child : column->Children)
            child->StackTop();
    }
    region->AvailableHeight = INT32_MAX;
    if (columns > 1 && regionSection && regionSection->Format[sfLineBetween]) {
        int32_t rule = 0;
        for (const TBox* column : region->Children)
            if (!column->Children.empty())
                rule = std::max(rule,
                                column->Children.back()->Bounds.Bottom - column->ColumnExtension);
        region->ColumnRuleHeight = rule;
    }
    page.DiscardCheckpoint(checkpoint);
    return result.Continues;
}

TPaginator::TRegionResult TPaginator::FlowSectionRegion(TPage& page, int32_t availableHeight) {
    TRegionFlow flow{page, AddRegion(page, availableHeight), page.Section->PageSetup};
    for (int32_t i = 0; i < flow.Columns; ++i) {
        const TBodyEnd body = FindLastBodyArea(doc_);
        // The section whose break ends the text placed so far.
        TSection* b =
            body.Line && LastLineOf(*body.Line) ? body.Line->Paragraph->GetSectionBreak() : nullptr;
        if (b && b->OwnerDocument() != &doc_) b = nullptr;
        if (i == 0) StartRegionSection(flow, body, b);
        TBox& column = AddRegionColumn(flow, i);
        if (!FillRegionColumn(flow, column, body, b)) break;
    }

    // The last line box of every column may reach a little below it.
    for (TBox* column : flow.Region.Children) {
        if (column->Children.empty()) continue;
        TBox* area = column->Children.back();
        if (area->Children.empty() || !(area->Children.back()->Flags & bfLineBox)) continue;
        int32_t granted = 0;
        area->GrowChild(area->Children.back(), 48, true, granted);
        column->ColumnExtension = granted;
    }
    return EndRegion(flow);
}

// A region of no height yet below the page's last region (or its header), above its footer.
TBox& TPaginator::AddRegion(TPage& page, int32_t availableHeight) {
    TBox* region = TBox::Allocate(&page, bkBox);
    region->Flags = bfRegion;
    int32_t top = page.Padding.Top;
    const TBox* lastRegion = nullptr;
    for (const TBox* child : page.Children)
        if (child->Flags & bfRegion) lastRegion = child;
    if (lastRegion)
        top = lastRegion->Bounds.Bottom;
    else if (page.HeaderBox)
        top = page.HeaderBox->Bounds.Bottom;
    region->Bounds = {0, top, page.Width(), top};
    region->AvailableHeight = availableHeight;
    region->ColumnRuleHeight = 0;
    if (!page.Children.empty() && page.Children.back() == page.FooterBox && page.FooterBox)
        page.Children.insert(page.Children.end() - 1, region);
    else
        page.Children.push_back(region);
    return *region;
}

// The region shows the section of the paragraph after the text placed so far (the one the
// text ends in while its notes are pending), with that section's columns. Note numbers go
// on from the page that holds the text, or start again where the section restarts them.
void TPaginator::StartRegionSection(TRegionFlow& flow, const TBodyEnd& body, TSection* ended) {
    TPage& page = flow.Page;
    flow.EndedBefore = ended;
    const bool pending = NotesPending(page);
    int32_t paragraph = 0;
    if (body.Line) paragraph = body.Line->Paragraph->Index + (!pending && ended ? 1 : 0);
    paragraph = std::clamp(paragraph, 0, std::max(0, doc_.StoryCounts[0] - 1));
    TSection* section = doc_.GetSectionOfParagraph(paragraph);
    flow.Section = section;
    flow.Columns = draft_ ? 1 : std::clamp(section->Format[sfColumnCount], 1, MAX_COLUMNS);
    if (!body.Page) {
        page.NextFootnote = section->Footnotes.StartNumber;
        page.NextEndnote = section->Endnotes.StartNumber;
    } else if (body.Page != &page) {
        page.NextFootnote = body.Page->NextFootnote;
        page.NextEndnote = body.Page->NextEndnote;
    }
    if (print_) {
        if ((section->Footnotes.Restart == 1 && ended) ||
            (section->Footnotes.Restart == 2 && body.Page != &page))
            page.NextFootnote = section->Footnotes.StartNumber;
        if (section->Endnotes.Restart == 1 && ended)
            page.NextEndnote = section->Endnotes.StartNumber;
    }
}

// Column i of the region, beside the one before: one column spans the page between its
// side margins (the draft margins in the draft views); several share it as the section's
// column geometry says, half of each gap on either side.
TBox& TPaginator::AddRegionColumn(TRegionFlow& flow, int32_t i) {
    TPage& page = flow.Page;
    TBox* region = &flow.Region;
    const int32_t columns = flow.Columns;
    TBox* column = TBox::Allocate(region, bkBox);
    column->Flags = bfColumn;
    column->ColumnIndex = columns < 2 || draft_ ? -1 : i;
    int32_t leftMargin = 0, rightMargin = 0;
    GetPageSideMargins(flow.Setup, page.PageIndex, leftMargin, rightMargin);
    if (columns < 2) {
        column->Bounds = {0, 0, region->Width(), 0};
        if (draft_) leftMargin = rightMargin = doc_.DraftMargin;
        column->Padding.Left = leftMargin;
        column->Padding.Right = rightMargin;
    } else {
        int32_t g[5];
        flow.Section->GetColumnGeometry(i, g);
        if (i == 0) {
            column->Bounds = {0, 0, ClampedTwips(int64_t(leftMargin) + g[clRightBoundary]), 0};
            column->Padding.Left = leftMargin;
        } else {
            int32_t previous[5];
            flow.Section->GetColumnGeometry(i - 1, previous);
            const int32_t left = region->Children.back()->Bounds.Right;
            column->Bounds = {
                left, 0, ClampedTwips(int64_t(left) + g[clRightBoundary] - g[clLeftBoundary]), 0};
            column->Padding.Left = previous[clGap] / 2;
        }
        column->Padding.Right = g[clGap] / 2;
        if (i == columns - 1) {
            column->Bounds.Right = ClampedTwips(int64_t(column->Bounds.Right) + rightMargin);
            column->Padding.Right = rightMargin;
        }
    }
    region->Children.push_back(column);
    return *column;
}

// Notes carried over from the page before come first in the column, then the main text.
// False when the region ends with this column.
bool TPaginator::FillRegionColumn(TRegionFlow& flow, TBox& column, const TBodyEnd& body,
                                  TSection* ended) {
    TPage& page = flow.Page;
    FlowPendingNotes(page, column, akFootnotes);
    if (page.PendingFootnotes->IsEmpty() && (draft_ || ended || MainTextPlaced(doc_)))
        FlowPendingNotes(page, column, akEndnotes);
    const bool pending = NotesPending(page);

    // A section that starts on an even (odd) page leaves this page blank.
    if (print_ && !pending && ended) {
        const int32_t kind = ended->BreakType();
        if ((kind == 2 && page.PageIndex % 2 == 0) || (kind == 3 && page.PageIndex % 2 == 1))
            return false;
    }
    if (flow.PageBreak || flow.SectionBreak) return false;
    if (ended && pending) return true;
    if (MainTextPlaced(doc_)) return false;
    return FlowColumnText(flow, column, body);
}

// The main text goes on in the column. The region ends at a page or section break, or at the
// end of the text, once no notes are left pending; it ends too when nothing could be placed.
bool TPaginator::FlowColumnText(TRegionFlow& flow, TBox& column, const TBodyEnd& body) {
    TPage& page = flow.Page;
    TDocRange range = BodyRange(body);
    TCheckpoint* checkpoint = page.SaveCheckpoint();
    TBox* area = column.GetArea(akMain);
    const uint8_t result = area->FlowParagraphs(range);
    if (result & frPlacedNothing) RestoreTo(page, checkpoint);
    page.DiscardCheckpoint(checkpoint);

    bool stop = false;
    if (result & frPageBreak) {
        flow.PageBreak = true;
        stop = !NotesPending(page);
    }
    if (result & frSectionBreak) {
        flow.SectionBreak = true;
        if (const TBodyEnd end = FindLastBodyArea(doc_); end.Line && end.Line->Paragraph)
            flow.MetSection = end.Line->Paragraph->GetSectionBreak();
        if (print_ && flow.Section->Endnotes.Position == 0) {
            CollectSectionEndnotes(page, *flow.Section);
            FlowPendingNotes(page, column, akEndnotes);
        }
        stop = !NotesPending(page);
    }
    const bool ended = (result & frRangeDone) != 0;
    if (ended) PlaceNotesAtTextEnd(flow, column);
    return !(stop || (result & frPlacedNothing) || (ended && !NotesPending(page)));
}

// At the end of the main text the notes that wait for it follow: all footnotes in the draft
// views, all endnotes where they go at the document's end, or the last section's endnotes.
void TPaginator::PlaceNotesAtTextEnd(TRegionFlow& flow, TBox& column) {
    TPage& page = flow.Page;
    const TSection& section = *flow.Section;
    if (draft_ && doc_.StoryCounts[1] > 0) {
        const TDocRange notes = StoryRange(1);
        page.PendingFootnotes->SetSingle(notes.Start.Par, 0, notes.End.Par, notes.End.Offset);
    }
    if (doc_.StoryCounts[2] > 0) {
        if (draft_ || section.Endnotes.Position == 3) {
            const TDocRange notes = StoryRange(2);
            page.PendingEndnotes->SetSingle(notes.Start.Par, 0, notes.End.Par, notes.End.Offset);
            if (print_) FlowPendingNotes(page, column, akEndnotes);
        } else if (print_ && section.Endnotes.Position == 0) {
            CollectSectionEndnotes(page, section);
            FlowPendingNotes(page, column, akEndnotes);
        }
    }
}

// What the page learns of the region: the section it shows, and whether the next section
// goes on below it on this page.
TPaginator::TRegionResult TPaginator::EndRegion(TRegionFlow& flow) {
    TRegionResult out;
    out.Region = &flow.Region;
    out.Section = flow.Section;
    // A continuous break lets the next section follow on this page; the notes of a region
    // that only finished a section's pending notes count as that section's end too.
    TSection* met =
        flow.SectionBreak
            ? (flow.MetSection ? flow.MetSection : flow.Section)
            : (flow.EndedBefore && flow.EndedBefore == flow.Section ? flow.EndedBefore : nullptr);
    out.Continues =
        met && met->BreakType() == 0 && !NotesPending(flow.Page) && !flow.Region.IsEmpty();
    if (out.Continues) {
        // Footnotes at the page foot belong below the section's text: the next section
        // starts on a new page when this one shows any.
        const bool apart = doc_.StoryCounts[1] > 0 && met->Footnotes.Position == 1 &&
                           PageHasSectionFootnotes(flow.Page, *met);
        met->NewPageAfterBreak = apart ? 1 : 0;
        out.Continues = !apart;
    }
    return out;
}

uint8_t TPaginator::FlowPendingNotes(TPage& page, TBox& column, uint8_t kind) {
    TCompoundFragment& pending =
        kind == akFootnotes ? *page.PendingFootnotes : *page.PendingEndnotes;
    if (pending.IsEmpty()) return frRangeDone;
    TCheckpoint* checkpoint = page.SaveCheckpoint();
    TBox* area = column.GetArea(kind);
    uint8_t result = 0;
    bool fits = true;
    const bool reserve =
        !draft_ || pending.GetItem(0).Start.Par == doc_.GetStoryFirstParagraph(kind);
    if (IsEmptyArea(*area) && reserve) {
        int32_t granted = 0;
        if (column.GrowChild(area, kSeparatorSpace, false, granted))
            area->Padding.Top = kSeparatorSpace;
        else
            fits = false;
    }
    bool any = false;
    if (!fits) result = frPlacedNothing;
    while (fits && !pending.IsEmpty()) {
        TDocRange range = pending.GetItem(0);
        const uint8_t flowed = area->FlowParagraphs(range);
        if (flowed & frPlacedNothing) {
            result = any ? frPartial : frPlacedNothing;
            break;
        }
        any = true;
        if (!RangeEmpty(range)) {
            pending.GetItem(0).Start = range.Start;
            result = frPartial;
            break;
        }
        if (pending.GetCount() > 1) {
            pending.Delete(0);
        } else {
            pending.Clear();
            result = frRangeDone;
        }
    }
    if (result == frPlacedNothing) RestoreTo(page, checkpoint);
    page.DiscardCheckpoint(checkpoint);
    return result;
}

void TPaginator::CollectSectionEndnotes(TPage& page, const TSection& section) {
    const bool lastSection = section.LastParagraph >= doc_.StoryCounts[0] - 1;
    if (section.PageSetup.NoEndnotesHere() && !lastSection) return;
    doc_.UpdateSectionRanges();
    auto it = std::find(doc_.SectionsByPosition.begin(), doc_.SectionsByPosition.end(), &section);
    int32_t first = section.FirstParagraph;
    while (it != doc_.SectionsByPosition.end() && it != doc_.SectionsByPosition.begin() &&
           (*(it - 1))->PageSetup.NoEndnotesHere()) {
        --it;
        first = (*it)->FirstParagraph;
    }
    for (int32_t i = first; i <= section.LastParagraph; ++i)
        if (const TPar* p = doc_.GetParagraph(i))
            for (const TLine* line : p->Lines)
                if (line->EndnoteRef) line->CollectNoteRanges(true, *page.PendingEndnotes);
}

TDocRange TPaginator::BodyRange(const TBodyEnd& body) const {
    TDocRange range = StoryRange(0);
    if (!body.Line || !body.Line->Paragraph) return range;
    const TPar& p = *body.Line->Paragraph;
    const int32_t index = p.Index;
    TDocRange table;
    if (p.Format[paInTable] && doc_.GetTableRange(index, table)) {
        // The table flow finds the part placed so far and goes on from it.
        if (IsTableFinished(doc_, table))
            MakePosition(table.End.Par + 1, 0, range.Start);
        else
            MakePosition(table.Start.Par, 0, range.Start);
    } else if (LastLineOf(*body.Line)) {
        MakePosition(index + 1, 0, range.Start);
    } else {
        MakePosition(index, body.Line->FirstChar + body.Line->CharCount, range.Start);
    }
    return range;
}

bool TPaginator::PageHasSectionFootnotes(const TPage& page, const TSection& section) const {
    for (const TLine* line : page.CollectLines(1 << akFootnotes))
        if (line->Paragraph && doc_.GetSectionOf(line->Paragraph->Index) == &section) return true;
    return false;
}

} // namespace

// ---- the document's entry points ----

void TDocLayout::Paginate(int32_t fromPage, int32_t toPage) {
    Doc.BeginSensitiveOperation();
    try {
        TPaginator(Doc).Run(fromPage, toPage);
    } catch (...) {
        // a long step stopped by the user (the document is discarded)
        Doc.EndSensitiveOperation();
        throw;
    }
    Doc.EndSensitiveOperation();
}

void TDocLayout::PaginateAll() {
    if (!Pagination.Complete) Paginate(static_cast<int32_t>(Pages.size()), INT32_MAX);
}

// ---- the document's faces ----

void TDoc::Paginate(int32_t fromPage, int32_t toPage) {
    Layout->Paginate(fromPage, toPage);
}
void TDoc::PaginateAll() {
    Layout->PaginateAll();
}

} // namespace vel
