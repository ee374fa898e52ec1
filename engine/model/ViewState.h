#pragma once
// What a document keeps for painting its view and for its caret. The painters
// (engine/layout: LinePaint, BoxPaint, ViewPaint) and the caret code (Caret.cpp) fill and
// read it; the document only holds it. Coordinates are view pixels unless said otherwise.

#include "engine/model/Formats.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <optional>

namespace vel {

// The tint layers of a paint: the selection, the locked (marked) selection, the instances
// of the selected word.
inline constexpr int32_t kTintLayers = 3;

struct TPaintState {
    // Where a paint may draw; a paint without one uses the view rectangle for its duration.
    std::optional<gdi::TRegion> PaintRegion;
    // Filled by line and box painting, tinted by the view painter; empty between paints.
    gdi::TRegion TintRegions[kTintLayers];
    int32_t TintLayer = 0; // the layer AddToTintRegion fills
    // The bands a paint restricted to a fragment drew again; only they are copied out.
    std::optional<gdi::TRegion> RepaintRegion;
    // Previews, printing and PDF pages: the painters draw straight into the given canvas
    // with its own operations instead of into the service bitmap.
    bool DirectPaint = false;
    bool FirstVisiblePageOnly = false; // previews show one page
    bool PaintedOnce = false;
    bool HideMainText = false;   // while a header or footer is edited, only it shows
    bool ForceGridlines = false; // tables show their gridlines whatever the view option
    bool ShowHiddenBookmarks = false;
    bool KeepFieldShading = false; // printing keeps the field shading
    bool ColumnRestricted = false; // the Spotlight band was limited to one column
    // The temporary highlight's step while it blinks (3 and 5 frame and widen the
    // selection's tint); 0 none.
    uint8_t HighlightStep = 0;
    // Background spelling of the document: 1 not started yet.
    uint8_t BackgroundSpelling = 0;
    // The table whose move and size handles show (the window sets it as the mouse moves
    // over tables): the index of its first paragraph; -1 none.
    int32_t CurrentTableParagraph = -1;
    // Resizing a table by its edges (set by the window): 1 a row edge, 2 a column edge is
    // dragged; the guide square in view pixels; the row below a dragged row edge (its
    // row-end paragraph, -1 at the table's foot) and the dragged column edge (twips).
    uint8_t TableDragState = 0;
    gdi::TRect TableGuide;
    int32_t DraggedRowParagraph = -1;
    int32_t DraggedEdge = 0;
    // Advanced by every change of the fields: lines whose field shading was drawn at an
    // older count draw it again.
    int32_t FieldCounter = 0;
    // A paint of the view is running; another one of the same document does nothing.
    bool Painting = false;
    // Switches of the Spotlight commands, off until a command sets them: lines are not
    // dimmed outside the Spotlight; its band is not drawn.
    bool SpotlightSuppressed = false;
    bool SpotlightSuspended = false;
    bool PageIndicatorStale = false; // pagination ran while the view was painted
    bool PreviewPainting = false;    // a preview is drawn: no frames, page colour everywhere
};

// The caret as the document computes it; the window draws it from here and blinks it.
struct TCaretState {
    TCharFormat Format;           // the text format at the caret, which sizes it
    gdi::TTextMetric FontMetrics; // of the caret format's font
    int32_t Width = 1, Height = 1;
    int32_t SlantShift = 1; // pixels the caret stands left of the character boundary
    bool Slanted = false;   // italic text: drawn from the caret bitmap
    int32_t X = 0, Y = 0;   // top-left, view pixels
    // The cell of cell-by-cell navigation; UNDEFINED_VALUE none.
    int32_t RememberedCell = UNDEFINED_VALUE;
    // The Spotlight recentre the idle handler turns into a repaint once the mouse rests.
    uint8_t DelayedSpotlightRecentre = 0;
    // When the left button was last released in a centred Spotlight (the milliseconds of
    // the steady clock, wrapping at 32 bits): the recentre waits for the pointer to rest.
    uint32_t SpotlightTime = 0;
};

} // namespace vel
