#pragma once
// Filling arrays of 32-bit words (format records, tables of measures).

#include <cstdint>

namespace vel {

// Every one of the `count` elements := value.
inline void FillInts(int32_t* values, int count, int32_t value) {
    for (int i = 0; i < count; ++i)
        values[i] = value;
}

} // namespace vel
