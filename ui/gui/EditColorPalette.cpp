/*
 * Runs the palette editor as a modal form: EditColorPalette loads the current palette into a list,
 * lets the user change it and writes it back only when the form is accepted. The list items are
 * the only store while the form is open; each holds its colour value under kColorRole and shows
 * the name derived from it. The button handlers edit those items directly, and UpdateButtons then
 * brings the enabled states in line with the row and count. Colors() reads the values back in list
 * order, so moving a row changes the palette's order.
 */
#include "ui/gui/EditColorPalette.h"

#include "core/SettingsCatalogue.h"
#include "ui/ColorManager.h"
#include "ui/ColorPalLayout.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ColorPal.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vel {

namespace {

// Holds the raw colour number, including kAutomaticColor, so that the automatic entry survives a
// round trip through the list and is resolved only for painting.
constexpr int kColorRole = Qt::UserRole + 1;

// The number keeps red in its lowest byte: 0x0000FF gives red 255, 0xFF0000 gives blue 255. The
// automatic colour is first replaced by the current text colour of the colour manager, or by the
// application palette's window text when there is no manager.
QColor ItemColor(uint32_t color) {
    if (color == kAutomaticColor) {
        if (!ColorManager()) return QApplication::palette().color(QPalette::WindowText);
        color = ColorManager()->Current()[crAutoText];
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A swatch as high as the item less 2, framed in black, the name 7 pixels right of it.
class TColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& colors = option.palette;
        painter->fillRect(option.rect, selected ? colors.color(QPalette::Highlight)
                                                : colors.color(QPalette::Base));
        // An item 18 pixels high gets a 16 pixel swatch at offset 1, so the swatch ends at 17 and
        // the name, moved by side + 8, starts at 24.
        const int side = option.rect.height() - 2;
        const QRect swatch(option.rect.left() + 1, option.rect.top() + 1, side, side);
        painter->fillRect(swatch, ItemColor(index.data(kColorRole).toUInt()));
        painter->setPen(Qt::black);
        // With a one pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so it is shrunk by one to keep the frame on the swatch's own edge.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->setPen(selected ? colors.color(QPalette::HighlightedText)
                                 : colors.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(side + 8, 0, 0, 0), Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, ScaleByUIFont(18)};
    }
};

QPushButton* ArrowButton(QChar arrow, QWidget* parent) {
    auto* button = new QPushButton(QString(arrow), parent);
    button->setFixedWidth(ScaleByUIFont(24));
    return button;
}

} // namespace

