// The document matcher: a backtracking match of the token tree at one start position, with
// lazy and greedy repetition, groups, back references and boundaries, and the driver that
// tries the start positions of the scope one after another.

#include "dialogs/find/FindMatcher.h"

#include "core/CharTables.h"
#include "core/Units.h"
#include "dialogs/find/FindChars.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "ui/FontManager.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace vel {

// Matches a compiled pattern against the paragraphs of a document. FindFrom sets up a TImpl for
// one search, calls Prepare and walks the start positions forward or backward. Attempt recurses
// through Seq and Token, where a token succeeds only if the rest of the pattern, passed to it as a
// continuation, succeeds too. Failed states are remembered across attempts, and one step count
// bounds the whole search. ReportMatch cuts a success down to the part between the context bars.
// FindInstancesInParagraph runs the same matcher on one paragraph for SearchInstancesStep, with
// the document's find scope swapped meanwhile.
bool TFindFormat::IsEmpty() const {
    return Char == UndefinedCharFormat && Par == UndefinedParFormat && StyleName.empty();
}

bool TFindFormat::HasParagraphOrStyle() const {
    return Par != UndefinedParFormat || !StyleName.empty();
}

// A unit belongs to the set when Exact holds it, Loose holds its key, or one of the class codes
// accepts it. The ranges are spread into the bit lists once, so a test costs the same however wide
// they are.
struct TSetTable {
    std::vector<bool> Exact;          // by unit
    std::vector<bool> Loose;          // by LooseCharKey
    std::vector<char16_t> ClassCodes; // class members (22..29, pictures), tested one by one
};

namespace {

// Search positions without the page and line words.
struct TPos {
    // The defaulted ordering compares members in the order they are declared, so Par must stay
    // before Off for "less than" to mean earlier in the document.
    int32_t Par = 0;
    int32_t Off = 0;
    bool operator==(const TPos&) const = default;
    auto operator<=>(const TPos&) const = default;
};

TDocPosition ToDoc(TPos p) {
    return {p.Par, p.Off, 0, 0};
}

// Nested repetitions of one attempt; deeper ones stop the search as too complex rather
// than overrun the stack.
constexpr int32_t MAX_DEPTH = 3000;

// Marks a state that has no key. Failed finds it past the end of its list and answers false, and
// Record drops it, so such a state is simply tried again each time.
constexpr uint32_t NO_STATE = UINT32_MAX;

// Failures remembered for the search: one bit per (state, position). Each state keeps the
// bits of one paragraph at hand (a search works through a paragraph at a time) and the
// others in a map.
class TFailureMemo {
public:
    // States and words beyond those recorded count as not failed, so a look-up never grows the
    // lists. Offset 130, for example, is bit 2 of word 2 (130 >> 6 is 2 and 130 & 63 is 2).
    bool Failed(uint32_t state, TPos p) const {
        if (state >= states_.size()) return false;
        const std::vector<uint64_t>* bits = Bits(states_[state], p.Par);
        const auto word = static_cast<size_t>(p.Off >> 6);
        return bits && word < bits->size() && ((*bits)[word] >> (p.Off & 63) & 1);
    }
    void Record(uint32_t state, TPos p) {
        if (state == NO_STATE) return;
        if (state >= states_.size()) states_.resize(state + 1);
        TStateBits& s = states_[state];
        // The first paragraph recorded for a state keeps the Current list for the whole search,
        // and other paragraphs go to the map. A Par of -1 means that nothing has been recorded
        // yet.
        if (s.Par == -1) s.Par = p.Par;
        std::vector<uint64_t>& bits = p.Par == s.Par ? s.Current : s.Others[p.Par];
        const auto word = static_cast<size_t>(p.Off >> 6);
        if (word >= bits.size()) bits.resize(word + 1, 0);
        bits[word] |= 1ull << (p.Off & 63);
    }

private:
    struct TStateBits {
        int32_t Par = -1;
        std::vector<uint64_t> Current;
        std::unordered_map<int32_t, std::vector<uint64_t>> Others;
    };
    static const std::vector<uint64_t>* Bits(const TStateBits& s, int32_t par) {
        if (par == s.Par) return &s.Current;
        auto it = s.Others.find(par);
        return it == s.Others.end() ? nullptr : &it->second;
    }
    std::vector<TStateBits> states_;
};

// Wide characters are judged by ICU's letter and digit classes, the others by the paragraph's own
// delimiter test. The index must lie inside the paragraph, since both arrays are read without a
// check.
bool WordCharAt(const TPar& par, const char16_t* wide, const uint8_t* comp, int32_t i) {
    if (comp[i] == scWideChar) return u_isalnum(wide[i]) != 0;
    return !par.IsWordDelimiter(comp[i], i);
}

} // namespace

