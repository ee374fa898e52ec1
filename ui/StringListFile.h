#pragma once
// Word lists as plain text files, one item a line, and the rules the list editor applies to
// a loaded list. Items are bytes in the code page of the list's language. Files are written
// as UTF-8; a file read back may be UTF-8 (with or without a byte-order mark), UTF-16 with a
// byte-order mark, or 8-bit text in the list's code page. Bytes that do not decode become
// replacement characters (then '?' in the code page): a damaged file still loads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Larger files are refused before anything is read.
inline constexpr size_t kMaxStringListFileSize = size_t(16) << 20;

// The lines of the text in the code page; line breaks LF, CR LF or CR; NUL bytes dropped.
std::vector<std::string> DecodeStringListText(std::string_view bytes, uint32_t codePage);
// UTF-8, each item followed by a line feed.
std::string EncodeStringListText(const std::vector<std::string>& items, uint32_t codePage);

// Throw std::system_error (with the file name) when the file cannot be read, holds more
// than kMaxStringListFileSize bytes, or cannot be written; a failed save leaves the old file
// whole.
std::vector<std::string> LoadStringListFile(const std::string& fileName, uint32_t codePage);
void SaveStringListFile(const std::string& fileName, const std::vector<std::string>& items,
                        uint32_t codePage);

// Sorts as the editor's list does: by the language's collation, without regard to case.
void SortStringList(std::vector<std::string>& items, uint32_t langId);
// A loaded list as the editor takes it: sorted, without empty lines, lines the check refuses
// (when given) and lines equal to the line before them.
void CleanLoadedStringList(std::vector<std::string>& lines, uint32_t langId,
                           const std::function<bool(const std::string& item)>& itemCheck);

} // namespace vel
