#pragma once
// Putting paragraphs into a list and taking them out, removing a list, and growing or
// shrinking list labels: each as one undoable operation that changes paragraphs through the
// formatting commands and lists through their undo steps; labels follow at the next
// renumbering.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"
#include "engine/model/OpParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

class TDoc;
class TAutoList;
class TCompoundFragment;

// Operation 52: p0 the list (one of the document's), or p0 none and p1 a new list
// (std::unique_ptr<TAutoList>, taken over) that joins the document's lists with the operation. The
// selected paragraphs (the caret's without a selection) that have text, or all of them when none
// has, join the list; typed labels ("*" and a tab, "12." and a space) at their starts are removed.
void ApplyListFormatCommand(TDoc& doc, const TOpParams& params);
// A list joins the document's lists as a step of the current operation (undo takes it out).
TAutoList* AddListInOperation(TDoc& doc, std::unique_ptr<TAutoList> list);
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

// Operation 55: p0 the list to copy. A new copy of the list goes to the selection, and each
// level's paragraphs take the formats the copied list's paragraphs of that level share.
void ApplyListCopyCommand(TDoc& doc, const TOpParams& params);
// Operation 56: p0 the list. Its labels become text at the starts of their paragraphs (a
// picture bullet as a copy of its picture) and the list is deleted, indents kept.
void ConvertListNumbersToTextCommand(TDoc& doc, const TOpParams& params);

// ---- steps inside an open operation ----

void ApplyListFormat(TDoc& doc, TAutoList& list);
// The paragraphs first to last leave their lists (not a list their style gives), taking the
// indents of their neighbours outside lists.
void RemoveListFormatAt(TDoc& doc, int32_t first, int32_t last);
void DeleteList(TDoc& doc, TAutoList& list);

// ---- queries ----

// Whole-paragraph ranges of the list's paragraphs in document order. Scope 3: headers and
// footers; 0: main text and notes; anything else: every story.
void GetListParagraphs(const TDoc& doc, const TAutoList& list, int32_t scope,
                       TCompoundFragment& out);
// Per level, the paragraph format the list's paragraphs of that level share (style, list and
// level words unset) and the character format in which their marks differ from their text;
// words that differ are unset, and levels without paragraphs stay wholly unset.
void GetListLevelFormats(TDoc& doc, const TAutoList& list, TParFormat (&pars)[9],
                         TCharFormat (&chars)[9]);
// The list has paragraphs (of the level; UNDEFINED_VALUE or a single-level list: any level)
// and every one of them lies in a range of the selection.
bool IsListWhollySelected(const TDoc& doc, const TAutoList& list, int32_t level);
bool IsListUsedByStyle(const TDoc& doc, const TAutoList& list);
// Both are paragraph indexes, a is in a list and b in the same one.
bool IsSameList(const TDoc& doc, int32_t a, int32_t b);
// The list whose numbering the paragraphs of the fragment (the selection when nullptr)
// continue: the nearest list before them, else after them, equal to the template, carried by
// no style and all bullets or near the paragraphs. nullptr when there is none.
TAutoList* FindListToContinue(TDoc& doc, const TAutoList& pattern,
                              const TCompoundFragment* fragment);
// The lists a paste created (`pasted`, emptied here) whose paragraphs continue an older list
// of the document join that list.
void MergePastedLists(TDoc& doc, std::vector<TAutoList*>& pasted);
// True when the selection's style carries no list. Otherwise explains, offers to edit the
// style's list format and returns false.
bool CheckListNotStyleControlled(TDoc& doc);
// The style's list format in the list format dialog; false when nothing changed.
bool EditStyleListFormat(TDoc& doc, int32_t style);
// The window layer's editor of a style's list format (the list dialog with flags 3, caption
// "\"<name>\" Style - List Format"); without one EditStyleListFormat explains that it is not
// available. True when the style's list changed.
THookSlot<std::function<bool(TDoc& doc, int32_t style)>>& StyleListFormatEditor();

} // namespace vel
