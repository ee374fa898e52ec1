#pragma once
// The view commands: special symbols, page margin borders, hidden white space, the scroll
// bars and status bar of the current mode, the zoom presets and steps, the view modes,
// the Spotlight, further selections, header and footer navigation, and the parameterised
// Zoom and zoom step. A view command ends by bringing the interface up to date; a zoom or
// view-mode change re-arranges the window and repaints at once.

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;
class TField;
struct TZoomParam;

void RegisterViewCommands(TCommandManager& manager);

// The window lays out its controls for the document's zoom and view mode, the pages are
// arranged again and the whole view is repainted.
void RearrangeDocumentView(TDoc& doc);

// The caret takes its size for the zoom and its place for where the pages now stand; a
// focused window draws it anew.
void RebuildCaret(TDoc& doc);

// The parameterised Zoom's work: an explicit percentage (clamped to 10 to 500) in mode 0,
// else the mode with its computed percentage; Print Preview keeps it as its zoom.
void ApplyZoom(TDoc& doc, const TZoomParam& zoom);

// Show Previous and Show Next while a header or footer is edited: the nearest page before or
// after the edited one that shows another text of the same kind (header or footer), among the
// pages where a section shows each of its kinds first (its first page, and the next one or two
// with a different first page or different odd and even pages). Show Next paginates the
// document to its end first. Page -1 and no holder: there is none.
struct THeaderFooterStop {
    int32_t Page = -1;
    TField* Holder = nullptr;
};
THeaderFooterStop FindNeighbourHeaderFooter(TDoc& doc, bool forward);

} // namespace vel
