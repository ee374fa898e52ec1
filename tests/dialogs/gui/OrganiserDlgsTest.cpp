/*
 * Plays a user's clicks in the real option dialogs and checks what reaches the options, the
 * caller's result and the calls recorded by the test services. The script goes to WhileModal
 * before the dialog is opened, because the opening call returns only once the window has closed.
 * Inside a script the window is looked up through a small form lambda; checks on the final outcome
 * follow the opening call. Options() is shared by the whole program, so a test that changes it
 * puts the old values back.
 */
#include "dialogs/gui/OrganiserDlgs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "dialogs/Favorites.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "tests/dialogs/DialogTestTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

namespace fs = std::filesystem;

namespace vel {
namespace {

TEST(StatusBarDialog, ItemsFollowAtOnceAndCancelBringsThemBack) {
    TTestDialogServices services;
    int32_t& items = Options().View.SBarPanels3;
    const int32_t saved = items;
    // Rows map to bits by number: the 19 rows cover bits 0 to 18, so row 9 stands for 1 << 9. Bit
    // 25 lies past the last row and has to survive both the unchecking and the cancel.
    items = (1 << 9) | (1 << 18) | (1 << 25); // Words, Zoom, and a bit the dialog does not own
    auto form = [] { return ModalWindow<TCustomizeStatusBar>(); };
    WhileModal({[&] {
        ASSERT_EQ(form()->ChkLstBx->count(), 19);
        EXPECT_EQ(form()->ChkLstBx->item(9)->text(), "Words");
        EXPECT_EQ(form()->ChkLstBx->item(9)->checkState(), Qt::Checked);
        form()->ChkLstBx->item(9)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(items, (1 << 18) | (1 << 25)) << "the word count goes at once";
        EXPECT_EQ(services.StatusBarChanges, 1);
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ExecuteModalForm<TCustomizeStatusBar>());
    EXPECT_EQ(items, (1 << 9) | (1 << 18) | (1 << 25));
    // Cancel writes the old bits back and announces that too: one call for the unchecking, one for
    // the restore.
    EXPECT_EQ(services.StatusBarChanges, 2);

    WhileModal({[&] {
        form()->ChkLstBx->item(0)->setCheckState(Qt::Checked);
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ExecuteModalForm<TCustomizeStatusBar>());
    EXPECT_EQ(items & 1, 1);
    items = saved;
}

TEST(StyleDialog, AcceptsAListedOrEmptyNameAndRefusesAMisspeltOne) {
    TTestDialogServices services;
    TDoc document;
    if (!document.Styles) document.Styles = std::make_unique<TStyleList>(&document);
    document.Styles->Clear();
    // The names go in unsorted, while the list is expected to show Body Text, Heading 1, Normal.
    // The row numbers used below are those of the sorted list.
    for (const char* styleName : {"Normal", "Heading 1", "Body Text"}) {
        auto style = std::make_unique<TStyle>(document.Styles.get());
        style->Name = style->DisplayName = styleName;
        style->CharFormat[cfBold] = 1;
        document.Styles->Add(std::move(style));
    }
    services.Document = &document;
    TBoxScope boxes;
    auto form = [] { return ModalWindow<TStyleNameForm>(); };
    std::string name = "Normal";
    // Two steps for one opening: the first OK is refused and leaves the window up, so the second
    // step still finds the form and can correct the name.
    WhileModal({[&] {
                    ASSERT_EQ(form()->LstBx->count(), 3);
                    EXPECT_EQ(form()->LstBx->item(0)->text(), "Body Text");
                    ASSERT_GE(form()->LstBx->currentRow(), 0) << "the given name is selected";
                    EXPECT_EQ(form()->LstBx->currentItem()->text(), "Normal");
                    EXPECT_FALSE(form()->DescMemo->toPlainText().isEmpty());
                    form()->Edt->setText("Nromal");
                    EXPECT_EQ(form()->LstBx->currentRow(), -1);
                    EXPECT_TRUE(form()->DescMemo->toPlainText().isEmpty());
                    form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(form());
                    EXPECT_EQ(boxes.LastText(),
                              "The \"Nromal\" style is not present in the active document.\r\r"
                              "Please choose a style from the list, or clear the \"Style\" box.");
                    form()->Edt->clear();
                    // An empty box is a valid answer: ChooseStyleName returns true and replaces
                    // "Normal" with an empty string.
                    form()->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(ChooseStyleName(name));
    EXPECT_EQ(name, "");

    WhileModal({[&] {
        QListWidgetItem* item = form()->LstBx->item(1);
        ASSERT_TRUE(item);
        // Emitting the signal does not move the current row by itself, so the text in Edt comes
        // from the form's click handler.
        emit form()->LstBx->itemClicked(item);
        EXPECT_EQ(form()->Edt->text(), "Heading 1");
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(ChooseStyleName(name));
    EXPECT_EQ(name, "Heading 1");
}

// A favourites folder with two levels of sub-folders, set in the options for the test.
class FavoritesDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Options().Internal.FavoritesFolder;
        savedLast_ = Options().Internal.LastFavSubfolder;
        Options().Internal.FavoritesFolder = folder.Root + "Favorites/";
        fs::create_directories(folder.Root + "Favorites");
    }
    // gtest calls this even when an ASSERT has ended the test body early, which would skip a
    // restore written at the end of the body.
    void TearDown() override {
        Options().Internal.FavoritesFolder = saved_;
        Options().Internal.LastFavSubfolder = savedLast_;
    }
    test::TScratchFolder folder;
    TTestDialogServices services;

private:
    std::string saved_, savedLast_;
};

TEST_F(FavoritesDialogs, AddToFavoritesIndentsByLevelAndRemembersTheChoice) {
    fs::create_directories(folder.Root + "Favorites/Work/Old");
    Options().Internal.LastFavSubfolder = "Work";
    auto form = [] { return ModalWindow<TAddToFavFrm>(); };
    WhileModal({[&] {
        ASSERT_EQ(form()->LstBx->count(), 3);
        // Each level adds five spaces: none for the root, five for Work, ten for Old. Row 1 is
        // current because LastFavSubfolder was "Work" on opening.
        EXPECT_EQ(form()->LstBx->item(0)->text(), "Favorites");
        EXPECT_EQ(form()->LstBx->item(1)->text(), "     Work");
        EXPECT_EQ(form()->LstBx->item(2)->text(), "          Old");
        EXPECT_EQ(form()->LstBx->currentRow(), 1);
        // The emitted double click carries an item but does not select it, so the row is set
        // first. No button is pressed: the double click alone accepts the form.
        form()->LstBx->setCurrentRow(2);
        emit form()->LstBx->itemDoubleClicked(form()->LstBx->item(2));
    }});
    EXPECT_TRUE(ChooseFavoritesFolder(ListFavoriteFolders(Options().Internal.FavoritesFolder)));
    EXPECT_EQ(Options().Internal.LastFavSubfolder, "Work/Old");
}

TEST_F(FavoritesDialogs, OrganizeAddsLinksAndRemovesObsoleteOnesOnce) {
    const std::string kept = folder.File("docs/Kept.rtf");
    const std::string gone = folder.File("docs/Gone.rtf");
    auto form = [] { return ModalWindow<TOrgFavForm>(); };
    WhileModal({[&] {
        // Both hooks are replaced before AddBtn is clicked, so the files come from here and a
        // question about the folder shows up as a failure.
        form()->ChooseDocuments = [&](const std::string& title, std::vector<std::string>& files) {
            EXPECT_EQ(title, "Add Documents To Favorites");
            files = {kept, gone};
            return true;
        };
        form()->ChooseFolder = [](const std::vector<std::string>&) {
            ADD_FAILURE() << "no sub-folders: the root is the target without a question";
            return false;
        };
        form()->AddBtn->click();
        EXPECT_TRUE(folder.Exists("Favorites/Kept.rtf"));
        EXPECT_TRUE(folder.Exists("Favorites/Gone.rtf"));
        fs::remove(gone);
        form()->RmvBtn->click();
        EXPECT_FALSE(folder.Exists("Favorites/Gone.rtf"));
        EXPECT_TRUE(folder.Exists("Favorites/Kept.rtf"));
        EXPECT_FALSE(form()->RmvBtn->isEnabled()) << "once per opening";
        // Two announcements for two links added and one removed: links are not announced one by
        // one, which would give three.
        EXPECT_EQ(services.FavoritesChanges, 2);
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ShowOrganizeFavorites();
}

TEST(DefaultLanguageDialog, UncheckingRemovesTheDocumentsLanguage) {
    TTestDialogServices services;
    TDoc document;
    services.Document = &document;
    services.Language = 0x0407;
    auto form = [] { return ModalWindow<TDefLangForm>(); };
    WhileModal({[&] {
        EXPECT_TRUE(form()->DefLangChkBx->isChecked());
        EXPECT_EQ(form()->LangCmbBx->currentData().toInt(), 0x0407);
        form()->DefLangChkBx->click();
        EXPECT_FALSE(form()->LangCmbBx->isEnabled());
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ExecuteModalForm<TDefLangForm>());
    EXPECT_EQ(services.LanguagesSet, std::vector<int32_t>{0});
    EXPECT_TRUE(services.RecentLanguages().empty());

    // The same services object serves all three openings, so LanguagesSet grows: {0} after the
    // first, {0, 0x040C} after the second, unchanged by the final cancel.
    services.Language = 0;
    WhileModal({[&] {
        EXPECT_FALSE(form()->DefLangChkBx->isChecked());
        // The box is ticked first because the language list is disabled while it is clear.
        // findData gives -1 for a language that is not listed, which would leave no current entry.
        form()->DefLangChkBx->click();
        form()->LangCmbBx->setCurrentIndex(form()->LangCmbBx->findData(0x040C));
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ExecuteModalForm<TDefLangForm>());
    EXPECT_EQ(services.LanguagesSet.back(), 0x040C);
    EXPECT_EQ(services.RecentLanguages(), std::vector<int32_t>{0x040C});

    WhileModal({[&] {
        EXPECT_EQ(form()->RecentCount, 1);
        EXPECT_EQ(form()->LangCmbBx->itemData(0).toInt(), 0x040C) << "recent languages first";
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ExecuteModalForm<TDefLangForm>());
    EXPECT_EQ(services.LanguagesSet.size(), 2u);
}

TEST(ClipLibraryOptionsDialog, TheBoxActsAtOnceAndClosingReloadsTheLibrary) {
    TTestDialogServices services;
    uint8_t& flags = Options().ClipLib.ClipLibFlags;
    const uint8_t saved = flags;
    flags = 0x3;
    auto form = [] { return ModalWindow<TOrganizeClipLibForm>(); };
    WhileModal({[&] {
        EXPECT_EQ(form()->LocatEdt->text().toStdString(), Options().ClipLib.ClipLibraryFolder);
        EXPECT_TRUE(form()->LocatEdt->isReadOnly());
        EXPECT_EQ(form()->DlgButtons->Buttons[bkCancel]->text(), "Close");
        EXPECT_EQ(form()->DlgButtons->Buttons[bkOK], nullptr);
        // With no OK button there is nothing to confirm: the click changes the live flags from 0x3
        // to 0x7, adding bit 0x4 and keeping the other two.
        form()->RplcChkBx->click();
        EXPECT_EQ(flags, 0x7);
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    ShowClipLibraryOptions();
    EXPECT_EQ(services.ClipLibraryChanges, 1);
    flags = saved;
}

} // namespace
} // namespace vel