// The state of one search (one FindFrom call).
struct TDocMatcher::TImpl {
    TDoc& doc;
    TFindPatterns& patterns;
    TDocMatcher& owner;
    const TSearchRequest& request;
    const TToken& root;
    bool exact = false, backward = false;
    // Read only by BeforeLimit, so it bounds a backward search and has no effect on a forward one.
    TPos limit;
    TPos textEnd;
    bool hasChar = false, hasPar = false;
    TCharFormat charCriteria;
    TParFormat parCriteria;
    bool memoOn = false;
    int32_t firstVariable = INT32_MAX; // top-level index of the first variable-width token
    TFailureMemo memo;
    std::unordered_map<uint64_t, uint32_t> stateIds;
    // An entry stores the tuple plus 1, so the zeros it starts with mean an empty slot and cannot
    // be taken for tuple 0.
    std::pair<uint64_t, uint32_t> stateCache[64] = {};
    TPos attemptStart;
    int32_t attemptStory = 0;
    int32_t depth = 0;
    // Once this is set the recursion unwinds by returning false. The callers test it before they
    // record a failure, because a match that was cut short says nothing about whether the position
    // could have matched.
    bool stopped = false;
    TSearchEnd end = TSearchEnd::Finished;
    std::chrono::steady_clock::time_point lastPump = std::chrono::steady_clock::now();
    // Indexed by top-level token. Backtracking overwrites the entries, so they describe a match
    // only after Attempt has returned true.
    std::vector<TPos> tokStart, tokEnd;
    std::vector<TPos> capStart, capEnd; // by group number
    std::vector<int32_t> groupOf;       // top-level token -> group number, -1
    TPos wholeEnd;
    // Positions of the greedy repetitions in progress, one list per nesting level, kept
    // between attempts: a run over a long paragraph would otherwise grow and touch fresh
    // memory each time.
    std::vector<std::unique_ptr<std::vector<TPos>>> posPool;
    size_t nesting = 0;
    // Lends out the list of the current nesting level until the end of the enclosing block. The
    // pool holds pointers to lists, not the lists themselves, so a list that an outer level still
    // refers to stays in place when an inner level makes the pool grow.
    template <class T> struct TScratch {
        std::vector<T>& List;
        size_t& Level;
        TScratch(std::vector<std::unique_ptr<std::vector<T>>>& pool, size_t& level)
            : List(Take(pool, level)), Level(level) {
            ++Level;
        }
        ~TScratch() { --Level; }
        TScratch(const TScratch&) = delete;
        TScratch& operator=(const TScratch&) = delete;
        static std::vector<T>& Take(std::vector<std::unique_ptr<std::vector<T>>>& pool,
                                    size_t level) {
            while (pool.size() <= level)
                pool.push_back(std::make_unique<std::vector<T>>());
            pool[level]->clear();
            return *pool[level];
        }
    };
    const uint32_t* quickKeys = nullptr; // the loose keys, when the first character is plain
    uint32_t quickKey = 0;

    TImpl(TDoc& d, TFindPatterns& p, TDocMatcher& o, const TSearchRequest& r)
        : doc(d), patterns(p), owner(o), request(r), root(p.FindRoot) {}

    // ---- text ----
    const TPar* Par(int32_t p) const { return doc.GetParagraph(p); }
    int32_t Len(int32_t p) const {
        const TPar* par = Par(p);
        return par ? par->CharCount() : 0;
    }
    const char16_t* Wide(int32_t p) const {
        TPar* par = doc.GetParagraph(p);
        // Must run before WideText is read. The paragraph has to exist, since this method, unlike
        // Len, does not test for null.
        par->BuildWideText();
        return reinterpret_cast<const char16_t*>(par->WideText.Bytes());
    }
    bool InTable(int32_t p) const {
        const TPar* par = Par(p);
        return par && par->Format[paInTable] != 0 && par->Format[paInTable] != UNDEFINED_VALUE;
    }
    // A position at or past its paragraph's end moves to the next paragraph of the same
    // story inside the text range; false when there is none.
    bool Normalize(TPos& pos) const {
        // This loops because the next paragraph may have no characters either. The position may
        // have moved even when the answer is false, so callers work on a copy or go back to the
        // old value.
        while (pos.Off >= Len(pos.Par)) {
            const int32_t next = pos.Par + 1;
            if (next > textEnd.Par || next >= doc.ParagraphCount() ||
                doc.GetStoryOfParagraph(next) != attemptStory)
                return false;
            pos = {next, 0};
        }
        return true;
    }

