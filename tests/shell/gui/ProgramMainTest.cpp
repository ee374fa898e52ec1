#include "shell/gui/ProgramMain.h"

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/ListFrm.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/OverusedWordsForm.h"
#include "dialogs/gui/PrintDlg.h"
#include "dialogs/gui/SmallDlgs.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/FilePreviewPanel.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/ShapeProperties.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/DocDisp.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/NavigationCommands.h"
#include "shell/ShellManagers.h"
#include "shell/StatusBar.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/StatusBarWidget.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/gui/MainMenuCommand.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/Bitmap.h"
#include "ui/MenuResource.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <set>
#include <span>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vel {
namespace {

using namespace vel::test;

// The dialog, once shown, takes the file as if typed into its name box, and OK is pressed.
void PickFile(TOpenDialog& dialog, const std::string& file) {
    dialog.OnShow = [file](TOpenDialog* shown) {
        QFileDialog* box = shown->Dialog();
        ASSERT_NE(box, nullptr);
        box->setDirectory(QString::fromStdString(std::filesystem::path(file).parent_path()));
        box->selectFile(QString::fromStdString(std::filesystem::path(file).filename()));
        QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
    };
}

std::string FirstParagraph(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(0);
    std::string text = doc.GetSpanTextAnsi({{0, 0}, par ? par->CharCount() : 0});
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
        text.pop_back();
    return text;
}

// Every item text of the menu bar's menus, sub-menus included.
void CollectItemTexts(const QWidget& menu, std::vector<std::string>& out) {
    for (QAction* action : menu.actions()) {
        out.push_back(action->text().toStdString());
        if (QMenu* sub = action->menu()) CollectItemTexts(*sub, out);
    }
}

// The whole program in this process: a scratch home for its settings, its own instance
// folder, managers of later work as slots that log their calls, a silent sound device and a
// message box that answers by itself.
class ProgramMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Instances = Home.Root + "instances/";
        mkdir(Instances.c_str(), 0700);
        SetInstanceFolder(Instances);
        SetMessageBoxService(&Box);
        // Start-up installs these; a test that passes without them would not show it.
        RegisterHyphenationLookup(nullptr);
        SetLoadRtfFromMemory(nullptr);
        TShellManagers& m = ShellManagers();
        auto slot = [this](const std::string& name) { return [this, name] { Log(name); }; };
        m.ClipboardManager = {slot("clipboard manager"), slot("free clipboard manager")};
        m.InlinePreviewCache = {slot("preview cache"), slot("free preview cache")};
        m.AutocorrectManager = {slot("autocorrect manager"), slot("free autocorrect manager")};
        m.FinishUpdateAtStartup = slot("finish update");
        m.LoadHotKeys = [this](const THotKeySettings& keys) {
            Log("hot keys");
            EXPECT_EQ(keys.Overrides, std::string(4, '\0'));
        };
        m.ToolbarManager = {[this] {
                                Log("toolbar manager");
                                // The shared managers, with the style manager, come before.
                                EXPECT_NE(StyleManager(), nullptr);
                                EXPECT_EQ(GetMainForm(), nullptr);
                            },
                            slot("free toolbar manager")};
        m.FindReplaceForm = {[this] {
                                 Log("find window");
                                 EXPECT_EQ(GetDocDispatcher(), nullptr);
                             },
                             slot("free find window")};
        m.SetToolbarMetrics = [this] {
            Log("toolbar metrics");
            EXPECT_NE(GetDocDispatcher(), nullptr);
        };
        // Registering is idempotent; activating the window registers them again.
        m.RegisterGlobalHotKeys = [this] {
            if (!HotKeysRegistered) Log("register hot keys");
            HotKeysRegistered = true;
        };
        m.UnregisterGlobalHotKeys = [this] {
            if (HotKeysRegistered) Log("unregister hot keys");
            HotKeysRegistered = false;
        };
        m.FreeToolWindows = slot("free tool windows");
        m.FreeSpellcheckManager = slot("free spellcheck manager");
        m.FreeFormatPalette = slot("free format palette");
        Setup.SoundDevice = [] { return std::make_unique<TRecordingSoundDevice>(); };
    }
    void TearDown() override {
        ShellManagers() = TShellManagers();
        SetInstanceFolder("");
        SetMessageBoxService(nullptr);
        MessageBoxesSuppressed = 0;
        Terminated = TerminatedBySignal = StartupFlag = false;
        ParseCommandLine({});
        // "-dss" and the other storage switches of a run stay with the process otherwise.
        OptionsHolder().Switches = TStorageSwitches();
        RegisterHyphenationLookup(nullptr);
        SetLoadRtfFromMemory(nullptr);
    }
    void Log(const std::string& what) { Calls.push_back(what); }

    int Run(const std::vector<std::string>& args) {
        InitializeUtils(ExecutableFile(), args);
        return RunProgram(*qApp, args, Setup);
    }

    std::string SettingsFile() const { return Home.Root + "home/.config/velmoran/registry.txt"; }
    // The settings file's text; empty when there is none (reading may make empty sections).
    std::string SettingsText() const {
        return std::filesystem::exists(SettingsFile()) ? ReadWholeFile(SettingsFile()) : "";
    }

    TScratchHome Home;
    std::string Instances;
    TRecordingMessageBox Box;
    TProgramSetup Setup;
    std::vector<std::string> Calls;
    bool HotKeysRegistered = false;
};

