/*
 * Shows the headings of the active document as a scrollable tree and turns mouse actions and
 * command numbers into caret moves, selection, collapsing and heading edits. Refresh rebuilds the
 * item list kept for the document's Serial and finds the caret's heading; ArrangeAround then lays
 * the items out into arrangement_. Painting and hit testing share that arrangement: a row is a
 * position in arrangement_.Rows, and the value stored there is an index into the list's Items.
 * Edits go to the document first, and Refresh then reads the result back.
 */
#include "docwindow/gui/DocMapControl.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// Indexed by the DocMap_FntSize option, largest size first. ArrangeAround and SetFontSize both cap
// the index at 4, so a change in the number of entries must be matched there.
constexpr int32_t kMapFontPoints[5] = {16, 14, 11, 9, 8};
constexpr int32_t kLeaveHeaderFooter = 7200;

QString MapText(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Sizes are designed for 96 dpi and scaled once here. At 144 dpi the scale is 1.5, giving an
// indent of 33, a box of 13, a left margin of 10 and a top margin of 7.
TDocMap::TDocMap(TDocMapServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), vbar_(new QScrollBar(Qt::Vertical, this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)) {
    setObjectName("DocumentMap");
    setMouseTracking(true);
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    vbar_->hide();
    hbar_->hide();
    const double scale = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
    indent_ = static_cast<int32_t>(22 * scale);
    // The low bit forces an odd size, which leaves a true middle pixel for the strokes of the plus
    // and minus signs. At 192 dpi, 18 becomes 19.
    box_ = static_cast<int32_t>(9 * scale) | 1;
    leftMargin_ = static_cast<int32_t>(7 * scale);
    topMargin_ = static_cast<int32_t>(5 * scale);
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateScrollBars changes ranges and values itself, which emits this signal too. Without
        // the flag those changes would be stored as if the user had scrolled.
        if (updatingBars_) return;
        if (TDocMapList* list = Items()) SetTopIndex(*list, value);
        arrangement_.TopIndex = value;
        update();
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (updatingBars_) return;
        if (TDocMapList* list = Items()) SetHorzPos(*list, value);
        update();
    });
}

// Returns the document only while it is still the active one. The check compares pointers and does
// not dereference doc_, so it works before Refresh has noticed a switch. Without an ActiveDocument
// callback doc_ is returned as it is.
TDoc* TDocMap::Shown() const {
    if (!doc_ || !services_.ActiveDocument) return doc_;
    return services_.ActiveDocument() == doc_ ? doc_ : nullptr;
}

// Null when no document is shown, so callers test it before using arrangement_ to index Items.
// Keying by Serial gives every document its own list, along with the scroll position stored in it.
TDocMapList* TDocMap::Items() {
    TDoc* doc = Shown();
    return doc ? &lists_[doc->Serial] : nullptr;
}

// Highest zero-based Level that may appear, not a count: 0 leaves only the top level, 2 admits
// Levels 0, 1 and 2.
int32_t TDocMap::ShownLevels() const {
    return std::clamp(Options().View.DocMap_Lvls, 0, 8);
}

// Left edge of a heading's text in widget coordinates. At 96 dpi level 0 starts at 22 + 7 - 11 =
// 18 and level 1 at 40; the box of 9 pixels plus a gap of 2 then begins exactly at the left
// margin, 7. A hidden bar may still hold an old value, so it counts as no scroll.
int32_t TDocMap::TextX(int32_t level) const {
    const int32_t scroll = hbar_->isVisible() ? hbar_->value() : 0;
    return (level + 1) * indent_ + leftMargin_ - indent_ / 2 - scroll;
}

int32_t TDocMap::TextWidth(const TDocMapItem& item) const {
    return fontMetrics().horizontalAdvance(MapText(item.Text));
}

// A heading's children follow it directly, so looking at the next item is enough. A deeper item
// beyond ShownLevels does not count: with a limit of 1, a Level 1 heading followed by Level 2 gets
// no box. The item passed in must be a valid index.
bool TDocMap::HasChildren(int32_t item) const {
    const TDoc* doc = Shown();
    const TDocMapList& list = const_cast<TDocMap*>(this)->lists_[doc ? doc->Serial : -1];
    const int32_t next = item + 1;
    return next < static_cast<int32_t>(list.Items.size()) &&
           list.Items[next].Level > list.Items[item].Level &&
           list.Items[next].Level <= ShownLevels();
}

