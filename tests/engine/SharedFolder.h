#pragma once

// The workplace's shared folder of real documents (samples/, fuzz-finds/), which stands beside
// the source tree; a clone made elsewhere finds it through VELMORAN_SHARED or at its usual
// place. Tests of its files skip where no such folder is on the machine.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vel::test {

// The folder with a trailing "/", or empty when the machine has none.
inline std::string SharedFolder() {
    if (const char* set = std::getenv("VELMORAN_SHARED"); set && *set)
        return std::string(set) + "/";
    for (const std::string& candidate :
         {std::string(VELMORAN_TEST_DATA) + "/../../../shared/", std::string("/work/shared/")}) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate + "samples", error)) return candidate;
    }
    return {};
}

} // namespace vel::test

// Skips the test where the shared samples are not on the machine.
#define VELMORAN_NEEDS_SHARED_SAMPLES()                                                    \
    do {                                                                                   \
        if (::vel::test::SharedFolder().empty())                                           \
            GTEST_SKIP() << "the shared samples folder is not on this machine";            \
    } while (false)
