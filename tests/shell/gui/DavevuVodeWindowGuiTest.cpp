// The Davevu Vode's window in the running program: Show/Hide opens it on the collected text
// and closes it again, closing its window asks nothing and loses nothing, the menu's check
// follows the window, and the exit saves what it holds.

#include "docwindow/gui/DocForm.h"
#include "core/FileHistory.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "core/Memory.h"
#include "engine/model/Paragraph.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/MainWindow.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

constexpr int32_t kShowHideDavevuVode = 6400;
constexpr int32_t kAppendToDavevuVode = 3440;

class DavevuVodeWindowGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("notes.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                                    "\\pard alpha beta\\par}\n");
        InstallClipboardManager(); // as the program's main does
        VodeFile = Home.Root + "Davevu Vode.rtf";
    }
    void TearDown() override {
        ShellManagers().ClipboardManager = {};
        TInProcessProgramTest::TearDown();
    }
    std::string VodeFile;
};

std::string FirstParagraphText(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(0);
    return par ? std::string(par->Companion.View()) : std::string();
}

std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DavevuVodeWindowGuiTest, ShowsHidesAndClosesWithoutAskingAndIsSavedAtExit) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TClipboardManager* clipboard = ClipboardManager();
        ASSERT_NE(clipboard, nullptr);
        clipboard->DavevuVodeFile = VodeFile;
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        TCommandManager& manager = GetCommandManager();
        TDoc* notes = GetActiveDocument();
        ASSERT_NE(notes, nullptr);

        notes->SetSelection(0, 0, 0, 5, 0);
        ASSERT_TRUE(manager.Execute(kAppendToDavevuVode));
        TDoc* vodeDoc = clipboard->GetDavevuVode()->ClipDoc.get();
        EXPECT_EQ(manager.GetCheckState(kShowHideDavevuVode), csUnchecked);
        const int32_t openBefore = dispatcher.DocumentCount();

        // Shown: its own document in a window of its own, active, checked in the menu.
        ASSERT_TRUE(manager.Execute(kShowHideDavevuVode));
        ASSERT_EQ(dispatcher.DocumentCount(), openBefore + 1);
        EXPECT_TRUE(dispatcher.HasDocument(vodeDoc));
        EXPECT_EQ(dispatcher.ShownDavevuVode(), vodeDoc);
        EXPECT_EQ(GetActiveDocument(), vodeDoc);
        TDocForm* window = TDocAreaHost::FormOf(*vodeDoc);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(FirstParagraphText(*vodeDoc).substr(0, 5), "alpha");
        EXPECT_EQ(manager.GetCheckState(kShowHideDavevuVode), csChecked);

        // Edited in its window and closed there: nothing asked, the text kept by the
        // clipboard manager, not freed.
        vodeDoc->SetCaret(0, 0, 0, TDoc::cpClearSelection);
        TMemory typed;
        typed.AppendString("x");
        int32_t flags = 0;
        vodeDoc->Perform(otTypeText, {&typed, &flags});
        ASSERT_TRUE(vodeDoc->Modified);
        const size_t asked = Box.Asked.size();
        window->close();
        QApplication::processEvents();
        EXPECT_EQ(Box.Asked.size(), asked);
        EXPECT_FALSE(dispatcher.HasDocument(vodeDoc));
        EXPECT_EQ(dispatcher.ShownDavevuVode(), nullptr);
        ASSERT_EQ(clipboard->GetDavevuVode()->ClipDoc.get(), vodeDoc);
        EXPECT_EQ(FirstParagraphText(*vodeDoc).substr(0, 6), "xalpha");
        EXPECT_EQ(manager.GetCheckState(kShowHideDavevuVode), csUnchecked);

        // Shown again, then hidden by the command: the same document each time.
        ASSERT_TRUE(manager.Execute(kShowHideDavevuVode));
        EXPECT_EQ(dispatcher.ShownDavevuVode(), vodeDoc);
        EXPECT_EQ(manager.GetCheckState(kShowHideDavevuVode), csChecked);
        ASSERT_TRUE(manager.Execute(kShowHideDavevuVode));
        EXPECT_FALSE(dispatcher.HasDocument(vodeDoc));
        EXPECT_EQ(dispatcher.DocumentCount(), openBefore);
        EXPECT_EQ(Box.Asked.size(), asked);

        // Left showing at exit: the window goes, the clipboard manager saves it.
        ASSERT_TRUE(manager.Execute(kShowHideDavevuVode));
        for (const std::string& recent : dispatcher.FileHistory(fhRecentDocs).Items)
            EXPECT_NE(recent, DavevuVodePath);
        EXPECT_FALSE(fs::exists(VodeFile));
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
    EXPECT_NE(FileText(VodeFile).find("xalpha"), std::string::npos);
    for (const TMessageDlgInfo& request : Box.Asked)
        EXPECT_NE(request.MsgType, mtConfirmation) << request.Text;
}

