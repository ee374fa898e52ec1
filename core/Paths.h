#pragma once
// Paths as the program compares and resolves them, and the stack that brackets temporary
// changes of the current folder.

#include <string>
#include <string_view>

namespace vel {

// The current directory with "/", and a stack to bracket temporary changes of it.
std::string GetCurrentFolder();
void PushCurrentFolder();
void PopCurrentFolder();

// Comparison without regard to case.
bool PathsEqual(std::string_view a, std::string_view b);
// Absolute path with "." and ".." resolved and symbolic links followed where the path
// exists; the path unchanged when it cannot be made absolute.
std::string CanonicalizePath(const std::string& path);
std::string RemoveFileExt(const std::string& name);
std::string StripInvalidFileNameChars(std::string_view text);

} // namespace vel
