// Word lists loaded into the list editor: text files of any encoding, decoded in a
// single-byte and a double-byte code page and cleaned as the editor does. Western lists
// saved and read again come back unchanged.

#include "ui/StringListFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = vel::DecodeStringListText(bytes, 1252);
    if (vel::DecodeStringListText(vel::EncodeStringListText(lines, 1252), 1252) != lines)
        __builtin_trap();
    vel::CleanLoadedStringList(lines, 0x0409,
                               [](const std::string& item) { return item.size() < 64; });
    std::vector<std::string> japanese = vel::DecodeStringListText(bytes, 932);
    vel::CleanLoadedStringList(japanese, 0x0411, nullptr);
    vel::EncodeStringListText(japanese, 932);
    return 0;
}
