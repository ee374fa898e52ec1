#include "engine/ops/SpacingRules.h"

#include "core/CharTables.h"
#include "core/HookSlots.h"

namespace vel {

namespace {

THookSlot<TSpacingRulesSource> source("SetSpacingRulesSource");

} // namespace

TSpacingRules SpacingRulesFor(int32_t language) {
    if (source) return source(language);
    return {OpeningPunctuation, ClosingPunctuation, 1, false};
}

void SetSpacingRulesSource(TSpacingRulesSource rules) {
    source = rules;
}

} // namespace vel
