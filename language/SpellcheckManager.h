#pragma once
// TSpellcheckManager: the one owner of the installed spellcheckers. It finds them (the
// description files of the spellcheck folder and the system's Hunspell dictionaries), tells
// whether a language can be checked, hands out a language's checker with fallbacks between
// variants, removes a checker that fails to start, decides which characters form a word to
// check, and runs the checks over documents that record spelling marks in the paragraphs.
//
// Its change counter stamps every stored result: raising it (InvalidateResults) makes every
// paragraph and cache check again. Everything runs on the user-interface thread.

#include "engine/model/Formats.h"
#include "engine/model/SpellingLookup.h"
#include "language/Spellcheck.h"
#include "language/VozezAdidCounts.h"
#include "language/VozezAdidDocCounts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class TDoc;
class TPar;

// The system folder of Hunspell dictionaries (Debian's).
inline constexpr const char* kHunspellFolder = "/usr/share/hunspell";
// Language id of text excluded from proofing.
inline constexpr int32_t NO_PROOFING_LANGUAGE = 1024;
// Spelling mark kinds.
inline constexpr int32_t MISSPELLING_MARK = 255;

// The characters that form one word to check.
struct TWordRange {
    TDocPosition Position;
    int32_t Length = 0;
    // An Internet or file address, or a run of a script the language does not use: callers
    // step over it.
    bool Skip = false;
};

// What CheckWordAtCaret found for the word at a document's caret.
struct TCaretWord {
    TWordRange Word;                  // length 0: no word at the caret
    TSpellchecker* Checker = nullptr; // none when the word's language has no checker
    std::string Text;                 // as the checker reads it
    std::string DoubledPhrase;        // the previous word, the spaces between, this word
    int32_t Language = 0;
    bool Misspelled = false, Doubled = false, NoChecker = false;
    bool HasSuggestions = false; // Suggestions were asked for
    std::vector<std::string> Suggestions;
};

// Modes of CheckDocument.
enum TCheckMode : uint8_t {
    cmBackgroundSlice = 1, // 32 characters at a time from the background position, ~8 ms
    cmRange = 2,           // the given range
};

class TSpellcheckManager : public TSpellingLookup {
public:
    // Folders: the spellcheck folder of description files and the system dictionaries.
    explicit TSpellcheckManager(std::string spellcheckFolder,
                                std::string systemFolder = kHunspellFolder);
    ~TSpellcheckManager() override;

    void ScanSpellcheckers();
    bool IsLanguageSupported(int32_t language);
    // The checker of the language with its fallbacks; with start its engine is started,
    // and a checker that fails is removed (the user is told).
    // Without recordMissing a missing checker is not offered for download (a list read
    // beside the language's own, such as completion's other English).
    TSpellchecker* GetSpellchecker(int32_t language, bool start, bool recordMissing = true);
    void InvalidateResults() override;
    void ReloadAll();
    const std::vector<std::unique_ptr<TSpellchecker>>& Checkers() const { return checkers_; }
    // The folder of description files and user dictionaries, with its trailing separator.
    const std::string& SpellcheckFolder() const { return spellcheckFolder_; }
    // Takes one checker out of the list (an uninstall); its files are the caller's.
    void RemoveSpellchecker(TSpellchecker* checker) { RemoveChecker(checker); }
    // Frees every checker (each writes what it changed), so that their files can be replaced.
    void FreeSpellcheckers();
    // A system dictionary the user uninstalled: later scans leave it out. It is listed in the
    // spellcheck folder, since the system's files are never deleted.
    void ForgetSystemDictionary(const std::string& dictionaryPath);
    std::string ForgottenDictionariesPath() const;

    // The word to check at a position and its language.
    TWordRange FindWordRange(TDoc& document, const TDocPosition& position, int32_t& language);
    // previous and current word in one paragraph, only spaces between, equal ignoring case.
    bool DoubledPhrase(const TDoc& document, const TWordRange& previous, const TWordRange& current,
                       std::string& phrase) const;

    // Checks the word at the document's caret. Suggestions take tens of milliseconds, so they
    // are made only when asked for (menus and dialogs); the result is kept until the
    // paragraph, the word, the options or the dictionaries change, so that interface updates
    // cost nothing.
    const TCaretWord& CheckWordAtCaret(TDoc& document, bool suggest = false);
    const TCaretWord& CaretWord() const { return caret_; }

    // Checks and marks: the number of spelling marks added. Mode 2's range is widened to
    // whole words.
    int32_t CheckDocument(TDoc& document, TCheckMode mode, TDocRange* range = nullptr);
    // One step of the main window's spelling timer on the active document; true when the
    // document's spelling state changed (the interface shows it).
    bool BackgroundStep(TDoc& document);

