#pragma once
// The settings catalogue: every section and key of the program's settings with its stored
// kind, the range used when reading and the default, bound to its field of the options
// record. Loading, saving and the factory defaults all walk this one table, in its order.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vel {

struct TOptions;
class TOptionsHolder;
struct TSettingsEnvironment;

enum class TSettingKind : uint8_t {
    Bool,
    Int,   // field of 1, 2 or 4 bytes keeps the low bits; signed when Min < 0
    Flags, // packed set in "Flags", legacy Boolean keys folded in when it is absent
    Str,
    Path,     // portable form in the store
    List,     // items joined by "||"
    Wide,     // UTF-8 in the store
    LongStr,  // long value: own section (below Section + "\" when Section is set)
    LongList, // long value holding a "||" list
    Blob,     // binary long value, kept as bytes
    Special,  // read and written by the holder's own rules, with the range and default here
};

// How an old one-key-per-option value maps onto its bit of a packed "Flags".
enum class TLegacyMap : uint8_t {
    Bool,       // Boolean key, default the bit's built-in value
    SetWhen1,   // integer 0..1 (default 0); the bit is set when it is 1
    ClearWhen0, // integer 0..1 (default 1); the bit is cleared when it is 0
    SetWhen0,   // integer 0..1 (default 1); the bit is set when it is 0
    SetWhenOff, // Boolean (default on); the bit is set when it is off
};

struct TLegacyBit {
    uint8_t Bit;
    const char* Key;
    TLegacyMap Map;
};

// Defaults (and a range) that depend on the machine or the user.
enum class TComputed : uint8_t {
    None,
    UserName,
    Metric,    // 0 metric, 1 inches
    Today,     // day stamp
    RtfFormat, // clipboard format id of "Rich Text Format"
    StatusPanels,
    SpotlightH,  // 72 scaled by the interface font
    DocBarWidth, // range 60 * ppi / 96 .. screen width / 3, default min(170, width / 4)
    InitDir,     // user data folder + "Documents/"
};

struct TFieldRef {
    void* (*Get)(TOptions&, TOptionsHolder&) = nullptr;
    uint8_t Size = 0;
};

struct TSettingDef {
    const char* Section;
    const char* Key;
    TSettingKind Kind;
    int32_t Min, Max, Default;
    const char* Text; // string default
    TFieldRef Field;
    std::span<const TLegacyBit> Legacy;
    TComputed Computed = TComputed::None;
};

std::span<const TSettingDef> SettingsCatalogue();
const TSettingDef* FindSetting(std::string_view section, std::string_view key);

// The range and default of an integer entry, computed ones resolved.
struct TIntRule {
    int32_t Min, Max, Default;
};
TIntRule IntRule(const TSettingDef& def, const TSettingsEnvironment& env);
std::string TextDefault(const TSettingDef& def, const TSettingsEnvironment& env);

// Access to the bound field by kind.
int32_t GetIntField(const TSettingDef& def, TOptions& o, TOptionsHolder& h);
void SetIntField(const TSettingDef& def, TOptions& o, TOptionsHolder& h, int32_t value);

// The built-in colour palette: 72 colours (0x00BBGGRR), nine rows of eight.
std::span<const uint32_t> BuiltInPalette();
// The built-in list of font sizes in half-points.
std::span<const int32_t> BuiltInFontSizes();
// Format keywords of the format codes 0 to 6 ("RTF", "DOC", "DOCX", "ODT", "COD", "WRI",
// "TXT"); the code of a keyword that names a format the program writes, else 0 (RTF).
const char* FormatKeyword(int code);
int WritableFormatOfKeyword(std::string_view keyword);

} // namespace vel
