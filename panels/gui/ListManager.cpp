/*
 * Shows the lists of the active document as tiles, each a drawn preview under a title, filtered by
 * list kind. Refresh compares a stamp of the document with the last one, lets
 * DecideListsPageRefresh settle which lists are shown, and has Rebuild fill several vectors that
 * share the tile number as index. The list widget's items are empty: its delegate asks the page
 * for each tile's picture, which is drawn on demand, cached, and leaves behind the measurements
 * the full-size preview needs. Hovering over a tile highlights the paragraphs of its list, and a
 * double click runs a command or selects them. The updating_ flag mutes the widgets' signals while
 * the page itself changes them.
 */
#include "panels/gui/ListManager.h"

#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListFormatting.h"
#include "platform/gdi/Canvas.h"
#include "ui/DrawingHelpers.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vel {

namespace {

// Columns appear only when two of this width fit: an inside width of 279 gives one column, 280
// gives two.
constexpr int32_t kTileMinWidth = 140;
// The height aimed at for a tile; LayoutControls stretches the rows from here to fill the page.
constexpr int32_t kTileRowHeight = 150;
// Indexed by TAutoList::GetKind(), in the same order as the first three filter choices.
const char* const kListKindNames[3] = {"simple bulleted", "simple numbered", "outline"};

// The QImage only wraps the canvas's own pixels, so it is copied before the pixmap is made;
// otherwise the result could refer to memory that goes away with the canvas. The stride is counted
// in 32-bit words, hence the factor 4 for bytes.
QPixmap ListCanvasPixmap(gdi::TCanvas& canvas) {
    canvas.BeginDirectAccess();
    const QImage image(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.Width(),
                       canvas.Height(), canvas.StrideWords() * 4, QImage::Format_RGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    canvas.EndDirectAccess();
    return pixmap;
}

gdi::TColorRef ToRef(const QColor& c) {
    return gdi::MakeRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                        static_cast<uint8_t>(c.blue()));
}

// TilePicture and FullPreviewAt both derive the title's height from the bold form of this font, so
// the full preview lines up with the tile only while they use the same one.
QFont TitleFont(bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

// Draws each tile from the page's picture of it.
class TListTileDelegate : public QStyledItemDelegate {
public:
    explicit TListTileDelegate(TListManager& page) : QStyledItemDelegate(&page), page_(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPixmap picture = page_.TilePicture(index.row(), option.rect.size(), selected);
        // A null picture means the tile has no list of the active document or is too small to
        // draw; nothing is painted then.
        if (!picture.isNull()) painter->drawPixmap(option.rect.topLeft(), picture);
    }
    // Ignores the index, as setUniformItemSizes requires: every tile has the same size. A viewport
    // 300 wide with 2 columns gives tiles 150 wide.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const int32_t columns = std::max(1, page_.Columns());
        const int32_t width = std::max(1, page_.Tiles->viewport()->width() / columns);
        return {width, page_.ItemHeight()};
    }

private:
    TListManager& page_;
};

} // namespace

TListManListBox::TListManListBox(TListManager& page) : QListWidget(&page), page_(page) {
    // Without tracking, Qt reports mouse moves only while a button is down, and hovering would do
    // nothing.
    setMouseTracking(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TListTileDelegate(page));
    // The tiles draw their own frames: the list shows only the page's background around them.
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window);
}

bool TListManListBox::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        page_.HoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        page_.EndHover();
        break;
    case QEvent::Resize: {
        // A tile is as wide as the list's inside, which a scroll bar coming or going changes
        // without the list laying its items out again.
        const auto* resize = static_cast<QResizeEvent*>(event);
        // The list takes in its new size first, so that the layout after it measures the new
        // viewport. A change of height alone needs no new layout here, because the size hint takes
        // only its width from the viewport.
        const bool handled = QListWidget::viewportEvent(event);
        if (resize->size().width() != resize->oldSize().width()) doItemsLayout();
        return handled;
    }
    case QEvent::MouseButtonDblClick: {
        // The list handles the click before the page acts on it, since SelectListParagraphs works
        // on the current row.
        const bool handled = QListWidget::viewportEvent(event);
        page_.TileDoubleClicked();
        return handled;
    }
    default:
        break;
    }
    return QListWidget::viewportEvent(event);
}

