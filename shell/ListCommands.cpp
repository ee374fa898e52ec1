#include "shell/ListCommands.h"

#include "dialogs/ListFormat.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/ListLevelEditing.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/Sounds.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vel {

namespace {

const TParFormat& FormatOf(const TDoc& doc, int32_t paragraph) {
    return doc.Paragraphs[static_cast<size_t>(paragraph)]->Format;
}

bool Qualifies(const TDoc& doc, int32_t paragraph, int32_t list, int32_t level) {
    const TParFormat& f = FormatOf(doc, paragraph);
    return f[paList] == list && (level == UNDEFINED_VALUE || f[paListLevel] == level);
}

// The paragraph ends a table cell that has other paragraphs not all in the list: its cell
// mark stays out of the selection.
bool EndsPartlyTakenCell(const TDoc& doc, int32_t p, int32_t list, int32_t level) {
    if (FormatOf(doc, p)[paInTable] == 0) return false;
    TDocRange cell;
    if (!doc.GetCellRange(p, cell) || cell.End.Par != p) return false;
    for (int32_t q = cell.Start.Par; q < p; ++q)
        if (!Qualifies(doc, q, list, level)) return true;
    return false;
}

// The nearest earlier paragraph's list that is another list of the same definition.
TAutoList* PreviousMatchingList(TDoc& doc, const TAutoList& list) {
    const int32_t first = doc.GetFirstSelectedParagraph();
    const int32_t storyStart = doc.GetStoryFirstParagraph(doc.GetStoryOfParagraph(first));
    for (int32_t p = first - 1; p >= storyStart && p >= 0; --p) {
        TAutoList* other = TAutoList::FromHandle(static_cast<THandle>(FormatOf(doc, p)[paList]));
        if (other && other != &list && other->OwnerDocument() == &doc &&
            other->SameAs(list, lcIgnoreStart | lcFormatsOnly))
            return other;
    }
    return nullptr;
}

bool SpansParagraphs(const TDoc& doc) {
    if (!doc.HasSelection()) return false;
    TDocRange bounds;
    doc.Selection->GetBounds(bounds);
    return bounds.End.Par > bounds.Start.Par;
}

bool RestartOrResume(int32_t id, TDoc& doc, TParFormat& format) {
    const int32_t handle = doc.SelectionParFormat[paList];
    TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(handle));
    if (!list || list->OwnerDocument() != &doc) return false;
    TAutoList* target = nullptr;
    if (id == 9350) {
        auto copy = std::make_unique<TAutoList>(&doc);
        copy->Assign(*list);
        target = doc.AddList(std::move(copy));
    } else {
        target = PreviousMatchingList(doc, *list);
    }
    if (!target) return false;
    format = UndefinedParFormat;
    format[paList] = static_cast<int32_t>(target->Handle());
    if (SpansParagraphs(doc)) return true; // the common end formats the selected paragraphs
    const int32_t caret = doc.ClampPosition(doc.Caret).Par;
    const int32_t from =
        id == 9350 ? caret : doc.GetStoryFirstParagraph(doc.GetStoryOfParagraph(caret));
    TCompoundFragment paragraphs;
    CollectListParagraphs(doc, from, handle, UNDEFINED_VALUE, paragraphs);
    doc.Perform(otFormatParagraphs, {&paragraphs, nullptr, &format});
    format = UndefinedParFormat;
    return true;
}

void SelectList(TDoc& doc, bool level) {
    const int32_t list = doc.SelectionParFormat[paList];
    if (list == UNDEFINED_VALUE || list == 0) return;
    const int32_t caret = doc.ClampPosition(doc.Caret).Par;
    const int32_t from = doc.GetStoryFirstParagraph(doc.GetStoryOfParagraph(caret));
    TCompoundFragment ranges;
    CollectListParagraphs(doc, from, list,
                          level ? doc.SelectionParFormat[paListLevel] : UNDEFINED_VALUE, ranges);
    if (ranges.IsEmpty()) return;
    doc.NormalizeFragment(ranges);
    if (!doc.Selection) doc.Selection = TCompoundFragment::Allocate();
    doc.Selection->Assign(ranges);
    doc.UpdateSelectionFormat();
    doc.Repaint();
    RequestInterfaceUpdate();
}

// The style of the selection whose list it is, when a style controls the list.
const TStyle* ControllingStyle(const TDoc& doc) {
    const TAutoList* list = ListOfFormat(doc, doc.SelectionParFormat);
    if (!list || !doc.Styles) return nullptr;
    const int32_t handle = static_cast<int32_t>(list->Handle());
    if (const TStyle* own = doc.Styles->Get(doc.SelectionParFormat[paStyle]);
        own && own->ParFormat[paList] == handle)
        return own;
    for (int32_t i = 0; i < doc.Styles->Count(); ++i)
        if (doc.Styles->Get(i)->ParFormat[paList] == handle) return doc.Styles->Get(i);
    return nullptr;
}

