#pragma once
// Checks that stay on in every build. assert() vanishes under NDEBUG, which our release
// builds define, so it guards nothing where it matters; a broken precondition here throws
// std::logic_error naming the check and its place instead of corrupting memory.

#include <source_location>
#include <stdexcept>
#include <string>

namespace vel {

[[noreturn]] inline void CheckFailed(const char* what, const std::source_location& where) {
    throw std::logic_error(std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                           ": check failed: " + what);
}

inline void Check(bool condition, const char* what,
                  const std::source_location& where = std::source_location::current()) {
    if (!condition) CheckFailed(what, where);
}

} // namespace vel
