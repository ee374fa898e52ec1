// The spelling menu's actions on the word at the caret: a suggestion replaces it as one undo
// step, Ignore All and Add to Dictionary make it correct everywhere, Delete Doubled Word
// leaves one word.

#include "shell/SpellingTools.h"

#include "SpellingFixture.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"
#include "shell/Command.h"
#include "ui/LangManager.h"

namespace vel::test {
namespace {

class SpellingToolsTest : public SpellingFixture {
protected:
    // Asks the en_US checker directly, without a document or caret, so a true result shows that
    // the word itself became acceptable and not merely one occurrence of it.
    bool CorrectEverywhere(const std::string& word) {
        return manager->GetSpellchecker(kEnglishUS, true)->CheckWord(word, true, nullptr) ==
               srCorrect;
    }
    // Members are constructed before SetUp creates the manager, so the tools start on a null one
    // and are replaced once it exists.
    TSpellingTools tools{nullptr};
    void SetUp() override {
        SpellingFixture::SetUp();
        tools = TSpellingTools(manager.get());
    }
};

TEST_F(SpellingToolsTest, ASuggestionReplacesTheWordAsOneUndoStep) {
    Line("the cat teh mat");
    // "teh" covers offsets 8 to 10, so caret 9 is inside it. The word's start and length are then
    // reported as 8 and 3.
    doc.SetCaret(0, 9);
    const std::string before = Story();
    const TCheckedWord word = tools.CheckWordAtCaret(doc);
    ASSERT_TRUE(word.Misspelt);
    EXPECT_EQ(word.Offset, 8);
    EXPECT_EQ(word.Length, 3);
    ASSERT_FALSE(word.Suggestions.empty());
    EXPECT_EQ(word.Suggestions.front(), "the");
    EXPECT_TRUE(tools.ReplaceWithSuggestion(doc, 0));
    EXPECT_EQ(Story(), "the cat the mat");
    EXPECT_EQ(doc.UndoList.back()->NameCode, SpellingChangeUndoName);
    doc.Undo(true);
    EXPECT_EQ(Story(), before);
    // The undo has made the word misspelt again, so the refusal comes from the index and not from
    // a lack of something to replace.
    EXPECT_FALSE(tools.ReplaceWithSuggestion(doc, 99)) << "no such suggestion";
}

TEST_F(SpellingToolsTest, AnAutoCorrectEntryAddsThePairAndReplacesTheWord) {
    Line("the cat teh mat");
    doc.SetCaret(0, 9);
    const std::string before = Story();
    // Without the rule sets nothing is added, and so nothing is replaced either.
    RegisterAutocorrectLookup(nullptr);
    EXPECT_FALSE(tools.AutocorrectWithSuggestion(doc, 0));
    EXPECT_EQ(Story(), before);

    TAutocorrectManager rules;
    TAutocorrectRuleSets sets{rules};
    RegisterAutocorrectLookup(&sets);
    // Declared after the rule sets, so it is destroyed before them. The lookup is unregistered
    // while they still exist, even when a failed ASSERT leaves the test early.
    struct TUnregisterSets {
        ~TUnregisterSets() { RegisterAutocorrectLookup(nullptr); }
    } unregister;
    // Starts from an empty list, so the pair found below can only come from the call under test.
    rules.GetLangOptions(kEnglishUS).Replacements.clear();
    EXPECT_FALSE(tools.AutocorrectWithSuggestion(doc, 99)) << "no such suggestion";
    EXPECT_TRUE(tools.AutocorrectWithSuggestion(doc, 0));
    EXPECT_EQ(Story(), "the cat the mat");
    const auto pairs = sets.PairsForKey(kEnglishUS, u"teh");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].Value, u"the");
    // Undo is checked for the text alone; the added pair is not looked at again.
    doc.Undo(true);
    EXPECT_EQ(Story(), before);
}

// The menu's language items: the misspelt word takes the language even with the caret at its
// edge, as one "change language" step, and the language heads the recent languages.
TEST_F(SpellingToolsTest, ALanguageItemGivesTheWordItsLanguage) {
    constexpr int32_t kFrench = 0x040C;
    constexpr uint8_t kChangeLanguageUndoName = 39;
    // The recent languages are shared beyond this test, so they are kept here and rebuilt at the
    // end.
    const std::vector<uint32_t> saved = GetLangManager().RecentLangs();
    GetLangManager().ClearRecentLangs();
    GetLangManager().AddRecentLang(kGerman);
    EXPECT_EQ(tools.RecentLanguages(), std::vector<int32_t>{kGerman});
    Line("the cat teh mat");
    // Offset 8 is the left edge of "teh", between the space and the word.
    doc.SetCaret(0, 8);
    const std::string before = Story();
    {
        TCommandDocumentScope command(&doc);
        // RunMenuItem gets no document, so the scope supplies it. The language travels as a
        // negative parameter: -0x040C selects 0x040C.
        tools.RunMenuItem(LanguageItemsCommand, -kFrench);
    }
    EXPECT_EQ(doc.GetLanguageAt(0, 9), kFrench);
    // Offset 5 lies in "cat" and 13 in "mat", the neighbours on either side of the changed word.
    EXPECT_EQ(doc.GetLanguageAt(0, 5), kEnglishUS) << "only the word";
    EXPECT_EQ(doc.GetLanguageAt(0, 13), kEnglishUS) << "only the word";
    EXPECT_TRUE(DefaultMessageBox().Asked.empty());
    EXPECT_EQ(tools.RecentLanguages(), (std::vector<int32_t>{kFrench, kGerman}));
    ASSERT_FALSE(doc.UndoList.empty());
    EXPECT_EQ(doc.UndoList.back()->NameCode, kChangeLanguageUndoName);
    doc.Undo(true);
    EXPECT_EQ(doc.GetLanguageAt(0, 9), kEnglishUS);
    EXPECT_EQ(Story(), before);
    GetLangManager().ClearRecentLangs();
    // Each added language goes to the head of the list, so the saved ones are added last to first:
    // for {A, B}, adding B and then A gives {A, B}.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        GetLangManager().AddRecentLang(*it);
}

