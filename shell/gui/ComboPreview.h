#pragma once
// What the style box of the toolbars previews beside its open list: the style's name set in
// the style itself, laid out by the engine in a scratch document.

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

namespace vel {

class TDoc;

// The text in the document's style (its character and paragraph formats, borders and shading
// included) cut to what it covers on the background; a null image when the document has no
// such style or nothing shows.
QImage RenderStylePreview(const TDoc& document, int32_t style, const std::u16string& text,
                          const QColor& background);

} // namespace vel
