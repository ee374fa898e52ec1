/*
 * Runs manual hyphenation on real layouts with a scripted user. HyphenateManually asks the
 * registered asker about words at line ends and puts an optional hyphen, shown as ^ by Story(), at
 * the chosen point. The fixture registers the asker and the message box, and the tests read the
 * questions and messages these have recorded. Paragraphs are added first, then Lay() is called,
 * and only then does the run start.
 */
#include "engine/ops/ManualHyphenation.h"
#include "engine/layout/HyphenationLookup.h"
#include "language/Hyphenation.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vel;

// Widths of the pinned Times New Roman twin at 12 points in layout units: "nnnnnn " 416,
// "hyphen" 377 more, a hyphen 43; a line of 840 units (1575 twips) holds "nnnnnn hyphen-"
// and no more. English patterns break hy-phen-ation.

namespace {

// Answers with the scripted breaks in order (nullopt: Cancel) and keeps every question.
class TScriptedAsker : public THyphenationAsker {
public:
    // The question is recorded before the script is consulted, so a cancelled one counts in Asked
    // too. A script that has run out also cancels, which ends a run that asks more often than
    // expected. The -2 stays in the queue, so further questions would be cancelled as well.
    bool AskBreak(const THyphenationQuestion& question, int32_t& chosen) override {
        Asked.push_back(question);
        if (Answers.empty() || Answers.front() < -1) return false;
        chosen = Answers.front();
        Answers.pop_front();
        return true;
    }
    std::vector<THyphenationQuestion> Asked;
    // 0 or more is the number of letters before the hyphen, and -1 leaves the word as it is.
    std::deque<int32_t> Answers; // -2: Cancel
};

class ManualHyphenationRun : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallHyphenation();
        SetHyphenationAsker(&asker);
        SetMessageBoxService(&messages);
        // Only the right indent narrows the lines: 8640 - 1575 = 7065 twips.
        narrow[paRightIndent] = RightIndentFor(1575);
    }
    // The registered pointers lead to members of this fixture, so they are taken back before it
    // goes away.
    void TearDown() override {
        SetMessageBoxService(nullptr);
        SetHyphenationAsker(nullptr);
        RegisterHyphenationLookup(nullptr);
        EditTest::TearDown();
    }
    // The page's text is 8640 twips wide (a Letter page less two margins of 1800).
    static int32_t RightIndentFor(int32_t width) { return 8640 - width; }
    // The language is set on the text itself, so that the English patterns apply whatever the
    // default language is.
    TPar* English(std::string_view text, bool noHyphenation = false) {
        TParFormat format = narrow;
        format[paNoHyphenation] = noHyphenation ? 1 : 0;
        return Add(In(Times()).Attr(cfLanguage, 0x0409).Text(text).ParMark(), format);
    }
    TPar* EnglishWithHyphen(std::string_view before, std::string_view after) {
        return Add(In(Times())
                       .Attr(cfLanguage, 0x0409)
                       .Text(before)
                       .Special(scOptionalHyphen)
                       .Text(after)
                       .ParMark(),
                   narrow);
    }
    // A selection would limit the run to its paragraphs, so it is cleared. The layout must be
    // current because the questions depend on where lines end.
    void Lay() {
        doc.ClearSelection(0);
        doc.SetCaret(0, 0);
        doc.RelayoutAll();
    }

    TScriptedAsker asker;
    TRecordingMessageBox messages;
    TParFormat narrow = DefaultParFormat;
    THyphenationSettings settings;
};

} // namespace

