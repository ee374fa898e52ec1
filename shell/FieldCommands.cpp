/*
 * Runs the field, bookmark, hyperlink, table of contents and lock commands on the command
 * document. RegisterFieldCommands ties id ranges to RunFieldCommand, whose switch picks the work
 * for each id. Most cases first gather a list of fields, from the selection or from the caret, and
 * hand it to a shared step that selects, copies or deletes it. The gathering helpers refresh the
 * document's field index before reading it, so the lists match the current text. Deleting works
 * through the document's selection: the fields are selected first, then removed, then the selected
 * text goes.
 */
#include "shell/FieldCommands.h"

#include "core/Languages.h"
#include "docwindow/MouseDecisions.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TableOfContents.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/JumpRepaint.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Identifies the question in ShowOptionalMessage, so it must stay distinct from the numbers of
// other optional messages.
constexpr uint8_t kOpenManyLinksMessage = 51;
constexpr uint8_t kUndoNameDeleteText = 20;
constexpr int32_t kCopy = 3340;
constexpr int32_t kLeaveHeaderFooter = 7200;

const char* const kOpenManyLinksQuestion =
    "Opening multiple hyperlinks at once may take a long time and cause your computer to respond "
    "slowly.\r\rDo you want to proceed?";

// CollectSelectedFields fills the index's Selected lists, so it has to run before one of them is
// read. The list is returned by value, and callers keep their own copy when a later step fills the
// index again.
std::vector<TField*> SelectedHyperlinks(TDoc& doc) {
    doc.CollectSelectedFields(255);
    return doc.FieldIndex.Selected.Hyperlinks;
}

// The fields of the field context menu: those of the selection, or the one at the caret.
std::vector<TField*> ContextFields(TDoc& doc) {
    std::vector<TField*> fields;
    // Both branches below look fields up, so the index is rebuilt before either runs. With no
    // selection the result holds at most one field, and it is empty when the caret is in none.
    doc.RebuildFieldIndex();
    if (doc.HasSelection()) {
        doc.CollectFieldsInFragments(*doc.Selection, fkField, fields, 255);
    } else if (TField* f = FindFieldAtCaret(doc, 255)) {
        fields.push_back(f);
    }
    return fields;
}

// The first field found decides the type, and only that type is updated. With a selection the
// operation covers all of it, so a selection that starts with a page field and also holds a field
// of another type updates just the page fields. Without one it covers the range of the field at
// the caret, and nothing happens when that range can't be found.
void UpdateFieldCommand(TDoc& doc) {
    const std::vector<TField*> fields = ContextFields(doc);
    if (fields.empty()) return;
    TField* first = fields.front();
    // Pagination comes before the update, because a page-dependent field would otherwise take its
    // result from an outdated layout.
    if (IsPageDependentFieldType(first->Type)) doc.PaginateAll();
    TFieldTypeSet types = FieldTypeSetOf(first->Type);
    TDocRange range;
    if (doc.HasSelection())
        doc.Perform(otUpdateFields, {doc.Selection, nullptr, &types});
    else if (doc.GetFieldRange(first, range))
        doc.Perform(otUpdateFields, {nullptr, &range, &types});
}

// A single link opens without a question. With two or more, any answer but Yes opens none of them.
void OpenSelectedHyperlinks(TDoc& doc) {
    const std::vector<TField*> links = SelectedHyperlinks(doc);
    if (links.size() > 1 &&
        ShowOptionalMessage(kOpenManyLinksQuestion, mtConfirmation, kOpenManyLinksMessage) != mrYes)
        return;
    for (TField* link : links)
        FollowHyperlink(doc, link);
}

std::vector<TField*> SelectedTocs(TDoc& doc) {
    doc.CollectSelectedFields(255);
    return doc.FieldIndex.Selected.Tocs;
}

// Works on the first selected table of contents alone and updates just the page reference fields
// inside its range, so the entries' text is not rebuilt. The document is paginated first so that
// the references read current page numbers.
void UpdateTocPageNumbers(TDoc& doc) {
    const std::vector<TField*> tocs = SelectedTocs(doc);
    TDocRange range;
    if (tocs.empty() || !doc.GetFieldRange(tocs.front(), range)) return;
    doc.PaginateAll();
    TFieldTypeSet types = FieldTypeSetOf(ftPageRef);
    doc.Perform(otUpdateFields, {nullptr, &range, &types});
}

