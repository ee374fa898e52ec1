/*
 * Turns character codes and colours into HTML words by scanning the constant tables of the header.
 */
#include "core/HtmlVocabulary.h"

namespace vel {

std::string_view HtmlEntity(uint32_t code) {
    for (const THTML_ReservedChar& reserved : HTML_ReservedChars) {
        // Needs the table's ascending order: code 65 passes four entries and stops at 0x84.
        if (reserved.Code > code) break;
        if (reserved.Code == code) return reserved.Entity;
    }
    return {};
}

std::string ColorToHtml(uint32_t color) {
    for (const THTML_Color& named : HTML_Colors) {
        if (named.Color == color) return std::string(named.Name);
    }
    static constexpr char digits[] = "0123456789abcdef";
    // The lowest byte is red, so 0x00123456 becomes "#563412".
    const uint8_t rgb[3] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                            static_cast<uint8_t>(color >> 16)};
    std::string text = "#";
    for (uint8_t channel : rgb) {
        text += digits[channel >> 4];
        text += digits[channel & 15];
    }
    return text;
}

} // namespace vel
