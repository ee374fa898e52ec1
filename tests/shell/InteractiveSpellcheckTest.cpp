// The interactive check walks the document with a scripted dialog over tiny dictionaries:
// the order of the words, the replacement, one undo step for a run, doubled words, a
// language without checker reported once, and the summary.

#include "shell/InteractiveSpellcheck.h"

#include "SpellingFixture.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"

namespace vel::test {
namespace {

class InteractiveSpellcheckTest : public SpellingFixture {
protected:
    // A header or footer text after the main text, in the first section's slot; added last.
    TField* HeaderFooter(std::string_view text, THeaderFooterSlot slot) {
        TField* holder = doc.AddField(std::make_unique<TField>(fkHeaderFooter, 0, &doc));
        TPar* p = Add(In(Times())
                          .Attr(cfLanguage, kEnglishUS)
                          .Start(holder->Handle())
                          .Text(text)
                          .ParMark()
                          .End(holder->Handle()));
        --doc.StoryCounts[0];
        ++doc.StoryCounts[3];
        (void)p;
        doc.UpdateSectionRanges();
        doc.Sections.front()->HeaderFooter[slot] = holder;
        return holder;
    }
    std::string Text(int32_t paragraph) const {
        std::string text(doc.GetParagraph(paragraph)->Companion.View());
        return text.substr(0, text.size() - 1);
    }
};

TEST_F(InteractiveSpellcheckTest, WalksFromTheCaretThenWrapsAndReturnsTheCaret) {
    Line("teh cat");
    Line("the huose sat");
    Line("on teh mtt");
    doc.SetCaret(1, 4);
    const auto result = RunInteractiveSpellcheck(doc, *manager, Script({}));
    EXPECT_TRUE(result.Ran);
    EXPECT_EQ(result.Changes, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"huose", "teh", "mtt", "teh"}));
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 4);
    ASSERT_FALSE(DefaultMessageBox().Asked.empty());
    EXPECT_NE(DefaultMessageBox().Asked.back().Text.find("0 change(s) made."), std::string::npos);
}

TEST_F(InteractiveSpellcheckTest, TwoChangesThenCancelUndoAsOneStep) {
    Line("teh cat sat on teh mtt");
    doc.SetCaret(0, 0);
    const std::string before = Story();
    const auto result = RunInteractiveSpellcheck(
        doc, *manager, Script({{saChange, "the"}, {saChange, "the"}, {saCancel, ""}}));
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Changes, 2);
    EXPECT_EQ(Story(), "the cat sat on the mtt");
    EXPECT_TRUE(DefaultMessageBox().Asked.empty()) << "a cancelled run shows no summary";
    doc.Undo(true);
    EXPECT_EQ(Story(), before);
}

TEST_F(InteractiveSpellcheckTest, AReplacementOfAnotherLengthKeepsTheWalkInStep) {
    Line("teh huose and mtt");
    doc.SetCaret(0, 0);
    const auto result = RunInteractiveSpellcheck(
        doc, *manager, Script({{saChange, "the big"}, {saChange, "house"}, {saChange, "mat"}}));
    EXPECT_EQ(result.Changes, 3);
    EXPECT_EQ(Story(), "the big house and mat");
    EXPECT_EQ(shown, (std::vector<std::string>{"teh", "huose", "mtt"}));
}

TEST_F(InteractiveSpellcheckTest, ADoubledWordOffersTheSingleWord) {
    Line("the cat cat sat");
    doc.SetCaret(0, 0);
    TSpellDialogRequest seen;
    const auto result = RunInteractiveSpellcheck(doc, *manager, [&](TSpellDialogRequest& request) {
        seen = request;
        return saChange;
    });
    EXPECT_TRUE(seen.Doubled);
    EXPECT_EQ(seen.Word, "cat cat");
    EXPECT_EQ(seen.Suggestions, (std::vector<std::string>{"cat"}));
    EXPECT_EQ(result.Changes, 1);
    EXPECT_EQ(Story(), "the cat sat");
}

