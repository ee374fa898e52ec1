/*
 * Edits a copy of the program options behind the options dialog and carries it over to the live
 * record. Check boxes are described by one table that ties each to a bit of a flag group, and
 * colour schemes are kept in one list with the built-in ones first. The editor takes snapshots
 * when it is built, and colour changes go to the live record at once as a preview. Apply then
 * writes everything in a fixed order, while Revert puts back the previewed values from the
 * snapshots.
 */
#include "dialogs/OptionsEditor.h"

#include "core/HookSlots.h"
#include "core/PendingProgram.h"
#include "core/PortableMode.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace vel {

const char* const OptionsPageCaptions[kOptionsPageCount] = {"General", "View",   "Edit",
                                                            "Load / Save", "Colors", "Spellcheck"};

namespace {

// Each row holds a control name, a caption, a page, a flag group, a bit and whether the box is
// inverted. The row order is a contract: ReadFlagBoxes takes checked[i] as the state of row i. An
// inverted box is checked while its bit is clear, as with the full-screen bars and bit 16 of the
// edit flags. In captions "&" marks the access key and "&&" a real ampersand.
constexpr TOptionFlagBox kFlagBoxes[] = {
    {"NewDocAtStartUpChkBx", "Create a &new document at startup", opGeneral, ofgGeneral, 0, false},
    {"ShowTemplChkBx", "Always show tem&plates window", opGeneral, ofgGeneral, 1, false},
    {"ContNumChkBx", "&Continuous numeration", opGeneral, ofgGeneral, 2, false},
    {"FullPathsChkBx", "Show &full paths", opGeneral, ofgGeneral, 3, false},
    {"FavFntChkBx", "Use M&y Favorite Fonts only", opGeneral, ofgGeneral, 4, false},
    {"UpdateFldsChkBx", "&Update fields on print", opGeneral, ofgGeneral, 5, false},
    {"ViewTabsChkBx", "&Tab characters", opView, ofgSpecSymb, 0, false},
    {"ViewSpacesChkBx", "&Spaces", opView, ofgSpecSymb, 1, false},
    {"ViewParsChkBx", "&Paragraph end marks", opView, ofgSpecSymb, 2, false},
    {"ViewOptHyphChkBx", "Optional h&yphens", opView, ofgSpecSymb, 3, false},
    {"ViewBkmrksChkBx", "Book&mark delimiters", opView, ofgSpecSymb, 4, false},
    {"ViewFootEndChkBx", "F&ootnote/endnote automatic marks", opView, ofgSpecSymb, 5, false},
    {"ViewXEChkBx", "Inde&x entries", opView, ofgSpecSymb, 6, false},
    {"FSMainMenuChkBx", "Main m&enu", opView, ofgFullScreen, 0, true},
    {"FSToolbarChkBx", "Too&lbars", opView, ofgFullScreen, 1, true},
    {"FSRulerChkBx", "&Rulers", opView, ofgFullScreen, 2, true},
    {"FSScrollbarChkBx", "Scroll&bars", opView, ofgFullScreen, 3, true},
    {"FSCtrlBrdChkBx", "&Control Board", opView, ofgFullScreen, 4, true},
    {"FSDocBarChkBx", "Docume&nt Bar", opView, ofgFullScreen, 5, true},
    {"FSStatusBarChkBx", "Stat&us bar", opView, ofgFullScreen, 6, true},
    {"FSTaskbarChkBx", "&Windows Taskbar", opView, ofgFullScreen, 7, true},
    {"PicPlchldChkBx", "Picture placehol&ders", opView, ofgView, 0, false},
    {"CentDraftChkBx", "Centered Draft &view", opView, ofgView, 1, false},
    {"HideDocBarChkBx", "&Hide Document Bar for single document", opView, ofgView, 8, false},
    {"DragDropChkBx", "&Drag && Drop", opEdit, ofgEdit, 0, false},
    {"GrpUndoChkBx", "&Group undo", opEdit, ofgEdit, 1, false},
    {"UndoAfterSaveChkBx", "Undo &after save", opEdit, ofgEdit, 2, false},
    {"FindWordAtCursorChkBx", "&Find word at cursor", opEdit, ofgEdit, 3, false},
    {"SelWholeWordsChkBx", "Select &whole words automatically", opEdit, ofgEdit, 4, false},
    {"SmartCutChkBx", "&Smart Cut && Paste", opEdit, ofgEdit, 5, false},
    {"DiscreteScrollChkBx", "A&nticipatory scrolling", opEdit, ofgEdit, 6, false},
    {"FrmtWithoutSelChkBx", "F&ormat without selection", opEdit, ofgEdit, 7, false},
    {"URLsAsWordsChkBx", "&Treat Internet addresses as words", opEdit, ofgEdit, 8, false},
    {"TabLstLvlChkBx", "Tab and &Backspace change list levels", opEdit, ofgEdit, 10, false},
    {"ClprdHstrChkBx", "Clipboard &History", opEdit, ofgEdit, 11, false},
    {"CtrlClkHLinkChkBx", "Us&e Ctrl+Click to follow hyperlink", opEdit, ofgEdit, 15, false},
    {"SelInstancesChkBx", "H&ighlight instances of selected text", opEdit, ofgEdit, 16, true},
    {"CompactRTFChkBx", "Save s&upercompact RTF documents", opLoadSave, ofgLoadSave, 0, false},
    {"FileNameFromDocChkBx", "E&xtract file name from document", opLoadSave, ofgLoadSave, 1, false},
    {"OfferDocPropChkBx", "Offer document prop&erties on saving", opLoadSave, ofgLoadSave, 2,
     false},
    {"SaveCaretPosChkBx", "Save cursor &position", opLoadSave, ofgLoadSave, 3, false},
    {"ReloadDocsChkBx", "Re&load open documents at startup", opLoadSave, ofgLoadSave, 6, false},
    {"UseDocFldrChkBx", "Suggest saving &documents to:", opLoadSave, ofgLoadSave, 7, false},
    {"HLinkChkBx", "Open &hyperlinks to supported documents in Velmoran", opLoadSave, ofgLoadSave,
     8, false},
    {"LoadImgChkBx", "Download images from the &Web", opLoadSave, ofgLoadSave, 9, false},
    {"CapWordsChkBx", "Ignore &capitalized words", opSpellcheck, ofgSpellcheck, 0, false},
    {"AllCapsWordsChkBx", "Ignore &all-caps words", opSpellcheck, ofgSpellcheck, 1, false},
    {"WordsWithNumsChkBx", "Ignore words with &numbers", opSpellcheck, ofgSpellcheck, 2, false},
    {"MixedCaseChkBx", "Ignore words with &mixed case", opSpellcheck, ofgSpellcheck, 3, false},
    {"URLsChkBx", "Ignore &Internet and file addresses", opSpellcheck, ofgSpellcheck, 4, false},
    {"DbldWordsChkBx", "Report &doubled words", opSpellcheck, ofgSpellcheck, 6, false},
    {"SplChkAsYouTypeChkBx", "Spellcheck As-You-&Type", opSpellcheck, ofgSpellcheck, 7, false},
    {"UlineSpellMistChkBx", "&Underline misspellings", opSpellcheck, ofgSpellcheck, 8, false},
};

// These two edit bits have no box in the table and are not in OwnedFlagBits, so reading the boxes
// leaves them alone. The second one remembers that the first was cleared along with as-you-type
// spellchecking.
constexpr uint32_t kEditVozezAdid = 1u << 12, kEditVozezAdidAutoOff = 1u << 13;
constexpr uint16_t kSpellAsYouType = 1u << 7;

// A scheme in its source form; BuiltInColorSchemes turns it into a TColorScheme. The number of
// rows must agree with kBuiltInSchemeCount, because the code below treats every list index under
// that count as built in.
struct TBuiltInScheme {
    const char* Name;
    const char* Colors;
};

// The colours as 8 hexadecimal digits per item, blanks between them for reading.
constexpr TBuiltInScheme kBuiltInSchemes[kBuiltInSchemeCount] = {
    {"Standard", ""},
    {"Deep Blue", "00FFFF00 00FFCC99 00FFFFFF 00800000 00E0C1B8 00F1A994 00FFFFFF 00CA0E04 00B89416 00C4B655 00FD1C54 0000FFFF 00808080 FFFFFFFF"},
    {"Mustard Mood", "00FF0000 FFFFFFFF 00FFFF00 0099C6C8 00626262 00008000 00C0C0C0 00ABB720 00BBE16A 00D9D373 000000FF FFFFFFFF 0000FFFF FFFFFFFF"},
    {"Tomato Rhapsody", "00D6D66D FFFFFFFF 00FFFFFF 000404DB 00FFFFFF 00000080 0000FFFF 0031B5CC 003AB14D 0097CC80 000112E2 00000000 0000FFFF 00FFFF00"},
    {"Cucumber Paradise", "00800000 FFFFFFFF 00800000 0094B827 0000FFFF 00EEC41C 00808000 007ABB4F 00648870 0086DF6C 00800000 00000000 00808080 000000FF"},
    {"Titanic Silence", "00800000 FFFFFFFF 00800000 00C0C0C0 00404040 00DDDFDB 00808000 00979191 00B3ACAC 00CBC9C9 00686868 00FF0000 00FFFFFF 000000FF"},
    {"Lilac Mist", "FFFFFFFF FFFFFFFF FFFFFFFF 00F1C5C6 0049370C 00EB7A9E 00CD3A6A 00E3C99D FFFFFFFF 00C5B127 FFFFFFFF FFFFFFFF 00FFFF00"},
    {"Maritime Wind", "FFFFFFFF FFFFFFFF FFFFFFFF 00E4DF0E FFFFFFFF 00968334 00FF0000 00DAC52C 00B8AB34 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"},
    {"Sleepwalker's Fantasy", "00FFFFFF 00000000 0000FFFF 00000000 00E3FFE3 00808000 00C9C9C9 00B0AE46 00000000 00808080 0000FF00 00FFFFFF 0017D8E8 0000FF80"},
    {"Arctic Kiss", "00000000 FFFFFFFF 00FF0000 00FCF3E4 00261511 00F1C294 00CD917E 00FD8E88 00E7BE34 00FFFFFF 00FD1C54 00000000 00C0C0C0 FFFFFFFF"},
    {"Desert Soul", "00455EA5 FFFFFFFF 001313D7 00D1F8FC 006800D0 00A4AA55 FFFFFFFF 00B7C0E1 00788CC7 00C9F3F5"},
    {"Shark Mouth", "00B12E79 FFFFFFFF 000000FF 00D0CCB0 000606FF 00BFCCFD FFFFFFFF 00D5ACB5 00FFFFFF 007791F7 FFFFFFFF FFFFFFFF FFFFFFFF 00FFFF00"},
    {"Green Dream", "00000000 FFFFFFFF 00000000 00E4FFD9 00808000 00D2D1BD FFFFFFFF 000BE005 003AA635 00FFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 000000FF"},
    {"Coconut Nature", "00FFCC99 00CC99FF 00FFFFFF 00400080 00DCABDE 007B8E81 00FFFFFF 00007DC8 0000B1EC"},
    {"Last Day of Pompeii", "FFFFFFFF FFFFFFFF 000000CA 00ADB0CD 002D2D5E 00B0D8FF FFFFFFFF 000E25F3 00DBFFFF 00B1B7FE 00C52545 00000000"},
    {"Simply Pink", "003F4594 FFFFFFFF 00FF0000 00EBD7FF 003D67E7 00B4B4CD 001C768C 0033BBFD 00007AF4 00FFFFFF 00000000 00000000"},
    {"Plum Aroma", "00D9D9FF 00FFFFCC 0000FF00 009E6F0C 0011F105 00C5B57E 007B0635 00FF9C39 00D96C00 00EAD2C8 00000000 00000000"},

};

// An exact comparison: a name that differs in letter case is not taken as built in.
bool IsBuiltInSchemeName(const std::string& name) {
    return std::any_of(std::begin(kBuiltInSchemes), std::end(kBuiltInSchemes),
                       [&](const TBuiltInScheme& s) { return name == s.Name; });
}

// Replaces the first "%s" only and does not look into the inserted value, so a scheme name that
// itself contains "%s" stays as typed. A pattern without the mark comes back unchanged.
std::string FormatOne(const char* pattern, const std::string& value) {
    std::string out;
    const std::string p(pattern);
    const size_t at = p.find("%s");
    if (at == std::string::npos) return p;
    return p.substr(0, at) + value + p.substr(at + 2);
}

} // namespace

