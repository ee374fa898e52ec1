/*
 * Shows message boxes through a replaceable service and gives back the modal result of the answer.
 * ShowMessageBox fills the shared MessageDlgInfo, runs the service and clears the one-call fields,
 * so callers set the default button, last button and caption just before the call. Optional
 * messages pass their index the same way, and an answer recorded in the options then stands in for
 * the box. Messages that must wait go into a queue and are shown one per call.
 */
#include "ui/MessageBox.h"

#include "core/DisplayText.h"
#include "core/HookSlots.h"
#include "core/InterfaceTexts.h"
#include "core/Settings.h"
#include "core/Units.h"

#include <algorithm>

namespace vel {

TMessageDlgInfo MessageDlgInfo;

std::string MsgDlgTypeCaptions[4] = {"Warning", "Error", "Information", "Confirm"};
// Indexed by button number, in the same order as the results in ButtonResult; the two tables have
// to change together.
std::string MsgDlgButtonCaptions[MSG_BUTTON_COUNT] = {
    "&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
    "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
uint8_t WideMessageButtons = 0;
uint8_t MessageBoxesSuppressed = 0;

const char* const OptionalMessageDisabledNotice =
    "You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | "
    "Options...\" menu command, and click the \"Optional Messages...\" button on the "
    "\"General\" tab.";

namespace {

THookSlot<TMessageBoxService*> installed("SetMessageBoxService");

bool Has(uint16_t buttons, TMsgButton b) {
    return (buttons & ButtonBit(b)) != 0;
}

// Each box applies the one-call fields once.
void ResetOneCallFields() {
    // 255 means not chosen: the service then picks a default from the buttons, and the row keeps
    // its normal order.
    MessageDlgInfo.DefaultButton = 255;
    MessageDlgInfo.LastButton = 255;
    MessageDlgInfo.Caption.clear();
}

// Holds two "%s" places, and OptionalAnswerExplanation fills both with the same list of buttons.
const char* const AnswerExplanation =
    "By checking the \"Do not ask again\" box in this dialog, you have instructed Velmoran not "
    "to ask this question again in the future. Even so, Velmoran still needs to know what "
    "course of action to take. Please click on the relevant button above (%s) and Velmoran "
    "will record your choice of action. Subsequently, the current dialog will not be shown any "
    "more, and in the future Velmoran will automatically behave according to these recorded "
    "instructions. Please be careful. Your choice of answer will become the default answer. "
    "This question will not be asked any more.^p^p^b^RCaution!^d ^BIf you have changed your "
    "mind and want Velmoran to ask this question whenever necessary^A, it is absolutely "
    "imperative that you clear the \"Do not ask again\" check box before pressing %s in this "
    "dialog.^p^pIn the future you might want to reactivate this prompt. This is done through "
    "the Velmoran \"Tools | Options > General > Optional Messages\" dialog. Note that the "
    "\"Optional Messages\" dialog can also be used to change the default behaviour associated "
    "with any of the Velmoran optional dialogs.";

// Replaces one place per call, so repeated calls fill a format from left to right; a text with no
// place left stays as it is.
void ReplaceFirst(std::string& text, const std::string& with) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, with);
}

} // namespace

// The last button, Help, gives 0 because it answers nothing. Numbers outside the table count as
// Cancel.
uint16_t ButtonResult(uint8_t button) {
    static constexpr uint16_t results[MSG_BUTTON_COUNT] = {
        mrYes, mrNo, mrOK, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, 0};
    return button < MSG_BUTTON_COUNT ? results[button] : static_cast<uint16_t>(mrCancel);
}

// Prefers OK, then Yes, then Retry; failing these it gives Cancel, whether or not the box has that
// button.
uint8_t MessageDefaultButton(uint16_t buttons) {
    for (TMsgButton b : {mbOK, mbYes, mbRetry})
        if (Has(buttons, b)) return b;
    return mbCancel;
}

