#pragma once
// Where the user patterns are kept in the settings (shared by the manager and its tests).

#include <cstdint>

namespace vel {

// Appended to the storage's key prefix; the value is named by the primary language.
inline constexpr const char* kHyphenationSection = "Hyphenation\\";
// Primary language ids run up to this one.
inline constexpr int32_t kLastPrimaryLanguage = 146;

} // namespace vel
