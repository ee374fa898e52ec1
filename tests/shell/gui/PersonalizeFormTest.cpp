// Quick Personalization in the whole program on the offscreen platform: the pages with Back,
// Next and Finish, every choice applied at once, Cancel putting back the toolbars, the rulers
// and the options, the close box asking first, and the demo documents gone at the end.

#include "shell/gui/PersonalizeForm.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/OptionsEditor.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/MainWindow.h"
#include "shell/Personalize.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace vel {
namespace {

using namespace vel::test;

constexpr const char* kWizardRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}mine\\par}\n";

class PersonalizeFormTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("mine.rtf", kWizardRtf);
        InstallToolbarManager(); // the toolbars whose settings the wizard changes
    }
    void RunWith(const std::function<void(TMainForm&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            TOptions& o = Options();
            o.View.Toolbars = 0;
            o.NormalView.Ruler = true;
            o.NormalView.VerRuler = false;
            o.LoadSave.AutoSave = 5;
            o.Colors2.clear();
            body(form);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        const std::vector<std::string> args{"-dss", File};
        InitializeUtils(ExecutableFile(), args);
        EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
        EXPECT_TRUE(ran);
    }
    // Walks the pages: a button size chosen, Back and Next, both rulers shown from the
    // greyed box, a colour scheme; ends on the last page.
    static void WalkThePages(TPersonalizeForm& form, std::string& schemeChosen) {
        EXPECT_EQ(form.windowTitle().toStdString(), "Quick Personalization");
        ASSERT_EQ(form.PageList.size(), 9u) << "no typewriter scheme: no Sounds page";
        EXPECT_EQ(form.CurrentPage, ppToolbarStyle);
        EXPECT_FALSE(form.BackBtn->isVisible());
        EXPECT_TRUE(form.InfoBtn->isVisible());
        EXPECT_EQ(Options().View.Toolbars, 1) << "the toolbars show while the wizard runs";
        EXPECT_EQ(Options().LoadSave.AutoSave, 0) << "no safeguard copies meanwhile";
        // The toolbars blink in their frame once a second; the next page ends it.
        const uint32_t now = 1000000000; // far from the real ticks the timer passes
        form.TimerTick(now);
        EXPECT_EQ(PersonalizeHighlight, phToolbars);
        form.TimerTick(now + 500);
        EXPECT_EQ(PersonalizeHighlight, phToolbars) << "not due yet";
        form.TimerTick(now + 1000);
        EXPECT_EQ(PersonalizeHighlight, 0u);
        form.TimerTick(now + 2000);
        form.NextBtn->click();
        EXPECT_EQ(PersonalizeHighlight, 0u);
        EXPECT_EQ(form.CurrentPage, ppToolbarButtons);
        EXPECT_TRUE(form.BackBtn->isVisible());
        EXPECT_FALSE(form.InfoBtn->isVisible());
        form.SmallBtn->click();
        EXPECT_EQ(GetToolbarManager()->GetActiveSettings().ButtonSize, 0);
        form.BackBtn->click();
        EXPECT_EQ(form.CurrentPage, ppToolbarStyle);
        while (form.CurrentPage != ppRulers)
            form.NextBtn->click();
        EXPECT_GE(GetDocDispatcher()->DocumentCount(), 10) << "the Document Bar page fills it";
        EXPECT_EQ(form.RulerBtn->checkState(), Qt::PartiallyChecked);
        form.RulerBtn->click();
        EXPECT_TRUE(Options().NormalView.Ruler);
        EXPECT_TRUE(Options().NormalView.VerRuler);
        EXPECT_EQ(form.RulerBtn->checkState(), Qt::Checked);
        form.NextBtn->click();
        EXPECT_EQ(form.CurrentPage, ppColors);
        form.ColSchemeBox->setCurrentRow(3);
        schemeChosen = BuiltInColorSchemes()[3].SaveToHexText();
        EXPECT_EQ(Options().Colors2, schemeChosen);
        form.NextBtn->click();
        EXPECT_EQ(form.CurrentPage, ppBackups);
        EXPECT_EQ(form.NextBtn->text().toStdString(), "&Finish");
    }
};

TEST_F(PersonalizeFormTest, CancelPutsBackToolbarsRulersAndOptions) {
    RunWith([&](TMainForm&) {
        const TToolbarSettings before = GetToolbarManager()->GetActiveSettings();
        const int32_t documents = GetDocDispatcher()->DocumentCount();
        TDoc* mine = GetActiveDocument();
        std::string scheme;
        WhileModal({[&] {
                        auto* form = ModalWindow<TPersonalizeForm>();
                        ASSERT_NE(form, nullptr);
                        WalkThePages(*form, scheme);
                        // The close box asks first; No keeps the wizard open.
                        Box.Answers = {mrNo};
                        form->close();
                    },
                    [&] {
                        auto* form = ModalWindow<TPersonalizeForm>();
                        ASSERT_NE(form, nullptr) << "No keeps it open";
                        Box.Answers = {mrYes};
                        form->CancelBtn->click();
                    }});
        Box.Asked.clear();
        EXPECT_TRUE(GetCommandManager().Execute(QuickPersonalizationCommand));
        ASSERT_EQ(Box.Asked.size(), 2u);
        EXPECT_EQ(Box.Asked[1].Text, PersonalizeCancelQuestion(false));
        const TOptions& o = Options();
        EXPECT_EQ(o.View.Toolbars, 0);
        EXPECT_TRUE(o.NormalView.Ruler);
        EXPECT_FALSE(o.NormalView.VerRuler);
        EXPECT_EQ(o.Colors2, "");
        EXPECT_EQ(o.LoadSave.AutoSave, 5);
        EXPECT_EQ(GetToolbarManager()->GetActiveSettings().ButtonSize, before.ButtonSize);
        EXPECT_EQ(GetDocDispatcher()->DocumentCount(), documents) << "the demo documents go";
        EXPECT_EQ(GetActiveDocument(), mine);
        EXPECT_EQ(PersonalizeHighlight, 0u);
    });
}