// Takes Cancel, else No, else OK, which is given even when the box lacks it. ShowMessageBox
// follows the same order for a cancelled box.
uint8_t MessageCancelButton(uint16_t buttons) {
    if (Has(buttons, mbCancel)) return mbCancel;
    return Has(buttons, mbNo) ? mbNo : mbOK;
}

// Buttons come in the order of their numbers, with lastButton moved to the end: buttons 0, 1 and 3
// with lastButton 1 give 0, 3, 1. A lastButton of 255, or one not in the set, changes nothing.
std::vector<uint8_t> MessageButtonRow(uint16_t buttons, uint8_t lastButton) {
    std::vector<uint8_t> row;
    for (uint8_t b = 0; b < MSG_BUTTON_COUNT; ++b)
        if ((buttons & (1u << b)) && b != lastButton) row.push_back(b);
    if (lastButton < MSG_BUTTON_COUNT && (buttons & (1u << lastButton))) row.push_back(lastButton);
    return row;
}

const char* OptionalMessageCheckCaption(uint16_t buttons) {
    return OptionalMessageChecks[buttons == ButtonBit(mbOK) ? 1 : 0];
}

std::string OptionalAnswerExplanation(uint16_t buttons, uint8_t lastButton) {
    std::vector<std::string> names;
    for (uint8_t b : MessageButtonRow(buttons, lastButton)) {
        // Cancel is not named because RecordOptionalAnswer does not accept it as an answer.
        if (ButtonResult(b) == mrCancel) continue;
        std::string name;
        for (char c : MsgDlgButtonCaptions[b])
            if (c != '&') name += c;
        names.push_back(name);
    }
    // The formats name two to six answers; a single one stands alone.
    std::string joined = names.empty() ? std::string() : names[0];
    if (names.size() >= 2) {
        // Two names use format 0 and six use format 4; names beyond the sixth find no place and
        // are left out.
        joined = AlternativesLists[std::min<size_t>(names.size(), 6) - 2];
        for (const std::string& name : names)
            ReplaceFirst(joined, name);
    }
    std::string text = AnswerExplanation;
    ReplaceFirst(text, joined);
    ReplaceFirst(text, joined);
    return text;
}