// Takes a row, not an item index. An invalid row gives an empty rectangle, so the -1 from RowAt
// can be passed straight in. The 4 extra pixels are padding, 2 of them before the text.
QRect TDocMap::RowTextRect(int32_t row) const {
    const TDoc* doc = Shown();
    if (!doc || row < 0 || row >= static_cast<int32_t>(arrangement_.Rows.size())) return {};
    const TDocMapList& list = const_cast<TDocMap*>(this)->lists_[doc->Serial];
    const TDocMapItem& item = list.Items[arrangement_.Rows[row]];
    // While a level drag runs, the dragged headings are placed at their future level, which
    // previews the result without touching the items.
    const int32_t level =
        drag_ == TDrag::Level && std::find(dragged_.begin(), dragged_.end(),
                                           arrangement_.Rows[row]) != dragged_.end()
            ? item.Level + levelDelta_
            : item.Level;
    const int32_t y = (row - arrangement_.TopIndex) * rowHeight_ + topMargin_;
    return QRect(TextX(level), y, TextWidth(item) + 4, rowHeight_);
}

// Uses only the height of the point; callers test x themselves. With a top margin of 5, rows of 16
// and TopIndex 3, y = 40 gives 35 / 16 = 2, so row 5. The margin is rejected first because integer
// division would round small negative values to 0 and hit the top row.
int32_t TDocMap::RowAt(const QPoint& at) const {
    if (at.y() < topMargin_) return -1;
    const int32_t row = (at.y() - topMargin_) / rowHeight_ + arrangement_.TopIndex;
    return row < static_cast<int32_t>(arrangement_.Rows.size()) ? row : -1;
}

// Rebuilds the rows around an item; -1 means no item. The font must be set first, since row
// height, page size and bar widths are all measured from it.
void TDocMap::ArrangeAround(int32_t item, bool fromRefresh) {
    QFont f = font();
    f.setPointSize(kMapFontPoints[std::min<int32_t>(4, Options().View.DocMap_FntSize)]);
    setFont(f);
    // A row is never lower than the box plus 2 pixels, so boxes of neighbouring rows don't touch
    // in the small fonts.
    rowHeight_ = std::max(box_ + 2, fontMetrics().height());
    // Remembered so that Refresh can tell whether the caret has moved to another heading since the
    // last arrangement.
    requested_ = item;
    TDocMapList* list = Items();
    if (!list) {
        arrangement_ = {};
        UpdateScrollBars();
        update();
        return;
    }
    const int32_t page = std::max(1, (height() - 2 * topMargin_) / rowHeight_);
    arrangement_ = ArrangeItems(*list, item, ShownLevels(), page, fromRefresh);
    UpdateScrollBars();
    update();
}

// Decides which bars are needed, places them and restores their positions, with updatingBars_ set
// throughout so that the handlers from the constructor stay quiet.
void TDocMap::UpdateScrollBars() {
    updatingBars_ = true;
    const int32_t w = width(), h = height();
    const int32_t v = vbar_->sizeHint().width(), s = hbar_->sizeHint().height();
    int32_t content = 0;
    TDocMapList* list = Items();
    for (int32_t row : arrangement_.Rows) {
        const TDocMapItem& item = list->Items[row];
        // Same offsets as TextX without margin and scroll. At 96 dpi a Level 1 text of 100 pixels
        // needs 100 + 44 - 11 + 4 = 137, and 146 once the margin and 2 more pixels are added
        // below.
        content = std::max(content, TextWidth(item) + (item.Level + 1) * indent_ - indent_ / 2 + 4);
    }
    // Without rows, "<No heading in document>" wraps to the map's width: only a word wider
    // than the map needs the bar.
    if (arrangement_.Rows.empty())
        for (const QString& word : MapText(kNoHeadingText).split(' '))
            content = std::max(content, fontMetrics().horizontalAdvance(word) + indent_ / 2 + 4);
    content += leftMargin_ + 2;
    const int32_t rows = static_cast<int32_t>(arrangement_.Rows.size());
    bool horizontal = w < content;
    int32_t area = h - (horizontal ? s : 0) - 2 * topMargin_;
    const bool vertical = area < rows * rowHeight_;
    // Each bar takes room from the other. With a width of 150, content of 146 and a vertical bar
    // of 16, everything fits until the vertical bar appears and leaves 134, so the horizontal bar
    // is needed as well. One pass is enough, because the vertical bar is already on by then.
    if (vertical && !horizontal && w - v < content) {
        horizontal = true;
        area -= s;
    }
    const int32_t page = std::max(1, area / std::max(1, rowHeight_));
    if (horizontal) {
        if (!hbar_->isVisible()) hbar_->setValue(0);
        hbar_->setGeometry(2, h - s - 2, w - (vertical ? v : 0) - 4, s);
        hbar_->setRange(0, std::max(0, content - (w - (vertical ? v : 0))));
        hbar_->setPageStep(w - (vertical ? v : 0));
        hbar_->setSingleStep(indent_);
        // Must follow setRange, as a scroll bar clamps its value to the current range.
        if (list) hbar_->setValue(HorzPos(*list));
        hbar_->show();
    } else {
        hbar_->hide();
    }
    if (vertical) {
        vbar_->setGeometry(w - v - 2, 2, v, h - (horizontal ? s : 0) - 4);
        // The value is the top row, so the last page ends at the last row: 20 rows with a page of
        // 8 scroll to 12 at most.
        vbar_->setRange(0, std::max(0, rows - page));
        vbar_->setPageStep(page);
        vbar_->setValue(arrangement_.TopIndex);
        vbar_->show();
    } else {
        vbar_->hide();
    }
    updatingBars_ = false;
}

