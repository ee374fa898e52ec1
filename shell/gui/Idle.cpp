#include "shell/gui/Idle.h"
#include "shell/gui/CustomizeToolbars.h"
#include "shell/gui/FindCommands.h"
#include "shell/gui/ListFullPreview.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/PasswordDlgs.h"
#include "docwindow/VozezAdidIdle.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Perform.h"
#include "engine/readers/Load.h"
#include "engine/readers/PictureDownloads.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "language/OverusedWords.h"
#include "language/SpellcheckManager.h"
#include "language/SpellcheckerDownload.h"
#include "output/PrintJob.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "panels/gui/ClipLibPanel.h"
#include "platform/text/Locale.h"
#include "shell/ClipCommands.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/EmergencySave.h"
#include "shell/FieldCommands.h"
#include "shell/FileCommands.h"
#include "shell/Help.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "shell/Templates.h"
#include "shell/UpdateCheck.h"
#include "shell/gui/ClipLibraryPage.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/SpellDialogCommands.h"
#include "shell/gui/StatusBarWidget.h"
#include "shell/gui/WindowDownload.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"
#include "ui/gui/BrowseStrList.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QInputMethod>
#include <QTimer>

#include <chrono>
#include <limits>

namespace vel {

namespace {

const char* const SafeCopyFailureMessage =
    "The safe copies of the open documents could not be written. They will be tried again "
    "at the next interval.";

std::vector<TDoc*> OpenDocuments() {
    std::vector<TDoc*> out;
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
            out.push_back(dispatcher->GetDocument(i));
    return out;
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// The editing engine's progress and update requests go to the main window.
class TMainFormEditorHost : public TEditorHost {
public:
    explicit TMainFormEditorHost(TMainForm& form) : form_(form) {}
    void RequestUIUpdate() override { form_.RequestUIUpdate(); }
    void UpdateUI() override { form_.UpdateUI(); }
    void RequestCursorRefresh() override { form_.Background().Idle.Requests.CursorRefresh = true; }
    void RelayoutAllDocuments() override { form_.Background().Idle.Requests.Relayout = true; }
    bool ProgressRunning() const override {
        return form_.Background().Idle.Requests.ProgressActive;
    }
    void BeginProgress(int32_t maximum, const std::string& text) override {
        form_.BeginProgress(maximum, text);
    }
    void SetProgress(int32_t position) override { form_.SetProgress(position); }
    void ShowStatusMessage(const std::string& text) override { form_.SetStatusMessage(text); }
    void EndProgress() override { form_.EndProgress(true); }
    bool OvertypeMode() const override { return form_.OvertypeMode; }
    void ActivateDocument(TDoc* document) override {
        form_.Background().Idle.Requests.DocumentToActivate = document;
    }
    // The status bar's section, the Control Board's pages and the style boxes show the
    // active document again at the next interface update.
    void RefreshSectionDisplay() override { form_.RequestUIUpdate(); }
    void RefreshStyleDisplays() override { form_.RequestUIUpdate(); }
    // The input method's language; the user's language when it names none we know.
    uint32_t KeyboardLanguage() const override {
        const QInputMethod* input = QGuiApplication::inputMethod();
        const uint32_t language =
            input ? LangTagToId(input->locale().bcp47Name().toStdString()) : 0;
        return language != 0 ? language : UserDefaultLangId();
    }
    bool OpenLinkTarget(TDoc& doc, const std::string& address,
                        const std::u16string& location) override {
        return OpenHyperlinkTarget(doc, address, location, OpenWithDesktop);
    }

private:
    TMainForm& form_;
};

bool DispatcherState(uint16_t bit) {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    return dispatcher && (dispatcher->State & bit) != 0;
}

// Loading and saving show their progress and messages in the status bar, an encrypted
// document's password comes from the dispatcher or the "Specify Password" dialog, the
// dispatcher tells what kind of opening runs and gives the templates.
class TMainFormLoadServices : public TLoadServices {
public:
    explicit TMainFormLoadServices(TMainForm& form) : form_(form) {}
    void BeginProgress(int64_t maximum, const std::string& text) override {
        form_.BeginProgress(Clamp32(maximum), text);
    }
    void SetProgress(int64_t position) override { form_.SetProgress(Clamp32(position)); }
    void EndProgress(bool complete) override { form_.EndProgress(complete); }
    void SetStatusMessage(const std::string& text) override { form_.SetStatusMessage(text); }
    std::string FormatPathForDisplay(const std::string& path) override {
        return form_.FormatPathForDisplay(path);
    }
    bool RememberedPassword(const std::string& fileName, std::string& password) override {
        return RememberedOpeningPassword(fileName, password);
    }
    bool AskOpeningPassword(const std::string&, std::string& password) override {
        return AskPasswordForOpening(password);
    }
    bool OpeningReadOnly() override { return IsOpeningReadOnly(); }
    // The dispatcher inserts a clip while a paste runs with its clip-insertion flag set.
    bool InsertingClip() override { return IsInsertingClip(); }
    bool InsertingFile() override { return IsInsertingFile(); }
    // Inserting a plain-text file loads its template inside the insertion: the template is
    // read whole, with its final paragraph mark.
    bool OpeningTemplate() override { return DispatcherState(dsOpeningTemplate); }
    // The documents of the last session open one after another under the start-up's
    // message; none of them clears it.
    bool ReopeningDocuments() override { return DispatcherState(dsReopening); }
    // A batch conversion reports its own progress and lists what failed in its summary.
    bool BatchConversionActive() override { return SaveEnvironment().BatchConversion; }
    std::string TemplateNameForFormat(int32_t format) override {
        return GetTemplateNameForFormat(format);
    }
    TDoc* OpenTemplate(const std::string& name, bool& open) override {
        TTemplateDocument found = vel::OpenTemplate(GetDocDispatcher(), name);
        open = found.IsOpenDocument();
        return open ? found.Document : found.Owned.release();
    }
    bool IsInTemplatesFolder(const std::string& path) override {
        return vel::IsInTemplatesFolder(path);
    }
    bool FetchLinkedPictures() override { return true; }
    void PictureDownloadsStarted() override { form_.WakeTimer(tmPictureDownloads); }

private:
    TMainForm& form_;
};

class TMainFormSaveServices : public TSaveServices {
public:
    explicit TMainFormSaveServices(TMainForm& form) : form_(form) {}
    void BeginProgress(int32_t maximum, const std::string& text) override {
        form_.BeginProgress(maximum, text);
    }
    void SetProgress(int32_t position) override { form_.SetProgress(position); }
    void EndProgress(bool complete) override { form_.EndProgress(complete); }
    std::string FormatPathForDisplay(const std::string& path) override {
        return form_.FormatPathForDisplay(path);
    }
    // The file goes to the top of File's recent documents, its folder to the recent
    // folders; the menu is built again at the next update.
    void AddRecentDocument(const std::string& fileName) override {
        if (TDocDispatcher* dispatcher = GetDocDispatcher()) dispatcher->AddToRecentLists(fileName);
    }
    void RequestInterfaceUpdate(bool) override { form_.RequestUIUpdate(); }
    // Undo and redo know the saved state again: undoing past the save makes the document
    // modified, coming back to it makes it saved.
    void DocumentSaved(TDoc& doc, bool keepUndoHistory) override {
        MarkSavedState(doc, keepUndoHistory);
    }
    // The Clip Library page reads the library again at the next idle step.
    void ClipLibraryChanged() override {
        form_.Background().Idle.Requests.ClipLibraryRefresh = true;
        form_.WakeTimers();
    }

private:
    TMainForm& form_;
};

} // namespace

int64_t MonotonicMs() {
    return SteadyClockMs();
}

TBackgroundWork::TBackgroundWork(TMainForm& form)
    : form_(form), Idle(form.Flags, MakeIdleEnvironment()), Timers(MakeTimerEnvironment()),
      lastInput_(MonotonicMs()) {
    qApp->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // A step's box runs a nested loop that comes back here; the steps guard
            // themselves, and the depth keeps runaway nesting bounded.
            if (idleDepth_ > 8) return;
            ++idleDepth_;
            try {
                Idle.Run();
            } catch (...) {
                --idleDepth_;
                throw;
            }
            --idleDepth_;
        });
    editorHost_ = std::make_unique<TMainFormEditorHost>(form);
    SetEditorHost(editorHost_.get());
    loadServices_ = std::make_unique<TMainFormLoadServices>(form);
    SetLoadServices(loadServices_.get());
    saveServices_ = std::make_unique<TMainFormSaveServices>(form);
    SetSaveServices(saveServices_.get());
    // Long documents refresh their layout-dependent fields only once the user rests.
    FieldIdleClock() = [this] { return IdleTime(); };
    // A new colour scheme shows in every document window at the next idle step.
    TColorManager::RelayoutAllDocumentsHook = [this] { Idle.Requests.Relayout = true; };
}

