/*
 * Checks the spelling of documents built in memory and compares the marks, words and states that
 * result with expected text offsets. Most tests share a fixture that writes small dictionaries,
 * scans them into a manager and registers that manager for the document to use. Paragraphs are
 * then added, the check is driven by hand in place of the timer, and the marks are read back from
 * the paragraphs. Options, the message box and the registered lookup are shared by the whole
 * program, so they are set up and put back around the tests. The later tests follow the caret: the
 * word waiting to be checked, learned words and the completions offered from them.
 */
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/rtf/RtfReader.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "platform/system/Files.h"
#include "tests/engine/LayoutFixture.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

using namespace vel;
using test::RunBuilder;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kEnglishUS = 0x0409, kFrench = 0x040C;

// A document checked by a manager over tiny dictionaries written at test time: English
// (United States) in a "system" folder, French beside it.
class SpellcheckDocument : public test::LayoutTest {
protected:
    // The order matters: the dictionaries must be on disk before the scan, and the scan must be
    // done before the document can ask the registered manager for a checker.
    void SetUp() override {
        LayoutTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::string(VELMORAN_TEST_OUTPUT) + "/spelldoc/" + info->name() + "/";
        fs::remove_all(root);
        fs::create_directories(root + "system");
        fs::create_directories(root + "user");
        // The "/S" after "cat" names the suffix rule that Dictionary writes, so "cats" is accepted
        // too, while the other words have no plural.
        Dictionary("en_US", {"the", "cat/S", "sat", "on", "a", "mat", "well", "known", "don't",
                             "e.g.", "is", "it", "word", "thing"});
        Dictionary("fr", {"le", "chat", "est", "sur", "tapis", "l'", "homme"});
        savedFlags = Options().SpellcheckFlags2;
        // Checking as you type has to be on, because without it BackgroundStep does nothing and no
        // marks would appear.
        Options().SpellcheckFlags2 = soCaseCompatible | soAsYouType | soUnderline;
        manager = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
        manager->ScanSpellcheckers();
        RegisterSpellingLookup(manager.get());
        // The message box outlives a single test, so questions recorded earlier would upset a test
        // that counts them.
        DefaultMessageBox().Asked.clear();
    }
    // The lookup is registered as a plain pointer, so it is withdrawn before the manager it points
    // to is destroyed.
    void TearDown() override {
        RegisterSpellingLookup(nullptr);
        manager.reset();
        Options().SpellcheckFlags2 = savedFlags;
    }
    // Writes a Hunspell pair of files. The affix file has one suffix rule, S, which strips nothing
    // and adds "s" to a word with any ending. The word file starts with the number of its entries.
    // Calling it again with the same stem replaces the pair, but a manager that has already
    // scanned must be made anew to be sure of the new words.
    void Dictionary(const std::string& stem, const std::vector<std::string>& words) {
        WriteFileAtomic(root + "system/" + stem + ".aff", "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n");
        std::string dic = std::to_string(words.size()) + "\n";
        for (const std::string& w : words)
            dic += w + "\n";
        WriteFileAtomic(root + "system/" + stem + ".dic", dic);
    }
    // Appends one paragraph whose text carries the given language, which decides the checker that
    // answers for it. The returned paragraph belongs to the document.
    TPar* Text(std::string_view text, int32_t language = kEnglishUS) {
        return Add(In(Times()).Attr(cfLanguage, language).Text(text).ParMark());
    }
    // Runs timer steps until the background check is complete; the number of steps.
    int32_t CheckInBackground() {
        // The step that finishes the check is not counted: a check done in its first step returns
        // 0, and one done in its fourth returns 3. The limit of 10000 keeps a check that never
        // finishes from hanging the test.
        int32_t steps = 0;
        do {
            manager->BackgroundStep(doc);
        } while (doc.Paint.BackgroundSpelling == bsInProgress && ++steps < 10000);
        return steps;
    }
    // The drawn marks of a paragraph as "start-end" texts.
    std::string Marks(int32_t paragraph) {
        // The end is the offset after the last character, so "chat" at offset 4 gives "4-8". A
        // question mark in front shows a hidden mark, the kind left on text whose language has no
        // checker.
        std::string out;
        for (const TSpellMark& m : doc.GetParagraph(paragraph)->Marks) {
            if (!out.empty()) out += ' ';
            out += (m.Color == HIDDEN_SPELL_MARK ? "?" : "") + std::to_string(m.Start) + "-" +
                   std::to_string(m.End);
        }
        return out;
    }
    // FindWordRange reports the word's language through its last argument, and that language is
    // then needed to read the text of the range.
    std::string WordAt(int32_t paragraph, int32_t offset) {
        int32_t language = 0;
        const TWordRange r = manager->FindWordRange(doc, {paragraph, offset}, language);
        return manager->GetWordTextForLanguage(doc, r, language);
    }

    // Ends with a slash, so file names are appended to it directly.
    std::string root;
    uint16_t savedFlags = 0;
    std::unique_ptr<TSpellcheckManager> manager;
};

} // namespace

