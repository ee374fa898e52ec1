// The date and time dialogs: the working catalogue written only on OK, the rows of a
// language, the case styles, restoring the user's pictures and the format editor.

#include "dialogs/gui/DateTimeDlgs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "dialogs/DateTimeText.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

namespace vel {
namespace {

// Windows language identifiers in decimal: 1036 is 0x40C and 1031 is 0x407.
constexpr uint32_t kFrench = 1036, kGerman = 1031;

// The program's catalogue, put back after each test.
class DateTimeDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Options().DateTime;
        Options().DateTime = TDateTimeFormatInfo();
        // The default language decides which rows are listed: with 1033 here, English shows
        // indexes 0 and 1 as well, and German starts at index 2.
        SetSystemDefaultLanguage(1033);
    }
    void TearDown() override { Options().DateTime = saved_; }

    // Finds the language by the identifier stored with the combo box item, so the tests do not
    // depend on the order of the names. findData gives -1 for a language that is not offered.
    static void SelectLanguage(TDateTimeForm* form, uint32_t language) {
        const int row = form->LangCmbBx->findData(QVariant::fromValue<uint>(language));
        ASSERT_GE(row, 0) << language;
        form->LangCmbBx->setCurrentIndex(row);
    }
    // The row number and the format index are different things; the index is kept in the item's
    // user data. In German, row 0 holds index 2.
    static int32_t RowIndex(TDateTimeForm* form, int row) {
        return form->FmtLstBx->item(row)->data(Qt::UserRole).toInt();
    }

    TDateTimeFormatInfo saved_;
};

