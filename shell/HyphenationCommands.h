#pragma once
// The hyphenation commands of the Tools menu: 870 "Hyphenation" edits the command
// document's hyphenation settings in the options dialog, then applies them as one undoable
// operation or starts manual hyphenation with them; 875 switches automatic hyphenation on
// or off. The dialog is the GUI's; without one installed, 870 says so and changes nothing.

#include <cstdint>
#include <functional>

namespace vel {

class TCommandManager;
class TDoc;
struct THyphenationSettings;

inline constexpr int32_t HyphenationCommand = 870;
inline constexpr int32_t ToggleAutoHyphenationCommand = 875;

// The options dialog: 0 apply, 2 manual hyphenation, anything else cancel.
using THyphenationOptionsDialog =
    std::function<int32_t(THyphenationSettings& settings, int32_t language)>;

void RegisterHyphenationCommands(TCommandManager& manager, THyphenationOptionsDialog dialog);

// The language the dialog works on: the selection's, else (mixed) the caret's.
int32_t HyphenationLanguage(const TDoc& doc);
void EditHyphenationOptions(TDoc& doc, const THyphenationOptionsDialog& dialog);
void ToggleAutomaticHyphenation(TDoc& doc);

} // namespace vel
