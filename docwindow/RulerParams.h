#pragma once
// The record a ruler sends with the Tabs dialog command (209100), which the command checks
// before it runs.

#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

struct TTabParam {
    int32_t Position = UNDEFINED_VALUE; // the tab stop to preselect (its index); undefined: none
};

} // namespace vel
