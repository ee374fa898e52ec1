/*
 * Drives the find and replace window and the go-to window through their real controls and checks
 * the outcome in the engine's criteria, the stored options and the text, selection or caret of a
 * small document. The fixture resets the shared engine and options and supplies the document
 * through a callback before it builds the window. A test then fills the document, shows the window
 * and clicks. Where a click opens a modal dialog, its answers are handed to WhileModal first,
 * because the click does not return until that dialog has closed.
 */
#include "dialogs/gui/FindReplaceForm.h"

#include "DialogGuiTools.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/GoToForm.h"
#include "dialogs/gui/ParFrmt.h"
#include "engine/ops/FieldCommands.h"
#include "tests/engine/EditFixture.h"
#include "ui/LangManager.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ChooseLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace vel::test {
namespace {

// The engine, the options and the document source are shared by the whole process, so they are
// reset before each test. A criterion or flag left by one test would otherwise narrow the searches
// of the next.
class FindWindowTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        saved_ = Options().FindReplace;
        Options().FindReplace = {};
        TFindEngine& e = FindEngine();
        e.Replacing = e.FindFormatOn = e.ReplaceFormatOn = e.FindDone = e.ReplaceDone = false;
        e.FindFormat.Clear();
        e.ReplaceFormat.Clear();
        e.LastAction = laNone;
        SetFindDocumentSource([this] { return &doc; });
        // Built last, when the options are back to their defaults and the document source is in
        // place.
        form = std::make_unique<TFindReplaceForm>();
    }
    void TearDown() override {
        // Both windows go before the document source is cleared and the base fixture is torn down.
        // The source's lambda holds this fixture's address, so it must not stay registered after
        // the test.
        form.reset();
        FreeGoToForm();
        SetFindDocumentSource({});
        Options().FindReplace = saved_;
        EditTest::TearDown();
    }
    // Without a selection the range comes back zeroed.
    TDocRange Selected() {
        TDocRange r{};
        if (doc.HasSelection()) doc.Selection->GetBounds(r);
        return r;
    }

    std::unique_ptr<TFindReplaceForm> form;
    TBoxScope boxes;
    TFindReplaceState saved_;
};

TEST_F(FindWindowTest, ATypedTabBecomesItsSpecialCharacter) {
    form->ShowFindReplace(0);
    // The box takes a tab as the two characters ^t, so the three characters typed become four.
    form->FindCmbBx->setEditText("a\tb");
    EXPECT_EQ(form->FindCmbBx->currentText(), "a^tb");
}

TEST_F(FindWindowTest, WildcardsGreyWholeWordsAndKeepItsSetting) {
    form->ShowFindReplace(0);
    form->MoreLessSpdBtn->click();
    form->WholeWordsChkBx->setChecked(true);
    // The whole-words box is greyed and shown unchecked, but the option bit keeps what the user
    // chose. That bit is what lets the box come back checked when wildcards are switched off, so
    // the box alone does not tell the setting.
    form->WildcardChkBx->setChecked(true);
    EXPECT_FALSE(form->WholeWordsChkBx->isEnabled());
    EXPECT_FALSE(form->WholeWordsChkBx->isChecked());
    EXPECT_TRUE(form->Engine().Options & foWholeWords) << "the stored bit is kept";
    form->WildcardChkBx->setChecked(false);
    EXPECT_TRUE(form->WholeWordsChkBx->isEnabled());
    EXPECT_TRUE(form->WholeWordsChkBx->isChecked());
}

TEST_F(FindWindowTest, LessClearsTheFormatCriteria) {
    form->ShowFindReplace(1);
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->MoreLessSpdBtn->text(), "Less");
    form->FindFmtChkBx->setChecked(true);
    form->RplcFmtChkBx->setChecked(true);
    // The criteria are put straight into the engine, one for each side, to give the collapse
    // something to clear.
    form->Engine().FindFormat.StyleName = "Heading 1";
    form->Engine().ReplaceFormat.Char[cfBold] = 1;
    // Collapsing hides the format controls, and the criteria behind them are emptied too, so a
    // search from the small window is not narrowed by a format the user cannot see.
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->MoreLessSpdBtn->text(), "More");
    EXPECT_TRUE(form->Engine().FindFormat.IsEmpty());
    EXPECT_TRUE(form->Engine().ReplaceFormat.IsEmpty());
    EXPECT_FALSE(form->FindFmtChkBx->isChecked());
    EXPECT_EQ(Options().FindReplace.Size, 0);
}