    // ---- budget and cancel ----
    bool Step() {
        // A false result means "unwind", not "no match here". The count is kept in the matcher and
        // reset by FindFrom, so the budget covers all the start positions of a search together.
        if (stopped) return false;
        if (++owner.steps_ > request.StepBudget) {
            stopped = true;
            end = TSearchEnd::TooComplex;
            return false;
        }
        // The clock is read only when the count is a multiple of 4096, and the callback runs at
        // most once a second, so neither weighs on the matching. A true result from the callback
        // cancels the search.
        if ((owner.steps_ & 4095) == 0 && request.PumpMessages) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPump >= std::chrono::milliseconds(1000)) {
                lastPump = now;
                if (request.PumpMessages()) {
                    stopped = true;
                    end = TSearchEnd::Cancelled;
                    return false;
                }
            }
        }
        return true;
    }

    // ---- scope and formats ----
    bool InScope(TPos p) const { return owner.IsInSearchScope(ToDoc(p)); }

    bool ParFormatOk(int32_t p) const {
        const TParFormat& f = Par(p)->Format;
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
            const int32_t want = parCriteria[w];
            if (want == UNDEFINED_VALUE) continue;
            // Indents are compared after conversion to unit values, so two twip values that
            // convert to the same figure count as equal. The other words must be identical.
            if (w == paFirstIndent || w == paLeftIndent || w == paRightIndent) {
                if (TwipsToUnitValue(want) != TwipsToUnitValue(f[w])) return false;
            } else if (want != f[w]) {
                return false;
            }
        }
        return true;
    }

    bool CharFormatOk(int32_t p, int32_t i) const {
        TCharFormat f;
        doc.GetParagraphCharFormat(p, i + 1, f);
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
            const int32_t want = charCriteria[w];
            if (want == UNDEFINED_VALUE) continue;
            if (w == cfFont) {
                if (!SameFace(want, f[w])) return false;
            } else if (w == cfHighlight && want == static_cast<int32_t>(0xFE000000u)) {
                if (f[w] == AUTOMATIC_COLOR) return false;
            } else if (want != f[w]) {
                return false;
            }
        }
        return true;
    }

    // Different font numbers still match when both are registered under the same FontId. Without a
    // font manager, or with an unregistered font, only equal numbers match.
    static bool SameFace(int32_t a, int32_t b) {
        if (a == b) return true;
        const TFontManager* fonts = FontManager();
        const TRegFont* fa = fonts ? fonts->GetRegFont(a) : nullptr;
        const TRegFont* fb = fonts ? fonts->GetRegFont(b) : nullptr;
        return fa && fb && fa->FontId == fb->FontId;
    }

    bool FormatOk(int32_t p, int32_t i) const {
        return (!hasPar || ParFormatOk(p)) && (!hasChar || CharFormatOk(p, i));
    }

    // ---- characters ----
    bool NoteKindOk(char16_t code, int32_t p, int32_t i) const {
        // Inside the note stories the story itself decides: 2 holds endnotes and 1 footnotes.
        // Elsewhere the note of the reference field at the character decides, and a mark without
        // such a note counts as a footnote's.
        const int32_t story = doc.GetStoryOfParagraph(p);
        const bool wantEndnote = code == pcEndnoteMark;
        if (story == 1 || story == 2) return (story == 2) == wantEndnote;
        const TField* f = doc.FindFieldAt({p, i, 0, 0}, nullptr, nullptr, 255, fkNoteReference);
        if (f && f->Note) return (f->Note->Endnote != 0) == wantEndnote;
        return !wantEndnote;
    }

    bool CharOk(const TToken& t, char16_t d, int32_t p, int32_t i) {
        if (t.Kind == ptChar) {
            // An escaped token is compared exactly even in a loose search. The note marks pass
            // this first test for either kind of note, so NoteKindOk has to follow.
            if (!MatchPatternChar(t.Code, d, exact || t.Escaped)) return false;
            if (t.Code == pcFootnoteMark || t.Code == pcEndnoteMark)
                return NoteKindOk(t.Code, p, i);
            return true;
        }
        const bool in = InSet(t, d);
        return t.Kind == ptSet ? in : !in;
    }

    const TSetTable& SetTable(const TToken& t) {
        // The table differs between exact and loose searches, so the key is the token's address
        // doubled, plus 1 for exact. Since it rests on an address, the tables must be dropped when
        // the pattern changes; PatternChanged does that.
        const uint64_t key = reinterpret_cast<uintptr_t>(&t) * 2 + (exact ? 1 : 0);
        auto& slot = owner.sets_[key];
        if (!slot) slot = BuildSet(t);
        return *slot;
    }

    std::unique_ptr<TSetTable> BuildSet(const TToken& t) const {
        auto table = std::make_unique<TSetTable>();
        table->Exact.assign(0x10000, false);
        // Four entries more than there are units, because the keys of the space, dash and quote
        // classes run from 0x10000 to 0x10003.
        table->Loose.assign(0x10004, false);
        for (size_t m = 0; m < t.Ranges.size(); ++m) {
            // A range keeps its first unit in the low 16 bits and its last in the high 16. For
            // example, 0x007A0061 is a to z. The loop counter is 32 bits wide, so a range that
            // ends at 0xFFFF still terminates.
            const uint32_t low = uint32_t(t.Ranges[m]) & 0xFFFF, high = uint32_t(t.Ranges[m]) >> 16;
            const bool exactMember = exact || t.RangeEscaped[m];
            for (uint32_t c = low; c <= high; ++c) {
                const auto u = static_cast<char16_t>(c);
                if ((c >= pcAnyChar && c <= pcEndnoteMark) || c == pcPicture)
                    table->ClassCodes.push_back(u);
                else if (exactMember)
                    table->Exact[c] = true;
                else
                    table->Loose[LooseCharKey(u)] = true;
            }
        }
        return table;
    }

    bool InSet(const TToken& t, char16_t d) {
        const TSetTable& table = SetTable(t);
        if (table.Exact[d] || table.Loose[LooseCharKey(d)]) return true;
        for (char16_t c : table.ClassCodes)
            if (c != pcWhiteSpace && MatchPatternChar(c, d, true)) return true;
        return false;
    }

    // ---- one repetition of an atom ----
    bool StepChar(const TToken& t, TPos& pos, bool context) {
        // Both this and a later refusal can leave the position changed, so the repetition loops
        // pass a copy and keep their own.
        if (!Normalize(pos)) return false;
        const char16_t* wide = Wide(pos.Par);
        const int32_t len = Len(pos.Par);
        int32_t i = pos.Off;
        // The last character is never skipped, so the reads below stay inside the paragraph. If an
        // optional hyphen stands at offset 2 and the wanted character at 3, a step from 2 ends at
        // 4 and the hyphen becomes part of the whole match.
        if (patterns.SkipOptionalHyphens)
            while (i < len - 1 && wide[i] == scOptionalHyphen)
                ++i;
        const uint8_t comp = Par(pos.Par)->Companion.Bytes()[i];
        // Cell and row ends are refused whatever the token is, even for pcAnyChar, so a run of any
        // characters stops at the end of its cell.
        if (comp == scCellEnd || comp == scRowEnd) return false;
        if (i == 0 && attemptStart.Par < pos.Par && !InTable(pos.Par - 1) && InTable(pos.Par))
            return false; // a match never runs from body text into a table
        // Characters matched as context need not have the wanted format; only those between the
        // bars must.
        if (!context && !FormatOk(pos.Par, i)) return false;
        if (!CharOk(t, wide[i], pos.Par, i)) return false;
        const TPos after{pos.Par, i + 1};
        if (!InScope(after)) return false;
        pos = after;
        return true;
    }

    bool BoundaryAt(const TToken& t, TPos pos) const {
        // The end of one paragraph and the start of the next are the same place here: a position
        // at the end of paragraph 4 is tested as offset 0 of paragraph 5. If there is no next
        // paragraph, the length test below answers false.
        TPos at = pos;
        if (!Normalize(at)) at = pos;
        const TPar* par = Par(at.Par);
        const int32_t len = Len(at.Par);
        if (at.Off >= len) return false;
        const uint8_t* comp = par->Companion.Bytes();
        const bool mark = comp[at.Off] == scCellEnd || comp[at.Off] == scRowEnd;
        if (t.Kind == ptParStart) return at.Off == 0 && !mark;
        const char16_t* wide = Wide(at.Par);
        const bool wordHere = WordCharAt(*par, wide, comp, at.Off);
        const bool wordBefore = at.Off > 0 && WordCharAt(*par, wide, comp, at.Off - 1);
        if (t.Kind == ptWordStart) return !mark && !wordBefore && wordHere;
        return at.Off >= 1 && wordBefore && !wordHere; // ptWordEnd
    }

    bool SameChar(char16_t a, char16_t b) const {
        return a == b || (!exact && LooseCharKey(a) == LooseCharKey(b));
    }

    // A copy of a group's text at pos (its shape and text).
    bool StepRef(const TToken& t, TPos& pos, bool context) {
        if (t.GroupIndex < 0 || t.GroupIndex >= static_cast<int32_t>(capStart.size())) return false;
        const TPos gs = capStart[static_cast<size_t>(t.GroupIndex)];
        const TPos ge = capEnd[static_cast<size_t>(t.GroupIndex)];
        // The group matched no text, so its copy is empty as well and succeeds without moving.
        if (gs == ge) return true;
        TPos at = pos;
        if (!Normalize(at)) return false;
        const TToken& group = *root.Groups[static_cast<size_t>(t.GroupIndex)];
        // CompareCopy looks only at characters and formats, so a boundary at either edge of the
        // group has to be tested again at the edges of the copy.
        if (!group.Tokens.empty() && group.Tokens.front()->IsBoundary() &&
            !BoundaryAt(*group.Tokens.front(), at))
            return false;
        TPos copyEnd;
        if (!CompareCopy(gs, ge, at, context, copyEnd)) return false;
        if (!group.Tokens.empty() && group.Tokens.back()->Kind == ptWordEnd &&
            !BoundaryAt(*group.Tokens.back(), copyEnd))
            return false;
        if (!InScope(copyEnd)) return false;
        pos = copyEnd;
        return true;
    }

    bool CompareCopy(TPos gs, TPos ge, TPos at, bool context, TPos& copyEnd) {
        // The copy must break into paragraphs where the group did. If the group runs from offset 5
        // of a 12-character paragraph to offset 3 of the next, a copy at offset 20 needs a
        // paragraph of 27 characters (7 left in both) followed by one of at least 3. These checks
        // come before the loop, which then moves both positions on together without testing the
        // copy's bounds.
        const int32_t span = ge.Par - gs.Par;
        if (span > 0) {
            if (at.Par + span >= doc.ParagraphCount()) return false;
            if (doc.GetStoryOfParagraph(at.Par + span) != doc.GetStoryOfParagraph(gs.Par))
                return false;
            if (Len(at.Par) - at.Off != Len(gs.Par) - gs.Off) return false;
            for (int32_t k = 1; k < span; ++k)
                if (Len(at.Par + k) != Len(gs.Par + k)) return false;
            if (Len(at.Par + span) < ge.Off) return false;
        } else if (at.Off + (ge.Off - gs.Off) > Len(at.Par)) {
            return false;
        }
        TPos src = gs, dst = at;
        while (src != ge) {
            if (src.Off >= Len(src.Par)) {
                src = {src.Par + 1, 0};
                dst = {dst.Par + 1, 0};
                continue;
            }
            if (!Step()) return false;
            if (!SameChar(Wide(src.Par)[src.Off], Wide(dst.Par)[dst.Off])) return false;
            if (!context && !FormatOk(dst.Par, dst.Off)) return false;
            ++src.Off;
            ++dst.Off;
        }
        copyEnd = dst;
        return true;
    }

    bool StepAtom(const TToken& t, TPos& pos, bool context) {
        return t.Kind == ptRef ? StepRef(t, pos, context) : StepChar(t, pos, context);
    }

    // ---- memo states ----
    uint32_t StateId(uint64_t tuple) {
        // Loops ask for the same few states over and over: a small cache in front of the map.
        auto& slot = stateCache[(tuple ^ tuple >> 17 ^ tuple >> 41) & 63];
        if (slot.first == tuple + 1) return slot.second;
        // Identifiers are handed out in sequence from 0, because the memo uses them directly as
        // indexes into its list of states.
        auto [it, added] = stateIds.try_emplace(tuple, static_cast<uint32_t>(stateIds.size()));
        slot = {tuple + 1, it->second};
        return it->second;
    }
    // Once an unbounded repetition has reached its minimum, further counts make no difference to
    // what may follow, so they share one class. With a minimum of 2 and no maximum, counts 0, 1,
    // 2, 3 and 4 become 0, 1, 2, 2 and 2. With a maximum of 5 each count stays distinct, because
    // it decides how many repetitions are left.
    static int32_t CountClass(const TToken& t, int32_t n) {
        if (n < t.MinCount) return n;
        return t.MaxCount == UNBOUNDED_COUNT ? t.MinCount : n;
    }
    // Packs (kind, top token, group repetition class, inner token, count class, flags).
    uint32_t State(int kind, int32_t k, int32_t groupClass, int32_t j, int32_t cls, TPos pos,
                   bool flag) {
        // Counts beyond what the key holds are not remembered (NO_STATE).
        if (uint32_t(groupClass) >= (1u << 20) || uint32_t(cls) >= (1u << 20) || k >= 1023 ||
            j >= 1023)
            return NO_STATE;
        // StepChar refuses to enter a table from body text only when the attempt began in an
        // earlier paragraph. The outcome at a position thus depends on this flag, and leaving it
        // out would carry failures over to attempts they do not hold for.
        const bool laterPar = attemptStart.Par < pos.Par;
        // The fields take 2, 10, 10, 1, 1, 20 and 20 bits and fill the 64 exactly. An inner index
        // of -1, meaning no group, is packed as 1023, which is why a real index of 1023 is turned
        // away above.
        uint64_t tuple = uint64_t(kind) | uint64_t(k & 0x3FF) << 2 | uint64_t(j & 0x3FF) << 12 |
                         uint64_t(laterPar) << 22 | uint64_t(flag) << 23 |
                         (uint64_t(uint32_t(groupClass)) & 0xFFFFF) << 24 |
                         uint64_t(uint32_t(cls)) << 44;
        return StateId(tuple);
    }
    bool Memoable(int32_t k, TPos pos) const {
        // At the attempt's own start a failure may come only from the rule against empty matches,
        // and that would not hold for an attempt that began earlier. So nothing is remembered
        // there.
        return memoOn && k >= firstVariable && pos != attemptStart;
    }

    // ---- repetition of an atom with a continuation ----
    template <class F>
    bool RepeatAtom(const TToken& t, int32_t k, int32_t groupClass, int32_t j, bool context,
                    bool flag, TPos pos, F&& cont) {
        int32_t max = t.MaxCount;
        if (k == 0 && j < 0 && t.Kind == ptChar && t.Code == pcAnyChar &&
            t.MaxCount == UNBOUNDED_COUNT && !patterns.AutoPattern)
            max = 1; // a leading run takes one character before the rest must match
        const bool memoable = memoOn && k >= firstVariable;
        auto state = [&](int32_t n, TPos p) {
            return State(j < 0 ? 0 : 1, k, groupClass, j, CountClass(t, n), p, flag);
        };
        if (t.Greedy) return RepeatGreedy(t, max, memoable, state, pos, cont, context);
        // A position whose continuation failed is remembered at once: matching only moves
        // forward, so nothing below this loop comes back to it, and a search that stops
        // or succeeds forgets the memo anyway.
        TPos cur = pos;
        // The lazy form tries the continuation after as few repetitions as allowed and takes one
        // more each time it fails. With 1 to 3 repetitions of one character from offset 5, the
        // rest of the pattern is tried at 6, then 7, then 8.
        for (int32_t n = 0;; ++n) {
            if (!Step()) return false;
            const uint32_t s = memoable ? state(n, cur) : NO_STATE;
            if (memoable && memo.Failed(s, cur)) break;
            if (n >= t.MinCount && cont(cur)) return true;
            if (stopped) return false;
            if (memoable && cur != attemptStart) memo.Record(s, cur);
            if (n >= max) break;
            TPos next = cur;
            // A step that does not move, such as a reference to an empty group, still counts
            // towards the minimum. After that it ends the loop, since more of them would only try
            // the same position again.
            if (!StepAtom(t, next, context) || (next == cur && n >= t.MinCount)) break;
            cur = next;
        }
        return false;
    }

    template <class S, class F>
    bool RepeatGreedy(const TToken& t, int32_t max, bool memoable, S& state, TPos pos, F& cont,
                      bool context) {
        // Entry n is the position after n repetitions, so entry 0 is the start. The list is filled
        // as far as the atom goes and then given back from the end, longest first.
        TScratch<TPos> scratch(posPool, nesting);
        auto& ps = scratch.List;
        ps.push_back(pos);
        while (static_cast<int32_t>(ps.size()) - 1 < max) {
            if (!Step()) return false;
            const auto n = static_cast<int32_t>(ps.size()) - 1;
            // A mark here means that the continuation failed from this position and from the
            // longer runs beyond it. Collecting can stop, and the position itself is dropped too.
            if (memoable && memo.Failed(state(n, ps.back()), ps.back())) {
                ps.pop_back();
                break;
            }
            TPos next = ps.back();
            if (!StepAtom(t, next, context) || next == ps.back()) break;
            ps.push_back(next);
        }
        for (auto n = static_cast<int32_t>(ps.size()) - 1; n >= 0; --n) {
            if (n >= t.MinCount && cont(ps[static_cast<size_t>(n)])) return true;
            if (stopped) return false;
            const TPos p = ps[static_cast<size_t>(n)];
            // Recorded while going from the longest run down, so by the time a position is marked,
            // all longer runs collected from it have failed too. The look-up in the collecting
            // loop relies on this order.
            if (memoable && p != attemptStart) memo.Record(state(n, p), p);
        }
        return false;
    }

    // ---- the pattern ----
    bool IsContext(int32_t k) const {
        // With the first bar at 1 and the second at 3, token 0 and the tokens from 3 on are
        // context, and tokens 1 and 2 are what gets reported.
        return (root.FirstBar != NO_BAR && k < root.FirstBar) ||
               (root.SecondBar != NO_BAR && k >= root.SecondBar);
    }

    bool BeforeLimit(TPos pos) const {
        // In a backward search no token that consumes text may begin at or after the limit. The
        // position is normalized first, so that a paragraph's end is compared as the start of the
        // next one.
        if (!backward) return true;
        TPos at = pos;
        if (!Normalize(at)) return false;
        return at < limit;
    }

    bool Seq(int32_t k, TPos pos) {
        if (!Step()) return false;
        const auto n = static_cast<int32_t>(root.Tokens.size());
        if (k == n) {
            if (pos == attemptStart) return false; // an empty match is never reported
            wholeEnd = pos;
            return true;
        }
        // Each continuation calls Seq from inside the token before it, so the stack keeps growing
        // until the whole pattern has matched. The counter follows that nesting and is lowered
        // again on the way out.
        if (++depth > MAX_DEPTH) {
            --depth;
            stopped = true;
            end = TSearchEnd::TooComplex;
            return false;
        }
        const bool ok = Token(k, pos);
        --depth;
        return ok;
    }

    bool Token(int32_t k, TPos pos) {
        const TToken& t = *root.Tokens[static_cast<size_t>(k)];
        tokStart[static_cast<size_t>(k)] = pos;
        // A repetition may call this several times with different ends. The last call is the one
        // that led to success, so tokEnd is right once the match is complete.
        auto next = [&](TPos p) {
            tokEnd[static_cast<size_t>(k)] = p;
            return Seq(k + 1, p);
        };
        if (t.IsBoundary()) return BoundaryAt(t, pos) && next(pos);
        if (!BeforeLimit(pos)) return false;
        if (t.Kind == ptGroup) return GroupRep(k, 0, pos, pos, false, next);
        return RepeatAtom(t, k, 0, -1, IsContext(k), false, pos, next);
    }

    template <class F>
    bool GroupRep(int32_t k, int32_t r, TPos firstStart, TPos pos, bool lastEmpty, F& cont) {
        if (!Step()) return false;
        const TToken& g = *root.Tokens[static_cast<size_t>(k)];
        const int32_t cls = CountClass(g, r);
        const bool memoable = Memoable(k, pos);
        const uint32_t s = memoable ? State(2, k, cls, 0, 0, pos, lastEmpty) : 0;
        if (memoable && memo.Failed(s, pos)) return false;
        // The count r is the number of repetitions already done. After one that consumed nothing,
        // no further one is tried once the minimum is met; otherwise a group that can match empty
        // text would repeat at the same place until the search was stopped.
        const bool mayRepeat = r < g.MaxCount && !(lastEmpty && r >= g.MinCount);
        auto done = [&] {
            if (r < g.MinCount) return false;
            const auto gi = static_cast<size_t>(groupOf[static_cast<size_t>(k)]);
            // The capture spans all repetitions, not just the last. Three repetitions of two
            // characters from offset 10 give 10 to 16, and no repetition at all gives an empty
            // capture at the current position.
            capStart[gi] = r == 0 ? pos : firstStart;
            capEnd[gi] = pos;
            return cont(pos);
        };
        auto again = [&] {
            return mayRepeat && Inner(k, r + 1, r == 0 ? pos : firstStart, pos, 0, pos, cont);
        };
        bool ok = g.Greedy ? (again() || (!stopped && done())) : (done() || (!stopped && again()));
        if (!ok && !stopped && memoable) memo.Record(s, pos);
        return ok;
    }

    template <class F>
    bool Inner(int32_t k, int32_t r, TPos firstStart, TPos repStart, int32_t j, TPos pos, F& cont) {
        const TToken& g = *root.Tokens[static_cast<size_t>(k)];
        // Past the last inner token one repetition is complete, and GroupRep decides whether to
        // repeat or go on. That is a nested call for each repetition, so a long run of a group
        // uses up the same depth allowance as Seq.
        if (j == static_cast<int32_t>(g.Tokens.size())) {
            if (++depth > MAX_DEPTH) {
                --depth;
                stopped = true;
                end = TSearchEnd::TooComplex;
                return false;
            }
            const bool ok = GroupRep(k, r, firstStart, pos, pos == repStart, cont);
            --depth;
            return ok;
        }
        const TToken& t = *g.Tokens[static_cast<size_t>(j)];
        auto next = [&](TPos p) { return Inner(k, r, firstStart, repStart, j + 1, p, cont); };
        if (t.IsBoundary()) return BoundaryAt(t, pos) && next(pos);
        const int32_t cls = CountClass(g, r);
        // Whether this repetition has consumed anything yet goes into the memo key, because
        // GroupRep treats an empty repetition differently from one that moved.
        return RepeatAtom(t, k, cls, j, IsContext(k), pos == repStart, pos, next);
    }

    // ---- set-up ----
    void Prepare() {
        // Has to run before the first Attempt: it sizes the token and group lists that the match
        // writes into without checking, and sets the options the rest reads.
        exact = (request.Options & foExactMatch) != 0;
        backward = (request.Options & foBackward) != 0;
        TDocRange text;
        doc.GetTextStoriesRange(text);
        textEnd = {text.End.Par, text.End.Offset};
        PrepareCriteria();
        const size_t n = root.Tokens.size();
        tokStart.assign(n, {});
        tokEnd.assign(n, {});
        capStart.assign(root.Groups.size(), {});
        capEnd.assign(root.Groups.size(), {});
        groupOf.assign(n, -1);
        bool refs = false;
        for (size_t k = 0; k < n; ++k) {
            const TToken& t = *root.Tokens[k];
            for (size_t g = 0; g < root.Groups.size(); ++g)
                if (root.Groups[g] == &t) groupOf[k] = static_cast<int32_t>(g);
            refs = refs || HasRef(t);
            if (firstVariable == INT32_MAX && IsVariable(t))
                firstVariable = static_cast<int32_t>(k);
        }
        // With a back reference the outcome at a position depends on what the group captured,
        // which the memo key does not hold, so nothing is remembered then. Without a variable
        // token a position is reached in one way per attempt and remembering would gain nothing.
        memoOn = !refs && firstVariable != INT32_MAX;
    }

    static bool HasRef(const TToken& t) {
        if (t.Kind == ptRef) return true;
        return std::any_of(t.Tokens.begin(), t.Tokens.end(),
                           [](const auto& inner) { return HasRef(*inner); });
    }
    static bool IsVariable(const TToken& t) {
        if (t.MinCount != t.MaxCount) return true;
        return std::any_of(t.Tokens.begin(), t.Tokens.end(),
                           [](const auto& inner) { return IsVariable(*inner); });
    }

    void PrepareCriteria() {
        const TFindFormat* c = request.Criteria;
        charCriteria = c ? c->Char : UndefinedCharFormat;
        parCriteria = c ? c->Par : UndefinedParFormat;
        // The style name becomes an ordinary paragraph format word once per search, so ParFormatOk
        // compares numbers and never looks up a name.
        if (c && !c->StyleName.empty())
            parCriteria[paStyle] = doc.Styles ? doc.Styles->IndexOfDisplayName(c->StyleName) : -1;
        hasChar = charCriteria != UndefinedCharFormat;
        hasPar = parCriteria != UndefinedParFormat;
    }

    bool Attempt(TPos start) {
        // The memo and the step count are deliberately left alone here: failures found from one
        // start position spare work at the next, and the budget is for the whole search.
        attemptStart = start;
        attemptStory = doc.GetStoryOfParagraph(start.Par);
        depth = 0;
        return Seq(0, start);
    }

    // The first token that consumes text, when a cheap test of one character can rule a
    // start position out.
    const TToken* QuickToken() const {
        // Boundaries consume nothing and are passed over. If the first token that takes text is a
        // group, a reference or may be absent, one character cannot rule a start out, so null is
        // returned and every position gets a full attempt.
        for (const auto& t : root.Tokens) {
            if (t->IsBoundary()) continue;
            if ((t->Kind == ptChar || t->Kind == ptSet || t->Kind == ptNotSet) && t->MinCount >= 1)
                return t.get();
            return nullptr;
        }
        return nullptr;
    }

    // Passes over the characters that cannot start a match of a plain first character, a
    // step each as if every one had been tried; the first candidate (or len).
    int32_t SkipToCandidate(const char16_t* wide, int32_t i, int32_t len) {
        if (!quickKeys) return i;
        const int32_t from = i;
        // An optional hyphen also stops the scan, because StepChar may step over it to the first
        // character, which makes the hyphen a possible start.
        while (i < len && quickKeys[wide[i]] != quickKey && wide[i] != scOptionalHyphen)
            ++i;
        owner.steps_ += i - from;
        if (owner.steps_ > request.StepBudget) {
            stopped = true;
            end = TSearchEnd::TooComplex;
            return len;
        }
        return i;
    }

    bool QuickOk(const TToken* quick, char16_t d) {
        // This may let a position through that fails later, for instance on its format, but it
        // must not refuse one that could match, because a refused start is not tried again.
        if (!quick || d == scOptionalHyphen) return true;
        if (quick->Kind == ptChar) return MatchPatternChar(quick->Code, d, exact || quick->Escaped);
        const bool in = InSet(*quick, d);
        return quick->Kind == ptSet ? in : !in;
    }
};

