/*
 * Checks the spelling of a document's text word by word. The interactive run shows each problem
 * through a dialog callback and replaces words as it goes; the search moves the caret to the next
 * problem and changes nothing. Both get their words from StepToWord and remember the previous word
 * to find doubled ones. RunCheck decides which stretches are walked and in what order: the
 * selection or the text around the caret, then the rest, then other headers and footers. Since
 * replacements move text, the walks carry their end positions along.
 */
#include "shell/InteractiveSpellcheck.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "language/SpellcheckerDownload.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

constexpr int32_t kTypeWide = 0x0800; // the typed text is UTF-16
constexpr uint8_t kRemainderOfDocument = 14;
constexpr uint8_t kRemainderOfHeaderFooter = 29;
constexpr uint8_t kHeadersAndFootersToo = 30;
constexpr uint8_t kOtherHeadersAndFooters = 31;
constexpr uint8_t kSpellcheckComplete = 48;

// The result is cut at 511 characters. The pattern must hold exactly one string placeholder.
std::string Printf(const char* pattern, const std::string& argument) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, argument.c_str());
    return text;
}

// Moves `at` to the next word before `end` that starts at or after it and is to be checked,
// and gives it with its language; false when none is left. `paragraphEnded` tells that the
// step passed the end of a paragraph.
bool StepToWord(TDoc& doc, TSpellcheckManager& manager, TDocPosition& at, const TDocPosition& end,
                TWordRange& word, int32_t& language, bool& paragraphEnded) {
    // Once set during a call the flag stays set, even if several words are passed over before one
    // is returned, so the caller learns of a paragraph end anywhere in the step.
    paragraphEnded = false;
    while (Before(at, end)) {
        const TPar* par = doc.GetParagraph(at.Par);
        if (!par) return false;
        if (at.Offset >= par->CharCount()) {
            at = {at.Par + 1, 0};
            paragraphEnded = true;
            continue;
        }
        language = 0;
        word = manager.FindWordRange(doc, at, language);
        if (word.Length == 0) {
            // No word here: one character forward, so that the loop keeps moving.
            ++at.Offset;
            continue;
        }
        const int32_t wordEnd = word.Position.Offset + word.Length;
        if (word.Position.Par != at.Par || word.Position.Offset < at.Offset) {
            // A word that began before the stretch is not checked.
            at.Offset = std::max(at.Offset + 1, wordEnd);
            continue;
        }
        if (word.Skip) {
            at.Offset = wordEnd + 1;
            continue;
        }
        // `at` still stands at or before the word, so the caller must move it past the word or get
        // the same one again. The word's end is not compared with `end`: one that starts inside
        // the stretch and reaches over it is still given.
        return true;
    }
    return false;
}

// One interactive run over a list of ranges.
class TInteractiveRun {
public:
    // The serial of the last operation before the run marks where its changes begin; later ones
    // are joined into one undo step. The dialog is held by reference and must outlive the run.
    TInteractiveRun(TDoc& doc, TSpellcheckManager& manager, const TSpellDialog& dialog,
                    bool singleWord)
        : doc_(doc), m_(manager), dialog_(dialog), singleWord_(singleWord),
          firstSerial_(doc.GetLastOperationSerial()) {}

    // Walks [start, end); `end` follows the changes made in its paragraph.
    void Walk(TDocPosition at, TDocPosition& end) {
        // Each stretch starts without a previous word, so the last word of one and the first of
        // the next are not taken for a doubled pair.
        previous_ = {};
        TWordRange word;
        int32_t language = 0;
        bool paragraphEnded = false;
        // `end` is compared afresh at each step because a replacement inside CheckWord may have
        // moved it.
        while (!Result.Cancelled && StepToWord(doc_, m_, at, end, word, language, paragraphEnded)) {
            if (paragraphEnded) previous_ = {};
            at.Offset = CheckWord(word, language, end);
        }
    }

