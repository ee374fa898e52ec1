#pragma once
// Where the program runs from, portable mode, portable paths, temporary names and small file
// utilities. A "drive" on this system is the mounted file system holding a path, named by its
// mount point; the program's drive is the mount holding the program's folder.

#include "core/DateTime.h"
#include "platform/system/Drives.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The program's own file, its folder (with "/") and its drive (the mount point without a
// trailing "/"; empty for the root file system, so that drive + "/path" is a full path).
const std::string& ProgramFile();
const std::string& ProgramFolder();
const std::string& ProgramDrive();
// Places the program elsewhere (tests, and installation to a removable drive).
void SetProgramFile(const std::string& file);

// Portable mode: settings, temporary files and stored paths follow the program.
bool PortableMode();
void SetPortableMode(bool on);
// What start-up decides portable mode from: "Velmoran.ini" beside the program, or the
// program on a removable drive.
bool DetectPortableMode();
// The command manager can switch the "%%" form off (paths on the program's drive).
void SetProgramDrivePathsEnabled(bool on);

// "%" + rest for a path below the user data folder; in portable mode "%%" + the path
// without the program's drive; else the path unchanged.
std::string EncodePortablePath(const std::string& path);
std::string DecodePortablePath(const std::string& text);

// Removable drives, cached per mount point.
bool IsRemovableDrive(const std::string& path);
void ClearRemovableCache();

// Temporary files: all named "~Vel" + number inside the program's temporary folder, a folder
// this program made private (mode 0700): in portable mode "Temp" in the settings folder when
// it can be kept private there, else the system's private temporary folder. Empty when no
// private folder can be made; the names below are then empty too, and the caller reports
// TempFolderFailureMessage.
std::string GetTempFolder();
extern const char* const TempFolderFailureMessage;
std::string MakeTempFileName(std::string_view extension);
// Kinds 0 to 3: "tmp", "vad", "rtf", "bmp".
std::string MakeTempFileNameOfKind(int kind);
// "Vel" + number (no tilde): CleanTempFolder leaves such files alone.
std::string MakeInstallerTempName(std::string_view extension);
std::string MakeTempWorkFolder();
// Deletes every "~Vel" entry of the temporary folder (folders whole), and the left-over
// setup program; nothing when another instance runs or the folder is not private.
void CleanTempFolder(bool otherInstanceRunning);
// A new random GUID as 36 upper-case characters without braces.
std::string NewGuidText();

// The current directory with "/", and a stack to bracket temporary changes of it.
std::string GetCurrentFolder();
void PushCurrentFolder();
void PopCurrentFolder();

// Comparison without regard to case.
bool PathsEqual(std::string_view a, std::string_view b);
// Absolute path with "." and ".." resolved and symbolic links followed where the path
// exists; the path unchanged when it cannot be made absolute.
std::string CanonicalizePath(const std::string& path);
bool SameFileContents(const std::string& a, const std::string& b);
std::string RemoveFileExt(const std::string& name);
// -1 when the file cannot be read.
int64_t GetFileSizeByName(const std::string& name);
int64_t GetAllocatedFileSize(const std::string& name);
// "1 023 bytes", "2 MB", "2 048 KB", "19.07 MB": a blank groups thousands.
std::string FormatFileSize(int64_t size, char decimalSeparator = '.');
std::string StripInvalidFileNameChars(std::string_view text);
std::string EscapeAmpersands(std::string_view text);
// The user's login name, at most 255 bytes.
std::string GetUserName();
// Creates or replaces the file with the bytes (atomically).
void SaveStringToFile(const std::string& fileName, std::string_view bytes);

// FormatFileSize of the file's size, and of the space the folder's tree takes on disk, with
// the user's decimal separator.
std::string FileSizeText(const std::string& name);
std::string FolderSizeText(const std::string& folder);
// The file's creation time (its last change of status where the file system keeps no birth
// time) and its last-write time, in local time at two-second resolution as DOS stores it;
// the current date and time when the file is not found.
TDateTime GetFileCreatedTime(const std::string& name);
TDateTime GetFileModifiedTime(const std::string& name);
// Whole seconds: day number (days since 30 December 1899) * 86400 + the time of day.
int64_t DateTimeToSeconds(TDateTime value);
// Moves a kept-open file to its start; false when the descriptor is no longer valid.
bool RewindFileHandle(int fileDescriptor);
// The kind of the file system that holds the path.
TDriveType GetDriveTypeOfPath(const std::string& path);
// IsProcessElevated: platform/system/Process.h.

// A program to start when this one ends (set by the update and installation code), with
// its arguments; run by RunPendingProgram without a shell.
extern std::string PendingProgram;
extern std::vector<std::string> PendingParameters;
// Starts PendingProgram when set; false when it was set and could not be started.
bool RunPendingProgram();

// A path made to fit `width` (in the measure's units) for menus and captions: the file name
// alone unless the General option FullPaths is on or the path is a folder; then middle
// folders give way to "...", and a long last part loses characters from its middle.
using TTextMeasure = std::function<int32_t(std::string_view)>;
std::string ShortenPathToWidth(const std::string& path, const TTextMeasure& measure, int32_t width);

} // namespace vel
