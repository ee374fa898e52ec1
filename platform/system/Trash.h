#pragma once
// Deleting to the trash of the freedesktop.org Trash specification.

#include <string>

namespace vel {

// Moves the file or folder into the trash of its file system: the user's trash
// ($XDG_DATA_HOME/Trash) when the item is on the same file system, else "$topdir/.Trash-$uid"
// at the top of its mount (created with mode 0700). Writes the ".trashinfo" record first, as the
// specification requires. False (the item untouched) when it cannot be trashed.
bool MoveToTrash(const std::string& path);

// The trash folder MoveToTrash would use for the path (with "files/" and "info/" below it).
std::string TrashFolderFor(const std::string& path);

} // namespace vel
