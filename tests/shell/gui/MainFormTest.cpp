#include "shell/gui/MainForm.h"

#include "core/PortableMode.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "platform/system/Files.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vel {
namespace {

using namespace vel::test;

// A dispatcher that records what it was asked to open.
class TRecordingDispatcher : public TDocDispatcher {
public:
    std::vector<std::string> Opened;
    std::vector<const TDoc*> Closed;
    bool OpenPath(const std::string& path) override {
        Opened.push_back(path);
        return true;
    }
    bool CloseDocument(TDoc* document, bool forced) override {
        Closed.push_back(document);
        return TDocDispatcher::CloseDocument(document, forced);
    }
};

// A document window that refuses to close while asked to.
class TRefusingWindow : public QWidget {
public:
    bool Refuse = true;

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!Refuse); }
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineUnitInit(0x0409);
        // As in the program: closing the main window ends the loop, not the last window.
        qApp->setQuitOnLastWindowClosed(false);
        SetMessageBoxService(&Box);
        SetDocDispatcher(std::make_unique<TRecordingDispatcher>());
        ShellManagers().Execute = [this](int32_t command) {
            Commands.push_back(command);
            return true;
        };
    }
    void TearDown() override {
        SetDocDispatcher(nullptr);
        ShellManagers() = TShellManagers();
        SetMessageBoxService(nullptr);
        Terminated = DriveRemovalClose = DriveGone = false;
    }
    TRecordingDispatcher& Dispatcher() {
        return static_cast<TRecordingDispatcher&>(*GetDocDispatcher());
    }

    TRecordingMessageBox Box;
    std::vector<int32_t> Commands;
};

// Sends requests from another thread, as a second start does, while this thread's loop lets
// the main window answer them.
std::vector<std::optional<int32_t>>
SendFromAnotherProcess(const std::string& socket,
                       const std::vector<std::pair<uint8_t, std::string>>& requests) {
    std::vector<std::optional<int32_t>> answers;
    QEventLoop loop;
    std::thread sender([&] {
        for (const auto& [command, text] : requests)
            answers.push_back(SendInstanceRequest(socket, command, text));
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    return answers;
}

std::string PrivateFolder(const TScratchHome& home) {
    std::string folder = home.Root + "instances/";
    mkdir(folder.c_str(), 0700);
    return folder;
}

TEST_F(MainFormTest, MenusComeFromTheResourcesWithTheirCommands) {
    TMainForm form;
    EXPECT_EQ(GetMainForm(), &form);
    form.BuildMenus();
    QStringList heads;
    for (QAction* head : form.menuBar()->actions())
        heads << head->text();
    EXPECT_EQ(heads.first(), "&File");
    EXPECT_EQ(heads.last(), "&Help");
    QAction* properties = FindMenuItemByCommand(*form.menuBar(), 240);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->text(), "P&roperties...");

    // No command has a handler yet: every command item shows disabled.
    QMenu* file = form.menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    EXPECT_FALSE(FindMenuItemByCommand(*file, 180)->isEnabled());

    // The named pop-ups, each made once from its resource.
    for (const char* name :
         {"TBAR",         "DOCBAR",      "STATBAR",  "STATBAR_SPLCHCK", "STATBAR_WRITINGDATA",
          "SELINSTANCES", "RULER",       "VERRULER", "HSCRLBAR",        "VSCRLBAR",
          "FIELD",        "HLINK",       "TOC",      "INDEX",           "FOOTNOTE",
          "ENDNOTE",      "FOOTENDNOTE", "HYPERBOX", "CBOARD",          "DOCMAP"}) {
        QMenu* menu = form.GetPopupMenu(name);
        EXPECT_FALSE(menu->actions().isEmpty()) << name;
        EXPECT_EQ(form.GetPopupMenu(name), menu) << name;
    }
    EXPECT_NE(FindMenuItemByCommand(*form.GetPopupMenu("TBAR"), 6100), nullptr);

    // A right click on the status bar opens its menu.
    form.show();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            form.StatusBar->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(form.StatusBar, &click);
    EXPECT_TRUE(form.GetPopupMenu("STATBAR")->isVisible());
    form.GetPopupMenu("STATBAR")->hide();
}

TEST_F(MainFormTest, CloseQueryAsksTheDocumentWindowsFirstThenTheManagers) {
    TMainForm form;
    form.show();
    auto* document = new TRefusingWindow;
    form.DocumentArea->addSubWindow(document)->show();
    bool clipboardAsked = false;
    ShellManagers().ClipboardCheckBeforeExit = [&] { return clipboardAsked = true, false; };

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(clipboardAsked);

    document->Refuse = false;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(clipboardAsked);
    EXPECT_FALSE(Terminated);

    ShellManagers().ClipboardCheckBeforeExit = [] { return true; };
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(Terminated);
    EXPECT_TRUE(form.Flags.CloseAccepted);
}

TEST_F(MainFormTest, SingleInstanceRequestsThroughTheSocketReachTheDispatcher) {
    TScratchHome home;
    TMainForm form;
    form.show();
    std::unique_ptr<TInstanceServer> server = TInstanceServer::Start(PrivateFolder(home));
    ASSERT_TRUE(server);
    const std::string socket = server->SocketPath();
    form.SetInstanceServer(std::move(server));
    for (int i = 0; i < InstanceDocumentLimit - 1; ++i)
        Dispatcher().AddDocument(std::make_unique<TDoc>());

    auto answers = SendFromAnotherProcess(socket, {{icTakeFiles, ""},
                                                   {icIsMinimised, ""},
                                                   {icComeForward, ""},
                                                   {icOpenFile, "/home/u/Letter.rtf"},
                                                   {icPrintFile, "/home/u/Bill.rtf"},
                                                   {icOpenFile, "relative.rtf"},
                                                   {icNoSettings, ""},
                                                   {7, "/home/u/x.rtf"}});
    ASSERT_EQ(answers.size(), 8u);
    EXPECT_EQ(answers[0], 1); // 99 documents open: one more is welcome
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[3], 1);
    EXPECT_EQ(answers[4], 1);
    EXPECT_EQ(answers[5], 0); // only a full path names the sender's file
    EXPECT_EQ(answers[6], 0);
    EXPECT_EQ(answers[7], 0);
    EXPECT_EQ(Dispatcher().Opened,
              (std::vector<std::string>{"/home/u/Letter.rtf", "/home/u/Bill.rtf"}));
    EXPECT_EQ(Commands, (std::vector<int32_t>{InstancePrintCommand, InstanceCloseCommand}));

    Dispatcher().AddDocument(std::make_unique<TDoc>());
    EXPECT_EQ(SendFromAnotherProcess(socket, {{icTakeFiles, ""}})[0], 0); // 100 open

    // A closing window takes nothing.
    form.Flags.CloseInProgress = true;
    EXPECT_EQ(SendFromAnotherProcess(socket, {{icOpenFile, "/home/u/Late.rtf"}})[0], 0);
    EXPECT_EQ(Dispatcher().Opened.size(), 2u);
}

