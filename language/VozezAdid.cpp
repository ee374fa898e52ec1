/*
 * Offers completions for the word or phrase before the caret from a sorted word list.
 * FindVozezAdidCandidates checks the state, then a TCandidateFinder takes the longest run of words
 * before the caret that the list continues, filters, scores and orders the matches, and returns
 * them with the span they replace. A second list may be merged in, or the search repeated with
 * apostrophes splitting words. Text is one-byte Western characters, and offsets count bytes.
 * CollectTypedWords supplies a typed word with the words before it, the form in which scoring
 * looks up typed phrases.
 */
#include "language/VozezAdid.h"

#include "language/WordForms.h"

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

// Plain char may be signed, so bytes above 0x7F have to pass through here before they are compared
// with constants such as 0xC0.
uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// Capitals and small letters of the one-byte Western code page.
bool IsUpperByte(char c) {
    // 0xD7 is the multiplication sign amid the capitals, as 0xF7 is the division sign amid the
    // small letters. Letters from 0x80 to 0x9F, such as 0x8A, count as neither case.
    const uint8_t b = Byte(c);
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}
bool IsLowerByte(char c) {
    const uint8_t b = Byte(c);
    return (b >= 'a' && b <= 'z') || (b >= 0xDF && b != 0xF7);
}
char UpperByte(char c) {
    const uint8_t b = Byte(c);
    // Capital and small letter lie 32 apart: 0xE9 gives 0xC9. 0xDF and 0xFF are small letters
    // whose capital is not 32 below them, so they come back unchanged.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b != 0xF7 && b != 0xFF)) return static_cast<char>(b - 32);
    return c;
}
char LowerByte(char c) {
    const uint8_t b = Byte(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<char>(b + 32);
    return c;
}
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = LowerByte(c);
    return r;
}
bool HasCapital(std::string_view s) { return std::any_of(s.begin(), s.end(), IsUpperByte); }
bool HasSmall(std::string_view s) { return std::any_of(s.begin(), s.end(), IsLowerByte); }
bool AllCapitals(std::string_view s) { return HasCapital(s) && !HasSmall(s); }
bool SameIgnoringCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }
bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}
// 0 small letters only, 1 a capital first, 2 all capitals, 3 other mixtures.
int CaseClass(std::string_view s) {
    // The order of the tests matters: a single capital such as "I" is class 2, not 1. Empty text
    // has no capital and leaves here, before s[0] is read.
    if (!HasCapital(s)) return 0;
    if (AllCapitals(s)) return 2;
    return IsUpperByte(s[0]) && !HasCapital(s.substr(1)) ? 1 : 3;
}

// Decides where words begin and end in the caret's paragraph. It holds references, so the request
// has to outlive it. Offsets outside the text are no word, which lets callers step past either end
// without a bounds check; offsets listed as non-text delimit whatever byte stands there.
struct TFragmentScan {
    const std::string& Text;
    const std::vector<int32_t>& NonText;
    bool Apostrophes;
    bool IsWord(int32_t at) const {
        if (at < 0 || at >= static_cast<int32_t>(Text.size())) return false;
        if (std::find(NonText.begin(), NonText.end(), at) != NonText.end()) return false;
        return IsVozezAdidWordChar(Text[static_cast<size_t>(at)], Apostrophes);
    }
};

// A missing list, an empty text and an unlisted text all count as 0. Counts runs parallel to
// Items, so an index into one serves the other.
int32_t CountOf(const TCountedWordList* list, std::string_view text) {
    if (!list || text.empty()) return 0;
    const int32_t at = list->IndexOf(text);
    return at < 0 ? 0 : list->Counts[static_cast<size_t>(at)];
}

// Without a checker nothing counts as correct, so number agreement leaves the candidates alone and
// the merge takes in no new texts.
bool IsCorrect(const TVozezAdidSource& source, const std::string& word) {
    return source.IsCorrect && source.IsCorrect(word);
}

int32_t FindCandidate(const std::vector<TVozezAdidCandidate>& list, std::string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Text == text) return static_cast<int32_t>(i);
    return -1;
}

