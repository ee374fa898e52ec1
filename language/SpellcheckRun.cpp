// The checks over documents that record spelling marks: background slices and ranges, and
// the spelling step of the main window's timer.

#include "core/CharTables.h"
#include "core/Settings.h"
#include "core/SpellingText.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/SpellcheckManager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>

namespace vel {

namespace {

// A background slice checks this many characters per inner step, for about this long.
constexpr int32_t SLICE_CHARACTERS = 32;
// The timer fires every 10 ms and a step must leave the event loop inside that: the budget
// keeps room for the last 32 characters, which may hold a compound or a misspelt word.
constexpr std::chrono::microseconds SLICE_BUDGET{8000};
// Paragraphs still checked that one timer step skips.
constexpr int32_t SKIP_PARAGRAPHS = 1025;

// WidenToWords stops at these bytes and at no others. Punctuation is not among them, so a range
// that begins inside "one,two" grows over the comma to the whole run, and FindWordRange divides it
// into words later.
bool IsBlank(uint8_t c) {
    return (c >= 2 && c <= 9) || c == 12 || (c >= 19 && c <= 21) || c == ' ';
}

} // namespace

// One call of CheckDocument.
class TCheckRun {
public:
    // One run serves all inner steps of a slice, so the previous word, the phrase answers and the
    // count of marks carry over from one stretch of 32 characters to the next.
    TCheckRun(TSpellcheckManager& manager, TDoc& doc) : m_(manager), doc_(doc) {}

    // Moves the start left and the end right to the nearest blank, within their own paragraphs, so
    // that no word is cut in two. In "the cat sat" the range 5 to 6 becomes 4 to 7, the whole of
    // "cat". Offsets outside the text are clamped first, since the byte before the start is read
    // at once.
    void WidenToWords(TDocRange& range) const {
        if (const TPar* p = doc_.GetParagraph(range.Start.Par)) {
            range.Start.Offset = std::clamp(range.Start.Offset, 0, p->CharCount());
            while (range.Start.Offset > 0 && !IsBlank(p->Companion.Bytes()[range.Start.Offset - 1]))
                --range.Start.Offset;
        }
        if (const TPar* p = doc_.GetParagraph(range.End.Par)) {
            range.End.Offset = std::clamp(range.End.Offset, 0, p->CharCount());
            while (range.End.Offset < p->CharCount() &&
                   !IsBlank(p->Companion.Bytes()[range.End.Offset]))
                ++range.End.Offset;
        }
    }

    // Each step must either move at_ forward or set cancelled_, or this loop would not end. The
    // last word may reach past the end of the range; it is still checked whole.
    void CheckRange(const TDocRange& range) {
        at_ = range.Start;
        while (!cancelled_ && Before(at_, range.End) && at_.Par < doc_.ParagraphCount())
            CheckStep();
    }

    // After a range: its paragraphs count as checked over it.
    void MarkChecked(const TDocRange& range) {
        // The first paragraph counts from the start offset, the last up to the end offset, and
        // those between as a whole: a range from paragraph 2, offset 10 to paragraph 4, offset 5
        // covers all of paragraph 3. A stretch without characters records nothing.
        for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc_.ParagraphCount(); ++p) {
            TPar* par = doc_.GetParagraph(p);
            const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
            const int32_t to = p == range.End.Par ? range.End.Offset : par->CharCount();
            if (to > from) par->AddCheckedSpan(from, to);
        }
    }

    // Misspelling marks really added in this run. Hidden marks do not count here; they set
    // UnknownLanguage instead.
    int32_t Changes = 0;
    bool UnknownLanguage = false;
    // Set when a checker must start before the current word can be judged. It is not reset within
    // a run, so CheckDocument has to end after it.
    bool cancelled_ = false;
    // The position reached. After a cancelled run it still stands where the unfinished word was
    // met, and CheckDocument stores it as the place to resume.
    TDocPosition at_;

private:
    void NextParagraph() {
        ++at_.Par;
        at_.Offset = 0;
    }

