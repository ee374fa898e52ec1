/*
 * Checks the list of messages that can be switched off: its order and texts, the shortening of
 * long rows, and the stored answers. The answers buffer has one byte for a message, found by its
 * index. Zero means that the message is shown; bit 0x80 means that it is off, with the remembered
 * button in the lower bits.
 */
#include "dialogs/OptionalMsgs.h"

#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(OptionalMsgsTest, ListingOrderAndRowTexts) {
    const auto order = OptionalMessageOrder();
    ASSERT_EQ(order.size(), 51u);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[2], 36);
    // Position and message index differ: the last of 51 positions holds message 52, as some
    // indexes are not listed.
    EXPECT_EQ(order[50], 52);
    const std::vector<uint8_t> listed = ListedOptionalMessages();
    for (uint8_t unused : {11, 17, 47})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), unused), 0);
    for (uint8_t index : listed) EXPECT_NE(OptionalMessages[index].Text, nullptr);
    // "Spellchecking complete.\r%d change(s) made.%s"
    EXPECT_EQ(OptionalMessageRowText(48), "Spellchecking complete. # change(s) made.###");
    EXPECT_EQ(OptionalMessageHintText(48), "Spellchecking complete.\n# change(s) made.###");
}

TEST(OptionalMsgsTest, ShorteningCutsUntilTheDotsFit) {
    const auto byChars = [](const std::string& t) { return static_cast<int32_t>(t.size()); };
    EXPECT_EQ(ShortenToWidth("short", 10, byChars), "short");
    // The dots take 3 of the 10 units, which leaves 7 for "a rathe".
    EXPECT_EQ(ShortenToWidth("a rather long text", 10, byChars), "a rathe...");
    // Three bytes remain beside the dots, but the second letter would end at byte 4, so only one
    // two-byte letter is kept.
    EXPECT_EQ(ShortenToWidth("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6, byChars), "\xC3\xA9...")
        << "no half characters";
}

TEST(OptionalMsgsTest, AnswersWhenAMessageIsSwitchedOffAndOn) {
    struct TCase {
        uint8_t Index;
        uint8_t Before;
        uint8_t After; // the byte once unchecked
    };
    const TCase cases[] = {
        {0, 0x00, 0x80 | mbYes},    // yes/no without an answer: Yes
        {0, 0x81, 0x80 | mbNo},     // a remembered answer stays
        {48, 0x00, 0x80 | mbOK},    // OK only: OK
        {46, 0x89, 0x80 | mbYesToAll},
        {46, 0x83, 0x80 | mbYes},   // Cancel is never an answer
    };
    for (const TCase& c : cases) {
        std::string answers(54, '\0');
        answers[c.Index] = static_cast<char>(c.Before);
        SetOptionalMessageShown(answers, c.Index, false);
        EXPECT_EQ(static_cast<uint8_t>(answers[c.Index]), c.After) << int(c.Index);
        EXPECT_FALSE(OptionalMessageShown(answers, c.Index));
        SetOptionalMessageShown(answers, c.Index, true);
        EXPECT_EQ(answers[c.Index], '\0') << "checking forgets the answer";
    }
    EXPECT_EQ(AnswerButtons(48), std::vector<uint8_t>{mbOK});
    EXPECT_EQ(AnswerButtons(0), (std::vector<uint8_t>{mbYes, mbNo}));
    EXPECT_EQ(AnswerCaption(mbNoToAll), "No to All");
    std::string shortBuffer;
    // Writing to a buffer that is too short grows it just far enough: index 40 needs 41 bytes.
    SetOptionalMessageAnswer(shortBuffer, 40, mbNo);
    ASSERT_EQ(shortBuffer.size(), 41u);
    EXPECT_EQ(OptionalMessageAnswerOf(shortBuffer, 40), mbNo);
}

} // namespace
} // namespace vel
