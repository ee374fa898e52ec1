// The AutoCorrect engine: the text rules (replacement pairs, capitals, Caps Lock, quotes and
// spaces) and the op 26 and op 27 commands. The formatting rules live in
// AutoCorrectFormatting.cpp.

#include "engine/ops/AutoCorrect.h"
#include "engine/ops/AutoCorrectText.h"

#include "core/Settings.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/OpParams.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/SpellingLookup.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/Operation.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

// Corrects the text just before a position in a paragraph, one rule after another.
// AutoCorrectTyped walks the rule numbers upwards over one shared context, and the text rules here
// read the paragraph again on entry, because an earlier rule may have changed it. A rule that
// changes something records it through Acted, where the last one to act wins. One command runs the
// rules that suit a typed character and then settles the caret and the typing format; the other
// runs a single rule and selects its change. MayReplaceTextBefore walks the same key candidates as
// the replacement rule.
constexpr uint32_t kAcTreatUrlsAsWords = 0x100; // bit of the edit flags

// Zero or a negative language falls back to 0x409, US English, so the locale functions are given a
// real language id.
uint32_t AcLangId(int32_t language) {
    return static_cast<uint32_t>(language > 0 ? language : 0x409);
}

bool AcIsApostrophe(char16_t c) {
    return c == u'\'' || c == u'`' || c == 0x2018 || c == 0x2019;
}

// ---- rule 0: replacement pairs ----

bool AcHasCapitalisedWord(std::u16string_view text, int32_t language) {
    // A word starts after a space, an apostrophe or a hyphen, so "saint-Louis" counts through its
    // L, while "eBay" does not: its B stands inside a word.
    bool atStart = true;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\'' || c == u'-' || c == 0x2019) {
            atStart = true;
            continue;
        }
        if (atStart && IsUpperLetter(c, language)) return true;
        atStart = false;
    }
    return false;
}

// Signs and digits are passed over, but at least one letter is needed: "A-1" is all capitals, "12"
// is not.
bool AcIsAllCapitals(std::u16string_view text, int32_t language) {
    bool any = false;
    for (char16_t c : text) {
        if (!IsLetter(c)) continue;
        if (!IsUpperLetter(c, language)) return false;
        any = true;
    }
    return any;
}

// The arguments are not interchangeable when unaccentedCapitals is set: a is the stored key and b
// the typed text, and just b may lack an accent. Key "édition" matches "EDITION", because the
// typed E is a capital and the base letter of É, but not "edition".
bool AcEqualIgnoringCase(std::u16string_view a, std::u16string_view b, int32_t language,
                         bool unaccentedCapitals) {
    if (a.size() != b.size()) return false;
    const std::u16string ua = LocaleUpperCase(AcLangId(language), a);
    const std::u16string ub = LocaleUpperCase(AcLangId(language), b);
    // Upper-casing can change a text's length, and the loop compares the two by index.
    if (ua.size() != ub.size()) return false;
    for (size_t i = 0; i < ua.size(); ++i) {
        if (ua[i] == ub[i]) continue;
        // French "EDITION": a capital typed without its accent matches the key's letter.
        if (unaccentedCapitals && IsUpperLetter(b[i], language) && BaseLetter(ua[i]) == ub[i])
            continue;
        return false;
    }
    return true;
}

// Whether the key (as stored) applies to the typed text, and exactly.
bool AcKeyMatches(const TAutocorrectPair& pair, std::u16string_view typed, int32_t language,
                  bool unaccentedCapitals, bool& exact) {
    exact = pair.Key == typed;
    if (exact) return true;
    if (!AcEqualIgnoringCase(pair.Key, typed, language, unaccentedCapitals)) return false;
    // A pair that only changes case applies to the key as typed alone.
    if (AcEqualIgnoringCase(pair.Key, StripMarkers(pair.Value), language, false)) return false;
    // A key stored in lower case matches whatever the typed case. One with a capital at a word's
    // start needs the typed text to have such a capital or to be all capitals: "Paris" matches
    // "PARIS" but not "paris". A key like "iPod", with its capital inside the word, matches
    // exactly or not at all.
    if (LocaleLowerCase(AcLangId(language), pair.Key) == pair.Key) return true;
    return AcHasCapitalisedWord(pair.Key, language) &&
           (AcHasCapitalisedWord(typed, language) || AcIsAllCapitals(typed, language));
}

// The best match so far while the candidates are walked; Pair, Exact and End mean something once
// Found is set.
struct TAcPairChoice {
    TAutocorrectPair Pair;
    bool Exact = false;
    int32_t End = 0; // in the window: where the matched text ends
    bool Found = false;
};

// The characters before a position in which the replacement rule looks for keys.
constexpr size_t kAcWindow = 64;

// Calls f(candidate) for each text the replacement rule looks up before the end of the window,
// in its order: the candidates grow leftwards over whole words and single signs, up to one
// character more than the longest key, with their apostrophes made straight; f returns false
// to stop. `straight` keeps the straightened text when there are apostrophes to change.
template <typename F>
void AcForEachKeyCandidate(std::u16string_view window, uint32_t longestKey,
                           std::u16string& straight, F&& f) {
    const int32_t n = static_cast<int32_t>(window.size());
    // A candidate starts at a sign or at the start of a word, or of a number inside one.
    auto start = [&](int32_t i) {
        // The kind of the last character decides how far back to go. In "abc12" the walk from the
        // 2 stops at the 1, and the next candidate then starts at the a; in "12abc" the walk from
        // the c runs through the digits to the start.
        if (IsAlphaNumeric(window[static_cast<size_t>(i)])) {
            const bool digits = IsDigit(window[static_cast<size_t>(i)]);
            while (i > 0 && (digits ? IsDigit(window[static_cast<size_t>(i - 1)])
                                    : IsAlphaNumeric(window[static_cast<size_t>(i - 1)])))
                --i;
        }
        return i;
    };
    // The candidates' starts, the shortest candidate's first: no more than the window has
    // characters.
    std::array<int32_t, kAcWindow> starts{};
    size_t count = 0;
    // The length test comes before start() moves i to the beginning of the word, so the last
    // candidate can be longer than longestKey + 1. The one extra character leaves room for the
    // sign typed after a key. Each pass moves i at least one to the left, so a window of up to
    // kAcWindow characters cannot overrun the array.
    for (int32_t i = n - 1; i >= 0 && n - i <= static_cast<int32_t>(longestKey) + 1; --i)
        starts[count++] = i = start(i);
    if (count == 0) return;
    const int32_t first = starts[count - 1];
    // The text begins at the longest candidate's start, so one straightening serves all the
    // candidates, which are tails of it.
    std::u16string_view text = window.substr(static_cast<size_t>(first));
    if (std::any_of(text.begin(), text.end(),
                    [](char16_t ch) { return ch != u'\'' && AcIsApostrophe(ch); })) {
        // Apostrophes are changed one for one, so offsets and lengths still fit the paragraph. The
        // candidates are views into this string, which is why the caller owns it and must keep it
        // alive while it uses them.
        straight.assign(text);
        for (char16_t& ch : straight)
            if (AcIsApostrophe(ch)) ch = u'\'';
        text = straight;
    }
    for (size_t k = 0; k < count; ++k)
        if (!f(text.substr(static_cast<size_t>(starts[k] - first)))) return;
}