// Brings the map in line with the active document and its caret. It rearranges only when something
// relevant changed, so a position the user scrolled to survives repeated calls.
void TDocMap::Refresh() {
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    const bool switched = doc != doc_;
    doc_ = doc;
    if (!doc) {
        // Clears the rows once, on the change to no document; later calls have nothing left to do.
        if (switched) ArrangeAround(-1, true);
        return;
    }
    // A temporary highlight (the map's own preview among them) keeps the rows as they are.
    if (!switched && doc->TempHighlight.State != 0) return;
    TDocMapList& list = lists_[doc->Serial];
    const bool changed = BuildDocMapItems(*doc, list);
    const int32_t paragraph = DocMapReferenceParagraph(*doc);
    const int32_t mark = FindHeadingAt(list, paragraph, ShownLevels());
    // A drag keeps its rows until it ends; otherwise the rows follow the caret's heading.
    if (drag_ != TDrag::None && !switched && !changed) return;
    // Compares with the item last asked for. ClickAt arranges around the clicked heading before it
    // moves the caret, so a Refresh that finds that heading at the caret leaves the rows alone.
    if (switched || changed || mark != requested_) ArrangeAround(mark, true);
}

// ---- painting ----

QRect TDocMap::NoHeadingRect() const {
    // Starts 2 pixels in, like the text of a heading row. The room is as high as the widget so
    // that the message can wrap onto several lines; boundingRect then returns the space it really
    // takes.
    const int32_t x = TextX(0) + 2;
    const int32_t right = width() - 2 - (vbar_->isVisible() ? vbar_->width() : 0);
    const QRect room(x, topMargin_ + std::max(0, (rowHeight_ - fontMetrics().height()) / 2),
                     std::max(1, right - x), std::max(1, height()));
    return fontMetrics().boundingRect(room, kNoHeadingFlags, MapText(kNoHeadingText));
}

void TDocMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Base);
    painter.fillRect(rect(), background);
    TDocMapList* list = Items();
    const QRect area = rect().adjusted(2, 2, -2 - (vbar_->isVisible() ? vbar_->width() : 0),
                                       -2 - (hbar_->isVisible() ? hbar_->height() : 0));
    painter.setClipRect(area);
    if (!list || list->Items.empty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(NoHeadingRect(), kNoHeadingFlags, MapText(kNoHeadingText));
        return;
    }
    // With nothing selected, the marked heading is highlighted instead, so a plain click that
    // clears the selection still leaves a highlighted row.
    const bool anySelected = SelectedCount(*list) > 0;
    const int32_t rows = static_cast<int32_t>(arrangement_.Rows.size());
    for (int32_t row = arrangement_.TopIndex; row < rows; ++row) {
        const QRect text = RowTextRect(row);
        if (text.top() > area.bottom()) break;
        const int32_t index = arrangement_.Rows[row];
        const TDocMapItem& item = list->Items[index];
        if (HasChildren(index)) {
            const QRect box(text.left() - box_ - 2, text.top() + (rowHeight_ - box_) / 2, box_,
                            box_);
            painter.fillRect(box, background);
            painter.setPen(Qt::black);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            // With a box of 9 the middle is 4 and the strokes run from 2 to 6, even on both sides.
            // The horizontal stroke makes a minus, and the vertical one below turns it into a plus
            // for a collapsed heading.
            const int32_t mid = box_ / 2;
            painter.drawLine(box.left() + 2, box.top() + mid, box.left() + box_ - 3,
                             box.top() + mid);
            if (IsCollapsed(item))
                painter.drawLine(box.left() + mid, box.top() + 2, box.left() + mid,
                                 box.top() + box_ - 3);
        }
        const bool highlighted = IsSelected(item) || (!anySelected && index == arrangement_.Mark);
        painter.fillRect(text, highlighted ? palette().color(QPalette::Highlight) : background);
        painter.setPen(highlighted ? palette().color(QPalette::HighlightedText) : Qt::black);
        painter.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         MapText(item.Text));
        if (index == arrangement_.Mark) {
            QPen dotted(Qt::DotLine);
            painter.setPen(dotted);
            painter.drawRect(text.adjusted(0, 0, -1, -1));
        }
    }
    if (drag_ == TDrag::Move && dropRow_ >= 0) {
        // The line is 2 pixels high and straddles the border above dropRow_. When dropRow_ equals
        // the number of rows, it lies below the last one.
        const int32_t y = (dropRow_ - arrangement_.TopIndex) * rowHeight_ + topMargin_ - 1;
        // Combining white by exclusive or inverts what is underneath, so the line shows on plain
        // and highlighted rows alike.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(area.left(), y, area.width(), 2), Qt::white);
    }
}

void TDocMap::resizeEvent(QResizeEvent*) {
    // The page size follows the height, so the rows are arranged again; without headings only the
    // bars depend on the size.
    if (TDocMapList* list = Items(); list && !list->Items.empty())
        ArrangeAround(CurrentItem(*list), false);
    else
        UpdateScrollBars();
}

// ---- the mouse ----

void TDocMap::ClickAt(const QPoint& at, bool toggleOnly, Qt::KeyboardModifiers modifiers) {
    // Handles a click on a heading's text or on its box. toggleOnly comes from a double click: on
    // the text it flips the collapse state and leaves selection and caret alone.
    TDocMapList* list = Items();
    if (!doc_ || !list) return;
    doc_->AcceptTemporaryHighlight(false);
    const int32_t row = RowAt(at);
    if (row < 0) return;
    const int32_t index = arrangement_.Rows[row];
    TDocMapItem& item = list->Items[index];
    const QRect text = RowTextRect(row);
    if (at.x() >= text.left() && at.x() <= text.right()) {
        if (toggleOnly) {
            if (HasChildren(index)) SetCollapsed(item, !IsCollapsed(item));
            ArrangeAround(index, false);
            return;
        }
        if (modifiers & Qt::ControlModifier) {
            SetSelected(item, !IsSelected(item));
        } else if (modifiers & Qt::ShiftModifier) {
            // The range runs from the marked row to the clicked one, so a mark at row 2 and a
            // click on row 5 select rows 2 to 5. Items without a row in between are not selected.
            // If the mark itself has no row, only the clicked heading is selected.
            const auto markRow =
                std::find(arrangement_.Rows.begin(), arrangement_.Rows.end(), arrangement_.Mark);
            const int32_t from = markRow == arrangement_.Rows.end()
                                     ? row
                                     : static_cast<int32_t>(markRow - arrangement_.Rows.begin());
            ClearSelection(*list);
            for (int32_t r = std::min(from, row); r <= std::max(from, row); ++r)
                SetSelected(list->Items[arrangement_.Rows[r]], true);
        } else {
            ClearSelection(*list);
        }
        ArrangeAround(index, false);
        TDocRange headerFooter;
        // An edited header or footer is left before the caret is put into the heading.
        if (doc_->GetEditedHeaderFooterRange(headerFooter) && services_.RunCommand)
            services_.RunCommand(kLeaveHeaderFooter);
        // The flag covers only SetCaret. It is popped before ScrollToCaret, which therefore runs
        // without it.
        doc_->PushFlagOn(flKeepView);
        doc_->SetCaret(item.Paragraph, 0, 0, 4);
        doc_->PopFlag();
        doc_->ScrollToCaret(1);
        Changed();
        return;
    }
    // The box covers the pixels from text.left() - box_ - 2 up to, but not including, text.left()
    // - 2. A double click is excluded because its first press has already toggled the box.
    if (!toggleOnly && at.x() >= text.left() - box_ - 2 && at.x() < text.left() - 2 &&
        HasChildren(index)) {
        SetCollapsed(item, !IsCollapsed(item));
        ArrangeAround(arrangement_.Mark, false);
        // If the only selected heading has just lost its row, the selection is dropped, so
        // commands don't act on something the user can't see. A selection of several headings is
        // kept.
        if (IsCollapsed(item) && SelectedCount(*list) == 1) {
            const auto shown = std::find_if(arrangement_.Rows.begin(), arrangement_.Rows.end(),
                                            [&](int32_t r) { return IsSelected(list->Items[r]); });
            if (shown == arrangement_.Rows.end()) {
                ClearSelection(*list);
                ArrangeAround(arrangement_.Mark, false);
            }
        }
        Changed();
    }
}

