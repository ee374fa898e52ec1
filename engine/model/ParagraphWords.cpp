// The words of a paragraph: word delimiters, and the word list with its sentences and
// records that spelling, statistics and the overused-words analysis read.

#include "engine/model/Paragraph.h"

#include "core/CharTables.h"
#include "core/SpellingText.h"
#include "engine/model/Document.h"
#include "engine/model/ParagraphWords.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/SpellingLookup.h"
#include "engine/model/WordTable.h"
#include "ui/FontManager.h"

#include <string>
#include <vector>

namespace vel {

// The table lookup is cheap and comes first. Only when it fails is the character format at the
// offset fetched, because an apostrophe divides words in elision languages alone. Without a
// document the table decides by itself.
bool TPar::IsWordDelimiter(uint8_t c, int32_t offset) const {
    if (WordDelimiters[c]) return true;
    if (!Document) return false;
    TCharFormat format;
    Document->GetParagraphCharFormat(*this, offset, format);
    return IsElisionLanguage(format[cfLanguage]) && IsApostropheChar(c, format[cfLanguage]);
}

namespace {

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Integers, and numbers kept whole across , . / : between digits (3.5, 12:30, 1,000).
bool IsNumericWord(const std::string& w) {
    if (w.empty()) return false;
    // A sign is skipped only when something follows it. "+3.5" is read from the 3 and is numeric,
    // while "3rd" stops at the r and leaves the answer to SplitOrdinalToken.
    size_t i = (w[0] == '-' || w[0] == '+') && w.size() > 1 ? 1 : 0;
    if (!IsDigitChar(w[i])) return SplitOrdinalToken(w);
    for (; i < w.size(); ++i)
        if (!IsDigitChar(w[i]) && w[i] != '.' && w[i] != ',' && w[i] != '/' && w[i] != ':')
            return SplitOrdinalToken(w);
    return true;
}

// TextByte has already folded the other double quotes into the straight one, so testing for that
// one is enough.
bool HasPhraseStopper(const std::string& separator) {
    return separator.find_first_of("\"()[]{}") != std::string::npos;
}

// Start and End are character positions in the paragraph, End exclusive. Key is the form the
// document returns for the word, so its length need not match the span.
struct TSentenceWord {
    std::string Key;
    int32_t Start = 0, End = 0;
    bool Numeric = false;
};

// Walks one paragraph's run buffer and collects words and the separators between them until a
// sentence ends, then appends that sentence to the table. The position and the pending state are
// never reset at the start of Run, so each builder serves a single call.
class TWordListBuilder {
public:
    TWordListBuilder(TPar& par, TWordTable& table)
        : par_(par), doc_(*par.Document), table_(table) {}

