#include "shell/gui/HotKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

} // namespace
} // namespace vel
