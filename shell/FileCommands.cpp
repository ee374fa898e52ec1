#include "shell/FileCommands.h"

#include "core/ConstTables.h"
#include "core/FileHistory.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/SafeCopies.h"
#include "shell/SaveCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <unistd.h>

#include <utility>

namespace vel {

namespace {

constexpr uint8_t SaveChangesMessage = 6; // the optional message
constexpr uint32_t OpenReadOnlyFilterDetect = 8;

std::string Fill(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void NewDocument(TDocDispatcher& dispatcher, int32_t format) {
    if (dispatcher.NewDocument(std::string(), format, 0)) PlaySoundEvent(fsNewDocument);
}

void OpenCommand(TDocDispatcher& dispatcher) {
    if (!dispatcher.CanOpenMore()) return;
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = "Open";
    request.Filter = OpenDocumentFilter();
    request.FilterIndex = static_cast<int32_t>(OpenReadOnlyFilterDetect);
    request.MultiSelect = true;
    request.OfferReadOnly = true;
    if (!FileDialogs().Run(request)) return;
    const int32_t filter = request.FilterIndex;
    const int32_t format = filter >= 1 && filter <= 7 ? filter - 1 : DETECT_FORMAT;
    for (const std::string& file : request.Files) {
        if (!dispatcher.CanOpenMore()) break;
        if (!dispatcher.OpenDocument(file, format, 0)) continue;
        if (request.ReadOnly) {
            // opened for reading only: no handle and no lock on the file, and Save asks for a
            // new name
            TDoc* doc = dispatcher.GetDocument(dispatcher.DocumentCount() - 1);
            doc->SetFlag(flReadOnly, true);
            doc->File.CloseHandle();
        }
        PlaySoundEvent(fsOpenDocument);
    }
    dispatcher.WindowHost().DocumentsChanged();
}

void CloseCommand(TDocDispatcher& dispatcher, TDoc& doc) {
    if (!DocumentCloseQuery(doc)) return;
    DiscardSafeCopy(doc);
    if (dispatcher.CloseDocument(&doc, false)) PlaySoundEvent(fsCloseDocument);
}

void SaveCommand(int32_t id, TDoc& doc) {
    uint8_t result = srCancelled;
    switch (id) {
    case 180:
        result = SaveDocument(doc);
        break;
    case 200:
        result = SaveAs(doc, doc.FileName, true);
        break;
    case 203:
        result = SaveCopyAs(doc);
        break;
    case 205:
        result = SaveAsTemplate(doc);
        break;
    }
    if (result == srSaved) PlaySoundEvent(fsSaveDocument);
}

void BackupFolderCommand() {
    std::string folder = GetBackupFolder();
    if (folder.empty()) folder = DefaultBackupFolder();
    ForceFolder(folder);
    DialogServices().OpenFolder(folder);
}

void ClearHistory(TDocDispatcher& dispatcher, TFileHistory which, bool all) {
    TFileList& list = dispatcher.FileHistory(which);
    if (all)
        list.Trim(0);
    else
        list.RemoveMissing();
    if (which == fhRecentDocs) GetCommandManager().StateFlags |= sfRebuildRecent;
}

} // namespace

const std::vector<std::pair<int32_t, int32_t>>& FileCommandIds() {
    static const std::vector<std::pair<int32_t, int32_t>> ids = {
        {100, 100}, {120, 120}, {122, 123}, {140, 140}, {160, 160},   {180, 180},
        {200, 200}, {203, 203}, {205, 205}, {220, 220}, {235, 235},   {340, 340},
        {343, 343}, {345, 346}, {349, 350}, {360, 360}, {1000, 1006},
    };
    return ids;
}

bool DocumentCloseQuery(TDoc& doc) {
    if (!doc.Modified || doc.Settings.DavevuVode) return true;
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->WindowHost().ActivateWindow(doc);
    const std::string question =
        Fill("Document \"%s\" has been modified. Save changes?", NameOf(doc.FileName));
    const uint16_t answer = ShowOptionalMessage(question, mtConfirmation, SaveChangesMessage);
    if (answer == mrCancel) return false;
    if (answer == mrYes) return SaveDocument(doc) == srSaved;
    return true;
}

bool CloseAllDocuments(TDocDispatcher& dispatcher, bool keepActive) {
    TDoc* kept = keepActive ? GetActiveDocument() : nullptr;
    std::vector<TDoc*> closing;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (TDoc* doc = dispatcher.GetDocument(i); doc != kept) closing.push_back(doc);
    for (TDoc* doc : closing)
        if (!DocumentCloseQuery(*doc)) return false;
    for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
        DiscardSafeCopy(**it);
        dispatcher.CloseDocument(*it, true);
    }
    PlaySoundEvent(fsCloseDocument);
    if (ShellManagers().UpdateUI) ShellManagers().UpdateUI();
    return true;
}

bool SaveAllDocuments(TDocDispatcher& dispatcher) {
    bool saved = false;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        TDoc* doc = dispatcher.GetDocument(i);
        if (!doc || !doc->IsSaveNeeded()) continue;
        if (SaveDocument(*doc) != srSaved) return false;
        saved = true;
    }
    if (saved) PlaySoundEvent(fsSaveDocument);
    return true;
}

