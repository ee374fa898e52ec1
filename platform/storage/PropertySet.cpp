// Property sets (PropertySet.h).

#include "platform/storage/PropertySet.h"

namespace vel {

namespace {

uint32_t At32(std::span<const uint8_t> s, uint64_t at) {
    if (at + 4 > s.size()) return 0;
    return static_cast<uint32_t>(s[at]) | static_cast<uint32_t>(s[at + 1]) << 8 |
           static_cast<uint32_t>(s[at + 2]) << 16 | static_cast<uint32_t>(s[at + 3]) << 24;
}

} // namespace

bool ReadPropertySetStrings(std::span<const uint8_t> s, TPropertySetStrings& out) {
    out = {};
    if (s.size() < 48 || s[0] != 0xFE || s[1] != 0xFF || At32(s, 24) < 1) return false;
    const uint64_t section = At32(s, 44);
    if (section + 8 > s.size()) return false;
    const uint64_t count = At32(s, section + 4);
    // Each property needs its 8-byte entry: a larger count cannot be in the stream.
    if (count > (s.size() - section - 8) / 8) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pid = At32(s, section + 8 + 8 * i);
        const uint64_t at = section + At32(s, section + 12 + 8 * i);
        if (at + 8 > s.size()) continue;
        const uint32_t type = At32(s, at) & 0xFFFF;
        if (pid == 1 && type == 2) {
            out.CodePage = static_cast<int32_t>(At32(s, at + 4) & 0xFFFF);
        } else if (type == 30) {
            const uint64_t length = At32(s, at + 4);
            if (length > s.size() - at - 8) continue;
            std::string text(reinterpret_cast<const char*>(s.data() + at + 8),
                             static_cast<size_t>(length));
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            out.Text[pid] = std::move(text);
        }
    }
    return true;
}

} // namespace vel
