/*
 * Implements the colour picker, the pop-up that holds it and the combo box that drops it down.
 * Callers set the selection, special values and context; BuildColorButtons then asks
 * LayoutColorPal for positions, replaces the special and cell buttons and reports the new size
 * through OnResize. A click on one of them ends in SelectColor, which stores the value and calls
 * OnSelect; the combo box answers by hiding the pop-up and showing the choice. The dialogs opened
 * from the picker hide a surrounding pop-up first and hand the focus back through OnRestoreFocus.
 */
#include "ui/gui/ColorPal.h"

#include "ui/ColorManager.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/Forms.h"
#include "ui/gui/QtGeometry.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vel {

uint32_t LastCustomColor = 0;
THookSlot<std::function<std::string(int32_t context, uint32_t color)>>
    ColorHotKeyName("ColorHotKeyName");

namespace {

constexpr int32_t kHighlightContext = 704, kFontColorContext = 705;

// A COLORREF keeps red in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// The automatic colour shows as the text colour.
QColor SwatchColor(uint32_t color) {
    if (color == kAutomaticColor) return QApplication::palette().color(QPalette::WindowText);
    return ToQColor(color);
}

QFont ArialFont(const QWidget& widget) {
    QFont font = widget.font();
    font.setFamily("Arial");
    return font;
}

std::string HotKeyOf(int32_t context, uint32_t color) {
    if (context != kHighlightContext && context != kFontColorContext) return {};
    return ColorHotKeyName ? ColorHotKeyName(context, color) : std::string();
}

} // namespace

// Value is what a click selects and Swatch what is painted, so a special value can show another
// colour. The parent must not be null, as its font is taken over. Without a focus policy the
// button leaves the keyboard focus where it is.
TPalButton::TPalButton(QWidget* parent, uint32_t value, uint32_t swatch, const QString& caption)
    : QAbstractButton(parent), Value(value), Swatch(swatch) {
    setText(caption);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(ArialFont(*parent));
}

void TPalButton::enterEvent(QEnterEvent*) {
    hot_ = true;
    update();
}

void TPalButton::leaveEvent(QEvent*) {
    hot_ = false;
    update();
}

void TPalButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& colors = palette();
    const QRect all = rect();
    p.fillRect(all,
               isChecked() ? colors.color(QPalette::Midlight) : colors.color(QPalette::Button));
    // A flat button: raised under the mouse, sunk while down.
    if (isChecked() || hot_ || isDown()) {
        const bool sunk = isChecked() || isDown();
        p.setPen(sunk ? colors.color(QPalette::Dark) : colors.color(QPalette::Light));
        p.drawLine(all.topLeft(), all.topRight());
        p.drawLine(all.topLeft(), all.bottomLeft());
        p.setPen(sunk ? colors.color(QPalette::Light) : colors.color(QPalette::Dark));
        p.drawLine(all.bottomLeft(), all.bottomRight());
        p.drawLine(all.topRight(), all.bottomRight());
    }
    const QColor shadow = colors.color(QPalette::Dark);
    if (text().isEmpty()) { // a colour cell
        // In a 21 x 21 cell the outline runs from pixel 2 to 18, as drawRect reaches one past the
        // rectangle's last pixel, and the fill covers 3 to 17 inside it.
        const QRect frame = all.adjusted(2, 2, -3, -3);
        p.setPen(shadow);
        p.drawRect(frame);
        p.fillRect(frame.adjusted(1, 1, 0, 0), SwatchColor(Swatch));
        return;
    }
    // At height 21 the swatch is 15 wide and covers 4 to 18, so the caption area starts at 22.
    const int32_t side = std::max(1, height() - 6);
    int32_t textLeft = 4;
    if (Swatch != kNoSwatch) {
        const QRect swatch(4, 3, side, side);
        p.fillRect(swatch, SwatchColor(Swatch));
        p.setPen(shadow);
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        textLeft = swatch.right() + 4;
    }
    p.setPen(colors.color(QPalette::ButtonText));
    p.drawText(QRect(textLeft, 0, width() - textLeft - 4, height()), Qt::AlignCenter, text());
}