    void Run(int32_t paragraphIndex) {
        const int32_t count = par_.CharCount();
        paragraphIndex_ = paragraphIndex;
        if (count <= 1) return;
        TParagraphSentences sentences(doc_, paragraphIndex);
        // Points to a local, so it is valid only while Run is executing.
        sentences_ = &sentences;
        sentenceEnd_ = sentences.EndAt(0);
        if (sentenceEnd_ <= 0) return;
        links_ = LinkCandidates(doc_, paragraphIndex);

        const uint8_t* b = par_.RunBuffer.Bytes();
        const int32_t size = par_.RunBuffer.Size;
        // Font and language start from the defaults and change when the walk meets their records.
        // Those records take no position and do not end a word.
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
                    // The look-ahead stops at the end of the text run. A record between "3," and
                    // "5" therefore separates them, as next is -1 there.
                    int next = k + 1 < run ? b[o + k + 1] : -1;
                    TextByte(b[o + k], next);
                    // The position advances only after the byte is handled, so a word finished by
                    // a delimiter gets that delimiter's position as its exclusive end.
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
                // Anything else that fills a position ends the word and counts as a separator: a
                // hyphen for the dash values, a space for the rest.
                FinishWord();
                bool dash = code == ccSpecialChar && value >= 13 && value <= 16;
                separator_ += dash ? '-' : ' ';
                if (++i_ >= sentenceEnd_) SentenceEnd(count);
            }
            o += RECORD_SIZE;
        }
        if (!words_.empty()) SentenceEnd(count);
    }

private:
    void TextByte(uint8_t c, int next) {
        // Characters in a symbol font are not letters, whatever their codes, so each acts as a
        // space.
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
            // Keeps a number whole: in "3,5" the comma stands between digits and joins the word,
            // while in "3, 5" a space follows and the word ends at the comma.
            if (!word_.empty() && IsDigitChar(word_[0]) &&
                (c == ',' || c == '.' || c == '/' || c == ':') && next >= '0' && next <= '9') {
                word_ += static_cast<char>(c);
                return;
            }
            FinishWord();
            // These three characters end a word but leave no trace in the separator.
            if (c != '#' && c != '$' && c != 128) separator_ += static_cast<char>(c);
            return;
        }
        // A separator is stored only when the next word begins, since more of it may arrive until
        // then. separators_ thus has as many entries as words_, or one fewer.
        if (separators_.size() < words_.size()) StoreSeparator();
        if (word_.empty()) wordStart_ = i_;
        word_ += static_cast<char>(c);
    }

    void StoreSeparator() {
        // An empty separator becomes one space and runs of spaces shrink to one, so neighbouring
        // words never run together in the table's text.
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
        // From here on the separator collects what follows this word. Calls made while no word is
        // pending return earlier and leave it growing.
        separator_.clear();
        // The link candidates spare most words the lookup; a position beyond the list is looked up
        // to be sure. Words inside a URL or file path are not recorded.
        if ((size_t(start) >= links_.size() || links_[size_t(start)]) &&
            doc_.GetUrlOrFilePathAt({paragraphIndex_, start}).Length > 0)
            return;
        if (language_ == 1024) return;
        const TSpellingLookup* spelling = SpellingLookup();
        while (!word.empty() && word[0] == '\'' && spelling && spelling->HasChecker(language_) &&
               spelling->CheckWord(language_, word)) {
            word.erase(0, 1);
            // The start moves along with each apostrophe removed, so the span begins at the first
            // character kept.
            ++start;
        }
        if (word.find('\'') != std::string::npos) {
            if (word.back() == '\'') {
                word.pop_back();
                --end;
            } else {
                std::string normal = NormalizeSpellingWord(word, language_);
                // The end shifts by the change in length: a word at 10 to 17 that normalises from
                // 7 to 5 characters now ends at 15.
                end += static_cast<int32_t>(normal.size()) - static_cast<int32_t>(word.size());
                word = std::move(normal);
            }
        }
        if (word.empty() || word == "&") return;
        words_.push_back({doc_.GetWordKey(word, language_), start, end, IsNumericWord(word)});
    }

    // The sentence as word, separator, word, ... into the table: every phrase is a stretch
    // of it.
    void SentenceEnd(int32_t count) {
        FinishWord();
        if (!words_.empty()) {
            // The last word needs an entry too, because the loop reads separators_[k] for every
            // word.
            if (separators_.size() < words_.size()) StoreSeparator();
            // Records the index of the sentence's first word, so this must come before its words
            // are added.
            table_.Sentences.push_back(uint32_t(table_.Words.size()));
            for (size_t k = 0; k < words_.size(); ++k) {
                const std::string& separator = separators_[k];
                uint8_t flags = words_[k].Numeric ? TWordTable::wNumeric : 0;
                if (HasPhraseStopper(separator)) flags |= TWordTable::wSeparatorStops;
                // The two flags look at opposite ends of the separator. "-" sets both, " -" sets
                // only the joined flag, and " - " sets neither.
                if (!separator.empty() && separator.front() == '-')
                    flags |= TWordTable::wSeparatorHyphen;
                if (!separator.empty() && separator.back() == '-')
                    flags |= TWordTable::wSeparatorJoined;
                table_.Words.push_back({uint32_t(table_.Text.size()),
                                        uint32_t(words_[k].Key.size()), flags, words_[k].Start,
                                        words_[k].End});
                table_.Text += words_[k].Key;
                table_.Text += separator;
            }
        }
        words_.clear();
        separators_.clear();
        separator_.clear();
        // At the end of the paragraph there is no further sentence to look up.
        if (i_ < count) {
            const int32_t next = sentences_->EndAt(sentenceEnd_ + 1);
            // A sentence end that does not move on would stall the walk.
            sentenceEnd_ = next > i_ ? next : count;
        }
    }

    TPar& par_;
    const TDoc& doc_;
    TWordTable& table_;
    int32_t paragraphIndex_ = 0;
    int32_t i_ = 0;
    int32_t sentenceEnd_ = 0;
    const TParagraphSentences* sentences_ = nullptr; // of the paragraph being read
    int32_t language_ = 0;
    bool symbolFont_ = false;
    std::string word_, separator_;
    int32_t wordStart_ = 0;
    std::vector<TSentenceWord> words_;
    std::vector<std::string> separators_; // separators_[k] follows words_[k]
    std::vector<uint8_t> links_;          // LinkCandidates of the paragraph
};

} // namespace

void AppendParagraphWords(TPar& paragraph, int32_t paragraphIndex, TWordTable& table) {
    // The builder reads the run buffer's bytes directly, so they must be in canonical form first.
    paragraph.NormalizeControls();
    if (paragraph.Document) TWordListBuilder(paragraph, table).Run(paragraphIndex);
}

void TPar::BuildWordList(int32_t paragraphIndex) {
    NormalizeControls();
    if (!HasFlag(pfWordListValid)) {
        TWordTable table;
        AppendParagraphWords(*this, paragraphIndex, table);
        // Each word, then the phrases that start at it, sentence by sentence: the entries by
        // their start.
        WordText = std::move(table.Text);
        // The text has to be in its final place before any entry is made, since the entries point
        // into it. Changing WordText later would leave them dangling.
        WordList.clear();
        Sentences.clear();
        WordRecords.clear();
        for (size_t s = 0; s < table.Sentences.size(); ++s) {
            const size_t begin = table.Sentences[s], end = table.SentenceEnd(s);
            const auto add = [&](size_t first, size_t last, bool numeric) {
                const TWordTable::TWord &a = table.Words[first], &b = table.Words[last];
                // An entry runs from its first word's start to its last word's end, separators
                // included. If the text is "red, blue ", with words at 0 and 5, the phrase takes 5
                // + 4 - 0 = 9 bytes: "red, blue".
                WordList.emplace_back(WordText.data() + a.At, b.At + b.Length - a.At);
                Sentences.push_back(int32_t(s));
                WordRecords.push_back(
                    {paragraphIndex, a.Start, b.End, uint8_t(numeric), uint8_t(last > first), 0});
            };
            for (size_t w = begin; w < end; ++w) {
                add(w, w, table.Words[w].Flags & TWordTable::wNumeric);
                table.ForEachPhraseFrom(w, begin, end,
                                        [&](size_t last, bool numeric) { add(w, last, numeric); });
            }
        }
        Flags |= pfWordListValid;
    }
    // Runs even when the list was still valid, because the paragraph's index can change without
    // its text changing.
    for (TWordRecord& r : WordRecords)
        r.Paragraph = paragraphIndex;
}

} // namespace vel
