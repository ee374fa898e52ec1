#pragma once
// Bitmap resampling: a separable Mitchell-Netravali cubic (rows first, then columns) with an
// optional 3 x 3 sharpening pass for small pictures. The operations themselves are
// TBitmap::CreateResized and TBitmap::ResampleTo (ui/Bitmap.h).

namespace vel {

// The Mitchell-Netravali cubic with B = C = 1/3 and support 2.
float MitchellFilter(double x);

} // namespace vel
