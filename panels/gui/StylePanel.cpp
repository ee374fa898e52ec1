/*
 * Shows the active document's styles as a list and as a tree, both filled from the same names and
 * kept on the same style, with one of them visible at a time. Refresh lets DecideStylesPageRefresh
 * choose between leaving the widgets alone, moving the highlight and rebuilding everything. A
 * selection made by the user goes the other way, into the document's PanelItems.Style and into
 * shown_, which the next refresh compares against. List items are painted from cached samples,
 * laid out in a private scratch document that holds a copy of the style sheet. Deleting, importing
 * and dropping a style each fill a request that RunRequest applies before it refreshes the page.
 */
#include "panels/gui/StylePanel.h"

#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoSteps.h"
#include "panels/PanelServices.h"
#include "platform/gdi/Canvas.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ItemHintTip.h"

#include <QCheckBox>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vel {

namespace style_panel {
namespace {

constexpr int32_t kApplyStyle = 9615;
constexpr int32_t kNewStyle = 9600, kModifyStyle = 9601, kImportStyles = 9625;
// Both flags are single bits of the shared Options().Internal.InternalFlags, so they are set and
// cleared by masking and the other bits stay as they are.
constexpr int32_t kShowDescriptions = 0x800; // StlPal_ShowDesc
constexpr int32_t kListView = 0x10000;       // StyleManViewKind
constexpr const char* kStyleMime = "application/x-velmoran-style";

QColor SampleColor(int32_t color) {
    // The two marker values are tested before the number is split into bytes, because they are not
    // colours. A real one such as 0x00FF8000 gives red 0, green 128 and blue 255.
    if (color == UNDEFINED_VALUE || color == AUTOMATIC_COLOR) return Qt::black;
    // 0x00BBGGRR
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Draws one list item: the sample (drawn once per style), the frame, blue when selected.
class TStyleSampleDelegate final : public QStyledItemDelegate {
public:
    // The panel is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    explicit TStyleSampleDelegate(TStylePanel& panel)
        : QStyledItemDelegate(&panel), panel_(panel) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int32_t style = index.data(Qt::UserRole).toInt();
        const QRect r = option.rect;
        // Two pixels on each side are left for the frames. An item of 100 by 34 pixels gets a
        // sample of 96 by 30, a ring in the base colour at its edge and the selection ring one
        // pixel further in.
        const QRect inner = r.adjusted(2, 2, -2, -2);
        painter->fillRect(r, option.palette.base());
        const QPixmap& sample =
            panel_.StyleSample(style, inner.size(), painter->device()->devicePixelRatioF());
        painter->drawPixmap(inner.topLeft(), sample);
        painter->setPen(option.palette.base().color());
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // extra -1 on the right and bottom here and in the inner frame.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->setPen(selected ? QColor(Qt::blue) : QColor(240, 240, 240));
        painter->drawRect(r.adjusted(1, 1, -2, -2));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // VisibleRows divides by this same 34, so the two must change together.
        s.setHeight(ScaleByUIFont(34));
        return s;
    }

private:
    TStylePanel& panel_;
};

} // namespace
} // namespace style_panel

using namespace style_panel;

// ---- the list ----

