#include "shell/ClipCommands.h"

#include "core/FileHistory.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRequest.h"
#include "engine/ops/Perform.h"
#include "engine/writers/Save.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "panels/DavevuVode.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"
#include "shell/Events.h"
#include "shell/Sounds.h"
#include "shell/Templates.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <utility>

#include <sys/stat.h>

namespace vel {

namespace {

bool IsFile(const std::string& name) {
    struct stat info {};
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::function<bool()> controlKeyHeld;

constexpr uint32_t kWiseCutPasteFlag = 0x20;

// What a clip insertion tells the paste for its time, put back afterwards: with Ctrl held the
// clip keeps its own formatting; a clip of the "Symbols" folder keeps its font and takes no
// smart spacing, since its character means something only in that font.
class TClipPasteScope {
public:
    TClipPasteScope(bool controlHeld, bool symbol)
        : env_(PasteEnvironment()), ctrlBefore_(env_.CtrlHeld), fontsBefore_(env_.KeepClipFonts),
          editFlagsBefore_(Options().Edit.EditFlags) {
        env_.CtrlHeld = controlHeld;
        env_.KeepClipFonts = symbol;
        if (symbol) Options().Edit.EditFlags &= ~kWiseCutPasteFlag;
    }
    ~TClipPasteScope() {
        env_.CtrlHeld = ctrlBefore_;
        env_.KeepClipFonts = fontsBefore_;
        Options().Edit.EditFlags = editFlagsBefore_;
    }
    TClipPasteScope(const TClipPasteScope&) = delete;
    TClipPasteScope& operator=(const TClipPasteScope&) = delete;

private:
    TPasteEnvironment& env_;
    bool ctrlBefore_, fontsBefore_;
    uint32_t editFlagsBefore_;
};

void InsertClipCommand() {
    TDoc* doc = GetCommandDocument();
    const std::string name = ClipNameToInsert();
    if (!doc || !IsFile(name)) return;
    // A clip brings its own text: no recent-file entry, fields of the clip updated; a
    // picture file is pasted as a picture by the same request.
    {
        const TClipInsertionScope inserting;
        const TClipPasteScope pasting(controlKeyHeld(),
                                      IsPathInFolder(name, GetClipLibraryFolder() + "Symbols"));
        doc->InsertFile(name, 7);
    }
    RequestInterfaceUpdate();
}

// ---- the Davevu Vode ----

constexpr int32_t kDeleteCellsCommand = 16150;
constexpr uint32_t kCollectsPlainTextFlag = 0x200;

TDavevuVode* LoadedDavevuVode() {
    TClipboardManager* clipboard = ClipboardManager();
    return clipboard && clipboard->IsDavevuVodeLoaded() ? clipboard->GetDavevuVode() : nullptr;
}

TDavevuVode* DavevuVode() {
    TClipboardManager* clipboard = ClipboardManager();
    return clipboard ? clipboard->GetDavevuVode() : nullptr;
}

// Set while the program's own copy runs from inside the Davevu Vode, so that the collect
// mode does not take it back in.
bool& AppendingToDavevuVode() {
    static bool appending = false;
    return appending;
}

// 3440: the command document's selection at the end of the Davevu Vode.
bool AppendToDavevuVodeCommand() {
    TDoc* doc = GetCommandDocument();
    TDavevuVode* vode = DavevuVode();
    if (!doc || !vode || !vode->ClipDoc || vode->ClipDoc.get() == doc) return false;
    const bool appended = AppendSelectionToDavevuVode(*vode, *doc);
    if (appended) PlaySoundEvent(evDavevuVodeAppend);
    RequestInterfaceUpdate();
    return appended;
}

// 3445: appended, then deleted as Cut deletes.
void CutToDavevuVodeCommand(TCommandManager& manager) {
    TDoc* doc = GetCommandDocument();
    if (!doc || !doc->HasSelection() || !AppendToDavevuVodeCommand()) return;
    const int32_t kind =
        doc->IsCellBlockFragment(*doc->Selection) ? doc->GetTableSelectionKind() : 0;
    if (kind >= 1 && kind <= 3 && manager.IsEnabled(kDeleteCellsCommand))
        manager.Execute(kDeleteCellsCommand);
    else
        DeleteSelectionForCommand(*doc);
    if (!doc->HasSelection()) PlaySoundEvent(evDavevuVodeCut);
    RequestInterfaceUpdate();
}

// 3460
void ClearDavevuVodeCommand() {
    TDavevuVode* vode = LoadedDavevuVode();
    if (!vode) return;
    TTemplateDocument templ = OpenTemplate(GetDocDispatcher(), DavevuVodeTemplateName);
    if (vode->Clear(templ.Document)) PlaySoundEvent(evDavevuVodeClear);
    RequestInterfaceUpdate();
}

// 3480: operation 15 on the command document; all or nothing.
void PasteDavevuVodeCommand() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    bool failed = false;
    doc->Perform(otPasteClipBank, {&failed});
    if (failed)
        ShowErrorMessage(DavevuVodePasteFailedMessage);
    else
        PlaySoundEvent(evDavevuVodePaste);
    RequestInterfaceUpdate();
}

// 3485 and 3486
void ToggleDavevuVodeCollecting() {
    if (TClipboardManager* clipboard = ClipboardManager()) {
        clipboard->DavevuVodeCollecting = !clipboard->DavevuVodeCollecting;
        // The mode collects from the next change on; the Davevu Vode is there to take it.
        if (clipboard->DavevuVodeCollecting) clipboard->GetDavevuVode();
    }
    RequestInterfaceUpdate();
}

// 6400: the Davevu Vode's window opens on its document, or closes. The clipboard manager keeps
// the document either way: closing the window asks nothing and loses nothing.
void ToggleDavevuVodeWindow() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    if (TDoc* shown = dispatcher->ShownDavevuVode())
        dispatcher->CloseDocument(shown, true);
    else
        dispatcher->OpenDocument(DavevuVodePath, DETECT_FORMAT, 0);
    RequestInterfaceUpdate();
}

bool DavevuVodeWindowShown() {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    return dispatcher && dispatcher->ShownDavevuVode() && LoadedDavevuVode();
}

void InstallDavevuVode(TCommandManager& manager) {
    InstallDavevuVodePaste();
    TDavevuVodeServices& services = DavevuVodeServices();
    services.OpenTemplate = []() -> std::shared_ptr<TDoc> {
        TTemplateDocument templ = OpenTemplate(GetDocDispatcher(), DavevuVodeTemplateName);
        if (templ.Owned) return std::shared_ptr<TDoc>(std::move(templ.Owned));
        // An open document of that name stays the dispatcher's.
        return std::shared_ptr<TDoc>(templ.Document, [](TDoc*) {});
    };
    services.ShowWarning = [](const std::string& text) { ShowWarningMessage(text); };
    manager.RegisterHandler({3440, 3440, [](int32_t) { AppendToDavevuVodeCommand(); }, {}});
    manager.RegisterHandler(
        {3445, 3445, [&manager](int32_t) { CutToDavevuVodeCommand(manager); }, {}});
    manager.RegisterHandler({3460, 3460, [](int32_t) { ClearDavevuVodeCommand(); }, {}});
    manager.RegisterHandler({3480, 3480, [](int32_t) { PasteDavevuVodeCommand(); }, {}});
    manager.RegisterHandler({3485, 3485, [](int32_t) { ToggleDavevuVodeCollecting(); }, {}});
    manager.RegisterHandler({3486,
                             3486,
                             [](int32_t) {
                                 Options().Edit.EditFlags ^= kCollectsPlainTextFlag;
                                 RequestInterfaceUpdate();
                             },
                             {}});
    manager.RegisterHandler({6400, 6400, [](int32_t) { ToggleDavevuVodeWindow(); }, {}});
    manager.Environment.DavevuVodeVisible = [] { return DavevuVodeWindowShown(); };
    manager.Environment.DavevuVodeCollecting = [] {
        const TClipboardManager* clipboard = ClipboardManager();
        return clipboard && clipboard->DavevuVodeCollecting;
    };
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.DavevuVodeLoaded = [] { return LoadedDavevuVode() != nullptr; };
        rules->Environment.DavevuVodeHasContent = [] {
            const TDavevuVode* vode = LoadedDavevuVode();
            return vode && !vode->IsEmpty();
        };
        rules->Environment.DavevuVodeNeedsSaving = [] {
            const TDavevuVode* vode = LoadedDavevuVode();
            return vode && vode->ClipDoc && vode->ClipDoc->Modified;
        };
    }
}

