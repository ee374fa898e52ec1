// The folder history dialog: folders listed alphabetically, added through the folder chooser
// (ending with "/"), removed, and the list locked; Cancel changes nothing.

#include "dialogs/gui/EdtFldrHistoryLst.h"

#include "DialogGuiTools.h"
#include "ModalAnswers.h"
#include "core/FileHistory.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace vel {
namespace edit_folder_history_test {

// Items is filled directly, so the folders keep the order given here. The tests pass them unsorted
// to see what the dialog makes of them.
TFileList History(std::vector<std::string> items, bool locked) {
    TFileList history(1);
    history.Items = std::move(items);
    history.Locked = locked;
    return history;
}

TEST(EditFolderHistory, ConfirmingStoresTheFoldersAlphabeticallyAndTheLock) {
    // The mixed case matters: sorted by character code, "/home/Beta/" would come before
    // "/home/alpha/", because B (0x42) is below a (0x61). The expected order ignores case.
    TFileList history = History({"/srv/zeta/", "/home/Beta/", "/home/alpha/"}, false);
    WhileModal({[] {
        auto* form = ModalWindow<TEdtFldrHistoryLstFrm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Edit Folder History List");
        EXPECT_EQ(form->LstBx->currentRow(), 0);
        EXPECT_TRUE(form->DelBtn->isEnabled());
        EXPECT_FALSE(form->LockChkBx->isChecked());
        // The folder is given without its final "/"; the form appends it and makes the new line
        // the current one.
        form->AddFolder("/home/gamma");
        EXPECT_EQ(form->LstBx->currentItem()->text(), "/home/gamma/");
        form->LockChkBx->setChecked(true);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(EditFolderHistory(history));
    EXPECT_EQ(history.Items, (std::vector<std::string>{"/home/alpha/", "/home/Beta/",
                                                       "/home/gamma/", "/srv/zeta/"}));
    EXPECT_TRUE(history.Locked);
}

TEST(EditFolderHistory, CancelLeavesTheHistoryAndItsLock) {
    TFileList history = History({"/b/", "/a/"}, true);
    WhileModal({[] {
        auto* form = ModalWindow<TEdtFldrHistoryLstFrm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->LockChkBx->isChecked());
        // Both the list and the lock are changed before Cancel. The history must keep even its
        // unsorted order, which shows that the form sorts and edits a list of its own.
        form->DelBtnClick();
        form->LockChkBx->setChecked(false);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(EditFolderHistory(history));
    EXPECT_EQ(history.Items, (std::vector<std::string>{"/b/", "/a/"}));
    EXPECT_TRUE(history.Locked);
}

// A listed folder is only selected again; removing selects the line at the same place, or the
// last line, and the last removal disables "&Remove".
TEST(EditFolderHistory, AddingAndRemovingLines) {
    TEdtFldrHistoryLstFrm form(History({"/c/", "/a/", "/b/"}, false));
    // "/b" is completed to "/b/" before it is compared, so it matches the line already there:
    // still three lines, with row 1 of /a/, /b/, /c/ selected.
    form.AddFolder("/b");
    EXPECT_EQ(form.LstBx->count(), 3);
    EXPECT_EQ(form.LstBx->currentRow(), 1);
    // Removing row 1 moves /c/ up into row 1. Removing that leaves no row 1, so the selection
    // falls back to row 0, and the third removal empties the list.
    form.DelBtnClick();
    EXPECT_EQ(form.Folders(), (std::vector<std::string>{"/a/", "/c/"}));
    EXPECT_EQ(form.LstBx->currentRow(), 1);
    form.DelBtnClick();
    EXPECT_EQ(form.LstBx->currentRow(), 0);
    EXPECT_TRUE(form.DelBtn->isEnabled());
    form.DelBtnClick();
    EXPECT_EQ(form.LstBx->count(), 0);
    EXPECT_FALSE(form.DelBtn->isEnabled());
    form.AddFolder("/d/");
    EXPECT_TRUE(form.DelBtn->isEnabled());
}

// "&Add..." asks the folder chooser; the chosen folder joins the list with a "/".
TEST(EditFolderHistory, AddAsksTheFolderChooser) {
    QTemporaryDir folder;
    const QString chosen = folder.path();
    TEdtFldrHistoryLstFrm form(History({}, false));
    EXPECT_FALSE(form.DelBtn->isEnabled());
    test::TModalAnswers answers;
    QString title;
    // The step is registered before AddBtnClick, which blocks while the chooser is open. The title
    // is copied out because the dialog is gone by the time it is compared.
    answers.Then<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        dialog.setDirectory(chosen);
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    form.AddBtnClick();
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(title, "Choose a folder to add to the history list:");
    // QTemporaryDir returns its path without a final "/", so the one expected here was added by
    // the form.
    EXPECT_EQ(form.Folders(), (std::vector<std::string>{chosen.toStdString() + "/"}));
    EXPECT_TRUE(form.DelBtn->isEnabled());
}

} // namespace edit_folder_history_test
} // namespace vel