TEST_F(SpellcheckDocument, SystemDictionariesBecomeCheckersOncePerFile) {
    // Both links lead to the French files, so they must not produce a second checker. The file for
    // xx_QQ is real but lacks its affix file, so it produces none either.
    fs::create_symlink("fr.dic", root + "system/fr_BE.dic");
    fs::create_symlink("fr.aff", root + "system/fr_BE.aff");
    WriteFileAtomic(root + "system/xx_QQ.dic", "1\nword\n"); // no affix file
    // The fixture's manager scanned before these files existed, so a new one is needed to see
    // them.
    TSpellcheckManager fresh(root + "user", root + "system");
    fresh.ScanSpellcheckers();
    std::vector<int32_t> languages;
    for (const auto& c : fresh.Checkers())
        languages.push_back(c->Language());
    EXPECT_EQ(languages, (std::vector<int32_t>{kEnglishUS, kFrench}));
    // The variant is served by the same-language fallback.
    EXPECT_EQ(fresh.GetSpellchecker(0x080C, true), fresh.GetSpellchecker(kFrench, true));
    // A description file that names a system dictionary replaces its automatic checker.
    WriteFileAtomic(root + "user/mine.vsc", "[General]\nLanguage=2057\nEngine=hunspell\n"
                                            "[Fixed Lexicons]\nCount=1\nLexicon1=" +
                                                root + "system/en_US.dic\n");
    TSpellcheckManager described(root + "user", root + "system");
    described.ScanSpellcheckers();
    // Still two checkers: the described one, under language 2057 (0x0809), has taken the place of
    // the automatic one for en_US.dic, and French is untouched.
    ASSERT_EQ(described.Checkers().size(), 2u);
    EXPECT_EQ(described.Checkers()[0]->Language(), 2057);
}

TEST_F(SpellcheckDocument, LanguageFallbacks) {
    // The fixture has one English and one French checker. A request is met by an exact match or by
    // another checker of the same primary language, except where that fallback does not apply.
    struct Case {
        int32_t language;
        int32_t checker; // 0: none
    } cases[] = {
        {kEnglishUS, kEnglishUS},
        {0x1009, kEnglishUS}, // English (Canada): 2057 is absent, any English checker serves
        {0x0809, kEnglishUS},
        {0x0407, 0}, // no German dictionary here
        {1024, 0},   // text excluded from proofing
        {0x0414, 0}, // Norwegian has no same-language fallback
    };
    for (const Case& c : cases) {
        TSpellchecker* checker = manager->GetSpellchecker(c.language, true);
        // No checker comes back as a null pointer, which is turned into 0 so that one comparison
        // serves both outcomes.
        EXPECT_EQ(checker ? checker->Language() : 0, c.checker) << c.language;
    }
}

TEST_F(SpellcheckDocument, ACheckerThatCannotStartIsSetAside) {
    // Language 1031 is 0x0407, German. The description names de_DE.dic, which is never written, so
    // the scan succeeds and the start fails.
    WriteFileAtomic(root + "user/broken.vsc", "[General]\nLanguage=1031\nEngine=hunspell\n"
                                              "[Fixed Lexicons]\nCount=1\nLexicon1=" +
                                                  root + "system/de_DE.dic\n");
    TSpellcheckManager fresh(root + "user", root + "system");
    fresh.ScanSpellcheckers();
    EXPECT_TRUE(fresh.IsLanguageSupported(0x0407));
    // Asking with true starts the checker, and here the failure shows: null is returned, the user
    // is told once, and the description file is renamed.
    EXPECT_EQ(fresh.GetSpellchecker(0x0407, true), nullptr);
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text,
              "Error initializing the \"" + root + "user/broken.vsc\" spellchecker.");
    EXPECT_FALSE(fs::exists(root + "user/broken.vsc"));
    EXPECT_TRUE(fs::exists(root + "user/broken._sc"));
    EXPECT_FALSE(fresh.IsLanguageSupported(0x0407));
    // The renamed file no longer ends in .vsc, so a later scan does not find it and the message
    // does not come back.
    TSpellcheckManager later(root + "user", root + "system");
    later.ScanSpellcheckers();
    EXPECT_FALSE(later.IsLanguageSupported(0x0407));
}

TEST_F(SpellcheckDocument, WordRanges) {
    Text("I don't know, e.g. this. A well-known wurd-thing and a wurd-thang.");
    Text("\"quoted\" (word) end.");
    Text("l'homme est sur le tapis", kFrench);
    Text("a cat,mat or word(s) 3,5 x");
    // Offsets count from the start of the paragraph, and any offset inside a word finds it.
    // "wurd-thing" covers 38 to 48: offset 39 gives "wurd" and 44 gives "thing", because "thing"
    // is in the dictionary and can stand alone. In "wurd-thang" neither part is known, so offset
    // 56 gives the whole compound.
    struct Case {
        int32_t paragraph, offset;
        const char* word;
    } cases[] = {
        {0, 3, "don't"}, // joined over the apostrophe
        {0, 14, "e.g."}, // an abbreviation keeps its dots
        {0, 20, "this"}, // the full stop ending a sentence is not part of the word
        {0, 27, "well-known"},
        {0, 39, "wurd"}, // one wrong part: the compound is checked in parts
        {0, 44, "thing"},
        {0, 56, "wurd-thang"}, // two wrong parts: the compound is checked
                               // whole
        {1, 2, "quoted"},
        {1, 10, "word"},
        {1, 17, "end"},
        {2, 3, "homme"},   // French elision
        {2, 0, "l"},       // the elided article ends before its apostrophe
        {3, 3, "cat,mat"}, // words glued by punctuation are one
        {3, 7, "cat,mat"},
        {3, 14, "word"}, // a plural ending in parentheses stays apart
        {3, 18, "s"},
        {3, 21, "3"}, // numbers are not joined
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordAt(c.paragraph, c.offset), c.word) << c.paragraph << "." << c.offset;
}

