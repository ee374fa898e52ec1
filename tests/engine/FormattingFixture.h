#pragma once
// A document for the formatting and style operations: a Normal style that sets nothing (so
// that paragraphs of style 0 take nothing from a style), recorded message boxes, an empty
// format brush, and the checks those tests share.

#include "tests/engine/EditFixture.h"

#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "ui/MessageBox.h"

namespace vel::test {

class FormattingTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&box);
        FormatBrushState() = TFormatBrushState();
        if (doc.Styles->Count() == 0) AddStyle("Normal", UndefinedCharFormat);
    }
    void TearDown() override {
        FormatBrushState() = TFormatBrushState();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }

    // The new style's index.
    int32_t AddStyle(const char* name, const TCharFormat& own, int32_t builtInId = -1,
                     const TParFormat& ownPar = UndefinedParFormat) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->Name = style->DisplayName = name;
        style->BuiltInId = builtInId;
        style->CharFormat = own;
        style->ParFormat = ownPar;
        return doc.Styles->Add(std::move(style))->ParFormat[paStyle];
    }
    static TParFormat Styled(int32_t style) {
        TParFormat f = DefaultParFormat;
        f[paStyle] = style;
        return f;
    }
    // "Plain bold text" with the middle word bold.
    TPar* PartlyBold(const TParFormat& format = DefaultParFormat) {
        return Para(In(Times())
                        .Text("Plain ")
                        .Attr(cfBold, 1)
                        .Text("bold")
                        .Attr(cfBold, 0)
                        .Text(" text")
                        .ParMark(),
                    format);
    }
    // The format of character `offset` of a paragraph.
    TCharFormat At(int32_t paragraph, int32_t offset) {
        TCharFormat f;
        doc.GetParagraphCharFormat(paragraph, offset + 1, f);
        return f;
    }
    // Undo gives back the model dumped before the last operation, redo the one after it.
    void ExpectUndoRedo(const std::string& before) {
        const std::string after = ModelDump(doc);
        EXPECT_NE(after, before);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
    }
    // Performs an operation that must commit and checks its undo and redo.
    void ExpectRoundTrip(uint8_t type, const TOpParams& params) {
        SCOPED_TRACE(testing::Message() << "operation type " << int(type));
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(type, params), TPerformResult::Done);
        ExpectUndoRedo(before);
    }

    TRecordingMessageBox box;
};

} // namespace vel::test
