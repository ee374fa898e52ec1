#include "core/Settings.h"

#include "platform/text/Hex.h"

#include "core/CommandLine.h"
#include "core/Folders.h"
#include "core/ProgramData.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStorage.h"
#include "platform/system/Folders.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace vel {

namespace {

using K = TSettingKind;

// Sane limits for numbered entries behind a stored count (a damaged count is not trusted).
constexpr int32_t MaxUserSchemes = 1000;
constexpr int32_t MaxStoredLanguages = 1000;

// Control Board pages are stored by key; the options hold page numbers.
constexpr uint8_t ControlBoardPageKeys[10] = {0, 1, 7, 2, 3, 4, 9, 8, 5, 6};

// A set of pages as the set of their keys, and back; keys without a page are dropped.
int32_t PageSetToKeySet(int32_t pages) {
    int32_t keys = 0;
    for (int page = 0; page < 10; ++page)
        if (pages & (1 << page)) keys |= 1 << ControlBoardPageKeys[page];
    return keys;
}
int32_t KeySetToPageSet(int32_t keys) {
    int32_t pages = 0;
    for (int page = 0; page < 10; ++page)
        if (keys & (1 << ControlBoardPageKeys[page])) pages |= 1 << page;
    return pages;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t pos = 0;
    while (true) {
        size_t bar = text.find("||", pos);
        items.push_back(text.substr(pos, bar - pos));
        if (bar == std::string::npos) break;
        pos = bar + 2;
    }
    return items;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? "||" : "") + items[i];
    return text;
}

std::u16string Ascii16(const char* text) {
    std::u16string r;
    for (const char* p = text ? text : ""; *p; ++p)
        r += static_cast<char16_t>(*p);
    return r;
}

std::string BytesToHex(std::string_view bytes) {
    std::string hex;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        hex += LowerHexDigits[c >> 4];
        hex += LowerHexDigits[c & 15];
    }
    return hex;
}

// Decodes as far as the text is valid hexadecimal.
std::string HexToBytes(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Wide text as hexadecimal UTF-16, four digits a unit, low byte first.
std::string WideToWhex(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return BytesToHex(bytes);
}

std::u16string WhexToWide(const std::string& hex) {
    std::string bytes = HexToBytes(hex);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  9) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

// A stream that does not inflate gives nothing; the output is capped against bombs.
std::string Inflate(const std::string& data) {
    if (data.empty()) return data;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < (64u << 20)) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// Front coding of sorted names: a name sharing n (2..18) leading characters with the one
// before is stored as the character n + 13 followed by the rest.
std::string FrontCode(const std::string& prev, const std::string& name) {
    size_t limit = std::min({prev.size(), name.size(), size_t(18)});
    size_t n = 0;
    while (n < limit && prev[n] == name[n])
        ++n;
    if (n < 2) return name;
    return static_cast<char>(n + 13) + name.substr(n);
}

std::string FrontExpand(const std::string& prev, const std::string& coded) {
    if (coded.empty()) return coded;
    auto c = static_cast<unsigned char>(coded[0]);
    if (c < 14 || c > 31) return coded;
    return prev.substr(0, std::min<size_t>(c - 13, prev.size())) + coded.substr(1);
}

void ReadLong(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    std::string saved = s.KeyPrefix;
    if (*d.Section) s.KeyPrefix += std::string(d.Section) + "\\";
    void* field = d.Field.Get(o, h);
    if (d.Kind == K::LongStr)
        *static_cast<std::string*>(field) = s.ReadLongString(d.Key, d.Text ? d.Text : "");
    else if (d.Kind == K::LongList)
        *static_cast<std::vector<std::string>*>(field) =
            SplitList(s.ReadLongString(d.Key, d.Text ? d.Text : ""));
    else
        *static_cast<std::string*>(field) = s.ReadBinary(d.Key);
    s.KeyPrefix = saved;
    if (*d.Section) s.OpenSection(d.Section);
}

void WriteLong(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    std::string saved = s.KeyPrefix;
    if (*d.Section) s.KeyPrefix += std::string(d.Section) + "\\";
    void* field = d.Field.Get(o, h);
    if (d.Kind == K::LongStr)
        s.WriteLongString(d.Key, *static_cast<std::string*>(field));
    else if (d.Kind == K::LongList)
        s.WriteLongString(d.Key, JoinList(*static_cast<std::vector<std::string>*>(field)));
    else
        s.WriteBinary(d.Key, *static_cast<std::string*>(field));
    s.KeyPrefix = saved;
}

int32_t ReadFlags(TSettingsStorage& s, const TSettingDef& d) {
    int32_t v = s.ReadInteger("Flags", INT32_MIN, INT32_MAX, INT32_MIN);
    if (v != INT32_MIN) return v;
    // Settings of a version that kept one key per option: fold them into the packed set.
    uint32_t set = static_cast<uint32_t>(d.Default);
    for (const TLegacyBit& b : d.Legacy) {
        uint32_t mask = 1u << b.Bit;
        bool on = (set & mask) != 0;
        switch (b.Map) {
        case TLegacyMap::Bool:
            on = s.ReadBool(b.Key, on);
            break;
        case TLegacyMap::SetWhen1:
            on = s.ReadInteger(b.Key, 0, 1, 0) == 1;
            break;
        case TLegacyMap::ClearWhen0:
            on = s.ReadInteger(b.Key, 0, 1, 1) != 0;
            break;
        case TLegacyMap::SetWhen0:
            on = s.ReadInteger(b.Key, 0, 1, 1) == 0;
            break;
        case TLegacyMap::SetWhenOff:
            on = !s.ReadBool(b.Key, true);
            break;
        }
        set = on ? set | mask : set & ~mask;
    }
    return static_cast<int32_t>(set);
}

void ReadValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    const TSettingsEnvironment& env = h.Env;
    switch (d.Kind) {
    case K::Bool:
        SetIntField(d, o, h, s.ReadBool(d.Key, d.Default != 0));
        break;
    case K::Int: {
        TIntRule r = IntRule(d, env);
        SetIntField(d, o, h, s.ReadInteger(d.Key, r.Min, r.Max, r.Default));
        break;
    }
    case K::Flags:
        SetIntField(d, o, h, ReadFlags(s, d));
        break;
    case K::Str:
        *static_cast<std::string*>(d.Field.Get(o, h)) = s.ReadString(d.Key, TextDefault(d, env));
        break;
    case K::Path: {
        static const std::string absent("\x01", 1);
        std::string text = s.ReadString(d.Key, absent);
        *static_cast<std::string*>(d.Field.Get(o, h)) =
            text == absent ? TextDefault(d, env) : DecodePortablePath(text);
        break;
    }
    case K::List:
        *static_cast<std::vector<std::string>*>(d.Field.Get(o, h)) =
            SplitList(s.ReadString(d.Key, d.Text ? d.Text : ""));
        break;
    case K::Wide:
        *static_cast<std::u16string*>(d.Field.Get(o, h)) = s.ReadWideString(d.Key, Ascii16(d.Text));
        break;
    case K::LongStr:
    case K::LongList:
    case K::Blob:
        ReadLong(s, d, o, h);
        break;
    case K::Special:
        break;
    }
}

void WriteValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    switch (d.Kind) {
    case K::Bool:
        s.WriteBool(d.Key, GetIntField(d, o, h) != 0);
        break;
    case K::Int:
    case K::Flags:
        s.WriteInteger(d.Key, GetIntField(d, o, h));
        break;
    case K::Str:
        s.WriteString(d.Key, *static_cast<std::string*>(d.Field.Get(o, h)));
        break;
    case K::Path:
        s.WriteString(d.Key, EncodePortablePath(*static_cast<std::string*>(d.Field.Get(o, h))));
        break;
    case K::List:
        s.WriteString(d.Key, JoinList(*static_cast<std::vector<std::string>*>(d.Field.Get(o, h))));
        break;
    case K::Wide:
        s.WriteWideString(d.Key, *static_cast<std::u16string*>(d.Field.Get(o, h)));
        break;
    case K::LongStr:
    case K::LongList:
    case K::Blob:
        WriteLong(s, d, o, h);
        break;
    case K::Special:
        break;
    }
}

const TSettingDef& Def(const char* section, const char* key) {
    const TSettingDef* d = FindSetting(section, key);
    return *d; // every name used here is in the catalogue (the tests walk them all)
}

void LoadSection(TSettingsStorage& s, const char* section, TOptions& o, TOptionsHolder& h) {
    if (*section) s.OpenSection(section);
    for (const TSettingDef& d : SettingsCatalogue())
        if (std::strcmp(d.Section, section) == 0 && (*section || d.Kind != K::Special))
            ReadValue(s, d, o, h);
}

void LoadTopLong(TSettingsStorage& s, const char* key, TOptions& o, TOptionsHolder& h) {
    ReadValue(s, Def("", key), o, h);
}

// Writes the generic values of a section in catalogue order; special ones are written by
// the callback at their place.
template <typename F>
void SaveSection(TSettingsStorage& s, const char* section, TOptions& o, TOptionsHolder& h,
                 F&& special) {
    s.OpenSection(section);
    for (const TSettingDef& d : SettingsCatalogue()) {
        if (std::strcmp(d.Section, section) != 0) continue;
        if (d.Kind == K::Special)
            special(d);
        else
            WriteValue(s, d, o, h);
    }
}

std::string ScreenKey(const char* name, const TSettingsEnvironment& env) {
    return std::string(name) + "_" + std::to_string(env.ScreenWidth) + "x" +
           std::to_string(env.ScreenHeight);
}

std::string DefaultBackupFolder() {
    return GetDataFolder(4) + "Backup/";
}
std::string DefaultDocFolder() {
    return GetDataFolder(4) + "Documents/";
}

bool IsBuiltInFontSizes(const std::vector<int32_t>& sizes) {
    auto b = BuiltInFontSizes();
    return std::equal(sizes.begin(), sizes.end(), b.begin(), b.end());
}

