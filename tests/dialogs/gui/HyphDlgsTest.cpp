// The hyphenation dialogs: the options with their limits and the patterns Cancel puts back,
// the user-pattern editor, and the word box of manual hyphenation.

#include "dialogs/gui/HyphDlgs.h"

#include "DialogGuiTools.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace vel {
namespace {

// Dutch: no test of this program keeps patterns for it.
constexpr int32_t kHyphTestLanguage = 0x0413;

// The rows come back in display order with duplicates kept, so one comparison checks content,
// sorting and count together.
std::vector<std::string> HyphRows(QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// The user patterns of a language live in the manager that the whole program shares, so a test
// works on borrowed data. Each test starts with an empty list and a clear Modified flag, and the
// patterns found at the start are put back at the end, also when a check fails.
class HyphenationDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        TLangHyphData& data = GetHyphManager()->GetLangData(kHyphTestLanguage);
        // The copy has to be taken before the list is emptied, or TearDown would put back an empty
        // list.
        saved_ = data.UserPatterns;
        data.UserPatterns.Assign({});
        // The tests read Modified as the sign that a dialog changed the patterns, so it must start
        // at 0 whatever ran earlier.
        data.Modified = 0;
    }
    void TearDown() override {
        TLangHyphData& data = GetHyphManager()->GetLangData(kHyphTestLanguage);
        data.UserPatterns = saved_;
        // A test may have left the flag at 1; with the old patterns back it no longer applies.
        data.Modified = 0;
    }
    static TLangHyphData& Data() { return GetHyphManager()->GetLangData(kHyphTestLanguage); }

    // Replies for message boxes are queued in Boxes.Answers and what was asked is read from
    // Boxes.Asked, so no test waits for a person.
    TBoxScope boxes;

private:
    THyphPatternList saved_;
};

