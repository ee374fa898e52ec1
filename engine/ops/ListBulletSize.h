#pragma once
// The fixed size, in points, that the picture-bullet size dialog proposes for a picture
// bullet: the smallest size from 2 to 2000 points whose 85 % font height on screen reaches
// the picture's height. A picture taller than a 2000-point font gets 2000; a picture of no
// height gets 2.

#include <cstdint>

namespace vel {

class TDoc;

inline constexpr int32_t kMinBulletPoints = 2;
inline constexpr int32_t kMaxBulletPoints = 2000;

// pictureHeight in twips; doc gives the screen scale (96 dpi without one).
int32_t ProposePictureBulletSize(const TDoc* doc, int32_t pictureHeight);

} // namespace vel