TEST_F(SpellcheckDocument, NoteMarksAndSymbolCharactersAreNotChecked) {
    // Custom note marks glued to a word and standing alone, then a symbol-font character
    // between words; "wurd" is the one misspelling.
    TField* glued = doc.AddField(std::make_unique<TField>(fkNoteReference, 0, &doc));
    TField* alone = doc.AddField(std::make_unique<TField>(fkNoteReference, 0, &doc));
    const int32_t symbol = FontManager()->FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
    Add(In(Times())
            .Attr(cfLanguage, kEnglishUS)
            .Text("the cat")
            .Start(glued->Handle())
            .Text("zz")
            .End(glued->Handle())
            .Text(" sat ")
            .Start(alone->Handle())
            .Text("\x86")
            .End(alone->Handle())
            .Text(" on a ")
            .Attr(cfFont, symbol)
            .Text("qxj")
            .Attr(cfFont, Times())
            .Text(" wurd mat")
            .ParMark());
    // The fields were added and placed directly, so the index is declared out of date and rebuilt
    // before a lookup relies on it.
    doc.FieldIndex.Dirty = true;
    // The note text "zz" touches the word, yet the word ends where the field starts.
    EXPECT_EQ(WordAt(0, 4), "cat");
    CheckInBackground();
    // The field boundaries take no offsets of their own. The pieces before "wurd" have 7, 2, 5, 1,
    // 6 and 3 characters, 24 in all, and a space follows, so the word covers 25 to 29.
    EXPECT_EQ(Marks(0), "25-29");
}

// Without fields in the document, where the font changes inside a word decides where a
// word of symbol characters starts or a word running into one ends.
TEST_F(SpellcheckDocument, SymbolFontRunsCutWordsWhereTheFontChanges) {
    const int32_t symbol = FontManager()->FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
    const int32_t arial = FontManager()->FindOrAddFont("Arial", ANSI_CHARSET, false);
    struct Piece {
        int32_t font;
        std::string_view text;
    };
    struct Case {
        std::vector<Piece> pieces;
        const char* marks;
    };
    // A change between two text fonts does not split a word: "wu" and "rd" form "wurd", at 4 to 8.
    // A change to the symbol font ends a word that started in a text font. In the last case the
    // word starts with a symbol character, so the letters glued to it are passed over as well and
    // nothing is marked.
    const Case cases[] = {
        {{{Times(), "the "}, {symbol, "qxj"}, {Times(), " wurd"}}, "8-12"},
        {{{Times(), "the wurd"}, {symbol, "qxj"}, {Times(), " mat"}}, "4-8"},
        {{{Times(), "the wu"}, {arial, "rd"}, {symbol, "qxj"}}, "4-8"},
        {{{Times(), "the c"}, {arial, "at"}, {Times(), " wu"}, {arial, "rd"}}, "8-12"},
        {{{Times(), "the "}, {symbol, "q"}, {Times(), "wurd"}}, ""},
    };
    for (const Case& c : cases) {
        RunBuilder run = In(Times()).Attr(cfLanguage, kEnglishUS);
        for (const Piece& piece : c.pieces)
            run.Attr(cfFont, piece.font).Text(piece.text);
        Add(run.ParMark());
    }
    // Makes sure the paragraphs took the path for documents without fields, which is the one this
    // test is for.
    ASSERT_TRUE(doc.Fields.empty());
    CheckInBackground();
    // Each case added one paragraph, so the paragraph number is also the number of its case.
    for (size_t p = 0; p < std::size(cases); ++p)
        EXPECT_EQ(Marks(static_cast<int32_t>(p)), cases[p].marks) << p;
}

// One check over text of two languages: a word is answered by its own language's checker
// each time it recurs, whatever another checker said about it.
TEST_F(SpellcheckDocument, ARecurringWordIsAnsweredByTheCheckerOfItsLanguage) {
    // "chat" is wrong in English and right in French. The French paragraph stands between two
    // English ones, so an answer remembered without its language would show up in one of the three
    // results.
    Text("the chat sat on the mat chat");
    Text("le chat est sur le tapis", kFrench);
    Text("the chat");
    // The range runs from the first character to the end of the last paragraph, and CheckDocument
    // goes through it in one call instead of timer steps.
    TDocRange all{{0, 0}, {2, doc.GetParagraph(2)->CharCount()}};
    manager->CheckDocument(doc, cmRange, &all);
    EXPECT_EQ(Marks(0), "4-8 24-28");
    EXPECT_EQ(Marks(1), "");
    EXPECT_EQ(Marks(2), "4-8");
}

