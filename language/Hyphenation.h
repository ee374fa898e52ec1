#pragma once
// Hyphenation: where a word may break at a line end. The hyphenation manager keeps the data
// of each primary language, made on first request; the patterns are the system's
// hyphenation dictionaries (libhyphen's format, /usr/share/hyphen/hyph_<language>.dic).
// Line formatting reaches it through the engine's THyphenationLookup.
//
// Each language also has user patterns: words written with hyphens where the user wants them
// ("com-bi-na-tion"). They are looked up before the dictionary, ignoring case, and kept in
// the settings as one long string per language in section "Hyphenation" (the lines joined
// with "||"). User patterns are UTF-8 text; the words that layout looks up are ANSI text in
// the language's code page.

#include "engine/layout/HyphenationLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _HyphenDict HyphenDict;

namespace vel {

class TSettingsStorage;

// A typed pattern as it is kept: spaces removed, runs of hyphens made one, no hyphen at
// either end ("com--bi-na-tion " -> "com-bi-na-tion").
std::string HyphPatternText(std::string_view typed);
// The word a pattern hyphenates: the pattern without its hyphens.
std::string HyphPatternKey(std::string_view pattern);
// The breaks a pattern gives: after each hyphen's count of letters before it.
std::vector<int32_t> HyphPatternBreaks(std::string_view pattern);

// The longest word a pattern may be written for, in characters without its hyphens: no
// word of a language is longer, and a longer line is no pattern.
inline constexpr int32_t kMaxHyphPatternLetters = 100;
// The largest pattern file read: some 400,000 patterns of ordinary words.
inline constexpr size_t kMaxPatternFileBytes = 8u << 20;
inline constexpr const char* kPatternFileLimitText = "8 MB";

// Pattern files are UTF-8 text, one pattern a line.
struct TPatternFileLines {
    std::vector<std::string> Patterns; // each line made a pattern as if typed
    int32_t Dropped = 0; // lines left empty that way, or holding what the code page cannot
    int32_t TooLong = 0; // lines for words longer than kMaxHyphPatternLetters
};
// Whether a pattern's word is longer than kMaxHyphPatternLetters (UTF-8 text, as typed or
// kept: spaces and hyphens are no letters).
bool HyphPatternTooLong(std::string_view pattern);
// Reads the file's bytes (a UTF-8 byte order mark is skipped; lines end with CR LF, LF or CR);
// codePage is the language's, whose text the patterns must be written in.
TPatternFileLines ReadPatternFileText(std::string_view bytes, uint32_t codePage);
std::string PatternFileText(const std::vector<std::string>& patterns);
// "Hyphenation Patterns %d.txt" with the smallest number from 1 that names no file of the folder.
std::string ProposedPatternFileName(const std::string& folder);

// User patterns sorted by key in the language's order, ignoring case; entries with equal
// keys stay in the order they came. Patterns[i] is the pattern of Keys[i].
class THyphPatternList {
public:
    explicit THyphPatternList(int32_t language = 0) : Language(language) {}

    // Replaces the whole list by these lines (each taken as a pattern as it is); sorted once,
    // so a long list loads in n log n.
    void Assign(const std::vector<std::string>& lines);
    // Inserts a pattern after the entries whose key sorts before or equal to its own; its index.
    int32_t Insert(const std::string& pattern);
    void Erase(int32_t index);
    // The first entry whose key equals the key (ignoring case), or -1.
    int32_t Find(std::string_view key) const;
    // The first entry whose key begins with the key (ignoring case), or -1.
    int32_t FindPrefix(std::string_view key) const;
    bool KeysEqual(std::string_view a, std::string_view b) const;
    int32_t Count() const { return static_cast<int32_t>(Keys.size()); }

    int32_t Language; // the primary language, whose order the keys follow
    std::vector<std::string> Keys;
    std::vector<std::string> Patterns;

private:
    int Compare(std::string_view a, std::string_view b) const;
};

// The system folder of hyphenation dictionaries.
inline constexpr const char* kHyphenationFolder = "/usr/share/hyphen";

class TLangHyphData {
public:
    // The data of a primary language (language id and 0x3FF), from the folder's dictionary
    // for it; without one the language has no data.
    TLangHyphData(int32_t primaryLanguage, const std::string& folder);
    ~TLangHyphData();
    TLangHyphData(const TLangHyphData&) = delete;
    TLangHyphData& operator=(const TLangHyphData&) = delete;

    bool HasData() const { return dictionary_ != nullptr; }
    // Words of the language can be hyphenated: the dictionary or at least one user pattern.
    bool CanHyphenate() const { return HasData() || UserPatterns.Count() > 0; }
    // Clears points and fills it with the break positions of the word (ANSI text in the
    // language's code page), smallest first: each the number of characters before the
    // break. A user pattern for the word (in any case) wins over the dictionary; without
    // either, nothing.
    void HyphenateWord(std::string_view word, std::vector<int32_t>& points) const;
    // The language's ANSI code page.
    uint32_t CodePage() const { return codePage_; }

    // The user patterns as stored: in section "Hyphenation" under the storage's prefix, the
    // long string named by the primary language in decimal.
    void LoadUserPatterns(TSettingsStorage& storage);
    void SaveUserPatterns(TSettingsStorage& storage) const;

    const int32_t Language;
    const std::string FileName; // the dictionary read; empty when none
    THyphPatternList UserPatterns;
    uint8_t Modified = 0; // the user patterns changed since they were loaded

private:
    HyphenDict* dictionary_ = nullptr;
    uint32_t codePage_ = 1252;
};

class THyphManager : public THyphenationLookup {
public:
    // User patterns are read from the storage given, or from the options' storage.
    explicit THyphManager(std::string folder = kHyphenationFolder,
                          TSettingsStorage* storage = nullptr);

    // The data of the language's primary language, made and kept on first request.
    TLangHyphData& GetLangData(int32_t language);
    // Writes the user patterns of the languages that changed. A store written whole (an INI
    // file) gets every language that has stored patterns, loaded first where needed, so that
    // none is lost.
    void SaveAll(TSettingsStorage& storage);

    bool CanHyphenate(int32_t language) override { return GetLangData(language).CanHyphenate(); }
    void HyphenateWord(int32_t language, std::string_view word,
                       std::vector<int32_t>& points) override {
        GetLangData(language).HyphenateWord(word, points);
    }

private:
    TSettingsStorage& Storage();

    std::string folder_;
    TSettingsStorage* storage_;
    std::map<int32_t, std::unique_ptr<TLangHyphData>> languages_;
};

// The manager, created on first call.
THyphManager* GetHyphManager();
// Makes the manager the hyphenation of line formatting and has its user patterns saved with
// the options (start-up, and tests).
void InstallHyphenation();

} // namespace vel
