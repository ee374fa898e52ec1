/*
 * Runs the whole find and replace engine on a document and checks the text, selection, formatting,
 * undo and messages it leaves. A test builds paragraphs, places the caret or selection, fills the
 * engine's fields through Setup and calls FindNext, ReplaceNext or RunAll. Questions go to the
 * default message box, which records what was asked in Asked and takes replies from Answers, so a
 * reply must be queued before the run that needs it. The engine and document last for the whole
 * test, so a later search can depend on an earlier one.
 */
#include "dialogs/find/FindReplace.h"

#include "FindFixture.h"
#include "engine/ops/EditorHost.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

class FindReplaceTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        // The message box is shared by all tests, so questions and unused answers from an earlier
        // one must go.
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
    }
    // Unlike SetUp, which differs only in case, this is not called by gtest. Leaving out the
    // options resets them to 0, so none carry over from the previous call.
    void Setup(std::string_view find, std::string_view replace, uint8_t options = 0) {
        engine.FindText = Utf8ToWide(find);
        engine.ReplaceText = Utf8ToWide(replace);
        engine.Options = options;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TMessageDlgInfo& m : DefaultMessageBox().Asked)
            out.push_back(m.Text);
        return out;
    }
    std::string LastMessage() {
        auto& asked = DefaultMessageBox().Asked;
        return asked.empty() ? "" : asked.back().Text;
    }

    TFindEngine engine;
};

struct TReplaceCase {
    const char* Text;
    const char* Find;
    const char* Replace;
    uint8_t Options;
    const char* Expected;
};

TEST_F(FindReplaceTest, ReplaceAllBuildsTheReplacement) {
    // In "aaa" each letter is replaced once and the new text is not searched again, giving six
    // letters and not an endless run. With "net| work" the context "net" stays and only " work"
    // becomes "W".
    const TReplaceCase cases[] = {
        {"north, south", "(north), (south)", "\\2 \\1", foWildcards, "south north"},
        {"ab cd", "ab", "^&^&", 0, "abab cd"},
        {"ab cd", "b", "", 0, "a cd"},
        {"one two", " ", "^p", 0, "one|two"},
        {"a-b a-b", "-", "^+", 0, "a^b a^b"},
        {"cat hat", "(?)at", "\\1og", foWildcards, "cog hog"},
        {"aaa", "a", "aa", 0, "aaaaaa"},
        {"net work", "net| work", "W", foWildcards, "netW"},
    };
    for (const TReplaceCase& c : cases) {
        // The cases share one document, so its text, undo list and remembered search start are
        // cleared before each; otherwise a run would begin from the state the last one left.
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.UndoList.clear();
        doc.UndoIndex = -1;
        Para(c.Text);
        doc.SetCaret(0, 0);
        doc.ResetSearchStart();
        Setup(c.Find, c.Replace, c.Options);
        engine.RunAll(doc, true);
        EXPECT_EQ(Story(), c.Expected) << c.Find << " -> " << c.Replace;
    }
}

TEST_F(FindReplaceTest, LiteralTextTakesTheCommonFormat) {
    Para(In(Times()).Attr(cfBold, 1).Text("x").Attr(cfItalic, 1).Text("y").ParMark());
    // The match crosses a change of format: "x" is bold, "y" is bold and italic. Only bold holds
    // for both, so only bold is passed on to "z".
    Setup("xy", "z");
    doc.SetCaret(0, 0);
    engine.RunAll(doc, true);
    ASSERT_EQ(Story(), "z");
    TCharFormat f;
    doc.GetParagraphCharFormat(0, 1, f);
    EXPECT_EQ(f[cfBold], 1) << "shared by the whole match";
    EXPECT_EQ(f[cfItalic], 0) << "varied inside the match, so left as the insertion gives it";
}