// The filter is one value for the whole run, shared by all pages: 0 bulleted, 1 numbered, 2
// outline, 3 every type, which is the start value.
int32_t& TListManager::Filter() {
    static int32_t filter = 3;
    return filter;
}

TListManager::TListManager(TListPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    ShowLbl = new QLabel(QStringLiteral("Show"), this);
    ShowCmbBx = new QComboBox(this);
    Tiles = new TListManListBox(*this);
    Tiles->setFont(TitleFont(false));
    connect(ShowCmbBx, &QComboBox::currentIndexChanged, this,
            [this](int index) { ShowChoiceChanged(index); });
    // The highlighted list is stored in the document as a handle, not in the page, so each
    // document keeps its own. Refresh reads it back from there. Rows set by the page itself are
    // muted by updating_ and leave the document's value alone.
    connect(Tiles, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_) return;
        if (TDoc* doc = ActiveDocument())
            doc->PanelItems.List =
                row >= 0 && row < TileCount() ? handles_[static_cast<size_t>(row)] : NO_HANDLE;
        if (services_.RequestUpdate) services_.RequestUpdate();
    });
    fullPreview_.Control = Tiles;
    fullPreview_.HitTest = [this](const QPoint& screen, TPreviewItem& item) {
        return FullPreviewAt(screen, item);
    };
}

TListManager::~TListManager() = default;

TDoc* TListManager::ActiveDocument() const {
    return services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
}

// A negative choice is what the combo box reports when it has no current item, and is ignored.
// Refresh runs before the tiles are counted, so the focus decision sees the newly filtered list;
// when that is empty, the focus goes to the document instead.
void TListManager::ShowChoiceChanged(int32_t choice) {
    if (updating_ || choice < 0) return;
    Filter() = choice;
    Refresh();
    if (services_.RequestUpdate) services_.RequestUpdate();
    if (Tiles->count() > 0)
        Tiles->setFocus();
    else if (services_.FocusDocument)
        services_.FocusDocument();
}

// Fits whole rows of tiles into the page. With a height of 500 and boxBottom at 30, rows is 460 /
// 150 = 3 and the tile height 462 / 3 = 154; the list then starts at 34 and is 3 * 154 + 4 = 466
// high, ending exactly at 500.
void TListManager::LayoutControls(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    if (ShowCmbBx->count() == 0) {
        // QComboBox makes its first added item current and signals it. Unmuted, that would set the
        // filter to 0 before the stored choice is selected.
        updating_ = true;
        for (const char* choice : {"simple bulleted lists", "simple numbered lists",
                                   "outline lists", "lists of all types"})
            ShowCmbBx->addItem(choice);
        ShowCmbBx->setCurrentIndex(std::clamp(Filter(), 0, 3));
        updating_ = false;
        if (services_.RequestUpdate) services_.RequestUpdate();
    }
    ShowLbl->adjustSize();
    ShowLbl->move(2, 7);
    const int32_t boxLeft = ShowLbl->x() + ShowLbl->width() + 4;
    ShowCmbBx->setGeometry(boxLeft, 3, std::max(20, width - 2 - boxLeft),
                           ShowCmbBx->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the first free
    // row below the box.
    const int32_t boxBottom = ShowCmbBx->geometry().bottom() + 1;
    const int32_t rows = std::max(1, (height - boxBottom - 10) / kTileRowHeight);
    itemHeight_ = std::max(1, (height - boxBottom - 8) / rows);
    Tiles->setGeometry(0, boxBottom + 4, width, rows * itemHeight_ + 4);
    const int32_t frame = Tiles->frameWidth() * 2;
    const int32_t client = width - frame;
    // In the wide layout the tiles fill a column from top to bottom and go on in the next one, so
    // the list scrolls sideways. The rows are made lower to leave room for the horizontal bar. An
    // inside width of 450 gives 3 columns of 150.
    if (client > 2 * kTileMinWidth - 1) {
        columns_ = client / kTileMinWidth;
        const int32_t bar = Tiles->horizontalScrollBar()->sizeHint().height();
        itemHeight_ = std::max(1, (height - boxBottom - bar - 10) / rows);
        Tiles->setFlow(QListView::TopToBottom);
        Tiles->setWrapping(true);
        Tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        Tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Tiles->setGridSize(QSize(client / columns_, itemHeight_));
    } else {
        columns_ = 1;
        Tiles->setFlow(QListView::TopToBottom);
        Tiles->setWrapping(false);
        Tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // An empty grid size cancels the grid of the wide layout, and the delegate's size hint
        // decides again.
        Tiles->setGridSize(QSize());
    }
    pictures_.clear();
    Tiles->doItemsLayout();
    update();
}

// Resizes before the first Refresh are ignored. Without an active document the layout is only
// marked as pending, and the next Refresh that finds a document carries it out.
void TListManager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!initialised_) return;
    if (ActiveDocument())
        LayoutControls(width(), height());
    else
        layoutPending_ = true;
}

