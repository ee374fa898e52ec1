#pragma once
// The spelling options of the misspelling menus: 825 "Spellcheck As-You-Type" and 828
// "Underline Misspellings" switch a bit of the spelling options; every stored spelling result
// is then stale and every document is laid out again, so that the marks follow.

#include <cstdint>

namespace vel {

class TCommandManager;

inline constexpr int32_t SpellAsYouTypeCommand = 825;
inline constexpr int32_t UnderlineMisspellingsCommand = 828;

void RegisterSpellCommands(TCommandManager& manager);
void ToggleSpellAsYouType();
void ToggleUnderlineMisspellings();

} // namespace vel