TEST_F(SpellcheckDocument, BackgroundMarksEqualAWordByWordCheck) {
    const std::string words[] = {"the", "cat", "sat", "on", "a", "mat", "kat", "mat", "zat"};
    std::string first, second;
    // Nine words repeat, among them "kat" and "zat", which the dictionary lacks. Since 7 and 9
    // share no factor, the second text takes all nine words too, but in another order.
    for (int32_t i = 0; i < 40; ++i) {
        first += words[i % 9] + " ";
        second += words[(i * 7) % 9] + " ";
    }
    Text(first);
    Text(second);
    Text("le chat est sur le tapis, le chta aussi", kFrench);
    doc.Paint.BackgroundSpelling = bsNotStarted;
    // More than 2 means at least four steps, since the finishing step is not counted.
    EXPECT_GT(CheckInBackground(), 2); // several slices, one start of each checker apart
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsMisspellings);
    for (int32_t p = 0; p < 3; ++p) {
        const TPar* par = doc.GetParagraph(p);
        const int32_t language = p == 2 ? kFrench : kEnglishUS;
        // The expected marks come from the same checker, asked for one word at a time, so any
        // difference lies in how the background check splits the text or keeps its answers.
        TSpellchecker* checker = manager->GetSpellchecker(language, true);
        std::string expected;
        std::istringstream in(std::string(reinterpret_cast<const char*>(par->Companion.Bytes()),
                                          static_cast<size_t>(par->CharCount() - 1)));
        int32_t offset = 0;
        // The last character of a paragraph is its mark, which is left out of the text to split.
        std::string text(reinterpret_cast<const char*>(par->Companion.Bytes()),
                         static_cast<size_t>(par->CharCount() - 1));
        // Splits at spaces and commas. When no separator is left, the search result is cut down to
        // the text's length, which ends the loop. A comma followed by a space gives an empty
        // piece, which the test of end against at skips.
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find_first_of(" ,", at), text.size());
            if (end > at &&
                checker->CheckWord(text.substr(at, end - at), false, nullptr) != srCorrect)
                expected +=
                    (expected.empty() ? "" : " ") + std::to_string(at) + "-" + std::to_string(end);
            at = end + 1;
        }
        (void)offset;
        EXPECT_EQ(Marks(p), expected) << p;
        // Correct words leave no mark, so the checked span has to show that the whole paragraph
        // was covered.
        EXPECT_TRUE(par->IsSpellChecked(0, par->CharCount()));
    }
}

TEST_F(SpellcheckDocument, StatesOfTheBackgroundCheck) {
    Text("the cat sat");
    doc.Paint.BackgroundSpelling = bsNotStarted;
    CheckInBackground();
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsComplete);
    // No German dictionary exists here, so both words get hidden marks and the state reports an
    // unknown language instead of a misspelling.
    Text("der Hund", 0x0407);
    doc.RestartBackgroundSpellcheck();
    CheckInBackground();
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsUnknownLanguage);
    EXPECT_EQ(Marks(1), "?0-3 ?4-8");
    Text("the kat");
    doc.RestartBackgroundSpellcheck();
    CheckInBackground();
    // The German paragraph is still there, so a misspelling takes precedence over an unknown
    // language in the final state.
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsMisspellings);
    // Switched off, the timer's step does nothing.
    Options().SpellcheckFlags2 = soCaseCompatible;
    doc.RestartBackgroundSpellcheck();
    // The restart has already set the state to in progress, and it stays so because the step
    // returns without working.
    EXPECT_FALSE(manager->BackgroundStep(doc));
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsInProgress);
}

TEST_F(SpellcheckDocument, AnEditRechecksOneParagraphAndANewWordRechecksAll) {
    for (int32_t i = 0; i < 30; ++i)
        Text("the kat sat on the mat");
    doc.Paint.BackgroundSpelling = bsNotStarted;
    CheckInBackground();
    ASSERT_EQ(Marks(29), "4-7");
    // An edit resets the paragraph's checked span; the others stay checked.
    TPar* edited = doc.GetParagraph(5);
    // Does by hand what an edit does to a paragraph: the stamp, the checked span and the marks are
    // all reset, so that nothing of the old result is reused.
    edited->SpellStamp = 0;
    edited->CheckedStart = edited->CheckedEnd = 0;
    edited->Marks.clear();
    doc.RestartBackgroundSpellcheck();
    // At most four steps for 30 paragraphs: those whose span is still marked as checked are passed
    // over.
    EXPECT_LE(CheckInBackground(), 3);
    EXPECT_EQ(Marks(5), "4-7");
    // Adding a word invalidates every result: the whole document is checked again.
    manager->OpenDocuments = [this] { return std::vector<TDoc*>{&doc}; };
    ASSERT_TRUE(manager->GetSpellchecker(kEnglishUS, true)->AddUserWord("kat", -1));
    // No restart is called here. Adding the word does it, reaching the document through the list
    // that OpenDocuments returns.
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsInProgress);
    // The last paragraph was not edited, so its lost span shows that the new word reaches the
    // results of the whole document.
    EXPECT_FALSE(doc.GetParagraph(29)->IsSpellChecked(0, 1));
    CheckInBackground();
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsComplete);
    EXPECT_EQ(Marks(29), "");
}