std::span<const TOptionFlagBox> OptionFlagBoxes() {
    return kFlagBoxes;
}

// The bits ReadFlagBoxes may rewrite in a group; the others keep their live meaning for options
// that have no box. For example 0x103 covers bits 0, 1 and 8 of the view flags, and 0x0F | 0x3C0
// covers bits 0-3 and 6-9. A new box needs its bit here too, or clearing would depend on the loop
// in ReadFlagBoxes alone.
uint32_t OwnedFlagBits(TOptionFlagGroup group) {
    switch (group) {
    case ofgGeneral: return 0x3F;
    case ofgSpecSymb: return 0x7F;
    case ofgFullScreen: return 0xFF;
    case ofgView: return 0x103;
    case ofgEdit: return 0x1FF | (1u << 10) | (1u << 11) | (1u << 15) | (1u << 16);
    case ofgLoadSave: return 0x0F | 0x3C0;
    case ofgSpellcheck: return 0xFFFF;
    }
    return 0;
}

// Gives fields of different widths as one 32-bit value, so that the box code can treat the groups
// alike; SetFlagGroupValue is its counterpart.
uint32_t FlagGroupValue(const TOptions& o, TOptionFlagGroup group) {
    switch (group) {
    case ofgGeneral: return o.General.GeneralFlags;
    case ofgSpecSymb: return o.View.SpecSymbTypesEx;
    case ofgFullScreen: return o.View.FS_GUI;
    case ofgView: return o.View.ViewFlags;
    case ofgEdit: return o.Edit.EditFlags;
    case ofgLoadSave: return o.LoadSave.LoadSaveFlags;
    case ofgSpellcheck: return o.SpellcheckFlags2;
    }
    return 0;
}