TEST_F(FindReplaceTest, MovedPiecesKeepTheirFormatting) {
    Para(In(Times()).Text("north, ").Attr(cfBold, 1).Text("south").ParMark());
    Setup("(north), (south)", "\\2 \\1", foWildcards);
    doc.SetCaret(0, 0);
    engine.RunAll(doc, true);
    ASSERT_EQ(Story(), "south north");
    TCharFormat f;
    // In "south north" offset 1 lies in the moved bold "south" and offset 8 in "north", so the two
    // checks show that each piece brought its own format along.
    doc.GetParagraphCharFormat(0, 1, f);
    EXPECT_EQ(f[cfBold], 1);
    doc.GetParagraphCharFormat(0, 8, f);
    EXPECT_NE(f[cfBold], 1);
}

TEST_F(FindReplaceTest, ReplaceAllWrapsOnceAndUndoesInOneStep) {
    Para("a b a");
    Para("a c");
    const std::string before = ModelDump(doc);
    doc.SetCaret(0, 2); // after the first "a"
    Setup("a", "aa");
    DefaultMessageBox().Answers = {mrYes};
    // From offset 2 the first pass replaces the "a" at 4 and the one in the second paragraph; the
    // wrapped pass adds the "a" at 0.
    EXPECT_EQ(engine.RunAll(doc, true), 3);
    EXPECT_EQ(Story(), "aa b aa|aa c") << "each occurrence once, none of the new text again";
    EXPECT_EQ(LastMessage(), "Search complete. Replaced 3 occurrence(s).");
    doc.Undo(false);
    EXPECT_EQ(ModelDump(doc), before) << "both passes undo together";
}

// The wrapped pass of Replace All reaches every match the first one did not: up to the
// starting point, including one the caret stands in.
struct TWrapCase {
    // Both count from zero, and most cases put the caret inside a match on purpose. Count is the
    // total of both passes.
    int32_t Par, Caret;
    const char* Find;
    const char* After;
    int32_t Count;
};

class ReplaceAllWrapTest : public FindReplaceTest,
                           public ::testing::WithParamInterface<TWrapCase> {};

TEST_P(ReplaceAllWrapTest, ReachesEveryMatchBeforeTheStart) {
    const TWrapCase& c = GetParam();
    Para("ab cd ab");
    Para("abab");
    doc.SetCaret(c.Par, c.Caret);
    Setup(c.Find, "X");
    // This answers the question whether to carry on from the other end; the wrapped pass depends
    // on it.
    DefaultMessageBox().Answers = {mrYes};
    EXPECT_EQ(engine.RunAll(doc, true), c.Count);
    EXPECT_EQ(Story(), c.After);
}

// With the caret at 1 the first pass misses the "ab" around it and replaces three; the wrapped
// pass takes that one, making 4. For "cd ab" the caret at 4 is inside the only match, at 3 to 8,
// which must still be found although it ends after the starting point.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceAllWrapTest,
                         ::testing::Values(TWrapCase{0, 1, "ab", "X cd X|XX", 4},
                                           TWrapCase{0, 7, "ab", "X cd X|XX", 4},
                                           TWrapCase{1, 3, "ab", "X cd X|XX", 4},
                                           TWrapCase{0, 4, "ab", "X cd X|XX", 4},
                                           TWrapCase{0, 4, "cd ab", "ab X|abab", 1},
                                           TWrapCase{1, 1, "abab", "ab cd ab|X", 1}),
                         // Cases by their place in the list: names stay the same from run to run.
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(FindReplaceTest, ReplaceAllFromTheStartAsksNothing) {
    Para("a b a");
    doc.SetCaret(0, 0);
    Setup("a", "aa");
    EXPECT_EQ(engine.RunAll(doc, true), 2);
    // The whole list is compared, so a question about wrapping would fail the test: a run from the
    // top has nothing left to go back to.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Search complete. Replaced 2 occurrence(s)."});
}

