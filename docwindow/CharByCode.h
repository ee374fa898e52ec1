#pragma once
// Characters typed by their code: Alt with the digits of the numeric keypad, or "X" and hex
// digits. The text says which table the number is read in: no leading zero an OEM code
// (the DOS table, code page 437), one zero an ANSI code, two zeros a Unicode code; any value
// from 256 up is Unicode anyway.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TDoc;

// The table a code is read in.
enum TCharCodeKind : uint8_t { ckOem = 0, ckAnsi = 1, ckUnicode = 2 };

struct TCharCode {
    bool Valid = false;
    uint8_t Kind = ckOem;
    int32_t Value = 0;           // the number typed
    char16_t Char = 0;           // the character it stands for (OEM codes translated)
    std::string Digits;          // the text without "X" and the zeros that chose the table
    bool OptionalHyphen = false; // an OEM code for the soft hyphen: the optional hyphen
};

// Reads a typed code. Invalid: no readable number, a value below 32 (except OEM codes 1 to
// 31, the DOS glyphs), a code beyond its table, U+FFFE and up, and the surrogate range (a
// lone surrogate would make every later save of the document invalid).
TCharCode ParseCharCode(std::string_view text);

// Inserts the character of a typed code at the caret in a font that has it; an invalid
// code does nothing, a character no font has is told to the user. True when inserted.
bool InsertCharByCode(TDoc& doc, std::string_view text);

// The message when no font has the character (%s: the digits as typed).
extern const char* const NoFontForCodeMessage;

} // namespace vel
