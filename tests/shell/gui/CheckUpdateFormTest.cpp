// The update dialog's phases against a local https server: the description file, the list
// of newer releases, the checked package, and closing during the download.

#include "shell/gui/CheckUpdateForm.h"

#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "platform/net/Download.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/DownloadTestServer.h"
#include "tests/shell/UpdateSigning.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Tries the update check against a local https server that serves a scratch folder. A test puts a
// description there through StartServer, which also points the update host at the server, then
// calls the form's button handlers, and FinishWorker waits for each background download and passes
// it to the form. Message boxes are recorded in box_, with answers queued beforehand. The options,
// certificate authority, update host, public key and pending program are program-wide, so TearDown
// puts them back after each test.
class CheckUpdateForm : public ::testing::Test {
protected:
    void SetUp() override {
        savedOptions_ = Options();
        SetMessageBoxService(&box_);
        certificate_ =
            test::MakeTestCertificate(home_.Root, "localhost", "DNS:localhost,IP:127.0.0.1");
        ASSERT_FALSE(certificate_.Cert.empty());
        served_ = home_.Root + "served/";
        fs::create_directories(served_);
        SetDownloadCertificateAuthority(certificate_.Cert);
    }
    void TearDown() override {
        server_.reset();
        SetDownloadCertificateAuthority({});
        SetUpdateHost({});
        ResetUpdatePublicKey();
        // The service points at box_, a member of this fixture, so it is withdrawn before box_ is
        // destroyed.
        SetMessageBoxService(nullptr);
        PendingProgram.clear();
        PendingParameters.clear();
        Options() = savedOptions_;
    }
    // Can be called again in one test: the new server replaces the old one and the update host
    // follows its port. A failed ASSERT leaves this helper but not the calling test.
    void StartServer(const std::string& description) {
        // The temporary stream closes at the end of the statement, so the description is complete
        // before the server starts. Binary mode keeps the bytes equal to those a test has signed.
        std::ofstream(served_ + UpdateDescriptionFile, std::ios::binary) << description;
        server_ = std::make_unique<test::TTestWebServer>(served_, certificate_);
        ASSERT_GT(server_->Port(), 0);
        SetUpdateHost("127.0.0.1:" + std::to_string(server_->Port()));
    }
    // Lets the form's worker end, then gives the form its look at it.
    static void FinishWorker(TCheckUpdateForm& form) {
        ASSERT_NE(form.Worker(), nullptr);
        form.Worker()->Handover().WaitUntil(
            [](const TDownloadHandover& h) { return h.Finished(); });
        // One call covers one download. When the form starts another from here, as it does for the
        // signature, the test calls this helper once more.
        form.PollWorker();
    }
    std::string AskedTexts() const {
        std::string texts;
        for (const TMessageDlgInfo& info : box_.Asked)
            texts += info.Text + "\n";
        return texts;
    }

    test::TScratchHome home_;
    TOptions savedOptions_;
    TRecordingMessageBox box_;
    test::TTestCertificate certificate_;
    std::string served_;
    std::unique_ptr<test::TTestWebServer> server_;
};

TEST_F(CheckUpdateForm, WithoutADownloadSourceNothingIsAsked) {
    SetUpdateHost({});
    Options().Internal.LastChkForUpd = 5;
    RunUpdateCheck();
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_NE(box_.Asked[0].Text.find("No download source is set"), std::string::npos);
    EXPECT_EQ(Options().Internal.LastChkForUpd, 5); // nothing was checked
}

