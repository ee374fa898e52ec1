/*
 * Finds repeated words and overlong sentences near a position and builds the list of word
 * frequencies. Both searches first collect the document's words in reading order and then work on
 * indexes into that vector, so neighbouring words are neighbouring entries. A repetition starts
 * from one matching pair of words, which ExtendRepetition widens in both directions before the
 * result is turned back into document ranges. The frequency list starts from finished statistics
 * instead, merges related forms if asked, and sorts last, once the merged counts are known.
 */
#include "language/WordRepetition.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "language/WordStems.h"

#include <algorithm>
#include <map>
#include <set>

namespace vel {

namespace {

// A word with this language does not start a repetition and does not widen one.
constexpr int32_t NoLanguage = 1024;

bool IsApostrophe(char16_t c) {
    return c == u'\'' || c == 0x2019 || c == 0x2018;
}

// Letters and digits of the scripts one-byte code pages carry, as the text engine's words.
bool IsWordLetter(char16_t c) {
    // Setting bit 0x20 folds A to Z onto a to z, so one range test covers both cases.
    if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    // The multiplication and division signs sit among the accented letters, and U+FFFD is the
    // replacement character. Above U+00BF whatever is not excluded here or in the next line counts
    // as a letter.
    if (c == 0xD7 || c == 0xF7 || c == 0xFFFD) return false;
    return !(c >= 0x2000 && c <= 0x2BFF);
}

// Between two words of a paragraph only spaces, hyphens and quotation marks.
bool JoinedBySeparators(const TDoc& document, const TDocWord& a, const TDocWord& b) {
    // The loop reads the gap in one paragraph only, so words of different paragraphs are turned
    // away first. A comma or full stop in the gap ends a repeated phrase.
    if (a.Par != b.Par) return false;
    for (int32_t i = a.End; i < b.Start; ++i) {
        const char16_t c = document.GetCharAt(a.Par, i);
        if (c != u' ' && c != u'-' && c != u'"' && c != u'\'' && c != u'`' && c != 0x201E &&
            c != 0x2018 && c != 0x2019 && c != 0x201C && c != 0x201D && c != 0xAB && c != 0xBB)
            return false;
    }
    return true;
}

// The text of words first..last with what lies between them.
std::string RangeText(const TDoc& document, const std::vector<TDocWord>& words, size_t first,
                      size_t last) {
    // Both words must lie in the same paragraph, which ExtendRepetition ensures by stepping only
    // across joined words. The first word's language decides the code page for the whole text.
    std::u16string text;
    for (int32_t i = words[first].Start; i < words[last].End; ++i)
        text += document.GetCharAt(words[first].Par, i);
    return WideToLanguageText(words[first].Language, text);
}

// The same word twice in a row with nothing but spaces between: a typing slip.
bool IsDoubledWord(const TDoc& document, const TOverusedWords_LangData& data, const TDocWord& a,
                   const TDocWord& b) {
    if (a.Par != b.Par || !data.SameWord(a.Text, b.Text)) return false;
    for (int32_t i = a.End; i < b.Start; ++i)
        if (document.GetCharAt(a.Par, i) != u' ') return false;
    return true;
}

} // namespace

std::vector<TDocWord> CollectDocumentWords(const TDoc& document) {
    TDocRange range;
    document.GetTextStoriesRange(range);
    std::vector<TDocWord> words;
    // The range is cut to paragraphs that exist, so an end beyond the last one does no harm.
    const int32_t last = std::min(range.End.Par, document.ParagraphCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        const TPar* par = document.GetParagraph(p);
        if (!par) continue;
        const int32_t length = par->CharCount();
        for (int32_t i = 0; i < length;) {
            const char16_t c = document.GetCharAt(p, i);
            if (!IsWordLetter(c) && !IsApostrophe(c)) {
                ++i;
                continue;
            }
            std::u16string text;
            const int32_t start = i;
            // The character that got here passes the test again, so the loop takes at least one
            // and the outer loop moves on. Curly apostrophes become straight in the text, while
            // start and end stay document offsets. A run of apostrophes alone also becomes a word;
            // the repetition search skips those that are empty after trimming.
            for (; i < length; ++i) {
                char16_t w = document.GetCharAt(p, i);
                if (IsApostrophe(w))
                    w = u'\'';
                else if (!IsWordLetter(w))
                    break;
                text += w;
            }
            TDocWord word{p, start, i, document.GetLanguageAt(p, start + 1), {}};
            word.Text = WideToLanguageText(word.Language, text);
            words.push_back(std::move(word));
        }
    }
    return words;
}

// Widens a matching pair word by word, first backwards, then forwards, and reports whether any
// range grew. Both ranges take each step together. For "old red car, old red car" the pair 0 and 3
// grows forwards to 0..2 and 3..5, then stops because there is no further word.
bool ExtendRepetition(const TDoc& document, const std::vector<TDocWord>& words,
                      TOverusedWords_LangData& data, const TRepetitionOptions& options,
                      size_t& first1, size_t& last1, size_t& first2, size_t& last2,
                      TSpellchecker* checker) {
    const auto pairOf = [&](size_t k1, size_t k2) -> int {
        // 0: no step; 1: a step; 2: a provisional step (digits or an ignored pair).
        const TDocWord &x = words[k1], &y = words[k2];
        if (x.Language == NoLanguage || y.Language == NoLanguage) return 0;
        if (!SameOrRelatedWord(data, x.Text, y.Text, options, checker)) return 0;
        // Equal numbers and ignored pairs may carry the widening across to a real match but do not
        // count as one.
        return (IsAllDigits(x.Text) && IsAllDigits(y.Text)) || IsIgnoredPair(data, x.Text, y.Text)
                   ? 2
                   : 1;
    };
    bool widened = false;
    // Backwards: the words before both ranges.
    for (size_t f1 = first1, f2 = first2;;) {
        if (f1 == 0 || f2 == 0) break;
        const size_t k1 = f1 - 1, k2 = f2 - 1;
        // The second range may not run back into the first.
        if (k2 <= last1 || !JoinedBySeparators(document, words[k1], words[f1]) ||
            !JoinedBySeparators(document, words[k2], words[f2]))
            break;
        const int step = pairOf(k1, k2);
        if (step == 0) break;
        f1 = k1, f2 = k2;
        // Only a real step moves the caller's indexes, and it takes in the provisional steps
        // passed on the way. Provisional steps with no real one behind them are dropped, as f1 and
        // f2 are local to the loop.
        if (step == 1) first1 = f1, first2 = f2, widened = true;
    }
    // Forwards: the words after both ranges.
    for (size_t l1 = last1, l2 = last2;;) {
        const size_t k1 = l1 + 1, k2 = l2 + 1;
        // The first range may not reach the second, whose start the backward loop may already have
        // moved.
        if (k2 >= words.size() || k1 >= first2 ||
            !JoinedBySeparators(document, words[l1], words[k1]) ||
            !JoinedBySeparators(document, words[l2], words[k2]))
            break;
        const int step = pairOf(k1, k2);
        if (step == 0) break;
        l1 = k1, l2 = k2;
        if (step == 1) last1 = l1, last2 = l2, widened = true;
    }
    return widened;
}

std::optional<std::pair<TDocRange, TDocRange>>
FindWordRepetition(const TDoc& document, const TDocPosition& position, bool forward,
                   const TRepetitionSearch& search, bool fromExactPosition) {
    const std::vector<TDocWord> words = CollectDocumentWords(document);
    // Counts words, not characters; the limits hold whatever the options say.
    const int32_t distance = std::clamp(search.Distance, 1, 500);
    const auto before = [](const TDocWord& w, const TDocPosition& p) {
        return w.Par < p.Par || (w.Par == p.Par && w.Start < p.Offset);
    };
    // The first word that does not start before the position.
    size_t first = std::partition_point(words.begin(), words.end(),
                                        [&](const TDocWord& w) { return before(w, position); }) -
                   words.begin();
    // A word the position is inside (or at the end of): Next starts after it, Previous at it.
    if (!fromExactPosition && first > 0) {
        const TDocWord& touched = words[first - 1];
        if (touched.Par == position.Par && touched.End >= position.Offset) {
            // The backward loop begins at first - 1, so this leaves the touched word out: with
            // word 4 touched, first goes from 5 to 4 and the search starts at word 3. Going
            // forwards, first is already past the word.
            if (!forward) --first;
        }
    }
    const auto data = [&](int32_t language) -> TOverusedWords_LangData& {
        return search.Data ? search.Data(language) : GetOverusedWordsData(language);
    };
    const auto checker = [&](int32_t language) -> TSpellchecker* {
        // A checker given by the caller comes first. With the caller's own word data but no
        // checker the answer is null, and the global manager is asked only when neither is given.
        if (search.Checker) return search.Checker(language);
        return search.Data ? nullptr : GetSpellcheckManager().GetSpellchecker(language, true);
    };
    // Tries word i as the first half of a repetition and compares it with the words after it,
    // across paragraph ends too, until distance words have been seen. The nearest match that is
    // not ignored wins.
    const auto candidate = [&](size_t i) -> std::optional<std::pair<TDocRange, TDocRange>> {
        const TDocWord& w1 = words[i];
        if (w1.Text.empty() || w1.Language == NoLanguage) return std::nullopt;
        std::string t1 = w1.Text;
        int32_t s1 = w1.Start, e1 = w1.End;
        // Quotation marks typed as apostrophes are part of the collected word, so text and offsets
        // are trimmed together before comparing.
        TrimApostrophes(t1, s1, e1);
        if (t1.empty() || IsAllDigits(t1)) return std::nullopt;
        TOverusedWords_LangData& lang = data(w1.Language);
        // Without inflected forms in the options no checker is asked for.
        TSpellchecker* check = search.Options.InflectedForms ? checker(w1.Language) : nullptr;
        int32_t seen = 0;
        for (size_t j = i + 1; j < words.size() && seen < distance; ++j) {
            std::string t2 = words[j].Text;
            int32_t s2 = words[j].Start, e2 = words[j].End;
            TrimApostrophes(t2, s2, e2);
            // A word of apostrophes alone does not use up any of the distance.
            if (t2.empty()) continue;
            ++seen;
            if (!SameOrRelatedWord(lang, t1, t2, search.Options, check)) continue;
            // An ignored pair is passed over unless the word stands twice in a row with only
            // spaces between, as in "the the".
            if (IsIgnoredPair(lang, t1, t2) &&
                !(j == i + 1 && IsDoubledWord(document, lang, w1, words[j])))
                continue;
            size_t a1 = i, b1 = i, a2 = j, b2 = j;
            const bool widened =
                ExtendRepetition(document, words, lang, search.Options, a1, b1, a2, b2, check);
            // The widened phrase may itself be an ignored pair; the search then goes on with the
            // next j, and s1 and e1 still hold the trimmed word.
            if (widened && IsIgnoredPair(lang, RangeText(document, words, a1, b1),
                                         RangeText(document, words, a2, b2)))
                continue;
            // An edge that did not move keeps its trimmed offset; a widened edge takes the offset
            // of the word it reached.
            if (a1 != i) s1 = words[a1].Start;
            if (b1 != i) e1 = words[b1].End;
            if (a2 != j) s2 = words[a2].Start;
            if (b2 != j) e2 = words[b2].End;
            return std::make_pair(TDocRange{{w1.Par, s1}, {w1.Par, e1}},
                                  TDocRange{{words[j].Par, s2}, {words[j].Par, e2}});
        }
        return std::nullopt;
    };
    if (forward) {
        for (size_t i = first; i < words.size(); ++i)
            if (auto found = candidate(i)) return found;
    } else {
        // Going backwards, the nearest earlier word that begins a repetition wins; its second half
        // may lie beyond the position.
        for (size_t i = first; i-- > 0;)
            if (auto found = candidate(i)) return found;
    }
    return std::nullopt;
}

namespace {} // namespace

int32_t CountSentenceWords(const std::vector<TDocWord>& words, const TDocPosition& from,
                           const TDocPosition& to) {
    // A word counts by its start alone: one starting at from is in, one starting at to is out.
    return int32_t(std::count_if(words.begin(), words.end(), [&](const TDocWord& w) {
        return !Before({w.Par, w.Start}, from) && Before({w.Par, w.Start}, to);
    }));
}

// Groups the words into sentences, finds the one at the position to settle where to begin, and
// returns the nearest sentence in the search direction with at least minWords words.
std::optional<TSentence> FindOverlongSentence(const TDoc& document, const TDocPosition& position,
                                              bool forward, int32_t minWords, bool hasSelection) {
    const std::vector<TDocWord> words = CollectDocumentWords(document);
    minWords = std::clamp(minWords, 2, 500);
    // The sentences in order, each with its number of words.
    std::vector<TSentence> sentences;
    for (const TDocWord& w : words) {
        const TDocPosition at{w.Par, w.Start};
        // Words come in order, so one that starts before the end of the latest sentence belongs to
        // it, and the document is asked only once per sentence.
        if (!sentences.empty() && Before(at, sentences.back().Range.End)) {
            ++sentences.back().Words;
            continue;
        }
        TDocRange range;
        document.GetSentenceRange(at, range);
        // An empty range, or one that lies wholly before or after the word, is replaced by the
        // word's own range, so each word still falls into some sentence.
        if (Before(range.End, at) || !Before(range.Start, range.End) || Before(at, range.Start))
            range = {at, {w.Par, w.End}};
        sentences.push_back({range, 1});
    }
    // Where the search starts: around the sentence at the position.
    TDocPosition from = position;
    for (const TSentence& s : sentences) {
        // Both ends count as inside. Where one sentence ends exactly at the start of the next, the
        // earlier one is taken, and a forward search then begins with the later.
        if (Before(position, s.Range.Start) || Before(s.Range.End, position)) continue;
        // With the caret at the very start of a sentence and nothing selected, that sentence is
        // searched as well. With a selection it is left out, so a repeated search from the start
        // of a selected result moves on.
        if (forward && !hasSelection && !Before(s.Range.Start, position)) break;
        from = forward ? s.Range.End : s.Range.Start;
        break;
    }
    if (forward) {
        for (const TSentence& s : sentences)
            if (!Before(s.Range.Start, from) && s.Words >= minWords) return s;
    } else {
        // Only sentences that end at or before the starting point qualify, the last of them first.
        for (auto it = sentences.rbegin(); it != sentences.rend(); ++it)
            if (!Before(from, it->Range.End) && it->Words >= minWords) return *it;
    }
    return std::nullopt;
}

TWordCountHooks WordCountHooks(std::function<TOverusedWords_LangData&(int32_t)> data) {
    TWordCountHooks hooks;
    // The function is captured by copy because the hook is called after this one has returned. The
    // lambda's deduced return type has no reference, so it gives back a copy of the words.
    hooks.UnwantedWords = [data](int32_t language) {
        return (data ? data(language) : GetOverusedWordsData(language)).UnwantedWords;
    };
    return hooks;
}

// Turns the statistics into entries, merges inflected forms if asked, then puts occurrences,
// counts and order in place. The indexes kept in byKey and related point into entries, which must
// therefore not be reordered before the merging is done.
std::vector<TFrequencyEntry> BuildFrequencyList(const TWordStatistics& statistics,
                                                const TOverusedWords_LangData& data,
                                                const TFrequencyOptions& options) {
    // The statistics' entries, without numerals and phrases unless asked for.
    std::vector<TFrequencyEntry> entries;
    std::map<std::string, size_t> byKey;
    for (const auto& [text, offset] : statistics.Entries) {
        // The first record of a run speaks for the whole run in being a numeral, a phrase or
        // unwanted.
        const TWordOccurrenceRecord& head = statistics.First(offset);
        if ((head.Numeric && !options.Numerals) || (head.Phrase && !options.Phrases)) continue;
        TFrequencyEntry entry;
        entry.Text = text;
        entry.Numeral = head.Numeric;
        entry.Phrase = head.Phrase;
        entry.Unwanted = head.Unwanted;
        const auto [first, end] = statistics.Run(offset);
        for (auto r = first; r != end; ++r)
            entry.Occurrences.push_back({r->Paragraph, r->Start, r->End});
        // The size before push_back is the index the entry will get. Phrases stay out of the map,
        // so no word can absorb one; of two entries with the same key the first is kept.
        if (!entry.Phrase) byKey.emplace(data.Lower(text), entries.size());
        entries.push_back(std::move(entry));
    }
    if (options.GroupInflected) {
        // Each entry's related forms: from the user's sets (followed further), its inflection
        // group, or else its stem candidates (which must keep the case class).
        enum : int { FromCustom = 1, FromGroup = 2, FromStem = 3 };
        std::vector<std::vector<std::pair<std::string, int>>> related(entries.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            if (entries[n].Numeral || entries[n].Phrase) continue;
            std::vector<std::pair<std::string, int32_t>> forms;
            AppendWordGroup(data, entries[n].Text, FromCustom, forms, data.CustomInflectionIndex,
                            data.CustomInflectedForms);
            const size_t custom = forms.size();
            AppendWordGroup(data, entries[n].Text, FromGroup, forms, data.InflectionIndex,
                            data.InflectionGroups);
            // Stems are a last resort, used only when the inflection group added nothing; forms
            // from the user's sets do not prevent them.
            if (forms.size() == custom) {
                std::vector<std::string> stems;
                GetStemCandidates(entries[n].Text, data.Language, stems);
                for (std::string& stem : stems)
                    forms.emplace_back(std::move(stem), FromStem);
            }
            // Folded once here, so that the forms can be looked up in byKey directly.
            for (auto& [form, from] : forms)
                related[n].emplace_back(data.Lower(form), from);
        }
        std::vector<bool> absorbed(entries.size(), false);
        std::vector<TFrequencyEntry> grouped;
        // Each entry not yet absorbed starts a group. The flag is set before its forms are
        // followed, so an entry belongs to exactly one group and circular sets come to an end.
        for (size_t n = entries.size(); n-- > 0;) {
            if (absorbed[n]) continue;
            absorbed[n] = true;
            std::vector<size_t> members{n};
            // The list grows while it is walked, hence the index instead of an iterator. If the
            // user's sets link a to b and b to c, a brings in b, and b then brings in c.
            for (size_t m = 0; m < members.size(); ++m) {
                const size_t e = members[m];
                // Forms of the first entry reach the entries they name; forms of the user's
                // sets are followed from every member.
                for (const auto& [form, from] : related[e]) {
                    if (m > 0 && from != FromCustom) continue;
                    const auto it = byKey.find(form);
                    if (it == byKey.end() || absorbed[it->second]) continue;
                    const TFrequencyEntry& other = entries[it->second];
                    // A stem must match in case class: "Bush" (1) does not absorb "bush" (0).
                    if (from == FromStem && GetCaseClass(data.Language, other.Text) !=
                                                GetCaseClass(data.Language, entries[e].Text))
                        continue;
                    absorbed[it->second] = true;
                    members.push_back(it->second);
                }
            }
            // From here entries[n] has been moved from; its word is read from group.Text, and the
            // other members are still intact.
            TFrequencyEntry group = std::move(entries[n]);
            for (size_t m = 1; m < members.size(); ++m) {
                const TFrequencyEntry& other = entries[members[m]];
                group.Occurrences.insert(group.Occurrences.end(), other.Occurrences.begin(),
                                         other.Occurrences.end());
                group.Unwanted = group.Unwanted || other.Unwanted;
            }
            if (members.size() > 1) {
                // Names: the forms of the word's own group lines first, in their order, then
                // the other members: those with the shortest member's first letter, then by
                // first letter, shorter first, then by collation.
                std::vector<std::string> memberWords{group.Text};
                for (size_t m = 1; m < members.size(); ++m)
                    memberWords.push_back(entries[members[m]].Text);
                std::vector<std::string> names;
                // Gives the member equal to the word, so that the name shows the member's own
                // spelling, or null for a form that does not occur in the document.
                const auto isMember = [&](const std::string& word) {
                    for (const std::string& w : memberWords)
                        if (data.SameWord(w, word)) return &w;
                    return static_cast<const std::string*>(nullptr);
                };
                std::set<std::string> named;
                const auto name = [&](const std::string& word) {
                    const std::string* member = isMember(word);
                    // The set drops a form already named, and at most 256 names are listed.
                    if (member && named.insert(data.Lower(*member)).second && names.size() < 256)
                        names.push_back(*member);
                };
                for (const auto& [form, from] : related[n])
                    if (from != FromStem) name(form);
                // A copy is sorted, since isMember hands out pointers into memberWords.
                std::vector<std::string> rest = memberWords;
                const std::string shortest = *std::min_element(
                    rest.begin(), rest.end(),
                    [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
                // With the members went, goes and go, the shortest is "go" and the lead is g, so
                // the sort gives go, goes, went.
                const char lead = shortest.empty() ? 0 : data.Lower(shortest)[0];
                std::sort(rest.begin(), rest.end(),
                          [&](const std::string& a, const std::string& b) {
                              const char fa = data.Lower(a)[0], fb = data.Lower(b)[0];
                              if ((fa == lead) != (fb == lead)) return fa == lead;
                              if (fa != fb) return fa < fb;
                              if (a.size() != b.size()) return a.size() < b.size();
                              return data.Lower(a) < data.Lower(b);
                          });
                for (const std::string& w : rest)
                    name(w);
                group.Text.clear();
                for (size_t i = 0; i < names.size(); ++i)
                    group.Text += (i ? " / " : "") + names[i];
            }
            grouped.push_back(std::move(group));
        }
        entries = std::move(grouped);
    }
    std::vector<TFrequencyEntry> list;
    for (TFrequencyEntry& entry : entries) {
        // Merged groups hold the occurrences of one member after another, so they are put back
        // into document order. The count is taken here because it has to cover all members.
        std::sort(entry.Occurrences.begin(), entry.Occurrences.end(),
                  [](const TWordOccurrence& a, const TWordOccurrence& b) {
                      return a.Par != b.Par ? a.Par < b.Par : a.Start < b.Start;
                  });
        entry.Count = int32_t(entry.Occurrences.size());
        list.push_back(std::move(entry));
    }
    std::stable_sort(list.begin(), list.end(),
                     [&](const TFrequencyEntry& a, const TFrequencyEntry& b) {
                         // Without the alphabetical option the higher count comes first; equal
                         // counts fall through to the folded text.
                         if (!options.Alphabetical && a.Count != b.Count) return a.Count > b.Count;
                         return data.Lower(a.Text) < data.Lower(b.Text);
                     });
    // A stable partition keeps the order just made within both the unwanted and the other entries.
    if (options.UnwantedToTop)
        std::stable_partition(list.begin(), list.end(),
                              [](const TFrequencyEntry& e) { return e.Unwanted; });
    return list;
}

} // namespace vel
