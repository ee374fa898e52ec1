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
        "tr\xE8s \xE9lev\xE9",
        "perch\xE9 \xE8 cos\xEC",
        "Espa\xF1"
        "a, ma\xF1"
        "ana",
        "\xC6r\xF8 og \xE6"
        "bler",
        "A\xE7\xE3o",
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

TEST(CodePageGuess, ShortCentralEuropeanTextKeepsItsPage) {
    struct TCase {
        const char* Bytes;
        uint32_t CodePage;
    };
    const TCase cases[] = {
        {"Dobr\xFD den, jak se m\xE1\x9A? D\xECkuji.", 1250}, // Czech
        {"P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2", 1250},
        {"Cze\x9C\xE6, jak si\xEA masz?", 1250}, // Polish
        {"Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", 1250},
        {"Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1", 28592},
        {"\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p", 1250}, // Hungarian
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Guess(c.Bytes), c.CodePage) << c.Bytes;
}

// The Macintosh Arabic, Hebrew and Thai pages read and write every byte as its own character.
TEST(CodePageGuess, MacintoshPagesOfRightToLeftAndThaiScripts) {
    struct TCase {
        uint32_t CodePage;
        std::string Bytes;
        std::u16string Text;
    };
    const TCase cases[] = {
        {10005, "\x87\xA6\xC6\xCB\xDE\xE0\xFA", u"\u00E1\u20AA\u05BC\u05B8\u05C7\u05D0\u05EA"},
        {10004, "\x8B\xA5\xB1\xC7\xE4\xF3\xFF", u"\u06BA\u066A\u0661\u0627\u0644\u067E\u06D2"},
        {10021, "\x80\xA1\xD1\xE8\xEE\xF9", u"\u00AB\u0E01\u0E31\u0E48\u2122\u0E59"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(IsCodePageAvailable(c.CodePage)) << c.CodePage;
        EXPECT_EQ(AnsiToWide(c.CodePage, c.Bytes), c.Text) << c.CodePage;
        bool lossy = true;
        EXPECT_EQ(WideToAnsi(c.CodePage, c.Text, &lossy), c.Bytes) << c.CodePage;
        EXPECT_FALSE(lossy) << c.CodePage;
    }
    // A raised tone mark writes as the mark's own byte; a character the page lacks as '?'.
    EXPECT_EQ(AnsiToWide(10021, "\x83"), u"\u0E48");
    bool lossy = false;
    EXPECT_EQ(WideToAnsi(10005, u"\u05D0\u0410", &lossy), "\xE0?");
    EXPECT_TRUE(lossy);
}

// Longer texts of other scripts read as they were written: the Cyrillic pages the detector
// does not know are no candidates for a Greek text, a Ukrainian one keeps its page, and
// Russian in the PC's page 866, which the detector takes for Greek or Hebrew, is Russian.
TEST(CodePageGuess, TextsOfOtherScriptsKeepTheirPages) {
    const struct {
        const char16_t* Text;
        uint32_t CodePage;
    } cases[] = {
        {u"Η Ελλάδα είναι χώρα της νοτιοανατολικής Ευρώπης. Η πρωτεύουσά της είναι η Αθήνα, "
         u"μια από τις αρχαιότερες πόλεις του κόσμου.",
         1253},
        {u"Київ є столицею України. Місто розташоване на річці Дніпро, і його історія налічує "
         u"понад тисячу років.",
         1251},
        {u"Київ є столицею України. Місто розташоване на річці Дніпро, і його історія налічує "
         u"понад тисячу років.",
         21866}, // KOI8-U, whose letters KOI8-R does not have all of
        {u"Η Ελλάδα είναι χώρα", 1253},
        {u"Отчёт о работе отдела за прошлый год: мы выпустили три новых издания, провели пять "
         u"встреч с читателями.",
         866}, // the detector: windows-1253
        {u"Вечером мы сидели у костра, пили чай из старого чайника и слушали, как шумит лес.",
         866}, // windows-1253
        {u"Зимний вечер. Буря мглою небо кроет, вихри снежные крутя; то, как зверь, она завоет, "
         u"то заплачет, как дитя.",
         866}, // windows-1255
        {u"שלום עולם, זהו טקסט בעברית שנכתב כדי לבדוק את הקידוד של הקובץ הזה.", 1255},
        {u"مرحبا بالعالم، هذا نص باللغة العربية لاختبار الترميز", 1256},
    };
    for (const auto& c : cases) {
        const std::string bytes = WideToAnsi(c.CodePage, c.Text);
        EXPECT_EQ(AnsiToWide(Guess(bytes), bytes), c.Text) << c.CodePage;
    }
}

} // namespace
} // namespace vel
