#include "shell/gui/HotKeyFilter.h"

#include "core/Settings.h"
#include "shell/HotKeys.h"
#include "ui/ColorPalLayout.h"
#include "ui/KeyNames.h"
#include "ui/gui/ColorPal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

// A system hot key runs wherever the focus is, and only its own key does; the command's own
// key events (Esc passed on to the focus) are not taken again.
TEST(HotKeyFilterTest, RegisteredKeysFireFromAnyWidgetOnce) {
    QLineEdit edit;
    std::vector<int32_t> fired;
    THotKeyFilter* filter = nullptr;
    THotKeyFilter owned(
        [&](int32_t id) {
            fired.push_back(id);
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&edit, &again);
        },
        nullptr);
    filter = &owned;
    qApp->installEventFilter(filter);

    EXPECT_TRUE(filter->Register(845, 4 | 2, 'N')); // Ctrl+Alt+N
    EXPECT_TRUE(filter->Register(50, 0, 27));       // Esc
    EXPECT_FALSE(filter->Register(7, 4 | 2, 'N')) << "the key has an owner";

    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_N ? "n" : "");
        QApplication::sendEvent(&edit, &event);
    };
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(fired, (std::vector<int32_t>{845, 50}));
    EXPECT_TRUE(edit.text().isEmpty()) << "the hot key's letter is not typed";

    filter->Unregister(845);
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fired.size(), 2u);
    qApp->removeEventFilter(filter);
}

// The font-colour picker names the hot key the user gave a colour; the highlight picker,
// whose list holds no key for that colour, names none.
TEST(HotKeyFilterTest, TheColourPickersNameTheHotKeysOfTheirColours) {
    InstallHotKeyManager();
    THotKeyManager& keys = *GetHotKeyManager();
    const auto savedLists = keys.ComplexLists;
    constexpr uint32_t red = 0x0000FF;
    const int32_t ctrlAltR = (4 | 2) | ('R' << 8);
    keys.AddComplexHotKey(2, std::to_string(red), ctrlAltR);
    InstallColorHotKeyNames();
    const auto savedPalette = Options().CustomPalette;
    std::vector<uint32_t> colours{red, 0x00FF00};
    SetPaletteColors(colours);
    TColorPal fontColors;
    fontColors.Context = 705;
    fontColors.BuildColorButtons();
    EXPECT_TRUE(fontColors.ColorButtons[0]->toolTip().endsWith(
        QString::fromStdString("(" + HotKeyCodeToText(ctrlAltR) + ")")))
        << fontColors.ColorButtons[0]->toolTip().toStdString();
    EXPECT_FALSE(fontColors.ColorButtons[1]->toolTip().contains("Ctrl"));
    TColorPal highlights;
    highlights.Context = 704;
    highlights.BuildColorButtons();
    EXPECT_FALSE(highlights.ColorButtons[0]->toolTip().contains("Ctrl"));
    keys.ComplexLists = savedLists;
    Options().CustomPalette = savedPalette;
    ColorHotKeyName = nullptr;
}

} // namespace
} // namespace vel
