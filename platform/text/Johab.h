#pragma once
// Johab (code page 1361), the Korean code of two-byte characters that ICU has no converter
// for: Hangul syllables and letters are composed from 5-bit parts, the symbols and Hanja of
// KS X 1001 are placed by a rule; a byte below 0x80 is the ASCII character.

#include <cstddef>
#include <string>
#include <string_view>

namespace vel {

// True for a byte that starts a two-byte Johab character.
bool IsJohabLeadByte(unsigned char byte);
// Decodes the bytes; a lead byte with nothing after it is left unread when `last` is false
// (*used says how many bytes were taken), else U+FFFD. Invalid pairs give U+FFFD for their
// lead byte.
std::u16string JohabToWide(std::string_view bytes, bool last = true, size_t* used = nullptr);
// Characters Johab has no code for become '?'; *lossy tells whether that happened.
std::string WideToJohab(std::u16string_view text, bool* lossy = nullptr);

} // namespace vel
