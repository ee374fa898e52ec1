/*
 * Runs the modal dialog that edits the format of the selected table. ShowTablePropertiesDialog
 * copies the table's row formats, the form changes those copies, and on OK one operation writes
 * them back, so Cancel leaves the formats as they were. A change in a control goes through
 * ControlChange to ApplyChange, which edits the copies, and then to Refresh, which reloads the
 * controls from them. Typed widths are held back and go in at the next other action or on OK. The
 * Borders page shows a sample rendered by a temporary document on the real layout engine and turns
 * clicks on it into border requests. The live_ flag separates the user's changes from those
 * Refresh makes itself.
 */
#include "dialogs/gui/TablePropsDlg.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/Painter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableFormat.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ValidCmp.h"

#include <QAction>
#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <span>

namespace vel {

namespace {

// Stored as item data in the kind boxes and also returned by KindOf, which adds -1 for a box
// without a choice. The scope boxes use the same helpers with their own meaning: 0 for cells, 1
// for the whole table.
constexpr int32_t kPercentKind = 1, kUnitKind = 0;

// Min and Max are held in the user's unit with two decimals, not in twips, so values must pass
// through TwipsToUnitValue on the way in and UnitValueToTwips on the way out.
TValidationEdit* LengthEdit(QWidget* parent, int32_t minTwips) {
    auto* edit = new TValidationEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(GetUnitSuffix());
    edit->Min = TwipsToUnitValue(minTwips);
    edit->Max = TwipsToUnitValue(kMaxTableLength);
    return edit;
}

// The clamp keeps the lookup inside the name table even if the stored unit is out of range. The
// kind travels as item data, so the code does not depend on the order of the items.
QComboBox* KindBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItem("Percent", kPercentKind);
    box->addItem(MeasurementUnitNames[std::clamp(MeasurementUnit(), 0, 4)], kUnitKind);
    return box;
}

// findData gives -1 for a kind that is not listed, which leaves the box without a current item.
void SelectKind(QComboBox* box, int32_t kind) {
    box->setCurrentIndex(box->findData(kind));
}

// The -1 matters: RefreshWidthGroup clears the box when the cells mix percent and unit widths, and
// ApplyCellWidth then matches neither kind and changes nothing.
int32_t KindOf(const QComboBox* box) {
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

// A value shown whatever the range, so that a value out of range is reported on OK.
void Show(TValidationEdit* edit, int32_t value) {
    // The caller's own RangeCheck setting is put back afterwards, so showing a value does not
    // switch checking on for an edit that had it off.
    const bool check = edit->RangeCheck;
    edit->RangeCheck = false;
    edit->SetValue(value);
    edit->RangeCheck = check;
    edit->UpdateText();
}

// Turns an edit that may have been showing percent back into a length edit. Limits and suffix must
// be changed before Show() writes a value of the new kind.
void MakeUnitEdit(TValidationEdit* edit, int32_t minTwips) {
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(GetUnitSuffix());
    edit->Min = TwipsToUnitValue(minTwips);
    edit->Max = TwipsToUnitValue(kMaxTableLength);
}

// The value counts tenths of a percent, as one digit follows the separator: limits of 50 and 2000
// mean 5.0% to 200.0%.
void MakePercentEdit(TValidationEdit* edit, int32_t minTenths, int32_t maxTenths) {
    edit->SetNrOfDigitsAfterSeparator(1);
    edit->SetTailString("%");
    edit->Min = minTenths;
    edit->Max = maxTenths;
}

// Mixed wins over the value, so callers may pass the first row's value even when the rows differ.
Qt::CheckState Tri(bool mixed, bool on) {
    return mixed ? Qt::PartiallyChecked : on ? Qt::Checked : Qt::Unchecked;
}

// Compares each item with the first one. An empty vector gives true without calling front(), so a
// caller that goes on to read front() must test for empty itself.
template <class T, class F> bool AllSame(const std::vector<T>& items, F value) {
    for (const T& item : items)
        if (value(item) != value(items.front())) return false;
    return true;
}

// Widths in twips, 20 to the point: 5 is a quarter point, 120 is 6 points. The labels below run
// parallel to this array, and index 1 (half a point) is the fallback row when a border's width is
// not listed.
constexpr int32_t kBorderWidths[9] = {5, 10, 15, 20, 30, 45, 60, 90, 120};
const char* const kBorderWidthLabels[9] = {"\u00bc pt", "\u00bd pt",   "\u00be pt",
                                           "1 pt",      "1 \u00bd pt", "2 \u00bc pt",
                                           "3 pt",      "4 \u00bd pt", "6 pt"};
// The index in this array and in the captions is the tag passed to BorderButton, and also the
// first index of kBorderGlyphs. The three must stay in the same order.
const char* const kBorderButtonHints[4] = {"Remove all borders", "Set inside borders",
                                           "Set outside borders", "Set all borders"};
const char* const kBorderButtonCaptions[4] = {"None", "Inside", "Outside", "All"};

// The glyphs of the border buttons by button and preview shape (0 means no button).
constexpr int32_t kBorderGlyphs[4][4] = {
    {1000000001, 1000000002, 1000000006, 1000000003},
    {0, 1000000004, 1000000007, 1000000005},
    {0, 1000000009, 1000000013, 1000000010},
    {1000000008, 1000000011, 1000000014, 1000000012},
};

// The colour is stored with red in the lowest byte, so 0x0000FF is pure red. The automatic colour
// is no real colour value and must be caught before the bytes are taken apart.
QColor BorderColour(const TBorderRec& border) {
    if (border.Color == AUTOMATIC_COLOR) return Qt::black;
    const auto c = static_cast<uint32_t>(border.Color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// An item of the border width list: its label right-aligned in a column as wide as the
// widest label, then a bar as thick as the width at the document's zoom.
class TBorderWidthDelegate : public QStyledItemDelegate {
public:
    // The callback is asked on each paint rather than once, so the bars follow the current zoom.
    // What it captures must live as long as the list.
    TBorderWidthDelegate(QObject* parent, std::function<int32_t(int32_t)> pixels)
        : QStyledItemDelegate(parent), pixels_(std::move(pixels)) {}

    // The row height must match the one used for the list's minimum height in the form's
    // constructor, or nine rows no longer fit exactly.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ScaleByUIFont(28)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& colors = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? colors.highlight() : colors.base());
        const QColor ink = selected ? colors.highlightedText().color() : colors.text().color();
        const QFontMetrics metrics(option.font);
        int column = 0;
        // The widest of all labels is measured, not just this item's, so that every row gets the
        // same column and the bars start at the same x.
        for (const char* label : kBorderWidthLabels)
            column = std::max(column, metrics.horizontalAdvance(QString::fromUtf8(label)));
        const QString label = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        painter->setPen(ink);
        painter->setFont(option.font);
        painter->drawText(QRect(r.left() + 5 + column - metrics.horizontalAdvance(label), r.top(),
                                metrics.horizontalAdvance(label), r.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, label);
        // Thin widths can round to zero pixels at a small zoom; one pixel is the least that keeps
        // the bar visible.
        const int32_t thickness = std::max(1, pixels_(index.data(Qt::UserRole).toInt()));
        // With the row starting at 0 and a widest label of 40 pixels, labels end at 45 and bars
        // start at 60. In a list too narrow for that, the bar is left out instead of being drawn
        // with a negative width.
        const int32_t left = r.left() + 5 + column + 15, right = r.right() - 10;
        if (right > left)
            painter->fillRect(
                QRect(left, r.top() + (r.height() - thickness) / 2, right - left, thickness), ink);
        painter->restore();
    }

private:
    std::function<int32_t(int32_t)> pixels_;
};

QColor FromColorRef(gdi::TColorRef color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The view options a paint reads, changed for the sample and put back on every path.
class TSampleViewFlags {
public:
    TSampleViewFlags() : saved_(Options().View.ViewFlags) {
        // White space shown, so that the sample page is whole.
        Options().View.ViewFlags = static_cast<uint16_t>(saved_ & ~kViewHideWhiteSpace);
    }
    ~TSampleViewFlags() { Options().View.ViewFlags = saved_; }
    // Not copyable, since the destructor of a second object would write the saved flags again at
    // another time.
    TSampleViewFlags(const TSampleViewFlags&) = delete;
    TSampleViewFlags& operator=(const TSampleViewFlags&) = delete;

private:
    uint16_t saved_;
};

} // namespace

// Builds a throwaway document holding only a one or two row table, lays it out and paints its page
// into a picture. On success, cells receives the table's rectangle in pixels of that picture. On
// false neither output may be used: cells can already be set when creating the canvas fails.
bool RenderBorderSample(const TEdgeSlots& edges, int32_t width, int32_t height, QImage& picture,
                        QRect& cells) {
    constexpr int32_t kTwipsPerPixel = 15, kMargin = 25;
    const TSampleViewFlags flags;
    // A picture of 54 pixels or less in either direction leaves no room for a table between the
    // margins, and the sizes below would come out tiny or negative.
    if (width <= 2 * kMargin + 4 || height <= 2 * kMargin + 4) return false;
    try {
        auto doc = std::make_unique<TDoc>();
        doc->InitAsNewDocument();
        // A page as wide as the picture with margins of 25 pixels.
        const TSection* section = doc->GetSectionOf(0);
        if (!section) return false;
        TPageSetup setup = section->PageSetup;
        // At 15 twips a pixel (96 pixels to the inch) the page is exactly as wide as the picture,
        // but 50 pixels taller. For a height of 145 the page is 195 pixels, its text area 145 and
        // the rows take at most 95, so there is room below the table and it stays on the first
        // page.
        setup[psWidth] = width * kTwipsPerPixel;
        setup[psHeight] = (height + 2 * kMargin) * kTwipsPerPixel;
        for (int32_t margin : {psLeft, psRight, psTop, psBottom})
            setup[margin] = kMargin * kTwipsPerPixel;
        // The settings apply to a range, here the new document's first paragraph from its start to
        // its end.
        const TPar* only = doc->GetParagraph(0);
        doc->ChangePageSettings(setup, {{0, 0, 0, 0}, {0, only ? only->CharCount() : 0, 0, 0}});

        // One or two rows and columns filling the text, each edge with its slot's border.
        int32_t rows = (edges.Shape & 1) ? 2 : 1, columns = (edges.Shape & 2) ? 2 : 1;
        // Both sizes are worked out in whole pixels first and then turned into twips. A height of
        // 145 with two rows gives 95 / 2 = 47 pixels, or 705 twips a row, so rows start on pixel
        // boundaries.
        const int32_t textWidth = (width - 2 * kMargin) * kTwipsPerPixel;
        const int32_t rowHeight = (height - 2 * kMargin) / rows * kTwipsPerPixel;
        auto slot = [&](int32_t edge) {
            return NormalBorder(edges.Slots[static_cast<size_t>(edge)]);
        };
        std::vector<TRowFormat> records(static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows; ++r) {
            TRowFormat& row = records[static_cast<size_t>(r)];
            row.CellCount = columns;
            // In fiftieths of a percent: 5000 is 100% of the text width.
            row.PreferredWidth = 5000;
            row.Shading = AUTOMATIC_COLOR;
            // A negative height means an exact height, a positive one "at least"; the Row page
            // follows the same rule.
            row.RowHeight = -rowHeight;
            for (int32_t c = 0; c < columns; ++c) {
                TCellRecord& cell = row.Cells[static_cast<size_t>(c)];
                // Edges are measured from the table's left side, not from the previous cell.
                // Multiplying before dividing makes the last edge equal textWidth with no rounding
                // loss: 1650 twips in two columns gives 825 and 1650.
                cell.RightEdge = textWidth * (c + 1) / columns;
                cell.Shading = AUTOMATIC_COLOR;
                // An undefined first padding marks a cell that takes its margins from the table.
                cell.Padding[0] = UNDEFINED_VALUE;
                // Two cells that meet get the same slot on both sides of the shared edge, so there
                // is no conflict between neighbours and the sample shows exactly the slot's
                // border.
                cell.Borders[bsTop] = slot(r == 0 ? ecTop : ecInsideH);
                cell.Borders[bsBottom] = slot(r == rows - 1 ? ecBottom : ecInsideH);
                cell.Borders[bsLeft] = slot(c == 0 ? ecLeft : ecInsideV);
                cell.Borders[bsRight] = slot(c == columns - 1 ? ecRight : ecInsideV);
            }
        }
        int32_t join = 0;
        doc->SetCaret(0, 0);
        // The arguments go in by address, which is why join is a variable and not a literal.
        doc->Perform(otInsertTable, {&rows, &columns, &join, &records});
        doc->PaginateAll();
        if (doc->Pages.empty()) return false;

        // The pixel rectangle from the first cell's top-left to the last cell's bottom-right.
        auto cellBox = [&](int32_t paragraph) -> const TCellBox* {
            // Null when the paragraph has no laid-out line or the line has no box, so this is
            // useful only after PaginateAll.
            const TPar* par = doc->GetParagraph(paragraph);
            if (!par || par->Lines.empty() || !par->Lines.front()->Box) return nullptr;
            return par->Lines.front()->Box->FindCellBox();
        };
        const TCellBox* first = cellBox(0);
        // A row takes one paragraph for each cell plus one for the row end. In a 2 by 2 table the
        // paragraphs are 0, 1, end 2, 3, 4, end 5, and the formula gives 1 * 3 + 1 = 4, the last
        // cell.
        const TCellBox* last = cellBox((rows - 1) * (columns + 1) + columns - 1);
        if (!first || !last) return false;
        // Page coordinates serve as picture coordinates because the page is painted at 0, 0 below.
        const gdi::TPoint topLeft = first->LocalToPage({0, 0});
        const gdi::TPoint bottomRight =
            last->LocalToPage({last->PixelBounds.Width(), last->PixelBounds.Height()});
        cells = QRect(QPoint(topLeft.X, topLeft.Y), QPoint(bottomRight.X, bottomRight.Y));

        std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
        if (!canvas) return false;
        canvas->FillRect({0, 0, width, height}, PaletteColor(crPageBackground));
        doc->Paint.DirectPaint = true;
        // Gridlines, so that an edge without a border can still be seen and clicked.
        doc->Paint.ForceGridlines = true;
        doc->Pages.front()->Paint(*canvas, 0, 0, nullptr);
        canvas->BeginDirectAccess();
        // This QImage only wraps the canvas's memory, which goes away when the function returns,
        // so copy() is needed to get a picture with its own pixels. The stride is counted in
        // 32-bit words, hence the factor 4.
        picture = QImage(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                         canvas->StrideWords() * 4, QImage::Format_RGB32)
                      .copy();
        return !picture.isNull();
    } catch (...) {
        // A failure of the engine must not end the dialog: the preview takes false as the signal
        // to draw the edges itself.
        return false;
    }
}

// One clipboard for the whole run of the program, so a border copied in one table can be pasted
// after the dialog is opened on another.
TBorderClipboard& BorderClipboard() {
    static TBorderClipboard clipboard;
    return clipboard;
}

// Mouse tracking is needed to get move events with no button pressed; without it an edge would not
// light up under the pointer.
TBorderPreview::TBorderPreview(TTablePropsForm& form, QWidget* parent)
    : QWidget(parent), form_(form) {
    setMouseTracking(true);
    setMinimumSize(ScaleByUIFont(160), ScaleByUIFont(145));
    // Milliseconds since the first call, plus 1 so that a tick is never 0: PressTick uses 0 for
    // "no press".
    Clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return static_cast<int64_t>(timer.elapsed()) + 1;
    };
}

// Called before painting and before hit testing, so both use areas that match the current slots
// and size. Repeated calls are cheap while neither has changed.
void TBorderPreview::Layout() {
    // The sample is laid out and painted again only when what it shows changed.
    if (!rendered_ || renderedSlots_.Slots != Slots.Slots || renderedSlots_.Shape != Slots.Shape ||
        renderedSize_ != size()) {
        // The new state is recorded before the attempt, so a rendering that fails is not tried
        // again on every paint and mouse move.
        renderedSlots_ = Slots;
        renderedSize_ = size();
        rendered_ = true;
        ++Renders;
        if (!RenderBorderSample(Slots, width(), height(), picture_, table_)) {
            // Without the engine's picture the edges are drawn by hand on the same frame.
            picture_ = QImage();
            const int32_t margin = 25;
            table_ = rect().adjusted(margin, margin, -margin, -margin);
        }
    }
    // QRect takes its corner points as inclusive, so each band is 10 pixels thick around its line:
    // l - 5 to l + 4. The outer bands overlap at the corners, where HitTest settles which edge
    // wins.
    const int32_t l = table_.left(), t = table_.top(), r = table_.right(), b = table_.bottom();
    HitAreas[ecLeft] = QRect(QPoint(l - 5, t), QPoint(l + 4, b));
    HitAreas[ecTop] = QRect(QPoint(l, t - 5), QPoint(r, t + 4));
    HitAreas[ecRight] = QRect(QPoint(r - 5, t), QPoint(r + 4, b));
    HitAreas[ecBottom] = QRect(QPoint(l, b - 5), QPoint(r, b + 4));
    const bool twoRows = Slots.Shape & 1, twoColumns = Slots.Shape & 2;
    // Centres the inner bands on the middle of the table. With t = 25 and b = 120, y is 25 + 47 -
    // 4 = 68 and the band covers 68 to 77 around the middle at 72.
    const int32_t y = t + (b - t) / 2 - 4, x = l - 5 + (r - l) / 2;
    // An edge the shape does not have gets an empty rectangle, which HitTest skips.
    HitAreas[ecInsideH] = twoRows ? QRect(QPoint(l - 1, y), QPoint(r, y + 9)) : QRect();
    HitAreas[ecInsideV] = twoColumns ? QRect(QPoint(x, t), QPoint(x + 9, b)) : QRect();
}

// Returns the edge under the point, or 255 for none. The edge that is already hot is tried first
// with one extra pixel all round, so the highlight does not flicker at its border or jump between
// overlapping bands. Otherwise the lowest index wins.
int32_t TBorderPreview::HitTest(const QPoint& point) const {
    if (HotEdge < 6 &&
        HitAreas[static_cast<size_t>(HotEdge)].adjusted(-1, -1, 1, 1).contains(point))
        return HotEdge;
    for (int32_t e = 0; e < 6; ++e)
        if (!HitAreas[static_cast<size_t>(e)].isEmpty() &&
            HitAreas[static_cast<size_t>(e)].contains(point))
            return e;
    return 255;
}

void TBorderPreview::paintEvent(QPaintEvent*) {
    Layout();
    QPainter painter(this);
    if (!picture_.isNull()) {
        // The tint goes into a copy: writing to picture_ would leave the highlight in the cached
        // sample after the pointer has moved on.
        QImage shown = picture_;
        if (HotEdge < 6) {
            // The hot edge's area tinted: white becomes the highlight, dark stays dark.
            const QColor h = FromColorRef(PaletteColor(crSelection));
            // The cut to the image's bounds keeps pixel() and setPixel() from being called with
            // coordinates outside the picture.
            const QRect area = HitAreas[static_cast<size_t>(HotEdge)].intersected(
                shown.rect().adjusted(0, 0, -1, -1));
            // For a highlight component of 200, a white pixel (255) gives 200 and a black one 200
            // - 170 = 30. With a component of 100, black would give -70 and is held at 0.
            auto tint = [](int highlight, int pixel) {
                return std::max(0, highlight - 2 * (255 - pixel) / 3);
            };
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb p = shown.pixel(x, y);
                    shown.setPixel(x, y,
                                   qRgb(tint(h.red(), qRed(p)), tint(h.green(), qGreen(p)),
                                        tint(h.blue(), qBlue(p))));
                }
        }
        painter.drawImage(0, 0, shown);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so the frame is shrunk to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    // Reached when there is no rendered picture. The same table_ and HitAreas are in use, so
    // hovering and clicking work as they do on the real sample.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // In the order left, top, right, bottom, inside horizontal, inside vertical. The loop variable
    // indexes this array and the slots alike, so the order must match the edge constants.
    const QPoint ends[6][2] = {
        {table_.topLeft(), table_.bottomLeft()},
        {table_.topLeft(), table_.topRight()},
        {table_.topRight(), table_.bottomRight()},
        {table_.bottomLeft(), table_.bottomRight()},
        {QPoint(table_.left(), table_.center().y()), QPoint(table_.right(), table_.center().y())},
        {QPoint(table_.center().x(), table_.top()), QPoint(table_.center().x(), table_.bottom())}};
    for (int32_t e = 0; e < 6; ++e) {
        if (e == ecInsideH && !(Slots.Shape & 1)) continue;
        if (e == ecInsideV && !(Slots.Shape & 2)) continue;
        const TBorderRec& slot = Slots.Slots[static_cast<size_t>(e)];
        QPen pen;
        // Mixed and unset are tested on the raw style. A mixed edge gets dashes and the other two
        // cases dots, so "the cells differ" can be told from "no border".
        if (slot.Style == kBorderMixed || slot.Style == kBorderUnset ||
            NormalBorder(slot).Style == kNoBorderStyle) {
            // Edges without one border show as a faint guide.
            pen = QPen(palette().color(QPalette::Mid), 1,
                       slot.Style == kBorderMixed ? Qt::DashLine : Qt::DotLine);
        } else {
            pen = QPen(BorderColour(slot), std::max(1, TDoc::TwipsToScreenPixels(slot.Width)));
        }
        painter.setPen(pen);
        painter.drawLine(ends[e][0], ends[e][1]);
    }
    if (HotEdge < 6) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlpha(90);
        painter.fillRect(HitAreas[static_cast<size_t>(HotEdge)], tint);
    }
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Works only when the pointer crosses to another edge. The form is told before the tooltip is set,
// because a width still waiting may go in there and refresh the slots that the hint text is made
// from.
void TBorderPreview::mouseMoveEvent(QMouseEvent* event) {
    Layout();
    const int32_t hot = HitTest(event->position().toPoint());
    if (hot == HotEdge) return;
    HotEdge = hot;
    form_.HotEdgeChanged();
    setToolTip(hot < 6 ? Q(BorderHint(Slots.Slots[static_cast<size_t>(hot)])).replace('\r', '\n')
                       : QString());
}

void TBorderPreview::mousePressEvent(QMouseEvent* event) {
    // The press only notes the time. The action happens on release, where the time held decides
    // between applying a border and picking one up.
    if (event->button() == Qt::LeftButton) PressTick = Clock();
}

void TBorderPreview::mouseReleaseEvent(QMouseEvent* event) {
    Layout();
    if (event->button() == Qt::LeftButton) {
        // The edge is looked up again at the release point, so dragging off an edge before letting
        // go cancels the click or moves it to the edge below the pointer.
        HotEdge = HitTest(event->position().toPoint());
        if (HotEdge < 6) form_.BorderClick(HotEdge);
    } else if (event->button() == Qt::RightButton) {
        form_.ShowBorderMenu(event->globalPosition().toPoint());
    }
}

void TBorderPreview::leaveEvent(QEvent*) {
    if (HotEdge == 255) return;
    HotEdge = 255;
    update();
}

// Keeps the last page and scopes between openings of the dialog, for as long as the program runs.
TTablePropsMemory& TablePropsMemory() {
    static TTablePropsMemory memory;
    return memory;
}

// Takes over the copies and keeps a reference to the document, which must outlive the form. The
// controls are built first, then the start page is chosen, then the change handlers are attached,
// and the closing Refresh(nullptr) loads all pages and makes the form live.
TTablePropsForm::TTablePropsForm(TDoc& document, TTableCopies table)
    : TStdDlgForm(420, 330), Table(std::move(table)), document_(document) {
    setWindowTitle("Table Properties");
    SetHelpTopic(37630);
    // The rows' values on opening, index for index with Table.Copies. A check box set back to grey
    // restores each row's own value from here, so this must be taken before any edit.
    unedited_.reserve(Table.Copies.size());
    for (const TRowFormat& row : Table.Copies)
        unedited_.push_back({row.RowHeight, row.CantSplit, row.HeadingRow});
    // The paragraph after the table laid out, so that the table's widths are known.
    if (Table.LastParagraph + 1 < document.ParagraphCount())
        document.EnsureParagraphLaidOut(Table.LastParagraph + 1);
    textWidth_ = TableTextWidth(document, Table.FirstParagraph);
    spans_ = GetColumnSpans(Table.Copies);
    columns_ = GetSelectedColumnIndexes(document, Table, spans_);

    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    Pages = new QTabWidget(body);
    layout->addWidget(Pages, 1);

    // Table
    auto* tablePage = new QWidget;
    auto* tableGrid = new QGridLayout(tablePage);
    TableWidthEdt = LengthEdit(tablePage, kMinCellWidth);
    TableKindCmbBx = KindBox(tablePage);
    tableGrid->addWidget(BuddyLabel("&Width:", TableWidthEdt, tablePage), 0, 0);
    tableGrid->addWidget(TableWidthEdt, 0, 1);
    tableGrid->addWidget(TableKindCmbBx, 0, 2);
    auto* alignment = new QGroupBox("Alignment", tablePage);
    auto* alignRow = new QHBoxLayout(alignment);
    const char* const aligns[] = {"&Left", "&Center", "&Right"};
    for (size_t i = 0; i < 3; ++i) {
        AlignRadBtns[i] = new QRadioButton(aligns[i], alignment);
        alignRow->addWidget(AlignRadBtns[i]);
    }
    tableGrid->addWidget(alignment, 1, 0, 1, 3);
    IndentEdt = LengthEdit(tablePage, 0);
    // A negative indent is allowed, which moves the table out into the left margin.
    IndentEdt->Min = -IndentEdt->Max;
    tableGrid->addWidget(BuddyLabel("&Indent from left:", IndentEdt, tablePage), 2, 0);
    tableGrid->addWidget(IndentEdt, 2, 1);
    auto* margins = new QGroupBox("Default cell margins", tablePage);
    auto* marginGrid = new QGridLayout(margins);
    const char* const marginCaptions[] = {"L&eft:", "&Top:", "Ri&ght:", "&Bottom:"};
    // The order left, top, right, bottom is also the index into CellPadding and Padding. Left and
    // top share the first grid row, right and bottom the second.
    for (size_t i = 0; i < 4; ++i) {
        DefaultMarginEdts[i] = LengthEdit(margins, 0);
        marginGrid->addWidget(BuddyLabel(marginCaptions[i], DefaultMarginEdts[i], margins),
                              static_cast<int>(i / 2), static_cast<int>(i % 2) * 2);
        marginGrid->addWidget(DefaultMarginEdts[i], static_cast<int>(i / 2),
                              static_cast<int>(i % 2) * 2 + 1);
    }
    tableGrid->addWidget(margins, 3, 0, 1, 3);
    Pages->addTab(tablePage, "Table");

    // Row
    auto* rowPage = new QWidget;
    auto* rowGrid = new QGridLayout(rowPage);
    PrevRowBtn = new QPushButton("<< &Previous", rowPage);
    RowLbl = new QLabel(rowPage);
    QFont bold = RowLbl->font();
    bold.setBold(true);
    RowLbl->setFont(bold);
    RowLbl->setAlignment(Qt::AlignCenter);
    NextRowBtn = new QPushButton("&Next >>", rowPage);
    rowGrid->addWidget(PrevRowBtn, 0, 0);
    rowGrid->addWidget(RowLbl, 0, 1);
    rowGrid->addWidget(NextRowBtn, 0, 2);
    HeightChkBx = new QCheckBox("Specify &height:", rowPage);
    // This box carries no item data: ApplyChange and Refresh go by position, 0 for "at least" and
    // 1 for "exactly".
    HeightKindCmbBx = new QComboBox(rowPage);
    HeightKindCmbBx->addItem("at least");
    HeightKindCmbBx->addItem("exactly");
    HeightEdt = LengthEdit(rowPage, 0);
    rowGrid->addWidget(HeightChkBx, 1, 0);
    rowGrid->addWidget(HeightKindCmbBx, 1, 1);
    rowGrid->addWidget(HeightEdt, 1, 2);
    BreakChkBx = new QCheckBox("Allow row to &break across pages", rowPage);
    HeaderChkBx = new QCheckBox("&Repeat as header row at the top of each page", rowPage);
    rowGrid->addWidget(BreakChkBx, 2, 0, 1, 3);
    rowGrid->addWidget(HeaderChkBx, 3, 0, 1, 3);
    rowGrid->setRowStretch(4, 1);
    Pages->addTab(rowPage, "Row");

    // Column
    auto* colPage = new QWidget;
    auto* colGrid = new QGridLayout(colPage);
    PrevColBtn = new QPushButton("<< &Previous", colPage);
    ColLbl = new QLabel(colPage);
    ColLbl->setFont(bold);
    ColLbl->setAlignment(Qt::AlignCenter);
    NextColBtn = new QPushButton("&Next >>", colPage);
    colGrid->addWidget(PrevColBtn, 0, 0);
    colGrid->addWidget(ColLbl, 0, 1);
    colGrid->addWidget(NextColBtn, 0, 2);
    ColWidthEdt = LengthEdit(colPage, kMinCellWidth);
    ColKindCmbBx = KindBox(colPage);
    colGrid->addWidget(BuddyLabel("&Width:", ColWidthEdt, colPage), 1, 0);
    colGrid->addWidget(ColWidthEdt, 1, 1);
    colGrid->addWidget(ColKindCmbBx, 1, 2);
    colGrid->setRowStretch(2, 1);
    Pages->addTab(colPage, "Column");

    // Cell
    auto* cellPage = new QWidget;
    auto* cellGrid = new QGridLayout(cellPage);
    CellWidthEdt = LengthEdit(cellPage, kMinCellWidth);
    CellKindCmbBx = KindBox(cellPage);
    cellGrid->addWidget(BuddyLabel("&Width:", CellWidthEdt, cellPage), 0, 0);
    cellGrid->addWidget(CellWidthEdt, 0, 1);
    cellGrid->addWidget(CellKindCmbBx, 0, 2);
    auto* vertical = new QGroupBox("Vertical alignment", cellPage);
    auto* verticalRow = new QHBoxLayout(vertical);
    const char* const valigns[] = {"&Top", "&Center", "&Bottom"};
    for (size_t i = 0; i < 3; ++i) {
        VAlignRadBtns[i] = new QRadioButton(valigns[i], vertical);
        // Qt does not let the checked button of an exclusive group be unchecked, but all three
        // must be off when the cells differ in alignment. Refresh keeps the choice single, since
        // it checks just the button that matches the cells.
        VAlignRadBtns[i]->setAutoExclusive(false);
        verticalRow->addWidget(VAlignRadBtns[i]);
    }
    cellGrid->addWidget(vertical, 1, 0, 1, 3);
    auto* cellMargins = new QGroupBox("Margins", cellPage);
    auto* cellMarginGrid = new QGridLayout(cellMargins);
    SameMarginsChkBx = new QCheckBox("&Same as the whole table", cellMargins);
    cellMarginGrid->addWidget(SameMarginsChkBx, 0, 0, 1, 4);
    for (size_t i = 0; i < 4; ++i) {
        CellMarginEdts[i] = LengthEdit(cellMargins, 0);
        cellMarginGrid->addWidget(BuddyLabel(marginCaptions[i], CellMarginEdts[i], cellMargins),
                                  1 + static_cast<int>(i / 2), static_cast<int>(i % 2) * 2);
        cellMarginGrid->addWidget(CellMarginEdts[i], 1 + static_cast<int>(i / 2),
                                  static_cast<int>(i % 2) * 2 + 1);
    }
    cellGrid->addWidget(cellMargins, 2, 0, 1, 3);
    Pages->addTab(cellPage, "Cell");

    // Borders
    auto* bordersPage = new QWidget;
    auto* bordersGrid = new QGridLayout(bordersPage);
    BordersScopeCmbBx = new QComboBox(bordersPage);
    // The caption is left empty here because RefreshScopeBox sets it to "selected cells" or
    // "current cell", and may take the item out altogether.
    BordersScopeCmbBx->addItem("", 0);
    BordersScopeCmbBx->addItem("whole table", 1);
    bordersGrid->addWidget(BuddyLabel("&Modify borders of:", BordersScopeCmbBx, bordersPage), 0, 0);
    bordersGrid->addWidget(BordersScopeCmbBx, 1, 0);
    BorderWidthLstBx = new QListWidget(bordersPage);
    for (size_t i = 0; i < 9; ++i) {
        auto* item =
            new QListWidgetItem(QString::fromUtf8(kBorderWidthLabels[i]), BorderWidthLstBx);
        item->setData(Qt::UserRole, kBorderWidths[i]);
    }
    // setItemDelegate does not take ownership; the list box owns the delegate as its parent.
    BorderWidthLstBx->setItemDelegate(new TBorderWidthDelegate(
        BorderWidthLstBx, [&document](int32_t twips) { return document.TwipsToPixelsY(twips); }));
    // Nine rows shown.
    BorderWidthLstBx->setMinimumHeight(9 * ScaleByUIFont(28) + 2 * BorderWidthLstBx->frameWidth());
    bordersGrid->addWidget(BuddyLabel("Border &width to apply:", BorderWidthLstBx, bordersPage), 2,
                           0);
    bordersGrid->addWidget(BorderWidthLstBx, 3, 0);
    BorderColorCmbBx = new TColorPalComboBox(bordersPage);
    BorderColorCmbBx->AddSpecial(AUTOMATIC_COLOR, "Auto", 0);
    bordersGrid->addWidget(BuddyLabel("Border &color to apply:", BorderColorCmbBx, bordersPage), 4,
                           0);
    bordersGrid->addWidget(BorderColorCmbBx, 5, 0);
    bordersGrid->addWidget(new QLabel("Click below to apply borders:", bordersPage), 0, 1);
    BorderPreview = new TBorderPreview(*this, bordersPage);
    bordersGrid->addWidget(BorderPreview, 1, 1, 4, 1);
    auto* buttonRow = new QHBoxLayout;
    // The lambda captures i by value, as the loop variable is gone by the time a button is
    // clicked.
    for (int32_t i = 0; i < 4; ++i) {
        BorderBtns[static_cast<size_t>(i)] = new QToolButton(bordersPage);
        BorderBtns[static_cast<size_t>(i)]->setText(kBorderButtonCaptions[i]);
        BorderBtns[static_cast<size_t>(i)]->setToolTip(kBorderButtonHints[i]);
        buttonRow->addWidget(BorderBtns[static_cast<size_t>(i)]);
        connect(BorderBtns[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { BorderButton(i); });
    }
    bordersGrid->addLayout(buttonRow, 5, 1);
    BorderMenu = new QMenu(this);
    const char* const menuCaptions[4] = {"Copy Border", "Copy All Borders", "Paste Border",
                                         "Paste All Borders"};
    // The tags 0 to 3 are what BorderMenuItem switches on. The separator is not part of the array
    // and does not shift them.
    for (int32_t i = 0; i < 4; ++i) {
        if (i == 2) BorderMenu->addSeparator();
        BorderMenuItems[static_cast<size_t>(i)] = BorderMenu->addAction(menuCaptions[i]);
        connect(BorderMenuItems[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { BorderMenuItem(i); });
    }
    Pages->addTab(bordersPage, "Borders");

    // Shading
    auto* shadingPage = new QWidget;
    auto* shadingGrid = new QGridLayout(shadingPage);
    ShadingScopeCmbBx = new QComboBox(shadingPage);
    ShadingScopeCmbBx->addItem("", 0);
    ShadingScopeCmbBx->addItem("whole table", 1);
    shadingGrid->addWidget(BuddyLabel("&Modify shading of:", ShadingScopeCmbBx, shadingPage), 0, 0);
    shadingGrid->addWidget(ShadingScopeCmbBx, 0, 1);
    // Two pickers, one of them shown: the palette grid while the palette is short enough to
    // fit the page, else the colour box.
    ShadingPalGrid = new TColorPal(shadingPage);
    ShadingPalGrid->HasSpecial1 = true;
    ShadingPalGrid->SpecialValues[0] = static_cast<uint32_t>(AUTOMATIC_COLOR);
    ShadingPalGrid->SpecialCaptions[0] = "(None)";
    ShadingPalGrid->SpecialSwatches[0] = 0xFFFFFF;
    // The grid's size depends on how many colours the palette has, so the widget is fixed again to
    // the computed size whenever that changes.
    ShadingPalGrid->OnResize = [this] {
        ShadingPalGrid->setFixedSize(ShadingPalGrid->Layout().Width,
                                     ShadingPalGrid->Layout().Height);
    };
    ShadingPalGrid->OnSelect = [this] { ShadingPicked(); };
    ShadingPalGrid->OnPaletteChanged = [this] { PaletteEdited(); };
    shadingGrid->addWidget(ShadingPalGrid, 1, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    ShadingCmbBx = new TColorPalComboBox(shadingPage);
    ShadingCmbBx->AddSpecial(AUTOMATIC_COLOR, "(None)", 0xFFFFFF);
    // Both pickers report palette edits to the same handler, so the hidden one is rebuilt along
    // with the visible one.
    ShadingCmbBx->Palette()->OnPaletteChanged = [this] { PaletteEdited(); };
    shadingGrid->addWidget(ShadingCmbBx, 2, 0, 1, 2);
    shadingGrid->setRowStretch(3, 1);
    Pages->addTab(shadingPage, "Shading");

    DefaultBtn = new QPushButton("Default...", body);
    // Not on the default table document itself.
    {
        namespace fs = std::filesystem;
        // With an error code the calls do not throw on a path that cannot be resolved. The
        // canonical form makes different spellings of one file compare equal. A document without a
        // file name cannot be the defaults file.
        std::error_code error;
        const fs::path own = fs::weakly_canonical(fs::path(document.FileName), error);
        const fs::path defaults = fs::weakly_canonical(fs::path(GetDefaultTableFileName()), error);
        DefaultBtn->setEnabled(document.FileName.empty() || own != defaults);
    }
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultClick(); });
    layout->addWidget(DefaultBtn, 0, Qt::AlignLeft);

    // The remembered scope, unless the selection is a block of cells.
    TTablePropsMemory& memory = TablePropsMemory();
    // This resets the remembered scopes themselves, so they stay at the cell scope even if the
    // dialog is cancelled.
    if (document.HasSelection() && document.IsCellBlockFragment(*document.Selection))
        memory.ShadingScope = memory.BordersScope = 0;
    int32_t page = std::clamp(memory.Page, 0, Pages->count() - 1);
    // A selected column or row overrides the remembered page only among Table, Row and Column. If
    // the user last worked on Cell, Borders or Shading, that page is kept. The test relies on the
    // order in which the pages were added.
    if (page <= tpColumn) {
        const int32_t kind = document.GetTableSelectionKind();
        if (kind == 1) page = tpColumn;
        if (kind == 2) page = tpRow;
    }
    Pages->setCurrentIndex(page);

    for (TValidationEdit* edit : {TableWidthEdt, IndentEdt, HeightEdt, ColWidthEdt, CellWidthEdt})
        Watch(edit);
    for (TValidationEdit* edit : DefaultMarginEdts)
        Watch(edit);
    for (TValidationEdit* edit : CellMarginEdts)
        Watch(edit);
    for (QComboBox* box : {TableKindCmbBx, HeightKindCmbBx, ColKindCmbBx, CellKindCmbBx,
                           BordersScopeCmbBx, ShadingScopeCmbBx})
        Watch(box);
    for (QCheckBox* box : {HeightChkBx, BreakChkBx, HeaderChkBx, SameMarginsChkBx})
        Watch(box);
    for (QRadioButton* radio : AlignRadBtns)
        Watch(radio);
    for (QRadioButton* radio : VAlignRadBtns)
        Watch(radio);
    ShadingCmbBx->OnChange = [this] { ShadingPicked(); };
    connect(PrevRowBtn, &QPushButton::clicked, this, [this] { MoveRow(false); });
    connect(NextRowBtn, &QPushButton::clicked, this, [this] { MoveRow(true); });
    connect(PrevColBtn, &QPushButton::clicked, this, [this] { MoveColumn(false); });
    connect(NextColBtn, &QPushButton::clicked, this, [this] { MoveColumn(true); });

    // The scopes must be set before the refresh, which reads them to decide which cells the
    // Borders and Shading pages describe.
    SelectKind(ShadingScopeCmbBx, memory.ShadingScope);
    SelectKind(BordersScopeCmbBx, memory.BordersScope);
    Refresh(nullptr);
}

void TTablePropsForm::Watch(TValidationEdit* edit) {
    edit->OnValueChanged = [this](TValidationEdit* sender) { ControlChange(sender); };
}
void TTablePropsForm::Watch(QComboBox* box) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ControlChange(box); });
}
// stateChanged also fires when Refresh sets the box, so this handler depends on live_ to tell the
// two apart. It is the signal that reports the grey state as well.
void TTablePropsForm::Watch(QCheckBox* box) {
    connect(box, &QCheckBox::stateChanged, this, [this, box] { ControlChange(box); });
}
// clicked is sent for the user's action but not for setChecked(), so Refresh can set the radio
// buttons without coming back here.
void TTablePropsForm::Watch(QRadioButton* radio) {
    connect(radio, &QRadioButton::clicked, this, [this, radio] { ControlChange(radio); });
}

// Worked out from the document's selection on each call rather than stored, so the Row page
// follows when MoveRow selects another row.
std::vector<int32_t> TTablePropsForm::SelectedRows() const {
    return GetSelectedRowIndexes(document_, Table);
}

// The pages read with withMerged off, so cells merged into another do not influence what is shown,
// and write with it on, so those cells receive the same format.
std::vector<TCellRef> TTablePropsForm::CellTargets(bool withMerged, bool wholeTable) const {
    return GetTargetCells(document_, Table, withMerged, wholeTable);
}

// Unlike the rows and cells, the columns come from columns_, which MoveColumn changes itself.
std::vector<TCellRef> TTablePropsForm::ColumnCells() const {
    return GetColumnCells(Table.Copies, spans_, columns_);
}

// Drops the cells that continue a merge and keeps the order of the rest. The result can be empty
// even if the input was not.
std::vector<TCellRef>
TTablePropsForm::WithoutContinuations(const std::vector<TCellRef>& cells) const {
    std::vector<TCellRef> out;
    for (const TCellRef& ref : cells)
        if (!ContinuesMerge(
                Table.Copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)]))
            out.push_back(ref);
    return out;
}