TStylePanelListBox::TStylePanelListBox(TStylePanel& panel) : QListWidget(&panel), panel_(panel) {
    setObjectName("StyleList");
    setItemDelegate(new TStyleSampleDelegate(panel));
    setUniformItemSizes(true);
    // Scrolling by item makes the scroll bar's value a row number, which is what TopIndex stores
    // and restores.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool TStylePanelListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QListWidgetItem* item = itemAt(help->pos());
        ShowItemHintTip(*this, *help,
                        item ? panel_.StyleHint(item->data(Qt::UserRole).toInt()) : QString());
        // The event ends here even when there is no hint, so the base class does not show a tip of
        // its own.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

// ---- the tree ----

TStylePanelTreeView::TStylePanelTreeView(TStylePanel& panel)
    : TStyleDragTree(kStyleMime, &panel), panel_(panel) {
    setObjectName("StyleTree");
}

int32_t TStylePanelTreeView::StyleOfItem(QTreeWidgetItem* item) const {
    return panel_.StyleOfTreeItem(item);
}

int32_t TStylePanelTreeView::DraggedStyle() const {
    return panel_.DraggedStyle();
}

bool TStylePanelTreeView::StartStyleDrag(int32_t style) {
    return panel_.StartStyleDrag(style);
}

void TStylePanelTreeView::EndStyleDrag() {
    panel_.EndStyleDrag();
}

bool TStylePanelTreeView::DropStyleOn(int32_t target) {
    return panel_.DropStyleOn(target);
}

bool TStylePanelTreeView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        ShowItemHintTip(*this, *help,
                        panel_.StyleHint(panel_.StyleOfTreeItem(itemAt(help->pos()))));
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

// Decides at each move whether the item under the mouse may take the dragged style. Empty space is
// refused here, before the panel is asked.
void TStylePanelTreeView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const int32_t target = panel_.StyleOfTreeItem(item);
    if (item && panel_.CanDropStyleOn(target)) {
        // Marks the drop target. The current item really changes, so while live_ is set
        // TreeSelectionChanged runs too and moves the list's row and the document's highlighted
        // style along.
        setCurrentItem(item);
        event->acceptProposedAction();
    } else
        event->ignore();
}

// ---- the page ----

TStylePanel::TStylePanel(TStylePageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("StylesPage");
    QFont arial("Arial");
    setFont(arial);
    CaptionLabel = new QLabel("Styles:", this);
    QFont bold = CaptionLabel->font();
    bold.setBold(true);
    CaptionLabel->setFont(bold);
    TreeRadio = new QRadioButton("tree", this);
    ListRadio = new QRadioButton("list", this);
    StyleList = new TStylePanelListBox(*this);
    StyleTree = new TStylePanelTreeView(*this);
    DescriptionsBox = new QCheckBox("Popup descriptions", this);

    connect(StyleList, &QListWidget::currentRowChanged, this, [this] { ListSelectionChanged(); });
    connect(StyleTree, &QTreeWidget::currentItemChanged, this, [this] { TreeSelectionChanged(); });
    // A double click in either view sends the apply command to the board through RunCommand;
    // RunStyleCommand does not handle it.
    const auto apply = [this] {
        if (services_.RunCommand) services_.RunCommand(kApplyStyle);
    };
    connect(StyleList, &QListWidget::itemDoubleClicked, this, apply);
    connect(StyleTree, &QTreeWidget::itemDoubleClicked, this, apply);
    // The signal is clicked and not toggled, because Refresh calls setChecked on these buttons and
    // only a click by the user may change the options.
    connect(TreeRadio, &QRadioButton::clicked, this, [this] { ViewKindClicked(false); });
    connect(ListRadio, &QRadioButton::clicked, this, [this] { ViewKindClicked(true); });
    connect(DescriptionsBox, &QCheckBox::clicked, this, [](bool on) {
        int32_t& flags = Options().Internal.InternalFlags;
        flags = on ? flags | kShowDescriptions : flags & ~kShowDescriptions;
    });
}

TStylePanel::~TStylePanel() = default;