TEST_F(SpellcheckDocument, DoubledWordsAreMarkedAtTheSecondWordWhenAsked) {
    Text("the the cat sat\ton\ton");
    doc.Paint.BackgroundSpelling = bsNotStarted;
    CheckInBackground();
    // Repeating a word is no mistake while the option is off.
    EXPECT_EQ(Marks(0), "");
    Options().SpellcheckFlags2 |= soDoubledWords;
    // A restart alone keeps paragraphs that are already checked. The new option changes what
    // counts as a mistake, so the old results must be dropped first.
    manager->InvalidateResults();
    doc.RestartBackgroundSpellcheck();
    CheckInBackground();
    EXPECT_EQ(Marks(0), "4-7"); // a tab between two words is no doubled word
}

// Words of a script that the language's dictionary cannot read are not its words: a Chinese
// paragraph tagged English gets no marks, nor does it count as text of an unknown language.
TEST_F(SpellcheckDocument, TextInAnotherScriptIsNotChecked) {
    ASSERT_TRUE(LoadRtfFromMemory(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\lang1033 "
                                       "the kat\\par \\u20320?\\u22909?\\u19990?\\u30028? the "
                                       "\\u913?\\u914?\\u915? mat\\par}")
                    .Ok());
    doc.Paint.BackgroundSpelling = bsNotStarted;
    CheckInBackground();
    EXPECT_EQ(Marks(0), "4-7");
    // Hidden marks would appear here with a question mark, so the empty result rules out both
    // kinds.
    EXPECT_EQ(Marks(1), "");
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsMisspellings);
}

// Table cells named like "A1" are words with digits: the ignore option decides, and numbers
// alone are never words.
TEST_F(SpellcheckDocument, WordsWithDigitsFollowTheIgnoreOption) {
    // Each cell is a paragraph of its own, so "A1", "B1" and "12.5" are paragraphs 0, 1 and 2.
    ASSERT_TRUE(LoadRtfFromMemory(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\lang1033 "
                                       "\\trowd\\cellx1000\\cellx2000\\cellx3000 A1\\cell "
                                       "B1\\cell 12.5\\cell\\row \\pard the cat\\par}")
                    .Ok());
    // The option is on in the first pass and off in the second. The marks and checked spans are
    // cleared in between, so the second pass cannot report leftovers of the first.
    for (const bool ignore : {true, false}) {
        Options().SpellcheckFlags2 =
            soCaseCompatible | soAsYouType | soUnderline | (ignore ? soIgnoreWithNumbers : 0);
        manager->InvalidateResults();
        for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
            doc.GetParagraph(p)->Marks.clear();
            doc.GetParagraph(p)->CheckedStart = doc.GetParagraph(p)->CheckedEnd = 0;
        }
        doc.RestartBackgroundSpellcheck();
        CheckInBackground();
        EXPECT_EQ(Marks(0), ignore ? "" : "0-2") << ignore;
        EXPECT_EQ(Marks(1), ignore ? "" : "0-2") << ignore;
        EXPECT_EQ(Marks(2), "") << ignore;
    }
}

TEST_F(SpellcheckDocument, TheWordAtTheCaret) {
    Text("the kat sat on  ");
    Text("the the cat");
    doc.Paint.BackgroundSpelling = bsNotStarted;
    doc.Caret = {0, 5};
    // The result is kept inside the manager and returned by reference, so the pointer is taken
    // again after each new question.
    const TCaretWord* word = &manager->CheckWordAtCaret(doc);
    EXPECT_EQ(word->Text, "kat");
    EXPECT_TRUE(word->Misspelled);
    EXPECT_FALSE(word->HasSuggestions) << "suggestions wait for a menu";
    EXPECT_EQ(doc.Paint.BackgroundSpelling, bsInProgress) << "the caret starts the background";
    // Asked again with suggestions: the kept result gets them.
    word = &manager->CheckWordAtCaret(doc, true);
    EXPECT_TRUE(word->HasSuggestions);
    EXPECT_TRUE(std::find(word->Suggestions.begin(), word->Suggestions.end(), "cat") !=
                word->Suggestions.end());
    // After the word and its spaces, that word counts.
    doc.Caret = {0, 16};
    // The text has 16 characters: "on" covers 12 to 14 and two spaces follow. The caret stands
    // behind both spaces and still finds the word before them.
    EXPECT_EQ(manager->CheckWordAtCaret(doc).Text, "on");
    EXPECT_FALSE(manager->CaretWord().Misspelled);
    // A word added to a dictionary is seen at once.
    doc.Caret = {0, 5};
    // The caret returns to "kat" so that a misspelled result is kept. The same question after
    // AddUserWord must then not be answered from that kept result.
    ASSERT_TRUE(manager->CheckWordAtCaret(doc).Misspelled);
    ASSERT_TRUE(manager->GetSpellchecker(kEnglishUS, true)->AddUserWord("kat", -1));
    EXPECT_FALSE(manager->CheckWordAtCaret(doc).Misspelled);
    // A doubled word, when asked for.
    Options().SpellcheckFlags2 |= soDoubledWords;
    // Offset 5 lies in the second "the", which covers 4 to 7. It is spelled correctly, so the
    // misspelled flag comes from the doubling alone.
    doc.Caret = {1, 5};
    word = &manager->CheckWordAtCaret(doc);
    EXPECT_TRUE(word->Misspelled && word->Doubled);
    EXPECT_EQ(word->DoubledPhrase, "the the");
    // No checker for the language.
    Text("der Hund", 0x0407);
    doc.Caret = {2, 1};
    // Having no checker is reported separately from a misspelling, so the caller can tell the two
    // apart.
    EXPECT_TRUE(manager->CheckWordAtCaret(doc).NoChecker);
}

