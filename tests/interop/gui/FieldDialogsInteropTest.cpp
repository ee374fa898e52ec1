// References, a link and a table of contents made through the dialogs, as a user makes them
// from the Insert menu, saved as RTF: LibreOffice converts the file to flat OpenDocument,
// which must show the page, note and style references, the link to the bookmark and the
// table's entries.

#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/IndexDlg.h"
#include "dialogs/gui/IndexEntryDlg.h"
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
#include "shell/gui/IndexDialogCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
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
        RegisterIndexDialogCommands(manager);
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
    // Saves the document as RTF and gives LibreOffice's flat ODT of it ("" when it failed).
    std::string ThroughLibreOffice(const std::filesystem::path& folder, const std::string& name) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        doc.FileName = (folder / (name + ".rtf")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        if (doc.Save(options) != 0) return {};
        int pid = 0;
        if (!StartProgram("soffice",
                          {"-env:UserInstallation=file://" + (folder / "profile").string(),
                           "--headless", "--convert-to", "fodt", "--outdir", folder.string(),
                           doc.FileName},
                          {}, &pid))
            return {};
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
        return ReadWholeFile((folder / (name + ".fodt")).string());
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

// Slow: one LibreOffice conversion.
TEST_F(FieldDialogsInterop, LibreOfficeShowsTheIndexEntriesAndTheIndexMadeThroughTheDialogs) {
    if (!HasProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    Para("Apples grow here.");
    Para("Pears grow there.");
    Para("Ripe Pears fall.");
    Para("");
    // one entry on the selection, through Mark
    doc.SetSelection(0, 0, 0, 6, 0);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        if (!form) return;
        form->XEEdt->setText("Fruit:apple");
        form->MarkBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    // the word at the caret in every paragraph, through Mark All
    doc.ClearSelection(0);
    doc.SetCaret(1, 1);
    WhileModal({[] {
        auto* form = ModalWindow<TXEForm>();
        if (!form) return;
        EXPECT_EQ(form->XEEdt->text(), "Pears");
        form->XEEdt->setText("Fruit:pear");
        form->MarkAllBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(5300));
    ASSERT_FALSE(boxes.Asked.empty());
    EXPECT_EQ(boxes.Asked.back().Text, "New entries added: 2");
    // the index at the end, through Insert Index
    doc.SetCaret(3, 0);
    WhileModal({[] {
        if (auto* form = ModalWindow<TIndexForm>()) form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(5295));

    const std::filesystem::path folder = std::filesystem::path(VELMORAN_TEST_OUTPUT) /
                                         ("index-dialogs-interop-" + std::to_string(getpid()));
    const std::string xml = ThroughLibreOffice(folder, "index");
    ASSERT_FALSE(xml.empty()) << "see " << folder;
    // every entry we marked is an index mark with its text, sub-entry included
    const std::regex mark("<text:alphabetical-index-mark [^>]*text:key1=\"([^\"]*)\"");
    std::vector<std::string> keys;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), mark); it != std::sregex_iterator();
         ++it)
        keys.push_back((*it)[1].str());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Fruit:apple", "Fruit:pear", "Fruit:pear"}));
    // the generated index: the heading entry and its two sub-entries with their page
    const size_t body = xml.find("<office:body>");
    ASSERT_NE(body, std::string::npos);
    const std::string text = std::regex_replace(xml.substr(body), std::regex("<[^>]*>"), " ");
    EXPECT_NE(text.find("Fruit"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("apple[ ,\t]+1")));
    EXPECT_TRUE(std::regex_search(text, std::regex("pear[ ,\t]+1")));
    if (!HasFailure()) std::filesystem::remove_all(folder); // kept to look into
}

} // namespace
} // namespace vel::test
