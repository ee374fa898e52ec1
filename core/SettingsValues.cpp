/*
 * Moves catalogue entries between a settings store and the options, choosing the store call and
 * the field's type by the entry's kind. ReadCatalogueSection opens a section and passes its
 * entries one by one to ReadSettingValue, which reaches the target through the entry's Field
 * accessor or SetIntField. The simple kinds use whatever section is current, so the section must
 * be opened first. The long kinds lengthen the store's KeyPrefix for one call and then put it
 * back.
 */
#include "core/SettingsValues.h"

#include "core/PortableMode.h"
#include "core/Settings.h"
#include "core/SettingsCodecs.h"
#include "core/SettingsStorage.h"
#include "platform/system/Check.h"

#include <climits>

namespace vel {

namespace {

using K = TSettingKind;

// Null counts as empty text. Each byte is widened by itself, so the text must be plain ASCII: a
// two-byte UTF-8 letter would become two separate units.
std::u16string Ascii16(const char* text) {
    std::u16string r;
    for (const char* p = text ? text : ""; *p; ++p)
        r += static_cast<char16_t>(*p);
    return r;
}

// Long values live in a section of their own, below the entry's section when it has one;
// the entry's section is current again afterwards.
void ReadLongValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    const std::string saved = s.KeyPrefix;
    // The long calls open KeyPrefix + key themselves. With prefix "A\", section "B" and key "C",
    // the prefix becomes "A\B\" and the value is looked for in "A\B\C".
    if (*d.Section) s.KeyPrefix += std::string(d.Section) + "\\";
    // The accessor gives an untyped pointer, and the kind alone says what lies behind it: a vector
    // of strings for LongList, a string for the other two. An entry whose kind and field type
    // disagree would break the casts.
    void* field = d.Field.Get(o, h);
    if (d.Kind == K::LongStr)
        *static_cast<std::string*>(field) = s.ReadLongString(d.Key, d.Text ? d.Text : "");
    else if (d.Kind == K::LongList)
        *static_cast<std::vector<std::string>*>(field) =
            SplitList(s.ReadLongString(d.Key, d.Text ? d.Text : ""));
    else
        *static_cast<std::string*>(field) = s.ReadBinary(d.Key);
    // The prefix must be back before OpenSection, which puts it in front of the name: left at
    // "A\B\", section "B" would open as "A\B\B".
    s.KeyPrefix = saved;
    if (*d.Section) s.OpenSection(d.Section);
}

// Lengthens the prefix just as ReadLongValue does, so both use the same place for an entry.
void WriteLongValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    const std::string saved = s.KeyPrefix;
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

} // namespace

// Only for names in the catalogue: the result is a reference, so there is no way to answer "not
// found".
const TSettingDef& SettingDef(std::string_view section, std::string_view key) {
    const TSettingDef* d = FindSetting(section, key);
    Check(d != nullptr, "the setting is in the catalogue");
    return *d;
}

void OpenSettingsSection(TSettingsStorage& s, const char* section) {
    // For the top level nothing is opened, so the caller must already have the right section
    // current.
    if (*section) s.OpenSection(section);
}

int32_t ReadPackedFlags(TSettingsStorage& s, const TSettingDef& d) {
    // INT32_MIN, the pattern with bit 31 alone, marks an absent value. The limits span the full
    // range, so no stored pattern is changed by clamping.
    const int32_t v = s.ReadInteger("Flags", INT32_MIN, INT32_MAX, INT32_MIN);
    if (v != INT32_MIN) return v;
    // Unsigned, so that bit 31 can be shifted and masked like the others.
    uint32_t set = static_cast<uint32_t>(d.Default);
    for (const TLegacyBit& b : d.Legacy) {
        const uint32_t mask = 1u << b.Bit;
        bool on = (set & mask) != 0;
        // An absent key keeps the built-in bit only under Bool. The other maps bring their own
        // default: absent means set for ClearWhen0, and clear for SetWhen1, SetWhen0 and
        // SetWhenOff.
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
        // From 0101, bit 1 on gives 0111, and bit 2 off then gives 0011; bits without a legacy
        // entry keep their built-in state.
        set = on ? set | mask : set & ~mask;
    }
    return static_cast<int32_t>(set);
}

void ReadSettingValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
    const TSettingsEnvironment& env = h.Env;
    switch (d.Kind) {
    case K::Bool:
        SetIntField(d, o, h, s.ReadBool(d.Key, d.Default != 0));
        break;
    case K::Int: {
        const TIntRule r = IntRule(d, env);
        SetIntField(d, o, h, s.ReadInteger(d.Key, r.Min, r.Max, r.Default));
        break;
    }
    case K::Flags:
        SetIntField(d, o, h, ReadPackedFlags(s, d));
        break;
    case K::Str:
        *static_cast<std::string*>(d.Field.Get(o, h)) = s.ReadString(d.Key, TextDefault(d, env));
        break;
    // Only stored text goes through DecodePortablePath, the counterpart of the encoding in
    // WriteSettingValue; the default is used as TextDefault gives it.
    case K::Path:
        // An empty path stays empty; only an absent one takes the default.
        *static_cast<std::string*>(d.Field.Get(o, h)) =
            s.HasValue(d.Key) ? DecodePortablePath(s.ReadString(d.Key, "")) : TextDefault(d, env);
        break;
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
        ReadLongValue(s, d, o, h);
        break;
    case K::Special:
        break;
    }
}

void WriteSettingValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h) {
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
        WriteLongValue(s, d, o, h);
        break;
    case K::Special:
        break;
    }
}

void ReadCatalogueSection(TSettingsStorage& s, const char* section, TOptions& o,
                          TOptionsHolder& h) {
    OpenSettingsSection(s, section);
    // A special entry is never read here: at the top level this test drops it, and in a named
    // section ReadSettingValue does nothing for it.
    for (const TSettingDef& d : SettingsCatalogue())
        if (std::string_view(d.Section) == section && (*section || d.Kind != K::Special))
            ReadSettingValue(s, d, o, h);
}

} // namespace vel
