#pragma once
// Documents that use the Symbol and Wingdings faces store their characters in the private-use
// block (U+F020..U+F0FF), where only those faces draw anything. Few systems here have them,
// so the readers of such files turn the characters they know into the Unicode characters
// they stand for (the Symbol bullet U+F0B7 into U+2022), which every text face draws.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// True for the faces whose characters live in the private-use block.
bool IsPrivateUseSymbolFace(std::string_view face);
// The Unicode character for a code of such a face (U+F020..U+F0FF, or the same code less
// 0xF000); 0 when the face or the code is not known.
char16_t SymbolFaceCharToUnicode(std::string_view face, uint32_t code);
// The text with every known character of the face replaced; other text unchanged.
std::u16string MapSymbolFaceText(std::string_view face, std::u16string_view text);
// What to draw for a private-use character of the face when no installed face has it: the
// Unicode character it stands for, else a bullet (list marks are mostly bullets). 0 for
// characters outside the symbol faces' areas, which keep the missing-glyph box. Documents
// keep the private-use character, so that they save as they came.
char16_t PrivateUseStandIn(std::string_view face, char32_t ch);

} // namespace vel