TDocMatcher::TDocMatcher(TDoc& doc, TFindPatterns& patterns) : doc_(doc), patterns_(patterns) {}
TDocMatcher::~TDocMatcher() = default;

void TDocMatcher::PatternChanged() {
    // The tables are found by token address, and a token of the new pattern may occupy the address
    // of an old one.
    sets_.clear();
}

bool TDocMatcher::IsInSearchScope(const TDocPosition& position) const {
    if (doc_.FindScope == 0) return true;
    const TCompoundFragment& scope = doc_.Find.ScopeFragment;
    for (int32_t i = 0; i < scope.GetCount(); ++i) {
        const TDocRange& r = scope.GetItem(i);
        // Both ends of a range are included, since a match may finish exactly where the range
        // does.
        if (ComparePositions(position, r.Start) >= 0 && ComparePositions(position, r.End) <= 0)
            return true;
    }
    return false;
}

namespace {

// The reported match: the part between the context bars, optional hyphens trimmed.
void ReportMatch(TDoc& doc, const TToken& root, const std::vector<TPos>& tokStart,
                 const std::vector<TPos>& tokEnd, TPos start, TPos end, bool skipHyphens,
                 TPos& from, TPos& to) {
    const auto n = static_cast<int32_t>(root.Tokens.size());
    from = start;
    to = end;
    // With the first bar at 2 the report starts where token 2 did, and with the second at 4 it
    // ends where token 3 did. A first bar after the last token leaves nothing between start and
    // end, which FindFrom rejects as an empty result.
    if (root.FirstBar != NO_BAR && root.FirstBar > 0)
        from = root.FirstBar >= n ? end : tokStart[static_cast<size_t>(root.FirstBar)];
    if (root.SecondBar != NO_BAR && root.SecondBar > 0)
        to = tokEnd[static_cast<size_t>(root.SecondBar - 1)];
    if (!skipHyphens) return;
    auto charAt = [&](TPos p) -> char16_t {
        TPar* par = doc.GetParagraph(p.Par);
        if (!par || p.Off < 0 || p.Off >= par->CharCount()) return 0;
        par->BuildWideText();
        return reinterpret_cast<const char16_t*>(par->WideText.Bytes())[p.Off];
    };
    // Trimming can run over a paragraph's end; the start then moves to the next paragraph so that
    // it keeps naming a character. The test against the end stops a match made only of optional
    // hyphens from being trimmed past it.
    while (from < to && charAt(from) == scOptionalHyphen) {
        ++from.Off;
        const TPar* par = doc.GetParagraph(from.Par);
        if (par && from.Off >= par->CharCount() && from.Par < to.Par) from = {from.Par + 1, 0};
    }
    while (from < to && to.Off > 0 && charAt({to.Par, to.Off - 1}) == scOptionalHyphen)
        --to.Off;
    // An end at offset 0 is rewritten as the end of the paragraph before, so the range does not
    // name a paragraph from which it holds no character.
    if (to.Off == 0 && to.Par > from.Par) {
        const TPar* prev = doc.GetParagraph(to.Par - 1);
        to = {to.Par - 1, prev ? prev->CharCount() : 0};
    }
}

} // namespace

