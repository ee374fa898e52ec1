// The main window's idle work with what the program gives it, on a real window over a laid-out
// document: the clipboard history takes a copy once however often it comes, a print job holds
// the interface update back, a system colour change asks for the documents' relayout, and the
// caption names the open document project.

#include "shell/gui/Idle.h"

#include "core/Settings.h"
#include "output/PrintJob.h"
#include "panels/ClipboardManager.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/ShellManagers.h"
#include "shell/gui/MainForm.h"
#include "tests/engine/PageFixture.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vel {
namespace {

class MainFormIdleGuiTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        StartupFlag = false;
        for (int32_t i = 0; i < 3; ++i)
            Para(4);
        Doc().PaginateAll();
        form = std::make_unique<TMainForm>();
        form->resize(900, 500);
        form->show();
        SetActiveDocument(&Doc());
        savedEditFlags_ = Options().Edit.EditFlags;
        savedDocsToKeep_ = Options().General.DocsToKeep;
        // The user has rested long enough for every step that waits for it.
        Idle().Environment().IdleTime = [] { return int64_t{100000}; };
    }
    void TearDown() override {
        Options().Edit.EditFlags = savedEditFlags_;
        Options().General.DocsToKeep = savedDocsToKeep_;
        SetCurrentProject(nullptr);
        SetActiveDocument(nullptr);
        form.reset();
        ShellManagers() = TShellManagers();
        PageTest::TearDown();
    }
    TIdleWork& Idle() { return form->Background().Idle; }

    std::unique_ptr<TMainForm> form;

private:
    uint32_t savedEditFlags_ = 0;
    int32_t savedDocsToKeep_ = 0;
};

TEST_F(MainFormIdleGuiTest, TheSameCopyTwiceMakesOneHistoryEntry) {
    TMemoryClipboard system;
    TClipboardManager clipboard(system);
    Idle().Environment().Clipboard = [&] { return &clipboard; };
    Options().Edit.EditFlags |= 1u << 11; // "Clipboard History"
    Options().General.DocsToKeep = 10;
    const auto copy = [&](const std::string& text) {
        system.Items = {{std::string(CF_UNICODETEXT), text}};
        form->Flags.ClipboardChanged = true;
        Idle().Run();
        EXPECT_FALSE(form->Flags.ClipboardChanged);
    };
    copy("same words");
    copy("same words");
    ASSERT_EQ(clipboard.History.size(), 1u);
    copy("other words");
    ASSERT_EQ(clipboard.History.size(), 2u);
    EXPECT_EQ(clipboard.History.front()->Caption, "\"other words\"");
    copy("same words"); // copied again after something else: a new first entry
    EXPECT_EQ(clipboard.History.size(), 3u);
}

TEST_F(MainFormIdleGuiTest, APrintJobHoldsTheInterfaceUpdateBack) {
    int32_t updates = 0;
    Idle().Environment().UpdateUI = [&] {
        ++updates;
        form->Flags.UIUpdateRequested = false;
    };
    TPrintHost host;
    form->Flags.UIUpdateRequested = true;
    {
        const TPrintJob job(Doc(), {}, {{}, "job.pdf", "job"}, host);
        ASSERT_TRUE(PrintJobRunning());
        Idle().Run();
        EXPECT_EQ(updates, 0) << "the document is laid out for the printer";
    }
    EXPECT_FALSE(PrintJobRunning());
    Idle().Run();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(form->Flags.UIUpdateRequested);
}

// The colour manager's scheme follows the system's colours, and the documents show them at
// the next idle step.
TEST_F(MainFormIdleGuiTest, ASystemColourChangeAsksForTheDocumentsRelayout) {
    ASSERT_FALSE(Idle().Requests.Relayout);
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(form.get(), &change);
    EXPECT_TRUE(Idle().Requests.Relayout);
    Idle().Run();
    EXPECT_FALSE(Idle().Requests.Relayout);
}

TEST_F(MainFormIdleGuiTest, TheCaptionNamesTheOpenDocumentProject) {
    form->UpdateUI();
    const QString base = form->windowTitle();
    auto project = std::make_unique<TDocProject>();
    project->Path = "/home/writer/Projects/Novel chapters.vdpr";
    SetCurrentProject(std::move(project));
    form->UpdateUI();
    EXPECT_EQ(form->windowTitle(), base + " - [Project \"Novel chapters\"]");
    SetCurrentProject(nullptr);
    form->UpdateUI();
    EXPECT_EQ(form->windowTitle(), base);
}

} // namespace
} // namespace vel
