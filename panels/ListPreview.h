#pragma once
// The one renderer of list pictures: the list dialog's preview box and gallery tiles, the
// Lists page's tiles and its full-size preview, the picture-bullet size dialog and the
// toolbars' list drop-downs. A preview shows each level's label (number text, bullet
// character or picture) in the level's own formatting, followed by grey bars that stand for
// the item's lines; the chosen level's bars are black.
//
// Previews never write into the model: the list, its levels and the document's paragraphs
// are only read. The formatting a level's paragraphs have (the level's "sample") is searched
// in the document passed in, and for a list of that document kept until the document changes
// (its change counter moves), so that tiles redrawn while scrolling do not walk the document.

#include "engine/model/ObjectHandles.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TAutoList;
class TDoc;
class TStyle;

namespace gdi {
class TCanvas;
}

// What a caller learns about a preview (the Lists page keeps one per tile). Pixels.
struct TListPreviewMetrics {
    // The tile cannot show the whole list: a full-size preview is worth offering.
    bool NeedsFullPreview = false;
    int32_t FullWidth = 0;  // the width the whole list needs
    int32_t FullHeight = 0; // the height the whole list needs
    int32_t TopOffset = 0;  // of the first level shown in the tile
    int32_t OwnerIndex = 0; // the owner's index of the list (the Lists page writes it)
};

// The context of one preview, made and freed by the caller.
class TGenerateListPreviewOptions {
public:
    // The document list being previewed (a list of the document passed to the preview);
    // none for a list being designed.
    THandle List = NO_HANDLE;
    // The paragraph style whose list format is being edited, and its index in its list.
    const TStyle* Style = nullptr;
    int32_t StyleIndex = -1;
    // Names of the paragraph styles linked to levels of the list, each with its level index
    // (0 for a single-level list).
    std::vector<std::pair<std::string, int32_t>> StyleNames;
    bool HideStyleNames = false;
};

// What is previewed: a list, no list ("(No list)") or a mix of lists ("(None)").
struct TPreviewedList {
    const TAutoList* List = nullptr;
    bool Mixed = false;
};

// Flags of GenerateListPreview.
enum : uint32_t {
    lpDefaultMark = 1, // the mark "D" of a kind's default gallery list
    lpCentredLabel = 2 // each shown level's label centred in the rectangle, without bars
};

// Levels to show: as many as fit. Chosen level: none.
inline constexpr int32_t kFittingLevels = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kNoChosenLevel = static_cast<int32_t>(0x80000000u);

// Draws the preview into rect of the canvas: an off-screen picture of the rectangle's size
// filled with the background, then copied. doc supplies the fonts' pixel scale, the number
// texts and the samples; it may be null (the list's own document is used, or none).
void GenerateListPreview(TPreviewedList list, int32_t chosenLevel, const TDoc* doc,
                         gdi::TColorRef background, TListPreviewMetrics* metrics,
                         const TGenerateListPreviewOptions* options, uint32_t flags,
                         int32_t levelsToShow, const gdi::TRect& rect, gdi::TCanvas& canvas);

// Drops the kept samples (tests, and a document that goes away).
void ForgetListPreviewSamples();

} // namespace vel
