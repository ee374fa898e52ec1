/*
 * Drives single controls and checks what they hold and show afterwards: a wrapping text viewer, a
 * numeric edit with range, unit and numbering styles, the arrows beside it, wide-text edits and
 * lists, and a scroll bar. Input arrives as a user or a layout would cause it, through resizes,
 * key presses, clicks and slider moves, or straight through the setters. The edit tests share a
 * fixture that records message boxes instead of showing them and puts the user language back,
 * because both settings outlive a single test.
 */
#include "GuiTestTools.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/RichViewer.h"
#include "ui/gui/SclBar95.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vel {
namespace {

TEST(Controls, RichViewerWrapsAndRewrapsOnResize) {
    TRichViewer viewer;
    viewer.Margin = 4;
    viewer.FontSize = 8;
    viewer.resize(400, 100);
    viewer.show(); // a hidden control wraps again when it is shown
    viewer.SetText("By checking the box you have instructed the program not to ask this "
                   "question again.^p^p^b^RCaution!^d Please be careful.");
    const size_t wide = viewer.Lines().size();
    EXPECT_GE(wide, 4u) << "two paragraph breaks make at least four lines";
    EXPECT_GT(viewer.LineHeight(), 0);
    // The 8 is the Margin of 4 counted twice, above and below the text.
    EXPECT_EQ(viewer.TextHeight(), 8 + static_cast<int32_t>(wide) * viewer.LineHeight());
    viewer.resize(120, 100);
    EXPECT_GT(viewer.Lines().size(), wide) << "a narrower viewer wraps again";
    // No line is wider than the text area unless it holds a single word.
    const int avail = 120 - 8;
    for (const TMessageLine& line : viewer.Lines()) {
        int width = 0;
        for (const TRichRun& run : RichLineRuns(viewer.Text(), line, viewer.DefaultStyle)) {
            const QString text =
                QString::fromUtf8(run.Text.data(), static_cast<qsizetype>(run.Text.size()));
            // Trimming keeps a space left hanging at a line break from counting towards the width.
            width += QFontMetrics(viewer.StyleFont(run.Style)).horizontalAdvance(text.trimmed());
        }
        const std::string content = viewer.Text().substr(line.Start, line.Length);
        // A line without a space gives npos, and one whose first space is its last character gives
        // size() - 1, so neither passes and single words are exempt. For an empty line size() - 1
        // wraps round to npos, and npos < npos is false, so blank paragraphs are skipped too.
        if (content.find(' ') < content.size() - 1) {
            EXPECT_LE(width, avail) << content;
        }
    }
}

class ValidationEdit : public ::testing::Test {
protected:
    void SetUp() override {
        savedLang = UserDefaultLangId();
        SetMessageBoxService(&box);
    }
    // The service points at box, a member of this fixture, so it is taken away before box is
    // destroyed.
    void TearDown() override {
        SetUserDefaultLangId(savedLang);
        SetMessageBoxService(nullptr);
    }
    uint32_t savedLang = 0;
    TRecordingMessageBox box;
};

TEST_F(ValidationEdit, GermanDecimalsWithAUnit) {
    SetUserDefaultLangId(0x0407);
    TValidationEdit edit;
    edit.Max = 100000;
    edit.SetTailString(" pt");
    // With two decimals the value counts hundredths: 1250 is 12.50, written with the German comma
    // and without the closing zero.
    edit.SetValue(1250);
    EXPECT_EQ(edit.text(), "12,5 pt");
    // Typed text may leave the unit out, and further down it may lack the blank before the unit;
    // both still parse.
    edit.setText("12,5");
    EXPECT_TRUE(edit.IsValueValid());
    EXPECT_EQ(edit.Value(), 1250);
    edit.setText("7 pt");
    EXPECT_EQ(edit.Value(), 700);
    edit.setText("0,05pt");
    EXPECT_EQ(edit.Value(), 5);
}

TEST_F(ValidationEdit, InvalidValuesAreReported) {
    QWidget form;
    auto* pages = new QTabWidget(&form);
    pages->addTab(new QWidget, "first");
    auto* page = new QWidget;
    pages->addTab(page, "second");
    auto* edit = new TValidationEdit(page);
    edit->SetNrOfDigitsAfterSeparator(0);
    // The range is the default one, 0 to 100, as the message below spells out.
    edit->setText("150");
    EXPECT_FALSE(edit->IsValueValid());
    edit->ReportInvalidValue();
    EXPECT_EQ(pages->currentWidget(), page) << "the edit's page comes to the front";
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, "The number must be between 0 and 100.");
    edit->setText("abc");
    edit->ReportInvalidValue();
    EXPECT_EQ(box.Asked.back().Text, "The specified number is invalid.");
    edit->setText("42");
    edit->ReportInvalidValue();
    EXPECT_EQ(box.Asked.size(), 2u) << "a valid value says nothing";
    // A value outside the range leaves the value and the text as they are.
    edit->SetValue(500);
    EXPECT_EQ(edit->Value(), 42);
    EXPECT_EQ(edit->text(), "42");
}

TEST_F(ValidationEdit, NumberingStyles) {
    TValidationEdit edit;
    edit.SetNrOfDigitsAfterSeparator(0);
    struct Case {
        int32_t style, value;
        const char* text;
    } cases[] = {{nsUpperRoman, 14, "XIV"},          {nsLowerRoman, 9, "ix"},
                 {nsUpperLetters, 27, "AA"},         {nsLowerLetters, 2, "b"},
                 {nsNoteSymbols, 6, "\u2020\u2020"}, {nsLeadingZero, 7, "07"}};
    // Each style is checked both ways: FormatValue writes the number, then Value reads the same
    // text back while that style is still set. So 14 becomes XIV and XIV becomes 14 again.
    for (const Case& c : cases) {
        edit.NumberStyle = c.style;
        EXPECT_EQ(edit.FormatValue(c.value), c.text);
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Value(), c.value) << c.text;
    }
}

