#pragma once
// The program's message box as code below the GUI line sees it: a request record and one
// entry point. The GUI installs its own service; without one the default service answers
// every box with its default button and records what was asked, so tests can script answers
// and check the questions.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vel {

// Types 0-3 show their icon and caption and play their sound; a plain box (4) shows no icon,
// plays nothing and takes its caption from the caller (the program's name when none is given).
enum TMsgType : uint8_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtPlain = 4
};

// Button indexes; a button set has bit n for button n.
enum TMsgButton : uint8_t {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    MSG_BUTTON_COUNT
};
inline constexpr uint16_t ButtonBit(TMsgButton b) {
    return static_cast<uint16_t>(1u << b);
}
// Modal results.
enum : uint16_t {
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};
uint16_t ButtonResult(uint8_t button);

// Window captions by message type and button captions by button index. Writable: a caller
// may replace one for a call and restore it afterwards.
extern std::string MsgDlgTypeCaptions[4];
extern std::string MsgDlgButtonCaptions[MSG_BUTTON_COUNT];
// 1: buttons twice as wide, for callers that put long texts on "&Yes" and "&No".
extern uint8_t WideMessageButtons;
// While set, no box is shown (the answer is Cancel) and nothing is queued.
extern uint8_t MessageBoxesSuppressed;

struct TMessageDlgInfo {
    std::string Text; // "&" doubled, so that it shows as itself
    uint8_t MsgType = mtWarning;
    uint16_t Buttons = 0;
    uint8_t DefaultButton = 255; // 255: chosen by MessageDefaultButton
    uint8_t LastButton = 255;    // placed at the right end of the row; 255 none
    std::string Caption;         // for the next box only
    uint8_t OptionalIndex = 255;
};
// Callers set DefaultButton, LastButton or Caption just before a call; each box resets them.
extern TMessageDlgInfo MessageDlgInfo;

class TMessageBoxService {
public:
    virtual ~TMessageBoxService() = default;
    // The modal result; Cancel (2) when the box was closed with Esc or its close box.
    virtual uint16_t Run(const TMessageDlgInfo& request) = 0;
};

// Answers with scripted results in order, then with the default button; keeps every request.
class TRecordingMessageBox : public TMessageBoxService {
public:
    uint16_t Run(const TMessageDlgInfo& request) override;
    std::vector<TMessageDlgInfo> Asked;
    std::deque<uint16_t> Answers;
};

// The installed service; the recording default when none was installed.
TMessageBoxService& MessageBoxService();
void SetMessageBoxService(TMessageBoxService* service); // nullptr restores the default
TRecordingMessageBox& DefaultMessageBox();

// The one entry point: fills MessageDlgInfo, runs the box, resets the one-call fields. A
// silenced optional message answers at once with the recorded button; a box closed with Esc
// answers No, or OK, when it has no Cancel button.
uint16_t ShowMessageBox(const std::string& text, uint8_t msgType, uint16_t buttons);
// Type 2, 0 and 1 with the OK button.
uint16_t ShowInfoMessage(const std::string& text);
uint16_t ShowWarningMessage(const std::string& text);
uint16_t ShowErrorMessage(const std::string& text);

// The optional messages: the texts the settings dialog lists and the buttons each is asked
// with; entries 11, 17 and 47 are unused (no text, no buttons).
struct TOptionalMessage {
    const char* Text;
    uint16_t Buttons;
};
inline constexpr uint8_t OPTIONAL_MESSAGE_COUNT = 53;
extern const TOptionalMessage OptionalMessages[OPTIONAL_MESSAGE_COUNT];
// The caller passes its own copy of the table's text, formatted; the table gives the buttons.
uint16_t ShowOptionalMessage(const std::string& text, uint8_t msgType, uint8_t index);
// The answer byte of an optional message in the options: bit 7 set, the message is silenced
// and bits 0-6 hold the recorded button; 0 for an index out of range.
uint8_t OptionalMessageAnswer(uint8_t index);
// What the box's buttons do when its "Do not ask again" box is ticked: records the button
// (the GUI does not call it for the Esc key; Cancel records nothing). Silencing an OK-only
// message then shows OptionalMessageDisabledNotice.
void RecordOptionalAnswer(uint8_t index, uint8_t button);
// The notice shown after an OK-only optional message was silenced.
extern const char* const OptionalMessageDisabledNotice;

// The box's layout decisions, shared by the GUI form: the default button (OK, else Yes,
// else Retry, else Cancel), the button Esc presses (Cancel, else No, else OK), the row of
// buttons from left to right, the check box's caption, and the explanation shown under a
// ticked "Do not ask again" box, naming the answers (every button but Cancel).
uint8_t MessageDefaultButton(uint16_t buttons);
uint8_t MessageCancelButton(uint16_t buttons);
std::vector<uint8_t> MessageButtonRow(uint16_t buttons, uint8_t lastButton);
const char* OptionalMessageCheckCaption(uint16_t buttons);
std::string OptionalAnswerExplanation(uint16_t buttons, uint8_t lastButton);

// A request shown later by the main window's idle handler, one per idle pass, for code that
// must not open a box at that moment (background spelling).
struct TDeferredMessage {
    std::string Text;
    uint8_t MsgType = mtWarning;
    uint16_t Buttons = 0;
    uint8_t OptionalIndex = 255;
};
void QueueDeferredMessage(const std::string& text, uint8_t msgType, uint16_t buttons,
                          uint8_t optionalIndex);
// Shows the first queued request and removes it; false when none was queued.
bool ShowNextDeferredMessage();
std::deque<TDeferredMessage>& DeferredMessages();

// value × percent / 100, rounded (MulDiv).
int32_t ScalePercent(int32_t value, int32_t percent);

} // namespace vel