// The words of a text: runs of word characters, hyphens counted in.
struct TScanWord {
    int32_t Start, End;
};
// Returns half-open ranges in text order. The hyphen belongs to the word here but delimits in
// TFragmentScan, so a hyphenated candidate can be found as one word in the document.
std::vector<TScanWord> ScanWords(const std::string& text, bool apostrophes) {
    std::vector<TScanWord> words;
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n;) {
        const auto isWord = [&](int32_t at) {
            return text[static_cast<size_t>(at)] == '-' ||
                   IsVozezAdidWordChar(text[static_cast<size_t>(at)], apostrophes);
        };
        if (!isWord(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < n && isWord(j))
            ++j;
        words.push_back({i, j});
        i = j;
    }
    return words;
}

// Makes one search over one list. Run or RunOn fills fragment_ and list_; Ranked then works on
// list_ in place and moves it into the result. The fragment and its start stay readable
// afterwards, so that a second finder can look up the same text.
class TCandidateFinder {
public:
    TCandidateFinder(const TVozezAdidRequest& request, const TVozezAdidSource& source,
                     bool apostrophes)
        : r_(request), s_(source), apostrophes_(apostrophes),
          scan_{request.Paragraph, request.NonTextOffsets, apostrophes} {}

    // Pass 1: the longest fragment before the caret that the list continues.
    TVozezAdidResult Run() {
        const std::string& p = r_.Paragraph;
        const int32_t caret = r_.Caret;
        // The fragment: at most 63 characters, never starting inside a word.
        int32_t start = std::max(0, caret - VOZEZADID_MAX_FRAGMENT);
        // When the cut falls inside a word, the rest of that word is skipped. A word that reaches
        // back beyond the limit brings start to the caret and leaves the fragment empty.
        if (start > 0 && scan_.IsWord(start - 1))
            while (start < caret && scan_.IsWord(start))
                ++start;
        while (start < caret && !scan_.IsWord(start))
            ++start;
        // Longest phrase first, then without its first word, and so on.
        while (start < caret) {
            // For "as soon as pos" the tries are the whole, "soon as pos", "as pos" and "pos".
            // fragment_ keeps the last try even when none matched, and that is what pass 2 looks
            // up.
            fragment_ = p.substr(static_cast<size_t>(start), static_cast<size_t>(caret - start));
            fragmentStart_ = start;
            list_.clear();
            if (CollectPrefixMatches(*s_.Words, fragment_, list_)) break;
            while (start < caret && scan_.IsWord(start))
                ++start;
            while (start < caret && !scan_.IsWord(start))
                ++start;
        }
        return Ranked();
    }
    // Pass 2 with another list: the fragment pass 1 tried last, looked up once.
    TVozezAdidResult RunOn(const std::string& fragment, int32_t start) {
        fragment_ = fragment;
        fragmentStart_ = start;
        list_.clear();
        CollectPrefixMatches(*s_.Words, fragment_, list_);
        return Ranked();
    }
    const std::string& Fragment() const { return fragment_; }
    int32_t FragmentStart() const { return fragmentStart_; }
    // The fragment follows a full stop: nothing is offered, from any list.
    bool AfterFullStop() const { return afterFullStop_; }

private:
    // The steps depend on their order: frequencies come before the phrase filter that compares
    // them, number agreement before scoring because scores are looked up by the final text, and
    // sorting before the steps that read rank. The cut to MaxCount is last, so candidates dropped
    // earlier do not use up places.
    TVozezAdidResult Ranked() {
        TVozezAdidResult result;
        const std::string& p = r_.Paragraph;
        if (list_.empty()) return result;
        const int32_t start = fragmentStart_;
        sentenceStart_ = r_.IsSentenceStart && r_.IsSentenceStart(start);
        afterFullStop_ = start > 0 && p[static_cast<size_t>(start - 1)] == '.';
        if (afterFullStop_) return result;
        for (TVozezAdidCandidate& c : list_)
            c.Frequency = c.Source >= 0 ? s_.Words->Counts[static_cast<size_t>(c.Source)] : 0;
        FilterPhrases();
        AgreeInNumber();
        Score();
        ScanDocument();
        std::stable_sort(list_.begin(), list_.end(), [](const auto& a, const auto& b) {
            if (a.Score != b.Score) return a.Score > b.Score;
            if (a.Frequency != b.Frequency) return a.Frequency > b.Frequency;
            return a.Text.size() < b.Text.size();
        });
        GroupInflectedCandidates(list_, s_);
        DropShort();
        DropRedundantPhrases();
        if (static_cast<int32_t>(list_.size()) > r_.MaxCount) list_.resize(static_cast<size_t>(r_.MaxCount));
        result.Candidates = std::move(list_);
        result.WordStart = start;
        // The span ends at the caret, so letters of a word behind the caret are not part of it.
        result.WordLength = r_.Caret - start;
        return result;
    }