TEditColPalFrm::TEditColPalFrm(QWidget* parent) : TStdDlgForm(272, 250, parent), ColorDlg(this) {
    setWindowTitle("Customize Colors");
    auto* body = new QWidget(this);
    // Leaves 38 design pixels free along the bottom: a button row 22 high with 8 above and 8
    // below.
    body->setGeometry(0, 0, width(), height() - ScaleByUIFont(8 + 22 + 8));
    auto* grid = new QGridLayout(body);
    LstBx = new QListWidget(body);
    LstBx->setItemDelegate(new TColorItemDelegate(LstBx));
    auto* label = new QLabel("&Colors:", body);
    // The buddy makes Alt+C move the focus to the list, since a label cannot take it itself.
    label->setBuddy(LstBx);
    NewBtn = new QPushButton("&New...", body);
    ChangeBtn = new QPushButton("C&hange...", body);
    DeleteBtn = new QPushButton("&Delete", body);
    UpBtn = ArrowButton(QChar(0x25B2), body);
    DownBtn = ArrowButton(QChar(0x25BC), body);
    RestoreBtn = new QPushButton("&Restore Default", body);
    auto* buttons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{NewBtn, ChangeBtn, DeleteBtn})
        buttons->addWidget(w);
    auto* arrows = new QHBoxLayout;
    arrows->addWidget(UpBtn);
    arrows->addWidget(DownBtn);
    arrows->addStretch();
    buttons->addLayout(arrows);
    buttons->addStretch();
    buttons->addWidget(RestoreBtn);
    grid->addWidget(label, 0, 0);
    grid->addWidget(LstBx, 1, 0);
    grid->addLayout(buttons, 1, 1);

    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this] { ChangeBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
    // Covers row changes by mouse and keyboard. The handlers that change the list still call
    // UpdateButtons themselves, because the count can change while the row number stays the same.
    connect(LstBx, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
}

// A negative position appends. The name is computed once here, so code that later changes the
// colour value must set the text as well.
void TEditColPalFrm::AddColorItem(uint32_t color, int32_t at) {
    auto* item = new QListWidgetItem(QString::fromStdString(TColorManager::GetColorName(color)));
    item->setData(kColorRole, color);
    LstBx->insertItem(at < 0 ? LstBx->count() : at, item);
}

void TEditColPalFrm::SetColors(const std::vector<uint32_t>& colors) {
    LstBx->clear();
    for (const uint32_t color : colors)
        AddColorItem(color);
    // Selects the first colour so that the buttons have a row to act on; an empty list gets -1, no
    // row.
    LstBx->setCurrentRow(colors.empty() ? -1 : 0);
    UpdateButtons();
}

std::vector<uint32_t> TEditColPalFrm::Colors() const {
    std::vector<uint32_t> colors;
    for (int i = 0; i < LstBx->count(); ++i)
        colors.push_back(LstBx->item(i)->data(kColorRole).toUInt());
    return colors;
}

void TEditColPalFrm::NewBtnClick() {
    if (!ColorDlg.Execute()) return;
    const std::vector<uint32_t> colors = Colors();
    // A colour already in the list is not added twice; its row is selected instead. With 72
    // colours, a new one lands in row 72, while one found at position 5 just selects row 5. The
    // search runs on a copy, so the iterator stays valid after AddColorItem.
    const auto found = std::find(colors.begin(), colors.end(), ColorDlg.Color);
    if (found == colors.end()) AddColorItem(ColorDlg.Color);
    LstBx->setCurrentRow(found == colors.end() ? LstBx->count() - 1
                                               : static_cast<int>(found - colors.begin()));
    UpdateButtons();
}

void TEditColPalFrm::ChangeBtnClick() {
    QListWidgetItem* item = LstBx->currentItem();
    if (!item) return;
    // The dialog starts from the item's present colour; cancelling leaves the item as it was.
    ColorDlg.Color = item->data(kColorRole).toUInt();
    if (!ColorDlg.Execute()) return;
    // Changed in place, so the colour keeps its position in the palette. Value and name are set
    // together because the name is not derived again when painting.
    item->setData(kColorRole, ColorDlg.Color);
    item->setText(QString::fromStdString(TColorManager::GetColorName(ColorDlg.Color)));
}

void TEditColPalFrm::DeleteBtnClick() {
    const int row = LstBx->currentRow();
    if (row < 0) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete LstBx->takeItem(row);
    // Keeps the selection at the same place, or moves it to the new last row: deleting row 4 of 5
    // selects row 3. Deleting the only row gives min(0, -1), which is no selection.
    LstBx->setCurrentRow(std::min(row, LstBx->count() - 1));
    UpdateButtons();
}

void TEditColPalFrm::MoveSelected(int32_t step) {
    const int row = LstBx->currentRow();
    const int to = row + step;
    // Stops at both ends instead of wrapping round, and does nothing without a selected row.
    if (row < 0 || to < 0 || to >= LstBx->count()) return;
    // The same item object is taken out and inserted again, so its value and name move with it.
    // Taking it out shifts the selection to a neighbour, hence the setCurrentRow afterwards.
    QListWidgetItem* item = LstBx->takeItem(row);
    LstBx->insertItem(to, item);
    LstBx->setCurrentRow(to);
    UpdateButtons();
}

void TEditColPalFrm::RestoreBtnClick() {
    // Replaces only the list's content; the palette itself stays as it is until the form is
    // accepted.
    SetColors({BuiltInPalette().begin(), BuiltInPalette().end()});
}

void TEditColPalFrm::UpdateButtons() {
    const int row = LstBx->currentRow(), count = LstBx->count();
    ChangeBtn->setEnabled(count > 0);
    DeleteBtn->setEnabled(count > 0);
    // In a list of three, row 0 can only go down, row 1 both ways and row 2 only up. With no
    // selection row is -1, which disables both arrows.
    UpBtn->setEnabled(row > 0);
    DownBtn->setEnabled(row >= 0 && row < count - 1);
}

bool EditColorPalette(QWidget* parent) {
    TEditColPalFrm form(parent);
    form.SetColors(PaletteColors());
    // Any result other than 1 returns false before SetPaletteColors, so the edits are dropped with
    // the form.
    if (form.ShowModal() != 1) return false;
    SetPaletteColors(form.Colors());
    return true;
}

} // namespace vel