    // Moves at least one character forward even when the offset given is not beyond the position,
    // which keeps CheckRange from looping. A word 4 to 7 that ends a paragraph of 7 characters
    // leads to offset 0 of the next one.
    void Advance(int32_t offset, const TPar& par) {
        at_.Offset = std::max(offset, at_.Offset + 1);
        if (at_.Offset >= par.CharCount()) NextParagraph();
    }

    // Handles one word or one gap at the position. Text still checked is jumped over, then the
    // word is found, the cases that need no checker are stepped over, and only then is a checker
    // fetched and asked. Every way out either advances or cancels the run.
    void CheckStep() {
        TPar& par = *doc_.GetParagraph(at_.Par);
        const int32_t length = par.CharCount();
        if (at_.Offset >= length) return NextParagraph();
        if (par.IsSpellChecked(at_.Offset, std::min(length, at_.Offset + 1))) {
            // Text that is jumped over gets no new marks, so what its paragraph already holds is
            // added to the document's findings here. A forced checker's run leaves the findings
            // alone.
            if (!m_.ForcedChecker) {
                doc_.Spelling.FoundMisspelling |= par.HasDrawnMarks;
                doc_.Spelling.FoundUnknownLanguage |= par.HasHiddenMarks;
            }
            if (par.CheckedEnd >= length) return NextParagraph();
            at_.Offset = par.CheckedEnd;
            return;
        }
        int32_t language = 0;
        const TWordRange word = m_.FindWordRange(doc_, at_, language);
        if (m_.pendingStart_) {
            // A checker must start first: the slice ends here and goes on from this word.
            cancelled_ = true;
            return;
        }
        const int32_t end = word.Position.Offset + word.Length;
        // The position fell inside a word that starts further left, so the rest of that word is
        // passed over unchecked. Judging it from here would mark text before the position.
        if (word.Length > 0 && word.Position.Offset < at_.Offset) return Advance(end, par);
        if (word.Length == 0) return Advance(at_.Offset + 1, par);
        // An address or a foreign run is left together with the character behind it.
        if (word.Skip) return Advance(end + 1, par);
        if (doc_.Spelling.LeavesAlone(at_.Par, word.Position.Offset, end)) {
            // The word being typed waits for its own check.
            previous_ = {};
            return Advance(end, par);
        }
        TSpellchecker* checker = nullptr;
        if (language == NO_PROOFING_LANGUAGE)
            UnknownLanguage = true;
        else
            checker = m_.ForcedChecker ? m_.ForcedChecker : m_.GetSpellchecker(language, true);
        // Must come before the test for a missing checker: during a slice, a null checker may only
        // mean that its engine has not started yet. Without this the word would get a hidden mark
        // as if its language had no checker.
        if (m_.pendingStart_) {
            cancelled_ = true;
            return;
        }
        if (!checker) {
            // Text excluded from proofing gets no mark of its own, only the paragraph's flag.
            // Through that flag a later pass that skips the paragraph still learns of it.
            if (language == NO_PROOFING_LANGUAGE)
                par.HasHiddenMarks = 1;
            else
                Mark(par, word, HIDDEN_SPELL_MARK);
            // The word was not judged, so it must not serve as the first half of a doubled word;
            // CheckDoubled will look for a neighbour afresh.
            previous_ = {};
            return Advance(end, par);
        }
        CheckWordWith(*checker, par, word, language);
        Advance(end, par);
    }

