#pragma once
// Reading and writing the entries of the settings catalogue (core/SettingsCatalogue.h): one
// value by its kind, or every generic value of a section in catalogue order. The options
// loader and saver (core/Settings*.cpp) build on these; "Special" entries follow their own
// rules there.

#include "core/SettingsCatalogue.h"

#include <string_view>

namespace vel {

class TSettingsStorage;

// The entry of a section and key that the loader and saver name themselves; every such
// name is in the catalogue (the settings tests walk them all).
const TSettingDef& SettingDef(std::string_view section, std::string_view key);

// Packed "Flags" of a section; when absent, the legacy one-key-per-option values of an
// older version are folded into the section's built-in set.
int32_t ReadPackedFlags(TSettingsStorage& s, const TSettingDef& d);

void ReadSettingValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h);
void WriteSettingValue(TSettingsStorage& s, const TSettingDef& d, TOptions& o, TOptionsHolder& h);

// Opens the section (none for the top level) and reads its generic values.
void ReadCatalogueSection(TSettingsStorage& s, const char* section, TOptions& o, TOptionsHolder& h);
// Opens the section and writes its values in catalogue order; a special entry is handed to
// `special` at its place.
template <typename F>
void WriteCatalogueSection(TSettingsStorage& s, const char* section, TOptions& o, TOptionsHolder& h,
                           F&& special);

// ---- implementation ----

void OpenSettingsSection(TSettingsStorage& s, const char* section);

template <typename F>
void WriteCatalogueSection(TSettingsStorage& s, const char* section, TOptions& o, TOptionsHolder& h,
                           F&& special) {
    OpenSettingsSection(s, section);
    for (const TSettingDef& d : SettingsCatalogue()) {
        if (std::string_view(d.Section) != section) continue;
        if (d.Kind == TSettingKind::Special)
            special(d);
        else
            WriteSettingValue(s, d, o, h);
    }
}

} // namespace vel
