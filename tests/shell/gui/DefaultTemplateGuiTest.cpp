// The "Default..." buttons of the Font, Paragraph, Page Settings and Default Language
// dialogs, as a person uses them in the running program: Yes to the question writes the
// change into the template of new documents; No leaves the template as it was.

#include "core/ProgramData.h"
#include "core/Units.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/PageFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <filesystem>

namespace vel::test {
namespace {

constexpr int32_t kFontCommand = 12000, kParagraphCommand = 9000, kPageCommand = 260,
                  kDefaultLanguageCommand = 12445;
constexpr int32_t kFrench = 0x040C;

// All four dialogs go through one helper, so each form type needs the members DefaultBtn and
// DlgButtons.
class DefaultTemplateGuiTest : public TOpenDocumentProgramTest {
protected:
    // Runs the command; in its dialog `edit` makes the change, then Default... is clicked
    // and the dialog is left with Cancel.
    template <class TForm>
    void ClickDefault(int32_t command, std::function<void(TForm&)> edit, uint16_t answer) {
        // The answer is queued before the command runs, because the question comes up inside the
        // click on Default....
        Box.Answers = {answer};
        // The handler is armed before Execute, since the dialog opens during that call; edit is
        // captured by value so the handler holds its own copy.
        AnswerNextModal<TForm>([edit](TForm& form) {
            edit(form);
            form.DefaultBtn->click();
            // Leaving with Cancel means that a changed template can only come from Default..., not
            // from OK.
            form.DlgButtons->Buttons[bkCancel]->click();
        });
        GetCommandManager().Execute(command);
    }
    void ClickAllFour(uint16_t answer) {
        ClickDefault<TFontFormatForm>(
            kFontCommand, [](TFontFormatForm& f) { f.BChkBx->click(); }, answer);
        ClickDefault<TParFormatForm>(
            kParagraphCommand, [](TParFormatForm& f) { f.LIUpDnEdt->setText("36"); }, answer);
        ClickDefault<TPageFormatForm>(
            kPageCommand, [](TPageFormatForm& f) { f.LeftEdt->setText("90"); }, answer);
        ClickDefault<TDefLangForm>(
            kDefaultLanguageCommand,
            [](TDefLangForm& f) {
                // The language is found by its item data, so the order and wording of the list do
                // not matter.
                f.DefLangChkBx->setChecked(true);
                f.LangCmbBx->setCurrentIndex(f.LangCmbBx->findData(kFrench));
            },
            answer);
    }
};

TEST_F(DefaultTemplateGuiTest, YesWritesEachDialogsSettingsIntoTheTemplate) {
    PrepareProgram("letter.txt", "Dear reader\r\n");
    // The unit outlives the program run, so it is kept here and put back at the end. A failed
    // ASSERT inside the lambda leaves only the lambda, and the restore still happens.
    const int32_t unit = MeasurementUnit();
    RunWith([&](TMainForm&, TDoc&) {
        // The dialogs are given bare numbers, 36 and 90, which must be read as points for the twip
        // values checked below.
        SetMeasurementUnit(muPoint);
        const std::string normal = GetTemplatesFolder() + "Normal.rtf";
        std::filesystem::create_directories(GetTemplatesFolder());
        const std::string plain = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
                                  "Body text\\par}";
        WriteFileAtomic(normal, plain);

        // No comes first, while the file still holds exactly the text written above.
        ClickAllFour(mrNo);
        EXPECT_EQ(ReadWholeFile(normal), plain) << "No changes nothing";

        // Forgets the questions of the No round, so the count of four covers the Yes round alone.
        Box.Asked.clear();
        ClickAllFour(mrYes);
        ASSERT_EQ(Box.Asked.size(), 4u);
        for (const auto& asked : Box.Asked) {
            EXPECT_NE(asked.Text.find("This change will affect all new documents created from "
                                      "the \"Normal.rtf\" template."),
                      std::string::npos)
                << asked.Text;
            EXPECT_EQ(asked.Text.find("not available"), std::string::npos) << asked.Text;
        }
        // Reading the file into a fresh document checks what reached the disk. All four settings
        // must be there together, so a later dialog may not undo an earlier one's change.
        TDoc written;
        ASSERT_TRUE(LoadDocumentFile(written, normal, DETECT_FORMAT));
        TCharFormat format;
        written.GetCharFormatAt({0, 1, 0, 0}, format);
        EXPECT_EQ(format[cfBold], 1);
        // 36 points at 20 twips each make 720.
        EXPECT_EQ(written.GetParagraph(0)->Format[paLeftIndent], 720);
        // 90 points times 20 make 1800 twips.
        EXPECT_EQ(written.Sections[0]->PageSetup[psLeft], 1800);
        EXPECT_EQ(written.Settings.DefaultLanguage, kFrench);
    });
    SetMeasurementUnit(unit);
}

} // namespace
} // namespace vel::test