void TDocMap::Changed() {
    update();
    if (services_.RequestUpdate) services_.RequestUpdate();
}

void TDocMap::EndHover() {
    // Goes through Shown, so only the active document's highlight is ended.
    if (TDoc* doc = Shown(); doc && doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

void TDocMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        CancelDrag();
        if (services_.ShowMenu) services_.ShowMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    press_ = event->position().toPoint();
    const int32_t row = RowAt(press_);
    pressedRow_ = -1;
    drag_ = TDrag::None;
    // A press on text may become a drag, so the click waits for the release. A press elsewhere,
    // such as on a box, acts at once.
    if (row >= 0 && RowTextRect(row).contains(press_)) {
        pressedRow_ = row;
        drag_ = TDrag::Pressed;
    } else {
        ClickAt(press_, false, event->modifiers());
    }
}

void TDocMap::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TDocMapList* list = Items();
    if (!doc_ || !list) return;
    // Without a pressed heading, movement only drives the cursor and the hover preview; the code
    // after this block belongs to dragging.
    if (drag_ == TDrag::None) {
        const int32_t row = RowAt(at);
        const QRect text = RowTextRect(row);
        if (row < 0 || !text.contains(at)) {
            EndHover();
            unsetCursor();
            return;
        }
        setCursor(Qt::PointingHandCursor);
        const bool previews = services_.HoverPreviews && services_.HoverPreviews();
        if (!previews || QApplication::mouseButtons() != Qt::NoButton) return;
        const int32_t paragraph = list->Items[arrangement_.Rows[row]].Paragraph;
        const TPar* par = doc_->GetParagraph(paragraph);
        if (!par) return;
        // The caret is already in this heading, so a preview would add nothing.
        if (doc_->Caret.Par == paragraph) {
            EndHover();
            return;
        }
        TDocRange range{};
        range.Start = {paragraph, 0, 0, 0};
        range.End = {paragraph, par->CharCount(), 0, 0};
        const TCompoundFragment& shown = doc_->TempHighlight.Request;
        // The same heading is already being previewed; without this check every small movement
        // would start the highlight again.
        if (doc_->TempHighlight.State != 0 && shown.GetCount() > 0 &&
            shown.GetItem(0).Start.Par == paragraph)
            return;
        doc_->StartTemporaryHighlight(nullptr, range, false);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint travel = at - press_;
    if (drag_ == TDrag::Pressed) {
        // Movement of one pixel is treated as an unsteady hand, and the press can still end as a
        // click.
        if (std::max(std::abs(travel.x()), std::abs(travel.y())) <= 1) return;
        const int32_t item = arrangement_.Rows[pressedRow_];
        if (!IsSelected(list->Items[item])) ClickAt(press_, false, event->modifiers());
        // The direction picks the kind of drag. Travel of (6, 3) changes levels, while (6, 5)
        // moves headings, because 5 pixels vertically win whenever there are at least two rows.
        // Until a limit is passed the state stays Pressed. A level drag also needs more than the
        // top level shown.
        if (std::abs(travel.y()) < 5 || arrangement_.Rows.size() < 2) {
            if (std::abs(travel.x()) <= 4 || ShownLevels() == 0) return;
            doc_->AcceptTemporaryHighlight(false);
            dragged_ = CollectSelectedItems(*list, ShownLevels());
            levelRange_ = LevelTravel(*list, dragged_, ShownLevels());
            levelDelta_ = 0;
            drag_ = TDrag::Level;
            setCursor(Qt::SizeHorCursor);
        } else {
            drag_ = TDrag::Move;
            dropRow_ = -1;
            setCursor(Qt::DragMoveCursor);
        }
    }
    if (drag_ == TDrag::Level) {
        const int32_t delta = LevelsForTravel(travel.x(), indent_, levelRange_);
        if (delta == levelDelta_) return;
        levelDelta_ = delta;
        const bool sameLevel = std::all_of(dragged_.begin(), dragged_.end(), [&](int32_t i) {
            return list->Items[i].Level == list->Items[dragged_.front()].Level;
        });
        // One number can describe the drag only if the dragged headings share a level. Levels are
        // zero-based, so Level 1 dragged by 1 reads "Level 3".
        if (sameLevel && !dragged_.empty()) {
            const QRect row = RowTextRect(pressedRow_);
            QToolTip::showText(
                mapToGlobal(QPoint(std::max(0, row.left()), row.bottom())),
                QString("Level %1").arg(list->Items[dragged_.back()].Level + levelDelta_ + 1),
                this);
        }
        update();
        return;
    }
    if (drag_ == TDrag::Move) {
        const int32_t rows = static_cast<int32_t>(arrangement_.Rows.size());
        // Scrolls one row for each move event outside the map. setValue runs the handler from the
        // constructor, which updates TopIndex before the drop position is worked out below.
        if (at.y() < 0 && vbar_->isVisible()) {
            vbar_->setValue(vbar_->value() - 1);
        } else if (at.y() > height() - hbar_->sizeHint().height() && vbar_->isVisible()) {
            vbar_->setValue(vbar_->value() + 1);
        }
        // Rounds to the nearest border between rows, not to the row under the pointer. With a
        // margin of 5 and rows of 16, y = 28 gives 1.44, so border 1, and y = 30 gives 1.56, so
        // border 2. The result may equal the row count, which means after the last row.
        const int32_t drop =
            std::clamp(static_cast<int32_t>(
                           std::lround(static_cast<double>(at.y() - topMargin_) / rowHeight_)) +
                           arrangement_.TopIndex,
                       0, rows);
        if (drop != dropRow_) {
            dropRow_ = drop;
            update();
        }
    }
}

void TDocMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TDocMapList* list = Items();
    // CancelDrag resets this state, so it is copied first. The drag has to be over before Refresh
    // runs, since Refresh can keep the old rows while one is in progress.
    const TDrag drag = drag_;
    const int32_t dropRow = dropRow_, delta = levelDelta_;
    const std::vector<int32_t> dragged = dragged_;
    CancelDrag();
    if (!doc_ || !list) return;
    bool changed = false;
    if (drag == TDrag::Level && delta != 0) {
        changed = ApplyLevels(*doc_, *list, dragged, delta, unDragDrop);
    } else if (drag == TDrag::Move && dropRow >= 0) {
        changed = DropSelectedHeadings(*doc_, *list, ShownLevels(), dropRow);
        if (changed) ClearSelection(*list);
    } else if (drag == TDrag::Pressed) {
        // The press never became a drag, so it is carried out as the click that was put off.
        ClickAt(event->position().toPoint(), false, event->modifiers());
        return;
    }
    if (changed) {
        doc_->Repaint();
        Refresh();
        Changed();
    } else {
        update();
    }
}

