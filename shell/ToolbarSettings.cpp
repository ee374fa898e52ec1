/*
 * Turns the user's toolbar choices into stored bytes and back, and works out the widths and rows
 * the toolbars are laid out with. Stored bytes pass through ReadFromBytes and ReadRecord into the
 * fields of TToolbarSettings, and WriteToBytes makes the same records from those fields. A zero
 * width or row count, or an unset command list, means that the user chose nothing. TToolbarLayout
 * then falls back to the fixed tables here and scales their widths to the screen. Reading adds to
 * the values already present, so call Reset first for a result that depends on the bytes alone.
 */
#include "shell/ToolbarSettings.h"

#include "core/SettingsStorage.h"
#include "shell/CommandData.h"

#include <algorithm>
#include <initializer_list>

namespace vel {

namespace {

// Indexed by toolbar number, as are WidthGroup and SideRowDefaults, so a toolbar must keep the
// same position in all three. Toolbars 7, 8, 9 and 29 start out empty.
const std::initializer_list<int32_t> DefaultLists[TOOLBAR_COUNT] = {
    {100, 120,   180, 1260, 200, 300, 240, 260,  290,  280, 125,
     265, 12310, 123, 231,  230, 202, 220, 1311, 1312, 233, 160},
    {3840, 3860, 3640, 3420, 3340, 3360, 3200, 3740, 8050, 3920, 3500, 3680, 3925, 3745,
     5250, 4040, 3930, 3931, 3880, 3900, 4500, 6400, 3440, 3445, 3460, 3480, 3485},
    {212100, 212200, 12120, 12140, 12160, 12170, 704,   705,   702,   12180, 12200, 12380, 12400,
     12215,  12210,  12150, 12171, 12360, 12340, 12240, 12220, 12020, 12040, 12320, 12000},
    {209050, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170, 9235,
     9180,   9200, 9220, 9300, 9270, 9271, 9272, 9310, 9020, 9040, 9260, 9000},
    {3580, 3540, 3560, 3620, 3600, 15600, 5050, 4540, 4531,  15900, 3520,
     4600, 5300, 5295, 5051, 5052, 3630,  5000, 3590, 15750, 5100},
    {6000, 7000, 6500, 7200, 6060, 6065, 6020, 8120, 90400, 90000, 90020, 90040},
    {800, 12440, 870, 850, 863, 600, 880, 890, 1200, 4120},
    {},
    {},
    {},
    {4546, 4547, 4548},
    {4541, 4545, 4550, 4555, 4560, 4565, 4561},
    {4601, 4650, 4640, 4645, 4620, 4655, 4630},
    {5330, 5334, 5332, 5333, 5331, 5335},
    {1313, 1314, 1316, 1315},
    {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410},
    {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532},
    {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351},
    {90405, 90401, 90402, 90403, 90406, 90407},
    {16000, 15950, 16100, 16170, 16110, 15940, 16180, 16111, 16150, 16156, 16155, 16190, 16112,
     16160},
    {15000, 3700, 15045, 15046, 15049, 15047},
    {15110, 15115, 15120},
    {5074, 5075, 5080, 5085, 5058, 5063},
    {5074, 5076, 5081, 5086, 5057, 5064},
    {5074, 5059, 5080, 5085, 5081, 5086, 5062},
    {15640, 15641, 15642, 15643},
    {8121, 8122},
    {703, 291},
    {100000, 101120, 640},
    {},
};

// Width groups of the toolbars and their widths: {small, normal, large} x {normal, compact}.
constexpr uint8_t WidthGroup[TOOLBAR_COUNT] = {0, 1, 2, 0, 2, 3, 4, 5, 5, 5, 6, 3, 3, 3, 6,
                                               7, 7, 7, 3, 7, 3, 6, 3, 3, 3, 6, 6, 6, 8, 9};
// Toolbar 3 is in group 0, so at normal size and compact spacing it is 180 wide.
constexpr int32_t GroupWidths[10][3][2] = {
    {{138, 118}, {200, 180}, {222, 202}}, {{114, 98}, {170, 150}, {188, 168}},
    {{146, 126}, {230, 210}, {255, 235}}, {{70, 60}, {78, 68}, {86, 76}},
    {{82, 70}, {91, 79}, {101, 89}},      {{125, 125}, {150, 150}, {180, 180}},
    {{38, 32}, {42, 36}, {46, 40}},       {{102, 88}, {114, 100}, {126, 112}},
    {{50, 42}, {55, 47}, {61, 53}},       {{270, 270}, {270, 270}, {270, 270}},
};
constexpr int32_t SideBandWidths[3][2] = {{146, 126}, {163, 143}, {181, 161}};
constexpr int32_t SideRowDefaults[TOOLBAR_COUNT] = {3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1,
                                                    2, 2, 2, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2};
// The rows stand in the order of the numbers ComboRow returns; change both together.
constexpr int32_t ComboWidths96[5][3][2] = {
    {{60, 54}, {68, 62}, {76, 70}},       // zoom
    {{128, 112}, {143, 128}, {161, 145}}, // style
    {{80, 80}, {80, 80}, {80, 80}},       // outline level
    {{124, 116}, {140, 132}, {156, 148}}, // font: common names whole
    {{44, 42}, {46, 42}, {51, 45}},       // font size
};

// The -1 also serves IsToolbarCombo as its test for commands that are not combo boxes.
int32_t ComboRow(int32_t command) {
    switch (command) {
    case ZOOM_COMBO:
        return 0;
    case STYLE_COMBO:
        return 1;
    case OUTLINE_COMBO:
        return 2;
    case FONT_COMBO:
        return 3;
    case SIZE_COMBO:
        return 4;
    default:
        return -1;
    }
}

bool ValidToolbar(int32_t toolbar) {
    return toolbar >= 0 && toolbar < TOOLBAR_COUNT;
}

// Does not check its argument: callers pass a loop index or a number ValidToolbar has accepted.
int32_t StoredIdOf(int32_t toolbar) {
    return CommandCategory(toolbar).StoredId;
}

// The toolbar a stored id names, or -1.
int32_t ToolbarOfStoredId(int32_t storedId) {
    const uint8_t index = CategoryIndexOfStoredId(storedId);
    // Categories from 30 up are not toolbars and come out as -1 too.
    return index < TOOLBAR_COUNT ? index : -1;
}

// Reads four bytes, lowest first: 2C 01 00 00 gives 300. Nothing is checked here, so the caller
// must know that at + 4 does not pass the end.
int32_t ReadInt(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) {
        // The step through uint8_t matters where char is signed: a byte of FF would otherwise
        // widen to FFFFFFFF and spoil the higher bytes.
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
    };
    return static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}

uint16_t ReadWord(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

void AppendWord(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void AppendInt(std::string& out, int32_t value) {
    // Negative numbers keep their bit pattern, so -2 is written as FE FF FF FF and ReadInt gives
    // back -2.
    const auto v = static_cast<uint32_t>(value);
    AppendWord(out, v & 0xFFFF);
    AppendWord(out, v >> 16);
}

// One record; values are built whole, so a length never passes 16 bits (lists are capped).
void AppendRecord(std::string& out, int32_t tag, const std::string& value) {
    // The header is the tag and the length of the value alone, 16 bits each. Tag 35 with the value
    // 1 becomes 23 00 04 00 01 00 00 00.
    AppendWord(out, static_cast<uint32_t>(tag));
    AppendWord(out, static_cast<uint32_t>(std::min<size_t>(value.size(), 0xFFFF)));
    out.append(value, 0, std::min<size_t>(value.size(), 0xFFFF));
}

void AppendIntRecord(std::string& out, int32_t tag, int32_t value) {
    std::string v;
    AppendInt(v, value);
    AppendRecord(out, tag, v);
}

// Each pair is a stored id and a value, 8 bytes. Zeros are left out because they stand for the
// default, and an empty result tells WriteToBytes to leave out the whole record.
std::string PairsValue(const std::array<int32_t, TOOLBAR_COUNT>& values) {
    std::string v;
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i)
        if (values[i] != 0) {
            AppendInt(v, StoredIdOf(i));
            AppendInt(v, values[i]);
        }
    return v;
}

} // namespace

bool IsToolbarCombo(int32_t command) {
    return ComboRow(command) >= 0;
}

std::vector<int32_t> DefaultToolbarCommands(int32_t toolbar) {
    if (!ValidToolbar(toolbar)) return {};
    return std::vector<int32_t>(DefaultLists[toolbar]);
}

// Built at the first call and then shared by reference. It mixes commands with TOOLBAR_SEPARATOR
// entries and one TOOLBAR_ROW_BREAK, which splits the toolbar into two rows.
const std::vector<int32_t>& ClassicToolbarCommands() {
    static const std::vector<int32_t> list = {
        100,    120,    180,    300,    1260,   150100, 280,   290,    800,   150100, 3420,   3340,
        3360,   702,    150100, 3840,   3860,   150100, 3580,  4540,   15900, 15600,  150100, 6000,
        100000, 150101, 209050, 212100, 212200, 150100, 12120, 12140,  12160, 150100, 9080,   9081,
        9082,   9083,   150100, 9321,   9320,   9120,   9100,  150100, 704,   705};
    return list;
}

int32_t DefaultBarWidth96(int32_t toolbar, int32_t buttonSize, bool compact) {
    if (!ValidToolbar(toolbar)) return 0;
    // The size is clamped before it is used as an index, so a size of 7 reads the column of size 2
    // and not memory beyond the table.
    return GroupWidths[WidthGroup[toolbar]][std::clamp(buttonSize, 0, 2)][compact ? 1 : 0];
}

int32_t DefaultSideBandWidth96(int32_t buttonSize, bool compact) {
    return SideBandWidths[std::clamp(buttonSize, 0, 2)][compact ? 1 : 0];
}

int32_t DefaultSideRows(int32_t toolbar) {
    return ValidToolbar(toolbar) ? SideRowDefaults[toolbar] : 1;
}

int32_t DefaultComboWidth96(int32_t command, int32_t buttonSize, bool compact) {
    const int32_t row = ComboRow(command);
    return row < 0 ? 0 : ComboWidths96[row][std::clamp(buttonSize, 0, 2)][compact ? 1 : 0];
}

// ---- the record ----

// The defaults no longer depend on the screen: buttons are as tall as other programs'
// toolbars at any width.
void TToolbarSettings::Reset(int32_t /*screenWidth*/, int32_t /*pixelsPerInch*/) {
    // Kind picks the defaults and is not changed here, so it has to be set before the call.
    const bool classic = Kind == 1;
    Customized = false;
    CustomizeContextBars = false;
    IconBrightness = DefaultBrightness();
    CommandRows = DefaultRows();
    CompactSpacing = true;
    ButtonSize = classic ? 0 : 1;
    // Tool bands hide the three bars whose default lists are empty. The classic style must not, as
    // its single toolbar is number 7.
    HiddenBars = classic ? std::vector<int32_t>{} : std::vector<int32_t>{7, 8, 9};
    Banners = true;
    AdvancedTooltips = true;
    BarWidths.fill(0);
    SideRows.fill(0);
    for (auto& list : BarCommands)
        list.reset();
    BackgroundColor = classic ? 0xC0C0C0 : 0xFFFFFF;
    SideBandWidth = 0;
    ComboWidths.clear();
}

bool TToolbarSettings::IsBarHidden(int32_t toolbar) const {
    return std::find(HiddenBars.begin(), HiddenBars.end(), toolbar) != HiddenBars.end();
}

void TToolbarSettings::SetBarHidden(int32_t toolbar, bool hidden) {
    // Leaving early when nothing changes keeps a bar from being listed twice.
    if (!ValidToolbar(toolbar) || IsBarHidden(toolbar) == hidden) return;
    if (hidden)
        HiddenBars.push_back(toolbar);
    else
        std::erase(HiddenBars, toolbar);
}

std::vector<int32_t> TToolbarSettings::BarCommandList(int32_t toolbar) const {
    if (!ValidToolbar(toolbar)) return {};
    // A user list wins even when it is empty: a toolbar the user has cleared stays empty and does
    // not get its defaults back.
    if (BarCommands[toolbar]) return *BarCommands[toolbar];
    if (Kind == 1 && toolbar == TOOLBAR_CLASSIC) return ClassicToolbarCommands();
    return DefaultToolbarCommands(toolbar);
}

void TToolbarSettings::SetBarCommands(int32_t toolbar, std::vector<int32_t> commands) {
    if (!ValidToolbar(toolbar)) return;
    if (commands.size() > MAX_TOOLBAR_COMMANDS) commands.resize(MAX_TOOLBAR_COMMANDS);
    BarCommands[toolbar] = std::move(commands);
}

// ---- the stored form ----

void TToolbarSettings::ReadFromBytes(std::string_view bytes) {
    // Empty input means nothing was stored: the flag goes off and the other fields keep their
    // values.
    Customized = !bytes.empty();
    size_t at = 0;
    // The subtraction cannot wrap, since at never passes the size: the length test below ends the
    // loop before a step that would. One to three bytes left at the end are ignored.
    while (bytes.size() - at >= 4) {
        const int32_t tag = ReadWord(bytes, at);
        const size_t length = ReadWord(bytes, at + 2);
        // A record that claims more bytes than are left ends the reading, but the records before
        // it stay in force.
        if (length > bytes.size() - at - 4) break;
        ReadRecord(tag, bytes.substr(at + 4, length));
        at += 4 + length;
    }
}

void TToolbarSettings::ReadRecord(int32_t tag, std::string_view value) {
    if (tag == 40) {
        // This record replaces the whole hidden list, so an empty one means that no bar is hidden.
        HiddenBars.clear();
        for (size_t at = 0; at + 4 <= value.size(); at += 4) {
            // Unknown ids, repeated ids and the Document Bar are dropped.
            const int32_t bar = ToolbarOfStoredId(ReadInt(value, at));
            if (bar >= 0 && bar != TOOLBAR_DOCUMENT_BAR && !IsBarHidden(bar))
                HiddenBars.push_back(bar);
        }
        return;
    }
    if (tag == 70 || tag == 75) return ReadPairs(value, tag == 70);
    if (tag == 80) {
        if (value.size() < 4) return;
        const int32_t bar = ToolbarOfStoredId(ReadInt(value, 0));
        // The first list for a bar stands. One set before the reading began also stays, which is
        // one reason to call Reset first.
        if (bar < 0 || BarCommands[bar]) return;
        std::vector<int32_t> list;
        // The list starts after the 4-byte id. A value of exactly 4 bytes therefore gives an empty
        // user list, which differs from having none.
        for (size_t at = 4; at + 4 <= value.size(); at += 4)
            list.push_back(ReadInt(value, at));
        SetBarCommands(bar, std::move(list));
        return;
    }
    if (tag == 110) {
        // Each entry is three 32-bit numbers. If the length is not a multiple of 12 the whole
        // record is dropped; good entries are added to those already there.
        if (value.size() % 12 != 0) return;
        for (size_t at = 0; at < value.size(); at += 12)
            ComboWidths.push_back(
                {ReadInt(value, at), ReadInt(value, at + 4), ReadInt(value, at + 8)});
        return;
    }
    // The remaining tags hold one 32-bit value; a shorter record holds nothing usable.
    if (value.size() < 4) return;
    const int32_t v = ReadInt(value, 0);
    // The fields of one byte look at the low byte only, so a stored 257 counts as 1.
    const auto low = static_cast<uint8_t>(v & 0xFF);
    switch (tag) {
    case 5:
        CustomizeContextBars = v != 0;
        break;
    case 10:
        // Out of range falls back to the default of Kind, so Kind must be right before reading.
        IconBrightness = low > 4 ? DefaultBrightness() : low;
        break;
    case 20:
        CommandRows = low == 0 || low > 5 ? DefaultRows() : low;
        break;
    case 30:
        CompactSpacing = v != 0;
        break;
    case 35:
        // Unlike brightness and rows, a size that is too large is cut to the largest: 9 becomes 2.
        ButtonSize = std::min<uint8_t>(low, 2);
        break;
    case 50:
        Banners = v != 0;
        break;
    case 60:
        AdvancedTooltips = v != 0;
        break;
    case 90:
        BackgroundColor = static_cast<uint32_t>(v) & 0xFFFFFF;
        break;
    case 100:
        // The lower limit also keeps the field from being 0, which GetSideBandWidth takes as no
        // user width.
        SideBandWidth = std::max(v, MIN_TOOLBAR_WIDTH_96);
        break;
    default:
        break;
    }
}

void TToolbarSettings::ReadPairs(std::string_view value, bool widths) {
    // Reads whole 8-byte pairs and ignores a shorter rest.
    for (size_t at = 0; at + 8 <= value.size(); at += 8) {
        const int32_t bar = ToolbarOfStoredId(ReadInt(value, at));
        const int32_t v = ReadInt(value, at + 4);
        // The Help toolbar takes neither a width nor a row count from the stored form.
        if (bar < 0 || bar == TOOLBAR_HELP) continue;
        // A width under 36 is skipped, not raised, so the bar keeps the value it had.
        if (widths && v >= MIN_TOOLBAR_WIDTH_96) BarWidths[bar] = v;
        if (!widths && v > 0) SideRows[bar] = v;
    }
}

std::string TToolbarSettings::WriteToBytes() const {
    std::string out;
    // Settings that are not customized store as nothing, which ReadFromBytes reads back as not
    // customized. The setters here leave the flag alone, so whoever changes a setting must turn it
    // on to have it stored.
    if (!Customized) return out;
    AppendIntRecord(out, 5, CustomizeContextBars ? 1 : 0);
    AppendIntRecord(out, 10, IconBrightness);
    AppendIntRecord(out, 20, CommandRows);
    AppendIntRecord(out, 30, CompactSpacing ? 1 : 0);
    AppendIntRecord(out, 35, ButtonSize);
    // Sorting a copy makes the bytes independent of the order in which the bars were hidden, and
    // leaves the member as it was.
    std::vector<int32_t> hidden = HiddenBars;
    std::sort(hidden.begin(), hidden.end());
    std::string v;
    for (const int32_t bar : hidden)
        if (ValidToolbar(bar)) AppendInt(v, StoredIdOf(bar));
    // Written even when empty; without it, a reader that starts from the defaults would hide bars
    // 7, 8 and 9 again.
    AppendRecord(out, 40, v);
    AppendIntRecord(out, 50, Banners ? 1 : 0);
    AppendIntRecord(out, 60, AdvancedTooltips ? 1 : 0);
    if (const std::string widths = PairsValue(BarWidths); !widths.empty())
        AppendRecord(out, 70, widths);
    if (const std::string rows = PairsValue(SideRows); !rows.empty()) AppendRecord(out, 75, rows);
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i) {
        if (!BarCommands[i]) continue;
        v.clear();
        AppendInt(v, StoredIdOf(i));
        // BarCommands is public and can be filled without SetBarCommands, so the cap is applied
        // again. The longest value is 4 + 256 * 4 = 1028 bytes.
        const size_t n = std::min(BarCommands[i]->size(), MAX_TOOLBAR_COMMANDS);
        for (size_t k = 0; k < n; ++k)
            AppendInt(v, (*BarCommands[i])[k]);
        AppendRecord(out, 80, v);
    }
    AppendIntRecord(out, 90, static_cast<int32_t>(BackgroundColor));
    if (SideBandWidth > 0) AppendIntRecord(out, 100, SideBandWidth);
    if (!ComboWidths.empty()) {
        v.clear();
        // 5000 records fit a 16-bit length; more than that are never made by resizing boxes.
        const size_t n = std::min<size_t>(ComboWidths.size(), 0xFFFF / 12);
        // The cap is 65535 / 12 = 5461 entries, or 65532 bytes.
        for (size_t k = 0; k < n; ++k) {
            AppendInt(v, ComboWidths[k].StoredId);
            AppendInt(v, ComboWidths[k].Command);
            AppendInt(v, ComboWidths[k].Width);
        }
        AppendRecord(out, 110, v);
    }
    return out;
}