TBackgroundWork::~TBackgroundWork() {
    qApp->removeEventFilter(this);
    if (&EditorHost() == editorHost_.get()) SetEditorHost(nullptr);
    if (&LoadServices() == loadServices_.get()) SetLoadServices(nullptr);
    if (&SaveServices() == saveServices_.get()) SetSaveServices(nullptr);
    FieldIdleClock() = nullptr;
    SetSpellcheckerDownloadServices({});
    TColorManager::RelayoutAllDocumentsHook = nullptr;
}

bool TBackgroundWork::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        MarkUserActivity();
        form_.WakeTimers();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

TIdleEnvironment TBackgroundWork::MakeIdleEnvironment() {
    TIdleEnvironment env;
    env.Clock = MonotonicMs;
    env.IdleTime = [this] { return IdleTime(); };
    env.Terminating = [] { return Terminated; };
    env.Starting = [] { return StartupFlag; };
    env.FailureBeingHandled = [] { return FailureBeingHandled; };
    env.MainWindowEnabled = [this] {
        return form_.isEnabled() && !QApplication::activeModalWidget();
    };
    env.ActiveDocument = [] { return GetActiveDocument(); };
    env.OpenDocuments = OpenDocuments;
    env.Clipboard = [] { return ClipboardManager(); };
    // The clipboard history keeps what the clipboard held while its option ("ClprdHstr",
    // editing flag 11) is on, as many entries as "DocsToKeep"; the same content copied again
    // makes no second entry.
    env.AddHistoryItem = [](TClipboardManager& clipboard) {
        if ((Options().Edit.EditFlags & (1u << 11)) && clipboard.CaptureContent())
            clipboard.AddHistoryItem(Options().General.DocsToKeep);
    };
    env.CaptureIntoDavevuVode = CaptureIntoDavevuVode;
    env.PrintJobPreparing = PrintJobRunning;
    env.UpdateUI = [this] { form_.UpdateUI(); };
    env.RefreshClipLibrary = [] {
        TClipLibPanel* page = ClipLibraryPage();
        if (!page || page->FolderTree->topLevelItemCount() == 0) return false;
        page->RefreshNow();
        return true;
    };
    env.RelayoutAllDocuments = [this] {
        if (const TDocDispatcher* dispatcher = GetDocDispatcher())
            RelayoutAllDocuments(*dispatcher);
        form_.UpdateUI();
    };
    env.ShowNextSpellingProblem = [this] {
        const bool again = StepNextMisspelling();
        MarkUserActivity();
        return again;
    };
    env.RefreshCustomizeToolbars = [] {
        if (TCustomizeToolbarsForm* customize = TCustomizeToolbarsForm::Instance())
            customize->ProcessPending();
    };
    env.RefreshCursor = [this] { form_.RefreshCursor(); };
    env.ShowNextDeferredMessage = [] { return ShowNextDeferredMessage(); };
    env.CountInstancesStep = StepInstanceHighlighting;
    env.FullListPreview = [] { UpdateFullListPreviewButton(); };
    env.DeferredDocumentWork = [this](TDoc& doc, bool active) {
        StepTemporaryHighlightWhenDue(doc);
        // Word completion: checkers started and the document's words counted a slice at a
        // time; while work remains the loop is woken again.
        if (active && SpellingLookup() &&
            StepVozezAdidIdle(GetSpellcheckManager(), &doc, OpenDocuments(),
                              Options().Edit.EditFlags))
            QTimer::singleShot(1, &form_, [] {});
    };
    env.CountsShown = [this] {
        const TStatusBarWidget* bar = form_.StatusBarWidget();
        const uint32_t counts =
            1u << ssCharsWithoutSpaces | 1u << ssCharsWithSpaces | 1u << ssWords;
        return bar && !bar->isHidden() &&
               (Options().View.SBarPanels3 == 0 ||
                (static_cast<uint32_t>(Options().View.SBarPanels3) & counts));
    };
    env.PlaySoundEvent = [](int32_t event) { PlaySoundEvent(event); };
    env.ActivateDocument = [](TDoc& doc) {
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            dispatcher->WindowHost().ActivateWindow(doc);
    };
    env.ExecuteCommand6400 = [] { GetCommandManager().Execute(6400); };
    env.ActivateDocumentAfterStart = [] {
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            dispatcher->ActivateDocumentAfterStart();
    };
    env.LoadOverusedWords = [] { GetOverusedWordsData(0x0409); };
    return env;
}

