#pragma once
// Tools > Language: the language chooser for the selection's text, with the recent
// languages first; and the status bar's language menu, which offers the recent languages
// directly.

#include <cstdint>

class QMenu;
class QPoint;
class QWidget;

namespace vel {

class TCommandManager;

void RegisterLanguageCommands(TCommandManager& manager);

// Fills the menu: one item per recent language (captioned with its name, Tag minus its id,
// the spelling glyph when a checker covers it), then the items of "LNGHIST" (clear the
// history, the default language). False, with nothing added, when there are no recent
// languages.
bool BuildLanguageMenu(QMenu& menu, TCommandManager& manager);
// The click of a language item: the language goes to the selection's text, or to the word at
// the caret (one undo step, "change language"), and moves to the front of the recent
// languages.
void LanguageItemClick(uint32_t language);
// Shows the language menu at a screen point, owned by parent; nothing when there are no
// recent languages. The menu's object name is "LanguageMenu".
void PopupLanguageMenu(QWidget& parent, const QPoint& global);

} // namespace vel
