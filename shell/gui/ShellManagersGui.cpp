#include "shell/gui/ShellManagersGui.h"

#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"
#include "panels/gui/ClipThumbnails.h"
#include "panels/gui/QtClipboard.h"
#include "shell/DocDisp.h"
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
    // After a failure inside an operation on the Davevu Vode: it is closed without the
    // emergency copy's question, and freed, so that its next use reads its file again.
    m.IsClipboardHistory = [](const TDoc& doc) {
        return theManager && theManager->IsDavevuVodeDocument(doc);
    };
    m.FreeClipboardHistory = [] {
        if (!theManager || !theManager->IsDavevuVodeLoaded()) return;
        // A window that still shows it keeps it.
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        const TDoc* shown = dispatcher ? dispatcher->ShownDavevuVode() : nullptr;
        if (shown && theManager->IsDavevuVodeDocument(*shown)) return;
        theManager->FreeDavevuVode();
    };
}

} // namespace vel
