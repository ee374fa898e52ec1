// References, a link and a table of contents made through the dialogs, as a user makes them
// from the Insert menu, saved as RTF: LibreOffice converts the file to flat OpenDocument,
// which must show the page, note and style references, the link to the bookmark and the
// table's entries.

#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/TocDlg.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/gui/FieldDialogCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vel::test {
namespace {

bool HasProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

class FieldDialogsInterop : public EditTest {
protected:
    static void SetUpTestSuite() {
        InstallStyleManager();
        EditTest::SetUpTestSuite();
    }
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        RegisterEditCommands(manager);
        RegisterFieldDialogCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    static void Ok() {
        if (auto* form = dynamic_cast<TStdDlgForm*>(QApplication::activeModalWidget()))
            form->DlgButtons->Buttons[bkOK]->click();
    }
    // A field of the dialog's row at the end of the paragraph; `act` picks its options.
    void InsertField(int32_t paragraph, int32_t row, std::function<void(TFieldForm*)> act) {
        doc.ClearSelection(0);
        doc.SetCaret(paragraph, doc.GetParagraph(paragraph)->CharCount() - 1);
        WhileModal({[row, act] {
            auto* form = ModalWindow<TFieldForm>();
            if (!form) return;
            form->FieldLstBx->setCurrentRow(row);
            if (act) act(form);
            Ok();
        }});
        EXPECT_TRUE(manager.Execute(3630)) << row;
    }
    TCommandManager manager;
    TRecordingMessageBox boxes;
};

TEST_F(FieldDialogsInterop, LibreOfficeShowsTheReferencesTheLinkAndTheTable) {
    if (!HasProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const TStyleList& builtIn = StyleManager()->BuiltIn;
    TStyle* heading = doc.Styles->Add(
        std::make_unique<TStyle>(doc.Styles.get(), *builtIn.Get(builtIn.IndexOfBuiltIn(1))));
    Para("Contents follow.");
    Para("Results");
    doc.GetParagraph(1)->Format[paStyle] = heading->ParFormat[paStyle];
    Para("The results are good.");
    Para("Page: ");
    Para("Note: ");
    Para("Style: ");
    Para("Link: ");

    // a bookmark on the heading, through New bookmark
    doc.SetSelection(1, 0, 1, 7, 0);
    WhileModal({[] {
        if (auto* form = ModalWindow<TStrEditForm>()) form->StrEdt->setText("Results");
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4531));
    // a footnote on the third paragraph
    doc.ClearSelection(0);
    doc.SetCaret(2, 11);
    TInsertNote_Options note;
    note.Kind = 1;
    ASSERT_EQ(doc.Perform(otInsertNote, {&note}), TPerformResult::Done);
    doc.SetCaret(0, 0);

    InsertField(3, 21, {}); // PAGEREF to "Results", the only bookmark
    InsertField(4, 24, [](TFieldForm* f) { f->FootnoteLstBx->setCurrentRow(0); });
    InsertField(5, 22, [](TFieldForm* f) {
        for (int32_t i = 0; i < f->StyleLstBx->count(); ++i)
            if (f->StyleLstBx->item(i)->text() == "Heading 1") f->StyleLstBx->setCurrentRow(i);
    });
    doc.ClearSelection(0);
    doc.SetCaret(6, 6);
    WhileModal({[] {
        if (auto* form = ModalWindow<THyperlinkForm>()) form->URLEdt->setText("#Results");
        Ok();
    }});
    ASSERT_TRUE(manager.Execute(4540));
    doc.ClearSelection(0);
    doc.SetCaret(0, 0);
    WhileModal({[] { Ok(); }});
    ASSERT_TRUE(manager.Execute(4600));

    const std::filesystem::path folder = std::filesystem::path(VELMORAN_TEST_OUTPUT) /
                                         ("field-dialogs-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    doc.FileName = (folder / "fields.rtf").string();
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    ASSERT_EQ(doc.Save(options), 0);
    int pid = 0;
    ASSERT_TRUE(
        StartProgram("soffice",
                     {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                      "--convert-to", "fodt", "--outdir", folder.string(), doc.FileName},
                     {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string xml = ReadWholeFile((folder / "fields.fodt").string());
    ASSERT_FALSE(xml.empty());
    // Each entry is found when any of its forms is: LibreOffice keeps a NOTEREF it does not
    // convert as a field mark with its code.
    const std::vector<std::vector<const char*>> expected = {
        {"text:bookmark-start text:name=\"Results\""},
        {"text:reference-ref=\"Results\"", "text:ref-name=\"Results\""},
        {"NOTEREF &quot;_Ref1&quot;", "text:note-ref"},
        {"text:bookmark text:name=\"_Ref1\"", "text:bookmark-start text:name=\"_Ref1\""},
        {"xlink:href=\"#Results\""},
        {"<text:table-of-content"},
    };
    for (const auto& forms : expected) {
        SCOPED_TRACE(forms.front());
        EXPECT_TRUE(std::any_of(forms.begin(), forms.end(), [&](const char* form) {
            return xml.find(form) != std::string::npos;
        }));
    }
    EXPECT_NE(xml.find("chapter"), std::string::npos) << "STYLEREF shows as a chapter field";
    if (!HasFailure()) std::filesystem::remove_all(folder); // kept to look into
}

} // namespace
} // namespace vel::test
