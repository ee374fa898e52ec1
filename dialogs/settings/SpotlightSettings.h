#pragma once
// The Spotlight settings word and what the settings dialog does to it. Bits: 0 blur outside
// the spotlight; 1 to 4 dimming outside it (exactly one of 2 light, 4 moderate, 8 strong,
// 16 heavy, or none); 5 the current paragraph (clear: the current line); 6 centre the
// spotlight vertically; 7 not configured yet; 8 hide the text cursor.

#include <cstdint>

namespace vel {

enum : uint16_t {
    spBlur = 0x01,
    spDimmingMask = 0x1E,
    spParagraph = 0x20,
    spCentred = 0x40,
    spNotConfigured = 0x80,
    spHideCursor = 0x100,
};

inline constexpr int32_t MinSpotlightHeight = 16;

// The dimming level the level box shows: 0 light, 1 moderate, 2 strong, 3 heavy (the highest
// set bit); strong (2) without dimming.
int SpotlightDimmingLevel(uint16_t word);
// The word with dimming off, or on at the level (0 to 3).
uint16_t WithSpotlightDimming(uint16_t word, bool on, int level);
uint16_t WithSpotlightBit(uint16_t word, uint16_t bit, bool on);

} // namespace vel