// Narrows the value to the width of the field. Only the edit flags take all 32 bits, which their
// bit 16 needs.
void SetFlagGroupValue(TOptions& o, TOptionFlagGroup group, uint32_t value) {
    switch (group) {
    case ofgGeneral: o.General.GeneralFlags = static_cast<uint8_t>(value); break;
    case ofgSpecSymb: o.View.SpecSymbTypesEx = static_cast<uint8_t>(value); break;
    case ofgFullScreen: o.View.FS_GUI = static_cast<uint8_t>(value); break;
    case ofgView: o.View.ViewFlags = static_cast<uint16_t>(value); break;
    case ofgEdit: o.Edit.EditFlags = value; break;
    case ofgLoadSave: o.LoadSave.LoadSaveFlags = static_cast<uint16_t>(value); break;
    case ofgSpellcheck: o.SpellcheckFlags2 = static_cast<uint16_t>(value); break;
    }
}

// For an inverted box the bit is flipped: a clear bit 0 in the full-screen group shows "Main menu"
// as checked.
bool FlagBoxChecked(const TOptions& options, const TOptionFlagBox& box) {
    const bool set = (FlagGroupValue(options, box.Group) >> box.Bit) & 1u;
    return set != box.Inverted;
}

// Rebuilds each group from a starting value and then lets every box of the group set or clear its
// bit. If checked is shorter than the table, the boxes beyond its end leave the starting value as
// it is.
void ReadFlagBoxes(TOptions& options, const std::vector<bool>& checked) {
    for (TOptionFlagGroup group : {ofgGeneral, ofgSpecSymb, ofgFullScreen, ofgView, ofgEdit,
                                   ofgLoadSave, ofgSpellcheck}) {
        // Edit flags of 0x3001 start as 0x3000: bits 12 and 13 have no box and survive, while bit
        // 0 is decided by its box.
        uint32_t value = FlagGroupValue(options, group) & ~OwnedFlagBits(group);
        // These two groups start with all eight bits on. For the special symbols this leaves bit
        // 7, which has no box, always set.
        if (group == ofgSpecSymb || group == ofgFullScreen) value = 0xFF;
        // The spellcheck group starts from bit 5 alone, which has no box; bits 9 and up therefore
        // end up clear whatever they were.
        if (group == ofgSpellcheck) value = 1u << 5;
        for (size_t i = 0; i < std::size(kFlagBoxes) && i < checked.size(); ++i) {
            const TOptionFlagBox& box = kFlagBoxes[i];
            if (box.Group != group) continue;
            // With "Main menu" checked and inverted, set is false, so bit 0 is cleared and 0xFF
            // becomes 0xFE.
            const bool set = checked[i] != box.Inverted;
            if (set)
                value |= 1u << box.Bit;
            else
                value &= ~(1u << box.Bit);
        }
        SetFlagGroupValue(options, group, value);
    }
}