    // Asks in order of cost and need: tokens that are no real words pass first, then the
    // dictionary answers, then the context may still excuse a rejected word. Only a word found
    // correct is tested for doubling and, if just typed, passed on to completion.
    void CheckWordWith(TSpellchecker& checker, TPar& par, const TWordRange& word,
                       int32_t language) {
        const std::string text = m_.GetWordTextForLanguage(doc_, word, language);
        const TSpan span{word.Position, word.Length};
        // List enumerators at the start of a sentence, ordinals and the "s" of "word(s)" would
        // fail in a dictionary without being mistakes. They are still remembered as the previous
        // word.
        if (text.empty() ||
            (doc_.IsEnumeratorAt(span, text) && doc_.IsSentenceStart(word.Position)) ||
            SplitOrdinalToken(text) ||
            IsParenthesizedPluralSuffix(par, word.Position.Offset, text, language)) {
            previous_ = word;
            return;
        }
        TSpellResult result = m_.CheckWordOnce(checker, text);
        // A second opinion for rejected words only: the context can overrule the dictionary, but
        // it is not asked about a word already found correct.
        if (result != srCorrect) result = checker.CheckWordInContext(doc_, span, text);
        if (result != srCorrect) {
            Mark(par, word, MISSPELLING_MARK);
            previous_ = word;
            return;
        }
        // CheckDoubled returns nothing, so the count taken before it tells afterwards whether it
        // marked this word.
        const int32_t changes = Changes;
        if (Options().SpellcheckFlags2 & soDoubledWords) CheckDoubled(checker, par, word);
        previous_ = word;
        // A doubled word is marked, and not learned.
        if (IsPendingWord(word) && Changes == changes) CountFinishedWord(checker, word);
    }

    // The check of the word the user has just finished typing (the document's pending word).
    bool IsPendingWord(const TWordRange& word) const {
        // The word is recognised by paragraph and start offset alone; its length plays no part.
        return doc_.Spelling.CheckingPending &&
               word.Position.Par == doc_.Spelling.PendingParagraph &&
               word.Position.Offset == doc_.Spelling.PendingOffset;
    }

    // A correct word just typed feeds word completion: the word is learned and the phrases it
    // ends are counted (queued while the checker's cache still loads).
    void CountFinishedWord(TSpellchecker& checker, const TWordRange& word) {
        // Words checked by a forced checker are not counted for completion.
        if (m_.ForcedChecker) return;
        const TPar* par = doc_.GetParagraph(word.Position.Par);
        if (!par) return;
        // The whole paragraph is handed over, not just the word, because the phrases that end in
        // the word reach to its left.
        const std::u16string wide =
            doc_.GetSpanTextW({{word.Position.Par, 0, 0, 0}, par->CharCount()}, tmOneLine);
        const std::string text = checker.WideToLanguageText(wide);
        // Offsets of the one-byte text must be those of the paragraph.
        if (text.size() != wide.size()) return;
        // Format 4: an encrypted document, whose words may be kept out of the cache file.
        m_.VozezAdidCounts.CountFinishedWord(checker, text, word.Position.Offset, word.Length,
                                             Options().Edit.EditFlags, doc_.FormatCode == 4);
    }

    // Uses the remembered word if it lies earlier in the same paragraph, and otherwise searches to
    // the left, as when a run starts in mid-paragraph. In "the the cat" the words 0 to 3 and 4 to
    // 7 give a phrase of 4 + 3 - 0 = 7 characters, yet only the second "the" is marked. A phrase
    // accepted by the dictionary or by the context gets no mark.
    void CheckDoubled(TSpellchecker& checker, TPar& par, const TWordRange& word) {
        if (previous_.Length == 0 || previous_.Position.Par != word.Position.Par ||
            previous_.Position.Offset >= word.Position.Offset)
            previous_ = FindPreviousWord(par, word);
        std::string phrase;
        if (!m_.DoubledPhrase(doc_, previous_, word, phrase)) return;
        const TSpan span{previous_.Position,
                         word.Position.Offset + word.Length - previous_.Position.Offset};
        if (!PhraseKnown(checker, phrase) &&
            checker.CheckWordInContext(doc_, span, phrase) != srCorrect)
            Mark(par, word, MISSPELLING_MARK);
    }

    // A doubled phrase is rarely in a dictionary, and asking Hunspell about one takes longer
    // than about a word: within one check, each phrase is asked about once. Nothing changes
    // the dictionaries or the options while a check runs.
    bool PhraseKnown(TSpellchecker& checker, const std::string& phrase) {
        // Answers are kept per checker, since two languages may judge the same phrase differently.
        auto& known = phrases_[&checker];
        if (const auto it = known.find(phrase); it != known.end()) return it->second;
        const bool correct = checker.CheckAndSuggest(phrase, nullptr) == srCorrect;
        known.emplace(phrase, correct);
        return correct;
    }