// Follows the same order as DeleteFields, with the table of contents operation in place of the
// plain field removal. If that operation is not done, the text stays as well.
void DeleteToc(TDoc& doc) {
    const std::vector<TField*> tocs = SelectedTocs(doc);
    if (tocs.empty()) return;
    doc.PushFlagOn(flHideSelectionChanges);
    // The later text deletion takes its range from doc.Selection, so the tables must be selected
    // while their fields still exist to give the ranges.
    SelectFields(doc, tocs);
    doc.PopFlag();
    if (PerformRemoveTableOfContents(doc) != TPerformResult::Done) return;
    uint16_t flags = 0;
    PerformJoined(doc, otDeleteText, {doc.Selection, nullptr, nullptr, &flags},
                  kUndoNameDeleteText);
}

void LockCommand(int32_t id, TDoc& doc) {
    doc.RebuildFieldIndex();
    // A copy, so that the operation is given a list of its own and not the one inside the index.
    std::vector<TField*> locks = doc.FieldIndex.LockMarks;
    // 5350 passes on the existing lock marks if there are some. 5351, and 5350 in a document
    // without marks, run the operation with no list.
    if (id == 5350 && !locks.empty())
        doc.Perform(otLockSelection, {&locks});
    else
        doc.Perform(otLockSelection);
}

void RunFieldCommand(TCommandManager& manager, int32_t id) {
    TDoc* document = GetCommandDocument();
    if (!document) return;
    TDoc& doc = *document;
    // Built before the switch and destroyed when the function returns, so it spans the whole
    // command. The flag is true just for the commands that can move to another place: bookmark
    // steps, opening links, back and forward.
    const TJumpRepaint repaint(doc, (id >= 4510 && id <= 4511) || (id >= 4545 && id <= 4547));
    switch (id) {
    case 3570:
        PerformInsertFieldOfType(doc, ftPage, {});
        break;
    case 3571:
        PerformInsertFieldOfType(doc, 26, {});
        break;
    case 4510:
        GoToPreviousBookmark(doc);
        break;
    case 4511:
        GoToNextBookmark(doc);
        break;
    case 4545:
        OpenSelectedHyperlinks(doc);
        break;
    case 4546:
        // Header or footer editing is left before the jump, through the manager, as if the user
        // had given that command.
        if (doc.EditedHeaderFooter) manager.Execute(kLeaveHeaderFooter);
        HyperlinkBack(doc);
        break;
    case 4547:
        HyperlinkForward(doc);
        break;
    case 4548:
        doc.FieldIndex.HyperlinkHistory.clear();
        // List and index are reset together, so the index can't point into a list that is now
        // empty.
        doc.FieldIndex.HyperlinkHistoryIndex = -1;
        break;
    case 4550:
        SelectFields(doc, SelectedHyperlinks(doc));
        break;
    case 4555:
        CopyFields(manager, doc, SelectedHyperlinks(doc));
        break;
    case 4560:
        doc.Perform(otDeactivateHyperlinks);
        break;
    case 4561:
        doc.Perform(otShowHyperlinkAddresses);
        break;
    case 4565:
        DeleteFields(doc, SelectedHyperlinks(doc));
        break;
    case 4620:
        PerformTableOfContents(doc, TTocOptions(), true);
        break;
    case 4630:
        UpdateTocPageNumbers(doc);
        break;
    case 4640:
        SelectFields(doc, SelectedTocs(doc));
        break;
    case 4645:
        CopyFields(manager, doc, SelectedTocs(doc));
        break;
    case 4650:
        PerformRemoveTableOfContents(doc);
        break;
    case 4655:
        DeleteToc(doc);
        break;
    case 4900:
        UpdateFieldCommand(doc);
        break;
    case 4910:
        SelectFields(doc, ContextFields(doc));
        break;
    case 4915:
        CopyFields(manager, doc, ContextFields(doc));
        break;
    case 4920: {
        std::vector<TField*> fields = ContextFields(doc);
        // The operation takes the address of the list, so the list needs a name here and must live
        // until Perform returns.
        if (!fields.empty()) doc.Perform(otRemoveFields, {&fields});
        break;
    }
    case 4925:
        DeleteFields(doc, ContextFields(doc));
        break;
    case 5000:
        if (doc.HasSelection())
            UpdateAutomaticFields(doc, doc.Selection, nullptr);
        else
            UpdateAutomaticFields(doc, nullptr, nullptr);
        break;
    case 5350:
    case 5351:
        LockCommand(id, doc);
        break;
    default:
        // An id without a case changes nothing, so the interface update is skipped.
        return;
    }
    RequestInterfaceUpdate();
}

} // namespace