// Lays the text out as the one paragraph of the scratch document, paints that page to an image and
// copies the part that has ink into the item. False means that no sample could be made, and
// StyleSample then draws the text with a plain font.
bool TStylePanel::DrawScratchSample(const TDoc& doc, const TStyle& style, const std::string& text,
                                    QPainter& painter, QSize size) {
    constexpr int32_t kTwipsPerPixel = 15;
    // The scratch document is kept from sample to sample and rebuilt only after Refresh has marked
    // it stale, as copying the sheet for each item would be costly.
    if (scratchStale_ || !scratch_) {
        scratchStale_ = false;
        scratch_ = std::make_unique<TDoc>();
        scratch_->InitAsNewDocument();
        if (!scratch_->Styles || !doc.Styles) {
            // Dropping the half-made document makes the next call try again, since the test above
            // also looks for a null scratch_.
            scratch_.reset();
            return false;
        }
        // The copied styles still carry list handles of the source document. The loop below
        // replaces each with the handle of a copy in the scratch document, or with 0 when the
        // source has no such list.
        scratch_->Styles->Assign(*doc.Styles);
        // The lists the styles use, each copied once with its picture bullets.
        std::map<const TAutoList*, TAutoList*> copies;
        for (int32_t i = 0; i < scratch_->Styles->Count(); ++i) {
            TStyle& s = *scratch_->Styles->Get(i);
            if (!s.HasList()) continue;
            // The list is looked up in the source document through the source's own style, because
            // the old handle has a meaning only there. Both sheets have the same order after
            // Assign, so index i names the same style in both.
            const TAutoList* source = ListOfFormat(doc, doc.Styles->Get(i)->ParFormat);
            if (!source) {
                s.ParFormat[paList] = 0;
                continue;
            }
            // Styles that share a list find the copy made for the first of them, so they go on
            // sharing one list in the scratch document.
            TAutoList*& copy = copies[source];
            if (!copy) {
                auto made = std::make_unique<TAutoList>(scratch_.get());
                made->AssignToDoc(*source, *scratch_);
                copy = scratch_->AddList(std::move(made));
            }
            s.ParFormat[paList] = static_cast<int32_t>(copy->Handle());
        }
    }
    TDoc& scratch = *scratch_;
    // The index comes from the style's own format word and is then used in the scratch sheet, so a
    // style must hold its own position in paStyle.
    const int32_t index = style.ParFormat[paStyle];
    const TStyle* own = scratch.Styles->Get(index);
    TPar* p = scratch.GetParagraph(0);
    if (!own || !p || scratch.ParagraphCount() < 1) return false;
    TCharFormat cf = DefaultCharFormat;
    TParFormat resolved = DefaultParFormat;
    own->ResolveFormat(&cf, &resolved, rfListIndents);
    // Half-points: every sample between 4 and 14 points.
    cf[cfSize] = std::clamp(IsSet(cf[cfSize]) ? cf[cfSize] : 24, 8, 28);
    TParFormat pf = DefaultParFormat;
    // Only the indents, tabs and list settings are taken over. Everything else about the
    // paragraph, such as its spacing, stays at the defaults so that it does not push the text
    // about in the small item.
    for (int w : {paFirstIndent, paLeftIndent, paTabs, paList, paListLevel})
        pf[w] = resolved[w];
    pf[paStyle] = index;
    // The same paragraph serves each sample, so the text and formatting of the previous one must
    // go first.
    p->RunBuffer.Clear();
    // The resolved character format goes in front of the text as control records, one for each
    // word that is set; the paragraph mark has to close the buffer.
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (IsSet(cf[w])) AppendControlRecord(p->RunBuffer, static_cast<uint8_t>(w), cf[w]);
    p->RunBuffer.AppendString(text);
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    p->Format = pf;
    // The buffer and format were written directly, so the paragraph is told of the change and its
    // companion rebuilt before the layout below relies on them.
    p->ContentChanged();
    p->RebuildCompanion();
    // One page as wide as the item (less the margins), as high as a few lines.
    const int32_t width = std::max(40, size.width() * 3);
    const int32_t height = std::max(20, size.height() * 3);
    if (const TSection* section = scratch.GetSectionOf(0)) {
        TPageSetup setup = section->PageSetup;
        if (setup[psWidth] != width * kTwipsPerPixel) {
            // At 96 dots per inch a pixel is 1440 / 96 = 15 twips. An item 200 pixels wide gives a
            // page of 600 pixels, stored as 9000 twips.
            setup[psWidth] = width * kTwipsPerPixel;
            setup[psHeight] = height * kTwipsPerPixel;
            for (int32_t margin : {psLeft, psRight, psTop, psBottom})
                setup[margin] = 0;
            // The range covers the whole single paragraph, from its first character to its
            // CharCount.
            const TDocRange all{{0, 0, 0, 0}, {0, p->CharCount(), 0, 0}};
            scratch.ChangePageSettings(setup, all);
        }
    }
    scratch.SetCaret(0, 0);
    scratch.RelayoutAll();
    scratch.PaginateAll();
    if (scratch.Pages.empty()) return false;
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    if (!canvas) return false;
    const QColor background = palette().base().color();
    // The canvas takes its colour as 0x00BBGGRR, so red goes into the lowest byte.
    canvas->FillRect({0, 0, width, height}, static_cast<uint32_t>(background.red()) |
                                                static_cast<uint32_t>(background.green()) << 8 |
                                                static_cast<uint32_t>(background.blue()) << 16);
    scratch.Paint.DirectPaint = true;
    scratch.Pages.front()->Paint(*canvas, 0, 0, nullptr);
    canvas->BeginDirectAccess();
    // The image uses the canvas's own memory and copies nothing, so it may be read only until
    // EndDirectAccess. That is why each way out below calls it after the last use of page.
    const QImage page(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                      canvas->StrideWords() * 4, QImage::Format_RGB32);
    // What was painted: the sample's text (with its list label) starts at its left edge.
    const QRgb plain = background.rgb() & 0xFFFFFF;
    // The box starts inside out, with left at width and right at -1, so the first differing pixel
    // sets all four edges and a page without ink leaves right below left.
    int32_t left = width, right = -1, top = height, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        // Only the lower 24 bits are compared, because the top byte of a 32-bit RGB pixel carries
        // no colour.
        for (int32_t x = 0; x < width; ++x)
            if ((row[x] & 0xFFFFFF) != plain) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < left) {
        canvas->EndDirectAccess();
        return true; // nothing shows (white text): an empty sample
    }
    // Moved left so that the text starts no further right than 80 % of the item; the
    // first line's height at most, vertically centred.
    const int32_t shown = std::min(bottom - top + 1, size.height());
    // Ten pixels are left before the text, and what lies beyond the 80 % mark is taken off. In an
    // item 200 pixels wide the mark is 160: ink starting at 50 is drawn at 60, while ink starting
    // at 220 is moved back by 60 and drawn at 170.
    const int32_t x = 10 - std::max(0, left - size.width() * 8 / 10);
    painter.drawImage(QPoint(x + left, (size.height() - shown) / 2), page,
                      QRect(left, top, std::min(right - left + 1, size.width()), shown));
    canvas->EndDirectAccess();
    return true;
}

