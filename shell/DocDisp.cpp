#include "shell/DocDisp.h"

#include "core/CommandLine.h"
#include "core/ConstTables.h"
#include "core/DroppedFiles.h"
#include "core/Encrypt.h"
#include "core/Languages.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "engine/model/DocObjectImage.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/EditingTime.h"
#include "engine/model/FieldCodes.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/writers/Save.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Heap.h"
#include "platform/text/Locale.h"
#include "shell/Command.h"
#include "shell/DocLoad.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/SafeCopies.h"
#include "shell/Sounds.h"
#include "shell/Templates.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#ifdef __GLIBC__
#endif

namespace vel {

namespace {

std::unique_ptr<TDocDispatcher> dispatcher;

// Document flags the dispatcher gives a meaning to.
constexpr int32_t flRestoredSafeCopy = 72;

constexpr uint8_t RevertQuestionIndex = 1;  // the optional message of the revert question
constexpr uint32_t NewDocAtStartUpFlag = 1; // bit of the general options

bool IsUntouchedNewDocument(const TDoc& doc) {
    // Nothing typed, pasted or formatted leaves a new document unmodified.
    return doc.Flag(flNeverSaved) && !doc.Modified;
}

const char* const RevertQuestion =
    "You are trying to open \"%s\". This document is already being edited in Velmoran.\rDo you "
    "want to ignore all possible changes made to the currently open document and revert to the "
    "version of \"%s\" that was last saved on your hard drive?";

std::string ReplaceAll(std::string text, std::string_view pattern, const std::string& value) {
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + value.size()))
        text.replace(at, pattern.size(), value);
    return text;
}

// The Window menu lists the open documents and marks the active one.
void WindowListChanged() {
    GetCommandManager().StateFlags |= sfRebuildWindowList;
}

bool IsDocumentOpenInDispatcher(const std::string& fileName) {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->FindDocument(fileName, false);
}

} // namespace

const std::string DavevuVodePath("\0davevuvode", 11);

