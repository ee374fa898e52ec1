#pragma once
// The toolbar glyph strip (24 x 24 glyphs side by side), decoded once per process: the
// toolbars scale it at start-up and the dialogs cut their button glyphs out of it, and a
// second decode of its thousands of columns would cost the first dialog shown its time.

#include <QImage>

namespace vel {

// The strip as 32-bit RGB; a null image when the resource is missing or damaged.
const QImage& ToolbarImageStrip();

} // namespace vel
