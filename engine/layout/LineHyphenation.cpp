// Where and whether the word at a line's overflow is hyphenated: automatic hyphenation and
// the bookkeeping that manual hyphenation reads back.

#include "core/CharTables.h"
#include "core/HookSlots.h"
#include "core/SpellingText.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

namespace {

THookSlot<THyphenationLookup*> g_lookup("RegisterHyphenationLookup");

// Longer words are never hyphenated automatically.
constexpr size_t kMaxHyphenatedWord = 48;

bool IsApostrophe(char c) {
    return c == '\'' || c == '`' || c == '\x91' || c == '\x92';
}

// English words are hyphenated without a possessive "'s", and "runnin'" as "running".
void TrimEnglishEnding(std::string& text) {
    const size_t n = text.size();
    if (n >= 2 && (text[n - 1] == 's' || text[n - 1] == 'S') && IsApostrophe(text[n - 2])) {
        text.resize(n - 2);
    } else if (n >= 2 && IsApostrophe(text[n - 1]) && (text[n - 2] == 'n' || text[n - 2] == 'N')) {
        text[n - 1] = 'g';
    } else if (n >= 1 && IsApostrophe(text[n - 1])) {
        text.resize(n - 1);
    }
}

bool IsAllCapitals(const std::string& text, int32_t language) {
    const std::u16string wide = AnsiToWide(1252, text);
    return LocaleUpperCase(static_cast<uint32_t>(language), wide) == wide;
}

} // namespace

THyphenationLookup* HyphenationLookup() {
    return g_lookup.Get();
}
void RegisterHyphenationLookup(THyphenationLookup* lookup) {
    g_lookup = lookup;
}

bool TLineFormatter::IsHyphenationPoint(int32_t offset) const {
    // The character ends the k-th letter of the word; optional hyphens are not letters.
    const auto hyphens = static_cast<int32_t>(
        std::upper_bound(optionalHyphens_.begin(), optionalHyphens_.end(), offset) -
        optionalHyphens_.begin());
    const int32_t k = offset + 1 - wordStart_ - hyphens;
    return zoneAllows_ && std::binary_search(points_.begin(), points_.end(), k);
}

