#pragma once
// What follows when Enter puts a word-completion candidate in place of the typed text: the
// inserted text needs no spell check, the typing count grows by what completion typed for
// the user, and AutoCorrect acts on the completed text as on typed text. (Defined beside the
// typing of characters, whose AutoCorrect triggers it shares.)

#include "engine/model/Formats.h"

#include <cstdint>
#include <string_view>

namespace vel {

class TDoc;

// The characters a chosen completion adds to the document's typing count: its last word with
// the separators before it ("the quick brown" counts " brown"), or all of it when it is one
// word.
int32_t ChosenCompletionTypedLength(std::u16string_view chosen);

// `chosen` has just replaced the typed text from `start` to the caret.
void FinishChosenCompletion(TDoc& doc, const TDocPosition& start, std::u16string_view chosen);

} // namespace vel
