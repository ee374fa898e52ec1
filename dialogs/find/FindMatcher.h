#pragma once
// The document matcher: finds the next occurrence of the compiled find pattern in a
// document, in the search direction and inside the search scope, honouring the format
// criteria.
//
// The work is bounded. A failure of the rest of the pattern at a position is remembered
// for the whole search (patterns without back references), so that trying every start
// position costs about text length x pattern length; and every search has a step budget,
// counted, not timed, so that the same search always ends the same way. A search that runs
// out of steps stops and says so (TSearchEnd::TooComplex).

#include "dialogs/find/FindPattern.h"
#include "engine/model/Formats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class TDoc;

enum TFindOption : uint8_t {
    foExactMatch = 1,
    foWholeWords = 2,
    foBackward = 4,
    foWildcards = 8,
};

// Format criteria of the find window, or the format given to replacements: every word
// UNDEFINED_VALUE and no style name means none.
struct TFindFormat {
    TCharFormat Char = UndefinedCharFormat;
    TParFormat Par = UndefinedParFormat;
    std::string StyleName;

    void Clear() { *this = TFindFormat(); }
    bool IsEmpty() const;
    // A paragraph format or a style is named (the format-only pattern then takes whole
    // paragraphs).
    bool HasParagraphOrStyle() const;
};

struct TFindResult {
    bool Found = false;
    TDocPosition Start, End; // the reported match
    // Where each top-level token of the pattern matched, for the replace engine.
    std::vector<TDocRange> TokenRanges;
};

enum class TSearchEnd : uint8_t { Finished, Cancelled, TooComplex };

inline constexpr const char* TooComplexMessage =
    "The search was stopped: the pattern is too complex for this document.";

// The steps a search may take before it stops as too complex.
inline constexpr int64_t DEFAULT_STEP_BUDGET = 40'000'000;

// One search's settings.
struct TSearchRequest {
    uint8_t Options = 0;
    const TFindFormat* Criteria = nullptr; // nullptr: none
    int64_t StepBudget = DEFAULT_STEP_BUDGET;
    // Called about once a second from inside a long search (counted from ProgressStart);
    // true when the user asked to cancel.
    std::function<bool()> PumpMessages;
    // Called when the search moves on to another paragraph, with its index (the status-bar
    // progress of long runs).
    std::function<void(int32_t paragraph)> ParagraphReached;
};

// Compiled set membership, kept per set token and exact flag while the pattern lives.
struct TSetTable;

class TDocMatcher {
public:
    TDocMatcher(TDoc& doc, TFindPatterns& patterns);
    ~TDocMatcher();
    TDocMatcher(const TDocMatcher&) = delete;
    TDocMatcher& operator=(const TDocMatcher&) = delete;

    // Searches from start in the request's direction for the next match inside the scope
    // (the document's FindScope and Find.ScopeFragment); in a backward search no token
    // starts at or after limit. Fills the result and, when found, the document's last
    // whole match.
    TSearchEnd FindFrom(const TDocPosition& start, const TDocPosition& limit,
                        const TSearchRequest& request, TFindResult& result);

    // True when the position lies in the scope (its end included).
    bool IsInSearchScope(const TDocPosition& position) const;

    // Forgets the set tables; the pattern was compiled again.
    void PatternChanged();

    int64_t StepsTaken() const { return steps_; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
    TDoc& doc_;
    TFindPatterns& patterns_;
    int64_t steps_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<TSetTable>> sets_;
    friend struct TImplAccess;
};

// Every whole-word occurrence of the word in the paragraph, appended to the fragment (its
// first range replaced when it is the initial empty one).
void FindInstancesInParagraph(TDoc& doc, int32_t paragraph, std::u16string_view word, bool exact,
                              class TCompoundFragment& instances);

// One step of the background search for the instances of the document's selected word
// (TDoc::StartInstanceHighlighting starts it): up to `paragraphs` paragraphs, the count so
// far kept in the document's instance count; at the end the instance state becomes -2 and
// the view is repainted when two or more were found.
void SearchInstancesStep(TDoc& doc, bool exact, int32_t paragraphs = 200);

} // namespace vel
