#pragma once
// What a test program of document windows makes once: the engine's tables, the style and
// shared managers, the RTF reader and the built-in colour scheme.

#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/ColorManager.h"
#include "ui/SharedManagers.h"

namespace vel::test {

inline void SetUpDocWindowSuite() {
    EngineUnitInit(0x0409);
    InstallStyleManager();
    CreateSharedManagers();
    InstallRtfReader();
    ColorManager()->ApplyScheme(TColorScheme{});
    ColorManager()->UseSchemePalette();
}

} // namespace vel::test
