// The bookmark, hyperlink, field and table-of-contents commands as a person uses them: the
// real dialogs on the offscreen platform, answered by the test; each change is one undo step
// (the model dump after Ctrl+Z equals the one before).

#include "shell/gui/FieldDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "engine/model/FieldCodes.h"
#include "engine/ops/FieldCommands.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/FileCommandDialogs.h"
#include "shell/WaitingCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace vel::test {
namespace {

constexpr int32_t kUndo = 3840;

class FieldDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        savedInternal_ = Options().Internal;
        SetMessageBoxService(&boxes);
        RegisterEditCommands(manager);
        RegisterFieldDialogCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        Options().Internal = savedInternal_;
        EditTest::TearDown();
    }
    void Bookmark(int32_t par, int32_t from, int32_t to, std::u16string name) {
        doc.SetSelection(par, from, par, to, 0);
        doc.Perform(otInsertBookmarks, {&name});
        doc.ClearSelection(0);
    }
    std::vector<std::u16string> BookmarkNames() {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        std::vector<std::u16string> names;
        for (const TBookmarkName& b : doc.FieldIndex.BookmarkNames)
            names.push_back(b.Name);
        return names;
    }
    std::vector<TField*> Hyperlinks() {
        doc.FieldIndex.Dirty = true;
        doc.RebuildFieldIndex();
        std::vector<TField*> links;
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkField && f->Type == ftHyperlink) links.push_back(f);
        return links;
    }
    static void Ok() {
        auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkOK]->click();
    }
    static void Cancel() {
        auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkCancel]->click();
    }
    TCommandManager manager;
    TRecordingMessageBox boxes;

private:
    TInternalOptions savedInternal_;
};

// ---- bookmarks ----

TEST_F(FieldDialogCommandsTest, NewBookmarkProposesANameChecksItAndIsOneUndoStep) {
    EXPECT_FALSE(IsWaitingCommand(4531));
    EXPECT_FALSE(IsWaitingCommand(4537));
    Para("Chapter one begins here.");
    Bookmark(0, 0, 7, u"Start");
    doc.SetSelection(0, 8, 0, 11, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
                    auto* form = ModalWindow<TStringEditForm>();
                    ASSERT_TRUE(form);
                    EXPECT_EQ(form->windowTitle(), "New bookmark");
                    EXPECT_EQ(form->StrEdt->text(), "one");
                    EXPECT_EQ(form->StrEdt->maxLength(), 40);
                    form->StrEdt->setText("start"); // another bookmark's name
                    Ok();
                },
                [this] {
                    ASSERT_TRUE(ModalWindow<TStringEditForm>()) << "a refused name keeps it open";
                    ASSERT_EQ(boxes.Asked.size(), 1u);
                    EXPECT_EQ(boxes.Asked[0].Text,
                              "Bookmark \"start\" already exists. Please choose another name.");
                    ModalWindow<TStringEditForm>()->StrEdt->setText("first word");
                    Ok();
                }});
    ASSERT_TRUE(manager.Execute(4531));
    EXPECT_EQ(BookmarkNames(), (std::vector<std::u16string>{u"Start", u"first_word"}));
    EXPECT_EQ(StringEditMaxLength, 0) << "the limit is for the one call";
    ASSERT_TRUE(manager.Execute(kUndo));
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FieldDialogCommandsTest, BookmarkChooserRefusesUnknownNamesAndShowsNamesAsText) {
    Para("alpha beta gamma");
    Bookmark(0, 6, 10, u"zeta");
    Bookmark(0, 0, 5, u"<b>x</b>");
    Options().Internal.InternalFlags &= ~0x20000; // by location
    std::u16string chosen;
    WhileModal({[this] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->SortByLocatRadBtn->isChecked());
        ASSERT_EQ(form->NameLstBx->count(), 2);
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "<b>x</b>");
        form->NameEdt->setText("");
        Ok();
        EXPECT_EQ(boxes.Asked.back().Text, "Please specify a name for the bookmark.");
        form->NameEdt->setText("<i>nope</i>");
        Ok();
        EXPECT_EQ(boxes.Asked.back().Text,
                  "The \"<i>nope</i>\" bookmark could not be found in this document.");
        EXPECT_TRUE(form->NameEdt->hasFocus() || !form->isActiveWindow());
        form->NameEdt->setText("ZETA");
        Ok();
    }});
    EXPECT_TRUE(ChooseBookmark(doc, chosen));
    EXPECT_EQ(chosen, u"zeta") << "the name as the document spells it";
}

TEST_F(FieldDialogCommandsTest, BookmarkChooserSortsThroughTheCommandsAndNeedsBookmarks) {
    Para("alpha beta gamma");
    std::u16string chosen;
    WhileModal({[] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->DlgButtons->Buttons[bkOK]->isEnabled());
        Cancel();
    }});
    EXPECT_FALSE(ChooseBookmark(doc, chosen));

    Bookmark(0, 0, 5, u"zeta");
    Bookmark(0, 6, 10, u"beta");
    Options().Internal.InternalFlags &= ~0x20000;
    // the dialog runs the sort commands through the shell's command manager
    struct TServices : TDialogServices {
        TCommandManager* Manager = nullptr;
        bool ExecuteCommand(int32_t id) override { return Manager->Execute(id); }
    } services;
    services.Manager = &manager;
    SetDialogServices(&services);
    chosen = u"zeta";
    WhileModal({[] {
        auto* form = ModalWindow<TBookmarkForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "zeta");
        EXPECT_EQ(form->NameLstBx->currentItem()->text(), "zeta");
        form->SortByNameRadBtn->click();
        EXPECT_EQ(form->NameLstBx->item(0)->text(), "beta");
        form->SortByLocatRadBtn->click();
        EXPECT_EQ(form->NameLstBx->currentItem()->text(), "zeta") << "the selection is kept";
        form->SortByNameRadBtn->click();
        Cancel();
    }});
    EXPECT_FALSE(ChooseBookmark(doc, chosen));
    SetDialogServices(nullptr);
    EXPECT_NE(Options().Internal.InternalFlags & 0x20000, 0);
    EXPECT_EQ(manager.GetCheckState(4534), csChecked);
}

} // namespace
} // namespace vel::test
