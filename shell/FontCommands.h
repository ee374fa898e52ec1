#pragma once
// The character format commands that need no dialog: the attribute toggles (Bold, Italic,
// the underlines, the strikeouts, the caps, Text shadow), Superscript and Subscript, the size,
// spacing and offset steps and Reset font format. Each builds a new character format against
// the command document's current one and applies it to the selection in one undoable
// operation; while the Format Brush is on, the toggles change the brush instead.

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterFontCommands(TCommandManager& manager);

// The language goes to the selection's text as one undo step named "change language" (nothing
// when the text has it already). fromMenu: a language picked from a language menu (the
// spelling menu's languages, the recent languages), which without a selection goes to the
// word at the caret, edges included, and moves to the front of the recent languages.
void ApplyLanguage(TDoc& doc, uint32_t language, bool fromMenu);

// The character word that an on/off font command toggles (Bold: cfBold, ...), or -1; the
// underline kinds are not among them, since each sets a kind rather than toggling.
int32_t CharToggleWord(int32_t id);

} // namespace vel
