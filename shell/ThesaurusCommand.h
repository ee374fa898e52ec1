#pragma once
// Tools | Thesaurus (880): the phrase at the caret or the selection is looked up in the
// thesaurus window; a replacement chosen there is typed over the phrase as one undo step
// named "thesaurus", in the phrase's case.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

class TCommandManager;
class TDoc;
struct TDocRange;

// What the window is given and gives back. It shows the phrase's meanings (looked up in the
// language's thesaurus) and lets the user look other words up; Replace is offered only when
// the phrase may be replaced. True with a replacement when the user chose Replace.
struct TThesaurusRequest {
    std::u16string Phrase;
    int32_t Language = 0;
    bool CanReplace = false;
    std::u16string Replacement;
};
using TThesaurusWindow = std::function<bool(TThesaurusRequest&)>;
// The window the program shows (installed by the GUI; none: the command does nothing).
void SetThesaurusWindow(TThesaurusWindow window);

// The phrase to look up: a single selected range within one paragraph, shorter than 64
// characters, starting and ending on word boundaries; without a selection the word at the
// caret (1 to 63 characters). None: the window opens empty.
std::optional<TDocRange> ThesaurusPhraseRange(TDoc& doc);

// The phrase as the thesaurus reads it: a line break becomes "-", every apostrophe-like
// character "'" (the last one replaced is given back, 0 when none).
std::u16string ThesaurusLookupText(std::u16string_view phrase, char16_t& apostrophe);

// The replacement in the phrase's case: a phrase without lower-case letters gives an upper-
// case result; a phrase starting with a capital capitalises a result that has none; "'"
// becomes the phrase's own apostrophe again. One line: line breaks become spaces.
std::u16string AdaptThesaurusResult(std::u16string_view phrase, std::u16string_view result,
                                    char16_t apostrophe, uint32_t language);

// Runs the command on a document: true when a replacement was typed.
bool LookUpThesaurus(TDoc& doc);

void RegisterThesaurusCommand(TCommandManager& manager);

} // namespace vel
