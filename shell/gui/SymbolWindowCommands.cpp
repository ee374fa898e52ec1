#include "shell/gui/SymbolWindowCommands.h"

#include "core/Settings.h"
#include "dialogs/OptionsEditor.h"
#include "panels/gui/InsertSymbol.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/HotKeys.h"
#include "shell/ShellManagers.h"
#include "shell/gui/HotKeyEdit.h"
#include "ui/FontManager.h"

namespace vel {

namespace {

constexpr int32_t kInsertSymbolCommand = 3580;

} // namespace

void RegisterSymbolWindowCommands(TCommandManager& manager) {
    manager.RegisterHandler({kInsertSymbolCommand, kInsertSymbolCommand,
                             [](int32_t) { ShowInsertSymbolForm(); }, {}});
    TSymbolWindowServices& services = SymbolWindowServices();
    services.ActiveDocument = [] { return GetActiveDocument(); };
    services.RunCommand = [](int32_t command) { return GetCommandManager().Execute(command); };
    services.RunCommandOn = [](TDoc& doc, int32_t command) {
        TCommandDocumentScope scope(&doc);
        return GetCommandManager().Execute(command);
    };
    services.EditHotKey = [](int32_t& code, const std::string& caption) {
        return EditHotKey(code, caption, true);
    };
    services.SymbolHotKey = [](int32_t code, const std::string& font) {
        const THotKeyManager* keys = GetHotKeyManager();
        return keys ? keys->FindSymbolHotKey(code, font) : 0;
    };
    services.SetSymbolHotKey = [](int32_t code, const std::string& font, int32_t key) {
        if (THotKeyManager* keys = GetHotKeyManager()) keys->StoreSymbolHotKey(code, font, key);
    };
    services.CommandKeyText = [](int32_t command) {
        return GetCommandManager().GetCommandHotKeyText(command);
    };
    services.ClipSaved = [](const std::string&) { RequestInterfaceUpdate(); };
    // The window's font and code go into the options with the hot keys, before the options
    // are written at exit; the window goes with the other tool windows.
    TShellManagers& managers = ShellManagers();
    managers.SaveHotKeys = [saveKeys = managers.SaveHotKeys] {
        if (saveKeys) saveKeys();
        if (!InsertSymbolFormMade()) return;
        TInsertSymbolForm& form = InsertSymbolForm();
        Options().Internal.InsSymbol_Font = form.CurrentFont();
        if (!form.CharMap->Codes.empty())
            Options().Internal.InsSymbol_Symbol = form.CharMap->CurrentCode;
    };
    // Fonts installed or removed while the program runs reach the window's font box.
    TFontManager::FontsChangedHook = [previous = TFontManager::FontsChangedHook.Get()] {
        if (previous) previous();
        if (InsertSymbolFormMade()) InsertSymbolForm().ReloadFonts();
    };
    managers.FreeToolWindows = [previous = managers.FreeToolWindows] {
        FreeInsertSymbolForm();
        if (previous) previous();
    };
    managers.HideToolWindows = [previous = managers.HideToolWindows] {
        if (InsertSymbolFormMade()) InsertSymbolForm().hide();
        if (previous) previous();
    };
    // Options OK may have changed the favourite fonts, which the font box lists first.
    OptionsDialogHooks().ReloadSymbolFonts = [] {
        if (InsertSymbolFormMade()) InsertSymbolForm().ReloadFonts();
    };
}

} // namespace vel
