#include "ui/gui/ColorPal.h"

#include "core/Settings.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

namespace vel {

namespace {

// The default palette, as red, green and blue bytes; 7B68EE stands twice, as it always has.
constexpr uint32_t DefaultPalette[] = {
    0x000000, 0x2F4F4F, 0x708090, 0x696969, 0x808080, 0xA9A9A9, 0xC0C0C0, 0xD3D3D3, 0x006400,
    0x008000, 0x008080, 0x808000, 0x20B2AA, 0x66CDAA, 0x9ACD32, 0x00FF00, 0x000080, 0x0000FF,
    0x7B68EE, 0x00BFFF, 0xADD8E6, 0x00FFFF, 0x7FFFD4, 0xE0FFFF, 0x7B68EE, 0x800080, 0x9932CC,
    0xBA55D3, 0xFF00FF, 0xEE82EE, 0xDDA0DD, 0xE6E6FA, 0xC71585, 0xFF1493, 0xFF69B4, 0xFFC0CB,
    0xFF7F50, 0xFF6347, 0xFF8C00, 0xFFA500, 0x8B0000, 0xB22222, 0xDC143C, 0xFF0000, 0xE9967A,
    0xFA8072, 0xF08080, 0xFFA07A, 0x800000, 0xBC8F8F, 0xA52A2A, 0xD2691E, 0xF4A460, 0xF5DEB3,
    0xFFE4C4, 0xFFF8DC, 0xBDB76B, 0xFFD700, 0xFFFF00, 0xF0E68C, 0xFFDAB9, 0xFFE4B5, 0xFAFAD2,
    0xFFFFE0, 0xFFE4E1, 0xFFF0F5, 0xFAF0E6, 0xFFFFF0, 0xF5F5DC, 0xF0F8FF, 0xF0FFFF, 0xFFFFFF,
};

uint32_t RgbToColorRef(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

QColor ToQColor(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

QIcon Swatch(uint32_t colorRef) {
    QPixmap pixmap(16, 16);
    pixmap.fill(ToQColor(colorRef));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

QString ColorCaption(uint32_t colorRef) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colorRef & 0xFF, (colorRef >> 8) & 0xFF,
                  (colorRef >> 16) & 0xFF);
    return QString::fromLatin1(text);
}

} // namespace

std::vector<uint32_t> PaletteColors() {
    const std::vector<uint32_t>& custom = Options().CustomPalette;
    if (custom.size() > 1) return std::vector<uint32_t>(custom.begin() + 1, custom.end());
    std::vector<uint32_t> colors;
    for (const uint32_t rgb : DefaultPalette)
        colors.push_back(RgbToColorRef(rgb));
    return colors;
}

TColorPalComboBox::TColorPalComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_ && OnChange) OnChange();
    });
}

void TColorPalComboBox::AddColor(int32_t value, const QString& caption, uint32_t swatch) {
    addItem(Swatch(swatch), caption, QVariant(static_cast<qint64>(value)));
}

void TColorPalComboBox::AddSpecial(int32_t value, const std::string& caption, uint32_t swatch) {
    filling_ = true;
    insertItem(specials_, Swatch(swatch), QString::fromStdString(caption),
               QVariant(static_cast<qint64>(value)));
    ++specials_;
    filling_ = false;
}

void TColorPalComboBox::BuildColorButtons() {
    filling_ = true;
    const int32_t selected = SelectedColor();
    while (count() > specials_)
        removeItem(count() - 1);
    for (const uint32_t color : PaletteColors())
        AddColor(static_cast<int32_t>(color), ColorCaption(color), color);
    filling_ = false;
    SetSelectedColor(selected);
}

int32_t TColorPalComboBox::SelectedColor() const {
    const int index = currentIndex();
    return index < 0 ? INT32_MIN : static_cast<int32_t>(itemData(index).toLongLong());
}

void TColorPalComboBox::SetSelectedColor(int32_t color) {
    filling_ = true;
    int index = findData(QVariant(static_cast<qint64>(color)));
    if (index < 0 && count() > 0) {
        // a colour outside the palette: a custom entry
        const auto colorRef = static_cast<uint32_t>(color);
        AddColor(color, ColorCaption(colorRef), colorRef);
        index = count() - 1;
    }
    setCurrentIndex(index);
    filling_ = false;
}

} // namespace vel