// Another instance in a process of its own (a forked child: an instance never hands files
// to its own socket), which takes files and reports each request it answered.
class TRunningInstance {
public:
    explicit TRunningInstance(const std::string& folder) {
        int ready[2], report[2];
        if (pipe(ready) != 0 || pipe(report) != 0 || pipe(stop_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            std::unique_ptr<TInstanceServer> server = TInstanceServer::Start(folder);
            char ok = server ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1 || !server) _exit(1);
            pollfd fds[2] = {{server->FileDescriptor(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN))
                server->Poll([&](const TInstanceRequest& r) {
                    std::string line = std::to_string(r.SubCommand) + ":" + r.Text + "\n";
                    if (write(report[1], line.data(), line.size()) < 0) _exit(2);
                    return r.SubCommand == icIsMinimised ? 0 : 1;
                });
            _exit(0);
        }
        close(ready[1]);
        close(report[1]);
        char ok = 0;
        Started = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
        report_ = report[0];
    }
    // Ends the instance; the requests it answered, one "sub-command:text" a line.
    std::string Stop() {
        if (pid_ <= 0) return {};
        if (write(stop_[1], "x", 1) != 1) ADD_FAILURE();
        std::string lines;
        char buffer[256];
        for (ssize_t n; (n = read(report_, buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<size_t>(n));
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return lines;
    }
    ~TRunningInstance() { Stop(); }
    bool Started = false;

private:
    pid_t pid_ = -1;
    int stop_[2] = {-1, -1};
    int report_ = -1;
};

TEST_F(ProgramMainTest, StartsInItsOrderShowsTheMenusAndWritesTheSettingsAtClose) {
    ShellManagers().QuickPersonalization = [this] { Log("personalization"); };
    Setup.BeforeMainLoop = [this](TMainForm& form) {
        Log("main loop");
        EXPECT_TRUE(form.isVisible());
        // The blank document of the first start shows maximised: the document area adds its
        // name to the caption.
        EXPECT_TRUE(form.windowTitle().startsWith("Velmoran Word Processor"));
        EXPECT_EQ(MainWindowBaseCaption, "Velmoran Word Processor");
        EXPECT_NE(FindMenuItemByCommand(*form.menuBar(), 180), nullptr);
        EXPECT_NE(form.InstanceServer(), nullptr);
        EXPECT_TRUE(StartupFlag); // until the first-run message is handled
        // The engine's services from the layers above it are in place.
        EXPECT_NE(HyphenationLookup(), nullptr);
        TDocObjFormatParams params;
        params.ParsePicProps("{\\sp{\\sn fHorizRule}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}");
        EXPECT_EQ(params.GetProperty(spFillColor), 255);
        EXPECT_NE(CreatePictureForExtension("png"), nullptr);
        EXPECT_TRUE(ShellManagers().Execute); // the command manager runs the commands
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };

    EXPECT_EQ(Run({}), 0);

    EXPECT_EQ(Calls,
              (std::vector<std::string>{
                  "clipboard manager", "preview cache", "autocorrect manager", "finish update",
                  "hot keys", "toolbar manager", "find window", "toolbar metrics",
                  "register hot keys", "main loop",
                  // the first run asks whether to personalise, answered Yes
                  "personalization", "unregister hot keys", "free find window", "free tool windows",
                  "free preview cache", "free clipboard manager", "free toolbar manager",
                  "free autocorrect manager", "free spellcheck manager", "free format palette"}));
    EXPECT_FALSE(StartupFlag);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(GetDocDispatcher(), nullptr);
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked[0].Text.rfind("Thanks for installing", 0), 0u);
    const std::string settings = ReadWholeFile(SettingsFile());
    EXPECT_NE(settings.find("\"RunCount\"=dword:00000001"), std::string::npos);
}

TEST_F(ProgramMainTest, WithoutAPrivateTemporaryFolderTheUserIsToldAndTheProgramRuns) {
    setenv("TMPDIR", (Home.Root + "missing").c_str(), 1);
    ASSERT_EQ(GetTempFolder(), "");
    bool shown = false;
    Setup.BeforeMainLoop = [&shown](TMainForm& form) {
        shown = form.isVisible();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };

    EXPECT_EQ(Run({}), 0);

    EXPECT_TRUE(shown);
    // Told before the window shows, ahead of the first-run question.
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked[0].Text, TempFolderFailureMessage);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

TEST_F(ProgramMainTest, OnAWideScreenTheStatusBarShowsLineColumnAndWords) {
    // The default sections grow with the screen: line and column, insert mode and words from
    // 1200 pixels, writing time and speed from 1400.
    for (const int width : {1024, 1280, 1600}) {
        SCOPED_TRACE(width);
        Setup.Screen = [width] { return QRect(0, 0, width, 900); };
        std::array<std::string, STATUS_SECTION_COUNT> texts;
        Setup.BeforeMainLoop = [&texts](TMainForm& form) {
            StartupFlag = false; // as once the first-run question is answered
            form.UpdateUI();
            texts = form.StatusBarWidget()->Model().Texts;
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        // Without saving, so that each start takes the defaults of its screen.
        EXPECT_EQ(Run({"-dss"}), 0);
        EXPECT_FALSE(texts[ssPage].empty());
        EXPECT_EQ(texts[ssLine].empty(), width < 1200);
        EXPECT_EQ(texts[ssInsertMode].empty(), width < 1200);
        EXPECT_EQ(texts[ssWords].empty(), width < 1200);
        EXPECT_EQ(texts[ssWritingTime].empty(), width < 1400);
        EXPECT_TRUE(texts[ssCharsWithSpaces].empty());
    }
}

TEST_F(ProgramMainTest, ShutDownClosesAtTheFirstRunAskingNothingAndRunsEveryShutdownStep) {
    const std::vector<std::string> shutdown = {
        "unregister hot keys",      "free find window",        "free tool windows",
        "free preview cache",       "free clipboard manager",  "free toolbar manager",
        "free autocorrect manager", "free spellcheck manager", "free format palette"};
    // With DontSaveSettings too, every step still runs and the options store writes nothing.
    for (bool dontSave : {true, false}) {
        SCOPED_TRACE(dontSave);
        std::filesystem::remove(SettingsFile());
        Calls.clear();
        // ShutDown takes the argument after it as its value: it comes last.
        std::vector<std::string> args = {"-sd"};
        if (dontSave) args.insert(args.begin(), "-dss");

        EXPECT_EQ(Run(args), 0);

        EXPECT_TRUE(Box.Asked.empty());
        EXPECT_FALSE(StartupFlag);
        EXPECT_EQ(GetMainForm(), nullptr);
        ASSERT_GE(Calls.size(), shutdown.size());
        EXPECT_EQ(
            std::vector<std::string>(Calls.end() - static_cast<long>(shutdown.size()), Calls.end()),
            shutdown);
        const std::string settings = SettingsText();
        EXPECT_EQ(settings.find("RunCount") == std::string::npos, dontSave);
    }
}

TEST_F(ProgramMainTest, AnExceptionInStartUpIsShownAndSkipsTheRestButNotTheExitWork) {
    ShellManagers().ToolbarManager.Create = [] { throw std::runtime_error("no toolbars"); };

    EXPECT_EQ(Run({}), 0);

    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text, "Exception:\rno toolbars");
    EXPECT_EQ(Calls.back(), "hot keys"); // nothing after the failure, nothing freed
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(GetDocDispatcher(), nullptr);
    const std::string settings = SettingsText();
    EXPECT_EQ(settings.find("RunCount"), std::string::npos);
}

TEST_F(ProgramMainTest, ASecondStartHandsItsFilesOverAndEndsWithoutAWindowOrSaving) {
    const std::string file = Home.Root + "Letter.rtf";
    TRunningInstance running(Instances);
    ASSERT_TRUE(running.Started);
    EXPECT_EQ(Run({file}), 0);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(running.Stop(), "1:\n4:\n0:\n2:" + file + "\n");
    EXPECT_EQ(Calls, (std::vector<std::string>{"clipboard manager", "preview cache",
                                               "autocorrect manager", "finish update"}));
    // The options were not saved.
    const std::string settings = SettingsText();
    EXPECT_EQ(settings.find("RunCount"), std::string::npos);
}

TEST_F(ProgramMainTest, TerminationSignalWritesSafeCopiesAndEndsCleanly) {
    // Every open document is offered a safe copy: the two added here and the blank document
    // that start-up opens.
    std::vector<const TDoc*> copied, added;
    ShellManagers().WriteSafeCopy = [&](TDoc& doc) { return copied.push_back(&doc), true; };
    Setup.BeforeMainLoop = [&](TMainForm&) {
        for (int i = 0; i < 2; ++i) {
            auto doc = std::make_unique<TDoc>();
            added.push_back(doc.get());
            GetDocDispatcher()->AddDocument(std::move(doc));
        }
        raise(SIGTERM);
    };

    EXPECT_EQ(Run({}), 0);

    for (const TDoc* doc : added)
        EXPECT_NE(std::find(copied.begin(), copied.end(), doc), copied.end());
    EXPECT_TRUE(TerminatedBySignal);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(Calls.back(), "free format palette");
}

// What a new user does first, through the menus of the whole program: File > New, typing,
// File > Save As through the real file dialog (scripted to pick a name), File > Close, File >
// Open of that file, and the recent-documents menu lists it.
TEST_F(ProgramMainTest, NewTypeSaveAsCloseOpenAndTheRecentDocumentsMenu) {
    const std::string folder = Home.Root + "letters/";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "minutes.rtf";
    bool done = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        const int32_t before = dispatcher.DocumentCount();
        ASSERT_TRUE(RunMenuCommand(form, 100)) << "File > New";
        ASSERT_EQ(dispatcher.DocumentCount(), before + 1);
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TMemory typed;
        typed.AppendString("Minutes of the meeting");
        ASSERT_EQ(doc->Perform(otTypeText, {&typed}), TPerformResult::Done);

        PickFile(form.SaveAsDlg, file);
        ASSERT_TRUE(RunMenuCommand(form, 200)) << "File > Save As";
        form.SaveAsDlg.OnShow = nullptr;
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(doc->FileName, file);

        ASSERT_TRUE(RunMenuCommand(form, 140)) << "File > Close";
        EXPECT_EQ(dispatcher.FindDocument(file, true), nullptr);

        EXPECT_EQ(Options().RecentLists[fhSaveAsFolders].Items.front(), folder)
            << "the save dialogs' folder history";
        PickFile(form.OpenDocDlg, file);
        bool extended = false;
        const auto pick = form.OpenDocDlg.OnShow;
        form.OpenDocDlg.OnShow = [&, pick](TOpenDialog* shown) {
            auto* dialog = static_cast<TExOpenDialog*>(shown);
            extended = dynamic_cast<TFilePreviewPanel*>(dialog->PreviewPanel()) &&
                       dialog->FoldersBox()->itemText(dialog->FoldersBox()->count() - 1) ==
                           "Edit History List...";
            pick(shown);
        };
        ASSERT_TRUE(RunMenuCommand(form, 120)) << "File > Open";
        form.OpenDocDlg.OnShow = nullptr;
        EXPECT_TRUE(extended) << "the open dialog has the preview and the Folders box";
        const TDoc* opened = dispatcher.FindDocument(file, true);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(FirstParagraph(*opened), "Minutes of the meeting");

        form.UpdateUI();
        std::vector<std::string> items;
        CollectItemTexts(*form.menuBar(), items);
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const std::string& text) {
            return text.find("minutes.rtf") != std::string::npos;
        })) << "the recent documents list the file";
        done = true;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(done);
}

