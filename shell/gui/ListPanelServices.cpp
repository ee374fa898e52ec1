#include "shell/gui/ListPanelServices.h"

#include "dialogs/ListFormat.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/ListFrm.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/StyleRequests.h"
#include "shell/ListCommands.h"

#include <memory>
#include <string>

namespace vel {

namespace {

// The list format of a working copy of a style in the list dialog, on the document's lists:
// the style takes another list, an edited one or none. A new list joins the document's lists.
bool EditListOfStyle(TDoc& doc, TStyle& style, int32_t index, const std::string& caption) {
    TAutoList* current =
        style.HasList()
            ? TAutoList::ResolveFor(static_cast<THandle>(style.ParFormat[paList]), &doc).Own()
            : nullptr;
    TGenerateListPreviewOptions options;
    options.Style = &style;
    options.StyleIndex = index;
    options.List = current ? current->Handle() : NO_HANDLE;
    const int32_t level = IsSet(style.ParFormat[paListLevel]) ? style.ParFormat[paListLevel] : 0;
    TListFormatResult result;
    if (!EditListFormat(current, false, level, &doc, caption, options,
                        lfShowGallery | lfNoListEntry, result))
        return false;
    if (!result.List) {
        style.ParFormat[paList] = 0;
        return true;
    }
    TAutoList* target =
        result.StyleList ? TAutoList::FromHandle(result.StyleList->Handle()) : current;
    if (target && target->OwnerDocument() == &doc)
        target->Assign(*result.List);
    else
        target = doc.AddList(std::move(result.List));
    style.ParFormat[paList] = static_cast<int32_t>(target->Handle());
    style.ParFormat[paListLevel] = result.Level;
    return true;
}

std::string ListFormatCaption(const TStyle& style) {
    return "\"" + style.DisplayName + "\" Style - List Format";
}

// A style's list format in the list dialog, as one undo step with the style.
bool EditStyleListInDialog(TDoc& doc, int32_t index) {
    const TStyle* original = doc.Styles ? doc.Styles->Get(index) : nullptr;
    if (!original) return false;
    const std::string caption = ListFormatCaption(*original);
    const int32_t position = EditStyleInDocument(doc, index, [&](TStyle& style, TStyleList&, bool) {
        return EditListOfStyle(doc, style, index, caption);
    });
    return position >= 0;
}

// The Style dialog's "&List...": its working style's list format. The Style dialog puts the
// document's lists back when it is cancelled.
bool EditStyleDialogList(TStyle& style, int32_t index) {
    TDoc* doc = style.Owner ? style.Owner->Document : nullptr;
    return doc && EditListOfStyle(*doc, style, index, ListFormatCaption(style));
}

} // namespace

void InstallListDialogs(TCommandManager& manager) {
    TListDialogs& dialogs = ListDialogs();
    dialogs.EditListFormat = &EditListFormat;
    dialogs.PickBulletSymbol = &PickBulletSymbol;
    dialogs.PickPictureBullet = &PickPictureBullet;
    StyleListFormatEditor() = &EditStyleListInDialog;
    SetStyleListEditor(&EditStyleDialogList);
    RegisterListDialogCommands(manager);
}

} // namespace vel