// Loads the controls from the copies. sender is the control the user is working in: its value is
// not written back in most groups, so typing is not disturbed. nullptr reloads everything.
// reloadAll_ asks for the height and width groups to be reloaded even with a sender, and is used
// up here.
void TTablePropsForm::Refresh(const void* sender) {
    // From here on, changes to the controls are the program's own; ControlChange ignores them
    // until the flag is set again at the end. A return in between would leave the dialog deaf.
    live_ = false;
    const std::vector<TRowFormat>& copies = Table.Copies;
    const TRowFormat& first = copies.front();
    const bool full = sender == nullptr;

    // Table page. Without a usable text width (a damaged file) there is no percent form.
    const int32_t tableWidth = TableWidth();
    int32_t tenths = 0;
    const bool percentPossible = TableWidthTenths(tableWidth, textWidth_, tenths);
    // A preferred width of 0 means the table is not sized in percent. The percent choice also
    // needs a usable text width, or there is nothing to take a percentage of.
    const int32_t kind = percentPossible && first.PreferredWidth != 0 ? kPercentKind : kUnitKind;
    TableKindCmbBx->setEnabled(percentPossible);
    if (sender != TableKindCmbBx) SelectKind(TableKindCmbBx, kind);
    if (sender != TableWidthEdt) {
        if (kind == kPercentKind) {
            MakePercentEdit(TableWidthEdt, 50, 2000);
            Show(TableWidthEdt, tenths);
        } else {
            MakeUnitEdit(TableWidthEdt, kMinCellWidth);
            Show(TableWidthEdt, TwipsToUnitValue(tableWidth));
        }
    }
    for (size_t i = 0; i < 3; ++i)
        AlignRadBtns[i]->setChecked(first.Alignment == static_cast<int32_t>(i));
    // The indent counts only for a left-aligned table, so the edit is off for the other two
    // alignments.
    IndentEdt->setEnabled(first.Alignment == 0);
    if (full || sender != IndentEdt) Show(IndentEdt, TwipsToUnitValue(GetTableLeft(copies)));
    if (full)
        for (size_t i = 0; i < 4; ++i)
            Show(DefaultMarginEdts[i], TwipsToUnitValue(first.CellPadding[i]));

    // Row page.
    const std::vector<int32_t> rows = SelectedRows();
    PrevRowBtn->setEnabled(copies.size() > 1);
    NextRowBtn->setEnabled(copies.size() > 1);
    RowLbl->setText(Q(ScopeLabel(rows, "Row", "rows")));
    // Works on the opening values and on the copies alike, as both name the fields the same way.
    // The row list must not be empty, since the first row is the reference.
    auto rowsDiffer = [&](const auto& records, auto value) {
        for (int32_t r : rows)
            if (value(records[static_cast<size_t>(r)]) !=
                value(records[static_cast<size_t>(rows.front())]))
                return true;
        return false;
    };
    auto height = [](const auto& r) { return r.RowHeight; };
    auto cantSplit = [](const auto& r) { return r.CantSplit; };
    auto heading = [](const auto& r) { return r.HeadingRow; };
    const TRowFormat& firstRow = copies[static_cast<size_t>(rows.front())];
    // Left alone in a partial refresh, so a height being typed is not reformatted under the user's
    // hands.
    if (full || reloadAll_) {
        if (sender != HeightChkBx) {
            // Whether grey can be chosen depends on the values on opening, not the present ones.
            // Rows that once differed keep the third state after an edit has made them equal, and
            // that is the way back to their old heights.
            HeightChkBx->setTristate(rowsDiffer(unedited_, height));
            HeightChkBx->setCheckState(Tri(rowsDiffer(copies, height), firstRow.RowHeight != 0));
        }
        const bool on = HeightChkBx->checkState() == Qt::Checked;
        HeightKindCmbBx->setEnabled(on);
        HeightEdt->setEnabled(on);
        // The sign of the height carries the kind, so the edit shows the absolute value: -300
        // twips is "exactly" 300.
        HeightKindCmbBx->setCurrentIndex(on && firstRow.RowHeight < 0 ? 1 : 0);
        Show(HeightEdt, on ? TwipsToUnitValue(std::abs(firstRow.RowHeight)) : 0);
    }
    BreakChkBx->setTristate(rowsDiffer(unedited_, cantSplit));
    // The caption is the reverse of the field: "allow break" is checked when CantSplit is 0.
    BreakChkBx->setCheckState(Tri(rowsDiffer(copies, cantSplit), firstRow.CantSplit == 0));
    HeaderChkBx->setTristate(rowsDiffer(unedited_, heading));
    HeaderChkBx->setCheckState(Tri(rowsDiffer(copies, heading), firstRow.HeadingRow != 0));
    HeaderChkBx->setEnabled(HeaderRowAllowed(rows, copies));

    // Column page.
    PrevColBtn->setEnabled(spans_.size() > 1);
    NextColBtn->setEnabled(spans_.size() > 1);
    ColLbl->setText(Q(ScopeLabel(columns_, "Column", "columns")));
    RefreshWidthGroup(ColumnCells(), ColKindCmbBx, ColWidthEdt, sender);

    // Cell page.
    const std::vector<TCellRef> cells = CellTargets(false, false);
    RefreshWidthGroup(cells, CellKindCmbBx, CellWidthEdt, sender);
    auto cell = [&](const TCellRef& ref) -> const TCellRecord& {
        return copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
    };
    // The empty test comes first because AllSame is true for no cells, and front() is read right
    // after.
    const bool oneAlignment = !cells.empty() && AllSame(cells, [&](const TCellRef& r) {
        return cell(r).VerticalAlignment;
    });
    for (size_t i = 0; i < 3; ++i)
        VAlignRadBtns[i]->setChecked(oneAlignment && cell(cells.front()).VerticalAlignment ==
                                                         static_cast<uint8_t>(i));
    // For an empty list all_of is true, so the box is shown checked and the margin edits are off.
    const bool allDefault = std::all_of(cells.begin(), cells.end(), [&](const TCellRef& r) {
        return cell(r).Padding[0] == UNDEFINED_VALUE;
    });
    const bool paddingsDiffer =
        !cells.empty() && !AllSame(cells, [&](const TCellRef& r) { return cell(r).Padding; });
    SameMarginsChkBx->setTristate(paddingsDiffer && !allDefault);
    SameMarginsChkBx->setCheckState(allDefault       ? Qt::Checked
                                    : paddingsDiffer ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
    // The four edits are usable only when the cells have margins of their own and share the same
    // ones. In the other cases they are emptied, so that no single cell's values appear to hold
    // for all.
    const bool ownMargins = !allDefault && !paddingsDiffer && !cells.empty();
    for (size_t i = 0; i < 4; ++i) {
        CellMarginEdts[i]->setEnabled(ownMargins);
        if (!ownMargins)
            CellMarginEdts[i]->SetEmpty(true);
        else if (sender != CellMarginEdts[i])
            Show(CellMarginEdts[i], TwipsToUnitValue(cell(cells.front()).Padding[i]));
    }

    // Shading page: the scope "current cell" or "selected cells" is gone when the whole
    // table or only row ends are selected.
    RefreshScopeBox(BordersScopeCmbBx);
    RefreshScopeBox(ShadingScopeCmbBx);
    const std::vector<TCellRef> shaded = CellTargets(false, KindOf(ShadingScopeCmbBx) == 1);
    // Cells with different colours give an undefined value instead of the first cell's colour, so
    // neither picker claims a colour that holds only for some.
    ShowShading(!shaded.empty() &&
                        AllSame(shaded, [&](const TCellRef& r) { return cell(r).Shading; })
                    ? cell(shaded.front()).Shading
                    : UNDEFINED_VALUE);

    // Borders page.
    BorderPreview->Slots =
        ComputeEdgeSlots(copies, CellTargets(false, KindOf(BordersScopeCmbBx) == 1), &neighbors_);
    // A hidden preview (another page shown, or the dialog not shown yet and its size not
    // final) is laid out when it is painted: laid out now, it would be laid out again.
    if (BorderPreview->isVisible()) BorderPreview->Layout();
    // A refresh forgets a press begun before it, so the release that follows counts as a short
    // click and not as a long one.
    BorderPreview->PressTick = 0;
    BorderPreview->update();
    // Shape 0 is a single cell, which has no inside edges; "Inside" and "Outside" would mean
    // nothing there.
    const bool oneCell = BorderPreview->Slots.Shape == 0;
    BorderBtns[1]->setVisible(!oneCell);
    BorderBtns[2]->setVisible(!oneCell);
    for (size_t i = 0; i < 4; ++i)
        if (const int32_t glyph = kBorderGlyphs[i][BorderPreview->Slots.Shape & 3])
            BorderBtns[i]->setIcon(ToolbarGlyph(glyph));
    // Done once for each dialog. Later refreshes leave the list and the colour box alone, or they
    // would overwrite the border the user has chosen to apply.
    if (!borderChoiceMade_) {
        // The first border in use is proposed; without one, half a point in "Auto".
        TBorderRec proposed{10, 1, AUTOMATIC_COLOR};
        for (const TBorderRec& slot : BorderPreview->Slots.Slots)
            if (slot.Style >= 0 && NormalBorder(slot).Style != kNoBorderStyle) {
                proposed = slot;
                break;
            }
        const auto* widths =
            std::find(std::begin(kBorderWidths), std::end(kBorderWidths), proposed.Width);
        // A width that is not listed, such as 25 twips, selects row 1, half a point.
        BorderWidthLstBx->setCurrentRow(widths == std::end(kBorderWidths)
                                            ? 1
                                            : static_cast<int>(widths - std::begin(kBorderWidths)));
        BorderColorCmbBx->SetSelectedColor(proposed.Color);
        borderChoiceMade_ = true;
    }

    live_ = true;
    reloadAll_ = false;
}

// Item 0, the cell scope, is present only while the selection contains cells. The current scope is
// read before items are added or removed, because that can move the current index. If the scope is
// no longer listed, the first remaining item is taken.
void TTablePropsForm::RefreshScopeBox(QComboBox* box) {
    const bool hasSelection = document_.HasSelection();
    const bool noCells = document_.GetTableSelectionKind() == 3 ||
                         (hasSelection && document_.IsOnlyRowEndsSelected()) ||
                         (!hasSelection && document_.IsRowEndParagraph(document_.Caret.Par));
    const int32_t scope = KindOf(box);
    const bool listed = box->findData(0) >= 0;
    if (noCells && listed) box->removeItem(box->findData(0));
    if (!noCells) {
        if (!listed) box->insertItem(0, "", 0);
        box->setItemText(0, hasSelection ? "selected cells" : "current cell");
    }
    box->setCurrentIndex(std::max(0, box->findData(scope)));
}

// Without a current row the width is 10 twips, half a point, the same as the list's fallback.
TBorderRec TTablePropsForm::ChosenBorder() const {
    const QListWidgetItem* item = BorderWidthLstBx->currentItem();
    return {item ? item->data(Qt::UserRole).toInt() : 10, 1, BorderColorCmbBx->SelectedColor()};
}

// The common end of the border actions: the caller fills the masks, and scope, chosen border and
// clipboard are added here. The refresh gets a sender, so it is a partial one and does not reset a
// height being typed.
void TTablePropsForm::ApplyBorderRequest(TBorderRequest request) {
    const bool whole = KindOf(BordersScopeCmbBx) == 1;
    request.WholeTable = whole;
    request.Chosen = ChosenBorder();
    request.Clipboard = BorderClipboard().Records;
    ApplyBorders(Table.Copies, CellTargets(true, whole), request, &neighbors_);
    ApplyPendingWidth();
    Refresh(BorderPreview);
}

// A short click toggles: an edge that already has exactly the chosen border loses it, and any
// other edge gets it. Holding the button for more than 1000 ms instead loads the edge's border
// into the width list and colour box and changes nothing in the table.
void TTablePropsForm::BorderClick(int32_t edge) {
    if (edge < 0 || edge > 5) return;
    const TBorderRec& slot = BorderPreview->Slots.Slots[static_cast<size_t>(edge)];
    const int64_t pressed = BorderPreview->PressTick;
    if (pressed != 0 && BorderPreview->Clock() - pressed > 1000) {
        // A long press picks the border up.
        if (slot.Style >= 1 && slot.Style <= 254) {
            // A width missing from the list leaves the current row as it is; the colour is still
            // picked up.
            for (int i = 0; i < BorderWidthLstBx->count(); ++i)
                if (BorderWidthLstBx->item(i)->data(Qt::UserRole).toInt() == slot.Width)
                    BorderWidthLstBx->setCurrentRow(i);
            BorderColorCmbBx->SetSelectedColor(slot.Color);
        }
        BorderPreview->PressTick = 0;
        return;
    }
    const TBorderRec chosen = ChosenBorder();
    // Masks have one bit for each edge, counted by edge index: edge 3 gives 8.
    const auto bit = static_cast<uint8_t>(1u << edge);
    TBorderRequest request;
    if (slot.Style == 1 && slot.Width == chosen.Width && slot.Color == chosen.Color)
        request.RemoveMask = bit;
    else
        request.SetMask = bit;
    ApplyBorderRequest(request);
}

void TTablePropsForm::BorderButton(int32_t tag) {
    TBorderRequest request;
    switch (tag) {
    case 0:
        request.RemoveMask = kAllEdges;
        break;
    case 1:
        // "Inside" and "Outside" also clear the opposite set, so the result is these borders alone
        // and not an addition to what was there.
        request.RemoveMask = kOuterEdges;
        request.SetMask = kInsideEdges;
        break;
    case 2:
        request.RemoveMask = kInsideEdges;
        request.SetMask = kOuterEdges;
        break;
    default:
        request.SetMask = kAllEdges;
        break;
    }
    ApplyBorderRequest(request);
}

void TTablePropsForm::ShowBorderMenu(const QPoint& global) {
    TBorderClipboard& clipboard = BorderClipboard();
    const int32_t hot = BorderPreview->HotEdge;
    const TBorderRec* slot =
        hot < 6 ? &BorderPreview->Slots.Slots[static_cast<size_t>(hot)] : nullptr;
    // An edge on which the cells differ has no single border to copy, so copying is off for it.
    BorderMenuItems[0]->setEnabled(slot && slot->Style != kBorderMixed &&
                                   slot->Style != kBorderUnset);
    BorderMenuItems[1]->setEnabled(true);
    // The two paste commands exclude each other: the last copy was either one border, kept in
    // record 0, or all of them. A style below zero means that nothing has been put there.
    BorderMenuItems[2]->setEnabled(slot && !clipboard.AllCopied && clipboard.Records[0].Style >= 0);
    BorderMenuItems[3]->setEnabled(clipboard.AllCopied &&
                                   std::any_of(clipboard.Records.begin(), clipboard.Records.end(),
                                               [](const TBorderRec& r) { return r.Style >= 0; }));
    BorderMenu->popup(global);
}

void TTablePropsForm::BorderMenuItem(int32_t tag) {
    TBorderClipboard& clipboard = BorderClipboard();
    const int32_t hot = BorderPreview->HotEdge;
    const auto& edges = BorderPreview->Slots.Slots;
    switch (tag) {
    case 0:
        // Record 0 holds the single copied border whichever edge it came from; AllCopied tells how
        // the records are to be read.
        if (hot < 6) clipboard.Records[0] = edges[static_cast<size_t>(hot)];
        clipboard.AllCopied = false;
        return;
    case 1:
        clipboard.Records = edges;
        clipboard.AllCopied = true;
        return;
    case 2: {
        if (hot >= 6) return;
        // The border is put at the index of the target edge before the request is built, as the
        // request carries the records together with a mask for that one edge. Record 0 stays
        // valid, so the same border can be pasted on further edges.
        clipboard.Records[static_cast<size_t>(hot)] = clipboard.Records[0];
        TBorderRequest request;
        request.SetMask = static_cast<uint8_t>(1u << hot);
        request.FromClipboard = true;
        ApplyBorderRequest(request);
        return;
    }
    default: {
        TBorderRequest request;
        request.SetMask = kAllEdges;
        request.FromClipboard = true;
        ApplyBorderRequest(request);
        return;
    }
    }
}

void TTablePropsForm::HotEdgeChanged() {
    // Moving onto the preview counts as leaving a width edit, so the typed width goes in before
    // any border is clicked.
    ApplyPendingWidth();
    BorderPreview->update();
}

// Shared by the Column and Cell pages. Shows one width if the cells agree and an empty edit if
// they do not. With no cells the controls stay as they are.
void TTablePropsForm::RefreshWidthGroup(const std::vector<TCellRef>& all, QComboBox* kind,
                                        TValidationEdit* edit, const void* sender) {
    const std::vector<TCellRef> cells = WithoutContinuations(all);
    if (cells.empty()) return;
    auto record = [&](const TCellRef& ref) -> const TCellRecord& {
        return Table.Copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
    };
    auto width = [&](const TCellRef& ref) {
        return CellWidth(Table.Copies[static_cast<size_t>(ref.Row)], ref.Cell);
    };
    // Percent and unit widths have no common form, so the kind is left blank and the edit is off
    // until the user picks a kind, which then applies to all the cells.
    if (!AllSame(cells, [&](const TCellRef& r) { return record(r).RelativeWidth != 0; })) {
        edit->SetEmpty(true);
        edit->setEnabled(false);
        if (sender != kind) kind->setCurrentIndex(-1);
        return;
    }
    edit->setEnabled(true);
    // In a partial refresh only the enabled state is brought up to date; rewriting the value would
    // undo what is being typed.
    if (!(sender == nullptr || reloadAll_)) return;
    // The positive table width is required because the percent below divides by it.
    const bool percent = record(cells.front()).RelativeWidth != 0 && TableWidth() > 0;
    if (sender != kind) SelectKind(kind, percent ? kPercentKind : kUnitKind);
    const bool same = AllSame(cells, width);
    if (percent) {
        MakePercentEdit(edit, 10, 1000);
        // In tenths of a percent of the table: 2400 twips of 9600 gives 250, shown as 25.0%. The
        // product is taken in 64 bits because width times 1000 can exceed 32.
        Show(edit,
             same ? static_cast<int32_t>(int64_t{width(cells.front())} * 1000 / TableWidth()) : 10);
    } else {
        MakeUnitEdit(edit, kMinCellWidth);
        Show(edit, TwipsToUnitValue(same ? width(cells.front()) : kMinCellWidth));
    }
    // Must follow Show(), which puts a placeholder value in the edit.
    if (!same) edit->SetEmpty(true);
}

void TTablePropsForm::ControlChange(const void* sender) {
    if (!live_) {
        // A value written by the program is no longer the user's, so the control loses its mark
        // and is not checked on OK.
        touched_.erase(sender);
        return;
    }
    auto* edit = static_cast<const QObject*>(sender);
    // Widths are not applied on each keystroke: typing 12 passes through 1, which would already
    // have scaled the table. The edit is only noted, and ApplyPendingWidth does the work later.
    if (edit == TableWidthEdt || edit == ColWidthEdt || edit == CellWidthEdt) {
        touched_.insert(sender);
        pending_ = const_cast<TValidationEdit*>(static_cast<const TValidationEdit*>(sender));
        return;
    }
    ApplyPendingWidth();
    touched_.insert(sender);
    ApplyChange(sender);
    Refresh(sender);
}

// Safe to call at any time, as it does nothing when no width is waiting. pending_ is cleared and
// the guard set before the change, so a nested call cannot apply the width twice.
void TTablePropsForm::ApplyPendingWidth() {
    if (!pending_ || applyingPending_) return;
    TValidationEdit* edit = pending_;
    pending_ = nullptr;
    applyingPending_ = true;
    ApplyChange(edit);
    applyingPending_ = false;
    Refresh(edit);
}

void TTablePropsForm::ApplyCellWidth(const std::vector<TCellRef>& cells, QComboBox* kind,
                                     TValidationEdit* edit) {
    // An empty or invalid entry leaves the cells unchanged; the message about it waits for
    // ValidateTouchedEdits.
    if (!edit->IsValueValid() || edit->Empty()) return;
    const std::vector<TCellRef> targets = WithoutContinuations(cells);
    if (KindOf(kind) == kPercentKind)
        SetCellWidthsPercent(Table.Copies, targets, edit->Value(), TableWidth());
    else if (KindOf(kind) == kUnitKind)
        SetCellWidths(Table.Copies, targets, UnitValueToTwips(edit->Value()));
}

// Writes one control's value to the copies, chosen by the control's address. The document itself
// is not touched. reloadAll_ is set where a change alters how other values are displayed, such as
// a switch between percent and unit.
void TTablePropsForm::ApplyChange(const void* sender) {
    std::vector<TRowFormat>& copies = Table.Copies;
    auto valid = [](const TValidationEdit* e) { return e->IsValueValid() && !e->Empty(); };
    if (sender == TableKindCmbBx) {
        int32_t fiftieths = 0;
        const bool percent = KindOf(TableKindCmbBx) == kPercentKind &&
                             TablePercentFiftieths(TableWidth(), textWidth_, fiftieths);
        // All rows get the same preferred width: fiftieths of a percent, or 0 for a table sized in
        // units. The real widths do not change, only the way they are expressed.
        for (TRowFormat& row : copies)
            row.PreferredWidth = percent ? fiftieths : 0;
        reloadAll_ = true;
    } else if (sender == TableWidthEdt) {
        if (!valid(TableWidthEdt)) return;
        if (KindOf(TableKindCmbBx) == kPercentKind)
            ScaleTableToPercent(copies, TableWidthEdt->Value(), textWidth_);
        else
            ScaleTableWidth(copies, UnitValueToTwips(TableWidthEdt->Value()));
    } else if (std::find(AlignRadBtns.begin(), AlignRadBtns.end(), sender) != AlignRadBtns.end()) {
        const auto index =
            std::find(AlignRadBtns.begin(), AlignRadBtns.end(), sender) - AlignRadBtns.begin();
        for (TRowFormat& row : copies)
            row.Alignment = static_cast<int32_t>(index);
    } else if (sender == IndentEdt) {
        if (valid(IndentEdt)) SetTableIndent(copies, UnitValueToTwips(IndentEdt->Value()));
    } else if (const auto m = std::find(DefaultMarginEdts.begin(), DefaultMarginEdts.end(), sender);
               m != DefaultMarginEdts.end()) {
        if (!valid(*m)) return;
        for (TRowFormat& row : copies)
            row.CellPadding[static_cast<size_t>(m - DefaultMarginEdts.begin())] =
                UnitValueToTwips((*m)->Value());
    } else if (sender == HeightChkBx || sender == HeightKindCmbBx || sender == HeightEdt) {
        const bool exactly = HeightKindCmbBx->currentIndex() == 1;
        for (int32_t r : SelectedRows()) {
            TRowFormat& row = copies[static_cast<size_t>(r)];
            if (sender == HeightChkBx) {
                // Grey gives each row its opening height back. Both checked and unchecked store 0:
                // after checking, the height is still to be typed, and Refresh leaves the box
                // checked because it is the sender.
                row.RowHeight = HeightChkBx->checkState() == Qt::PartiallyChecked
                                    ? unedited_[static_cast<size_t>(r)].RowHeight
                                    : 0;
            } else if (sender == HeightKindCmbBx) {
                // Only the sign changes, so the height survives switching between "at least" and
                // "exactly".
                row.RowHeight = exactly ? -std::abs(row.RowHeight) : std::abs(row.RowHeight);
            } else if (valid(HeightEdt)) {
                const int32_t twips = UnitValueToTwips(HeightEdt->Value());
                row.RowHeight = exactly ? -twips : twips;
            }
        }
        if (sender == HeightChkBx) reloadAll_ = true;
    } else if (sender == BreakChkBx || sender == HeaderChkBx) {
        const QCheckBox* box = static_cast<const QCheckBox*>(sender);
        for (int32_t r : SelectedRows()) {
            TRowFormat& row = copies[static_cast<size_t>(r)];
            const TUneditedRow& before = unedited_[static_cast<size_t>(r)];
            // Grey means "as it was": each row gets its own opening value, so rows that differed
            // differ again.
            const bool grey = box->checkState() == Qt::PartiallyChecked;
            const bool on = box->checkState() == Qt::Checked;
            if (sender == BreakChkBx)
                row.CantSplit = grey ? before.CantSplit : on ? 0 : 1;
            else
                row.HeadingRow = grey ? before.HeadingRow : on ? 1 : 0;
        }
    } else if (sender == ColKindCmbBx || sender == CellKindCmbBx) {
        const QComboBox* box = static_cast<const QComboBox*>(sender);
        const std::vector<TCellRef> cells =
            sender == ColKindCmbBx ? ColumnCells() : CellTargets(true, false);
        // Sets only the flag that tells how the width is expressed; the cell keeps its width, and
        // the reload shows it in the new form.
        for (const TCellRef& ref : cells)
            copies[static_cast<size_t>(ref.Row)]
                .Cells[static_cast<size_t>(ref.Cell)]
                .RelativeWidth = KindOf(box) == kPercentKind ? 1 : 0;
        reloadAll_ = true;
    } else if (sender == ColWidthEdt) {
        ApplyCellWidth(ColumnCells(), ColKindCmbBx, ColWidthEdt);
    } else if (sender == CellWidthEdt) {
        ApplyCellWidth(CellTargets(true, false), CellKindCmbBx, CellWidthEdt);
    } else if (const auto v = std::find(VAlignRadBtns.begin(), VAlignRadBtns.end(), sender);
               v != VAlignRadBtns.end()) {
        for (const TCellRef& ref : CellTargets(true, false))
            copies[static_cast<size_t>(ref.Row)]
                .Cells[static_cast<size_t>(ref.Cell)]
                .VerticalAlignment = static_cast<uint8_t>(v - VAlignRadBtns.begin());
    } else if (sender == SameMarginsChkBx) {
        const bool same = SameMarginsChkBx->checkState() != Qt::Unchecked;
        for (const TCellRef& ref : CellTargets(true, false)) {
            TCellRecord& cell =
                copies[static_cast<size_t>(ref.Row)].Cells[static_cast<size_t>(ref.Cell)];
            // Grey counts as the same margins here. Unchecking starts the cells off with the first
            // row's default margins, so nothing moves until one of the four edits is changed.
            for (size_t i = 0; i < 4; ++i)
                cell.Padding[i] = same ? UNDEFINED_VALUE : copies.front().CellPadding[i];
        }
    } else if (const auto c = std::find(CellMarginEdts.begin(), CellMarginEdts.end(), sender);
               c != CellMarginEdts.end()) {
        if (!valid(*c)) return;
        for (const TCellRef& ref : CellTargets(true, false))
            copies[static_cast<size_t>(ref.Row)]
                .Cells[static_cast<size_t>(ref.Cell)]
                .Padding[static_cast<size_t>(c - CellMarginEdts.begin())] =
                UnitValueToTwips((*c)->Value());
    }
}

bool TTablePropsForm::ShadingGridShown() {
    // 49 colours still use the grid; 50 switch to the colour box.
    return PaletteColors().size() < 50;
}

int32_t TTablePropsForm::ShadingColor() const {
    // isHidden() reports the choice made in ShowShading. isVisible() would also be false while
    // another page is in front and would then read the wrong picker.
    return ShadingPalGrid->isHidden() ? ShadingCmbBx->SelectedColor()
                                      : static_cast<int32_t>(ShadingPalGrid->SelectedColor);
}

void TTablePropsForm::ShowShading(int32_t color) {
    const bool grid = ShadingGridShown();
    ShadingPalGrid->setVisible(grid);
    ShadingCmbBx->setVisible(!grid);
    if (!grid) {
        ShadingCmbBx->SetSelectedColor(color);
        return;
    }
    TColorPal& pal = *ShadingPalGrid;
    const auto value = static_cast<uint32_t>(color);
    pal.SelectedColor = value;
    // A colour outside the palette is shown as the grid's custom colour, which takes a
    // rebuild; otherwise only the pressed cell changes.
    const std::vector<uint32_t>& shown = pal.Layout().Colors;
    const bool listed = value == kNoSelectedColor || value == pal.SpecialValues[0] ||
                        std::find(shown.begin(), shown.end(), value) != shown.end();
    // A rebuild is also needed when the grid currently has a custom cell, since the new colour may
    // not need it any more.
    if (pal.ColorButtons.empty() || !listed || pal.Layout().ShowCustom) {
        pal.BuildColorButtons();
        return;
    }
    for (TPalButton* button : pal.SpecialButtons)
        button->setChecked(button->Value == value);
    for (TPalButton* button : pal.ColorButtons)
        button->setChecked(button->Value == value);
}

void TTablePropsForm::PaletteEdited() {
    ShadingPalGrid->BuildColorButtons();
    ShadingCmbBx->BuildColorButtons();
    // The edit may have taken the palette across the limit of ShadingGridShown, so the full
    // refresh also decides again which picker is shown.
    Refresh(nullptr);
}

void TTablePropsForm::ShadingPicked() {
    if (!live_) return;
    // The colour is read before the pending width goes in, because that refreshes the pickers with
    // the colour the cells still have and the user's pick would be lost.
    const int32_t color = ShadingColor();
    if (color == UNDEFINED_VALUE) return;
    ApplyPendingWidth();
    ShadeCells(Table.Copies, CellTargets(true, KindOf(ShadingScopeCmbBx) == 1), color);
    Refresh(ShadingPalGrid->isHidden() ? static_cast<const void*>(ShadingCmbBx)
                                       : static_cast<const void*>(ShadingPalGrid));
}

// Selects the row before or after the selected ones in the document itself, at once, while the
// formats still wait for OK. The pages then follow the new selection.
void TTablePropsForm::MoveRow(bool next) {
    ApplyPendingWidth();
    const std::vector<int32_t> rows = SelectedRows();
    const int32_t count = static_cast<int32_t>(Table.Copies.size());
    // Wraps at both ends. Of 5 rows with 1 and 2 selected, next gives 3 and previous 0; from row
    // 0, previous gives (0 + 5 - 1) % 5 = 4.
    const int32_t row = next ? (rows.back() + 1) % count : (rows.front() + count - 1) % count;
    // Looks for the first paragraph that belongs to the row; GetRowRange widens it to the whole
    // row, so the loop ends there.
    for (int32_t p = Table.FirstParagraph; p <= Table.LastParagraph; ++p) {
        const TCellRef* at = Table.CellOfParagraph(p);
        if (!at || at->Row != row) continue;
        TDocRange range;
        if (!document_.GetRowRange(p, range)) break;
        document_.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset,
                               0);
        document_.SetCaret(range.Start.Par, range.Start.Offset);
        document_.ScrollToCaret(4);
        break;
    }
    reloadAll_ = true;
    Refresh(nullptr);
}

