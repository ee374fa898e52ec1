/*
 * Turns the digits of a character code into a character and inserts it at the caret. ParseCharCode
 * only reads the text; InsertCharByCode then chooses a font by the kind of code and runs an
 * otInsertSymbol operation. A text that doesn't parse ends there, before the document is touched.
 */
#include "docwindow/CharByCode.h"

#include "engine/model/Document.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/Operation.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <cctype>

namespace vel {

const char* const NoFontForCodeMessage =
    "Sorry but no font on your system has a character with code %s.";

namespace {

// The glyphs of code page 437 for the control codes 1 to 31.
constexpr char16_t kOemControlGlyphs[31] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kNoBreakSpace = 0x00A0;

} // namespace

TCharCode ParseCharCode(std::string_view text) {
    TCharCode code;
    bool hex = false;
    if (!text.empty() && (text.front() == 'X' || text.front() == 'x')) {
        hex = true;
        text.remove_prefix(1);
    }
    // Two zeros are tested before one, since "00233" starts with both: it is read as Unicode 233
    // and "0150" as ANSI 150, while a lone "0" leaves no digits and stays invalid.
    if (text.starts_with("00")) {
        code.Kind = ckUnicode;
        text.remove_prefix(2);
    } else if (text.starts_with("0")) {
        code.Kind = ckAnsi;
        text.remove_prefix(1);
    }
    code.Digits = std::string(text);
    // At most eight digits keep the sum well inside int64_t: even eight hex F's give 4294967295.
    if (text.empty() || text.size() > 8) return code;
    int64_t value = 0;
    for (char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0) return code;
        value = value * (hex ? 16 : 10) + digit;
    }
    // A large number changes its table before the range checks below, so "8364" passes as Unicode
    // without any leading zero.
    if (value >= 256 && value <= 65533) code.Kind = ckUnicode;
    if (value < 32 && !(code.Kind == ckOem && value > 0)) return code;
    if (value >= 256 && code.Kind != ckUnicode) return code;
    if (code.Kind == ckUnicode && value >= 0xFFFE) return code;
    if (value >= 0xD800 && value <= 0xDFFF) return code;
    code.Value = static_cast<int32_t>(value);
    // Zero was turned away above, so the index stays in the table: code 1 reads element 0 and code
    // 31 element 30.
    if (code.Kind == ckOem && value < 32) {
        code.Char = kOemControlGlyphs[value - 1];
    } else if (code.Kind == ckOem) {
        const char byte = static_cast<char>(value);
        const std::u16string wide = AnsiToWide(437, std::string_view(&byte, 1));
        if (wide.size() != 1) return code;
        code.Char = wide.front();
        code.OptionalHyphen = code.Char == kSoftHyphen;
    } else if (code.Kind == ckAnsi) {
        code.Char = static_cast<char16_t>(value); // the byte itself in the document's font
    } else {
        code.Char = static_cast<char16_t>(value);
    }
    code.Valid = true;
    return code;
}

bool InsertCharByCode(TDoc& doc, std::string_view text) {
    const TCharCode code = ParseCharCode(text);
    if (!code.Valid) return false;
    doc.ComputeInsertionFormat(doc.Caret, false);
    std::string font;
    // These codes keep the font being typed in, with no search for one that has the character. OEM
    // code 255 is such a case, because code page 437 maps it to the no-break space.
    const bool ownFont =
        code.Kind == ckAnsi ||
        (code.Kind == ckOem && (code.Char == kNoBreakSpace || code.OptionalHyphen));
    if (ownFont) {
        if (const TFontManager* fonts = FontManager())
            if (const TRegFont* f = fonts->GetRegFont(doc.TypingFormat[cfFont]))
                font = f->GetName();
    } else {
        font = doc.FindFontForCharacter(code.Char, doc.TypingFormat);
    }
    if (font.empty()) {
        // The digits shown lack the "X" and the leading zeros: "X2603" is reported as 2603.
        std::string message = NoFontForCodeMessage;
        if (const size_t at = message.find("%s"); at != std::string::npos)
            message = message.substr(0, at) + std::string(code.Digits) + message.substr(at + 2);
        ShowInfoMessage(message);
        return false;
    }
    // The optional hyphen is the program's own special character.
    uint16_t character = code.OptionalHyphen ? uint16_t{scOptionalHyphen} : uint16_t{code.Char};
    uint8_t kind = code.Kind;
    doc.PushFlagOn(flTypedSymbol);
    // The operation receives the addresses of these locals, and the flag is popped before the
    // result is examined, so it covers this one operation whatever the outcome.
    const TPerformResult result = doc.Perform(otInsertSymbol, {&character, &font, &kind});
    doc.PopFlag();
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

} // namespace vel