// A file named on the command line is opened as File > Open opens it: it heads the recent
// documents, and File's menu lists it at once.
TEST_F(ProgramMainTest, AFileNamedOnTheCommandLineHeadsTheRecentDocumentsMenu) {
    const std::string file = Home.Root + "agenda.txt";
    WriteFileAtomic(file, "Agenda\r\n");
    bool done = false;
    // Its assertions end this alone; the program closes all the same.
    auto check = [&](TMainForm& form) {
        ASSERT_NE(GetActiveDocument(), nullptr);
        EXPECT_EQ(GetActiveDocument()->FileName, file);
        const std::vector<std::string>& recent = Options().RecentLists[fhRecentDocs].Items;
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent.front(), file);
        form.UpdateUI();
        // The File menu alone: the Window menu names the open documents too.
        const QList<QAction*> menus = form.menuBar()->actions();
        ASSERT_FALSE(menus.isEmpty());
        ASSERT_NE(menus.front()->menu(), nullptr);
        std::vector<std::string> items;
        CollectItemTexts(*menus.front()->menu(), items);
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const std::string& text) {
            return text.find("agenda.txt") != std::string::npos;
        })) << "File's recent documents list the file";
        done = true;
    };
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        check(form);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_TRUE(done);
}

// Started with a file, the program's first keys go to that document: select all, then the
// character format hot keys change the text instead of telling that no document is open.
TEST_F(ProgramMainTest, TheFirstHotKeysAfterStartUpFormatTheOpenDocument) {
    const std::string file = Home.Root + "note.txt";
    WriteFileAtomic(file, "Hello world\r\n");
    InstallHotKeyManager(); // as the program's main does before it runs
    struct TCase {
        Qt::Key Key;
        int32_t Word, On;
    };
    const TCase cases[] = {
        {Qt::Key_B, cfBold, 1}, {Qt::Key_I, cfItalic, 1}, {Qt::Key_U, cfUnderline, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        Box.Asked.clear();
        std::vector<int32_t> seen;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            ASSERT_EQ(doc->FileName, file);
            auto* window = static_cast<TDocForm*>(doc->Window);
            ASSERT_NE(window, nullptr);
            auto press = [&](Qt::Key key) {
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : window->View();
                for (QEvent::Type type :
                     {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent event(type, key, Qt::ControlModifier);
                    QApplication::sendEvent(target, &event);
                }
            };
            press(Qt::Key_A);
            // twice: on, then off again
            for (int i = 0; i < 2; ++i) {
                press(c.Key);
                TCharFormat format;
                doc->GetCharFormatAt({0, 6, 0, 0}, format);
                seen.push_back(format[c.Word]);
            }
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };

        EXPECT_EQ(Run({"-dss", file}), 0);

        EXPECT_EQ(seen, (std::vector<int32_t>{c.On, 0}));
        for (const auto& asked : Box.Asked)
            EXPECT_EQ(asked.Text.find("currently unavailable"), std::string::npos) << asked.Text;
    }
}

// Typing goes on after a format key and after a key whose command cannot run: the refusal
// is a sentence in the status bar, never a box that would take the next keys. The status
// bar's zoom reaches the document as a zoom record and shows at once.
TEST_F(ProgramMainTest, FormatKeysAndRefusedKeysLeaveTypingToTheDocument) {
    const std::string file = Home.Root + "keys.txt";
    WriteFileAtomic(file, "Hello\r\n");
    InstallHotKeyManager();
    std::string text, status;
    int32_t bold = -1, zoom = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        auto* window = static_cast<TDocForm*>(doc->Window);
        ASSERT_NE(window, nullptr);
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& typed = {}) {
            QWidget* target =
                QApplication::focusWidget() ? QApplication::focusWidget() : window->View();
            for (QEvent::Type type :
                 {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers, type == QEvent::KeyPress ? typed : QString());
                QApplication::sendEvent(target, &event);
            }
        };
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_B, Qt::ControlModifier);
        press(Qt::Key_X, Qt::NoModifier, "x");
        press(Qt::Key_F3, Qt::ShiftModifier); // change case: nothing selected
        press(Qt::Key_Y, Qt::NoModifier, "y");
        text = FirstParagraph(*doc);
        TCharFormat format;
        doc->GetCharFormatAt({0, 6, 0, 0}, format); // at "x", typed after Ctrl+B
        bold = format[cfBold];
        status = form.StatusBarWidget()->Model().Message;
        form.StatusBarWidget()->Actions.ExecuteWithParam(206100, 150);
        zoom = doc->Zoom;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(text, "Helloxy");
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(status, "The \"Uppercase\" command is currently unavailable because nothing is "
                      "selected in the active document.");
    for (const auto& asked : Box.Asked)
        EXPECT_EQ(asked.Text.find("currently unavailable"), std::string::npos) << asked.Text;
    EXPECT_EQ(zoom, 150);
}