void TTablePropsForm::MoveColumn(bool next) {
    ApplyPendingWidth();
    const int32_t count = static_cast<int32_t>(spans_.size());
    if (count == 0) return;
    const int32_t column =
        next ? (columns_.back() + 1) % count : (columns_.front() + count - 1) % count;
    // Set before ColumnCells() is called below, which reads it.
    columns_ = {column};
    // The column's cells become the selection, so that the Cell page follows.
    std::vector<std::pair<TCellRef, int32_t>> firsts; // cell, its first paragraph
    // Collects the first paragraph of each cell. A cell can hold several paragraphs in a row, so a
    // repeat of the last entry is skipped, and a negative cell index is no cell of the row.
    for (int32_t p = Table.FirstParagraph; p <= Table.LastParagraph; ++p) {
        const TCellRef* at = Table.CellOfParagraph(p);
        if (at && at->Cell >= 0 && (firsts.empty() || !(firsts.back().first == *at)))
            firsts.emplace_back(*at, p);
    }
    TCompoundFragment cells;
    for (const TCellRef& ref : ColumnCells()) {
        const auto it = std::find_if(firsts.begin(), firsts.end(),
                                     [&](const auto& f) { return f.first == ref; });
        TDocRange range;
        if (it == firsts.end() || !document_.GetCellRange(it->second, range)) continue;
        // The selection is built from one piece for each cell, in the order of ColumnCells(); the
        // first piece starts the fragment and the rest go to its end.
        if (cells.IsEmpty())
            cells.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        else
            cells.Insert(cells.GetCount(), range);
    }
    // If no cell range was found, the old selection stays and only the Column page moves on.
    if (!cells.IsEmpty()) {
        document_.NormalizeFragment(cells);
        document_.Selection->Assign(cells);
        document_.Caret = cells.GetItem(0).Start;
        document_.UpdateSelectionFormat();
        document_.ScrollToCaret(4);
        document_.Repaint();
    }
    reloadAll_ = true;
    Refresh(nullptr);
}

