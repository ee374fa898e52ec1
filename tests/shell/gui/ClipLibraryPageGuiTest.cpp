// The Clip Library page in the running program: the page over a temporary library, a clip's
// drop (the private format, sent as the platform sends it) inserting the clip once as one undo
// step, and the Davevu Vode collecting three pieces and pasting them back.

#include "shell/gui/ClipLibraryPage.h"

#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipLibrary.h"
#include "panels/ClipboardManager.h"
#include "panels/DavevuVode.h"
#include "panels/gui/ClipLibPanel.h"
#include "shell/ClipCommands.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/SaveCommands.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

// Runs the whole program in the test's process and tries the Clip Library page, the drop of a clip
// and the Davevu Vode in it. RunWith starts the program with a small document, calls the test's
// body before the main loop begins, then closes the main window so that the program ends. As the
// main loop is not yet running during a body, events, refreshes and the idle step are set off by
// hand. The library's folder setting, the library object and the current clip's name are
// program-wide, so TearDown resets them.
constexpr int32_t kClipBoardPage = 9;

class ClipLibraryPageGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        // The offsets in this text matter: "one" is 0 to 3, "two" is 4 to 7 and "three" is 8 to
        // 13, as the collecting test selects them.
        PrepareProgram("letter.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                                     "\\pard one two three\\par}\n");
        library_ = Home.Root + "Library/";
        fs::create_directories(library_ + "Texts");
        std::ofstream(library_ + "Texts/Greeting.rtf") << "{\\rtf1\\ansi Hello clip}";
        InstallClipboardManager(); // as the program's main does: drops and copies need it
        savedClipOptions_ = Options().ClipLib;
    }
    void TearDown() override {
        // The page named its current clip for the program's clip commands.
        ClipNameToInsert().clear();
        Options().ClipLib = savedClipOptions_;
        SetClipLibrary(nullptr);
        TInProcessProgramTest::TearDown();
    }
    // A failed ASSERT in the body returns from the body alone, so the close is still queued and
    // the program ends. The flag shows that the body was reached at all.
    void RunWith(const std::function<void(TMainForm&, TDoc&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            Options().ClipLib.ClipLibraryFolder = library_;
            // Dropped after the folder is set, so that a library made during start-up is not used
            // with the old folder.
            SetClipLibrary(nullptr);
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            body(form, *doc);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        EXPECT_EQ(Run({"-dss", File}), 0);
        EXPECT_TRUE(ran);
    }
    // Presses the page's button on the control board, found by its command, which is the first
    // page's command plus 9. Gives null when the board is missing.
    static TClipLibPanel* ShowClipPage(TMainForm& form) {
        TControlBoard* board = form.ControlBoard;
        if (!board) return nullptr;
        for (QObject* child : board->PageBar->children())
            if (auto* button = dynamic_cast<TCommandBarButton*>(child);
                button && button->Command == cmFirstBoardPageButton + kClipBoardPage)
                board->PageButtonClick(*button);
        return ClipLibraryPage();
    }
    // Looks at the first paragraph alone. The view includes the paragraph's closing mark, as the
    // \x02 in the expected texts shows.
    static std::string Text(const TDoc& doc) {
        return std::string(doc.GetParagraph(0)->Companion.View());
    }

    std::string library_;
    TClipLibraryOptions savedClipOptions_;
};