// The handle is resolved on every call instead of keeping a pointer, because the list may be gone
// since the last Rebuild. The owner check rejects tiles that still belong to the previously active
// document. Callers must expect null.
const TAutoList* TListManager::TileList(int32_t tile) const {
    if (tile < 0 || tile >= TileCount()) return nullptr;
    const TDoc* doc = ActiveDocument();
    const TAutoList* list = TAutoList::FromHandle(handles_[static_cast<size_t>(tile)]);
    return list && list->OwnerDocument() == doc ? list : nullptr;
}

int32_t TListManager::HighlightedTile() const {
    return Tiles->currentRow();
}

const TListPreviewMetrics& TListManager::TileMetrics(int32_t tile) const {
    // Static, so that the reference returned for a tile out of range stays valid.
    static const TListPreviewMetrics none;
    return tile >= 0 && tile < static_cast<int32_t>(metrics_.size())
               ? metrics_[static_cast<size_t>(tile)]
               : none;
}

void TListManager::Refresh() {
    initialised_ = true;
    TDoc* doc = ActiveDocument();
    // The layout comes before the decision below, which depends on the item height, the columns
    // and the viewport's height.
    if (layoutPending_ && doc) {
        layoutPending_ = false;
        LayoutControls(width(), height());
    }
    if (!doc) {
        // The page is emptied once; later calls without a document find no tiles and a reset stamp
        // and do nothing. Clearing shown_ and stamp_ makes the next document start from an empty
        // page.
        if (TileCount() > 0 || stamp_.Serial != -1) {
            updating_ = true;
            handles_.clear();
            copies_.clear();
            ranges_.clear();
            metrics_.clear();
            styleNames_.clear();
            pictures_.clear();
            Tiles->clear();
            updating_ = false;
            shown_ = TListsPageShown();
            stamp_ = TStamp();
        }
        return;
    }
    // A caret move that changes nothing the page shows costs this comparison only.
    const TStamp stamp{doc->Serial,
                       doc->ChangeCounter,
                       Filter(),
                       doc->SelectionParFormat[paList],
                       static_cast<int32_t>(doc->Lists.size()),
                       doc->PanelItems.List};
    if (stamp.Serial == stamp_.Serial && stamp.Change == stamp_.Change &&
        stamp.Filter == stamp_.Filter && stamp.SelectionList == stamp_.SelectionList &&
        stamp.Lists == stamp_.Lists && stamp.Highlighted == stamp_.Highlighted)
        return;
    // The selection's list and the highlighted list are left out here: a change in those alone,
    // such as the caret moving into another list, moves the highlight and rebuilds the tiles only
    // if the decision reports a change.
    const bool documentChanged = stamp.Serial != stamp_.Serial || stamp.Change != stamp_.Change ||
                                 stamp.Filter != stamp_.Filter || stamp.Lists != stamp_.Lists;
    stamp_ = stamp;
    // The top index is kept per document serial and handed back as the stored one at that
    // document's next refresh.
    TDocState& state = states_[doc->Serial];
    TListsPageInput input;
    input.Document = doc;
    input.Filter = Filter();
    input.Highlighted = TAutoList::FromHandle(doc->PanelItems.List);
    input.SelectionList = ListOfFormat(*doc, doc->SelectionParFormat);
    input.StoredTopIndex = state.Top;
    input.ClientHeight = Tiles->viewport()->height();
    input.ItemHeight = itemHeight_;
    input.Columns = columns_;
    // Must precede Rebuild, which takes the lists to show from shown_.
    const TListsPageDecision decision = DecideListsPageRefresh(shown_, input);
    if (decision.Changed || documentChanged) Rebuild(*doc);
    updating_ = true;
    // Items carry no data, only a row number, so they are made anew only when their count differs.
    // With an equal count the repaint at the end is enough to show other lists.
    if (Tiles->count() != TileCount()) {
        Tiles->clear();
        for (int32_t i = 0; i < TileCount(); ++i)
            new QListWidgetItem(Tiles);
    }
    // Done while updating_ is on, so that the row chosen here is not written back to the document
    // as if the user had picked it.
    Tiles->setCurrentRow(decision.Highlighted);
    if (decision.Highlighted >= 0) Tiles->scrollToItem(Tiles->item(decision.Highlighted));
    state.Top = decision.TopIndex;
    updating_ = false;
    Tiles->viewport()->update();
}