// The texts looked up for a candidate: itself, and without its last character when the
// window ends in a sign (the sign just typed after a key).
template <typename F>
void AcForEachTypedForm(std::u16string_view candidate, bool endsInOther, F&& f) {
    // After "teh," the candidate "teh," is looked up whole and then as "teh". The single "," is
    // looked up once, since nothing is left of it without its last character.
    for (int pass = 0; pass < (endsInOther ? 2 : 1); ++pass) {
        const bool withoutLast = pass == 1;
        std::u16string_view typed = candidate;
        if (withoutLast) typed.remove_suffix(1);
        if (!typed.empty()) f(typed, withoutLast);
    }
}

// The text before `end` that the replacement rule reads.
std::u16string_view AcReplacementWindow(std::u16string_view text, int32_t end) {
    // A position less than 64 characters into the text gives a shorter window that starts at 0.
    // The end must already lie within the text; both callers clamp it.
    const int32_t begin = std::max(0, end - static_cast<int32_t>(kAcWindow));
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// Collects the best pair over all the candidates first and edits the paragraph once at the end, so
// the offsets worked out from the window stay valid until then.
void RuleReplaceText(TAutoCorrectContext& c) {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (!lookup) return;
    const TAutocorrectLanguageSettings& settings = c.Settings;
    if (settings.LongestKey == 0) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const int32_t end = std::clamp(c.Position.Offset, 0, par.Length());
    const int32_t begin = std::max(0, end - static_cast<int32_t>(kAcWindow));
    const std::u16string_view window = AcReplacementWindow(par.Text, end);
    if (window.empty() || par.IsSymbolFontAt(c.Doc, end - 1)) return;
    const int32_t n = static_cast<int32_t>(window.size());
    const bool endsInOther = !IsAlphaNumeric(window.back());
    // The low ten bits of a Windows language id are the primary language, and 12 is French, so the
    // regional variants count as well.
    const bool french = (c.Language & 0x3FF) == 12;
    const bool unaccented =
        french && settings.LanguageFlagCount > 2 && (settings.LanguageFlags & 4);
    const int32_t fraction = FractionLengthBefore(window);

    TAcPairChoice best;
    // The longest key wins, an exact one among keys as long.
    auto consider = [&](const TAutocorrectPair& pair, std::u16string_view typed, bool withoutLast) {
        bool exact = false;
        if (!AcKeyMatches(pair, typed, c.Language, unaccented, exact)) return;
        if (lookup->IsOtherException(c.Language, pair.Key)) return;
        // With the last sign left off, just keys that end in a letter or digit count. A key such
        // as ":)" has to end at the position itself, not one sign before it.
        if (withoutLast && !IsAlphaNumeric(pair.Key.back())) return;
        // When a fraction length is found, a key of another length is passed over: with a length
        // of 4, a key of 3 characters that matches the tail of the fraction cannot win.
        if (fraction > 0 && static_cast<int32_t>(pair.Key.size()) != fraction) return;
        // Candidates come shortest first, so a longer key replaces the choice as the walk goes
        // left. Among keys of one length the first stays, unless it was inexact and a later one is
        // exact.
        const bool longer = !best.Found || pair.Key.size() > best.Pair.Key.size();
        const bool better =
            best.Found && pair.Key.size() == best.Pair.Key.size() && exact && !best.Exact;
        if (longer || better) {
            best.Pair = pair;
            best.Exact = exact;
            // The sign typed after the key stays in the text: for the window "teh," n is 4 and the
            // match ends at 3.
            best.End = n - (withoutLast ? 1 : 0);
            best.Found = true;
        }
    };
    std::u16string straight;
    AcForEachKeyCandidate(
        window, settings.LongestKey, straight, [&](std::u16string_view candidate) {
            // A candidate that ends an exception is passed over (asked only of one with pairs).
            int8_t exception = -1;
            AcForEachTypedForm(
                candidate, endsInOther, [&](std::u16string_view typed, bool withoutLast) {
                    if (exception == 1) return;
                    const std::vector<TAutocorrectPair> pairs =
                        lookup->PairsForKey(c.Language, typed);
                    if (pairs.empty()) return;
                    // The question is about the whole candidate, not the typed form, so one answer
                    // serves both forms and is asked for at most once.
                    if (exception < 0)
                        exception = lookup->EndsOtherException(c.Language, candidate);
                    if (exception == 1) return;
                    for (const TAutocorrectPair& pair : pairs)
                        consider(pair, typed, withoutLast);
                });
            return true;
        });
    if (!best.Found) return;
    // A decision of 2 ends the rule; it does not fall back to a shorter key that also matched.
    if (lookup->PairDecision(c.Language, best.Pair.Key) == 2) return;

    // AcKeyMatches accepts only texts of the key's length, so the key's size also measures the
    // typed text. With begin at 100, an End of 12 and a key of 3 characters, the range is 109 to
    // 112.
    const int32_t replacedEnd = begin + best.End;
    const int32_t replacedStart = replacedEnd - static_cast<int32_t>(best.Pair.Key.size());
    // Taken from the paragraph and not from the candidate, whose apostrophes may have been
    // straightened.
    const std::u16string typed =
        par.Text.substr(static_cast<size_t>(replacedStart), best.Pair.Key.size());
    int32_t superscriptAt = -1;
    std::u16string replacement = ExpandValue(best.Pair.Value, superscriptAt);
    // An exact match keeps the value's own case. Otherwise the typed case carries over: with the
    // key "teh" and the value "the", "TEH" gives "THE" and "Teh" gives "The".
    if (!(best.Exact && superscriptAt < 0)) {
        if (!best.Exact && AcIsAllCapitals(typed, c.Language))
            replacement = LocaleUpperCase(AcLangId(c.Language), replacement);
        else if (!best.Exact && !typed.empty() && IsUpperLetter(typed[0], c.Language))
            replacement[0] = LocaleUpperCase(AcLangId(c.Language), replacement.substr(0, 1))[0];
    }
    // Done after the case change and before the comparison with the typed text, so that a
    // replacement differing just in its apostrophe is still applied.
    if (settings.QuotesOn)
        std::replace(replacement.begin(), replacement.end(), u'\'', char16_t(0x2019));

    // The pair is reported before the test below, so the result can name a pair although the rule
    // leaves the text as it is and does not call Acted.
    c.Result.PairIndex = best.Pair.Index;
    c.Result.Key = best.Pair.Key;
    c.Result.Value = best.Pair.Value;
    c.Result.Replacement = replacement;
    c.Result.Typed = typed;
    c.Result.ReplacedStart = replacedStart;
    c.Result.Report = typed;
    if (replacement == typed && superscriptAt < 0) return;
    ReplaceText(c, replacedStart, replacedEnd, replacement);
    c.Result.ReplacedEnd = replacedStart + static_cast<int32_t>(replacement.size());
    if (superscriptAt >= 0) {
        // The superscript runs from its mark to the end of the replacement, less trailing spaces:
        // for "1st " with the mark at 1 it covers offsets 1 to 3, the "st".
        int32_t superEnd = c.Result.ReplacedEnd;
        while (superEnd > replacedStart + superscriptAt &&
               (replacement[static_cast<size_t>(superEnd - replacedStart - 1)] == u' ' ||
                replacement[static_cast<size_t>(superEnd - replacedStart - 1)] == 0x00A0))
            --superEnd;
        c.Result.SuperscriptStart = replacedStart + superscriptAt;
        c.Result.SuperscriptEnd = superEnd;
        SetVerticalPosition(c, replacedStart + superscriptAt, superEnd, 1);
    }
    Acted(c, acrReplaceText, replacedStart, c.Result.ReplacedEnd);
}

// ---- rules 1 to 3: capitals ----

bool AcSpellcheckerAccepts(int32_t language, std::u16string_view word) {
    // With no checker for the language the answer is false, so the capitals rules go ahead and
    // correct a word that nothing vouches for.
    const TSpellingLookup* spelling = SpellingLookup();
    if (!spelling || !spelling->HasChecker(language)) return false;
    return spelling->CheckWord(language, WideToAnsi(LanguageCodePage(language), word));
}

bool AcInField(const TAutoCorrectContext& c, int32_t offset) {
    return c.Doc.FindFieldAt({c.Position.Par, offset, 0, 0}, nullptr, nullptr, 255, fkField) !=
           nullptr;
}

// Turns "HEllo" into "Hello". The tests on the word's shape come first, then the exceptions and
// the spell checker, and the text is touched only when none of them objects.
void RuleTwoInitialCapitals(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 3 || par.IsSymbolFontAt(c.Doc, w.Start) || AcInField(c, w.Start)) return;
    const std::u16string word =
        par.Text.substr(static_cast<size_t>(w.Start), static_cast<size_t>(w.Length()));
    if (!IsUpperLetter(word[0], c.Language) || !IsUpperLetter(word[1], c.Language)) return;
    // A third capital or a digit shows that the capitals are meant, as in "USA" or "MP3".
    for (size_t k = 2; k < word.size(); ++k)
        if (IsUpperLetter(word[k], c.Language) || IsDigit(word[k])) return;
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (lookup && (lookup->OrdinalSuffix(c.Language, word).second > 0 ||
                   lookup->IsOtherException(c.Language, word)))
        return;
    if (AcSpellcheckerAccepts(c.Language, word)) return;
    c.Result.Report = word;
    // Just the second letter is inverted; the first keeps its capital and the rest is already free
    // of capitals.
    ConvertCase(c, w.Start + 1, w.Start + 2, ckInvertCase);
    Acted(c, acrTwoInitialCapitals, w.Start, w.End);
}

