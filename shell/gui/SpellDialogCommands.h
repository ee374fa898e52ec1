#pragma once
// The interactive spelling check as a command: 800 "Spellcheck" (F7) walks the command's
// document with the spelling dialog, which is made on first use and kept.

#include <cstdint>

class QWidget;

namespace vel {

class TCommandManager;
class TSpellcheckForm;
class TSpellcheckManager;

inline constexpr int32_t SpellcheckCommand = 800;
// 822: the word at the caret alone, with the same dialog.
inline constexpr int32_t SpellcheckWordCommand = 822;
// 845: the next misspelling, with the spelling menu at it.
inline constexpr int32_t ShowNextMisspellingCommand = 845;

// `spelling` nullptr: the program's spellcheck manager. Also installs the dialogs the
// spelling tools ask with: the word-list editor of user dictionaries and the question how a
// word with capitals is stored.
void RegisterSpellDialogCommands(TCommandManager& manager, QWidget* dialogParent,
                                 TSpellcheckManager* spelling = nullptr);
// The kept dialog (made on first use).
TSpellcheckForm& SpellcheckDialog();
void FreeSpellcheckDialog();

// The idle work's part of 845: in the active document of the active program, the next
// spelling problem is taken with the spelling menu opened at it. True when none was found
// while the background check still runs, so that the idle work asks again.
bool StepNextMisspelling();

} // namespace vel
