/*
 * Carries out the file commands: creating, opening, saving, closing, backing up, previewing and
 * mailing documents, and page settings. InstallFileCommands registers the ids of FileCommandIds,
 * and ExecuteFileCommand routes each one to a helper, then asks for the menus' lists to be rebuilt
 * and the interface refreshed. User input comes through FileDialogs and the optional messages, so
 * the code here holds no windows of its own. Closing passes through DocumentCloseQuery first, and
 * a document's safe copy is discarded only once that has agreed. Backups are written to a
 * temporary file and stored from there.
 */
#include "shell/FileCommands.h"

#include "core/ConstTables.h"
#include "core/FileHistory.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EbookCommands.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FileFormats.h"
#include "shell/Projects.h"
#include "shell/SafeCopies.h"
#include "shell/SaveCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "shell/Templates.h"
#include "shell/Timers.h"
#include "ui/MessageBox.h"

#include <optional>
#include <unistd.h>

#include <utility>

namespace vel {

namespace {

constexpr uint8_t SaveChangesMessage = 6; // the optional message
constexpr uint32_t OpenReadOnlyFilterDetect = 8;
constexpr uint8_t AlwaysShowTemplWndBit = 0x02;         // of the general flags
constexpr uint8_t UpdateFieldsBeforePrintingBit = 0x20; // "UpdFlds" of the general flags
constexpr uint16_t CreateBackupFlag = 0x10;             // "CreateBackup" of the load/save flags
constexpr int32_t LeaveHeaderFooterCommand = 7200;
constexpr uint8_t otChangeDocumentProperties = 80; // the document properties operation

// Replaces the first "%s" only. The value is not searched again, so a file name that itself
// contains "%s" stays as it is.
std::string Fill(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

// "/docs/a.rtf" gives "a.rtf"; a path without a slash comes back whole.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The recent documents and the window list of the menus are built again at the next
// interface update.
void DocumentListsChanged() {
    GetCommandManager().StateFlags |= sfRebuildRecent | sfRebuildWindowList;
}

void NewDocument(TDocDispatcher& dispatcher, int32_t format) {
    if (dispatcher.NewDocument(std::string(), format, 0)) PlaySoundEvent(fsNewDocument);
}

// The template dialogs run the open-document dialog in the templates folder.
bool TemplateDialog(const std::string& folder, const std::string& fileName,
                    const std::string& title, std::string& chosen) {
    // Handed to ChooseTemplateFile as its dialog callback. The chosen name is written only on OK,
    // so a cancelled dialog leaves the caller's string alone.
    TFileDialogRequest request;
    request.Kind = fdOpenDocument;
    request.Title = title;
    request.Filter = OpenDocumentFilter();
    request.FilterIndex = static_cast<int32_t>(OpenReadOnlyFilterDetect);
    request.InitialDir = folder;
    request.FileName = fileName;
    if (!FileDialogs().Run(request)) return false;
    chosen = request.FileName;
    return true;
}

// The name that comes back is relative to the templates folder, which is put in front of it. The
// new document gets the default format from the options, not one derived from the template's name.
void NewFromTemplate(TDocDispatcher& dispatcher) {
    std::string name;
    if (!ChooseTemplateFile(name, "Create Document From Template", TemplateDialog)) return;
    if (dispatcher.NewDocument(GetTemplatesFolder() + name,
                               Options().General.DefDocTemplates.DefDocFmt, 1))
        PlaySoundEvent(fsNewDocument);
}

// Opens the template file itself, with its format detected, so that saving changes the template.
// NewFromTemplate instead starts a new document from it.
void EditTemplate(TDocDispatcher& dispatcher) {
    std::string name;
    if (!ChooseTemplateFile(name, "Choose Document Template", TemplateDialog)) return;
    if (dispatcher.OpenDocument(GetTemplatesFolder() + name, DETECT_FORMAT, ooReopening))
        PlaySoundEvent(fsOpenDocument);
}

// The dialog edits a copy, and the document changes only through the operation. The watch is set
// up before the dialog: if the document did not stay unchanged while it was open, the edit is
// dropped.
void DocumentPropertiesCommand(TDoc& doc) {
    TDocProps props = doc.Props;
    const TDocumentWatch watch(doc);
    if (!FileDialogs().EditDocumentProperties(props) || !watch.Unchanged()) return;
    doc.Perform(otChangeDocumentProperties, {&props});
}

// The "Page Settings" dialog on the page setup that governs the caret; OK applies the edited
// setup to the chosen scope, or to the run of sections the dialog widened it to.
void PageSettingsCommand(TDoc& doc) {
    TSectionSettings settings;
    doc.GetCaretPageSetup(settings.PageSetup);
    int32_t applyTo = asWholeDocument;
    TDocRange range;
    // Marks the range as unset. The dialog fills it in only when it widens the scope, and the test
    // after OK tells the two cases apart by this value.
    range.Start.Par = UNDEFINED_VALUE;
    const TDocumentWatch watch(doc);
    if (!FileDialogs().EditPageSettings(doc, settings.PageSetup, applyTo, range) ||
        !watch.Unchanged())
        return;
    const bool widened = range.Start.Par != UNDEFINED_VALUE;
    doc.ApplySectionSettingsToScope(applyTo, widened ? &range : nullptr, settings);
}

// Turns the pages of the selected sections, of the caret's section, or of the whole
// document, whichever the selection fits first.
void ChangePageOrientationCommand(TDoc& doc) {
    // The document lists the scopes that fit its present selection, and a scope is used only if it
    // is in that list. The range starts as the whole main text and is narrowed when a section
    // scope applies.
    std::vector<std::pair<std::string, int32_t>> scopes;
    int32_t selected = 0;
    doc.FillApplyToList(0, scopes, selected);
    auto offered = [&](int32_t scope) {
        return std::any_of(scopes.begin(), scopes.end(),
                           [scope](const auto& entry) { return entry.second == scope; });
    };
    TDocRange range = doc.GetMainTextRange();
    // Finds the sections holding the two paragraphs and covers them from the first one's start to
    // the last one's end. If either section is missing, the range is left as it was.
    auto sectionRange = [&](int32_t firstPar, int32_t lastPar) {
        const TSection* first = doc.GetSectionOfParagraph(firstPar);
        const TSection* last = doc.GetSectionOfParagraph(lastPar);
        if (!first || !last) return;
        // The end offset starts at 0 and is moved to the last paragraph's character count, so that
        // the whole paragraph is covered. ExpandRangeToSectionGroups then writes the final range.
        TDocRange sections{{first->FirstParagraph, 0}, {last->LastParagraph, 0}};
        if (const TPar* par = doc.GetParagraph(last->LastParagraph))
            sections.End.Offset = par->CharCount();
        doc.ExpandRangeToSectionGroups(sections, range);
    };
    int32_t scope = asWholeDocument;
    if (offered(asSelectedSections) && doc.Selection) {
        scope = asSelectedSections;
        TDocRange bounds;
        // The bounds may lie anywhere inside their sections; only their paragraphs are used to
        // find the first and last section.
        doc.Selection->GetBounds(bounds);
        sectionRange(bounds.Start.Par, bounds.End.Par);
    } else if (offered(asThisSection)) {
        scope = asThisSection;
        sectionRange(doc.Caret.Par, doc.Caret.Par);
    }
    TPageSetup caret;
    doc.GetCaretPageSetup(caret);
    // Only the orientation given: each section in scope turns to the other orientation.
    TSectionSettings settings;
    settings.PageSetup.W.fill(UNDEFINED_VALUE);
    settings.PageSetup[psLandscape] = caret[psLandscape];
    doc.ApplySectionSettingsToScope(scope, scope == asWholeDocument ? nullptr : &range, settings);
}

// The same command opens and closes the preview. Header or footer editing is left only on the way
// in, before the mode changes.
void PrintPreviewCommand(TDoc& doc) {
    if (!doc.PrintPreview && doc.EditedHeaderFooter)
        GetCommandManager().Execute(LeaveHeaderFooterCommand);
    doc.SetPrintPreview(doc.PrintPreview == 0);
    // The preview shows what would print: when printing updates the fields first, so does
    // opening the preview.
    if (doc.PrintPreview && (Options().General.GeneralFlags & UpdateFieldsBeforePrintingBit)) {
        // PrintPreview is read again after the switch, so fields are updated on opening and not on
        // closing. Fields that depend on the layout come last, after the other updates may have
        // moved the text.
        const TDocRange main = doc.GetMainTextRange();
        UpdateAutomaticFields(doc, nullptr, &main);
        RefreshLayoutDependentFields(doc);
    }
    PlaySoundEvent(fsPrintPreview);
}

void OpenCommand(TDocDispatcher& dispatcher) {
    // Asked before the dialog, so the user doesn't choose files that can't be opened.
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
    // Filters 1 to 7 stand for formats 0 to 6, so filter 3 opens the file as format 2. The preset
    // filter 8, like any other number outside that range, leaves the format to detection.
    const int32_t format = filter >= 1 && filter <= 7 ? filter - 1 : DETECT_FORMAT;
    // Created only for a read-only opening, and lives until the function ends, so
    // IsOpeningReadOnly stays true for all the chosen files.
    std::optional<TReadOnlyOpeningScope> readOnly;
    if (request.ReadOnly) readOnly.emplace();
    for (const std::string& file : request.Files) {
        // Checked again for each file, since every document opened can use up the remaining room.
        if (!dispatcher.CanOpenMore()) break;
        // Read-only: the file is never opened for writing, so a file another program holds
        // opens without the question about making a copy.
        dispatcher.OpeningReadOnly = request.ReadOnly;
        // Resets the dispatcher's flag at the end of each pass, including the one that leaves
        // through continue, so that it can't leak into a later opening.
        struct TEndReadOnly {
            TDocDispatcher& Dispatcher;
            ~TEndReadOnly() { Dispatcher.OpeningReadOnly = false; }
        } endReadOnly{dispatcher};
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

// The safe copy is discarded after the user has agreed to close, so a Cancel keeps it. It has to
// go before CloseDocument, because it is looked up through the document, which is not used after
// that call.
void CloseCommand(TDocDispatcher& dispatcher, TDoc& doc) {
    if (!DocumentCloseQuery(doc)) return;
    DiscardSafeCopy(doc);
    if (dispatcher.CloseDocument(&doc, false)) PlaySoundEvent(fsCloseDocument);
    OfferToCloseProject(dispatcher);
}

void SaveCommand(int32_t id, TDoc& doc) {
    // Starts as cancelled, so the sound plays only when one of the cases reports a finished save.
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

// Either empties the list or drops just the entries whose files are missing. The menu shows recent
// documents, so only that list asks for a rebuild here.
void ClearHistory(TDocDispatcher& dispatcher, TFileHistory which, bool all) {
    TFileList& list = dispatcher.FileHistory(which);
    if (all)
        list.Trim(0);
    else
        list.RemoveMissing();
    if (which == fhRecentDocs) GetCommandManager().StateFlags |= sfRebuildRecent;
}

} // namespace

// Pairs of first and last id, both included. An id must lie in one of these ranges and have a case
// in ExecuteFileCommand to work: {202, 203} covers two commands that go to different helpers, and
// {1000, 1006} covers the seven new-document formats. The list is built once, and the returned
// reference stays valid.
const std::vector<std::pair<int32_t, int32_t>>& FileCommandIds() {
    static const std::vector<std::pair<int32_t, int32_t>> ids = {
        {100, 100},   {105, 105},   {120, 120}, {122, 123},   {125, 125},   {140, 140},
        {160, 160},   {180, 180},   {200, 200}, {202, 203},   {205, 205},   {220, 220},
        {225, 225},   {235, 235},   {240, 240}, {260, 260},   {265, 265},   {290, 291},
        {300, 300},   {305, 305},   {320, 320}, {325, 325},   {340, 340},   {343, 343},
        {345, 346},   {349, 350},   {360, 360}, {1000, 1006}, {1260, 1260}, {1270, 1270},
        {1311, 1316}, {1400, 1401},
    };
    return ids;
}

// Returns true when the document may be closed. An unmodified document, or one with DavevuVode
// set, passes without a question. After Yes, only a completed save allows closing, so cancelling
// the save dialog keeps the document open; No closes it without saving.
bool DocumentCloseQuery(TDoc& doc) {
    if (!doc.Modified || doc.Settings.DavevuVode) return true;
    // The window comes to the front before the question, so that the user sees which document it
    // is about.
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->WindowHost().ActivateWindow(doc);
    const std::string question =
        Fill("Document \"%s\" has been modified. Save changes?", NameOf(doc.FileName));
    const uint16_t answer = ShowOptionalMessage(question, mtConfirmation, SaveChangesMessage);
    if (answer == mrCancel) return false;
    if (answer == mrYes) return SaveDocument(doc) == srSaved;
    return true;
}

// Returns false, with nothing closed, when the user cancels one of the questions. If keepActive is
// set but no document is active, every document is closed.
bool CloseAllDocuments(TDocDispatcher& dispatcher, bool keepActive) {
    TDoc* kept = keepActive ? GetActiveDocument() : nullptr;
    // The pointers are gathered first, because closing while counting through the dispatcher would
    // shift the indexes.
    std::vector<TDoc*> closing;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i)
        if (TDoc* doc = dispatcher.GetDocument(i); doc != kept) closing.push_back(doc);
    if (!CloseDocuments(dispatcher, closing)) return false;
    PlaySoundEvent(fsCloseDocument);
    EditorHost().UpdateUI();
    return true;
}

// Works in two passes: all questions are asked before the first document closes. With three
// documents, a Cancel on the third leaves all three open, though the first two may have been saved
// by then.
bool CloseDocuments(TDocDispatcher& dispatcher, const std::vector<TDoc*>& documents) {
    for (TDoc* doc : documents)
        if (!DocumentCloseQuery(*doc)) return false;
    // Goes from last to first, so closing one document doesn't move the ones still to be closed.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        DiscardSafeCopy(**it);
        dispatcher.CloseDocument(*it, true);
    }
    return true;
}

// Stops at the first document that isn't saved. Those saved before it stay saved, but the project
// is not written and no sound plays.
bool SaveAllDocuments(TDocDispatcher& dispatcher) {
    bool saved = false;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        TDoc* doc = dispatcher.GetDocument(i);
        if (!doc || !doc->IsSaveNeeded()) continue;
        if (SaveDocument(*doc) != srSaved) return false;
        saved = true;
    }
    // The project is written even if no document needed saving; the sound depends on the documents
    // alone.
    if (TDocProject* project = CurrentProject()) project->SaveToFile(dispatcher, project->Path);
    if (saved) PlaySoundEvent(fsSaveDocument);
    return true;
}

// Gives the name a backup is stored under. ODT and WRI documents get the extension ".rtf" in place
// of their own, so "notes.odt" becomes "notes.rtf"; other formats keep the file name.
std::string BackupDisplayName(const TDoc& doc) {
    if (doc.Settings.DavevuVode) return "Davevu Vode.rtf";
    if (doc.FormatCode == dfODT || doc.FormatCode == dfWRI) {
        const size_t slash = doc.FileName.rfind('/');
        const size_t dot = doc.FileName.rfind('.');
        // A dot counts only after the last slash. In "/my.docs/notes" the dot is at 3 and the
        // slash at 8, so there is no extension and the result is "/my.docs/notes.rtf".
        const bool hasExtension =
            dot != std::string::npos && (slash == std::string::npos || dot > slash);
        return (hasExtension ? doc.FileName.substr(0, dot) : doc.FileName) + ".rtf";
    }
    return doc.FileName;
}

// Writes the document as it stands in memory to a temporary file and stores that, so the
// document's own file is not the source and unsaved changes are included. The temporary file is
// removed whether or not the write and the storing succeed.
bool SaveToBackupsCommand(TDoc& doc, bool onRequest) {
    const std::string temp = MakeTempFileNameOfKind(0);
    if (temp.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        return false;
    }
    // Set around the write alone, and cleared before the result is tested, so that a failed write
    // can't leave it on.
    doc.File.MakingBackup = true;
    const bool written = SaveToFile(doc, temp, false) == srSaved;
    doc.File.MakingBackup = false;
    if (!written) {
        unlink(temp.c_str());
        return false;
    }
    // Tells the storing step whether the user asked for this backup or the timer did; it is
    // cleared straight after.
    doc.File.BackupStoring = onRequest;
    const bool stored = SaveToBackups(doc, BackupDisplayName(doc), temp);
    doc.File.BackupStoring = false;
    unlink(temp.c_str());
    return stored;
}

// May store two backups: the file on disk, then the current state. The first is skipped for a
// document that was never saved, has no name, has DavevuVode set or whose file can't be read.
bool MakeTimedBackup(TDoc& doc) {
    // The file as the last save left it comes first, so that the state before this session's
    // changes is kept too; the minimum interval keeps it from being stored twice.
    if (!doc.Flag(flNeverSaved) && !doc.Settings.DavevuVode && !doc.FileName.empty() &&
        access(doc.FileName.c_str(), R_OK) == 0)
        SaveToBackups(doc, doc.FileName, doc.FileName);
    // The result speaks for the current state only; a failure to store the file on disk is not
    // reported.
    return SaveToBackupsCommand(doc, false);
}

void InstallBackupTimer(TTimerEnvironment& timers) {
    // Reads the options each time the timer environment calls it, so a changed setting takes
    // effect at the next call without installing the timer again.
    timers.ReadOptions = [](TTimerEnvironment& env) {
        const TLoadSaveOptions& options = Options().LoadSave;
        env.BackupEnabled = (options.LoadSaveFlags & CreateBackupFlag) != 0;
        env.BackupIntervalIndex = options.Backup_MinDiff;
    };
    timers.MakeBackup = [](TDoc& doc) { return MakeTimedBackup(doc); };
}

// The document may be null, so each case that needs one checks it first, while new, open and the
// history commands work without. The pointer must not be used after the switch, because the
// command may have closed the document.
void ExecuteFileCommand(int32_t id) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    TDoc* doc = GetCommandDocument();
    switch (id) {
    case 100:
        if (Options().General.GeneralFlags & AlwaysShowTemplWndBit)
            NewFromTemplate(*dispatcher);
        else
            NewDocument(*dispatcher, Options().General.DefDocTemplates.DefDocFmt);
        break;
    case 105:
        NewFromTemplate(*dispatcher);
        break;
    case 125:
        EditTemplate(*dispatcher);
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
        // The project is offered for closing only if every question was answered without a Cancel.
        // Holding Ctrl keeps the active document.
        if (CloseAllDocuments(*dispatcher, FileDialogs().ControlKeyHeld()))
            OfferToCloseProject(*dispatcher);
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
    case 202:
    case 225:
        if (doc) ZipDocumentsCommand(*dispatcher, id, *doc);
        break;
    case 235:
        if (doc) SaveToBackupsCommand(*doc);
        break;
    case 240:
        if (doc) DocumentPropertiesCommand(*doc);
        break;
    case 260:
        if (doc) PageSettingsCommand(*doc);
        break;
    case 265:
        if (doc) ChangePageOrientationCommand(*doc);
        break;
    case 290:
    case 291:
        if (doc) PrintPreviewCommand(*doc);
        break;
    case 300:
        PlaySoundEvent(fsEmailDocument);
        if (doc) SendDocumentsByMail({doc});
        break;
    case 305:
    case 325:
        PlaySoundEvent(fsEmailDocument);
        if (doc) EmailZippedDocuments(*dispatcher, id, *doc);
        break;
    case 320: {
        PlaySoundEvent(fsEmailDocument);
        std::vector<TDoc*> all;
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
            all.push_back(dispatcher->GetDocument(i));
        SendDocumentsByMail(all);
        break;
    }
    case 340:
    case 343:
        // In the three history pairs the higher id (343, 346, 350) empties the list, and the
        // others only drop missing files.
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
        // Returns at once, skipping the list rebuild and the refresh, as the main window has been
        // asked to close.
        return;
    case 1260:
        AddToFavoritesCommand(doc);
        break;
    case 1270:
        FileDialogs().OrganizeFavorites();
        break;
    case 1311:
    case 1312:
    case 1313:
    case 1314:
    case 1315:
    case 1316:
        ProjectCommand(*dispatcher, id);
        break;
    case 1400:
    case 1401:
        ResetWritingData(*dispatcher, doc, id == 1401);
        break;
    default:
        // The format is the distance from 1000, so 1003 creates a document of format 3. An id
        // outside the range does nothing here but still reaches the refresh below.
        if (id >= 1000 && id <= 1006) NewDocument(*dispatcher, id - 1000);
        break;
    }
    // names and documents may have come and gone
    DocumentListsChanged();
    FileDialogs().RefreshInterface();
}

// All the ranges share one function, which is given the id that was called. Call it after the
// manager exists; handlers set earlier for the safe copy and the engine reset are left in place.
void InstallFileCommands(TCommandManager& manager) {
    for (const auto& [first, last] : FileCommandIds()) {
        TCommandHandler handler;
        handler.First = first;
        handler.Last = last;
        handler.Execute = ExecuteFileCommand;
        manager.RegisterHandler(std::move(handler));
    }
    InstallEbookCommands(manager);
    // a writer installed before (a test's) stays
    if (!ShellManagers().WriteSafeCopy)
        ShellManagers().WriteSafeCopy = [](TDoc& doc) { return WriteSafeCopy(doc); };
    if (!ShellManagers().ResetEngineState) ShellManagers().ResetEngineState = ResetEngineState;
}

namespace {
// Changed only by TReadOnlyOpeningScope and read through IsOpeningReadOnly.
bool openingReadOnly = false;
} // namespace

// Remembers the earlier value instead of assuming false, so scopes can nest: when an inner one
// ends, the flag goes back to true, and the outer one then restores false.
TReadOnlyOpeningScope::TReadOnlyOpeningScope() : before_(openingReadOnly) {
    openingReadOnly = true;
}

TReadOnlyOpeningScope::~TReadOnlyOpeningScope() {
    openingReadOnly = before_;
}

bool IsOpeningReadOnly() {
    return openingReadOnly;
}

} // namespace vel
