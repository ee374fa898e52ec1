// The table, column and note dialogs against LibreOffice, a real peer: LibreOffice writes RTF
// from a flat ODT with a table (a merged cell in its first row) and a footnote; we read it,
// answer the real dialogs as a person would (the table 80 % wide and centred, a header row,
// a red outside border and shading; two columns with a line between; roman footnote numbers
// restarting each section) and save RTF; LibreOffice's flat ODT of our file shows each change.

#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "tests/engine/LayoutFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

bool HasProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

bool Convert(const fs::path& folder, const std::string& to, const fs::path& file) {
    int pid = 0;
    if (!StartProgram("soffice",
                      {"-env:UserInstallation=file://" + (folder / "profile").string(),
                       "--headless", "--convert-to", to, "--outdir", (folder / "out").string(),
                       file.string()},
                      {}, &pid))
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr const char* kFodt =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>before the table</text:p>
<table:table table:name="T">
<table:table-column table:number-columns-repeated="2"/>
<table:table-row>
<table:table-cell table:number-columns-spanned="2"><text:p>head</text:p></table:table-cell>
<table:covered-table-cell/>
</table:table-row>
<table:table-row>
<table:table-cell><text:p>a</text:p></table:table-cell>
<table:table-cell><text:p>b</text:p></table:table-cell>
</table:table-row>
</table:table>
<text:p>noted<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>the note</text:p></text:note-body></text:note> text</text:p>
</office:text></office:body></office:document>
)";

class LayoutDialogsInterop : public LayoutTest {
protected:
    static void SetUpTestSuite() {
        LayoutTest::SetUpTestSuite();
        InstallRtfReader();
    }
};

TEST_F(LayoutDialogsInterop, LibreOfficeShowsWhatTheDialogsChanged) {
    if (!HasProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path folder =
        fs::path(VELMORAN_TEST_OUTPUT) / ("layout-dialogs-interop-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    std::ofstream(folder / "given.fodt") << kFodt;
    ASSERT_TRUE(Convert(folder, "rtf", folder / "given.fodt"));

    TDoc loaded(true);
    TDocOpeningOptions open;
    open.FileName = (folder / "out" / "given.rtf").string();
    open.Format = dfRTF;
    ASSERT_TRUE(loaded.Load(open));
    loaded.SetFlag(flHidden, false);
    int32_t first = 0;
    while (first < loaded.ParagraphCount() && !loaded.GetParagraph(first)->Format[paInTable])
        ++first;
    ASSERT_LT(first, loaded.ParagraphCount()) << "LibreOffice wrote the table";

    // Table Properties with the caret in the first row.
    loaded.ClearSelection(0);
    loaded.SetCaret(first, 0);
    WhileModal({[] {
                    auto* form = ModalWindow<TTablePropsForm>();
                    ASSERT_TRUE(form);
                    form->Pages->setCurrentIndex(tpTable);
                    form->TableKindCmbBx->setCurrentIndex(0); // percent
                    form->TableWidthEdt->setText("80");
                    form->AlignRadBtns[1]->click();
                    form->Pages->setCurrentIndex(tpRow);
                    form->HeaderChkBx->click();
                    form->Pages->setCurrentIndex(tpBorders);
                },
                [] {
                    auto* form = ModalWindow<TTablePropsForm>();
                    ASSERT_TRUE(form);
                    form->BordersScopeCmbBx->setCurrentIndex(form->BordersScopeCmbBx->findData(1));
                    form->BorderWidthLstBx->setCurrentRow(3); // 1 pt
                    form->BorderColorCmbBx->SetSelectedColor(0x0000FF);
                    form->BorderBtns[2]->click(); // outside borders
                    form->ShadingScopeCmbBx->setCurrentIndex(form->ShadingScopeCmbBx->findData(1));
                    form->ShadingCmbBx->SetSelectedColor(0xC0C0C0);
                    form->ShadingPicked();
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    ASSERT_TRUE(ShowTablePropertiesDialog(loaded));

    // Two columns with a line between, for the whole document.
    loaded.ClearSelection(0);
    loaded.SetCaret(0, 0);
    WhileModal({[] {
        auto* form = ModalWindow<TColumnEditForm>();
        ASSERT_TRUE(form);
        form->Patterns[1]->OnPick();
        form->LineBetweenChkBx->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(ShowColumnsDialog(loaded));

    // Footnotes in lower-case roman numbers, restarting each section.
    TNoteSettings footnotes = loaded.Sections.front()->Footnotes;
    TNoteSettings endnotes = loaded.Sections.front()->Endnotes;
    TInsertNote_Options options;
    int32_t applyTo = 0;
    WhileModal({[] {
        auto* form = ModalWindow<TFootnoteFrm>();
        ASSERT_TRUE(form);
        form->FootnoteRadBtn->click();
        form->FormatCmbBx->setCurrentIndex(2);
        form->NumberingCmbBx->setCurrentIndex(1);
        form->ApplyBtn->click();
    }});
    ASSERT_EQ(ShowNoteDialog(&loaded, footnotes, endnotes, true, false, options, applyTo), ndApply);
    TSectionSettings settings;
    settings.Kind = TSectionSettings::NoteSettingsKind;
    settings.Footnotes = footnotes;
    settings.Endnotes = endnotes;
    loaded.ApplySectionSettingsToScope(applyTo, nullptr, settings);

    loaded.FileName = (folder / "ours.rtf").string();
    TDocSavingOptions save;
    save.Range = loaded.GetMainTextRange();
    ASSERT_EQ(loaded.Save(save), 0);
    ASSERT_TRUE(Convert(folder, "fodt", folder / "ours.rtf"));
    const std::string xml = ReadWholeFile((folder / "out" / "ours.fodt").string());
    ASSERT_FALSE(xml.empty());

    struct Case {
        const char* What;
        const char* Pattern;
    };
    const Case cases[] = {
        {"centred", R"(table:align="center")"},
        {"a red outside border", R"(fo:border[^=]*="[^"]*#ff0000")"},
        {"shading", R"(fo:background-color="#c0c0c0")"},
        {"two columns", R"(fo:column-count="2")"},
        {"a line between", R"(<style:column-sep)"},
        {"roman footnotes", R"(text:note-class="footnote"[^>]*style:num-format="i")"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_search(xml, std::regex(c.Pattern))) << c.What;
    // 80 % of the column the table stands in, which LibreOffice reads as a fixed width: the
    // page's 9638 twips of text less the 720-twip gap, halved, is 4459; 80 % of it 3567.
    std::smatch width;
    ASSERT_TRUE(std::regex_search(
        xml, width, std::regex(R"re(<style:table-properties style:width="([0-9.]+)in")re")));
    EXPECT_NEAR(std::stod(width[1]) * 1440, 3567, 15);
    // LibreOffice's flat ODT of this file shows no header row, so our file itself is read.
    EXPECT_NE(ReadWholeFile(loaded.FileName).find("\\trhdr"), std::string::npos);
    if (!HasFailure()) fs::remove_all(folder); // kept for a look when something differs
}

} // namespace
} // namespace vel::test
