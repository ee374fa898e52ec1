// The Overused Words window as a user drives it, on small English documents.

#include "dialogs/gui/OverusedWordsForm.h"

#include "DialogGuiTools.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"
#include "tests/engine/EditFixture.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/StrLstEdit.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

namespace vel::test {
namespace {

// Text() marks its words with this language and the word lists are fetched by it; the two must
// agree for a list edited here to affect the search.
constexpr int32_t kEnglishUS = 0x0409;

// Opens the window before the test has added any text; the test then fills the document and
// presses the form's buttons. The fixture does not own the form: it keeps a plain pointer that is
// invalid once FreeOverusedWordsForm has run.
class OverusedWordsWindowTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        saved_ = {Options().OverusedWordsFlags, Options().MinDistance, Options().SentSize};
        // owAlphabetical is absent, so lists start out sorted by count, with ties in alphabetical
        // order regardless of case.
        Options().OverusedWordsFlags =
            owInflectedForms | owHomophones | owUnwantedToTop | owGroupInflected | owPhrases;
        Options().MinDistance = 15;
        Options().SentSize = 25;
        // The callbacks capture this fixture, so the host is installed before the window opens and
        // has to be cleared before the fixture dies.
        SetOverusedWordsHost(
            {[this] { return &doc; }, {}, [this](const std::string& text) { status = text; }, {}});
        ShowOverusedWordsWindow();
        form = OverusedWordsForm();
    }
    // The window goes first, while the host and the document it works on still exist.
    void TearDown() override {
        FreeOverusedWordsForm();
        SetOverusedWordsHost({});
        // The word lists outlive a test, so what the tests add is taken out again. Only the pair
        // "cat,cat" is erased from WordsToIgnore and the rest of that list stays. IndexCustomLists
        // follows the clearing, so that the index matches the emptied lists.
        TOverusedWords_LangData& english = GetOverusedWordsData(kEnglishUS);
        std::erase(english.WordsToIgnore, "cat,cat");
        english.UnwantedWords.clear();
        english.CustomInflectedForms.clear();
        english.IndexCustomLists();
        Options().OverusedWordsFlags = saved_.flags;
        Options().MinDistance = saved_.distance;
        Options().SentSize = saved_.size;
        EditTest::TearDown();
    }
    void Text(std::string_view text) {
        Add(In(Times()).Attr(cfLanguage, kEnglishUS).Text(text).ParMark());
    }
    // The selected ranges as "paragraph:start-end", in order.
    std::string Selected() const {
        // Offsets count from 0 and the end is exclusive: "cat" in "The cat" gives "0:4-7". Sorting
        // makes the result independent of the order in which the selection holds its ranges.
        if (!doc.HasSelection()) return "";
        std::vector<TDocRange> ranges;
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i)
            ranges.push_back(doc.Selection->GetItem(i));
        std::sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) {
            return ComparePositions(a.Start, b.Start) < 0;
        });
        std::string out;
        for (const TDocRange& r : ranges)
            out += (out.empty() ? "" : " ") + std::to_string(r.Start.Par) + ":" +
                   std::to_string(r.Start.Offset) + "-" + std::to_string(r.End.Offset);
        return out;
    }
    std::string Listed() const {
        std::string out;
        for (const TFrequencyEntry& e : form->Entries())
            out += (out.empty() ? "" : "|") + e.Text + ":" + std::to_string(e.Count);
        return out;
    }

    TOverusedWordsForm* form = nullptr;
    TBoxScope boxes;
    std::string status;
    struct {
        uint8_t flags;
        int32_t distance, size;
    } saved_{};
};

