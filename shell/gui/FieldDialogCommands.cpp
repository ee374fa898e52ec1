#include "shell/gui/FieldDialogCommands.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/Operation.h"
#include "platform/system/Folders.h"
#include "shell/BookmarkNames.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/FileCommandDialogs.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kNewBookmark = 4531;
constexpr int32_t kNewBookmarkOfPage = 4537;
constexpr int32_t kSortBookmarksByName = 4534;
constexpr int32_t kSortBookmarksByLocation = 4535;
constexpr uint32_t kBookmarksByName = 0x20000; // internal option flag, "BkmkSort" 0
constexpr int32_t kBookmarkNameLength = 40;
constexpr int32_t kInsertHyperlink = 4540;
constexpr int32_t kEditHyperlink = 4541;

// The limit of the one-line text dialog, for one call.
class TStringLimit {
public:
    explicit TStringLimit(int32_t limit) { StringEditMaxLength = limit; }
    ~TStringLimit() { StringEditMaxLength = 0; }
};

void NewBookmark(TCommandManager& manager, int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TDocRange range{doc->Caret, doc->Caret};
    if (doc->HasSelection()) range = doc->Selection->GetItem(0);
    std::string name = WideToUtf8(MakeBookmarkName(*doc, range));
    {
        TStringLimit limit(kBookmarkNameLength);
        if (!EditStringValue(name, "New bookmark", [doc](const std::string& text) {
                return ValidateBookmarkNameIn(doc, text);
            }))
            return;
    }
    std::u16string wide = Utf8ToWide(name);
    std::replace(wide.begin(), wide.end(), u' ', u'_');
    TField* bookmark = nullptr;
    if (PerformForCommand(manager, id, *doc, otInsertBookmarks, {&wide, &bookmark}) !=
        TPerformResult::Done)
        return;
    doc->FieldIndex.Dirty = true;
    doc->RebuildFieldIndex();
    RequestInterfaceUpdate();
}

void SortBookmarks(int32_t id) {
    int32_t& flags = Options().Internal.InternalFlags;
    if (id == kSortBookmarksByName)
        flags |= static_cast<int32_t>(kBookmarksByName);
    else
        flags &= ~static_cast<int32_t>(kBookmarksByName);
    RequestInterfaceUpdate();
}

bool RunOpenDialog(const std::string& title, const std::string& filter, std::string& path) {
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = title;
    request.Filter = filter;
    request.FileName = path;
    if (!FileDialogs().Run(request) || request.FileName.empty()) return false;
    path = request.FileName;
    return true;
}

THyperlinkEnvironment HyperlinkEnvironment() {
    THyperlinkEnvironment env;
    env.ChooseLinkFile = [](std::string& path) {
        return RunOpenDialog("Link to File", "All Files (*.*)|*.*", path) && IsRegularFile(path);
    };
    env.ChooseDocument = [](std::string& path) {
        return RunOpenDialog("Open", OpenDocumentFilter(), path);
    };
    env.FindOpenDocument = [](const std::string& path) -> TDoc* {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        return dispatcher ? dispatcher->FindDocument(path, true) : nullptr;
    };
    env.LoadHiddenDocument = [](const std::string& path) -> std::unique_ptr<TDoc> {
        // only a regular file: a FIFO or a device would never end
        if (!IsRegularFile(path)) return nullptr;
        auto doc = std::make_unique<TDoc>();
        if (!LoadDocumentFile(*doc, path, DETECT_FORMAT)) return nullptr;
        return doc;
    };
    env.RefreshCaptions = RequestInterfaceUpdate;
    return env;
}

void RunHyperlinkDialog(int32_t id) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    ShowHyperlinkDialog(*doc, id, HyperlinkEnvironment());
    RequestInterfaceUpdate();
}

void Register(TCommandManager& manager, int32_t id, std::function<void(int32_t)> run) {
    manager.RegisterHandler({id, id, std::move(run), {}});
}

} // namespace

void RegisterFieldDialogCommands(TCommandManager& manager) {
    for (int32_t id : {kNewBookmark, kNewBookmarkOfPage})
        Register(manager, id, [&manager](int32_t id) { NewBookmark(manager, id); });
    for (int32_t id : {kSortBookmarksByName, kSortBookmarksByLocation})
        Register(manager, id, SortBookmarks);
    for (int32_t id : {kInsertHyperlink, kEditHyperlink})
        Register(manager, id, RunHyperlinkDialog);
}

} // namespace vel
