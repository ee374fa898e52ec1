#pragma once
// The vocabulary the HTML writers share: characters written as named entities, the 16
// colours with HTML names, and the CSS words for alignment and page-break control.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

struct THTML_ReservedChar {
    uint16_t Code;
    std::string_view Entity;
};

// Sorted by code: a writer scans in order and stops at the first code above the
// character. Codes 0x84-0x94 are the Western code page's places of the same punctuation,
// so the table serves 8-bit and UTF-16 text alike.
inline constexpr std::array<THTML_ReservedChar, 16> HTML_ReservedChars = {{
    {34, "&quot;"},
    {38, "&amp;"},
    {60, "&lt;"},
    {62, "&gt;"},
    {0x84, "&bdquo;"},
    {0x85, "&hellip;"},
    {0x91, "&lsquo;"},
    {0x92, "&rsquo;"},
    {0x93, "&ldquo;"},
    {0x94, "&rdquo;"},
    {0xA0, "&nbsp;"},
    {0x2018, "&lsquo;"},
    {0x2019, "&rsquo;"},
    {0x201C, "&ldquo;"},
    {0x201D, "&rdquo;"},
    {0x201E, "&bdquo;"},
}};

struct THTML_Color {
    uint32_t Color; // COLORREF: 0x00BBGGRR
    std::string_view Name;
};

inline constexpr std::array<THTML_Color, 16> HTML_Colors = {{
    {0x000000, "black"},
    {0x008000, "green"},
    {0xC0C0C0, "silver"},
    {0x00FF00, "lime"},
    {0x808080, "gray"},
    {0x008080, "olive"},
    {0xFFFFFF, "white"},
    {0x00FFFF, "yellow"},
    {0x000080, "maroon"},
    {0x800000, "navy"},
    {0x0000FF, "red"},
    {0xFF0000, "blue"},
    {0x800080, "purple"},
    {0x808000, "teal"},
    {0xFF00FF, "fuchsia"},
    {0xFFFF00, "aqua"},
}};

// By paragraph alignment 0-3.
inline constexpr std::array<std::string_view, 4> HTML_Alignments = {"left", "center", "right",
                                                                    "justify"};
// For page-break control off and on.
inline constexpr std::array<std::string_view, 2> HTML_PageBreaks = {"auto", "avoid"};

// The entity of a character, or empty when it is written as it is.
std::string_view HtmlEntity(uint32_t code);

// The colour's HTML name, or "#" and six lower-case hex digits red, green, blue. The top
// byte (the automatic-colour mark) is ignored.
std::string ColorToHtml(uint32_t color);

} // namespace vel