// Fills handles_, copies_, styleNames_, metrics_ and ranges_ so that one index means the same tile
// in all of them; an entry added to one must be added to the others. Cached pictures are dropped
// because they are keyed by tile number, which may now stand for another list.
void TListManager::Rebuild(TDoc& doc) {
    handles_.clear();
    copies_.clear();
    ranges_.clear();
    styleNames_.clear();
    pictures_.clear();
    std::map<THandle, size_t> tileOf;
    for (const TListShown& shown : shown_.Lists) {
        if (!shown.List) continue;
        tileOf[shown.List->Handle()] = handles_.size();
        handles_.push_back(shown.List->Handle());
        // The copy the previews draw, with the indents the paragraphs really have.
        auto copy = std::make_unique<TAutoList>(&doc);
        copy->Assign(*shown.List);
        TParFormat pars[9];
        TCharFormat chars[9];
        GetListLevelFormats(doc, *shown.List, pars, chars);
        for (int32_t level = 0; level < shown.List->UsedLevelCount(); ++level) {
            const TParFormat& used = pars[level];
            // A level with either indent unset keeps both indents of the list itself.
            if (IsSet(used[paFirstIndent]) && IsSet(used[paLeftIndent])) {
                copy->Levels[static_cast<size_t>(level)].ParFormat[paFirstIndent] =
                    used[paFirstIndent];
                copy->Levels[static_cast<size_t>(level)].ParFormat[paLeftIndent] =
                    used[paLeftIndent];
            }
        }
        copies_.push_back(std::move(copy));
        std::vector<std::pair<std::string, int32_t>> names;
        if (doc.Styles)
            for (int32_t s = 0; s < doc.Styles->Count(); ++s) {
                const TStyle* style = doc.Styles->Get(s);
                // Gathers the styles that use this list, each with its level. A single-level list,
                // or a style that sets no level, counts as level 0.
                if (style->HasList() &&
                    static_cast<THandle>(style->ParFormat[paList]) == shown.List->Handle())
                    names.emplace_back(style->DisplayName,
                                       shown.List->IsSingleLevel() ||
                                               !IsSet(style->ParFormat[paListLevel])
                                           ? 0
                                           : style->ParFormat[paListLevel]);
            }
        styleNames_.push_back(std::move(names));
    }
    // Only default measurements for now; TilePicture fills in a tile's when it draws it.
    metrics_.assign(handles_.size(), TListPreviewMetrics());
    ranges_.assign(handles_.size(), {});
    // The paragraphs hovering and selecting take, gathered in one walk: those of the header
    // or footer being edited, else every paragraph before the headers and footers.
    int32_t first = 0, last = doc.GetStoryFirstParagraph(3) - 1;
    TDocRange edited;
    if (doc.EditedHeaderFooter && doc.GetEditedHeaderFooterRange(edited)) {
        first = edited.Start.Par;
        last = edited.End.Par;
    }
    last = std::min(last, doc.ParagraphCount() - 1);
    for (int32_t p = std::max(0, first); p <= last; ++p) {
        const TPar* par = doc.GetParagraph(p);
        const auto found = tileOf.find(static_cast<THandle>(par->Format[paList]));
        // List 0 means the paragraph is in no list. A list without a tile, for instance one the
        // filter leaves out, is passed over too.
        if (par->Format[paList] == 0 || found == tileOf.end()) continue;
        int32_t end = par->CharCount();
        TDocRange cell;
        // Concerns the last paragraph of a table cell, whose end includes the cell mark. If
        // paragraph 10 has no list and paragraph 11, with 6 characters, ends the cell, the range
        // of 11 is 0 to 5. If all the cell's paragraphs share the list, it stays 0 to 6 and takes
        // in the mark.
        if (par->Format[paInTable] && end > 0 && doc.GetCellRange(p, cell) && cell.End.Par == p)
            for (int32_t q = cell.Start.Par; q < p; ++q)
                if (doc.GetParagraph(q)->Format[paList] != par->Format[paList]) {
                    end = std::max(0, end - 1); // the cell mark stays out
                    break;
                }
        ranges_[found->second].push_back({{p, 0, 0, 0}, {p, end, 0, 0}});
    }
}

