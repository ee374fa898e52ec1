#pragma once
// The interactive spelling check (command 800, F7): walks the selection, or the text stories
// from the caret to their end and then from their start to the caret, stops at each
// misspelt or doubled word with the spelling dialog and applies the user's choice. Every
// change of one run is one undo step. The dialog is whatever the GUI installs; without one
// the check says so and changes nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TSpellchecker;
class TSpellcheckManager;

// What the dialog answers for one word.
enum TSpellDialogAnswer : uint8_t { saIgnore = 0, saChange = 1, saCancel = 3 };

// One word shown in the dialog; text in the checker's code page.
struct TSpellDialogRequest {
    TSpellchecker* Checker = nullptr;
    int32_t Language = 0;
    std::string Word;        // the word, or the doubled phrase
    bool Doubled = false;    // Word is a doubled phrase
    bool SingleWord = false; // the run checks only the caret word
    std::vector<std::string> Suggestions;
    std::string Replacement; // in: proposed; out: the text that replaces the word on saChange
};

using TSpellDialog = std::function<TSpellDialogAnswer(TSpellDialogRequest& request)>;

struct TInteractiveSpellcheckResult {
    int32_t Changes = 0;
    bool Cancelled = false;
    bool Ran = false; // false: no dialog or no document, nothing was checked
};

// Undo name of a spelling change.
inline constexpr uint8_t SpellingChangeUndoName = 38;

TInteractiveSpellcheckResult RunInteractiveSpellcheck(TDoc& document, TSpellcheckManager& manager,
                                                      const TSpellDialog& dialog,
                                                      bool singleWord = false);

// The language chooser the GUI installs for a document whose words all lack a language:
// true with the chosen language. The check then gives the text that language and runs
// again, once per command. Without a chooser the user is only told.
using TSpellLanguageChooser = std::function<bool(int32_t& language)>;
void SetSpellLanguageChooser(TSpellLanguageChooser chooser);

// Replaces the selection with `text` (UTF-16) as a spelling change. `firstSerial` is the
// serial before the run's first change: every change after it is joined into one undo step.
bool ReplaceCheckedWord(TDoc& document, std::u16string_view text, uint32_t firstSerial);

// The next spelling problem after the caret, wrapping round to the text stories' start: a
// misspelt or doubled word (the caret goes to its end; a word ending at the caret is stepped
// over), or with `withoutChecker` a word whose language has no checker (the caret goes to
// its start). False when there is none; the caret then stays.
bool FindNextSpellingProblem(TDoc& document, TSpellcheckManager& manager, bool withoutChecker);

// What the status bar's spelling pane and command 845 do: by the document's background
// state, the next misspelling or the next word without checker; a document not checked yet
// starts its background check. True when the caret moved to a problem.
bool ShowNextSpellingProblem(TDoc& document, TSpellcheckManager& manager);

} // namespace vel
