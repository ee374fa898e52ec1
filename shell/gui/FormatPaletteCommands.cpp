/*
 * Ties the palette of stored formats to the rest of the program by filling callback slots: command
 * handlers, a board page factory, hot key lookups, enabling facts and the save at exit. Most
 * commands need the page, while the two hot key entry points also work on the palette alone. To
 * apply an item without a page, they copy it onto the Format Brush and run the brush's command
 * under a state flag.
 */
#include "shell/gui/FormatPaletteCommands.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "panels/FormatPalette.h"
#include "panels/gui/FormatPalManager.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/ControlBoard.h"
#include "shell/EnablingRules.h"
#include "shell/HotKeyEditing.h"
#include "shell/HotKeys.h"
#include "shell/ShellManagers.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"

#include <QCursor>
#include <QMenu>

namespace vel {

namespace {

constexpr int32_t kPalAdd = 15800, kPalEditMenu = 15810, kPalEditFirst = 15811, kPalEditLast = 15814;
constexpr int32_t kPalDelete = 15820, kPalRestore = 15825, kPalLoadBrush = 15830, kPalApply = 15835;
constexpr int32_t kPalPickFormat = 706, kPalNormalMode = 700, kPalFormatBrushMode = 702;
constexpr int32_t kPalApplyBrush = 15550;

// The guard matters: calling an empty std::function throws, and the stored one stays empty until a
// page is installed.
void FocusPaletteDocument(const std::function<void()>& focus) {
    if (focus) focus();
}

std::function<void()>& PaletteFocusFunction() {
    static std::function<void()> focus;
    return focus;
}

// 706 switches picking on, and off again when it is on.
void SwitchPalettePickingMode(TCommandManager& manager) {
    // Any mode other than picking, the Format Brush's included, turns into picking; switching off
    // goes to normal mode, not to the earlier one.
    const uint8_t mode = manager.MainFormMode == mmPickFormat ? uint8_t{mmNormal}
                                                              : uint8_t{mmPickFormat};
    manager.MainFormMode = mode;
    TDoc* doc = GetCommandDocument();
    TViewRecord& slot = doc && doc->PrintPreview ? OptionsHolder().PreviewViewFlags
                                                 : OptionsHolder().NormalViewFlags;
    slot.MouseMode = mode;
    EditorHost().RequestCursorRefresh();
    RequestInterfaceUpdate();
}

// Without a page, adding and the edit menu still work, and 15830 can still switch the brush off.
// The repaint and update at the end run for every id, even when nothing was done.
void RunFormatPaletteCommand(TCommandManager& manager, int32_t id) {
    TFormatPalManager* page = FormatPalettePage();
    switch (id) {
    case kPalAdd:
        if (page)
            page->AddFormat(nullptr);
        else
            FormatPalette().AddItem(nullptr);
        break;
    case kPalEditMenu:
        if (TMainForm* form = GetMainForm())
            if (QMenu* menu = form->GetPopupMenu("FMTPALEDIT")) menu->popup(QCursor::pos());
        break;
    case kPalDelete:
        if (page) page->DeleteItem();
        break;
    case kPalRestore:
        if (page) page->RestoreDefaults();
        break;
    // Works as a switch: with the brush on it only returns to normal mode (700) and loads nothing.
    // A highlighted item below 0 means none, so nothing is loaded then either.
    case kPalLoadBrush:
        if (manager.MainFormMode == mmFormatBrush)
            manager.Execute(kPalNormalMode);
        else if (page && page->HighlightedItem() >= 0)
            LoadFormatBrushFromPalette(page->HighlightedItem());
        break;
    case kPalApply:
        if (page && page->HighlightedItem() >= 0) page->ApplyItem(page->HighlightedItem());
        break;
    default:
        if (id >= kPalEditFirst && id <= kPalEditLast && page) page->EditItem(id);
        break;
    }
    manager.RepaintFormatControls();
    RequestInterfaceUpdate();
}

} // namespace

// The item is checked first, so a bad index changes neither the mode nor the brush. The copy
// follows the mode switch, so the item's formats are written last. With the brush already on, only
// its contents are replaced.
void LoadFormatBrushFromPalette(int32_t item) {
    if (!FormatPalette().Item(item)) return;
    TCommandManager& manager = GetCommandManager();
    if (manager.MainFormMode != mmFormatBrush) manager.Execute(kPalFormatBrushMode);
    CopyPaletteItemToBrush(item);
    RequestInterfaceUpdate();
    manager.RepaintFormatControls();
    FocusPaletteDocument(PaletteFocusFunction());
}

// With a page, its ApplyItem does the whole job. Otherwise the item's formats are copied to the
// brush, command 15550 applies them, and the focus function runs last.
void ApplyFormatPaletteItemToSelection(int32_t item) {
    if (TFormatPalManager* page = FormatPalettePage()) {
        page->ApplyItem(item);
        return;
    }
    if (!FormatPalette().Item(item)) return;
    CopyPaletteItemToBrush(item);
    TCommandManager& manager = GetCommandManager();
    // Execute takes just an id, so this flag marks the run as coming from the palette. It is up
    // only while the command runs, so that later uses of 15550 are not marked.
    manager.StateFlags |= sfFormatPaletteBrush;
    manager.Execute(kPalApplyBrush);
    manager.StateFlags &= ~sfFormatPaletteBrush;
    FocusPaletteDocument(PaletteFocusFunction());
}

// The focus function is kept twice: in the shared slot for the two entry points, and by value in
// the factory for the pages it builds. No page is made until the factory is called.
void InstallFormatPalettePage(const std::function<void()>& focusDocument) {
    PaletteFocusFunction() = focusDocument;
    BoardPageFactory(BOARD_FORMAT_PALETTE) = [focusDocument](TControlBoard&) {
        TFormatPalPageServices services;
        // The document and the manager are looked up at each call instead of captured, so the page
        // follows a change of the active document.
        services.ActiveDocument = [] { return GetActiveDocument(); };
        services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.FocusDocument = focusDocument;
        services.RequestUpdate = [] { RequestInterfaceUpdate(); };
        services.RepaintFormatControls = [] { GetCommandManager().RepaintFormatControls(); };
        services.BrushOn = [] { return GetCommandManager().MainFormMode == mmFormatBrush; };
        services.ApplyBrushToSelection = [] {
            TCommandManager& manager = GetCommandManager();
            manager.StateFlags |= sfFormatPaletteBrush;
            manager.Execute(kPalApplyBrush);
            manager.StateFlags &= ~sfFormatPaletteBrush;
        };
        services.CommandGlyph = [](int32_t id) { return DrawCommandGlyph(id); };
        TFormatPalManager* page = CreateFormatPalettePage(nullptr, std::move(services));
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->List;
        // Both functions hold the bare page pointer, so they may be called only while the page
        // exists.
        content.Refresh = [page] { RefreshFormatPalettePage(*page); };
        content.Repaint = [page] { page->List->viewport()->update(); };
        return content;
    };
}

// Call it once: another call would wrap SaveHotKeys around itself again. The handlers hold the
// manager by reference and so need it to stay alive.
void RegisterFormatPaletteCommands(TCommandManager& manager) {
    const auto run = [&manager](int32_t id) { RunFormatPaletteCommand(manager, id); };
    for (const auto& [first, last] :
         {std::pair{kPalAdd, kPalAdd}, std::pair{kPalEditMenu, kPalEditLast}, std::pair{kPalDelete, kPalDelete},
          std::pair{kPalRestore, kPalRestore}, std::pair{kPalLoadBrush, kPalLoadBrush},
          std::pair{kPalApply, kPalApply}})
        manager.RegisterHandler({first, last, run, {}});
    manager.RegisterHandler(
        {kPalPickFormat, kPalPickFormat, [&manager](int32_t) { SwitchPalettePickingMode(manager); }, {}});
    // The bars' format buttons and the palette's list show the current format and the
    // Format Brush's.
    manager.Environment.RepaintFormatControls = [] {
        if (TCommandBarBand* band = GetCommandBand())
            for (QWidget* control : band->findChildren<QWidget*>())
                control->update();
        if (TFormatPalManager* page = FormatPalettePage()) page->List->viewport()->update();
    };
    // A click in picking mode adds the clicked format, through the page when it exists.
    FormatPickedHandler() = [](const TCharFormat& format) {
        if (TFormatPalManager* page = FormatPalettePage())
            page->AddFormat(&format);
        else
            FormatPalette().AddItem(&format);
        RequestInterfaceUpdate();
    };
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.FormatPaletteEmpty = [] { return FormatPalette().Count() == 0; };
        rules->Environment.FormatPaletteIsDefault = [] { return !FormatPalette().Changed; };
    }
    if (THotKeyManager* keys = GetHotKeyManager()) {
        keys->Environment.FormatPaletteItemOfKey = [](int32_t code) {
            return FormatPalette().ItemOfKey(code);
        };
        keys->Environment.ApplyFormatPaletteItem = [](int32_t item, bool toSelection) {
            if (toSelection)
                ApplyFormatPaletteItemToSelection(item);
            else
                LoadFormatBrushFromPalette(item);
        };
        keys->Environment.FormatPaletteItemName = [](int32_t item) {
            const TStyle* style = FormatPalette().Item(item);
            return style ? style->DisplayName : std::string();
        };
        // A key of 0 means none. The palette is marked changed only when a key was really taken,
        // so an item without one leaves it as it was.
        keys->Environment.TakeFormatPaletteItemKey = [](int32_t item) {
            if (TStyle* style = FormatPalette().Item(item); style && style->HotKey != 0) {
                style->HotKey = 0;
                FormatPalette().MarkChanged();
            }
        };
    }
    // The Hot Keys dialog backs the items' keys up and puts them back on Cancel.
    TFormatPaletteHotKeys& paletteKeys = FormatPaletteHotKeys();
    // One entry per item in palette order, with 0 for items without a key, because SetKeys matches
    // keys to items by position alone.
    paletteKeys.Keys = [] {
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < FormatPalette().Count(); ++i)
            keys.push_back(FormatPalette().Item(i)->HotKey);
        return keys;
    };
    paletteKeys.SetKeys = [](const std::vector<int32_t>& keys) {
        TFormatPalette& palette = FormatPalette();
        bool changed = false;
        // The shorter length ends the loop: with 12 items and 10 keys, items 0 to 9 are set and
        // items 10 and 11 keep theirs.
        for (int32_t i = 0; i < palette.Count() && i < static_cast<int32_t>(keys.size()); ++i)
            if (TStyle* style = palette.Item(i); style->HotKey != keys[static_cast<size_t>(i)]) {
                style->HotKey = keys[static_cast<size_t>(i)];
                changed = true;
            }
        if (changed) palette.MarkChanged();
    };
    paletteKeys.ItemName = [](int32_t item) {
        const TStyle* style = FormatPalette().Item(item);
        return style ? style->DisplayName : std::string();
    };
    // The palette goes into the options record with the hot keys, before the options are
    // written at exit; a palette never made keeps what was stored.
    TShellManagers& managers = ShellManagers();
    // The capture copies the old function before the assignment replaces it, so whatever was
    // installed earlier still runs, and runs first.
    managers.SaveHotKeys = [saveKeys = managers.SaveHotKeys] {
        if (saveKeys) saveKeys();
        if (FormatPaletteMade()) Options().FormatPalette = FormatPalette().StoredText();
    };
    if (!managers.FreeFormatPalette) managers.FreeFormatPalette = [] { FreeFormatPalette(); };
}

} // namespace vel