    TInteractiveSpellcheckResult Result;
    // Both counters add up over all the stretches of the run. When they are equal and not zero, no
    // word met had a language, and RunCheck offers to choose one.
    int32_t WordsMet = 0, WordsWithoutLanguage = 0;

private:
    // Checks one word; the offset where the walk goes on.
    int32_t CheckWord(const TWordRange& word, int32_t language, TDocPosition& end) {
        const int32_t wordEnd = word.Position.Offset + word.Length;
        ++WordsMet;
        if (language == NO_PROOFING_LANGUAGE) {
            ++WordsWithoutLanguage;
            // A word that cannot be checked breaks the chain, so the words on its two sides are
            // not compared as doubled.
            previous_ = {};
            return wordEnd;
        }
        TSpellchecker* checker = m_.GetSpellchecker(language, true);
        if (!checker) {
            ReportMissingChecker(word, language);
            previous_ = {};
            return wordEnd;
        }
        const std::string text = m_.GetWordTextForLanguage(doc_, word, language);
        const TSpan span{word.Position, word.Length};
        // An enumerator is passed over just at the start of a sentence; elsewhere it is checked
        // like other words.
        if (text.empty() ||
            (doc_.IsEnumeratorAt(span, text) && doc_.IsSentenceStart(span.Position)))
            return wordEnd;
        std::vector<std::string> suggestions;
        // The suggestions read the word's paragraph (a split at a quote takes the kind of
        // quote nearest the word), so the checker is told where the word stands while it
        // checks, and forgets it afterwards.
        struct TReportedWord {
            TSpellchecker& Checker;
            // As a destructor this covers each return below. It runs after the dialog has closed,
            // so the reported word stays in force while the dialog is open.
            ~TReportedWord() { Checker.SetReportedWord({}, 0, 0); }
        } reported{*checker};
        if (const TPar* par = doc_.GetParagraph(word.Position.Par))
            checker->SetReportedWord(std::string(par->Companion.View()), word.Position.Offset,
                                     word.Length);
        TSpellResult result = checker->CheckWord(text, true, &suggestions);
        // A second opinion: a word misspelt by itself may be accepted together with its
        // surroundings.
        if (result == srMisspelt) result = checker->CheckWordInContext(doc_, span, text);
        if (result == srChangeAll && !suggestions.empty()) {
            // A "Change All" pair of this run: replaced without asking.
            return Replace(span, checker->LanguageTextToWide(suggestions.front()), end);
        }
        if (result == srMisspelt) {
            // The replacement is preset to the first suggestion, or left empty when there is none.
            // The dialog may change it, and the answer is read back from the same request.
            TSpellDialogRequest request{checker,
                                        language,
                                        text,
                                        false,
                                        singleWord_,
                                        suggestions,
                                        suggestions.empty() ? std::string() : suggestions[0]};
            switch (Ask(span, request)) {
            case saChange:
                return Replace(span, checker->LanguageTextToWide(request.Replacement), end);
            case saCancel:
                Result.Cancelled = true;
                return wordEnd;
            default:
                // The word was kept, so it can still be the first half of a doubled pair with the
                // next one.
                previous_ = word;
                return wordEnd;
            }
        }
        return CheckDoubled(word, text, checker, language, end);
    }

    int32_t CheckDoubled(const TWordRange& word, const std::string& text, TSpellchecker* checker,
                         int32_t language, TDocPosition& end) {
        const int32_t wordEnd = word.Position.Offset + word.Length;
        // Copied before it is overwritten, so the early returns below already leave the present
        // word as the previous one for the next check.
        const TWordRange previous = previous_;
        previous_ = word;
        // A pair needs the option switched on, a previous word, the same paragraph and no overlap.
        // A previous word at 10 of length 3 ends at 13, so a word at 14 qualifies and one at 12
        // does not.
        if (!(Options().SpellcheckFlags2 & soDoubledWords) || previous.Length == 0 ||
            previous.Position.Par != word.Position.Par ||
            previous.Position.Offset + previous.Length > word.Position.Offset)
            return wordEnd;
        std::string phrase;
        if (!m_.DoubledPhrase(doc_, previous, word, phrase)) return wordEnd;
        // Covers both words and what lies between: for "the the" at offset 10 the second word ends
        // at 17, which gives a length of 7.
        const TSpan span{previous.Position, wordEnd - previous.Position.Offset};
        // The checker must reject the phrase both alone and in context; if either test accepts it,
        // the pair passes without a question.
        if (checker->CheckAndSuggest(phrase, nullptr) != srMisspelt ||
            checker->CheckWordInContext(doc_, span, phrase) != srMisspelt)
            return wordEnd;
        // The one suggestion is the single word, so accepting it replaces both words by one.
        TSpellDialogRequest request{checker, language, phrase, true, singleWord_, {text}, text};
        switch (Ask(span, request)) {
        case saChange:
            // The remembered word lies inside the text about to be replaced, so its position would
            // no longer hold.
            previous_ = {};
            return Replace(span, checker->LanguageTextToWide(request.Replacement), end);
        case saCancel:
            Result.Cancelled = true;
            return wordEnd;
        default:
            return wordEnd;
        }
    }

