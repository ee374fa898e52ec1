#pragma once
// The program's version, as the About box shows it and the update check compares it.

namespace vel {

inline constexpr const char* ProductVersionText = "3.2.11.0";

} // namespace vel
