#pragma once
// What the hot-key dialogs do to the hot-key manager: whose a key is now, taking it from that
// owner, assigning it to a command or to a font, size or colour, restoring the original keys,
// the list of every assigned key, and the backup that Cancel puts back.
//
// Format Palette items carry hot keys of their own; the palette reaches this code through
// FormatPaletteHotKeys() (empty members: no palette, no keys of its items).

#include "core/HookSlots.h"
#include "shell/HotKeys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TCommandManager;

struct TFormatPaletteHotKeys {
    // The items' keys by item index (0 for none) and putting them back: the backup.
    std::function<std::vector<int32_t>()> Keys;
    std::function<void(const std::vector<int32_t>&)> SetKeys;
    // The item's name, for "Format Palette item (%s)".
    std::function<std::string(int32_t item)> ItemName;
};
VEL_HOOK_SLOTS(TFormatPaletteHotKeys, Keys, SetKeys, ItemName)
TFormatPaletteHotKeys& FormatPaletteHotKeys();

// What a key is being assigned to: a command, or parameter of complex-command list 0 to 3
// (fonts by Text, sizes and colours by Value).
struct THotKeyTarget {
    int32_t Command = 0;
    int32_t List = -1; // -1 a command
    std::string Text;
    int32_t Value = 0;
    bool IsCommand() const { return List < 0; }
};

std::string HotKeyTargetName(TCommandManager& commands, const THotKeyTarget& target);
// The target's keys now, and its original (default) keys.
std::vector<int32_t> HotKeyTargetKeys(const THotKeyManager& keys, const THotKeyTarget& target);
std::vector<int32_t> HotKeyTargetOriginalKeys(const THotKeyManager& keys,
                                              const THotKeyTarget& target);

enum TAssignedKeyOwnerKind : uint8_t { hoNone, hoCommand, hoComplex, hoPalette, hoSymbol };
struct TAssignedKeyOwner {
    TAssignedKeyOwnerKind Kind = hoNone;
    int32_t Command = NoHotKeyCommand;
    TComplexHotKey Complex;
    int32_t PaletteItem = -1;
    TSymbolHotKey Symbol;
    std::string Name;
};
// The key's owner, looked for among commands, complex-command lines, Format Palette items
// and symbols in that order.
TAssignedKeyOwner FindAssignedKeyOwner(THotKeyManager& keys, TCommandManager& commands, int32_t code);
void TakeHotKeyFromOwner(THotKeyManager& keys, const TAssignedKeyOwner& owner, int32_t code);

// The question before a key moves from its owner to the target.
std::string ReassignHotKeyQuestion(const std::string& keyText, const std::string& owner,
                                   const std::string& target);
std::string ReservedHotKeyMessage(const std::string& keyText);
// A two-stroke key for a command that is a system hot key: the refusal, else "".
std::string ChordRefusal(const THotKeyManager& keys, const THotKeyTarget& target, int32_t code,
                         const std::string& targetName);

// Gives the key to the target: appended to a command's keys; a parameter's only key.
void AssignHotKey(THotKeyManager& keys, const THotKeyTarget& target, int32_t code);
// A parameter loses its key; a command gets its default keys back, taken from whichever
// command holds them now.
void RestoreHotKeys(THotKeyManager& keys, const THotKeyTarget& target);
// Every user record and complex-command key goes (symbols and palette items keep theirs).
void RestoreAllHotKeys(THotKeyManager& keys);

// What Cancel of the Hot Keys dialog puts back: the records, the four complex-command lists,
// the symbol keys and the palette items' keys.
struct THotKeyBackup {
    std::vector<THotKeyOverride> Overrides;
    std::array<std::vector<std::string>, 4> ComplexLists;
    std::vector<std::string> SymbolList;
    std::vector<int32_t> PaletteKeys;
    bool HasPaletteKeys = false;
};
THotKeyBackup BackUpHotKeys(const THotKeyManager& keys);
void PutBackHotKeys(THotKeyManager& keys, const THotKeyBackup& backup);

// The lines of "Assigned Hot Keys": key text, TAB, what it runs; Mine when the user made the
// binding. Sorted by key text; a command in two categories is listed once.
struct TAssignedHotKey {
    std::string Line;
    bool Mine = false;
};
std::vector<TAssignedHotKey> ListAssignedHotKeys(THotKeyManager& keys, TCommandManager& commands);

} // namespace vel
