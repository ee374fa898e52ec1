// Manual hyphenation in a real document window: while the hyphenation dialog asks about a
// word, the window shows that word, however far below the top it stands.

#include "shell/gui/HyphenationDialogsGui.h"

#include "dialogs/gui/HyphDlgs.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/ops/ManualHyphenation.h"
#include "language/Hyphenation.h"
#include "shell/Command.h"
#include "tests/core/ScratchHome.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/docwindow/gui/DocWindowFixture.h"
#include "tests/ui/gui/GuiTestTools.h"

#include <QScrollBar>
#include <QTimer>

namespace vel::test {
namespace {

class ManualHyphenationViewTest : public DocWindowTest {
protected:
    void SetUp() override {
        InstallHyphenation();
        InstallHyphenationDialogs(manager_);
    }
    void TearDown() override {
        SetHyphenationAsker(nullptr);
        RegisterHyphenationLookup(nullptr);
        DocWindowTest::TearDown();
    }

    // Many short lines that need no hyphen, then, far below, a narrow paragraph whose long
    // word wraps.
    void OpenDocumentWithTheWordFarBelow() {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 ";
        for (int i = 1; i <= 150; ++i)
            rtf += "Line " + std::to_string(i) + ".\\par ";
        rtf += "\\ri7065 nnnnnn hyphenation\\par }";
        const std::string path = home_.Root + "far.rtf";
        Touch(path, rtf);
        OpenWindow(path, services_);
        ASSERT_EQ(doc_->ScrollPos[1], 0);
    }

    TScratchHome home_;
    test::TWindowlessFormServices services_;
    TCommandManager manager_;
};

TEST_F(ManualHyphenationViewTest, TheWordAskedAboutIsScrolledIntoView) {
    OpenDocumentWithTheWordFarBelow();
    // "nnnnnn hyphenation": the word ends before the paragraph mark.
    const TDocPosition wordEnd{150, doc_->GetParagraph(150)->CharCount() - 1, 0, 0};
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* form = ModalWindow<TManualHyphForm>();
        ASSERT_TRUE(form);
        asked = true;
        EXPECT_EQ(form->Box->Word, "hyphenation");
        EXPECT_EQ(doc_->Caret.Par, 150);
        EXPECT_GT(doc_->ScrollPos[1], 2 * doc_->ClientSize[1]) << "the word is far below";
        ExpectPositionsShown("while the question is open", {wordEnd, doc_->Caret});
        form->CancelBtn->click();
    });
    const TManualHyphenationResult result = doc_->HyphenateManually(doc_->Hyphenation);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(result.Completed);
    QApplication::processEvents();
    ExpectPositionsShown("after Cancel", {wordEnd, doc_->Caret});
}

} // namespace
} // namespace vel::test