TEST_F(PersonalizeFormTest, FinishKeepsTheChoicesButNotTheTemporaryChanges) {
    RunWith([&](TMainForm&) {
        const int32_t documents = GetDocDispatcher()->DocumentCount();
        std::string scheme;
        WhileModal({[&] {
            auto* form = ModalWindow<TPersonalizeForm>();
            ASSERT_NE(form, nullptr);
            WalkThePages(*form, scheme);
            form->NextBtn->click(); // Finish
        }});
        Box.Asked.clear();
        RunQuickPersonalization(true);
        const TOptions& o = Options();
        EXPECT_EQ(GetToolbarManager()->GetActiveSettings().ButtonSize, 0);
        EXPECT_TRUE(o.NormalView.Ruler);
        EXPECT_TRUE(o.NormalView.VerRuler);
        EXPECT_EQ(o.Colors2, scheme);
        EXPECT_EQ(o.LoadSave.AutoSave, 5);
        EXPECT_EQ(GetDocDispatcher()->DocumentCount(), documents);
        // A first run says at the end where to find the wizard again.
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_EQ(Box.Asked[0].Text, PersonalizeClosingMessage(true));
    });
}

// The first start's question, answered Yes, runs the wizard; cancelled, it warns that the
// defaults will be used and ends with the short word.
TEST_F(PersonalizeFormTest, TheFirstStartsQuestionRunsTheWizard) {
    RunWith([&](TMainForm&) {
        // Asked here once, not again by the start-up that runs meanwhile.
        Options().Internal.RunCount = 1;
        InstallQuickPersonalization();
        WhileModal({[&] {
            auto* form = ModalWindow<TPersonalizeForm>();
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->FirstRun);
            form->CancelBtn->click();
        }});
        Box.Asked.clear();
        Box.Answers = {mrYes, mrYes}; // set up now; cancel
        AskForPersonalization();
        ASSERT_EQ(Box.Asked.size(), 3u);
        EXPECT_EQ(Box.Asked[0].Text.rfind("Thanks for installing", 0), 0u);
        EXPECT_EQ(Box.Asked[1].Text, PersonalizeCancelQuestion(true));
        EXPECT_EQ(Box.Asked[2].Text, PersonalizeClosingMessage(false));
        EXPECT_EQ(Options().View.Toolbars, 0);
    });
}

std::u16string DemoParagraphText(const TDoc& doc) {
    TDocRange range;
    range.Start = {0, 0, 0, 0};
    range.End = {0, INT32_MAX, 0, 0};
    return doc.GetRangeTextW(range, 0);
}

// The Sounds page types the sample text into a document of the wizard's own; leaving the page
// undoes it there, and the user's document is never touched.
TEST_F(PersonalizeFormTest, TheTypingDemoTypesAndUndoesOnlyItsOwnDocument) {
    std::error_code ignored;
    std::filesystem::create_directories(GetDataFolder(4), ignored);
    WriteFileAtomic(GetDataFolder(4) + PersonalizeSoundScheme, std::string());
    RunWith([&](TMainForm&) {
        TDoc* mine = GetActiveDocument();
        ASSERT_NE(mine, nullptr);
        const std::u16string before = DemoParagraphText(*mine);
        WhileModal({[&] {
            auto* form = ModalWindow<TPersonalizeForm>();
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->PageList.size(), 10u);
            while (form->CurrentPage != ppSounds)
                form->NextBtn->click();
            TDoc* demo = form->DemoDocument();
            ASSERT_NE(demo, nullptr);
            EXPECT_NE(demo, mine);
            uint32_t now = 2000000000; // far from the real ticks
            for (int i = 0; i < 5; ++i)
                form->TimerTick(now += 1000);
            EXPECT_EQ(DemoParagraphText(*demo).substr(0, 5), u"Lorem");
            EXPECT_EQ(DemoParagraphText(*mine), before);
            form->BackBtn->click();
            EXPECT_EQ(DemoParagraphText(*demo).find(u"Lorem"), std::u16string::npos)
                << "leaving the page undoes the demo";
            EXPECT_EQ(DemoParagraphText(*mine), before);
            Box.Answers = {mrYes};
            form->CancelBtn->click();
        }});
        EXPECT_TRUE(GetCommandManager().Execute(QuickPersonalizationCommand));
        EXPECT_EQ(DemoParagraphText(*mine), before);
        EXPECT_EQ(mine->Modified, 0);
    });
}

} // namespace
} // namespace vel
