// "Apply Document Template" on a real document: a template from the templates folder gives
// its page settings and styles, a style of the same name is overwritten, and the dialog's
// preview, switch of candidate and Cancel leave at most one undo step behind.

#include "shell/TemplateApplier.h"

#include "core/ProgramData.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

// Landscape letter, 2-inch left margin; Normal at 16 pt and a new "Quote" style.
const char* const WideRtf =
    R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\stylesheet{\s0\f0\fs32 Normal;}{\s1\sbasedon0\i Quote;}})"
    R"(\paperw15840\paperh12240\margl2880\margr1440\landscape\pard\plain\f0\fs32 x\par})";
// Portrait with a narrow left margin; only a "Note" style.
const char* const NarrowRtf =
    R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\stylesheet{\s0\f0\fs22 Normal;}{\s1\sbasedon0\b Note;}})"
    R"(\paperw12240\paperh15840\margl720\margr720\pard\plain\f0\fs22 y\par})";

class TemplateApplierTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        PushCommandDocument(&doc);
        Para("first");
        Para("second");
        std::filesystem::create_directories(GetTemplatesFolder());
        Touch(GetTemplatesFolder() + "Wide.rtf", WideRtf);
        Touch(GetTemplatesFolder() + "Narrow.rtf", NarrowRtf);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    static TTemplateCandidate Candidate(const std::string& name) {
        return {GetTemplatesFolder() + name, "Template \"" + name + "\"", name};
    }
    int32_t LeftMargin() const { return doc.GetSectionOf(0)->PageSetup[psLeft]; }
    bool HasStyle(const char* name) const { return doc.Styles->IndexOfName(name) >= 0; }
    int32_t NormalSize() const {
        const TStyle* normal = doc.Styles->Get(doc.Styles->IndexOfName("Normal"));
        return normal ? normal->CharFormat[cfSize] : -1;
    }

    TScratchHome home;
    TRecordingMessageBox boxes;
    TDocumentTemplateApplier applier;
};

TEST_F(TemplateApplierTest, PageSettingsAndStylesComeOverAsOneUndoStep) {
    const std::string before = ModelDump(doc);
    const size_t steps = doc.UndoList.size();
    ASSERT_TRUE(applier.Apply(Candidate("Wide.rtf"), false)) << applier.Message;
    EXPECT_EQ(LeftMargin(), 2880);
    EXPECT_EQ(doc.GetSectionOf(0)->PageSetup[psWidth], 15840);
    EXPECT_TRUE(HasStyle("Quote"));
    EXPECT_EQ(NormalSize(), 32); // Normal is overwritten by the template's
    EXPECT_EQ(UndoName(doc.UndoList.back()->NameCode), std::string("apply document template"));

    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_GT(doc.UndoList.size(), steps); // redo is still possible after a plain undo
}

TEST_F(TemplateApplierTest, PreviewingAnotherCandidateReplacesTheFirstAndCancelTakesAllBack) {
    const std::string before = ModelDump(doc);
    TApplyTemplateSession session(applier, {Candidate("Narrow.rtf"), Candidate("Wide.rtf")});
    session.Preview = true;
    ASSERT_TRUE(session.Show());
    session.Selected = 1;
    ASSERT_TRUE(session.Show());
    EXPECT_EQ(LeftMargin(), 2880);
    EXPECT_TRUE(HasStyle("Quote"));
    EXPECT_FALSE(HasStyle("Note")); // the first candidate is gone
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before); // one step took everything back
    doc.Redo();

    session.Cancel();
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(TemplateApplierTest, TakingBackLeavesAnEditMadeAfterTheTemplateAlone) {
    ASSERT_TRUE(applier.Apply(Candidate("Wide.rtf"), false));
    doc.SetCaret(1, 0);
    TypeChar('Z');
    const std::string edited = ModelDump(doc);
    applier.TakeBack();
    EXPECT_EQ(ModelDump(doc), edited);
}

TEST_F(TemplateApplierTest, AnUnreadableTemplateChangesNothingAndSaysWhy) {
    // A folder of a template's name: it exists, yet there is no document to read.
    std::filesystem::create_directories(GetTemplatesFolder() + "Broken.doc");
    const std::string before = ModelDump(doc);
    EXPECT_FALSE(applier.Apply(Candidate("Broken.doc"), false));
    EXPECT_NE(applier.Message.find("Template \"Broken.doc\""), std::string::npos);
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
