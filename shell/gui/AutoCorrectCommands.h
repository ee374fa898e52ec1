#pragma once
// Command 850 "AutoCorrect": the rules over the selection or the document, with the
// AutoCorrect prompt for each change. The pass runs from the event loop a paragraph at a time
// with its progress in the status bar; Cancel, Esc, closing the document or quitting end it.

#include <cstdint>

class QWidget;

namespace vel {

class TAutocorrectForm;
class TCommandManager;

inline constexpr int32_t AutoCorrectNowCommand = 850;
// 860 "AutoCorrect options": the options dialog for the language of the selected text.
inline constexpr int32_t AutoCorrectOptionsCommand = 860;
// 819 "Add to AutoCorrect..." of the spelling menu: the options dialog with the caret word.
inline constexpr int32_t AddToAutoCorrectCommand = 819;

void RegisterAutoCorrectCommands(TCommandManager& manager, QWidget* dialogParent);
// The prompt of the pass that runs now; nullptr when none runs.
TAutocorrectForm* RunningAutocorrectPrompt();
// Ends a running pass (quitting); a change on screen is undone.
void EndAutoCorrectPass();

} // namespace vel
