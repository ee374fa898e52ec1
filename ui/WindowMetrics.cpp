/*
 * Scales hand-placed pixel sizes by the measured font height and finds the machine's memory in the
 * kernel's meminfo text. The parsing is kept apart from the file read, so it works on whatever
 * text it is given.
 */
#include "ui/WindowMetrics.h"

#include "core/Units.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace vel {

int32_t UIFontHeight = 0;

int32_t ScaleByUIFont(int32_t pixels) {
    // This also covers the design height of 13, where the factor is 1. At height 16, 100 pixels
    // become 1600 / 13, rounded to 123.
    if (UIFontHeight < 14) return pixels;
    return MulDiv(pixels, UIFontHeight, 13);
}

int64_t MemTotalFromMeminfo(std::string_view meminfo) {
    constexpr std::string_view key = "MemTotal:";
    size_t at = 0;
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        std::string_view line = meminfo.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? meminfo.size() : end + 1;
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        int64_t kib = -1;
        // from_chars stops at the first character that is no digit, so the unit behind the number
        // is ignored.
        auto parsed = std::from_chars(line.data(), line.data() + line.size(), kib);
        if (parsed.ec != std::errc() || kib < 0) return -1;
        // The kernel writes kibibytes ("kB").
        if (kib > std::numeric_limits<int64_t>::max() / 1024)
            return std::numeric_limits<int64_t>::max();
        return kib * 1024;
    }
    return -1;
}

int32_t GetTotalPhysicalMemory() {
    std::ifstream file("/proc/meminfo");
    std::ostringstream text;
    text << file.rdbuf();
    const int64_t total = MemTotalFromMeminfo(text.str());
    // An unreadable file gives an empty text and so -1, which ends in the same result as 2 GiB or
    // more.
    if (total < 0 || total > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(total);
}

} // namespace vel
