// Guessing the code page of 8-bit text: a short Western line with a few accented letters
// stays Windows-1252 even where the detector leans to another page, while short text that
// really is in another script keeps its page.

#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

uint32_t Guess(const std::string& bytes) {
    return GuessTextCodePage(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 1252);
}

TEST(CodePageGuess, ShortWesternTextStaysWindows1252) {
    // Windows-1252 bytes; the comment says what the detector preferred on its own.
    const char* cases[] = {
        "Caf\xE9 au lait",
        "Caf\xE9 au lait\r\n",
        "Gr\xF6\xDF"
        "e\r\n",
        "na\xEFve r\xE9sum\xE9",     // Turkish
        "na\xEFve r\xE9sum\xE9\r\n", // Turkish
        "\xC6r\xF8 \xD8",            // Cyrillic
        "Le gar\xE7on a mang\xE9 une cr\xE8me br\xFBl\xE9"
        "e.\r\n", // Central European
        "Cr\xE8me fra\xEE"
        "che\nSoupe \xE0 l'oignon\n",
        "Stra\xDF"
        "e, Z\xF6lle, \xDC"
        "bergr\xF6\xDF"
        "e\r\n",
    };
    for (const char* text : cases)
        EXPECT_EQ(Guess(text), 1252u) << text;
}

TEST(CodePageGuess, ShortCyrillicTextKeepsItsPage) {
    struct TCase {
        const char* Bytes; // "Привет мир", "Привет"
        uint32_t CodePage;
    };
    const TCase cases[] = {
        {"\xF0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", 20866},
        {"\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", 1251},
        {"\xF0\xD2\xC9\xD7\xC5\xD4", 20866}, // few bytes, but the detector is sure
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Guess(c.Bytes), c.CodePage) << c.Bytes;
}

} // namespace
} // namespace vel
