/*
 * Applies correction rules word by word to existing text, either as a resumable pass that asks
 * about changes or in one go over a span. Both walk positions with AcNextWord, choose a rule mask
 * with AcRulesAfterWord, screen each rule with AcMayAct and only then perform otAutoCorrectRule.
 * In the pass, Step moves through positions and paragraphs while RunRules tries the rules at one
 * position. A change is already in the document when its prompt is raised, so Answer keeps or
 * undoes it and calls Step again. Finish then joins the kept changes for undo.
 */
#include "engine/ops/AutoCorrectNow.h"

#include "core/DisplayText.h"
#include "core/Settings.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/AutoCorrectText.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoGrouping.h"

#include <algorithm>
#include <optional>

namespace vel {

namespace {

// Indexed by rule number, so the order must follow the acr constants. Only the replacement and
// quote texts hold %s and have to go through AcFill; the others are returned as they stand.
constexpr std::u16string_view kAcRuleTexts[AUTOCORRECT_RULE_COUNT] = {
    u"Replace\r\"%s\" with\r\"%s\"",
    u"Correct two initial capitals",
    u"Correct accidental use of CAPS LOCK key",
    u"Capitalize first letter of sentence",
    u"\"Straight\" quote\rReplace with %s quote",
    u"Spare space(s) or tab(s) - Remove",
    u"Add missing space(s)",
    u"Replace ordinary space\rwith nonbreaking space",
    u"Ordinal - Format abbreviation with superscript",
    u"Fraction - Format with super/sub script (\u00BD)",
    u"Format hyperlink",
    u"Replace manual bulleting or numbering with automatic",
    u"Replace \"ae\" with \"\u00E6\", \"oe\" with \"\u0153\"",
    u"Separate thousands with spaces",
    u"Accept unaccented UPPERCASE characters (EDITION)",
    u"",
    u"Replace hyphens with horizontal line",
};

// The first %s takes `a` and any later one takes `b`. Inserted text is not scanned again, so a
// typed value that itself contains "%s" comes out unchanged.
std::u16string AcFill(std::u16string_view pattern, std::u16string_view a, std::u16string_view b) {
    std::u16string out;
    int filled = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // At the last character substr yields just that one character, so a lone % at the end is
        // copied like any other.
        if (pattern.substr(i, 2) == u"%s") {
            out += filled++ == 0 ? a : b;
            // Steps over the 's'; the loop's own increment steps over the '%'.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The bounds are tested before the text is read, so a position past the end, or any position in an
// empty paragraph, is simply not punctuation.
bool AcPunctuationAt(const TParagraphChars& par, int32_t offset) {
    return offset >= 0 && offset < par.Length() &&
           IsPunctuation(par.Text[static_cast<size_t>(offset)]);
}

// The word before a position, as the tests of whether a rule can act read it.
struct TAcWordAt {
    // Doc, Par and Settings are references and Word holds offsets into Par's text, so an instance
    // is good only until that text changes. Both callers build a new one after a rule has acted.
    const TDoc& Doc;
    const TParagraphChars& Par;
    TWordSpan Word;
    int32_t Offset = 0;
    int32_t LanguageRules = 0; // of the paragraph's language
    TLanguageSettingsCache& Settings;
    // The language the operation reads at the position (that of the character before it),
    // found when a test first asks for it.
    std::optional<int32_t> Language = std::nullopt;
    int32_t LanguageBefore() {
        // At offset 0 there is no character before, so the language of the first character is read
        // instead.
        if (!Language) Language = Doc.GetLanguageAt(Par.Paragraph, std::max(0, Offset - 1));
        return *Language;
    }
};

// Whether the rule can act on the word before the position at all: the pass asks the
// operation only for those (a rule that cannot act would do nothing, at the cost of an
// operation each).
bool AcMayAct(int32_t rule, TAcWordAt& at) {
    const TParagraphChars& par = at.Par;
    const TWordSpan& w = at.Word;
    const int32_t offset = at.Offset;
    const std::u16string& t = par.Text;
    const std::u16string_view word = std::u16string_view(t).substr(static_cast<size_t>(w.Start),
                                                                   static_cast<size_t>(w.Length()));
    // 0 stands for no character before the position.
    const char16_t before =
        offset > 0 && offset - 1 < par.Length() ? t[static_cast<size_t>(offset - 1)] : 0;
    auto anyOf = [&](std::u16string_view text, auto test) {
        return std::any_of(text.begin(), text.end(), test);
    };
    // A letter from U+00C0 on counts as upper whatever its case, since only the 0x409 (US English)
    // test tells the cases apart here. That can let a word through needlessly, but does not hold
    // back an accented capital.
    auto upper = [](char16_t c) { return IsUpperLetter(c, 0x409) || (c >= 0xC0 && IsLetter(c)); };
    auto lower = [](char16_t c) { return IsLetter(c) && !IsUpperLetter(c, 0x409); };
    switch (rule) {
    case acrReplaceText: {
        const int32_t language = at.LanguageBefore();
        return MayReplaceTextBefore(t, offset, language, at.Settings.Of(language));
    }
    case acrTwoInitialCapitals:
        // "THe" passes, and so does "THE": this only screens, and the operation makes the final
        // decision. A two-letter word such as "TH" is left alone.
        return word.size() >= 3 && upper(word[0]) && upper(word[1]);
    case acrCapsLock:
        // "cAPS" passes through its lowercase start and a later capital; "Caps" does not.
        return word.size() >= 2 && lower(word[0]) && anyOf(word.substr(1), upper);
    case acrCapitalizeSentence:
        // Most words stand inside a sentence: the rule's last test, asked first.
        return !word.empty() && (lower(word[0]) || word[0] >= 0x80) &&
               at.Doc.IsSentenceStart({par.Paragraph, w.Start, 0, 0});
    case acrQuotes:
        // Besides a quote just typed before the position, an apostrophe or U+2018 directly before
        // the word counts, as in 'tis, where the mark is seen only once the word after it is
        // known.
        return before == u'"' || before == u'\'' ||
               (w.Start > 0 && (t[static_cast<size_t>(w.Start - 1)] == u'\'' ||
                                t[static_cast<size_t>(w.Start - 1)] == 0x2018));
    case acrRemoveSpaces:
        if (!IsSpaceLike(before) &&
            !(offset < par.Length() && IsSpaceLike(t[static_cast<size_t>(offset)])))
            return false;
        // Most spaces are single ones between words, which the rule keeps.
        return SpareSpaces(at.Doc, par, at.Settings.Of(at.LanguageBefore()), offset).Length() > 0;
    case acrAddSpaces:
        return IsPunctuation(before);
    case acrNonBreakingSpace: {
        // The space wants a sign beside it: an opening one before it or punctuation after it.
        if (before != u' ') return false;
        // With the space at offset - 1, the character before it is at offset - 2. In "a b" at
        // offset 2 both neighbours are alphanumeric and the rule is skipped; in "« b" the sign
        // before the space lets it run.
        const bool wordBefore = offset >= 2 && IsAlphaNumeric(t[static_cast<size_t>(offset - 2)]);
        // A space at the paragraph's end counts as having a word after it, so there only the
        // character before the space decides.
        const bool wordAfter =
            offset >= par.Length() - 1 || IsAlphaNumeric(t[static_cast<size_t>(offset)]);
        return !(wordBefore && wordAfter);
    }
    case acrOrdinals:
        return anyOf(word, IsDigit);
    case acrFractions:
        // Positions lie one past the character that ended the word, so for "1/2 " the position is
        // 4 and the digit looked for is at 2.
        return IsDigit(offset >= 2 ? t[static_cast<size_t>(offset - 2)] : 0);
    case acrHyperlinks: {
        // The whole token is examined rather than the word, because an address is broken into
        // several words by its dots and slashes.
        const TWordSpan token = TokenAround(t, std::max(0, offset - 1));
        const std::u16string_view text = std::u16string_view(t).substr(
            static_cast<size_t>(token.Start), static_cast<size_t>(token.Length()));
        return text.find_first_of(u".@:") != std::u16string_view::npos;
    }
    case acrAutomaticLists:
        return offset >= par.Length() - 1;
    case acrLanguageRule0:
    case acrLanguageRule0 + 1:
    case acrLanguageRule0 + 2:
        // A language has LanguageFlagCount rules of its own, at most the three cases here. With a
        // count of 1 only acrLanguageRule0 passes, since 1 < 1 fails for the next.
        return rule - acrLanguageRule0 < at.LanguageRules;
    case acrHorizontalLine:
        // Tried only at the end of the paragraph, where the whole line is known, and only when it
        // begins with a hyphen, en dash or em dash.
        return offset >= par.Length() - 1 && par.Length() >= 3 &&
               (t[0] == u'-' || t[0] == 0x2013 || t[0] == 0x2014);
    default:
        return false; // tables are made while typing only
    }
}

// The rules to run just after a word in a pass whose rules are `passRules`: the word rules
// pass them all, but at the first two offsets of a paragraph only the replacement pairs, and
// after a punctuation sign only those (and hyperlinks after an Internet address).
uint32_t AcRulesAfterWord(const TParagraphChars& par, int32_t offset, uint32_t passRules) {
    // Any mask other than acPassWordRules comes back unchanged, which is how the spacing masks
    // apply at each position.
    if (passRules != acPassWordRules) return passRules;
    if (offset <= 1) return 1u << acrReplaceText;
    // Looks at the character before the one just passed. In "end. Next", position 5 is after the
    // space and finds the full stop at 3, so only the pairs run there.
    if (AcPunctuationAt(par, offset - 2)) {
        const TWordSpan token = TokenAround(par.Text, offset - 2);
        const std::u16string text =
            par.Text.substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length()));
        const bool address =
            text.find(u"://") != text.npos || StartsWithIgnoringCase(text, u"www.");
        return (1u << acrReplaceText) | (address ? 1u << acrHyperlinks : 0);
    }
    return acPassWordRules;
}

// The position just after the next word (or punctuation sign) from `offset` on, at most the
// paragraph's last character.
int32_t AcNextWord(const TParagraphChars& par, int32_t offset) {
    // For the eight characters of "Hi, you" and a closing character, the positions are 3 (after
    // the comma), 4 (after the space) and 7. From the last position the result is that same
    // position, so a caller must stop there itself or loop forever.
    const int32_t last = std::max(0, par.Length() - 1);
    // In an empty paragraph `last` is 0 and the result is 0, too.
    int32_t o = std::clamp(offset, 0, last);
    if (AcPunctuationAt(par, o)) {
        ++o;
    } else {
        while (o < last && IsAlphaNumeric(par.Text[static_cast<size_t>(o)]))
            ++o;
        // Goes past the character that ended the word, so rules see the separator as the character
        // before the position.
        ++o;
    }
    return std::min(o, last);
}

} // namespace

std::u16string AutoCorrectRuleDescription(int32_t rule, const TAutoCorrectResult& result,
                                          uint8_t quoteStyle) {
    if (rule < 0 || rule >= AUTOCORRECT_RULE_COUNT) return {};
    if (rule == acrReplaceText) {
        // A pair with a superscript range is described by its formatting instead of by its key and
        // value.
        if (result.SuperscriptEnd > result.SuperscriptStart)
            return u"Superscript the abbreviated part";
        std::u16string value = result.Replacement;
        // Shows nonbreaking spaces as degree signs so that they can be seen in the prompt. `value`
        // is a copy; the result keeps its real characters.
        std::replace(value.begin(), value.end(), char16_t(0x00A0), char16_t(0x00B0));
        return AcFill(kAcRuleTexts[0], result.Typed, value);
    }
    if (rule == acrQuotes) {
        if (result.Report == u"'") return u"Replace straight '\rwith curly \u2019";
        // The mask with 3 keeps any style number inside the four entries; style 2, for example,
        // shows „…“. The quote text has a single %s, so the second argument goes unused.
        static constexpr std::u16string_view kStyles[] = {
            u"\u201C\u2026\u201D", u"\u00AB\u2026\u00BB", u"\u201E\u2026\u201C",
            u"\u00BB\u2026\u00AB"};
        return AcFill(kAcRuleTexts[rule], kStyles[quoteStyle & 3], u"");
    }
    return std::u16string(kAcRuleTexts[rule]);
}

TAutoCorrectPass::TAutoCorrectPass(TDoc& doc) : doc_(doc) {
    // Taken before any rule runs, because Finish joins the operations that come after this serial.
    serialBefore_ = doc.GetLastOperationSerial();
    if (doc.HasSelection()) {
        // Compares each range only with the one before it, so it relies on the items coming in
        // document order. Paragraphs 2 to 4 followed by a range starting in 5 merge, as 4 >= 5 -
        // 1, and no paragraph is then visited twice.
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange r = doc.Selection->GetItem(i);
            const TPar* first = doc.GetParagraph(r.Start.Par);
            const TPar* last = doc.GetParagraph(r.End.Par);
            if (!first || !last) continue;
            // A range that ends where the next begins is one with it.
            if (!ranges_.empty() && doc.IndexOfParagraph(*ranges_.back().Last) >= r.Start.Par - 1)
                ranges_.back().Last = last;
            else
                ranges_.push_back({first, last});
        }
    } else {
        TDocRange story;
        doc.GetCurrentStoryRange(story);
        // Keeps the caret inside the story, so that neither range below can start outside it.
        const int32_t caret = std::clamp(doc.Caret.Par, story.Start.Par, story.End.Par);
        // With a story of paragraphs 0 to 9 and the caret in 6, the ranges are 6 to 9 and then 0
        // to 5, ten paragraphs in all.
        ranges_.push_back({doc.GetParagraph(caret), doc.GetParagraph(story.End.Par)});
        if (caret > story.Start.Par)
            ranges_.push_back({doc.GetParagraph(story.Start.Par), doc.GetParagraph(caret - 1)});
    }
    // Must come before the count below, which dereferences both ends.
    std::erase_if(ranges_, [](const TRange& r) { return !r.First || !r.Last; });
    for (const TRange& r : ranges_)
        total_ += doc.IndexOfParagraph(*r.Last) - doc.IndexOfParagraph(*r.First) + 1;
    if (!ranges_.empty()) {
        // Progress that is already running belongs to someone else. progress_ records whether this
        // pass began it, and EndProgress ends it only in that case.
        if (!EditorHost().ProgressRunning()) {
            EditorHost().BeginProgress(total_,
                                       FillPlaceholders("Performing %s ...", {"AutoCorrect"}));
            progress_ = true;
        }
        paragraph_ = ranges_[0].First;
        doc.ClearSelection(0);
        doc.SetCaret(doc.IndexOfParagraph(*paragraph_), 0);
        StartParagraph();
    } else {
        // With nothing to visit, Step returns this status at once and the destructor has nothing
        // to cancel.
        status_ = TPassStatus::Finished;
    }
}