// In OptionButtons the first index is the side, 0 for find and 1 for replacement; the second is
// the kind, 0 for font, 1 for paragraph and 3 for language.
TEST_F(FindWindowTest, TheFontAndParagraphButtonsEditTheCriteria) {
    // The same word stands in both paragraphs but is bold only in the first, so a search that
    // ignored the format would change the second as well.
    Para(In(Times())
             .Text("plain ")
             .Attr(cfBold, 1)
             .Text("bold")
             .Attr(cfBold, 0)
             .Text(" plain")
             .ParMark());
    Para("bold again");
    doc.SetCaret(0, 0);
    form->ShowFindReplace(1);
    form->MoreLessSpdBtn->click();
    form->FindFmtChkBx->setChecked(true);
    form->RplcFmtChkBx->setChecked(true);
    TFindEngine& e = form->Engine();
    WhileModal({[] {
        auto* chooser = ModalWindow<TChooseLangForm>();
        ASSERT_TRUE(chooser);
        QListWidget* list = chooser->LangLstBx;
        // The row is found by its language id, not its caption. Counting down means that, should
        // an id occur twice, the topmost row is selected last and wins.
        for (int i = list->count() - 1; i >= 0; --i)
            if (list->item(i)->data(Qt::UserRole).toUInt() == 0x0409) list->setCurrentRow(i);
        chooser->DlgButtons->Buttons[bkOK]->click();
    }});
    form->OptionButtons[0][3]->click();
    EXPECT_EQ(e.FindFormat.Char[cfLanguage], 0x0409);
    EXPECT_EQ(form->OptionButtons[0][3]->toolTip().toStdString(),
              "Search for text marked with the \"" + GetLangManager().GetLangName(0x0409) +
                  "\" language");

    // Find: bold text, the language criterion kept.
    WhileModal({[] {
        auto* font = ModalWindow<TFontFormatForm>();
        ASSERT_TRUE(font);
        // The box steps from unchecked to checked to grey and round again. It opens grey because
        // the criterion is still undefined, so it takes two clicks to reach checked.
        font->BChkBx->click(); // from grey to unchecked
        font->BChkBx->click();
        font->DlgButtons->Buttons[bkOK]->click();
    }});
    form->OptionButtons[0][0]->click();
    EXPECT_EQ(e.FindFormat.Char[cfBold], 1);
    EXPECT_EQ(e.FindFormat.Char[cfLanguage], 0x0409) << "the language is the other button's";
    EXPECT_TRUE(form->OptionButtons[0][0]->toolTip().startsWith("Search for "))
        << form->OptionButtons[0][0]->toolTip().toStdString();
    // The font button's hint leaves out the language although both are kept in the same
    // FindFormat: the language is reported by its own button.
    EXPECT_FALSE(form->OptionButtons[0][0]->toolTip().contains("English"));

    // Replacement: centred paragraphs.
    WhileModal({[] {
        auto* par = ModalWindow<TParFormatForm>();
        ASSERT_TRUE(par);
        // The position in the list is the stored value: item 1 becomes alignment 1, which the hint
        // calls centered.
        par->AlignCmbBx->setCurrentIndex(1);
        par->DlgButtons->Buttons[bkOK]->click();
    }});
    form->OptionButtons[1][1]->click();
    EXPECT_EQ(e.ReplaceFormat.Par[paAlignment], 1);
    EXPECT_EQ(form->OptionButtons[1][1]->toolTip(), "Format found text with centered alignment");
    EXPECT_EQ(form->OptionButtons[1][0]->toolTip(),
              "No font format specified to format found text with");

    // Cancel leaves a criterion as it was.
    WhileModal({[] {
        auto* par = ModalWindow<TParFormatForm>();
        ASSERT_TRUE(par);
        // A different alignment is picked before Cancel, so a value that leaked through would show
        // as 2 instead of 1.
        par->AlignCmbBx->setCurrentIndex(2);
        par->DlgButtons->Buttons[bkCancel]->click();
    }});
    form->OptionButtons[1][1]->click();
    EXPECT_EQ(e.ReplaceFormat.Par[paAlignment], 1);

    // Only the bold word is found and replaced, and its paragraph centred.
    e.FindFormat.Char[cfLanguage] = UNDEFINED_VALUE;
    form->FindCmbBx->setEditText("bold");
    form->ReplaceCmbBx->setEditText("BOLD");
    form->RplcAllBtn->click();
    // Story joins the paragraphs with "|". The second paragraph keeps both its text and its
    // alignment 0, as its "bold" is not bold.
    EXPECT_EQ(Story(), "plain BOLD plain|bold again");
    EXPECT_EQ(doc.GetParagraph(0)->Format[paAlignment], 1);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paAlignment], 0);

    // Without a document the dialog is bounded by a new document's page.
    SetFindDocumentSource([] { return nullptr; });
    // Set inside the lambda, so it stays false if the dialog never opens and the check after the
    // click fails.
    bool shown = false;
    WhileModal({[&shown] {
        auto* par = ModalWindow<TParFormatForm>();
        ASSERT_TRUE(par);
        shown = par->Setup[psTextWidth] > 0;
        par->DlgButtons->Buttons[bkCancel]->click();
    }});
    form->OptionButtons[1][1]->click();
    EXPECT_TRUE(shown);
}