    // The word's text as the checker reads it (one-byte text in the language's code page).
    std::string GetWordTextForLanguage(const TDoc& document, const TWordRange& range,
                                       int32_t language) const;

    // TSpellingLookup
    int32_t ChangeCounter() const override { return changeCounter_; }
    int32_t CheckerCount() const override { return static_cast<int32_t>(checkers_.size()); }
    bool HasChecker(int32_t language) const override;
    bool CheckWord(int32_t language, std::string_view word) const override;
    std::string WordKey(int32_t language, std::string_view word) const override;
    bool ChecksInBackground() const override { return true; }
    bool CheckSpan(TDoc& document, int32_t paragraph, int32_t start, int32_t end) override;
    bool FindWord(TDoc& document, int32_t paragraph, int32_t offset, int32_t& start,
                  int32_t& length) override;

    // The checker's CheckWord of a word with its cache, no suggestions. While CheckDocument
    // runs, each word is answered once: the checker keeps only correct words, and a misspelt
    // word recurs (nothing changes the dictionaries or the options during a check).
    TSpellResult CheckWordOnce(TSpellchecker& checker, const std::string& word);

    // While set, every word is of its language and checked by it.
    TSpellchecker* ForcedChecker = nullptr;

    // Languages asked for whose checker is missing and which the host may offer, in the
    // order they were met; how many of them have been offered (each once per run); an offer
    // under way.
    std::vector<int32_t> MissingLanguages;
    std::vector<int32_t> OfferedLanguages;
    bool OfferingDownload = false;
    // Adds and starts the checker of a dictionary just installed in the spellcheck folder
    // (its description file is written, so later runs find it); every result is checked
    // again. Null when its engine does not start (the user was told).
    TSpellchecker* AddDownloadedDictionary(const std::string& dictionaryPath, int32_t language);
    // The open documents (the shell installs the dispatcher's list).
    std::function<std::vector<TDoc*>()> OpenDocuments;
    // The active document, whose marks are painted again after a dictionary change.
    std::function<TDoc*()> ActiveDocument;
    // Word completion's counts of the words typed, queued while a checker's cache loads.
    TVozezAdidCounts VozezAdidCounts;
    // Word completion's counts of the words of each open document, kept in idle time.
    TVozezAdidDocuments VozezAdidDocuments;

private:
    friend class TCheckRun;
    void RemoveChecker(TSpellchecker* checker);
    void RecordMissingLanguage(int32_t language);
    TSpellchecker* FindExact(int32_t language, bool start, bool& removed);
    TSpellchecker* StartChecker(TSpellchecker* checker, bool start);
    void ScanSystemDictionaries(std::vector<std::string>& described);
    TSpellchecker* Adopt(std::unique_ptr<TSpellchecker> checker);

    std::string spellcheckFolder_, systemFolder_;
    int32_t changeCounter_ = 1;
    std::vector<std::unique_ptr<TSpellchecker>> checkers_;
    TLexiconRegistry registry_;
    // A checker found during a background slice whose engine is not started yet: starting
    // takes tens of milliseconds, so it is started by a step of its own, outside a slice.
    bool deferStarts_ = false;
    TSpellchecker* pendingStart_ = nullptr;
    TCaretWord caret_;
    // CheckWordOnce's answers while CheckDocument runs, by checker and word.
    std::unordered_map<const TSpellchecker*, std::unordered_map<std::string, TSpellResult>>*
        runResults_ = nullptr;
    // What the kept caret result was computed for.
    struct TCaretKey {
        const TDoc* Document = nullptr;
        int32_t Paragraph = 0, Offset = 0;
        size_t ParagraphHash = 0;
        int32_t Counter = 0;
        uint16_t Options = 0;
        int32_t Language = 0; // a format change keeps the text
        bool operator==(const TCaretKey&) const = default;
    } caretKey_;
    void FindCaretWord(TDoc& document);
    void CheckCaretWord(TDoc& document, bool suggest);
    // Tells the checker where the caret's word stands, for the suggestions it makes.
    void ReportWord(const TDoc& document, TSpellchecker& checker) const;
};

// "s" of "word(s)": a plural ending in parentheses right after its word, which is not checked.
bool IsParenthesizedPluralSuffix(const TPar& paragraph, int32_t start, const std::string& token,
                                 int32_t language);

// The process-wide manager, made on first use (the user's spellcheck folder).
TSpellcheckManager& GetSpellcheckManager();
// Registers the manager as the document model's spelling lookup; the shell calls it at
// start-up with the open and the active documents.
void InstallSpellchecking(std::function<std::vector<TDoc*>()> openDocuments,
                          std::function<TDoc*()> activeDocument);
void FreeSpellcheckGlobals();

} // namespace vel