    // The word left of this one over spaces only (at least one).
    TWordRange FindPreviousWord(const TPar& par, const TWordRange& word) {
        // Steps back over the spaces and asks for the word at the last character before them. For
        // "go  go" with the word at 4, the walk stops at 2 and position 1 is looked up.
        int32_t at = word.Position.Offset;
        while (at > 0 && par.Companion.Bytes()[at - 1] == ' ')
            --at;
        // No space in between, or nothing but spaces back to the start of the paragraph: there is
        // no previous word.
        if (at == word.Position.Offset || at == 0) return {};
        int32_t language = 0;
        TWordRange previous = m_.FindWordRange(doc_, {word.Position.Par, at - 1}, language);
        return previous.Skip ? TWordRange{} : previous;
    }

    // Adds a mark and counts it only if the paragraph's list really grew. An attempt that adds
    // nothing changes neither the count nor the screen.
    void Mark(TPar& par, const TWordRange& word, int32_t kind) {
        const size_t before = par.Marks.size();
        par.AddSpellMark(word.Position.Offset, word.Position.Offset + word.Length, kind);
        if (par.Marks.size() == before) return;
        if (kind == HIDDEN_SPELL_MARK) {
            UnknownLanguage = true;
        } else {
            ++Changes;
        }
        const TDocRange range{word.Position,
                              {word.Position.Par, word.Position.Offset + word.Length}};
        // A document without a view has nothing to paint again.
        if (doc_.View) doc_.InvalidateRangeLines(range);
    }

    TSpellcheckManager& m_;
    TDoc& doc_;
    // The word before the current one, for the test of doubled words. Length 0 means it is not
    // known and must be looked up.
    TWordRange previous_;
    std::unordered_map<const TSpellchecker*, std::unordered_map<std::string, bool>> phrases_;
};

TSpellResult TSpellcheckManager::CheckWordOnce(TSpellchecker& checker, const std::string& word) {
    // Outside CheckDocument nothing is remembered here, because the dictionaries or the options
    // may change between two calls.
    if (!runResults_) return checker.CheckWord(word, true, nullptr);
    auto& results = (*runResults_)[&checker];
    if (const auto it = results.find(word); it != results.end()) return it->second;
    const TSpellResult result = checker.CheckWord(word, true, nullptr);
    results.emplace(word, result);
    return result;
}

