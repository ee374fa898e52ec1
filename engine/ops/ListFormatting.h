#pragma once
// Putting paragraphs into a list and taking them out, removing a list, and growing or
// shrinking list labels: each as one undoable operation that changes paragraphs through the
// formatting commands and lists through their undo steps; labels follow at the next
// renumbering.

#include "engine/model/OpParams.h"

#include <cstdint>

namespace vel {

class TDoc;
class TAutoList;

// Operation 52: p0 the list (one of the document's). The selected paragraphs (the caret's
// without a selection) that have text, or all of them when none has, join the list; typed
// labels ("*" and a tab, "12." and a space) at their starts are removed.
void ApplyListFormatCommand(TDoc& doc, const TOpParams& params);
// Operation 53: the selected paragraphs leave their lists and take the indents of their
// neighbours of the same style that are in no list.
void RemoveListFormatCommand(TDoc& doc, const TOpParams& params);
// Operation 54: p0 the list. Every paragraph of the list leaves it.
void DeleteListCommand(TDoc& doc, const TOpParams& params);
// Operation 58: p0 the grow byte (1 grow, 0 shrink).
void ResizeListLabelsCommand(TDoc& doc, const TOpParams& params);
// Operation 59: p0 the list, p1 its new definition (a TAutoList).
void ChangeListDefinitionCommand(TDoc& doc, const TOpParams& params);

// The label sizes of the levels the selected paragraphs use, grown or shrunk by a step of
// 15 % (at least 2 pt), kept between 4 and 72 pt. True when a size changes; with apply the
// changes are made in the current operation.
bool ResizeListLabels(TDoc& doc, bool grow, bool apply);

} // namespace vel
