/*
 * Builds two kinds of text for date and time formats: a formatted date recast in a letter-case
 * style, and a legend of the picture elements. The legend comes from two constant tables, which
 * one template helper turns into tab-separated blocks; the public function joins these with
 * spacing and closing notes. The case conversion does not use the tables and leaves the letter
 * mapping to the locale functions. Neither path keeps state between calls.
 */
#include "dialogs/DateTimeText.h"

#include "platform/text/Locale.h"

#include <iterator>

namespace vel {

namespace {

struct TLegendRow {
    const char* Element;
    const char* Explanation; // "\r" breaks a line; the next line starts with a tab
};

const TLegendRow DateRows[] = {
    {"d", "Day of month as digits with no leading zero for\rsingle-digit days (e.g. \"2\", or "
          "\"27\")."},
    {"dd", "Day of month as digits with leading zero for\rsingle-digit days (e.g. \"02\", or "
           "\"27\")."},
    {"ddd", "Day of week as a three-letter abbreviation (e.g.\r\"Tue\", or \"Sat\")."},
    {"dddd", "Day of week as its full name (e.g. \"Tuesday\", or\r\"Saturday\")."},
    {"M", "Month as digits with no leading zero for single-\rdigit months (e.g. \"2\", or "
          "\"11\")."},
    {"MM", "Month as digits with leading zero for single-digit\rmonths (e.g. \"02\", or "
           "\"11\")."},
    {"MMM", "Month as a three-letter abbreviation (e.g. \"Feb\",\ror \"Nov\")."},
    {"MMMM", "Month as its full name (e.g. \"February\", or\r\"November\")."},
    {"y", "Year as last two digits, but with no leading zero\rfor years less than 10 (e.g. "
          "\"4\", or \"17\")."},
    {"yy", "Year as last two digits, but with leading zero for\ryears less than 10 (e.g. "
           "\"04\", or \"17\")."},
    {"yyyy", "Year represented by full four digits (e.g. \"2008\",\ror \"2017\")."},
};

const TLegendRow TimeRows[] = {
    {"h", "Hours with no leading zero for single-digit hours;\r12-hour clock (e.g. \"2\", or "
          "\"11\")."},
    {"hh", "Hours with leading zero for single-digit hours;\r12-hour clock (e.g. \"02\", or "
           "\"11\")."},
    {"H", "Hours with no leading zero for single-digit hours;\r24-hour clock (e.g. \"2\", or "
          "\"23\")."},
    {"HH", "Hours with leading zero for single-digit hours;\r24-hour clock (e.g. \"02\", or "
           "\"23\")."},
    {"m", "Minutes with no leading zero for single-digit\rminutes (e.g. \"7\", or \"42\")."},
    {"mm", "Minutes with leading zero for single-digit minutes\r(e.g. \"07\", or \"42\")."},
    {"s", "Seconds with no leading zero for single-digit\rseconds (e.g. \"5\", or \"35\")."},
    {"ss", "Seconds with leading zero for single-digit seconds\r(e.g. \"05\", or \"35\")."},
    {"t", "One character time marker, such as A or P."},
    {"tt", "Multicharacter time marker, such as AM or PM."},
};

constexpr const char* kEol = "\r\n";

// N is deduced from the array, so a row added to either table is included with no count to update.
// A blank line goes between entries and none after the last, because the caller adds its own gap.
template <size_t N> std::string Block(const TLegendRow (&rows)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) out += std::string(kEol) + kEol;
        out += rows[i].Element;
        out += '\t';
        for (const char* c = rows[i].Explanation; *c; ++c) {
            if (*c == '\r')
                out += std::string(kEol) + '\t';
            else
                out += *c;
        }
    }
    return out;
}

} // namespace

std::string DateTimeLegend(bool timeOnly) {
    // The first line end closes the block's last line, and the other two leave two blank lines.
    // kEol is a plain pointer, so one operand must be a std::string before + can join them.
    const std::string gap = std::string(kEol) + kEol + kEol;
    std::string out;
    if (!timeOnly) out = Block(DateRows) + gap;
    out += Block(TimeRows) + gap;
    out += "Note that the elements must be in uppercase or lowercase as shown.";
    out += std::string(kEol) + kEol;
    out += "Characters that are enclosed in single quotation marks will appear in the same "
           "location and unchanged in the final date/time string.";
    return out;
}

std::u16string ApplyDateCaseStyle(std::u16string text, uint8_t style, uint32_t language) {
    switch (style) {
    case 1:
        return LocaleUpperCase(language, text);
    case 2:
        return LocaleLowerCase(language, text);
    case 3:
        // substr(1) throws on an empty string, hence the test. The rest of the text keeps its
        // case: "mAY" becomes "MAY", where style 4 gives "May".
        if (!text.empty()) text = LocaleUpperCase(language, text.substr(0, 1)) + text.substr(1);
        return text;
    case 4: {
        std::u16string out = LocaleLowerCase(language, text);
        bool wordStart = true;
        for (char16_t& c : out) {
            // A character counts as a letter when its upper and lower forms differ in this
            // language, so no character table is needed.
            const bool letter = LocaleUpperCase(language, std::u16string(1, c)) !=
                                LocaleLowerCase(language, std::u16string(1, c));
            if (letter && wordStart) c = LocaleUpperCase(language, std::u16string(1, c))[0];
            // A digit does not open a new word, but a space or punctuation mark does: "2ND MAY"
            // becomes "2nd May", since the "n" follows a digit and the "m" a space.
            wordStart = !letter && !(c >= u'0' && c <= u'9');
        }
        return out;
    }
    default:
        return text;
    }
}

} // namespace vel
