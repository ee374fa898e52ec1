/*
 * Starts the program, runs its main loop and takes everything down again. ProgramMain makes the
 * application object, lets InstallProgramServices set up the hooks and managers that start-up
 * relies on, and passes control to RunProgram. That function reads the environment and the
 * settings, creates the managers, registers the commands, builds the main window, opens the
 * documents and enters the event loop. The order matters throughout, because later steps use what
 * earlier ones put into ShellManagers, OptionsHolder and the command manager. A start that has to
 * end early leaves by an exception, and the cleanup at the end of RunProgram serves that path and
 * the normal one.
 */
#include "shell/gui/ProgramMain.h"
#include "shell/gui/BatchConvertCommand.h"
#include "shell/gui/BoardPages.h"
#include "shell/gui/FindCommands.h"
#include "shell/gui/PersonalizeForm.h"
#include "shell/gui/LanguageCommands.h"

#include "core/Associations.h"
#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/NumberFormat.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "core/TempFiles.h"
#include "core/Uninstall.h"
#include "dialogs/gui/EbookForm.h"
#include "dialogs/gui/SaveAsWebDlg.h"
#include "dialogs/gui/ThesaurusFrm.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "language/Hyphenation.h"
#include "language/OverusedWords.h"
#include "language/SpellcheckManager.h"
#include "output/PrinterMargins.h"
#include "platform/sound/Sound.h"
#include "platform/system/Folders.h"
#include "platform/system/Heap.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"
#include "shell/Events.h"
#include "shell/FileCommands.h"
#include "shell/FontCommands.h"
#include "shell/HelpCommands.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ModeCommands.h"
#include "shell/FieldCommands.h"
#include "shell/NavigationCommands.h"
#include "shell/IndexCommands.h"
#include "shell/NoteCommands.h"
#include "shell/ClipCommands.h"
#include "shell/ControlBoardCommands.h"
#include "shell/ObjectCommands.h"
#include "shell/ParagraphCommands.h"
#include "shell/ParamCommands.h"
#include "shell/Personalize.h"
#include "shell/SectionCommands.h"
#include "shell/PasteCommands.h"
#include "shell/Projects.h"
#include "shell/RulerCommands.h"
#include "shell/SessionEnd.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "shell/SpellCommands.h"
#include "shell/SpellingTools.h"
#include "shell/TableCommands.h"
#include "shell/ThesaurusCommand.h"
#include "shell/ToolbarManager.h"
#include "shell/UpdateUserFiles.h"
#include "shell/Templates.h"
#include "shell/ViewCommands.h"
#include "shell/WebPageCommand.h"
#include "shell/gui/Application.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/CommandMenus.h"
#include "shell/gui/DialogCommands.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/FileCommandDialogsGui.h"
#include "shell/gui/HotKeyFilter.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/OptionsCommands.h"
#include "shell/gui/OverusedWordsCommands.h"
#include "shell/gui/SettingsDialogCommands.h"
#include "shell/gui/PrintCommand.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/gui/EnvelopeDialogsGui.h"
#include "shell/gui/HyphenationDialogsGui.h"
#include "shell/gui/SpellDialogCommands.h"
#include "shell/gui/WindowCommands.h"
#include "ui/FontManager.h"
#include "ui/Bitmap.h"
#include "ui/KeyNames.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/SharedManagers.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Forms.h"
#include "ui/gui/Menus.h"

#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vel {