TEST_F(ManualHyphenationRun, AsksAboutEachWrappedWordAndSkipsDoNotHyphenateParagraphs) {
    EnglishWithHyphen("nnnnnn hy", "phenation"); // the user broke it before: asked again
    English("nnnnnn hyphenation", true);
    English("nnnnnn hyphenation");
    Lay();
    settings.Zone = 0; // the run applies the settings it is given
    // Two answers serve three paragraphs, as the middle one is skipped without a question.
    asker.Answers = {6, -1};
    const TManualHyphenationResult result = doc.HyphenateManually(settings);

    EXPECT_TRUE(result.Completed);
    EXPECT_EQ(result.Skipped, 1);
    ASSERT_EQ(asker.Asked.size(), 2u);
    const THyphenationQuestion& q = asker.Asked[0];
    EXPECT_EQ(q.Word, "hyphenation");
    EXPECT_EQ(q.Language, 0x0409);
    EXPECT_EQ(q.Points, (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(q.Leading, 0);
    // The index is zero-based and inclusive: 416 + 377 + 43 = 836 units fit into 840, so the n at
    // index 5 is the last letter with room for a hyphen after it.
    EXPECT_EQ(q.Trailing, 5) << "\"hyphen-\" is all of it that fits";
    EXPECT_EQ(Story(), "nnnnnn hyphen^ation|nnnnnn hyphenation|nnnnnn hyphenation")
        << "the old hyphen goes, the chosen one comes; Don't Hyphenate changes nothing";
    EXPECT_EQ(doc.Hyphenation.Zone, 0);
    EXPECT_EQ(doc.ManualHyphenation.Running, 0);
    ASSERT_EQ(messages.Asked.size(), 1u);
    EXPECT_NE(messages.Asked[0].Text.find("skipped over 1 paragraph(s)"), std::string::npos);

    // Each change is its own step: undo takes back the hyphen, then the old one's removal,
    // then the settings.
    doc.Undo(false);
    EXPECT_EQ(Story(), "nnnnnn hyphenation|nnnnnn hyphenation|nnnnnn hyphenation");
    doc.Undo(false);
    EXPECT_EQ(Story(), "nnnnnn hy^phenation|nnnnnn hyphenation|nnnnnn hyphenation");
    doc.Undo(false);
    EXPECT_EQ(doc.Hyphenation.Zone, 360);
}

TEST_F(ManualHyphenationRun, CancelKeepsTheHyphensChosenBefore) {
    English("nnnnnn hyphenation");
    English("nnnnnn hyphenation");
    English("nnnnnn hyphenation");
    Lay();
    // The first word is broken after hy, the second question is cancelled and the third paragraph
    // is never reached.
    asker.Answers = {2, -2};
    const TManualHyphenationResult result = doc.HyphenateManually(settings);
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(asker.Asked.size(), 2u);
    EXPECT_EQ(Story(), "nnnnnn hy^phenation|nnnnnn hyphenation|nnnnnn hyphenation");
    EXPECT_TRUE(messages.Asked.empty()) << "a cancelled run ends without its message";
    EXPECT_EQ(doc.ManualHyphenation.Running, 0);
}

TEST_F(ManualHyphenationRun, WithoutAWayToAskNothingChangesAndTheUserIsTold) {
    English("nnnnnn hyphenation");
    Lay();
    SetHyphenationAsker(nullptr);
    // This differs from the document's own value, so the check below shows that the run stops
    // before it applies any settings.
    settings.Automatic = 1;
    const TManualHyphenationResult result = doc.HyphenateManually(settings);
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(doc.Hyphenation.Automatic, 0);
    EXPECT_EQ(Story(), "nnnnnn hyphenation");
    ASSERT_EQ(messages.Asked.size(), 1u);
    EXPECT_EQ(messages.Asked[0].Text, ManualHyphenationUnavailableText);
}

TEST_F(ManualHyphenationRun, TheSettingsOperationIsUndoneAsOne) {
    English("nnnnnn hyphenation");
    Lay();
    THyphenationSettings changed;
    changed.Automatic = 1;
    changed.Capitals = 0;
    // "nnnnnn " leaves 840 - 416 = 424 units, or 795 twips, on the line. That is more than a zone
    // of 720, so the word is still hyphenated.
    changed.Zone = 720;
    changed.ConsecutiveLimit = 3;
    EXPECT_EQ(doc.Perform(otChangeHyphenationOptions, {&changed}), TPerformResult::Done);
    EXPECT_EQ(doc.Hyphenation.Zone, 720);
    EXPECT_EQ(doc.Hyphenation.ConsecutiveLimit, 3);
    EXPECT_EQ(Lines(doc.GetParagraph(0)), (std::vector<std::string>{"nnnnnn hyphen", "ation\x02"}))
        << "the layout follows at once";
    doc.Undo(false);
    EXPECT_EQ(doc.Hyphenation.Automatic, 0);
    EXPECT_EQ(doc.Hyphenation.Zone, 360);
    EXPECT_EQ(doc.Hyphenation.Capitals, 1);
}

TEST_F(ManualHyphenationRun, ASelectionLimitsTheRunToItsParagraphs) {
    English("nnnnnn hyphenation");
    English("nnnnnn hyphenation");
    English("nnnnnn hyphenation");
    Lay();
    // The selection covers only offsets 0 to 5, while the word asked about starts at 7: the limit
    // goes by whole paragraphs, not by the selected characters.
    doc.SetSelection(1, 0, 1, 5, 0);
    asker.Answers = {2};
    EXPECT_TRUE(doc.HyphenateManually(settings).Completed);
    EXPECT_EQ(asker.Asked.size(), 1u);
    EXPECT_EQ(Story(), "nnnnnn hyphenation|nnnnnn hy^phenation|nnnnnn hyphenation");
    EXPECT_EQ(messages.Asked.back().Text, HyphenationCompleteText);
}

TEST_F(ManualHyphenationRun, WithAutomaticHyphenationEachLineAsksAboutItsOwnWord) {
    // The lines after the one asked about are laid out again with it and hyphenated
    // automatically: their words are not the one asked about.
    English("nnnnnn international nnnnnn nnnnnn hyphenation");
    English("nnnnnn internationalization");
    Lay();
    settings.Automatic = 1;
    settings.Zone = 0;
    // The 5 breaks inter-national and each -1 leaves a word alone. A fourth question would find
    // the script empty and cancel the run, so Completed also proves that no line is asked about
    // twice.
    asker.Answers = {5, -1, -1};
    EXPECT_TRUE(doc.HyphenateManually(settings).Completed);
    std::vector<std::string> words;
    for (const THyphenationQuestion& q : asker.Asked)
        words.push_back(q.Word);
    EXPECT_EQ(words,
              (std::vector<std::string>{"international", "hyphenation", "internationalization"}));
    EXPECT_EQ(Story(),
              "nnnnnn inter^national nnnnnn nnnnnn hyphenation|nnnnnn internationalization")
        << "the hyphen goes into the word asked about";
}
