/*
 * Packs named records by writing each name as the number of leading characters it shares with the
 * name before it, plus the rest. Each step needs the previous full name, so a block is read from
 * its start. Encoder and decoder must be given the same recordHeader value.
 */
#include "core/FrontCoding.h"

#include "core/SettingsCodecs.h"

#include <algorithm>

namespace vel {

std::string FrontCode(std::string_view previous, std::string_view name) {
    const size_t limit = std::min({previous.size(), name.size(), size_t(18)});
    size_t n = 0;
    while (n < limit && previous[n] == name[n])
        ++n;
    // One shared character would save nothing, as the lead byte takes its place. "Heading 2" after
    // "Heading 1" shares 8, giving byte 21 and "2"; the limit of 18 keeps the lead byte at 31,
    // just below the blank.
    if (n < 2) return std::string(name);
    return static_cast<char>(n + 13) + std::string(name.substr(n));
}

std::string FrontExpand(std::string_view previous, std::string_view coded) {
    if (coded.empty()) return std::string();
    const auto c = static_cast<unsigned char>(coded[0]);
    if (c < 14 || c > 31) return std::string(coded);
    return std::string(previous.substr(0, std::min<size_t>(c - 13, previous.size()))) +
           std::string(coded.substr(1));
}

std::string EncodeNamedBlock(const TNamedRecords& entries, bool recordHeader) {
    std::string block;
    // With the header the record size 12 is written once and not per entry, so each data string
    // must be 12 bytes long.
    if (recordHeader) block += std::string("\x0C\x00", 2);
    std::string previous;
    for (const auto& [name, data] : entries) {
        const std::string coded = FrontCode(previous, name);
        // A skipped entry leaves previous at the last name written, which is the one the decoder
        // will have.
        if (coded.size() > 255) continue;
        block += static_cast<char>(coded.size());
        block += coded;
        if (!recordHeader) PutLe32(block, static_cast<uint32_t>(data.size()));
        block += data;
        previous = name;
    }
    return block;
}

TNamedRecords DecodeNamedBlock(std::string_view block, bool recordHeader) {
    TNamedRecords entries;
    size_t pos = 0, record = 0;
    if (recordHeader) {
        if (block.size() < 2) return entries;
        record = static_cast<unsigned char>(block[0]) | (static_cast<unsigned char>(block[1]) << 8);
        pos = 2;
    }
    std::string previous;
    while (pos < block.size()) {
        const size_t len = static_cast<unsigned char>(block[pos++]);
        // A block cut short ends the loop; the entries read up to there are kept.
        if (block.size() - pos < len) break;
        const std::string_view coded = block.substr(pos, len);
        pos += len;
        size_t size = record;
        if (!recordHeader) {
            if (block.size() - pos < 4) break;
            size = Le32(block, pos);
            pos += 4;
        }
        if (block.size() - pos < size) break;
        std::string data(block.substr(pos, size));
        pos += size;
        previous = FrontExpand(previous, coded);
        entries.emplace_back(previous, std::move(data));
    }
    return entries;
}

} // namespace vel
