#pragma once
// What the menus show of commands, below the GUI line: the caption an item is bound with,
// the state and caption each update gives it, the repair of duplicate accelerators, and the
// generated items of the three dynamic menus (favourites, recent documents, the window
// list). The GUI (shell/gui/CommandMenus) applies these to its Qt menus.
//
// Captions are UTF-8 with "&" marking the accelerator ("&&" a literal ampersand); the
// hot-key text follows a tab, which Qt shows right-aligned.

#include "core/DisplayText.h"
#include "core/HookSlots.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TCommandManager;
class TCommandDocQueries;

// Special ids of menu resources.
enum : int32_t {
    miFavoriteFolder = 1, // a generated folder item of the favourites menu
    miFavoritesPlaceholder = 1250,
    miFavoritesEnd = 1251,
    miRecentPlaceholder = 1300,
    miRecentEnd = 1301,
    miWindowListPlaceholder = 90300,
    miWindowListEnd = 90301,
    miRemoveObsolete = 340,
    miRemoveAll = 343,
    miFirstWindow = 90105, // 90105 + index for the first nine documents
    miOtherWindows = 90100,
};

// What an update sets on one item; unset fields stay as they are.
struct TMenuItemUpdate {
    bool Enabled = false;
    std::optional<bool> Checked; // set: the item shows a check mark, on or off
    std::optional<bool> Visible;
    std::optional<bool> Default; // shown bold; one item of a sub-menu at most
    std::optional<std::string> Caption;
    bool BreakBefore = false; // the item starts a new menu column
};

// What the captions and states read of the spelling tools and the language manager, which
// the GUI's command services supply. Empty entries answer as a program without them would.
struct TMenuEnvironment {
    // The spell-check manager's language name (811) and whether its current spellchecker
    // ignores words (814); recent languages exist (12600-12602).
    std::function<std::string()> SpellLanguageName;
    std::function<bool()> IgnoredWordsExist, RecentLanguagesExist;
};
VEL_HOOK_SLOTS(TMenuEnvironment, SpellLanguageName, IgnoredWordsExist, RecentLanguagesExist)

class TMenuBinder {
public:
    explicit TMenuBinder(TCommandManager& manager);

    // The caption an item gets when it is bound: its resource caption cut at the first tab,
    // then the command's hot-key text (not for the window-list items 90105 to 90113).
    std::string BoundCaption(int32_t id, std::string_view resourceCaption);
    // The update of an item before its menu shows. resourceCaption is the caption the item
    // was bound with, before its hot-key text; mainMenu tells an item of the main menu from
    // one of a pop-up menu.
    TMenuItemUpdate Update(int32_t id, std::string_view resourceCaption, bool mainMenu);

    TMenuEnvironment Environment;
    // Where the command document's answers come from; empty: the program's command document.
    std::function<TCommandDocQueries*()> Document;

private:
    std::string WithHotKey(int32_t id, std::string caption);
    void Captions(int32_t id, std::string_view resource, TCommandDocQueries* doc,
                  TMenuItemUpdate& update);

    TCommandManager& manager_;
};

// Check marks that follow the command's check state; the window elements that pop-up menus
// offer to hide are checked in the main menu only.
bool ShowsCheckMark(int32_t id, bool mainMenu);

// The captions of one menu level with duplicate accelerators repaired, from the last item
// to the second (the first keeps its letter): an item whose accelerator another item of the
// level has loses its single "&"s and is marked at the first letter or digit (before any
// tab) that no other item uses. Separators ("-") take no part.
std::vector<std::string> RepairAccelerators(std::vector<std::string> captions);
// The upper-cased character after the first single "&", or 0.
char32_t AcceleratorOf(std::string_view caption);

// ---- the dynamic menus ----

struct TGeneratedItem {
    std::string Caption; // "-" for a separator
    int32_t Tag = 0;     // negative: the entry -Tag of the list the menu was built from
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    std::vector<TGeneratedItem> Children; // a folder's items
};

// The favourites: every symbolic link below the folder (our shortcuts) and every empty
// sub-folder (with a trailing "/"), sub-folders first, depth first.
std::vector<std::string> ListFavoriteFiles(const std::string& folder);
// The target of a shortcut; "" when it is no link or cannot be read.
std::string ResolveShortcut(const std::string& path);
// The items of the favourites list: folders (Tag miFavoriteFolder) holding their entries,
// "(Empty)" (disabled) for empty folders, one item per shortcut captioned with its target's
// file name (Tag -index); folders before files, each in caption order ignoring case.
std::vector<TGeneratedItem> BuildFavoritesItems(const std::vector<std::string>& list,
                                                const std::string& folder);
// The recent documents' items: a separator, one item per file (Tag -index, the path fitted
// to `width`), a separator, "Remove Obsolete" and "Remove All", a separator. Nothing for an
// empty list.
std::vector<TGeneratedItem> BuildRecentDocumentsItems(const std::vector<std::string>& files,
                                                      const TTextMeasure& measure, int32_t width);
// The window list: a separator, "&1 caption" ... for the first nine documents (Tag 90105 +
// index, checked for the active one), "O&ther..." (90100) beyond nine, checked when the
// active document is not among the first nine, and a separator. Nothing without documents.
std::vector<TGeneratedItem> BuildWindowListItems(const std::vector<std::string>& captions,
                                                 int32_t active, const TTextMeasure& measure,
                                                 int32_t width);

} // namespace vel