TEST_F(InteractiveSpellcheckTest, ALanguageWithoutCheckerIsOfferedThenReportedOncePerRun) {
    Line("Haus und Haus", kGerman);
    Line("Maus", kGerman);
    // The first run offers the dictionary (declined); later runs only say it is missing.
    const int32_t expected[][2] = {{1, 0}, {0, 1}};
    for (const auto& [offers, warnings] : expected) {
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers = {mrNo};
        doc.SetCaret(0, 0);
        RunInteractiveSpellcheck(doc, *manager, Script({}));
        DefaultMessageBox().Answers.clear();
        int32_t offered = 0, warned = 0;
        for (const auto& asked : DefaultMessageBox().Asked) {
            offered += asked.OptionalIndex == 49;
            warned += asked.Text.rfind("No spellchecker is installed for language", 0) == 0 &&
                      asked.OptionalIndex != 49;
        }
        EXPECT_EQ(offered, offers);
        EXPECT_EQ(warned, warnings);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(InteractiveSpellcheckTest, NoDialogChecksNothing) {
    Line("teh");
    const auto result = RunInteractiveSpellcheck(doc, *manager, nullptr);
    EXPECT_FALSE(result.Ran);
    EXPECT_EQ(Story(), "teh");
}

TEST_F(InteractiveSpellcheckTest, TheNextProblemIsFoundAfterTheCaretAndWrapsRound) {
    Line("the cat teh mat");      // "teh" ends at 11
    Line("huose on the the mat"); // "huose" ends at 5, "the the" at 16
    Line("Haus", kGerman);        // no German checker
    struct TCase {
        TDocPosition From;
        bool WithoutChecker;
        TDocPosition To;
    } cases[] = {
        {{0, 0}, false, {0, 11}},
        {{0, 9}, false, {1, 5}},   // inside "teh": the caret word is stepped over
        {{0, 11}, false, {1, 5}},  // a word ending at the caret is stepped over
        {{1, 5}, false, {1, 16}},  // the doubled word
        {{1, 17}, false, {0, 11}}, // wraps round to the start
        {{0, 0}, true, {2, 0}},    // the word without checker, at its start
    };
    for (const TCase& c : cases) {
        doc.SetCaret(c.From.Par, c.From.Offset);
        EXPECT_TRUE(FindNextSpellingProblem(doc, *manager, c.WithoutChecker));
        EXPECT_EQ(doc.Caret.Par, c.To.Par) << c.From.Par << ":" << c.From.Offset;
        EXPECT_EQ(doc.Caret.Offset, c.To.Offset) << c.From.Par << ":" << c.From.Offset;
    }
}

TEST_F(InteractiveSpellcheckTest, TheCaretWordAloneIsNoNextProblem) {
    Line("the teh cat");
    doc.SetCaret(0, 7);
    EXPECT_FALSE(FindNextSpellingProblem(doc, *manager, false));
    EXPECT_EQ(doc.Caret.Offset, 7);
}

TEST_F(InteractiveSpellcheckTest, HeadersAndFootersAreOfferedAfterTheBody) {
    Line("the cat");
    HeaderFooter("teh header", hfOddHeader);
    HeaderFooter("mat futer", hfOddFooter);
    doc.SetCaret(0, 0);
    const std::string before = Text(1) + "|" + Text(2);
    // No: the body alone.
    DefaultMessageBox().Answers = {mrNo};
    RunInteractiveSpellcheck(doc, *manager, Script({}));
    ASSERT_GE(DefaultMessageBox().Asked.size(), 2u);
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text, OptionalMessages[30].Text);
    EXPECT_TRUE(shown.empty());

    // Yes: the header, then the footer, each change joined into the run's undo step.
    DefaultMessageBox().Asked.clear();
    DefaultMessageBox().Answers = {mrYes};
    const auto result = RunInteractiveSpellcheck(
        doc, *manager, Script({{saChange, "the"}, {saIgnore, ""}, {saChange, "footer"}}));
    EXPECT_EQ(shown, (std::vector<std::string>{"teh", "header", "futer"}));
    EXPECT_EQ(result.Changes, 2);
    EXPECT_EQ(Text(1) + "|" + Text(2), "the header|mat footer");
    EXPECT_EQ(doc.Caret.Par, 0) << "the caret comes back to the body";
    doc.Undo(true);
    EXPECT_EQ(Text(1) + "|" + Text(2), before);
}

TEST_F(InteractiveSpellcheckTest, FromAHeaderTheOthersAreOffered) {
    Line("the cat");
    TField* header = HeaderFooter("teh header", hfOddHeader);
    HeaderFooter("mat futer", hfOddFooter);
    doc.EditedHeaderFooter = header;
    doc.SetCaret(1, 0);
    DefaultMessageBox().Answers = {mrYes};
    RunInteractiveSpellcheck(doc, *manager, Script({}));
    ASSERT_FALSE(DefaultMessageBox().Asked.empty());
    EXPECT_EQ(DefaultMessageBox().Asked[0].Text, OptionalMessages[31].Text);
    EXPECT_EQ(shown, (std::vector<std::string>{"teh", "header", "futer"}))
        << "the edited header once, then the footer; the body is not walked";
    doc.EditedHeaderFooter = nullptr;
}

TEST_F(InteractiveSpellcheckTest, TextWithoutLanguageGetsTheChosenOneAndIsCheckedOnce) {
    Line("teh cat", NO_PROOFING_LANGUAGE);
    doc.SetCaret(0, 0);
    std::vector<int32_t> chosen;
    int32_t answer = kEnglishUS;
    SetSpellLanguageChooser([&](int32_t& language) {
        chosen.push_back(language);
        language = answer;
        return true;
    });
    RunInteractiveSpellcheck(doc, *manager, Script({}));
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(shown, (std::vector<std::string>{"teh"})) << "checked again in English";
    TCharFormat format;
    doc.GetCharFormatAt({0, 1, 0, 0}, format);
    EXPECT_EQ(format[cfLanguage], kEnglishUS);

    // No language chosen again: the restart happens once per command, not in a loop.
    doc.Undo(true);
    chosen.clear();
    shown.clear();
    answer = NO_PROOFING_LANGUAGE;
    RunInteractiveSpellcheck(doc, *manager, Script({}));
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(shown.empty());
    SetSpellLanguageChooser(nullptr);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST_F(InteractiveSpellcheckTest, AQuoteSplitInTheDialogFollowsTheQuotesOfTheParagraph) {
    // The straight quote before the word asks for a straight one in the split; with nothing
    // around the word the typographic quote of the language is offered.
    Line("the cat\"sat on");
    Line("\"the cat\"sat on");
    doc.SetCaret(0, 0);
    std::vector<std::vector<std::string>> offered;
    RunInteractiveSpellcheck(doc, *manager, [&](TSpellDialogRequest& request) {
        if (request.Word == "cat\"sat") offered.push_back(request.Suggestions);
        return saIgnore;
    });
    ASSERT_EQ(offered.size(), 2u);
    const auto holds = [](const std::vector<std::string>& list, const char* s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    EXPECT_TRUE(holds(offered[0], "cat \x93sat"));
    EXPECT_TRUE(holds(offered[1], "cat \"sat"));
    // The last word's straight quote does not stay behind for a later request.
    std::vector<std::string> later;
    manager->GetSpellchecker(kEnglishUS, true)->CheckWord("cat\"sat", true, &later);
    EXPECT_TRUE(holds(later, "cat \x93sat"));
}

} // namespace
} // namespace vel::test
