#pragma once
// What a benchmark that lays documents out needs once per process: the engine's unit
// tables, the character tables and the shared managers (fonts, colours, the service
// bitmap).

#include "core/CharTables.h"
#include "engine/model/Document.h"
#include "ui/SharedManagers.h"

namespace vel {

inline void EnsureLayoutReady() {
    static const bool ready = [] {
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        CreateSharedManagers();
        return true;
    }();
    (void)ready;
}

} // namespace vel