void TToolbarSettings::ReadFromStorage(TSettingsStorage& storage, std::string_view name) {
    ReadFromBytes(storage.ReadBinary(name));
}

void TToolbarSettings::WriteToStorage(TSettingsStorage& storage, std::string_view name) const {
    storage.WriteBinary(name, WriteToBytes());
}

// ---- widths ----

TToolbarMetrics TToolbarLayout::Metrics() const {
    return ComputeToolbarMetrics(Settings.CompactSpacing ? 1 : 0, Settings.ButtonSize,
                                 Screen.PixelsPerInch);
}

int32_t TToolbarLayout::GetBarDefaultWidth(int32_t toolbar) const {
    // Button sizes already follow the screen resolution, so this sum is not scaled again. With a
    // step of 30, a separator of 11 and a gap of 2 it is 600 + 165 + 52 + 2 = 819.
    if (Settings.Kind == 1 && toolbar == TOOLBAR_CLASSIC) {
        const TToolbarMetrics m = Metrics();
        return 20 * m.ButtonStep + 15 * m.SeparatorWidth + 26 * m.Gap + 2;
    }
    // At 144 dots per inch a table width of 180 becomes 270.
    return Screen.Scale(DefaultBarWidth96(toolbar, Settings.ButtonSize, Settings.CompactSpacing));
}