TDoc* TStylePanel::ActiveDocument() const {
    return services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
}

TStylesPageDocState* TStylePanel::StateOf(TDoc& doc) {
    // The state is kept by the document's serial, so each open document has its own scroll
    // position when the page returns to it.
    return &states_[doc.Serial];
}

void TStylePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(width(), height());
}

// Places the controls from the top and bottom edges and gives the views what is left. At a scale
// of 1 and a size of 200 by 300, the box starts at 19 and is 260 high, and the check box lies from
// 281 to 298, two pixels above the edge.
void TStylePanel::LayoutControls(int32_t w, int32_t h) {
    const int32_t a = ScaleByUIFont(2);
    auto s = [](int32_t n) { return ScaleByUIFont(n); };
    CaptionLabel->move(a, 0);
    CaptionLabel->adjustSize();
    TreeRadio->setGeometry(w - s(85), 0, s(40), s(17));
    ListRadio->setGeometry(w - s(40), 0, s(35), s(17));
    const QRect box(a, a + TreeRadio->height(), std::max(1, w - 2 * a),
                    std::max(1, h - s(17) - 2 * a - (a + TreeRadio->height())));
    // Both views get the same rectangle, so switching between them only changes which is visible.
    StyleList->setGeometry(box);
    StyleTree->setGeometry(box);
    const bool list = (Options().Internal.InternalFlags & kListView) != 0;
    StyleList->setVisible(list);
    StyleTree->setVisible(!list);
    DescriptionsBox->setGeometry(
        a, box.bottom() + 1 + a,
        DescriptionsBox->fontMetrics().horizontalAdvance(DescriptionsBox->text()) + 2 * s(17),
        s(17));
}

void TStylePanel::ViewKindClicked(bool list) {
    int32_t& flags = Options().Internal.InternalFlags;
    flags = list ? flags | kListView : flags & ~kListView;
    LayoutControls(width(), height());
}

int32_t TStylePanel::VisibleRows() const {
    // Counts whole rows: a viewport of 350 pixels with rows of 34 holds 10. The inner limit keeps
    // the divisor above zero and the outer one reports at least one row.
    return std::max(1, StyleList->viewport()->height() / std::max(1, ScaleByUIFont(34)));
}

