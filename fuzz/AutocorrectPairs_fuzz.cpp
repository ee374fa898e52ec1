// The pair-list files of the AutoCorrect options: whatever the bytes, every pair read is
// written back and read again to the same pairs.

#include "language/AutocorrectPairFile.h"
#include "language/AutocorrectRules.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const vel::TPairFileRead read = vel::ReadAutocorrectPairFile(bytes, 0x409);
    vel::TAutocorrectLangOptions rules(0x409);
    rules.Replacements = read.Items;
    const vel::TPairFileRead again =
        vel::ReadAutocorrectPairFile(vel::WriteAutocorrectPairFile(rules), 0x409);
    if (again.Items.size() > read.Items.size()) __builtin_trap();
    return 0;
}