TEST_F(CheckUpdateForm, NewerReleasesThenACheckedPackageOpenedAfterExit) {
    const std::string package(300000, 'p');
    std::ofstream(served_ + "setup.tar.gz", std::ios::binary) << package;
    const std::string hash = FileSha256(served_ + "setup.tar.gz");
    // The package is 300000 bytes long and its hash is taken from the served file, so size and
    // hash both match. Of the three releases, 3.0.9 is too old to be listed.
    StartServer("[General]\nUpdate_Count=3\nUpdate_URL=setup.tar.gz\nUpdate_SHA256=" + hash +
                "\nUpdate_Size=300000\n[Update_1]\nVersion=3.0.9\nRelease_Date=20260101\n"
                "Details=old\n[Update_2]\nVersion=3.3\nRelease_Date=20260301\nDetails=two\n"
                "[Update_3]\nVersion=3.4\nRelease_Date=20260401\nDetails=three||more\n");
    TCheckUpdateForm form;
    form.show();
    EXPECT_TRUE(form.ContinueBtn->isVisible());
    EXPECT_FALSE(form.UpdtBtn->isVisible());
    form.ContinueBtnClick();
    EXPECT_EQ(form.Phase(), TCheckUpdateForm::phContacting);
    EXPECT_EQ(form.CloseBtn->text(), "Cancel");
    FinishWorker(form);
    // One download is enough here; with a public key set, a second one fetches the signature.
    ASSERT_EQ(form.Phase(), TCheckUpdateForm::phResult) << AskedTexts();
    EXPECT_TRUE(form.NewVerFoundLbl->text().startsWith("Version 3.4 of Velmoran is available."));
    const QString memo = form.DetailsMemo->toPlainText();
    // The description lists 3.3 before 3.4; the memo turns this round and starts with the newest.
    EXPECT_LT(memo.indexOf("Version 3.4"), memo.indexOf("Version 3.3"));
    EXPECT_TRUE(memo.contains("three\nmore"));
    EXPECT_FALSE(memo.contains("3.0.9"));
    EXPECT_TRUE(form.UpdtBtn->isVisible());
    EXPECT_FALSE(form.ContinueBtn->isVisible());

    // Queued before the click because the question comes up inside the form's own calls, where the
    // test cannot step in.
    box_.Answers = {mrOK};
    form.UpdtBtnClick();
    EXPECT_TRUE(form.ProgressBar->isVisible());
    EXPECT_FALSE(form.CloseAllowed);
    FinishWorker(form);
    EXPECT_EQ(form.Phase(), TCheckUpdateForm::phDone);
    ASSERT_FALSE(box_.Asked.empty());
    EXPECT_NE(box_.Asked.back().Text.find("needs to be closed now"), std::string::npos);
    EXPECT_EQ(PendingProgram, "xdg-open");
    ASSERT_EQ(PendingParameters.size(), 1u);
    EXPECT_EQ(PendingParameters[0], form.InstallerFile);
    EXPECT_EQ(FileSha256(form.InstallerFile), hash);
    // The form leaves the checked package on disk for the program that will open it, so the test
    // removes it.
    fs::remove(form.InstallerFile);
}