bool TLineFormatter::TryHyphenation() {
    if (!doc_ || zoomed_ || isLabel_ || pointsKnown_) return false;
    if (!doc_->Hyphenation.Automatic && !manualLine_) return false;
    if (par_->Format[paNoHyphenation]) return false;
    const int32_t limit = doc_->Hyphenation.ConsecutiveLimit;
    const int32_t index = line_->Index;
    if (limit > 0 && index >= limit && index <= par_->LineCount()) {
        bool all = true;
        for (int32_t i = index - limit; i < index && all; ++i)
            all = (par_->Lines[static_cast<size_t>(i)]->Flags & lfHyphenated) != 0;
        if (all) return false;
    }
    // Words are looked up by the paragraph's place in the document.
    const int32_t paragraph = par_->Index;
    if (doc_->GetParagraph(paragraph) != par_) return false;

    // Only the line a manual run works on records its word: the other lines laid out with
    // it (automatic hyphenation, or pagination after its line count changed) leave the
    // record alone and break as they always do.
    TManualHyphenation scratch;
    TManualHyphenation& manual = manualLine_ ? doc_->ManualHyphenation : scratch;
    const uint8_t* companion = par_->Companion.Bytes();
    const int32_t length = par_->CharCount();
    const int32_t lineStart = line_->FirstChar;
    const int32_t lineEnd = lineStart + count_;
    const int32_t breakAt = lineStart + break_.Count;
    // The zone is measured from the break before the word: the gap the line would leave
    // without hyphenation must exceed it.
    const int32_t zone = doc_->Hyphenation.Zone;
    const bool zoneAllows = zone <= 0 || TwipsOfX(avail_ - line_->Positions[break_.Count]) > zone;
    auto delimiterAt = [&](int32_t i) {
        return i >= 0 && i < length && WordDelimiters[companion[i]] != 0;
    };

    int32_t position = lineEnd;
    for (;;) {
        TSpan word = doc_->GetWordAt({paragraph, position});
        manual.Word = word;
        int32_t start = word.Position.Offset;
        int32_t end = start + word.Length;
        bool ok = word.Length > 1 && start < lineEnd && end > breakAt;
        if (ok && (doc_->GetUrlAt({paragraph, start}).Length > 0 ||
                   doc_->GetFilePathAt({paragraph, start}).Length > 0))
            ok = false;
        if (ok && !manualLine_) {
            for (int32_t i = std::max(start, lineStart); i < std::min(end, lineEnd) && ok; ++i)
                ok = companion[i] != scOptionalHyphen; // the writer chose where it breaks
        }
        int32_t language = 0;
        if (ok) {
            language = doc_->GetLanguageAt(*par_, start + 1);
            manual.Language = language;
            ok = language != 1024;
        }
        if (ok) {
            if (manualLine_)
                manual.WordMayBreak =
                    word.Length > 3 && std::max(lineStart, start) + 1 < lineEnd && zoneAllows;
            if (IsElisionLanguage(language)) {
                // An elided article is not part of the word.
                TreatQuotesAsDelimiters();
                word = doc_->GetWordAt({paragraph, position});
                TreatQuotesAsWordChars();
                manual.Word = word;
                start = word.Position.Offset;
                end = start + word.Length;
            }
            std::string text;
            std::vector<int32_t> hyphens;
            for (int32_t i = start; i < end && i < length && ok; ++i) {
                const uint8_t c = companion[i];
                if (c == scOptionalHyphen)
                    hyphens.push_back(i);
                else if (c >= 32)
                    text += static_cast<char>(c);
                else if (c == scNonBreakingHyphen)
                    text += '-';
                else
                    ok = false; // pictures and other objects are not letters
            }
            if (ok && (language & 0x3FF) == 9) {
                const size_t before = text.size();
                TrimEnglishEnding(text);
                manual.Word.Length -= static_cast<int32_t>(before - text.size());
            }
            manual.WordText = text;
            points_.clear();
            THyphenationLookup* lookup = HyphenationLookup();
            if (ok && lookup && lookup->CanHyphenate(language)) {
                if (!text.empty() && text.size() <= kMaxHyphenatedWord) {
                    lookup->HyphenateWord(language, text, points_);
                    std::sort(points_.begin(), points_.end());
                    if (!points_.empty() && !doc_->Hyphenation.Capitals &&
                        IsAllCapitals(text, language))
                        points_.clear();
                } else {
                    manual.WordMayBreak = 0;
                }
            }
            const bool mayBreak = manualLine_ && manual.WordMayBreak;
            if (ok && (!points_.empty() || mayBreak)) {
                zoneAllows_ = zoneAllows;
                wordStart_ = start;
                optionalHyphens_ = std::move(hyphens);
                return true;
            }
        }
        // Failed: try the word before, over the delimiters that end it.
        if (manualLine_ || start <= breakAt || !delimiterAt(start - 1)) return false;
        position = start;
        while (position > breakAt && delimiterAt(position - 1))
            --position;
        if (position <= breakAt) return false;
    }
}

void TLineFormatter::RecordOverflowOffset(bool attemptWithEarlierBreak) {
    if (!manualLine_) return;
    TManualHyphenation& manual = doc_->ManualHyphenation;
    if (!manual.WordMayBreak) return;
    const int32_t lineStart = line_->FirstChar;
    const int32_t lineEnd = lineStart + count_;
    const int32_t wordStart = manual.Word.Position.Offset;
    if (attemptWithEarlierBreak && std::max(lineStart, wordStart) + 1 >= lineEnd) {
        manual.WordMayBreak = 0;
        return;
    }
    const uint8_t* companion = par_->Companion.Bytes();
    int32_t hyphens = 0;
    for (int32_t i = wordStart; i < lineEnd && i < par_->CharCount(); ++i)
        hyphens += companion[i] == scOptionalHyphen;
    manual.OverflowOffset = lineEnd - wordStart - hyphens;
}

} // namespace vel
