#pragma once
// The editor modes (normal, Easy Hand, Format Brush, Magnifying Glass, Highlight, Font
// Color, picking a format) and the statistics command. Entering the Format Brush picks up
// the selection's formats, with the cells of a selected block of table cells; the mode is
// remembered for the normal view and for Print Preview apart.

#include <cstdint>
#include <string>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterModeCommands(TCommandManager& manager);

// The text and caption of the statistics box: the counts of the selection or of the text
// stories (with the status-bar progress), the file's size and format, and its dates.
struct TStatisticsText {
    std::string Caption, Text;
};
TStatisticsText DocumentStatisticsText(TDoc& doc);

} // namespace vel
