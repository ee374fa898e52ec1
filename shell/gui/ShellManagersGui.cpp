#include "shell/gui/ShellManagersGui.h"

#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"
#include "panels/gui/ClipThumbnails.h"
#include "panels/gui/QtClipboard.h"
#include "shell/ShellManagers.h"

#include <memory>

namespace vel {

namespace {
std::unique_ptr<TQtClipboard> theClipboard;
std::unique_ptr<TClipboardManager> theManager;
} // namespace

void InstallClipboardManager() {
    TShellManagers& m = ShellManagers();
    m.ClipboardManager.Create = [] {
        theClipboard = std::make_unique<TQtClipboard>();
        theManager = std::make_unique<TClipboardManager>(*theClipboard);
        SetClipboardManager(theManager.get());
        InstallPasteClipboard(theManager.get());
    };
    m.ClipboardManager.Free = [] {
        InstallPasteClipboard(nullptr);
        SetClipboardManager(nullptr);
        theManager.reset();
        theClipboard.reset();
    };
    m.ClipboardCheckBeforeExit = [] { return !theManager || theManager->CheckBeforeExit(); };
    // The clip thumbnails are made with the clipboard manager and let go at shutdown.
    m.InlinePreviewCache.Create = [] { InlinePreviewCache(); };
    m.InlinePreviewCache.Free = [] { InlinePreviewCache().Clear(); };
}

} // namespace vel