TEST_F(HyphenationDialogs, OptionsShowNoLimitAndKeepAnInvalidZoneOpen) {
    THyphenationSettings settings;
    settings.ConsecutiveLimit = 0;
    // The steps are handed over before the call that opens the dialog, because that call returns
    // only once the dialog has closed. The second step runs because the first one leaves the
    // dialog open.
    WhileModal({[&] {
                    auto* form = ModalWindow<THyphOptForm>();
                    ASSERT_TRUE(form);
                    EXPECT_EQ(form->ConsecHyphLimitUpDnEdt->text(), kNoLimitText);
                    // The 3 replaces the text the dialog opened with, so the check below cannot
                    // pass on what was already there.
                    form->ConsecHyphLimitUpDnEdt->setText("3");
                    form->ConsecHyphLimitUpDnEdt->setText("0");
                    // Qt emits editingFinished for Return or a loss of focus and not for setText,
                    // so the test emits it itself.
                    emit form->ConsecHyphLimitUpDnEdt->editingFinished();
                    EXPECT_EQ(form->ConsecHyphLimitUpDnEdt->text(), kNoLimitText)
                        << "a typed 0 shows as no limit";
                    form->HyphZoneUpDnEdt->setText("0");
                    form->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    auto* form = ModalWindow<THyphOptForm>();
                    ASSERT_TRUE(form) << "an invalid zone keeps the dialog open";
                    // The refused OK brought up exactly one message.
                    EXPECT_EQ(boxes.Boxes.Asked.size(), 1u);
                    // 720 twips are half an inch. Going through TwipsToUnitValue keeps the test
                    // independent of the current unit, and the same 720 must come back in Zone.
                    form->HyphZoneUpDnEdt->SetValue(TwipsToUnitValue(720));
                    form->CapsChkBx->setChecked(false);
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    // The result tells how the dialog was left: the tests here get 0 after OK, 1 after Cancel and
    // 2 after the Manual button.
    EXPECT_EQ(ShowHyphenationOptions(settings, kHyphTestLanguage), 0);
    EXPECT_EQ(settings.ConsecutiveLimit, 0);
    EXPECT_EQ(settings.Zone, 720);
    EXPECT_EQ(settings.Capitals, 0);
}

TEST_F(HyphenationDialogs, ManualAsksBeforeSwitchingAutomaticHyphenationOff) {
    THyphenationSettings settings;
    settings.Automatic = 1;
    // The replies are used in this order: No to the first click leaves the dialog open with
    // automatic hyphenation still on, Yes to the second closes it and clears the setting.
    boxes.Boxes.Answers = {mrNo, mrYes};
    WhileModal({[] { ModalWindow<THyphOptForm>()->ManualBtn->click(); },
                [&] {
                    auto* form = ModalWindow<THyphOptForm>();
                    ASSERT_TRUE(form) << "No returns to the dialog";
                    // This has to stop the step when it fails, since the next line reads the first
                    // element.
                    ASSERT_EQ(boxes.Boxes.Asked.size(), 1u);
                    EXPECT_EQ(boxes.Boxes.Asked[0].OptionalIndex, 28);
                    EXPECT_TRUE(form->AutoChkBx->isChecked());
                    form->ManualBtn->click();
                }});
    EXPECT_EQ(ShowHyphenationOptions(settings, kHyphTestLanguage), 2);
    EXPECT_EQ(settings.Automatic, 0);
}

TEST_F(HyphenationDialogs, CancelPutsBackThePatternsChangedThroughCustomize) {
    THyphenationSettings settings;
    // This pattern stands for what the user had before; it must be all that is left after Cancel.
    Data().UserPatterns.Assign({"ap-ple"});
    WhileModal({[] {
        auto* options = ModalWindow<THyphOptForm>();
        ASSERT_TRUE(options);
        // The click on Customize blocks until the inner dialog closes, so its steps are scheduled
        // first and run from the event loop of that inner dialog.
        QTimer::singleShot(0, [] {
            auto* form = ModalWindow<TCustomizeHyphForm>();
            ASSERT_TRUE(form);
            form->PatternEdt->setText("ba-na-na");
            form->AddBtn->click();
            form->OKBtn->click();
        });
        options->CustomizeBtn->click();
        // OK in the inner dialog writes to the shared list at once, while the options dialog is
        // still open. That is why Cancel has something to undo.
        EXPECT_EQ(Data().UserPatterns.Patterns, (std::vector<std::string>{"ap-ple", "ba-na-na"}));
        EXPECT_EQ(Data().Modified, 1);
        options->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_EQ(ShowHyphenationOptions(settings, kHyphTestLanguage), 1);
    EXPECT_EQ(Data().UserPatterns.Patterns, (std::vector<std::string>{"ap-ple"}));
    // Cancel takes back the flag as well as the patterns, from 1 to 0.
    EXPECT_EQ(Data().Modified, 0);
}

TEST_F(HyphenationDialogs, PatternsAreAddedOrReplacedByTheirKey) {
    THyphPatternList list(kHyphTestLanguage);
    list.Assign({"ap-ple"});
    TCustomizeHyphForm form(list, kHyphTestLanguage, "");
    // Each row continues with the list the row before it left. The doubled hyphen and the trailing
    // space are dropped; typing the same pattern again offers nothing to do; other hyphens or
    // capitals still mean the same word, so the entry is replaced. "apples" lands between "ap-ple"
    // and "COM-bin-ation" because sorting ignores hyphens and case.
    const struct {
        const char* Typed;
        bool Enabled;
        const char* Caption;
        std::vector<std::string> After; // the list after clicking the button
    } cases[] = {
        {"com--bi-na-tion ", true, "&Add", {"ap-ple", "com-bi-na-tion"}},
        {"com-bi-na-tion", false, "&Replace", {"ap-ple", "com-bi-na-tion"}},
        {"COM-bin-ation", true, "&Replace", {"ap-ple", "COM-bin-ation"}},
        {"apples", true, "&Add", {"ap-ple", "apples", "COM-bin-ation"}},
        {"", false, "&Add", {"ap-ple", "apples", "COM-bin-ation"}},
    };
    for (const auto& c : cases) {
        form.PatternEdt->setText(c.Typed);
        EXPECT_EQ(form.AddBtn->isEnabled(), c.Enabled) << c.Typed;
        EXPECT_EQ(form.AddBtn->text().toStdString(), c.Caption) << c.Typed;
        // The rows with a disabled button still go through the list check below, which shows that
        // typing alone changes nothing.
        if (c.Enabled) form.AddBtn->click();
        EXPECT_EQ(HyphRows(form.PatternLstBx), c.After) << c.Typed;
    }
    form.PatternLstBx->setCurrentRow(0);
    EXPECT_EQ(form.PatternEdt->text(), "ap-ple") << "a click shows the entry";
    // With row 0 gone, "apples" moves up into its place and becomes the entry shown.
    form.DelBtn->click();
    EXPECT_EQ(HyphRows(form.PatternLstBx), (std::vector<std::string>{"apples", "COM-bin-ation"}));
    EXPECT_EQ(form.PatternEdt->text(), "apples") << "the next entry is shown";
}

TEST_F(HyphenationDialogs, PatternFilesLoadReplacingTheListAndSaveAsUtf8) {
    test::TScratchHome home;
    const std::string file = home.Root + "patterns.txt";
    // The file starts with a UTF-8 byte order mark, ends its lines with CR LF, and holds an empty
    // line, two hyphenations of one word and a line of non-ASCII letters. Only the two
    // hyphenations become rows, without the mark or a stray CR.
    WriteFileAtomic(file, "\xEF\xBB\xBF"
                          "ba-na-na\r\n\r\nba-nan-a\r\n\xce\xb1\xce\xb2-\xce\xb3\r\n");
    THyphPatternList list(kHyphTestLanguage);
    list.Assign({"ap-ple"});
    TCustomizeHyphForm form(list, kHyphTestLanguage, "");
    // The hook takes the place of the file dialog: it fills in the name and returns true, as if a
    // file had been picked.
    form.ChooseLoadFile = [&](std::string& name) {
        name = file;
        return true;
    };
    form.LoadBtn->click();
    EXPECT_EQ(HyphRows(form.PatternLstBx), (std::vector<std::string>{"ba-na-na", "ba-nan-a"}))
        << "the file replaces the list; lines of one key stay side by side";
    ASSERT_EQ(boxes.Boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.LastText().substr(0, 10), "2 line(s) ");

    const std::string saved = home.Root + "home/Documents/out.txt";
    form.ChooseSaveFile = [&](std::string& name) {
        name = saved;
        return true;
    };
    form.SaveBtn->click();
    // Saving writes the rows in list order with plain LF and no byte order mark, whatever the
    // loaded file used.
    EXPECT_EQ(ReadFileOrEmpty(saved), "ba-na-na\nba-nan-a\n");
}

TEST_F(HyphenationDialogs, OversizedFilesAndLinesAreRefusedWithTheReason) {
    test::TScratchHome home;
    THyphPatternList list(kHyphTestLanguage);
    list.Assign({"ap-ple"});
    TCustomizeHyphForm form(list, kHyphTestLanguage, "");
    std::string file;
    // The hook captures the variable by reference, so assigning another path before a click picks
    // another file.
    form.ChooseLoadFile = [&](std::string& name) {
        name = file;
        return true;
    };
    file = home.Root + "huge.txt";
    WriteFileAtomic(file, "ba-na-na\n");
    // Growing the file puts it one byte over the limit without writing megabytes. Its first line
    // stays a good pattern, so only the size can be the reason for the refusal.
    std::filesystem::resize_file(file, kMaxPatternFileBytes + 1);
    form.LoadBtn->click();
    EXPECT_EQ(boxes.LastText(), "Cannot open file \"" + file +
                                    "\": it is larger than 8 MB, the most a pattern file can be.");
    // A refused file leaves the old list alone, while the file below, with just one bad line,
    // still replaces it.
    EXPECT_EQ(HyphRows(form.PatternLstBx), (std::vector<std::string>{"ap-ple"}));

    file = home.Root + "long.txt";
    // 200 letters are over the limit of 100, so this line is skipped and the one before it is
    // kept.
    WriteFileAtomic(file, "ba-na-na\n" + std::string(200, 'x') + "\n");
    form.LoadBtn->click();
    EXPECT_EQ(HyphRows(form.PatternLstBx), (std::vector<std::string>{"ba-na-na"}));
    EXPECT_EQ(boxes.LastText(), "1 line(s) of the file were not loaded: they were longer than a "
                                "word can be (100 letters).");
}

TEST_F(HyphenationDialogs, OkWithAPatternNotAddedAsksFirst) {
    THyphPatternList list(kHyphTestLanguage);
    boxes.Boxes.Answers = {mrNo, mrYes};
    WhileModal({[] {
                    auto* form = ModalWindow<TCustomizeHyphForm>();
                    form->PatternEdt->setText("draught");
                    form->OKBtn->click();
                },
                [&] {
                    auto* form = ModalWindow<TCustomizeHyphForm>();
                    ASSERT_TRUE(form) << "No keeps the dialog open";
                    EXPECT_NE(boxes.LastText().find("without adding the \"draught\" pattern"),
                              std::string::npos);
                    form->OKBtn->click();
                }});
    EXPECT_TRUE(ShowCustomizeHyphenation(list, kHyphTestLanguage, ""));
    // Yes closes the dialog with success but drops the typed pattern, so the list stays empty.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(HyphenationDialogs, TheWordBoxChoosesTheNearestAllowedBoundary) {
    THyphenationBox box(nullptr);
    box.SetWord("abcde", {}, 1, 1); // breaks allowed after 2 to 4 characters
    // Entry i is the position after i characters, hence six entries for five letters. Fixed steps
    // of 10 replace the measured ones, so the results do not depend on the font.
    box.Boundaries = {0, 10, 20, 30, 40, 50};
    const struct {
        int32_t X;
        int32_t Chosen;
    } cases[] = {
        {2, THyphenationBox::kNoChoiceYet}, // left of every boundary: nothing
        {18, 2}, // x - 4 = 14, nearer 10 (after one character): the greyed part gives 2
        {29, 2}, // 25: a tie between 20 and 30 keeps the boundary on the left
        {30, 3}, // 26: nearer 30
        {52, 4}, // 48 lies past the boundary third from the end (30): 40 is nearer
        {90, 4}, // far right: the greyed trailing part gives 4
    };
    for (const auto& c : cases) {
        // Without this reset the choice of the row before would remain, and a row expecting no
        // choice could not be told from one that kept an old value.
        box.Chosen = THyphenationBox::kNoChoiceYet;
        const int32_t at = box.BreakAt(c.X);
        // BreakAt only finds a boundary; SetBreak then moves it into the allowed range. For 18 the
        // first gives 1 and the second makes it 2.
        if (at != THyphenationBox::kNoChoiceYet) box.SetBreak(at);
        EXPECT_EQ(box.Chosen, c.Chosen) << c.X;
    }
    // -1 means no break, so the range of 2 to 4 must not turn it into 2.
    box.SetBreak(-1);
    EXPECT_EQ(box.Chosen, -1) << "no break is never clamped";
}

TEST_F(HyphenationDialogs, AWordWithoutSuggestionsStartsWithNoBreak) {
    WhileModal({[] {
        auto* form = ModalWindow<TManualHyphForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Box->Chosen, -1);
        EXPECT_FALSE(form->YesBtn->isEnabled());
        // No is the default button until a break is chosen; the choice below passes that role to
        // Yes.
        EXPECT_TRUE(form->NoBtn->isDefault());
        EXPECT_TRUE(form->Lbl2->isHidden());
        EXPECT_EQ(form->windowTitle().left(20), "Manual Hyphenation: ");
        // A click in the word chooses a break and allows Hyphenate.
        const int32_t x = form->Box->Boundaries[3] + 4;
        // The 4 added to the position cancels the 4 that BreakAt takes off, so the point falls
        // exactly on the boundary after three letters.
        form->Box->SetBreak(form->Box->BreakAt(x));
        EXPECT_EQ(form->Box->Chosen, 3);
        EXPECT_TRUE(form->YesBtn->isEnabled());
        EXPECT_TRUE(form->YesBtn->isDefault());
        form->YesBtn->click();
    }});
    // The dialog should write 3 over this value; starting from a number that is no break makes a
    // missing write show.
    int32_t chosen = -5;
    EXPECT_TRUE(ShowManualHyphenation(u"draught", kHyphTestLanguage, {}, 0, 2, chosen));
    EXPECT_EQ(chosen, 3);
}

TEST_F(HyphenationDialogs, SuggestionsGiveTheLastAllowedOneAndTheDialogComesBackInPlace) {
    QPoint first;
    WhileModal({[&] {
        auto* form = ModalWindow<TManualHyphForm>();
        // The word has 11 letters and the last 4 are closed to breaks, so 7 is the limit: 9 is out
        // and 6 is the last one left.
        EXPECT_EQ(form->Box->Chosen, 6) << "the last suggestion within the range";
        EXPECT_FALSE(form->Lbl2->isHidden());
        form->move(40, 50);
        // The position is read back instead of assuming (40, 50), since the window system may
        // place the window elsewhere.
        first = form->pos();
        form->NoBtn->click();
    }});
    int32_t chosen = 0;
    // No is an answer too: the call returns true with -1 as the break, while Cancel below makes it
    // return false.
    EXPECT_TRUE(ShowManualHyphenation(u"hyphenation", kHyphTestLanguage, {2, 6, 9}, 0, 4, chosen));
    EXPECT_EQ(chosen, -1);
    WhileModal({[&] {
        auto* form = ModalWindow<TManualHyphForm>();
        EXPECT_EQ(form->pos(), first);
        form->CancelBtn->click();
    }});
    EXPECT_FALSE(ShowManualHyphenation(u"hyphenation", kHyphTestLanguage, {2, 6}, 0, 4, chosen));
}

TEST_F(HyphenationDialogs, CustomizingMovesTheChosenBreakAtOnce) {
    WhileModal({[] {
        auto* form = ModalWindow<TManualHyphForm>();
        EXPECT_EQ(form->Box->Chosen, 6);
        // As the click on Customize blocks, the steps for the inner dialog are scheduled before
        // it.
        QTimer::singleShot(0, [] {
            auto* customize = ModalWindow<TCustomizeHyphForm>();
            ASSERT_TRUE(customize);
            // The suggestions 2 and 6 become hyphens after "hy" and "hyphen", and the capital of
            // the word is lowered for the pattern.
            EXPECT_EQ(customize->PatternEdt->text(), "hy-phen-ation");
            customize->PatternEdt->setText("hyphena-tion");
            customize->AddBtn->click();
            customize->OKBtn->click();
        });
        form->CustomizeBtn->click();
        // The new pattern breaks after the seven letters of "hyphena". With 3 letters closed at
        // the end the limit is 11 - 3 = 8, so 7 is allowed and replaces 6 without reopening the
        // dialog.
        EXPECT_EQ(form->Box->Chosen, 7);
        form->YesBtn->click();
    }});
    int32_t chosen = 0;
    EXPECT_TRUE(ShowManualHyphenation(u"Hyphenation", kHyphTestLanguage, {2, 6}, 0, 3, chosen));
    EXPECT_EQ(chosen, 7);
    // The pattern went into the shared data of the language, which TearDown puts back.
    EXPECT_EQ(Data().Modified, 1);
}

} // namespace
} // namespace vel
