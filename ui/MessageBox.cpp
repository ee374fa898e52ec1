#include "ui/MessageBox.h"

namespace vel {

TMessageDlgInfo MessageDlgInfo;

namespace {
TMessageBoxService* installed = nullptr;
} // namespace

uint16_t ButtonResult(uint8_t button) {
    static constexpr uint16_t results[MSG_BUTTON_COUNT] = {
        mrYes, mrNo, mrOK, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, 0};
    return button < MSG_BUTTON_COUNT ? results[button] : static_cast<uint16_t>(mrCancel);
}

uint16_t TRecordingMessageBox::Run(const TMessageDlgInfo& request) {
    Asked.push_back(request);
    if (!Answers.empty()) {
        uint16_t answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    uint8_t button = request.DefaultButton;
    if (button == 255)
        for (button = 0; button < MSG_BUTTON_COUNT; ++button)
            if (request.Buttons & (1u << button)) break;
    return ButtonResult(button);
}

TRecordingMessageBox& DefaultMessageBox() {
    static TRecordingMessageBox box;
    return box;
}

TMessageBoxService& MessageBoxService() {
    return installed ? *installed : DefaultMessageBox();
}

void SetMessageBoxService(TMessageBoxService* service) {
    installed = service;
}

uint16_t ShowMessageBox(const std::string& text, uint8_t msgType, uint16_t buttons) {
    MessageDlgInfo.Text = text;
    MessageDlgInfo.MsgType = msgType;
    MessageDlgInfo.Buttons = buttons;
    uint16_t result = MessageBoxService().Run(MessageDlgInfo);
    MessageDlgInfo.DefaultButton = 255;
    MessageDlgInfo.LastButton = 255;
    MessageDlgInfo.Caption.clear();
    return result;
}

} // namespace vel
