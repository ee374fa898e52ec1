// The words of a paragraph: word delimiters, and the word list with its sentences and
// records that spelling, statistics and the overused-words analysis read.

#include "engine/model/Paragraph.h"

#include "core/CharTables.h"
#include "core/SpellingText.h"
#include "engine/model/Document.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/SpellingLookup.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace vel {

bool TPar::IsWordDelimiter(uint8_t c, int32_t offset) const {
    if (WordDelimiters[c]) return true;
    if (!Document) return false;
    TCharFormat format;
    Document->GetParagraphCharFormat(*this, offset, format);
    return IsElisionLanguage(format[cfLanguage]) && IsApostropheChar(c, format[cfLanguage]);
}

namespace {

constexpr int MAX_PHRASE_EXTENSION = 32;

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Integers, and numbers kept whole across , . / : between digits (3.5, 12:30, 1,000).
bool IsNumericWord(const std::string& w) {
    if (w.empty()) return false;
    size_t i = (w[0] == '-' || w[0] == '+') && w.size() > 1 ? 1 : 0;
    if (!IsDigitChar(w[i])) return SplitOrdinalToken(w);
    for (; i < w.size(); ++i)
        if (!IsDigitChar(w[i]) && w[i] != '.' && w[i] != ',' && w[i] != '/' && w[i] != ':')
            return SplitOrdinalToken(w);
    return true;
}

bool HasPhraseStopper(const std::string& separator) {
    return separator.find_first_of("\"()[]{}") != std::string::npos;
}

struct TSentenceWord {
    std::string Key;
    int32_t Start = 0, End = 0;
    bool Numeric = false;
};

class TWordListBuilder {
public:
    TWordListBuilder(TPar& par) : par_(par), doc_(*par.Document) {}

    void Run(int32_t paragraphIndex) {
        const int32_t count = par_.CharCount();
        paragraphIndex_ = paragraphIndex;
        if (count <= 1) return;
        TDocRange sentence;
        doc_.GetSentenceRange({paragraphIndex, 0}, sentence);
        sentenceEnd_ = sentence.End.Offset;
        if (sentenceEnd_ <= 0) return;

        const uint8_t* b = par_.RunBuffer.Bytes();
        const int32_t size = par_.RunBuffer.Size;
        language_ = DefaultCharFormat[cfLanguage];
        const TFontManager* fm = FontManager();
        auto isSymbol = [&](int32_t font) {
            return fm && fm->GetFontCharset(font) == 2; // the symbol character set
        };
        symbolFont_ = isSymbol(DefaultCharFormat[cfFont]);
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                int32_t run = TextRunLength(b + o, size - o);
                for (int32_t k = 0; k < run; ++k) {
                    int next = k + 1 < run ? b[o + k + 1] : -1;
                    TextByte(b[o + k], next);
                    if (++i_ >= sentenceEnd_) SentenceEnd(count);
                }
                o += run;
                continue;
            }
            uint8_t code = RecordCode(b + o);
            int32_t value = RecordValue(b + o);
            if (code == cfFont) {
                symbolFont_ = isSymbol(value);
            } else if (code == cfLanguage) {
                language_ = value;
            } else if (OccupiesPosition(code)) {
                FinishWord();
                bool dash = code == ccSpecialChar && value >= 13 && value <= 16;
                separator_ += dash ? '-' : ' ';
                if (++i_ >= sentenceEnd_) SentenceEnd(count);
            }
            o += RECORD_SIZE;
        }
        if (!words_.empty()) SentenceEnd(count);
        // WordText is whole now: the spans become views into it.
        par_.WordList.reserve(spans_.size());
        for (const auto& [at, length] : spans_)
            par_.WordList.emplace_back(par_.WordText.data() + at, length);
    }

