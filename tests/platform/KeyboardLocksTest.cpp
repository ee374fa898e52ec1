// Caps Lock without a display (the test machines have none): it reads as off and clearing
// it is refused, never pretended.

#include "platform/system/KeyboardLocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vel {
namespace {

TEST(KeyboardLocks, WithoutADisplayTheLockIsOffAndCannotBeCleared) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_FALSE(CapsLockOn());
    EXPECT_FALSE(ClearCapsLock());
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
} // namespace vel
