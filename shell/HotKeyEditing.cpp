/*
 * Gives a hot key editor its operations: name a target, find its keys, see who holds a key, take
 * it away, assign, restore and list. A target is either a command or a parameter in one of the
 * complex lists, and most functions split on IsCommand. To move a key, call FindAssignedKeyOwner,
 * then TakeHotKeyFromOwner with its result, then AssignHotKey, which does not look for other
 * owners itself. Changes go straight into the THotKeyManager and the palette hooks, so
 * BackUpHotKeys has to run before editing if PutBackHotKeys is to undo it.
 */
#include "shell/HotKeyEditing.h"

#include "core/HookSlots.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "ui/KeyNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vel {

namespace {

bool HasKey(const std::vector<int32_t>& keys, int32_t code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

TVarCommand_Param ParamOf(const THotKeyTarget& target) {
    return {target.Text, target.Value};
}

std::string PaletteItemText(int32_t item) {
    const TFormatPaletteHotKeys& palette = FormatPaletteHotKeys();
    // The hook may be unset, in which case the item is shown with an empty name.
    const std::string name = palette.ItemName ? palette.ItemName(item) : std::string();
    return "Format Palette item (" + name + ")";
}

// A number of the stored lines: decimal, signed or up to 2^32 - 1; 0 when unreadable.
int32_t StoredNumber(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text with anything after the digits counts as unreadable, so "12x" gives 0, as does an empty
    // string. Callers treat a key of 0 as no key and skip the line.
    if (end == text.c_str() || *end != '\0') return 0;
    // Going through uint32_t keeps the low 32 bits, so 4294967295 and -1 both come back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string SymbolText(const TSymbolHotKey& symbol) {
    return "'" + symbol.FontName + "' symbol #" + std::to_string(symbol.CharCode);
}

} // namespace

static THookSlot<TFormatPaletteHotKeys> formatPaletteHotKeys("FormatPaletteHotKeys");

TFormatPaletteHotKeys& FormatPaletteHotKeys() {
    return formatPaletteHotKeys.Get();
}

std::string HotKeyTargetName(TCommandManager& commands, const THotKeyTarget& target) {
    if (target.IsCommand()) return commands.GetHint(target.Command, false, true, false);
    return commands.GetParamCommandText(target.List, ParamOf(target));
}

std::vector<int32_t> HotKeyTargetKeys(const THotKeyManager& keys, const THotKeyTarget& target) {
    if (target.IsCommand()) return keys.GetCommandKeys(target.Command);
    // A parameter has at most one key reported here, and 0 means none, which becomes an empty
    // list, not a list holding 0.
    const int32_t key = keys.FindComplexHotKey(target.List, target.Text, target.Value);
    return key != 0 ? std::vector<int32_t>{key} : std::vector<int32_t>{};
}

std::vector<int32_t> HotKeyTargetOriginalKeys(const THotKeyManager& keys,
                                              const THotKeyTarget& target) {
    // Parameters have no built-in keys, so their original state is to have none.
    return target.IsCommand() ? keys.GetDefaultKeys(target.Command) : std::vector<int32_t>{};
}

// Asks the four kinds of owner in a fixed order: commands, complex lists, palette, symbols. The
// first match is returned, so a key held in two places shows its second owner only after it has
// been taken from the first. Code 0 means no key and has no owner.
TAssignedKeyOwner FindAssignedKeyOwner(THotKeyManager& keys, TCommandManager& commands, int32_t code) {
    TAssignedKeyOwner owner;
    if (code == 0) return owner;
    if (int32_t command = keys.FindCommandByKey(code); command != NoHotKeyCommand) {
        owner.Kind = hoCommand;
        owner.Command = command;
        owner.Name = commands.GetHint(command, false, true, false);
        return owner;
    }
    if (TComplexHotKey complex = keys.FindComplexByKey(code); complex.Line >= 0) {
        owner.Kind = hoComplex;
        owner.Complex = complex;
        owner.Name = commands.GetParamCommandText(complex.List, {complex.Text, complex.Value});
        return owner;
    }
    if (keys.Environment.FormatPaletteItemOfKey) {
        const int32_t item = keys.Environment.FormatPaletteItemOfKey(code);
        if (item >= 0) {
            owner.Kind = hoPalette;
            owner.PaletteItem = item;
            owner.Name = PaletteItemText(item);
            return owner;
        }
    }
    if (TSymbolHotKey symbol = keys.FindSymbolByKey(code); symbol.Line >= 0) {
        owner.Kind = hoSymbol;
        owner.Symbol = symbol;
        owner.Name = SymbolText(symbol);
    }
    return owner;
}

// The owner must come from a lookup made just before. Its line numbers are positions in the lists,
// and an earlier erase would make them point at a different entry; the size checks only catch a
// position past the end.
void TakeHotKeyFromOwner(THotKeyManager& keys, const TAssignedKeyOwner& owner, int32_t code) {
    switch (owner.Kind) {
    case hoCommand:
        keys.RemoveKey(owner.Command, code);
        break;
    case hoComplex: {
        auto& lines = keys.ComplexLists[static_cast<size_t>(owner.Complex.List)];
        if (owner.Complex.Line < static_cast<int32_t>(lines.size()))
            lines.erase(lines.begin() + owner.Complex.Line);
        break;
    }
    case hoPalette: {
        TFormatPaletteHotKeys& palette = FormatPaletteHotKeys();
        // The palette is changed by reading its whole key list, clearing one entry and writing the
        // list back, so both hooks are needed. The entry becomes 0 and is not erased, because its
        // position identifies the item.
        if (palette.Keys && palette.SetKeys) {
            std::vector<int32_t> items = palette.Keys();
            if (owner.PaletteItem < static_cast<int32_t>(items.size())) {
                items[static_cast<size_t>(owner.PaletteItem)] = 0;
                palette.SetKeys(items);
            }
        }
        break;
    }
    case hoSymbol:
        if (owner.Symbol.Line < static_cast<int32_t>(keys.SymbolList.size()))
            keys.SymbolList.erase(keys.SymbolList.begin() + owner.Symbol.Line);
        break;
    case hoNone:
        break;
    }
}

std::string ReassignHotKeyQuestion(const std::string& keyText, const std::string& owner,
                                   const std::string& target) {
    return "The \"" + keyText + "\" hot key is already assigned to the \"" + owner +
           "\" command.\rWould you like to reassign this hot key to the \"" + target +
           "\" command?";
}

std::string ReservedHotKeyMessage(const std::string& keyText) {
    return "The \"" + keyText + "\" hot key is reserved. Please choose another hot key.";
}

std::string ChordRefusal(const THotKeyManager& keys, const THotKeyTarget& target, int32_t code,
                         const std::string& targetName) {
    // Bits 16 to 23 are non-zero for a hot key of two strokes: 0x4B0043 gives 0x4B there, while
    // 0x43 gives 0.
    const bool twoStrokes = ((code >> 16) & 0xFF) != 0;
    if (!twoStrokes || !target.IsCommand()) return {};
    // The refusal concerns only commands listed in SystemHotKeyCommands. An empty string means the
    // key may be used.
    if (std::find(SystemHotKeyCommands.begin(), SystemHotKeyCommands.end(), target.Command) ==
        SystemHotKeyCommands.end())
        return {};
    std::string prefixes;
    // The first three default keys are the components named in the message, one per line. The size
    // test keeps a shorter table from being read past its end.
    for (size_t i = 0; i < 3 && i < keys.DefaultKeys.size(); ++i)
        prefixes += (i ? "\r" : "") + HotKeyCodeToText(keys.DefaultKeys[i]);
    return "The \"" + targetName +
           "\" operation cannot be associated with\ra hot key containing any of the following "
           "components:\r\r" +
           prefixes;
}

void AssignHotKey(THotKeyManager& keys, const THotKeyTarget& target, int32_t code) {
    if (target.IsCommand()) {
        keys.AddKey(target.Command, code);
        return;
    }
    // The line stays -1 when the target has no entry yet. An existing entry is removed before the
    // new one is added, so a parameter does not collect several keys.
    int32_t line = -1;
    keys.FindComplexHotKey(target.List, target.Text, target.Value, &line);
    auto& lines = keys.ComplexLists[static_cast<size_t>(target.List)];
    if (line >= 0) lines.erase(lines.begin() + line);
    // List 0 stores its parameter as text, the other lists store a decimal number;
    // ListAssignedHotKeys reads them back by the same rule.
    keys.AddComplexHotKey(target.List, target.List == 0 ? target.Text : std::to_string(target.Value),
                          code);
}

void RestoreHotKeys(THotKeyManager& keys, const THotKeyTarget& target) {
    // With no built-in key to return to, restoring a parameter just means erasing its line.
    if (!target.IsCommand()) {
        int32_t line = -1;
        keys.FindComplexHotKey(target.List, target.Text, target.Value, &line);
        auto& lines = keys.ComplexLists[static_cast<size_t>(target.List)];
        if (line >= 0) lines.erase(lines.begin() + line);
        return;
    }
    const std::vector<int32_t> defaults = keys.GetDefaultKeys(target.Command);
    // Default keys that now belong to another command are taken back first. Deleting the override
    // alone would leave such a key with two commands.
    for (size_t i = defaults.size(); i-- > 0;) {
        const int32_t holder = keys.FindCommandByKey(defaults[i]);
        if (holder != NoHotKeyCommand && holder != target.Command)
            keys.RemoveKey(holder, defaults[i]);
    }
    keys.DeleteOverride(target.Command);
}

void RestoreAllHotKeys(THotKeyManager& keys) {
    // Without overrides the commands are back on their default keys. Symbol and palette keys are
    // not reset here.
    keys.Overrides.clear();
    for (auto& list : keys.ComplexLists)
        list.clear();
}

THotKeyBackup BackUpHotKeys(const THotKeyManager& keys) {
    THotKeyBackup backup;
    backup.Overrides = keys.Overrides;
    backup.ComplexLists = keys.ComplexLists;
    backup.SymbolList = keys.SymbolList;
    const TFormatPaletteHotKeys& palette = FormatPaletteHotKeys();
    // Keys are saved only if they can also be written back. The flag tells a palette whose key
    // list is empty from one that was not saved.
    if (palette.Keys && palette.SetKeys) {
        backup.PaletteKeys = palette.Keys();
        backup.HasPaletteKeys = true;
    }
    return backup;
}

void PutBackHotKeys(THotKeyManager& keys, const THotKeyBackup& backup) {
    // The lists are replaced as a whole, so keys added since the backup disappear as well.
    keys.Overrides = backup.Overrides;
    keys.ComplexLists = backup.ComplexLists;
    keys.SymbolList = backup.SymbolList;
    const TFormatPaletteHotKeys& palette = FormatPaletteHotKeys();
    if (backup.HasPaletteKeys && palette.SetKeys) palette.SetKeys(backup.PaletteKeys);
}

std::vector<TAssignedHotKey> ListAssignedHotKeys(THotKeyManager& keys, TCommandManager& commands) {
    std::vector<TAssignedHotKey> lines;
    // A command can stand in more than one category, so a line with the same text is dropped. The
    // first one stays, along with its mark.
    auto add = [&](const std::string& line, bool mine) {
        for (const TAssignedHotKey& held : lines)
            if (held.Line == line) return;
        lines.push_back({line, mine});
    };
    for (int32_t c = 0; c < COMMAND_CATEGORY_COUNT; ++c) {
        for (int32_t id : CommandCategory(c).Commands) {
            // An id of 0 ends the category's list.
            if (id == 0) break;
            const std::vector<int32_t> current = keys.GetCommandKeys(id);
            const std::vector<int32_t> defaults = keys.GetDefaultKeys(id);
            // A key is marked as the user's own when it is not among the command's defaults. The
            // entries are walked backwards, which does not affect the final order because the
            // lines are sorted at the end.
            for (size_t i = current.size(); i-- > 0;)
                add(HotKeyCodeToText(current[i]) + "\t" + commands.GetHint(id, false, true, false),
                    !HasKey(defaults, current[i]));
        }
    }
    for (int32_t list = 0; list < 4; ++list) {
        const auto& entries = keys.ComplexLists[static_cast<size_t>(list)];
        for (size_t i = entries.size(); i-- > 0;) {
            // An entry is the parameter, a tab and the key code. Lines without a tab or with an
            // unreadable key are skipped, so one bad line does not spoil the list.
            const size_t tab = entries[i].find('\t');
            if (tab == std::string::npos) continue;
            const std::string param = entries[i].substr(0, tab);
            const int32_t key = StoredNumber(entries[i].substr(tab + 1));
            if (key == 0) continue;
            const TVarCommand_Param value{list == 0 ? param : std::string(),
                                          list == 0 ? 0 : StoredNumber(param)};
            add(HotKeyCodeToText(key) + "\t" + commands.GetParamCommandText(list, value), true);
        }
    }
    for (size_t i = keys.SymbolList.size(); i-- > 0;) {
        const std::string& line = keys.SymbolList[i];
        // A symbol line has three fields: "Arial", 61 and 1234, separated by tabs, mean character
        // 61 of Arial on key 1234. Without any tab, first + 1 wraps to 0 and the second search
        // fails too, so the check below covers both.
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        TSymbolHotKey symbol;
        symbol.FontName = line.substr(0, first);
        symbol.CharCode = StoredNumber(line.substr(first + 1, second - first - 1));
        const int32_t key = StoredNumber(line.substr(second + 1));
        if (key == 0) continue;
        add(HotKeyCodeToText(key) + "\t" + SymbolText(symbol), true);
    }
    const TFormatPaletteHotKeys& palette = FormatPaletteHotKeys();
    if (palette.Keys) {
        const std::vector<int32_t> items = palette.Keys();
        // The loop stops after item 1, so item 0 is never listed. An empty list is handled too,
        // since 0 is not greater than 1.
        for (size_t i = items.size(); i-- > 1;)
            if (items[i] != 0)
                add(HotKeyCodeToText(items[i]) + "\t" + PaletteItemText(static_cast<int32_t>(i)),
                    true);
    }
    // Lines begin with the key text, so sorting them as plain strings puts entries for the same
    // key next to each other.
    std::sort(lines.begin(), lines.end(),
              [](const TAssignedHotKey& a, const TAssignedHotKey& b) { return a.Line < b.Line; });
    return lines;
}

} // namespace vel