void TDocMap::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends a second release after the double click. With the state cleared here, that release
    // doesn't click the heading again.
    CancelDrag();
    ClickAt(event->position().toPoint(), true, event->modifiers());
}

void TDocMap::CancelDrag() {
    drag_ = TDrag::None;
    dropRow_ = -1;
    levelDelta_ = 0;
    dragged_.clear();
    pressedRow_ = -1;
    QToolTip::hideText();
    unsetCursor();
}

void TDocMap::leaveEvent(QEvent*) {
    EndHover();
}

void TDocMap::wheelEvent(QWheelEvent* event) {
    if (!vbar_->isVisible()) return;
    // A usual wheel notch reports 120, which scrolls 3 rows; turning away from the user is
    // positive and moves up.
    vbar_->setValue(vbar_->value() - event->angleDelta().y() / 40);
}

bool TDocMap::event(QEvent* event) {
    // Tooltips are shown only for headings that are cut off, and not during a drag, when the level
    // tooltip may be up.
    if (event->type() != QEvent::ToolTip || drag_ != TDrag::None) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    TDocMapList* list = Items();
    const int32_t row = RowAt(help->pos());
    const QRect text = RowTextRect(row);
    const int32_t right = width() - 2 - (vbar_->isVisible() ? vbar_->width() : 0);
    const int32_t bottom = height() - 2 - (hbar_->isVisible() ? hbar_->height() : 0);
    // The text counts as cut off if it passes the right edge, starts left of 2 after horizontal
    // scrolling, or loses more than a third of a line at the bottom.
    if (list && row >= 0 && text.contains(help->pos()) &&
        (text.right() > right || text.bottom() > bottom + fontMetrics().height() / 3 ||
         text.left() < 2)) {
        QToolTip::showText(mapToGlobal(text.topLeft() - QPoint(1, 1)),
                           MapText(list->Items[arrangement_.Rows[row]].Text), this);
    } else {
        QToolTip::hideText();
    }
    return true;
}

