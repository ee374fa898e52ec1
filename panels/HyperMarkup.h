#pragma once
// The control bytes of the hypertext markup that the side panel's and the status bar's boxes
// show. Several writers produce it and the hypertext box alone reads it; the text between the
// control bytes is UTF-8. A link is written as an opening byte (hmLink, or hmInertLink for one
// shown as plain text), hmHeader, the decimal id, optionally ":" and a second id, hmHeaderEnd,
// optionally hmHidden hint hmHidden, at least one visible character and a closing byte.
// Numbered spans (colour, background, glyph, swatch) are closed by their own byte; the
// background, indent and centring switches act from the next line on, so writers end the line
// right after them.

#include <string>
#include <string_view>

namespace vel {

inline constexpr char hmLink = '\x01';
inline constexpr char hmHeader = '\x02';
inline constexpr char hmHeaderEnd = '\x03';
inline constexpr char hmHidden = '\x04';
inline constexpr char hmInertLink = '\x05';
inline constexpr char hmMinusBox = '\x06'; // an expanded group
inline constexpr char hmPlusBox = '\x07';  // a collapsed group
inline constexpr char hmUnchecked = '\x08';
inline constexpr char hmChecked = '\x09';
inline constexpr char hmBold = '\x0B';
inline constexpr char hmColor = '\x0C'; // hmColor number hmColor; empty: black
inline constexpr char hmLineEnd = '\x0D';
inline constexpr char hmGrey = '\x0E';
inline constexpr char hmBackground = '\x0F'; // hmBackground number hmBackground
inline constexpr char hmSeparator = '\x10';  // always written as hmLineEnd hmSeparator hmLineEnd
inline constexpr char hmGlyph = '\x11';      // hmGlyph number hmGlyph
inline constexpr char hmSwatch = '\x12';     // hmSwatch colour hmSwatch
inline constexpr char hmIndent1 = '\x13';
inline constexpr char hmIndent2 = '\x14';
inline constexpr char hmCentre = '\x15';
// Shown as a space, never broken.
inline constexpr std::string_view hmNoBreakSpace = "\xC2\xA0";

// Text from the document or the system (a style, font or language name) as it may be written
// into markup: a control byte inside it would open a link or hide what follows, so each one
// becomes a space.
inline std::string MarkupSafe(std::string_view text) {
    std::string safe(text);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return safe;
}

} // namespace vel