// Turns "hELLO" into "Hello" by inverting the whole word. While typing it needs Caps Lock to be
// on; a request without acfTyping goes by the shape of the word alone.
void RuleCapsLock(TAutoCorrectContext& c) {
    if ((c.Request.Flags & acfTyping) && !c.Request.CapsLockOn) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 2 || par.IsSymbolFontAt(c.Doc, w.Start) || AcInField(c, w.Start)) return;
    std::u16string word =
        par.Text.substr(static_cast<size_t>(w.Start), static_cast<size_t>(w.Length()));
    // "dON'T" is judged as "dONT", or the apostrophe would fail the letter test below. The
    // exception list, the spell checker and the report get this shortened word too, while the
    // conversion covers the full span.
    std::erase_if(word, AcIsApostrophe);
    // The first letter must be a small one that has a capital; a letter of a script without case
    // changes nothing when upper-cased and ends the rule here.
    if (word.size() < 2 || !IsLetter(word[0]) || IsUpperLetter(word[0], c.Language) ||
        LocaleUpperCase(AcLangId(c.Language), word.substr(0, 1))[0] == word[0])
        return;
    for (size_t k = 1; k < word.size(); ++k)
        if (!IsLetter(word[k]) || !IsUpperLetter(word[k], c.Language)) return;
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (lookup && lookup->IsOtherException(c.Language, word)) return;
    if (AcSpellcheckerAccepts(c.Language, word)) return;
    c.Result.Report = word;
    ConvertCase(c, w.Start, w.End, ckInvertCase);
    // Set just for typing, where the key itself caused the mistake; no key state is changed here.
    if (c.Request.Flags & acfTyping) c.Result.ClearCapsLock = true;
    Acted(c, acrCapsLock, w.Start, w.End);
}

bool AcLooksLikeAddress(std::u16string_view word) {
    return word.find(u"://") != std::u16string_view::npos || word.find(u'@') != word.npos ||
           StartsWithIgnoringCase(word, u"www.");
}