TColorPal::TColorPal(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // A plain frame is drawn in the WindowText colour, so giving that role the shadow colour tints
    // the border.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, colors.color(QPalette::Shadow));
    setPalette(colors);
    setAutoFillBackground(true);
    Separator = new QFrame(this);
    Separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    CustomLabel = new QLabel("Custom color:", this);
    // The layout reads the label's width and height, which fit the text only after this.
    CustomLabel->adjustSize();
    // Its glyph: a black upward triangle.
    auto* add = new TPalButton(this, 0, kNoSwatch, QString(QChar(0x25B2)));
    // TPalButton makes itself checkable; this one only triggers an action and would otherwise stay
    // sunk after a click.
    add->setCheckable(false);
    add->setToolTip("Permanently add the custom color to the color palette for later use");
    AddButton = add;
    MoreButton = new QPushButton("More Colors...", this);
    CustomizeButton = new QPushButton("Customize...", this);
    for (QPushButton* button : {MoreButton, CustomizeButton}) {
        button->setFont(ArialFont(*this));
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(add, &QAbstractButton::clicked, this, [this] { AddCustomColor(); });
    connect(MoreButton, &QPushButton::clicked, this, [this] { MoreColors(); });
    connect(CustomizeButton, &QPushButton::clicked, this, [this] { Customize(); });
    for (QWidget* w : std::initializer_list<QWidget*>{Separator, CustomLabel, AddButton})
        w->hide();
}

QString TColorPal::CellHint(uint32_t color) const {
    const QString name = QString::fromStdString(TColorManager::GetColorName(color));
    const std::string key = HotKeyOf(Context, color);
    // Gives "Red (Ctrl+R)", or "Red" alone without a hot key. Both parts go in with one arg call,
    // so a percent sign in the name is not taken for a place marker.
    return key.empty() ? name : QString("%1 (%2)").arg(name, QString::fromStdString(key));
}

void TColorPal::BuildColorButtons() {
    TColorPalLayoutInput in;
    in.D = ScaleByUIFont(21);
    in.Colors = PaletteColors();
    in.SelectedColor = SelectedColor;
    in.HasSpecial[0] = HasSpecial1;
    in.HasSpecial[1] = HasSpecial2;
    in.SpecialValues[0] = SpecialValues[0];
    in.SpecialValues[1] = SpecialValues[1];
    in.CustomLabelWidth = CustomLabel->width();
    in.CustomLabelHeight = CustomLabel->height();
    // Kept as a member because AddCustomColor later reads the custom colour from it.
    layout_ = LayoutColorPal(in);
    resize(layout_.Width, layout_.Height);

    // Deleted at once, so this must not run from a click on one of these buttons. Add, More and
    // Customize live as long as the picker and may call it.
    for (TPalButton* button : SpecialButtons)
        delete button;
    for (TPalButton* button : ColorButtons)
        delete button;
    SpecialButtons.clear();
    ColorButtons.clear();
    for (size_t i = 0; i < layout_.Specials.size(); ++i) {
        // the first existing special is slot 0 unless only the second exists
        const int slot = HasSpecial1 ? static_cast<int>(i) : 1;
        auto* button = new TPalButton(this, SpecialValues[slot], SpecialSwatches[slot],
                                      QString::fromStdString(SpecialCaptions[slot]));
        button->setGeometry(ToQRect(layout_.Specials[i]));
        if (i == 0) {
            const std::string key = HotKeyOf(Context, SpecialValues[slot]);
            if (!key.empty()) button->setToolTip(QString::fromStdString(key));
        }
        SpecialButtons.push_back(button);
    }
    for (size_t i = 0; i < layout_.Cells.size(); ++i) {
        const uint32_t color = layout_.Colors[i];
        auto* button = new TPalButton(this, color, color, QString());
        button->setGeometry(ToQRect(layout_.Cells[i]));
        button->setToolTip(CellHint(color));
        ColorButtons.push_back(button);
    }
    for (TPalButton* button : SpecialButtons)
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { SelectColor(button->Value); });
    for (TPalButton* button : ColorButtons)
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { SelectColor(button->Value); });
    // Children made while the picker is visible stay hidden until they are shown explicitly.
    for (TPalButton* button : SpecialButtons)
        button->show();
    for (TPalButton* button : ColorButtons)
        button->show();

    MoreButton->setGeometry(ToQRect(layout_.More));
    CustomizeButton->setGeometry(ToQRect(layout_.Customize));
    Separator->setGeometry(ToQRect(layout_.Separator));
    CustomLabel->move(layout_.Label.Left, layout_.Label.Top);
    AddButton->setGeometry(ToQRect(layout_.Add));
    for (QWidget* w : std::initializer_list<QWidget*>{Separator, CustomLabel, AddButton})
        w->setVisible(layout_.ShowCustom);
    UpdateDownStates();
    if (OnResize) OnResize();
}