    TSpellDialogAnswer Ask(const TSpan& span, TSpellDialogRequest& request) {
        // The words are selected and scrolled into view before the dialog opens, so the user sees
        // what the question is about.
        Show(span);
        return dialog_(request);
    }

    // Selects the span and scrolls the view to it. Selecting leaves the caret where it was
    // and the view follows the caret, so the caret goes to the span's end and then to its
    // start (a span wrapped over two lines is shown whole); the selection stays. The walk
    // runs ahead of the layout, which places the caret only in a laid-out paragraph.
    void Show(const TSpan& span) {
        const int32_t par = span.Position.Par, start = span.Position.Offset;
        doc_.EnsureParagraphLaidOut(par);
        doc_.SetSelection(par, start, par, start + span.Length, 0);
        doc_.SetCaret(par, start + span.Length);
        doc_.ScrollToCaret(0);
        doc_.SetCaret(par, start);
        doc_.ScrollToCaret(0);
    }

    // Puts the text in place of the span and gives the offset after it, where the walk goes on.
    // The new text is therefore not checked again.
    int32_t Replace(const TSpan& span, const std::u16string& text, TDocPosition& end) {
        doc_.SetSelection(span.Position.Par, span.Position.Offset, span.Position.Par,
                          span.Position.Offset + span.Length, 0);
        const int32_t length = static_cast<int32_t>(text.size());
        // When the change is refused, the walk goes on behind the old word and neither the count
        // nor `end` moves.
        if (!ReplaceCheckedWord(doc_, text, firstSerial_))
            return span.Position.Offset + span.Length;
        ++Result.Changes;
        // Just an end in the same paragraph and behind the span is shifted. Replacing 3 characters
        // at 10 by 5 moves an end of 40 to 42, and the walk goes on at 15.
        if (end.Par == span.Position.Par && end.Offset >= span.Position.Offset + span.Length)
            end.Offset += length - span.Length;
        return span.Position.Offset + length;
    }

    void ReportMissingChecker(const TWordRange& word, int32_t language) {
        // Each missing language is reported once in a run, however many of its words are met.
        if (std::find(reported_.begin(), reported_.end(), language) != reported_.end()) return;
        reported_.push_back(language);
        Show({word.Position, word.Length});
        // A dictionary the host may offer is offered first; the warning comes once every
        // missing language has had its offer.
        if (m_.OfferedLanguages.size() < m_.MissingLanguages.size())
            OfferSpellcheckerDownload(m_);
        else
            ShowWarningMessage(Printf("No spellchecker is installed for language %s.",
                                      GetLocaleLangName(static_cast<uint32_t>(language))));
    }

    TDoc& doc_;
    TSpellcheckManager& m_;
    const TSpellDialog& dialog_;
    bool singleWord_ = false;
    uint32_t firstSerial_ = 0;
    // A length of 0 means that there is no previous word.
    TWordRange previous_;
    std::vector<int32_t> reported_;
};

bool Asks(uint8_t message) {
    // The number selects the text and is also handed to the message box. Any answer but Yes counts
    // as a refusal.
    return ShowOptionalMessage(OptionalMessages[message].Text, mtConfirmation, message) == mrYes;
}

// The texts of the document's headers, then of its footers, each once, in section order;
// without the one being edited.
std::vector<TDocRange> OtherHeaderFooterTexts(TDoc& doc) {
    const TDocRange main = doc.GetMainTextRange();
    const std::vector<TSection*> sections = doc.GetSectionsOfRange(main.Start.Par, main.End.Par);
    // Starting with the edited one leaves it out of the result. Outside headers and footers this
    // entry is null, which does no harm because null holders are passed over before the search.
    std::vector<const TField*> seen{doc.EditedHeaderFooter};
    std::vector<TDocRange> texts;
    for (const auto& slots : {std::array{hfFirstHeader, hfOddHeader, hfEvenHeader},
                              std::array{hfFirstFooter, hfOddFooter, hfEvenFooter}})
        for (const TSection* section : sections)
            for (const THeaderFooterSlot slot : slots) {
                const TField* holder = section ? section->HeaderFooter[slot] : nullptr;
                // Sections may share one holder; it is taken at the first section that has it, so
                // its text is not walked twice.
                if (!holder || std::find(seen.begin(), seen.end(), holder) != seen.end()) continue;
                seen.push_back(holder);
                TDocRange range;
                if (!doc.GetFieldRange(holder, range)) continue;
                // A holder of nothing but its paragraph mark has no text to check.
                const TPar* first = doc.GetParagraph(range.Start.Par);
                // A lone mark runs from offset 0 to 1, so an end of at most start + 1 means empty.
                // With one letter the end is 2 and the text is kept.
                if (range.Start.Par == range.End.Par &&
                    (!first || range.End.Offset <= range.Start.Offset + 1))
                    continue;
                texts.push_back(range);
            }
    return texts;
}

} // namespace

