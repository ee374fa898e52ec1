#pragma once
// What a document keeps for find and replace: the scope a run searches, the last whole
// match (with its context) that the Replace button replaces, and where the run began.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Formats.h"

#include <climits>
#include <string>

namespace vel {

struct TFindState {
    // The ranges searched while the scope mode (TDoc::FindScope) is 1 or 2; the text
    // range in mode 0.
    TCompoundFragment ScopeFragment;
    // The pattern's whole match, context included, of the last successful search.
    TDocRange LastWholeMatch{};
    // Where the current run of finding began, moved along by replacements; a start
    // paragraph of INT_MIN means none.
    TDocRange SearchStart{{INT_MIN, 0, 0, 0}, {INT_MIN, 0, 0, 0}};

    // The selected word whose instances the background search looks for, in find codes.
    std::u16string InstanceWord;

    bool HasSearchStart() const { return SearchStart.Start.Par != INT_MIN; }
};

} // namespace vel
