// The install dialog on a made-up machine (a mount table and a sysfs tree that call a
// scratch folder a USB stick): its pages, the drive watch, the copy with its questions, the
// portable copy starting from the stick, and a copy on the PC that its uninstall mode removes.

#include "shell/gui/InstallToForm.h"

#include "core/Associations.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/Uninstall.h"
#include "shell/gui/MainForm.h"
#include "tests/dialogs/gui/ModalAnswers.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QApplication>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Fixture for the install dialog. SetUp builds the scratch machine and points Probe at it. A test
// then places the running copy with PlaceProgram, sets the mount table with PlugStick, and drives
// the form either directly or through answers queued for its modal loop. Results are read from the
// files under Home.Root, the questions collected in Box.Asked and the folder recorded in Opened.
class InstallToFormTest : public test::TInProcessProgramTest {
protected:
    void SetUp() override {
        // Saved before any test changes the options, because they are global and TearDown has to
        // put them back.
        savedOptions_ = Options();
        RefreshDesktopDatabases = false;
        PrepareProgram("letter.txt", "Hello\r\n");
        Usb = Home.Root + "usb";
        fs::create_directories(Usb);
        // The device name has to match the one PlugStick writes. No such entry is made for sda1,
        // the root disk.
        test::Touch(Home.Root + "sys/class/block/sdz1/removable", "1\n");
        Probe.SysRoot = Home.Root + "sys";
        Probe.MountsFile = Home.Root + "mounts";
        PlugStick(false);
    }
    void TearDown() override {
        // Released first, so its destructor runs before the options and the base fixture are put
        // back, the reverse of the order in which they were set up.
        placed_.reset();
        Options() = savedOptions_;
        RefreshDesktopDatabases = true;
        TInProcessProgramTest::TearDown();
    }
    // Rewrites the whole mount table. The Usb folder itself stays on disk, so only the mount line
    // decides whether the stick counts as plugged in, and an open form notices at its next
    // DriveTimerTick. The options land in the fourth field, for example "rw,nosuid,noexec".
    void PlugStick(bool in, const std::string& options = "rw") {
        test::Touch(Probe.MountsFile,
                    "/dev/sda1 / ext4 rw 0 0\n" +
                        (in ? "/dev/sdz1 " + Usb + " vfat " + options + " 0 0\n" : std::string()));
    }
    // The running copy: its program file and data file in `folder`.
    void PlaceProgram(const std::string& folder, bool portable) {
        // The folder must end with a slash, because the file names are appended to it directly.
        placed_ = std::make_unique<test::TPlacedProgram>(folder);
        test::Touch(folder + "velmoran", "program");
        chmod((folder + "velmoran").c_str(), 0755);
        test::Touch(folder + "Hyphenation.dat", "patterns");
        // The mode also decides the direction of the dialog: a portable copy offers "Install to
        // PC", any other "Install to Removable Drive".
        SetPortableMode(portable);
    }
    // Runs the dialog modally: Next, then Install on the destination it offers.
    int32_t InstallThroughTheDialog() {
        // The answer is queued before ShowModal, which does not return until the dialog closes;
        // the lambda runs while the dialog is up.
        test::TModalAnswers answers;
        answers.Then<TInstallToForm>([](TInstallToForm& form) {
            form.NextBtnClick();
            form.InstallBtn()->click();
        });
        TInstallToForm form(Probe);
        // Replaces the form's way of opening a folder with one that only records the path, so a
        // test can also check that nothing was opened.
        form.OpenFolder = [this](const std::string& folder) { Opened = folder; };
        const int32_t result = form.ShowModal();
        // Fails if the queued answer was not used, so a dialog that never came up cannot pass
        // unnoticed.
        EXPECT_TRUE(answers.Done());
        return result;
    }
    std::string AskedTexts() const {
        std::string texts;
        for (const TMessageDlgInfo& info : Box.Asked)
            texts += info.Text + "\n";
        return texts;
    }
    // Looks at the entry itself without following a link, so a dangling symbolic link left behind
    // still counts as existing.
    static bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

