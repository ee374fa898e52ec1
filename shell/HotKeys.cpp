/*
 * Turns key presses into commands, inserted characters, styles, font settings and palette items,
 * and keeps the tables that say which key belongs to what. Command keys come from a default table
 * overlaid by user records; fonts, sizes, colours and symbols have keys in tab-separated text
 * lines. A press enters through CNKeyDown, WMSysKeyDown or WMSysChar, passes ProcessKey, which
 * joins two-stroke chords in PendingKey, and reaches ExecuteHotKey, which tries commands before
 * the active document's keys. KeyConsumed and the Alt-code state carry over between messages.
 * InstallHotKeyManager must run before GetHotKeyManager returns a manager, and it connects the
 * manager to the shell.
 */
#include "shell/HotKeys.h"

#include "core/Encrypt.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "docwindow/CharByCode.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/Help.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace vel {

namespace {

constexpr uint8_t ModifierBits = hkShift | hkAlt | hkCtrl;
constexpr uint8_t VK_PRIOR = 0x21, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_X = 0x58;
constexpr uint8_t VK_RMENU = 0xA5;
// Doubles as the failure mark of ParseNumber, so the texts "-2147483648" and "2147483648", which
// both come out as this value, count as unparsable too.
constexpr int32_t UnparsableNumber = INT32_MIN;

// Commands that a key may find unavailable without a word to the user: closing, saving,
// undo and redo, and the browse steps are pressed often when there is nothing to do.
constexpr int32_t QuietCommands[] = {140, 180, 220, 3840, 3860, 4225, 4226};

// A key code packs the modifiers into bits 0 to 7, the key into bits 8 to 15 and a chord's second
// key into bits 16 to 23. Ctrl+K is 0x4B04, and Ctrl+K followed by X is 0x584B04. A single-stroke
// key has 0 as its second key.
uint8_t KeyOf(int32_t code) {
    return static_cast<uint8_t>(code >> 8);
}
uint8_t SecondKeyOf(int32_t code) {
    return static_cast<uint8_t>(code >> 16);
}
int32_t MakeCode(uint8_t modifiers, uint8_t key, uint8_t second = 0) {
    return modifiers | key << 8 | second << 16;
}

// A whole decimal 32-bit number, sign allowed; anything else is unparsable.
int32_t ParseNumber(std::string_view text) {
    // Parsing into 64 bits lets the range test below see values that would not fit 32 bits. Both
    // signed and unsigned 32-bit spellings pass, so "4294967295" and "-1" give the same result,
    // -1.
    int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || value < INT32_MIN ||
        value > UINT32_MAX)
        return UnparsableNumber;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The result has at least one field, even for an empty line, so callers may read fields[0] without
// a test. A trailing tab adds an empty last field: "a<TAB>" gives "a" and "".
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Accepts both LF and CRLF endings. Empty lines in the middle are kept, but a final line break
// does not add an empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// The caller must make sure that four bytes exist at the position, since there is no range check
// here. The bytes are taken from the highest down, so 04 4B 00 00 reads as 0x4B04 whatever the
// machine's byte order.
int32_t ReadLe32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}
void AppendLe32(std::string& bytes, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

bool Contains(const std::vector<int32_t>& keys, int32_t code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

// A line of SymbolList, when it is well formed: font, character code (32..65535), key.
bool ParseSymbolLine(const std::string& line, std::string& font, int32_t& charCode, int32_t& key) {
    // The font is written only once the whole line has passed, but charCode and key may already
    // hold unusable values when the result is false, so callers must not read them then. The upper
    // limit of 65535 is what lets ExecuteDocumentKey narrow the code to 16 bits.
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() != 3 || fields[0].empty()) return false;
    charCode = ParseNumber(fields[1]);
    key = ParseNumber(fields[2]);
    if (charCode < 32 || charCode > 65535 || key == UnparsableNumber) return false;
    font = fields[0];
    return true;
}

std::unique_ptr<THotKeyManager> theManager;

} // namespace

bool IsReservedHotKey(int32_t code) {
    // Without Alt, Esc and the keys from Page Up to the Down arrow (0x21 to 0x28) are reserved
    // under whatever Shift or Ctrl state comes with them.
    const uint8_t key = KeyOf(code);
    if ((code & hkAlt) == 0 && (key == VK_ESCAPE || (key >= VK_PRIOR && key <= VK_DOWN)))
        return true;
    int32_t single = code & 0xFFFF;
    // A chord is judged by its second stroke combined with the modifiers of the first. Ctrl+K
    // followed by F4 is 0x734B04, which becomes 0x7304 here, so it is reserved just as Ctrl+F4 is.
    if (SecondKeyOf(code) != 0) single = (code & 0xFF) | SecondKeyOf(code) << 8;
    switch (single) {
    case 0x7302: // Alt+F4
    case 0x2002: // Alt+Space
    case 0x7304: // Ctrl+F4
    case 0x7504: // Ctrl+F6
    case 0x7901: // Shift+F10
        return true;
    default:
        return false;
    }
}