// "WritingData" and "EbookMeta": [record size,] entries of a length byte, the front-coded
// portable name and the data. A name longer than a length byte can say is skipped: one
// entry is lost, never the rest of the block.
std::string EncodeNamedBlock(const std::vector<std::pair<std::string, std::string>>& entries,
                             bool recordHeader) {
    std::string block;
    if (recordHeader) block += std::string("\x0C\x00", 2);
    std::string prev;
    for (const auto& [name, data] : entries) {
        std::string portable = EncodePortablePath(name);
        std::string coded = FrontCode(prev, portable);
        if (coded.size() > 255) continue;
        block += static_cast<char>(coded.size());
        block += coded;
        if (!recordHeader) PutLe32(block, static_cast<uint32_t>(data.size()));
        block += data;
        prev = portable;
    }
    return block;
}

std::vector<std::pair<std::string, std::string>> DecodeNamedBlock(const std::string& block,
                                                                  bool recordHeader) {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t pos = 0, record = 0;
    if (recordHeader) {
        if (block.size() < 2) return entries;
        record = static_cast<unsigned char>(block[0]) | (static_cast<unsigned char>(block[1]) << 8);
        pos = 2;
    }
    std::string prev;
    while (pos < block.size()) {
        size_t len = static_cast<unsigned char>(block[pos++]);
        if (block.size() - pos < len) break;
        std::string coded = block.substr(pos, len);
        pos += len;
        size_t size = record;
        if (!recordHeader) {
            if (block.size() - pos < 4) break;
            size = Le32(block, pos);
            pos += 4;
        }
        if (block.size() - pos < size) break;
        std::string data = block.substr(pos, size);
        pos += size;
        std::string portable = FrontExpand(prev, coded);
        prev = portable;
        entries.emplace_back(DecodePortablePath(portable), std::move(data));
    }
    return entries;
}

} // namespace

// ---- the holder ----

TStorageSwitches StorageSwitchesFromCommandLine() {
    TStorageSwitches s;
    s.DontLoadSettings = HasCmdLineSwitch(clsDontLoadSettings);
    s.LoadSettingsFromIni = HasCmdLineSwitch(clsLoadSettingsFromIni);
    s.LoadSettingsFromReg = HasCmdLineSwitch(clsLoadSettingsFromReg);
    s.DontSaveSettings = HasCmdLineSwitch(clsDontSaveSettings);
    s.SaveSettingsToIni = HasCmdLineSwitch(clsSaveSettingsToIni);
    s.SaveSettingsToReg = HasCmdLineSwitch(clsSaveSettingsToReg);
    s.SettingsFileName = GetCmdLineSwitchValue(clsSettingsFileName, "");
    return s;
}

TOptionsHolder::TOptionsHolder() {
    Env.UserName = GetUserName();
}
TOptionsHolder::~TOptionsHolder() = default;

TOptionsHolder& OptionsHolder() {
    static TOptionsHolder holder;
    return holder;
}

TOptions& Options() {
    static TOptions options;
    return options;
}

std::string ResolveSettingsFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return GetDataFolder(4) + name;
}

TSettingsStorage& TOptionsHolder::GetStorage() {
    if (!Storage_) {
        std::string ini = ResolveSettingsFileName(
            Switches.SettingsFileName.empty() ? "Velmoran.ini" : Switches.SettingsFileName);
        if (Switches.DontLoadSettings) {
            Storage_ = std::make_unique<TSettingsStorage>();
        } else if (Switches.LoadSettingsFromIni) {
            if (IsRegularFile(ini)) {
                Storage_ = std::make_unique<TIniFile>(ini, false);
            } else {
                Storage_ = std::make_unique<TSettingsStorage>();
                Messages.push_back("Cannot open file \"" + ini + "\".");
            }
        } else if (!Switches.LoadSettingsFromReg && PortableMode() && IsRegularFile(ini)) {
            Storage_ = std::make_unique<TIniFile>(ini, false);
        } else {
            Storage_ = std::make_unique<TRegistryEx>();
        }
    }
    Storage_->KeyPrefix = SettingsKeyPrefix;
    return *Storage_;
}

void TOptionsHolder::SetStorage(std::unique_ptr<TSettingsStorage> storage) {
    Storage_ = std::move(storage);
}

void TOptionsHolder::SetDefaults(TOptions& options) {
    TSettingsStorage null;
    std::unique_ptr<TSettingsStorage> saved = std::move(Storage_);
    Storage_.reset(&null);
    LoadAll(options);
    (void)Storage_.release();
    Storage_ = std::move(saved);
}