TEST_F(FindReplaceTest, ReplaceRefusesTheLastParagraphMark) {
    Para("one");
    Para("two");
    // The selection is "two" with its mark, exactly the match, so ReplaceNext tries to replace it
    // instead of searching on.
    Select(1, 0, 1, 4);
    Setup("two^p", "x");
    engine.ReplaceNext(doc);
    EXPECT_EQ(Story(), "one|two");
    EXPECT_EQ(Messages().front(), "Sorry but the selected paragraph end marks cannot be replaced.");
    doc.SetCaret(0, 0);
    doc.ClearSelection(0);
    DefaultMessageBox().Asked.clear();
    engine.RunAll(doc, true);
    EXPECT_EQ(Story(), "one|two") << "Replace All skips it silently";
}

TEST_F(FindReplaceTest, ReplaceChangesOnlyAnExactSelection) {
    Para("ab ab ab");
    Select(0, 0, 0, 1);
    Setup("ab", "X");
    engine.ReplaceNext(doc);
    EXPECT_EQ(Story(), "ab ab ab") << "the selection is not the match: only the next is found";
    TDocRange sel;
    doc.Selection->GetBounds(sel);
    // The search goes on from the selection, so it finds the "ab" at 3 and not the one at 0 that
    // is partly selected.
    EXPECT_EQ(sel.Start.Offset, 3);
    engine.ReplaceNext(doc);
    EXPECT_EQ(Story(), "ab X ab");
    doc.Selection->GetBounds(sel);
    // "X" is one character shorter than "ab", so the last "ab" has moved from 6 to 5.
    EXPECT_EQ(sel.Start.Offset, 5) << "the next occurrence is selected";
    doc.Undo(false);
    EXPECT_EQ(Story(), "ab ab ab");
}

TEST_F(FindReplaceTest, FindNextWrapsAndReturnsToTheStart) {
    Para("x one");
    Para("two x");
    Para("three");
    doc.SetCaret(1, 2);
    Setup("x", "");
    DefaultMessageBox().Answers = {mrYes};
    EXPECT_TRUE(engine.FindNext(doc));
    TDocRange sel;
    doc.Selection->GetBounds(sel);
    EXPECT_EQ(sel.Start.Par, 1);
    EXPECT_TRUE(engine.FindNext(doc)) << "wraps to the top after Yes";
    doc.Selection->GetBounds(sel);
    EXPECT_EQ(sel.Start.Par, 0);
    // Only the first 44 characters, the length of this literal, are compared; the rest of the
    // question is left open.
    EXPECT_EQ(Messages().front().substr(0, 44), "Velmoran has reached one end of the document");
    DefaultMessageBox().Asked.clear();
    Setup("nothing", "");
    EXPECT_FALSE(engine.FindNext(doc));
    EXPECT_EQ(LastMessage(), "No (other) instance of the search item could be found.");
    // This is the caret set before the first FindNext. The two matches found since then, and the
    // change of search text, have not replaced the remembered start.
    EXPECT_EQ(doc.Caret.Par, 1) << "back where the run began";
    EXPECT_EQ(doc.Caret.Offset, 2);
}

TEST_F(FindReplaceTest, EmptyDocumentIsNotAskedAbout) {
    Para("");
    doc.SetCaret(0, 0);
    Setup("x", "");
    EXPECT_FALSE(engine.FindNext(doc));
    // The list holds the final message alone: with no text to wrap to, there must be no question
    // first.
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"No (other) instance of the search item could be found."});
}

TEST_F(FindReplaceTest, FindAndSelectAll) {
    Para("ab ab");
    Para("ab");
    doc.SetCaret(0, 3);
    Setup("ab", "");
    // Passing false selects the matches instead of replacing them. All three are found although
    // the caret is past the first and no answer has been queued.
    EXPECT_EQ(engine.RunAll(doc, false), 3);
    EXPECT_EQ(doc.Selection->GetCount(), 3);
    EXPECT_EQ(LastMessage(), "Search complete. Velmoran found and selected 3 occurrence(s).");
}

