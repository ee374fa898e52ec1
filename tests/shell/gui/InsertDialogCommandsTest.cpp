// Page Numbers, Date & Time, Proportional Font Scaling, Picture and Horizontal Line as a
// person uses them: the real dialog, OK, and one Ctrl+Z gives back the document as it was.

#include "shell/gui/FormatDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DateTimeDlgs.h"
#include "dialogs/gui/DocDialogs.h"
#include "dialogs/gui/KeyLayoutDlg.h"
#include "dialogs/gui/PageNumDlg.h"
#include "dialogs/gui/PictFrmt.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/TabsFrmt.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/PageNumbers.h"
#include "engine/readers/LoadServices.h"
#include "engine/readers/rtf/RtfReader.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace vel::test {
namespace {

constexpr int32_t kUndo = 3840;

// Runs the insert and format commands on a document of two short paragraphs, with message boxes
// recorded. Set-up brings in everything that undo would not remove before a test takes its first
// dump, since most tests compare the dump after undo with the one before the command.
class InsertDialogCommandsTest : public EditTest {
protected:
    // Installs the style manager and the RTF reader once for the suite, before the base's own
    // set-up. The style manager is removed in the opposite order, after the base has finished.
    static void SetUpTestSuite() {
        InstallStyleManager();
        InstallRtfReader();
        EditTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EditTest::TearDownTestSuite();
        SetStyleManagerSlot({});
    }
    void SetUp() override {
        EditTest::SetUp();
        // The dialogs remember choices in these global options and some tests set them directly,
        // so both groups are copied here and restored in TearDown.
        internal_ = Options().Internal;
        dates_ = Options().DateTime;
        doc.ViewMode = 0;
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        // Header and footer texts bring their styles in for good, as header editing does.
        doc.EnsureHeaderFooterStyles();
        RegisterEditCommands(manager);
        RegisterFormatDialogCommands(manager);
        PushCommandDocument(&doc);
        SetMessageBoxService(&boxes);
        Para("one two");
        Para("three");
        doc.PaginateAll();
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        PopCommandDocument();
        Options().Internal = internal_;
        Options().DateTime = dates_;
        EditTest::TearDown();
    }
    // The dialog answered: position, alignment, first page.
    static void AnswerPageNumbers(int position, int alignment, bool first) {
        // The helper returns before the command opens the dialog, so its arguments are captured by
        // value. A reference would be dangling by the time the answer runs.
        WhileModal({[=] {
            auto* form = ModalWindow<TPageNumForm>();
            ASSERT_TRUE(form);
            form->PosCmbBx->setCurrentIndex(position);
            form->AlignCmbBx->setCurrentIndex(alignment);
            form->FirstPageChkBx->setChecked(first);
            // The alignments from row 3 on depend on which side a page lies, and the preview then
            // shows facing pages.
            EXPECT_EQ(form->PreviewFacing, alignment >= 3);
            form->DlgButtons->Buttons[bkOK]->click();
        }});
    }
    TField* Slot(int32_t slot) { return doc.GetSectionOfParagraph(0)->HeaderFooter[slot]; }
    // The PAGE field at the start of a header or footer text and that text's alignment; -1
    // for no field.
    int32_t NumberAlignment(int32_t slot) {
        TDocRange range;
        // Gives -2 when the slot has no text at all, which sets it apart from -1, a text that
        // exists without a number.
        if (!Slot(slot) || !doc.GetFieldRange(Slot(slot), range)) return -2;
        // Looks at the very start of the text, so a PAGE field further on would not be found.
        if (!doc.FindFieldAt({range.Start.Par, 0, 0, 0}, nullptr, nullptr, ftPage, fkField))
            return -1;
        return doc.GetParagraph(range.Start.Par)->Format[paAlignment];
    }
    // Runs exactly one undo. A command that recorded two steps would fail here.
    void ExpectUndoGives(const std::string& before) {
        ASSERT_TRUE(manager.Execute(kUndo));
        EXPECT_EQ(ModelDump(doc), before);
    }

