#pragma once
// The program's file types and the extensions it opens by default, kept in the user's
// desktop folders. A file type here is a MIME type and an association is the default
// application of that type. The program writes three places:
//
//   $XDG_DATA_HOME/applications/velmoran.desktop  how the desktop starts the program (open,
//                                                 and a Print action), the types it opens
//   $XDG_DATA_HOME/mime/packages/velmoran.xml     the program's own types (".cod", ".vdpr",
//                                                 ".vsc", ".vsn"), and a type for an
//                                                 associated extension the system knows none for
//   $XDG_CONFIG_HOME/mimeapps.list                "[Default Applications]": the type's entry
//                                                 becomes "velmoran.desktop;" + its old entry
//
// What an entry of mimeapps.list held before is remembered in the program's registry (key
// AssociationsKey: "<type>:Save", the earlier entry, absent when there was none; "<type>:Last",
// the entry the program set; "<type>:Extensions", the extensions associated through the
// type) and put back when the last of those extensions is undone, but only while the entry
// is still the one the program set: a choice the user or another program made since stays.
// The extensions associated at the user's request are listed in "FileAssoc" of the
// "Internal" settings key, each followed by a blank.
//
// After a change the desktop's caches are refreshed with update-mime-database and
// update-desktop-database where they are installed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// "3.2.11.0" -> 30211000: the dotted parts weigh 10000000, 100000, 1000, then 1 each; a part
// that is not a number counts 0. The sum is kept within the range of int32_t.
int32_t VersionToNumber(std::string_view text);

struct TFileType {
    const char* Extension;
    const char* Description;
    const char* MimeType;
    bool Document; // opened and printed; remembered when associated by default
};
inline constexpr int FileTypeCount = 5;
extern const TFileType FileTypes[FileTypeCount];

inline constexpr const char* DesktopEntryName = "velmoran.desktop";
inline constexpr const char* AssociationsKey = "\\Software\\Velmoran Word Processor\\Associations";
std::string DesktopEntryFile(); // $XDG_DATA_HOME/applications/velmoran.desktop
std::string MimePackageFile();  // $XDG_DATA_HOME/mime/packages/velmoran.xml
std::string MimeAppsListFile(); // $XDG_CONFIG_HOME/mimeapps.list
// True when the file is a desktop entry (not a link) whose command starts this program
// (ProgramFile): such files are the program's own.
bool IsOwnDesktopEntry(const std::string& path);

// The file the last RegisterFileTypes, AssociateExtension or DissociateExtension could not
// write (or read, for mimeapps.list); empty after a success.
extern std::string AssociationFailedFile;

// Where update-mime-database and update-desktop-database run after a change; tests turn
// them off.
extern bool RefreshDesktopDatabases;

// Lower case with a leading "."; empty when the extension holds anything but letters,
// digits, "-", "_" and "+" (or is too long to be an extension).
std::string NormalizeExtension(std::string_view extension);
// The extension's MIME type: the program's own table, else the system's shared MIME
// database (globs2 files of $XDG_DATA_HOME and $XDG_DATA_DIRS), else a type of the
// program's own ("application/x-velmoran-extension-" + the extension without its dot).
std::string MimeTypeOfExtension(std::string_view extension);

// Writes the desktop entry and the MIME package. False when a file could not be written or
// the program's path cannot stand in a desktop entry.
bool RegisterFileTypes();
// Makes the program the default application of the extension's type; with remember, the
// extension joins "FileAssoc". False for an invalid extension or a file that could not be
// written.
bool AssociateExtension(std::string_view extension, bool remember);
// The value of the Associate switch: extensions joined by "_", each associated with
// remembering, then ".vsc" and ".vsn" without; an empty list associates all five types,
// remembering the three document types.
bool AssociateFileTypes(std::string_view list);
// Undoes one association (ignored for one character or less) and removes it from
// "FileAssoc".
bool DissociateExtension(std::string_view extension);
// Undoes every extension of "FileAssoc" (last first) and deletes the value, then ".vsc" and
// ".vsn".
bool RemoveFileAssociations();
// The extensions of "FileAssoc" that the program still is the default application for.
std::vector<std::string> AssociatedExtensions();
// Deletes the desktop entry (when it still starts this program) and the MIME package;
// false when one of them stayed.
bool RemoveRegistrations();

} // namespace vel
