// The style box's preview: the style's name set by the engine in the style itself.

#include "shell/gui/ComboPreview.h"

#include "engine/model/StyleSheet.h"
#include "tests/engine/StyledEditFixture.h"

#include <QColor>

#include <algorithm>

namespace vel::test {
namespace {

class ComboPreviewTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.Styles->Assign(StyleManager()->BuiltIn);
        Para("text");
    }
    static int32_t Count(const QImage& image, QColor color) {
        int32_t n = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == color;
        return n;
    }
    // Pixels of a coloured (not grey) ink. The painter may shift a colour to stay readable on
    // the page colour, so only its being a colour counts.
    static int32_t Coloured(const QImage& image) {
        int32_t n = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::max({c.red(), c.green(), c.blue()}) -
                         std::min({c.red(), c.green(), c.blue()}) >
                     100;
            }
        return n;
    }
};

TEST_F(ComboPreviewTest, TheNameIsSetInTheStylesOwnFormats) {
    const int32_t normal = doc.Styles->IndexOfBuiltIn(0);
    const int32_t heading = doc.Styles->IndexOfBuiltIn(1);
    ASSERT_GE(normal, 0);
    ASSERT_GT(heading, 0);
    // The heading, in 20-point red, is set larger than the body text, and only it in colour.
    doc.Styles->Get(heading)->CharFormat[cfColor] = 0x0000FF;
    doc.Styles->Get(heading)->CharFormat[cfSize] = 40;
    const QImage body = RenderStylePreview(doc, normal, u"Normal", Qt::white);
    const QImage title = RenderStylePreview(doc, heading, u"Normal", Qt::white);
    ASSERT_FALSE(body.isNull());
    ASSERT_FALSE(title.isNull());
    EXPECT_GT(title.height(), body.height());
    EXPECT_GT(title.width(), body.width());
    EXPECT_GT(Coloured(title), 10);
    EXPECT_EQ(Coloured(body), 0);
    // The background is the window's, outside the ink.
    EXPECT_GT(Count(RenderStylePreview(doc, normal, u"Normal", Qt::yellow), Qt::yellow), 0);
    // The document is not touched.
    EXPECT_EQ(doc.ParagraphCount(), 1);
}

TEST_F(ComboPreviewTest, NoStyleOrNoTextShowsNothing) {
    EXPECT_TRUE(RenderStylePreview(doc, doc.Styles->Count() + 3, u"Gone", Qt::white).isNull());
    EXPECT_TRUE(RenderStylePreview(doc, 0, u"", Qt::white).isNull());
}

} // namespace
} // namespace vel::test
