// The Import Styles dialog over a temporary templates folder: the sources it offers, the
// source chosen last time, a source that does not open, and what OK hands back.

#include "dialogs/gui/ImportStylesFrm.h"

#include "DialogGuiTools.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/UndoSteps.h"
#include "tests/core/ScratchHome.h"

#include <QLabel>
#include <QListWidget>

#include <filesystem>
#include <fstream>

namespace vel {
namespace {

// Runs the style import against a small set of files written to disk: one source that opens, one
// that is listed but missing, and the active document itself. SetUp writes the files, lists them
// in the test services and makes sure the active document has a style sheet to import into. Some
// tests build the form directly and read its lists, others go through the modal call and check
// what it returns. The source used last is kept in the program-wide options, so it is saved first
// and put back at the end.
class ImportStylesDialog : public ::testing::Test {
protected:
    // The templates folder lies in a home of the test's own: nothing of the user's is touched,
    // and test programs running side by side do not share it.
    test::TScratchHome home_;

    void SetUp() override {
        lastUsed_ = Options().Internal.ImportStyles_LastUsedFile;
        folder = std::filesystem::path(GetTemplatesFolder()) / "StyleImportTest";
        std::filesystem::create_directories(folder);
        // The sheet lists Normal, Signature, Address, which is not alphabetical, so a test can see
        // that the dialog sorts.
        Write("Letter.rtf", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Signature;}"
                            "{\\s2\\i Address;}}\\pard\\plain Text\\par}");
        active.FileName = (folder / "Active.rtf").string();
        Write("Active.rtf", "{\\rtf1\\ansi Text\\par}");
        // Gone.rtf is listed but not written by SetUp, and the active document is listed so that a
        // test can see it left out.
        services.Templates = {Path("Letter.rtf"), Path("Gone.rtf"), active.FileName};
        if (!active.Styles) active.Styles = std::make_unique<TStyleList>(&active);
        // The pointer refers to the sheet owned by the active document, so it holds only as long
        // as that sheet is not replaced.
        destination = active.Styles.get();
    }
    void TearDown() override {
        Options().Internal.ImportStyles_LastUsedFile = lastUsed_;
        std::error_code error;
        // The overload with an error code does not throw when the folder cannot be removed.
        std::filesystem::remove_all(folder, error);
    }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    static std::vector<QString> Rows(QListWidget* list) {
        std::vector<QString> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text());
        return out;
    }
    std::filesystem::path folder;
    TDoc active{true};
    TStyleList* destination = nullptr;
    TTestDialogServices services;
    TBoxScope boxes;

private:
    std::string lastUsed_;
};

TEST_F(ImportStylesDialog, OffersTheOtherSourcesAndSaysWhyOneDoesNotOpen) {
    // Starting on the missing file makes the form meet the failure while it is being built.
    Options().Internal.ImportStyles_LastUsedFile = Path("Gone.rtf");
    TImportStylesInfo info;
    TImportStylesForm form(*destination, info);
    // Gone.rtf was listed but is no longer there.
    const std::vector<QString> sources = {"Template \"StyleImportTest/Gone.rtf\"",
                                          "Template \"StyleImportTest/Letter.rtf\""};
    EXPECT_EQ(Rows(form.SrcStyleLstLstBx), sources) << "the active document is left out";
    EXPECT_EQ(form.SrcStyleLstLstBx->currentRow(), 0) << "the source used last";
    // The form is not shown in this test, so isVisible would be false for every label. isHidden
    // tells whether the label itself was hidden.
    EXPECT_FALSE(form.SourceErrorLbl->isHidden());
    EXPECT_NE(form.SourceErrorLbl->text().indexOf("Gone.rtf"), -1);
    EXPECT_EQ(form.StylesToImportLstBx->count(), 0);
    EXPECT_TRUE(boxes.Boxes.Asked.empty()) << "the reason shows in the dialog, not in a box";

    // Selecting another row loads that source at once, which clears the error and fills the style
    // list.
    form.SrcStyleLstLstBx->setCurrentRow(1);
    EXPECT_TRUE(form.SourceErrorLbl->isHidden());
    const std::vector<QString> styles = {"Address", "Normal", "Signature"};
    EXPECT_EQ(Rows(form.StylesToImportLstBx), styles);
    EXPECT_TRUE(form.Source.Opened) << "loaded for the dialog only";
}