    // Drops a phrase from the list when the typed phrases hold a different continuation of the
    // same fragment with a higher count. For the fragment "in the", a typed "in the morning"
    // counted 5 times removes "in the evening" of frequency 3.
    void FilterPhrases() {
        const TCountedWordList* typed = s_.TypedPhrases;
        if (!typed) return;
        // Runs backwards, so an erase does not move the entries still to be visited.
        for (size_t i = list_.size(); i-- > 0;) {
            const TVozezAdidCandidate& c = list_[i];
            if (c.Text.size() <= fragment_.size() || c.Text.find(' ') == std::string::npos) continue;
            // Away from a sentence start, a phrase with capitals that continues the fragment
            // exactly as typed is kept whatever the counts.
            if (!sentenceStart_ && HasCapital(c.Text) && c.Text.starts_with(fragment_)) continue;
            bool drop = false;
            for (size_t k = 0; k < typed->Items.size() && !drop; ++k) {
                const std::string& t = typed->Items[k];
                if (t.size() <= fragment_.size() || !StartsIgnoringCase(t, fragment_)) continue;
                // A typed phrase that agrees with the candidate over their common length is the
                // same continuation, only shorter or longer, and does not compete with it.
                const size_t common = std::min(t.size(), c.Text.size());
                if (SameIgnoringCase(t.substr(0, common), c.Text.substr(0, common))) continue;
                drop = typed->Counts[k] > c.Frequency;
            }
            if (drop) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // The words before the fragment in its paragraph, nearest first, lower-cased.
    std::vector<std::string> PreviousWords(int32_t count) const {
        std::vector<std::string> words;
        int32_t at = fragmentStart_;
        while (static_cast<int32_t>(words.size()) < count) {
            while (at > 0 && !scan_.IsWord(at - 1))
                --at;
            const int32_t end = at;
            while (at > 0 && scan_.IsWord(at - 1))
                --at;
            // Only delimiters were left, so the caller gets fewer words than it asked for, or
            // none.
            if (at == end) break;
            words.push_back(Lower(r_.Paragraph.substr(static_cast<size_t>(at), static_cast<size_t>(end - at))));
        }
        return words;
    }

    // The words come nearest first, so the two-word form is put back in reading order: {"the",
    // "all"} is tested as "the" and then as "all the". Whatever delimiters stood between them
    // become one space, and the entries of list have to be in lower case to match.
    static bool Holds(const std::vector<std::string>& list, const std::vector<std::string>& words) {
        const auto has = [&](const std::string& w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        if (words.empty()) return false;
        if (has(words[0])) return true;
        return words.size() > 1 && has(words[1] + " " + words[0]);
    }

    // After a singular determiner candidates lose a final s, after a plural one they gain it, in
    // both cases only if the checker accepts the result. When both kinds match, the singular wins.
    void AgreeInNumber() {
        const std::vector<std::string> previous = PreviousWords(2);
        if (previous.empty()) return;
        if (Holds(s_.SingularDeterminers, previous)) {
            for (size_t i = 0; i < list_.size();) {
                const std::string& t = list_[i].Text;
                if (t.size() > 1 && (t.back() == 's' || t.back() == 'S')) {
                    const std::string singular = t.substr(0, t.size() - 1);
                    if (IsCorrect(s_, singular)) {
                        // Turning "cats" into "cat" would duplicate a "cat" already listed, so the
                        // entry is erased instead, and i stays to visit the one that moved up.
                        if (FindCandidate(list_, singular) >= 0) {
                            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
                            continue;
                        }
                        list_[i].Text = singular;
                    }
                }
                ++i;
            }
        } else if (Holds(s_.PluralDeterminers, previous)) {
            for (size_t i = 0; i < list_.size();) {
                // This is a copy because the insert below may move the list's storage.
                const std::string t = list_[i].Text;
                if (t.empty() || t.back() == 's' || t.back() == 'S') {
                    ++i;
                    continue;
                }
                const std::string plural = t + (AllCapitals(t) ? "S" : "s");
                if (!IsCorrect(s_, plural)) {
                    ++i;
                    continue;
                }
                const bool present = FindCandidate(list_, plural) >= 0;
                // English keeps both forms: a new plural goes directly before its singular, and i
                // steps past the two. Other languages keep only the plural.
                if (s_.English) {
                    if (!present) {
                        TVozezAdidCandidate c = list_[i];
                        c.Text = plural;
                        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(i), c);
                        ++i;
                    }
                    ++i;
                } else if (present) {
                    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    list_[i++].Text = plural;
                }
            }
        }
    }

    // Scores by typed phrases that share the words before the fragment, and falls back on list
    // frequency when these tell nothing or there is only one candidate. In "in the hou" the
    // contexts are "the " and "in the "; with "in the house" counted twice and "the house" three
    // times, "house" gets 2 * 60 + 3 * 20 = 180.
    void Score() {
        if (list_.size() >= 2) {
            // The last one and two words before the fragment, with the delimiters after them.
            int32_t one = -1, two = -1, at = fragmentStart_;
            for (int32_t n = 0; n < 2; ++n) {
                while (at > 0 && !scan_.IsWord(at - 1))
                    --at;
                const int32_t end = at;
                while (at > 0 && scan_.IsWord(at - 1))
                    --at;
                if (at == end) break;
                (n == 0 ? one : two) = at;
            }
            const auto context = [&](int32_t from) {
                return from < 0 ? std::string()
                                : r_.Paragraph.substr(static_cast<size_t>(from),
                                                      static_cast<size_t>(fragmentStart_ - from));
            };
            const std::string oneWord = context(one), twoWords = context(two);
            bool any = false;
            for (TVozezAdidCandidate& c : list_) {
                c.Score = twoWords.empty() ? 0 : CountOf(s_.TypedPhrases, twoWords + c.Text) * 60;
                // With only one word before the fragment, twoWords is empty and this context
                // decides alone.
                if (!oneWord.empty() && (twoWords.empty() || oneWord.size() < twoWords.size()))
                    c.Score += CountOf(s_.TypedPhrases, oneWord + c.Text) * 20;
                any = any || c.Score > 0;
            }
            // One positive score settles the method for the whole list: the other candidates keep
            // their 0 instead of mixing in frequencies, which are on another scale.
            if (any) return;
        }
        for (TVozezAdidCandidate& c : list_)
            c.Score = c.Frequency + 1;
    }

    // Raises candidates that occur in the text, ignoring case: by 3 for a single word, by 1 for a
    // phrase. Words overlapping the skip range are passed over; with -1, -1 none is, since no word
    // starts before -1.
    void ScanParagraph(const std::string& text, int32_t skipStart, int32_t skipEnd) {
        const std::vector<TScanWord> words = ScanWords(text, apostrophes_);
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i].Start < skipEnd && words[i].End > skipStart) continue;
            std::string phrase = text.substr(static_cast<size_t>(words[i].Start),
                                             static_cast<size_t>(words[i].End - words[i].Start));
            int32_t previous = -1;
            for (TVozezAdidCandidate& c : list_)
                if (SameIgnoringCase(c.Text, phrase)) {
                    c.Score += 3;
                    previous = static_cast<int32_t>(&c - list_.data());
                }
            // The phrase grows word by word from i as long as exactly one space separates the
            // words, the skip range is not touched and the length stays within the limit.
            for (size_t j = i + 1; j < words.size(); ++j) {
                if (words[j].Start != words[j - 1].End + 1 ||
                    text[static_cast<size_t>(words[j - 1].End)] != ' ')
                    break;
                if (words[j].Start < skipEnd && words[j].End > skipStart) break;
                phrase += ' ';
                phrase.append(text, static_cast<size_t>(words[j].Start),
                              static_cast<size_t>(words[j].End - words[j].Start));
                if (static_cast<int32_t>(phrase.size()) > VOZEZADID_MAX_PHRASE) break;
                for (TVozezAdidCandidate& c : list_)
                    if (SameIgnoringCase(c.Text, phrase)) {
                        c.Score += 1;
                        // The shorter match was only part of this phrase, so its 3 points are
                        // taken back. With "New" and "New York" as candidates, the text "New York"
                        // leaves "New" where it was and raises "New York" by 1.
                        if (previous >= 0) list_[static_cast<size_t>(previous)].Score -= 3;
                        previous = static_cast<int32_t>(&c - list_.data());
                    }
            }
        }
    }

    void ScanDocument() {
        // The clock starts before the caret's own paragraph, which is scanned in full however long
        // it takes. The limit is tested only between the other paragraphs, so a long one can
        // overrun it; paragraphs not reached add no score.
        const auto began = std::chrono::steady_clock::now();
        const auto expired = [&] {
            return std::chrono::steady_clock::now() - began > std::chrono::milliseconds(49);
        };
        // The word being typed is not counted.
        int32_t typedEnd = r_.Caret;
        while (scan_.IsWord(typedEnd))
            ++typedEnd;
        int32_t typedStart = r_.Caret;
        while (typedStart > 0 && scan_.IsWord(typedStart - 1))
            --typedStart;
        ScanParagraph(r_.Paragraph, typedStart, typedEnd);
        if (r_.ScoreInDocument) r_.ScoreInDocument(list_);
        for (const std::string& text : r_.OtherParagraphs) {
            if (expired()) break;
            ScanParagraph(text, -1, -1);
        }
    }

    // Removes candidates that would add fewer than AddedLength characters. A removed one takes
    // with it the entries right behind it that score less than half as much, so weak ones do not
    // move up into its place: after a score of 10, a 4 goes and a 5 ends the run.
    void DropShort() {
        for (size_t i = 0; i < list_.size();) {
            // Number agreement can leave a text shorter than the fragment; the unsigned difference
            // then wraps, and the cast makes it negative.
            if (static_cast<int32_t>(list_[i].Text.size() - fragment_.size()) >= r_.AddedLength) {
                ++i;
                continue;
            }
            const int32_t score = list_[i].Score;
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
            while (i < list_.size() && list_[i].Score * 2 < score)
                list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // A phrase gives way to a higher-ranked candidate equal to its first word: with "house" above
    // "house of cards", the phrase goes. Away from a sentence start it stays if that word has a
    // capital, or if the phrase has one and continues the fragment exactly as typed.
    void DropRedundantPhrases() {
        // Runs backwards for the sake of the erase and stops before index 0, which has nothing
        // ranked above it.
        for (size_t k = list_.size(); k-- > 1;) {
            const std::string& t = list_[k].Text;
            const size_t space = t.find(' ');
            if (space == std::string::npos) continue;
            const std::string first = t.substr(0, space);
            for (size_t h = 0; h < k; ++h) {
                if (!SameIgnoringCase(list_[h].Text, first)) continue;
                const bool capitalisedTyped = HasCapital(t) && t.starts_with(fragment_);
                if (sentenceStart_ || (!HasCapital(list_[h].Text) && !capitalisedTyped)) {
                    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
            }
        }
    }

    const TVozezAdidRequest& r_;
    const TVozezAdidSource& s_;
    bool apostrophes_;
    TFragmentScan scan_;
    std::string fragment_;
    int32_t fragmentStart_ = 0;
    bool sentenceStart_ = false;
    bool afterFullStop_ = false;
    std::vector<TVozezAdidCandidate> list_;
};

// A candidate of the other English list is offered only when the caret's checker takes it:
// the whole of it, or every word of a phrase.
bool AcceptedByFirstChecker(const TVozezAdidSource& source, const std::string& text) {
    if (IsCorrect(source, text)) return true;
    const std::vector<TScanWord> words = ScanWords(text, true);
    // With fewer than two words there is nothing to check beyond the whole, which was refused
    // above.
    if (words.size() < 2) return false;
    return std::all_of(words.begin(), words.end(), [&](const TScanWord& w) {
        return IsCorrect(source, text.substr(static_cast<size_t>(w.Start), static_cast<size_t>(w.End - w.Start)));
    });
}

// Puts the candidate before the first one with a lower score.
void InsertByScore(std::vector<TVozezAdidCandidate>& list, TVozezAdidCandidate candidate) {
    // Entries with an equal score stay ahead of the newcomer.
    const auto at = std::find_if(list.begin(), list.end(), [&](const TVozezAdidCandidate& c) {
        return c.Score < candidate.Score;
    });
    list.insert(at, std::move(candidate));
}

// Merges by exact text. A text already listed keeps its entry and at most takes over a higher
// score; a new one has to pass the first checker.
void MergeOtherEnglish(TVozezAdidResult& result, std::vector<TVozezAdidCandidate> other,
                       const TVozezAdidSource& source, int32_t maxCount) {
    std::vector<TVozezAdidCandidate>& list = result.Candidates;
    for (TVozezAdidCandidate& c : other) {
        const int32_t at = FindCandidate(list, c.Text);
        if (at >= 0) {
            // Ranked higher by the other list: it moves up.
            if (c.Score > list[static_cast<size_t>(at)].Score) {
                TVozezAdidCandidate moved = list[static_cast<size_t>(at)];
                moved.Score = c.Score;
                list.erase(list.begin() + at);
                InsertByScore(list, std::move(moved));
            }
            continue;
        }
        if (!AcceptedByFirstChecker(source, c.Text)) continue;
        // The index pointed into the other list and would name a wrong entry in this one.
        c.Source = -1;
        InsertByScore(list, std::move(c));
    }
    // Inserting by score may have separated inflected forms, so they are grouped again before the
    // cut.
    GroupInflectedCandidates(list, source);
    if (static_cast<int32_t>(list.size()) > maxCount) list.resize(static_cast<size_t>(maxCount));
}

} // namespace

std::string FoldVozezAdidCase(std::string_view text) {
    return Lower(text);
}

// Digits and the underscore belong to words, the hyphen does not. The straight apostrophe and 0x92
// both follow the parameter.
bool IsVozezAdidWordChar(char c, bool apostrophesAsDelimiters) {
    const uint8_t b = Byte(c);
    if (b == '\'' || b == 0x92) return !apostrophesAsDelimiters;
    if (b < 0x80) return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
    // Letters of the Western code page; its quotes, dashes and spaces delimit.
    switch (b) {
    case 0x82: case 0x84: case 0x85: case 0x8B: case 0x91: case 0x93: case 0x94: case 0x96:
    case 0x97: case 0x9B: case 0xA0: case 0xAB: case 0xBB: case 0xBF: case 0xA1:
        return false;
    default:
        // From 0xC0 up all bytes pass, 0xD7 and 0xF7 included, although the case functions do not
        // treat those two as letters.
        return b >= 0xC0 || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C ||
               b == 0x9E || b == 0x9F;
    }
}

// Needs Items sorted by CaseFoldKey, since it bisects and then reads one contiguous run. Matches
// are appended to out, and the return value says whether out holds anything at all, earlier
// entries included.
bool CollectPrefixMatches(const TCountedWordList& words, std::string_view fragment,
                          std::vector<TVozezAdidCandidate>& out) {
    // One or two characters are too few to complete; out is left as it was.
    if (fragment.size() <= 2) return !out.empty();
    const std::string key = CaseFoldKey(words.Language, fragment);
    const auto begins = [&](size_t i) {
        const std::string& item = words.Items[i];
        return item.size() >= fragment.size() &&
               CaseFoldKey(words.Language, std::string_view(item).substr(0, fragment.size())) == key;
    };
    // The first entry not sorted before the fragment; entries that begin with it follow.
    size_t low = 0, high = words.Items.size();
    // Entries are compared only by as many characters as the fragment has. For "hou", "hot" lies
    // before it, while "hours" and "house" both reduce to "hou" and count as equal, so low ends on
    // the first of them.
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const std::string& item = words.Items[mid];
        const std::string head =
            CaseFoldKey(words.Language, std::string_view(item).substr(0, std::min(item.size(), fragment.size())));
        if (head < key)
            low = mid + 1;
        else
            high = mid;
    }
    for (size_t i = low; i < words.Items.size() && begins(i); ++i) {
        const std::string& entry = words.Items[i];
        TVozezAdidCandidate c;
        c.Source = static_cast<int32_t>(i);
        // Case follows what was typed: "hou" takes "house" as it is, "HOU" gives "HOUSE" and "Hou"
        // gives "House". Unless the fragment is all capitals, an entry with capitals of its own
        // keeps its spelling, so "par" gives "Paris".
        if (entry.starts_with(fragment)) {
            c.Text = entry;
        } else if (AllCapitals(fragment)) {
            c.Text = entry;
            for (char& ch : c.Text)
                ch = UpperByte(ch);
        } else if (IsUpperByte(fragment[0]) && !HasCapital(entry)) {
            c.Text = entry;
            c.Text[0] = UpperByte(c.Text[0]);
        } else {
            c.Text = entry;
        }
        // After the change of case two entries can read alike, as "House" and "house" do for
        // "Hou"; the first one keeps its place and its count.
        if (FindCandidate(out, c.Text) < 0) out.push_back(std::move(c));
    }
    return !out.empty();
}