TSearchEnd TDocMatcher::FindFrom(const TDocPosition& start, const TDocPosition& limit,
                                 const TSearchRequest& request, TFindResult& result) {
    result = TFindResult();
    steps_ = 0;
    TImpl m(doc_, patterns_, *this, request);
    m.limit = {limit.Par, limit.Offset};
    m.Prepare();
    if (patterns_.FindRoot.Tokens.empty()) return TSearchEnd::Finished;
    TDocRange bounds;
    if (doc_.FindScope == 0)
        doc_.GetTextStoriesRange(bounds);
    else
        doc_.Find.ScopeFragment.GetBounds(bounds);
    const TToken* quick = m.QuickToken();
    // Only a plain loose character can use the key scan. Codes below 32 are kept out because the
    // class codes 22 to 29 lie there, and those match by class rather than by key.
    if (quick && quick->Kind == ptChar && !m.exact && !quick->Escaped && quick->Code >= 32) {
        m.quickKeys = LooseCharKeyTable();
        m.quickKey = m.quickKeys[quick->Code];
    }
    TPos pos{start.Par, start.Offset};
    // A forward search that starts before the scope is moved up to it. A backward one runs from
    // its start downwards and ends in the loop below when it passes the first paragraph of the
    // bounds.
    if (!m.backward && TPos{bounds.Start.Par, bounds.Start.Offset} > pos)
        pos = {bounds.Start.Par, bounds.Start.Offset};
    // The scope is tested at the start and end of the whole match, context included, while
    // emptiness is tested on the reported part. A match refused here is not retried with other
    // repetitions; the search goes on at the next start position.
    auto tryAt = [&](TPos at) {
        if (!m.Attempt(at)) return false;
        TPos from, to;
        ReportMatch(doc_, patterns_.FindRoot, m.tokStart, m.tokEnd, at, m.wholeEnd,
                    patterns_.SkipOptionalHyphens, from, to);
        if (from == to || !m.InScope(at) || !m.InScope(m.wholeEnd)) return false;
        result.Found = true;
        result.Start = ToDoc(from);
        result.End = ToDoc(to);
        doc_.Find.LastWholeMatch = {ToDoc(at), ToDoc(m.wholeEnd)};
        for (size_t k = 0; k < m.tokStart.size(); ++k)
            result.TokenRanges.push_back({ToDoc(m.tokStart[k]), ToDoc(m.tokEnd[k])});
        return true;
    };
    while (!m.stopped) {
        if (m.backward ? pos.Par < bounds.Start.Par : pos.Par > bounds.End.Par) break;
        const TPar* par = doc_.GetParagraph(pos.Par);
        if (!par) break;
        const int32_t len = par->CharCount();
        const char16_t* wide = len > 0 ? m.Wide(pos.Par) : nullptr;
        if (m.backward) {
            for (int32_t i = std::min(pos.Off, len - 1); i >= 0 && !m.stopped; --i)
                if (m.Step() && m.QuickOk(quick, wide[i]) && tryAt({pos.Par, i}))
                    return TSearchEnd::Finished;
            if (pos.Par == 0) break;
            --pos.Par;
            // The next round cuts this down to the last character of the paragraph, whatever its
            // length.
            pos.Off = INT32_MAX;
            if (request.ParagraphReached) request.ParagraphReached(pos.Par);
        } else {
            for (int32_t i = std::max(0, pos.Off); i < len && !m.stopped; ++i) {
                // The scan may reach the end of the paragraph or use up the budget, and both
                // return len, so the index must be tested again before it is used to read the
                // text.
                i = m.SkipToCandidate(wide, i, len);
                if (i >= len) break;
                if (m.Step() && m.QuickOk(quick, wide[i]) && tryAt({pos.Par, i}))
                    return TSearchEnd::Finished;
            }
            pos = {pos.Par + 1, 0};
            if (request.ParagraphReached) request.ParagraphReached(pos.Par);
        }
    }
    return m.end;
}

