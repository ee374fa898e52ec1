/*
 * Keeps word counts of a document per paragraph and turns them into score changes for completion
 * candidates. Refresh walks the paragraphs in slices, resuming at cursor_, and replaces the words
 * of a paragraph when its stamp differs. Add and Remove keep totals_ (occurrences) and where_
 * (paragraphs holding a word) in step with paragraphs_, and must be given the same word list for
 * one reading of a paragraph. Score reads these maps without touching the document.
 * TVozezAdidDocuments holds one such set of counts per document address.
 */
#include "language/VozezAdidDocCounts.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/Spellcheck.h"

#include <algorithm>
#include <string_view>

namespace vel {

namespace {

// With the hyphen included, "well-known" is counted as one word, not as two.
bool IsCountedWordChar(char c) {
    return c == '-' || IsVozezAdidWordChar(c, false);
}

// Cheap enough for every paragraph of a pass: FNV-1a over the characters and their number.
uint64_t ParagraphStamp(const TPar& par) {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* bytes = par.Companion.Bytes();
    for (int32_t i = 0; i < par.CharCount(); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    h ^= static_cast<uint64_t>(par.CharCount());
    // Setting the lowest bit keeps a real stamp apart from the 0 of a new entry, so even an empty
    // paragraph is read once.
    return h | 1; // 0: never read
}

// What says that a document changed since a pass began. Typing may go on in one undo step,
// so the caret's paragraph itself is part of it.
uint64_t DocumentState(const TDoc& doc) {
    // Moving the caret to a paragraph with other text changes the state too. That costs one more
    // pass, in which unchanged paragraphs are only hashed.
    const TPar* caret = doc.GetParagraph(doc.Caret.Par);
    return (caret ? ParagraphStamp(*caret) : 0) ^
           (static_cast<uint64_t>(doc.GetLastOperationSerial()) << 32) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(doc.Serial)) << 40) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(doc.UndoIndex)) << 12) ^
           static_cast<uint64_t>(static_cast<uint32_t>(doc.ParagraphCount()));
}

// Both lists must come in empty and stay equal in length. "as soon, as" gives the words "as",
// "soon", "as" with the flags 1, 0, 0.
void SplitCountedWords(const std::string& text, std::vector<std::string>& words,
                       std::vector<uint8_t>& joined) {
    const size_t n = text.size();
    size_t previousEnd = std::string::npos;
    for (size_t i = 0; i < n;) {
        if (!IsCountedWordChar(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && IsCountedWordChar(text[j]))
            ++j;
        // The flag of a word can be set only once the next word is found, so it is written one
        // step late and the last word keeps its 0.
        if (!words.empty())
            joined.back() = previousEnd != std::string::npos && i == previousEnd + 1 &&
                            text[previousEnd] == ' ';
        words.push_back(FoldVozezAdidCase(std::string_view(text).substr(i, j - i)));
        joined.push_back(0);
        previousEnd = j;
        i = j;
    }
}

} // namespace

std::vector<std::string> VozezAdidCountedWords(const std::string& text) {
    std::vector<std::string> words;
    std::vector<uint8_t> joined;
    SplitCountedWords(text, words, joined);
    return words;
}

void TVozezAdidDocumentCounts::Clear() {
    paragraphs_.clear();
    totals_.clear();
    where_.clear();
    cursor_ = 0;
    complete_ = false;
    doneState_ = passStartState_ = 0;
}

void TVozezAdidDocumentCounts::Add(const TPar* key, const TParagraphWords& words) {
    for (const std::string& word : words.Words) {
        ++totals_[word];
        where_[word].insert(key);
    }
}

// Takes back exactly what Add put in. For a word that occurs twice in the paragraph, the total
// drops by 2, while the paragraph leaves where_ at the first occurrence and the second finds
// nothing to erase. Entries that reach zero go, so the maps do not grow with words no longer in
// the document.
void TVozezAdidDocumentCounts::Remove(const TPar* key, const TParagraphWords& words) {
    for (const std::string& word : words.Words) {
        if (const auto it = totals_.find(word); it != totals_.end() && --it->second <= 0)
            totals_.erase(it);
        if (const auto it = where_.find(word); it != where_.end()) {
            it->second.erase(key);
            if (it->second.empty()) where_.erase(it);
        }
    }
}

bool TVozezAdidDocumentCounts::Refresh(const TDoc& doc, const TSpellchecker& checker,
                                       std::chrono::microseconds budget) {
    if (checker_ != &checker) {
        Clear();
        checker_ = &checker;
    }
    const uint64_t state = DocumentState(doc);
    if (complete_ && state == doneState_) return true;
    const auto began = std::chrono::steady_clock::now();
    const int32_t count = doc.ParagraphCount();
    // Remembered at the start of a pass that may span many calls, so that edits made in between
    // show up when the pass ends.
    if (cursor_ == 0) passStartState_ = state;
    for (int32_t done = 0; cursor_ < count; ++cursor_, ++done) {
        // The clock is read once every 16 paragraphs. A call therefore moves on by at least 15
        // paragraphs, if that many are left, even with a budget of zero, and the next call resumes
        // at cursor_.
        if ((done & 15) == 15 && std::chrono::steady_clock::now() - began > budget) return false;
        const TPar* par = doc.GetParagraph(cursor_);
        if (!par) continue;
        TParagraphWords& entry = paragraphs_[par];
        // Marked before the stamp test, since an unchanged paragraph must also survive the sweep
        // at the end of the pass.
        entry.Pass = pass_;
        const uint64_t stamp = ParagraphStamp(*par);
        if (entry.Stamp == stamp) continue;
        // The old words must be taken out before they are cleared below. This also covers a new
        // paragraph at the address of a freed one: its stamp differs, so the old text's counts go.
        // For a new entry the list is empty and nothing happens.
        Remove(par, entry);
        entry.Words.clear();
        entry.Joined.clear();
        entry.Stamp = stamp;
        const std::u16string wide =
            doc.GetSpanTextW({{cursor_, 0, 0, 0}, par->CharCount()}, tmOneLine);
        SplitCountedWords(checker.WideToLanguageText(wide), entry.Words, entry.Joined);
        Add(par, entry);
    }
    // A pass ends: what it did not see has gone.
    for (auto it = paragraphs_.begin(); it != paragraphs_.end();) {
        if (it->second.Pass == pass_) {
            ++it;
            continue;
        }
        // The paragraph may already be freed; its address serves only as a key here.
        Remove(it->first, it->second);
        it = paragraphs_.erase(it);
    }
    ++pass_;
    cursor_ = 0;
    complete_ = true;
    // The state from the start of the pass is stored, not the present one. After an edit in
    // between, the two differ, the result is false and the next call begins a new pass.
    doneState_ = passStartState_;
    // Edits during the pass: another pass follows.
    return state == doneState_;
}