// Compares the document with what the page last showed and touches the widgets only as far as
// needed. It must be called after whatever changes the styles or the selection, since the page
// does not watch the document.
void TStylePanel::Refresh() {
    TDoc* doc = ActiveDocument();
    // While this is off, the two selection handlers return at once, so changes made here are not
    // taken for the user's choice. Each way out of the method must switch it on again.
    live_ = false;
    if (!doc || !doc->Styles) {
        // The views are cleared only when they still show something, so repeated refreshes without
        // a document cost next to nothing.
        if (shown_.DocumentSerial != -1 || StyleList->count() > 0) {
            QSignalBlocker a(StyleList), b(StyleTree);
            StyleList->clear();
            StyleTree->clear();
            treeItems_.clear();
            tree_.clear();
            samples_.clear();
        }
        shown_ = TStylesPageShown{};
        live_ = true;
        return;
    }
    TStylesPageDocState& state = *StateOf(*doc);
    TStylesPageInput input;
    input.Document = doc;
    input.VisibleRows = VisibleRows();
    const int32_t word = doc->SelectionParFormat[paStyle];
    // A selection of mixed styles has no single style word, and the end of a table row has no
    // paragraph style to show, so both are passed on as -1.
    input.SelectionStyle = word == UNDEFINED_VALUE || doc->IsAtTableRowEnd() ? -1 : word;
    const TStylesPageDecision d = DecideStylesPageRefresh(shown_, state, input);
    if (d.Update) {
        QSignalBlocker a(StyleList), b(StyleTree);
        StyleList->setUpdatesEnabled(false);
        StyleTree->setUpdatesEnabled(false);
        if (d.Rebuild) {
            // A changed sheet can alter the look of any style, so the cached samples go and the
            // scratch document is copied afresh when the next sample is drawn.
            samples_.clear();
            scratchStale_ = true;
            StyleList->clear();
            for (const TStyleName& n : shown_.Names) {
                auto* item = new QListWidgetItem(QString::fromStdString(n.Name), StyleList);
                item->setData(Qt::UserRole, n.Style);
            }
            StyleTree->clear();
            tree_ = BuildStyleTree(*doc->Styles, shown_.Names);
            treeItems_.assign(tree_.size(), nullptr);
            // A child is created under treeItems_[Parent], so tree_ must list each parent before
            // its children. The two vectors stay parallel, which TreeItemOf relies on.
            for (size_t i = 0; i < tree_.size(); ++i) {
                const TStyleTreeNode& n = tree_[i];
                QTreeWidgetItem* item =
                    n.Parent < 0 ? new QTreeWidgetItem(StyleTree)
                                 : new QTreeWidgetItem(treeItems_[static_cast<size_t>(n.Parent)]);
                item->setText(0, QString::fromStdString(n.Text));
                item->setData(0, Qt::UserRole, n.Style);
                treeItems_[i] = item;
            }
            StyleTree->expandAll();
        }
        StyleList->setCurrentRow(d.Row);
        if (d.Row < 0) StyleList->clearSelection();
        // Set after the current row, because making a row current may scroll the list to it and
        // would undo the stored position.
        StyleList->verticalScrollBar()->setValue(state.TopIndex);
        QTreeWidgetItem* node = TreeItemOf(d.Highlighted);
        StyleTree->setCurrentItem(node);
        if (!node) StyleTree->clearSelection();
        StyleList->setUpdatesEnabled(true);
        StyleTree->setUpdatesEnabled(true);
    }
    const bool list = (Options().Internal.InternalFlags & kListView) != 0;
    ListRadio->setChecked(list);
    TreeRadio->setChecked(!list);
    if (StyleList->isVisible() != list || StyleTree->isVisible() == list) {
        StyleList->setVisible(list);
        StyleTree->setVisible(!list);
    }
    DescriptionsBox->setChecked((Options().Internal.InternalFlags & kShowDescriptions) != 0);
    live_ = true;
}

int32_t TStylePanel::StyleOfTreeItem(QTreeWidgetItem* item) const {
    // No item gives -1, the value the panel uses for no style, so callers can pass the result of
    // itemAt without a test.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem* TStylePanel::TreeItemOf(int32_t style) const {
    const int32_t node = FindStyleNode(tree_, style);
    return node >= 0 ? treeItems_[static_cast<size_t>(node)] : nullptr;
}