// Appends to the given ranges the whole-word matches of one paragraph. A missing paragraph, an
// empty word or a word that does not compile adds nothing and returns before any of the document's
// find state is touched.
void FindInstancesInParagraph(TDoc& doc, int32_t paragraph, std::u16string_view word, bool exact,
                              TCompoundFragment& instances) {
    const TPar* par = doc.GetParagraph(paragraph);
    if (!par || word.empty()) return;
    TFindPatterns patterns;
    TPatternSettings settings;
    settings.WholeWords = true;
    if (!patterns.CompileFind(word, false, settings)) {
        return;
    }
    // FindFrom reads its scope from the document and writes the last match there, so the user's
    // own values are saved here and put back after the loop. A return added in between would have
    // to restore them too.
    const uint8_t savedMode = doc.FindScope;
    const TCompoundFragment savedScope = doc.Find.ScopeFragment;
    const TDocRange savedMatch = doc.Find.LastWholeMatch;
    doc.FindScope = 1;
    doc.Find.ScopeFragment.SetSingle(paragraph, 0, paragraph, par->CharCount());
    TDocMatcher matcher(doc, patterns);
    TSearchRequest request;
    request.Options = static_cast<uint8_t>(foWholeWords | (exact ? foExactMatch : 0));
    TDocPosition from{paragraph, 0, 0, 0};
    TFindResult found;
    // Finished is also returned when nothing was found, so Found has to be tested as well. If the
    // search stops as too complex, the loop ends and the matches found so far are kept.
    while (matcher.FindFrom(from, from, request, found) == TSearchEnd::Finished && found.Found &&
           found.End.Par == paragraph) {
        TDocRange range{found.Start, found.End};
        if (instances.IsEmpty())
            instances.GetItem(0) = range;
        else
            instances.Insert(instances.GetCount(), range);
        // Searching goes on from the end of the last match. If that end does not lie beyond the
        // previous start, the same match would be found again without end.
        if (ComparePositions(found.End, from) <= 0) break;
        from = found.End;
    }
    doc.FindScope = savedMode;
    doc.Find.ScopeFragment = savedScope;
    doc.Find.LastWholeMatch = savedMatch;
}

// Does a limited share of the work per call. InstanceState holds the next paragraph to search, and
// a negative value makes the call return at once. Ranges are appended to Instances from call to
// call, so the list grows in paragraph order.
void SearchInstancesStep(TDoc& doc, bool exact, int32_t paragraphs) {
    if (doc.InstanceState < 0) return;
    TDocRange text;
    doc.GetTextStoriesRange(text);
    if (!doc.Instances) doc.Instances = TCompoundFragment::Allocate();
    int32_t p = doc.InstanceState;
    for (int32_t n = 0; n < paragraphs && p <= text.End.Par; ++n, ++p)
        FindInstancesInParagraph(doc, p, doc.Find.InstanceWord, exact, *doc.Instances);
    doc.InstanceCount = doc.Instances->IsEmpty() ? 0 : doc.Instances->GetCount();
    if (p <= text.End.Par) {
        doc.InstanceState = p;
        return;
    }
    // Marks the pass as complete, so further calls do nothing until the state is set to a
    // paragraph again. The repaint waits for this point and is left out when there are fewer than
    // two instances.
    doc.InstanceState = -2;
    if (doc.InstanceCount > 1) doc.Repaint();
}

} // namespace vel
