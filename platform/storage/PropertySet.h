#pragma once
// Property sets of a compound file (the "\005SummaryInformation" stream): the code page and
// the 8-bit string properties of the first section. Every offset and count is checked
// against the stream; a damaged set gives what was read before the damage.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vel {

struct TPropertySetStrings {
    int32_t CodePage = 0;                 // PID 1; 0 when absent
    std::map<uint32_t, std::string> Text; // PID -> bytes of each 8-bit string (type 30)
};

// Writes a property set of one section with the code page (PID 1, a 16-bit integer) and the
// strings (8-bit, type 30, each ended by a zero byte), in PID order. The class id and the
// section's format id are the 16 bytes of `formatId`.
std::vector<uint8_t> BuildPropertySetStrings(const TPropertySetStrings& set,
                                             std::span<const uint8_t, 16> formatId);

// The format id of the summary information ("\005SummaryInformation").
extern const uint8_t kSummaryInformationId[16];

// Reads the first section of a property-set stream; false when it is no property set.
bool ReadPropertySetStrings(std::span<const uint8_t> stream, TPropertySetStrings& out);

} // namespace vel
