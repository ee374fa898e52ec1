#include "shell/gui/ListPanelServices.h"

#include "dialogs/ListFormat.h"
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

// A style's list format in the list dialog: the style's list changes, or the style takes
// another list or none, as one undo step with the style.
bool EditStyleListInDialog(TDoc& doc, int32_t index) {
    const TStyle* original = doc.Styles ? doc.Styles->Get(index) : nullptr;
    if (!original) return false;
    const std::string caption = "\"" + original->DisplayName + "\" Style - List Format";
    const int32_t position = EditStyleInDocument(doc, index, [&](TStyle& style, TStyleList&, bool) {
        TAutoList* current =
            style.HasList()
                ? TAutoList::ResolveFor(static_cast<THandle>(style.ParFormat[paList]), &doc).Own()
                : nullptr;
        TGenerateListPreviewOptions options;
        options.Style = original;
        options.StyleIndex = index;
        options.List = current ? current->Handle() : NO_HANDLE;
        const int32_t level =
            IsSet(style.ParFormat[paListLevel]) ? style.ParFormat[paListLevel] : 0;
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
    });
    return position >= 0;
}

} // namespace

void InstallListDialogs(TCommandManager& manager) {
    TListDialogs& dialogs = ListDialogs();
    dialogs.EditListFormat = &EditListFormat;
    dialogs.PickBulletSymbol = &PickBulletSymbol;
    dialogs.PickPictureBullet = &PickPictureBullet;
    StyleListFormatEditor() = &EditStyleListInDialog;
    RegisterListDialogCommands(manager);
}

} // namespace vel