int32_t TToolbarLayout::GetBarMinWidth(int32_t toolbar) const {
    if (toolbar == TOOLBAR_DOCUMENT_BAR) return DocumentBarWidth;
    // The bar has to hold its widest single item plus a margin. With a step of 30, a separator of
    // 11 and a gap of 2, a split button needs 41 and the bar 47.
    const TToolbarMetrics m = Metrics();
    int32_t widest = m.ButtonStep;
    for (const int32_t command : Settings.BarCommandList(toolbar)) {
        // A 0 ends the list, here and in GetWidthForRows; commands after it do not count.
        if (command == 0) break;
        int32_t need = m.ButtonStep;
        if (IsToolbarCombo(command))
            need = GetComboWidth(toolbar, command);
        else if (IsSplitButtonCommand(command))
            need = m.ButtonStep + m.SeparatorWidth;
        widest = std::max(widest, need);
    }
    return widest + 2 * m.Gap + 2;
}

int32_t TToolbarLayout::GetBarWidth(int32_t toolbar) const {
    if (!ValidToolbar(toolbar)) return 0;
    // A user width is in screen pixels and is not scaled. It is raised to the minimum because the
    // commands or the button size may have changed since it was set.
    if (Settings.BarWidths[toolbar] != 0)
        return std::max(Settings.BarWidths[toolbar], GetBarMinWidth(toolbar));
    return GetBarDefaultWidth(toolbar);
}