    TDriveProbe Probe;
    // Usb has no trailing slash, unlike the folders given to PlaceProgram.
    std::string Usb, Opened;

private:
    TOptions savedOptions_;
    std::unique_ptr<test::TPlacedProgram> placed_;
};

TEST_F(InstallToFormTest, PagesLeadFromTheIntroductionToAConnectPromptAndToAPluggedInStick) {
    PlaceProgram(Home.Root + "opt/Velmoran/", false);
    // Gives the folder list exactly one entry at the stick's root, which the count further down
    // relies on.
    fs::create_directories(Usb + "/Docs");
    TInstallToForm form(Probe);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Install to Removable Drive");
    EXPECT_TRUE(form.IntroLbl->isVisible());
    EXPECT_TRUE(form.NextBtn->isVisible());
    EXPECT_TRUE(form.NextBtn->isDefault());
    EXPECT_FALSE(form.InstallBtn()->isVisible());

    form.NextBtnClick();
    EXPECT_FALSE(form.IntroLbl->isVisible());
    EXPECT_FALSE(form.NextBtn->isVisible());
    EXPECT_TRUE(form.InstallBtn()->isVisible());
    EXPECT_TRUE(form.InstallBtn()->isDefault());
    EXPECT_TRUE(form.DestLbl->text().contains("Please connect a removable drive"));
    EXPECT_FALSE(form.InstallBtn()->isEnabled());
    EXPECT_FALSE(form.DestDirCmbBx->isVisible());
    EXPECT_TRUE(form.DriveTimerActive());

    // The stick comes: the next look of the drive watch selects it.
    PlugStick(true);
    // The tick is called by hand, so the test does not wait for the timer.
    form.DriveTimerTick();
    EXPECT_EQ(form.DestDirCmbBx->currentText().toStdString(), Usb);
    EXPECT_EQ(form.DestDirEdt->text().toStdString(), Usb + "/Velmoran");
    EXPECT_TRUE(form.InstallBtn()->isEnabled());
    EXPECT_TRUE(form.PSLbl->isVisible());
    ASSERT_EQ(form.DestDirLstBx->count(), 1); // the stick's root: no ".."
    // Into a folder and back by the folder list.
    emit form.DestDirLstBx->itemActivated(form.DestDirLstBx->item(0));
    QCoreApplication::processEvents();
    // A folder picked in the list is taken as it is; "/Velmoran" is proposed only at the stick's
    // root, as the way back shows.
    EXPECT_EQ(form.DestDirEdt->text().toStdString(), Usb + "/Docs");
    ASSERT_GE(form.DestDirLstBx->count(), 1);
    EXPECT_EQ(form.DestDirLstBx->item(0)->text(), "..");
    emit form.DestDirLstBx->itemActivated(form.DestDirLstBx->item(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.DestDirEdt->text().toStdString(), Usb + "/Velmoran");

    PlugStick(false);
    form.DriveTimerTick();
    EXPECT_TRUE(form.DestLbl->text().contains("Please connect a removable drive"));
    EXPECT_FALSE(form.InstallBtn()->isEnabled());
    // Closing before the copying asks nothing.
    form.close();
    EXPECT_TRUE(Box.Asked.empty()) << AskedTexts();
}

TEST_F(InstallToFormTest, APortableCopyOnTheStickStartsFromItWithTheUsersSettingsAndFiles) {
    PlaceProgram(Home.Root + "opt/Velmoran/", false);
    PlugStick(true);
    // Set before the installation, so the name has to travel through the stick's Velmoran.ini to
    // reach the copy started below.
    Options().General.UsrName = "Portable Tester";
    const std::string data = GetDataFolder(4);
    test::Touch(data + "Letters/a.txt", "letter");
    // An empty folder would get lost if folders were made only for the files in them.
    fs::create_directories(data + "Empty");
    const std::string registry = Home.Root + "home/.config/velmoran/registry.txt";
    // Remembered rather than assumed, so the last check holds whether or not the file was already
    // there.
    const bool registryBefore = Exists(registry);

    EXPECT_EQ(InstallThroughTheDialog(), mrOK) << AskedTexts();

    const std::string copy = Usb + "/Velmoran/";
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked.back().Text,
              "A portable copy of your Velmoran has been successfully installed to drive \"" + Usb +
                  "\".\r\rTo launch it, run the following executable file:\r\r" + copy +
                  "velmoran");
    EXPECT_EQ(Opened, copy);
    EXPECT_EQ(ReadWholeFile(copy + "velmoran"), "program");
    EXPECT_EQ(ReadWholeFile(copy + "Letters/a.txt"), "letter");
    EXPECT_TRUE(fs::is_directory(copy + "Empty"));
    ASSERT_TRUE(fs::is_regular_file(copy + "Velmoran.ini"));

    // The copy starts from the stick, shuts down at once, and has kept to the stick.
    Box.Asked.clear();
    bool portable = false;
    std::string userName, dataFolder;
    // The values are taken while the program is up, not after RunProgram has shut it down.
    Setup.BeforeMainLoop = [&](TMainForm&) {
        portable = PortableMode();
        userName = Options().General.UsrName;
        dataFolder = GetDataFolder(4);
    };
    // Makes this process take the stick's program file for its own before the start, so data
    // folder and settings are looked up beside it.
    InitializeUtils(copy + "velmoran", {"-sd"});
    EXPECT_EQ(RunProgram(*qApp, {"-sd"}, Setup), 0);
    EXPECT_TRUE(portable);
    EXPECT_EQ(userName, "Portable Tester");
    EXPECT_EQ(dataFolder, copy);
    EXPECT_TRUE(Box.Asked.empty()) << AskedTexts();
    const std::string ini = ReadWholeFile(copy + "Velmoran.ini");
    EXPECT_NE(ini.find("Portable Tester"), std::string::npos);
    EXPECT_NE(ini.find("RunCount"), std::string::npos);
    EXPECT_EQ(Exists(registry), registryBefore);
}

