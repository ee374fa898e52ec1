/*
 * Finds a free name for a new style and decides whether the name and hot key typed for an edited
 * one can be accepted. The name is checked before the key, and the key against the sheet before
 * the lookup is asked for an outside holder, so one call shows at most one box. Nothing is changed
 * here: the verdict, and a key to be taken over, go back in the result.
 */
#include "engine/ops/StyleEditRules.h"

#include "engine/model/StyleSheet.h"
#include "ui/MessageBox.h"

namespace vel {

// Counts up until a number is free: with "Style 1" and "Style 3" in the sheet it returns "Style
// 2". The sheet is finite, so the loop ends.
std::string NewStyleName(const TStyleList& sheet) {
    for (int32_t n = 1;; ++n) {
        std::string name = "Style " + std::to_string(n);
        if (sheet.IndexOfName(name) < 0 && sheet.IndexOfDisplayName(name) < 0) return name;
    }
}

namespace {

// Another style than `index` of the sheet with the name; -1 none.
int32_t OtherStyleNamed(const TStyleList& sheet, int32_t index, const std::string& name,
                        bool displayed) {
    // Runs from the end, so when several styles match, the highest index is returned.
    for (int32_t i = sheet.Count() - 1; i >= 0; --i) {
        const TStyle* s = sheet.Get(i);
        if (i != index && SameStyleName(displayed ? s->DisplayName : s->Name, name)) return i;
    }
    return -1;
}

std::string KeyTextOf(const TStyleHotKeyLookup& lookup, int32_t key) {
    return lookup.KeyText ? lookup.KeyText(key) : std::to_string(key);
}

} // namespace

TStyleCheckResult CheckStyleToConfirm(const TStyleList& sheet, int32_t index,
                                      const std::string& name, int32_t hotKey,
                                      const TStyleHotKeyLookup& lookup) {
    TStyleCheckResult result;
    auto refuse = [&](TStyleCheckField field, const std::string& text) {
        ShowInfoMessage(text);
        result.Failed = field;
        return result;
    };
    if (name.empty()) return refuse(scName, "Style name cannot be blank.");
    // A name of exactly 255 bytes passes, one of 256 is refused.
    if (name.size() > static_cast<size_t>(MAX_STYLE_NAME_LENGTH))
        return refuse(scName, "Style name cannot be longer than " +
                                  std::to_string(MAX_STYLE_NAME_LENGTH) + " characters.");
    if (OtherStyleNamed(sheet, index, name, true) >= 0)
        return refuse(scName,
                      "Style \"" + name + "\" is already present in the style list being edited.");
    // No other displayed name matched above, so this clash is with a stored name the user may not
    // see; the message adds the displayed name to identify the style.
    if (int32_t other = OtherStyleNamed(sheet, index, name, false); other >= 0)
        return refuse(scName, "Style \"" + name + "(" + sheet.Get(other)->DisplayName +
                                  ")\" is already present in the style list being edited.");
    // Zero stands for no hot key, which any number of styles may share, so the key checks are
    // skipped.
    if (hotKey == 0) return result;
    const std::string keyText = KeyTextOf(lookup, hotKey);
    // Each lookup function may be left empty and is tested first, as calling an empty
    // std::function throws.
    if (lookup.IsReserved && lookup.IsReserved(hotKey))
        return refuse(scHotKey, "The \"" + keyText +
                                    "\" hot key is reserved. Please choose another hot key.");
    for (int32_t i = 0; i < sheet.Count(); ++i)
        if (i != index && sheet.Get(i)->HotKey == hotKey)
            return refuse(scHotKey,
                          "The \"" + keyText + "\" hot key is already assigned to style \"" +
                              sheet.Get(i)->DisplayName + "\" in the style list being edited.");
    const THotKeyHolder holder = lookup.Holder ? lookup.Holder(hotKey) : THotKeyHolder{};
    if (holder.Kind == hhNone) return result;
    const uint16_t answer = ShowMessageBox(
        "The \"" + keyText + "\" hot key is already assigned to the \"" + holder.Name +
            "\" command.\rWould you like to reassign this hot key "
            "to style \"" +
            name + "\"?",
        mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo));
    // Closing the question counts as No: anything but Yes sends the user back to the hot key.
    if (answer != mrYes) {
        result.Failed = scHotKey;
        return result;
    }
    result.TakesKey = true;
    result.Takeover = {hotKey, holder};
    return result;
}

} // namespace vel