TAutoCorrectPass::~TAutoCorrectPass() {
    // Cancelling changes the document, so doc_ must still be alive here. When the document is
    // closing, call Abandon first: it sets Cancelled and this does nothing.
    if (status_ == TPassStatus::NeedsAnswer || status_ == TPassStatus::Running) Cancel();
}

// Returns false when the paragraph is null or no longer in the document. Callers may ignore that,
// as the next Step meets the same condition and finishes the pass.
bool TAutoCorrectPass::StartParagraph() {
    pass_ = 0;
    const int32_t index = paragraph_ ? doc_.IndexOfParagraph(*paragraph_) : -1;
    if (index < 0) return false;
    // Each pass starts after the first word.
    offset_ = 0;
    NextWord();
    ruleIndex_ = 0;
    rules_ = RulesAtPosition();
    return true;
}

uint32_t TAutoCorrectPass::RulesAtPosition() {
    // The spacing pass uses one mask everywhere, without the exceptions for paragraph starts and
    // punctuation.
    if (pass_ == 1) return acPassSpacingRules;
    if (offset_ <= 1) return 1u << acrReplaceText;
    return AcRulesAfterWord(Chars(doc_.IndexOfParagraph(*paragraph_)), offset_, acPassWordRules);
}

// The result refers to chars_ and is overwritten by the next read. The cache knows only the
// paragraph's index, so whatever changes the text must clear charsValid_ or later tests would read
// old characters.
const TAutoCorrectPass::TChars& TAutoCorrectPass::Chars(int32_t index) {
    if (!charsValid_ || chars_.Paragraph != index) {
        // Assigns only the base part; Language is not covered by it and is set separately.
        static_cast<TParagraphChars&>(chars_) = ReadParagraph(doc_, index);
        chars_.Language = doc_.GetLanguageAt(index, 0);
        charsValid_ = true;
    }
    return chars_;
}