// Capitalises one letter, and just when the whole word is in small letters. The sentence test
// comes last, after the tests that rule out addresses, exceptions and typed enumerators.
void RuleCapitalizeSentence(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan w = WordBefore(par.Text, c.Position.Offset);
    if (w.Length() < 1 || par.IsSymbolFontAt(c.Doc, w.Start) || AcInField(c, w.Start)) return;
    const std::u16string word =
        par.Text.substr(static_cast<size_t>(w.Start), static_cast<size_t>(w.Length()));
    if (!IsLetter(word[0])) return;
    // A capital anywhere keeps the word as typed, so "iPod" may start a sentence.
    if (LocaleLowerCase(AcLangId(c.Language), word) != word) return;
    // A first letter without a capital form would count as a change that alters nothing.
    if (LocaleUpperCase(AcLangId(c.Language), word.substr(0, 1))[0] == word[0]) return;
    // The address around the word, when the word is a part of one.
    const TWordSpan token = TokenAround(par.Text, w.Start);
    if (AcLooksLikeAddress(
            par.Text.substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length()))))
        return;
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (lookup && lookup->IsOtherException(c.Language, word)) return;
    if (IsTypedEnumerator(par.Text, w)) return;
    if (!c.Doc.IsSentenceStart({c.Position.Par, w.Start, 0, 0})) return;
    c.Result.Report = word;
    ConvertCase(c, w.Start, w.Start + 1, ckUpperCase);
    Acted(c, acrCapitalizeSentence, w.Start, w.End);
}

// ---- rule 4: quotes ----

struct TAcQuotePair {
    char16_t Open, Close;
};

// The same mark can open in one style and close in another: 0x201C closes in style 2 and opens in
// the default. Code that asks whether a mark opens therefore has to go through the style.
TAcQuotePair AcDoubleQuotes(uint8_t style) {
    switch (style) {
    case 1:
        return {0x00AB, 0x00BB};
    case 2:
        return {0x201E, 0x201C};
    case 3:
        return {0x00BB, 0x00AB};
    default:
        return {0x201C, 0x201D};
    }
}

bool AcIsQuoteLike(char16_t c) {
    return c == u'"' || c == u'\'' || c == u'`' || c == 0x201E || c == 0x2018 || c == 0x2019 ||
           c == 0x201C || c == 0x201D || c == 0x00AB || c == 0x00BB;
}

// Whether a straight quote at the offset closes (the character before it decides, then the
// quotes before it).
bool AcQuoteCloses(const TAutoCorrectContext& c, const TParagraphChars& par, int32_t at) {
    const std::u16string& t = par.Text;
    const char16_t quote = t[static_cast<size_t>(at)];
    // Nothing stands before the quote, so it opens; this also guards the read of the character
    // before it.
    if (at == 0) return false;
    const char16_t before = t[static_cast<size_t>(at - 1)];
    // In French a quote right after an elision's apostrophe opens, as in l'"ami"; without this the
    // later tests could take it for a closing one.
    if ((c.Language & 0x3FF) == 12 && (before == u'\'' || before == 0x2018 || before == 0x2019))
        return false;
    if (before == quote) return true;
    uint8_t context[5] = {};
    c.Doc.GetSpacingContext(c.Position.Par, at, context);
    if (context[0] == 2 || context[0] == 3) return true;
    if (quote == u'\'') {
        // The nearest curly single quote to the left decides: after an open 0x2018 this one
        // closes, after a 0x2019 or with neither it opens.
        for (int32_t k = at - 1; k >= 0; --k) {
            if (t[static_cast<size_t>(k)] == 0x2019) break;
            if (t[static_cast<size_t>(k)] == 0x2018) return true;
        }
        return false;
    }
    if (IsSpaceLike(before) || before == u'(' || before == u'[' || before == u'{') return false;
    const TAcQuotePair pair = AcDoubleQuotes(c.Settings.QuoteStyle);
    // Only the style's own marks decide and other quotes are stepped over. If the nearest is an
    // opening mark, a quotation is still open and this quote closes it; after a closing mark, or
    // with none, it opens.
    for (int32_t k = at - 1; k >= 0; --k) {
        const char16_t q = t[static_cast<size_t>(k)];
        if (!AcIsQuoteLike(q)) continue;
        if (q == pair.Open && q != 0x2018) return true;
        if (q == pair.Close) return false;
    }
    return false;
}

// Does two separate jobs: first it mends the mark in front of the word before the position, then
// it curls a straight quote typed just before the position. One call can do both, and the result
// then describes the second.
void RuleQuotes(TAutoCorrectContext& c) {
    if (!c.Settings.QuotesOn) return;
    TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const std::u16string& t = par.Text;
    // An apostrophe before a number ('99) or, in English, "em" closes.
    const TWordSpan w = WordBefore(t, c.Position.Offset);
    if (w.Length() > 0 && w.Start > 0) {
        const char16_t mark = t[static_cast<size_t>(w.Start - 1)];
        const char16_t after = w.End < par.Length() ? t[static_cast<size_t>(w.End)] : 0;
        const std::u16string word =
            t.substr(static_cast<size_t>(w.Start), static_cast<size_t>(w.Length()));
        const bool number = std::all_of(word.begin(), word.end(), IsDigit);
        const bool em = (c.Language & 0x3FF) == 9 && word == u"em";
        // 0x2018 is accepted as well as the straight mark, because the quote may have been curled
        // into an opening one when it was typed, before the number followed. A quote right after
        // the word means that the word is quoted, as in '99', and it is left alone.
        if ((mark == u'\'' || mark == 0x2018) && after != u'\'' && after != 0x2019 &&
            (number || em) && !par.IsSymbolFontAt(c.Doc, w.Start - 1)) {
            ReplaceText(c, w.Start - 1, w.Start, std::u16string(1, char16_t(0x2019)));
            c.Result.Report = word;
            Acted(c, acrQuotes, w.Start - 1, w.Start);
            // The text has changed; t refers to par.Text and so sees the new text too. One
            // character replaced one, so the position still holds.
            par = ReadParagraph(c.Doc, c.Position.Par);
        }
    }
    const int32_t at = c.Position.Offset - 1;
    if (at < 0 || at >= par.Length()) return;
    const char16_t quote = par.Text[static_cast<size_t>(at)];
    if ((quote != u'"' && quote != u'\'') || par.IsSymbolFontAt(c.Doc, at)) return;
    const bool closes = AcQuoteCloses(c, par, at);
    const TAcQuotePair pair =
        quote == u'"' ? AcDoubleQuotes(c.Settings.QuoteStyle) : TAcQuotePair{0x2018, 0x2019};
    const char16_t curly = closes ? pair.Close : pair.Open;
    std::u16string text(1, curly);
    int32_t quoteAt = at;
    bool spaceBefore = false;
    if (c.Request.Switches & acsSmartSpaces) {
        // The tables are read at the quote's counterpart in the German styles.
        char16_t key = curly;
        if (c.Settings.QuoteStyle == 3 && (curly == 0x00AB || curly == 0x00BB))
            key = curly == 0x00AB ? 0x00BB : 0x00AB;
        if (c.Settings.QuoteStyle == 2 && closes && curly == 0x201C) key = 0x201D;
        const int32_t index = SeparatorIndex(key);
        const char16_t space = c.Settings.NonBreakingSpaces ? char16_t(0x00A0) : u' ';
        // An opening quote gets its space after it and a closing one before it, unless the
        // language's tables say none. A closing quote that already follows a space gets no second
        // one. An index below 0 means that the tables have no entry, and the quote goes in alone.
        if (index >= 0 && !closes && !c.Settings.NoSpaceAfter[static_cast<size_t>(index)]) {
            text += space;
        } else if (index >= 0 && closes && !c.Settings.NoSpaceBefore[static_cast<size_t>(index)] &&
                   at > 0 && !IsSpaceLike(par.Text[static_cast<size_t>(at - 1)])) {
            text.insert(text.begin(), space);
            spaceBefore = true;
        }
    }
    c.Result.Report = std::u16string(1, quote);
    ReplaceText(c, at, at + 1, text);
    if (spaceBefore) quoteAt = at + 1;
    (void)quoteAt;
    // The range covers the quote and its added space: for a quote at 10 with a space, 10 to 12.
    Acted(c, acrQuotes, at, at + static_cast<int32_t>(text.size()));
}