TTimerEnvironment TBackgroundWork::MakeTimerEnvironment() {
    TTimerEnvironment env;
    env.Clock = MonotonicMs;
    env.IdleTime = [this] { return IdleTime(); };
    env.Terminating = [] { return Terminated; };
    env.FailureBeingHandled = [] { return FailureBeingHandled; };
    env.Starting = [] { return StartupFlag; };
    env.CancellableCommandRunning = [] {
        const auto& running = ShellManagers().CancellableCommandRunning;
        return running && running();
    };
    env.ActiveDocument = [] { return GetActiveDocument(); };
    env.SideBySideLeft = [] {
        TDocDispatcher* d = GetDocDispatcher();
        return d ? d->SideBySideLeft() : nullptr;
    };
    env.SideBySideRight = [] {
        TDocDispatcher* d = GetDocDispatcher();
        return d ? d->SideBySideRight() : nullptr;
    };
    env.OpenDocuments = OpenDocuments;
    // A mouse operation (a drag selecting text, a resize) must not meet pages changing
    // under it.
    env.DocumentBusy = [](TDoc&) { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    env.RequestUIUpdate = [this] { form_.RequestUIUpdate(); };
    env.RefreshLayoutDependentFields = [](TDoc& doc) { RefreshLayoutDependentFields(doc); };
    // The status bar's spelling icon animates while the check runs (state 5 with checking as
    // you type on, as the bar shows it).
    env.SpellingInProgress = [](TDoc& doc) {
        return (Options().SpellcheckFlags2 & soAsYouType) &&
               doc.Paint.BackgroundSpelling == bsInProgress;
    };
    env.SortSharedFonts = [] {
        if (TFontManager* fonts = FontManager()) fonts->SortSharedFonts();
    };
    env.SpellingStep = [this] {
        TDoc* doc = GetActiveDocument();
        if (!doc) return false;
        // The word typed last is checked once the caret has left it, or after a while.
        if (doc->PendingWordDue()) doc->CheckPendingWord(true);
        const bool checking =
            SpellingLookup() && (Options().SpellcheckFlags2 & soAsYouType) && !doc->PrintPreview &&
            !doc->ManualHyphenation.Running; // a manual hyphenation run holds checking
        if (checking && form_.isEnabled() && GetSpellcheckManager().BackgroundStep(*doc))
            form_.RequestUIUpdate();
        const uint8_t state = doc->Paint.BackgroundSpelling;
        const bool busy =
            doc->Spelling.PendingLength > 0 ||
            (checking && (state == bsOff || state == bsNotStarted || state == bsInProgress));
        // The writing target's section blinks once the target is reached.
        TStatusBarWidget* bar = form_.StatusBarWidget();
        if (!bar || !doc->WritingTargetReached || bar->isHidden()) return busy;
        TStatusBarModel& model = bar->Model();
        const int64_t now = MonotonicMs();
        if (now - model.BlinkTime >= 500) {
            model.BlinkTime = now;
            model.BlinkState = !model.BlinkState;
            bar->update();
        }
        return true;
    };
    // The active document's downloads speak in the status bar as other background work
    // does; their message goes when they end, unless something else spoke since.
    env.ShowPictureDownloadMessage = [this](const std::string& message) {
        TStatusBarWidget* bar = form_.StatusBarWidget();
        if (!bar) return;
        const TStatusBarModel& model = bar->Model();
        if (!message.empty()) {
            if (model.MessageKind != smProgress && model.Message != message)
                form_.SetStatusMessage(message);
        } else if (model.MessageKind == smMessage &&
                   model.Message.starts_with(PictureDownloadMessagePrefix)) {
            form_.SetStatusMessage({});
        }
    };
    // The arrow buttons of a pop-up list repeat while held.
    env.TimerCallback = [] {
        if (!PopupRepeatCallback) return false;
        PopupRepeatCallback();
        return true;
    };
    env.ZoomRepeat = [this] {
        TStatusBarWidget* bar = form_.StatusBarWidget();
        TDoc* doc = GetActiveDocument();
        if (bar && doc) bar->Model().RepeatTick(MonotonicMs(), doc->Zoom, bar->Actions);
    };
    // Dictionaries of languages met without a checker are offered at a quiet moment; they
    // download on a worker while the window goes on.
    env.OfferMissingDictionaries = [this] {
        if (!form_.isEnabled() || QApplication::activePopupWidget() || QWidget::mouseGrabber())
            return;
        OfferSpellcheckerDownload();
    };
    TSpellcheckerDownloadServices downloads;
    downloads.Host = [] { return UpdateHost(); };
    downloads.Download = [this](const TDownloadRequest& request) {
        return DownloadWhileWindowGoesOn(request,
                                         [this](int32_t percent) { form_.SetProgress(percent); });
    };
    downloads.BeginProgress = [this](const std::string& text) { form_.BeginProgress(100, text); };
    downloads.EndProgress = [this] { form_.EndProgress(false); };
    SetSpellcheckerDownloadServices(std::move(downloads));
    InstallBackupTimer(env);
    env.SafeguardMinutes = [] { return Options().LoadSave.AutoSave; };
    env.WriteSafeCopy = [](TDoc& doc) {
        // Nothing changed since the last copy, or a save under way writes the file itself:
        // no copy is due, which is not a failure.
        if (!doc.Flag(flChangedSinceSafeCopy) || doc.Flag(flSaving)) return true;
        const auto& write = ShellManagers().WriteSafeCopy;
        return write && write(doc);
    };
    env.ReportSafeCopyFailure = [] { ShowErrorMessage(SafeCopyFailureMessage); };
    // The Davevu Vode collects copies over time: it is written with the safe copies, so that
    // a crash loses no more than one interval of them.
    env.SaveClipboardHistory = [] {
        TClipboardManager* clipboard = ClipboardManager();
        if (!clipboard || !clipboard->IsDavevuVodeLoaded()) return;
        const TDavevuVode* vode = clipboard->GetDavevuVode();
        if (vode && vode->ClipDoc && vode->ClipDoc->Flag(flSaving)) return;
        clipboard->SaveDavevuVode();
    };
    // An empty Davevu Vode (cleared, say) is not worth a backup.
    env.IsEmptyClipboardHistory = [](const TDoc& doc) {
        TClipboardManager* clipboard = ClipboardManager();
        return clipboard && clipboard->IsDavevuVodeDocument(doc) &&
               clipboard->GetDavevuVode()->IsEmpty();
    };
    return env;
}

} // namespace vel
