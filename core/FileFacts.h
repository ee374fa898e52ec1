#pragma once
// Facts about files for lists and dialogs: sizes (and their texts), times, equal contents;
// and writing a whole file.

#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

bool SameFileContents(const std::string& a, const std::string& b);
// -1 when the file cannot be read.
int64_t GetFileSizeByName(const std::string& name);
int64_t GetAllocatedFileSize(const std::string& name);
// "1 023 bytes", "2 MB", "2 048 KB", "19.07 MB": a blank groups thousands.
std::string FormatFileSize(int64_t size, char decimalSeparator = '.');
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
// Creates or replaces the file with the bytes (atomically).
void SaveStringToFile(const std::string& fileName, std::string_view bytes);
// Moves a kept-open file to its start; false when the descriptor is no longer valid.
bool RewindFileHandle(int fileDescriptor);

} // namespace vel
