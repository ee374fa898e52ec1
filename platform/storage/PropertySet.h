#pragma once
// Property sets of a compound file (the "\005SummaryInformation" stream): the code page and
// the 8-bit string properties of the first section. Every offset and count is checked
// against the stream; a damaged set gives what was read before the damage.

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace vel {

struct TPropertySetStrings {
    int32_t CodePage = 0;                 // PID 1; 0 when absent
    std::map<uint32_t, std::string> Text; // PID -> bytes of each 8-bit string (type 30)
};

// Reads the first section of a property-set stream; false when it is no property set.
bool ReadPropertySetStrings(std::span<const uint8_t> stream, TPropertySetStrings& out);

} // namespace vel