TEST_F(InstallToFormTest, RetryAndIgnoreGoOnAndTheSkippedFileIsListedAbortLeavesNoSettings) {
    PlaceProgram(Home.Root + "opt/Velmoran/", false);
    PlugStick(true);
    const std::string copy = Usb + "/Velmoran/";
    // A folder where a file should go: the copy fails until it is gone.
    fs::create_directories(copy + "Hyphenation.dat");
    // Used in order: the first error is retried, the same error then comes again because the
    // folder is still in the way and is ignored, and the last answer closes the final message.
    Box.Answers = {mrRetry, mrIgnore, mrOK};

    EXPECT_EQ(InstallThroughTheDialog(), mrOK) << AskedTexts();

    ASSERT_EQ(Box.Asked.size(), 3u) << AskedTexts();
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(Box.Asked[i].Text, "Error writing file \"" + copy + "Hyphenation.dat\".");
        EXPECT_EQ(Box.Asked[i].MsgType, mtError);
        EXPECT_EQ(Box.Asked[i].Buttons,
                  ButtonBit(mbAbort) | ButtonBit(mbRetry) | ButtonBit(mbIgnore));
    }
    EXPECT_NE(Box.Asked[2].Text.find("successfully installed"), std::string::npos);
    EXPECT_NE(Box.Asked[2].Text.find("missing in the copy:\r\r" + copy + "Hyphenation.dat"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(copy + "Velmoran.ini"));

    // Abort ends the installation; the copy is not made portable.
    fs::remove(copy + "Velmoran.ini");
    // The folder named Hyphenation.dat still blocks the copy, so the second run meets the same
    // error and is answered with Abort.
    Box.Asked.clear();
    Opened.clear();
    Box.Answers = {mrAbort};
    EXPECT_EQ(InstallThroughTheDialog(), mrCancel) << AskedTexts();
    ASSERT_EQ(Box.Asked.size(), 1u) << AskedTexts();
    // Abort does not roll back: the program file stays in the target folder.
    EXPECT_EQ(ReadWholeFile(copy + "velmoran"), "program");
    EXPECT_FALSE(Exists(copy + "Velmoran.ini"));
    EXPECT_EQ(Opened, "");
}

