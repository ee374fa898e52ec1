#pragma once
// The decisions of the "Options" dialog, without a window system: the check boxes of its six
// pages and the option bits each owns, the number boxes and lists, the colour schemes (the
// built-in ones and the user's), the Vozez Adid rule of "Spellcheck As-You-Type", the restart
// that loads settings from a file, and what OK does.
//
// The dialog edits a deep copy of the options record: sub-dialogs opened from it change the
// copy, never the live record, so Cancel simply drops the copy. Only the colour preview
// touches live state, and Cancel puts that back.

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "ui/ColorManager.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vel {

enum TOptionsPage : int32_t {
    opGeneral,
    opView,
    opEdit,
    opLoadSave,
    opColors,
    opSpellcheck,
    kOptionsPageCount
};
extern const char* const OptionsPageCaptions[kOptionsPageCount];

// The packed values a check box sets a bit of.
enum TOptionFlagGroup : uint8_t {
    ofgGeneral,    // General "Flags"
    ofgSpecSymb,   // View "SpecSymbTypesEx": starts at 255, an unchecked box clears its bit
    ofgFullScreen, // View "FS_GUI": starts at 255, a checked box clears its bit
    ofgView,       // View "Flags"
    ofgEdit,       // Edit "Flags"
    ofgLoadSave,   // LoadSave "Flags"
    ofgSpellcheck, // Spellcheck "Flags2"
};

struct TOptionFlagBox {
    const char* Name;
    const char* Caption;
    TOptionsPage Page;
    TOptionFlagGroup Group;
    uint8_t Bit;
    bool Inverted; // checked when the bit is clear
};
// Every check box that stands for one bit, page by page in the order the pages show them.
std::span<const TOptionFlagBox> OptionFlagBoxes();
// The bits of a group the dialog owns (every other bit of the value is kept).
uint32_t OwnedFlagBits(TOptionFlagGroup group);
uint32_t FlagGroupValue(const TOptions& options, TOptionFlagGroup group);
void SetFlagGroupValue(TOptions& options, TOptionFlagGroup group, uint32_t value);
bool FlagBoxChecked(const TOptions& options, const TOptionFlagBox& box);
// Reads all boxes (one entry per OptionFlagBoxes row) into the options: each group is first
// cleared of its owned bits (the special symbols and full-screen values start at 255, the
// spelling value at bit 5 alone), then the boxes set theirs.
void ReadFlagBoxes(TOptions& options, const std::vector<bool>& checked);

// "&All" of the special symbols: checked when bits 0-6 are all set. A click sets all eight
// bits, and clears bits 0-6 when the box was unchecked.
bool AllSpecialSymbolsShown(const TOptions& options);
void SetAllSpecialSymbols(TOptions& options, bool checked);

extern const char* const MeasurementNames[5];
extern const char* const FieldShadingNames[3];
inline constexpr int32_t kMaxHistoryItems = 30;
inline constexpr int32_t kMaxSafeguardMinutes = 120;
// Checking "&Safeguard every" starts at 3 minutes; unchecking switches it off (0).
inline constexpr int32_t kDefaultSafeguardMinutes = 3;

// The colour items of the Colors page, in scheme order.
extern const char* const ColorItemNames[kColorRoleCount];
inline constexpr int32_t kBuiltInSchemeCount = 17;
// The built-in schemes, in the order the scheme box lists them first.
const std::vector<TColorScheme>& BuiltInColorSchemes();

// The scheme list of the dialog: the built-in schemes, then the user's.
std::vector<TColorScheme> MakeSchemeList(const std::vector<TUserColorScheme>& userSchemes);
// The scheme whose colours equal `working`: the selected one first, then all in order; -1
// when none does.
int32_t MatchingScheme(const std::vector<TColorScheme>& schemes, const TColorScheme& working,
                       int32_t selected);
// The name "Sa&ve As..." proposes: the selected user scheme's, else "Color Scheme %d" with the
// smallest number from 1 that no scheme has.
std::string ProposedSchemeName(const std::vector<TColorScheme>& schemes, int32_t selected);
// Empty when the name may be used, else the message that refuses it (empty, a built-in name).
std::string CheckSchemeName(const std::string& name);
// Saves the working colours under the name: a new user scheme at the end, or the user scheme
// of that name overwritten. The index of the scheme.
int32_t SaveSchemeAs(std::vector<TColorScheme>& schemes, const TColorScheme& working,
                     const std::string& name);