// Every command of every menu and of the command categories, with a document open: each has
// a handler or waits in the one table of waiting commands (never both), and none that is
// greyed out blames a missing document.
void CollectMenuCommands(const std::vector<TMenuEntry>& entries, std::vector<int32_t>& out) {
    for (const TMenuEntry& entry : entries) {
        // A sub-menu's head (Paste Options, Cell Alignment) only opens its items.
        if (entry.Command != 0 && !entry.IsSeparator() && entry.Children.empty())
            out.push_back(entry.Command);
        CollectMenuCommands(entry.Children, out);
    }
}

std::vector<int32_t> AllCommands() {
    std::vector<int32_t> ids;
    for (const TBuiltInResource& resource : BuiltInResources())
        if (std::string_view(resource.Type) == "_MENU")
            CollectMenuCommands(LoadMenuEntries(resource.Name), ids);
    for (int32_t i = 0; i < COMMAND_CATEGORY_COUNT; ++i)
        for (int32_t id : CommandCategory(i).Commands) {
            if (id == 0) break;
            ids.push_back(id);
        }
    for (int32_t id = FIRST_PARAM_COMMAND; id < 218000; ++id)
        if (IsParamCommand(id)) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Layout items, sub-menu heads and the placeholders of generated items are no commands.
    std::erase_if(ids, [](int32_t id) {
        return CommandBlockOf(id) == cbNone || IsMenuPlaceholder(id) || id == 810 || id == 811;
    });
    return ids;
}