// A click has already toggled the checkable button. Setting the states from SelectedColor undoes
// that where needed: a second click on the chosen colour leaves it down.
void TColorPal::UpdateDownStates() {
    for (TPalButton* button : SpecialButtons)
        button->setChecked(button->Value == SelectedColor);
    for (TPalButton* button : ColorButtons)
        button->setChecked(button->Value == SelectedColor);
}

void TColorPal::SelectColor(uint32_t color) {
    SelectedColor = color;
    UpdateDownStates();
    if (OnSelect) OnSelect();
}

void TColorPal::AddCustomColor() {
    if (!layout_.ShowCustom) return;
    std::vector<uint32_t> colors = PaletteColors();
    // While the custom row shows, the last layout colour is taken as the custom one. It is copied
    // before the rebuild replaces layout_.
    colors.push_back(layout_.Colors.back());
    SetPaletteColors(colors);
    BuildColorButtons();
    if (OnPaletteChanged) OnPaletteChanged();
}

// A modal dialog takes the focus, which closes the pop-up the picker lives in. A picker
// placed on a dialog page leaves its window as it is.
void TColorPal::BeforeDialog() {
    if (window() != this && window()->windowType() == Qt::Popup) window()->hide();
}

void TColorPal::MoreColors() {
    BeforeDialog();
    TColorDialog dialog(QApplication::activeWindow());
    dialog.Color = LastCustomColor;
    const bool chosen = dialog.Execute();
    if (chosen) LastCustomColor = dialog.Color;
    // The focus goes back after a cancel too; the steps below need a choice.
    if (OnRestoreFocus) OnRestoreFocus();
    if (!chosen) return;
    SelectedColor = dialog.Color;
    // The colour may lie outside the palette, so the grid is laid out again rather than only
    // marked anew.
    BuildColorButtons();
    if (OnSelect) OnSelect();
}

void TColorPal::Customize() {
    BeforeDialog();
    EditColorPalette(QApplication::activeWindow());
    // The rebuild and the notice follow whatever the editor returned, so OnPaletteChanged fires
    // after a cancel too.
    BuildColorButtons();
    if (OnRestoreFocus) OnRestoreFocus();
    if (OnPaletteChanged) OnPaletteChanged();
}

// ---------------------------------------------------------------------------------------

// Esc and a click outside close the pop-up: Qt's pop-up windows do both, and never take
// the activation from the window they drop from.
TColorPalForm::TColorPalForm(QWidget* focusControl)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      FocusControl(focusControl) {
    Palette = new TColorPal(this);
    Palette->OnRestoreFocus = [this] {
        QWidget* target = FocusControl;
        if (!target) target = ShellServices().MainWindow();
        if (target) target->setFocus();
    };
    Palette->OnResize = [this] { resize(Palette->size()); };
}

// ---------------------------------------------------------------------------------------

namespace {

// The special slot whose value the colour is, or -1.
int SpecialOf(const TColorPal& pal, uint32_t color) {
    // If both slots hold the same value, the first one wins.
    for (int i = 0; i < 2; ++i)
        if ((i == 0 ? pal.HasSpecial1 : pal.HasSpecial2) && pal.SpecialValues[i] == color) return i;
    return -1;
}

} // namespace