// Runs without the fixture. The manager gets a user folder and no system folder, so it looks in
// its default place, and the four dictionaries must be installed on the machine for this test to
// pass.
TEST(InstalledDictionaries, EnglishFrenchGermanAndSpanishAreChecked) {
    TSpellcheckManager manager(std::string(VELMORAN_TEST_OUTPUT) + "/spell-installed/");
    manager.ScanSpellcheckers();
    // The words are given in a one-byte Latin encoding, where E2, DF and F1 are â, ß and ñ. Two
    // literals are split after the escape because a hexadecimal escape takes every hexadecimal
    // digit that follows, so the "e" or "a" would be read as part of the number.
    struct Case {
        int32_t language;
        const char* correct;
        const char* misspelt;
    } cases[] = {
        {1033, "the", "teh"},
        {1036, "ch\xE2teau", "chatteau"},
        {1031,
         "Stra\xDF"
         "e",
         "Strase"},
        {3082,
         "ma\xF1"
         "ana",
         "mannana"},
    };
    for (const Case& c : cases) {
        TSpellchecker* checker = manager.GetSpellchecker(c.language, true);
        ASSERT_NE(checker, nullptr) << c.language;
        // A same-language fallback could hide a missing dictionary, so the checker has to carry
        // the exact language asked for.
        EXPECT_EQ(checker->Language(), c.language);
        EXPECT_EQ(checker->CheckWord(c.correct, false, nullptr), srCorrect) << c.correct;
        EXPECT_EQ(checker->CheckWord(c.misspelt, false, nullptr), srMisspelt) << c.misspelt;
    }
}

TEST_F(SpellcheckDocument, TheWordBeingTypedWaitsUntilTheCaretLeavesIt) {
    Text("the cat teh");
    // The caret stands right behind "teh", which covers 8 to 11, as it does after the last letter
    // is typed.
    doc.SetCaret(0, 11);
    // As typing does: the edit restarts the background check, then the word waits.
    doc.RestartBackgroundSpellcheck();
    doc.SetPendingWordAtCaret(false);
    EXPECT_EQ(doc.Spelling.PendingOffset, 8);
    EXPECT_EQ(doc.Spelling.PendingLength, 3);
    CheckInBackground();
    EXPECT_EQ(Marks(0), "") << "not flagged while it is typed";
    // The caret still touches the word and the delay has not passed, so neither reason to check it
    // applies yet.
    EXPECT_FALSE(doc.PendingWordDue());

    doc.SetCaret(0, 3);
    ASSERT_TRUE(doc.PendingWordDue()) << "the caret left the word";
    // Checking the word sets its mark and also clears the pending length, so the same word does
    // not come due twice.
    doc.CheckPendingWord(false);
    EXPECT_EQ(Marks(0), "8-11");
    EXPECT_EQ(doc.Spelling.PendingLength, 0);

    // A word left where it was is checked after the delay.
    doc.SetCaret(0, 11);
    doc.SetPendingWordAtCaret(false);
    EXPECT_FALSE(doc.PendingWordDue());
    // Moving the start of the wait back by the full delay has the effect of time passing, without
    // making the test sleep.
    doc.Spelling.PendingSince -= PENDING_WORD_DELAY_MS;
    EXPECT_TRUE(doc.PendingWordDue());

    // Without checking as you type nothing waits.
    doc.CheckPendingWord(false);
    // The step above has emptied the pending word, so a length of 0 below means that no new one
    // was set.
    Options().SpellcheckFlags2 &= ~soAsYouType;
    doc.SetPendingWordAtCaret(false);
    EXPECT_EQ(doc.Spelling.PendingLength, 0);
}

TEST_F(SpellcheckDocument, CompletionOffersTheCheckersLearnedWordsAtTheCaret) {
    Text("the cat sat on the mat");
    const TPar* typed = Text("the ele");
    int32_t index = 0;
    // Finds the paragraph's number by comparing pointers, so the test does not depend on how many
    // paragraphs stand before it.
    while (doc.GetParagraph(index) != typed)
        ++index;
    TSpellchecker* checker = manager->GetSpellchecker(kEnglishUS, true);
    ASSERT_NE(checker, nullptr);
    // The word cache has to be ready before words are counted into it, so the test waits for it
    // here.
    checker->WaitForWordCache();
    // Neither word is in the small dictionary, so what is offered below comes from these counts.
    checker->CountCollectedWord("elephant");
    checker->CountCollectedWord("elegant");
    doc.SetCaret(index, 7, 0, TDoc::cpClearSelection);
    const TVozezAdidCaretOffer offer =
        FindVozezAdidCandidatesAtCaret(*manager, doc, EDIT_VOZEZADID, 2, false);
    // Each word was counted once, and "elegant" comes first although it was counted second. The
    // typed "ele" starts at 4 and is 3 long, which is the part a chosen word would replace.
    EXPECT_EQ(offer.Candidates, (std::vector<std::u16string>{u"elegant", u"elephant"}));
    EXPECT_EQ(offer.Start, 4);
    EXPECT_EQ(offer.Length, 3);
    // The same place offers nothing without the completion flag, and nothing when the last
    // argument is true.
    EXPECT_TRUE(FindVozezAdidCandidatesAtCaret(*manager, doc, 0, 2, false).Candidates.empty());
    EXPECT_TRUE(
        FindVozezAdidCandidatesAtCaret(*manager, doc, EDIT_VOZEZADID, 2, true).Candidates.empty());

    // Far into a long paragraph only the text around the caret is read; the offer still
    // names the typed word where it stands, and a word in the text read counts.
    std::string filler;
    // Adds eight characters at a time and stops at exactly 5000.
    while (filler.size() < 5000)
        filler += "the mat ";
    const TPar* longer = Text(filler + "the elegant cat and the ele");
    doc.SetCaret(doc.IndexOfParagraph(*longer), longer->CharCount() - 1, 0, TDoc::cpClearSelection);
    const TVozezAdidCaretOffer far =
        FindVozezAdidCandidatesAtCaret(*manager, doc, EDIT_VOZEZADID, 2, false);
    EXPECT_EQ(far.Candidates, (std::vector<std::u16string>{u"elegant", u"elephant"}));
    // The tail after the filler has 27 characters, so with the paragraph mark the count is 5028.
    // The caret is at 5027 and "ele" starts at 5024, an offset in the whole paragraph and not in
    // the part that was read.
    EXPECT_EQ(far.Start, longer->CharCount() - 4);
    EXPECT_EQ(far.Length, 3);
}