TEST_F(ProgramMainTest, EveryMenuCommandRunsOrSaysTrulyWhyNot) {
    const std::string file = Home.Root + "walk.txt";
    WriteFileAtomic(file, "Hello world\r\n");
    std::vector<std::string> faults;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ASSERT_NE(GetActiveDocument(), nullptr);
        TCommandManager& manager = GetCommandManager();
        for (int32_t id : AllCommands()) {
            const std::string name =
                std::to_string(id) + " " + manager.GetHint(id, false, true, false);
            if (!manager.HasHandler(id)) faults.push_back(name + ": no handler");
            if (!manager.IsEnabled(id) && manager.UnavailableReason[0] == urNoDocument)
                faults.push_back(name + ": refused for a missing document");
        }
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// Separators that carry an id: they mark where generated items go (818, the AutoCorrect
// entries of the misspelling menu) and run nothing.
void CollectMenuPositions(const std::vector<TMenuEntry>& entries, std::set<int32_t>& out) {
    for (const TMenuEntry& entry : entries) {
        if (entry.IsSeparator() && entry.Command != 0) out.insert(entry.Command);
        CollectMenuPositions(entry.Children, out);
    }
}

// Every id a user can reach: the menus, the default hot keys, the toolbar glyphs and the
// command names.
std::set<int32_t> NamedCommandIds() {
    std::vector<int32_t> ids;
    for (const TBuiltInResource& resource : BuiltInResources())
        if (std::string_view(resource.Type) == "_MENU")
            CollectMenuCommands(LoadMenuEntries(resource.Name), ids);
    auto readLe32 = [](std::span<const uint8_t> data, size_t at) {
        return static_cast<int32_t>(
            static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
            static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
    };
    // The hot-key table: N key codes, then the N commands.
    const std::span<const uint8_t> keys = GetResourceData("HOTKEYTABLE", "RCDATA");
    EXPECT_FALSE(keys.empty());
    EXPECT_EQ(keys.size() % 8, 0u);
    for (size_t at = keys.size() / 2; at + 4 <= keys.size(); at += 4)
        ids.push_back(readLe32(keys, at));
    const std::span<const uint8_t> glyphs =
        GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS");
    EXPECT_FALSE(glyphs.empty());
    for (size_t at = 0; at + 4 <= glyphs.size(); at += 4)
        ids.push_back(readLe32(glyphs, at));
    std::vector<TIdString> names;
    LoadPackedStringTable(GetResourceData("COMMANDHINTS", "COMMANDHINTS"), names);
    EXPECT_FALSE(names.empty());
    for (const TIdString& name : names)
        ids.push_back(name.Id);
    return {ids.begin(), ids.end()};
}

// Each id a menu, key, toolbar button or command name reaches has a handler that runs it.
TEST_F(ProgramMainTest, NamedCommandsHaveHandlers) {
    const std::string file = Home.Root + "named.txt";
    WriteFileAtomic(file, "Hello world\r\n");
    std::vector<std::string> faults;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TCommandManager& manager = GetCommandManager();
        const std::set<int32_t> named = NamedCommandIds();
        std::set<int32_t> positions;
        for (const TBuiltInResource& resource : BuiltInResources())
            if (std::string_view(resource.Type) == "_MENU")
                CollectMenuPositions(LoadMenuEntries(resource.Name), positions);
        // The List Gallery's own buttons: named for their hints, run by its window.
        auto galleryButton = [](int32_t id) {
            return (id >= cmAddToListGallery && id <= cmRestoreListGallery) ||
                   id == cmAssociateStyleList || id == cmDissociateStyleList;
        };
        for (int32_t id : named) {
            if (id == 0 || CommandBlockOf(id) == cbNone || IsMenuPlaceholder(id) || id == 810 ||
                id == 811 || galleryButton(id) || positions.contains(id))
                continue;
            if (!manager.HasHandler(id))
                faults.push_back(std::to_string(id) + ": named, but no handler");
        }
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// Ctrl+Alt+F in the running program puts a footnote after the caret and the caret into its
// text, where typing goes on.
// Go To Footnote Reference from the note at the foot of the page brings the reference at the
// top back into view.
TEST_F(ProgramMainTest, CtrlAltFInsertsAFootnoteWithTheCaretInIt) {
    const std::string file = Home.Root + "notes.txt";
    std::string text = "Hello world\r\n";
    for (int i = 0; i < 40; ++i) // the page's foot, where the note goes, is a scroll away
        text += "Line " + std::to_string(i) + "\r\n";
    WriteFileAtomic(file, text);
    InstallHotKeyManager();
    int32_t footnotes = -1, caretStory = -1, backStory = -1;
    bool referenceShown = false;
    std::string noteText;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        auto* window = static_cast<TDocForm*>(doc->Window);
        ASSERT_NE(window, nullptr);
        doc->SetCaret(0, 5);
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : window->View();
        for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
            QApplication::sendEvent(target, &event);
        }
        footnotes = doc->StoryCounts[1];
        caretStory = doc->GetStoryOfParagraph(doc->Caret.Par);
        TMemory typed;
        typed.AppendString("Note");
        doc->Perform(otTypeText, {&typed});
        for (uint8_t c : doc->GetParagraph(doc->GetStoryFirstParagraph(1))->Companion.View())
            if (c >= 32) noteText += static_cast<char>(c);
        QApplication::processEvents();
        GetCommandManager().Execute(5075);
        QApplication::processEvents();
        backStory = doc->GetStoryOfParagraph(doc->Caret.Par);
        referenceShown = doc->IsCaretVisible();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(footnotes, 1);
    EXPECT_EQ(caretStory, 1);
    EXPECT_EQ(noteText, " Note");
    EXPECT_EQ(backStory, 0);
    EXPECT_TRUE(referenceShown);
}

// In the running program: Bullets puts the caret's paragraph into a list and takes it out
// again; an index is generated from a marked entry and updated from the Index menu; the index
// commands are greyed with their reason where there is no index.
TEST_F(ProgramMainTest, BulletsToggleAndTheIndexUpdatesFromItsMenu) {
    const std::string file = Home.Root + "lists.txt";
    WriteFileAtomic(file, "Apple\r\nPear\r\n\r\n");
    std::vector<int32_t> lists;
    std::string reason, index;
    bool updateEnabled = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TCommandManager& manager = GetCommandManager();
        doc->SetCaret(0, 1);
        doc->UpdateSelectionFormat();
        manager.Execute(9320);
        lists.push_back(doc->GetParagraph(0)->Format[paList]);
        doc->UpdateSelectionFormat();
        manager.Execute(9320);
        lists.push_back(doc->GetParagraph(0)->Format[paList]);

        if (!manager.IsEnabled(5331)) reason = manager.GetUnavailableReasonText();
        std::u16string entry = u"XE \"Apple\"";
        doc->Perform(otMarkIndexEntry, {&entry});
        doc->SetCaret(2, 0);
        std::u16string instruction = u"INDEX";
        doc->Perform(otIndexGenerate, {&instruction});
        doc->SetCaret(2, 1);
        doc->UpdateSelectionFormat();
        updateEnabled = manager.IsEnabled(5331);
        if (updateEnabled) manager.Execute(5331);
        for (uint8_t c : doc->GetParagraph(2)->Companion.View())
            if (c >= 32) index += static_cast<char>(c);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_NE(lists[0], 0) << "Bullets put the paragraph into a list";
    EXPECT_EQ(lists[1], 0) << "and took it out again";
    EXPECT_FALSE(reason.empty()) << "Update index is greyed with its reason";
    EXPECT_TRUE(updateEnabled);
    EXPECT_EQ(index, "Apple, 1");
}

// Three documents handed over by other starts, closed one after the other: each close leaves
// the next window active and maximised at its size, the active document is always the active
// window's, and the Window menu's list is due again after every change. Ctrl+F6 and Ctrl+Tab
// go round the windows.
TDoc* DocumentOfWindow(QMdiSubWindow* window) {
    auto* form = window ? dynamic_cast<TDocForm*>(window->widget()) : nullptr;
    return form ? form->FDoc : nullptr;
}

TEST_F(ProgramMainTest, HandedOverDocumentsCloseInTurnAndKeysGoRoundTheWindows) {
    std::vector<std::string> files;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        files.push_back(Home.Root + name);
        WriteFileAtomic(files.back(), std::string(name) + "\r\n");
    }
    InstallHotKeyManager();
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) { faults.push_back(what); };
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        TCommandManager& manager = GetCommandManager();
        QMdiArea& area = *form.DocumentArea;
        auto listDue = [&] { return (manager.StateFlags & sfRebuildWindowList) != 0; };
        auto checkActive = [&](const std::string& when) {
            QMdiSubWindow* active = area.activeSubWindow();
            if (!active) return fault(when + ": no active window");
            if (!GetActiveDocument()) return fault(when + ": no active document");
            if (DocumentOfWindow(active) != GetActiveDocument())
                fault(when + ": the active document is not the active window's");
            if (!active->isMaximized()) fault(when + ": the active window is not maximised");
            if (active->size() != area.viewport()->size())
                fault(when + ": the maximised window does not fill the area");
        };
        form.RefreshMenus();
        for (size_t i = 1; i < files.size(); ++i) {
            manager.StateFlags &= ~uint32_t{sfRebuildWindowList};
            if (!form.OpenFile(files[i])) fault("not opened: " + files[i]);
            if (!listDue()) fault("the window list is not due after a hand-over");
        }
        if (dispatcher.DocumentCount() != 3) fault("three documents are not open");
        checkActive("after the hand-overs");

        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            auto* window = static_cast<TDocForm*>(GetActiveDocument()->Window);
            QWidget* target =
                QApplication::focusWidget() ? QApplication::focusWidget() : window->View();
            for (QEvent::Type type :
                 {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers);
                QApplication::sendEvent(target, &event);
            }
            QKeyEvent control(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
            QApplication::sendEvent(target, &control);
        };
        std::vector<const TDoc*> visited{GetActiveDocument()};
        for (Qt::Key key : {Qt::Key_F6, Qt::Key_Tab}) {
            manager.StateFlags &= ~uint32_t{sfRebuildWindowList};
            press(key, Qt::ControlModifier);
            visited.push_back(GetActiveDocument());
            if (!listDue()) fault("the window list is not due after a window key");
            checkActive("after a window key");
        }
        std::sort(visited.begin(), visited.end());
        if (std::unique(visited.begin(), visited.end()) - visited.begin() != 3)
            fault("the window keys did not visit every window");

        for (int32_t left = 2; left >= 0; --left) {
            manager.StateFlags &= ~uint32_t{sfRebuildWindowList};
            TDoc* closing = GetActiveDocument();
            if (!RunMenuCommand(form, 140)) fault("File > Close did not run");
            if (dispatcher.DocumentCount() != left || dispatcher.HasDocument(closing))
                fault("the closed document is still listed");
            if (!listDue()) fault("the window list is not due after a close");
            if (left > 0) checkActive("after a close");
        }
        if (GetActiveDocument() != nullptr) fault("a document stays active with none open");
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", files[0]}), 0);
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// Print Preview shows itself at once: what the window shows right after the command is what
// it shows once a scroll down and back has painted everything again.
TEST_F(ProgramMainTest, PrintPreviewPaintsAtOnceAsAScrollWouldPaintIt) {
    const std::string file = Home.Root + "preview.txt";
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "Line " + std::to_string(i) + " of a document that runs over several pages.\r\n";
    WriteFileAtomic(file, text);
    QImage shown, repainted;
    int32_t zoomShown = 0, zoomRepainted = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        auto* window = static_cast<TDocForm*>(doc->Window);
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        OptionsHolder().PreviewZoom = 75;
        OptionsHolder().PreviewZoomKind = 0;
        ASSERT_TRUE(RunMenuCommand(form, 290)) << "File > Print Preview";
        QApplication::processEvents();
        // The caret blinks by the clock: both pictures show it where it stands, lit.
        window->UpdateCaret();
        QApplication::processEvents();
        shown = window->View()->grab().toImage();
        zoomShown = doc->Zoom;
        window->ScrollView(doc->ScrollPos[0], doc->ScrollPos[1] + 400);
        QApplication::processEvents();
        window->ScrollView(doc->ScrollPos[0], doc->ScrollPos[1] - 400);
        QApplication::processEvents();
        window->UpdateCaret();
        QApplication::processEvents();
        repainted = window->View()->grab().toImage();
        zoomRepainted = doc->Zoom;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(zoomShown, zoomRepainted);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == repainted) << "the preview changed when it was painted again";
}

