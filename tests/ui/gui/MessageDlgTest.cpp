#include "ui/gui/MessageDlg.h"

#include "GuiTestTools.h"
#include "core/Settings.h"
#include "ui/gui/RichViewer.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

namespace vel {
namespace {

constexpr uint16_t YesNo = 3, YesNoCancel = 11, OK = 4;

class MessageDlg : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGuiMessageBox();
        saved = Options().Internal.OptMsgs;
        Options().Internal.OptMsgs.assign(54, '\0');
    }
    void TearDown() override {
        Options().Internal.OptMsgs = saved;
        SetMessageBoxService(nullptr);
    }
    // The open box's buttons from left to right, by index.
    static std::vector<uint8_t> Row() {
        std::vector<uint8_t> row;
        for (TModalButton* button : ModalWindow<TMessageDlgForm>()->Buttons)
            row.push_back(TMessageDlgForm::ButtonIndex(button));
        return row;
    }
    TShellScope scope;
    std::string saved;
};

TEST_F(MessageDlg, YesNoCancelLayoutAndEsc) {
    WhileModal({[&] {
        auto* box = ModalWindow<TMessageDlgForm>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Confirm");
        EXPECT_EQ(Row(), (std::vector<uint8_t>{mbYes, mbNo, mbCancel}));
        EXPECT_TRUE(box->Button(mbYes)->isDefault());
        EXPECT_TRUE(box->Button(mbCancel)->Cancel);
        EXPECT_EQ(box->CheckBox, nullptr);
        // Three 83 × 23 buttons, 6 apart, centred; the client area fits the wider of the
        // text column (with the 32-pixel icon) and the row, with 15 on each side.
        const int row = 3 * 83 + 2 * 6;
        EXPECT_EQ(box->width(), std::max(box->TextRect.width() + 15 + 32, row) + 30);
        EXPECT_EQ(
            box->Button(mbYes)->geometry(),
            QRect((box->width() - row) / 2, std::max(box->TextRect.height(), 32) + 26, 83, 23));
        EXPECT_EQ(box->Button(mbCancel)->x() - box->Button(mbNo)->x(), 89);
        EXPECT_EQ(box->height(), std::max(box->TextRect.height(), 32) + 23 + 39);
        PressKey(box, Qt::Key_Escape);
    }});
    EXPECT_EQ(ShowMessageBox("Save changes?", mtConfirmation, YesNoCancel), mrCancel);
    EXPECT_EQ(scope.Shell.Sounds, std::vector<int32_t>{1003}) << "the confirmation sound";
}

TEST_F(MessageDlg, ClosingWithoutCancelAnswersNoOrOk) {
    WhileModal({[] { PressKey(ModalWindow<TMessageDlgForm>(), Qt::Key_Escape); }});
    EXPECT_EQ(ShowMessageBox("q", mtConfirmation, YesNo), mrNo);
    WhileModal({[] { ModalWindow<TMessageDlgForm>()->close(); }});
    EXPECT_EQ(ShowMessageBox("q", mtConfirmation, YesNo), mrNo);
    WhileModal({[] { PressKey(ModalWindow<TMessageDlgForm>(), Qt::Key_Escape); }});
    EXPECT_EQ(ShowInfoMessage("done"), mrOK);
}

TEST_F(MessageDlg, LastButtonCaptionAndAmpersands) {
    WhileModal({[] {
        auto* box = ModalWindow<TMessageDlgForm>();
        EXPECT_EQ(Row(), (std::vector<uint8_t>{mbYes, mbYesToAll, mbNo}));
        EXPECT_EQ(box->windowTitle(), "Selection Statistics");
        EXPECT_EQ(box->Message->text(), "Tom & Jerry\nnext line");
        box->Button(mbYesToAll)->click();
    }});
    MessageDlgInfo.LastButton = mbNo;
    MessageDlgInfo.Caption = "Selection Statistics";
    EXPECT_EQ(ShowMessageBox("Tom & Jerry\rnext line", mtWarning, YesNo | ButtonBit(mbYesToAll)),
              mrYesToAll);
}

