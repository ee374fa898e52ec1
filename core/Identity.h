#pragma once
// Who runs the program, and new unique ids.

#include <string>

namespace vel {

// The user's login name, at most 255 bytes.
std::string GetUserName();
// A new random GUID as 36 upper-case characters without braces.
std::string NewGuidText();

} // namespace vel
