// The box tree: allocation and recycling, tree queries and page checkpoints.

#include "engine/layout/Box.h"

#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>
#include <unordered_map>

namespace vel {

namespace {

// A box whose area is 255 always passes; kinds above 7 never do.
bool AreaPasses(uint8_t area, uint8_t areas, bool emptyIsAny) {
    if (area == akNone) return true;
    if (area > 7) return false;
    if (areas == 0) return emptyIsAny;
    return (areas >> area) & 1;
}

} // namespace

// ---- allocation ----

TBox::~TBox() {
    DetachLines();
    if (Kind == bkTable && Document && Document->TableResizeBox == this)
        Document->TableResizeBox = nullptr;
}

void TBox::Reset(TBox* parent) {
    Parent = parent;
    Page = parent ? (parent->Page ? parent->Page : parent) : nullptr;
    Document = parent ? parent->Document : nullptr;
    Flags = 0;
    Area = akNone;
    Bounds = {};
    PixelBounds = {};
    AvailableHeight = INT32_MAX;
    Padding = {};
    PixelPadding = {};
    ColumnRuleHeight = 0;
    ColumnIndex = -1;
    ColumnExtension = 0;
    FilledHeight = 0;
    HitDistance[0] = HitDistance[1] = 0;
    HitDepth = 0;
    if (Kind == bkCell) {
        auto* cell = static_cast<TCellBox*>(this);
        cell->CellIndex = 0;
        cell->CellRange = {};
        cell->MergeLastRow = 0;
        cell->Row = nullptr;
        cell->RowRange = {};
    } else if (Kind == bkTable) {
        auto* table = static_cast<TTableBox*>(this);
        table->FirstParagraph = 0;
        table->CellBounds = table->PixelCellBounds = {};
        table->MoveHandle = table->SizeHandle = {};
        table->HeadingRows = table->HeadingHeight = table->HeadingEnd = 0;
        table->settled_ = 0;
    }
}

TBox* TBox::Allocate(TBox* parent, TBoxKind kind) {
    TBox* box = nullptr;
    switch (kind) {
    case bkCell:
        box = TObjectPool<TCellBox>::Instance().Take();
        if (!box) box = new TCellBox();
        break;
    case bkTable:
        box = TObjectPool<TTableBox>::Instance().Take();
        if (!box) box = new TTableBox();
        break;
    case bkPage:
        return TPage::Allocate(parent ? parent->Document : nullptr);
    default:
        box = TObjectPool<TBox>::Instance().Take();
        if (!box) box = new TBox();
        break;
    }
    box->Kind = kind;
    box->Reset(parent);
    return box;
}

void TBox::DetachLines() {
    for (TLine* line : Lines)
        if (line && line->Box.Raw() == this) line->Box = nullptr;
    Lines.clear();
}

void TBox::RecycleChildren() {
    for (TBox* child : Children)
        Recycle(child);
    Children.clear();
    if (Kind == bkTable) static_cast<TTableBox*>(this)->settled_ = 0;
}

void TBox::PutInPool(TBox* box) {
    switch (box->Kind) {
    case bkCell:
        TObjectPool<TCellBox>::Instance().Put(static_cast<TCellBox*>(box));
        break;
    case bkTable:
        TObjectPool<TTableBox>::Instance().Put(static_cast<TTableBox*>(box));
        break;
    case bkPage:
        TObjectPool<TPage>::Instance().Put(static_cast<TPage*>(box));
        break;
    default:
        TObjectPool<TBox>::Instance().Put(box);
        break;
    }
}

void TBox::Recycle(TBox* box) {
    if (!box) return;
    box->DetachLines();
    box->RecycleChildren();
    if (box->Kind == bkPage) {
        auto* page = static_cast<TPage*>(box);
        while (!page->Checkpoints.empty())
            page->DiscardLastCheckpoint();
        page->PendingFootnotes->Clear();
        page->PendingEndnotes->Clear();
    }
    if (box->Kind == bkTable && box->Document && box->Document->TableResizeBox == box)
        box->Document->TableResizeBox = nullptr;
    // A pooled box may outlive its document: it keeps no way back to it.
    box->Document = nullptr;
    box->Parent = box->Page = nullptr;
    PutInPool(box);
}

TCellBox* TBox::AsCell() {
    return Kind == bkCell ? static_cast<TCellBox*>(this) : nullptr;
}
const TCellBox* TBox::AsCell() const {
    return Kind == bkCell ? static_cast<const TCellBox*>(this) : nullptr;
}

// ---- tree queries ----

bool TBox::IsEmpty() const {
    for (const TLine* line : Lines)
        if (line) return false;
    return std::all_of(Children.begin(), Children.end(),
                       [](const TBox* c) { return c->IsEmpty(); });
}

namespace {

void Collect(const TBox& box, uint8_t areas, std::vector<TLine*>* out, int32_t& count) {
    if (!AreaPasses(box.Area, areas, false)) return;
    if (!box.Lines.empty()) {
        for (TLine* line : box.Lines) {
            if (!line) continue;
            ++count;
            if (out) out->push_back(line);
        }
        return;
    }
    for (const TBox* child : box.Children)
        Collect(*child, areas, out, count);
}

// Whether a box lies in a header or footer: the nearest box with an area decides.
bool InHeaderFooter(const TBox* box) {
    for (; box; box = box->Parent)
        if (box->Area != akNone) return box->Area == akHeaderFooter;
    return false;
}

} // namespace

std::vector<TLine*> TBox::CollectLines(uint8_t areas) const {
    std::vector<TLine*> lines;
    int32_t count = 0;
    Collect(*this, areas, &lines, count);
    return lines;
}

int32_t TBox::CountLines(uint8_t areas) const {
    int32_t count = 0;
    Collect(*this, areas, nullptr, count);
    return count;
}

int32_t TBox::LineOrdinal(const TLine* line) const {
    const bool headerFooter = line && InHeaderFooter(line->Box);
    int32_t count = 0;
    bool found = false;
    // Depth first; a box with an area of the other kind is skipped with what is below it.
    auto walk = [&](auto& self, const TBox& box, bool inHeaderFooter) -> void {
        for (const TBox* child : box.Children) {
            if (found) return;
            const bool status =
                child->Area != akNone ? child->Area == akHeaderFooter : inHeaderFooter;
            if (status != headerFooter) continue;
            if (!child->Lines.empty()) {
                for (const TLine* l : child->Lines) {
                    if (!l) continue;
                    if (l == line) {
                        found = true;
                        return;
                    }
                    ++count;
                }
                continue;
            }
            self(self, *child, status);
        }
    };
    walk(walk, *this, Area == akHeaderFooter);
    return count;
}

// ---- cells ----

const TCellRecord* TCellBox::Cell() const {
    if (!Row || CellIndex < 0 || CellIndex >= Row->CellCountClamped()) return nullptr;
    return &Row->Format.Cells[static_cast<size_t>(CellIndex)];
}

void TCellBox::GetCellEdges(int32_t& left, int32_t& right) const {
    left = right = 0x3FFFFFFF;
    const TCellRecord* cell = Cell();
    if (!cell) return; // the row-end box
    left = CellIndex == 0 ? Row->Format.LeftEdge
                          : Row->Format.Cells[static_cast<size_t>(CellIndex - 1)].RightEdge;
    right = cell->RightEdge;
}

// ---- pages ----

TPage::TPage() {
    Kind = bkPage;
    PendingFootnotes = new TCompoundFragment();
    PendingEndnotes = new TCompoundFragment();
}

TPage::~TPage() {
    while (!Checkpoints.empty())
        DiscardLastCheckpoint();
    delete PendingFootnotes;
    delete PendingEndnotes;
}

TPage* TPage::Allocate(TDoc* document) {
    // A page given back is pooled as one is built: the cost follows the pages built.
    if (document && !document->SparePages.empty()) {
        TPage* spare = document->SparePages.back();
        document->SparePages.pop_back();
        TBox::Recycle(spare);
    }
    TPage* page = TObjectPool<TPage>::Instance().Take();
    if (!page) page = new TPage();
    page->Reset(nullptr);
    page->Document = document;
    page->PageIndex = 0;
    page->Section = nullptr;
    page->HeaderObject = page->FooterObject = nullptr;
    page->HeaderBox = page->FooterBox = nullptr;
    page->NextFootnote = page->NextEndnote = 0;
    page->ArrangeKey = INT32_MIN;
    return page;
}

TSection* TPage::GetSection() const {
    const TLine* line = FirstLine((1 << akMain) | (1 << akFootnotes) | (1 << akEndnotes));
    if (!line || !line->Paragraph || !Document) return Section;
    return Document->GetSectionOfParagraph(line->Paragraph->Index);
}

void TPage::ClearEditedHeaderFooter() {
    const TField* edited = Document ? Document->EditedHeaderFooter : nullptr;
    if (!edited) return;
    if (edited == HeaderObject && HeaderBox) HeaderBox->RecycleChildren();
    if (edited == FooterObject && FooterBox) FooterBox->RecycleChildren();
}

void TPage::RelayoutHeaderFooter(TField* textObject) {
    ClearEditedHeaderFooter();
    if (!Document || !textObject) return;
    TDocRange range;
    if (!Document->GetFieldRange(textObject, range)) return;
    Document->UpdateHeaderFooterFields(textObject, PageIndex, range);
    const bool header = textObject == HeaderObject;
    TBox* box = header ? HeaderBox : textObject == FooterObject ? FooterBox : nullptr;
    if (!box) return;
    box->FlowParagraphs(range);
    if (header)
        box->StackTop();
    else
        box->StackBottom();
    box->ComputePixelRects();
}

// ---- checkpoints ----

namespace {

// A table saves a checkpoint before each row: records discarded are used again, so their
// lists of boxes keep the room they grew to. A flow nests only a few at a time.
constexpr size_t kSpareCheckpoints = 16;

std::vector<std::unique_ptr<TCheckpoint>>& SpareCheckpoints() {
    thread_local std::vector<std::unique_ptr<TCheckpoint>> spare;
    return spare;
}

// A child of a table part that later rows leave alone once it stands above the row the flow
// places and the row above that (the rows it settles and equalizes): a row-end or hidden box,
// or a cell whose text ended in the part. A vertically merged cell is never taken: the rows
// below it may still make it taller.
bool StaysSettled(const TBox& child) {
    if (child.Kind != bkCell) return false;
    if (child.Flags & (bfRowEnd | bfHiddenCell)) return true;
    const TCellRecord* record = static_cast<const TCellBox&>(child).Cell();
    return (child.Flags & bfCellComplete) && !(record && record->Merged);
}

} // namespace

size_t TTableBox::SettledChildren() {
    // Rows are appended in order, each a run of boxes. The last two are still open: the flow
    // gives the row above the one it places its final height, and may equalize it again when
    // the row it places is taken back.
    size_t open = Children.size();
    int32_t rows = 0, rowStart = INT32_MIN;
    for (size_t i = Children.size(); i-- > 0;) {
        const TBox* child = Children[i];
        if (child->Kind != bkCell) continue;
        const int32_t start = static_cast<const TCellBox*>(child)->RowRange.Start.Par;
        if (start != rowStart) {
            if (++rows > 2) break;
            rowStart = start;
        }
        open = i;
    }
    if (rows <= 2) open = 0;
    size_t k = std::min(settled_, open);
    while (k < open && StaysSettled(*Children[k]))
        ++k;
    settled_ = k;
    return k;
}

TCheckpoint* TPage::SaveCheckpoint() {
    std::vector<std::unique_ptr<TCheckpoint>>& spare = SpareCheckpoints();
    std::unique_ptr<TCheckpoint> checkpoint;
    if (spare.empty()) {
        checkpoint = std::make_unique<TCheckpoint>();
    } else {
        checkpoint = std::move(spare.back());
        spare.pop_back();
        checkpoint->Boxes.clear();
    }
    auto walk = [&](auto& self, TBox& box) -> void {
        const size_t settled =
            box.Kind == bkTable ? static_cast<TTableBox&>(box).SettledChildren() : 0;
        checkpoint->Boxes.push_back({&box, static_cast<int32_t>(box.Lines.size()),
                                     box.Bounds.Bottom, box.FilledHeight,
                                     static_cast<int32_t>(settled)});
        const auto end = box.Children.rend() - static_cast<ptrdiff_t>(settled);
        for (auto it = box.Children.rbegin(); it != end; ++it)
            self(self, **it);
    };
    walk(walk, *this);
    checkpoint->NextFootnote = NextFootnote;
    checkpoint->NextEndnote = NextEndnote;
    checkpoint->PendingFootnotes = TCompoundFragment::Allocate();
    checkpoint->PendingFootnotes->Assign(*PendingFootnotes);
    checkpoint->PendingEndnotes = TCompoundFragment::Allocate();
    checkpoint->PendingEndnotes->Assign(*PendingEndnotes);
    Checkpoints.push_back(std::move(checkpoint));
    return Checkpoints.back().get();
}

void TPage::RestoreCheckpoint() {
    if (Checkpoints.empty()) return;
    const TCheckpoint& checkpoint = *Checkpoints.back();
    NextFootnote = checkpoint.NextFootnote;
    NextEndnote = checkpoint.NextEndnote;
    PendingFootnotes->Assign(*checkpoint.PendingFootnotes);
    PendingEndnotes->Assign(*checkpoint.PendingEndnotes);
    // Each box the checkpoint knows, with its settled children.
    std::unordered_map<const TBox*, size_t> known;
    known.reserve(checkpoint.Boxes.size());
    for (auto it = checkpoint.Boxes.rbegin(); it != checkpoint.Boxes.rend(); ++it) {
        TBox& box = *it->Box;
        known.emplace(&box, static_cast<size_t>(std::max(0, it->Settled)));
        const auto keep = static_cast<size_t>(std::max(0, it->LineCount));
        for (size_t i = keep; i < box.Lines.size(); ++i)
            if (TLine* line = box.Lines[i]; line && line->Box.Raw() == &box) line->Box = nullptr;
        if (box.Lines.size() > keep) box.Lines.resize(keep);
        box.Bounds.Bottom = it->Bottom;
        box.FilledHeight = it->FilledHeight;
    }
    // Boxes made after the checkpoint go back to their pools.
    auto prune = [&](auto& self, TBox& box, size_t settled) -> void {
        auto& children = box.Children;
        size_t kept = std::min(settled, children.size());
        for (size_t i = kept; i < children.size(); ++i) {
            TBox* child = children[i];
            const auto found = known.find(child);
            if (found == known.end()) {
                if (child == HeaderBox) HeaderBox = nullptr;
                if (child == FooterBox) FooterBox = nullptr;
                Recycle(child);
                continue;
            }
            children[kept++] = child;
            self(self, *child, found->second);
        }
        if (kept < children.size() && box.Kind == bkTable) {
            // Children the table had found settled may be gone.
            size_t& cached = static_cast<TTableBox&>(box).settled_;
            cached = std::min(cached, std::min(settled, children.size()));
        }
        children.resize(kept);
    };
    prune(prune, *this, 0);
}

void TPage::DiscardCheckpoint(TCheckpoint* checkpoint) {
    auto it = std::find_if(Checkpoints.begin(), Checkpoints.end(),
                           [&](const auto& c) { return c.get() == checkpoint; });
    if (it == Checkpoints.end()) return;
    TCompoundFragment::Recycle((*it)->PendingFootnotes);
    TCompoundFragment::Recycle((*it)->PendingEndnotes);
    (*it)->PendingFootnotes = (*it)->PendingEndnotes = nullptr;
    if (SpareCheckpoints().size() < kSpareCheckpoints) SpareCheckpoints().push_back(std::move(*it));
    Checkpoints.erase(it);
}

void TPage::DiscardLastCheckpoint() {
    if (!Checkpoints.empty()) DiscardCheckpoint(Checkpoints.back().get());
}

} // namespace vel
