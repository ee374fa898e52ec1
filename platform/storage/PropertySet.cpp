// Property sets (PropertySet.h).

#include "platform/storage/PropertySet.h"

namespace vel {

namespace {

// Gives 0 when the four bytes don't fit, which looks the same as a stored 0, so callers check the
// range first wherever that matters. The 64-bit position keeps sums of 32-bit offsets from
// wrapping.
uint32_t At32(std::span<const uint8_t> s, uint64_t at) {
    if (at + 4 > s.size()) return 0;
    return static_cast<uint32_t>(s[at]) | static_cast<uint32_t>(s[at + 1]) << 8 |
           static_cast<uint32_t>(s[at + 2]) << 16 | static_cast<uint32_t>(s[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

const uint8_t kSummaryInformationId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                           0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

std::vector<uint8_t> BuildPropertySetStrings(const TPropertySetStrings& set,
                                             std::span<const uint8_t, 16> formatId) {
    // The properties first, then the section's table of ids and offsets in front of them.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> values;
    std::vector<uint8_t> value;
    Put32(value, 2); // VT_I2
    Put32(value, static_cast<uint32_t>(set.CodePage) & 0xFFFF);
    values.emplace_back(1, value);
    for (const auto& [pid, text] : set.Text) {
        value.clear();
        Put32(value, 30); // VT_LPSTR
        // The length counts the closing zero but not the padding: "abcd" is stored as 5, and its
        // 13 bytes are then padded to 16 so that the next value starts on a multiple of 4.
        Put32(value, static_cast<uint32_t>(text.size() + 1));
        value.insert(value.end(), text.begin(), text.end());
        value.push_back(0);
        value.resize((value.size() + 3) & ~size_t{3}, 0);
        values.emplace_back(pid, value);
    }
    std::vector<uint8_t> section;
    // Offsets count from the start of the section: 8 bytes of size and count, then 8 per property.
    // With two values the first lies at 24 and, as the code page takes 8 bytes, the second at 32.
    const uint32_t tableEnd = 8 + 8 * static_cast<uint32_t>(values.size());
    uint32_t offset = tableEnd;
    std::vector<uint8_t> table, body;
    for (const auto& [pid, bytes] : values) {
        Put32(table, pid);
        Put32(table, offset);
        offset += static_cast<uint32_t>(bytes.size());
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    // By now the offset has moved past the last value, so it is the size of the whole section.
    Put32(section, offset);
    Put32(section, static_cast<uint32_t>(values.size()));
    section.insert(section.end(), table.begin(), table.end());
    section.insert(section.end(), body.begin(), body.end());
    std::vector<uint8_t> out = {0xFE, 0xFF, 0, 0};
    Put32(out, 0x00020006); // the system that wrote it
    out.insert(out.end(), formatId.begin(), formatId.end());
    Put32(out, 1);
    out.insert(out.end(), formatId.begin(), formatId.end());
    // The section starts right after this field: 4 + 4 + 16 + 4 + 16 + 4 = 48.
    Put32(out, 48);
    out.insert(out.end(), section.begin(), section.end());
    return out;
}

bool ReadPropertySetStrings(std::span<const uint8_t> s, TPropertySetStrings& out) {
    // Cleared first, so a false return leaves no strings from an earlier call.
    out = {};
    if (s.size() < 48 || s[0] != 0xFE || s[1] != 0xFF || At32(s, 24) < 1) return false;
    const uint64_t section = At32(s, 44);
    // Besides covering the size and count fields, this keeps the subtraction in the count check
    // from wrapping below zero.
    if (section + 8 > s.size()) return false;
    const uint64_t count = At32(s, section + 4);
    // Each property needs its 8-byte entry: a larger count cannot be in the stream.
    if (count > (s.size() - section - 8) / 8) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pid = At32(s, section + 8 + 8 * i);
        const uint64_t at = section + At32(s, section + 12 + 8 * i);
        // A property that lies outside the stream is skipped alone; the others are still read.
        if (at + 8 > s.size()) continue;
        const uint32_t type = At32(s, at) & 0xFFFF;
        if (pid == 1 && type == 2) {
            // The mask keeps a code page such as 65001 positive, though it exceeds a signed 16-bit
            // value.
            out.CodePage = static_cast<int32_t>(At32(s, at + 4) & 0xFFFF);
        } else if (type == 30) {
            const uint64_t length = At32(s, at + 4);
            // Compared by subtraction, which cannot wrap because at + 8 was checked above.
            if (length > s.size() - at - 8) continue;
            std::string text(reinterpret_cast<const char*>(s.data() + at + 8),
                             static_cast<size_t>(length));
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            // When an id occurs twice, the later string wins.
            out.Text[pid] = std::move(text);
        }
    }
    return true;
}

} // namespace vel