TEST_F(OverusedWordsWindowTest, NextWalksTheRepetitionsAndAlwaysIgnoreForgetsOne) {
    Text("The cat sat on the mat. A cat ran.");
    doc.SetCaret(0, 0);
    EXPECT_FALSE(form->IgnoreBtn->isEnabled());
    form->NextWordBtn->click();
    // Both members of the pair are selected together. The second cat is the sixth word after the
    // first (sat, on, the, mat, A, cat), within the distance of 15.
    EXPECT_EQ(Selected(), "0:4-7 0:26-29")
        << "'The ... the' is an ignored pair; 'cat ... cat' is not";
    EXPECT_TRUE(form->IgnoreBtn->isEnabled());
    form->NextWordBtn->click();
    EXPECT_EQ(boxes.LastText(), "No word repetitions.") << "the caret sits after the first 'cat'";
    doc.SetCaret(0, 34);
    form->PrevWordBtn->click();
    EXPECT_EQ(Selected(), "0:4-7 0:26-29");
    form->IgnoreBtn->click();
    EXPECT_EQ(Selected(), "");
    EXPECT_FALSE(form->IgnoreBtn->isEnabled());
    doc.SetCaret(0, 0);
    // The same message came up earlier in this test; emptying the record keeps that one from
    // passing the check below.
    boxes.Boxes.Asked.clear();
    form->NextWordBtn->click();
    EXPECT_EQ(boxes.LastText(), "No word repetitions.") << "'cat,cat' is ignored now";
}

TEST_F(OverusedWordsWindowTest, ADistanceOutsideItsRangeIsRefused) {
    Text("The cat saw a cat.");
    for (const char* typed : {"0", "501"}) {
        doc.SetCaret(0, 0);
        // Emptied in each round, so that a size of 1 means exactly one box for this value. 501 is
        // one past the 500 that the message has to name.
        boxes.Boxes.Asked.clear();
        form->DistanceEdt->setText(typed);
        form->NextWordBtn->click();
        EXPECT_EQ(Selected(), "") << typed << ": no search runs";
        ASSERT_EQ(boxes.Boxes.Asked.size(), 1u) << typed;
        EXPECT_NE(boxes.LastText().find("500"), std::string::npos) << boxes.LastText();
    }
    // The distance counts words from the first cat: saw 1, a 2, cat 3. So 2 finds nothing, and 3
    // finds the pair and is stored in the options.
    form->DistanceEdt->setText("2");
    form->NextWordBtn->click();
    EXPECT_EQ(boxes.LastText(), "No word repetitions.") << "the second 'cat' is the third word on";
    form->DistanceEdt->setText("3");
    form->NextWordBtn->click();
    EXPECT_EQ(Selected(), "0:4-7 0:14-17");
    EXPECT_EQ(Options().MinDistance, 3);
}

TEST_F(OverusedWordsWindowTest, TheFrequencyListCountsOnlyAfterAnEdit) {
    Text("Go home, going home. We went home; go on.");
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    // Go twice plus going and went make 4, listed as one entry with its forms joined by slashes.
    // Ungrouping below splits it into 2, 1 and 1.
    EXPECT_EQ(Listed(), "Go / going / went:4|home:3|on:1|We:1");
    const TWordStatistics* counted = doc.KeptWordStatistics();
    ASSERT_TRUE(counted);
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgRepetitions);
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    EXPECT_EQ(doc.KeptWordStatistics(), counted) << "nothing changed: no new count";

    form->ToolBtns[3]->click(); // group inflected forms: off
    EXPECT_EQ(Listed(), "home:3|Go:2|going:1|on:1|We:1|went:1");
    EXPECT_FALSE(form->ToolBtns[3]->isChecked());
    form->ToolBtns[0]->click(); // alphabetical
    EXPECT_TRUE(form->ToolBtns[0]->isChecked());
    EXPECT_FALSE(form->ToolBtns[1]->isChecked());
    EXPECT_EQ(Listed(), "Go:2|going:1|home:3|on:1|We:1|went:1");

    doc.SetCaret(0, 0);
    Type("home ");
    // Refresh takes in the edit: home goes from 3 to 4, while the sorting and grouping chosen
    // above stay.
    form->Refresh(false);
    EXPECT_NE(doc.KeptWordStatistics()->Stamps[0], TWordStatistics::ForgottenSerial);
    EXPECT_EQ(Listed(), "Go:2|going:1|home:4|on:1|We:1|went:1") << "typing counts again";
}

