#include "engine/ops/SpacingRules.h"

#include "core/CharTables.h"

namespace vel {

namespace {

TSpacingRulesSource source = nullptr;

} // namespace

TSpacingRules SpacingRulesFor(int32_t language) {
    if (source) return source(language);
    return {OpeningPunctuation, ClosingPunctuation, 1, false};
}

void SetSpacingRulesSource(TSpacingRulesSource rules) {
    source = rules;
}

} // namespace vel