// A list that a style controls is not formatted directly: the user learns why (and, for the
// commands that edit the list's format, may edit the style's list instead). True when the
// command may go on.
bool ListFormattableDirectly(TCommandManager& manager, int32_t id, TDoc& doc, bool offerStyle) {
    const TStyle* style = ControllingStyle(doc);
    if (!style) return true;
    std::string text = "The \"";
    text += manager.GetHint(id, false, true, false);
    text += "\" command formats lists directly. Accordingly, it cannot be used on the "
            "selected bullets/numbers because these are style-controlled. In Velmoran, "
            "direct list formatting cannot be used to override the list formatting "
            "characteristics of a style.\r\rIf you want to change the list formatting "
            "characteristics of the selected paragraphs, please open the \"Format | "
            "Style...\" dialog, select the associated \"";
    text += style->DisplayName;
    text += "\" style, click \"Modify > List\", and adjust the list formatting "
            "characteristics of this style to your liking.";
    if (!offerStyle) {
        ShowInfoMessage(text);
        return false;
    }
    text += "\r\rWould you like to adjust the list formatting characteristics of the \"" +
            style->DisplayName + "\" style right now?";
    if (ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes &&
        doc.Styles)
        EditStyleListFormat(doc, doc.Styles->IndexOfDisplayName(style->DisplayName));
    return false;
}

// Label sizes (9370-9373) and removing bullets or numbers (9535, 9536) format the list
// directly, which a list that a style controls does not allow.
void FormatListDirectly(TCommandManager& manager, int32_t id, TDoc& doc) {
    if (!ListFormattableDirectly(manager, id, doc, false)) return;
    if (id >= 9535) {
        doc.Perform(otRemoveListFormat);
        return;
    }
    uint8_t grow = (id & 1) != 0 ? 1 : 0;
    doc.Perform(otResizeListLabels, {&grow});
}

// An equal list of the document (one of the selection's first), else a new one made from the
// template: bound to the document (its picture bullets become the document's) or a copy.
TAutoList* ListLike(TDoc& doc, const TAutoList& pattern, bool bind) {
    if (TAutoList* current = ListOfFormat(doc, doc.SelectionParFormat);
        current && current->SameAs(pattern, 0))
        return current;
    for (const auto& own : doc.Lists)
        if (own->SameAs(pattern, 0) && !IsListUsedByStyle(doc, *own)) return own.get();
    auto list = std::make_unique<TAutoList>(&doc);
    if (bind)
        list->AssignToDoc(pattern, doc);
    else
        list->Assign(pattern);
    return doc.AddList(std::move(list));
}

// Bullets, Numbering and Outline list work as toggles: the gallery's default list of the
// kind goes to paragraphs outside a list or in a list of another kind; otherwise the list is
// removed.
void GalleryCommand(TCommandManager& manager, int32_t id, TDoc& doc) {
    if (!CheckListNotStyleControlled(doc)) return;
    LoadListGallery(false);
    const int32_t kind = id - 9320;
    const TAutoList* pattern = ListGalleryDefault(kind);
    const int32_t handle = doc.SelectionParFormat[paList];
    bool apply = false;
    if (manager.StateFlags & sfGalleryList) {
        // An entry picked in the gallery's drop-down: that list, or none, whatever is there.
        const std::vector<const TAutoList*>& entries = ListGalleryKind(kind);
        const int32_t chosen = ChosenGalleryIndex();
        pattern = chosen >= 0 && chosen < static_cast<int32_t>(entries.size())
                      ? entries[static_cast<size_t>(chosen)]
                      : nullptr;
        apply = pattern != nullptr;
    } else if (pattern && handle != UNDEFINED_VALUE) {
        const TAutoList* current = ListOfFormat(doc, doc.SelectionParFormat);
        const int32_t level = doc.SelectionParFormat[paListLevel] == UNDEFINED_VALUE
                                  ? 0
                                  : doc.SelectionParFormat[paListLevel];
        apply = !current || (id == 9320 && !current->IsBulletLevel(level)) ||
                (id == 9321 && !current->IsNumberedLevel(level)) ||
                (id == 9322 && current->IsSingleLevel());
    }
    if (apply) {
        TAutoList* list = ListLike(doc, *pattern, id == 9320);
        doc.Perform(otApplyListFormat, {list});
    } else {
        doc.Perform(otRemoveListFormat);
    }
    if (id == 9320) PlaySoundEvent(4100);
}

