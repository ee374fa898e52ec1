// The pointer shapes: every number has a cursor, and the ones the program draws carry their
// tool's mark, so that the Format Brush, Highlight and Font color variants differ from the
// plain shape and from each other.

#include "docwindow/gui/Cursors.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace vel {
namespace {

QImage Shape(int32_t number) {
    return PointerCursor(number).pixmap().toImage();
}

TEST(Cursors, DrawnShapesCarryTheirToolsMark) {
    for (int32_t n = 1; n <= 57; ++n) {
        const QCursor cursor = PointerCursor(n);
        if (!IsDrawnPointer(n)) {
            EXPECT_NE(cursor.shape(), Qt::BitmapCursor) << n;
            continue;
        }
        const QImage image = Shape(n);
        ASSERT_EQ(image.size(), QSize(32, 32)) << n;
        int32_t ink = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(ink, 20) << n;
    }
    EXPECT_FALSE(IsDrawnPointer(9)) << "the plain I-beam is the desktop's";
    // Slanted I-beam, line-selection arrow and cell arrow with each tool's mark.
    for (int32_t plain : {10, 11, 46}) {
        const int32_t first = plain == 46 ? 47 : plain == 10 ? 14 : 16;
        const int32_t variants[] = {first, plain == 46 ? 48 : first + 8,
                                    plain == 46 ? 49 : first + 12};
        for (int32_t v : variants) {
            EXPECT_NE(Shape(v), Shape(plain)) << v;
            for (int32_t w : variants)
                if (w != v) {
                    EXPECT_NE(Shape(v), Shape(w)) << v << " " << w;
                }
        }
    }
    EXPECT_EQ(PointerCursor(99).shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace vel
