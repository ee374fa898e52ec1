// The font-size list, the templates of the new-document formats, the window list and the
// one-line text entry.

#include "dialogs/gui/SmallDlgs.h"

#include "DialogGuiTools.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "ui/gui/ValidCmp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

// The dialogs here may change the General options, so each test gets them back as they were; the
// other options are not saved.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Options().General; }
    void TearDown() override { Options().General = saved_; }

private:
    TGeneralOptions saved_;
};

// Texts of all rows from top to bottom, so that a list can be compared with its expected content
// and order at once.
std::vector<QString> Rows(QListWidget* list) {
    std::vector<QString> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text());
    return rows;
}

TEST_F(SmallDialogs, FontSizesKeepTheirOrderAndAtLeastOneItem) {
    // With the default sizes in place there is nothing to restore, which is why Restore must start
    // out disabled.
    Options().General.FontSizes = DefaultFontSizes;
    TBoxScope boxes;
    WhileModal({[] {
        auto* form = ModalWindow<TFontSizesForm>();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->RestoreBtn->isEnabled());
        // A new size is sorted in and selected: 10.5 has to land between 10 and 11.
        form->UpDnEdt->setText("10.5");
        form->AddBtn->click();
        EXPECT_EQ(form->LstBx->currentItem()->text(), "10.5");
        EXPECT_EQ(form->LstBx->item(form->LstBx->currentRow() - 1)->text(), "10");
        EXPECT_EQ(form->LstBx->item(form->LstBx->currentRow() + 1)->text(), "11");
        EXPECT_TRUE(form->RestoreBtn->isEnabled());
        // Counted after 10.5 was added, so that neither the duplicate 12 nor the refused 1000.5
        // below may change it.
        const int count = form->LstBx->count();
        form->UpDnEdt->setText("12");
        form->AddBtn->click();
        EXPECT_EQ(form->LstBx->count(), count) << "12 is there already";
        EXPECT_EQ(form->LstBx->currentItem()->text(), "12");
        // The options keep sizes up to 1000 pt only.
        form->UpDnEdt->setText("1000.5");
        // Just above the upper limit: the size is refused with the first of the two messages
        // checked at the end.
        form->AddBtn->click();
        EXPECT_EQ(form->LstBx->count(), count);
        form->RestoreBtn->click();
        EXPECT_FALSE(form->RestoreBtn->isEnabled());
        // Removes down to a single size. The further click below must then be refused with the
        // second message and leave the list at one.
        while (form->LstBx->count() > 1)
            form->RemoveBtn->click();
        form->RemoveBtn->click();
        EXPECT_EQ(form->LstBx->count(), 1);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(EditFontSizes());
    // Sizes are kept as whole numbers of half points, so 10.5 would be 21, and the 144 left here
    // is 72 pt.
    EXPECT_EQ(Options().General.FontSizes, std::vector<int32_t>{144});
    // Two messages in all: adding the duplicate 12 selects the existing row without a word.
    ASSERT_EQ(boxes.Boxes.Asked.size(), 2u);
    EXPECT_EQ(boxes.Boxes.Asked[0].Text, "The number must be between 2 and 1000.");
    EXPECT_EQ(boxes.Boxes.Asked[1].Text, "Font sizes must include at least one item.");
}

// Picks the template file the test names.
class TTemplateChooser : public TTestDialogServices {
public:
    std::string Chosen; // empty: the user cancels
    // On cancel the path is left untouched, as a caller would see it from a real file dialog.
    bool ChooseDocumentTemplate(const std::string&, std::string& path) override {
        if (Chosen.empty()) return false;
        path = Chosen;
        return true;
    }
    // Counted so that the test can tell that the preview is dropped after a cancelled choice as
    // well as after a successful one.
    void ForgetDocumentPreview() override { ++PreviewsForgotten; }
    int32_t PreviewsForgotten = 0;
    std::vector<TOpenDocument> OpenDocuments() override { return Open; }
    std::vector<TOpenDocument> Open;
};

TEST_F(SmallDialogs, AMissingTemplateIsReportedAndCanBeReplaced) {
    // This is the program's own templates folder, not one made for the test, so the files go into
    // a subfolder that is removed at the end.
    const std::filesystem::path folder(GetTemplatesFolder());
    std::filesystem::create_directories(folder / "Letters");
    const std::filesystem::path chosen = folder / "Letters" / "Plain.rtf";
    { std::ofstream(chosen) << "{\\rtf1}"; }
    TDefDocTemplates record;
    record.DefDocFmt = 0;
    // One template for each format, in the order of the list rows. The first names a file that
    // does not exist; the others are empty.
    record.Templates = {"Missing.rtf", "", "", "", ""};
    TBoxScope boxes;
    TTemplateChooser services;
    WhileModal({[&services, &chosen] {
        auto* form = ModalWindow<TDocFmtAssocForm>();
        ASSERT_TRUE(form);
        const std::vector<QString> expected = {"Rich Text Format", "MS Word DOC", "MS Word DOCX",
                                               "Encrypted Document", "Plain Text"};
        EXPECT_EQ(Rows(form->DocFmtLstBx), expected);
        EXPECT_EQ(form->TemplateEdt->text(), "Missing.rtf");
        // Cancelled or chosen, the open dialog forgets the file it previewed last.
        form->ChangeTemplateBtn->click();
        EXPECT_EQ(form->TemplateEdt->text(), "Missing.rtf");
        EXPECT_EQ(services.PreviewsForgotten, 1);
        services.Chosen = chosen.string();
        form->ChangeTemplateBtn->click();
        EXPECT_EQ(services.PreviewsForgotten, 2);
        // A file under the templates folder is kept relative to it: <folder>/Letters/Plain.rtf
        // becomes Letters/Plain.rtf.
        EXPECT_EQ(form->TemplateEdt->text(), "Letters/Plain.rtf");
        form->DocFmtCmbBx->setCurrentIndex(4);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(EditDocumentTemplates(record));
    EXPECT_EQ(record.Templates[0], "Letters/Plain.rtf");
    // The record holds a format number, not the index in the combo box: index 4 is stored as 6.
    EXPECT_EQ(record.DefDocFmt, 6);
    ASSERT_FALSE(boxes.Boxes.Asked.empty());
    EXPECT_EQ(boxes.Boxes.Asked[0].Text,
              "Cannot open file \"" + (folder / "Missing.rtf").string() + "\".");
    std::filesystem::remove_all(folder / "Letters");
}

// Two documents are open and the second is passed as the one to leave out, so the list has a
// single row.
TEST_F(SmallDialogs, TheWindowListLeavesOutTheExcludedDocument) {
    TDoc first(true), second(true);
    TTemplateChooser services;
    services.Open = {{&first, "/home/u/first.rtf"}, {&second, "/home/u/second.rtf"}};
    services.Document = &second;
    WhileModal({[] {
        auto* form = ModalWindow<TDocListForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Activate Document");
        ASSERT_EQ(form->WndLstBx->count(), 1);
        EXPECT_TRUE(form->WndLstBx->item(0)->text().contains("first.rtf"));
        // The signal is emitted directly, with no mouse events; a double click has to choose the
        // row and close the dialog without OK.
        emit form->WndLstBx->itemDoubleClicked(form->WndLstBx->item(0));
    }});
    EXPECT_EQ(ChooseDocumentWindow("Activate Document", &second, 0), &first);
    // Now the excluded document is the only one open: the list is empty, and OK without a row must
    // give a null document.
    services.Open = {{&second, "/home/u/second.rtf"}};
    WhileModal({[] {
        auto* form = ModalWindow<TDocListForm>();
        EXPECT_EQ(form->WndLstBx->count(), 0);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_EQ(ChooseDocumentWindow("Activate Document", &second, 0), nullptr);
}

TEST_F(SmallDialogs, TextEntryKeepsItsLimitAndAsksTheValidator) {
    // A global limit that the dialog reads, so it is set before the dialog opens and put back to 0
    // afterwards, or later text entries would inherit it.
    StringEditMaxLength = 40;
    std::vector<std::string> asked;
    // Records each text it is asked about and refuses "taken", so the test sees both the order and
    // the number of the questions.
    auto validator = [&asked](void*, const std::string& text) {
        asked.push_back(text);
        return text != "taken";
    };
    WhileModal({[] {
        auto* form = ModalWindow<TStrEditForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "New bookmark");
        // One character over the limit: 41 are set and 40 remain.
        form->StrEdt->setText(QString(41, 'x'));
        EXPECT_EQ(form->StrEdt->text().size(), 40);
        form->StrEdt->setText("taken");
        form->DlgButtons->Buttons[bkOK]->click();
        // A refused text leaves the dialog open, so the same step can correct it and press OK
        // again.
        EXPECT_TRUE(form->isVisible());
        form->StrEdt->setText("Intro");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    std::string text = "start";
    EXPECT_TRUE(EditStringValue(text, "New bookmark", validator));
    StringEditMaxLength = 0;
    EXPECT_EQ(text, "Intro");
    // The validator is asked once for each OK; the forty x's were replaced before OK and never
    // reach it.
    EXPECT_EQ(asked, (std::vector<std::string>{"taken", "Intro"}));
}

} // namespace
} // namespace vel
