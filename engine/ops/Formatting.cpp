// The formatting commands. ChangePageSettings changes one page-setup value, or the whole
// page setup, of every section a range touches, each value kept inside the page that
// governs its section.

#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

void TDoc::ChangePageSettings(const TPageSetup& request, const TDocRange& range) {
    // The step's kind: the first value the request gives, or the whole setup when it gives
    // all four margins; none at all turns the page.
    auto given = [&](int word) { return request[word] != UNDEFINED_VALUE; };
    int32_t kind = 6;
    if (given(psLeft)) {
        kind = given(psRight) && given(psTop) && given(psBottom) ? 7 : 0;
    } else {
        for (int32_t k = 1; k <= 5; ++k)
            if (given(psLeft + k)) {
                kind = k;
                break;
            }
    }
    auto step = std::make_unique<TChangePageParamsOperation>(this, range, kind, request);
    if (kind <= 5) {
        // Each section's value stays inside the page of its section group's first section.
        const std::vector<TSection*> sections = GetSectionsOfRange(range.Start.Par, range.End.Par);
        for (size_t k = 0; k < sections.size() && k < step->Setups.size(); ++k) {
            const TSection* group = GetSectionGroupStart(sections[k]->FirstParagraph);
            const TPageSetup& page = group ? group->PageSetup : sections[k]->PageSetup;
            int32_t& value = step->Setups[k][psLeft + kind];
            int32_t limit = value;
            switch (kind) {
            case 0: limit = page[psWidth] - page[psRight] - 180; break;
            case 1: limit = page[psWidth] - page[psLeft] - 180; break;
            case 2: limit = page[psHeight] - page[psBottom] - 180; break;
            case 3: limit = page[psHeight] - page[psTop] - 180; break;
            default: limit = page[psHeight] * 40 / 100; break;
            }
            value = std::min(value, limit);
        }
    }
    step->Redo();
    AddSubOperation(std::move(step));
    GetPostActions().Caret = Caret;
}

} // namespace vel
