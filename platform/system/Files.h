#pragma once
// File primitives every writer of the program goes through.

#include <string>
#include <string_view>

namespace vel {

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so that the old file stays whole until the new one is.
// Throws std::system_error (with the file name in the message) when anything fails; the
// temporary file is removed then and the old file is untouched.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);

// Reads a whole file; throws std::system_error when it cannot be opened or read.
std::string ReadWholeFile(const std::string& fileName);

} // namespace vel