TEST_F(OverusedWordsWindowTest, OccurrencesAreSelectedFromTheCaret) {
    Text("A dog, a cat, a dog and a dog.");
    // Replaces the fixture's flags before the page is opened. Without owPhrases the repeated "a
    // dog" gets no row of its own, so dog is at row 3.
    Options().OverusedWordsFlags = owAlphabetical;
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    EXPECT_EQ(Listed(), "A:4|and:1|cat:1|dog:3");
    form->WordLstBx->setCurrentRow(3);
    // Offset 10 is inside cat. From there the dogs are met at 16 and 26, then the search wraps
    // round to the one at 2.
    doc.SetCaret(0, 10);
    form->NextOccurBtn->click();
    EXPECT_EQ(Selected(), "0:16-19");
    form->NextOccurBtn->click();
    form->NextOccurBtn->click();
    EXPECT_EQ(Selected(), "0:2-5") << "past the last one: the first";
    form->PrevOccurBtn->click();
    EXPECT_EQ(Selected(), "0:26-29") << "none before: the last";
    form->SelAllBtn->click();
    EXPECT_EQ(Selected(), "0:2-5 0:16-19 0:26-29");

    // owUnwantedToTop is off in this test, so dog keeps index 3 after it has been marked.
    form->AddUnwantedBtn->click();
    EXPECT_EQ(GetOverusedWordsData(kEnglishUS).UnwantedWords, std::vector<std::string>{"dog"});
    EXPECT_TRUE(form->Entries()[3].Unwanted);
    EXPECT_FALSE(form->AddUnwantedBtn->isEnabled());
    EXPECT_TRUE(form->RmvUnwantedBtn->isEnabled());
}

TEST_F(OverusedWordsWindowTest, TheCountShowsItsProgressInTheStatusBar) {
    TRecordingEditorHost host;
    for (int i = 0; i < 120; ++i)
        Text("One two three.");
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    EXPECT_EQ(host.Progress,
              std::vector<std::string>{std::string(RetrievingWordFrequenciesMessage) + " / 410"});
    EXPECT_EQ(host.ProgressPosition, 410);
    EXPECT_FALSE(host.ProgressRunning()) << "ended with the count";
}

TEST_F(OverusedWordsWindowTest, EscCancelsTheCountAndResumeCountsAgain) {
    Text("One two three.");
    // Esc waits in the queue until the count lets events through.
    QCoreApplication::postEvent(form->WordLstBx,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The key event must already be queued here, since the count runs inside this call. The queue
    // owns the event and deletes it after delivery, hence the plain new.
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    EXPECT_TRUE(form->Interrupted());
    EXPECT_TRUE(form->AbortedPnl->isVisibleTo(form));
    EXPECT_FALSE(form->SelAllBtn->isEnabled());
    // A cancelled count leaves no statistics behind, so part results are not taken for full ones;
    // resuming has to build the list anew.
    EXPECT_EQ(doc.KeptWordStatistics(), nullptr);
    form->ResumeBtn->click();
    EXPECT_FALSE(form->Interrupted());
    EXPECT_EQ(Listed(), "One:1|three:1|two:1");
}

TEST_F(OverusedWordsWindowTest, SendToClipboardPutsOneLinePerEntry) {
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    form->SendToClipboardMenuItemClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "") << "an empty list puts empty text";
    Text("Tea for two and tea for me.");
    // The page was counted while the document was empty. Typing a space is an edit, which makes
    // Refresh count again.
    Type(" ");
    form->Refresh(false);
    form->SendToClipboardMenuItemClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("for:2\r\nTea:2\r\nTea for:2\r\nand:1\r\nme:1\r\ntwo:1").replace(':', '\t'));
}

TEST_F(OverusedWordsWindowTest, OverlongSentencesShowTheirWordCount) {
    Text("Short one. This sentence has five words. Tiny.");
    // The limit itself counts as overlong: the sentence of 5 words is found at 5. The others have
    // 2 words and 1, so the second search finds none.
    form->SentSizeEdt->setText("5");
    doc.SetCaret(0, 0);
    form->NextSentBtn->click();
    EXPECT_EQ(Selected(), "0:11-40");
    EXPECT_EQ(status, "Words in sentence: 5");
    form->NextSentBtn->click();
    EXPECT_EQ(boxes.LastText(), "No overlong sentences.");
    form->SentSizeEdt->setText("1");
    boxes.Boxes.Asked.clear();
    form->PrevSentBtn->click();
    EXPECT_EQ(boxes.Boxes.Asked.size(), 1u) << "the edit's warning";
}