TEST_F(MainFormTest, ARequestFromAnotherUserIsRefusedUnanswered) {
    TScratchHome home;
    TMainForm form;
    std::unique_ptr<TInstanceServer> server = TInstanceServer::Start(PrivateFolder(home));
    ASSERT_TRUE(server);
    server->SetPeerUidReader([](int, uid_t& uid) {
        uid = getuid() + 1;
        return true;
    });
    const std::string socket = server->SocketPath();
    form.SetInstanceServer(std::move(server));

    auto answers = SendFromAnotherProcess(
        socket, {{icOpenFile, "/home/other/evil.rtf"}, {icPrintFile, "/home/other/evil.rtf"}});
    EXPECT_FALSE(answers[0].has_value());
    EXPECT_FALSE(answers[1].has_value());
    EXPECT_TRUE(Dispatcher().Opened.empty());
    EXPECT_TRUE(Commands.empty());
}

TEST_F(MainFormTest, TheProgramsDriveGoingClosesTheWindowWithoutAQuestion) {
    TScratchHome home;
    TDriveProbe probe;
    probe.MountsFile = home.Root + "mounts";
    probe.SysRoot = home.Root + "sys";
    const std::string folder = ProgramFolder().substr(0, ProgramFolder().size() - 1);
    WriteFileAtomic(probe.MountsFile,
                    "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + folder + " vfat rw 0 0\n");
    bool asked = false;
    ShellManagers().ClipboardCheckBeforeExit = [&] { return asked = true, false; };

    TMainForm form;
    form.show();
    form.WatchProgramDrive(probe);
    form.ProgramDriveChanged();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(DriveGone);

    WriteFileAtomic(probe.MountsFile, "/dev/sda1 / ext4 rw 0 0\n");
    form.ProgramDriveChanged();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(DriveGone);
    EXPECT_TRUE(DriveRemovalClose);
    EXPECT_FALSE(asked);
}

TEST_F(MainFormTest, TheEndOfTheSessionMayBeRefusedElseSavesTheOptionsAndClosesTheLastFirst) {
    TScratchHome home;
    OptionsHolder().SetStorage(nullptr);
    const std::string settings = home.Root + "home/.config/velmoran/registry.txt";
    TMainForm form;
    form.show();
    auto* window = new TRefusingWindow;
    form.DocumentArea->addSubWindow(window)->show();
    const TDoc* first = Dispatcher().AddDocument(std::make_unique<TDoc>());
    const TDoc* second = Dispatcher().AddDocument(std::make_unique<TDoc>());

    EXPECT_FALSE(form.EndSession());
    EXPECT_EQ(Dispatcher().DocumentCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(settings));

    window->Refuse = false;
    EXPECT_TRUE(form.EndSession());
    EXPECT_EQ(Dispatcher().Closed, (std::vector<const TDoc*>{second, first}));
    EXPECT_EQ(Dispatcher().DocumentCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(settings));
    OptionsHolder().SetStorage(nullptr);
}

// Records the keys it is sent.
class TKeyWidget : public QWidget {
public:
    std::vector<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { Keys.push_back(event->key()); }
};

TEST_F(MainFormTest, HotKeysRunTheirCommandsAndEscWaitsWhileACommandRuns) {
    TMainForm form;
    form.show();
    auto* focus = new TKeyWidget;
    form.DocumentArea->addSubWindow(focus)->show();
    focus->setFocus();
    bool running = false;
    ShellManagers().CancellableCommandRunning = [&] { return running; };

    form.HotKey(845);
    EXPECT_EQ(Commands, std::vector<int32_t>{845});
    // Esc with nothing running reaches the window with the focus as a key.
    form.HotKey(50);
    EXPECT_EQ(focus->Keys, std::vector<int>{Qt::Key_Escape});
    // While a cancellable command runs it goes nowhere else.
    running = true;
    form.HotKey(50);
    EXPECT_EQ(focus->Keys.size(), 1u);
    EXPECT_EQ(Commands.size(), 1u);
}

TEST_F(MainFormTest, FormsArePlacedAtTheBottomOfTheMainWindow) {
    TMainForm form;
    form.setGeometry(100, 100, 800, 600);
    form.show();
    QWidget tool;
    tool.resize(200, 100);
    form.PlaceFormAtBottom(tool, false);
    tool.show(); // with the frame it gets once shown
    QApplication::processEvents();
    const QRect frame = form.frameGeometry();
    EXPECT_EQ(tool.frameGeometry().center().x(), frame.center().x());
    EXPECT_EQ(tool.frameGeometry().bottom(), frame.bottom());
}

// A form placed at the bottom of a main window that reaches below the screen opens inside
// the screen, at the size its layout gives it once shown.
TEST_F(MainFormTest, FormsOpenInsideTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TMainForm form;
    form.setGeometry(screen.left() + 20, screen.bottom() - 150, 600, 500);
    form.show();
    QWidget tool;
    auto* layout = new QVBoxLayout(&tool);
    auto* content = new QWidget(&tool);
    content->setMinimumSize(300, 250);
    layout->addWidget(content);
    form.PlaceFormAtBottom(tool, true);
    tool.show();
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(tool.frameGeometry()))
        << tool.frameGeometry().y() << "+" << tool.frameGeometry().height();
}