THotKeyManager::THotKeyManager(TCommandManager& commands)
    : THotKeyManager(commands, GetResourceData("HOTKEYTABLE", "RCDATA")) {}

THotKeyManager::THotKeyManager(TCommandManager& commands, std::span<const uint8_t> table)
    : commands_(commands) {
    // The table holds n 32-bit keys followed by their n command ids, hence 8 bytes per binding. In
    // a 24-byte table n is 3, and binding 1 has its key at offset 4 and its command at offset 16.
    // Any other size leaves the manager without default keys.
    if (table.size() % 8 != 0) return;
    const size_t n = table.size() / 8;
    const std::string_view bytes(reinterpret_cast<const char*>(table.data()), table.size());
    for (size_t i = 0; i < n; ++i) {
        // The two vectors run in parallel, and the table's order matters: GetDefaultKeys searches
        // the commands as an ascending list, and IsChordPrefix takes the first three keys as the
        // chord prefixes.
        DefaultKeys.push_back(ReadLe32(bytes, 4 * i));
        DefaultCommands.push_back(ReadLe32(bytes, 4 * (n + i)));
    }
}

// ---------------------------------------------------------------------------------------
// Loading and saving

std::vector<THotKeyOverride> THotKeyManager::ParseOverrides(std::string_view value) {
    // Records are read while their start lies before the terminator's 4 bytes; the first
    // record that would run past the value ends the reading, so a damaged value keeps the
    // records before the damage.
    std::vector<THotKeyOverride> records;
    size_t at = 0;
    // The size test comes first because value.size() - 4 is unsigned and would wrap for a shorter
    // value. One record with one key takes 12 bytes plus the 4 of the terminator: after it, at is
    // 12, which is not below 16 - 4, and the loop ends.
    while (value.size() >= 4 && at < value.size() - 4 && value.size() - at >= 8) {
        const int32_t command = ReadLe32(value, at);
        const int32_t count = ReadLe32(value, at + 4);
        // The count comes from stored data, so it is compared with the number of keys that still
        // fit. Dividing the remaining bytes, rather than multiplying the count, keeps a huge count
        // from overflowing.
        if (count < 0 || static_cast<size_t>(count) > (value.size() - at - 8) / 4) break;
        THotKeyOverride record{command, {}};
        record.Keys.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            record.Keys.push_back(ReadLe32(value, at + 8 + 4 * static_cast<size_t>(i)));
        records.push_back(std::move(record));
        at += 8 + 4 * static_cast<size_t>(count);
    }
    return records;
}

// Writes the form that ParseOverrides reads: command, number of keys and the keys, each as 4
// little-endian bytes, then a zero as terminator. Records go out in their current order, which
// matters because lookups let the first match win. With no records the value is the terminator
// alone.
std::string THotKeyManager::OverridesValue() const {
    std::string value;
    for (const THotKeyOverride& record : Overrides) {
        AppendLe32(value, record.Command);
        AppendLe32(value, static_cast<int32_t>(record.Keys.size()));
        for (int32_t key : record.Keys)
            AppendLe32(value, key);
    }
    AppendLe32(value, 0);
    return value;
}

// Replaces all three stores, so bindings made since the last load are lost unless SaveTo ran
// before. The text settings must already have line breaks instead of pipes, as
// HotKeySettingsFromOptions delivers them.
void THotKeyManager::Load(const THotKeySettings& settings) {
    Overrides = ParseOverrides(settings.Overrides);
    for (size_t i = 0; i < ComplexLists.size(); ++i)
        ComplexLists[i] = SplitLines(settings.ComplexCmdHotKeys[i]);
    SymbolList = SplitLines(settings.SymbolHotKeys);
}

// Only fills the options. Line breaks become pipes here, and HotKeySettingsFromOptions turns them
// back, so the two conversions must stay a pair.
void THotKeyManager::SaveTo(TOptions& options) const {
    options.HotKeyOverridesEx = OverridesValue();
    for (size_t i = 0; i < ComplexLists.size(); ++i)
        options.ComplexCmdHotKeys[i] = LineBreaksToPipes(JoinLines(ComplexLists[i]));
    options.SymbolHotKeys = LineBreaksToPipes(JoinLines(SymbolList));
}

THotKeySettings HotKeySettingsFromOptions(const TOptions& options) {
    THotKeySettings settings;
    settings.Overrides = options.HotKeyOverridesEx;
    // An unset option becomes the bare 4-byte terminator, the same value OverridesValue writes
    // when there are no records.
    if (settings.Overrides.empty()) settings.Overrides.assign(4, '\0');
    for (size_t i = 0; i < settings.ComplexCmdHotKeys.size(); ++i)
        settings.ComplexCmdHotKeys[i] = PipesToLineBreaks(options.ComplexCmdHotKeys[i]);
    settings.SymbolHotKeys = PipesToLineBreaks(options.SymbolHotKeys);
    return settings;
}