// A dialog's layout moves its edits once it is shown (and again when a panel above them
// appears): the arrows stay beside their edit, not where it stood before.
TEST_F(ValidationEdit, ArrowsFollowTheirEditWhenTheLayoutMovesIt) {
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    auto* above = new QLabel("A panel that comes and goes", &form);
    column->addWidget(above);
    auto* edit = new TUpDownEdit(&form);
    column->addLayout(WithRoomForArrows(edit));
    // Hidden before the form is shown, so that showing it later pushes the edit down.
    above->hide();
    form.resize(300, 200);
    form.show();
    QApplication::processEvents();
    const QPoint before = edit->pos();
    above->show();
    QApplication::processEvents();
    // If the edit had not moved, the position check below would pass without proving anything.
    ASSERT_NE(edit->pos(), before);
    EXPECT_EQ(edit->UpDown->pos(), QPoint(edit->x() + edit->width() + 1, edit->y()));
    EXPECT_EQ(edit->UpDown->height(), edit->height());
    EXPECT_TRUE(edit->UpDown->isVisible());
}

TEST_F(ValidationEdit, UpDownSteps) {
    QWidget form;
    TUpDownEdit edit;
    edit.setParent(&form);
    edit.SetNrOfDigitsAfterSeparator(0);
    edit.Max = 200;
    // The arrows become a child of the edit's parent, not of the edit, so the edit needs its
    // parent before this call.
    edit.AttachUpDown();
    EXPECT_EQ(edit.UpDown->parentWidget(), &form);
    EXPECT_EQ(edit.UpDown->x(), edit.x() + edit.width() + 1);
    int steps = 0;
    edit.OnStep = [&](TUpDownEdit*) { ++steps; };
    edit.SetValue(125);
    // The results fit a step that is added first and then cut down to a multiple of its size: 125
    // + 10 = 135 gives 130, and 125 - 10 = 115 gives 110.
    edit.Step(10);
    EXPECT_EQ(edit.Value(), 130);
    edit.SetValue(125);
    edit.Step(-10);
    EXPECT_EQ(edit.Value(), 110);
    edit.SetValue(195);
    edit.UpDown->UpButton->click();
    EXPECT_EQ(edit.Value(), 200) << "kept to Max";
    // Two direct steps and one click; the SetValue calls between them do not count as steps.
    EXPECT_EQ(steps, 3);
    // Qt disables children along with their parent, but the arrows are the edit's sibling, so the
    // edit has to pass its state on.
    edit.setEnabled(false);
    EXPECT_FALSE(edit.UpDown->isEnabled());

    // Page Up adds one whole unit: 100 with two decimals.
    TUpDownEdit money;
    money.Max = 100000;
    money.SetValue(1200);
    PressKey(&money, Qt::Key_PageUp);
    EXPECT_EQ(money.Value(), 1300);
    // An arrow key moves by 10 hundredths, a tenth of what Page Up adds.
    PressKey(&money, Qt::Key_Down);
    EXPECT_EQ(money.Value(), 1290);
}

TEST(Controls, WideTextControls) {
    const std::u16string greek = u"\u0393\u03B5\u03B9\u03AC \u4E2D\u6587";
    TEditW edit;
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    edit.SetWideText(greek);
    EXPECT_EQ(edit.GetWideText(), greek);
    edit.SetWideText(greek);
    EXPECT_EQ(changes, 1) << "the same text again is no change";
    // Selects the first word only, so the blank and the second word must survive the replacement.
    edit.setSelection(0, 4);
    edit.ReplaceSelection(u"X");
    EXPECT_EQ(edit.GetWideText(), u"X \u4E2D\u6587");
    EXPECT_FALSE(edit.isUndoAvailable());

    TComboBoxW combo;
    const TWideItems items{{u"\u00E9t\u00E9", 1}, {u"\u4E2D", 2}};
    combo.SetWideItems(items);
    TWideItems back;
    combo.GetWideItems(back);
    EXPECT_EQ(back, items);
    TListBoxW list;
    list.SetWideItems(items);
    EXPECT_EQ(list.count(), 2);
    // The number paired with each text travels with it and is found again by row.
    EXPECT_EQ(list.ItemObject(1), 2);
}

TEST(Controls, ScrollBarKeepsFullPositions) {
    TScrollBar95 bar(Qt::Vertical);
    EXPECT_EQ(bar.PageSize(), 18);
    // The upper end is far beyond 16 bits, so a position cut to that size would show up below.
    bar.setRange(0, 10'000'000);
    int32_t tracked = -1;
    bar.OnTrack = [&](TScrollBar95*, int32_t position) { tracked = position; };
    // Qt reports slider moves only while the slider is held down, so this takes the place of the
    // mouse press; letting go below ends the tracking.
    bar.setSliderDown(true);
    bar.setSliderPosition(7'654'321);
    EXPECT_EQ(tracked, 7'654'321);
    int ended = 0;
    bar.OnEndTracking = [&](TScrollBar95*) { ++ended; };
    bar.setSliderDown(false);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(bar.value(), 7'654'321);
}

} // namespace
} // namespace vel