namespace {

constexpr int32_t ProgramFullScreenCommand = 7000;
constexpr uint16_t ReloadDocsFlag = 0x40; // of the LoadSave flags

// A slot may be empty: a manager that nobody installed is passed over without an error, here as in
// Free and Call.
void Create(const TShellManagerSlot& slot) {
    if (slot.Create) slot.Create();
}

void Free(const TShellManagerSlot& slot) {
    if (slot.Free) slot.Free();
}

void Call(const std::function<void()>& slot) {
    if (slot) slot();
}

// What the settings loader needs to know of this machine and this start.
void DescribeEnvironment(int32_t screenWidth, int32_t screenHeight) {
    // Env has to be filled before LoadAll, which RunProgram calls much later; the StatusPanels
    // member is added separately, after the command line has been parsed.
    TSettingsEnvironment& env = OptionsHolder().Env;
    env.ScreenWidth = screenWidth;
    env.ScreenHeight = screenHeight;
    env.PixelsPerInch = ScreenPixelsPerInch;
    // 13 stands in while the height of the interface font is not known, that is, zero or negative.
    env.InterfaceFontHeight = UIFontHeight > 0 ? UIFontHeight : 13;
    // Both imperial systems that QLocale knows, the American and the British, count as not metric.
    env.Metric = QLocale().measurementSystem() == QLocale::MetricSystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    env.Today = (local.tm_year + 1900) * 365 + (local.tm_mon + 1) * 31 + local.tm_mday;
    // RunProgram gets here before it calls ParseCommandLine, so these four switches must already
    // be readable from the arguments given to InitializeUtils.
    env.Restored = HasCmdLineSwitch(clsRestored);
    env.Maximized = HasCmdLineSwitch(clsMaximized);
    env.PrintTo = HasCmdLineSwitch(clsPrintTo);
    env.ShutDown = HasCmdLineSwitch(clsShutDown);
}

// Moves the storage to section "General" and leaves it there, so a caller that goes on reading
// must open its own section again.
THotKeySettings ReadHotKeySettings(TSettingsStorage& storage) {
    storage.OpenSection("General");
    THotKeySettings keys;
    keys.Overrides = storage.ReadBinary("HotKeyOverridesEx");
    // A missing value becomes four zero bytes, so the receiver of the overrides does not get an
    // empty string.
    if (keys.Overrides.empty()) keys.Overrides.assign(4, '\0');
    // Each list has a numbered key of its own, counted from 0: ComplexCmdHotKeys0,
    // ComplexCmdHotKeys1 and so on, up to the size of the array. A missing key reads as an empty
    // list.
    for (size_t i = 0; i < keys.ComplexCmdHotKeys.size(); ++i)
        keys.ComplexCmdHotKeys[i] =
            PipesToLineBreaks(storage.ReadLongString("ComplexCmdHotKeys" + std::to_string(i), ""));
    keys.SymbolHotKeys = PipesToLineBreaks(storage.ReadLongString("SymbolHotKeys", ""));
    return keys;
}

// The result is true whatever the user answered and whatever UninstallProgram did, so a start with
// the uninstall switch ends here and does not go on to open the program.
bool Uninstall() {
    TUninstallPrompts prompts;
    prompts.Confirm = [](const std::string& text) {
        return ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes;
    };
    prompts.Inform = [](const std::string& text) { ShowInfoMessage(text); };
    prompts.ShowError = [](const std::string& text) { ShowErrorMessage(text); };
    UninstallProgram(prompts);
    return true;
}

// Writes "shown" once the window is on the screen, then closes it.
class TExposureReport : public QObject {
public:
    // The form is the parent of the filter and deletes it, which is why RunProgram can create it
    // with new and keep no pointer.
    explicit TExposureReport(TMainForm& form) : QObject(&form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends Expose events when a window gets covered or hidden too, and may send several;
        // isExposed() picks the real appearance and done_ keeps the report to one line.
        if (!done_ && event->type() == QEvent::Expose && form_.windowHandle() &&
            form_.windowHandle()->isExposed()) {
            done_ = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            // The close waits for the next turn of the event loop, so the window is not closed
            // while its own event is still being delivered. With form_ as the context, the call is
            // dropped if the form goes first.
            QTimer::singleShot(0, &form_, [this] { form_.close(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm& form_;
    bool done_ = false;
};

// The main loop's side of a termination signal: the safe copies, then a close that asks
// nothing.
void TerminateOnSignal() {
    // The request is taken, not just looked at; a wake-up with no request pending changes nothing.
    if (!TakeTerminationRequest()) return;
    // The copies are written while the documents are still open, ahead of the close below. The
    // dispatcher may be missing early or late in the program's life.
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) WriteSafeCopies(*dispatcher);
    TerminatedBySignal = true;
    // Nobody is there to answer: a box that the ending loops leave behind would wait forever.
    MessageBoxesSuppressed = 1;
    if (TMainForm* main = GetMainForm()) main->close();
    // exit() has no effect on a loop that has not started. If the signal is handled in a nested
    // loop before app.exec(), this flag is what keeps RunProgram from entering the main loop.
    Terminated = true;
    QCoreApplication::exit(0);
}

} // namespace

// The managers, the window and the loop live inside one try block; a throw anywhere in it skips to
// the cleanup at the end. The result is 0 on both paths, so the exit code does not tell a failed
// start from a normal run.
int RunProgram(QApplication& app, const std::vector<std::string>& args,
               const TProgramSetup& setup) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The caller's rectangle wins over the primary screen, and 1024 x 768 serves when there is
    // neither. The resolution below still comes from the real screen.
    const QRect screenRect = setup.Screen ? setup.Screen()
                             : screen     ? screen->geometry()
                                          : QRect(0, 0, 1024, 768);
    // Adding 0.5 before the cast rounds to the nearest whole number: 95.6 becomes 96.1 and is cut
    // to 96, where a bare cast would give 95.
    ScreenPixelsPerInch = screen ? static_cast<int32_t>(screen->logicalDotsPerInch() + 0.5) : 96;
    TShellManagers& m = ShellManagers();
    // The main window's close ends the loop, once; tool windows left open do not keep it
    // going, and the last window closing asks for no second end.
    app.setQuitOnLastWindowClosed(false);
    InstallMenuInputGate(app);

    // Windows' version check and the elevated restart for uninstalling have no counterpart:
    // the program never asks for rights above the user's.

    // The settings store follows the switches, which are on the command line from the start.
    OptionsHolder().Switches = StorageSwitchesFromCommandLine();
    OptionsHolder().SetStorage(nullptr);
    DescribeEnvironment(screenRect.width(), screenRect.height());
    TSettingsStorage& internal = OptionsHolder().GetStorage();
    internal.OpenSection("Internal");
    // This one value is read by itself, well ahead of the full LoadAll; 0 is the result when the
    // store has none.
    Options().Internal.LastRunVer = internal.ReadInteger("LastRunVer", INT32_MIN, INT32_MAX, 0);

    // The sound manager has to exist before the uninstall branch silences it and before the start
    // sound is played. A caller may supply its own device in place of the ALSA one.
    CreateSoundManager(setup.SoundDevice ? setup.SoundDevice() : CreateAlsaSoundDevice());
    ParseCommandLine(args, screenRect.width(), ScreenPixelsPerInch);
    // The status bar's default sections follow the screen's width (loaded below).
    OptionsHolder().Env.StatusPanels = static_cast<int32_t>(DefaultStatusBarPanels);

    // Declared outside the try block so that the cleanup after the catch can still destroy the
    // window when the start breaks off.
    std::unique_ptr<TMainForm> main;
    try {
        Create(m.ClipboardManager);
        Create(m.InlinePreviewCache);
        Create(m.AutocorrectManager);
        bool ended = false;
        // In portable mode the association and uninstall switches are ignored and the installed
        // user files are not applied. Otherwise both switches are honoured if both are given, and
        // either one ends the start.
        if (!PortableMode()) {
            if (HasCmdLineSwitch(clsAssociate)) {
                AssociateFileTypes(AssociateSwitchValue());
                ended = true;
            }
            if (HasCmdLineSwitch(clsUninstall)) {
                if (SoundManager) SoundManager->DisableSounds();
                ApplicationTitle = UninstallTitle;
                app.setWindowIcon(ProgramIcon(8));
                ended = Uninstall();
            }
            if (!ended) Call(m.FinishUpdateAtStartup);
        }
        // Throwing is the shared way out of a start that is over: it jumps past the window and the
        // loop straight to the cleanup.
        if (ended) throw TSilentAbort();
        TInstanceStart instance = StartSingleInstance();
        // Another running copy has taken over this start. What is left to do here is to name the
        // files it could not be given, then end without a window.
        if (instance.HandedOver) {
            for (const std::string& file : instance.RefusedFiles)
                ShowErrorMessage("Cannot open file \"" + file + "\": its path is too long.");
            throw TSilentAbort();
        }

        if (m.LoadHotKeys) m.LoadHotKeys(ReadHotKeySettings(OptionsHolder().GetStorage()));
        ApplicationTitle = "Velmoran Word Processor";
        app.setWindowIcon(ProgramIcon(1));
        PlaySoundEvent(evStart);
        // The style manager is made by the shared managers, after the font manager: the
        // default formats then take their fonts before the built-in styles copy them.
        InstallStyleManager();
        TSharedManagersSetup shared;
        shared.ScreenWidth = screenRect.width();
        shared.ScreenHeight = screenRect.height();
        CreateSharedManagers(shared);
        // The font boxes list the user's favourite fonts first from the start.
        SetFavoriteFonts(Options().FontHistory);
        // The engine's services that live in the layers above it: hyphenation for line
        // formatting, the RTF reader for picture properties, the picture classes by
        // extension, the printer's minimum margins for the margin borders of page views.
        InstallHyphenation();
        // The callbacks look the documents up when they are asked, not now: the dispatcher is
        // created further down, and until then the list is simply empty.
        InstallSpellchecking(
            [] {
                std::vector<TDoc*> open;
                if (TDocDispatcher* dispatcher = GetDocDispatcher())
                    for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                        open.push_back(dispatcher->GetDocument(i));
                return open;
            },
            [] { return GetActiveDocument(); });
        // A hook that was installed earlier is kept; the default fills an empty slot only.
        if (!m.FreeSpellcheckManager) m.FreeSpellcheckManager = FreeSpellcheckGlobals;
        // The language lists mark the languages a spellchecker covers.
        SetLangSpellcheckers({[] {
                                  std::vector<uint32_t> languages;
                                  for (const auto& checker : GetSpellcheckManager().Checkers())
                                      languages.push_back(
                                          static_cast<uint32_t>(checker->Language()));
                                  return languages;
                              },
                              [](uint32_t language) {
                                  return GetSpellcheckManager().IsLanguageSupported(
                                      static_cast<int32_t>(language));
                              }});
        InstallPrinterMargins();
        InstallRtfReader();
        RegisterPictureFormats();
        Create(m.ToolbarManager);
        // The menus the main window builds are bound to it.
        InstallCommandManager();
        InstallEnablingRules(GetCommandManager());
        // The registrations from here to InstallEbookDialogs need just the command manager. Those
        // that are given the main window follow its construction, and BuildMenus comes after both
        // groups.
        RegisterEditCommands(GetCommandManager());
        RegisterPasteCommands(GetCommandManager());
        RegisterFontCommands(GetCommandManager());
        RegisterLanguageCommands(GetCommandManager());
        RegisterParagraphCommands(GetCommandManager());
        RegisterViewCommands(GetCommandManager());
        RegisterControlBoardCommands(GetCommandManager());
        RegisterBoardPageCommands(GetCommandManager());
        RegisterHelpCommands(GetCommandManager());
        RegisterModeCommands(GetCommandManager());
        RegisterObjectCommands(GetCommandManager());
        RegisterClipCommands(GetCommandManager(), [] { return IsKeyDown(VK_CONTROL); });
        RegisterNavigationCommands(GetCommandManager());
        RegisterFieldCommands(GetCommandManager());
        RegisterParamCommands(GetCommandManager());
        InstallFindCommands(GetCommandManager());
        InstallOverusedWordsCommands(GetCommandManager());
        InstallBatchConvertCommand(GetCommandManager());
        RegisterSettingsDialogCommands(GetCommandManager());
        RegisterPersonalizeCommand(GetCommandManager());
        RegisterTableCommands(GetCommandManager());
        RegisterNoteCommands(GetCommandManager());
        RegisterSectionCommands(GetCommandManager());
        RegisterIndexCommands(GetCommandManager());
        InstallTableDialogs(true);
        RegisterRulerCommands(GetCommandManager());
        RegisterSpellCommands(GetCommandManager());
        InstallHyphenationDialogs(GetCommandManager());
        // Static, because the menu source and the command handlers are given its address and can
        // use it long after this block has been left.
        static TSpellingTools spellingTools;
        SetSpellingMenuSource(&spellingTools);
        RegisterSpellingToolCommands(GetCommandManager(), spellingTools);
        RegisterThesaurusCommand(GetCommandManager());
        SetThesaurusWindow([](TThesaurusRequest& request) {
            return ShowThesaurusWindow(request.Phrase, request.CanReplace, request.Language,
                                       request.Replacement);
        });
        InstallFileCommands(GetCommandManager());
        InstallWebPageCommand(GetCommandManager());
        InstallSaveAsWebDialogs();
        InstallEbookDialogs();
        main = std::make_unique<TMainForm>();
        // The dialogs receive a plain pointer to the window. It has to be taken back with
        // InstallFileCommandDialogs(nullptr) before main.reset(), as both cleanup paths do.
        InstallFileCommandDialogs(main.get());
        RegisterDialogCommands(GetCommandManager(), *main);
        RegisterSpellDialogCommands(GetCommandManager(), main.get());
        RegisterOptionsCommands(GetCommandManager(), *main);
        RegisterToolbarCommands();
        RegisterPrintCommand(GetCommandManager(), *main);
        InstallEnvelopeDialogs(GetCommandManager(), main.get());
        // Ownership of the instance server passes to the window here; instance.Server must not be
        // used afterwards.
        main->SetInstanceServer(std::move(instance.Server));
        if (PortableMode()) main->WatchProgramDrive();
        main->BuildMenus();
        Create(m.FindReplaceForm);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        // With no dispatcher there is no project to write, and that counts as success, so a caller
        // that asks after the documents are gone is not told of a failure.
        m.WriteOpenProject = [] {
            const TDocDispatcher* open = GetDocDispatcher();
            return !open || WriteCurrentProject(*open);
        };
        OptionsHolder().LoadAll(Options());
        // The document windows paint in the colour scheme the options name.
        InstallDocWindowHost(dispatcher, *main->DocumentArea);
        RegisterWindowCommands(GetCommandManager(), *main->DocumentArea, *main);
        for (const std::string& message : OptionsHolder().Messages)
            ShowWarningMessage(message);
        // Emptied once shown, so that messages added by a later load are not mixed with these.
        OptionsHolder().Messages.clear();
        // Pictures and embedded objects keep their data there: the user learns
        // now why they will fail, not at the first picture.
        if (GetTempFolder().empty()) ShowErrorMessage(TempFolderFailureMessage);
        Call(m.SetToolbarMetrics);
        MainWindowBaseCaption = main->windowTitle().toStdString();

        // A start that prints to a named printer stays minimized. The window state from the
        // options is set aside first, since the minimized one is not the user's choice.
        if (HasCmdLineSwitch(clsPrintTo)) {
            SavedWindowState = Options().MainWnd.State;
            main->showMinimized();
        } else if (dispatcher.FindSafeCopies() ||
                   ((Options().LoadSave.LoadSaveFlags & ReloadDocsFlag) != 0 &&
                    !Options().LoadSave.DocsToReload.empty()) ||
                   StartMode == 1 || StartMode == 2) {
            // The window is up before the documents open.
            main->UpdateUI();
            main->ShowMainWindow();
            main->Band->update();
        }
        if (HasCmdLineSwitch(clsFullScreen)) {
            // Full screen is entered through the ordinary command; with the sounds off during it,
            // the start does not play the sounds of a command the user never gave.
            if (SoundManager) SoundManager->DisableSounds();
            main->ExecuteCommand(ProgramFullScreenCommand);
            if (SoundManager) SoundManager->EnableSounds();
        }
        // A start that must not save settings does not put templates into place either.
        if (!HasCmdLineSwitch(clsDontSaveSettings)) SeedTemplates();
        dispatcher.OpenAtStartup();
        main->Background().Idle.Requests.StartupDavevuVode = DavevuVodeWindowDueAtStart();
        // Printing from the command line ends the program once the documents are printed.
        if (StartMode == 2) QTimer::singleShot(0, main.get(), [&main] { main->close(); });
        main->PostFirstRunMessage();
        // In a plain start this is the first time the window appears. If it went up before the
        // documents opened, it is updated and shown again; a minimized one, as when printing to a
        // named printer, is left alone.
        if (!main->isMinimized()) {
            main->UpdateUI();
            main->ShowMainWindow();
        }
        main->RequestUIUpdate();
        Call(m.RegisterGlobalHotKeys);

        // Lets a script check that the program reaches the screen: with the variable set to
        // exactly 1, it prints a line and closes. Without a native window there is nothing to
        // watch, and the variable has no effect.
        if (qEnvironmentVariable("VELMORAN_EXIT_WHEN_SHOWN") == "1" && main->windowHandle()) {
            main->ExitWhenShown = true;
            main->windowHandle()->installEventFilter(new TExposureReport(*main));
        }
        QSocketNotifier* signalNotifier = nullptr;
        if (InstallTerminationHandler()) {
            // The signal arrives as a readable descriptor, so the saving and closing run in the
            // event loop and not inside a signal handler, where little is allowed. The notifier
            // belongs to the window and is deleted with it.
            signalNotifier =
                new QSocketNotifier(TerminationFileDescriptor(), QSocketNotifier::Read, main.get());
            QObject::connect(signalNotifier, &QSocketNotifier::activated, main.get(),
                             TerminateOnSignal);
        }
        // The caller's hook sees a complete window with its documents open, and it may run loops
        // of its own; Terminated is therefore tested after it.
        if (setup.BeforeMainLoop) setup.BeforeMainLoop(*main);
        if (!Terminated) app.exec();

        Call(m.UnregisterGlobalHotKeys);
        Call(m.SaveHotKeys);
        StoreOverusedWordsData();
        // Once the program's drive is gone, the options are not saved. Saving comes before the
        // teardown below, while the managers and the window still exist.
        if (!DriveGone) OptionsHolder().SaveAtExit(OptionsForSaving(Options()));
        // From here the order is roughly the reverse of the start: documents, then tool windows
        // and managers, then the main window, and after it the toolbar and shared managers it was
        // built on.
        SetDocDispatcher(nullptr);
        Free(m.FindReplaceForm);
        Call(m.FreeToolWindows);
        Free(m.InlinePreviewCache);
        Free(m.ClipboardManager);
        InstallFileCommandDialogs(nullptr);
        UninstallDialogServices();
        main.reset();
        Free(m.ToolbarManager);
        FreeSharedManagers();
        if (SoundManager) {
            // The exit sound is heard to its end before the process goes.
            SoundManager->Asynchronous = false;
            PlaySoundEvent(evExit);
            SoundManager->Asynchronous = true;
        }
        Free(m.AutocorrectManager);
        Call(m.FreeSpellcheckManager);
        // Released only after the exit sound above has been played.
        SoundManager.reset();
        Call(m.FreeFormatPalette);
    } catch (...) {
        // An empty text means an end that needs no explanation, and no box is shown for it. The
        // box is also left out when the program's drive has gone.
        const std::string message = CurrentExceptionText();
        if (!message.empty() && !DriveGone) ShowExceptionBox(message);
        // The steps not yet run are skipped; what is still held goes with the process.
    }
    // Both paths arrive here. After a normal exit these calls repeat work already done and main is
    // empty; after a throw they may be the first to run, and the dialogs again let go of the
    // window before it is destroyed.
    InstallFileCommandDialogs(nullptr);
    UninstallDialogServices();
    main.reset();
    SetDocDispatcher(nullptr);
    // The settings store is let go after the last possible save, and the exit work runs last of
    // all.
    OptionsHolder().SetStorage(nullptr);
    RunExitWork();
    return 0;
}

// Has to run before RunProgram, which calls the hooks set here: without it FinishUpdateAtStartup,
// for one, would be empty and skipped in silence.
void InstallProgramServices(QApplication& app) {
    InstallHotKeyManager();
    InstallHotKeyFilter(app);
    InstallColorHotKeyNames();
    InstallAutocorrectOptionFlags();
    // The clipboard manager over the application's clipboard; start-up makes it.
    InstallClipboardManager();
    InstallToolbarManager();
    InstallQuickPersonalization();
    // What a new installation left for every user is copied into this user's folders.
    ShellManagers().FinishUpdateAtStartup = [] { ApplyInstalledUserFiles(); };
}

// The heap is prepared before the application object makes its first allocations, and the services
// are installed after it because some of them take it as an argument.
int ProgramMain(int argc, char** argv) {
    PrepareLargeHeap();
    TApplication app(argc, argv);
    // Qt has taken its own arguments (-platform, -display ...); the rest are the program's.
    std::vector<std::string> args(argv + 1, argv + argc);
    // The arguments leave out argv[0], so the program's own path is passed separately. For
    // "-platform xcb letter.rtf", Qt removes the first two and the list holds letter.rtf alone.
    InitializeUtils(ExecutableFile(), args);
    SetUpWindowFoundation();
    InstallProgramServices(app);
    return RunProgram(app, args);
}

} // namespace vel
