// A document window's caption in the real program: the document's path, and how it was
// opened: "(copy)", "(read-only)" or "(restored)", in that order of precedence.

#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "shell/DocDisp.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

class DocumentCaptionsGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("letter.rtf",
                       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}Dear Sir,\\par}\n");
    }
};

TEST_F(DocumentCaptionsGuiTest, TheCaptionIsThePathAndSaysHowTheDocumentWasOpened) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDocDispatcher* dispatcher = GetDocDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        ASSERT_EQ(dispatcher->DocumentCount(), 1);
        TDoc& doc = *dispatcher->GetDocument(0);
        TDocForm* window = form.findChild<TDocForm*>();
        ASSERT_NE(window, nullptr);
        const auto caption = [&] {
            dispatcher->WindowHost().DocumentsChanged();
            return window->windowTitle().toStdString();
        };
        EXPECT_EQ(caption(), doc.FileName);
        const struct {
            int32_t Flag;
            const char* Says;
        } cases[] = {{flSafeCopy, " (restored)"},
                     {flReadOnly, " (read-only)"},
                     {flOpenedFromCopy, " (copy)"}};
        // Each flag is added to the ones before it: the strongest says what the window is.
        for (const auto& c : cases) {
            doc.SetFlag(c.Flag, true);
            EXPECT_EQ(caption(), doc.FileName + c.Says);
        }
        for (const auto& c : cases)
            doc.SetFlag(c.Flag, false);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vel