TEST_F(CheckUpdateForm, WithAKeyInTheBuildOnlyASignedDescriptionIsRead) {
    const std::string description =
        "[General]\nUpdate_Count=1\n[Update_1]\nVersion=3.4\nRelease_Date=20260401\n";
    // Two key pairs; the form gets the public half of maker's alone, so a signature by other is
    // well formed yet does not match.
    test::TTestSigningKey maker, other;
    SetUpdatePublicKey(maker.PublicKeyHex());
    StartServer(description);
    struct Case {
        const char* what;
        std::string signature; // empty: none on the server
        bool read;
    } cases[] = {
        {"signed by the maker", maker.Sign(description), true},
        {"signed by another", other.Sign(description), false},
        {"not signed", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.Asked.clear();
        // Without this the unsigned case would still find the signature that the case before it
        // left on the running server. On the first pass there is no file, which remove accepts.
        fs::remove(served_ + UpdateSignatureFile);
        if (!c.signature.empty()) std::ofstream(served_ + UpdateSignatureFile) << c.signature;
        TCheckUpdateForm form;
        form.ContinueBtnClick();
        FinishWorker(form); // the description
        ASSERT_EQ(form.Phase(), TCheckUpdateForm::phContacting);
        FinishWorker(form); // its signature
        if (c.read) {
            EXPECT_EQ(form.Phase(), TCheckUpdateForm::phResult) << AskedTexts();
            EXPECT_TRUE(box_.Asked.empty()) << AskedTexts();
        } else {
            EXPECT_EQ(form.Phase(), TCheckUpdateForm::phDone);
            ASSERT_EQ(box_.Asked.size(), 1u);
            EXPECT_NE(box_.Asked[0].Text.find("does not carry a valid signature"),
                      std::string::npos)
                << AskedTexts();
            EXPECT_TRUE(form.Description.Newer.empty());
        }
    }
}

TEST_F(CheckUpdateForm, NoNewerReleaseOrAWrongPackageSaysSo) {
    StartServer("[General]\nUpdate_Count=1\nUpdate_URL=setup.tar.gz\nUpdate_SHA256=" +
                std::string(64, 'a') + "\n[Update_1]\nVersion=3.2.11.0\n");
    {
        TCheckUpdateForm form;
        form.ContinueBtnClick();
        FinishWorker(form);
        EXPECT_EQ(form.Phase(), TCheckUpdateForm::phDone);
        ASSERT_EQ(box_.Asked.size(), 1u);
        EXPECT_NE(box_.Asked[0].Text.find("You are using the latest version"), std::string::npos);
    }
    // A package that is not the one described is deleted and nothing is scheduled.
    std::ofstream(served_ + "setup.tar.gz") << "not the package";
    // Replaces the file under the running server, so the second form reads a newer version. The
    // hash has the right length of 64 digits but is not that of the served package.
    std::ofstream(served_ + UpdateDescriptionFile)
        << "[General]\nUpdate_Count=1\nUpdate_URL=setup.tar.gz\nUpdate_SHA256="
        << std::string(64, 'a') << "\n[Update_1]\nVersion=3.5\n";
    TCheckUpdateForm form;
    form.ContinueBtnClick();
    FinishWorker(form);
    ASSERT_EQ(form.Phase(), TCheckUpdateForm::phResult);
    form.UpdtBtnClick();
    FinishWorker(form);
    EXPECT_NE(box_.Asked.back().Text.find("is not the one expected"), std::string::npos);
    EXPECT_FALSE(fs::exists(form.InstallerFile));
    EXPECT_TRUE(PendingProgram.empty());
}

// What the server sends is shown as text: markup in a version stays as it is typed and
// cannot widen the window; a package path whose last part is no plain file name is refused
// before anything is downloaded.
TEST_F(CheckUpdateForm, TheServersTextIsPlainAndItsPackageNameAPlainFileName) {
    // Read as markup, the table would ask for a width of 2000, far over the limit of 1000 checked
    // below.
    const std::string version = "9.5.<b>bold</b><table width=2000><tr><td>x</td></tr></table>";
    for (const char* path : {"pkg/..", "pkg/."}) {
        SCOPED_TRACE(path);
        box_.Asked.clear();
        StartServer("[General]\nUpdate_Count=1\nUpdate_URL=" + std::string(path) +
                    "\nUpdate_SHA256=" + std::string(64, 'a') + "\n[Update_1]\nVersion=" + version +
                    "\n");
        TCheckUpdateForm form;
        form.show();
        form.ContinueBtnClick();
        FinishWorker(form);
        ASSERT_EQ(form.Phase(), TCheckUpdateForm::phResult) << AskedTexts();
        EXPECT_EQ(form.NewVerFoundLbl->textFormat(), Qt::PlainText);
        EXPECT_TRUE(form.NewVerFoundLbl->text().contains(QString::fromStdString(version)));
        EXPECT_LT(form.sizeHint().width(), 1000);
        form.UpdtBtnClick();
        EXPECT_EQ(form.Worker(), nullptr);
        ASSERT_EQ(box_.Asked.size(), 1u);
        EXPECT_NE(box_.Asked[0].Text.find("names no checked package"), std::string::npos);
        EXPECT_TRUE(form.InstallerFile.empty());
    }
}

TEST_F(CheckUpdateForm, ClosingDuringTheDownloadAsksAndNoLetsItGoOn) {
    // The announced size is two billion bytes, as the download must still be running at both
    // attempts to close.
    StartServer("[General]\nUpdate_Count=1\nUpdate_URL=slow\nUpdate_SHA256=" +
                std::string(64, 'b') + "\nUpdate_Size=2000000000\n[Update_1]\nVersion=3.5\n");
    TCheckUpdateForm form;
    form.show();
    form.ContinueBtnClick();
    FinishWorker(form);
    ASSERT_EQ(form.Phase(), TCheckUpdateForm::phResult) << AskedTexts();
    form.UpdtBtnClick();
    // Belongs to the form's worker, so it is not touched after the second close, which drops that
    // worker.
    TDownloadHandover& handover = form.Worker()->Handover();
    handover.WaitUntil([](const TDownloadHandover& h) { return h.Received() > 0; });

    box_.Answers = {mrNo};
    form.close();
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_EQ(box_.Asked[0].Text, "Do you really want to abort updating Velmoran?");
    EXPECT_TRUE(form.isVisible());
    // Bytes beyond this count can arrive only if the answer No left the download running.
    const int64_t reached = handover.Received();
    handover.WaitUntil([reached](const TDownloadHandover& h) { return h.Received() > reached; });

    box_.Answers = {mrYes};
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Worker(), nullptr);
    EXPECT_EQ(form.Phase(), TCheckUpdateForm::phDone);
    EXPECT_FALSE(fs::exists(form.InstallerFile + ".part"));
}

} // namespace
} // namespace vel
