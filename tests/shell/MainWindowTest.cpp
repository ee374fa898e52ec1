/*
 * Checks the questions asked before the main window closes, the first-run offer to personalize,
 * and the file name helpers of the save dialog. The fixture replaces the managers' hooks with ones
 * that log their call and answer from its own flags, so a test sets flags, runs the function and
 * compares the log to learn who was asked and in what order. Hooks, options, command line and
 * message box service are global, and TearDown resets them.
 */
#include "shell/MainWindow.h"

#include "core/CommandLine.h"
#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&Box);
        ParseCommandLine({});
        TShellManagers& m = ShellManagers();
        // The comma operator logs the call first and then yields the flag. The flag is read
        // through this at the time of the call, so a test can change the answers after SetUp.
        m.CustomizeToolbarsOpen = [this] { return Log("customize"), Customizing; };
        m.ClipboardCheckBeforeExit = [this] { return Log("clipboard"), ClipboardAgrees; };
        m.WriteOpenProject = [this] { return Log("project"), ProjectWritten; };
        m.IsUpdateCheckDue = [this] { return Log("update due?"), UpdateDue; };
        m.RunUpdateCheck = [this] { Log("update check"); };
        m.Execute = [this](int32_t command) {
            return Log("command " + std::to_string(command)), true;
        };
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, so they must be gone before it is destroyed.
        ShellManagers() = TShellManagers();
        SetMessageBoxService(nullptr);
        ParseCommandLine({});
        DriveRemovalClose = false;
        PendingProgram.clear();
        Options().Internal = TInternalOptions();
    }
    void Log(const std::string& what) { Calls.push_back(what); }

    TRecordingMessageBox Box;
    std::vector<std::string> Calls;
    // The starting values let a close go through without an update check. Customizing refuses when
    // true, the next two when false.
    bool Customizing = false, ClipboardAgrees = true, ProjectWritten = true, UpdateDue = false;
};

TEST_F(MainWindowTest, CloseQueryAsksTheManagersInOrderAndStopsAtTheFirstRefusal) {
    TMainFormFlags flags;
    EXPECT_TRUE(MainFormCloseQuery(flags));
    EXPECT_TRUE(flags.CloseAccepted);
    EXPECT_FALSE(flags.CloseInProgress);
    EXPECT_EQ(Calls,
              (std::vector<std::string>{"customize", "clipboard", "project", "update due?"}));

    // Each row names a flag, the value that makes its manager refuse, and the calls expected up to
    // and including that refusal. The loop sets the flag and turns it back afterwards, so only one
    // manager refuses at a time.
    struct Refusal {
        bool* flag;
        bool refusing;
        std::vector<std::string> asked;
    } refusals[] = {
        {&Customizing, true, {"customize"}},
        {&ClipboardAgrees, false, {"customize", "clipboard"}},
        {&ProjectWritten, false, {"customize", "clipboard", "project"}},
    };
    for (const Refusal& r : refusals) {
        Calls.clear();
        *r.flag = r.refusing;
        // The manager that refuses sees the close in progress.
        ShellManagers().ClipboardCheckBeforeExit = [&] {
            Log("clipboard");
            EXPECT_TRUE(flags.CloseInProgress);
            return ClipboardAgrees;
        };
        EXPECT_FALSE(MainFormCloseQuery(flags));
        EXPECT_FALSE(flags.CloseAccepted);
        EXPECT_FALSE(flags.CloseInProgress);
        EXPECT_EQ(Calls, r.asked);
        *r.flag = !r.refusing;
    }
}

TEST_F(MainWindowTest, ClosingRunsADueUpdateCheckAndLeavesFullScreen) {
    TMainFormFlags flags;
    flags.FullScreen = true;
    UpdateDue = true;
    EXPECT_TRUE(MainFormCloseQuery(flags));
    EXPECT_EQ(Calls, (std::vector<std::string>{"customize", "clipboard", "project", "update due?",
                                               "update check", "command 7000"}));
    // A program waiting to run at exit is the newer version already.
    Calls.clear();
    // UpdateDue is still true, yet the managers are not even asked whether a check is due.
    // FullScreen is cleared by hand because the fake Execute changes nothing, and so command 7000
    // is missing from the log as well.
    PendingProgram = "/opt/velmoran/setup";
    flags.FullScreen = false;
    EXPECT_TRUE(MainFormCloseQuery(flags));
    EXPECT_EQ(Calls, (std::vector<std::string>{"customize", "clipboard", "project"}));
}