// Leaves bit 7 out of the test, since no box controls it.
bool AllSpecialSymbolsShown(const TOptions& options) {
    return (options.View.SpecSymbTypesEx & 0x7F) == 0x7F;
}

// Both values contain bit 7, in line with what ReadFlagBoxes writes: 0xFF shows all seven kinds,
// 0x80 none of them.
void SetAllSpecialSymbols(TOptions& options, bool checked) {
    options.View.SpecSymbTypesEx = checked ? 0xFF : 0x80;
}

const char* const MeasurementNames[5] = {"Centimeters", "Inches", "Points", "Picas",
                                         "Millimeters"};
const char* const FieldShadingNames[3] = {"Never",
                                          "When the \"Special Symbols\" mode is on", "Always"};
const char* const ColorItemNames[kColorRoleCount] = {
    "Auto Text",          "Selection",          "Special Symbol",
    "Page Background",    "Page Margin Border", "Interpage Space",
    "Page Border",        "Ruler Background",   "Ruler Left/Right Margin",
    "Ruler Core",         "Ruler Text",         "Ruler Tab Position",
    "Ruler Grayed Tab Position", "Ruler New Tab Position"};

// The list is parsed on the first call and kept until the program ends, so the reference stays
// valid. Callers that want to change a list work on the copy made by MakeSchemeList.
const std::vector<TColorScheme>& BuiltInColorSchemes() {
    static const std::vector<TColorScheme> schemes = [] {
        std::vector<TColorScheme> list;
        for (const TBuiltInScheme& s : kBuiltInSchemes) {
            TColorScheme scheme;
            scheme.Name = s.Name;
            std::string text(s.Colors);
            // The blanks only help reading the table; they are taken out so that the digits form
            // one unbroken run.
            std::erase(text, ' ');
            scheme.LoadFromHexText(text);
            list.push_back(scheme);
        }
        return list;
    }();
    return schemes;
}