    TCommandManager manager;
    TRecordingMessageBox boxes;

private:
    TInternalOptions internal_;
    TDateTimeFormatInfo dates_;
};

TEST_F(InsertDialogCommandsTest, PageNumbersGoIntoEveryFooterAsOneUndoStep) {
    doc.SetSelection(1, 1, 1, 4, 0);
    const std::string before = ModelDump(doc);
    // Position 1 is the footer, and alignment 2 is the value that the paragraphs must have
    // afterwards.
    AnswerPageNumbers(1, 2, true);
    ASSERT_TRUE(manager.Execute(15750));
    EXPECT_TRUE(boxes.Asked.empty());
    ASSERT_TRUE(doc.HasSelection()) << "the selection stays";
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 1);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 4);
    // All three footers get the number, although the section uses neither different odd and even
    // pages nor a different first page, as the checks of the page setup show.
    for (int32_t slot : {hfOddFooter, hfEvenFooter, hfFirstFooter})
        EXPECT_EQ(NumberAlignment(slot), 2) << slot;
    EXPECT_EQ(NumberAlignment(hfOddHeader), -1) << "headers stay empty";
    const TPageSetup& setup = doc.GetSectionOfParagraph(0)->PageSetup;
    EXPECT_FALSE(setup.DifferentOddEven());
    EXPECT_FALSE(setup.DifferentFirstPage());
    ExpectUndoGives(before);

    // Inside numbers: facing pages, left on odd pages, right on even ones, none on the first.
    AnswerPageNumbers(0, 3, false);
    ASSERT_TRUE(manager.Execute(15750));
    // The one choice "inside" gives two alignments: 0 in the odd header and 2 in the even one. The
    // first page has a header without a number, hence -1 and not -2.
    EXPECT_EQ(NumberAlignment(hfOddHeader), 0);
    EXPECT_EQ(NumberAlignment(hfEvenHeader), 2);
    EXPECT_EQ(NumberAlignment(hfFirstHeader), -1);
    EXPECT_TRUE(doc.GetSectionOfParagraph(0)->PageSetup.DifferentOddEven());
    EXPECT_TRUE(doc.GetSectionOfParagraph(0)->PageSetup.DifferentFirstPage());

    // Numbering again replaces the numbers, and the dialog remembers the last placement.
    WhileModal({[] {
        auto* form = ModalWindow<TPageNumForm>();
        EXPECT_EQ(form->PosCmbBx->currentIndex(), 0);
        EXPECT_EQ(form->AlignCmbBx->currentIndex(), 3);
        EXPECT_FALSE(form->FirstPageChkBx->isChecked());
        form->AlignCmbBx->setCurrentIndex(1);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(15750));
    EXPECT_TRUE(boxes.Asked.empty());
    // Both headers now have the same alignment, so the new numbers took the place of the mirrored
    // ones.
    EXPECT_EQ(NumberAlignment(hfOddHeader), 1);
    EXPECT_EQ(NumberAlignment(hfEvenHeader), 1);
}

// A format changed through "Format..." is not taken back by leaving: Cancel reads "Close".
TEST_F(InsertDialogCommandsTest, FormatFromThePageNumbersDialogStaysAfterClose) {
    const std::string before = ModelDump(doc);
    QString cancelCaption;
    WhileModal({[&cancelCaption] {
        auto* form = ModalWindow<TPageNumForm>();
        ASSERT_TRUE(form);
        // The click on the format button does not return until the inner dialog closes. Its answer
        // is therefore queued beforehand, and the zero timer fires in the inner dialog's event
        // loop.
        QTimer::singleShot(0, [] {
            auto* format = ModalWindow<TPgnFmtForm>();
            ASSERT_TRUE(format);
            format->NumFmtCmbBx->setCurrentIndex(3); // i, ii, iii
            format->DlgButtons->Buttons[bkOK]->click();
        });
        form->FmtBtn->click();
        // Read after the inner dialog is done and before the outer one closes, the one moment when
        // the changed caption can be seen.
        cancelCaption = form->DlgButtons->Buttons[bkCancel]->text();
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(15750));
    EXPECT_EQ(cancelCaption, "Close");
    // The mask keeps the low byte, where the number format chosen as row 3 is found.
    EXPECT_EQ(doc.GetSectionOfParagraph(0)->PageNumberFormat & 0xFF, 3);
    EXPECT_EQ(NumberAlignment(hfOddFooter), -2) << "no page numbers inserted";
    // The format change is an undo step of its own, though the outer dialog was left through its
    // cancel button.
    ExpectUndoGives(before);
}

TEST_F(InsertDialogCommandsTest, AFooterWithTextIsRefused) {
    // Creates the header and footer texts first, because the odd footer must exist before the
    // caret can be put into it.
    doc.Perform(otCreateHeaderFooters);
    TDocRange range;
    ASSERT_TRUE(doc.GetFieldRange(Slot(hfOddFooter), range));
    doc.SetCaretPosition({range.Start.Par, 0, 0, 0}, 0);
    TMemory text;
    text.AppendString("Draft");
    int32_t flags = 0;
    doc.Perform(otTypeText, {&text, &flags});
    const std::string before = ModelDump(doc);
    AnswerPageNumbers(1, 1, true);
    ASSERT_TRUE(manager.Execute(15750));
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, PageNumbersRefusedMessage);
    // The refusal covers the whole command: the empty footers must not get numbers while the one
    // with text is spared.
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(InsertDialogCommandsTest, DateAndTimeInsertsTheChosenFormat) {
    SetSystemDefaultLanguage(1033);
    // The test reads the date as ordinary characters at the start of the paragraph, so updating is
    // switched off.
    Options().DateTime.UpdDtTm = false;
    doc.SetCaret(1, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TDateTimeForm>();
        ASSERT_TRUE(form);
        const int row = form->LangCmbBx->findData(QVariant::fromValue<uint>(1033u));
        form->LangCmbBx->setCurrentIndex(row);
        form->FmtLstBx->setCurrentRow(form->FmtLstBx->count() - 3); // "HH:mm:ss"
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(3520));
    // A time as HH:mm:ss has 8 characters with colons at offsets 2 and 5, so the old text begins
    // at offset 8 with the added blank. The size check comes first because the indexing relies on
    // it. \x02 is the paragraph mark.
    const std::string typed = Text(1);
    ASSERT_GE(typed.size(), 8u);
    EXPECT_EQ(typed[2], ':');
    EXPECT_EQ(typed[5], ':');
    EXPECT_EQ(typed.substr(8), " three\x02") << "a space parts the date from the word";
    ExpectUndoGives(before);
}

TEST_F(InsertDialogCommandsTest, FontScalingScalesEverySize) {
    doc.SetSelection(0, 0, 0, 3, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TScaleFontForm>();
        form->PercentageUpDnEdt->setText("150");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(12300));
    TCharFormat at;
    doc.GetCharFormatAt({0, 1, 0, 0}, at);
    // The size goes from 24 to 36, which is 150 percent. Offset 5 lies in "two", outside the
    // selection, and must keep 24.
    EXPECT_EQ(at[cfSize], 36);
    doc.GetCharFormatAt({0, 5, 0, 0}, at);
    EXPECT_EQ(at[cfSize], 24);
    ExpectUndoGives(before);
}

TEST_F(InsertDialogCommandsTest, PictureFormatScalesTheSelectedPictures) {
    TDocPicture* picture = Picture(1440);
    Para(In(Times()).Text("a ").Rec(ccObject, static_cast<int32_t>(picture->Handle())).ParMark());
    doc.PaginateAll();
    // The text before the picture takes offsets 0 and 1, so this selects the picture's single
    // character.
    doc.SetSelection(2, 2, 2, 3, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TObjectFormatForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Picture");
        EXPECT_EQ(form->FileSizeLbl->text(), "Graphic file size: 4 bytes");
        // Only the width is typed. The height has to follow it by way of the aspect ratio.
        form->ZoomWidthEdt->setText("50");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(15000));
    // The aspect ratio is locked unless the picture says otherwise.
    EXPECT_EQ(picture->Params.ScaleX, 50);
    EXPECT_EQ(picture->Params.ScaleY, 50);
    ExpectUndoGives(before);
}

TEST_F(InsertDialogCommandsTest, AHorizontalLineGoesInWithTheDefaultsAndFormatsLater) {
    // With this bit set the command inserts the line without a dialog, so no answer is queued.
    // Clearing the remembered properties makes it fall back on the defaults checked below.
    Options().Internal.InternalFlags |= kOmitHorizontalLineDialogBit;
    Options().Internal.HRProps.clear();
    doc.SetCaret(1, 5);
    const size_t objects = doc.Objects.size();
    const std::string before = ModelDump(doc);
    ASSERT_TRUE(manager.Execute(3590));
    ASSERT_EQ(doc.Objects.size(), objects + 1);
    const TDocObjFormatParams& line = doc.Objects.back()->Params;
    EXPECT_EQ(line.GetProperty(spFHorizRule), 1);
    EXPECT_EQ(line.GetProperty(spAlignHR), 1);
    EXPECT_EQ(line.GetProperty(spFillColor), 8421504);

    // Among the selected text, the line takes a new height through its format dialog.
    doc.SelectAll();
    WhileModal({[] {
        auto* form = ModalWindow<THRForm>();
        ASSERT_TRUE(form);
        form->HEdt->setText("3");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(15110));
    // The 3 typed in the dialog is stored as 60, twenty units for each one entered.
    EXPECT_EQ(doc.Objects.back()->Params.GetProperty(spDxHeightHR), 60);
    // Takes back the new height. The helper then undoes the insertion, which must lead to the
    // document without the line.
    ASSERT_TRUE(manager.Execute(kUndo));
    ExpectUndoGives(before);
}

// Load services that answer, as the main window's do, that a clip is being inserted while
// the paste runs with the dispatcher's clip flag.
class TClipAwareLoads : public TRecordingLoadServices {
public:
    // Passes the clip flag on and notes whether it was ever up while being asked. Once true the
    // note stays true, so it can be checked after the paste, when the flag is down again.
    bool InsertingClip() override {
        SeenInsertingClip = SeenInsertingClip || IsInsertingClip();
        return IsInsertingClip();
    }
    bool SeenInsertingClip = false;
};

// Inside a paragraph the line goes on a paragraph of its own between the two halves: the
// pasted text brings no final paragraph mark, so no empty paragraph follows the line.
TEST_F(InsertDialogCommandsTest, AHorizontalLineIsPastedAsAClip) {
    Options().Internal.InternalFlags |= kOmitHorizontalLineDialogBit;
    TClipAwareLoads loads;
    SetLoadServices(&loads);
    doc.SetCaret(0, 3); // "one| two"
    const int32_t paragraphs = doc.ParagraphCount();
    const bool executed = manager.Execute(3590);
    // Withdraws the local services before any assertion can end the test. That is why the result
    // of Execute is kept in a variable instead of being asserted at once.
    SetLoadServices(nullptr);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(loads.SeenInsertingClip);
    EXPECT_FALSE(IsInsertingClip()) << "the flag is down after the paste";
    // One paragraph becomes three: "one", the line, and the half with "two". A final mark in the
    // pasted text would make it one more.
    ASSERT_EQ(doc.ParagraphCount(), paragraphs + 2);
    EXPECT_EQ(Text(0), "one\x02");
    EXPECT_EQ(doc.GetParagraph(1)->CharCount(), 2) << "the line and its mark";
    EXPECT_NE(Text(2).find("two"), std::string::npos);
}

TEST_F(InsertDialogCommandsTest, LayoutConversionAsksForTheTwoLayouts) {
    // The first callback lists the layouts and the second says that the one at index 0 is active,
    // so the test does not depend on the keyboards of the machine.
    TLayoutManager layouts({[] {
                                return std::vector<std::string>{"us", "ru", "de"};
                            },
                            [] { return 0; }});
    SetConversionLayoutManager(&layouts);
    doc.SetSelection(0, 0, 0, 3, 0);
    const std::string before = ModelDump(doc);
    WhileModal({[] {
        auto* form = ModalWindow<TChooseKeyLayoutForm>();
        ASSERT_TRUE(form);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    ASSERT_TRUE(manager.Execute(3960));
    EXPECT_EQ(ModelDump(doc), before) << "cancelled";
    EXPECT_TRUE(boxes.Asked.empty());

    WhileModal({[] {
        auto* form = ModalWindow<TChooseKeyLayoutForm>();
        // Row 1 is "ru" in the list given to the layout manager, the same index that must be
        // active afterwards.
        form->DestLayoutLstBx->setCurrentRow(1); // Russian
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(3960));
    SetConversionLayoutManager(nullptr);
    EXPECT_EQ(layouts.ActiveIndex(), 1) << "the user goes on in the Russian layout";
    // "one" typed on the Russian keys: щту.
    EXPECT_EQ(Text(0).substr(0, 3), "\xf9\xf2\xf3");
    TCharFormat at;
    doc.GetCharFormatAt({0, 1, 0, 0}, at);
    // The converted characters must also change their language, to 1049, Russian. The undo below
    // has to take back text and language together.
    EXPECT_EQ(at[cfLanguage], 1049);
    ExpectUndoGives(before);
}

// What a double click on the ruler's second tab stop sends.
TEST_F(InsertDialogCommandsTest, TheRulersTabRecordOpensTabsOnThatStop) {
    TTabTable table;
    table.AddTab(PackTabStop(1440, taLeft, 0));
    table.AddTab(PackTabStop(2880, taRight, 0));
    // Starts from a format with nothing defined and sets the tabs alone, so the paragraphs' other
    // properties are left as they are.
    TParFormat format = UndefinedParFormat;
    format[paTabs] = TabManager()->RegisterTable(table);
    const TDocRange all{{0, 0, 0, 0}, {1, 0, 0, 0}};
    doc.Perform(otFormatParagraphs, {nullptr, &all, &format});
    doc.SetCaret(0, 1);
    int row = -1;
    WhileModal({[&row] {
        auto* form = ModalWindow<TEditTabsForm>();
        ASSERT_TRUE(form);
        row = form->TabStopLstBx->currentRow();
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    // The parameter counts from zero, so 1 means the stop at 2880, and the dialog must open with
    // row 1 current.
    EXPECT_TRUE(manager.ExecuteWithParam(cmTabs, TTabParam{1}));
    EXPECT_EQ(row, 1);
}

// The window host that records which window was brought to the front.
class TActivationHost : public TDocWindowHost {
public:
    std::vector<TDoc*> Activated;
    void ActivateWindow(TDoc& doc) override { Activated.push_back(&doc); }
};

// The open documents as the shell lists them, from the dispatcher.
class TDispatcherDocuments : public TWindowlessDialogServices {
public:
    // Registers itself for as long as it lives. It must therefore exist before the command opens
    // its dialog and stay until the last one has closed.
    TDispatcherDocuments() { SetDialogServices(this); }
    ~TDispatcherDocuments() override { SetDialogServices(nullptr); }
    // Lists the documents in the dispatcher's order, so a row in the dialog is also the document's
    // index there.
    std::vector<TOpenDocument> OpenDocuments() override {
        std::vector<TOpenDocument> list;
        for (int32_t i = 0; i < GetDocDispatcher()->DocumentCount(); ++i)
            list.push_back({GetDocDispatcher()->GetDocument(i), "Doc" + std::to_string(i)});
        return list;
    }
};

TEST_F(InsertDialogCommandsTest, OtherWindowBringsTheChosenDocumentToTheFront) {
    SetDocDispatcher(std::make_unique<TDocDispatcher>());
    auto host = std::make_unique<TActivationHost>();
    // The dispatcher takes over the host, so a plain pointer is kept to read the record. It may be
    // used until the dispatcher is dropped at the end of the test.
    TActivationHost* activations = host.get();
    GetDocDispatcher()->SetWindowHost(std::move(host));
    GetDocDispatcher()->AddDocument(std::make_unique<TDoc>(true));
    TDoc* second = GetDocDispatcher()->AddDocument(std::make_unique<TDoc>(true));
    TDispatcherDocuments services;
    WhileModal({[] {
        auto* form = ModalWindow<TDocListForm>();
        ASSERT_TRUE(form);
        ASSERT_EQ(form->WndLstBx->count(), 2);
        form->WndLstBx->setCurrentRow(1);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(manager.Execute(90100));
    EXPECT_EQ(activations->Activated, std::vector<TDoc*>{second});
    WhileModal({[] { ModalWindow<TDocListForm>()->DlgButtons->Buttons[bkCancel]->click(); }});
    EXPECT_TRUE(manager.Execute(90100));
    // Still the one activation from before: Cancel must not bring any window to the front.
    EXPECT_EQ(activations->Activated.size(), 1u);
    SetDocDispatcher(nullptr);
}

} // namespace
} // namespace vel::test