// ---------------------------------------------------------------------------------------
// Lookups and edits

std::vector<int32_t> THotKeyManager::GetDefaultKeys(int32_t command) const {
    std::vector<int32_t> keys;
    // The binary search needs DefaultCommands in ascending order. A command with several default
    // keys has adjacent entries, and their table order decides which one FirstKey returns.
    auto [first, last] = std::equal_range(DefaultCommands.begin(), DefaultCommands.end(), command);
    for (auto it = first; it != last; ++it)
        keys.push_back(DefaultKeys[static_cast<size_t>(it - DefaultCommands.begin())]);
    return keys;
}

// A user record replaces the default keys as a whole and is not merged with them. A record with no
// keys therefore means that the command has none, which is how a default key can be taken away.
std::vector<int32_t> THotKeyManager::GetCommandKeys(int32_t command) const {
    for (const THotKeyOverride& record : Overrides)
        if (record.Command == command) return record.Keys;
    return GetDefaultKeys(command);
}

int32_t THotKeyManager::FirstKey(int32_t command) const {
    const std::vector<int32_t> keys = GetCommandKeys(command);
    return keys.empty() ? 0 : keys.front();
}

// User records are asked before the defaults, so a key the user gave to one command wins over
// another command's default. Among the defaults, the last table entry with this key decides and
// earlier ones are not tried.
int32_t THotKeyManager::FindCommandByKey(int32_t code) const {
    for (const THotKeyOverride& record : Overrides)
        if (Contains(record.Keys, code)) return record.Command;
    for (size_t i = DefaultKeys.size(); i-- > 0;) {
        if (DefaultKeys[i] != code) continue;
        // A user record of the command may have taken the key away.
        const int32_t command = DefaultCommands[i];
        return Contains(GetCommandKeys(command), code) ? command : NoHotKeyCommand;
    }
    return NoHotKeyCommand;
}

bool THotKeyManager::IsChordPrefix(int32_t code) const {
    // Zero is the idle value of PendingKey, so it must not pass as a prefix even if a table entry
    // is zero.
    if (code == 0) return false;
    for (size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i)
        if (DefaultKeys[i] == code) return true;
    return false;
}

std::string THotKeyManager::AppendHotKeyToCaption(int32_t command,
                                                  const std::string& caption) const {
    const int32_t key = FirstKey(command);
    if (key == 0) return caption;
    return caption + "\t" + HotKeyCodeToText(key);
}

// The record goes to the front, so FindCommandByKey finds the latest change first. The keys must
// not be a reference into Overrides, because deleting the old record would invalidate it before
// the insertion; AddKey and RemoveKey pass a copy of their own.
void THotKeyManager::StoreOverride(int32_t command, const std::vector<int32_t>& keys) {
    DeleteOverride(command);
    Overrides.insert(Overrides.begin(), THotKeyOverride{command, keys});
}

void THotKeyManager::DeleteOverride(int32_t command) {
    auto it = std::find_if(Overrides.begin(), Overrides.end(),
                           [command](const THotKeyOverride& r) { return r.Command == command; });
    if (it != Overrides.end()) Overrides.erase(it);
}

void THotKeyManager::AddKey(int32_t command, int32_t code) {
    // Starting from the keys in force copies the defaults into the new record; storing the new key
    // alone would drop them. The key goes last, so FirstKey, and with it the menu caption, stays
    // the same if the command already had a key. Other owners of the code are not touched.
    std::vector<int32_t> keys = GetCommandKeys(command);
    keys.push_back(code);
    StoreOverride(command, keys);
}

void THotKeyManager::RemoveKey(int32_t command, int32_t code) {
    std::vector<int32_t> keys = GetCommandKeys(command);
    keys.erase(std::remove(keys.begin(), keys.end(), code), keys.end());
    // The record is stored even when no key remains. Deleting it instead would bring the default
    // keys back, including the one just removed.
    StoreOverride(command, keys);
}

// ---------------------------------------------------------------------------------------
// Complex-command and symbol keys

int32_t THotKeyManager::FindComplexHotKey(int32_t list, const std::string& text, int32_t value,
                                          int32_t* line) const {
    // The line number and the returned key answer different questions: a matching line with a
    // missing or unreadable key returns 0 but still reports its line, while no match returns 0
    // with line -1.
    if (line) *line = -1;
    if (list < 0 || list >= static_cast<int32_t>(ComplexLists.size())) return 0;
    const std::vector<std::string>& lines = ComplexLists[static_cast<size_t>(list)];
    // The search runs from the end, so the latest of several lines for the same parameter counts.
    // List 0 is matched by its text; the others are matched by number.
    for (size_t i = lines.size(); i-- > 0;) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        const bool match = list == 0 ? fields[0] == text : ParseNumber(fields[0]) == value;
        if (!match) continue;
        if (line) *line = static_cast<int32_t>(i);
        const int32_t key = fields.size() > 1 ? ParseNumber(fields[1]) : UnparsableNumber;
        return key == UnparsableNumber ? 0 : key;
    }
    return 0;
}