// True promises at least one range, which the callers rely on when they read item 0. On false the
// fragment is left empty: no such tile, its list is gone, or no paragraph uses it.
bool TListManager::CollectListParagraphs(int32_t tile, TCompoundFragment& out) const {
    out.Clear();
    if (tile < 0 || tile >= static_cast<int32_t>(ranges_.size()) || !TileList(tile)) return false;
    const std::vector<TDocRange>& ranges = ranges_[static_cast<size_t>(tile)];
    if (ranges.empty()) return false;
    out.SetCount(static_cast<int32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        out.GetItem(static_cast<int32_t>(i)) = ranges[i];
    return true;
}

bool TListManager::SelectListParagraphs() {
    TDoc* doc = ActiveDocument();
    if (!doc) return false;
    // The collected ranges hold paragraph numbers, which an edit makes stale; refreshing first
    // gathers them anew if the document has changed.
    Refresh();
    TCompoundFragment ranges;
    if (!CollectListParagraphs(HighlightedTile(), ranges)) {
        ShowInfoMessage("Sorry but this list actually includes no paragraphs, or such paragraphs "
                        "are part of currently unavailable portions of this document.");
        return false;
    }
    // A highlight left by hovering is ended before the selection takes its place.
    if (doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
    doc->NormalizeFragment(ranges);
    if (!doc->Selection) doc->Selection = TCompoundFragment::Allocate();
    doc->Selection->Assign(ranges);
    // Read after the fragment was normalized, since that may change its first range.
    const TDocPosition start = ranges.GetItem(0).Start;
    doc->UpdateSelectionFormat();
    // The flag covers just the caret move and the scrolling; the push must be matched by the pop
    // below on every path.
    doc->PushFlagOn(flStoreScrollOnly);
    doc->Caret = doc->ClampPosition(start);
    doc->LocatePosition(doc->Caret, false);
    doc->ScrollToCaret(1);
    doc->PopFlag();
    doc->Repaint();
    doc->SelectionAnchor = doc->Caret;
    if (services_.FocusDocument) services_.FocusDocument();
    return true;
}

void TListManager::TileDoubleClicked() {
    if (services_.RunCommand)
        services_.RunCommand(9330);
    else
        SelectListParagraphs();
}

// Tile 0 is "List 1". The kind is added, as in "List 1 (outline)", only when all types are shown,
// since a narrower filter already names it.
QString TListManager::TileTitle(int32_t tile) const {
    QString title = QString("List %1").arg(tile + 1);
    if (Filter() == 3 && tile >= 0 && tile < static_cast<int32_t>(copies_.size()))
        title +=
            QString(" (%1)").arg(kListKindNames[copies_[static_cast<size_t>(tile)]->GetKind()]);
    return title;
}

// Draws a tile or returns it from the cache. As a side effect the first drawing records the
// measurements of the preview in metrics_, from which FullPreviewAt learns whether the list needs
// a larger one.
QPixmap TListManager::TilePicture(int32_t tile, QSize size, bool selected) {
    const TAutoList* list = TileList(tile);
    if (!list || size.width() < 10 || size.height() < 10) return {};
    // The cache holds pictures of one size; a request for another size empties it.
    if (size != pictureSize_) {
        pictures_.clear();
        pictureSize_ = size;
    }
    // Each tile has two pictures: tile 3 is stored under 6, and under 7 when selected.
    const int32_t key = tile * 2 + (selected ? 1 : 0);
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    const QColor background = palette().color(QPalette::Window);
    const QColor face = palette().color(QPalette::Button);
    const int32_t w = size.width(), h = size.height();
    const QFont bold = TitleFont(true);
    const int32_t titleHeight = QFontMetrics(bold).height();
    const gdi::TRect preview{4, titleHeight + 4, w - 4, h - 4};
    auto canvas = gdi::TCanvas::CreateImage(w, h);
    canvas->FillRect({0, 0, w, h}, ToRef(background));
    TGenerateListPreviewOptions options;
    options.List = handles_[static_cast<size_t>(tile)];
    options.StyleNames = styleNames_[static_cast<size_t>(tile)];
    TListPreviewMetrics& metrics = metrics_[static_cast<size_t>(tile)];
    if (preview.Width() > 0 && preview.Height() > 0)
        GenerateListPreview({copies_[static_cast<size_t>(tile)].get(), false}, kNoChosenLevel,
                            ActiveDocument(), ToRef(background), &metrics, &options, 0,
                            kFittingLevels, preview, *canvas);
    metrics.OwnerIndex = tile;
    QPixmap picture = ListCanvasPixmap(*canvas);
    QPainter painter(&picture);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString number = QString("List %1").arg(tile + 1);
    painter.drawText(4, 2 + QFontMetrics(bold).ascent(), number);
    if (Filter() == 3) {
        const int32_t x = 4 + QFontMetrics(bold).horizontalAdvance(number);
        painter.setFont(TitleFont(false));
        // The bold number is already drawn, so it is cut from the title and only the rest, such as
        // " (outline)", follows in the plain font.
        painter.drawText(x, 2 + QFontMetrics(bold).ascent(), TileTitle(tile).mid(number.size()));
    }
    painter.setPen(face);
    // QPainter draws a rectangle's right and bottom lines at left + width and top + height, so
    // these numbers put the frame one pixel outside the preview on all sides.
    painter.drawRect(preview.Left - 1, preview.Top - 1, preview.Width() + 1, preview.Height() + 1);
    if (selected) {
        const QColor window = palette().color(QPalette::Base);
        const gdi::TColorRef blue =
            AdjustColorForBackground(gdi::MakeRgb(0, 0, 255), ToRef(window));
        painter.setPen(QColor(gdi::RedOf(blue), gdi::GreenOf(blue), gdi::BlueOf(blue)));
        painter.drawRect(1, 1, w - 3, h - 3);
    } else {
        painter.setPen(face);
        // Tile 0 draws its own top line. For the others the top line falls at -1, outside the
        // picture, so that it does not double the bottom line of the tile above.
        painter.drawRect(0, tile == 0 ? 0 : -1, w - 1, h - (tile == 0 ? 1 : 0));
    }
    // The painter has to be finished before the pixmap is copied into the cache.
    painter.end();
    pictures_[key] = picture;
    return picture;
}

// Draws the list at the size TilePicture measured, at least 40 by 40, plus a margin of one pixel
// on each side. It passes no metrics to fill, so the tile's measurements stay as they are. The
// result is not cached.
QPixmap TListManager::FullPicture(int32_t tile) {
    const TAutoList* list = TileList(tile);
    if (!list) return {};
    const TListPreviewMetrics& metrics = TileMetrics(tile);
    const int32_t w = std::max(metrics.FullWidth, 40) + 2, h = std::max(metrics.FullHeight, 40) + 2;
    auto canvas = gdi::TCanvas::CreateImage(w, h);
    const gdi::TColorRef background = ToRef(palette().color(QPalette::Window));
    canvas->FillRect({0, 0, w, h}, background);
    TGenerateListPreviewOptions options;
    options.List = handles_[static_cast<size_t>(tile)];
    options.StyleNames = styleNames_[static_cast<size_t>(tile)];
    GenerateListPreview({copies_[static_cast<size_t>(tile)].get(), false}, kNoChosenLevel,
                        ActiveDocument(), background, nullptr, &options, 0, kFittingLevels,
                        {1, 1, w - 1, h - 1}, *canvas);
    return ListCanvasPixmap(*canvas);
}

bool TListManager::FullPreviewAt(const QPoint& screen, TPreviewItem& item) {
    const QPoint point = Tiles->viewport()->mapFromGlobal(screen);
    // Between or below the tiles the index is invalid and its row is -1.
    const int32_t tile = Tiles->indexAt(point).row();
    if (tile < 0 || !TileList(tile) || !TileMetrics(tile).NeedsFullPreview) return false;
    const QRect rect = Tiles->visualRect(Tiles->model()->index(tile, 0));
    // The button is a square in the tile's lower right corner. For a tile 200 by 150 at the origin
    // and a corner of 34, bottomRight() is (199, 149), the added pixel makes it (200, 150), and
    // the button starts at (166, 116).
    const int32_t corner = ScaleByUIFont(34);
    item.Button =
        Tiles->viewport()->mapToGlobal(rect.bottomRight() + QPoint(1, 1) - QPoint(corner, corner));
    const TListPreviewMetrics& metrics = TileMetrics(tile);
    // The same offsets as the preview area in TilePicture, so the full picture opens right over
    // the small one.
    const QPoint origin = Tiles->viewport()->mapToGlobal(
        rect.topLeft() + QPoint(4, QFontMetrics(TitleFont(true)).height() + 4));
    // This size must match the one FullPicture computes.
    item.Preview = QRect(
        origin, QSize(std::max(metrics.FullWidth, 40) + 2, std::max(metrics.FullHeight, 40) + 2));
    // The picture is made when the preview opens, from the tile as it is then.
    item.Paint = [page = QPointer<TListManager>(this), tile](QPainter& painter, const QRect& area) {
        // The preview may be painted after the page was destroyed or its tiles became fewer, so
        // both are checked again.
        if (page && tile < page->TileCount())
            painter.drawPixmap(area.topLeft(), page->FullPicture(tile));
    };
    return true;
}

void TListManager::HoverAt(QPoint point) {
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    const bool previews = services_.HoverPreviews && services_.HoverPreviews();
    // No hover highlight while previews are off or have no service, while a widget has grabbed the
    // mouse, while the application is inactive or the list disabled, or while a header or footer
    // is edited. A highlight already on is ended.
    if (!previews || QWidget::mouseGrabber() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive || !Tiles->isEnabled() ||
        doc->EditedHeaderFooter) {
        EndHover();
        return;
    }
    const int32_t tile = Tiles->indexAt(point).row();
    hoverTile_ = -1;
    TCompoundFragment ranges;
    const bool any = CollectListParagraphs(tile, ranges);
    // Normalized like the ranges SelectListParagraphs selects, so that the comparison with the
    // selection is one of like with like.
    if (any) doc->NormalizeFragment(ranges);
    // No highlight for paragraphs that are the selection already.
    const bool same =
        any && doc->TempHighlight.State == 0 && doc->Selection && doc->Selection->SameAs(ranges);
    if (!any || same) {
        EndHover();
        return;
    }
    hoverTile_ = tile;
    doc->StartTemporaryHighlight(&ranges, ranges.GetItem(0), false);
}

// Ends whatever temporary highlight the active document has, without asking whether hovering
// started it.
void TListManager::EndHover() {
    hoverTile_ = -1;
    TDoc* doc = ActiveDocument();
    if (doc && doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

TListManager* CreateListsPage(QWidget* parent, TListPageServices services) {
    // With a parent given, Qt's parent widget owns the page and deletes it.
    return new TListManager(std::move(services), parent);
}

void RefreshListsPage(TListManager& page) {
    page.Refresh();
}

} // namespace vel
