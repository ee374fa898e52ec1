// "Save As eBook" as a person uses it: the texts it opens with from the document's
// properties, the date check keeping it open, "(None)" as the cover, Cancel putting the
// options back, margins typed with a decimal comma, and the metadata the document keeps.

#include "dialogs/gui/EbookForm.h"

#include "DialogGuiTools.h"
#include "core/Languages.h"
#include "core/Zip.h"
#include "engine/model/Field.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/gui/ControlsW.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// The real form; the target dialog and the reader are scripted.
class TScriptedEbookUi : public TQtEbookUi {
public:
    // The path handed out as the user's choice; ChooseTarget always reports a confirmed dialog.
    std::string Target;
    // Emptied by a test to act as a system without an EPUB reader.
    std::string Reader = "reader.desktop";
    bool ChooseTarget(std::string& file) override {
        file = Target;
        return true;
    }
    std::string FindReader() override { return Reader; }
    // The scripted answers of the base instead of the real Open Picture dialog.
    bool ChooseCoverFile(std::string& file) override { return TEbookUi::ChooseCoverFile(file); }
    // Records the path instead of starting a reader. The book stays on disk, so a test that
    // previews has to delete it itself.
    bool OpenBook(const std::string& file) override {
        BooksOpened.push_back(file);
        return true;
    }
};

// Gives each test a document whose first paragraph holds only a picture, the natural cover,
// followed by one line of text. The options and the installed UI are global, so SetUp saves and
// replaces them and TearDown puts them back.
class EbookDialog : public test::RtfReaderTest {
protected:
    void SetUp() override {
        saved_ = Options();
        Options().General.UsrName = "Ann Author";
        // With no stored metadata and no last saved document, the form's texts can come only from
        // this document and the user name.
        Options().EbookMeta.clear();
        Options().LoadSave.Ebook_LastSavedDoc.clear();
        Options().LoadSave.EbookFntSave = 1;
        // The process id keeps test processes running side by side from deleting each other's
        // folder.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / ("ebook-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ui_.Target = (folder_ / "Report.epub").string();
        SetEbookUi(&ui_);
        // The name alone matters: the title proposed by the dialog, "Report", is taken from it.
        doc_.FileName = (folder_ / "Report.rtf").string();
        test::DocBuilder b(doc_);
        picture_ = b.Picture(test::SamplePicturePath(), 4320, 4320);
        // The text refers to the picture by its handle, carried in the object record, and not by a
        // pointer.
        b.Add(test::RunBuilder().Rec(ccObject, static_cast<int32_t>(picture_->Handle())).ParMark());
        b.Para("Some text.");
        b.Finish();
    }
    void TearDown() override {
        // The global holds a pointer to the member ui_, so it is cleared before the fixture is
        // destroyed.
        SetEbookUi(nullptr);
        Options() = saved_;
        fs::remove_all(folder_);
    }
    static TEbookForm* Form() { return ModalWindow<TEbookForm>(); }
    static TEbookPgMargForm* Margins() { return ModalWindow<TEbookPgMargForm>(); }

    // Built with true the document keeps no undo; the cover test makes its own with false where
    // undo matters.
    TDoc doc_{true};
    TDocObject* picture_ = nullptr;
    TScriptedEbookUi ui_;
    TBoxScope boxes_;
    fs::path folder_;

private:
    TOptions saved_;
};

