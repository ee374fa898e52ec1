#pragma once
// The spelling tools behind the document window's spelling menu: the word at the caret as
// the spellcheck manager sees it, and what the menu's items do with it (812 a suggestion,
// 813 Ignore All, 816 Add to Dictionary, 820 a language for the word, 840 Delete Doubled
// Word). A replacement is one undo step named as a spelling change.

#include "docwindow/ContextMenus.h"

#include <cstdint>

namespace vel {

class TCommandManager;
class TSpellcheckManager;
class TSpellchecker;

// Offers a user dictionary when the checker has none (Yes makes one); true when it has one.
bool EnsureCustomDictionary(TSpellchecker& checker);

inline constexpr int32_t ReplaceWithSuggestionCommand = 812;
inline constexpr int32_t IgnoreAllCommand = 813;
inline constexpr int32_t AddToDictionaryCommandId = 816;
inline constexpr int32_t DeleteDoubledWordCommand = 840;
inline constexpr int32_t ClearIgnoredWordsCommand = 814;
inline constexpr int32_t EditDictionaryCommandId = 817;
inline constexpr int32_t AutocorrectWithSuggestionCommand = 818;
inline constexpr int32_t LanguageItemsCommand = 820;

class TSpellingTools : public TSpellingMenuSource {
public:
    // nullptr: the program's spellcheck manager, looked up at each use.
    explicit TSpellingTools(TSpellcheckManager* manager = nullptr) : manager_(manager) {}

    bool SpellsAsYouType() const override;
    bool UnderlinesMisspellings() const override;
    bool IsLanguageCheckable(int32_t language) const override;
    TCheckedWord CheckWordAtCaret(TDoc& doc) override;
    std::vector<std::string> UserDictionaries() const override;
    // The recent languages of the language manager.
    std::vector<int32_t> RecentLanguages() const override;
    std::string LanguageName(int32_t language) const override;
    // The name of the language of the word the spellcheck manager last checked at a caret
    // (what "< no spellchecker for %s >" names); empty when it found no word.
    std::string CaretWordLanguageName() const;
    void RunMenuItem(int32_t command, int32_t tag) override;

    // The menu's commands on a document; false when the caret word is not misspelt.
    bool ReplaceWithSuggestion(TDoc& doc, size_t index);
    // 818: the misspelt word and the suggestion become an AutoCorrect pair of the word's
    // language, then the suggestion replaces the word.
    bool AutocorrectWithSuggestion(TDoc& doc, size_t index);
    bool IgnoreAll(TDoc& doc);
    bool AddToDictionary(TDoc& doc, int32_t dictionary);
    bool DeleteDoubledWord(TDoc& doc);
    // 814: forgets the current checker's "Ignore All" words.
    bool ClearIgnoredWords(TDoc& doc);
    // 817: the words of user dictionary `dictionary` in the word-list editor.
    bool EditDictionary(TDoc& doc, int32_t dictionary);
    // The checker of the caret word, or of the caret's language.
    TSpellchecker* CurrentChecker(TDoc& doc);
    bool IgnoredWordsExist();
    // The caret word is misspelt (with wholeSelection: and the selection is just that word).
    bool IsCaretWordMisspelt(TDoc& doc, bool wholeSelection);

private:
    TSpellcheckManager& M() const;
    TSpellcheckManager* manager_ = nullptr;
};

// Registers 813, 814, 816, 817 and 840 on the command document with the tools, and
// answers the enabling rules' questions about the caret word (rules installed before).
void RegisterSpellingToolCommands(TCommandManager& manager, TSpellingTools& tools);

} // namespace vel