// The paragraphs the List dialog shows the indents of: the selected ones, or all of the list.
std::vector<int32_t> ListDialogParagraphs(const TDoc& doc, THandle list) {
    std::vector<int32_t> out;
    int32_t first = 0, last = doc.ParagraphCount() - 1;
    if (doc.HasSelection()) {
        TDocRange bounds;
        doc.Selection->GetBounds(bounds);
        first = bounds.Start.Par;
        last = bounds.End.Par;
    }
    for (int32_t p = std::max(0, first); p <= last && p < doc.ParagraphCount(); ++p)
        if (static_cast<THandle>(FormatOf(doc, p)[paList]) == list) out.push_back(p);
    return out;
}

// A copy of the list for the dialog with, per level, the indents its paragraphs share (the
// list itself is not touched).
std::unique_ptr<TAutoList> ListAsUsed(TDoc& doc, const TAutoList& list) {
    auto shown = std::make_unique<TAutoList>(&doc);
    shown->Assign(list);
    const std::vector<int32_t> paragraphs = ListDialogParagraphs(doc, list.Handle());
    for (int32_t level = 0; level < list.UsedLevelCount(); ++level) {
        bool any = false, same = true;
        int32_t left = 0, first = 0;
        for (int32_t p : paragraphs) {
            const TParFormat& f = FormatOf(doc, p);
            if (!list.IsSingleLevel() && f[paListLevel] != level) continue;
            if (!any) {
                left = f[paLeftIndent];
                first = f[paFirstIndent];
                any = true;
            } else if (f[paLeftIndent] != left || f[paFirstIndent] != first) {
                same = false;
            }
        }
        if (!any || !same) continue;
        TParFormat& own = shown->Levels[static_cast<size_t>(level)].ParFormat;
        if (IsSet(left)) own[paLeftIndent] = left;
        if (IsSet(first)) own[paFirstIndent] = first;
    }
    return shown;
}

// The list joins the selected paragraphs: an equal list of the document, or the list itself
// added to the document's lists.
void ApplyChosenList(TDoc& doc, std::unique_ptr<TAutoList> chosen) {
    TAutoList* target = nullptr;
    for (const auto& own : doc.Lists)
        if (own->SameAs(*chosen, 0) && !IsListUsedByStyle(doc, *own) &&
            own->OwnerDocument() == &doc) {
            target = own.get();
            break;
        }
    // A new list joins the document with the operation, so that one undo takes both back.
    doc.Perform(otApplyListFormat, {target, target ? nullptr : &chosen});
}

void ListDialogCommand(TDoc& doc) {
    if (!CheckListNotStyleControlled(doc)) return;
    const auto& edit = ListDialogs().EditListFormat;
    if (!edit) return;
    const bool mixed = doc.SelectionParFormat[paList] == UNDEFINED_VALUE;
    TAutoList* current = mixed ? nullptr : ListOfFormat(doc, doc.SelectionParFormat);
    const std::unique_ptr<TAutoList> shown = current ? ListAsUsed(doc, *current) : nullptr;
    TGenerateListPreviewOptions options;
    options.List = current ? current->Handle() : NO_HANDLE;
    const int32_t level =
        IsSet(doc.SelectionParFormat[paListLevel]) ? doc.SelectionParFormat[paListLevel] : 0;
    TListFormatResult result;
    if (!edit(shown.get(), mixed, level, &doc, "List", options,
              lfShowGallery | lfNoListEntry | lfApplyScope, result))
        return;
    if (!result.List) {
        if (current || mixed) doc.Perform(otRemoveListFormat);
        return;
    }
    if (current && result.List->SameAs(*current, 0)) return;
    if (current && result.ApplyScope == 1) {
        doc.Perform(otChangeListDefinition, {current, result.List.get()});
        return;
    }
    ApplyChosenList(doc, std::move(result.List));
}

// Choose bullet symbol (9530) and picture (9531): the chooser runs on a copy of the list's
// level; the whole list changes when all of it at that level is selected, else the selection
// gets the changed copy.
void BulletChooserCommand(TCommandManager& manager, int32_t id, TDoc& doc) {
    if (!ListFormattableDirectly(manager, id, doc, true)) return;
    TAutoList* current = ListOfFormat(doc, doc.SelectionParFormat);
    auto copy = std::make_unique<TAutoList>(&doc);
    if (current) {
        copy->Assign(*current);
    } else {
        LoadListGallery(false);
        const TAutoList* pattern = ListGalleryDefault(0);
        if (!pattern) return;
        copy->AssignToDoc(*pattern, doc);
    }
    const int32_t level = copy->IsSingleLevel() || !IsSet(doc.SelectionParFormat[paListLevel])
                              ? 0
                              : std::clamp(doc.SelectionParFormat[paListLevel], 0, 8);
    TListLevel& record = copy->Levels[static_cast<size_t>(level)];
    const TListDialogs& dialogs = ListDialogs();
    const bool chosen = id == 9530
                            ? dialogs.PickBulletSymbol && dialogs.PickBulletSymbol(record)
                            : dialogs.PickPictureBullet && dialogs.PickPictureBullet(record, doc);
    if (!chosen) return;
    if (IsBulletListFormat(record.NumberFormat) == false) record.NumberFormat = 23;
    if (current &&
        IsListWhollySelected(doc, *current, current->IsSingleLevel() ? UNDEFINED_VALUE : level)) {
        doc.Perform(otChangeListDefinition, {current, copy.get()});
        return;
    }
    ApplyChosenList(doc, std::move(copy));
}