// ---- rule 6: missing spaces around a sign ----

bool AcIsOpeningSign(char16_t c, uint8_t style) {
    const TAcQuotePair pair = AcDoubleQuotes(style);
    return c == pair.Open || c == 0x2018 || c == u'(' || c == u'[' || c == u'{';
}

// A sign that ends an abbreviation: the word up to it is one the spell checker knows, or the
// token around it (shortened by its punctuation, from its end first) is an exception. The
// token as left by the shortening goes to the report when none is.
bool AcEndsAbbreviation(TAutoCorrectContext& c, const std::u16string& t, int32_t position) {
    // Besides answering, this writes the report when the answer is false, whether or not the
    // caller then finds a space to add.
    const TWordSpan token = TokenAround(t, std::max(0, position - 1));
    std::u16string text =
        t.substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length()));
    const TWordSpan word = WordBefore(t, position);
    if (word.Length() > 0 && word.Start < position) {
        // The sign is included, so the checker is asked about "etc." and not "etc". A sign with no
        // word before it never reaches the checker.
        const std::u16string withSign =
            t.substr(static_cast<size_t>(word.Start), static_cast<size_t>(position - word.Start));
        if (withSign.size() > 1 && AcSpellcheckerAccepts(c.Language, withSign)) return true;
    }
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    // For "(approx.," the exceptions are asked about "(approx.,", "(approx.", "(approx" and
    // "approx". Each round removes one character, so the loop ends when both ends are free of
    // punctuation or nothing is left.
    while (!text.empty()) {
        if (lookup && lookup->IsOtherException(c.Language, text)) return true;
        if (IsPunctuation(text.back()))
            text.pop_back();
        else if (IsPunctuation(text.front()))
            text.erase(text.begin());
        else
            break;
    }
    c.Result.Report = text;
    return false;
}

// "word(s)": a plural ending in parentheses right after its word.
bool AcPluralInParentheses(const std::u16string& t, int32_t open) {
    // Looks at the characters right after the bracket, so the rule can act only once the ending
    // and its closing bracket are in the text.
    if (open <= 0 || !IsLetter(t[static_cast<size_t>(open - 1)])) return false;
    const std::u16string_view rest = std::u16string_view(t).substr(static_cast<size_t>(open + 1));
    return rest.starts_with(u"s)") || rest.starts_with(u"es)");
}

// Checks one sign, the character before the position, and can add a space on either side of it.
// Both sides are decided from the text as it stands before anything is inserted.
void RuleAddSpaces(TAutoCorrectContext& c) {
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const std::u16string& t = par.Text;
    const int32_t position = c.Position.Offset;
    const int32_t at = position - 1; // the sign
    // The sign may not be the paragraph's last character, so the reads at position below stay
    // inside the text.
    if (at < 0 || at >= par.Length() - 1) return;
    const char16_t sign = t[static_cast<size_t>(at)];
    if (!IsPunctuation(sign) || AcIsApostrophe(sign) || par.IsSymbolFontAt(c.Doc, at)) return;
    // A decimal or thousands separator between digits.
    const std::string decimal = LocaleDecimalSeparator(AcLangId(c.Language));
    const bool separator = sign == u',' || sign == u'.' || sign == u'/' ||
                           (decimal.size() == 1 && sign == static_cast<char16_t>(decimal[0]));
    // Keeps "3.14", "1,000" and "1/2" together; a comma with a digit on just one side goes on to
    // the tests below.
    if (separator && at > 0 && IsDigit(t[static_cast<size_t>(at - 1)]) && position < par.Length() &&
        IsDigit(t[static_cast<size_t>(position)]))
        return;
    if (AcEndsAbbreviation(c, t, position)) return;
    const std::u16string report = c.Result.Report;
    const bool opening = AcIsOpeningSign(sign, c.Settings.QuoteStyle);
    uint8_t atSign[5] = {}, atPosition[5] = {};
    c.Doc.GetSpacingContext(c.Position.Par, at, atSign);
    c.Doc.GetSpacingContext(c.Position.Par, position, atPosition);
    const bool before = (atSign[0] == 2 || atSign[0] == 3) && (atSign[1] == 1 || atSign[1] == 3) &&
                        !(sign == u'(' && AcPluralInParentheses(t, at));
    const char16_t next = t[static_cast<size_t>(position)];
    // Between two signs no space is added after the first, so a closing bracket followed by a
    // comma stays closed up.
    const bool after = !IsPunctuation(next) && (atPosition[0] == 2 || atPosition[0] == 3) &&
                       (atPosition[1] == 1 || atPosition[1] == 3);
    if (!before && !after) return;
    const bool nonBreaking = c.Settings.NonBreakingSpaces;
    // The later space goes in first: inserting at the sign would move position one to the right.
    if (after)
        InsertText(c, position,
                   std::u16string(1, nonBreaking && opening ? char16_t(0x00A0) : u' '));
    if (before)
        InsertText(
            c, at,
            std::u16string(1, nonBreaking && atSign[4] && !opening ? char16_t(0x00A0) : u' '));
    // Put back after the inserts, so the result carries the text that the abbreviation test left.
    c.Result.Report = report;
    c.Result.SpaceAddedBefore = before;
    c.Result.SpaceAddedAfter = after;
    // The range takes in the sign and its new spaces: with both added around a sign at 5, it is 5
    // to 8.
    Acted(c, acrAddSpaces, at, at + 1 + (before ? 1 : 0) + (after ? 1 : 0));
}

