// The managers the shell makes over Qt, through the same slots as every other manager.

#include "shell/gui/ShellManagersGui.h"

#include "panels/ClipboardManager.h"
#include "panels/gui/ClipThumbnails.h"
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

// The clip thumbnails are made with the clipboard manager and let go at shutdown.
TEST(ShellManagersGui, TheShellMakesAndFreesTheClipThumbnails) {
    const TShellManagers saved = ShellManagers();
    InstallClipboardManager();
    ShellManagers().InlinePreviewCache.Create();
    InlinePreviewCache().Request("/nowhere/clip.png", {1, 2}, false);
    ASSERT_TRUE(InlinePreviewCache().HasPending());
    ShellManagers().InlinePreviewCache.Free();
    EXPECT_FALSE(InlinePreviewCache().HasPending());
    ShellManagers() = saved;
}

} // namespace
} // namespace vel
