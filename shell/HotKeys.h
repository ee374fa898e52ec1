#pragma once
// The hot-key manager: the one keeper of the program's hot keys. It holds the default keys
// built into the program ("HOTKEYTABLE"), the user's changes to them, the keys of the
// parameterised commands (fonts, sizes, font and highlight colours) and of symbols, and it
// turns the key strokes that windows offer it into hot-key codes and runs what they are
// bound to. It also keeps the system hot keys (keys that work wherever the focus is while
// the program is active), Esc while a long operation runs, and the typing of characters by
// their code with Alt held (decimal on the keypad, or X and hexadecimal digits).
//
// Codes are those of ui/KeyNames.h: byte 0 the modifiers (1 Shift, 2 Alt, 4 Ctrl), byte 1
// the virtual key, byte 2 the second stroke of a two-stroke key (its prefix is one of the
// three chord prefixes, Ctrl+K, Ctrl+Shift+K and Shift+Alt+K). 0 is no hot key.
//
// The manager is Qt-free: the windows translate their key events into virtual keys and
// modifier bits and call the entry points below; what the manager needs of the windows it
// reaches through THotKeyEnvironment, whose empty entries answer as a program without that
// part would.

#include "core/HookSlots.h"
#include "engine/ops/StyleEditRules.h"
#include "shell/ShellManagers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vel {

class TCommandManager;
struct TOptions;

// The command a key belongs to when it belongs to none.
inline constexpr int32_t NoHotKeyCommand = -1;
// The id under which Esc is registered as a system hot key while a long operation runs.
inline constexpr int32_t EscHotKeyId = 50;
// The ids of the parameterised commands of the complex-command lists 0 and 1.
inline constexpr int32_t FontNameCommand = 212100, FontSizeCommand = 212200;
// Commands whose first hot key is a system hot key: "Show next misspelling".
inline constexpr std::array<int32_t, 1> SystemHotKeyCommands{845};

// Keys that can never be assigned: the caret keys and Esc without Alt, and the window
// keys Alt+F4, Alt+Space, Ctrl+F4, Ctrl+F6 and Shift+F10 (a chord is tested with its
// prefix and once more with its second stroke in place of the first).
bool IsReservedHotKey(int32_t code);

// What the manager reaches outside itself.
struct THotKeyEnvironment {
    // The active document's window takes input now (a document is open and laid out).
    std::function<bool()> ViewReady;
    // Inserts the character typed as Alt + code ("233", "0233", "XE9") into the active
    // document's window.
    std::function<void(const std::string& code)> InsertCharByCode;
    // Closes the command bars' extended tooltip (which also ends its help context).
    std::function<void()> CloseToolbarHintWindow;
    // The Format Palette's item bound to the code: its index, or -1. The palette is made on
    // first use by whoever answers.
    std::function<int32_t(int32_t code)> FormatPaletteItemOfKey;
    // Applies the palette item to the selection, or loads it into the Format Brush.
    std::function<void(int32_t item, bool toSelection)> ApplyFormatPaletteItem;
    // The palette item's stored name, and taking its hot key away (a style takes it over).
    std::function<std::string(int32_t item)> FormatPaletteItemName;
    std::function<void(int32_t item)> TakeFormatPaletteItemKey;
    // System-wide keys, registered with the windows while the program is active: false
    // when the registration failed.
    std::function<bool(int32_t id, uint8_t modifiers, uint8_t virtualKey)> RegisterHotKey;
    std::function<void(int32_t id)> UnregisterHotKey;
    // The right Alt key (AltGr) is held: its characters are typed, never hot keys.
    std::function<bool()> RightAltDown;
    // The main window shows help for the extended tooltip's command.
    std::function<void(int32_t helpContext)> ShowHelpTopic;
    // Tells that a command bound to the key cannot run now, and why.
    std::function<void(const std::string& text)> ShowUnavailable;
};
VEL_HOOK_SLOTS(THotKeyEnvironment, ViewReady, InsertCharByCode, CloseToolbarHintWindow,
               FormatPaletteItemOfKey, ApplyFormatPaletteItem, FormatPaletteItemName,
               TakeFormatPaletteItemKey, RegisterHotKey, UnregisterHotKey, RightAltDown,
               ShowHelpTopic, ShowUnavailable)

// One record of the user's overrides: the command uses exactly these keys (none at all for
// an empty list) instead of its default keys.
struct THotKeyOverride {
    int32_t Command = 0;
    std::vector<int32_t> Keys;
    bool operator==(const THotKeyOverride&) const = default;
};

// What a key of a complex-command list stands for.
struct TComplexHotKey {
    int32_t Line = -1; // -1 when no line has the key
    int32_t List = 0;  // 0 fonts, 1 font sizes, 2 font colours, 3 highlight colours
    std::string Text;  // the font name (list 0)
    int32_t Value = 0; // the size in half-points or the colour (lists 1 to 3)
};

struct TSymbolHotKey {
    int32_t Line = -1; // -1 when no line has the key
    int32_t CharCode = 0;
    std::string FontName;
};

class THotKeyManager {
public:
    // Takes the default keys from the program's "HOTKEYTABLE" resource.
    explicit THotKeyManager(TCommandManager& commands);
    // Takes the default keys from the given table (N key codes, then N command ids); a table
    // whose size is not a whole number of pairs gives no default keys.
    THotKeyManager(TCommandManager& commands, std::span<const uint8_t> table);
    THotKeyManager(const THotKeyManager&) = delete;
    THotKeyManager& operator=(const THotKeyManager&) = delete;