int32_t TToolbarLayout::GetSideBandWidth() const {
    if (Settings.SideBandWidth != 0) return Settings.SideBandWidth;
    return Screen.Scale(DefaultSideBandWidth96(Settings.ButtonSize, Settings.CompactSpacing));
}

int32_t TToolbarLayout::GetSideRows(int32_t toolbar) const {
    if (ValidToolbar(toolbar) && Settings.SideRows[toolbar] != 0) return Settings.SideRows[toolbar];
    return DefaultSideRows(toolbar);
}

int32_t TToolbarLayout::GetComboWidth(int32_t toolbar, int32_t command) const {
    // Searches from the back so that the newest record wins. The width is held between two scroll
    // bars and a quarter of the screen, 34 to 480 with the default screen. The inner max keeps the
    // upper limit from falling below the lower one, which std::clamp does not allow.
    for (auto it = Settings.ComboWidths.rbegin(); it != Settings.ComboWidths.rend(); ++it)
        if (it->Command == command && ToolbarOfStoredId(it->StoredId) == toolbar)
            return std::clamp(it->Width, 2 * Screen.ScrollBarWidth,
                              std::max(2 * Screen.ScrollBarWidth, Screen.Width / 4));
    return Screen.Scale(DefaultComboWidth96(command, Settings.ButtonSize, Settings.CompactSpacing));
}