TEST_F(InstallToFormTest, ClosingWhileCopyingAsksAndNoLetsTheCopyingGoOn) {
    PlaceProgram(Home.Root + "opt/Velmoran/", false);
    TInstallToForm form(Probe);
    form.show();
    // Only the status is set and no worker runs, so the state changes below come from closing the
    // form alone.
    form.InstallStatus.Start(); // as while the worker copies
    Box.Answers = {mrNo};
    // QWidget::close returns false when the form refuses the close event.
    EXPECT_FALSE(form.close());
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].Text, "Are you sure that you want to abort the installation?");
    EXPECT_EQ(Box.Asked[0].Buttons, ButtonBit(mbNo) | ButtonBit(mbAbort));
    EXPECT_EQ(form.InstallStatus.State(), isCopying);
    Box.Answers = {mrAbort};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.InstallStatus.State(), isStopped);
    EXPECT_TRUE(form.CloseAllowed);
}

TEST_F(InstallToFormTest, ADestinationInsideWhatIsCopiedIsRefusedAndNothingIsMade) {
    PlaceProgram(Usb + "/Velmoran/", true);
    PlugStick(true);
    // InstallTargetFolder(4) is where a PC installation puts the user's files, so this program
    // folder would lie inside it.
    const std::string inside = InstallTargetFolder(4) + "Program";
    test::TModalAnswers answers;
    answers.Then<TInstallToForm>([&](TInstallToForm& form) {
        EXPECT_EQ(form.windowTitle(), "Install to PC");
        form.NextBtnClick();
        form.DestDirEdt->setText(QString::fromStdString(inside));
        form.InstallBtn()->click();
        // Still on the destination page.
        EXPECT_TRUE(form.DestDirEdt->isVisible());
        EXPECT_FALSE(form.ProgressBar->isVisible());
        // The refusal leaves the dialog open, so it has to be cancelled for ShowModal to return.
        form.DlgButtons->Buttons[bkCancel]->click();
    });
    TInstallToForm form(Probe);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(answers.Done());
    ASSERT_GE(Box.Asked.size(), 1u);
    EXPECT_NE(Box.Asked[0].Text.find("Velmoran cannot be installed to \"" + inside + "\""),
              std::string::npos)
        << AskedTexts();
    EXPECT_FALSE(Exists(inside));
}

TEST_F(InstallToFormTest, AStickThatStartsNoProgramsIsNamedBeforeAnythingIsCopied) {
    PlaceProgram(Home.Root + "opt/Velmoran/", false);
    PlugStick(true, "rw,nosuid,noexec");
    // Declines the warning, which leads back to the destination page with the drive watch still
    // running.
    Box.Answers = {mrNo};
    test::TModalAnswers answers;
    answers.Then<TInstallToForm>([](TInstallToForm& form) {
        form.NextBtnClick();
        form.InstallBtn()->click();
        EXPECT_TRUE(form.DestDirEdt->isVisible());
        EXPECT_TRUE(form.DriveTimerActive());
        form.DlgButtons->Buttons[bkCancel]->click();
    });
    TInstallToForm form(Probe);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(answers.Done());
    ASSERT_EQ(Box.Asked.size(), 1u);
    // Searching backwards from position 0 tests only the start of the text, so more may follow it.
    EXPECT_EQ(Box.Asked[0].Text.rfind("The drive \"" + Usb +
                                          "\" does not let programs start "
                                          "from it (it is mounted with the option \"noexec\")",
                                      0),
              0u)
        << AskedTexts();
    EXPECT_FALSE(Exists(Usb + "/Velmoran"));
}

