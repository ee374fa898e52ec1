#pragma once
// Text files read line by line: the settings file, the registry file, the mount table and
// the user-dirs file all split the same way.

#include <string_view>
#include <vector>

namespace vel {

// The lines of a text, split at LF, at CR LF and at a lone CR; the breaks belong to no line.
// A break at the very end gives no empty last line.
std::vector<std::string_view> SplitLines(std::string_view text);

} // namespace vel