// The number of each running timer of the main window, in order.
std::vector<int32_t> TimerNumbers(const TMainForm& form) {
    std::vector<int32_t> numbers;
    for (const auto& [id, number] : form.RunningTimers())
        numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Timers that find nothing to do rest, so that an idle program uses no processor time; a key
// pressed or an interface update (a document changed) starts them again.
TEST_F(MainFormTest, IdleTimersRestUntilTheUserActs) {
    StartupFlag = false;
    TMainForm form;
    const std::vector<int32_t> all = TimerNumbers(form);
    ASSERT_EQ(all, (std::vector<int32_t>{1, 2, 9, 10, 12, 14, 100}));
    const auto tickAll = [&form] {
        const std::map<int, int32_t> running = form.RunningTimers();
        for (const auto& [id, number] : running) {
            QTimerEvent tick(id);
            QApplication::sendEvent(&form, &tick);
        }
    };
    tickAll();
    EXPECT_EQ(TimerNumbers(form), (std::vector<int32_t>{2, 100})) << "no document, no work";
    // Linked pictures that a load left to arrive wake their timer alone.
    form.WakeTimer(14);
    EXPECT_EQ(TimerNumbers(form), (std::vector<int32_t>{2, 14, 100}));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&form, &press);
    EXPECT_EQ(TimerNumbers(form), all);
    tickAll();
    form.RequestUIUpdate();
    EXPECT_EQ(TimerNumbers(form), all);
}

// The first start asks for a maximised window. Where nothing maximises it (no window
// manager: the window stays at the normal size it was given), it covers the screen itself;
// the normal size stays for a window manager to restore.
TEST_F(MainFormTest, AMaximisedStartThatNothingMaximisedCoversTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect normal(screen.width() / 6, screen.height() / 6, 4 * screen.width() / 6,
                       4 * screen.height() / 6);
    TMainForm form;
    // Asked to be maximised at its normal size, as the window stands when no window manager
    // acted on the request.
    form.setGeometry(normal);
    form.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(form.isMaximized());
    ASSERT_LT(form.frameGeometry().width(), screen.width() * 9 / 10);
    form.CoverScreenIfNotMaximised();
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(form.frameGeometry()));
    EXPECT_GE(form.frameGeometry().width(), screen.width() * 9 / 10);
    EXPECT_GE(form.frameGeometry().height(), screen.height() * 9 / 10);
}

} // namespace
} // namespace vel