// Lists are searched from 0 to 3 and each one from its last line, so the lowest list wins when a
// key occurs in several. Only Text is filled for list 0 and only Value for the others; a result
// with a negative Line means not found.
TComplexHotKey THotKeyManager::FindComplexByKey(int32_t code) const {
    for (size_t list = 0; list < ComplexLists.size(); ++list) {
        const std::vector<std::string>& lines = ComplexLists[list];
        for (size_t i = lines.size(); i-- > 0;) {
            const std::vector<std::string> fields = SplitTabs(lines[i]);
            if (fields.size() < 2 || ParseNumber(fields[1]) != code) continue;
            TComplexHotKey found;
            found.Line = static_cast<int32_t>(i);
            found.List = static_cast<int32_t>(list);
            if (list == 0)
                found.Text = fields[0];
            else
                found.Value = ParseNumber(fields[0]);
            return found;
        }
    }
    return {};
}

void THotKeyManager::AddComplexHotKey(int32_t list, const std::string& param, int32_t code) {
    if (list < 0 || list >= static_cast<int32_t>(ComplexLists.size())) return;
    // An older line for the same parameter stays, but lookups from the end find this one first.
    // The font Arial with Ctrl+K is stored as "Arial", a tab and 19204, the decimal form of
    // 0x4B04.
    ComplexLists[static_cast<size_t>(list)].push_back(param + "\t" + std::to_string(code));
}

int32_t THotKeyManager::FindSymbolHotKey(int32_t charCode, const std::string& fontName,
                                         int32_t* line) const {
    if (line) *line = -1;
    for (size_t i = SymbolList.size(); i-- > 0;) {
        std::string font;
        int32_t code = 0, key = 0;
        if (!ParseSymbolLine(SymbolList[i], font, code, key)) continue;
        if (font == fontName && code == charCode) {
            if (line) *line = static_cast<int32_t>(i);
            return key;
        }
    }
    return 0;
}

// Changes the symbol's line in place, adds one if there is none, or erases it when the key is 0.
// Storing 0 for a symbol without a line does nothing. Whether the key already belongs to something
// else is not checked here.
void THotKeyManager::StoreSymbolHotKey(int32_t charCode, const std::string& fontName, int32_t key) {
    int32_t line = -1;
    FindSymbolHotKey(charCode, fontName, &line);
    const std::string text =
        fontName + "\t" + std::to_string(charCode) + "\t" + std::to_string(key);
    if (line >= 0 && line < static_cast<int32_t>(SymbolList.size())) {
        if (key == 0)
            SymbolList.erase(SymbolList.begin() + line);
        else
            SymbolList[static_cast<size_t>(line)] = text;
    } else if (key != 0) {
        SymbolList.push_back(text);
    }
}