// ---- rule 7: a space that must not break ----

// The style's opening quotation marks and the opening brackets; the closing ones likewise.
bool AcOpeningSign(char16_t ch, uint8_t quoteStyle) {
    return ch == AcDoubleQuotes(quoteStyle).Open || ch == 0x2018 || ch == u'(' || ch == u'[' ||
           ch == u'{';
}

bool AcClosingSign(char16_t ch, uint8_t quoteStyle) {
    return ch == AcDoubleQuotes(quoteStyle).Close || ch == 0x2019 || ch == u')' || ch == u']' ||
           ch == u'}';
}

// Turns the plain space before the position into a non-breaking one when it stands just inside a
// quote or bracket, or before a sign that must stay with its word.
void RuleNonBreakingSpace(TAutoCorrectContext& c) {
    if (!c.Settings.NonBreakingSpaces) return;
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const int32_t at = c.Position.Offset - 1;
    if (at < 0 || at >= par.Length() || par.Text[static_cast<size_t>(at)] != u' ') return;
    const char16_t before = at > 0 ? par.Text[static_cast<size_t>(at - 1)] : 0;
    // The bound leaves out the paragraph mark, so a space at the end of the text has 0 after it
    // and is judged by what stands before it.
    const char16_t after = at + 1 < par.Length() - 1 ? par.Text[static_cast<size_t>(at + 1)] : 0;
    const uint8_t style = c.Settings.QuoteStyle;
    bool wanted = (before != 0 && AcOpeningSign(before, style)) ||
                  (after != 0 && AcClosingSign(after, style));
    // A sign that is neither opening nor closing punctuation (the French colon) keeps the
    // word before it.
    if (!wanted && after != 0 && IsPunctuation(after) && before != 0 && !IsSpaceLike(before) &&
        !AcOpeningSign(after, style)) {
        uint8_t context[5] = {};
        c.Doc.GetSpacingContext(c.Position.Par, at + 1, context);
        const bool straight = after == u'"' || after == u'\'';
        // A straight quote after the space has no direction of its own, so it is taken as
        // AcQuoteCloses would curl it; an opening one belongs to the next word and the space may
        // break.
        wanted = context[4] == 1 && (!straight || AcQuoteCloses(c, par, at + 1));
    }
    if (!wanted) return;
    ReplaceText(c, at, at + 1, std::u16string(1, char16_t(0x00A0)));
    c.Result.Report = u" ";
    Acted(c, acrNonBreakingSpace, at, at + 1);
}

// ---- rule 5: spare spaces ----

void RuleRemoveSpaces(TAutoCorrectContext& c) {
    // The choice of what to delete is left to SpareSpaces; an empty span means that nothing is to
    // be done.
    const TParagraphChars par = ReadParagraph(c.Doc, c.Position.Par);
    const TWordSpan spare = SpareSpaces(c.Doc, par, c.Settings, c.Position.Offset);
    if (spare.Length() <= 0) return;
    // These are offsets from before the deletion. The range given to Acted is empty, since nothing
    // of the removed text is left to mark.
    c.Result.RemovedStart = spare.Start;
    c.Result.RemovedEnd = spare.End;
    DeleteRange(c, spare.Start, spare.End);
    c.Result.Report = u" ";
    Acted(c, acrRemoveSpaces, spare.Start, spare.Start);
}

} // namespace

// ---- shared by the rules ----

TWordSpan SpareSpaces(const TDoc& doc, const TParagraphChars& par,
                      const TAutocorrectLanguageSettings& settings, int32_t offset) {
    const int32_t length = par.Length() - 1; // before the paragraph mark
    const int32_t at = std::clamp(offset, 0, std::max(0, length));
    // The run grows both ways from the offset, so the offset may lie before, inside or after the
    // spaces.
    int32_t start = at, end = at;
    auto space = [&](int32_t k) {
        const char16_t ch = par.Text[static_cast<size_t>(k)];
        return ch == u' ' || ch == 0x00A0 || (ch >= 0x2002 && ch <= 0x2005);
    };
    while (start > 0 && space(start - 1))
        --start;
    while (end < length && space(end))
        ++end;
    if (start == end) return {at, at};
    const char16_t after = end < length ? par.Text[static_cast<size_t>(end)] : 0;
    const int32_t afterIndex = SeparatorIndex(after);
    int32_t keep = 0;
    // A sign that takes no space before it (the comma, the closing bracket) takes the whole
    // run; an opening sign before the run or a closing one after it too.
    const bool noSpaceBefore = after != 0 && afterIndex >= 0 && IsPunctuation(after) &&
                               settings.NoSpaceBefore[static_cast<size_t>(afterIndex)];
    if (!noSpaceBefore) {
        const char16_t before = start > 0 ? par.Text[static_cast<size_t>(start - 1)] : 0;
        const bool sentenceEnd = before == u'.' || before == u'!' || before == u'?';
        uint8_t atStart[5] = {}, atEnd[5] = {};
        doc.GetSpacingContext(par.Paragraph, start, atStart);
        doc.GetSpacingContext(par.Paragraph, end, atEnd);
        // With two sentence spaces wanted, a run of three after a full stop loses one. A single
        // space does not qualify here and is judged by the test below, so it is not doubled.
        if (settings.TwoSentenceSpaces && sentenceEnd && end - start >= 2)
            keep = 2;
        else if (atStart[0] != 0 && atStart[0] != 1 && atEnd[1] != 0 && atEnd[1] != 2)
            keep = 1;
    }
    if (end - start <= keep) return {end, end};
    // The first spaces of the run are the ones kept: a run from 5 to 8 with keep 1 gives 6 to 8.
    return {start + keep, end};
}

