/*
 * Runs command 7000 twice on a real widget, starting once maximised and once normal, and checks
 * that the second run restores the state from before the first.
 */
#include "shell/gui/WindowCommands.h"

#include "shell/Command.h"

#include <QApplication>
#include <QMdiArea>
#include <QWidget>

#include <gtest/gtest.h>

namespace vel {
namespace {

// Full Screen (F9) twice gives the main window back as it was, maximised or not.
TEST(WindowCommandsTest, FullScreenTwiceGivesBackTheMainWindowsState) {
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QWidget main;
        auto* area = new QMdiArea(&main);
        TCommandManager manager;
        RegisterWindowCommands(manager, *area, main);
        if (maximised)
            main.showMaximized();
        else
            main.showNormal();
        // Window state changes may arrive as events, so these are handled before the state is
        // changed again or read.
        QApplication::processEvents();
        manager.Execute(7000);
        QApplication::processEvents();
        EXPECT_TRUE(main.isFullScreen());
        manager.Execute(7000);
        QApplication::processEvents();
        EXPECT_FALSE(main.isFullScreen());
        EXPECT_EQ(main.isMaximized(), maximised);
    }
}

} // namespace
} // namespace vel
