#pragma once
// The spelling tools behind the document window's spelling menu: the word at the caret as
// the spellcheck manager sees it, and what the menu's items do with it (812 a suggestion,
// 813 Ignore All, 816 Add to Dictionary, 840 Delete Doubled Word). A replacement is one
// undo step named as a spelling change.

#include "docwindow/ContextMenus.h"

#include <cstdint>

namespace vel {

class TCommandManager;
class TSpellcheckManager;

inline constexpr int32_t ReplaceWithSuggestionCommand = 812;
inline constexpr int32_t IgnoreAllCommand = 813;
inline constexpr int32_t AddToDictionaryCommandId = 816;
inline constexpr int32_t DeleteDoubledWordCommand = 840;

class TSpellingTools : public TSpellingMenuSource {
public:
    // nullptr: the program's spellcheck manager, looked up at each use.
    explicit TSpellingTools(TSpellcheckManager* manager = nullptr) : manager_(manager) {}

    bool SpellsAsYouType() const override;
    bool UnderlinesMisspellings() const override;
    bool IsLanguageCheckable(int32_t language) const override;
    TCheckedWord CheckWordAtCaret(TDoc& doc) override;
    std::vector<std::string> UserDictionaries() const override;
    std::string LanguageName(int32_t language) const override;
    void RunMenuItem(int32_t command, int32_t tag) override;

    // The menu's commands on a document; false when the caret word is not misspelt.
    bool ReplaceWithSuggestion(TDoc& doc, size_t index);
    bool IgnoreAll(TDoc& doc);
    bool AddToDictionary(TDoc& doc, int32_t dictionary);
    bool DeleteDoubledWord(TDoc& doc);

private:
    TSpellcheckManager& M() const;
    TSpellcheckManager* manager_ = nullptr;
};

// Registers 813, 816 and 840 on the command document with the tools.
void RegisterSpellingToolCommands(TCommandManager& manager, TSpellingTools& tools);

} // namespace vel
