#pragma once
// Where the program runs from, portable mode and the portable form of stored paths. A
// "drive" on this system is the mounted file system holding a path, named by its mount
// point; the program's drive is the mount holding the program's folder.

#include "platform/system/Drives.h"

#include <string>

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
// The kind of the file system that holds the path.
TDriveType GetDriveTypeOfPath(const std::string& path);

} // namespace vel