// File > Print to a PDF file: the document records when it was printed, and pages shown
// without their white space go to the printer whole, the view coming back as it was.
TEST_F(ProgramMainTest, PrintingToAFileStampsTheDateAndPrintsWholePages) {
    const std::string file = Home.Root + "printed.txt";
    const std::string pdf = Home.Root + "printed.pdf";
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "Line " + std::to_string(i) + " of a document that runs over several pages.\r\n";
    WriteFileAtomic(file, text);
    const uint16_t hideWhiteSpace = 0x08;
    uint16_t flagsAfter = 0;
    double printedAt = 0;
    size_t pages = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        Options().View.ViewFlags |= hideWhiteSpace;
        WhileModal({[&] {
            auto* dialog = ModalWindow<TPrintForm>();
            ASSERT_NE(dialog, nullptr);
            dialog->ChooseFile = [&](std::string& chosen) {
                chosen = pdf;
                return true;
            };
            dialog->PrintToFileChkBx->setChecked(true);
            dialog->SetModalResult(mrOK);
            dialog->DlgButtonClick(dialog->DlgButtons->Buttons[bkOK]);
        }});
        ASSERT_TRUE(RunMenuCommand(form, 280)) << "File > Print";
        printedAt = doc->Props.LastPrinted;
        pages = doc->Pages.size();
        flagsAfter = Options().View.ViewFlags;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_NE(flagsAfter & hideWhiteSpace, 0) << "the view option came back";
    EXPECT_GT(printedAt, 40000.0) << "the last-printed date is set";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GE(pages, 2u);
}