TEST_F(EbookDialog, OpensWithTheDocumentsTextsAndSaveWritesTheBook) {
    WhileModal({[&] {
        ASSERT_TRUE(Form());
        EXPECT_EQ(Form()->TitleEdt->text(), "Report");
        EXPECT_EQ(Form()->Edits[1]->text(), "Ann Author");
        // Ten characters are a full date in the form YYYY-MM-DD.
        EXPECT_EQ(Form()->DateEdt->text().size(), 10);
        EXPECT_EQ(Form()->DlgButtons->Buttons[bkOK]->text(), "Save");
        EXPECT_EQ(Form()->CoverCmbBx->count(), 3); // "(None)", the picture, "Load from file"
        EXPECT_EQ(Form()->CoverCmbBx->currentIndex(), 1);
        // The button belongs to font choice 2, as the Cancel test shows; SetUp starts with 1.
        EXPECT_FALSE(Form()->EmbedExBtn->isVisible());
        Form()->Edits[4]->SetWideText(u"Press");
        Form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(SaveAsEbook(doc_));
    ASSERT_TRUE(fs::exists(ui_.Target));
    ASSERT_EQ(Options().EbookMeta.size(), 1u);
    // The texts are stored encoded, so they are decoded before being compared by field position: 0
    // is the title, 4 the publisher.
    TEbookFields fields;
    EXPECT_TRUE(DecodeEbookMeta(Options().EbookMeta[0].Data, fields));
    EXPECT_EQ(WideToUtf8(fields[0]), "Report");
    EXPECT_EQ(WideToUtf8(fields[4]), "Press");
    EXPECT_EQ(Options().LoadSave.Ebook_LastSavedDoc, doc_.FileName);

    // the next document proposes the publisher, not the title
    TDoc other(true);
    other.FileName = (folder_ / "Other.rtf").string();
    test::DocBuilder(other).Finish();
    // A session built directly, without a form, proposes the same texts the dialog would show. It
    // draws on the metadata stored by the save above.
    TEbookSession next(other, (folder_ / "Other.epub").string());
    EXPECT_EQ(WideToUtf8(next.Fields[4]), "Press");
    EXPECT_EQ(WideToUtf8(next.Fields[0]), "Other");
}

TEST_F(EbookDialog, AnImpossibleDateKeepsItOpen) {
    WhileModal({[&] {
                    // The pattern is right but February has no 31st day, so the check has to
                    // consult the calendar and not just the form of the text.
                    Form()->DateEdt->SetWideText(u"2012-02-31");
                    Form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(Form()) << "the dialog stays open";
                    EXPECT_EQ(boxes_.LastText(),
                              "Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
                    // A year alone is accepted, which lets the check move on to the empty title.
                    Form()->DateEdt->SetWideText(u"2012");
                    Form()->TitleEdt->SetWideText(u"");
                    Form()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(boxes_.LastText(), "Please specify book title.");
                    Form()->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(SaveAsEbook(doc_));
    EXPECT_FALSE(fs::exists(ui_.Target));
}

TEST_F(EbookDialog, NoneAsCoverIsRememberedByTheDocument) {
    WhileModal({[&] {
        Form()->CoverCmbBx->setCurrentIndex(0);
        Form()->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(SaveAsEbook(doc_));
    // Read in binary and as a whole, since the zip reader takes the archive as one string.
    const std::string book = [&] {
        std::ifstream in(ui_.Target, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    TUnpackedZip zip(book, "");
    // IndexOf answers with a negative number when the archive has no such entry.
    EXPECT_LT(zip.IndexOf("Ops/images/cover.jpg"), 0);
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("Ops/content.opf")).find("name=\"cover\""),
              std::string::npos);
    // an empty bookmark says so, and the next dialog proposes no cover
    TEbookSession again(doc_, ui_.Target);
    EXPECT_EQ(again.Chosen, -1);
    // The picture is still offered as a candidate; only the choice is none.
    EXPECT_EQ(again.Covers.size(), 1u);
}

TEST_F(EbookDialog, ACoverLoadedFromAFileBecomesTheFirstParagraphAndANonPictureIsRefused) {
    const std::string notPicture = (folder_ / "notes.png").string();
    std::ofstream(notPicture) << "just some text";
    // One answer is used up each time "Load from file" is selected: a file that is no picture, an
    // empty path for a cancelled dialog, then a real picture.
    ui_.CoverFileAnswers = {notPicture, "", test::SamplePicturePath()};
    const int32_t paragraphs = doc_.ParagraphCount();
    // The load entry is always the last. Its row moves from 2 to 3 once a file has been added, so
    // it is worked out anew at each use.
    auto loadItem = [] { return Form()->CoverCmbBx->count() - 1; };
    WhileModal({[&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(Form()->CoverCmbBx->itemText(loadItem()), "Load\nfrom\nfile...");
                    Form()->CoverCmbBx->setCurrentIndex(loadItem());
                },
                [&] {
                    // Refused with a message; the choice stays on the document's picture.
                    EXPECT_NE(boxes_.LastText().find("is not a picture"), std::string::npos)
                        << boxes_.LastText();
                    EXPECT_NE(boxes_.LastText().find(notPicture), std::string::npos);
                    EXPECT_EQ(Form()->CoverCmbBx->count(), 3);
                    EXPECT_EQ(Form()->CoverCmbBx->currentIndex(), 1);
                    Form()->CoverCmbBx->setCurrentIndex(loadItem()); // the dialog cancelled
                },
                [&] {
                    EXPECT_EQ(Form()->CoverCmbBx->currentIndex(), 1);
                    Form()->CoverCmbBx->setCurrentIndex(loadItem());
                },
                [&] {
                    // The file's entry stands before "Load from file" and is chosen.
                    EXPECT_EQ(Form()->CoverCmbBx->count(), 4);
                    EXPECT_EQ(Form()->CoverCmbBx->currentIndex(), 2);
                    // The preview's book has it as its cover; the document does not yet.
                    Form()->PreviewBtn->click();
                    ASSERT_EQ(ui_.BooksOpened.size(), 1u);
                    EXPECT_EQ(doc_.ParagraphCount(), paragraphs);
                    Form()->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(SaveAsEbook(doc_));
    EXPECT_TRUE(ui_.CoverFileAnswers.empty());
    // A centred first paragraph with the picture alone, fit to the page, before what was.
    ASSERT_EQ(doc_.ParagraphCount(), paragraphs + 1);
    const TPar& first = *doc_.GetParagraph(0);
    // Two characters: the picture's and the paragraph mark.
    EXPECT_EQ(first.CharCount(), 2);
    EXPECT_EQ(first.Format[paAlignment], 1);
    EXPECT_EQ(first.Companion.Bytes()[0], scObject);
    const std::string book = [&] {
        std::ifstream in(ui_.Target, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    TUnpackedZip zip(book, "");
    EXPECT_GE(zip.IndexOf("Ops/images/cover.jpg"), 0);
    const std::string preview = [&] {
        std::ifstream in(ui_.BooksOpened[0], std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    EXPECT_GE(TUnpackedZip(preview, "").IndexOf("Ops/images/cover.jpg"), 0);
    // Deleted by hand because TearDown clears only folder_.
    fs::remove(ui_.BooksOpened[0]);

    // In a document that keeps its undo, taking the file is one step that Undo takes back.
    TDoc open(false);
    test::DocBuilder builder(open);
    builder.Para("Text only.");
    builder.Finish();
    const int32_t before = open.ParagraphCount();
    TEbookSession session(open, ui_.Target);
    std::string message;
    ASSERT_TRUE(session.AddCoverFile(test::SamplePicturePath(), message)) << message;
    // Zero means no objection; the missing file below gives 3.
    EXPECT_EQ(session.Validate(), 0);
    // AddCoverFile only puts the file among the candidates. The document changes here, which is
    // why the dialog could preview the book before with the paragraph count unchanged.
    ASSERT_TRUE(session.ApplyCoverChoice());
    EXPECT_EQ(open.ParagraphCount(), before + 1);
    // Index 0 is the first undo step, so the new paragraph, its picture and its format were
    // recorded together.
    EXPECT_EQ(open.UndoIndex, 0);
    open.Undo(false);
    EXPECT_EQ(open.ParagraphCount(), before);
    // A chosen file that is gone by Save keeps the dialog open.
    const std::string gone = (folder_ / "gone.png").string();
    // A copy is used since the file is about to be deleted, and the sample is shared with other
    // tests.
    fs::copy_file(test::SamplePicturePath(), gone);
    ASSERT_TRUE(session.AddCoverFile(gone, message));
    fs::remove(gone);
    // The file was readable when added, so Validate must look for it again at Save.
    EXPECT_EQ(session.Validate(), 3);
}

TEST_F(EbookDialog, CancelPutsTheOptionsBack) {
    // Clear flags open the form with the margin box unticked and its setup button disabled.
    Options().LoadSave.LoadSaveFlags = 0;
    WhileModal({[&] {
        EXPECT_FALSE(Form()->MargSetupBtn->isEnabled());
        Form()->MargChkBx->setChecked(true);
        EXPECT_TRUE(Form()->MargSetupBtn->isEnabled());
        Form()->FntCmbBx->setCurrentIndex(2);
        EXPECT_FALSE(Form()->EmbedExBtn->isHidden());
        Form()->EncloseNoteRefChkBx->setChecked(true);
        // The form writes to the global options as its controls change, so Cancel has to restore
        // them: the font choice goes from 1 to 2 and back to 1.
        EXPECT_EQ(Options().LoadSave.EbookFntSave, 2) << "the options are live";
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(SaveAsEbook(doc_));
    EXPECT_EQ(Options().LoadSave.EbookFntSave, 1);
    EXPECT_EQ(Options().LoadSave.LoadSaveFlags, 0);
}

TEST_F(EbookDialog, MarginsTakeADecimalCommaAndRefuseOtherText) {
    // All four start as valid numbers, so the refusal can come only from the text typed for the
    // top margin.
    for (std::string* margin : {&Options().LoadSave.EbookMargL, &Options().LoadSave.EbookMargR,
                                &Options().LoadSave.EbookMargT, &Options().LoadSave.EbookMargB})
        *margin = "0.5";
    WhileModal({[&] {
                    ASSERT_TRUE(Margins());
                    Margins()->LeftEdt->setText("1,25");
                    Margins()->TopEdt->setText("x");
                    Margins()->UnitCmbBx->setCurrentIndex(4);
                    Margins()->DlgButtons->Buttons[bkOK]->click();
                },
                [&] {
                    ASSERT_TRUE(Margins()) << "an invalid number keeps it open";
                    EXPECT_EQ(boxes_.LastText(), "The specified number is invalid.");
                    // Only the refused box is typed again; "1,25" is still in the left one after
                    // the message.
                    Margins()->TopEdt->setText("2");
                    Margins()->DlgButtons->Buttons[bkOK]->click();
                }});
    // Opens the margins form by itself, without the eBook dialog around it.
    EXPECT_TRUE(EditEbookMargins());
    // The typed comma is stored as a point, giving the option one notation however the number was
    // entered.
    EXPECT_EQ(Options().LoadSave.EbookMargL, "1.25");
    EXPECT_EQ(Options().LoadSave.EbookMargT, "2");
    EXPECT_EQ(Options().LoadSave.EbookMargUnit, 4);
}

TEST_F(EbookDialog, PreviewOpensTheBookInTheReaderWithoutChangingTheDocument) {
    WhileModal({[&] {
        // On Save this choice leaves a bookmark in the document, as an earlier test shows. It is
        // picked here so that a preview which wrote to the document would be noticed.
        Form()->CoverCmbBx->setCurrentIndex(0);
        Form()->PreviewBtn->click();
        ASSERT_EQ(ui_.BooksOpened.size(), 1u);
        EXPECT_TRUE(fs::exists(ui_.BooksOpened[0]));
        ui_.Reader.clear();
        Form()->PreviewBtn->click();
        EXPECT_EQ(boxes_.LastText(), "Sorry, but Velmoran cannot detect an EPUB reader in your "
                                     "system, or there are problems with running it.");
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(SaveAsEbook(doc_));
    EXPECT_EQ(doc_.UndoIndex, -1);
    // Fields is an index over the text, so it is rebuilt first; a stale one could be empty
    // although a field had been inserted.
    doc_.RebuildFieldIndex();
    EXPECT_TRUE(doc_.Fields.empty());
    fs::remove(ui_.BooksOpened[0]);
}

} // namespace
} // namespace vel