TEST_F(InstallToFormTest, ACopyOnThePCGetsShortcutsItsSettingsAndALogTheUninstallModeFollows) {
    const std::string portable = Usb + "/Velmoran/";
    PlaceProgram(portable, true);
    PlugStick(true);
    // The program records what it was started with.
    const std::string arguments = Home.Root + "arguments.txt";
    // A script stands in for the program and writes its arguments one per line, so the start made
    // by the installation can be checked from a file.
    test::Touch(portable + "velmoran", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\n");
    chmod((portable + "velmoran").c_str(), 0755);
    // Each file tests another rule: the settings file and the .tmp file stay out of the data
    // folder, vlm.dat goes to InstallTargetFolder(3), and Letter.txt arrives as a user's file.
    for (const char* name : {"Velmoran.ini", "vlm.dat", "notes.tmp", "Letter.txt"})
        test::Touch(portable + name);
    fs::create_directories(Home.Root + "home/Desktop");

    EXPECT_EQ(InstallThroughTheDialog(), mrOK) << AskedTexts();

    const std::string installed = Home.Root + "home/Applications/Velmoran/";
    const std::string data = InstallTargetFolder(4);
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked.back().Text, "A non-portable copy of Velmoran has been successfully "
                                     "installed to your PC.\r\rTo launch it, double-click the "
                                     "Velmoran shortcut on your Desktop.");
    EXPECT_TRUE(fs::is_regular_file(installed + "velmoran"));
    EXPECT_TRUE(fs::is_regular_file(data + "Letter.txt"));
    EXPECT_FALSE(Exists(data + "Velmoran.ini"));
    EXPECT_FALSE(Exists(data + "notes.tmp"));
    EXPECT_TRUE(fs::is_regular_file(InstallTargetFolder(3) + "vlm.dat"));
    // Started without a shell, with the settings file it was handed (gone by now).
    const std::string started = ReadWholeFile(arguments);
    // Both the expected head "-lsi\n-sfn\n" and the expected tail "\n-ssr\n-sd\n" are 10
    // characters long, so cutting 10 from each end leaves the path of the settings file.
    ASSERT_EQ(started.rfind("-lsi\n-sfn\n", 0), 0u) << started;
    EXPECT_EQ(started.substr(started.size() - 10), "\n-ssr\n-sd\n");
    const std::string ini = started.substr(10, started.size() - 20);
    EXPECT_EQ(ini.rfind(portable + "Temp/~Vel", 0), 0u) << ini;
    EXPECT_FALSE(Exists(ini)) << ini;
    const std::string menu =
        Home.Root + "home/.local/share/applications/" + "Velmoran Word Processor.desktop";
    const std::string desktop = Home.Root + "home/Desktop/Velmoran Word Processor.desktop";
    // The log names the two shortcuts and the two program files but not Letter.txt, which is why
    // the uninstall below leaves that one alone.
    EXPECT_EQ(ReadWholeFile(installed + "Install.log"),
              "File Copy: " + menu + "\nFile Copy: " + desktop + "\nFile Copy: " + installed +
                  "velmoran\nFile Copy: " + installed + "Hyphenation.dat\n");

    // The installed copy's uninstall mode removes what the installation wrote, and keeps the
    // user's files.
    SetPortableMode(false);
    // UninstallProgram is given only prompts, so the program path and the mode have to be those of
    // the installed copy before it is called.
    SetProgramFile(installed + "velmoran");
    TUninstallPrompts prompts;
    prompts.Confirm = [](const std::string&) { return true; };
    prompts.Inform = [](const std::string&) {};
    std::string problems;
    prompts.ShowError = [&problems](const std::string& text) { problems = text; };
    EXPECT_EQ(UninstallProgram(prompts), TUninstallResult::Complete) << problems;
    // Install.log is not among its own entries, yet it has to go as well.
    for (const std::string& gone : {installed + "velmoran", installed + "Hyphenation.dat",
                                    installed + "Install.log", menu, desktop})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(fs::is_regular_file(data + "Letter.txt"));
}

} // namespace
} // namespace vel
