#pragma once
// Every style of a style sheet resolved at once, as opening a document needs them.

#include "engine/model/StyleSheet.h"

#include <vector>

namespace vel {

// TStyle::ResolveFormat of every style, by index, with each chain merged once: a style takes
// its base's merged formats, so sheets of styles thousands of levels deep resolve in one pass.
void ResolveAllStyles(const TStyleList& list, int32_t flags, std::vector<TCharFormat>& chars,
                      std::vector<TParFormat>& pars);

} // namespace vel