// Puts the built-in schemes first and the user's after them, so user scheme j sits at
// kBuiltInSchemeCount + j. Saving, deleting and Apply all find the user's part by this layout.
std::vector<TColorScheme> MakeSchemeList(const std::vector<TUserColorScheme>& userSchemes) {
    std::vector<TColorScheme> list = BuiltInColorSchemes();
    for (const TUserColorScheme& user : userSchemes) {
        TColorScheme scheme;
        scheme.Name = user.Name;
        scheme.LoadFromHexText(user.Data);
        list.push_back(scheme);
    }
    return list;
}

// The current selection is tested first, so that with two schemes of equal colours the selection
// does not jump to the earlier one. Only the colours count, not the names; -1 means that the
// working colours belong to no scheme.
int32_t MatchingScheme(const std::vector<TColorScheme>& schemes, const TColorScheme& working,
                       int32_t selected) {
    if (selected >= 0 && selected < static_cast<int32_t>(schemes.size()) &&
        schemes[selected].Colors == working.Colors)
        return selected;
    for (size_t i = 0; i < schemes.size(); ++i)
        if (schemes[i].Colors == working.Colors) return static_cast<int32_t>(i);
    return -1;
}

// A selected user scheme proposes its own name, so saving replaces it. Otherwise the first unused
// number is taken: with "Color Scheme 1" and "Color Scheme 3" present the proposal is "Color
// Scheme 2".
std::string ProposedSchemeName(const std::vector<TColorScheme>& schemes, int32_t selected) {
    if (selected >= kBuiltInSchemeCount && selected < static_cast<int32_t>(schemes.size()))
        return schemes[selected].Name;
    for (int n = 1;; ++n) {
        const std::string name = "Color Scheme " + std::to_string(n);
        if (std::none_of(schemes.begin(), schemes.end(),
                         [&](const TColorScheme& s) { return s.Name == name; }))
            return name;
    }
}