// Both modes share one loop: work out a range, widen it to whole words, check it and record it as
// checked. A range check goes round once; a background slice repeats in stretches of about 32
// characters until the text ends, the time is up or a checker has to start first.
int32_t TSpellcheckManager::CheckDocument(TDoc& doc, TCheckMode mode, TDocRange* argument) {
    std::unordered_map<const TSpellchecker*, std::unordered_map<std::string, TSpellResult>> results;
    runResults_ = &results;
    // The answers hold for this check only, however it ends.
    struct TRunScope {
        TSpellcheckManager& Manager;
        ~TRunScope() { Manager.runResults_ = nullptr; }
    } scope{*this};
    TDocRange stories{};
    doc.GetTextStoriesRange(stories);
    TCheckRun run(*this, doc);
    const auto start = std::chrono::steady_clock::now();
    // Only a slice puts off starting an engine. A range check starts it on the spot, since its
    // caller expects the whole range done on return.
    deferStarts_ = mode == cmBackgroundSlice;
    // A start left over from an earlier slice would cancel this run at its first word, because
    // CheckStep tests this field after each search for a word.
    pendingStart_ = nullptr;
    for (;;) {
        TDocRange range{};
        if (mode == cmRange) {
            if (!argument) break;
            range = *argument;
        } else {
            range.Start = {doc.Spelling.Paragraph, doc.Spelling.Offset};
            range.End = range.Start;
            // Gathers 32 characters across paragraph ends. With 20 left in this paragraph and 50
            // in the next, the first takes 20 and the end lands at offset 12 of the second.
            for (int32_t left = SLICE_CHARACTERS; left > 0 && Before(range.End, stories.End);) {
                const TPar* p = doc.GetParagraph(range.End.Par);
                const int32_t room = p->CharCount() - range.End.Offset;
                if (room > left) {
                    range.End.Offset += left;
                    break;
                }
                // An empty paragraph costs one character, so a long row of them cannot stretch the
                // step without limit.
                left -= std::max(room, 1);
                if (range.End.Par >= stories.End.Par) {
                    range.End.Offset = p->CharCount();
                    break;
                }
                range.End = {range.End.Par + 1, 0};
            }
        }
        // The stored position becomes the widened end, so the next stretch starts behind a whole
        // word and not in the middle of one.
        run.WidenToWords(range);
        run.CheckRange(range);
        if (run.cancelled_) {
            // Goes on at the word whose checker must start first.
            doc.Spelling.Paragraph = run.at_.Par;
            doc.Spelling.Offset = run.at_.Offset;
            range.End = run.at_;
            // Only the text before the waiting word counts as checked; the word itself must be met
            // again once its checker runs.
            run.MarkChecked({range.Start, run.at_});
            break;
        }
        run.MarkChecked(range);
        if (mode == cmRange) {
            // The caller learns how far the widened range reached. An end already further right is
            // kept, as when its offset lay beyond the text and was clamped.
            argument->End = Before(argument->End, range.End) ? range.End : argument->End;
            break;
        }
        doc.Spelling.Paragraph = range.End.Par;
        doc.Spelling.Offset = range.End.Offset;
        // The clock is read after a stretch and not before it, so even a slow call moves the
        // background position forward.
        if (!Before(range.End, stories.End) ||
            std::chrono::steady_clock::now() - start > SLICE_BUDGET)
            break;
    }
    // pendingStart_ is left as it is: BackgroundStep reads it to start the checker in a later
    // step.
    deferStarts_ = false;
    if (mode == cmBackgroundSlice) {
        // Findings are added to those of earlier slices, since the final state in BackgroundStep
        // speaks for the whole document and not for the last slice.
        doc.Spelling.FoundMisspelling |= run.Changes > 0;
        doc.Spelling.FoundUnknownLanguage |= run.UnknownLanguage;
    }
    return run.Changes;
}

// Does one kind of work per call: start a waiting checker, skip paragraphs still checked, or check
// one slice. When the position reaches the end of the text, the findings gathered on the way
// become the document's spelling state. The result compares that state with the one at entry, so
// progress alone returns false.
bool TSpellcheckManager::BackgroundStep(TDoc& doc) {
    const uint8_t before = doc.Paint.BackgroundSpelling;
    if (!(Options().SpellcheckFlags2 & soAsYouType) || doc.PrintPreview) return false;
    if (before == bsOff || before == bsNotStarted) doc.RestartBackgroundSpellcheck();
    if (doc.Paint.BackgroundSpelling != bsInProgress) return before != doc.Paint.BackgroundSpelling;
    if (pendingStart_) {
        // A checker starts in a step of its own; a failed start removes it (the user is told).
        TSpellchecker* checker = pendingStart_;
        pendingStart_ = nullptr;
        StartChecker(checker, true);
        return false;
    }
    TDocRange stories{};
    doc.GetTextStoriesRange(stories);
    TDocPosition at{doc.Spelling.Paragraph, doc.Spelling.Offset};
    if (Before(at, stories.End)) {
        bool skipped = false;
        // Whole paragraphs are skipped only from the start of one, and not while a header or
        // footer is edited. From paragraph 0 the loop reaches paragraph 1024 at most.
        if (at.Offset == 0 && !doc.EditedHeaderFooter) {
            const int32_t last = std::min(stories.End.Par, at.Par + SKIP_PARAGRAPHS - 1);
            for (; at.Par <= last; ++at.Par) {
                TPar* par = doc.GetParagraph(at.Par);
                if (!par || !par->IsSpellChecked(0, par->CharCount())) break;
                // Skipped paragraphs still count towards the final state; without this, a document
                // checked earlier would end as complete in spite of its marks.
                doc.Spelling.FoundMisspelling |= par->HasDrawnMarks;
                doc.Spelling.FoundUnknownLanguage |= par->HasHiddenMarks;
                skipped = true;
            }
            // When even the last paragraph was skipped, the index stands one past it. It is set to
            // the end of the text so that the test below sees the check as finished.
            if (at.Par > stories.End.Par) at = stories.End;
            doc.Spelling.Paragraph = at.Par;
            doc.Spelling.Offset = at.Offset;
        }
        // A step that skipped anything checks nothing; the next one goes on from the new position.
        if (!skipped) {
            if (TPar* par = doc.GetParagraph(at.Par)) par->RefreshSpellStamp();
            CheckDocument(doc, cmBackgroundSlice);
        }
        at = {doc.Spelling.Paragraph, doc.Spelling.Offset};
    }
    // With a checker still waiting to start, its word has not been judged, so the check may not be
    // declared finished. A misspelling outranks an unknown language, and either outranks complete.
    if (!Before(at, stories.End) && !pendingStart_) {
        doc.Paint.BackgroundSpelling = doc.Spelling.FoundMisspelling       ? bsMisspellings
                                       : doc.Spelling.FoundUnknownLanguage ? bsUnknownLanguage
                                                                           : bsComplete;
        if (doc.Spelling.RepaintRequested) doc.RepaintSpellingMarks();
    }
    return before != doc.Paint.BackgroundSpelling;
}

} // namespace vel