// Types the text over the current selection, so the caller must have selected the word first.
// False means that the operation was not done, and then no undo step is renamed or joined.
bool ReplaceCheckedWord(TDoc& doc, std::u16string_view text, uint32_t firstSerial) {
    TMemory memory;
    memory.AppendWideString(text);
    int32_t flags = kTypeWide;
    if (doc.Perform(otTypeText, {&memory, &flags}) != TPerformResult::Done) return false;
    // Every change of the run is one undo step named as a spelling change.
    for (const auto& operation : doc.UndoList)
        if (operation && operation->Serial > firstSerial)
            operation->NameCode = SpellingChangeUndoName;
    JoinOperationsSince(doc, firstSerial, TJoinedName::First);
    return true;
}

namespace {

// Walks [at, end) like the interactive check and stops at the first problem.
class TProblemSearch {
public:
    // The caret is remembered at construction, as the place that the user, or the search before,
    // left it.
    TProblemSearch(TDoc& doc, TSpellcheckManager& manager, bool withoutChecker)
        : doc_(doc), m_(manager), withoutChecker_(withoutChecker), caret_(doc.Caret) {}

    // Returns true once a word is found and the caret has been moved to it; otherwise the caret is
    // left untouched.
    bool Scan(TDocPosition at, const TDocPosition& end) {
        TWordRange previous, word;
        int32_t language = 0;
        bool paragraphEnded = false;
        while (StepToWord(doc_, m_, at, end, word, language, paragraphEnded)) {
            if (paragraphEnded) previous = {};
            const int32_t wordEnd = word.Position.Offset + word.Length;
            // Moved past the word before any of the `continue` paths below, which would otherwise
            // meet the same word for ever.
            at.Offset = wordEnd;
            if (language == NO_PROOFING_LANGUAGE) {
                previous = {};
                continue;
            }
            TSpellchecker* checker = m_.GetSpellchecker(language, true);
            if (!checker) {
                previous = {};
                // The two kinds of search part here. The one for missing checkers stops at this
                // word with the caret at its start; the one for misspellings passes over it, as
                // nothing can be said about it.
                if (withoutChecker_) {
                    doc_.SetCaret(word.Position.Par, word.Position.Offset, 0, 0);
                    doc_.ScrollToCaret(0);
                    return true;
                }
                continue;
            }
            const TWordRange before = previous;
            previous = word;
            if (withoutChecker_ || !IsProblem(*checker, word, before, language)) continue;
            // A found word leaves the caret at its end, so a problem ending exactly there was
            // probably just shown. For a word from 10 to 15 with the caret at 15, the next search
            // passes it and finds another, or returns false if it is the last one left.
            if (word.Position.Par == caret_.Par && wordEnd == caret_.Offset) continue;
            doc_.SetCaret(word.Position.Par, wordEnd, 0, 0);
            doc_.ScrollToCaret(0);
            return true;
        }
        return false;
    }

private:
    // Applies the tests of CheckWord and CheckDoubled without asking for suggestions or opening
    // the dialog, so both must be kept in step when a rule changes.
    bool IsProblem(TSpellchecker& checker, const TWordRange& word, const TWordRange& previous,
                   int32_t language) {
        const std::string text = m_.GetWordTextForLanguage(doc_, word, language);
        const TSpan span{word.Position, word.Length};
        if (text.empty() ||
            (doc_.IsEnumeratorAt(span, text) && doc_.IsSentenceStart(span.Position)))
            return false;
        TSpellResult result = checker.CheckWord(text, true, nullptr);
        if (result == srMisspelt) result = checker.CheckWordInContext(doc_, span, text);
        // Anything but a correct word is a problem here, so a word with a pending "Change All"
        // pair also stops the search.
        if (result != srCorrect) return true;
        if (!(Options().SpellcheckFlags2 & soDoubledWords) || previous.Length == 0 ||
            previous.Position.Par != word.Position.Par ||
            previous.Position.Offset + previous.Length > word.Position.Offset)
            return false;
        std::string phrase;
        if (!m_.DoubledPhrase(doc_, previous, word, phrase)) return false;
        const TSpan whole{previous.Position,
                          word.Position.Offset + word.Length - previous.Position.Offset};
        return checker.CheckAndSuggest(phrase, nullptr) == srMisspelt &&
               checker.CheckWordInContext(doc_, whole, phrase) == srMisspelt;
    }