// Checks only what the user typed: values loaded from the table may be out of range and must not
// stop OK. The order is that of the pages, and the first bad edit is reported. The indent is
// included only for a left-aligned table, the one case that uses it.
bool TTablePropsForm::ValidateTouchedEdits() {
    ApplyPendingWidth();
    std::vector<TValidationEdit*> order = {TableWidthEdt};
    if (AlignRadBtns[0]->isChecked()) order.push_back(IndentEdt);
    order.insert(order.end(), DefaultMarginEdts.begin(), DefaultMarginEdts.end());
    order.push_back(HeightEdt);
    order.push_back(ColWidthEdt);
    order.push_back(CellWidthEdt);
    order.insert(order.end(), CellMarginEdts.begin(), CellMarginEdts.end());
    for (TValidationEdit* edit : order) {
        if (!touched_.count(edit) || !edit->isEnabled() || edit->text().isEmpty() ||
            edit->IsValueValid())
            continue;
        edit->ReportInvalidValue();
        return false;
    }
    return true;
}

void TTablePropsForm::DefaultClick() {
    if (!ValidateTouchedEdits()) return;
    if (ShowMessageBox("Do you want the current table properties to be used to create new tables?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    // Saves the copies as edited so far, whether or not the dialog is later closed with OK.
    DialogServices().SaveDefaultTable(document_, Table);
}

void TTablePropsForm::DlgButtonClick(QObject* sender) {
    // Cancel skips both the check and the memory, so a bad entry cannot keep the dialog open.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!ValidateTouchedEdits()) {
        // A modal result of 0 keeps the dialog open, so the reported value can be corrected.
        SetModalResult(0);
        return;
    }
    TablePropsMemory().Page = Pages->currentIndex();
    // A box without a choice gives -1, which must not be remembered as a scope.
    TablePropsMemory().ShadingScope = std::max(0, KindOf(ShadingScopeCmbBx));
    TablePropsMemory().BordersScope = std::max(0, KindOf(BordersScopeCmbBx));
    TStdDlgForm::DlgButtonClick(sender);
}

// True only when the formats were written. False covers three cases: no table to copy, a dialog
// not closed with OK, and an operation that did not finish.
bool ShowTablePropertiesDialog(TDoc& document) {
    TTableCopies table;
    if (!CollectTableCopies(document, table)) return false;
    TTablePropsForm form(document, std::move(table));
    if (form.ShowModal() != mrOK) return false;
    TRowFormatRequest request;
    request.Rows = form.Table.Rows;
    request.Formats = std::move(form.Table.Copies);
    request.TableParagraph = form.Table.FirstParagraph;
    // The flag must hold for this operation only, so it is pushed just before and popped before
    // the result is looked at.
    document.PushFlagOn(flNormalizeAfterFormatRows);
    const TPerformResult result = document.Perform(otFormatRows, {&request});
    document.PopFlag();
    return result == TPerformResult::Done;
}

} // namespace vel