TSymbolHotKey THotKeyManager::FindSymbolByKey(int32_t code) const {
    for (size_t i = SymbolList.size(); i-- > 0;) {
        // A fresh result for each line keeps a line that parses but has another key from leaving
        // its font and character in the answer.
        TSymbolHotKey found;
        int32_t key = 0;
        if (ParseSymbolLine(SymbolList[i], found.FontName, found.CharCode, key) && key == code) {
            found.Line = static_cast<int32_t>(i);
            return found;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Hot keys taken over by styles

THotKeyHolder THotKeyManager::HolderOfKey(int32_t code) const {
    // The holder's Id depends on its kind: the command, the complex list, the palette item or the
    // character code. TakeKeyFromHolder compares the first three with the state it finds later, so
    // a change here must be matched there.
    if (code == 0) return {};
    if (const int32_t command = FindCommandByKey(code); command != NoHotKeyCommand)
        return {hhCommand, command, -1, commands_.GetHint(command, false, true, false)};
    if (const TComplexHotKey complex = FindComplexByKey(code); complex.Line >= 0)
        return {hhComplexCommand, complex.List, complex.Line,
                commands_.GetParamCommandText(complex.List, {complex.Text, complex.Value})};
    if (Environment.FormatPaletteItemOfKey)
        if (const int32_t item = Environment.FormatPaletteItemOfKey(code); item >= 0) {
            const std::string name = Environment.FormatPaletteItemName
                                         ? Environment.FormatPaletteItemName(item)
                                         : std::to_string(item + 1);
            return {hhPaletteItem, item, -1, "Format Palette item (" + name + ")"};
        }
    if (const TSymbolHotKey symbol = FindSymbolByKey(code); symbol.Line >= 0)
        return {hhSymbol, symbol.CharCode, symbol.Line,
                "'" + symbol.FontName + "' symbol #" + std::to_string(symbol.CharCode)};
    return {};
}

// The holder was determined earlier and may be out of date. The key is therefore looked up again,
// and false means that nothing was removed, for example because another command holds it by now.
bool THotKeyManager::TakeKeyFromHolder(const THotKeyTakeover& takeover) {
    const int32_t code = takeover.Key;
    if (code == 0) return false;
    switch (takeover.Holder.Kind) {
    case hhCommand:
        if (FindCommandByKey(code) != takeover.Holder.Id) return false;
        RemoveKey(takeover.Holder.Id, code);
        return true;
    case hhComplexCommand: {
        // The line is looked for again: the lists may have changed since the question.
        const TComplexHotKey complex = FindComplexByKey(code);
        if (complex.Line < 0 || complex.List != takeover.Holder.Id) return false;
        std::vector<std::string>& lines = ComplexLists[static_cast<size_t>(complex.List)];
        lines.erase(lines.begin() + complex.Line);
        return true;
    }
    case hhPaletteItem:
        // Both hooks are needed, one to confirm that the item still has the key and one to take
        // it. If either is absent, the key stays where it is.
        if (!Environment.FormatPaletteItemOfKey || !Environment.TakeFormatPaletteItemKey ||
            Environment.FormatPaletteItemOfKey(code) != takeover.Holder.Id)
            return false;
        Environment.TakeFormatPaletteItemKey(takeover.Holder.Id);
        return true;
    case hhSymbol: {
        const TSymbolHotKey symbol = FindSymbolByKey(code);
        if (symbol.Line < 0) return false;
        SymbolList.erase(SymbolList.begin() + symbol.Line);
        return true;
    }
    default:
        return false;
    }
}

// Appends to the list without clearing it. A key is offered only if it is not reserved and no
// command, complex line, symbol or palette item holds it. Keys of the document's styles are not
// considered.
void THotKeyManager::ListUnusedHotKeys(std::vector<int32_t>& list, bool withChords) const {
    auto offer = [&](int32_t code) {
        if (IsReservedHotKey(code) || FindCommandByKey(code) != NoHotKeyCommand ||
            FindComplexByKey(code).Line >= 0 || FindSymbolByKey(code).Line >= 0)
            return;
        if (Environment.FormatPaletteItemOfKey && Environment.FormatPaletteItemOfKey(code) >= 0)
            return;
        list.push_back(code);
    };
    // Each candidate key of a modifier set (or of a chord, whose candidate is its second
    // stroke): letters, digits, then F1 to F12.
    auto offerSet = [&](uint8_t modifiers, bool letters, bool digits, uint8_t chordKey) {
        auto code = [&](uint8_t key) {
            // A chord's code has room for one set of modifiers, that of its first stroke; the
            // candidate key goes into the second-key byte.
            return chordKey != 0 ? MakeCode(modifiers, chordKey, key) : MakeCode(modifiers, key);
        };
        if (letters)
            for (uint8_t key = 'A'; key <= 'Z'; ++key)
                offer(code(key));
        if (digits)
            for (uint8_t key = '0'; key <= '9'; ++key)
                offer(code(key));
        for (uint8_t key = VK_F1; key < VK_F1 + 12; ++key)
            offer(code(key));
    };
    constexpr uint8_t sets[] = {0,
                                hkCtrl,
                                hkShift,
                                hkCtrl | hkShift,
                                hkCtrl | hkAlt,
                                hkShift | hkAlt,
                                hkCtrl | hkShift | hkAlt};
    for (uint8_t modifiers : sets) {
        // Letters are left out where they type text: alone, with Shift, and with Ctrl+Alt, which
        // Windows treats like AltGr. Digits go with Ctrl only, while F1 to F12 go with every set.
        // Ctrl alone thus gives 26 + 10 + 12 = 48 candidates before the used and reserved ones
        // drop out.
        const bool letters =
            modifiers != 0 && modifiers != hkShift && modifiers != (hkCtrl | hkAlt);
        offerSet(modifiers, letters, modifiers == hkCtrl, 0);
    }
    if (!withChords) return;
    for (size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i)
        if (DefaultKeys[i] != 0)
            offerSet(static_cast<uint8_t>(DefaultKeys[i] & 0xFF), true, true,
                     KeyOf(DefaultKeys[i]));
}

// ---------------------------------------------------------------------------------------
// Keys

int32_t THotKeyManager::ProcessKey(uint8_t shiftState, uint8_t virtualKey) {
    // Returning before PendingKey is touched lets the user release and press Ctrl again between
    // the two strokes of a chord without losing the first.
    if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU) return 0;
    // Right Alt serves as AltGr on many keyboard layouts, where it types characters, so nothing
    // pressed with it is taken as a hot key.
    if (Environment.RightAltDown && Environment.RightAltDown()) return 0;
    shiftState &= ModifierBits;
    if (virtualKey == VK_CLEAR && shiftState != hkAlt) virtualKey = VK_NUMPAD5;
    // The second stroke's own modifiers are ignored. With Ctrl+K as a prefix, PendingKey is
    // 0x4B04, and X pressed with or without Ctrl makes it 0x584B04, so one binding covers both
    // ways of typing it.
    if (IsChordPrefix(PendingKey))
        PendingKey |= virtualKey << 16;
    else
        PendingKey = MakeCode(shiftState, virtualKey);
    const bool handled = ExecuteHotKey(PendingKey);
    // Only a prefix survives until the next press. A completed chord or an ordinary key is cleared
    // whether or not it was handled, so the next stroke starts afresh.
    if (!IsChordPrefix(PendingKey)) PendingKey = 0;
    return handled ? 1 : 0;
}

bool THotKeyManager::ExecuteHotKey(int32_t code) {
    // While a hint with a help topic is current, plain F1 opens that topic instead of running the
    // command bound to F1. The context is used up by this, and line by line below any other
    // executed key clears it as well.
    if (HintHelpContext != 0 && code == MakeCode(0, VK_F1)) {
        if (Environment.ShowHelpTopic) Environment.ShowHelpTopic(HintHelpContext);
        HintHelpContext = 0;
        if (Environment.CloseToolbarHintWindow) Environment.CloseToolbarHintWindow();
        return true;
    }
    ExecutingHotKey = true;
    bool handled = false;
    const int32_t command = FindCommandByKey(code);
    if (command != NoHotKeyCommand) {
        // A key bound to a command counts as handled even when the command is unavailable, so it
        // does not reach the document as text. KeyConsumed also makes WMSysChar ignore the
        // character that belongs to the same press.
        KeyConsumed = true;
        handled = true;
        // Command 0 is the chord prefixes': it does nothing, the second stroke does.
        if (command == 0) {
        } else if (commands_.IsEnabled(command)) {
            commands_.Execute(command);
        } else if (std::find(std::begin(QuietCommands), std::end(QuietCommands), command) ==
                   std::end(QuietCommands)) {
            const std::string text = commands_.GetUnavailableMessage(command);
            if (Environment.ShowUnavailable) Environment.ShowUnavailable(text);
        }
    } else if (Environment.ViewReady && GetActiveDocument() && Environment.ViewReady()) {
        // Reached only when no command owns the key and there is an active document, which
        // ExecuteDocumentKey dereferences without a test of its own.
        handled = ExecuteDocumentKey(code);
        commands_.LastActivityTick = commands_.Ticks();
    }
    ExecutingHotKey = false;
    HintHelpContext = 0;
    if (Environment.CloseToolbarHintWindow) Environment.CloseToolbarHintWindow();
    return handled;
}

bool THotKeyManager::ExecuteDocumentKey(int32_t code) {
    TDoc& doc = *GetActiveDocument();
    // A style's key comes before symbols, complex lines and palette items. HolderOfKey asks those
    // in a different order and does not ask styles, so it does not show which of two bindings
    // would run.
    if (doc.Styles && doc.Styles->HasHotKey(code)) {
        KeyConsumed = true;
        int32_t index = doc.Styles->IndexOfHotKey(code), whole = 1;
        // The style goes to the selection, or to the caret's paragraph.
        doc.Perform(otApplyStyle, {doc.Selection, nullptr, &index, &whole});
        return true;
    }
    // Malformed symbol lines are dropped as the walk meets them.
    for (size_t i = SymbolList.size(); i-- > 0;) {
        std::string font;
        int32_t charCode = 0, key = 0;
        if (!ParseSymbolLine(SymbolList[i], font, charCode, key)) {
            SymbolList.erase(SymbolList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (key != code) continue;
        auto character = static_cast<uint16_t>(charCode);
        uint8_t unicode = 2;
        doc.ComputeInsertionFormat(doc.Caret, false);
        doc.Perform(otInsertSymbol, {&character, &font, &unicode});
        KeyConsumed = true;
        return true;
    }
    if (const TComplexHotKey complex = FindComplexByKey(code); complex.Line >= 0) {
        KeyConsumed = true;
        RunComplexKey(complex);
        return true;
    }
    if (Environment.FormatPaletteItemOfKey) {
        if (const int32_t item = Environment.FormatPaletteItemOfKey(code); item >= 0) {
            KeyConsumed = true;
            // With a selection the item is applied to it, except in format brush mode, where the
            // hook is told not to use the selection.
            const bool toSelection = doc.HasSelection() && commands_.MainFormMode != mmFormatBrush;
            if (Environment.ApplyFormatPaletteItem)
                Environment.ApplyFormatPaletteItem(item, toSelection);
            return true;
        }
    }
    // An unassigned second stroke is swallowed: it was meant as a hot key, never as text.
    return SecondKeyOf(code) != 0;
}

void THotKeyManager::RunComplexKey(const TComplexHotKey& key) {
    switch (key.List) {
    case 0:
        commands_.ExecuteWithParam(FontNameCommand, TFontNameParam{key.Text});
        return;
    case 1:
        commands_.ExecuteWithParam(FontSizeCommand, TFontSizeParam{key.Value});
        return;
    default: {
        // The colour becomes the current one; outside its painting mode the key applies
        // it at once, in the mode it recolours the selection.
        const bool font = key.List == 2;
        (font ? Options().Internal.FontCol : Options().Internal.HiliteCol) = key.Value;
        commands_.RepaintFormatControls();
        const uint8_t mode = font ? mmFontColor : mmHighlight;
        if (commands_.MainFormMode != mode)
            commands_.Execute(font ? 705 : 704);
        else if (TDoc* doc = GetActiveDocument(); doc && doc->HasSelection())
            commands_.Execute(font ? 12520 : 12500);
        return;
    }
    }
}

int32_t THotKeyManager::CNKeyDown(uint8_t virtualKey, uint8_t shiftState) {
    GetEncryptionManager().AddEntropy(virtualKey);
    // In full screen, Esc runs its command directly, whatever the modifiers, and does not pass
    // through ProcessKey, so it neither completes nor clears a pending chord.
    if (virtualKey == VK_ESCAPE && commands_.Environment.FullScreen &&
        commands_.Environment.FullScreen()) {
        commands_.Execute(7000);
        return 1;
    }
    return ProcessKey(shiftState, virtualKey);
}

int32_t THotKeyManager::WMSysKeyDown(uint8_t virtualKey, uint8_t shiftState, bool numLock) {
    GetEncryptionManager().AddEntropy(virtualKey);
    // Cleared at the start of each press, because WMSysChar uses it to tell whether the character
    // that follows belongs to a key already dealt with.
    KeyConsumed = false;
    shiftState &= ModifierBits;
    const bool altAlone = shiftState == hkAlt;
    const bool keypadDigit = virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9;
    const bool keypadNavigation = (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) ||
                                  virtualKey == VK_CLEAR || virtualKey == VK_INSERT;
    // The same physical keypad keys arrive as digits with Num Lock on and as navigation keys with
    // it off, so both forms are recognised, but only with Alt as the sole modifier.
    AltNumPadKey = altAlone && ((!numLock && keypadNavigation) || (numLock && keypadDigit));

    // Starts collecting a character code. Alt with keypad 1, 6 and 9 builds "169"; Alt+X followed
    // by keypad 4 and 1 builds "X41", where the X admits the letters A to F. HandleKeyUp hands the
    // text over when Alt is released.
    if (!AltCodeActive && altAlone && numLock && GetActiveDocument() &&
        (keypadDigit || virtualKey == VK_X)) {
        AltCodeActive = true;
        if (virtualKey == VK_X) {
            AltCodeText = "X";
            // The letter also produces a character message, which WMSysChar would otherwise run as
            // a second key press. The hex letters below need this for the same reason.
            KeyConsumed = true;
        } else {
            AltCodeText = std::string(1, static_cast<char>('0' + virtualKey - VK_NUMPAD0));
        }
        return 1;
    }
    if (AltCodeActive && altAlone && numLock) {
        const bool hexLetter =
            !AltCodeText.empty() && AltCodeText[0] == 'X' && virtualKey >= 'A' && virtualKey <= 'F';
        if (keypadDigit) {
            AltCodeText += static_cast<char>('0' + virtualKey - VK_NUMPAD0);
            return 1;
        }
        if (hexLetter) {
            AltCodeText += static_cast<char>(virtualKey);
            KeyConsumed = true;
            return 1;
        }
    }
    // Any key that does not continue the code abandons it, and nothing is inserted when Alt goes
    // up. Unless it is Shift, Ctrl or Alt, that key is then handled as an ordinary hot key.
    AltCodeActive = false;
    if (virtualKey >= VK_SHIFT && virtualKey <= VK_MENU) return 0;
    return ProcessKey(shiftState, virtualKey);
}

// Releasing Alt ends the code and inserts the collected character. Releases of other keys are
// reported as handled while a code is being typed, so that they go no further than this.
int32_t THotKeyManager::HandleKeyUp(uint8_t virtualKey) {
    if (virtualKey == VK_MENU) {
        if (AltCodeActive && Environment.InsertCharByCode)
            Environment.InsertCharByCode(AltCodeText);
        AltCodeActive = false;
        return 0;
    }
    return AltCodeActive ? 1 : 0;
}

int32_t THotKeyManager::WMSysChar(char16_t character, uint8_t shiftState) {
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(character));
    if (KeyConsumed) return 0;
    // A character beyond ASCII has no key of its own here: the key press that typed it
    // already carried its key to the windows.
    if (character == 0 || character > 127) return 0;
    return ProcessKey(shiftState, static_cast<uint8_t>(character));
}

// ---------------------------------------------------------------------------------------
// System hot keys

void THotKeyManager::RegisterSystemHotKeys(std::span<const int32_t> commandIds) {
    // Dropping the previous registrations first makes it possible to call this again after the
    // keys have changed, without leaving old ones behind.
    UnregisterSystemHotKeys();
    for (int32_t id : commandIds) {
        const std::vector<int32_t> keys = GetCommandKeys(id);
        if (keys.empty()) continue;
        // Only the first key of each command is registered, and only its modifiers and first
        // stroke are passed on; a second stroke has no place in the call.
        if (Environment.RegisterHotKey)
            Environment.RegisterHotKey(id, static_cast<uint8_t>(keys.front() & ModifierBits),
                                       KeyOf(keys.front()));
        // Remembered even when refused, so that it is unregistered in any case.
        RegisteredIds.push_back(id);
    }
}

void THotKeyManager::UnregisterSystemHotKeys() {
    // Each id is released in reverse order of registration. The list is emptied even if there is
    // no hook, so a second call has nothing to do.
    for (size_t i = RegisteredIds.size(); i-- > 0;)
        if (Environment.UnregisterHotKey) Environment.UnregisterHotKey(RegisteredIds[i]);
    RegisteredIds.clear();
}

void THotKeyManager::RegisterEscHotKey() {
    // The flag makes repeated calls harmless and pairs each registration with one release. It is
    // separate from RegisteredIds, so renewing the system hot keys leaves Esc as it is.
    if (EscRegistered) return;
    if (Environment.RegisterHotKey) Environment.RegisterHotKey(EscHotKeyId, 0, VK_ESCAPE);
    EscRegistered = true;
}

void THotKeyManager::UnregisterEscHotKey() {
    if (!EscRegistered) return;
    if (Environment.UnregisterHotKey) Environment.UnregisterHotKey(EscHotKeyId);
    EscRegistered = false;
}

// ---------------------------------------------------------------------------------------
// The program's manager

THotKeyManager* GetHotKeyManager() {
    return theManager.get();
}

void InstallHotKeyManager() {
    // The command manager must be available by now, since the new manager keeps a reference to it.
    // A repeated call destroys the previous manager, and pointers obtained earlier from
    // GetHotKeyManager become invalid.
    theManager = std::make_unique<THotKeyManager>(GetCommandManager());
    THotKeyManager& manager = *theManager;
    // A box here would swallow the keys typed after the refused one: the reason goes to the
    // status bar and typing goes on.
    manager.Environment.ShowUnavailable = [](const std::string& text) {
        if (const auto& show = GetCommandManager().Environment.ShowStatusMessage) show(text);
    };
    manager.Environment.ShowHelpTopic = [](int32_t topic) {
        GetHelpManager().ShowHelpTopic(topic);
    };
    manager.Environment.InsertCharByCode = [](const std::string& code) {
        if (TDoc* doc = GetActiveDocument()) InsertCharByCode(*doc, code);
    };
    // Until the document window says more, an open document takes its keys.
    manager.Environment.ViewReady = [] { return GetActiveDocument() != nullptr; };
    TShellManagers& slots = ShellManagers();
    // This slot and those below capture the manager by reference, so they may be called only while
    // theManager owns it. Installing a new manager replaces them all in the same call.
    slots.LoadHotKeys = [&manager](const THotKeySettings& settings) { manager.Load(settings); };
    slots.SaveHotKeys = [&manager] { manager.SaveTo(Options()); };
    slots.RegisterGlobalHotKeys = [&manager] {
        manager.RegisterSystemHotKeys(SystemHotKeyCommands);
    };
    slots.UnregisterGlobalHotKeys = [&manager] { manager.UnregisterSystemHotKeys(); };
    slots.HotKeyKeyDown = [&manager](uint8_t virtualKey, uint8_t modifiers) {
        // Presses with Alt take the route that understands character codes. The slot receives no
        // Num Lock state and passes true, so Alt with keypad digits starts a code here.
        if ((modifiers & hkAlt) != 0) return manager.WMSysKeyDown(virtualKey, modifiers, true) != 0;
        return manager.CNKeyDown(virtualKey, modifiers) != 0;
    };
    GetCommandManager().Environment.FirstHotKey = [&manager](int32_t command) {
        return manager.FirstKey(command);
    };
    // Styles name their keys as the menus do.
    SetHotKeyTextFunc(HotKeyCodeToText);
}

} // namespace vel