    TDoc& doc_;
    TSpellcheckManager& m_;
    bool withoutChecker_;
    TDocPosition caret_;
};

} // namespace

bool FindNextSpellingProblem(TDoc& doc, TSpellcheckManager& manager, bool withoutChecker) {
    TDocRange stories{};
    doc.GetTextStoriesRange(stories);
    TProblemSearch search(doc, manager, withoutChecker);
    const TDocPosition caret = doc.Caret;
    // Searches from the caret to the end and, if nothing is found, from the start back to the
    // caret. A word the caret stands in, say 10 to 15 with the caret at 12, began before the first
    // stretch and is skipped there, but the second one finds it.
    return search.Scan(caret, stories.End) || search.Scan(stories.Start, caret);
}

bool ShowNextSpellingProblem(TDoc& doc, TSpellcheckManager& manager) {
    switch (doc.Paint.BackgroundSpelling) {
    case bsMisspellings:
    case bsInProgress:
        return FindNextSpellingProblem(doc, manager, false);
    case bsUnknownLanguage:
        return FindNextSpellingProblem(doc, manager, true);
    case bsNotStarted:
        // There are no results to go by yet, so the check is started and this call shows nothing.
        doc.RestartBackgroundSpellcheck();
        return false;
    default:
        return false;
    }
}

namespace {

THookSlot<TSpellLanguageChooser> spellLanguageChooser("SetSpellLanguageChooser");

THookSlot<TSpellLanguageChooser>& LanguageChooser() {
    return spellLanguageChooser;
}

constexpr uint8_t kChangeLanguageUndoName = 39;

// Gives the selection, or without one the whole text stories, the language.
bool ApplyCheckLanguage(TDoc& doc, int32_t language, bool hadSelection) {
    // Remembered because selecting the whole text below gives up the user's place.
    const TDocPosition caret = doc.Caret;
    if (!hadSelection) {
        TDocRange stories{};
        doc.GetTextStoriesRange(stories);
        doc.SetSelection(stories.Start.Par, stories.Start.Offset, stories.End.Par,
                         stories.End.Offset, 0);
    }
    // Starting from the undefined format and filling in one property applies the language and
    // leaves the other character properties alone.
    TCharFormat format = UndefinedCharFormat;
    format[cfLanguage] = language;
    uint8_t flags = 0;
    doc.UndoNameOverride = kChangeLanguageUndoName;
    const bool done =
        doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &format}) == TPerformResult::Done;
    // A selection made for this step is taken away again, whether or not the operation succeeded;
    // one the user had stays.
    if (!hadSelection) {
        doc.ClearSelection(0);
        doc.SetCaret(caret.Par, caret.Offset);
    }
    return done;
}

// Declared ahead because the public entry point below calls it before its body appears.
TInteractiveSpellcheckResult RunCheck(TDoc& doc, TSpellcheckManager& manager,
                                      const TSpellDialog& dialog, bool singleWord, bool restarted);

} // namespace

void SetSpellLanguageChooser(TSpellLanguageChooser chooser) {
    LanguageChooser() = std::move(chooser);
}

TInteractiveSpellcheckResult RunInteractiveSpellcheck(TDoc& doc, TSpellcheckManager& manager,
                                                      const TSpellDialog& dialog, bool singleWord) {
    // The last argument marks a first round, which may start itself once more after a language is
    // chosen.
    return RunCheck(doc, manager, dialog, singleWord, false);
}