// An empty result means that the name can be used. The name of an existing user scheme passes,
// because SaveSchemeAs overwrites that scheme.
std::string CheckSchemeName(const std::string& name) {
    if (name.empty()) return "Please specify name for the color scheme.";
    if (IsBuiltInSchemeName(name))
        return FormatOne("\"%s\" is the name of a built-in color scheme of Velmoran.\r"
                         "You cannot modify built-in color schemes.",
                         name);
    return {};
}

// Looks for the name among the user schemes only, so a built-in name has to be refused by
// CheckSchemeName beforehand; otherwise a second entry of that name would be added. Returns the
// index of the scheme, whether replaced or new.
int32_t SaveSchemeAs(std::vector<TColorScheme>& schemes, const TColorScheme& working,
                     const std::string& name) {
    for (size_t i = kBuiltInSchemeCount; i < schemes.size(); ++i)
        if (schemes[i].Name == name) {
            schemes[i].Assign(working);
            return static_cast<int32_t>(i);
        }
    TColorScheme added;
    added.Assign(working);
    // Set after Assign, so that the given name stands whatever Assign took over from the working
    // scheme.
    added.Name = name;
    schemes.push_back(added);
    return static_cast<int32_t>(schemes.size()) - 1;
}

const char* const BuiltInSchemeDeleteMessage =
    "The built-in color schemes of Velmoran cannot be deleted.";

// Later schemes move down by one, so an index kept by the caller may need to be looked up again.
// Built-in indexes and indexes outside the list are refused.
bool DeleteScheme(std::vector<TColorScheme>& schemes, int32_t index) {
    if (index < kBuiltInSchemeCount || index >= static_cast<int32_t>(schemes.size())) return false;
    schemes.erase(schemes.begin() + index);
    return true;
}

static THookSlot<TOptionsDialogHooks> optionsDialogHooks("OptionsDialogHooks");

// Hands out the hooks by reference. Any of them may be empty, which is why the code below tests
// each before calling it.
TOptionsDialogHooks& OptionsDialogHooks() {
    return optionsDialogHooks.Get();
}

// Copy takes the edits, while Live stays bound to the record the program uses. The colours, the
// smart-colour switch, the full-screen bars and the font sizes are also saved separately, because
// the live values can change before Apply or Revert needs the old ones.
TOptionsEditor::TOptionsEditor(TOptions& live) : Live(live), Copy(live) {
    if (OptionsDialogHooks().FavoriteFonts) FavoriteFonts = OptionsDialogHooks().FavoriteFonts();
    Schemes = MakeSchemeList(live.UserSchemes);
    Working.LoadFromHexText(live.Colors2);
    LiveColors = live.Colors2;
    LiveSmartColors = live.SmrtClrs;
    LiveFullScreen = live.View.FS_GUI;
    LiveFontSizes = live.General.FontSizes;
    MatchScheme();
}

// Brings the selection in line with the working colours and must follow every change to them. The
// name offered for saving changes only when a user scheme is matched, so it survives the choice of
// a built-in one.
void TOptionsEditor::MatchScheme() {
    SelectedScheme = MatchingScheme(Schemes, Working, SelectedScheme);
    if (SelectedScheme >= kBuiltInSchemeCount) SaveAsName = Schemes[SelectedScheme].Name;
}

void TOptionsEditor::ChooseScheme(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(Schemes.size())) return;
    Working.Assign(Schemes[index]);
    // Set before MatchScheme, which then keeps this index even if an earlier scheme has the same
    // colours.
    SelectedScheme = index;
    MatchScheme();
    Preview();
}