private:
    void TextByte(uint8_t c, int next) {
        if (symbolFont_) {
            FinishWord();
            separator_ += ' ';
            return;
        }
        if (IsApostropheChar(c, language_))
            c = '\'';
        else if (c == 132 || c == 147 || c == 148 || c == 171 || c == 187)
            c = '"';
        bool delimiter = WordDelimiters[c] || (c == '\'' && IsElisionLanguage(language_));
        if (delimiter) {
            if (!word_.empty() && IsDigitChar(word_[0]) &&
                (c == ',' || c == '.' || c == '/' || c == ':') && next >= '0' && next <= '9') {
                word_ += static_cast<char>(c);
                return;
            }
            FinishWord();
            if (c != '#' && c != '$' && c != 128) separator_ += static_cast<char>(c);
            return;
        }
        if (separators_.size() < words_.size()) StoreSeparator();
        if (word_.empty()) wordStart_ = i_;
        word_ += static_cast<char>(c);
    }

    void StoreSeparator() {
        std::string s = separator_.empty() ? std::string(" ") : separator_;
        for (size_t at; (at = s.find("  ")) != std::string::npos;)
            s.erase(at, 1);
        separators_.push_back(std::move(s));
    }

    void FinishWord() {
        if (word_.empty()) return;
        std::string word = std::move(word_);
        word_.clear();
        int32_t start = wordStart_, end = i_;
        separator_.clear();
        if (doc_.GetUrlOrFilePathAt({paragraphIndex_, start}).Length > 0) return;
        if (language_ == 1024) return;
        const TSpellingLookup* spelling = SpellingLookup();
        while (!word.empty() && word[0] == '\'' && spelling && spelling->HasChecker(language_) &&
               spelling->CheckWord(language_, word)) {
            word.erase(0, 1);
            ++start;
        }
        if (word.find('\'') != std::string::npos) {
            if (word.back() == '\'') {
                word.pop_back();
                --end;
            } else {
                std::string normal = NormalizeSpellingWord(word, language_);
                end += static_cast<int32_t>(normal.size()) - static_cast<int32_t>(word.size());
                word = std::move(normal);
            }
        }
        if (word.empty() || word == "&") return;
        bool numeric = IsNumericWord(word);
        words_.push_back({doc_.GetWordKey(word, language_), start, end, numeric});
        par_.WordRecords.push_back({paragraphIndex_, start, end, uint8_t(numeric), 0, 0});
    }

    void SentenceEnd(int32_t count) {
        FinishWord();
        if (!words_.empty()) {
            if (separators_.size() < words_.size()) StoreSeparator();
            // The sentence as word, separator, word, ...: every phrase is a stretch of it.
            keyAt_.clear();
            for (size_t k = 0; k < words_.size(); ++k) {
                keyAt_.push_back(par_.WordText.size());
                par_.WordText += words_[k].Key;
                if (k < separators_.size()) par_.WordText += separators_[k];
            }
            size_t firstEntry = spans_.size();
            for (size_t k = 0; k < words_.size(); ++k)
                spans_.emplace_back(keyAt_[k], words_[k].Key.size());
            AddPhrases();
            par_.Sentences.resize(spans_.size(), sentence_);
            for (size_t n = firstEntry; n < par_.Sentences.size(); ++n)
                par_.Sentences[n] = sentence_;
            ++sentence_;
        }
        words_.clear();
        separators_.clear();
        separator_.clear();
        if (i_ < count) {
            TDocRange next;
            doc_.GetSentenceRange({paragraphIndex_, sentenceEnd_ + 1}, next);
            // A sentence end that does not move on would stall the walk.
            sentenceEnd_ = next.End.Offset > i_ ? next.End.Offset : count;
        }
    }

    void AddPhrases() {
        for (size_t w = 0; w + 1 < words_.size(); ++w) {
            if (w > 0 && !separators_[w - 1].empty() && separators_[w - 1].back() == '-') continue;
            bool numeric = words_[w].Numeric;
            for (size_t j = w + 1; j < words_.size() && j <= w + MAX_PHRASE_EXTENSION; ++j) {
                const std::string& before = separators_[j - 1];
                if (HasPhraseStopper(before)) break;
                numeric = numeric || words_[j].Numeric;
                const std::string& after = separators_[j];
                if (!after.empty() && after[0] == '-') continue;
                spans_.emplace_back(keyAt_[w], keyAt_[j] + words_[j].Key.size() - keyAt_[w]);
                par_.WordRecords.push_back(
                    {paragraphIndex_, words_[w].Start, words_[j].End, uint8_t(numeric), 1, 0});
            }
        }
    }

    TPar& par_;
    const TDoc& doc_;
    int32_t paragraphIndex_ = 0;
    int32_t i_ = 0;
    int32_t sentenceEnd_ = 0;
    int32_t sentence_ = 0;
    int32_t language_ = 0;
    bool symbolFont_ = false;
    std::string word_, separator_;
    int32_t wordStart_ = 0;
    std::vector<TSentenceWord> words_;
    std::vector<std::string> separators_; // separators_[k] follows words_[k]
    std::vector<size_t> keyAt_;           // where words_[k] stands in the paragraph's WordText
    std::vector<std::pair<size_t, size_t>> spans_; // the word list's entries in WordText
};

} // namespace

void TPar::BuildWordList(int32_t paragraphIndex) {
    NormalizeControls();
    if (!HasFlag(pfWordListValid)) {
        WordList.clear();
        WordText.clear();
        Sentences.clear();
        WordRecords.clear();
        if (Document) TWordListBuilder(*this).Run(paragraphIndex);
        Sentences.resize(WordList.size(), 0);

        if (WordList.size() > 1) {
            std::vector<size_t> order(WordList.size());
            std::iota(order.begin(), order.end(), size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                if (Sentences[a] != Sentences[b]) return Sentences[a] < Sentences[b];
                return WordRecords[a].Start < WordRecords[b].Start;
            });
            std::vector<std::string_view> words(order.size());
            std::vector<int32_t> sentences(order.size());
            std::vector<TWordRecord> records(order.size());
            for (size_t n = 0; n < order.size(); ++n) {
                words[n] = std::move(WordList[order[n]]);
                sentences[n] = Sentences[order[n]];
                records[n] = WordRecords[order[n]];
            }
            WordList = std::move(words);
            Sentences = std::move(sentences);
            WordRecords = std::move(records);
        }
        Flags |= pfWordListValid;
    }
    for (TWordRecord& r : WordRecords)
        r.Paragraph = paragraphIndex;
}

} // namespace vel