void TAutoCorrectPass::NextWord() {
    offset_ = AcNextWord(Chars(doc_.IndexOfParagraph(*paragraph_)), offset_);
}

TPassStatus TAutoCorrectPass::Step() {
    // While a prompt waits, Step does nothing until Answer or Cancel moves the status on.
    if (status_ != TPassStatus::Running) return status_;
    // The document and the options may have changed between two steps.
    charsValid_ = false;
    settings_.Clear();
    while (status_ == TPassStatus::Running) {
        const int32_t index = paragraph_ ? doc_.IndexOfParagraph(*paragraph_) : -1;
        // The paragraph was removed by an edit, so there is no place left to go on from.
        if (index < 0) {
            Finish(TPassStatus::Finished);
            break;
        }
        if (!RunRules()) return status_;
        // The length is read after the rules ran, because they may have changed it.
        const TPar* p = doc_.GetParagraph(index);
        const int32_t last = p ? p->CharCount() - 1 : 0;
        if (offset_ < last) {
            NextWord();
            ruleIndex_ = 0;
            rules_ = RulesAtPosition();
            continue;
        }
        // Word rules are done for the whole paragraph; the same text is now walked again from its
        // start with the spacing rules.
        if (pass_ == 0) {
            pass_ = 1;
            offset_ = 0;
            NextWord();
            ruleIndex_ = 0;
            rules_ = RulesAtPosition();
            continue;
        }
        // The paragraph is done: on to the next one of the range, or the next range.
        ++done_;
        if (progress_) EditorHost().SetProgress(done_);
        // Compared by identity, so the range still ends in the right place when edits have shifted
        // the indexes.
        if (paragraph_ == ranges_[range_].Last) {
            if (++range_ >= ranges_.size()) {
                Finish(TPassStatus::Finished);
                break;
            }
            paragraph_ = ranges_[range_].First;
        } else {
            paragraph_ = doc_.GetParagraph(index + 1);
        }
        StartParagraph();
        return status_; // one paragraph a step
    }
    return status_;
}

