#pragma once
// TSpellchecker: the spelling of one language. It reads its description file (".vsc", an
// INI file), starts its engine (a Hunspell dictionary, the system's affix and dictionary
// files), keeps the lexicons a word is looked up in (the fixed one, the user's editable
// dictionaries, the words ignored with "Ignore All"), the "Change All" pairs and a cache of
// words found correct.
//
// Words are one-byte text in the default ANSI code page of the checker's language; they go
// to Hunspell converted to the dictionary's own encoding.

#include "language/SpellcheckLexicon.h"
#include "language/WordCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Hunhandle;

namespace vel {

class TDoc;
struct TSpan;

// Result of a word check.
enum TSpellResult : uint8_t {
    srCorrect = 0,
    srChangeAll = 1, // the word has a "Change All" replacement, the only suggestion
    srMisspelt = 2,
};

// Bits of the spelling options word (Options().SpellcheckFlags2).
enum TSpellOption : uint16_t {
    soIgnoreCapitalized = 0x01,
    soIgnoreAllCaps = 0x02,
    soIgnoreWithNumbers = 0x04,
    soIgnoreMixedCase = 0x08,
    soIgnoreAddresses = 0x10,
    soCaseCompatible = 0x20,
    soDoubledWords = 0x40,
    soAsYouType = 0x80,
    soUnderline = 0x100,
};

// Kinds of AddLexicon.
enum TLexiconUse : uint8_t { luFixed = 0, luEditable = 1, luEditableCreate = 2 };

inline constexpr int32_t MAX_CONTEXT_WORDS = 11;

// The word-list editor the GUI installs: edits `words` in place (one-byte text of the
// language), true on OK. Without one, dictionaries cannot be edited.
// `initialWord` starts in the editor's entry box.
using TLexiconWordsEditor =
    std::function<bool(const std::string& caption, std::vector<std::string>& words,
                       int32_t language, std::string_view initialWord)>;
void SetLexiconWordsEditor(TLexiconWordsEditor editor);
// The question the GUI installs for how a word with capitals is stored in a user dictionary:
// changes the word in place, false when the user cancelled. Without one the word is stored
// as it is.
using TWordCapitalizationConfirmer = std::function<bool(std::string& word, int32_t language)>;
void SetWordCapitalizationConfirmer(TWordCapitalizationConfirmer confirmer);

class TSpellchecker {
public:
    // The empty checker of a description file; nothing is read yet.
    explicit TSpellchecker(std::string descriptionPath, TLexiconRegistry* registry = nullptr);
    ~TSpellchecker();
    TSpellchecker(const TSpellchecker&) = delete;
    TSpellchecker& operator=(const TSpellchecker&) = delete;

    // A checker for a system Hunspell dictionary that no description file describes yet:
    // configured at once; its description file is written when the user changes it.
    static std::unique_ptr<TSpellchecker> ForHunspellDictionary(std::string descriptionPath,
                                                                int32_t language,
                                                                std::string dictionaryPath,
                                                                TLexiconRegistry* registry);

    bool LoadConfiguration();
    // Writes the description file; false when it could not be written (the user was told).
    bool SaveConfiguration();
    // Starts the engine and loads the lexicons; false when the engine did not start.
    bool Start();
    void Stop();
    // Restarts the engine, keeping the words ignored with "Ignore All".
    void Reload();

    void AddLexicon(const std::string& path, TLexiconUse use);
    void RemoveLexicon(size_t index, bool editable);
    // The first free "My Dictionary N.tlx" of the spellcheck folder.
    std::string GetNewUserLexiconFileName() const;
    // Adds the word to user dictionary `index` (-1: a new one). The manager's invalidation
    // follows through the change hook.
    bool AddUserWord(std::string_view word, int32_t index);
    void IgnoreWord(std::string_view word);
    // The words ignored with "Ignore All" in this run of the program.
    bool HasIgnoredWords() const { return ignoreAll_ && ignoreAll_->Count() > 0; }
    void ClearIgnoredWords();
    // Lets the user edit the words of user dictionary `index` (-1: a new one) with the
    // installed word-list editor; false when nothing was edited (no editor, or cancelled).
    bool EditLexiconWords(int32_t index, std::string_view initialWord = {});
    void AddChangeAllPair(std::string_view word, std::string_view replacement);
    void ClearChangeAll();
    void ClearCaches();

