// Tools > Hyphenation as a person uses it: the options dialog's "Manual..." starts the run,
// the manual hyphenation dialog comes up for the wrapped word, a break is chosen, and the run
// ends with its message.

#include "shell/gui/HyphenationDialogsGui.h"

#include "dialogs/gui/HyphDlgs.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/ops/ManualHyphenation.h"
#include "language/Hyphenation.h"
#include "shell/Command.h"
#include "shell/HyphenationCommands.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/engine/EditFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace vel::test {
namespace {

// Acts on the manual hyphenation dialog once it is up: it opens after the options dialog's
// modal loop has ended.
void WhenManualFormShown(std::function<void(TManualHyphForm*)> act, int tries = 200) {
    QTimer::singleShot(0, [act = std::move(act), tries] {
        if (auto* form = ModalWindow<TManualHyphForm>())
            act(form);
        else if (tries > 0)
            WhenManualFormShown(act, tries - 1);
        else
            ADD_FAILURE() << "the manual hyphenation dialog never came";
    });
}

class HyphenationDialogsGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallHyphenation();
        InstallHyphenationDialogs(manager);
        PushCommandDocument(&doc);
        // A narrow column: "nnnnnn hyphen-" fills the line.
        TParFormat narrow = DefaultParFormat;
        narrow[paRightIndent] = 8640 - 1575;
        Add(In(Times()).Attr(cfLanguage, 0x0409).Text("nnnnnn hyphenation").ParMark(), narrow);
        doc.SetCaret(0, 0);
        doc.RelayoutAll();
    }
    void TearDown() override {
        PopCommandDocument();
        SetHyphenationAsker(nullptr);
        RegisterHyphenationLookup(nullptr);
        EditTest::TearDown();
    }

    TCommandManager manager;
    TBoxScope boxes;
};

TEST_F(HyphenationDialogsGuiTest, ManualFromTheOptionsHyphenatesTheChosenBreak) {
    WhileModal({[] {
        auto* options = ModalWindow<THyphOptForm>();
        ASSERT_TRUE(options);
        EXPECT_FALSE(options->AutoChkBx->isChecked());
        WhenManualFormShown([](TManualHyphForm* form) {
            EXPECT_EQ(form->Box->Word, "hyphenation");
            EXPECT_EQ(form->Box->Chosen, 6) << "the last suggestion that fits";
            form->Box->SetBreak(2);
            form->YesBtn->click();
        });
        options->ManualBtn->click();
    }});
    ASSERT_TRUE(manager.Execute(HyphenationCommand));
    EXPECT_EQ(Story(), "nnnnnn hy^phenation");
    EXPECT_EQ(boxes.LastText(), HyphenationCompleteText);
}

} // namespace
} // namespace vel::test
