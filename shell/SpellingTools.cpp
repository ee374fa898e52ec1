/*
 * Carries out the spelling menu's actions on the word at the caret. Each action asks the
 * spellcheck manager to check that word again, reads the manager's TCaretWord, and then changes
 * the document, the checker's ignored words or a user dictionary. The word is passed around by
 * reference and belongs to the manager, so texts needed after a further check or a question are
 * copied first. RunMenuItem serves menu items that carry a tag, while RegisterSpellingToolCommands
 * binds the plain commands and supplies two answers to the enabling rules.
 */
#include "shell/SpellingTools.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/FontCommands.h"
#include "shell/InteractiveSpellcheck.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

// Selects from start to the end of the word within its paragraph. A start before the word's own
// offset widens the selection to the left, which DeleteDoubledWord uses to take in the previous
// word.
void SelectWord(TDoc& doc, const TWordRange& word, int32_t start) {
    doc.SetSelection(word.Position.Par, start, word.Position.Par,
                     word.Position.Offset + word.Length, 0);
}

} // namespace

bool EnsureCustomDictionary(TSpellchecker& checker) {
    if (!checker.EditableLexicons().empty()) return true;
    char question[512];
    std::snprintf(question, sizeof question,
                  "No custom dictionary is currently available for this language (%s). Would "
                  "you like to create one?",
                  GetLocaleLangName(static_cast<uint32_t>(checker.Language())).c_str());
    if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return false;
    // Creating the lexicon may fail, so the list is asked again instead of assuming that Yes
    // produced a dictionary.
    checker.AddLexicon(checker.GetNewUserLexiconFileName(), luEditableCreate);
    return !checker.EditableLexicons().empty();
}

// Looked up at each call when no manager was given to the constructor, so no pointer to the
// program's manager is kept here.
TSpellcheckManager& TSpellingTools::M() const {
    return manager_ ? *manager_ : GetSpellcheckManager();
}

bool TSpellingTools::SpellsAsYouType() const {
    return Options().SpellcheckFlags2 & soAsYouType;
}

bool TSpellingTools::UnderlinesMisspellings() const {
    return Options().SpellcheckFlags2 & soUnderline;
}

bool TSpellingTools::IsLanguageCheckable(int32_t language) const {
    return language != NO_PROOFING_LANGUAGE && M().HasChecker(language);
}

// Copies the manager's result into the menu's own record, so the menu does not depend on the
// manager's word staying the same. The second argument is true here and in the two suggestion
// commands, which are the callers that read Suggestions.
TCheckedWord TSpellingTools::CheckWordAtCaret(TDoc& doc) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, true);
    TCheckedWord word;
    word.Par = c.Word.Position.Par;
    word.Offset = c.Word.Position.Offset;
    word.Length = c.Word.Length;
    word.Misspelt = c.Misspelled;
    word.Doubled = c.Doubled;
    word.NoChecker = c.NoChecker;
    // Without a word the language is set to the explicit "none" value, whatever the manager's
    // record holds.
    word.Language = c.Word.Length > 0 ? c.Language : kNoSpellingLanguage;
    // A doubled word gets no suggestions, since the remedy is to delete it. The others are
    // converted from the checker's own text encoding to UTF-8.
    if (c.Checker && !c.Doubled)
        for (const std::string& s : c.Suggestions)
            word.Suggestions.push_back(WideToUtf8(c.Checker->LanguageTextToWide(s)));
    return word;
}

// Reads the word of the last check without checking again, so CheckWordAtCaret has to run first
// for the list to fit the present caret.
std::vector<std::string> TSpellingTools::UserDictionaries() const {
    const TCaretWord& c = M().CaretWord();
    return c.Checker ? c.Checker->EditableLexicons() : std::vector<std::string>{};
}

std::vector<int32_t> TSpellingTools::RecentLanguages() const {
    const std::vector<uint32_t>& recent = GetLangManager().RecentLangs();
    return {recent.begin(), recent.end()};
}

std::string TSpellingTools::LanguageName(int32_t language) const {
    return GetLocaleLangName(static_cast<uint32_t>(language));
}

std::string TSpellingTools::CaretWordLanguageName() const {
    const TCaretWord& c = M().CaretWord();
    return c.Word.Length > 0 ? LanguageName(c.Language) : std::string();
}