    // The word check pipeline. `suggestions` may be null.
    TSpellResult CheckWord(std::string word, bool useCache, std::vector<std::string>* suggestions);
    TSpellResult CheckAndSuggest(const std::string& word, std::vector<std::string>* suggestions);
    // Accepts a misspelt word that is part of a multi-word entry around it in its paragraph.
    TSpellResult CheckWordInContext(const TDoc& document, const TSpan& span, std::string word);
    // Word completion's counts, read from the ".cache" file by a thread of their own that
    // configuring the checker starts. Every user but the completion lookup waits for it.
    void WaitForWordCache();
    bool WordCacheLoading() const { return wordCacheLoading_.load(std::memory_order_acquire); }
    const TCountedWordList& LearnedWords() const { return learnedWords_; }
    const TCountedWordList& TypedPhrases() const { return typedPhrases_; }
    // A word of the user's documents (3 characters or more) counts once more.
    void CountCollectedWord(std::string_view word);
    // A word or phrase the user typed counts once more.
    void CountTypedWord(std::string_view text);
    // Whether the words the user types are learned ("VozezAdidCollectsWords").
    bool CollectsWords() const { return collectsWords_; }
    void SetCollectsWords(bool collects);
    // The user's own edit of the learned list (the Vozez Adid list): the items kept keep
    // their counts, new ones start at 0.
    void ReplaceLearnedWords(const std::vector<std::string>& items);
    // The list as the user adds to it: the text's entry (found without regard to case) counts
    // once more, and takes the added text's form when that has fewer capitals; a new text
    // enters with count 0.
    void AddLearnedWord(std::string_view text);
    // Changes the count of an entry that is listed (never below 0); nothing for one that is not.
    void AdjustLearnedCount(std::string_view text, int32_t delta);
    void AdjustTypedCount(std::string_view text, int32_t delta);
    std::string WordCachePath() const;

    // The capitalisation the dictionary gives the word (paris: Paris); a word the dictionary
    // does not know keeps the form with the fewest capitals it was asked with.
    std::string GetWordCaseForm(const std::string& word);
    // Hunspell's suggestions for the word (none without the engine).
    std::vector<std::string> Suggest(std::string_view word) const;
    // The word the spelling menu or dialog is asking suggestions for, in its paragraph (the
    // paragraph's characters, the word's offset and length): suggestions that split the word
    // at a quote choose the quote by the nearest one around it. An empty paragraph forgets it.
    void SetReportedWord(std::string paragraph, int32_t offset, int32_t length);
    // What the last suggestion request cost.
    struct TSuggestStats {
        int32_t Lookups = 0;        // candidates looked up in the lexicons
        int32_t AccentVariants = 0; // French accent variants among them
    };
    const TSuggestStats& LastSuggestStats() const { return suggestStats_; }

    // Words of one-byte text in the language's code page and wide text.
    std::u16string LanguageTextToWide(std::string_view text) const;
    std::string WideToLanguageText(std::u16string_view text) const;

    const std::string& DescriptionPath() const { return descriptionPath_; }
    int32_t Language() const { return language_; }
    // A word the language's priority list holds: suggestions rank it higher.
    bool IsPriorityWord(std::string_view word) const;
    bool IsHunspell() const { return engineKind_ == 1; }
    bool ConfigurationLoaded() const { return configurationLoaded_; }
    bool Started() const { return started_; }
    bool Modified() const { return modified_; }
    int32_t MaxContextWords() const { return maxContextWords_; }
    const std::vector<std::string>& FixedLexicons() const { return fixed_; }
    const std::vector<std::string>& EditableLexicons() const { return editable_; }
    TSpellcheckLexicon* EditableLexicon(size_t index) const;
    const TSpellcheckLexicon& IgnoreAllLexicon() const { return *ignoreAll_; }
    size_t CachedWordCount() const;