// Removes a user scheme; false (and nothing removed) for a built-in one or a bad index.
bool DeleteScheme(std::vector<TColorScheme>& schemes, int32_t index);
extern const char* const BuiltInSchemeDeleteMessage;

// What the dialog needs of the running program. Each defaults to nothing done.
struct TOptionsDialogHooks {
    // The live colours changed (scheme or "SmrtClrs"): repaint every document window, the
    // command bar and the Control Board pages. Colours move no text, so nothing is re-laid
    // out.
    std::function<void()> RepaintForColors;
    // OK's steps for the windows: clear every document's instance highlighting, rebuild the
    // font boxes, reload the Symbols window's fonts, tell whether the main window is in
    // full-screen mode and toggle it, accept dropped files or not.
    std::function<void()> ClearInstanceHighlighting;
    std::function<void()> RebuildFontBoxes;
    std::function<void()> ReloadSymbolFonts;
    std::function<bool()> InFullScreen;
    std::function<void()> ToggleFullScreen;
    std::function<void(bool)> AcceptDrops;
    // True when the active document shows the print preview (its view block takes the
    // ruler and bar settings).
    std::function<bool()> InPrintPreview;
    // "&Spellcheckers && Dictionaries...": the dialog runs inside a backup of the
    // spellcheckers' files that Cancel rolls back; the backup ends with the Options dialog.
    std::function<void()> ShowSpellcheckers;
    std::function<void()> RollBackSpellcheckers;
    std::function<void()> EndSpellcheckerBackup;
    // The favourite fonts of the font manager.
    std::function<std::vector<std::string>()> FavoriteFonts;
    std::function<void(const std::vector<std::string>&)> SetFavoriteFonts;
};
VEL_HOOK_SLOTS(TOptionsDialogHooks, RepaintForColors, ClearInstanceHighlighting, RebuildFontBoxes,
               ReloadSymbolFonts, InFullScreen, ToggleFullScreen, AcceptDrops, InPrintPreview,
               ShowSpellcheckers, RollBackSpellcheckers, EndSpellcheckerBackup, FavoriteFonts,
               SetFavoriteFonts)
TOptionsDialogHooks& OptionsDialogHooks();

// The dialog's state. Live is the record OK writes to (the program's options).
class TOptionsEditor {
public:
    explicit TOptionsEditor(TOptions& live);

    TOptions& Live;
    TOptions Copy; // the working copy
    std::vector<std::string> FavoriteFonts;
    std::vector<TColorScheme> Schemes;
    TColorScheme Working;
    int32_t SelectedScheme = -1;
    std::string SaveAsName;
    bool FavoritesChanged = false;
    bool Previewed = false;

    // Snapshots for Cancel and OK.
    std::string LiveColors;
    bool LiveSmartColors = true;
    uint8_t LiveFullScreen = 0;
    std::vector<int32_t> LiveFontSizes;

    // Re-matches the scheme box after the working colours changed; a user scheme it names
    // becomes the name "Save As" proposes.
    void MatchScheme();
    void ChooseScheme(int32_t index); // copies its colours and previews
    void SetItemColor(int32_t item, int32_t color); // -1: the item's default; previews
    void SetSmartColors(bool on);                   // previews
    // Puts the working colours and "SmrtClrs" into the live record and repaints.
    void Preview();

    // "Spellcheck As-You-Type" changed to `checked` (already read into the copy). Asks
    // optional message 40 or 41 as the rule says; false when the box must be checked again.
    bool SpellAsYouTypeChanged(bool checked);

    // OK: copies the working copy into the live record and applies it.
    void Apply();
    // Cancel: undoes the preview and puts the font sizes back.
    void Revert();
};

// The settings file and restart of "Load from File...": the program's own file restarted
// with "-lsi -sfn <file>".
void RequestSettingsRestart(const std::string& iniFile);
// After a refused exit, the restart must not happen at a later one.
void ClearRestartRequest();
inline constexpr const char* LoadSettingsQuestion =
    "Do you want to load the settings from \"%s\", and restart Velmoran?";

// The page the dialog showed when it last closed, and the colour row selected then.
extern int32_t LastOptionsPage;
extern int32_t LastColorItem;

} // namespace vel