// Says whether completion may go ahead when the caret has word characters behind it, which is so
// when a new word is being typed right before an existing one. In "beauhouse" with the caret after
// "beau", the whole is no word but "house" is, so it may; in "household" after "house" the whole
// is correct, so it may not.
bool InsideWordRule(const std::string& paragraph, int32_t caret, const TVozezAdidSource& source,
                    bool apostrophesAsDelimiters) {
    const int32_t n = static_cast<int32_t>(paragraph.size());
    const auto isWord = [&](int32_t at) {
        return at >= 0 && at < n && IsVozezAdidWordChar(paragraph[static_cast<size_t>(at)], apostrophesAsDelimiters);
    };
    int32_t end = caret;
    while (isWord(end))
        ++end;
    if (end == caret) return true;
    int32_t start = caret;
    while (isWord(start - 1))
        --start;
    const std::string tail = paragraph.substr(static_cast<size_t>(caret), static_cast<size_t>(end - caret));
    const std::string whole = paragraph.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    if (IsCorrect(source, whole)) return false;
    // The word list can vouch for a tail that the checker does not accept.
    return IsCorrect(source, tail) || (source.Words && source.Words->IndexOf(tail) >= 0);
}

// Moves inflected forms up behind the first of their family and leaves the rest in order: walk,
// talk, walked, walks becomes walk, walked, walks, talk. Only forms with the same case pattern are
// joined. One or two candidates cannot be regrouped, so they are left alone.
void GroupInflectedCandidates(std::vector<TVozezAdidCandidate>& candidates,
                              const TVozezAdidSource& source) {
    if (candidates.size() <= 2 || !source.Family) return;
    std::vector<std::vector<std::string>> families;
    for (const TVozezAdidCandidate& c : candidates) {
        std::vector<std::string> family = source.Family(c.Text);
        family.push_back(Lower(c.Text));
        for (std::string& w : family)
            w = Lower(w);
        // The binary search in share needs sorted families.
        std::sort(family.begin(), family.end());
        families.push_back(std::move(family));
    }
    const auto share = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        for (const std::string& w : a)
            if (std::binary_search(b.begin(), b.end(), w)) return true;
        return false;
    };
    for (size_t i = 0; i < candidates.size(); ++i) {
        size_t insertAt = i + 1;
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            if (!share(families[i], families[j]) ||
                CaseClass(candidates[i].Text) != CaseClass(candidates[j].Text))
                continue;
            // Both vectors are rotated alike, since families[i] has to go on describing
            // candidates[i]. The entries between insertAt and j shift by one and keep their order.
            if (j != insertAt) {
                std::rotate(candidates.begin() + static_cast<std::ptrdiff_t>(insertAt),
                            candidates.begin() + static_cast<std::ptrdiff_t>(j),
                            candidates.begin() + static_cast<std::ptrdiff_t>(j + 1));
                std::rotate(families.begin() + static_cast<std::ptrdiff_t>(insertAt),
                            families.begin() + static_cast<std::ptrdiff_t>(j),
                            families.begin() + static_cast<std::ptrdiff_t>(j + 1));
            }
            ++insertAt;
        }
    }
}

