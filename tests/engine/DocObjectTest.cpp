/*
 * Tests document objects apart from painting: the property list, the horizontal line test, pixel
 * size and scale, and copying. Properties live in a sparse list that leaves out defaults, and
 * writing, comparing and cloning work from that list. Parsing picture properties goes through a
 * reader function installed for the whole process.
 */
#include "engine/model/DocObject.h"

#include "engine/model/Document.h"
#include "engine/model/Formats.h"

#include <gtest/gtest.h>

#include <string>

using namespace vel;

namespace {

class DocObject : public ::testing::Test {
protected:
    void SetUp() override { EngineUnitInit(0x0409); }
    // The reader is process-wide, so one left installed would still be called in later tests.
    void TearDown() override { SetLoadRtfFromMemory(nullptr); }
};

} // namespace

TEST_F(DocObject, PropertyAtItsDefaultIsNotStored) {
    TDocObjFormatParams p;
    p.SetProperty(spFillColor, 0x00FF00);
    EXPECT_EQ(p.GetProperty(spFillColor), 0x00FF00);
    // Setting the default value erases the stored entry, and reading then falls back to the
    // default, so the caller sees no difference.
    p.SetProperty(spFillColor, 0xFFFFFF);
    EXPECT_TRUE(p.Properties.empty());
    EXPECT_EQ(p.GetProperty(spFillColor), 0xFFFFFF);
    EXPECT_EQ(p.GetProperty(spFLockAspectRatio), 1);
    // INT32_MIN is the answer for a property that is neither stored nor has a default.
    EXPECT_EQ(p.GetProperty(spPctHR), INT32_MIN); // no default
    p.SetProperty(spAlignHR, 0);
    EXPECT_TRUE(p.Properties.empty());
}

TEST_F(DocObject, ShapePropsRtfInIdOrderWithOnlyKnownNames) {
    TDocObjFormatParams p;
    p.SetProperty(spFHorizRule, 1);
    p.SetProperty(7777, 5); // kept from a file, never written
    p.SetProperty(spPctHR, 1000);
    p.SetProperty(spFillColor, 0x123456);
    p.SetProperty(spPctHR, 900); // replaces, does not add
    // The order follows the property ids and not the order of the calls above. Values are decimal:
    // 0x123456 is 1193046.
    EXPECT_EQ(p.GetShapePropsRtf(), "{\\sp{\\sn fillColor}{\\sv 1193046}}"
                                    "{\\sp{\\sn pctHR}{\\sv 900}}"
                                    "{\\sp{\\sn fHorizRule}{\\sv 1}}");

    TDocObjFormatParams copy;
    copy.Assign(p);
    EXPECT_TRUE(copy.SameAs(p));
    // An id without a known name is left out of the RTF but is still copied and compared.
    EXPECT_EQ(copy.GetProperty(7777), 5);
    EXPECT_EQ(copy.GetShapePropsRtf(), p.GetShapePropsRtf());
    copy.SetProperty(7777, 6);
    EXPECT_FALSE(copy.SameAs(p));
    copy.Assign(p);
    copy.FitScale = 50;
    EXPECT_FALSE(copy.SameAs(p));
}

TEST_F(DocObject, ParsePicPropsTakesTheLoadedPicturesParameters) {
    TDocObjFormatParams p;
    p.GoalWidth = 1440;
    p.ParsePicProps("{\\sp{\\sn fillColor}{\\sv 255}}"); // no reader installed: unchanged
    EXPECT_EQ(p.GoalWidth, 1440);
    EXPECT_TRUE(p.Properties.empty());

    // Static because the reader below has no captures and could not reach a local string.
    static std::string seen;
    SetLoadRtfFromMemory([](TDoc&, std::string_view rtf) {
        seen = rtf;
        return true; // read, but no picture came of it
    });
    p.ParsePicProps("{\\sp{\\sn fillColor}{\\sv 255}}");
    // The fragment is wrapped into a complete small RTF document with a picture before the reader
    // sees it.
    EXPECT_EQ(seen, "{\\rtf1\\ansi{\\pict{\\*\\picprop{\\sp{\\sn fillColor}{\\sv 255}}}}}");
    EXPECT_EQ(p.GoalWidth, 1440);

    SetLoadRtfFromMemory([](TDoc& doc, std::string_view) {
        auto picture = std::make_unique<TDocPicture>(&doc);
        picture->SetProperty(spFillColor, 255);
        doc.AddObject(std::move(picture));
        return true;
    });
    // The loaded picture's parameters replace the old ones as a whole. They are not merged: the
    // goal width of 1440 falls to 0 and the scale is the new picture's 100.
    p.ParsePicProps("{\\sp{\\sn fillColor}{\\sv 255}}");
    EXPECT_EQ(p.GetProperty(spFillColor), 255);
    EXPECT_EQ(p.GoalWidth, 0);
    EXPECT_EQ(p.ScaleX, 100);
}

