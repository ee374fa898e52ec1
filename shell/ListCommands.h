#pragma once
// The list commands that need no list dialog: restarting a list at the caret or the
// selection, resuming the previous matching list, and selecting a whole list or one level
// of it.

#include "engine/model/Formats.h"

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

// Runs a list command of the paragraph block. True when the paragraph commands' common end
// is to apply `format` (a multi-paragraph restart gives the selected paragraphs their new
// list that way); false when the command ended here.
bool RunListCase(TCommandManager& manager, int32_t id, TDoc& doc, TParFormat& format);

// The list dialog (9315, and 9560, 9561 on a list no style controls), the bullet choosers
// (9530, 9531) through the dialogs the window layer installs, and sending a bullet picture to
// the clipboard (9532).
void RegisterListDialogCommands(TCommandManager& manager);

// The gallery entry the list commands apply while the command manager's flag sfGalleryList
// is set (-1: the list is removed).
int32_t& ChosenGalleryIndex();

// The paragraphs of the caret's story from `from` on whose list is `list` (and whose level
// is `level`, unless that is UNDEFINED_VALUE), as whole-paragraph ranges. A paragraph that
// ends a table cell whose other paragraphs are not all taken loses its cell mark, so that
// the selection never takes a cell that is not wholly in the list.
class TCompoundFragment;
void CollectListParagraphs(const TDoc& doc, int32_t from, int32_t list, int32_t level,
                           TCompoundFragment& out);

} // namespace vel
