#pragma once
// Temporary files: all named "~Vel" + number inside the program's temporary folder, a folder
// this program made private (mode 0700): in portable mode "Temp" in the settings folder when
// it can be kept private there, else the system's private temporary folder.

#include <string>
#include <string_view>

namespace vel {

// Empty when no private folder can be made; the names below are then empty too, and the
// caller reports TempFolderFailureMessage.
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

} // namespace vel
