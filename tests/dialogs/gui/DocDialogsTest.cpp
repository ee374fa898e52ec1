/*
 * Runs the document dialogs modally and works them from scripted steps. A test queues its lambdas
 * with WhileModal before the blocking call that opens the form, because that call returns only
 * after a step has closed the dialog. Inside a step the form is looked up again through
 * ModalWindow, its controls are set and a button is clicked; after the call the test checks the
 * result and the record, option or applier that the dialog wrote to. The Paste Special test and
 * the first Apply Template test change the global Options() and write the saved value back at
 * their end.
 */
#include "dialogs/gui/DocDialogs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>

namespace vel {
namespace {

TEST(DocumentPropertiesDialog, OkWritesTheFiveTextsAndCancelNothing) {
    TDocProps properties;
    properties.Title = u"Old title";
    properties.LastModifiedBy = u"someone";
    auto form = [] { return ModalWindow<TDocPropertiesForm>(); };
    WhileModal({[&] {
        EXPECT_EQ(form()->TitleEdt->text(), "Old title");
        form()->TitleEdt->SetWideText(u"Reise nach \u00D6sterreich");
        form()->SubjEdt->SetWideText(u"Subject");
        form()->AuthorEdt->SetWideText(u"Author");
        form()->KeywordsEdt->SetWideText(u"a, b");
        // The memo cuts what it is given, even from code: 3000 characters go in, 2048 come back,
        // and the record later receives the same 2048.
        form()->CommentMemo->SetWideText(std::u16string(3000, u'c'));
        EXPECT_EQ(form()->CommentMemo->GetWideText().size(), 2048u);
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(EditDocumentProperties(properties));
    EXPECT_EQ(properties.Title, u"Reise nach \u00D6sterreich");
    EXPECT_EQ(properties.Keywords, u"a, b");
    EXPECT_EQ(properties.Comments.size(), 2048u);
    // The form has no box for this member, so OK has to write into the caller's record rather than
    // replace it with a fresh one.
    EXPECT_EQ(properties.LastModifiedBy, u"someone");

    WhileModal({[&] {
        form()->TitleEdt->SetWideText(u"Discarded");
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(EditDocumentProperties(properties));
    EXPECT_EQ(properties.Title, u"Reise nach \u00D6sterreich");
}

TEST(PageNumberFormatDialog, OnlyAChangedRecordCounts) {
    // The low byte is the row of the format list, here 3 for small roman numerals. A Start of -1
    // means continued numbering, shown as an empty number box.
    TPageNumbering record{0x7700 | 3, -1};
    auto form = [] { return ModalWindow<TPgnFmtForm>(); };
    WhileModal({[&] {
        EXPECT_EQ(form()->NumFmtCmbBx->currentText(), "i, ii, iii, iv, v, vi, vii, ...");
        EXPECT_TRUE(form()->ContRadBtn->isChecked());
        EXPECT_EQ(form()->InitNumUpDnEdt->text(), "");
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    // The result tells whether the record changed, not which button closed the dialog, so OK on
    // untouched values returns false just as Cancel does.
    EXPECT_FALSE(ShowPageNumberFormatDialog(record)) << "confirmed unchanged: no operation";

    WhileModal({[&] {
        form()->NumFmtCmbBx->setCurrentIndex(4);
        form()->RestartRadBtn->click();
        EXPECT_EQ(form()->InitNumUpDnEdt->text(), "1");
        form()->InitNumUpDnEdt->setText("12");
        form()->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ShowPageNumberFormatDialog(record));
    // Only the low byte follows the list: 0x7703 becomes 0x7704, and the upper bits, which the
    // form does not show, survive.
    EXPECT_EQ(record, (TPageNumbering{0x7704, 12}));

    // This run opens on the record the previous one wrote, so a Start of 12 selects the restart
    // button.
    WhileModal({[&] {
        EXPECT_TRUE(form()->RestartRadBtn->isChecked());
        EXPECT_EQ(form()->InitNumUpDnEdt->text(), "12");
        form()->ContRadBtn->click();
        EXPECT_EQ(form()->InitNumUpDnEdt->text(), "");
        form()->InitNumUpDnEdt->setText("3"); // typing a number chooses "Start at:" again
        EXPECT_TRUE(form()->RestartRadBtn->isChecked());
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ShowPageNumberFormatDialog(record));
    EXPECT_EQ(record.Start, 12);
}

TEST(PasteSpecialDialog, TheListFollowsTheClipboardAsItChanges) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const int32_t saved = Options().Internal.PasteSpec_Fmt;
    // The remembered format decides the row selected later: plain text is row 0 and Unicode text
    // row 1.
    Options().Internal.PasteSpec_Fmt = cfUnicodeText;
    auto form = [] { return ModalWindow<TPasteSpecialForm>(); };
    int32_t format = -1;
    // The clipboard is changed last in a step and the effect is checked in the next one, which
    // leaves room for the change signal to reach the form.
    WhileModal({[&] {
                    EXPECT_EQ(form()->FmtLstBx->count(), 0);
                    EXPECT_FALSE(form()->DlgButtons->Buttons[bkOK]->isEnabled());
                    clipboard->setText("hello");
                },
                [&] {
                    // Asserted rather than expected, because item(0) is null when the list is
                    // empty.
                    ASSERT_EQ(form()->FmtLstBx->count(), 2) << "rebuilt on the change signal";
                    EXPECT_EQ(form()->FmtLstBx->item(0)->text(), "Plain Text");
                    EXPECT_EQ(form()->FmtLstBx->currentRow(), 1) << "the last format chosen";
                    EXPECT_TRUE(form()->DlgButtons->Buttons[bkOK]->isEnabled());
                    auto* data = new QMimeData;
                    data->setText("t");
                    data->setData("text/rtf", "{\\rtf1 t}");
                    QImage image(4, 4, QImage::Format_RGB32);
                    image.fill(Qt::red);
                    data->setImageData(image);
                    // The clipboard takes ownership of the data object, so it is not deleted here.
                    clipboard->setMimeData(data);
                },
                [&] {
                    ASSERT_EQ(form()->FmtLstBx->count(), 4);
                    EXPECT_EQ(form()->FmtLstBx->item(2)->text(), "Rich Text Format");
                    EXPECT_EQ(form()->FmtLstBx->item(3)->text(), "Bitmap");
                    form()->FmtLstBx->setCurrentRow(2);
                    form()->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(ShowPasteSpecialDialog(format));
    EXPECT_EQ(format, cfRichText);
    EXPECT_EQ(Options().Internal.PasteSpec_Fmt, cfRichText);
    clipboard->clear();
    Options().Internal.PasteSpec_Fmt = saved;
}

// Models the undo depth: a first application adds a step, one that replaces the previous adds
// none, and TakeBack removes one. Three previews followed by Cancel give 1, 1, 1, 0.
class TRecordingApplier : public TTemplateApplier {
public:
    std::vector<std::string> Applied;
    int32_t Steps = 0, TakenBack = 0;
    bool Apply(const TTemplateCandidate& candidate, bool replacePrevious) override {
        Applied.push_back(candidate.Path);
        if (!replacePrevious) ++Steps;
        return true;
    }
    void TakeBack() override {
        ++TakenBack;
        --Steps;
    }
};

TEST(ApplyTemplateDialog, PreviewAppliesAtOnceAndCancelTakesItBack) {
    TTestDialogServices services;
    TRecordingApplier applier;
    services.Applier = &applier;
    // Deliberately out of order: the form sorts the entries, so rows 0, 1 and 2 are A, B and C.
    services.Templates = {"/elsewhere/B.rtf", "/elsewhere/A.rtf", "/elsewhere/C.rtf"};
    // A reference, so the checks inside the steps see what the form stores while it is open.
    int32_t& flags = Options().Internal.InternalFlags;
    const int32_t saved = flags;
    flags &= ~0x100;
    auto form = [] { return ModalWindow<TApplyTemplateForm>(); };
    WhileModal({[&] {
        ASSERT_EQ(form()->DocLstBx->count(), 3);
        EXPECT_EQ(form()->DocLstBx->item(0)->text(), "Document \"A.rtf\"");
        EXPECT_TRUE(applier.Applied.empty()) << "no preview: nothing applied yet";
        // Ticking the box applies the selected row at once; the two row changes below bring the
        // count of applications to three.
        form()->PreviewChkBx->click();
        EXPECT_NE(flags & 0x100, 0) << "the preview option is stored";
        form()->DocLstBx->setCurrentRow(1);
        form()->DocLstBx->setCurrentRow(2);
        EXPECT_EQ(applier.Applied.size(), 3u);
        EXPECT_EQ(applier.Steps, 1) << "one undoable step, whatever was tried";
        form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ExecuteModalForm<TApplyTemplateForm>());
    EXPECT_EQ(applier.Steps, 0);
    EXPECT_EQ(applier.TakenBack, 1);

    // The first run stored the preview option. Left on, selecting row 1 would already apply the
    // template and the double click would prove nothing.
    flags &= ~0x100;
    WhileModal({[&] {
        form()->DocLstBx->setCurrentRow(1);
        emit form()->DocLstBx->itemDoubleClicked(form()->DocLstBx->item(1));
    }});
    EXPECT_TRUE(ExecuteModalForm<TApplyTemplateForm>());
    EXPECT_EQ(applier.Applied.back(), "/elsewhere/B.rtf") << "a double click applies";
    flags = saved;
}

TEST(ApplyTemplateDialog, WithNoDocumentToApplyToItSaysSo) {
    TTestDialogServices services;
    services.Templates = {"/elsewhere/A.rtf"};
    TBoxScope boxes;
    auto form = [] { return ModalWindow<TApplyTemplateForm>(); };
    WhileModal({[&] {
                    // setChecked gives a known state whatever option the form opened with, but it
                    // does not emit clicked, so that signal is raised by hand.
                    form()->PreviewChkBx->setChecked(true);
                    form()->PreviewChkBx->clicked();
                    // A failed preview is reported in the label, while a failed OK brings up a
                    // message box, checked in the next step.
                    EXPECT_NE(form()->MessageLbl->text().indexOf("no document"), -1);
                    form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(form()) << "OK that changed nothing keeps the dialog open";
                    EXPECT_NE(boxes.LastText().find("no document"), std::string::npos);
                    // Unticks the box again, so the stored preview option is not left on for later
                    // tests.
                    form()->PreviewChkBx->click();
                    form()->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(ExecuteModalForm<TApplyTemplateForm>());
}

} // namespace
} // namespace vel
