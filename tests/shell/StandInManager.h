#pragma once
// A command manager for tests of its mechanics and of the rules: the program's table of
// commands that wait for later work is switched off, so that made-up handlers run any id.

#include "shell/Command.h"

namespace vel::test {

struct TStandInManager : TCommandManager {
    TStandInManager() { Waiting = nullptr; }
};

} // namespace vel::test
