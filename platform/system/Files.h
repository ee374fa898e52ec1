#pragma once
// File primitives every writer of the program goes through.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so that the old file stays whole until the new one is.
// Throws std::system_error (with the file name in the message) when anything fails; the
// temporary file is removed then and the old file is untouched.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);

// Reads a whole file; throws std::system_error when it cannot be opened or read, or when it
// holds more than maxSize bytes (EFBIG, "File too large": nothing more is read then).
std::string ReadWholeFile(const std::string& fileName, size_t maxSize = SIZE_MAX);
// The same for files that may be missing or unreadable (system files): empty then.
std::string ReadFileOrEmpty(const std::string& fileName);

// Keeps a damaged file before it is replaced: copies it to the first free name of
// fileName + ".damaged", ".damaged2", ... (renames it there when it cannot be read). Returns
// the copy's name, or an empty string when there was no file or nothing could be kept.
std::string KeepDamagedCopy(const std::string& fileName);

} // namespace vel
