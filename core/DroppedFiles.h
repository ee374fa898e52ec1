#pragma once
// The names of files dropped on the program (or pasted as files) as the program uses them.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// In drop order: a symbolic link stands for the file it leads to (a link that leads nowhere
// is left out); with mode 1 (each file inserted at the caret) an internet shortcut (".url",
// any case) stands for a new temporary file that holds only its address, so that the
// address is inserted rather than the shortcut. Empty names are left out.
std::vector<std::string> GetDroppedFileNames(const std::vector<std::string>& dropped,
                                             int32_t mode);

} // namespace vel
