#include "dialogs/find/FindMatcher.h"

#include "FindFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

class HighlightTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        DefaultMessageBox().Asked.clear();
        savedFlags_ = Options().Edit.EditFlags;
    }
    void TearDown() override {
        Options().Edit.EditFlags = savedFlags_;
        FindTest::TearDown();
    }
    std::string LastMessage() {
        auto& asked = DefaultMessageBox().Asked;
        return asked.empty() ? "" : asked.back().Text;
    }
    uint32_t savedFlags_ = 0;
};

TEST_F(HighlightTest, InstancesOfASelectedWholeWord) {
    Para("word and word");
    Para("a Word, words");
    Select(0, 0, 0, 4);
    doc.StartInstanceHighlighting();
    ASSERT_EQ(doc.InstanceState, 0);
    SearchInstancesStep(doc, false);
    EXPECT_EQ(doc.InstanceState, -2);
    EXPECT_EQ(doc.InstanceCount, 3);
    EXPECT_TRUE(doc.HasInstanceHighlights());
    doc.SelectHighlightedInstances();
    EXPECT_EQ(doc.Selection->GetCount(), 3);
}

TEST_F(HighlightTest, NoInstanceSearchForPartsOfWordsOrNonWords) {
    Para("word -- word");
    Para("next");
    struct TSel {
        int32_t a, b, c, d;
    };
    for (TSel s : {TSel{0, 0, 0, 2}, TSel{0, 5, 0, 7}, TSel{0, 0, 1, 2}}) {
        Select(s.a, s.b, s.c, s.d);
        doc.StartInstanceHighlighting();
        EXPECT_EQ(doc.InstanceState, -1) << s.a << ":" << s.b << "-" << s.c << ":" << s.d;
    }
    Options().Edit.EditFlags |= 0x10000;
    Select(0, 0, 0, 4);
    doc.StartInstanceHighlighting();
    EXPECT_EQ(doc.InstanceState, -1) << "the option is off";
}

TEST_F(HighlightTest, FindSimilarFormatting) {
    Para(In(Times())
             .Text("plain ")
             .Attr(cfBold, 1)
             .Text("bold")
             .Attr(cfBold, 0)
             .Text(" plain")
             .Attr(cfBold, 1)
             .Text(" more")
             .ParMark());
    Select(0, 6, 0, 10);
    doc.FindSimilarFormatting(true, false);
    EXPECT_EQ(LastMessage(), "2 similarly formatted fragment(s) found.");
    EXPECT_EQ(doc.Selection->GetCount(), 2);
    doc.FindSimilarFormatting(true, false);
    EXPECT_EQ(LastMessage(),
              "The document contains no fragments formatted similarly to the current selection.");
}

TEST_F(HighlightTest, ParagraphOnlyComparesTheCaretsWholeParagraph) {
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para("left");
    Para("centre", centred);
    Para("again", centred);
    doc.SetCaret(1, 2);
    doc.UpdateSelectionFormat();
    doc.FindSimilarFormatting(false, true);
    EXPECT_EQ(LastMessage(), "1 similarly formatted fragment(s) found.");
    TDocRange r;
    doc.Selection->GetBounds(r);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.End.Par, 2);
}

} // namespace
} // namespace vel::test