TEST_F(ClipLibraryPageGuiTest, AClipDroppedFromThePageIsInsertedOnceAsOneUndoStep) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        TClipLibPanel* page = ShowClipPage(form);
        ASSERT_NE(page, nullptr);
        page->RefreshNow();
        // Turned on before the folder is chosen, so the preview is there for the clip that becomes
        // current.
        page->ShowPreviewBox->setChecked(true);
        ASSERT_TRUE(page->SelectFolder(library_ + "Texts"));
        EXPECT_EQ(page->CurrentClip(), library_ + "Texts/Greeting.rtf");
        // The document clip's first page, drawn and trimmed to its text.
        EXPECT_FALSE(page->PreviewImage->pixmap().isNull());
        EXPECT_EQ(ClipNameToInsert(), page->CurrentClip());

        TDocForm* window = TDocAreaHost::FormOf(doc);
        ASSERT_NE(window, nullptr);
        const std::string before = Text(doc);
        const size_t steps = doc.UndoList.size();
        QMimeData data; // what the page's drag offers
        data.setData(QString::fromStdString(ClipLibraryDragFormat()),
                     QByteArray::fromStdString(page->CurrentClip()));
        const QPoint at(30, 30);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->View(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->View(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->View(), &drop);
        std::string after;
        // The clip may bring paragraphs of its own, so the whole document is searched.
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            after += std::string(doc.GetParagraph(i)->Companion.View());
        const size_t first = after.find("Hello clip");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(after.find("Hello clip", first + 1), std::string::npos); // once
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        doc.Undo(true);
        EXPECT_EQ(Text(doc), before);
    });
}

TEST_F(ClipLibraryPageGuiTest, ThreePiecesCollectedInTheDavevuVodeArePastedBack) {
    RunWith([&](TMainForm&, TDoc& doc) {
        TClipboardManager* clipboard = ClipboardManager();
        ASSERT_NE(clipboard, nullptr);
        // Set before anything is collected, so the pieces are saved in the scratch home.
        clipboard->DavevuVodeFile = Home.Root + "Davevu Vode.rtf";
        TCommandManager& manager = GetCommandManager();
        // The offsets count in the unchanged line, so collecting must leave the text in place:
        // after "one" is collected, 4 to 7 still selects "two".
        for (auto [from, to] : {std::pair{0, 3}, std::pair{4, 7}, std::pair{8, 13}}) {
            doc.SetSelection(0, from, 0, to, 0);
            ASSERT_TRUE(manager.Execute(3440));
        }
        TDavevuVode* vode = clipboard->GetDavevuVode();
        EXPECT_FALSE(vode->IsEmpty());
        // The last piece is still selected; clearing this keeps the paste from replacing it.
        doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
        const size_t steps = doc.UndoList.size();
        ASSERT_TRUE(manager.Execute(3480));
        // The three pieces, each in its paragraph, before the text that was there.
        EXPECT_EQ(Text(doc), "one\x02");
        EXPECT_EQ(std::string(doc.GetParagraph(1)->Companion.View()), "two\x02");
        // The old text follows the last piece, so just the first five letters are compared.
        EXPECT_EQ(std::string(doc.GetParagraph(2)->Companion.View()).substr(0, 5), "three");
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        EXPECT_TRUE(clipboard->CheckBeforeExit());
        EXPECT_TRUE(fs::exists(Home.Root + "Davevu Vode.rtf"));
    });
}

// A document saved into the library's folder shows on the page at the next idle step.
TEST_F(ClipLibraryPageGuiTest, ADocumentSavedIntoTheLibraryShowsOnThePage) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        QApplication::processEvents(); // the start-up ends
        TClipLibPanel* page = ShowClipPage(form);
        ASSERT_NE(page, nullptr);
        page->RefreshNow();
        ASSERT_TRUE(page->SelectFolder(library_ + "Texts"));
        // Shows that the clip appears later through the save and not from an earlier listing.
        ASSERT_FALSE(page->SelectClip("Saved.rtf"));
        ASSERT_EQ(SaveAs(doc, library_ + "Texts/Saved.rtf", false), srSaved);
        form.Background().Idle.Run();
        EXPECT_TRUE(page->SelectClip("Saved.rtf"));
        // The request is used up by that step, so the next one does not refresh again.
        EXPECT_FALSE(form.Background().Idle.Requests.ClipLibraryRefresh);
    });
}

} // namespace
} // namespace vel
