#pragma once
// The shell's managers that are built after the main window: the hot-key, toolbar, clipboard
// and autocorrect managers, the inline preview cache, the find window and the other tool
// windows, the command manager, the spell-check manager, the format palette, the update
// check, the main-window timers and the documents' safe copies. Start-up, the main window
// and shutdown call them by their own names through these slots; each manager's own code
// fills its slots when it exists.
//
// An empty slot does nothing. A question put to an empty slot gets the answer of a program
// without that manager: no hot key is taken, nothing refuses to close, no update is due, a
// document's safe copy or emergency copy is not written (false, so that callers never take
// an unwritten copy for a written one).

#include "core/HookSlots.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TDoc;
class TAutocorrectManager;

// The hot keys the "General" section holds, as start-up reads them for the hot-key manager.
struct THotKeySettings {
    std::string Overrides;                          // "HotKeyOverridesEx": a 32-bit zero when empty
    std::array<std::string, 4> ComplexCmdHotKeys{}; // one entry a line
    std::string SymbolHotKeys;                      // one entry a line
};

// How a manager is made and freed.
struct TShellManagerSlot {
    std::function<void()> Create, Free;
};
VEL_HOOK_SLOTS(TShellManagerSlot, Create, Free)

struct TShellManagers {
    // Made at start-up before the associate and uninstall modes, freed at the end of shutdown.
    TShellManagerSlot ClipboardManager;   // TClipboardManager
    TShellManagerSlot InlinePreviewCache; // TInlinePreviewCache
    TShellManagerSlot AutocorrectManager; // TAutocorrectManager
    // Made with the main window, freed right after it.
    TShellManagerSlot ToolbarManager;  // TToolbarManager
    TShellManagerSlot FindReplaceForm; // TFindReplaceForm, made hidden
    // Freed at exit when they were made: the overused-words, Insert Symbol, Go To and batch
    // conversion windows. HideToolWindows hides the find window and those of them that exist.
    std::function<void()> FreeToolWindows, HideToolWindows;
    // Made on first use, freed at the end of shutdown.
    std::function<void()> FreeSpellcheckManager; // with its shared word lists
    std::function<void()> FreeFormatPalette;

    // THotKeyManager.
    std::function<void(const THotKeySettings&)> LoadHotKeys;
    std::function<void()> RegisterGlobalHotKeys, UnregisterGlobalHotKeys;
    // Puts the user's hot keys into the options record before the options are saved at exit.
    std::function<void()> SaveHotKeys;
    // The hot-key manager's key handler: true when a hot key ran. virtualKey is the key's
    // Windows virtual-key code, modifiers the modifier bits of a hot-key code.
    std::function<bool(uint8_t virtualKey, uint8_t modifiers)> HotKeyKeyDown;

    // TToolbarManager.SetToolbarMetrics. (The toolbar buttons make their drop-down menus
    // with the bars.)
    std::function<void()> SetToolbarMetrics;
    // The Customize Toolbars dialog is open: the main window refuses to close meanwhile.
    std::function<bool()> CustomizeToolbarsOpen;

    // TCommandManager.Execute: false when the command is not enabled or has no handler.
    std::function<bool(int32_t command)> Execute;
    // A cancellable command runs: the Esc hot key cancels it.
    std::function<bool()> CancellableCommandRunning;
    std::function<void()> RequestCommandCancel;
    // The command manager's application-activated and clipboard-changed flags.
    std::function<void()> ApplicationActivated, ClipboardChanged;

    // TClipboardManager.CheckBeforeExit: false refuses closing.
    std::function<bool()> ClipboardCheckBeforeExit;
    // The clipboard history document (the Davevu Vode), and freeing it after a failure
    // inside a sensitive operation on it.
    std::function<bool(const TDoc& document)> IsClipboardHistory;
    std::function<void()> FreeClipboardHistory;

    // The open document project writes its project file at close: false when that failed.
    std::function<bool()> WriteOpenProject;

    // FinishUpdateAtStartup, IsUpdateCheckDue and RunUpdateCheck.
    std::function<void()> FinishUpdateAtStartup;
    std::function<bool()> IsUpdateCheckDue;
    std::function<void()> RunUpdateCheck;
    // The Quick Personalization wizard.
    std::function<void()> QuickPersonalization;

    // TDoc.WriteSafeCopy: true when the document's safe copy was written.
    std::function<bool(TDoc& document)> WriteSafeCopy;
    // Puts a document's engine back in a usable state after a failure inside a sensitive
    // operation (it may throw; the caller ignores that).
    std::function<void(TDoc& document)> ResetEngineState;

    // The main window's timers (1, 2, 9, 10, 11, 12 and 100) run only once their handler
    // exists; each tick calls it with the timer's number, and a timer whose tick answers
    // false rests until the main window wakes its timers.
    std::function<bool(int32_t timer)> MainTimer;
};
VEL_HOOK_SLOTS(TShellManagers, ClipboardManager, InlinePreviewCache, AutocorrectManager,
               ToolbarManager, FindReplaceForm, FreeToolWindows, HideToolWindows,
               FreeSpellcheckManager, FreeFormatPalette, LoadHotKeys, RegisterGlobalHotKeys,
               UnregisterGlobalHotKeys, SaveHotKeys, HotKeyKeyDown, SetToolbarMetrics,
               CustomizeToolbarsOpen, Execute, CancellableCommandRunning, RequestCommandCancel,
               ApplicationActivated, ClipboardChanged, ClipboardCheckBeforeExit, IsClipboardHistory,
               FreeClipboardHistory, WriteOpenProject, FinishUpdateAtStartup, IsUpdateCheckDue,
               RunUpdateCheck, QuickPersonalization, WriteSafeCopy, ResetEngineState, MainTimer)

TShellManagers& ShellManagers();

// Fills the autocorrect manager's slot with what the program reads of the autocorrect rule
// sets so far: the language-specific option bits of each language that has options ("Flags"
// of the settings section "Autocorrect\<primary language>"; all bits on by default, but for
// French "Separate thousands with spaces"), read when start-up makes the manager and handed
// to the case rules of core/NumberFormat.h until shutdown frees it.
void InstallAutocorrectOptionFlags();
// The rule sets the autocorrect manager's slot made (and installed as the document model's
// autocorrect lookup); nullptr before start-up made them or after shutdown freed them.
TAutocorrectManager* AutocorrectRules();
// Writes every rule set made so far to the settings.
void SaveAutocorrectRules();

} // namespace vel
