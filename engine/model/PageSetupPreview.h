#pragma once
// The small page pictures of the page setup, columns, page number and envelope dialogs: the
// page (or two facing pages) scaled into a rectangle, with dummy text lines showing the
// margins, the columns and which part of the document a setting applies to.

#include "engine/model/Section.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace vel {

namespace gdi {
class TCanvas;
}

// The envelope dialog's block positions as the options record holds them (return address:
// sender; delivery address: recipient).
TEnvelopePreview EnvelopeLayout();

// Draws into an off-screen image the size of the rectangle, filled first with the canvas's
// brush, then copied to the rectangle. Flags: ppFrame, ppEnvelope. Scope: the Apply-to
// scope code (0 whole document, 1 this point forward, 2 selected text, 3 this section, 4
// selected sections). Page-number options and the section format may be null; a dialog
// showing envelope values not yet stored passes its own envelope layout.
void DrawPageSetupPreview(gdi::TCanvas& canvas, const gdi::TRect& rect, const TPageSetup& setup,
                          int32_t flags, int32_t scope, const TPageNumberPreview* pageNumber,
                          const TSectionFormat* format, const TEnvelopePreview* envelope = nullptr);

} // namespace vel