// The copy command works on the selection, so the fields are selected for a moment and the user's
// state is put back afterwards. The early return stands before the flag is pushed, which keeps
// PushFlagOn and PopFlag paired.
void CopyFields(TCommandManager& manager, TDoc& doc, const std::vector<TField*>& fields) {
    if (fields.empty()) return;
    TPooledFragment saved;
    const bool hadSelection = doc.HasSelection();
    // Saved by content, since SelectFields overwrites the document's selection.
    if (hadSelection) saved->Assign(*doc.Selection);
    const TDocPosition caret = doc.Caret;
    doc.PushFlagOn(flHideSelectionChanges);
    SelectFields(doc, fields);
    manager.Execute(kCopy);
    if (hadSelection) {
        doc.Selection->Assign(*saved);
        doc.UpdateSelectionFormat();
    } else {
        doc.ClearSelection(0);
    }
    // Restored after the selection, so that nothing done to the selection has the last word on the
    // caret.
    doc.Caret = caret;
    doc.PopFlag();
    RequestInterfaceUpdate();
}

// The list is taken by value because the operation receives a pointer to it. Text is deleted only
// when the removal was done, so a refused removal leaves both fields and text in place.
void DeleteFields(TDoc& doc, std::vector<TField*> fields) {
    if (fields.empty()) return;
    doc.PushFlagOn(flHideSelectionChanges);
    SelectFields(doc, fields);
    doc.PopFlag();
    if (doc.Perform(otRemoveFields, {&fields}) != TPerformResult::Done) return;
    uint16_t flags = 0;
    PerformJoined(doc, otDeleteText, {doc.Selection, nullptr, nullptr, &flags},
                  kUndoNameDeleteText);
}

bool OpenHyperlinkTarget(TDoc& doc, const std::string& address, const std::u16string& location,
                         const TDesktopOpener& openWithDesktop) {
    // A web or e-mail address takes the location as its fragment.
    if (LooksLikeUrl(address) && address.find("file://") == std::string::npos) {
        // With a location "part2" the address "page" becomes "page#part2"; an empty location adds
        // no "#".
        const std::string web = location.empty() ? address : address + "#" + WideToUtf8(location);
        return OpenLink(web, doc.FileName, openWithDesktop);
    }
    // Past this point the result is true, even when the location is not reached, because something
    // was opened.
    if (!OpenLink(address, doc.FileName, openWithDesktop)) return false;
    // A document the program has open goes on to the location.
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (location.empty() || !dispatcher) return true;
    if (const std::optional<std::string> path = LinkedFilePath(doc.FileName, address))
        if (TDoc* other = dispatcher->FindDocument(*path, true))
            GoToBookmark(*other, location, false, nullptr);
    return true;
}

void RegisterFieldCommands(TCommandManager& manager) {
    static constexpr TIdRange Ids[] = {{3570, 3571}, {4510, 4511}, {4545, 4548}, {4550, 4550},
                                       {4555, 4555}, {4560, 4561}, {4565, 4565}, {4620, 4620},
                                       {4630, 4630}, {4640, 4640}, {4645, 4645}, {4650, 4650},
                                       {4655, 4655}, {4900, 4900}, {4910, 4910}, {4915, 4915},
                                       {4920, 4920}, {4925, 4925}, {5000, 5000}, {5350, 5351}};
    // An id needs both a range here and a case in RunFieldCommand. The handlers hold the manager
    // by reference, so it must outlive them.
    for (const TIdRange& range : Ids)
        manager.RegisterHandler({range.First,
                                 range.Last,
                                 [&manager](int32_t id) { RunFieldCommand(manager, id); },
                                 {}});
}

} // namespace vel