std::string BackupDisplayName(const TDoc& doc) {
    if (doc.Settings.DavevuVode) return "Davevu Vode.rtf";
    if (doc.FormatCode == dfODT || doc.FormatCode == dfWRI) {
        const size_t slash = doc.FileName.rfind('/');
        const size_t dot = doc.FileName.rfind('.');
        const bool hasExtension =
            dot != std::string::npos && (slash == std::string::npos || dot > slash);
        return (hasExtension ? doc.FileName.substr(0, dot) : doc.FileName) + ".rtf";
    }
    return doc.FileName;
}

bool SaveToBackupsCommand(TDoc& doc) {
    const std::string temp = MakeTempFileNameOfKind(0);
    if (temp.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        return false;
    }
    doc.File.MakingBackup = true;
    const bool written = SaveToFile(doc, temp, false) == srSaved;
    doc.File.MakingBackup = false;
    if (!written) {
        unlink(temp.c_str());
        return false;
    }
    doc.File.BackupStoring = true;
    const bool stored = SaveToBackups(doc, BackupDisplayName(doc), temp);
    doc.File.BackupStoring = false;
    unlink(temp.c_str());
    return stored;
}

void ExecuteFileCommand(int32_t id) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    TDoc* doc = GetCommandDocument();
    switch (id) {
    case 100:
        // the template window ("AlwaysShowTemplWnd") comes with the templates; until then a
        // plain new document
        NewDocument(*dispatcher, Options().General.DefDocTemplates.DefDocFmt);
        break;
    case 120:
        OpenCommand(*dispatcher);
        break;
    case 122:
        BackupFolderCommand();
        break;
    case 123:
        FileDialogs().EditBackupOptions();
        break;
    case 140:
        if (doc) CloseCommand(*dispatcher, *doc);
        break;
    case 160:
        CloseAllDocuments(*dispatcher, FileDialogs().ControlKeyHeld());
        break;
    case 180:
    case 200:
    case 203:
    case 205:
        if (doc) SaveCommand(id, *doc);
        break;
    case 220:
        SaveAllDocuments(*dispatcher);
        break;
    case 235:
        if (doc) SaveToBackupsCommand(*doc);
        break;
    case 340:
    case 343:
        ClearHistory(*dispatcher, fhRecentDocs, id == 343);
        break;
    case 345:
    case 346:
        ClearHistory(*dispatcher, fhInsertDocFiles, id == 346);
        break;
    case 349:
    case 350:
        ClearHistory(*dispatcher, fhPictureFiles, id == 350);
        break;
    case 360:
        FileDialogs().CloseMainWindow();
        return;
    default:
        if (id >= 1000 && id <= 1006) NewDocument(*dispatcher, id - 1000);
        break;
    }
    FileDialogs().RefreshInterface();
}

void InstallFileCommands(TCommandManager& manager) {
    for (const auto& [first, last] : FileCommandIds()) {
        TCommandHandler handler;
        handler.First = first;
        handler.Last = last;
        handler.Execute = ExecuteFileCommand;
        manager.RegisterHandler(std::move(handler));
    }
    // a writer installed before (a test's) stays
    if (!ShellManagers().WriteSafeCopy)
        ShellManagers().WriteSafeCopy = [](TDoc& doc) { return WriteSafeCopy(doc); };
}

} // namespace vel