TEST_F(SpellingToolsTest, IgnoreAllAndAddToDictionaryClearTheWordEverywhere) {
    Line("zorp qwon");
    doc.SetCaret(0, 1);
    EXPECT_TRUE(tools.IgnoreAll(doc));
    EXPECT_TRUE(CorrectEverywhere("zorp"));
    EXPECT_FALSE(tools.CheckWordAtCaret(doc).Misspelt);

    doc.SetCaret(0, 6);
    // Ignoring "zorp" must leave "qwon" misspelt, otherwise the dictionary step would prove
    // nothing.
    ASSERT_TRUE(tools.CheckWordAtCaret(doc).Misspelt);
    // No user dictionary yet: the first one is made.
    EXPECT_TRUE(tools.AddToDictionary(doc, 0));
    EXPECT_TRUE(CorrectEverywhere("qwon"));
    EXPECT_EQ(tools.UserDictionaries().size(), 1u);
    EXPECT_FALSE(tools.IgnoreAll(doc)) << "nothing misspelt at the caret any more";
}

TEST_F(SpellingToolsTest, DeleteDoubledWordLeavesOneWord) {
    Line("the cat  cat sat");
    // Offset 10 is in the second "cat", which covers 9 to 11. Five characters go, the word and two
    // spaces, so one space remains before "sat".
    doc.SetCaret(0, 10);
    const TCheckedWord word = tools.CheckWordAtCaret(doc);
    ASSERT_TRUE(word.Doubled);
    EXPECT_TRUE(tools.DeleteDoubledWord(doc));
    EXPECT_EQ(Story(), "the cat sat");
}

TEST_F(SpellingToolsTest, ClearIgnoredWordsBringsTheWordsBack) {
    Line("zorp cat");
    doc.SetCaret(0, 1);
    // With nothing ignored, either half may be the one that says no; the clearing is not even
    // tried when the first is false.
    EXPECT_FALSE(tools.IgnoredWordsExist() && tools.ClearIgnoredWords(doc));
    ASSERT_TRUE(tools.IgnoreAll(doc));
    EXPECT_TRUE(tools.CurrentChecker(doc)->HasIgnoredWords());
    EXPECT_TRUE(tools.ClearIgnoredWords(doc));
    EXPECT_FALSE(CorrectEverywhere("zorp"));
    EXPECT_TRUE(tools.CheckWordAtCaret(doc).Misspelt);
    EXPECT_FALSE(tools.ClearIgnoredWords(doc)) << "nothing left to clear";
}

TEST_F(SpellingToolsTest, EditDictionaryHandsTheWordsToTheEditor) {
    Line("blorf cat");
    doc.SetCaret(0, 1);
    std::string caption, initial;
    // The editor stub captures locals by reference, so it must be uninstalled before the test
    // returns. It changes the word list in place, and its true result has the change kept.
    SetLexiconWordsEditor([&](const std::string& title, std::vector<std::string>& words, int32_t,
                              std::string_view word) {
        caption = title;
        initial = std::string(word);
        words.push_back("blorf");
        return true;
    });
    // No user dictionary exists yet, so the call first asks whether to make one. No leaves the
    // list empty, and Yes creates "My Dictionary 1.tlx" and goes on to the editor.
    DefaultMessageBox().Answers = {mrNo};
    EXPECT_FALSE(tools.EditDictionary(doc, 0)) << "No to making a user dictionary";
    EXPECT_TRUE(tools.UserDictionaries().empty());
    DefaultMessageBox().Answers = {mrYes};
    EXPECT_TRUE(tools.EditDictionary(doc, 0));
    SetLexiconWordsEditor(nullptr);
    EXPECT_EQ(caption, "Dictionary \"My Dictionary 1.tlx\"");
    EXPECT_EQ(initial, "blorf") << "the misspelt word starts in the entry box";
    EXPECT_TRUE(CorrectEverywhere("blorf"));
    // Reads the file back, since the checker's answer alone would not show that the word reached
    // the disk.
    EXPECT_NE(ReadWholeFile(root + "user/My Dictionary 1.tlx").find("blorf"), std::string::npos);

    // Cleared so that the last message below must come from this call. The dictionary now exists,
    // so only the absent editor can stop it.
    DefaultMessageBox().Asked.clear();
    EXPECT_FALSE(tools.EditDictionary(doc, 0)) << "no editor installed";
    ASSERT_FALSE(DefaultMessageBox().Asked.empty());
    EXPECT_NE(DefaultMessageBox().Asked.back().Text.find("not available"), std::string::npos);
}

// "Add to AutoCorrect..." (819) belongs to the AutoCorrect dialogs: the spelling tools, in
// whatever order they are registered, never take it over with an answer of their own.
TEST(SpellingToolCommands, LeaveAddToAutoCorrectToItsDialog) {
    // Needs neither a document nor a manager, because handlers are only looked up and never run.
    TCommandManager commands;
    TSpellingTools tools;
    RegisterSpellingToolCommands(commands, tools);
    for (int32_t id : {813, 814, 816, 817, 840})
        EXPECT_TRUE(commands.HasHandler(id)) << id;
    EXPECT_FALSE(commands.HasHandler(819));
}

} // namespace
} // namespace vel::test