// Checks the word anew instead of relying on what the menu saw, so an index beyond the fresh
// suggestions is refused and the document stays untouched.
bool TSpellingTools::ReplaceWithSuggestion(TDoc& doc, size_t index) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, true);
    if (!c.Misspelled || c.Doubled || !c.Checker || index >= c.Suggestions.size()) return false;
    // Converted before the selection changes, because c refers to the manager's record.
    const std::u16string text = c.Checker->LanguageTextToWide(c.Suggestions[index]);
    SelectWord(doc, c.Word, c.Word.Position.Offset);
    return ReplaceCheckedWord(doc, text, doc.GetLastOperationSerial());
}

bool TSpellingTools::AutocorrectWithSuggestion(TDoc& doc, size_t index) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, true);
    if (!c.Misspelled || c.Doubled || !c.Checker || index >= c.Suggestions.size()) return false;
    // The pair is stored first, and a failure there leaves the document unchanged.
    // ReplaceWithSuggestion then checks the word once more and applies the same index.
    if (!AddAutocorrectPair(c.Language, c.Text, c.Suggestions[index])) return false;
    return ReplaceWithSuggestion(doc, index);
}

bool TSpellingTools::IgnoreAll(TDoc& doc) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    if (!c.Misspelled || !c.Checker) return false;
    // For a doubled word the whole phrase is ignored, not the single word, which may well be spelt
    // correctly.
    c.Checker->IgnoreWord(c.Doubled ? c.DoubledPhrase : c.Text);
    return true;
}

bool TSpellingTools::AddToDictionary(TDoc& doc, int32_t dictionary) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    if (!c.Misspelled || !c.Checker) return false;
    TSpellchecker& checker = *c.Checker;
    // A copy, so that the word checked here is the one added after the question about a new
    // dictionary.
    const std::string word = c.Doubled ? c.DoubledPhrase : c.Text;
    if (!EnsureCustomDictionary(checker)) return false;
    const auto count = static_cast<int32_t>(checker.EditableLexicons().size());
    // The number is forced into the existing range: with two dictionaries, 5 becomes 1 and a
    // negative number becomes 0.
    return checker.AddUserWord(word, std::clamp(dictionary, 0, count - 1));
}

// Falls back to the typing language when the caret word has no checker, for instance when there is
// no word. A language of 0 gives nullptr, so callers have to test the result.
TSpellchecker* TSpellingTools::CurrentChecker(TDoc& doc) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    if (c.Checker) return c.Checker;
    const int32_t language = doc.GetTypingLanguage();
    return language ? M().GetSpellchecker(language, true) : nullptr;
}

bool TSpellingTools::IsCaretWordMisspelt(TDoc& doc, bool wholeSelection) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    if (!c.Misspelled) return false;
    if (!wholeSelection) return true;
    // The selection is exactly the misspelt word.
    if (!doc.Selection || doc.Selection->GetCount() != 1) return false;
    // One selected range must start and end in the word's paragraph at exactly its limits; a word
    // at offset 4 of length 5 needs the range 4 to 9.
    const TDocRange range = doc.Selection->GetItem(0);
    const TDocPosition& at = c.Word.Position;
    return range.Start.Par == at.Par && range.End.Par == at.Par &&
           range.Start.Offset == at.Offset && range.End.Offset == at.Offset + c.Word.Length;
}

bool TSpellingTools::IgnoredWordsExist() {
    TDoc* doc = GetCommandDocument();
    TSpellchecker* checker = doc ? CurrentChecker(*doc) : nullptr;
    return checker && checker->HasIgnoredWords();
}

bool TSpellingTools::ClearIgnoredWords(TDoc& doc) {
    TSpellchecker* checker = CurrentChecker(doc);
    if (!checker || !checker->HasIgnoredWords()) return false;
    checker->ClearIgnoredWords();
    // Stored results still count the forgotten words as correct, so they are dropped before the
    // marks are painted again.
    M().InvalidateResults();
    doc.RepaintSpellingMarks();
    return true;
}