TEST_F(FindWindowTest, OpensOnTheWordAtTheCursorAndGrowsWhenExpanded) {
    Para("hello world");
    // Offset 8 is inside "world", which starts at 6, so the caret need not stand at the start of a
    // word for it to be taken.
    doc.SetCaret(0, 8);
    // Bit 0x8 of the edit flags decides whether opening the window takes the word at the caret.
    // With it off, the text already in the box stays.
    Options().Edit.EditFlags &= ~0x8u;
    form->FindCmbBx->setEditText("old");
    form->ShowFindReplace(0);
    EXPECT_EQ(form->FindCmbBx->currentText(), "old") << "the option is off";
    Options().Edit.EditFlags |= 0x8;
    form->ShowFindReplace(0);
    EXPECT_EQ(form->FindCmbBx->currentText(), "world");
    const QSize collapsed = form->size();
    // The minimum sizes are scaled by the interface font, so the check holds whatever font the
    // machine uses.
    EXPECT_GE(collapsed.width(), ScaleByUIFont(493));
    EXPECT_GE(collapsed.height(), ScaleByUIFont(145));
    form->MoreLessSpdBtn->click();
    EXPECT_GE(form->height(), ScaleByUIFont(225));
    EXPECT_GT(form->height(), collapsed.height());
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->height(), collapsed.height());
}

TEST_F(FindWindowTest, ExpandingNearTheMainWindowsBottomMovesTheWindowUp) {
    QWidget main;
    main.setGeometry(0, 0, 900, 700);
    main.show();
    // A shell that reports the plain widget above as the main window, which gives the window a
    // bottom edge to be measured against.
    struct TMainShell : TRecordingShell {
        QWidget* Main = nullptr;
        QWidget* MainWindow() override { return Main; }
    } shell;
    shell.Main = &main;
    SetShellServices(&shell);
    form->ShowFindReplace(0);
    const int32_t mainBottom = main.frameGeometry().bottom();

    // Near the bottom: expanding lifts it to end on the main window's bottom, collapsing
    // keeps it there.
    form->move(100, mainBottom - form->frameGeometry().height() - 10);
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->frameGeometry().bottom(), mainBottom);
    form->MoreLessSpdBtn->click();
    // Collapsing keeps the bottom edge, not the top, so the window does not jump back to where it
    // was before it was expanded.
    EXPECT_EQ(form->frameGeometry().bottom(), mainBottom);
    EXPECT_EQ(form->x(), 100);

    // Far above the bottom it stays where it is, both ways.
    form->move(100, 50);
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->y(), 50);
    form->MoreLessSpdBtn->click();
    EXPECT_EQ(form->y(), 50);
    // The shell is a local object, so it is unregistered before it goes out of scope.
    SetShellServices(nullptr);
}

TEST_F(FindWindowTest, ClosingForgetsTheSearchStartOfEveryDocument) {
    Para("text");
    TDoc other;
    // Closing has to reach every open document, not just the one being searched, so the source
    // lists a second one.
    SetFindOpenDocumentsSource([&] { return std::vector<TDoc*>{&doc, &other}; });
    doc.InitSearchStart();
    other.InitSearchStart();
    form->ShowFindReplace(0);
    form->CloseBtn->click();
    EXPECT_FALSE(doc.Find.HasSearchStart());
    EXPECT_FALSE(other.Find.HasSearchStart());
    // The lambda refers to the local document, so it is taken out before that document is
    // destroyed.
    SetFindOpenDocumentsSource({});
}

