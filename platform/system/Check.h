#pragma once
// Checks that stay on in every build. assert() vanishes under NDEBUG, which our release
// builds define, so it guards nothing where it matters; a broken precondition here throws
// std::logic_error naming the check and its place instead of corrupting memory.

#include <stdexcept>
#include <string>

namespace vel {

[[noreturn]] inline void CheckFailed(const char* what, const char* file, int line) {
    throw std::logic_error(std::string(file) + ":" + std::to_string(line) +
                           ": check failed: " + what);
}

// The place defaults to the caller's (GCC and Clang fill these builtins in at the call).
inline void Check(bool condition, const char* what, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
    if (!condition) CheckFailed(what, file, line);
}

} // namespace vel