bool TAutoCorrectPass::RunRules() {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    int32_t index = doc_.IndexOfParagraph(*paragraph_);
    const int32_t languageRules = settings_.Of(Chars(index).Language).LanguageFlagCount;
    // The word is found again only after a rule changed the paragraph.
    std::optional<TAcWordAt> word;
    // ruleIndex_ is a member so that the loop can stop for a prompt and resume with the following
    // rule at the same position.
    for (; ruleIndex_ < AUTOCORRECT_RULE_COUNT; ++ruleIndex_) {
        if (!(rules_ & (1u << ruleIndex_))) continue;
        // State 2 means the user rejected the rule for good, so it is not even tried.
        if (states_[static_cast<size_t>(ruleIndex_)] == 2) continue;
        if (!word) {
            const TParagraphChars& par = Chars(index);
            word.emplace(TAcWordAt{doc_, par, WordBefore(par.Text, offset_), offset_, languageRules,
                                   settings_});
        }
        if (!AcMayAct(ruleIndex_, *word)) continue;
        // Goes in as the position to correct and comes back with the place after the change, read
        // below into offset_.
        TDocPosition at{index, offset_, 0, 0};
        uint8_t rule = static_cast<uint8_t>(ruleIndex_);
        last_ = {};
        doc_.PushFlagOn(flKeepView);
        const TPerformResult result = doc_.Perform(otAutoCorrectRule, {&at, &rule, &last_});
        doc_.PopFlag();
        if (result != TPerformResult::Done) continue;
        charsValid_ = false;
        word.reset();
        // Kept for Undo, since the offset from the operation fits only the changed text.
        offsetBefore_ = offset_;
        offset_ = at.Offset;
        // Decide without asking where an answer already holds.
        const uint8_t state = states_[static_cast<size_t>(ruleIndex_)];
        // 0 asks the user, 1 keeps the change, 2 undoes it. Replacement pairs are decided one by
        // one through the lookup, the other rules as a whole through states_.
        uint8_t decided = 0;
        if (ruleIndex_ == acrReplaceText && lookup)
            decided = lookup->PairDecision(doc_.GetLanguageAt(index, 0), last_.Key);
        if (ruleIndex_ != acrReplaceText) decided = state;
        // After acaAutoCorrectAll no entry of states_ is 0, so what is still undecided here is a
        // replacement pair without an answer, and it is kept.
        if (acceptEverything_ && decided == 0) decided = ruleIndex_ == acrReplaceText ? 1 : 2;
        if (decided == 1) {
            Keep();
            index = doc_.IndexOfParagraph(*paragraph_);
            continue;
        }
        if (decided == 2) {
            Undo();
            index = doc_.IndexOfParagraph(*paragraph_);
            continue;
        }
        // ruleIndex_ and last_ stay as they are until the answer comes: Answer files the decision
        // under them and Undo reads them to find its place.
        prompt_.Rule = ruleIndex_;
        const TAutocorrectLanguageSettings settings =
            lookup ? lookup->LanguageSettings(doc_.GetLanguageAt(index, 0))
                   : TAutocorrectLanguageSettings{};
        prompt_.Description = AutoCorrectRuleDescription(ruleIndex_, last_, settings.QuoteStyle);
        prompt_.Text = last_.Report;
        prompt_.Changed = {{index, last_.ChangeStart, 0, 0}, {index, last_.ChangeEnd, 0, 0}};
        status_ = TPassStatus::NeedsAnswer;
        return false;
    }
    return true;
}