// Carries a choice in the list over to the document, the tree and the record in shown_, then asks
// the board to update its commands.
void TStylePanel::ListSelectionChanged() {
    if (!live_) return;
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    QListWidgetItem* item = StyleList->currentItem();
    const int32_t style = item ? item->data(Qt::UserRole).toInt() : -1;
    TStylesPageDocState& state = *StateOf(*doc);
    doc->PanelItems.Style = style;
    state.TopIndex = StyleList->verticalScrollBar()->value();
    {
        // Without the blocker the tree would report its new current item and TreeSelectionChanged
        // would run for the same choice.
        QSignalBlocker b(StyleTree);
        StyleTree->setCurrentItem(TreeItemOf(style));
    }
    // shown_ is brought in line with the widgets, so that the next Refresh does not see the user's
    // own choice as a difference to correct.
    shown_.SelectedRow = StyleList->currentRow();
    shown_.TreeStyle = style;
    shown_.TopIndex = state.TopIndex;
    if (services_.RequestUpdate) services_.RequestUpdate();
}

void TStylePanel::TreeSelectionChanged() {
    if (!live_) return;
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    const int32_t style = StyleOfTreeItem(StyleTree->currentItem());
    doc->PanelItems.Style = style;
    // The row is found by style number, as the list's order need not be that of the sheet. A style
    // that has no row leaves -1, and the list then loses its selection.
    int32_t row = -1;
    for (size_t r = 0; r < shown_.Names.size(); ++r)
        if (shown_.Names[r].Style == style) row = static_cast<int32_t>(r);
    {
        QSignalBlocker b(StyleList);
        StyleList->setCurrentRow(row);
        if (row < 0) StyleList->clearSelection();
    }
    shown_.SelectedRow = row;
    shown_.TreeStyle = style;
    if (services_.RequestUpdate) services_.RequestUpdate();
}

// Reads the list even while the tree is on view, because the handlers and Refresh keep its row on
// the same style.
int32_t TStylePanel::HighlightedStyle() {
    TDoc* doc = ActiveDocument();
    // The rows belong to the document of the last refresh; their numbers mean nothing in another
    // one.
    if (!doc || !doc->Styles || shown_.DocumentSerial != doc->Serial) return -1;
    QListWidgetItem* item = StyleList->currentItem();
    if (!item || !item->isSelected()) return -1;
    const int32_t style = item->data(Qt::UserRole).toInt();
    // The sheet may have become shorter since the list was filled, so a number past its end counts
    // as no style.
    return style < doc->Styles->Count() ? style : -1;
}

QString TStylePanel::StyleHint(int32_t style) {
    if ((Options().Internal.InternalFlags & kShowDescriptions) == 0) return {};
    TDoc* doc = ActiveDocument();
    const TStyle* s = doc && doc->Styles ? doc->Styles->Get(style) : nullptr;
    if (!s) return {};
    return QString::fromStdString(s->DisplayName + "\n" + s->GetDescription(true));
}