TEST_F(DavevuVodeWindowGuiTest, AWindowLeftOpenAtExitOpensAgainAtTheNextStartWithNothingSelected) {
    // First run: something collected, the window shown, a selection made in it, and the
    // program closed with the window open. The settings are saved.
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TClipboardManager* clipboard = ClipboardManager();
        ASSERT_NE(clipboard, nullptr);
        clipboard->DavevuVodeFile = VodeFile;
        TDoc* notes = GetActiveDocument();
        ASSERT_NE(notes, nullptr);
        notes->SetSelection(0, 0, 0, 10, 0);
        TCommandManager& manager = GetCommandManager();
        ASSERT_TRUE(manager.Execute(kAppendToDavevuVode));
        EXPECT_FALSE(form.Background().Idle.Requests.StartupDavevuVode);
        ASSERT_TRUE(manager.Execute(kShowHideDavevuVode));
        TDoc* vodeDoc = GetDocDispatcher()->ShownDavevuVode();
        ASSERT_NE(vodeDoc, nullptr);
        vodeDoc->SetSelection(0, 2, 0, 6, 0);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    ASSERT_EQ(Run({File}), 0);
    EXPECT_NE(Options().View.ViewFlags & vfDavevuVodeWindow, 0);
    EXPECT_TRUE(DavevuVodeWindowDueAtStart());

    // Second run: the idle work opens it once the documents are open, caret at its start,
    // nothing selected; hidden before the end, it stays closed at the third start.
    ShellManagers().ClipboardManager = {};
    InstallClipboardManager();
    Options().View.ViewFlags = 0; // what the settings file says counts, not what is in memory
    bool reopened = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        QTimer::singleShot(0, &form, [&form] { form.close(); });
        // The idle work is asked to open it (and does so with command 6400).
        EXPECT_TRUE(form.Background().Idle.Requests.StartupDavevuVode);
        form.Background().Idle.Requests.StartupDavevuVode = false;
        ClipboardManager()->DavevuVodeFile = VodeFile;
        ASSERT_TRUE(GetCommandManager().Execute(kShowHideDavevuVode));
        TDoc* vodeDoc = GetDocDispatcher()->ShownDavevuVode();
        ASSERT_NE(vodeDoc, nullptr);
        reopened = true;
        EXPECT_EQ(FirstParagraphText(*vodeDoc).substr(0, 10), "alpha beta");
        EXPECT_FALSE(vodeDoc->HasSelection());
        EXPECT_EQ(vodeDoc->Caret.Par, 0);
        EXPECT_EQ(vodeDoc->Caret.Offset, 0);
        EXPECT_EQ(GetActiveDocument(), vodeDoc);
        // Then the idle work gives the activation back to the document the start opened.
        const auto& activate = form.Background().Idle.Environment().ActivateDocumentAfterStart;
        ASSERT_TRUE(activate);
        activate();
        ASSERT_NE(GetActiveDocument(), nullptr);
        EXPECT_NE(GetActiveDocument(), vodeDoc);
        EXPECT_EQ(FirstParagraphText(*GetActiveDocument()).substr(0, 10), "alpha beta");
        ASSERT_TRUE(GetCommandManager().Execute(kShowHideDavevuVode)); // hidden again
    };
    ASSERT_EQ(Run({File}), 0);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(Options().View.ViewFlags & vfDavevuVodeWindow, 0);
}

} // namespace
} // namespace vel
