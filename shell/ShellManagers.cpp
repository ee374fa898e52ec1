#include "shell/ShellManagers.h"

namespace vel {

TShellManagers& ShellManagers() {
    static TShellManagers managers;
    return managers;
}

} // namespace vel