// Returns the cached sample when it has the wanted size and draws it otherwise. The reference
// points into samples_, which Refresh clears, so it is meant for immediate use.
const QPixmap& TStylePanel::StyleSample(int32_t style, QSize size, qreal scale) {
    auto found = samples_.find(style);
    if (found != samples_.end() && found->second.deviceIndependentSize().toSize() == size)
        return found->second;
    ++sampleDraws_;
    // The pixmap is made in device pixels: 200 by 30 at a scale of 1.5 becomes 300 by 45. With its
    // ratio set, the painter still works in the item's own units. The minimum of 1 avoids a null
    // pixmap, which cannot be painted on.
    QPixmap pixmap(std::max(1, static_cast<int>(size.width() * scale)),
                   std::max(1, static_cast<int>(size.height() * scale)));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(palette().base().color());
    TDoc* doc = ActiveDocument();
    const TStyle* s = doc && doc->Styles && shown_.DocumentSerial == doc->Serial
                          ? doc->Styles->Get(style)
                          : nullptr;
    QPainter painter(&pixmap);
    std::string text = s ? s->DisplayName : std::string();
    if (s && s->HotKey != 0) text += " (" + HotKeyCodeToText(s->HotKey) + ")";
    // Drawn with the screen's fonts only when the scratch document cannot lay it out.
    if (s && !DrawScratchSample(*doc, *s, text, painter, size)) {
        TCharFormat cf = DefaultCharFormat;
        TParFormat pf = DefaultParFormat;
        s->ResolveFormat(&cf, &pf, rfListIndents);
        QFont font;
        const TFontManager* fonts = FontManager();
        const TRegFont* reg = fonts ? fonts->GetRegFont(cf[cfFont]) : nullptr;
        if (reg) font.setFamily(QString::fromStdString(reg->GetName()));
        // Half-points, kept between 4 and 14 points so that every sample is readable.
        const int32_t halfPoints = IsSet(cf[cfSize]) ? std::clamp(cf[cfSize], 8, 28) : 24;
        font.setPointSizeF(halfPoints / 2.0);
        // IsSet comes first because an undefined word is not zero and would otherwise switch the
        // attribute on.
        font.setBold(IsSet(cf[cfBold]) && cf[cfBold] != 0);
        font.setItalic(IsSet(cf[cfItalic]) && cf[cfItalic] != 0);
        font.setUnderline(IsSet(cf[cfUnderline]) && cf[cfUnderline] != 0);
        font.setStrikeOut(IsSet(cf[cfStrike]) && cf[cfStrike] != 0);
        painter.setFont(font);
        painter.setPen(SampleColor(cf[cfColor]));
        // Twips to pixels at 96 dots per inch; a long or deep indent is shifted left so the
        // text starts no further right than 80 % of the item.
        const int32_t indent = std::max(0, (IsSet(pf[paLeftIndent]) ? pf[paLeftIndent] : 0) +
                                               (IsSet(pf[paFirstIndent]) ? pf[paFirstIndent] : 0)) /
                               15;
        const int32_t start = 10 + indent;
        // With an item 200 pixels wide, an indent of 720 twips is 48 pixels and the text starts at
        // 58. An indent of 3000 twips would start it at 210, so it is pulled back to 160.
        const int32_t x = start - std::max(0, start - size.width() * 8 / 10);
        const QFontMetrics metrics(font);
        // drawText wants the baseline and not the top of the text, hence the ascent added to the
        // centred top.
        const int32_t y = (size.height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(x, y, QString::fromStdString(text));
    }
    painter.end();
    return samples_[style] = pixmap;
}

// ---- commands ----

void TStylePanel::RunRequest(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request,
                             int32_t highlight) {
    // The request has to run first: Refresh then reads the changed sheet together with the
    // highlight stored just before it.
    RunStyleListRequest(doc, std::move(request));
    doc.PanelItems.Style = highlight;
    Refresh();
    if (services_.RequestUpdate) services_.RequestUpdate();
}

void TStylePanel::RunStyleCommand(int32_t command) {
    TDoc* doc = ActiveDocument();
    if (!doc || !doc->Styles) return;
    if (command == kImportStyles) {
        std::unique_ptr<TFormatStyleListInfo> request = NewStyleListRequest(*doc);
        // The highlighted style is read while the arguments are evaluated, so it is the one from
        // before the import. When the service returns false the request is dropped and the
        // document stays as it was.
        if (PanelServices().ImportPageStyles(*doc, *request))
            RunRequest(*doc, std::move(request), HighlightedStyle());
        return;
    }
    if (command != kNewStyle && command != kModifyStyle) return;
    // A new style has no position yet and passes -1; modifying needs a highlighted style and stops
    // without one.
    const int32_t position = command == kNewStyle ? -1 : HighlightedStyle();
    if (command == kModifyStyle && position < 0) return;
    const int32_t edited =
        EditStyleInDocument(*doc, position, [](TStyle& style, TStyleList& sheet, bool isNew) {
            return PanelServices().EditPageStyle(style, sheet, isNew ? 1 : 0);
        });
    // Called for a cancelled edit as well, with false, so it must stay above the early return.
    PanelServices().FinishPageStyleEdit(edited >= 0);
    if (edited < 0) return;
    doc->PanelItems.Style = edited;
    Refresh();
    if (services_.RequestUpdate) services_.RequestUpdate();
}

void TStylePanel::DeleteSelectedStyle() {
    TDoc* doc = ActiveDocument();
    int32_t position = HighlightedStyle();
    if (!doc || position < 0) return;
    std::unique_ptr<TFormatStyleListInfo> request = NewStyleListRequest(*doc);
    // The deletion is made in the request only. If it is refused the request is thrown away and
    // the document is not touched.
    if (!DeleteStyleFromRequest(*request, position, false)) return;
    RunRequest(*doc, std::move(request), position);
}

int32_t TStylePanel::SelectStyleParagraphs(bool countOnly) {
    TDoc* doc = ActiveDocument();
    const int32_t style = HighlightedStyle();
    if (!doc || style < 0) return 0;
    // The count is reused while document, style and change counter are all the same. A real
    // selection does not take this way, as it needs the ranges and not just their number.
    if (countOnly && count_.Serial == doc->Serial && count_.Style == style &&
        count_.Counter == doc->ChangeCounter)
        return count_.Count;
    const std::vector<TDocRange> ranges = StyleParagraphRanges(*doc, style);
    count_ = {doc->Serial, style, doc->ChangeCounter, static_cast<int32_t>(ranges.size())};
    // With no matching paragraph the present selection and caret are left alone.
    if (countOnly || ranges.empty()) return count_.Count;
    TCompoundFragment& selection = *doc->Selection;
    selection.SetCount(static_cast<int32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        selection.GetItem(static_cast<int32_t>(i)) = ranges[i];
    selection.Normalize();
    doc->UpdateSelectionFormat();
    // The caret goes to the start of the first range, and the anchor is set to the same place once
    // the caret has been located.
    doc->Caret = doc->ClampPosition(ranges.front().Start);
    doc->LocatePosition(doc->Caret, false);
    doc->SelectionAnchor = doc->Caret;
    // The flag is meant for this one scroll, so the push and the pop must stay paired around it.
    doc->PushFlagOn(flStoreScrollOnly);
    doc->ScrollToCaret(1);
    doc->PopFlag();
    doc->Repaint();
    if (services_.FocusDocument) services_.FocusDocument();
    return count_.Count;
}

// ---- drag and drop ----

bool TStylePanel::StartStyleDrag(int32_t style) {
    TDoc* doc = ActiveDocument();
    // Style 0 is refused here as well as in the tree, and so is a number the sheet does not have.
    if (!doc || !doc->Styles || style <= 0 || !doc->Styles->Get(style)) return false;
    dragged_ = style;
    // Emptied first, so that nothing from an earlier drag stays among the styles derived from this
    // one.
    draggedDescendants_.clear();
    doc->Styles->GetDerivedStyles(style, draggedDescendants_, true);
    return true;
}

bool TStylePanel::CanDropStyleOn(int32_t target) const {
    TDoc* doc = ActiveDocument();
    return doc && doc->Styles && dragged_ >= 0 && CanRebaseStyle(*doc->Styles, dragged_, target);
}

bool TStylePanel::DropStyleOn(int32_t target) {
    TDoc* doc = ActiveDocument();
    const int32_t dragged = dragged_;
    // Reset before any test, so a refused drop also ends the drag and a second drop finds nothing
    // to move. The local copy serves the rest of the method.
    dragged_ = -1;
    if (!doc || dragged < 0) return false;
    std::unique_ptr<TFormatStyleListInfo> request = NewStyleListRequest(*doc);
    // A target the rules do not allow is refused before the document changes, and the tree then
    // ignores the drop event.
    if (!RebaseStyleInRequest(*request, dragged, target)) return false;
    RunRequest(*doc, std::move(request), dragged);
    return true;
}

TStylePanel* CreateStylesPage(QWidget* parent, TStylePageServices services) {
    auto* page = new TStylePanel(std::move(services), parent);
    // The first refresh fills the page, as the constructor only builds the controls. The page
    // belongs to its Qt parent, which deletes it.
    page->Refresh();
    return page;
}

void RefreshStylesPage(TStylePanel& page) {
    page.Refresh();
}

} // namespace vel