TVozezAdidResult FindVozezAdidCandidates(const TVozezAdidRequest& request,
                                         const TVozezAdidSource& source,
                                         const TVozezAdidSource* second) {
    TVozezAdidResult none;
    const int32_t caret = request.Caret;
    // The caret is checked against the paragraph before it is used as an index. With one or two
    // characters before it no fragment could be long enough for CollectPrefixMatches.
    if (!request.Enabled || request.HasSelection || request.Overwrite || caret <= 2 ||
        caret > static_cast<int32_t>(request.Paragraph.size()))
        return none;
    if (request.LoaderRunning || !source.Words || source.Words->Size() == 0) return none;
    const TFragmentScan scan{request.Paragraph, request.NonTextOffsets, request.ApostrophesAsDelimiters};
    if (!scan.IsWord(caret - 1)) return none;
    // In the middle of a word the completion goes ahead only if what follows the caret can stand
    // as a word of its own.
    if (scan.IsWord(caret) && !InsideWordRule(request.Paragraph, caret, source, request.ApostrophesAsDelimiters))
        return none;
    TCandidateFinder first(request, source, request.ApostrophesAsDelimiters);
    TVozezAdidResult result = first.Run();
    // An empty fragment gives pass 2 nothing to look up, and after a full stop the second list
    // must not offer anything either.
    if (first.AfterFullStop() || first.Fragment().empty()) return result;
    // Pass 2, with apostrophes as delimiters: the other English list for the fragment pass 1
    // tried last, merged in; or, in a language of elisions ("l'homme"), the whole search again
    // when pass 1 found nothing.
    if (second && second->Words && second->Words->Size() > 0) {
        TCandidateFinder other(request, *second, true);
        TVozezAdidResult more = other.RunOn(first.Fragment(), first.FragmentStart());
        if (more.Candidates.empty()) return result;
        // Pass 1 may have found nothing and set no span, so the span comes from the pass that has
        // candidates.
        if (result.Candidates.empty()) {
            result.WordStart = more.WordStart;
            result.WordLength = more.WordLength;
        }
        MergeOtherEnglish(result, std::move(more.Candidates), source, request.MaxCount);
        return result;
    }
    // In "l'hom" the apostrophe at first joins the letters into one word; as a delimiter it leaves
    // "hom" to be completed. If apostrophes already delimited, the same search would only be
    // repeated.
    if (!second && request.Elisions && result.Candidates.empty() && !request.ApostrophesAsDelimiters)
        return TCandidateFinder(request, source, true).Run();
    return result;
}