// A cheap test before the real rule. True means just that some pair is stored for a text ending
// here; case, exceptions, pair decisions and symbol fonts are not looked at, so the rule may still
// do nothing. False means that the rule would find no pair in the same text.
bool MayReplaceTextBefore(std::u16string_view text, int32_t offset, int32_t language,
                          const TAutocorrectLanguageSettings& settings) {
    const TAutocorrectLookup* lookup = AutocorrectLookup();
    if (!lookup || settings.LongestKey == 0) return false;
    const int32_t end = std::clamp(offset, 0, static_cast<int32_t>(text.size()));
    const std::u16string_view window = AcReplacementWindow(text, end);
    if (window.empty()) return false;
    const bool endsInOther = !IsAlphaNumeric(window.back());
    bool found = false;
    std::u16string straight;
    AcForEachKeyCandidate(
        window, settings.LongestKey, straight, [&](std::u16string_view candidate) {
            AcForEachTypedForm(candidate, endsInOther, [&](std::u16string_view typed, bool) {
                found = found || !lookup->PairsForKey(language, typed).empty();
            });
            // One hit is enough, so the walk to longer candidates ends there.
            return !found;
        });
    return found;
}

// Each call overwrites the one before, so after several rules the result holds the last one's
// range, in offsets of the changed paragraph. For a report request the running operation also gets
// the start of the change as its earlier caret.
void Acted(TAutoCorrectContext& c, int32_t rule, int32_t start, int32_t end) {
    c.Result.Changed = true;
    c.Result.LastRule = rule;
    c.Result.ChangeStart = start;
    c.Result.ChangeEnd = end;
    if (c.Request.Flags & acfReport) {
        if (TOperation* operation = c.Doc.GetCurrentOperation())
            operation->CaretBefore = {c.Position.Par, start, 0, 0};
    }
}

// Runs the requested rules in number order, so a later rule works on text that an earlier one has
// already corrected. A rule needs its bit in Rules, a pass state other than 2 and, for most of the
// text rules, its switch.
TAutoCorrectResult AutoCorrectTyped(TDoc& doc, TDocPosition& position,
                                    const TAutoCorrectRequest& request) {
    TAutoCorrectContext c{doc, position, request, {}, {}, request.Language};
    if (const TAutocorrectLookup* lookup = AutocorrectLookup())
        c.Settings = lookup->LanguageSettings(request.Language);
    else
        c.Settings.QuotesOn = false;
    for (int32_t rule = 0; rule < AUTOCORRECT_RULE_COUNT; ++rule) {
        if (!(request.Rules & (1u << rule))) continue;
        if (request.PassStates[static_cast<size_t>(rule)] == 2) continue;
        // Asked again before each rule, because an earlier one may have removed the paragraph.
        if (!doc.GetParagraph(position.Par)) break;
        switch (rule) {
        case acrReplaceText:
            if (request.Switches & acsReplaceText) RuleReplaceText(c);
            break;
        case acrTwoInitialCapitals:
            if (request.Switches & acsTwoInitialCapitals) RuleTwoInitialCapitals(c);
            break;
        case acrCapsLock:
            if (request.Switches & acsCapsLock) RuleCapsLock(c);
            break;
        case acrCapitalizeSentence:
            if (request.Switches & acsCapitalizeSentences) RuleCapitalizeSentence(c);
            break;
        case acrQuotes:
            // No switch is tested here; the rule asks the language's QuotesOn itself.
            RuleQuotes(c);
            break;
        case acrRemoveSpaces:
            if (request.Switches & acsSmartSpaces) RuleRemoveSpaces(c);
            break;
        case acrAddSpaces:
            if (request.Switches & acsSmartSpaces) RuleAddSpaces(c);
            break;
        case acrNonBreakingSpace:
            if (request.Switches & acsSmartSpaces) RuleNonBreakingSpace(c);
            break;
        default:
            RunFormattingRule(c, rule);
            break;
        }
    }
    // Just a report request selects the change and moves the caret after it; for typing, the
    // calling command places the caret.
    if ((request.Flags & acfReport) && c.Result.Changed) {
        TPostActions& after = doc.GetPostActions();
        if (after.Selection)
            after.Selection->SetSingle(position.Par, c.Result.ChangeStart, position.Par,
                                       c.Result.ChangeEnd);
        after.Caret = {position.Par, c.Result.ChangeEnd, 0, 0};
    }
    return c.Result;
}

// Separators and dashes get one set of rules and other characters another; the rules meant for
// Enter are then masked out unless the character is 13.
uint32_t RulesForTypedCharacter(uint32_t typed) {
    const bool separator = typed == 9 || typed == 11 || typed == 12 || typed == 13 || typed == 15 ||
                           typed == 32 || typed == 150 || typed == 151 || typed == 0x2013 ||
                           typed == 0x2014;
    uint32_t rules = separator ? acRulesAfterSeparator : acRulesAfterOther;
    if (typed != 13) rules &= ~acRulesAfterEnterOnly;
    return rules;
}

// CapsLockOn is not filled in here, so a caller that knows the key's state has to set it.
TAutoCorrectRequest TypedCharacterRequest(uint32_t typed, int32_t language) {
    TAutoCorrectRequest request;
    request.Rules = RulesForTypedCharacter(typed);
    request.Flags = acfTyping;
    request.Language = language;
    request.Switches = Options().AutocorrectFlags;
    request.TreatUrlsAsWords = (Options().Edit.EditFlags & kAcTreatUrlsAsWords) != 0;
    return request;
}