TEST_F(SpellcheckDocument, EnglishCompletionAddsTheOtherEnglishListOnceItsCheckerRuns) {
    Dictionary("en_US", {"the", "color", "colony"});
    Dictionary("en_GB", {"the", "colour", "colony"});
    // The lookup still points to the old manager, which the next assignment destroys, so it is
    // withdrawn first and the new manager registered after its scan.
    RegisterSpellingLookup(nullptr);
    manager = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
    manager->ScanSpellcheckers();
    RegisterSpellingLookup(manager.get());
    const TPar* typed = Text("the col");
    int32_t index = 0;
    while (doc.GetParagraph(index) != typed)
        ++index;
    doc.SetCaret(index, 7, 0, TDoc::cpClearSelection);
    TSpellchecker* american = manager->GetSpellchecker(kEnglishUS, true);
    ASSERT_NE(american, nullptr);
    american->WaitForWordCache();
    american->CountCollectedWord("color");
    // Sorted before comparing, so the test fixes which words are offered and leaves their ranking
    // open.
    const auto offered = [&] {
        std::vector<std::u16string> candidates =
            FindVozezAdidCandidatesAtCaret(*manager, doc, EDIT_VOZEZADID, 2, false).Candidates;
        std::sort(candidates.begin(), candidates.end());
        return candidates;
    };
    // "colony" is in the American dictionary as well but has not been counted, so it is not
    // offered yet.
    EXPECT_EQ(offered(), std::vector<std::u16string>{u"color"});
    TSpellchecker* british = manager->GetSpellchecker(0x0809, false);
    ASSERT_NE(british, nullptr);
    ASSERT_NE(british, american);
    // The offer made above was another chance for the checker to start. Asking with false returns
    // the checker as it is, so the state can be read without changing it.
    EXPECT_FALSE(british->Started()) << "a keystroke starts no checker";
    // Started (in idle time): its words join, those the American checker spells.
    british = manager->GetSpellchecker(0x0809, true);
    british->WaitForWordCache();
    // "colour" is missing from the American dictionary and is left out, although the British
    // checker has counted it. "colony" is in both and joins the offer.
    british->CountCollectedWord("colour");
    british->CountCollectedWord("colony");
    EXPECT_EQ(offered(), (std::vector<std::u16string>{u"colony", u"color"}));
}

TEST_F(SpellcheckDocument, AFinishedCorrectWordIsLearnedUnlessItsDocumentIsKeptOut) {
    // A word is learned when it is correct, the checker collects words, and the document is not an
    // encrypted one that the flag keeps out. Format code 4 stands for the encrypted document here.
    struct Case {
        const char* text;
        int32_t formatCode;
        uint32_t editFlags;
        bool collects;
        bool learned;
    } cases[] = {
        {"the cat sat", 0, EDIT_VOZEZADID_EXCLUDE_ENCRYPTED, true, true},
        {"the cat teh", 0, 0, true, false},                                // misspelt
        {"the cat sat", 4, EDIT_VOZEZADID_EXCLUDE_ENCRYPTED, true, false}, // encrypted, kept out
        {"the cat sat", 4, 0, true, true},                                 // the user allows it
        {"the cat sat", 0, 0, false, false},                               // not collecting
    };
    const uint32_t savedEdit = Options().Edit.EditFlags;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " format " + std::to_string(c.formatCode));
        TSpellchecker* checker = manager->GetSpellchecker(kEnglishUS, true);
        ASSERT_NE(checker, nullptr);
        checker->WaitForWordCache();
        // The checker is the same object in each case, so words learned in an earlier case are
        // removed first.
        checker->ReplaceLearnedWords({});
        checker->SetCollectsWords(c.collects);
        Options().Edit.EditFlags = c.editFlags;
        doc.FormatCode = c.formatCode;
        const TPar* par = Text(c.text);
        int32_t index = 0;
        while (doc.GetParagraph(index) != par)
            ++index;
        // Each text starts with "the cat ", which is eight characters, so this is the last word,
        // the one being finished.
        const std::string word = std::string(c.text).substr(8);
        // Counts how often the phrase of "cat" and the last word was typed, with 0 for a phrase
        // not in the list. The phrases are not cleared between cases, so the difference from the
        // earlier count is what is compared.
        const auto typedCount = [&] {
            const int32_t at = checker->TypedPhrases().IndexOf("cat " + word);
            return at < 0 ? 0 : checker->TypedPhrases().Counts[static_cast<size_t>(at)];
        };
        const int32_t before = typedCount();
        doc.SetCaret(index, 11, 0, TDoc::cpClearSelection);
        // Setting the word as pending and then checking it stands for the moment when typing moves
        // on from it.
        doc.SetPendingWordAtCaret(false);
        doc.CheckPendingWord(false);
        EXPECT_EQ(checker->LearnedWords().IndexOf(word) >= 0, c.learned);
        EXPECT_EQ(typedCount() - before, c.learned ? 1 : 0);
        // "cat" is correct and part of the learned phrase, yet finishing the next word must not
        // count it on its own.
        EXPECT_EQ(checker->LearnedWords().IndexOf("cat"), -1) << "only the finished word";
    }
    Options().Edit.EditFlags = savedEdit;
    doc.FormatCode = 0;
}