// Editing a single item usually leaves the scheme list without a selection, but if the result
// equals another scheme, MatchScheme selects that one. An item outside the colour table is
// ignored.
void TOptionsEditor::SetItemColor(int32_t item, int32_t color) {
    if (item < 0 || item >= kColorRoleCount) return;
    Working.Colors[item] = color;
    MatchScheme();
    Preview();
}

void TOptionsEditor::SetSmartColors(bool on) {
    Copy.SmrtClrs = on;
    Preview();
}

// Writes the working colours to the live record and repaints while the dialog is still open. The
// snapshots from the constructor are what makes this reversible.
void TOptionsEditor::Preview() {
    Live.Colors2 = Working.SaveToHexText();
    Live.SmrtClrs = Copy.SmrtClrs;
    if (TColorManager* colors = ColorManager()) {
        // The relayout hook is kept aside and put back after the scheme is applied. Without
        // putting it back, later changes that do move text would no longer lay out the documents.
        const auto hook = TColorManager::RelayoutAllDocumentsHook.Get();
        TColorManager::RelayoutAllDocumentsHook = nullptr; // colours move no text
        colors->ApplyScheme(Working);
        TColorManager::RelayoutAllDocumentsHook = hook;
    }
    if (OptionsDialogHooks().RepaintForColors) OptionsDialogHooks().RepaintForColors();
    // Tells Revert that there is something to put back, and makes Apply repaint even if the final
    // colours equal the first ones.
    Previewed = true;
}

// Keeps the edit bit that goes with as-you-type spellchecking in step with its box. False means
// that the user declined, so the box has to be checked again. Starting from 0x1000, unchecking and
// answering yes gives 0x2000; checking again and answering yes gives 0x1000 back.
bool TOptionsEditor::SpellAsYouTypeChanged(bool checked) {
    uint32_t& edit = Copy.Edit.EditFlags;
    if (!checked && (edit & kEditVozezAdid)) {
        if (ShowOptionalMessage(OptionalMessages[40].Text, mtConfirmation, 40) != mrYes) {
            // The spellcheck stays on in the copy as well, to match the box that is restored.
            Copy.SpellcheckFlags2 |= kSpellAsYouType;
            return false;
        }
        edit = (edit & ~kEditVozezAdid) | kEditVozezAdidAutoOff;
    } else if (checked && !(edit & kEditVozezAdid) && (edit & kEditVozezAdidAutoOff)) {
        // Asked only when the bit was cleared by this method earlier. After a "no" the reminder
        // bit stays, so the question comes again the next time the box is checked.
        if (ShowOptionalMessage(OptionalMessages[41].Text, mtConfirmation, 41) == mrYes)
            edit = (edit | kEditVozezAdid) & ~kEditVozezAdidAutoOff;
    }
    return true;
}

