// The batch conversion dialog: what its OK check says, the folders it refuses, the files it
// lists, and the folder buttons.

#include "dialogs/gui/BatConvFrm.h"

#include "DialogGuiTools.h"
#include "tests/core/ScratchHome.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace vel {
namespace {

using test::TScratchHome;
using test::Touch;

// The form is a plain member and is driven without a modal loop. The source folder holds one file
// at the top and one in a sub-folder that the chosen types match, and a .docx that must stay out
// of the lists.
class BatConvFrmTest : public ::testing::Test {
protected:
    BatConvFrmTest() {
        Source = Home.Root + "src";
        Touch(Source + "/a.rtf", "{\\rtf1 a\\par}");
        Touch(Source + "/sub/b.txt", "b");
        Touch(Source + "/c.docx", "x");
        Form.SrcPathEdt->setText(QString::fromStdString(Source));
        Form.DestPathEdt->setText(QString::fromStdString(Home.Root + "out"));
    }
    // Presses OK; true when the dialog would close.
    bool PressOk() {
        QObject* ok = Form.DlgButtons->Buttons[bkOK];
        // The result is set to 1 first, as a real press of OK would leave it. The handler takes it
        // back when a check fails, so a value still at 1 means that the dialog would close.
        Form.SetModalResult(1);
        Form.DlgButtonClick(ok);
        return Form.ModalResult() == 1;
    }
    TScratchHome Home;
    TBoxScope Boxes;
    TBatConvForm Form;
    std::string Source;
};

TEST_F(BatConvFrmTest, OkCheckSaysWhatIsMissingAndListsTheFiles) {
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Boxes.LastText(), MsgBatchNoType);

    Form.TypeChkBx[1]->setChecked(true); // DOC: ".docx" does not count
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Boxes.LastText(), MsgBatchNoFiles);

    Form.TypeChkBx[0]->setChecked(true);
    // Types 0 and 5 cover .rtf and .txt. The text file lies in "sub", so at first a.rtf alone is
    // listed, and b.txt joins it once sub-folders are switched on.
    Form.TypeChkBx[5]->setChecked(true);
    EXPECT_TRUE(PressOk());
    EXPECT_EQ(Form.Files, std::vector<std::string>{Source + "/a.rtf"});
    Form.SubFoldChkBx->setChecked(true);
    EXPECT_TRUE(PressOk());
    EXPECT_EQ(Form.Files, (std::vector<std::string>{Source + "/a.rtf", Source + "/sub/b.txt"}));
}

TEST_F(BatConvFrmTest, TargetInsideTheSourceIsRefused) {
    // A type has to be checked here, since otherwise the complaint about the missing type would
    // come instead of the one about the folder.
    Form.TypeChkBx[0]->setChecked(true);
    for (const std::string& target : {Source, Source + "/sub"}) {
        Form.DestPathEdt->setText(QString::fromStdString(target));
        const size_t asked = Boxes.Boxes.Asked.size();
        EXPECT_FALSE(PressOk()) << target;
        ASSERT_EQ(Boxes.Boxes.Asked.size(), asked + 1);
        EXPECT_NE(Boxes.LastText().find("cannot be put into the source folder"), std::string::npos);
    }
}

TEST_F(BatConvFrmTest, BrowseButtonsAskWithTheirTitlesAndTakeTheChoice) {
    std::vector<std::string> titles;
    Form.ChooseFolder = [&](const std::string& title, std::string& folder) {
        titles.push_back(title);
        if (titles.size() == 2) return false; // cancelled: the folder stays
        // The chooser receives the path from the edit in this argument and changes it in place,
        // which is why the source ends in "/chosen".
        folder += "/chosen";
        return true;
    };
    Form.SrcBrowseBtn->click();
    Form.DestBrowseBtn->click();
    EXPECT_EQ(titles, (std::vector<std::string>{"Choose a folder with documents to convert:",
                                                "Choose a folder to save converted documents to:"}));
    EXPECT_EQ(Form.SrcPathEdt->text().toStdString(), Source + "/chosen");
    EXPECT_EQ(Form.DestPathEdt->text().toStdString(), Home.Root + "out");
    EXPECT_EQ(Form.DestFmtCmbBx->count(), 6);
}

} // namespace
} // namespace vel