TEST_F(SpellcheckDocument, DocumentCountsRankAsReadingTheOtherParagraphs) {
    const std::vector<std::string> texts = {"the cat sat on the mat", "a cat sat", "cat-flap cat",
                                            "the cat is the cat sat"};
    for (const std::string& t : texts)
        Text(t);
    const TPar* caretPar = Text("cat");
    TSpellchecker* checker = manager->GetSpellchecker(kEnglishUS, true);
    ASSERT_NE(checker, nullptr);
    TVozezAdidDocumentCounts counts;
    // Refresh works within a time limit and returns false while paragraphs remain, so it is called
    // until it is done.
    while (!counts.Refresh(doc, *checker, std::chrono::seconds(1))) {
    }
    // The four texts give 1, 1, 1 and 2, and the caret's paragraph adds 1, which makes 6.
    // "cat-flap" is a word of its own and adds nothing to "cat". The capitals in the question do
    // not matter.
    EXPECT_EQ(counts.WordCount("CAT"), 6); // the caret's paragraph too
    EXPECT_EQ(counts.WordCount("cat-flap"), 1);

    // The ranking with the counts equals the ranking that reads every other paragraph.
    TCountedWordList words(kEnglishUS);
    for (const char* w : {"cat", "cat sat", "cat-flap", "catalogue", "cat is the cat"})
        words.Count(w, 0);
    TVozezAdidSource source;
    source.Words = &words;
    TVozezAdidRequest request;
    request.Paragraph = "cat";
    request.Caret = 3;
    request.AddedLength = 1;
    request.MaxCount = 10;
    // The copy is made before the scoring function is set, so this request scores by reading the
    // paragraphs and the other one by the counts.
    TVozezAdidRequest reading = request;
    reading.OtherParagraphs = texts;
    // The counts include the caret's paragraph, so Score is told which one that is. The reading
    // request is given just the four other texts, and both must rank over the same text.
    request.ScoreInDocument = [&](std::vector<TVozezAdidCandidate>& list) {
        counts.Score(list, caretPar);
    };
    const TVozezAdidResult byCounts = FindVozezAdidCandidates(request, source);
    const TVozezAdidResult byReading = FindVozezAdidCandidates(reading, source);
    ASSERT_EQ(byCounts.Candidates.size(), byReading.Candidates.size());
    // Without a few candidates the comparison below would pass and prove nothing.
    ASSERT_GE(byCounts.Candidates.size(), 3u);
    for (size_t i = 0; i < byCounts.Candidates.size(); ++i) {
        EXPECT_EQ(byCounts.Candidates[i].Text, byReading.Candidates[i].Text) << i;
        EXPECT_EQ(byCounts.Candidates[i].Score, byReading.Candidates[i].Score) << i;
    }

    // A paragraph that changes is read again; the others are not.
    Text("cat cat cat");
    // The new paragraph holds the word three times and so raises 6 to 9. Counting the older
    // paragraphs a second time would give a higher number.
    while (!counts.Refresh(doc, *checker, std::chrono::seconds(1))) {
    }
    EXPECT_EQ(counts.WordCount("cat"), 9);
}

TEST_F(SpellcheckDocument, AKeystrokeNeverStartsAChecker) {
    Text("the ele");
    // Asks for the checker without starting it, the state a document is in before its first check.
    manager->GetSpellchecker(kEnglishUS, false); // configured, not started
    doc.SetCaret(0, 7, 0, TDoc::cpClearSelection);
    EXPECT_TRUE(
        FindVozezAdidCandidatesAtCaret(*manager, doc, EDIT_VOZEZADID, 2, false).Candidates.empty());
    TSpellchecker* checker = manager->GetSpellchecker(kEnglishUS, false);
    // The checker exists, so the empty offer above came from its not having started and not from a
    // missing dictionary.
    ASSERT_NE(checker, nullptr);
    EXPECT_FALSE(checker->Started());
}