TEST_F(DocObject, HorizontalLineByItsProperties) {
    struct Case {
        int32_t id, value;
        bool rule;
    } cases[] = {
        {spPctHR, 1000, true},   {spDxHeightHR, 30, true}, {spDxWidthHR, 0, true},
        {spFHorizRule, 1, true}, {spFHorizRule, 0, false}, {spFHorizRule, -1, false},
        {spFillColor, 0, false}, {spAlignHR, 1, false},
    };
    for (const Case& c : cases) {
        TDocPicture object;
        object.SetProperty(c.id, c.value);
        EXPECT_EQ(object.IsHorizontalLine(), c.rule) << c.id << " = " << c.value;
    }
}

TEST_F(DocObject, PixelSizeIsCappedAndScaleFollowsFitToPage) {
    TDocPicture object;
    object.Params.GoalWidth = 1440 * 100; // 9600 pixels
    object.Params.GoalHeight = 1440;
    int32_t w = 0, h = 0;
    object.GetPixelSize(w, h);
    // 144000 twips / 15 = 9600 pixels, cut to the limit. The height of 1440 / 15 = 96 is not
    // reduced with it.
    EXPECT_EQ(w, kMaxObjectPixels);
    EXPECT_EQ(h, 96);

    object.Params.ScaleX = 50;
    object.Params.ScaleY = 70;
    object.Params.FitScale = 30;
    int32_t sx = 0, sy = 0;
    object.GetScale(sx, sy);
    EXPECT_EQ(sx, 50);
    EXPECT_EQ(sy, 70);
    // Once fitted to the page, both directions take FitScale, and the separate scales of 50 and 70
    // are ignored.
    object.Params.FitToPage = 1;
    object.GetScale(sx, sy);
    EXPECT_EQ(sx, 30);
    EXPECT_EQ(sy, 30);
}

TEST_F(DocObject, CloneKeepsClassParametersAndData) {
    TDoc doc;
    TDocOLEObject ole(&doc);
    ole.Data = {0xD0, 0xCF, 0x11, 0xE0};
    ole.SetProperty(spShapeType, 75);
    ole.Params.GoalWidth = 720;
    ASSERT_TRUE(ole.Image.StoreToTempFile(std::vector<uint8_t>{1, 2, 3}));

    std::unique_ptr<TDocObject> copy = ole.Clone(&doc);
    // Clone returns the base type, so the cast is the proof that the copy is still an OLE object.
    auto* copied = dynamic_cast<TDocOLEObject*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Data, ole.Data);
    EXPECT_TRUE(copied->Params.SameAs(ole.Params));
    // Images compare equal although they lie in different files, as the next check shows.
    EXPECT_TRUE(copied->Image == ole.Image);
    EXPECT_NE(copied->Image.FileName(), ole.Image.FileName()); // a file of its own
    EXPECT_NE(copy->Handle(), ole.Handle());

    TDocPicture picture;
    // The temporary copy lives until the end of this statement, long enough for the cast pointer
    // to be checked.
    EXPECT_NE(dynamic_cast<TDocPicture*>(picture.Clone(nullptr).get()), nullptr);
}

TEST_F(DocObject, DocumentCopiesObjectsWithTheirPictures) {
    TDoc doc;
    TDocPicture source;
    source.SetProperty(spFillColor, 0xFF);
    ASSERT_TRUE(source.Image.StoreToTempFile(std::vector<uint8_t>{9, 8, 7}));
    // The document owns the copy, and the pointer returned is just for looking at it. The source
    // belongs to no document.
    TDocObject* copy = doc.CloneObject(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnerDocument(), &doc);
    EXPECT_EQ(copy->GetProperty(spFillColor), 0xFF);
    EXPECT_EQ(copy->Image.ReadData(), (std::vector<uint8_t>{9, 8, 7}));
    // Copying moves file data and does not decode the picture.
    EXPECT_TRUE(copy->Image.IsUnloaded());

    // The document's copy keeps the object's class and an embedded object's data.
    TDocOLEObject ole;
    ole.Data = {1, 2, 3};
    auto* oleCopy = dynamic_cast<TDocOLEObject*>(doc.CloneObject(ole));
    ASSERT_NE(oleCopy, nullptr);
    EXPECT_EQ(oleCopy->Data, ole.Data);
    EXPECT_NE(dynamic_cast<TDocPicture*>(copy), nullptr);
}