TEST_F(OverusedWordsWindowTest, CustomFormsAreEditedCheckedAndJoined) {
    Text("We close it; closed now.");
    bool noted = false, oneWordRefused = false;
    // The click on InflectCustomBtn does not return until the editor has closed, so the script is
    // set first and leaves its findings in two flags that are checked afterwards.
    WhileModal({[&] {
        auto* editor = ModalWindow<TStrLstEditForm>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle().left(17), "Inflected forms: ");
        for (QLabel* label : editor->findChildren<QLabel*>())
            noted = noted || label->text().startsWith("Enter sets of two or more words.");
        editor->StrEdt->setText("lonely");
        oneWordRefused = !editor->AddBtn->isEnabled();
        editor->StrEdt->setText("close,closing");
        editor->AddBtn->click();
        // Shares closing with the first set. The spaces round the comma go, the two sets become
        // one, and closing stays in it twice.
        editor->StrEdt->setText("closing , closed");
        editor->AddBtn->click();
        editor->DlgButtons->Buttons[0]->click();
    }});
    form->InflectCustomBtn->click();
    EXPECT_TRUE(noted);
    EXPECT_TRUE(oneWordRefused);
    TOverusedWords_LangData& english = GetOverusedWordsData(kEnglishUS);
    EXPECT_EQ(english.CustomInflectedForms,
              (std::vector<std::string>{"close,closing,closing,closed"}))
        << "tidied, then joined through their shared word";
    doc.SetCaret(0, 0);
    form->NextWordBtn->click();
    EXPECT_EQ(Selected(), "0:3-8 0:13-19");
}

TEST_F(OverusedWordsWindowTest, ALongEntryShowsItsWholeTextInTheHint) {
    Text("Supercalifragilisticexpialidocious and antidisestablishmentarianism, "
         "supercalifragilisticexpialidocious and antidisestablishmentarianism.");
    form->PgCtrl->setCurrentIndex(TOverusedWordsForm::pgFrequencies);
    const auto hintAt = [&](int row) {
        const QRect rect = form->WordLstBx->visualItemRect(form->WordLstBx->item(row));
        QHelpEvent help(QEvent::ToolTip, rect.center(),
                        form->WordLstBx->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(form->WordLstBx->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const auto row = [&](const std::string& text) {
        const auto& entries = form->Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Text == text) return int(i);
        ADD_FAILURE() << text << " is not listed";
        return 0;
    };
    const std::string phrase =
        "Supercalifragilisticexpialidocious and antidisestablishmentarianism";
    // Asked first, while no tip is up yet: one left on screen by the long row could be read as
    // this row's.
    EXPECT_EQ(hintAt(row("and")), "") << "a row that fits has no hint";
    EXPECT_EQ(hintAt(row(phrase)), QString::fromStdString(phrase + "   2"));
}

TEST(OverusedWordsWordSets, LinesAreCheckedAndTidied) {
    struct Case {
        const char* line;
        bool pair, valid;
    } cases[] = {
        {"close,closing", false, true},
        {"bad,worse,worst", false, true},
        {"bad,worse,", false, false},
        {"bad,,worse", false, false},
        {"alone", false, false},
        {"a,b,c", true, false},
        {"problem,problematic", true, true},
    };
    // A pair needs exactly two words, a set two or more, and an empty word between or after commas
    // is refused.
    for (const Case& c : cases)
        EXPECT_EQ(TOverusedWordsForm::ValidateWordSet(c.line, c.pair), c.valid) << c.line;
    // Tidying repairs some lines the check would refuse: spaces and empty words go, then lines
    // with fewer than two words left are dropped. " , x" shrinks to x and disappears.
    std::vector<std::string> lines = {" close , closing ", "bad,,worse ,worst", "alone", " , x"};
    TOverusedWordsForm::TidyWordSets(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"close,closing", "bad,worse,worst"}));
}

} // namespace
} // namespace vel::test