// A document that ends with an envelope prints its pages, then asks about the envelope.
TEST_F(ProgramMainTest, PrintingAllPagesAsksAboutTheAttachedEnvelope) {
    const std::string file = Home.Root + "letter.rtf";
    const std::string pdf = Home.Root + "letter.pdf";
    WriteFileAtomic(file, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                          "{\\s5 Envelope Address;}}\\pard Dear Bob\\par\\sect\\sectd"
                          "\\pard\\s5 Bob\\par}");
    Box.Answers.push_back(mrNo);
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ASSERT_NE(GetActiveDocument(), nullptr);
        WhileModal({[&] {
            auto* dialog = ModalWindow<TPrintForm>();
            ASSERT_NE(dialog, nullptr);
            dialog->ChooseFile = [&](std::string& chosen) {
                chosen = pdf;
                return true;
            };
            dialog->PrintToFileChkBx->setChecked(true);
            dialog->SetModalResult(mrOK);
            dialog->DlgButtonClick(dialog->DlgButtons->Buttons[bkOK]);
        }});
        GetCommandManager().Execute(280);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    bool asked = false;
    for (const TMessageDlgInfo& question : Box.Asked)
        asked = asked || question.Text.find("envelope(s) attached") != std::string::npos;
    EXPECT_TRUE(asked);
}

// Browsing by page with Ctrl+PgDn brings the next page into view with the caret on it.
TEST_F(ProgramMainTest, BrowsingToTheNextPageScrollsToIt) {
    const std::string file = Home.Root + "browse.txt";
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "Line " + std::to_string(i) + " of a document that runs over several pages.\r\n";
    WriteFileAtomic(file, text);
    bool visible = false;
    int32_t page = 0, scrolled = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
        Options().Internal.NavObjType = boPage;
        GetCommandManager().Execute(4226);
        QApplication::processEvents();
        visible = doc->IsCaretVisible();
        page = doc->Caret.Page;
        scrolled = doc->ScrollPos[1];
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(page, 1);
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(visible);
}

// "Overused words" opens its window; browsing by repetition selects the next one and says
// nothing when there is none.
TEST_F(ProgramMainTest, OverusedWordsOpensItsWindowAndBrowsingFindsRepetitions) {
    const std::string file = Home.Root + "repeated.txt";
    WriteFileAtomic(file, "My cat saw a dog; the cat ran.\r\n");
    bool shown = false;
    int32_t ranges = 0, rangesAfter = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        GetCommandManager().Execute(890);
        shown = OverusedWordsForm() && OverusedWordsForm()->isVisible();
        if (OverusedWordsForm()) OverusedWordsForm()->CloseBtnClick();
        Options().Internal.NavObjType = boRepetition;
        doc->SetCaret(0, 0);
        GetCommandManager().Execute(4226);
        ranges = doc->HasSelection() ? doc->Selection->GetCount() : 0;
        GetCommandManager().Execute(4226);
        rangesAfter = doc->HasSelection() ? doc->Selection->GetCount() : 0;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ranges, 2) << "'cat' and 'cat'";
    EXPECT_EQ(rangesAfter, 2) << "nothing further: the selection stays";
    for (const auto& asked : Box.Asked)
        EXPECT_NE(asked.Text, "No word repetitions.");
}

// Default Language from its command: the dialog offers the document's language and changes
// it in one undo step; the Status Bar dialog shows and hides items while they are ticked.
TEST_F(ProgramMainTest, SettingsDialogsOfTheDocumentRunFromTheirCommands) {
    const std::string file = Home.Root + "language.txt";
    WriteFileAtomic(file, "Bonjour\r\n");
    int32_t chosen = 0, undone = -1;
    int32_t panelsTicked = 0, panelsAfterCancel = 0;
    int32_t panelsBefore = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        const int32_t before = doc->Settings.DefaultLanguage;
        auto language = [] { return ModalWindow<TDefLangForm>(); };
        WhileModal({[&] {
            if (!language()->DefLangChkBx->isChecked()) language()->DefLangChkBx->click();
            language()->LangCmbBx->setCurrentIndex(language()->LangCmbBx->findData(0x040C));
            language()->DlgButtons->Buttons[bkOK]->click();
        }});
        ASSERT_TRUE(RunMenuCommand(form, 12445)) << "Default Language";
        chosen = doc->Settings.DefaultLanguage;
        doc->Undo(true);
        undone = doc->Settings.DefaultLanguage == before ? 1 : 0;

        panelsBefore = Options().View.SBarPanels3;
        auto bar = [] { return ModalWindow<TCustomizeStatusBar>(); };
        WhileModal({[&] {
            QListWidgetItem* first = bar()->ChkLstBx->item(0);
            first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            panelsTicked = Options().View.SBarPanels3;
            bar()->DlgButtons->Buttons[bkCancel]->click();
        }});
        ASSERT_TRUE(RunMenuCommand(form, 644)) << "Status Bar";
        panelsAfterCancel = Options().View.SBarPanels3;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(chosen, 0x040C);
    EXPECT_EQ(undone, 1) << "one undo step gives the former language back";
    EXPECT_NE(panelsTicked, panelsBefore) << "a ticked item shows at once";
    EXPECT_EQ(panelsAfterCancel, panelsBefore) << "Cancel gives the items back";
}

