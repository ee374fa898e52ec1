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

enum TMsgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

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

struct TMessageDlgInfo {
    std::string Text;
    uint8_t MsgType = mtWarning;
    uint16_t Buttons = 0;
    uint8_t DefaultButton = 255; // 255: the first button of the set
    uint8_t LastButton = 255;    // placed at the right end of the row; 255 none
    std::string Caption;         // for the next box only
    uint8_t OptionalIndex = 255;
};
// Callers set DefaultButton, LastButton or Caption just before a call; each box resets them.
extern TMessageDlgInfo MessageDlgInfo;

class TMessageBoxService {
public:
    virtual ~TMessageBoxService() = default;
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

// The one entry point: fills MessageDlgInfo, runs the box, resets the one-call fields.
uint16_t ShowMessageBox(const std::string& text, uint8_t msgType, uint16_t buttons);

} // namespace vel