void TOptionsHolder::LoadAll(TOptions& o) {
    TSettingsStorage& s = GetStorage();
    TOptionsHolder& h = *this;
    o = TOptions();
    const TSettingsEnvironment& env = Env;

    // 1. "Internal"
    LoadSection(s, "Internal", o, h);
    TInternalOptions& in = o.Internal;
    in.RunCount = s.ReadInteger("RunCount", 0, INT32_MAX, 0);
    in.LastRunVer = s.ReadInteger("LastRunVer", INT32_MIN, INT32_MAX, 0);
    in.SaveSelAs_DefDocFmt =
        static_cast<uint8_t>(WritableFormatOfKeyword(s.ReadString("SaveSelAs_DefDocFmt", "RTF")));
    if (in.LastRunVer < 1 || in.LastRunVer > 29999999) {
        in.LastBulPic = DecodePortablePath(s.ReadString("LastBulPic", ""));
    } else {
        in.LastBulPic.clear();
        in.InternalFlags |= 1 << 9; // LstGal_Modified
    }
    in.NoteKind = static_cast<uint8_t>(s.ReadBool("NoteKind", false) ? 2 : 1);
    std::string optMsgs = s.ReadString("OptMsgs", "");
    while (optMsgs.size() <= 107)
        optMsgs += "00";
    in.OptMsgs = HexToBytes(optMsgs);
    if (in.OptMsgs.size() < 54) in.OptMsgs.resize(54, '\0');
    in.FavoritesFolder = GetDataFolder(4) + "Favorites/";
    in.AddressBookFolder = GetDataFolder(4) + "Address Books/";
    // The dialogs' filters and the toolbar layouts are taken by their owners when built.
    if (env.ChangeCurrentFolder && FolderExists(in.InitDir)) {
        if (chdir(in.InitDir.c_str()) != 0) {
            // The folder went away meanwhile; the current folder stays.
        }
    }

    // 2. the TOC and envelope sections ("AddrFont" is the long value below the latter)
    LoadSection(s, "Internal\\TOC", o, h);
    LoadSection(s, "Internal\\Envelopes", o, h);

    // 3. the main window's state and bounds for this screen size
    s.OpenSection("Internal\\MainWnd");
    uint8_t state = static_cast<uint8_t>(s.ReadInteger("State", 0, 2, 2));
    o.MainWnd.State = state == 1 || env.Restored ? 0 : state;
    if (env.Maximized) o.MainWnd.State = 2;
    int32_t w = env.ScreenWidth, ht = env.ScreenHeight;
    int32_t minSize = 370 * env.PixelsPerInch / 96;
    o.MainWnd.X = s.ReadInteger(ScreenKey("x", env), INT32_MIN, INT32_MAX, w / 6);
    o.MainWnd.Y = s.ReadInteger(ScreenKey("y", env), INT32_MIN, INT32_MAX, ht / 6);
    o.MainWnd.CX = s.ReadInteger(ScreenKey("cx", env), std::min(minSize, w), w,
                                 std::clamp(4 * w / 6, std::min(minSize, w), w));
    o.MainWnd.CY = s.ReadInteger(ScreenKey("cy", env), std::min(minSize, ht), ht,
                                 std::clamp(4 * ht / 6, std::min(minSize, ht), ht));

    // 4. the find window's values and histories (it takes them when it is built)
    LoadSection(s, "Internal\\FindReplace", o, h);
    for (int which = 0; which < 2; ++which) {
        auto& list = which ? o.FindReplace.ReplaceHistory : o.FindReplace.FindHistory;
        int count = s.ReadInteger(which ? "StringsToReplaceW" : "StringsToFindW", 0, 30, 0);
        for (int i = count - 1; i >= 0; --i) {
            std::string name = std::string(which ? "Replace_" : "Find_") + char('A' + i);
            std::u16string text = WhexToWide(s.ReadString(name, ""));
            if (!text.empty()) list.insert(list.begin(), text);
        }
    }

    // 5-7.
    LoadSection(s, "NewDocParams", o, h);
    LoadSection(s, "Preview", o, h);
    LoadTopLong(s, "FontHistory", o, h);
    LoadTopLong(s, "FavSymbols", o, h);

    // 8. "General"
    LoadSection(s, "General", o, h);
    if (o.General.GeneralFlags & 4) { // NewDocsContNum
        o.General.NewDoc_Index = s.ReadInteger("NewDoc_Index", 1, 99, 1);
    } else {
        o.General.NewDoc_Index = 1;
        in.SavePict_Index = 1;
    }
    std::string sizes = HexToBytes(s.ReadString("FontSizes", ""));
    for (size_t i = 0; i + 4 <= sizes.size(); i += 4) {
        auto v = static_cast<int32_t>(Le32(sizes, i));
        if (v >= 2 && v <= 2000) o.General.FontSizes.push_back(v);
    }
    std::sort(o.General.FontSizes.begin(), o.General.FontSizes.end());
    o.General.FontSizes.erase(std::unique(o.General.FontSizes.begin(), o.General.FontSizes.end()),
                              o.General.FontSizes.end());
    if (o.General.FontSizes.empty())
        o.General.FontSizes.assign(BuiltInFontSizes().begin(), BuiltInFontSizes().end());

    // 9. default templates; a "Brouillon.rtf" whose file is gone gives way to "Plain.rtf"
    LoadSection(s, "DefDocTemplates", o, h);
    for (std::string& name : o.General.DefDocTemplates.Templates)
        if (PathsEqual(name, "Brouillon.rtf") && !IsRegularFile(GetTemplatesFolder() + name))
            name = "Plain.rtf";
    o.General.DefDocTemplates.DefDocFmt =
        static_cast<uint8_t>(WritableFormatOfKeyword(s.ReadString("DefDocFmt", "RTF")));

    // 10. the recent-file lists; the dispatcher takes them over when it is built
    static const char* const lists[] = {
        "RecentDocs",      "OpenDoc_Files",         "SaveDocAs_Files",
        "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files"};
    for (size_t i = 0; i < 6; ++i) {
        s.OpenSection(lists[i]);
        o.RecentLists[i].Load(s);
        o.RecentLists[i].Trim(o.General.DocsToKeep);
    }

    // 11. "View", with the rules of older versions and of small screens
    LoadSection(s, "View", o, h);
    if (in.LastRunVer > 29999999 || env.ScreenHeight > 767)
        o.View.Toolbars = static_cast<uint8_t>(s.ReadInteger("Toolbars", 0, 2, 1));
    else
        o.View.Toolbars = 2;
    if (in.LastRunVer > 30001999 || env.ScreenWidth * 96 / env.PixelsPerInch < 1301)
        o.View.DocBarAlign = static_cast<uint8_t>(s.ReadInteger("DocBarAlign", 0, 4, 2));
    else
        o.View.DocBarAlign = 0;
    const uint8_t page = ControlBoardPageFromKey(o.View.ControlBoardTab);
    o.View.ControlBoardTab = page == 255 ? 0 : page;
    o.View.DisabledControlBoardTabs = KeySetToPageSet(o.View.DisabledControlBoardTabs);
    if (o.View.DefZoom >= 1 && o.View.DefZoom <= 9) o.View.DefZoom = 0;
    o.View.SpotlightH = std::min(o.View.SpotlightH, env.ScreenHeight);
    if (o.View.SpotlightH >= 1 && o.View.SpotlightH <= 15) o.View.SpotlightH = 0;
    EnsureControlBoardTab(o);
    NormalViewFlags.MouseMode = 0;
    o.NormalView = NormalViewFlags;

    // 12-13.
    LoadSection(s, "Edit", o, h);
    LoadSection(s, "LoadSave", o, h);
    std::string backup = s.ReadString("BackupFolder", "");
    BackupFolder = backup.empty() ? DefaultBackupFolder() : backup;
    AddTrailingBackslash(BackupFolder);
    ForceFolder(BackupFolder);
    if (o.LoadSave.LoadSaveFlags & 0x40) { // ReloadDocs
        o.LoadSave.DocsToReload = s.ReadString("DocsToReload", "");
        o.LoadSave.ReloadDoc_ToActivate =
            DecodePortablePath(s.ReadString("ReloadDoc_ToActivate", ""));
    }
    std::string docs = DecodePortablePath(s.ReadString("DocFolder", ""));
    AddTrailingBackslash(docs);
    o.LoadSave.DocFolder = docs.empty() || !FolderExists(docs) ? DefaultDocFolder() : docs;
    if (o.LoadSave.LoadSaveFlags & 0x80) ForceFolder(o.LoadSave.DocFolder); // UseDocFolder
    if (o.LoadSave.kindlegen_cmdline.empty()) o.LoadSave.kindlegen_cmdline = "\"%1\"";

    // 14-15.
    LoadSection(s, "Print", o, h);
    int32_t booklet = s.ReadInteger("BookletSize", 4, INT32_MAX, INT32_MAX);
    if (booklet != INT32_MAX) booklet = std::min(booklet / 4 * 4, 64);
    o.Print.BookletSize = booklet;
    LoadSection(s, "PageNum", o, h);
    for (const char* key : {"SymbolHotKeys", "ComplexCmdHotKeys0", "ComplexCmdHotKeys1",
                            "ComplexCmdHotKeys2", "ComplexCmdHotKeys3", "HotKeyOverridesEx"})
        LoadTopLong(s, key, o, h);

    // 16-17. colours; the palette and the colour dialog take them when they are built
    LoadSection(s, "ColorScheme", o, h);
    std::string pal = s.ReadString("ColPal", "");
    o.CustomPalette.clear();
    o.CustomPalette.push_back(0xFF000000); // the automatic colour leads
    if (pal.size() == 1) {
        // "?": an empty custom palette
    } else if (pal.empty() || pal.size() % 8 != 0) {
        o.CustomPalette.insert(o.CustomPalette.end(), BuiltInPalette().begin(),
                               BuiltInPalette().end());
    } else {
        std::string bytes = HexToBytes(pal);
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            o.CustomPalette.push_back(Le32(bytes, i));
    }
    std::string cust = s.ReadString("ColDlg_CustCols", "");
    std::string custBytes = HexToBytes(cust);
    bool custOk = cust.size() == 128 && custBytes.size() == 64;
    for (size_t i = 0; i < 16; ++i)
        o.CustomColors[i] = custOk ? Le32(custBytes, i * 4) : 0xFFFFFFFF;
    s.OpenSection("ColorScheme\\UsrSchemes2");
    const int32_t schemes = TSettingsStorage::CountPresent(
        s.ReadInteger("Count", 0, INT32_MAX, 0), MaxUserSchemes,
        [&](int32_t i) { return s.HasValue("Name" + std::to_string(i)); });
    for (int32_t i = schemes - 1; i >= 0; --i) {
        std::string name = s.ReadString("Name" + std::to_string(i), "");
        if (name.empty()) continue;
        o.UserSchemes.push_back({name, s.ReadString("Data" + std::to_string(i), "")});
    }

    // 18-21.
    s.OpenSection("Spellcheck");
    uint16_t flags2 = static_cast<uint16_t>(s.ReadInteger("Flags2", 0, 65535, 0x01F0) | 0x20);
    if (!(flags2 & 0x80)) {
        if (o.Edit.EditFlags & (1u << 12)) o.Edit.EditFlags |= 1u << 13; // auto-disabled
        o.Edit.EditFlags &= ~(1u << 12);
    }
    o.SpellcheckFlags2 = flags2;
    LoadSection(s, "Autocorrect", o, h);
    LoadSection(s, "SaveAsWeb", o, h);
    LoadSection(s, "ClipLib", o, h);
    o.ClipLib.ClipLibraryFolder = GetDataFolder(4) + "Clip Library/";

    // 22. the date and time catalogue
    LoadSection(s, "DateTime", o, h);
    // Each language has a section of its own; the count stops at the first one missing.
    const int32_t langs = TSettingsStorage::CountPresent(
        s.ReadInteger("Count", 0, 65535, 0), MaxStoredLanguages,
        [&](int32_t i) { return s.SectionExists("DateTime\\" + std::to_string(i)); });
    for (int32_t i = langs - 1; i >= 0; --i) {
        s.OpenSection("DateTime\\" + std::to_string(i));
        int32_t defDate = s.ReadInteger("DefDateFmt", 0, INT32_MAX, -1);
        int32_t defTime = s.ReadInteger("DefTimeFmt", 0, INT32_MAX, -1);
        int32_t last = s.ReadInteger("LastDateFmt", 0, INT32_MAX, -1);
        std::string overrides;
        for (const std::string& item : SplitList(s.ReadString("Overrides", "")))
            overrides += item + "\n";
        auto lang = static_cast<uint32_t>(s.ReadInteger("Lang", 0, INT32_MAX, 0));
        auto entry =
            std::make_unique<TLangDateTimeFormatInfo>(lang, overrides, last, defTime, defDate);
        entry->Stored = true;
        o.DateTime.Items.push_back(std::move(entry));
    }

    // 23. overused words, and the list gallery kept for an INI copy
    LoadSection(s, "OverusedWords", o, h);
    o.OverusedX = s.ReadInteger("x", 0, INT32_MAX, INT32_MIN);
    o.OverusedY = s.ReadInteger("y", 0, INT32_MAX, INT32_MIN);
    LoadTopLong(s, "ListGallery", o, h);

    // 24. the compressed per-file lists
    std::string writing = Inflate(s.ReadBinary("WritingData"));
    for (auto& [name, data] : DecodeNamedBlock(writing, true)) {
        TWritingDataEntry e{name, {}};
        std::memcpy(e.Data.data(), data.data(), std::min<size_t>(data.size(), 12));
        o.WritingData.push_back(std::move(e));
    }
    std::sort(o.WritingData.begin(), o.WritingData.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
    for (auto& [name, data] : DecodeNamedBlock(Inflate(s.ReadBinary("EbookMeta")), false))
        o.EbookMeta.push_back({name, data});
}

void TOptionsHolder::SaveAtExit(const TOptions& options) {
    const TStorageSwitches& sw = Switches;
    std::string ini =
        ResolveSettingsFileName(sw.SettingsFileName.empty() ? "Velmoran.ini" : sw.SettingsFileName);
    if (sw.DontSaveSettings) return;
    if (sw.SaveSettingsToIni) return SaveToIniFile(options, ini);
    if (sw.SaveSettingsToReg) return SaveToRegistry(options);
    if (PortableMode()) return SaveToIniFile(options, ini);
    SaveToRegistry(options);
}

void TOptionsHolder::SaveToRegistry(const TOptions& options) {
    TRegistryEx reg;
    SaveAll(options, reg);
}

void TOptionsHolder::SaveToIniFile(const TOptions& options, const std::string& fileName) {
    HolderFlags |= 2;
    try {
        TIniFile ini(fileName, true);
        SaveAll(options, ini);
        ini.Save();
    } catch (...) {
        HolderFlags &= static_cast<uint8_t>(~2);
        throw;
    }
    HolderFlags &= static_cast<uint8_t>(~2);
}

void TOptionsHolder::SaveAll(const TOptions& options, TSettingsStorage& s) {
    HolderFlags |= 1;
    s.KeyPrefix = SettingsKeyPrefix;
    TOptions o = options; // the writer only reads; a copy lets the table hand out fields
    TOptionsHolder& h = *this;
    const TSettingsEnvironment& env = Env;
    TInternalOptions& in = o.Internal;

    SaveSection(s, "Internal", o, h, [&](const TSettingDef& d) {
        std::string_view k = d.Key;
        if (k == "RunCount")
            s.WriteInteger(k, in.RunCount + 1);
        else if (k == "LastRunVer")
            s.WriteInteger(k, ThisVersion);
        else if (k == "SaveSelAs_DefDocFmt")
            s.WriteString(k, FormatKeyword(in.SaveSelAs_DefDocFmt));
        else if (k == "LastBulPic")
            s.WriteString(k, EncodePortablePath(in.LastBulPic));
        else if (k == "NoteKind")
            s.WriteBool(k, in.NoteKind == 2);
        else if (k == "OptMsgs")
            s.WriteString(k, BytesToHex(in.OptMsgs));
    });
    // InitDir, as loading made it current, is written from the record: the start-up code
    // copies the current folder into it (a removable one only in portable mode).
    SaveSection(s, "Internal\\TOC", o, h, [](const TSettingDef&) {});
    SaveSection(s, "Internal\\Envelopes", o, h, [](const TSettingDef&) {});

    s.OpenSection("Internal\\MainWnd");
    s.WriteInteger("State", o.MainWnd.State);
    s.WriteInteger(ScreenKey("x", env), o.MainWnd.X);
    s.WriteInteger(ScreenKey("y", env), o.MainWnd.Y);
    s.WriteInteger(ScreenKey("cx", env), o.MainWnd.CX);
    s.WriteInteger(ScreenKey("cy", env), o.MainWnd.CY);

    SaveSection(s, "DefDocTemplates", o, h, [&](const TSettingDef&) {
        s.WriteString("DefDocFmt", FormatKeyword(o.General.DefDocTemplates.DefDocFmt));
    });
    static const char* const lists[] = {
        "RecentDocs",      "OpenDoc_Files",         "SaveDocAs_Files",
        "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files"};
    for (size_t i = 0; i < 6; ++i) {
        s.OpenSection(lists[i]);
        o.RecentLists[i].Save(s);
    }

    SaveSection(s, "Internal\\FindReplace", o, h, [&](const TSettingDef& d) {
        bool replace = std::string_view(d.Key) == "StringsToReplaceW";
        const auto& list = replace ? o.FindReplace.ReplaceHistory : o.FindReplace.FindHistory;
        size_t count = std::min<size_t>(list.size(), 30);
        s.WriteInteger(d.Key, static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i)
            s.WriteString(std::string(replace ? "Replace_" : "Find_") + char('A' + i),
                          WideToWhex(list[i]));
    });
    SaveSection(s, "NewDocParams", o, h, [](const TSettingDef&) {});
    SaveSection(s, "Preview", o, h, [](const TSettingDef&) {});

    SaveSection(s, "General", o, h, [&](const TSettingDef& d) {
        std::string_view k = d.Key;
        if (k == "NewDoc_Index") {
            s.WriteInteger(k, o.General.NewDoc_Index);
        } else if (k == "FontSizes") {
            std::string bytes;
            if (!IsBuiltInFontSizes(o.General.FontSizes))
                for (int32_t v : o.General.FontSizes)
                    PutLe32(bytes, static_cast<uint32_t>(v));
            s.WriteString(k, BytesToHex(bytes));
        }
    });

    o.NormalView.MouseMode = 0;
    h.NormalViewFlags = o.NormalView;
    o.View.ControlBoardTab = ControlBoardPageKeys[std::min<uint8_t>(o.View.ControlBoardTab, 9)];
    o.View.DisabledControlBoardTabs = PageSetToKeySet(o.View.DisabledControlBoardTabs);
    SaveSection(s, "View", o, h, [&](const TSettingDef& d) {
        std::string_view k = d.Key;
        if (k == "Toolbars")
            s.WriteInteger(k, o.View.Toolbars);
        else if (k == "DocBarAlign")
            s.WriteInteger(k, o.View.DocBarAlign);
        else if (k == "MouseMode")
            s.WriteInteger(k, 0);
    });
    SaveSection(s, "Edit", o, h, [](const TSettingDef&) {});

    SaveSection(s, "LoadSave", o, h, [&](const TSettingDef& d) {
        std::string_view k = d.Key;
        bool reload = (o.LoadSave.LoadSaveFlags & 0x40) != 0;
        if (k == "BackupFolder") {
            s.WriteString(k, PathsEqual(BackupFolder, DefaultBackupFolder()) ? "" : BackupFolder);
        } else if (k == "DocsToReload") {
            // The dispatcher fills the list from the open documents before the save.
            s.WriteString(k, reload ? o.LoadSave.DocsToReload : "");
        } else if (k == "ReloadDoc_ToActivate") {
            s.WriteString(k, reload ? EncodePortablePath(o.LoadSave.ReloadDoc_ToActivate) : "");
        } else if (k == "DocFolder") {
            s.WriteString(k, PathsEqual(o.LoadSave.DocFolder, DefaultDocFolder())
                                 ? ""
                                 : EncodePortablePath(o.LoadSave.DocFolder));
        }
    });
    SaveSection(s, "Print", o, h,
                [&](const TSettingDef&) { s.WriteInteger("BookletSize", o.Print.BookletSize); });
    SaveSection(s, "PageNum", o, h, [](const TSettingDef&) {});

    for (const char* key :
         {"FontHistory", "FavSymbols", "HotKeyOverridesEx", "ComplexCmdHotKeys0",
          "ComplexCmdHotKeys1", "ComplexCmdHotKeys2", "ComplexCmdHotKeys3", "SymbolHotKeys"})
        WriteValue(s, Def("", key), o, h);

    SaveSection(s, "ColorScheme", o, h, [&](const TSettingDef& d) {
        std::string_view k = d.Key;
        if (k == "ColPal") {
            std::vector<uint32_t> rest(o.CustomPalette.begin() + (o.CustomPalette.empty() ? 0 : 1),
                                       o.CustomPalette.end());
            auto b = BuiltInPalette();
            if (rest.empty()) {
                s.WriteString(k, "?");
            } else if (std::equal(rest.begin(), rest.end(), b.begin(), b.end())) {
                s.WriteString(k, "");
            } else {
                std::string bytes;
                for (uint32_t c : rest)
                    PutLe32(bytes, c);
                s.WriteString(k, BytesToHex(bytes));
            }
        } else if (k == "ColDlg_CustCols") {
            std::string bytes;
            for (uint32_t c : o.CustomColors)
                PutLe32(bytes, c);
            s.WriteString(k, BytesToHex(bytes));
        }
    });
    s.OpenSection("ColorScheme\\UsrSchemes2");
    s.WriteInteger("Count", static_cast<int32_t>(o.UserSchemes.size()));
    for (size_t i = 0; i < o.UserSchemes.size(); ++i) {
        s.WriteString("Name" + std::to_string(i), o.UserSchemes[i].Name);
        s.WriteString("Data" + std::to_string(i), o.UserSchemes[i].Data);
    }

    s.OpenSection("Spellcheck");
    s.WriteInteger("Flags2", o.SpellcheckFlags2);
    SaveSection(s, "Autocorrect", o, h, [](const TSettingDef&) {});
    SaveSection(s, "SaveAsWeb", o, h, [](const TSettingDef&) {});
    SaveSection(s, "ClipLib", o, h, [](const TSettingDef&) {});

    SaveSection(s, "DateTime", o, h, [&](const TSettingDef&) {
        int32_t stored = 0;
        for (const auto& e : o.DateTime.Items)
            stored += e->Stored ? 1 : 0;
        s.WriteInteger("Count", stored);
    });
    int32_t n = 0;
    for (const auto& e : o.DateTime.Items) {
        if (!e->Stored) continue;
        s.OpenSection("DateTime\\" + std::to_string(n++));
        s.WriteInteger("Lang", static_cast<int32_t>(e->Lang));
        s.WriteInteger("DefDateFmt", e->DefDateFmt);
        s.WriteInteger("DefTimeFmt", e->DefTimeFmt);
        s.WriteInteger("LastDateFmt", e->LastDateFmt);
        s.WriteString("Overrides", JoinList(e->Overrides));
    }

    // The list gallery document writes its own RTF here once it exists; until then the
    // text read at start-up is carried over, so an INI export is complete.
    WriteValue(s, Def("", "ListGallery"), o, h);

    SaveSection(s, "OverusedWords", o, h, [&](const TSettingDef& d) {
        int32_t v = std::string_view(d.Key) == "x" ? o.OverusedX : o.OverusedY;
        if (v != INT32_MIN) s.WriteInteger(d.Key, v);
    });

    // Entries of files that are gone are dropped (outside portable mode only those on the
    // program's drive, whose absence is certain), and writing data older than 180 days.
    auto gone = [&](const std::string& name) {
        if (name == "Davevu Vode" || IsRegularFile(name)) return false;
        if (PortableMode()) return true;
        const std::string& drive = ProgramDrive();
        return drive.empty() ? name.size() > 0 && name[0] == '/'
                             : name.compare(0, drive.size() + 1, drive + "/") == 0;
    };
    std::vector<std::pair<std::string, std::string>> writing, ebook;
    for (const TWritingDataEntry& e : o.WritingData) {
        std::string data(reinterpret_cast<const char*>(e.Data.data()), 12);
        if (gone(e.Name) || env.Today - static_cast<int32_t>(Le32(data, 8)) > 180) continue;
        writing.emplace_back(e.Name, data);
    }
    for (const TEbookMetaEntry& e : o.EbookMeta)
        if (!gone(e.Name)) ebook.emplace_back(e.Name, e.Data);
    s.WriteBinary("WritingData", writing.empty() ? "" : Deflate(EncodeNamedBlock(writing, true)));
    s.WriteBinary("EbookMeta", ebook.empty() ? "" : Deflate(EncodeNamedBlock(ebook, false)));
    // The hyphenation, sound and format-palette managers write their own sections here.
    HolderFlags &= static_cast<uint8_t>(~1);
}

std::string GetDefaultDocFolder(const TOptions& options) {
    if (options.LoadSave.LoadSaveFlags & 0x80) {
        ForceFolder(options.LoadSave.DocFolder);
        return options.LoadSave.DocFolder;
    }
    return GetCurrentFolder();
}

std::string GetBackupFolder() {
    return OptionsHolder().BackupFolder;
}

void TOptionsHolder::ApplyOptions(TOptions& o) {
    int keep = o.General.DocsToKeep;
    for (TFileList& list : o.RecentLists)
        list.Trim(keep);
    for (auto* history : {&o.FindReplace.FindHistory, &o.FindReplace.ReplaceHistory})
        if (history->size() > static_cast<size_t>(std::max(keep, 0)))
            history->resize(static_cast<size_t>(std::max(keep, 0)));
}

std::string GetDefaultTableFileName() {
    return GetDataFolder(4) + "Default Table.rtf";
}

int GetToolbarPosition(const TOptions& options) {
    return options.View.ToolbarStyle == 1 ? 0 : options.View.ToolbarAlign;
}

uint8_t ControlBoardPageFromKey(int32_t key) {
    for (uint8_t page = 0; page < 10; ++page)
        if (ControlBoardPageKeys[page] == key) return page;
    return 255;
}

void EnsureControlBoardTab(TOptions& options) {
    if ((options.View.DisabledControlBoardTabs & 0x3FF) == 0x3FF)
        options.View.DisabledControlBoardTabs &= ~1;
}

} // namespace vel
