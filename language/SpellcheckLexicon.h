#pragma once
// A lexicon: one dictionary file that spellcheckers look words up in. Word lists are plain
// text, one entry a line (the user dictionaries, ".tlx"); an entry starting with "-" excludes
// the word after it, an entry may hold spaces (a multi-word entry). A Hunspell checker's
// fixed lexicon is a placeholder: the library holds its words. Lexicons of files are shared
// through a registry, counted by the checkers that use them; the last one to let go writes a
// changed word list back.
//
// Words are one-byte text in the code page of the lexicon's language. A word list compares
// its entries without regard to case, under that language's locale.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TSpellcheckLexicon {
public:
    enum TKind : uint8_t { lkCompressed = 0, lkWordList = 1 };

    TSpellcheckLexicon(std::string path, TKind kind, int32_t language);

    const std::string Path; // empty for the lexicons a checker keeps without file
    const TKind Kind;
    const int32_t Language;
    bool Modified = false;
    int32_t References = 0;
    // The file's text was UTF-8: it is written back as UTF-8.
    bool Utf8 = false;

    // Word lists: the entry that equals the word without regard to case.
    const std::string* Find(std::string_view word) const;
    bool Contains(std::string_view word) const { return Find(word) != nullptr; }
    // AddWordToLexicon: the word at its sorted place (once); marks the lexicon modified.
    void Add(std::string_view word);
    bool Remove(std::string_view word);
    void Clear();
    std::vector<std::string> Words() const;
    // Word lists: calls f with every entry as stored, in sorted order.
    template <class F> void ForEachWord(F&& f) const {
        for (const TEntry& e : entries_)
            f(e.Word);
    }
    size_t Count() const { return entries_.size(); }

    // Compressed lexicons (".zlx"): decodes the file's bytes. A file too short for the
    // header or with another magic is not compressed (the caller reads it as a word list).
    struct TDecodeResult {
        enum TStatus : uint8_t { Ok, NotCompressed, Damaged } Status = Ok;
        size_t Offset = 0; // in the decompressed body where decoding stopped
    };
    TDecodeResult DecodeCompressed(std::string_view file);
    int32_t WordCount() const {
        return static_cast<int32_t>(index_.empty() ? 0 : index_.size() - 1);
    }
    std::string_view WordAt(int32_t i) const;
    // An entry of misspelling and replacements; its replacements (one empty when none).
    bool IsCorrectionEntry(int32_t i) const;
    std::vector<std::string> Corrections(int32_t i) const;
    // The entry that equals the word without regard to case, searched in the range of the
    // word's first letter (both cases merged); -1 when none.
    int32_t FindCompressed(std::string_view word) const;
    // Byte values 32 to 255 that occur in the words.
    const std::string& Alphabet() const { return alphabet_; }
    int32_t Locale() const { return locale_; }

    // Reads a word-list file: empty lines and comment lines ("#", ";") are dropped, which
    // marks the list modified so that it is written back without them.
    bool LoadWordList();
    // The same for the text of such a file.
    void ReadWordList(std::string text);
    // Writes the entries in sorted order joined by CR LF, atomically; false (and the list
    // kept, still modified) when the file cannot be written.
    bool SaveWordList();

private:
    struct TEntry {
        std::string Key; // case-folded
        std::string Word;
    };
    TDecodeResult DecodeBody(std::string_view file);

    std::vector<TEntry> entries_; // invariant: sorted by Key, no two equal keys
    // Compressed lexicons: the expanded words, each ended by a zero byte (a correction
    // entry's replacements follow its word, each ended likewise); index_[i] is the start of
    // word i, and index_.back() the end of the data.
    std::string data_;
    std::vector<uint32_t> index_;
    std::array<int32_t, 256> first_{}, last_{}; // by first byte; -1 none
    std::string alphabet_;
    int32_t locale_ = 0;
};

// The magic of a compressed lexicon file.
inline constexpr uint32_t LEXICON_MAGIC = 0xBFE54C02;

// Loaded lexicons of files by path, shared by the checkers.
class TLexiconRegistry {
public:
    std::shared_ptr<TSpellcheckLexicon> Find(const std::string& path) const;
    void Add(const std::shared_ptr<TSpellcheckLexicon>& lexicon);
    void Remove(const TSpellcheckLexicon* lexicon);
    size_t Count() const { return lexicons_.size(); }

private:
    std::vector<std::shared_ptr<TSpellcheckLexicon>> lexicons_;
};

} // namespace vel