    // ---- loading and saving ----
    // The user's values as start-up reads them. A damaged "HotKeyOverridesEx" (a record
    // that runs past the end of the value) keeps the records before it and drops the rest.
    void Load(const THotKeySettings& settings);
    // Puts the values into the options record, which the options saver writes.
    void SaveTo(TOptions& options) const;
    // The "HotKeyOverridesEx" value: the records newest first, then a 32-bit 0.
    std::string OverridesValue() const;
    static std::vector<THotKeyOverride> ParseOverrides(std::string_view value);

    // ---- lookups ----
    std::vector<int32_t> GetDefaultKeys(int32_t command) const;
    std::vector<int32_t> GetCommandKeys(int32_t command) const;
    // The first key of the command, 0 when it has none.
    int32_t FirstKey(int32_t command) const;
    int32_t FindCommandByKey(int32_t code) const;
    bool IsChordPrefix(int32_t code) const;
    // The text of a menu caption with the command's first hot key after a TAB.
    std::string AppendHotKeyToCaption(int32_t command, const std::string& caption) const;

    // ---- edits ----
    void StoreOverride(int32_t command, const std::vector<int32_t>& keys);
    void DeleteOverride(int32_t command);
    void AddKey(int32_t command, int32_t code);
    void RemoveKey(int32_t command, int32_t code);

    // ---- complex-command and symbol keys ----
    // The key of a parameter (0 none) and its line (-1 none).
    int32_t FindComplexHotKey(int32_t list, const std::string& text, int32_t value,
                              int32_t* line = nullptr) const;
    TComplexHotKey FindComplexByKey(int32_t code) const;
    void AddComplexHotKey(int32_t list, const std::string& param, int32_t code);
    int32_t FindSymbolHotKey(int32_t charCode, const std::string& fontName,
                             int32_t* line = nullptr) const;
    TSymbolHotKey FindSymbolByKey(int32_t code) const;
    // Gives the symbol the key: its line is replaced, or appended; key 0 deletes the line.
    void StoreSymbolHotKey(int32_t charCode, const std::string& fontName, int32_t key);

    // ---- hot keys taken over by styles ----
    // Who holds the key among the commands, the parameterised commands, the palette items
    // and the symbols, in that order, named as the style dialog's question names it. Kind
    // hhNone when none holds it.
    THotKeyHolder HolderOfKey(int32_t code) const;
    // Takes the key away from the holder found for it; false when the holder no longer
    // has it.
    bool TakeKeyFromHolder(const THotKeyTakeover& takeover);

    // Codes no command, parameter, symbol or palette item uses, in the order the Hot Keys
    // dialog offers them.
    void ListUnusedHotKeys(std::vector<int32_t>& list, bool withChords) const;

    // ---- keys ----
    // A key-down that a window offers: 1 when a hot key took it.
    int32_t ProcessKey(uint8_t shiftState, uint8_t virtualKey);
    bool ExecuteHotKey(int32_t code);
    // The key-down of a window that takes part in hot keys (no Alt held).
    int32_t CNKeyDown(uint8_t virtualKey, uint8_t shiftState);
    // A key-down with Alt held; numLock tells whether the keypad types digits.
    int32_t WMSysKeyDown(uint8_t virtualKey, uint8_t shiftState, bool numLock);
    // A key-up while Alt is held or a code is being typed: 1 when swallowed.
    int32_t HandleKeyUp(uint8_t virtualKey);
    // A character typed with Alt held that no key-down took.
    int32_t WMSysChar(char16_t character, uint8_t shiftState);

    // ---- system hot keys ----
    void RegisterSystemHotKeys(std::span<const int32_t> commandIds);
    void UnregisterSystemHotKeys();
    void RegisterEscHotKey();
    void UnregisterEscHotKey();

    // ---- state ----
    std::vector<int32_t> DefaultKeys;
    std::vector<int32_t> DefaultCommands; // parallel to DefaultKeys, smallest first
    std::vector<int32_t> RegisteredIds;
    int32_t PendingKey = 0; // a chord prefix between its two strokes, else 0
    // The user's records, newest first.
    std::vector<THotKeyOverride> Overrides;
    std::array<std::vector<std::string>, 4> ComplexLists;
    std::vector<std::string> SymbolList;
    bool KeyConsumed = false;     // the last key-down ran a hot key
    bool ExecutingHotKey = false; // a command runs because of a hot key
    bool AltNumPadKey = false;    // the last Alt key-down was a keypad key
    bool AltCodeActive = false;
    std::string AltCodeText; // decimal digits, or "X" and hexadecimal digits
    bool EscRegistered = false;
    int32_t HintHelpContext = 0; // of the command whose extended tooltip shows
    THotKeyEnvironment Environment;

private:
    bool ExecuteDocumentKey(int32_t code);
    void RunComplexKey(const TComplexHotKey& key);

    TCommandManager& commands_;
};

// The program's hot-key manager; nullptr before InstallHotKeyManager.
THotKeyManager* GetHotKeyManager();
// Makes the program's manager and fills the shell's hot-key slots and the command manager's
// hot-key lookup with it.
void InstallHotKeyManager();

// The values of a loaded options record as the manager takes them.
THotKeySettings HotKeySettingsFromOptions(const TOptions& options);

} // namespace vel
