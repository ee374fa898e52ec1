// The stored toolbar layouts: any bytes are read without reading past them, and what is
// written from them reads back to the same bytes.

#include "shell/ToolbarSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so that a read past it is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (uint8_t kind : {0, 1}) {
        vel::TToolbarSettings settings;
        settings.Kind = kind;
        settings.Reset();
        settings.ReadFromBytes(bytes);
        settings.Customized = true;
        const std::string written = settings.WriteToBytes();
        vel::TToolbarSettings again;
        again.Kind = kind;
        again.Reset();
        again.ReadFromBytes(written);
        if (again.WriteToBytes() != written) __builtin_trap();
    }
    return 0;
}