bool TSpellingTools::EditDictionary(TDoc& doc, int32_t dictionary) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    // The misspelt word starts in the editor's entry box.
    const std::string word = c.Misspelled ? (c.Doubled ? c.DoubledPhrase : c.Text) : std::string();
    // This checks the caret word again and may refill the record behind c, which is why the word
    // was copied above.
    TSpellchecker* checker = CurrentChecker(doc);
    if (!checker || !EnsureCustomDictionary(*checker)) return false;
    const auto count = static_cast<int32_t>(checker->EditableLexicons().size());
    return checker->EditLexiconWords(std::clamp(dictionary, 0, count - 1), word);
}

bool TSpellingTools::DeleteDoubledWord(TDoc& doc) {
    const TCaretWord& c = M().CheckWordAtCaret(doc, false);
    if (!c.Doubled || !c.Checker) return false;
    // The phrase is the previous word, the spaces and this word: one word stays.
    const int32_t end = c.Word.Position.Offset + c.Word.Length;
    // For a word at offset 14 of length 3 and a phrase of 7, the end is 17 and the start 10.
    // Replacing that stretch with the single word removes the repetition in one operation.
    const int32_t start = end - static_cast<int32_t>(c.DoubledPhrase.size());
    if (start < 0) return false;
    SelectWord(doc, c.Word, start);
    return ReplaceCheckedWord(doc, c.Checker->LanguageTextToWide(c.Text),
                              doc.GetLastOperationSerial());
}

// Suggestions and languages arrive as negative tags, dictionaries as plain indexes. Suggestion i
// has the tag -1 - i, so -1 means the first and -3 the third; a language is simply negated. Tags
// of the wrong sign are ignored for suggestions and languages.
void TSpellingTools::RunMenuItem(int32_t command, int32_t tag) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    switch (command) {
    case ReplaceWithSuggestionCommand:
        if (tag < 0) ReplaceWithSuggestion(*doc, static_cast<size_t>(-1 - tag));
        break;
    case AutocorrectWithSuggestionCommand:
        if (tag < 0) AutocorrectWithSuggestion(*doc, static_cast<size_t>(-1 - tag));
        break;
    case AddToDictionaryCommandId:
        AddToDictionary(*doc, tag);
        break;
    case EditDictionaryCommandId:
        EditDictionary(*doc, tag);
        break;
    case LanguageItemsCommand:
        if (tag < 0) ApplyLanguage(*doc, static_cast<uint32_t>(-tag), true);
        break;
    default:
        break;
    }
}

void RegisterSpellingToolCommands(TCommandManager& manager, TSpellingTools& tools) {
    // Wraps a member function that needs just the document. The handler keeps a reference to
    // tools, so tools must outlive the registered handlers; without a command document it does
    // nothing.
    auto on = [&manager, &tools](int32_t id, bool (TSpellingTools::*action)(TDoc&)) {
        manager.RegisterHandler({id,
                                 id,
                                 [&tools, action](int32_t) {
                                     if (TDoc* doc = GetCommandDocument()) (tools.*action)(*doc);
                                 },
                                 {}});
    };
    on(IgnoreAllCommand, &TSpellingTools::IgnoreAll);
    on(DeleteDoubledWordCommand, &TSpellingTools::DeleteDoubledWord);
    on(ClearIgnoredWordsCommand, &TSpellingTools::ClearIgnoredWords);
    // The plain command names no dictionary and uses the first one; RunMenuItem passes the one
    // chosen in the menu.
    manager.RegisterHandler({AddToDictionaryCommandId,
                             AddToDictionaryCommandId,
                             [&tools](int32_t) {
                                 if (TDoc* doc = GetCommandDocument())
                                     tools.AddToDictionary(*doc, 0);
                             },
                             {}});
    manager.RegisterHandler({EditDictionaryCommandId,
                             EditDictionaryCommandId,
                             [&tools](int32_t) {
                                 if (TDoc* doc = GetCommandDocument())
                                     tools.EditDictionary(*doc, 0);
                             },
                             {}});
    TEnablingRules* rules = EnablingRules();
    // The rules must exist before this call, otherwise their two questions stay unanswered while
    // the commands still work.
    if (!rules) return;
    rules->Environment.CaretWordMisspelt = [&tools] {
        TDoc* doc = GetCommandDocument();
        return doc && tools.IsCaretWordMisspelt(*doc, false);
    };
    rules->Environment.SelectionMisspelt = [&tools] {
        TDoc* doc = GetCommandDocument();
        return doc && tools.IsCaretWordMisspelt(*doc, true);
    };
}

} // namespace vel
