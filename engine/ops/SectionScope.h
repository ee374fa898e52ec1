#pragma once
// The operation that applies settings to the sections of an Apply-to scope
// (TDoc::ApplySectionSettingsToScope performs it).

#include "engine/model/OpParams.h"

namespace vel {

class TDoc;

// p0 the scope code (int32_t), p1 the explicit range or nil, p2 the TSectionSettings.
void ApplySectionScopeCommand(TDoc& doc, const TOpParams& params);

} // namespace vel