// The text already holds the change, so keeping it only counts it, whether the user or an earlier
// answer decided.
void TAutoCorrectPass::Keep() {
    ++accepted_;
    doc_.ClearSelection(0);
}

// Reverts the latest operation, so nothing else may be performed between the change and this call.
// It also needs ruleIndex_, last_ and offsetBefore_ to still describe that change.
void TAutoCorrectPass::Undo() {
    charsValid_ = false;
    doc_.PushFlagOn(flKeepView);
    doc_.Undo(true);
    doc_.PopFlag();
    // Keeps a rejected change from being brought back by redo.
    doc_.ClearRedoHistory();
    doc_.ClearSelection(0);
    // The text is as it was before the change: so is the place in it (after the spaces that
    // came back, for removed spaces), or a change that moved it would be met again.
    offset_ = ruleIndex_ == acrRemoveSpaces ? last_.RemovedEnd : offsetBefore_;
}

TPassStatus TAutoCorrectPass::Answer(TAutoCorrectAnswer answer) {
    if (status_ != TPassStatus::NeedsAnswer) return status_;
    if (answer == acaCancel) {
        Cancel();
        return status_;
    }
    // Needed before the Step at the end, which returns at once in any other status.
    status_ = TPassStatus::Running;
    TAutocorrectLookup* lookup = AutocorrectLookup();
    // Read at the paragraph's start, as RunRules does when it looks up a pair's decision; another
    // position could file the answer under a different language.
    const int32_t language = doc_.GetLanguageAt(std::max(0, doc_.IndexOfParagraph(*paragraph_)), 0);
    const bool pair = ruleIndex_ == acrReplaceText;
    switch (answer) {
    // For a pair only that key is accepted, and other pairs still prompt. For any other rule the
    // state covers all its later changes.
    case acaAcceptAll:
        if (pair && lookup)
            lookup->SetPairDecision(language, last_.Key, 1);
        else
            states_[static_cast<size_t>(ruleIndex_)] = 1;
        Keep();
        break;
    case acaAutoCorrectAll:
        // Rules already rejected for good keep state 2 and stay off.
        for (uint8_t& state : states_)
            if (state == 0) state = 1;
        acceptEverything_ = true;
        Keep();
        break;
    case acaReject:
        Undo();
        break;
    case acaRejectAll:
        Undo();
        if (pair && lookup)
            lookup->SetPairDecision(language, last_.Key, 2);
        else
            states_[static_cast<size_t>(ruleIndex_)] = 2;
        break;
    case acaAccept:
    default:
        Keep();
        break;
    }
    // Moves past the answered rule; otherwise it would be tried again at this position, and a
    // rejected change would be offered once more.
    ++ruleIndex_;
    return Step();
}

