#pragma once
// Packages (DOCX, ODT) are ZIP archives read whole into memory before their parts are
// unpacked.

#include <string>

namespace vel {

class TLoadInput;

// Reads the rest of the input into image. False when the input fails (input.Failed() then
// says so) or holds more than a ZIP archive may.
bool ReadPackageImage(TLoadInput& input, std::string& image);

} // namespace vel