TEST_F(FindWindowTest, FindNextSelectsAndAsksToWrap) {
    Para("alpha beta");
    Para("beta gamma");
    Para("delta");
    doc.SetCaret(0, 0);
    form->ShowFindReplace(0);
    form->FindCmbBx->setEditText("beta");
    // Three clicks walk the text: "beta" at offset 6 of paragraph 0, then in paragraph 1, then
    // past "delta" to the end, where the question comes up.
    form->FindNextBtn->click();
    EXPECT_EQ(Selected().Start.Offset, 6);
    form->FindNextBtn->click();
    EXPECT_EQ(Selected().Start.Par, 1);
    EXPECT_TRUE(boxes.Boxes.Asked.empty());
    // The answer is supplied only after the check that the first two searches asked nothing.
    boxes.Boxes.Answers = {mrYes};
    form->FindNextBtn->click();
    EXPECT_EQ(Selected().Start.Par, 0) << "after Yes, from the top";
    EXPECT_EQ(boxes.Boxes.Asked.size(), 1u);
    // The searched text is kept in two places, the box's own list and the stored options, and
    // stands first in both.
    EXPECT_EQ(form->FindCmbBx->itemText(0), "beta") << "the history";
    EXPECT_EQ(Options().FindReplace.FindHistory.front(), u"beta");
}

TEST_F(FindWindowTest, ReplaceAllReportsItsCount) {
    Para("a b a b a");
    doc.SetCaret(0, 0);
    form->ShowFindReplace(1);
    EXPECT_TRUE(form->RplcAllBtn->isVisible());
    form->FindCmbBx->setEditText("a");
    form->ReplaceCmbBx->setEditText("x");
    form->RplcAllBtn->click();
    EXPECT_EQ(Story(), "x b x b x");
    EXPECT_EQ(boxes.LastText(), "Search complete. Replaced 3 occurrence(s).");
    // A single undo brings back all three letters, so the whole Replace All is one step.
    doc.Undo(false);
    EXPECT_EQ(Story(), "a b a b a");
}

