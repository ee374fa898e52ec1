/*
 * Handles the document's side of spellchecking as you type: restarting the background pass and
 * holding back the word at the caret. SetPendingWordAtCaret records the word, PendingWordDue tells
 * when its wait is over, and CheckPendingWord checks it and restarts the pass. They share the
 * Spelling state, where a PendingLength of 0 means that no word is held.
 */
#include "engine/model/SpellingLookup.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

constexpr uint16_t kSpellAsYouType = 0x80;

// A steady clock, so changing the system time neither shortens nor lengthens the wait.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Starts at the header or footer being edited, else at the start of the text stories. Any held
// word is dropped.
void TDoc::RestartBackgroundSpellcheck() {
    if (Flag(flRemovingProgramMarks)) return;
    Spelling.FoundMisspelling = Spelling.FoundUnknownLanguage = 0;
    // Has to read the state before the next line overwrites it.
    if (Paint.BackgroundSpelling == bsNotStarted) Spelling.RepaintRequested = true;
    Paint.BackgroundSpelling = bsInProgress;
    Spelling.PendingLength = 0;
    TDocRange edited{};
    TDocRange stories{};
    if (GetEditedHeaderFooterRange(edited)) {
        Spelling.Paragraph = edited.Start.Par;
        Spelling.Offset = edited.Start.Offset;
    } else {
        GetTextStoriesRange(stories);
        Spelling.Paragraph = stories.Start.Par;
        Spelling.Offset = stories.Start.Offset;
    }
}

void TDoc::RepaintSpellingMarks() {
    if (Paint.BackgroundSpelling == bsNotStarted) return;
    Spelling.RepaintRequested = false;
    if (View) Repaint();
}

void TDoc::SetPendingWordAtCaret(bool repaint) {
    TSpellingLookup* lookup = SpellingLookup();
    if (!lookup || !(Options().SpellcheckFlags2 & kSpellAsYouType)) return;
    int32_t start = 0, length = 0;
    // The word just typed ends at the caret.
    const TDocPosition at = ClampPosition(Caret);
    // Looks from the character before the caret. A word at 4 of length 5 is accepted with the
    // caret at 9, but not at 10.
    if (!lookup->FindWord(*this, at.Par, std::max(0, at.Offset - 1), start, length) ||
        length <= 0 || start + length < at.Offset)
        return;
    Spelling.PendingParagraph = at.Par;
    Spelling.PendingOffset = start;
    Spelling.PendingLength = length;
    Spelling.PendingSince = SteadyMs();
    // Marks a check gave the word while it was typed go with the next check of its paragraph.
    if (TPar* par = GetParagraph(at.Par)) par->SpellStamp = -1;
    if (repaint && View) Repaint();
}

bool TDoc::PendingWordDue() const {
    if (Spelling.PendingLength <= 0) return false;
    if (SteadyMs() - Spelling.PendingSince >= PENDING_WORD_DELAY_MS) return true;
    // Before the delay is over, the word is due once the caret leaves it or something is selected.
    // Both ends count as inside: carets 4 to 9 for that word.
    const TDocPosition at = ClampPosition(Caret);
    return at.Par != Spelling.PendingParagraph || at.Offset < Spelling.PendingOffset ||
           at.Offset > Spelling.PendingOffset + Spelling.PendingLength || HasSelection();
}

void TDoc::CheckPendingWord(bool repaint) {
    if (Spelling.PendingLength <= 0) return;
    const int32_t paragraph = Spelling.PendingParagraph;
    const int32_t start = Spelling.PendingOffset;
    const int32_t end = start + Spelling.PendingLength;
    Spelling.PendingLength = 0;
    TSpellingLookup* lookup = SpellingLookup();
    if (lookup && !IsParagraphDimmed(paragraph) && GetParagraph(paragraph)) {
        // Lets LeavesAlone pass the word for the length of this check only.
        Spelling.CheckingPending = true;
        TPar* par = GetParagraph(paragraph);
        // Its paragraph was checked without it: checked again from here, the background
        // check (restarted below) does the rest.
        par->SpellStamp = -1;
        // The text may have become shorter since the word was recorded, so the span is cut to the
        // paragraph.
        const int32_t length = par->CharCount();
        lookup->CheckSpan(*this, paragraph, std::clamp(start, 0, length), std::clamp(end, 0, length));
        Spelling.CheckingPending = false;
    }
    if (repaint && View) Repaint();
    RestartBackgroundSpellcheck();
}

} // namespace vel
