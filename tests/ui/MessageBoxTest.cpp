/*
 * Drives the message box functions against a recording service that stores each request and
 * returns prepared answers, so no window opens. The fixture registers the recorder and clears the
 * stored optional answers before each test, then restores the global state. The tests follow a
 * request from the choice of buttons, through suppression and the deferred queue, to optional
 * messages that answer themselves.
 */
#include "ui/MessageBox.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&box);
        saved = Options().Internal.OptMsgs;
        // One byte per optional message; zero means no stored answer.
        Options().Internal.OptMsgs.assign(54, '\0');
    }
    void TearDown() override {
        // The recorder is a member of the fixture, so it has to be unregistered before it is
        // destroyed.
        SetMessageBoxService(nullptr);
        Options().Internal.OptMsgs = saved;
        MessageBoxesSuppressed = 0;
        DeferredMessages().clear();
    }
    TRecordingMessageBox box;
    std::string saved;
};

// Button sets are bit masks: Yes is bit 0, No bit 1, OK bit 2 and Cancel bit 3, so 11 = 8 + 2 + 1.
constexpr uint16_t YesNo = 3, YesNoCancel = 11, OK = 4;

} // namespace

TEST_F(MessageBox, ButtonsDefaultsAndEsc) {
    EXPECT_EQ(MessageDefaultButton(YesNoCancel), mbYes);
    EXPECT_EQ(MessageCancelButton(YesNoCancel), mbCancel);
    EXPECT_EQ(MessageButtonRow(YesNoCancel, 255), (std::vector<uint8_t>{mbYes, mbNo, mbCancel}));
    // The result is mbCancel although the set 0x42 has no such button.
    EXPECT_EQ(MessageDefaultButton(0x42), mbCancel) << "No/Ignore: none of OK, Yes, Retry";
    EXPECT_EQ(MessageDefaultButton(0x30), mbRetry);
    // Esc stands for Cancel if the set has it, else for No, else for OK.
    EXPECT_EQ(MessageCancelButton(YesNo), mbNo);
    EXPECT_EQ(MessageCancelButton(OK), mbOK);
    // LastButton moves its button to the right end of the row.
    EXPECT_EQ(MessageButtonRow(YesNo | ButtonBit(mbYesToAll), mbNo),
              (std::vector<uint8_t>{mbYes, mbYesToAll, mbNo}));

    // Closing with Esc (Cancel from the box) where there is no Cancel button.
    box.Answers = {mrCancel, mrCancel, mrCancel};
    EXPECT_EQ(ShowMessageBox("q", mtConfirmation, YesNo), mrNo);
    EXPECT_EQ(ShowMessageBox("q", mtInformation, OK), mrOK);
    EXPECT_EQ(ShowMessageBox("q", mtConfirmation, YesNoCancel), mrCancel);

    // One-call fields apply to one box; the text shows "&" as itself.
    MessageDlgInfo.LastButton = mbCancel;
    MessageDlgInfo.Caption = "Selection Statistics";
    // The three prepared answers are used up by now; the result is mrYes, the default button of
    // this set.
    EXPECT_EQ(ShowMessageBox("Save & Close", mtWarning, YesNoCancel), mrYes);
    EXPECT_EQ(box.Asked.back().Text, "Save && Close");
    EXPECT_EQ(box.Asked.back().Caption, "Selection Statistics");
    // The call puts the one-call fields back, 255 meaning no button, so they cannot leak into the
    // next box.
    EXPECT_EQ(MessageDlgInfo.LastButton, 255);
    EXPECT_TRUE(MessageDlgInfo.Caption.empty());
}

TEST_F(MessageBox, SuppressedBoxesAndDeferredRequests) {
    MessageBoxesSuppressed = 1;
    EXPECT_EQ(ShowErrorMessage("boom"), mrCancel);
    // While boxes are suppressed a request is dropped, not kept for later; the queue stays empty.
    QueueDeferredMessage("later", mtWarning, OK, 255);
    EXPECT_TRUE(DeferredMessages().empty());
    EXPECT_TRUE(box.Asked.empty());
    MessageBoxesSuppressed = 0;

    QueueDeferredMessage("first", mtWarning, OK, 255);
    // With a button set of 0, the buttons come from entry 14 of the optional message table.
    QueueDeferredMessage("second", mtConfirmation, 0, 14);
    EXPECT_TRUE(ShowNextDeferredMessage());
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, "first");
    EXPECT_TRUE(ShowNextDeferredMessage());
    EXPECT_EQ(box.Asked[1].Buttons, YesNo) << "an optional message's own buttons";
    EXPECT_EQ(box.Asked[1].OptionalIndex, 14);
    // Each call shows one message, oldest first, and returns false once the queue is empty.
    EXPECT_FALSE(ShowNextDeferredMessage());
}

TEST_F(MessageBox, OptionalMessages) {
    struct {
        uint8_t Index;
        uint16_t Buttons;
    } const table[] = {{0, YesNo}, {3, YesNoCancel}, {8, 0x42}, {11, 0}, {17, 0},
                       {26, OK},   {46, 0x203},      {47, 0},   {52, OK}};
    for (const auto& e : table)
        EXPECT_EQ(OptionalMessages[e.Index].Buttons, e.Buttons) << int(e.Index);
    EXPECT_EQ(OptionalMessages[11].Text, nullptr);
    EXPECT_STREQ(OptionalMessages[52].Text,
                 "The \"%s\" command is currently unavailable because %s.");

    // Message 46 answered "Yes to All" with the box ticked: later calls answer at once.
    RecordOptionalAnswer(46, mbYesToAll);
    // The stored byte is 0x80 plus the button number: Yes to All is button 9, giving 0x89, and OK
    // is button 2, giving 0x82 below.
    EXPECT_EQ(OptionalMessageAnswer(46), 0x89);
    EXPECT_EQ(ShowOptionalMessage("sounds", mtConfirmation, 46), mrYesToAll);
    EXPECT_TRUE(box.Asked.empty());
    // The index is reset even though the stored answer kept the box from being shown.
    EXPECT_EQ(MessageDlgInfo.OptionalIndex, 255);

    // Cancel records nothing; an OK-only message shows the notice once silenced.
    RecordOptionalAnswer(3, mbCancel);
    EXPECT_EQ(OptionalMessageAnswer(3), 0);
    RecordOptionalAnswer(26, mbOK);
    EXPECT_EQ(OptionalMessageAnswer(26), 0x82);
    // Recording the answer shows the notice by itself. It carries index 255, so it is not an
    // optional message that could be silenced in turn.
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, OptionalMessageDisabledNotice);
    EXPECT_EQ(box.Asked[0].OptionalIndex, 255);

    // The caption depends on the set: with OK alone there is no question to ask again.
    EXPECT_STREQ(OptionalMessageCheckCaption(OK), "Do not &show this message again");
    EXPECT_STREQ(OptionalMessageCheckCaption(YesNoCancel), "Do not a&sk again");
    // The explanation names the buttons in row order, so mbNo as last button puts No after Yes to
    // All.
    const std::string text = OptionalAnswerExplanation(YesNo | ButtonBit(mbYesToAll), mbNo);
    EXPECT_NE(text.find("button above (^bYes^d, ^bYes to All^d, or ^bNo^d)"), std::string::npos);
    EXPECT_NE(text.find("before pressing ^bYes^d, ^bYes to All^d, or ^bNo^d in this"),
              std::string::npos);
    EXPECT_NE(OptionalAnswerExplanation(YesNoCancel, 255).find("(^bYes^d or ^bNo^d)"),
              std::string::npos)
        << "Cancel is no answer";
}