TEST_F(MainWindowTest, ShutDownAndDriveRemovalCloseWithoutAskingAnyone) {
    // Both managers would refuse if asked, so a close that succeeds shows that they were passed
    // over.
    Customizing = true;
    ClipboardAgrees = false;
    TMainFormFlags flags;
    ParseCommandLine({"-sd"});
    EXPECT_TRUE(MainFormCloseQuery(flags));
    // Clearing the switch first makes the drive removal alone responsible for the second result.
    ParseCommandLine({});
    DriveRemovalClose = true;
    EXPECT_TRUE(MainFormCloseQuery(flags));
    EXPECT_TRUE(Calls.empty());
}

TEST_F(MainWindowTest, FirstRunQuestionHasItsOwnCaptionsAndPutsThemBack) {
    const std::string yes = MsgDlgButtonCaptions[mbYes], no = MsgDlgButtonCaptions[mbNo];
    Options().Internal.RunCount = 3;
    EXPECT_FALSE(PersonalizationDue());
    // The run count of 3 did not make the question due; this bit does so by itself.
    Options().Internal.InternalFlags = 1 << 2; // ForcePersonalization
    ASSERT_TRUE(PersonalizationDue());

    std::vector<std::string> captions;
    // Notes the button captions while the question is on show, since they are put back before the
    // caller can look. A local class cannot use the test's local variables, hence the pointer
    // Seen.
    class TCaptionBox : public TRecordingMessageBox {
    public:
        std::vector<std::string>* Seen;
        uint16_t Run(const TMessageDlgInfo& request) override {
            Seen->push_back(MsgDlgButtonCaptions[mbYes] + "|" + MsgDlgButtonCaptions[mbNo]);
            return TRecordingMessageBox::Run(request);
        }
    } box;
    box.Seen = &captions;
    SetMessageBoxService(&box);
    bool wizard = false;
    ShellManagers().QuickPersonalization = [&] { wizard = true; };

    box.Answers = {mrYes};
    AskForPersonalization();
    EXPECT_TRUE(wizard);
    EXPECT_FALSE(PersonalizationDue());
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text.rfind("Thanks for installing Velmoran Word Processor.\r\r", 0), 0u);
    EXPECT_EQ(captions[0], "Yes, let's do it right now|No, I will do it later");
    EXPECT_EQ(MsgDlgButtonCaptions[mbYes], yes);
    EXPECT_EQ(MsgDlgButtonCaptions[mbNo], no);

    box.Answers = {mrNo};
    // The question is no longer due but is asked all the same: the function leaves that decision
    // to its caller. Answering No brings a second message, so the count goes from 1 to 3.
    AskForPersonalization();
    ASSERT_EQ(box.Asked.size(), 3u);
    EXPECT_EQ(box.Asked[2].Text.rfind("You can always personalize Velmoran", 0), 0u);

    // Without the set-up it would offer, nothing is offered.
    ShellManagers().QuickPersonalization = nullptr;
    // Makes the question due again. With no set-up to offer, the call shows nothing but still
    // clears the bit, so it does not come back.
    Options().Internal.InternalFlags = 1 << 2;
    AskForPersonalization();
    EXPECT_EQ(box.Asked.size(), 3u);
    EXPECT_FALSE(PersonalizationDue());
}

TEST_F(MainWindowTest, SaveDialogTypeChangeGivesTheNameTheTypesExtension) {
    const std::string filter =
        "RTF Document (*.rtf)|*.rtf|Word (*.doc;*.docx)| *.DOC;*.docx|All|*.*";
    struct Case {
        // Indexes count from 1. The second type takes the first of its patterns, with the leading
        // blank dropped and the capitals kept: " *.DOC;*.docx" gives DOC. The pattern *.* and
        // indexes outside the list give no extension.
        int32_t index;
        const char* extension;
    } cases[] = {{1, "rtf"}, {2, "DOC"}, {3, ""}, {0, ""}, {4, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FilterExtension(filter, c.index), c.extension) << c.index;

    EXPECT_EQ(ChangeFileExtension("Letter.rtf", "doc"), "Letter.doc");
    EXPECT_EQ(ChangeFileExtension("Letter", "doc"), "Letter.doc");
    // Only the part after the last dot is replaced. A dot at the very start, as in .profile, does
    // not begin an extension, and an empty extension leaves the name alone.
    EXPECT_EQ(ChangeFileExtension("my.letter.rtf", "txt"), "my.letter.txt");
    EXPECT_EQ(ChangeFileExtension(".profile", "txt"), ".profile.txt");
    EXPECT_EQ(ChangeFileExtension("Letter.rtf", ""), "Letter.rtf");
}

} // namespace
} // namespace vel
