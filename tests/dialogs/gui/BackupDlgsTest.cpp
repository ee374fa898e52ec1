/*
 * Drives the backup options dialog and the dialog that deletes backups over a scratch folder of
 * real files, and checks both what the calls return and what is left on disk. The steps are queued
 * with WhileModal before the blocking call, so control passes from that call into the steps and
 * comes back when a button closes the dialog. The options record is written when the dialog is
 * accepted, whereas deleting and moving files takes effect at once. The backup folder is a
 * program-wide setting, so the fixture points it at the scratch folder and restores it afterwards.
 */
#include "dialogs/gui/BackupDlgs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "dialogs/BackupFiles.h"
#include "tests/dialogs/DialogTestTools.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

namespace vel {
namespace {

// The bit of LoadSaveFlags that the dialog shows as a checked SepFldrChkBx.
constexpr uint16_t kSeparateFolders = 0x20;

// A backup folder with five backups of one document, one of another, and a file of the
// user's own; the options holder points at it for the test.
class BackupDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = OptionsHolder().BackupFolder;
        OptionsHolder().BackupFolder = folder.Root;
        // A backup carries the document's name with a date and time before the extension, so
        // "Report 23-05-10 0900.docx" belongs to "Report.docx". The file mine.txt has no such
        // stamp and must survive the deletions.
        for (const char* name :
             {"Report 23-05-10 0900.docx", "Report 23-05-11 0900.docx", "Report 23-05-12 0900.docx",
              "Report 23-05-13 0900.docx", "Report 23-05-14 0900.docx",
              "sub/Letter 23-01-01 1000.rtf", "mine.txt"})
            folder.File(name);
        // The field holds an index into the combo box and not a number of files. At index 5 the
        // five Report backups are within the limit, so there is nothing to trim until a test
        // lowers it.
        options.Backup_MaxFiles = 5; // 10 files
        options.Backup_MinDiff = 2;
        options.Backup_MaxAmount = 100;
    }
    void TearDown() override { OptionsHolder().BackupFolder = saved_; }
    // Finds the open dialog anew at each call, so it is of use only inside a WhileModal step.
    static TBackupFilesForm* Form() { return ModalWindow<TBackupFilesForm>(); }

    test::TScratchFolder folder;
    TLoadSaveOptions options;
    TBoxScope boxes;

private:
    std::string saved_;
};