// Writes the edited options to the live record and lets the program follow. The steps depend on
// each other: the record is replaced first, then the values kept outside the copy are filled in,
// and only then does the holder apply the whole. The snapshots still hold the opening values here,
// and the later steps compare with them to see what changed. They are not renewed, so a Revert
// afterwards would bring back the old values.
void TOptionsEditor::Apply() {
    TOptionsDialogHooks& hooks = OptionsDialogHooks();
    // 1. the favourite fonts
    if (hooks.SetFavoriteFonts) hooks.SetFavoriteFonts(FavoriteFonts);
    // 2. the working copy replaces the live record; the per-language data stays the live one
    std::string languageData = std::move(Live.LangCustomData);
    // The copy dates from the opening of the dialog, so a plain assignment would also bring back
    // old language data; that is why it is moved out before and in again after. The assignment
    // also undoes the previewed colours, which are written again in step 4.
    Live = Copy;
    Live.LangCustomData = std::move(languageData);
    // 3. the bars of the current mode's view block
    TViewRecord& block = hooks.InPrintPreview && hooks.InPrintPreview()
                             ? OptionsHolder().PreviewViewFlags
                             : OptionsHolder().NormalViewFlags;
    // Only these four settings are carried over, so the rest of the block of the current mode
    // stays as it was. Without the InPrintPreview hook the normal block is taken.
    block.Ruler = Live.NormalView.Ruler;
    block.VerRuler = Live.NormalView.VerRuler;
    block.ScrollBars = Live.NormalView.ScrollBars;
    block.StatusBar = Live.NormalView.StatusBar;
    // 4. the scheme and the user schemes
    Live.Colors2 = Working.SaveToHexText();
    Live.UserSchemes.clear();
    // The user schemes are rebuilt from the working list, starting behind the built-in ones, so
    // added, replaced and deleted schemes all come through.
    for (size_t i = kBuiltInSchemeCount; i < Schemes.size(); ++i)
        Live.UserSchemes.push_back({Schemes[i].Name, Schemes[i].SaveToHexText()});
    if (TColorManager* colors = ColorManager()) {
        const auto hook = TColorManager::RelayoutAllDocumentsHook.Get();
        TColorManager::RelayoutAllDocumentsHook = nullptr;
        colors->ApplyScheme(Working);
        TColorManager::RelayoutAllDocumentsHook = hook;
    }
    // 5. the holder applies the options
    OptionsHolder().ApplyOptions(Live);
    // A preview may have painted other colours in between, so Previewed counts even when the
    // values are back where they began.
    if (Previewed || Live.Colors2 != LiveColors || Live.SmrtClrs != LiveSmartColors)
        if (hooks.RepaintForColors) hooks.RepaintForColors();
    // 6. instance highlighting off
    if ((Live.Edit.EditFlags & (1u << 16)) && hooks.ClearInstanceHighlighting)
        hooks.ClearInstanceHighlighting();
    // 7. the font boxes
    if ((FavoritesChanged || Live.General.FontSizes != LiveFontSizes) && hooks.RebuildFontBoxes)
        hooks.RebuildFontBoxes();
    // 8. the Symbols window
    if (hooks.ReloadSymbolFonts) hooks.ReloadSymbolFonts();
    // 9. full-screen mode shows the new choice at once
    if (Live.View.FS_GUI != LiveFullScreen && hooks.InFullScreen && hooks.InFullScreen() &&
        hooks.ToggleFullScreen) {
        // The mode is left and entered again, so it ends as it was but is set up with the new
        // choice of bars.
        hooks.ToggleFullScreen();
        hooks.ToggleFullScreen();
    }
    // 10. dropped files
    if (hooks.AcceptDrops) hooks.AcceptDrops(Live.Edit.EditFlags & 1u);
}

// Undoes what reached the live record before Apply. The font sizes are put back in any case, the
// colours only after a preview, since colour edits reach the live record through Preview alone.
// The rest of the edits live in Copy and need no undoing.
void TOptionsEditor::Revert() {
    Live.General.FontSizes = LiveFontSizes; // the font-size dialog edits the live list
    if (!Previewed) return;
    Live.Colors2 = LiveColors;
    Live.SmrtClrs = LiveSmartColors;
    // The saved hex text is parsed into a scheme of its own, so Working keeps the edited colours.
    TColorScheme scheme;
    scheme.LoadFromHexText(LiveColors);
    if (TColorManager* colors = ColorManager()) {
        const auto hook = TColorManager::RelayoutAllDocumentsHook.Get();
        TColorManager::RelayoutAllDocumentsHook = nullptr;
        colors->ApplyScheme(scheme);
        TColorManager::RelayoutAllDocumentsHook = hook;
    }
    if (OptionsDialogHooks().RepaintForColors) OptionsDialogHooks().RepaintForColors();
    Previewed = false;
}

// Only records this program and its three parameters as the next one to run; nothing is started
// here. ClearRestartRequest withdraws the request.
void RequestSettingsRestart(const std::string& iniFile) {
    PendingProgram = ProgramFile();
    PendingParameters = {"-lsi", "-sfn", iniFile};
}

// Clears the parameters together with the program, so that they cannot end up with a program set
// later.
void ClearRestartRequest() {
    PendingProgram.clear();
    PendingParameters.clear();
}

// Kept outside the editor, so these two outlast a single run of the dialog; both begin at the
// first entry.
int32_t LastOptionsPage = 0;
int32_t LastColorItem = 0;

} // namespace vel