// Send bullet picture to clipboard (9532): the picture of the first selected paragraph's list
// level goes into a hidden document of its own, which the Copy command then copies.
void SendBulletPictureToClipboard(TCommandManager& manager, TDoc& doc) {
    const TAutoList* list = ListOfFormat(doc, doc.SelectionParFormat);
    const TPar* first = doc.GetParagraph(doc.GetFirstSelectedParagraph());
    if (!list || !first) return;
    const int32_t level = list->IsSingleLevel() ? 0 : std::clamp(first->Format[paListLevel], 0, 8);
    const TDocObject* picture = list->UsedLevel(level).PictureBullet;
    if (!picture) return;
    auto hidden = std::make_unique<TDoc>(true);
    hidden->InitAsNewDocument();
    TDocObject* copy = hidden->CloneObject(*picture);
    TPar* p = hidden->GetParagraph(0);
    if (!copy || !p) return;
    p->RunBuffer.Clear();
    AppendFormatRecords(p->RunBuffer, DefaultCharFormat);
    AppendControlRecord(p->RunBuffer, ccObject, static_cast<int32_t>(copy->Handle()));
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    p->RebuildCompanion();
    p->ContentChanged();
    hidden->SetSelection(0, 0, 0, 1, 0);
    hidden->UpdateSelectionFormat();
    TCommandDocumentScope scope(hidden.get());
    manager.Execute(3340);
}

} // namespace

int32_t& ChosenGalleryIndex() {
    static int32_t index = -1;
    return index;
}

void RegisterListDialogCommands(TCommandManager& manager) {
    const auto run = [&manager](int32_t id) {
        TDoc* doc = GetCommandDocument();
        if (!doc) return;
        doc->EndOvertypeMulSelection();
        switch (id) {
        case 9315:
            ListDialogCommand(*doc);
            break;
        case 9530:
        case 9531:
            BulletChooserCommand(manager, id, *doc);
            break;
        case 9532:
            SendBulletPictureToClipboard(manager, *doc);
            break;
        case 9560:
        case 9561:
            if (ListFormattableDirectly(manager, id, *doc, true)) ListDialogCommand(*doc);
            break;
        default:
            break;
        }
    };
    manager.RegisterHandler({9315, 9315, run, {}});
    manager.RegisterHandler({9530, 9532, run, {}});
    manager.RegisterHandler({9560, 9561, run, {}});
}

void CollectListParagraphs(const TDoc& doc, int32_t from, int32_t list, int32_t level,
                           TCompoundFragment& out) {
    out.Clear();
    bool any = false;
    const int32_t story = doc.GetStoryOfParagraph(from);
    const int32_t last = doc.GetStoryLastParagraph(story);
    for (int32_t p = std::max(from, 0); p <= last; ++p) {
        if (!Qualifies(doc, p, list, level)) continue;
        int32_t end = doc.Paragraphs[static_cast<size_t>(p)]->CharCount();
        if (EndsPartlyTakenCell(doc, p, list, level)) end = std::max(0, end - 1);
        const TDocRange range{{p, 0, 0, 0}, {p, end, 0, 0}};
        if (!any)
            out.SetSingle(p, 0, p, end);
        else
            out.Insert(out.GetCount(), range);
        any = true;
    }
}

bool RunListCase(TCommandManager& manager, int32_t id, TDoc& doc, TParFormat& format) {
    switch (id) {
    case 9350:
    case 9351:
        return RestartOrResume(id, doc, format);
    case 9370:
    case 9371:
    case 9372:
    case 9373:
    case 9535:
    case 9536:
        FormatListDirectly(manager, id, doc);
        return false;
    case 9320:
    case 9321:
    case 9322:
        GalleryCommand(manager, id, doc);
        return false;
    case 9380:
    case 9381:
        if (TAutoList* list = ListOfFormat(doc, doc.SelectionParFormat))
            doc.Perform(otConvertListNumbersToText, {list});
        return false;
    case 9562:
    case 9563:
    case 9564:
    case 9565:
        SelectList(doc, id >= 9564);
        return false;
    default:
        return false;
    }
}

} // namespace vel