TEST_F(DateTimeDialog, AnotherLanguageStartsAtIndexTwoAndRestoreClearsEveryPicture) {
    TLangDateTimeFormatInfo& german = Options().DateTime.GetLangInfo(kGerman);
    const int last = german.FormatCount() - 1;
    // An override replaces the built-in picture at its index. One date and one time picture are
    // changed, so that Restore has to clear both kinds.
    german.Overrides[2] = "yyyy";
    german.Overrides[static_cast<size_t>(last)] = "HH";
    TBoxScope boxes;
    boxes.Boxes.Answers = {mrYes};
    WhileModal({[this] {
        auto* form = ModalWindow<TDateTimeForm>();
        ASSERT_TRUE(form);
        SelectLanguage(form, kGerman);
        EXPECT_EQ(RowIndex(form, 0), 2);
        EXPECT_TRUE(form->RestoreBtn->isEnabled());
        // The last row is a time picture: only "Default Time" applies to it.
        form->FmtLstBx->setCurrentRow(form->FmtLstBx->count() - 1);
        EXPECT_TRUE(form->TimeSelected);
        EXPECT_FALSE(form->DefDateBtn->isEnabled());
        EXPECT_TRUE(form->DefTimeBtn->isEnabled());
        form->RestoreBtn->click();
        EXPECT_FALSE(form->RestoreBtn->isEnabled());
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    uint32_t language = 0;
    ASSERT_TRUE(ShowDateTimeDialog(language));
    EXPECT_EQ(language, kGerman);
    // Fetched again instead of using the reference from above, because OK writes the dialog's
    // working catalogue over the program's.
    TLangDateTimeFormatInfo& after = Options().DateTime.GetLangInfo(kGerman);
    EXPECT_EQ(after.Overrides[2], "");
    EXPECT_EQ(after.Overrides[static_cast<size_t>(last)], "");
    // OK remembers the selected row in LastDateFmt, here a time picture.
    EXPECT_EQ(after.LastDateFmt, last);
    EXPECT_TRUE(after.Stored);
    ASSERT_EQ(boxes.Boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.LastText(),
              "Do you want to restore the original date/time formats for the selected language?");
}

TEST_F(DateTimeDialog, CancelKeepsTheCatalogueAndOkWritesCaseAndUpdating) {
    const int32_t before = Options().DateTime.GetLangInfo(1033).DefDateFmt;
    WhileModal({[] {
        auto* form = ModalWindow<TDateTimeForm>();
        form->FmtLstBx->setCurrentRow(3);
        form->DefDateBtn->click();
        form->AutoUpdateChkBx->setChecked(true);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    uint32_t language = 0;
    EXPECT_FALSE(ShowDateTimeDialog(language));
    EXPECT_EQ(Options().DateTime.GetLangInfo(1033).DefDateFmt, before);
    EXPECT_FALSE(Options().DateTime.UpdDtTm);

    int32_t chosen = -1;
    WhileModal({[this, &chosen] {
        auto* form = ModalWindow<TDateTimeForm>();
        SelectLanguage(form, 1033);
        EXPECT_EQ(RowIndex(form, 0), 0) << "the user's default language lists indexes 0 and 1";
        // The hints over the markers at the start of the rows.
        form->LangInfo().DefDateFmt = 0;
        const QRect first = form->FmtLstBx->visualItemRect(form->FmtLstBx->item(0));
        const QRect second = form->FmtLstBx->visualItemRect(form->FmtLstBx->item(1));
        const QRect third = form->FmtLstBx->visualItemRect(form->FmtLstBx->item(2));
        // HintAt takes x for the marker column and y for the row: x 3 hits the default mark, a
        // scaled 15 the desktop glyph and a scaled 100 the text, which has no hint. The third row
        // has index 2, not a desktop format, so its glyph column is silent too.
        EXPECT_EQ(form->HintAt(3, first.center().y()),
                  "Default date format for the selected language");
        EXPECT_EQ(form->HintAt(ScaleByUIFont(15), second.center().y()),
                  "\"Long Date\" format from the Windows Regional Settings");
        EXPECT_EQ(form->HintAt(ScaleByUIFont(15), third.center().y()), "");
        EXPECT_EQ(form->HintAt(ScaleByUIFont(100), first.center().y()), "");
        form->FmtLstBx->setCurrentRow(3);
        // Read inside the step, since the form can no longer be asked once the call has returned.
        chosen = form->SelectedIndex();
        form->DefDateBtn->click();
        form->CaseLstBx->setCurrentRow(1);
        form->AutoUpdateChkBx->setChecked(true);
        // A double click acts as OK.
        emit form->FmtLstBx->itemDoubleClicked(form->FmtLstBx->currentItem());
    }});
    EXPECT_TRUE(ShowDateTimeDialog(language));
    const TLangDateTimeFormatInfo& info = Options().DateTime.GetLangInfo(1033);
    EXPECT_EQ(info.DefDateFmt, chosen);
    EXPECT_EQ(info.LastDateFmt, chosen);
    EXPECT_EQ(Options().DateTime.LastUsedDateTimeCaseFormat, 1);
    EXPECT_TRUE(Options().DateTime.UpdDtTm);
}

// Whether the row shows a pixel of the screen glyph's light blue (the glyph is resampled, so
// near it) in the columns of the marker.
bool RowShowsScreenGlyph(const QImage& list, const QRect& row) {
    const QColor screen(160, 200, 248);
    // The search is limited to 11 columns from the scaled offset 13, so a similar blue in the text
    // further right cannot count as the glyph.
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = ScaleByUIFont(13); x < ScaleByUIFont(13) + 11; ++x) {
            const QColor c = list.pixelColor(x, y);
            if (std::abs(c.red() - screen.red()) < 24 &&
                std::abs(c.green() - screen.green()) < 24 &&
                std::abs(c.blue() - screen.blue()) < 24)
                return true;
        }
    return false;
}

TEST_F(DateTimeDialog, TheDesktopsOwnFormatsCarryTheSharedScreenGlyph) {
    if (!SharedGlyphs()) LoadSharedGlyphs();
    ASSERT_TRUE(SharedGlyphs());
    uint32_t language = 1033;
    WhileModal({[this] {
        auto* form = ModalWindow<TDateTimeForm>();
        SelectLanguage(form, 1033);
        // Moves the selection to row 4, so that its highlight does not colour the three rows
        // examined below.
        form->FmtLstBx->setCurrentRow(4);
        const QImage list = form->FmtLstBx->viewport()->grab().toImage();
        // Rows 0 and 1 hold the desktop's own formats and must show the glyph; row 2 holds index 2
        // and must not.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(RowShowsScreenGlyph(
                          list, form->FmtLstBx->visualItemRect(form->FmtLstBx->item(row))),
                      RowIndex(form, row) <= 1)
                << row;
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ShowDateTimeDialog(language));
}

TEST_F(DateTimeDialog, RowsFollowTheCaseStyle) {
    // 15 December 2026, 09:05:07.
    TDateTime time = 0;
    ASSERT_TRUE(EncodeDateTime(2026, 12, 15, 9, 5, 7, time));
    struct TCase {
        int Style;
        const char* Row;
    };
    // French writes the names in lower case; title case raises each word's first letter.
    const TCase cases[] = {{0, "mardi 15 décembre 2026"},
                           {1, "MARDI 15 DÉCEMBRE 2026"},
                           {3, "Mardi 15 décembre 2026"},
                           {4, "Mardi 15 Décembre 2026"}};
    WhileModal({[&] {
        auto* form = ModalWindow<TDateTimeForm>();
        SelectLanguage(form, kFrench);
        // A fixed time makes the expected texts exact. The rows are drawn up again by Refresh,
        // which is why the loop calls it before reading them.
        form->SampleTime = time;
        const int32_t formatIndex = 9; // "dddd d MMMM yyyy"
        for (const TCase& c : cases) {
            form->CaseLstBx->setCurrentRow(c.Style);
            form->Refresh();
            // Guards against a loop that finds no row with this index and so checks nothing.
            bool found = false;
            for (int row = 0; row < form->FmtLstBx->count(); ++row)
                if (RowIndex(form, row) == formatIndex) {
                    EXPECT_EQ(form->FmtLstBx->item(row)->text().toStdString(), c.Row) << c.Style;
                    found = true;
                }
            EXPECT_TRUE(found);
        }
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    uint32_t language = 0;
    EXPECT_FALSE(ShowDateTimeDialog(language));
}

TEST_F(DateTimeDialog, EditingAPictureToTheSameTextMarksNothing) {
    // The nested editor is answered from a timer: the outer step waits in its modal loop.
    auto answerEditor = [](const QString& text) {
        // The text is captured by copy because the timer fires after answerEditor has returned.
        QTimer::singleShot(0, [text] {
            auto* editor = ModalWindow<TEditDateFmtForm>();
            ASSERT_TRUE(editor);
            editor->FormatEdt->setText(text);
            editor->DlgButtons->Buttons[bkOK]->click();
        });
    };
    WhileModal({[&] {
        auto* form = ModalWindow<TDateTimeForm>();
        SelectLanguage(form, kGerman);
        form->FmtLstBx->setCurrentRow(0);
        // The text the editor will hand back is the built-in picture itself, so accepting it must
        // neither store an override nor enable Restore.
        const std::string same = form->LangInfo().BuiltInFormat(form->SelectedIndex());
        // Has to come before the click: EditBtn does not return until the nested editor has
        // closed, and the timer is what closes it.
        answerEditor(QString::fromStdString(same));
        form->EditBtn->click();
        EXPECT_FALSE(form->LangInfo().Stored);
        EXPECT_FALSE(form->RestoreBtn->isEnabled());
        answerEditor("yyyy");
        form->EditBtn->click();
        EXPECT_TRUE(form->LangInfo().Stored);
        EXPECT_EQ(form->LangInfo().Overrides[static_cast<size_t>(form->SelectedIndex())], "yyyy");
        EXPECT_TRUE(form->RestoreBtn->isEnabled());
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    uint32_t language = 0;
    EXPECT_FALSE(ShowDateTimeDialog(language));
    // Row 0 of German is index 2, the picture edited above. Cancel drops the working copy with its
    // "yyyy", and the program's entry is as it was.
    EXPECT_EQ(Options().DateTime.GetLangInfo(kGerman).Overrides[2], "");
}

TEST(EditDateTimeFormat, PreviewLegendAndTheBlankRefusal) {
    TBoxScope boxes;
    WhileModal({[] {
        auto* form = ModalWindow<TEditDateFmtForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->FormatEdt->maxLength(), 100);
        EXPECT_FALSE(form->PreviewEdt->text().isEmpty());
        EXPECT_FALSE(form->LegendMemo->toPlainText().contains("yyyy")) << "time only";
        form->FormatEdt->clear();
        EXPECT_TRUE(form->PreviewEdt->text().isEmpty());
        // OK with an empty format raises the message and leaves the editor open, so the same step
        // can go on and type a valid picture.
        form->DlgButtons->Buttons[bkOK]->click();
        EXPECT_TRUE(form->isVisible());
        form->FormatEdt->setText("HH 'h'");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    std::string picture = "HH:mm";
    // The picture is passed in and changed in place. The second argument asks for a time format,
    // which is why the legend has no year codes.
    EXPECT_TRUE(EditDateTimeFormat(picture, true, 1033));
    EXPECT_EQ(picture, "HH 'h'");
    EXPECT_EQ(boxes.LastText(), "Please specify a non-blank format.");
}

TEST(DateTimeLegend, BlocksAndNotes) {
    const std::string full = DateTimeLegend(false);
    // rfind with position 0 tests whether the text starts with the given string. The searches
    // below fix the spacing: two blank lines between the blocks and before the notes, one blank
    // line between the notes.
    EXPECT_EQ(full.rfind("d\tDay of month as digits with no leading zero for\r\n\tsingle-digit", 0),
              0u);
    EXPECT_NE(full.find("\"2017\").\r\n\r\n\r\nh\tHours"), std::string::npos);
    EXPECT_NE(full.find("such as AM or PM.\r\n\r\n\r\nNote that"), std::string::npos);
    EXPECT_NE(full.find("as shown.\r\n\r\nCharacters that"), std::string::npos);
    const std::string times = DateTimeLegend(true);
    // The time legend leaves out the date codes, so it begins with the hours.
    EXPECT_EQ(times.rfind("h\tHours", 0), 0u);
    EXPECT_TRUE(times.ends_with("in the final date/time string."));
}

// A long picture is shown whole: the list is as wide as its longest row, as far as the
// dialog stays inside the screen.
TEST_F(DateTimeDialog, TheListIsAsWideAsItsLongestFormatWithinTheScreen) {
    // The first picture is meant to fit, and the list must then be wide enough for it. The second
    // is far longer, and there only the limit of the screen is checked.
    for (const bool wholeFits : {true, false}) {
        SCOPED_TRACE(wholeFits);
        TLangDateTimeFormatInfo& english = Options().DateTime.GetLangInfo(1033);
        english.Overrides[2] = wholeFits ? "dddd, MMMM d, yyyy 'late in the afternoon'"
                                         : "dddd, MMMM d, yyyy 'late in the afternoon of a "
                                           "day that would not end, long after the others'";
        WhileModal({[wholeFits] {
            auto* form = ModalWindow<TDateTimeForm>();
            ASSERT_TRUE(form);
            QListWidget& list = *form->FmtLstBx;
            const QFontMetrics metrics(list.font());
            int widest = 0;
            for (int row = 0; row < list.count(); ++row)
                widest = std::max(widest, metrics.horizontalAdvance(list.item(row)->text()));
            // The rows' text starts after the marks and the desktop glyph.
            if (wholeFits) {
                // The text starts at the scaled offset 27, so the viewport needs the widest row
                // plus that much to show it uncut.
                EXPECT_GE(list.viewport()->width(), widest + ScaleByUIFont(27));
            }
            const QRect screen = form->screen()->availableGeometry();
            EXPECT_LE(form->frameGeometry().width(), screen.width());
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        uint32_t language = 0;
        EXPECT_FALSE(ShowDateTimeDialog(language));
    }
}

} // namespace
} // namespace vel
