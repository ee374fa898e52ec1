/*
 * Passes each edit of a palette item to one of the program's shared dialogs, which gets the
 * caller's value by reference and answers with a bool.
 */
#include "shell/gui/ProgramPanelServices.h"

#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/ParFrmt.h"
#include "dialogs/gui/SmallDlgs.h"
#include "shell/gui/HotKeyEdit.h"
#include "ui/MessageBox.h"

namespace vel {

namespace {

constexpr int32_t kPaletteFontHelp = 9100, kPaletteParagraphHelp = 10100;

} // namespace

bool TProgramPanelServices::EditPaletteFont(TCharFormat& format) {
    return EditFontFormat(format, kFormatModeUndefined, kPaletteFontHelp);
}

bool TProgramPanelServices::EditPaletteParagraph(TParFormat& format, const TPageSetup& setup) {
    return EditParagraphFormat(format, setup, kFormatModeUndefined, kPaletteParagraphHelp);
}

bool TProgramPanelServices::EditPaletteName(
    std::string& name, const std::string& caption,
    const std::function<std::string(const std::string&)>& check) {
    // An empty refusal accepts the name, and so does a missing check. Other text is shown as the
    // reason and the entry is rejected. `check` is captured by reference, so the validator must
    // not outlive this call.
    const auto validator = [&check](void*, const std::string& text) {
        const std::string refusal = check ? check(text) : std::string();
        if (refusal.empty()) return true;
        ShowInfoMessage(refusal);
        return false;
    };
    return EditStringValue(name, caption, validator);
}

bool TProgramPanelServices::EditPaletteHotKey(int32_t& code, const std::string& caption) {
    return EditHotKey(code, caption, false);
}

} // namespace vel