const std::array<const char*, 7> FormatFilters = {
    "Rich Text Format (*.rtf)|*.rtf",    "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx",      "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

std::string OpenDocumentFilter() {
    // Opening also takes the macro-enabled and template packages, which read as documents;
    // saving writes plain .docx only, so its filter keeps the short form.
    constexpr const char* kOpenDocx =
        "MS Word DOCX (*.docx;*.docm;*.dotx;*.dotm)|*.docx;*.docm;*.dotx;*.dotm";
    std::string filter;
    for (size_t format = 0; format < FormatFilters.size(); ++format)
        filter +=
            std::string(format == static_cast<size_t>(dfDOCX) ? kOpenDocx : FormatFilters[format]) +
            "|";
    return filter + "All Document Types|*.rtf;*.doc;*.docx;*.docm;*.dotx;*.dotm;*.dot;*.odt;"
                    "*.cod;*.wri;*.txt|All Files (*.*)|*.*";
}

std::string SaveDocumentFilter() {
    std::string filter;
    for (int32_t format = 0; format < static_cast<int32_t>(FormatFilters.size()); ++format) {
        if (!IsFormatSaveable(format)) continue; // offered only once it can be written
        if (!filter.empty()) filter += "|";
        filter += FormatFilters[static_cast<size_t>(format)];
    }
    return filter;
}

const char* const TooManyDocumentsMessage =
    "In order to spare your system resources and to ensure that editing in Velmoran remains "
    "fluid, no more than %d documents can be opened together. Please close some of the "
    "presently opened documents before opening or creating any new document.";

// ---------------------------------------------------------------------------------------
// The dispatcher and its list

TDocDispatcher::TDocDispatcher() : WindowHost_(std::make_unique<TDocWindowHost>()) {
    // Default names of new documents skip the names of open documents.
    SetIsDocumentOpenFunc(IsDocumentOpenInDispatcher);
}

TDocDispatcher::~TDocDispatcher() {
    // The last opened goes first, as closing all does.
    while (!Documents_.empty())
        CloseDocument(Documents_.back().get(), true);
}

void TDocDispatcher::SetWindowHost(std::unique_ptr<TDocWindowHost> host) {
    WindowHost_ = host ? std::move(host) : std::make_unique<TDocWindowHost>();
}

TDoc* TDocDispatcher::GetDocument(int32_t index) const {
    if (index < 0 || index >= DocumentCount()) return nullptr;
    return Documents_[static_cast<size_t>(index)].get();
}

bool TDocDispatcher::HasDocument(const TDoc* document) const {
    return std::any_of(Documents_.begin(), Documents_.end(),
                       [document](const std::unique_ptr<TDoc>& d) { return d.get() == document; });
}

TDoc* TDocDispatcher::AddDocument(std::unique_ptr<TDoc> document) {
    Documents_.push_back(std::move(document));
    WindowListChanged();
    return Documents_.back().get();
}

bool TDocDispatcher::CanOpenMore() {
    if (DocumentCount() < MAX_OPEN_DOCUMENTS) return true;
    ShowInfoMessage(ReplaceAll(TooManyDocumentsMessage, "%d", std::to_string(MAX_OPEN_DOCUMENTS)));
    return false;
}

TDoc* TDocDispatcher::FindDocument(const std::string& path, bool normalise) const {
    if (path.empty()) return nullptr;
    const std::string wanted = normalise ? CanonicalizePath(path) : path;
    for (auto it = Documents_.rbegin(); it != Documents_.rend(); ++it)
        if ((*it)->FileName == wanted) return it->get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Opening

bool TDocDispatcher::OpenPath(const std::string& path) {
    const bool project = IsDocumentProjectFile(path);
    if (!project && !CanOpenMore()) return false;
    const std::string fullPath = CanonicalizePath(path);
    // Whatever names the path (command line, another start, a recent list), only a regular
    // file is read: a FIFO or a device would never end.
    const bool builtInTemplate =
        !std::filesystem::exists(fullPath) && IsBuiltInTemplatePath(fullPath);
    if (!IsRegularFile(fullPath) && !builtInTemplate) {
        ShowErrorMessage(CannotOpenFileMessage(fullPath));
        return false;
    }
    if (GetPictureTypeOfFile(fullPath) != 255) return OpenPicture(fullPath);
    if (project) return OpenProject(*this, fullPath);
    return OpenDocument(fullPath, DETECT_FORMAT,
                        (State & dsReopening) ? ooFromOpenPath | ooReopening : ooFromOpenPath);
}

bool TDocDispatcher::OpenDocument(const std::string& path, int32_t format, uint32_t options) {
    TDoc* activeBefore = GetActiveDocument();
    if (path == DavevuVodePath) return OpenDavevuVode(activeBefore);
    const std::string fullPath = path.empty() ? path : CanonicalizePath(path);

    bool revertPassword = false;
    if (TDoc* open = FindDocument(fullPath, false)) {
        WindowHost_->ActivateWindow(*open);
        const bool untouched =
            !open->Modified && !open->Flag(flNeverSaved) && !open->Flag(flRestoredSafeCopy);
        bool revert = false;
        if (!(State & dsStartupOpening) && !untouched) {
            const std::string question = ReplaceAll(RevertQuestion, "%s", fullPath);
            revert = ShowOptionalMessage(question, mtConfirmation, RevertQuestionIndex) == mrYes;
        }
        if (!revert) {
            if (!(options & ooReopening)) {
                AddToRecentLists(fullPath);
                WindowHost_->DocumentsChanged();
            }
            return false;
        }
        // The file is read again with the password it was opened with, not asked for anew.
        if (!open->File.Password.empty()) {
            std::string plain = GetEncryptionManager().DecryptMemoryText(open->File.Password);
            SetCachedPassword(fullPath, plain);
            std::fill(plain.begin(), plain.end(), '\0');
            revertPassword = true;
        }
        CloseQuietly(open);
        if (activeBefore == open) activeBefore = GetActiveDocument();
    }

    if (!(options & ooSafeCopy) && !CanOpenMore()) return false;

    auto doc = std::make_unique<TDoc>(false);
    doc->ViewMode = Options().NewDocViewMode;
    if (options & ooSafeCopy) doc->SetFlag(flRestoredSafeCopy, true);

    doc->PushFlagOn(flLoading);
    {
        TDispatcherStateScope loading(*this, dsLoading);
        // A deleted Normal.rtf or Plain.rtf of the templates folder opens as the built-in copy
        // the program makes it from.
        const bool builtIn = !std::filesystem::exists(fullPath) && IsBuiltInTemplatePath(fullPath);
        const bool loaded = builtIn ? LoadBuiltInTemplate(fullPath, *doc)
                                    : LoadDocumentFile(*doc, fullPath, format, true);
        // Served its one reading: a later open of the file asks again.
        if (revertPassword) ClearPasswordCache();
        if (!loaded) return false;
    }

    if (std::optional<TEditingRecord> record = FindEditingRecord(EditingRecordName(*doc))) {
        doc->EditingTime = record->Seconds * 1000.0;
        doc->TypedCharacters = record->TypedChars;
    }
    if (!(options & (ooSafeCopy | ooReopening))) AddToRecentLists(fullPath);

    TDoc* opened = doc.get();
    AdmitDocument(std::move(doc), activeBefore);

    // The blank document made at start goes when the user opens a real one, unless it was
    // used.
    if (OpenedCounter == 1 && (Options().General.GeneralFlags & NewDocAtStartUpFlag) &&
        Documents_.front().get() != opened && IsUntouchedNewDocument(*Documents_.front()))
        CloseQuietly(Documents_.front().get());

    ++OpenedCounter;
    if (!(State & dsReopening)) WindowHost_->ClearStatusMessage();
    opened->PopFlag();
    return true;
}

bool TDocDispatcher::OpenDavevuVode(TDoc* activeBefore) {
    if (BorrowedDavevuVode_) {
        WindowHost_->ActivateWindow(*BorrowedDavevuVode_);
        return false;
    }
    TClipboardManager* clipboard = ClipboardManager();
    TDavevuVode* vode = clipboard ? clipboard->GetDavevuVode() : nullptr;
    if (!vode || !vode->ClipDoc) return false;
    TDoc* doc = vode->ClipDoc.get();
    // Nothing is loaded and no recent list hears of it; the open-documents limit leaves it
    // alone.
    if (std::optional<TEditingRecord> record = FindEditingRecord(EditingRecordName(*doc))) {
        doc->EditingTime = record->Seconds * 1000.0;
        doc->TypedCharacters = record->TypedChars;
    }
    // It opens with nothing selected and the caret at its start.
    doc->Selection->Clear();
    doc->Caret = TDocPosition{};
    doc->SetFlag(flFreeWindowWithDocument, false);
    BorrowedDavevuVode_ = doc;
    AdmitDocument(std::unique_ptr<TDoc>(doc), activeBefore);
    ++OpenedCounter;
    if (!(State & dsReopening)) WindowHost_->ClearStatusMessage();
    return true;
}

void TDocDispatcher::RecordDavevuVodeWindow() const {
    auto& flags = Options().View.ViewFlags;
    if (BorrowedDavevuVode_)
        flags |= vfDavevuVodeWindow;
    else
        flags &= static_cast<uint16_t>(~vfDavevuVodeWindow);
}

void TDocDispatcher::ActivateDocumentAfterStart() {
    const std::string& path = Options().LoadSave.ReloadDoc_ToActivate;
    if (path.empty()) return;
    TDoc* doc = FindDocument(path, true);
    if (!doc || doc == BorrowedDavevuVode_) return;
    if (SoundManager) SoundManager->DisableSounds();
    WindowHost_->ActivateWindow(*doc);
    if (SoundManager) SoundManager->EnableSounds();
}

void TDocDispatcher::AdmitDocument(std::unique_ptr<TDoc> document, TDoc* activeBefore) {
    TDoc& doc = *AddDocument(std::move(document));
    WindowHost_->DocumentsChanged();
    WindowHost_->ShowWindow(doc, Options().NewDocMaximize && !activeBefore);
}

// ---------------------------------------------------------------------------------------
// Closing

bool TDocDispatcher::CloseDocument(TDoc* document, bool freeWindowAtOnce) {
    auto it =
        std::find_if(Documents_.begin(), Documents_.end(),
                     [document](const std::unique_ptr<TDoc>& d) { return d.get() == document; });
    if (it == Documents_.end()) return false;
    if ((State & dsSideBySide) && (document == SideBySide_[0] || document == SideBySide_[1]))
        EndSideBySide();
    if (!WindowHost_->ApplicationTerminating() && Documents_.size() == 1 &&
        WindowHost_->IsActiveWindow(*document)) {
        if (document->PrintPreview) document->RestoreDocumentZoom();
        // New windows open as the last one was left.
        Options().NewDocMaximize = WindowHost_->IsWindowMaximised(*document);
    }
    // Taken out of the list before it is freed, so that nothing its destruction calls finds
    // it still open.
    std::unique_ptr<TDoc> closing = std::move(*it);
    Documents_.erase(it);
    WindowListChanged();
    if (GetActiveDocument() == document) SetActiveDocument(nullptr);
    WindowHost_->DocumentsChanged();
    if (freeWindowAtOnce) closing->SetFlag(flFreeWindowWithDocument, true);
    // A closed document's safe copy goes with it, except when a termination signal wrote it
    // for the next start.
    if (!TerminatedBySignal) DiscardSafeCopy(*closing);
    WindowHost_->CloseWindow(*closing, freeWindowAtOnce);
    if (closing.get() == BorrowedDavevuVode_) {
        // Given back to the clipboard manager, which keeps it and saves it at exit.
        BorrowedDavevuVode_ = nullptr;
        closing->SetFlag(flFreeWindowWithDocument, false);
        (void)closing.release();
    }
    closing.reset();
    // The heap keeps the free pages a document leaves between blocks still in use (tens of
    // megabytes after a large one); they go back to the system here, where closing is rare
    // enough to pay for the walk over the heap.
    ReleaseFreeHeapPages();
    if (Documents_.empty()) {
        SetActiveDocument(nullptr);
        WindowHost_->LastDocumentClosed();
    }
    return true;
}

void TDocDispatcher::CloseQuietly(TDoc* document) {
    try {
        CloseDocument(document, true);
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------------
// Start-up and the other ways in

// FindSafeCopies and OpenAtStartup: shell/Startup.cpp.

namespace {

constexpr uint8_t kFormatHyperlinksUndoName = 44;

// A hyperlink to each file, showing its path, a space between two; together one undo step.
void InsertDroppedLinks(TDoc& doc, const std::vector<std::string>& files) {
    int32_t inserted = 0;
    for (const std::string& file : files) {
        doc.PushFlagOn(flPastingClipBank);
        if (inserted > 0) {
            const uint32_t serial = doc.GetLastOperationSerial();
            TMemory space;
            space.AppendByte(' ');
            int32_t flags = 0;
            doc.PushFlagOn(flKeepTypingLanguage);
            doc.Perform(otTypeText, {&space, &flags});
            doc.PopFlag();
            if (doc.GetLastOperationSerial() != serial)
                JoinToPrevious(doc, doc.GetLastOperationSerial());
        } else {
            doc.SetCaretPosition(doc.Caret, TDoc::cpClearSelection);
        }
        const uint32_t serial = doc.GetLastOperationSerial();
        std::u16string path = Utf8ToWide(file);
        std::u16string instruction = BuildHyperlinkField(path, u"", u"");
        doc.UndoNameOverride = kFormatHyperlinksUndoName;
        doc.Perform(otInsertHyperlink, {&instruction, &path});
        doc.PopFlag();
        if (doc.GetLastOperationSerial() == serial) continue;
        if (inserted++ > 0) JoinToPrevious(doc, doc.GetLastOperationSerial());
    }
}

} // namespace

void TDocDispatcher::HandleDroppedFiles(const std::vector<std::string>& dropped, int32_t mode) {
    // Links stand for their targets; an internet shortcut inserted gives its address.
    const std::vector<std::string> files = GetDroppedFileNames(dropped, mode);
    if (mode == 0) {
        for (const std::string& file : files)
            OpenPath(file);
        return;
    }
    if (files.empty()) return;
    if (DocumentCount() == 0) GetCommandManager().Execute(100);
    TDoc* doc = GetCommandDocument() ? GetCommandDocument() : GetActiveDocument();
    if (!doc) return;
    if (mode == 2) {
        InsertDroppedLinks(*doc, files);
        return;
    }
    // Each file is pasted at the caret; together they are one undo step.
    TFileInsertionScope insertingFiles;
    int32_t inserted = 0;
    for (const std::string& file : files) {
        const uint32_t serial = doc->GetLastOperationSerial();
        TPasteData request;
        request.Kind = pkFile;
        request.Command = pmPaste;
        request.Flags = 1;
        request.FileName = file;
        doc->PushFlagOn(flPastingClipBank);
        doc->Perform(otPaste, {&request});
        doc->PopFlag();
        if (doc->GetLastOperationSerial() == serial) continue;
        if (inserted++ > 0) {
            JoinToPrevious(*doc, doc->GetLastOperationSerial());
        }
    }
}

bool TDocDispatcher::ActiveDocumentAllowsOpening() {
    return true;
}

// ---------------------------------------------------------------------------------------
// File histories and names

TFileList& TDocDispatcher::FileHistory(TFileHistory which) {
    return Options().RecentLists[static_cast<size_t>(which)];
}

void TDocDispatcher::AddToRecentLists(const std::string& path) {
    const int keep = Options().General.DocsToKeep;
    FileHistory(fhRecentDocs).AddFile(path, keep);
    const std::string folder = FolderOf(path);
    if (!folder.empty()) FileHistory(fhOpenDocFolders).AddFile(folder, keep);
    // File's recent documents are built again at the next interface update.
    GetCommandManager().StateFlags |= sfRebuildRecent;
}

int32_t TDocDispatcher::CompareDocumentNames(const TDoc& a, const TDoc& b) {
    const std::string nameA = std::filesystem::path(a.FileName).filename().string();
    const std::string nameB = std::filesystem::path(b.FileName).filename().string();
    const int order =
        LocaleCompare(UserDefaultLangId(), Utf8ToWide(nameA), Utf8ToWide(nameB), true);
    if (order != 0) return order < 0 ? -1 : 1;
    if (a.Serial == b.Serial) return 0;
    return a.Serial < b.Serial ? -1 : 1;
}

// Side by side and the order of the list: shell/SideBySide.cpp.

// ---------------------------------------------------------------------------------------
// Per-file data

std::optional<TWritingStats> TDocDispatcher::FindWritingData(const std::string& path) const {
    const std::optional<TEditingRecord> record = FindEditingRecord(path);
    if (!record) return std::nullopt;
    return TWritingStats{record->Seconds, record->TypedChars, record->Day};
}

void TDocDispatcher::SetWritingData(const std::string& path, const TWritingStats& stats) {
    WriteEditingRecord(path, {stats.Seconds, stats.TypedChars, stats.Day});
}

TWritingStats TDocDispatcher::WritingStatsOf(const TDoc& document) const {
    const std::optional<TEditingRecord> record = FindEditingRecord(EditingRecordName(document));
    return {EditingSeconds(document.EditingTime), document.TypedCharacters,
            record ? record->Day : 0};
}

void TDocDispatcher::ResetWritingStats(TDoc& document) {
    document.EditingTime = 0;
    document.TypedCharacters = 0;
    document.LastEditingTick = 0;
}

const std::string* TDocDispatcher::FindEbookMeta(const std::string& path) const {
    for (const TEbookMetaEntry& e : Options().EbookMeta)
        if (e.Name == path) return &e.Data;
    return nullptr;
}

void TDocDispatcher::SetEbookMeta(const std::string& path, std::string data) {
    for (TEbookMetaEntry& e : Options().EbookMeta)
        if (e.Name == path) {
            e.Data = std::move(data);
            return;
        }
    Options().EbookMeta.push_back({path, std::move(data)});
}

// ---------------------------------------------------------------------------------------
// The password cache

void TDocDispatcher::SetCachedPassword(const std::string& path, const std::string& password) {
    PasswordPath_ = path;
    Password_ = GetEncryptionManager().EncryptMemoryText(password);
}

std::string TDocDispatcher::CachedPassword(const std::string& path) const {
    if (Password_.empty() || path != PasswordPath_) return {};
    return GetEncryptionManager().DecryptMemoryText(Password_);
}

void TDocDispatcher::ClearPasswordCache() {
    PasswordPath_.clear();
    Password_.clear();
}

// ---------------------------------------------------------------------------------------
// Pictures: the account itself is kept where pictures are decoded, over every document

bool TDocDispatcher::IsPictureMemoryOverBudget() {
    return vel::IsPictureMemoryOverBudget();
}

bool TDocDispatcher::ReleasePictureMemory(TDocObject* painted) {
    return FreePictureMemory(painted);
}

// ---------------------------------------------------------------------------------------

TDocDispatcher* GetDocDispatcher() {
    return dispatcher.get();
}

void SetDocDispatcher(std::unique_ptr<TDocDispatcher> replacement) {
    // The old one is freed after the new one is in place: its documents never see a
    // dispatcher that is half gone.
    std::swap(dispatcher, replacement);
}

TClipInsertionScope::TClipInsertionScope() : pasteBefore_(PasteEnvironment().InsertingClip) {
    PasteEnvironment().InsertingClip = true;
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) {
        stateBefore_ = dispatcher->State & dsInsertingClip;
        dispatcher->State |= dsInsertingClip;
    }
}

TClipInsertionScope::~TClipInsertionScope() {
    PasteEnvironment().InsertingClip = pasteBefore_;
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->State =
            static_cast<uint16_t>((dispatcher->State & ~dsInsertingClip) | stateBefore_);
}

bool IsInsertingClip() {
    return PasteEnvironment().InsertingClip;
}

namespace {
bool insertingFile = false;
} // namespace

TFileInsertionScope::TFileInsertionScope() : before_(insertingFile) {
    insertingFile = true;
}

TFileInsertionScope::~TFileInsertionScope() {
    insertingFile = before_;
}

bool IsInsertingFile() {
    return insertingFile;
}

} // namespace vel
