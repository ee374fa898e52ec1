#pragma once
// The decisions of the "Optional Messages" dialog: which messages it lists and in what order,
// the one-line text of a row, and the answer assumed while a message is switched off. The
// answers are the bytes of the options' "OptMsgs": bit 7 clear, the message is shown; set, it
// is not, and bits 0-6 hold the button assumed.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vel {

// The message numbers in the order the dialog lists them. A number the message table has no
// text for is left out of the list.
std::span<const uint8_t> OptionalMessageOrder();
// The listed numbers that have a text.
std::vector<uint8_t> ListedOptionalMessages();
// The row's text: line breaks become blanks, "%s" "###" and "%d" "#". The hint keeps the
// line breaks (as "\n").
std::string OptionalMessageRowText(uint8_t index);
std::string OptionalMessageHintText(uint8_t index);
// Cuts the text from its end until it plus "..." fits the width; the text itself when it fits.
std::string ShortenToWidth(const std::string& text, int32_t width,
                           const std::function<int32_t(const std::string&)>& measure);

// The buttons an answer can be, in button order: the message's buttons but Cancel.
std::vector<uint8_t> AnswerButtons(uint8_t index);
// The button caption without its "&".
std::string AnswerCaption(uint8_t button);
bool OptionalMessageShown(const std::string& answers, uint8_t index);
// Checking shows the message again and forgets its answer; unchecking keeps the remembered
// answer when the message offers it, else takes its first button (Cancel skipped).
void SetOptionalMessageShown(std::string& answers, uint8_t index, bool shown);
// The answer assumed while the message is off.
uint8_t OptionalMessageAnswerOf(const std::string& answers, uint8_t index);
void SetOptionalMessageAnswer(std::string& answers, uint8_t index, uint8_t button);

} // namespace vel
