#pragma once
// What the document model asks of the spelling checkers. The language tools register their
// manager here at start-up; until then (and in tools without spelling) no language has a
// checker and every answer is "none".

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TDoc;

// A document's background spelling check. Its state byte is TPaintState::BackgroundSpelling:
// 0 off, 1 not started, 2 complete without findings, 3 complete with words of no known
// language or checker, 4 complete with misspellings, 5 in progress.
struct TBackgroundSpelling {
    // What the current pass found so far.
    uint8_t FoundMisspelling = 0;
    uint8_t FoundUnknownLanguage = 0;
    // Where the next slice continues.
    int32_t Paragraph = 0;
    int32_t Offset = 0;
    // The marks are painted again when the pass ends.
    bool RepaintRequested = false;
    // The word being typed: no check marks it until the caret leaves it or it has waited
    // PENDING_WORD_DELAY_MS (checking as you type must not flag a word half typed).
    int32_t PendingParagraph = 0, PendingOffset = 0, PendingLength = 0;
    int64_t PendingSince = 0; // ms of the steady clock
    bool CheckingPending = false;
    // The characters [start, end) of the paragraph touch the pending word, and checks that
    // are not checking it leave them alone.
    bool LeavesAlone(int32_t paragraph, int32_t start, int32_t end) const {
        return PendingLength > 0 && !CheckingPending && paragraph == PendingParagraph &&
               start < PendingOffset + PendingLength && end > PendingOffset;
    }
};

inline constexpr int64_t PENDING_WORD_DELAY_MS = 5000;

enum TBackgroundSpellingState : uint8_t {
    bsOff = 0,
    bsNotStarted = 1,
    bsComplete = 2,
    bsUnknownLanguage = 3,
    bsMisspellings = 4,
    bsInProgress = 5,
};

class TSpellingLookup {
public:
    virtual ~TSpellingLookup() = default;
    // Counter that every change of the checkers or their dictionaries advances.
    virtual int32_t ChangeCounter() const = 0;
    virtual int32_t CheckerCount() const = 0;
    virtual bool HasChecker(int32_t language) const = 0;
    // The option-aware check of a word; false without a checker for the language.
    virtual bool CheckWord(int32_t language, std::string_view word) const = 0;
    // The checker's base form of the word; the word itself when it has none.
    virtual std::string WordKey(int32_t language, std::string_view word) const = 0;
    // Makes every stored spelling result stale (the options of the checks changed).
    virtual void InvalidateResults() {}
    // The checkers check open documents in the background on their own.
    virtual bool ChecksInBackground() const { return false; }
    // Checks characters start to end of a paragraph now and records what is misspelt in the
    // paragraph's marks; true when the marks changed.
    virtual bool CheckSpan(TDoc& document, int32_t paragraph, int32_t start, int32_t end) {
        (void)document, (void)paragraph, (void)start, (void)end;
        return false;
    }
    // The word to check at a position: its start and length in the paragraph; false when
    // there is none.
    virtual bool FindWord(TDoc& document, int32_t paragraph, int32_t offset, int32_t& start,
                          int32_t& length) {
        (void)document, (void)paragraph, (void)offset, (void)start, (void)length;
        return false;
    }
};

// nullptr while no spelling tools are registered.
TSpellingLookup* SpellingLookup();
void RegisterSpellingLookup(TSpellingLookup* lookup);

} // namespace vel
