#pragma once
// A glyph of the shared glyph strip as a Qt image, for lists and menus that paint it.

#include <QColor>
#include <QImage>

namespace vel {

// The glyph on the background, at the screen's resolution (LoadSharedGlyph); an index outside
// the strip gives an image of the background only.
QImage SharedGlyphImage(int index, const QColor& background);

} // namespace vel
