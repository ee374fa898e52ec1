#pragma once
// The installed fonts as the program sees them: families found through fontconfig, the
// metric-compatible twins counted under the names documents use, and process-private font
// files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::gdi {

struct TFontFamilyInfo {
    std::string Name;
    // The character sets the family covers, ANSI first; what an enumeration with the
    // default character set lists one entry for each.
    std::vector<int32_t> CharSets;
    uint8_t PitchAndFamily = 0;
    bool Vector = true; // outline font (raster fonts are not listed at all)
};

// Every installed outline family once, in no particular order, with the twin names
// (Times New Roman, Arial, Courier New, Calibri, Cambria) added when fontconfig maps them
// to their metric twin and the real family is absent.
std::vector<TFontFamilyInfo> EnumFontFamilies();

// The metric twin of a family name documents use ("Arial" -> "Liberation Sans"); empty
// when the name has none.
std::string_view MetricTwinOf(std::string_view documentName);

// Every installed outline font file once, sorted.
std::vector<std::string> InstalledFontFiles();

// Makes a font file available to this process only. False when the file holds no font.
bool AddFontResource(const std::string& fileName);
// Drops a file added by AddFontResource; the others stay.
bool RemoveFontResource(const std::string& fileName);

// Case-insensitive comparison of ASCII names, the way face names are compared everywhere.
bool SameFaceName(std::string_view a, std::string_view b);

} // namespace vel::gdi
