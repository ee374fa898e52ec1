#pragma once
// The Spotlight dialog's sample: a small document of three paragraphs painted by the
// document painter with the settings being edited (passed to it, never put in the options)
// and the caret shown as a bar in the text.

#include <QImage>
#include <QSize>

#include <cstdint>

namespace vel {

// The sample for the settings word and minimum height (pixels), the caret bar shown or not,
// as a picture of the size; a null picture when the size is empty.
QImage RenderSpotlightPreview(uint16_t word, int32_t minimumHeight, bool caretShown, QSize size);

} // namespace vel
