#pragma once
// Shortcuts are desktop entry files (".desktop"); internet shortcuts are the "URL=" files
// that browsers and other systems save (".url").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// True for a ".desktop" file name (the extension compared without case).
bool IsShortcutFile(std::string_view fileName);

// Writes a desktop entry that starts `target` with `arguments` in `workingFolder`. The file
// is written beside its final name and renamed, so an old shortcut is replaced whole or not
// at all. False when it cannot be written.
bool CreateShortcut(const std::string& linkFile, const std::string& target,
                    const std::vector<std::string>& arguments, const std::string& workingFolder,
                    const std::string& description = {});

// The rest of the first line that starts with "URL=". With `text` its lines are searched
// and the whole text is the answer when no line matches; without, the file is read and the
// answer is then empty.
std::string ReadInternetShortcut(const std::string& fileName,
                                 std::optional<std::string_view> text = std::nullopt);

} // namespace vel
