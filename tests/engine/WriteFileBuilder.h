#pragma once
// Small Windows Write files made in the tests: text, character and paragraph runs, fonts.

#include "tests/engine/WordFileBuilder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vel::test {

// A run of properties: the text offset after it and the property bytes laid over the
// defaults (empty: the defaults).
struct TWriRun {
    uint32_t Limit;
    std::vector<uint8_t> Prop;
};

// Page 0 the header, then the text, the character pages (runsPerPage FODs each), one
// paragraph page and the font table.
inline std::string BuildWrite(const std::string& text, const std::vector<TWriRun>& chars,
                              const std::vector<TWriRun>& pars,
                              const std::vector<std::string>& fonts, size_t runsPerPage = 20) {
    std::vector<uint8_t> f(128, 0);
    Put16(f, 0, 0xBE31);
    Put16(f, 4, 0xAB00);
    f.insert(f.end(), text.begin(), text.end());
    const uint32_t fcMac = static_cast<uint32_t>(f.size());
    Put32(f, 0x0E, fcMac);
    f.resize((f.size() + 127) / 128 * 128, 0);
    auto pagesOf = [&](const std::vector<TWriRun>& runs, size_t perPage) {
        for (size_t first = 0; first < runs.size(); first += perPage) {
            std::vector<uint8_t> page(128, 0);
            size_t propAt = 123; // properties grow down from the end of the FODs' room
            const size_t count = std::min(perPage, runs.size() - first);
            for (size_t i = 0; i < count; ++i) {
                const TWriRun& r = runs[first + i];
                Put32(page, 4 + 6 * i, r.Limit);
                if (r.Prop.empty()) {
                    Put16(page, 8 + 6 * i, 0xFFFF);
                    continue;
                }
                propAt -= r.Prop.size() + 1;
                page[propAt] = static_cast<uint8_t>(r.Prop.size());
                std::copy(r.Prop.begin(), r.Prop.end(),
                          page.begin() + static_cast<ptrdiff_t>(propAt + 1));
                Put16(page, 8 + 6 * i, static_cast<uint32_t>(propAt - 4));
            }
            page[127] = static_cast<uint8_t>(count);
            f.insert(f.end(), page.begin(), page.end());
        }
    };
    pagesOf(chars, runsPerPage);
    Put16(f, 0x12, static_cast<uint32_t>(f.size() / 128));
    pagesOf(pars, 20);
    Put16(f, 0x1C, static_cast<uint32_t>(f.size() / 128));
    std::vector<uint8_t> table(2, 0);
    Put16(table, 0, static_cast<uint32_t>(fonts.size()));
    for (const std::string& name : fonts) {
        const size_t at = table.size();
        Put16(table, at, static_cast<uint32_t>(name.size() + 2));
        table.push_back(0); // family
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
    }
    Put16(table, table.size(), 0);
    table.resize((table.size() + 127) / 128 * 128, 0);
    f.insert(f.end(), table.begin(), table.end());
    Put16(f, 0x60, static_cast<uint32_t>(f.size() / 128));
    return {f.begin(), f.end()};
}

} // namespace vel::test