namespace vel {

namespace {

bool IsWordDelimiterByte(uint8_t c) {
    return WordDelimiters[c] || c < 32;
}

} // namespace

// Looks at the caret first, then behind it. With the caret at 5 after "cat, " the walk passes the
// space and the comma, stops at 3 and asks about position 2, which gives "cat". If there is
// nothing to step over, the first answer stands.
void TSpellcheckManager::FindCaretWord(TDoc& doc) {
    caret_ = {};
    int32_t language = 0;
    TWordRange word = FindWordRange(doc, doc.Caret, language);
    if (word.Length == 0) {
        // After a word and the spaces or punctuation behind it, that word counts.
        const TPar* par = doc.GetParagraph(doc.Caret.Par);
        int32_t at = doc.Caret.Offset;
        while (par && at > 0 && at <= par->CharCount() &&
               IsWordDelimiterByte(par->Companion.Bytes()[at - 1]))
            --at;
        if (par && at > 0 && at != doc.Caret.Offset)
            word = FindWordRange(doc, {doc.Caret.Par, at - 1}, language);
    }
    caret_.Word = word;
    caret_.Language = language;
}

// Hands over the whole paragraph with the word's place in it. Callers clear it again after the
// check, so that a later word does not get suggestions based on this one.
void TSpellcheckManager::ReportWord(const TDoc& doc, TSpellchecker& checker) const {
    const TPar* par = doc.GetParagraph(caret_.Word.Position.Par);
    if (!par) return;
    checker.SetReportedWord(std::string(reinterpret_cast<const char*>(par->Companion.Bytes()),
                                        static_cast<size_t>(par->CharCount())),
                            caret_.Word.Position.Offset, caret_.Word.Length);
}

// Fills caret_ for the word FindCaretWord left there, in the same order of tests as the background
// check, so that menus and drawn marks agree. Returning early leaves the remaining fields at their
// defaults, which read as "not misspelt".
void TSpellcheckManager::CheckCaretWord(TDoc& doc, bool suggest) {
    TCaretWord& c = caret_;
    if (c.Word.Length == 0 || c.Word.Skip) {
        c.Word.Length = 0;
        return;
    }
    c.Text = GetWordTextForLanguage(doc, c.Word, c.Language);
    if (doc.Paint.BackgroundSpelling == bsNotStarted) {
        doc.RestartBackgroundSpellcheck();
        doc.RepaintSpellingMarks();
    }
    c.NoChecker = c.Language == NO_PROOFING_LANGUAGE || !IsLanguageSupported(c.Language);
    if (!c.NoChecker) c.Checker = GetSpellchecker(c.Language, true);
    // Set again because a supported language can still end up without a checker when its engine
    // fails to start.
    c.NoChecker = c.Checker == nullptr;
    if (!c.Checker) return;
    const TSpan span{c.Word.Position, c.Word.Length};
    // The tokens the background check leaves alone are not misspelt here either.
    if (c.Text.empty() ||
        (doc.IsEnumeratorAt(span, c.Text) && doc.IsSentenceStart(span.Position)) ||
        SplitOrdinalToken(c.Text) ||
        IsParenthesizedPluralSuffix(*doc.GetParagraph(span.Position.Par), span.Position.Offset,
                                    c.Text, c.Language))
        return;
    c.HasSuggestions = suggest;
    if (suggest) ReportWord(doc, *c.Checker);
    // Both the dictionary and the context must reject the word. Suggestions come from the first
    // call, so they may be filled even if the context then accepts the word.
    c.Misspelled =
        c.Checker->CheckWord(c.Text, true, suggest ? &c.Suggestions : nullptr) == srMisspelt &&
        c.Checker->CheckWordInContext(doc, span, c.Text) == srMisspelt;
    if (suggest) c.Checker->SetReportedWord({}, 0, 0);
    if (c.Misspelled || !(Options().SpellcheckFlags2 & soDoubledWords)) return;
    // The same search for a doubled word as in TCheckRun, reached only by a word that is itself
    // correct. Doubled then tells a repetition from a spelling mistake, though Misspelled is set
    // for both.
    const TPar* par = doc.GetParagraph(c.Word.Position.Par);
    int32_t at = c.Word.Position.Offset;
    while (at > 0 && par->Companion.Bytes()[at - 1] == ' ')
        --at;
    if (at == c.Word.Position.Offset || at == 0) return;
    int32_t language = 0;
    const TWordRange previous = FindWordRange(doc, {c.Word.Position.Par, at - 1}, language);
    if (previous.Skip || !DoubledPhrase(doc, previous, c.Word, c.DoubledPhrase)) return;
    const TSpan phrase{previous.Position,
                       c.Word.Position.Offset + c.Word.Length - previous.Position.Offset};
    if (c.Checker->CheckAndSuggest(c.DoubledPhrase, nullptr) == srMisspelt &&
        c.Checker->CheckWordInContext(doc, phrase, c.DoubledPhrase) == srMisspelt)
        c.Misspelled = c.Doubled = true;
}

// Keeps the last result under a key of everything it depends on. The hash of the paragraph catches
// edits that leave the caret in place, and the counter catches changed dictionaries. The key
// starts with a null document, so the first call does not match it.
const TCaretWord& TSpellcheckManager::CheckWordAtCaret(TDoc& doc, bool suggest) {
    const TPar* par = doc.GetParagraph(doc.Caret.Par);
    TCaretKey key{
        &doc, doc.Caret.Par, doc.Caret.Offset, 0, changeCounter_, Options().SpellcheckFlags2, 0};
    if (par) key.Language = doc.GetLanguageAt(doc.Caret.Par, doc.Caret.Offset + 1);
    if (par)
        key.ParagraphHash = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(par->Companion.Bytes()),
                             static_cast<size_t>(par->CharCount())));
    // The kept result will do unless suggestions are wanted, are not there yet and can exist: a
    // correct or a doubled word has none to make.
    if (key == caretKey_ &&
        (!suggest || caret_.HasSuggestions || !caret_.Misspelled || caret_.Doubled))
        return caret_;
    if (key == caretKey_ && caret_.Checker) {
        // The same word: only its suggestions are still to make.
        ReportWord(doc, *caret_.Checker);
        // The verdict is already known, so the return value is dropped; the call is made only for
        // the suggestions.
        caret_.Checker->CheckWord(caret_.Text, true, &caret_.Suggestions);
        caret_.Checker->SetReportedWord({}, 0, 0);
        caret_.HasSuggestions = true;
        return caret_;
    }
    FindCaretWord(doc);
    CheckCaretWord(doc, suggest);
    // Starting a checker or a check may have raised the counter.
    key.Counter = changeCounter_;
    caretKey_ = key;
    return caret_;
}

} // namespace vel