// A plain box (the word count's report) has no icon and no sound: the text starts at the
// margin, and the caption is the caller's, else the program's name.
TEST_F(MessageDlg, APlainBoxHasNoIconAndNoSound) {
    for (const char* caption : {"Document Statistics", ""}) {
        WhileModal({[caption] {
            auto* box = ModalWindow<TMessageDlgForm>();
            EXPECT_EQ(box->Icon, nullptr);
            EXPECT_EQ(box->TextRect.left(), 15);
            EXPECT_EQ(box->windowTitle(),
                      *caption ? QString(caption) : QGuiApplication::applicationDisplayName());
            box->Button(mbOK)->click();
        }});
        scope.Shell.Sounds.clear();
        MessageDlgInfo.Caption = caption;
        EXPECT_EQ(ShowMessageBox("Words: 3", mtPlain, ButtonBit(mbOK)), mrOK);
        EXPECT_TRUE(scope.Shell.Sounds.empty());
    }
}

TEST_F(MessageDlg, LongTextWrapsToTheColumn) {
    WhileModal({[] {
        auto* box = ModalWindow<TMessageDlgForm>();
        EXPECT_LE(box->TextRect.width(), std::min(450, MainMonitorRect().width() / 2));
        EXPECT_GT(box->TextRect.height(), 3 * box->fontMetrics().height()) << "wrapped";
        EXPECT_EQ(box->width(), box->TextRect.width() + 15 + 32 + 30);
        box->Button(mbOK)->click();
    }});
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word ";
    ShowWarningMessage(words);
}

TEST_F(MessageDlg, OptionalMessagesRememberTheirAnswer) {
    // Optional message 46 answered "Yes to All" with the box ticked: later it answers at once,
    // silently and without a window.
    WhileModal({[] {
        auto* box = ModalWindow<TMessageDlgForm>();
        ASSERT_NE(box->CheckBox, nullptr);
        EXPECT_EQ(box->CheckBox->text(), "Do not a&sk again");
        EXPECT_GE(box->CheckBox->width(), box->CheckBox->sizeHint().width())
            << "the caption is cut off";
        EXPECT_TRUE(box->Viewer->isHidden());
        const int height = box->height();
        box->CheckBox->click();
        EXPECT_FALSE(box->Viewer->isHidden()) << "the explanation shows under a ticked box";
        EXPECT_GT(box->height(), height);
        EXPECT_NE(box->Viewer->Text().find("^bYes^d, ^bNo^d, or ^bYes to All^d"),
                  std::string::npos);
        box->Button(mbYesToAll)->click();
    }});
    EXPECT_EQ(ShowOptionalMessage("slow sound", mtConfirmation, 46), mrYesToAll);
    EXPECT_EQ(OptionalMessageAnswer(46), 0x80 | mbYesToAll);
    scope.Shell.Sounds.clear();
    EXPECT_EQ(ShowOptionalMessage("slow sound", mtConfirmation, 46), mrYesToAll);
    EXPECT_TRUE(scope.Shell.Sounds.empty());
}

TEST_F(MessageDlg, SilencingAnOkMessageShowsTheNotice) {
    // OK-only optional message 48: Esc with the box ticked records nothing.
    WhileModal({[] {
        auto* box = ModalWindow<TMessageDlgForm>();
        EXPECT_EQ(box->CheckBox->text(), "Do not &show this message again");
        EXPECT_EQ(box->Viewer, nullptr);
        box->CheckBox->click();
        PressKey(box, Qt::Key_Escape);
    }});
    EXPECT_EQ(ShowOptionalMessage("Spellchecking complete.", mtInformation, 48), mrOK);
    EXPECT_EQ(OptionalMessageAnswer(48), 0);

    // OK with the box ticked records OK (index 2), then tells how to bring the message back.
    std::string notice;
    WhileModal({[&] {
        auto* box = ModalWindow<TMessageDlgForm>();
        box->CheckBox->click();
        // The notice comes up from the OK click's handler; the box closes once it is read.
        QTimer::singleShot(0, [&] {
            auto* second = ModalWindow<TMessageDlgForm>();
            ASSERT_NE(second, box);
            notice = second->Message->text().toStdString();
            second->Button(mbOK)->click();
        });
        box->Button(mbOK)->click();
    }});
    EXPECT_EQ(ShowOptionalMessage("Spellchecking complete.", mtInformation, 48), mrOK);
    EXPECT_EQ(OptionalMessageAnswer(48), 0x80 | mbOK);
    EXPECT_EQ(notice.rfind("You have just disabled an optional message.", 0), 0u);
}

} // namespace
} // namespace vel
