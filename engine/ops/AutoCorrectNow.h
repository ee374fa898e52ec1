#pragma once
// AutoCorrect over existing text: the rules run word by word over the selection, or over the
// text stories from the caret's paragraph on and then from their start back to it, in two
// passes per paragraph (the word rules, then quotes, spaces, lists and lines). Each change is
// made first (op 27) and then kept or undone by the user's answer.
//
// The pass is a state machine that the caller drives from its event loop: Step runs until a
// change needs an answer, a paragraph is done or the pass ends, so that the window stays
// responsive and Cancel, Esc or quitting can end the pass between two steps. Paragraphs are
// held by identity, not by index, so that the ranges follow edits that add or remove
// paragraphs. Accepted changes undo as one step once the pass ends.
//
// Answers to "Accept All" and "Reject All" for a replacement pair hold for this pass only:
// the rule sets forget them when the pass ends.

#include "engine/ops/AutoCorrect.h"
#include "engine/ops/AutoCorrectText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TPar;

enum TAutoCorrectAnswer : uint8_t {
    acaAccept = 1,
    acaAcceptAll = 2,
    acaAutoCorrectAll = 3,
    acaReject = 4,
    acaRejectAll = 5,
    acaCancel = 6,
};

// Rule sets of the two passes over a word (rules 0-3 and 8-16; rules 4-7, 11 and 16).
inline constexpr uint32_t acPassWordRules = 0x1FF0F;
inline constexpr uint32_t acPassSpacingRules = 0x108F0;
// The second pass over inserted text (TDoc::AutoCorrectRange): rules 4-7.
inline constexpr uint32_t acPassRangeSpacingRules = 0xF0;

enum class TPassStatus : uint8_t { Running, NeedsAnswer, Finished, Cancelled };

// A change waiting for the user's answer.
struct TAutoCorrectPrompt {
    int32_t Rule = -1;
    std::u16string Description; // the rule's text, with a pair's key and value filled in
    std::u16string Text;        // the text the rule acted on
    TDocRange Changed;          // what is selected now
};

class TAutoCorrectPass {
public:
    // The ranges: the selection's paragraphs, else the current story from the caret's
    // paragraph to its end and then from its start to the paragraph before the caret.
    explicit TAutoCorrectPass(TDoc& doc);
    ~TAutoCorrectPass();
    TAutoCorrectPass(const TAutoCorrectPass&) = delete;
    TAutoCorrectPass& operator=(const TAutoCorrectPass&) = delete;

    // The status bar shows "Performing AutoCorrect ..." with the paragraphs done, from the
    // start of the pass to its end, however it ends.
    // Runs until a change needs an answer, one paragraph is done, or the pass ends.
    TPassStatus Step();
    // The answer to the prompt of the last NeedsAnswer.
    TPassStatus Answer(TAutoCorrectAnswer answer);
    // Ends the pass where it stands (Cancel, Esc, quitting): a change on screen is undone.
    void Cancel();
    // Ends the pass without touching the document again (it is being closed).
    void Abandon();

    const TAutoCorrectPrompt& Prompt() const { return prompt_; }
    TPassStatus Status() const { return status_; }
    int32_t AcceptedChanges() const { return accepted_; }
    int32_t ParagraphsDone() const { return done_; }
    int32_t ParagraphCount() const { return total_; }
    // "AutoCorrect complete.\r%d change(s) made." once the pass has finished.
    std::string CompletionMessage() const;

private:
    struct TRange {
        const TPar* First = nullptr;
        const TPar* Last = nullptr;
    };
    bool StartParagraph();
    // Runs the rules at the current position from ruleIndex_ on; false when a prompt waits.
    bool RunRules();
    void NextWord();
    void Keep();
    void Undo();
    void Finish(TPassStatus status);
    void EndProgress();
    uint32_t RulesAtPosition();
    // The characters of the current paragraph (at `index`) and the language at its start,
    // read once while it stays as it is.
    struct TChars : TParagraphChars {
        int32_t Language = 0;
    };
    const TChars& Chars(int32_t index);

    TDoc& doc_;
    std::vector<TRange> ranges_;
    size_t range_ = 0;
    const TPar* paragraph_ = nullptr;
    int32_t pass_ = 0;         // 0 the word rules, 1 the spacing rules
    int32_t offset_ = 0;       // just after a word
    int32_t offsetBefore_ = 0; // offset_ before the change that waits for an answer
    uint32_t rules_ = 0;
    int32_t ruleIndex_ = 0;
    TAutoCorrectPassStates states_{};
    bool acceptEverything_ = false;
    int32_t accepted_ = 0, done_ = 0, total_ = 0;
    bool progress_ = false; // the status bar's progress display is this pass's
    uint32_t serialBefore_ = 0;
    TAutoCorrectResult last_;
    TAutoCorrectPrompt prompt_;
    TChars chars_;
    bool charsValid_ = false;
    TLanguageSettingsCache settings_;
    TPassStatus status_ = TPassStatus::Running;
};

// The rule's text for a prompt.
std::u16string AutoCorrectRuleDescription(int32_t rule, const TAutoCorrectResult& result,
                                          uint8_t quoteStyle);

} // namespace vel
