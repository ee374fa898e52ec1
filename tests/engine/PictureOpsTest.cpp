// New format records and fewer colours for the selected pictures, each one undo step.

#include "engine/ops/ParagraphOps.h"
#include "tests/engine/EditFixture.h"
#include "ui/Png.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Builds small striped pictures in a document, runs the two picture operations on them and
// compares the results. A fixture helper inserts and selects the picture, and a second one
// performs an operation and proves that it can be undone and redone. Both tests also ask for a
// change that alters nothing and expect that answer instead of a new step.
class PictureOpsTest : public EditTest {
protected:
    // A PNG picture of stripes in the given colours, in the text between "a" and "b".
    TDocPicture* StripedPicture(std::initializer_list<TRGB> colors) {
        TPNGImage png;
        const auto n = static_cast<int32_t>(colors.size());
        // Each colour gets a stripe 4 pixels wide, so two colours make an 8 x 4 image with the
        // second stripe in columns 4 to 7.
        png.SetSize(4 * n, 4);
        int32_t x0 = 0;
        for (TRGB color : colors) {
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = x0; x < x0 + 4; ++x)
                    png.SetPixel(x, y, color);
            x0 += 4;
        }
        std::string bytes;
        png.SaveToStream(bytes);
        auto picture = std::make_unique<TDocPicture>(&doc);
        picture->Params.GoalWidth = 1440;
        picture->Params.GoalHeight = 720;
        picture->Image.Kind = ikPng;
        EXPECT_TRUE(picture->Image.StoreToTempFile(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        // Taken before the move below empties the unique_ptr; the document owns the picture from
        // then on.
        TDocPicture* raw = picture.get();
        doc.AddObject(std::move(picture));
        Para(In(Times())
                 .Text("a")
                 .Rec(ccObject, static_cast<int32_t>(raw->Handle()))
                 .Text("b")
                 .ParMark());
        // "a" is at offset 0, so 1 to 2 covers just the object's record.
        Select(0, 1, 0, 2);
        return raw;
    }
    // Performs the operation and checks that undo and redo give the models back.
    TPerformResult PerformWithUndo(uint8_t type, const TOpParams& params) {
        const std::string before = ModelDump(doc);
        const TPerformResult result = doc.Perform(type, params);
        // Without a change there is no new step, and the Undo below would hit an earlier one.
        if (result != TPerformResult::Done) return result;
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        // The operation stays applied on return, so callers check its result and need one more
        // Undo to go back.
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
        return result;
    }
};

TEST_F(PictureOpsTest, FormatObjectsRecordsOnlyChangedFormats) {
    TDocPicture* picture = StripedPicture({MakeRGB(255, 0, 0)});
    std::vector<TDocObjFormatParams> formats(1);
    formats[0].Assign(picture->Params);
    EXPECT_EQ(doc.Perform(23, {&formats}), TPerformResult::Nothing) << "the same format";
    formats[0].GoalWidth = 2880;
    EXPECT_EQ(PerformWithUndo(23, {&formats}), TPerformResult::Done);
    EXPECT_EQ(picture->Params.GoalWidth, 2880);
    doc.Undo(true);
    EXPECT_EQ(picture->Params.GoalWidth, 1440);
}

TEST_F(PictureOpsTest, ReduceImageColorsKeepsPicturesThatHaveFewEnough) {
    TDocPicture* picture =
        StripedPicture({MakeRGB(255, 0, 0), MakeRGB(0, 255, 0), MakeRGB(0, 0, 255),
                        MakeRGB(255, 255, 0), MakeRGB(0, 0, 0)});
    // The parameter is a code, not a count: 1 asks for four colours, 0 for two.
    uint8_t fourColors = 1;
    EXPECT_EQ(PerformWithUndo(57, {&fourColors}), TPerformResult::Done);
    EXPECT_EQ(picture->Image.Kind, ikPng);
    EXPECT_EQ(picture->Image.ColorCount, 4);
    // Zero drops the stored count, so that CountColors looks at the pixels.
    picture->Image.ColorCount = 0;
    EXPECT_LE(picture->Image.CountColors(), 4) << "counted again from the new picture";
    doc.Undo(true);
    picture->Image.ColorCount = 0;
    EXPECT_EQ(picture->Image.CountColors(), 5);

    // A picture of two colours reduced to two stays as it is.
    doc.ClearUndoHistory();
    // The next picture's paragraph has to be number 0, the one StripedPicture selects.
    while (doc.ParagraphCount() > 0)
        doc.DeleteParagraph(0);
    StripedPicture({MakeRGB(255, 0, 0), MakeRGB(0, 0, 255)});
    uint8_t twoColors = 0;
    EXPECT_EQ(doc.Perform(57, {&twoColors}), TPerformResult::Nothing);
}

} // namespace
} // namespace vel::test
