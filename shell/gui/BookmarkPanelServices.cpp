/*
 * Answers the bookmark and index panels' requests for user input by showing the dialogs. Both
 * methods return true only when the user confirmed.
 */
#include "shell/gui/ProgramPanelServices.h"

#include "core/Languages.h"
#include "dialogs/gui/IndexEntryDlg.h"
#include "dialogs/gui/SmallDlgs.h"
#include "shell/BookmarkNames.h"

namespace vel {

namespace {

constexpr int32_t kBookmarkNameLength = 40;
constexpr int32_t kModifyIndexEntry = 1;
constexpr int32_t kIndexEntryConfirmed = 1;

// The one-line dialog's limit for one call.
class TBookmarkNameLimit {
public:
    // The limit is a global of the one-line dialog, so it is set just for this object's lifetime.
    // The destructor puts back 0 on the cancelled path too, and later uses of the dialog are not
    // limited.
    TBookmarkNameLimit() { StringEditMaxLength = kBookmarkNameLength; }
    ~TBookmarkNameLimit() { StringEditMaxLength = 0; }
};

} // namespace

bool TProgramPanelServices::EditBookmarkName(TDoc& doc, std::u16string& name) {
    const std::u16string old = name;
    std::string text = WideToUtf8(name);
    {
        TBookmarkNameLimit limit;
        if (!EditStringValue(text, "Rename bookmark",
                             [&doc, &old](void*, const std::string& typed) {
                                 return ValidateBookmarkRename(doc, old, typed);
                             }))
            return false;
    }
    // Reached only after confirmation, so a cancelled dialog leaves the caller's name untouched.
    name = ReplaceBookmarkSeparators(Utf8ToWide(text));
    return true;
}

bool TProgramPanelServices::EditIndexEntryInstruction(TDoc& doc, std::u16string& instruction) {
    return ShowIndexEntryDialog(doc, instruction, kModifyIndexEntry) == kIndexEntryConfirmed;
}

} // namespace vel