void TAutoCorrectPass::Cancel() {
    // Undo has to precede Finish: once the operations are joined, undoing would take back the
    // accepted changes as well.
    if (status_ == TPassStatus::NeedsAnswer) Undo();
    Finish(TPassStatus::Cancelled);
}

void TAutoCorrectPass::EndProgress() {
    if (progress_) EditorHost().EndProgress();
    progress_ = false;
}

// Leaves a change that still waits for its answer in the text, and joins nothing for undo.
void TAutoCorrectPass::Abandon() {
    status_ = TPassStatus::Cancelled;
    EndProgress();
    if (TAutocorrectLookup* lookup = AutocorrectLookup()) lookup->EndPass();
}

void TAutoCorrectPass::Finish(TPassStatus status) {
    status_ = status;
    EndProgress();
    // The accepted changes undo together.
    JoinOperationsSince(doc_, serialBefore_, TJoinedName::First);
    // Answers given for whole rules end with the pass, like those for pairs.
    states_.fill(0);
    if (TAutocorrectLookup* lookup = AutocorrectLookup()) lookup->EndPass();
}

// Corrects a span inside one paragraph without asking: each change that succeeds stays. `rules`
// limits both passes, and a pass with no rule in common is skipped.
bool TDoc::AutoCorrectRange(const TSpan& span, uint32_t rules) {
    // Cleared first, so that an early return also reports no change.
    SetFlag(flAutoCorrectChanged, false);
    const int32_t index = span.Position.Par;
    const TPar* paragraph = GetParagraph(index);
    if (!paragraph || span.Length <= 0) return false;
    TLanguageSettingsCache settings;
    const int32_t languageRules =
        settings.Of(GetLanguageAt(index, span.Position.Offset)).LanguageFlagCount;
    bool acted = false;
    // Both flags are popped together at the end. The break below leaves only the inner loop, so
    // that point is reached.
    PushFlagOn(flKeepView);
    PushFlagOn(flKeepTypingLanguage);
    // Moves with the text: with an end of 15, replacing "(c)" by "©" shortens the paragraph by 2
    // and the end becomes 13. The second pass starts with the adjusted value.
    int32_t end = span.Position.Offset + span.Length;
    for (const uint32_t passRules : {acPassWordRules, acPassRangeSpacingRules}) {
        if (!(passRules & rules)) continue;
        int32_t offset = AcNextWord(ReadParagraph(*this, index), span.Position.Offset);
        while (offset < end) {
            const uint32_t set =
                AcRulesAfterWord(ReadParagraph(*this, index), offset, passRules) & rules;
            for (int32_t rule = 0; rule < AUTOCORRECT_RULE_COUNT; ++rule) {
                if (!(set & (1u << rule))) continue;
                // Read anew for each rule, because the one before may have changed the text and
                // moved `offset`.
                const TParagraphChars par = ReadParagraph(*this, index);
                TAcWordAt word{*this,  par,           WordBefore(par.Text, offset),
                               offset, languageRules, settings};
                if (!AcMayAct(rule, word)) continue;
                const int32_t length = paragraph->CharCount();
                TDocPosition at{index, offset, 0, 0};
                auto number = static_cast<uint8_t>(rule);
                TAutoCorrectResult result;
                if (Perform(otAutoCorrectRule, {&at, &number, &result}) != TPerformResult::Done)
                    continue;
                // The correction undoes with what was inserted.
                JoinToPrevious(*this, GetLastOperationSerial());
                acted = true;
                end += paragraph->CharCount() - length;
                offset = at.Offset;
            }
            // AcNextWord does not get beyond the last character, so without this a span reaching
            // the paragraph's end would loop forever.
            if (offset >= paragraph->CharCount() - 1) break;
            offset = AcNextWord(ReadParagraph(*this, index), offset);
        }
    }
    PopFlags(2);
    SetFlag(flAutoCorrectChanged, acted);
    return acted;
}

std::string TAutoCorrectPass::CompletionMessage() const {
    return "AutoCorrect complete.\r" + std::to_string(accepted_) + " change(s) made.";
}

} // namespace vel