// ---- commands ----

void TDocMap::SetAllCollapsed(bool collapsed) {
    TDocMapList* list = Items();
    if (!list) return;
    // Only headings with shown children are collapsed; the others are reset to expanded, so no
    // state lingers on a heading that has no box.
    for (size_t i = 0; i < list->Items.size(); ++i)
        SetCollapsed(list->Items[i], collapsed && HasChildren(static_cast<int32_t>(i)));
    if (collapsed) ClearSelection(*list);
    ArrangeAround(CurrentItem(*list), false);
}

void TDocMap::SetShownLevels(int32_t levels) {
    Options().View.DocMap_Lvls = std::clamp(levels, 0, 8);
    if (TDocMapList* list = Items()) {
        const int32_t paragraph = doc_->Caret.Par;
        // Arranged around the caret's heading found under the new limit, as the current item may
        // lie deeper than the levels now shown.
        ArrangeAround(FindHeadingAt(*list, paragraph, ShownLevels()), false);
    }
}

void TDocMap::SetFontSize(int32_t size) {
    Options().View.DocMap_FntSize = static_cast<uint8_t>(std::clamp(size, 0, 4));
    // Even without a list the arrangement runs, because that is where the new font is applied,
    // here for the "no heading" message.
    if (TDocMapList* list = Items())
        ArrangeAround(CurrentItem(*list), false);
    else
        ArrangeAround(-1, false);
}

void TDocMap::CopyOutline() {
    TDocMapList empty;
    TDocMapList* list = Items();
    const std::string text = CopyOutlineText(list ? *list : empty, ShownLevels());
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// Returns whether the number belongs to the map, not whether anything changed. Refresh comes first
// so that the command works on the current document's items.
bool TDocMap::RunMapCommand(int32_t command) {
    Refresh();
    TDocMapList* list = Items();
    const int32_t s = ShownLevels();
    bool changed = false;
    if (command >= 6520 && command <= 6528) {
        // The offset from the first number is the value itself: 6523 shows Levels 0 to 3, and 6562
        // below picks font entry 2.
        SetShownLevels(command - 6520);
    } else if (command == 6550 || command == 6551) {
        SetAllCollapsed(command == 6551);
    } else if (command >= 6560 && command <= 6564) {
        SetFontSize(command - 6560);
    } else if (command == 6585) {
        CopyOutline();
    } else if (!doc_ || !list) {
        // Without a document these commands do nothing but are still reported as handled; other
        // numbers give false.
        return command == 6570 || command == 6571 || command == 6575 ||
               (command >= 6580 && command <= 6583);
    } else if (command == 6570 || command == 6571) {
        changed = DeleteSelected(*doc_, *list, s, command == 6571);
    } else if (command == 6575) {
        changed = ConvertSelectedToBody(*doc_, *list, s);
    } else if (command == 6580 || command == 6581) {
        // This changes the selection in the document, not its headings, so no Refresh is needed.
        if (SelectInDocument(*doc_, *list, s, command == 6581)) {
            doc_->Repaint();
            Changed();
        }
    } else if (command == 6582 || command == 6583) {
        changed = ApplyShiftedLevels(*doc_, *list, command == 6582 ? -1 : 1, s);
    } else {
        return false;
    }
    if (changed) {
        doc_->Repaint();
        Refresh();
        Changed();
    }
    update();
    return true;
}

void RefreshDocMapPage(TDocMap& map) {
    map.Refresh();
}

} // namespace vel
