// Index entry (XE) and index (INDEX) instructions read from documents: any text parses, the
// options stay in their ranges, an entry text cleans to one without outer or doubled colons,
// and the index paragraphs built from such texts have levels 0 to 9.

#include "engine/model/FieldCodes.h"
#include "engine/ops/IndexCommands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 4096; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::u16string latin(data, data + std::min<size_t>(size, 4096));
    for (const std::u16string* input : {&text, &latin}) {
        vel::TIndexOptions index;
        vel::ParseIndexField(*input, index);
        if (index.Columns < 0 || index.Columns > 4 || index.LevelSwitch > 8) __builtin_trap();
        vel::TXEOptions entry;
        vel::ParseXEField(*input, entry);
        vel::TXEOptions again;
        vel::ParseXEField(vel::BuildXEField(entry), again);
        const std::u16string clean = vel::CleanIndexEntryText(entry.Entry);
        if (!clean.empty() && (clean.front() == u':' || clean.back() == u':' ||
                               clean.find(u"::") != std::u16string::npos))
            __builtin_trap();
        if (clean.empty()) continue;
        std::vector<std::pair<std::u16string, std::u16string>> entries = {{clean, u"1"}};
        for (const vel::TIndexParagraph& p : vel::LayoutIndexParagraphs(index, entries))
            if (p.Level < 0 || p.Level > 9) __builtin_trap();
    }
    return 0;
}