TEST_F(BackupDialogs, LoweringTheLimitTrimsAfterAskingAndRaisingItNever) {
    WhileModal({[&] {
        EXPECT_EQ(Form()->LocatEdt->text().toStdString(), folder.Root);
        EXPECT_TRUE(Form()->DelBtn->isEnabled());
        EXPECT_NE(Form()->SizeLbl->text().indexOf("Disk space currently used by the backups: "),
                  -1);
        // The answers are used up in this order: the first attempt is refused and the combo box
        // goes back to 5, the second one trims.
        boxes.Boxes.Answers = {mrNo, mrYes};
        Form()->BackupFileNumLimitCmbBx->setCurrentIndex(2); // 3 files: No
        EXPECT_EQ(Form()->BackupFileNumLimitCmbBx->currentIndex(), 5) << "No changes nothing";
        EXPECT_TRUE(folder.Exists("Report 23-05-10 0900.docx"));
        Form()->BackupFileNumLimitCmbBx->setCurrentIndex(2); // Yes
        EXPECT_EQ(boxes.Boxes.Asked.size(), 2u);
        EXPECT_EQ(boxes.LastText(),
                  "Velmoran is about to remove excess backup files.\rWould you like to proceed?");
        Form()->BackupFileNumLimitCmbBx->setCurrentIndex(8); // raising: no question
        EXPECT_EQ(boxes.Boxes.Asked.size(), 2u);
        Form()->DoBackupChkBx->click();
        EXPECT_TRUE(Form()->TimeDiffCmbBx->isEnabled());
        Form()->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(EditBackupOptions(options));
    EXPECT_EQ(options.Backup_MaxFiles, 8);
    EXPECT_EQ(options.LoadSaveFlags & 0x10, 0x10);
    // Trimming to three removed the two backups with the oldest dates. It happened on the answer
    // Yes, when the limit was 3; raising it to 8 afterwards brings nothing back.
    EXPECT_FALSE(folder.Exists("Report 23-05-10 0900.docx"));
    EXPECT_FALSE(folder.Exists("Report 23-05-11 0900.docx"));
    EXPECT_TRUE(folder.Exists("Report 23-05-12 0900.docx"));
    EXPECT_TRUE(folder.Exists("mine.txt"));
}

TEST_F(BackupDialogs, TheLimitOneWithSubFoldersDeletesEveryBackupButNothingElse) {
    options.LoadSaveFlags = kSeparateFolders;
    const TLoadSaveOptions before = options;
    WhileModal({[&] {
        EXPECT_TRUE(Form()->SepFldrChkBx->isChecked());
        boxes.Boxes.Answers = {mrYes};
        // Index 0 does not go together with separate folders: the box is unchecked and disabled,
        // and the backups are removed on the change itself, before any button closes the dialog.
        Form()->BackupFileNumLimitCmbBx->setCurrentIndex(0);
        EXPECT_EQ(boxes.LastText(), "Toggling this option will remove all current backup "
                                    "files.\rWould you like to proceed?");
        EXPECT_FALSE(Form()->SepFldrChkBx->isChecked());
        EXPECT_FALSE(Form()->SepFldrChkBx->isEnabled());
        EXPECT_FALSE(Form()->DelBtn->isEnabled()) << "no backups are left";
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(EditBackupOptions(options));
    EXPECT_EQ(options.Backup_MaxFiles, before.Backup_MaxFiles) << "Cancel keeps the record";
    EXPECT_FALSE(HasBackupFiles(folder.Root)) << "deletions are not undone by Cancel";
    EXPECT_TRUE(folder.Exists("mine.txt"));
}

TEST_F(BackupDialogs, AnInvalidDiskSpaceKeepsTheDialogOpen) {
    // The first step ends with a refused OK. The second runs because the same call is still in its
    // modal loop, and it would find no form if OK had closed the dialog.
    WhileModal({[&] {
                    EXPECT_EQ(Form()->TrackBar->maximum(), BackupDiskLimit(folder.Root));
                    Form()->TrackBar->setValue(3);
                    EXPECT_EQ(Form()->MaxAmountUpDnEdt->text(), "3 MB");
                    Form()->MaxAmountUpDnEdt->setText("lots");
                    Form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(boxes.LastText(), "The specified number is invalid.");
                    Form()->MaxAmountUpDnEdt->setText("7");
                    Form()->DlgButtons->Buttons[bkOK]->click();
                }});
    EXPECT_TRUE(EditBackupOptions(options));
    EXPECT_EQ(options.Backup_MaxAmount, 7);
}

TEST_F(BackupDialogs, MovingTheFolderRefusesRootsAndTurnsCancelIntoClose) {
    test::TScratchFolder target;
    std::vector<std::string> answers = {"/", target.Root + "new"};
    // The drive root is refused and the chooser is called again within the same click, so two
    // answers serve one press of the button.
    WhileModal({[&] {
        Form()->ChooseFolder = [&](const std::string& title, std::string& chosen) {
            EXPECT_EQ(title, "Choose a folder for your backups:");
            if (answers.empty()) return false;
            chosen = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        // The system-folder question opens inside the click: answer it from the event loop.
        QTimer::singleShot(0, [] {
            auto* question = ModalWindow<TChangeSysFolderFrm>();
            ASSERT_TRUE(question);
            // Overwriting has a meaning only when files are moved, so the box is enabled by
            // choosing Move.
            EXPECT_FALSE(question->OverwriteChkBx->isEnabled());
            question->MoveRadBtn->click();
            EXPECT_TRUE(question->OverwriteChkBx->isEnabled());
            question->DlgButtons->Buttons[bkOK]->click();
        });
        Form()->ChooseFldrBtn->click();
        EXPECT_EQ(boxes.Boxes.Asked.at(0).Text,
                  "Backups cannot be saved to a drive root. Please select another folder.");
        EXPECT_EQ(Form()->LocatEdt->text().toStdString(), target.Root + "new/");
        EXPECT_EQ(Form()->DlgButtons->Buttons[bkCancel]->text(), "Close");
        Form()->BackupFileNumLimitCmbBx->setCurrentIndex(9);
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_TRUE(EditBackupOptions(options)) << "Close keeps the settings as OK would";
    EXPECT_EQ(options.Backup_MaxFiles, 9);
    EXPECT_EQ(GetBackupFolder(), target.Root + "new/");
    EXPECT_TRUE(target.Exists("new/Report 23-05-14 0900.docx"));
    // The move takes the whole content of the folder, the user's own file included, whereas the
    // deletions leave that file alone.
    EXPECT_TRUE(target.Exists("new/mine.txt"));
    EXPECT_FALSE(folder.Exists("mine.txt")) << "moved";
    EXPECT_TRUE(folder.Exists("")) << "the old folder is there again, empty";
}

TEST_F(BackupDialogs, DeleteBackupFilesListsDocumentsOnceAndWantsAChoice) {
    // A sixth Report backup in a folder of its own. Seven backups of two documents must give two
    // rows, and deleting Report must reach this one too.
    folder.File("sub2/Report 23-06-01 0900.docx");
    auto form = [] { return ModalWindow<TDelBackupFilesForm>(); };
    WhileModal({[&] {
                    ASSERT_EQ(form()->ChkLstBx->count(), 2);
                    EXPECT_EQ(form()->ChkLstBx->item(0)->text(), "Letter.rtf");
                    EXPECT_EQ(form()->ChkLstBx->item(1)->text(), "Report.docx");
                    form()->DeleteBtn->click();
                },
                [&] {
                    ASSERT_TRUE(form()) << "nothing checked keeps the dialog open";
                    EXPECT_EQ(boxes.LastText(),
                              "Please specify documents whose backup files you want to delete.");
                    form()->ChkLstBx->item(1)->setCheckState(Qt::Checked);
                    form()->DeleteBtn->click();
                }});
    EXPECT_TRUE(RunDeleteBackupFiles());
    EXPECT_EQ(ListBackedUpDocuments(folder.Root), std::vector<std::string>{"Letter.rtf"});
    // Its only file was a deleted backup, so the emptied folder goes as well.
    EXPECT_FALSE(folder.Exists("sub2"));
    EXPECT_TRUE(folder.Exists("mine.txt"));

    WhileModal({[&] {
        form()->SelectAllBtn->click();
        form()->DeleteBtn->click();
    }});
    EXPECT_TRUE(RunDeleteBackupFiles());
    EXPECT_FALSE(HasBackupFiles(folder.Root));
    EXPECT_TRUE(folder.Exists("mine.txt"));
}

} // namespace
} // namespace vel
