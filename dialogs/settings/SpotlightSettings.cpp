/*
 * Reads and rewrites the dimming bits and single flags of a settings word through pure functions
 * that return the result.
 */
#include "dialogs/settings/SpotlightSettings.h"

namespace vel {

int SpotlightDimmingLevel(uint16_t word) {
    if (word & 0x10) return 3;
    if (word & 0x08) return 2;
    if (word & 0x04) return 1;
    if (word & 0x02) return 0;
    return 2;
}

uint16_t WithSpotlightDimming(uint16_t word, bool on, int level) {
    word = static_cast<uint16_t>(word & ~spDimmingMask);
    // 2u << level gives 0x02 to 0x10; other levels leave dimming off.
    if (on && level >= 0 && level <= 3) word = static_cast<uint16_t>(word | (2u << level));
    return word;
}

uint16_t WithSpotlightBit(uint16_t word, uint16_t bit, bool on) {
    return static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
}

} // namespace vel