void AddToHistory(TFileHistory which, const std::string& file) {
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->FileHistory(which).AddFile(file, Options().General.DocsToKeep);
}

} // namespace

std::string& ClipNameToInsert() {
    static std::string name;
    return name;
}

void RegisterClipCommands(TCommandManager& manager, std::function<bool()> controlHeld) {
    controlKeyHeld = std::move(controlHeld);
    InstallDavevuVode(manager);
    manager.RegisterHandler({5200, 5200, [](int32_t) { InsertClipCommand(); }, {}});
    // Quick Tables (5260) open the Clip Library page: shell/gui/ClipLibraryPage.cpp.
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.ClipSelected = [] { return IsFile(ClipNameToInsert()); };
    // A document or picture file inserted by a paste (not as a clip) joins the recent lists
    // that the Insert file and Insert picture drop-downs offer.
    TPasteEnvironment& env = PasteEnvironment();
    env.AddRecentDocument = [](const std::string& file) { AddToHistory(fhInsertDocFiles, file); };
    env.AddRecentPicture = [](const std::string& file) { AddToHistory(fhPictureFiles, file); };
}

bool ValidateClipName(const std::string& proposed, const std::string& clipFile) {
    if (proposed.find_first_not_of(' ') == std::string::npos) {
        ShowInfoMessage("Please specify a non-blank clip name.");
        return false;
    }
    const std::u16string wide = Utf8ToWide(proposed);
    if (wide.size() > 128) {
        ShowInfoMessage("The clip name is too long.");
        return false;
    }
    static constexpr std::u16string_view refused = u"\"*/:<>?[\\]{|}\u201E\u201C\u201D\u00AB\u00BB";
    for (char16_t c : wide) {
        // A line break, a tab or another control character cannot be shown in a list of clips.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            ShowInfoMessage("The clip name cannot contain a line break, a tab or another control "
                            "character.");
            return false;
        }
        if (refused.find(c) != std::u16string_view::npos) {
            ShowInfoMessage("The clip name contains invalid character: \"" +
                            WideToUtf8(std::u16string(1, c)) + "\"");
            return false;
        }
    }
    if (proposed.front() == '.') {
        ShowInfoMessage("A clip name cannot begin with a period: the clip would be hidden.");
        return false;
    }
    const std::filesystem::path clip(clipFile);
    const std::string newName = proposed + clip.extension().string();
    const std::filesystem::path target = clip.parent_path() / newName;
    // The file system counts bytes, not characters: 128 characters of three bytes each are
    // more than most allow.
    long nameMax =
        pathconf(clip.parent_path().empty() ? "." : clip.parent_path().c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = 255;
    if (newName.size() > static_cast<size_t>(nameMax)) {
        ShowInfoMessage("The clip name is too long: the file system allows " +
                        std::to_string(nameMax) +
                        " bytes for a file name with its extension, "
                        "and this name takes " +
                        std::to_string(newName.size()) + ".");
        return false;
    }
    std::error_code error;
    if (newName != clip.filename().string() && std::filesystem::exists(target, error)) {
        ShowInfoMessage("A clip with same name (\"" + newName +
                        "\") is already present in the current clip folder. Please choose a "
                        "different name.");
        return false;
    }
    return true;
}

void CaptureIntoDavevuVode(TClipboardManager& clipboard) {
    if (!clipboard.DavevuVodeCollecting || AppendingToDavevuVode()) return;
    TDavevuVode* vode = clipboard.GetDavevuVode();
    if (!vode || !vode->ClipDoc) return;
    // A copy made inside the Davevu Vode is already in it.
    if (GetActiveDocument() == vode->ClipDoc.get() && clipboard.LastCopySourceFormat >= 0 &&
        clipboard.HasFormat(CF_RTF) && vode->ClipDoc->HasSelection())
        return;
    const bool plain = (Options().Edit.EditFlags & kCollectsPlainTextFlag) != 0;
    AppendingToDavevuVode() = true;
    try {
        AppendClipboardToDavevuVode(*vode, clipboard, plain);
    } catch (...) {
        AppendingToDavevuVode() = false;
        throw;
    }
    AppendingToDavevuVode() = false;
    RequestInterfaceUpdate();
}

bool InsertClipFile(TCommandManager& manager, const std::string& file) {
    const std::string saved = std::exchange(ClipNameToInsert(), file);
    const bool done = manager.Execute(5200);
    ClipNameToInsert() = saved;
    return done;
}

} // namespace vel
