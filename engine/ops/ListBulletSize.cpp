/*
 * Tries the bullet sizes upward and returns the first whose reduced font height covers the
 * picture's height in pixels.
 */
#include "engine/ops/ListBulletSize.h"

#include "core/Units.h"
#include "engine/model/Document.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

int32_t ProposePictureBulletSize(const TDoc* doc, int32_t pictureHeight) {
    const int32_t pixels = TDoc::TwipsToScreenPixels(std::max(0, pictureHeight));
    for (int32_t points = kMinBulletPoints; points <= kMaxBulletPoints; ++points) {
        const int32_t halfPoints = ScalePercent(2 * points, 85);
        // Without a document, 10 points give 17 half-points and (96 * 17 + 72) / 144 = 11 pixels.
        const int32_t height = doc ? std::abs(doc->FontSizeToScreenHeight(halfPoints))
                                   : static_cast<int32_t>((int64_t{96} * halfPoints + 72) / 144);
        if (height >= pixels) return points;
    }
    return kMaxBulletPoints;
}

} // namespace vel