    // Hyphenated texts the word rules decided to check whole (true) or in parts.
    std::unordered_map<std::string, bool> CompoundVerdicts;

    // Called after a dictionary or the ignore list changed (the manager invalidates the
    // results and repaints).
    std::function<void()> OnWordsChanged;

private:
    friend class TSuggestionBuilder;
    bool StartHunspell();
    void LoadLexicon(std::vector<std::string>& list, size_t index, bool editable);
    std::shared_ptr<TSpellcheckLexicon> LoadCompressedLexicon(const std::string& path);
    void ReleaseLexicon(const std::shared_ptr<TSpellcheckLexicon>& lexicon);
    void ApplyMultiWordRule(std::string_view entry);
    bool SpellWithHunspell(std::string_view word) const;
    std::string ToDictionaryText(std::string_view word) const;
    bool LookupInLexicons(const std::string& word) const;
    bool LookupInLexicons(const std::string& word, bool caseCompatible) const;
    // Byte case tables of the language's code page, made on first use.
    const std::array<uint8_t, 256>& UpperBytes() const;
    const std::array<uint8_t, 256>& LowerBytes() const;
    bool LookupWordWithVariants(const std::string& word) const;
    bool IsCaseCompatible(std::string_view word, std::string_view entry) const;
    bool IsExcluded(const std::string& word) const;
    bool IsIgnoredByOptions(const std::string& word, uint16_t options) const;
    TSpellResult CheckContractions(const std::string& word, bool useCache,
                                   std::vector<std::string>* suggestions, bool& used);
    std::string FolderOf() const;
    void LoadPriorityWords();
    void StartWordCacheLoader();
    void SaveWordCache();

    std::string descriptionPath_;
    TLexiconRegistry* registry_;
    std::unique_ptr<TLexiconRegistry> ownRegistry_;
    bool configurationLoaded_ = false, started_ = false, modified_ = false;
    int32_t language_ = 0;
    uint8_t engineKind_ = 0; // 1 Hunspell
    Hunhandle* hunspell_ = nullptr;
    uint32_t dictionaryCodePage_ = 0; // 0: the dictionary is UTF-8
    std::vector<std::string> fixed_, editable_;
    std::vector<std::string> priorityWords_; // lower-case, sorted
    std::vector<std::shared_ptr<TSpellcheckLexicon>> fixedLexicons_, editableLexicons_;
    // Lookup order: fixed (last listed first), editable (last listed first), ignore-all.
    std::vector<std::shared_ptr<TSpellcheckLexicon>> active_;
    std::shared_ptr<TSpellcheckLexicon> ignoreAll_;
    std::vector<std::pair<std::string, std::string>> changeAll_; // word, replacement
    int32_t currentUserDictionary_ = 0;
    int32_t maxContextWords_ = 3;
    // GetWordCaseForm's answers by case-folded word; true marks a word the dictionary does
    // not know (kept as asked).
    std::unordered_map<std::string, std::pair<std::string, bool>> caseForms_;
    // Words found correct, one set per first byte.
    std::array<std::unordered_set<std::string>, 256> correct_;
    bool collectsWords_ = true;
    bool failedLoad_ = false; // the last compressed lexicon was damaged
    TCountedWordList learnedWords_, typedPhrases_;
    // Set while the loader runs; its last store hands the lists over.
    std::atomic<bool> wordCacheLoading_{false};
    std::thread wordCacheLoader_;
    std::string reportedParagraph_;
    int32_t reportedOffset_ = 0, reportedLength_ = 0;
    TSuggestStats suggestStats_;
    mutable std::array<uint8_t, 256> upperBytes_{}, lowerBytes_{};
    mutable bool caseTablesReady_ = false;
};

} // namespace vel