// Gives the typed word together with one and with two words before it, delimiters included. For
// "over the house" with start 9 and length 5 the result is "the house" and "over the house"; when
// no word precedes, it is the typed word alone.
std::vector<std::string> CollectTypedWords(const std::string& paragraph, int32_t start,
                                           int32_t length) {
    const int32_t end = start + length;
    // Words of one or two characters are not collected, and a span outside the paragraph is turned
    // away before it is used as an index.
    if (length <= 2 || start < 0 || end > static_cast<int32_t>(paragraph.size())) return {};
    const auto isWord = [&](int32_t at) { return IsVozezAdidWordChar(paragraph[static_cast<size_t>(at)], false); };
    // The start of the word before `from`, or -1 when none precedes it.
    const auto wordBefore = [&](int32_t from) {
        int32_t at = from;
        while (at > 0 && !isWord(at - 1))
            --at;
        const int32_t wordEnd = at;
        while (at > 0 && isWord(at - 1))
            --at;
        return at == wordEnd ? -1 : at;
    };
    const auto text = [&](int32_t from) {
        return paragraph.substr(static_cast<size_t>(from), static_cast<size_t>(end - from));
    };
    const int32_t first = wordBefore(start);
    if (first < 0) return {text(start)};
    std::vector<std::string> phrases{text(first)};
    // A further word needs at least one character and one delimiter before first, so there is no
    // room for one below 2.
    if (first >= 2) {
        const int32_t second = wordBefore(first);
        if (second >= 0) phrases.push_back(text(second));
    }
    return phrases;
}

} // namespace vel
