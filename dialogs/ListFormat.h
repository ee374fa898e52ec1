#pragma once
// The list dialogs as the rest of the program calls them: the bullets and numbering dialog
// and the two bullet pickers. They are windows, so the program's window layer installs them;
// without one (a process with no windows) each call answers "cancelled".

#include "core/HookSlots.h"
#include "panels/ListPreview.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPixmap;

namespace vel {

class TAutoList;
class TDoc;
struct TListLevel;

// Option flags of the bullets and numbering dialog.
enum : uint8_t {
    lfShowGallery = 1,     // the gallery part below
    lfNoListEntry = 2,     // the gallery starts with an empty entry meaning "no list"
    lfOnlyCurrentKind = 4, // only the tab of the current list's kind
    lfApplyScope = 8       // "Apply changes to:"
};

// The result of a run of the dialog.
struct TListFormatResult {
    // The list chosen (owned by the caller); none when the user chose no list.
    std::unique_ptr<TAutoList> List;
    int32_t Level = 0;
    int32_t ApplyScope = 0; // 0 the selection or current paragraph, 1 the whole list
    // When a style-controlled list was chosen: that list, which is to take List's levels.
    const TAutoList* StyleList = nullptr;
};

struct TListDialogs {
    // The dialog on a copy of `list` (none, or mixed); true on OK.
    std::function<bool(const TAutoList* list, bool mixed, int32_t level, TDoc* doc,
                       const std::string& caption, TGenerateListPreviewOptions& options,
                       uint8_t flags, TListFormatResult& result)>
        EditListFormat;
    std::function<bool(TListLevel& level)> PickBulletSymbol;
    std::function<bool(TListLevel& level, TDoc& doc)> PickPictureBullet;
};

VEL_HOOK_SLOTS(TListDialogs, EditListFormat, PickBulletSymbol, PickPictureBullet)

// The installed dialogs (empty members before the window layer installs them).
TListDialogs& ListDialogs();

} // namespace vel