// The count after Replace All comes while the search still holds back the keyboard and the
// mouse from the windows: the message itself must still take its click.
TEST_F(FindWindowTest, TheMessageAfterReplaceAllTakesItsClick) {
    // Shows a real dialog in place of the recorded boxes, because a scripted answer would never
    // pass through the event handling under test.
    class TRealBox : public TMessageBoxService {
    public:
        uint16_t Run(const TMessageDlgInfo& request) override {
            QDialog box;
            auto* ok = new QPushButton(QString::fromStdString(request.Text), &box);
            QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
            // Real mouse events are sent through the application, where a filter can hold them
            // back; calling click() on the button would bypass that. Qt reports a click when the
            // release follows a press inside the button, so both go to its centre.
            WhileModal({[&] {
                const QPoint at = ok->rect().center();
                QMouseEvent press(QEvent::MouseButtonPress, at, ok->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(ok, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, ok->mapToGlobal(at),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(ok, &release);
                // Accepted is reached only through the button's signal, so this tells whether the
                // mouse got through. If it did not, reject ends exec and the check on Clicked
                // fails.
                Clicked = box.result() == QDialog::Accepted;
                if (!Clicked) box.reject(); // never leave the test waiting
            }});
            box.exec();
            return mrOK;
        }
        bool Clicked = false;
    } realBox;
    SetMessageBoxService(&realBox);
    Para("a b a");
    doc.SetCaret(0, 0);
    form->ShowFindReplace(1);
    form->FindCmbBx->setEditText("a");
    form->ReplaceCmbBx->setEditText("x");
    form->RplcAllBtn->click();
    // The recording service is put back before the checks, since realBox lives only as long as
    // this test.
    SetMessageBoxService(&boxes.Boxes);
    EXPECT_EQ(Story(), "x b x");
    EXPECT_TRUE(realBox.Clicked) << "the message answered the mouse";
}

TEST_F(FindWindowTest, SpecialSymbolMenusOfferWhatEachBoxAllows) {
    std::vector<std::string> find, replace;
    // One table serves both menus, with a flag for each, so a symbol can be offered in both. The
    // captions include the "&" of the keyboard shortcut and are compared exactly.
    for (const TSpecialSymbol& s : SpecialSymbols) {
        if (s.InFind) find.push_back(s.Caption);
        if (s.InReplace) replace.push_back(s.Caption);
    }
    auto has = [](const std::vector<std::string>& list, const char* caption) {
        return std::find(list.begin(), list.end(), caption) != list.end();
    };
    EXPECT_TRUE(has(replace, "Find What Text"));
    EXPECT_TRUE(has(replace, "Clipboard Contents"));
    EXPECT_FALSE(has(replace, "An&y Character"));
    EXPECT_TRUE(has(find, "An&y Character"));
    EXPECT_FALSE(has(find, "Clipboard Contents"));
}

TEST_F(FindWindowTest, GoToRelativeNumbers) {
    // Paragraphs 0 to 9 have text and paragraph 10 is empty, which separates the last paragraph
    // from the last one that can be reached.
    for (int i = 0; i < 10; ++i)
        Para("paragraph " + std::to_string(i));
    Para("");
    doc.SetCaret(2, 0);
    ShowGoTo();
    TGoToForm& go = *GoToForm();
    go.SelectTarget(gkParagraph);
    // A signed number counts from the caret and is clamped at both ends: 2 + 2 = 4, then 4 - 5 =
    // -1 gives 0, then 0 + 20 stops at 9.
    go.NumUpDnEdt->setText("+2");
    go.GoToBtn->click();
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(go.NumUpDnEdt->text(), "+2") << "the edit keeps the sign";
    go.NumUpDnEdt->setText("-5");
    go.GoToBtn->click();
    EXPECT_EQ(doc.Caret.Par, 0);
    go.NumUpDnEdt->setText("+20");
    go.GoToBtn->click();
    EXPECT_EQ(doc.Caret.Par, 9) << "the last non-empty paragraph";
    // With the number gone the button steps to the next paragraph instead. From 9 there is none,
    // while the previous one, 8, can still be reached.
    go.NumUpDnEdt->clear();
    EXPECT_EQ(go.GoToBtn->text(), "&Next");
    EXPECT_FALSE(go.GoToBtn->isEnabled()) << "nothing after the last";
    go.PrevBtn->click();
    EXPECT_EQ(doc.Caret.Par, 8);
}

// Going to a bookmark of the main text while a header is edited leaves the header first, so
// that the caret is in the text it shows.
TEST_F(FindWindowTest, GoToABookmarkLeavesHeaderEditing) {
    Para("First body line");
    Para("Second");
    doc.ViewMode = 0;
    doc.PaginateAll();
    // Selects "Second", offsets 0 to 6 of paragraph 1, so that the bookmark covers the word. The
    // selection is then cleared so that it plays no part in the jump.
    doc.SetSelection(1, 0, 1, 6, 0);
    ASSERT_NE(InsertBookmarks(doc, u"Mark"), nullptr);
    doc.ClearSelection(0);
    doc.ToggleHeaderFooterMode(nullptr, 0);
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    ShowGoTo();
    TGoToForm& go = *GoToForm();
    go.SelectTarget(gkBookmark);
    go.NameCmbBx->setEditText("Mark");
    go.GoToBtn->click();
    EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
    EXPECT_EQ(doc.Caret.Par, 1);
    // The caret lands at the start of the bookmark, not at its end, offset 6.
    EXPECT_EQ(doc.Caret.Offset, 0);
    // Runs only if the jump left header editing on, so that a failed check does not carry the mode
    // into the teardown.
    if (doc.EditedHeaderFooter) doc.ToggleHeaderFooterMode(nullptr, -1);
}

TEST_F(FindWindowTest, GoToWithoutTablesLeavesTheButtonDisabled) {
    Para("text");
    ShowGoTo();
    TGoToForm& go = *GoToForm();
    go.SelectTarget(gkTable);
    // A typed number neither renames nor enables the button when the document has no table to go
    // to.
    go.NumUpDnEdt->setText("1");
    EXPECT_EQ(go.GoToBtn->text(), "&Next");
    EXPECT_FALSE(go.GoToBtn->isEnabled());
}

} // namespace
} // namespace vel::test