// Turns each command into a slot width, then searches by halves for the smallest width that fits.
// That works because a wider bar never needs more rows.
int32_t TToolbarLayout::GetWidthForRows(int32_t toolbar, int32_t rows) const {
    const TToolbarMetrics m = Metrics();
    std::vector<int32_t> slots; // -1 starts a row
    for (const int32_t command : Settings.BarCommandList(toolbar)) {
        if (command == 0) break;
        if (command == -2 || command == TOOLBAR_ROW_BREAK) {
            slots.push_back(-1);
            continue;
        }
        // A slot counts the gap on both sides. Combo boxes count as at least two buttons wide.
        int32_t slot = 2 * m.Gap;
        if (command == TOOLBAR_SEPARATOR)
            slot += m.SeparatorWidth;
        else if (IsToolbarCombo(command))
            slot += std::max(GetComboWidth(toolbar, command), 2 * m.ButtonStep);
        else
            slot += m.ButtonStep + (IsSplitButtonCommand(command) ? m.SeparatorWidth : 0);
        slots.push_back(slot);
    }
    // The bars' fit rule: an item fits when x + slot is below the width, or starts a row.
    auto rowsAt = [&](int32_t width) {
        // Even an empty toolbar uses one row.
        int32_t x = 1, used = 1;
        bool first = true;
        for (const int32_t slot : slots) {
            if (slot < 0) {
                x = 1, ++used, first = true;
                continue;
            }
            // The first item of a row is placed even if it is too wide, so no row is left empty.
            if (!first && x + slot >= width) x = 1, ++used;
            // Neighbours share a gap, so x moves on by one gap less than the slot. With a step of
            // 30 and a gap of 2, a second button starts at 33 and needs 33 + 34 = 67 below the
            // width, so 68 is the narrowest for two.
            x += slot - m.Gap;
            first = false;
        }
        return used;
    };
    int32_t low = GetBarMinWidth(toolbar), high = low;
    for (const int32_t slot : slots)
        high += std::max(slot, 0);
    // At this width rows end only at row breaks. If those alone need more rows than asked for, no
    // width can help.
    if (rowsAt(high) > rows) return high;
    // The width high always fits, and every width below low is known not to, so the two meet at
    // the narrowest fit.
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (rowsAt(mid) <= rows)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void SetComboWidth(TToolbarSettings& settings, int32_t toolbar, int32_t command, int32_t width) {
    if (!ValidToolbar(toolbar)) return;
    const int32_t storedId = StoredIdOf(toolbar);
    // Compares the toolbar an id leads to, as GetComboWidth does, so no older record for this box
    // is left to be found. A width of 0 or less only erases, which brings the default back.
    std::erase_if(settings.ComboWidths, [&](const TComboWidth& record) {
        return record.Command == command && ToolbarOfStoredId(record.StoredId) == toolbar;
    });
    if (width > 0) settings.ComboWidths.push_back({storedId, command, width});
}

} // namespace vel