// The Insert menu's dialogs on the real main window: a bookmark on the first word, a link to
// it and a page field; Ctrl+Z takes each back in turn.
TEST_F(ProgramMainTest, ABookmarkALinkToItAndAFieldFromTheInsertMenu) {
    const std::string file = Home.Root + "links.txt";
    WriteFileAtomic(file, "Intro text here\r\nSee \r\n");
    std::vector<std::u16string> bookmarks;
    std::u16string linkInstruction, pageInstruction;
    bool undone = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        const std::string before = FirstParagraph(*doc);
        doc->SetSelection(0, 0, 0, 5, 0);
        WhileModal({[] {
            auto* edit = ModalWindow<TStrEditForm>();
            if (!edit) return;
            EXPECT_EQ(edit->StrEdt->text(), "Intro");
            edit->DlgButtons->Buttons[bkOK]->click();
        }});
        EXPECT_TRUE(RunMenuCommand(form, 4531)) << "New bookmark";
        doc->SetCaret(1, 4);
        WhileModal({[] {
            auto* link = ModalWindow<THyperlinkForm>();
            if (!link) return;
            link->URLEdt->setText("#Intro");
            link->DlgButtons->Buttons[bkOK]->click();
        }});
        EXPECT_TRUE(RunMenuCommand(form, 4540)) << "Hyperlink";
        WhileModal({[] {
            auto* field = ModalWindow<TFieldForm>();
            if (!field) return;
            field->FieldLstBx->setCurrentRow(18);
            field->DlgButtons->Buttons[bkOK]->click();
        }});
        EXPECT_TRUE(RunMenuCommand(form, 3630)) << "Field";
        doc->FieldIndex.Dirty = true;
        doc->RebuildFieldIndex();
        for (const TBookmarkName& b : doc->FieldIndex.BookmarkNames)
            bookmarks.push_back(b.Name);
        for (const TField* f : doc->FieldIndex.Fields) {
            if (f->Kind == fkField && f->Type == ftHyperlink) linkInstruction = f->Instruction;
            if (f->Kind == fkField && f->Type == ftPage) pageInstruction = f->Instruction;
        }
        for (int i = 0; i < 3; ++i)
            GetCommandManager().Execute(3840);
        doc->FieldIndex.Dirty = true;
        doc->RebuildFieldIndex();
        undone = doc->FieldIndex.Fields.empty() && FirstParagraph(*doc) == before;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(bookmarks, std::vector<std::u16string>{u"Intro"});
    EXPECT_NE(linkInstruction.find(u"\\l \"Intro\""), std::u16string::npos)
        << WideToUtf8(linkInstruction);
    EXPECT_EQ(pageInstruction, u"PAGE \\* MERGEFORMAT");
    EXPECT_TRUE(undone);
}

// As a user: an RTF whose page numbers and table of contents another program left stale is
// opened, Shift+F9 brings the numbers in, an entry of the table is followed to its heading,
// and Alt+Left comes back to the entry.
TEST_F(ProgramMainTest, ShiftF9UpdatesTheTableAndAltLeftComesBackFromAnEntry) {
    const std::string file = Home.Root + "contents.rtf";
    auto entry = [](const std::string& name, const std::string& text) {
        return "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"" + name + "\"}{\\fldrslt " + text +
               "\\tab {\\field{\\*\\fldinst PAGEREF " + name + " \\\\h}{\\fldrslt 9}}}}\\par\n";
    };
    auto heading = [](const std::string& name, const std::string& text) {
        return "\\pard\\s1\\pagebb {\\*\\bkmkstart " + name + "}" + text + "{\\*\\bkmkend " + name +
               "}\\par\\pard Text.\\par\n";
    };
    WriteFileAtomic(file, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                          "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\n"
                          "{\\header\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}\n"
                          "{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt " +
                              entry("one", "First") + entry("two", "Second") + "}}\n" +
                              heading("one", "First") + heading("two", "Second") + "}");
    InstallHotKeyManager(); // as the program's main does before it runs
    std::string updated, followed;
    int32_t entryPar = -1, backPar = -2;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        auto* window = static_cast<TDocForm*>(doc->Window);
        ASSERT_NE(window, nullptr);
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QWidget* target =
                QApplication::focusWidget() ? QApplication::focusWidget() : window->View();
            for (QEvent::Type type :
                 {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers);
                QApplication::sendEvent(target, &event);
            }
        };
        auto text = [&](int32_t paragraph) {
            std::string out;
            if (const TPar* p = doc->GetParagraph(paragraph))
                for (uint8_t c : p->Companion.View())
                    out += c >= 32 ? static_cast<char>(c) : c == 9 ? '|' : '\0';
            out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
            return out;
        };
        QApplication::processEvents();
        press(Qt::Key_F9, Qt::ShiftModifier);
        updated = text(1);
        entryPar = 1;
        doc->ClearSelection(0);
        doc->SetCaret(entryPar, 2);
        GetCommandManager().Execute(4545);
        followed = text(doc->Caret.Par);
        press(Qt::Key_Left, Qt::AltModifier);
        backPar = doc->Caret.Par;
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", file}), 0);
    EXPECT_EQ(updated, "Second|3") << "the second heading stands on the third page";
    EXPECT_EQ(followed, "Second");
    EXPECT_EQ(backPar, entryPar);
}

} // namespace
} // namespace vel