TColorPalComboBox::TColorPalComboBox(QWidget* parent)
    : QComboBox(parent), popup_(std::make_unique<TColorPalForm>(this)) {
    // A new picker claims slot 0 by default. Cleared here, so that the first AddSpecial fills slot
    // 0 and the second slot 1.
    Palette()->HasSpecial1 = false;
    Palette()->OnSelect = [this] {
        popup_->hide();
        ShowSelection();
        if (OnChange) OnChange();
    };
    // ShowSelection rewrites item 0, so that item has to exist.
    addItem(QString());
}

TColorPalComboBox::~TColorPalComboBox() = default;

void TColorPalComboBox::AddSpecial(int32_t value, const std::string& caption, uint32_t swatch) {
    TColorPal& pal = *Palette();
    const int slot = pal.HasSpecial1 ? 1 : 0;
    if (slot == 1 && pal.HasSpecial2) return; // two at most
    pal.SpecialValues[slot] = static_cast<uint32_t>(value);
    pal.SpecialCaptions[slot] = caption;
    pal.SpecialSwatches[slot] = swatch;
    (slot == 0 ? pal.HasSpecial1 : pal.HasSpecial2) = true;
    ShowSelection();
}

void TColorPalComboBox::BuildColorButtons() {
    Palette()->BuildColorButtons();
    ShowSelection();
}

int32_t TColorPalComboBox::SelectedColor() const {
    return static_cast<int32_t>(Palette()->SelectedColor);
}

// A selection set by code does not call OnChange; that is left to OnSelect, after a click or a
// colour from the dialog.
void TColorPalComboBox::SetSelectedColor(int32_t color) {
    Palette()->SelectedColor = static_cast<uint32_t>(color);
    ShowSelection();
}

// The one item of the combo names the selection, so its text reads as the choice.
void TColorPalComboBox::ShowSelection() {
    const TColorPal& pal = *Palette();
    const uint32_t color = pal.SelectedColor;
    // The specials are looked up before kNoSelectedColor is tested, as that value may itself be a
    // special with a caption.
    const int special = SpecialOf(pal, color);
    QString text;
    if (special >= 0)
        text = QString::fromStdString(pal.SpecialCaptions[special]);
    else if (color != kNoSelectedColor)
        text = QString::fromStdString(TColorManager::GetColorName(color));
    setItemText(0, text);
    update();
}

void TColorPalComboBox::showPopup() {
    popup_->move(mapToGlobal(QPoint(0, height())));
    // The rebuild resizes the pop-up through OnResize, so it comes before show. The base class is
    // not called, which keeps the ordinary list closed.
    Palette()->BuildColorButtons();
    popup_->show();
    popup_->raise();
}

void TColorPalComboBox::hidePopup() {
    popup_->hide();
}

void TColorPalComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const TColorPal& pal = *Palette();
    const uint32_t color = pal.SelectedColor;
    const int special = SpecialOf(pal, color);
    // "none" may itself be a special value
    if (color != kNoSelectedColor || special >= 0) {
        const int32_t side = std::max(1, field.height() - 2);
        QRect swatch(field.left() + 1, field.top() + 1, side, side);
        // In a field from 0 to 99 a plain colour fills 1 to 97, while a special value keeps the
        // square swatch and leaves room for its caption.
        if (special < 0) swatch.setRight(field.right() - 2); // a colour fills the field
        const uint32_t fill = special < 0 ? color : pal.SpecialSwatches[special];
        // A special without a swatch leaves its square empty, and the caption keeps its place.
        if (fill != kNoSwatch) {
            painter.fillRect(swatch, SwatchColor(fill));
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        }
        if (special >= 0) {
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QRect(swatch.right() + 7, field.top(),
                                   field.right() - swatch.right() - 7, field.height()),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromStdString(pal.SpecialCaptions[special]));
        }
    }
    // An open pop-up can hold the focus itself, so the frame stays for that time too.
    if (hasFocus() || popup_->isVisible()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = field.adjusted(-1, -1, 1, 1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace vel
