/*
 * Prepares the rows, hints and answer choices of switchable messages and edits the string that
 * stores their answers, one byte per message number. Message numbers are checked against the table
 * before its text or buttons are read, so an unknown number gives an empty text and no buttons.
 * The answer string may be shorter than the table: reading past its end means "shown, answer 0",
 * and writing extends it first.
 */
#include "dialogs/OptionalMsgs.h"

#include "ui/MessageBox.h"

namespace vel {

namespace {

// Positions decide only the order of the rows; the values are the message numbers that index
// OptionalMessages and the answer string.
constexpr uint8_t kListingOrder[] = {0,  3,  36, 4,  1,  2,  5,  6,  53, 25, 24, 23, 7,
                                     18, 8,  15, 51, 32, 38, 45, 16, 35, 9,  10, 12, 33,
                                     22, 19, 37, 14, 29, 30, 31, 39, 40, 41, 48, 49, 50,
                                     26, 27, 28, 13, 21, 20, 44, 42, 34, 43, 46, 52};

// The flag in bit 7 of an answer byte; the button sits in the bits below, so 0x82 means switched
// off with button 2 assumed.
constexpr uint8_t kSilenced = 0x80;

bool HasText(uint8_t index) {
    return index < OPTIONAL_MESSAGE_COUNT && OptionalMessages[index].Text;
}

uint16_t ButtonsOf(uint8_t index) {
    return HasText(index) ? OptionalMessages[index].Buttons : 0;
}

// Replaces placeholders with fixed marks, as there are no values to fill in. With a blank as
// lineBreak, "Save %s?\r%d left" becomes "Save ###? # left"; a percent sign before any other
// letter is copied as it is.
std::string MessageText(uint8_t index, const char* lineBreak) {
    std::string out;
    const std::string text = HasText(index) ? OptionalMessages[index].Text : "";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += lineBreak;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            out += "###";
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            out += "#";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// New bytes are zero, which reads as "shown", so growing the string does not switch off the
// messages in between.
void EnsureSize(std::string& answers, uint8_t index) {
    if (answers.size() <= index) answers.resize(index + 1u, '\0');
}

} // namespace

std::span<const uint8_t> OptionalMessageOrder() {
    return kListingOrder;
}

std::vector<uint8_t> ListedOptionalMessages() {
    std::vector<uint8_t> listed;
    for (uint8_t index : kListingOrder)
        if (HasText(index)) listed.push_back(index);
    return listed;
}

std::string OptionalMessageRowText(uint8_t index) {
    return MessageText(index, " ");
}

std::string OptionalMessageHintText(uint8_t index) {
    return MessageText(index, "\n");
}

// Measures again after each cut, since the width of a text need not be the sum of its letters.
// When even "..." is too wide, "..." is still returned.
std::string ShortenToWidth(const std::string& text, int32_t width,
                           const std::function<int32_t(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    std::string cut = text;
    while (!cut.empty() && measure(cut + "...") > width) {
        cut.pop_back();
        // Never leave half of a UTF-8 character.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        // A lead byte without its continuation bytes is no character: cutting the end of
        // "a\xC3\xA9" removes 0xA9 first and then 0xC3 here.
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
    }
    return cut + "...";
}

// Bit b of the message's button set stands for button b, so counting upwards gives button order.
std::vector<uint8_t> AnswerButtons(uint8_t index) {
    std::vector<uint8_t> buttons;
    const uint16_t set = ButtonsOf(index);
    for (uint8_t b = 0; b < MSG_BUTTON_COUNT; ++b)
        if (b != mbCancel && (set >> b) & 1u) buttons.push_back(b);
    return buttons;
}

std::string AnswerCaption(uint8_t button) {
    std::string caption = button < MSG_BUTTON_COUNT ? MsgDlgButtonCaptions[button] : "";
    std::erase(caption, '&');
    return caption;
}

bool OptionalMessageShown(const std::string& answers, uint8_t index) {
    return index >= answers.size() || !(static_cast<uint8_t>(answers[index]) & kSilenced);
}

uint8_t OptionalMessageAnswerOf(const std::string& answers, uint8_t index) {
    return index < answers.size() ? static_cast<uint8_t>(answers[index]) & 0x7F : 0;
}

// The button is cut to seven bits so that it cannot disturb the flag.
void SetOptionalMessageAnswer(std::string& answers, uint8_t index, uint8_t button) {
    EnsureSize(answers, index);
    answers[index] = static_cast<char>(kSilenced | (button & 0x7F));
}

// Showing a message zeroes its byte, so a later switch-off starts from answer 0.
void SetOptionalMessageShown(std::string& answers, uint8_t index, bool shown) {
    EnsureSize(answers, index);
    if (shown) {
        answers[index] = '\0';
        return;
    }
    const uint8_t remembered = OptionalMessageAnswerOf(answers, index);
    const std::vector<uint8_t> buttons = AnswerButtons(index);
    uint8_t answer = remembered;
    // If the message offers buttons 2 and 5 (neither being Cancel) and 0 is remembered, bit 0 is
    // not in the set, so 2 is taken and the byte becomes 0x82. With no button to choose from, the
    // remembered value stays.
    if (!((ButtonsOf(index) >> remembered) & 1u) || remembered == mbCancel)
        if (!buttons.empty()) answer = buttons.front();
    SetOptionalMessageAnswer(answers, index, answer);
}

} // namespace vel
