#pragma once
// Moving through the document by kind of object: the browse object (graphic, heading,
// section, page, field, hyperlink, bookmark, footnote, endnote, table), the previous and
// next steps to it, centring the view, and the instance-highlighting options.

#include "engine/model/Formats.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterNavigationCommands(TCommandManager& manager);

// The step to the previous or next occurrence of the find text, which the find window's code
// installs; without it, browsing by find says that it is not there.
void SetFindBrowseStep(std::function<void(TDoc&, bool next)> step);
// The step to the previous or next repetition or overlong sentence (object boRepetition or
// boOverlongSentence), which the overused-words tool installs.
void SetWordToolsBrowseStep(std::function<void(uint8_t object, bool next)> step);

// Browse objects (the "NavObjType" option), in the order of the commands 4230 to 4242.
enum TBrowseObject : uint8_t {
    boFind = 0,
    boGraphic,
    boHeading,
    boSection,
    boPage,
    boField,
    boHyperlink,
    boBookmark,
    boFootnote,
    boEndnote,
    boRepetition,
    boOverlongSentence,
    boTable,
};

// The next (or previous) object of the kind from the caret, as the range to show; nothing
// when the caret stands on the last one (or the kind has no objects).
std::optional<TDocRange> FindBrowseTarget(TDoc& doc, uint8_t object, bool next);

// Puts the caret on the target and selects it (a bookmark: the caret only), and scrolls it
// into view.
void GoToBrowseTarget(TDoc& doc, const TDocRange& target, uint8_t object, bool next);

} // namespace vel