TEST_F(FindReplaceTest, PatternErrorsAndEmptyText) {
    Para("a");
    Setup("", "");
    EXPECT_FALSE(engine.FindNext(doc));
    EXPECT_EQ(LastMessage(), "Please specify text to find.");
    // The message joins a fixed heading, a blank line and the compiler's own error text.
    Setup("a{3,1}", "", foWildcards);
    EXPECT_FALSE(engine.FindNext(doc));
    EXPECT_EQ(LastMessage(), "The \"Find what\" pattern is invalid.\n\n\"{3,1}\" is not allowed.");
    Setup("a", "^?");
    engine.RunAll(doc, true);
    EXPECT_EQ(LastMessage(), "The \"Replace with\" pattern is invalid.\n\n\"^?\" is not allowed.");
}

TEST_F(FindReplaceTest, HistoryKeepsRecentTextsOnce) {
    engine.HistoryLimit = 3;
    std::vector<std::u16string> list;
    // "word" takes the place of "Word", since they are equal without regard to case; "three" then
    // pushes out "one", and the empty text is not stored.
    for (const char16_t* t : {u"one", u"two", u"Word", u"word", u"three", u""})
        engine.AddToHistory(list, t);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"three", u"word", u"two"}));
    // With exact matching on, "Word" and "word" are different texts, so both stay and "two" drops
    // off the end to keep the limit of 3.
    engine.Options = foExactMatch;
    engine.AddToHistory(list, u"Word");
    EXPECT_EQ(list.front(), u"Word");
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(FindReplaceTest, TooComplexPatternStopsWithItsMessage) {
    Para(std::string(3000, 'a'));
    Setup("(a)\\1@b", "", foWildcards);
    // The small budget makes the search give up quickly; FindNext must then return false and show
    // this message, not the one for an item that was not found.
    engine.StepBudget = 100000;
    doc.SetCaret(0, 0);
    EXPECT_FALSE(engine.FindNext(doc));
    EXPECT_EQ(LastMessage(), TooComplexMessage);
}

TEST_F(FindReplaceTest, LongRunsShowTheirProgressInTheStatusBar) {
    for (int i = 0; i < 150; ++i)
        Para(i == 140 ? "x here" : "nothing");
    // The host is not passed to the engine; it only has to exist while the engine runs.
    TRecordingEditorHost host;
    doc.SetCaret(0, 0);
    Setup("x", "y");
    EXPECT_EQ(engine.RunAll(doc, true), 1);
    // The one entry shows that progress was started once for the run. Its total, 151, is one more
    // than the number of paragraphs.
    EXPECT_EQ(host.Progress, std::vector<std::string>{"Searching... Press Esc to cancel. / 151"});
    EXPECT_EQ(host.ProgressPosition, 150) << "every paragraph passed";
    EXPECT_FALSE(host.ProgressRunning());
    // A short document shows none.
    while (doc.ParagraphCount() > 100)
        doc.DeleteParagraph(0);
    host.Progress.clear();
    engine.RunAll(doc, false);
    EXPECT_TRUE(host.Progress.empty());
}

TEST_F(FindReplaceTest, FindWordAtCursorTakesTheSelectionOrTheWord) {
    Para(In(Times()).Text("hello world").Special(scTab).Text("x").ParMark());
    Para(std::string(70, 'y'));
    doc.SetCaret(0, 2);
    EXPECT_EQ(TFindEngine::TextAtCursor(doc), u"hello");
    struct TCase {
        int32_t a, b, c, d;
        std::u16string Expected;
    };
    // The selected tab comes back as "^t", the notation a find pattern uses. 64 characters are
    // still accepted, 65 give an empty text, and so does a selection that spans paragraphs.
    const TCase cases[] = {
        {0, 6, 0, 12, u"world^t"},
        {1, 0, 1, 64, std::u16string(64, u'y')},
        {1, 0, 1, 65, u""}, // too long
        {0, 8, 1, 2, u""},  // two paragraphs
    };
    for (const TCase& c : cases) {
        Select(c.a, c.b, c.c, c.d);
        EXPECT_EQ(TFindEngine::TextAtCursor(doc), c.Expected) << c.a << ":" << c.b;
    }
}

} // namespace
} // namespace vel::test