int32_t TVozezAdidDocumentCounts::WordCount(std::string_view word) const {
    const auto it = totals_.find(FoldVozezAdidCase(word));
    return it == totals_.end() ? 0 : it->second;
}

void TVozezAdidDocumentCounts::Score(std::vector<TVozezAdidCandidate>& candidates,
                                     const TPar* skip) const {
    std::vector<std::string> folded;
    folded.reserve(candidates.size());
    for (const TVozezAdidCandidate& c : candidates)
        folded.push_back(FoldVozezAdidCase(c.Text));
    // The skipped paragraph's words as last read, which are the ones contained in totals_, so the
    // subtraction below matches even if its text has changed since.
    const TParagraphWords* skipped = nullptr;
    if (const auto it = paragraphs_.find(skip); skip && it != paragraphs_.end())
        skipped = &it->second;
    // Words: 3 for each occurrence outside the skipped paragraph.
    std::vector<std::string> firstWords;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const std::string& f = folded[k];
        const size_t space = f.find(' ');
        if (space != std::string::npos) {
            const std::string first = f.substr(0, space);
            // Each first word is kept once, or two phrases with the same beginning would be scored
            // twice at every place.
            if (std::find(firstWords.begin(), firstWords.end(), first) == firstWords.end())
                firstWords.push_back(first);
            continue;
        }
        const auto it = totals_.find(f);
        int32_t n = it == totals_.end() ? 0 : it->second;
        if (skipped)
            n -= static_cast<int32_t>(std::count(skipped->Words.begin(), skipped->Words.end(), f));
        // With 5 occurrences in total and 2 of them in the skipped paragraph, the word gains 9.
        candidates[k].Score += 3 * std::max(0, n);
    }
    // Phrases, where their first word occurs: each one found scores 1 and takes 3 back from
    // the shorter candidate matched at the same place.
    for (const std::string& first : firstWords) {
        const auto at = where_.find(first);
        if (at == where_.end()) continue;
        for (const TPar* key : at->second) {
            if (key == skip) continue;
            const auto entry = paragraphs_.find(key);
            if (entry == paragraphs_.end()) continue;
            const TParagraphWords& p = entry->second;
            for (size_t i = 0; i < p.Words.size(); ++i) {
                if (p.Words[i] != first) continue;
                // Index of the longest candidate matched so far at this place; it starts with the
                // one-word candidate, or -1 when there is none.
                int32_t previous = -1;
                for (size_t k = 0; k < candidates.size(); ++k)
                    if (folded[k] == first) previous = static_cast<int32_t>(k);
                std::string phrase = first;
                // Grows the phrase word by word while single spaces join them. At "soon as
                // possible", "soon as" gains 1 and "soon" loses 3; then "soon as possible" gains 1
                // and "soon as" loses 3.
                for (size_t j = i + 1; j < p.Words.size() && p.Joined[j - 1]; ++j) {
                    phrase += ' ';
                    phrase += p.Words[j];
                    if (static_cast<int32_t>(phrase.size()) > VOZEZADID_MAX_PHRASE) break;
                    for (size_t k = 0; k < candidates.size(); ++k) {
                        if (folded[k] != phrase) continue;
                        candidates[k].Score += 1;
                        if (previous >= 0) candidates[static_cast<size_t>(previous)].Score -= 3;
                        previous = static_cast<int32_t>(k);
                    }
                }
            }
        }
    }
}

// The counts live behind a pointer, so the returned reference stays valid when the map grows,
// until Keep or Clear drops the document.
TVozezAdidDocumentCounts& TVozezAdidDocuments::Of(const TDoc& doc) {
    std::unique_ptr<TVozezAdidDocumentCounts>& counts = documents_[&doc];
    if (!counts) counts = std::make_unique<TVozezAdidDocumentCounts>();
    return *counts;
}

// Counts that Of has just created have no checker until their first Refresh, so they are not found
// either. The first pass may still be under way, in which case the counts cover only part of the
// document.
const TVozezAdidDocumentCounts* TVozezAdidDocuments::Find(const TDoc& doc,
                                                          const TSpellchecker& checker) const {
    const auto it = documents_.find(&doc);
    if (it == documents_.end() || it->second->Checker() != &checker) return nullptr;
    return it->second.get();
}

// Compares addresses only, so a closed document is not dereferenced. Dropping it also keeps a
// later document at the same address from taking over its counts.
void TVozezAdidDocuments::Keep(const std::vector<TDoc*>& open) {
    std::erase_if(documents_, [&open](const auto& entry) {
        return std::find(open.begin(), open.end(), entry.first) == open.end();
    });
}

} // namespace vel