TEST_F(ImportStylesDialog, OkNeedsAStyleThenHandsTheSourceOver) {
    Options().Internal.ImportStyles_LastUsedFile = Path("Letter.rtf");
    TImportStylesInfo info;
    TStyleImportSource source;
    // The first step presses OK with no style selected, which must bring up one message and leave
    // the dialog open for the second.
    WhileModal({[] {
                    auto* form = ModalWindow<TImportStylesForm>();
                    ASSERT_TRUE(form);
                    EXPECT_EQ(form->SrcStyleLstLstBx->currentItem()->text(),
                              "Template \"StyleImportTest/Letter.rtf\"");
                    form->DlgButtons->Buttons[bkOK]->click();
                },
                [] {
                    auto* form = ModalWindow<TImportStylesForm>();
                    ASSERT_TRUE(form) << "no style selected: the dialog stays";
                    for (int i = 0; i < form->StylesToImportLstBx->count(); ++i)
                        if (form->StylesToImportLstBx->item(i)->text() != "Normal")
                            form->StylesToImportLstBx->item(i)->setSelected(true);
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(ChooseStylesToImport(*destination, info, source));
    EXPECT_EQ(boxes.Boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Boxes.Asked[0].Text, "Please select the styles to be imported.");
    ASSERT_TRUE(source.Document);
    ASSERT_TRUE(info.Source);
    // The request only points to the sheet inside the returned source, so that source has to stay
    // alive while the request is used.
    EXPECT_EQ(info.Source, source.Document->Styles.get());
    std::vector<std::string> names;
    // The selection holds indexes into the source's sheet, so the names are looked up there and
    // not in the list box. They come in the order of the sorted rows.
    for (int32_t i : info.Selected)
        names.push_back(info.Source->Get(i)->DisplayName);
    EXPECT_EQ(names, (std::vector<std::string>{"Address", "Signature"}));
    // OK also records the source, which is what the next opening starts on.
    EXPECT_EQ(Options().Internal.ImportStyles_LastUsedFile, Path("Letter.rtf"));
}

TEST_F(ImportStylesDialog, AnOpenDocumentIsUsedAsItIsAndNeverClosed) {
    // A second services object, made after the one of the fixture, answers for this test: it
    // reports one open document, and the files written by SetUp no longer appear among the
    // sources.
    class OpenOne : public TTestDialogServices {
    public:
        std::vector<TOpenDocument> OpenDocuments() override { return {{Open, "Open.rtf"}}; }
        TDoc* Open = nullptr;
    } open;
    TDoc other(true);
    other.FileName = "/somewhere/Open.rtf";
    other.Styles = std::make_unique<TStyleList>(&other);
    auto style = std::make_unique<TStyle>(other.Styles.get());
    style->Name = style->DisplayName = "Shared";
    other.Styles->Add(std::move(style));
    open.Open = &other;
    // The same path is offered as a template and as an open document; it must be listed once, as
    // the document.
    open.Templates = {other.FileName};
    TImportStylesInfo info;
    TImportStylesForm form(*destination, info);
    EXPECT_EQ(Rows(form.SrcStyleLstLstBx), std::vector<QString>{"Document \"Open.rtf\""});
    // The form uses the very object that is open, not a second copy read from disk, and the clear
    // Opened flag marks it as not loaded by the dialog.
    EXPECT_EQ(form.Source.Document, &other);
    EXPECT_FALSE(form.Source.Opened);
    EXPECT_EQ(Rows(form.StylesToImportLstBx), std::vector<QString>{"Shared"});
}

TEST_F(ImportStylesDialog, TheChosenStylesJoinTheRequestAsNewStyles) {
    Options().Internal.ImportStyles_LastUsedFile = Path("Letter.rtf");
    // The document gets one style of its own, so an imported style can be told from one that was
    // there before.
    auto normal = std::make_unique<TStyle>(destination);
    normal->Name = normal->DisplayName = "Normal";
    destination->Add(std::move(normal));
    TFormatStyleListInfo request;
    request.NewStyles = std::make_unique<TStyleList>(&active);
    // The request works on a copy of the sheet. The import adds to the copy, and the original
    // keeps its single style.
    request.NewStyles->Assign(*destination);
    // Tagging ties each copied style to its index in the document: Normal gets 0. A style added
    // later has -1, which marks it as new.
    request.NewStyles->TagStyles();
    WhileModal({[] {
        auto* form = ModalWindow<TImportStylesForm>();
        ASSERT_TRUE(form);
        for (int i = 0; i < form->StylesToImportLstBx->count(); ++i)
            if (form->StylesToImportLstBx->item(i)->text() == "Signature")
                form->StylesToImportLstBx->item(i)->setSelected(true);
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    int32_t current = 0;
    ASSERT_TRUE(ImportStylesIntoRequest(active, request, current, ChooseStylesToImport));
    const int32_t signature = request.NewStyles->IndexOfName("Signature");
    // Normal takes index 0, so the imported style is appended at 1 and becomes the current one.
    ASSERT_EQ(signature, 1);
    EXPECT_EQ(current, signature);
    EXPECT_EQ(request.NewStyles->Get(signature)->Tag, -1);
    EXPECT_EQ(request.NewStyles->Get(0)->Tag, 0);
    EXPECT_TRUE(request.ChangedStyles.empty());
    EXPECT_EQ(destination->Count(), 1) << "the document's own sheet waits for the operation";
}

} // namespace
} // namespace vel