namespace {

TInteractiveSpellcheckResult RunCheck(TDoc& doc, TSpellcheckManager& manager,
                                      const TSpellDialog& dialog, bool singleWord, bool restarted) {
    TInteractiveSpellcheckResult none;
    // Without a dialog nobody could answer, so the document is not touched and `Ran` is not set.
    if (!dialog) return none;
    TDocRange stories{};
    doc.GetTextStoriesRange(stories);
    const TDocPosition caret = doc.Caret;
    const bool hadSelection = doc.HasSelection() && doc.Selection;
    const bool inHeaderFooter = doc.EditedHeaderFooter != nullptr;
    TInteractiveRun run(doc, manager, dialog, singleWord);
    run.Result.Ran = true;
    if (hadSelection) {
        // The ranges are copied first because showing a word replaces the selection they come
        // from.
        std::vector<TDocRange> ranges;
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            ranges.push_back(doc.Selection->GetItem(i));
        TDocPosition first = ranges.front().Start, last = ranges.back().End;
        for (TDocRange& range : ranges) {
            if (run.Result.Cancelled) break;
            run.Walk(range.Start, range.End);
            // Taken after the walk, when the end has followed the replacements, so the remainder
            // begins exactly behind the checked text.
            last = range.End;
        }
        // The question is asked just when some text lies before the first range or after the last
        // one. A selection of the whole text goes straight on.
        if (!run.Result.Cancelled && !singleWord &&
            (Before(stories.Start, first) || Before(last, stories.End)) &&
            Asks(inHeaderFooter ? kRemainderOfHeaderFooter : kRemainderOfDocument)) {
            TDocPosition end = stories.End;
            run.Walk(last, end);
            // The remainder is walked from the selection to the end and then from the start up to
            // the selection, so the selected part is not checked twice.
            if (!run.Result.Cancelled) run.Walk(stories.Start, first);
        }
    } else {
        TDocPosition end = stories.End;
        run.Walk(caret, end);
        // A second copy serves as the moving end of the wrapped half, and `caret` keeps the
        // original place for the end of the run.
        TDocPosition back = caret;
        if (!run.Result.Cancelled) run.Walk(stories.Start, back);
    }
    if (!run.Result.Cancelled && !singleWord) {
        // Headers and footers are stories of their own: offered once the body (or the
        // edited one) is done, and walked one by one.
        std::vector<TDocRange> others = OtherHeaderFooterTexts(doc);
        if (!others.empty() &&
            Asks(inHeaderFooter ? kOtherHeadersAndFooters : kHeadersAndFootersToo))
            for (TDocRange& range : others) {
                if (run.Result.Cancelled) break;
                run.Walk(range.Start, range.End);
            }
    }
    // "Change All" pairs last for one run. They are cleared before the early return below, so
    // cancelling does not carry them into the next check.
    for (const auto& checker : manager.Checkers())
        checker->ClearChangeAll();
    if (run.Result.Cancelled || singleWord) return run.Result;
    if (run.WordsMet > 0 && run.WordsMet == run.WordsWithoutLanguage) {
        ShowInfoMessage("No specific language coding could be found for any fragment of this "
                        "document.\rPlease specify which language you wish Velmoran to use.");
        // The check starts again in the chosen language, once: a second round without a
        // language ends here.
        int32_t language = doc.Settings.DefaultLanguage;
        // The order matters: a second round does not open the chooser again. The chooser starts
        // from the default language and writes its choice back. No word has been shown in this
        // case, since words without a language return early, so the user's selection is still
        // there to receive the language.
        if (!restarted && LanguageChooser() && LanguageChooser()(language) && language != 0 &&
            language != NO_PROOFING_LANGUAGE && ApplyCheckLanguage(doc, language, hadSelection)) {
            TInteractiveSpellcheckResult again = RunCheck(doc, manager, dialog, singleWord, true);
            again.Changes += run.Result.Changes;
            return again;
        }
        return run.Result;
    }
    // The caret goes back to where the check began, unless that place is behind the end of the
    // text as it was measured at the start. With a selection, the place the run left is kept.
    if (!hadSelection && !Before(stories.End, caret)) {
        doc.ClearSelection(0);
        doc.SetCaret(caret.Par, caret.Offset);
    }
    doc.ScrollToCaret(0);
    // Added when at least one word was passed over for want of a language, so that the summary
    // does not suggest a full check.
    const std::string caution =
        run.WordsWithoutLanguage == 0
            ? std::string()
            : "\r\rCaution! All text fragments with no specific language coding have been "
              "skipped over by the spellchecker.\rIf you wish Velmoran to check over such "
              "uncoded fragments of text, please select them first, then apply the "
              "appropriate language coding to them.\rLaunch spellchecking again.";
    char summary[1024];
    // The message text is used as the pattern and must take the number of changes and then the
    // caution, in that order. A longer summary is cut to fit the buffer.
    std::snprintf(summary, sizeof summary, OptionalMessages[kSpellcheckComplete].Text,
                  run.Result.Changes, caution.c_str());
    ShowOptionalMessage(summary, mtInformation, kSpellcheckComplete);
    return run.Result;
}

} // namespace

} // namespace vel