// Parameter 0 holds the typed character, as a pointer or a number, and parameter 1 the position.
// When 1 is missing, 0 is the position and the character is read from the document. Parameter 2
// optionally receives the result and 3 tells whether Caps Lock is on.
void AutoCorrectAfterTypingCommand(TDoc& doc, const TOpParams& params) {
    uint32_t typed = 0;
    TDocPosition* position = params.Get<TDocPosition>(1);
    if (!position) {
        // The position alone: where the typed text starts when the caret stands after it (a
        // break typed there; the rules look at the text before the break), else the caret
        // after a character.
        position = params.Get<TDocPosition>(0);
        if (!position || !doc.GetParagraph(position->Par)) return;
        const bool caretAfter =
            doc.Caret.Par > position->Par ||
            (doc.Caret.Par == position->Par && doc.Caret.Offset > position->Offset);
        if (caretAfter) {
            const TPar* p = doc.GetParagraph(position->Par);
            // Breaks are recognised by the companion byte, not the character, and mapped to the
            // codes that RulesForTypedCharacter knows: 13, 11 or 12.
            const uint8_t code =
                position->Offset < p->CharCount() ? p->Companion.Bytes()[position->Offset] : 0;
            typed = code == scParagraphMark ? 13
                    : code == scLineBreak   ? 11
                    : code == scPageBreak || code == scSectionBreak || code == scColumnBreak
                        ? 12
                        : doc.GetCharAt(position->Par, position->Offset);
        } else {
            typed = position->Offset > 0 ? doc.GetCharAt(position->Par, position->Offset - 1) : 0;
        }
    } else if (const char16_t* wide = params.Get<char16_t>(0)) {
        typed = *wide;
    } else {
        typed = static_cast<uint32_t>(params.Int(0, 0));
    }
    if (!doc.GetParagraph(position->Par)) return;
    TAutoCorrectResult* out = params.Get<TAutoCorrectResult>(2);
    // The caret's paragraph and the typing format are saved before the rules run; both are needed
    // again once the text has changed.
    const int32_t paragraphBefore = doc.Caret.Par;
    const TCharFormat typingFormat = doc.TypingFormat;
    const int32_t language =
        typingFormat[cfLanguage] > 0
            ? typingFormat[cfLanguage]
            : doc.GetLanguageAt(position->Par, std::max(0, position->Offset - 1));
    TAutoCorrectRequest request = TypedCharacterRequest(typed, language);
    request.CapsLockOn = params.Int(3, 0) != 0;
    // After Enter the rules look at the paragraph that Enter ended.
    TDocPosition at = *position;
    const bool caretGiven = params.Get<TDocPosition>(1) != nullptr;
    // With the caret at the start of paragraph 5, the rules get the last offset of paragraph 4,
    // just before its mark. position itself keeps the new paragraph for the caret below.
    if (caretGiven && typed == 13 && at.Offset == 0 && at.Par > 0) {
        const TPar* ended = doc.GetParagraph(at.Par - 1);
        at = {at.Par - 1, ended ? ended->CharCount() - 1 : 0, 0, 0};
    }
    TAutoCorrectResult result = AutoCorrectTyped(doc, at, request);
    // The first word of a sentence is capitalised once the next word begins.
    if ((request.Switches & acsCapitalizeSentences) && typed != 64) {
        const TParagraphChars par = ReadParagraph(doc, at.Par);
        const TWordSpan w = WordBefore(par.Text, at.Offset);
        const TWordSpan token = TokenAround(par.Text, std::max(0, at.Offset - 1));
        const bool address = AcLooksLikeAddress(
            par.Text.substr(static_cast<size_t>(token.Start), static_cast<size_t>(token.Length())));
        if (w.Length() > 0 && !address) {
            TAutoCorrectRequest capitals = request;
            capitals.Rules = 1u << acrCapitalizeSentence;
            TDocPosition after{at.Par, w.End, 0, 0};
            const TAutoCorrectResult more = AutoCorrectTyped(doc, after, capitals);
            if (more.Changed) {
                // The range and the other fields stay those of the first pass; only these three
                // are taken over.
                result.Changed = true;
                result.LastRule = more.LastRule;
                result.Report = more.Report;
            }
        }
    }
    if (result.Changed) {
        // The format waiting for the next typed character is put back to what it was before the
        // corrections.
        doc.TypingFormat = typingFormat;
        doc.SetFlag(flTypingFormatPending, true);
        doc.SetFlag(flKeepTypingFormat, true);
    }
    // The caret is set in the document and in the post actions alike, so both name the same place.
    auto putCaret = [&](int32_t paragraph, int32_t offset) {
        doc.SetCaret(paragraph, offset);
        doc.GetPostActions().Caret = {paragraph, offset, 0, 0};
    };
    if (!result.Changed) {
        // Nothing was corrected: the caret stays as it is, with its line and page.
    } else if (result.CaretToParagraphStart) {
        // A typed border line became a row: the caret goes into its first cell.
        *position = at;
        putCaret(at.Par, 0);
    } else if (typed == 13 && position->Par != at.Par) {
        // The caret stays in the new paragraph.
        putCaret(position->Par, position->Offset);
    } else if (at.Par == paragraphBefore) {
        // For a break the position stands before the typed character, so the caret goes one
        // further to come after it.
        const int32_t extra = typed == 11 || typed == 12 || typed == 15 ? 1 : 0;
        *position = at;
        putCaret(at.Par, at.Offset + extra);
    }
    if (out) *out = result;
}

// Runs one rule at a position on request. A missing rule number reads as -1 and is refused, like
// one past the last rule.
void AutoCorrectRuleCommand(TDoc& doc, const TOpParams& params) {
    TDocPosition* position = params.Get<TDocPosition>(0);
    if (!position || !doc.GetParagraph(position->Par)) return;
    const int64_t rule = params.Int(1, -1);
    if (rule < 0 || rule >= AUTOCORRECT_RULE_COUNT) return;
    TAutoCorrectRequest request;
    request.Rules = 1u << rule;
    // Without acfTyping the Caps Lock rule goes by the word alone, and with acfReport the change
    // ends up selected.
    request.Flags = acfReport;
    request.Language = doc.GetLanguageAt(position->Par, std::max(0, position->Offset - 1));
    // The user's switches still hold: a text rule whose switch is off does nothing even when asked
    // for by number.
    request.Switches = Options().AutocorrectFlags;
    request.TreatUrlsAsWords = (Options().Edit.EditFlags & kAcTreatUrlsAsWords) != 0;
    const TAutoCorrectResult result = AutoCorrectTyped(doc, *position, request);
    // The change stays selected; the caret goes to the updated position.
    if (result.Changed) doc.Caret = *position;
    if (TAutoCorrectResult* out = params.Get<TAutoCorrectResult>(2)) *out = result;
}

} // namespace vel
