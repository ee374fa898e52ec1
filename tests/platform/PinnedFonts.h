#pragma once
// Points fontconfig at the tests' own font set before anything asks for a font, so that
// metrics and widths are the same on every machine. Each test program that measures text
// includes this header once, in one source file.

#include <cstdlib>

namespace vel::test {

inline const bool kPinnedFonts = [] {
    setenv("FONTCONFIG_FILE", VELMORAN_TEST_DATA "/fonts/fonts.conf", 1);
    return true;
}();

} // namespace vel::test