uint16_t TRecordingMessageBox::Run(const TMessageDlgInfo& request) {
    // Keeps a copy, since the shared request is changed again once the box returns.
    Asked.push_back(request);
    // Prepared answers are used up in order and returned unchecked, even if the box has no such
    // button. After that the default button answers.
    if (!Answers.empty()) {
        uint16_t answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    const uint8_t button = request.DefaultButton == 255 ? MessageDefaultButton(request.Buttons)
                                                        : request.DefaultButton;
    return ButtonResult(button);
}

TRecordingMessageBox& DefaultMessageBox() {
    static TRecordingMessageBox box;
    return box;
}

TMessageBoxService& MessageBoxService() {
    // Until a service is installed, boxes open no window: they are recorded and answered at once.
    return installed ? *installed : DefaultMessageBox();
}

// Keeps just the pointer, so the service must live as long as it is installed; null brings back
// the recording box.
void SetMessageBoxService(TMessageBoxService* service) {
    installed = service;
}

uint16_t ShowMessageBox(const std::string& text, uint8_t msgType, uint16_t buttons) {
    // Answers Cancel even for a box without that button. The one-call fields are cleared here too,
    // or they would leak into the next box shown.
    if (MessageBoxesSuppressed) {
        ResetOneCallFields();
        return mrCancel;
    }
    const uint8_t optional = MessageDlgInfo.OptionalIndex;
    const uint8_t answer = optional != 255 ? OptionalMessageAnswer(optional) : 0;
    uint16_t result;
    // The high bit marks a recorded answer and the low seven bits hold the button: 0x82 is button
    // 2, OK, and gives mrOK.
    if (answer & 0x80) {
        // Silenced: the recorded answer, with nothing shown.
        result = ButtonResult(answer & 0x7F);
    } else {
        MessageDlgInfo.Text = EscapeAmpersands(text);
        MessageDlgInfo.MsgType = msgType;
        MessageDlgInfo.Buttons = buttons;
        result = MessageBoxService().Run(MessageDlgInfo);
        // Esc or the close box on a box without Cancel.
        if (result == mrCancel && !Has(buttons, mbCancel))
            result = Has(buttons, mbNo) ? mrNo : mrOK;
    }
    ResetOneCallFields();
    return result;
}

uint16_t ShowInfoMessage(const std::string& text) {
    return ShowMessageBox(text, mtInformation, ButtonBit(mbOK));
}
uint16_t ShowWarningMessage(const std::string& text) {
    return ShowMessageBox(text, mtWarning, ButtonBit(mbOK));
}
uint16_t ShowErrorMessage(const std::string& text) {
    return ShowMessageBox(text, mtError, ButtonBit(mbOK));
}

uint16_t ShowOptionalMessage(const std::string& text, uint8_t msgType, uint8_t index) {
    const uint16_t buttons = index < OPTIONAL_MESSAGE_COUNT ? OptionalMessages[index].Buttons : 0;
    MessageDlgInfo.OptionalIndex = index;
    const uint16_t result = ShowMessageBox(text, msgType, buttons);
    // Back to 255, or the next ordinary box would be taken for this optional message and could be
    // silenced by its answer.
    MessageDlgInfo.OptionalIndex = 255;
    return result;
}

uint8_t OptionalMessageAnswer(uint8_t index) {
    const std::string& answers = Options().Internal.OptMsgs;
    // A string too short for the index reads as 0, meaning nothing recorded, so the box is shown.
    return index < answers.size() ? static_cast<uint8_t>(answers[index]) : 0;
}

void RecordOptionalAnswer(uint8_t index, uint8_t button) {
    // Cancel is not recorded: a silenced question has to give a real answer.
    if (index >= OPTIONAL_MESSAGE_COUNT || button == mbCancel || button >= MSG_BUTTON_COUNT) return;
    std::string& answers = Options().Internal.OptMsgs;
    // Grows to at least 54 bytes, filled with zeros so that the other messages still count as not
    // recorded.
    if (answers.size() <= index) answers.resize(std::max<size_t>(54, index + 1u), '\0');
    answers[index] = static_cast<char>(button | 0x80);
    if (OptionalMessages[index].Buttons == ButtonBit(mbOK)) {
        // The notice is no optional message itself.
        const uint8_t asking = MessageDlgInfo.OptionalIndex;
        // The answer was stored just above, so with the index still set ShowMessageBox would find
        // it and silence the notice. The old index is put back because the optional box may still
        // be open.
        MessageDlgInfo.OptionalIndex = 255;
        ShowInfoMessage(OptionalMessageDisabledNotice);
        MessageDlgInfo.OptionalIndex = asking;
    }
}

std::deque<TDeferredMessage>& DeferredMessages() {
    static std::deque<TDeferredMessage> queue;
    return queue;
}

void QueueDeferredMessage(const std::string& text, uint8_t msgType, uint16_t buttons,
                          uint8_t optionalIndex) {
    // Messages are dropped while boxes are suppressed, not held back for later.
    if (MessageBoxesSuppressed) return;
    DeferredMessages().push_back({text, msgType, buttons, optionalIndex});
}

bool ShowNextDeferredMessage() {
    std::deque<TDeferredMessage>& queue = DeferredMessages();
    if (queue.empty()) return false;
    // Copied and removed before it is shown, so that code run while the box is open cannot show
    // the same message again or change it by queueing others.
    const TDeferredMessage m = queue.front();
    queue.pop_front();
    // An optional message takes its buttons from the table by its index; the queued buttons serve
    // ordinary messages only.
    if (m.OptionalIndex != 255)
        ShowOptionalMessage(m.Text, m.MsgType, m.OptionalIndex);
    else
        ShowMessageBox(m.Text, m.MsgType, m.Buttons);
    return true;
}

int32_t ScalePercent(int32_t value, int32_t percent) {
    // For example, 200 at 150 percent gives 200 * 150 / 100 = 300.
    return MulDiv(value, percent, 100);
}

} // namespace vel
