// The managers the shell makes over Qt, through the same slots as every other manager.

#include "shell/gui/ShellManagersGui.h"

#include "panels/ClipboardManager.h"
#include "shell/ShellManagers.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(ShellManagersGui, TheShellMakesAndFreesTheClipboardManager) {
    const TShellManagers saved = ShellManagers();
    InstallClipboardManager();
    ShellManagers().ClipboardManager.Create();
    ASSERT_NE(ClipboardManager(), nullptr);
    EXPECT_TRUE(ShellManagers().ClipboardCheckBeforeExit());
    ShellManagers().ClipboardManager.Free();
    EXPECT_EQ(ClipboardManager(), nullptr);
    ShellManagers() = saved;
}

} // namespace
} // namespace vel
