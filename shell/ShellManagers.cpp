#include "shell/ShellManagers.h"

#include "core/ConstTables.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "engine/model/AutocorrectLookup.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"

#include <memory>

#include <string>
#include <utility>
#include <vector>

namespace vel {

namespace {

constexpr uint32_t kFrench = 12;
// Bit i is option i of the language's entry in the options table.
constexpr int32_t kAllFlags = 0x7FFFFFFF;
constexpr int32_t kFrenchFlags = 0x7FFFFFFD; // "Separate thousands with spaces" off

// Primary language and its option bits, for the languages that have options.
std::vector<std::pair<uint32_t, uint8_t>> langOptionFlags;

uint8_t LangOptionFlags(uint32_t langId) {
    const uint32_t primary = langId & 0x3FF;
    for (const auto& [language, flags] : langOptionFlags)
        if (language == primary) return flags;
    return static_cast<uint8_t>(kAllFlags & 0xFF);
}

void ReadLangOptionFlags() {
    langOptionFlags.clear();
    TSettingsStorage& storage = OptionsHolder().GetStorage();
    for (const TLangOptionCaptions& entry : AutocorrectLangOptionCaptions) {
        const uint32_t language = entry.PrimaryLanguage;
        int32_t flags = language == kFrench ? kFrenchFlags : kAllFlags;
        // Only read: a language the user never set keeps no section of its own.
        const std::string section = "Autocorrect\\" + std::to_string(language);
        if (storage.SectionExists(section)) {
            storage.OpenSection(section);
            flags = storage.ReadInteger("Flags", 0, kAllFlags, flags);
        }
        langOptionFlags.emplace_back(language, static_cast<uint8_t>(flags & 0xFF));
    }
}

// The rule sets of the languages met so far, and what the document model reads of them.
std::unique_ptr<TAutocorrectManager> autocorrectManager;
std::unique_ptr<TAutocorrectRuleSets> autocorrectLookup;

} // namespace

TAutocorrectManager* AutocorrectRules() {
    return autocorrectManager.get();
}

void SaveAutocorrectRules() {
    if (!autocorrectManager) return;
    TSettingsStorage& storage = OptionsHolder().GetStorage();
    autocorrectManager->SaveAll(storage);
}

TShellManagers& ShellManagers() {
    static TShellManagers managers;
    return managers;
}

void InstallAutocorrectOptionFlags() {
    TShellManagerSlot& slot = ShellManagers().AutocorrectManager;
    slot.Create = [] {
        ReadLangOptionFlags();
        SetLangOptionFlagsFunc(LangOptionFlags);
        autocorrectManager = std::make_unique<TAutocorrectManager>();
        autocorrectLookup = std::make_unique<TAutocorrectRuleSets>(*autocorrectManager);
        RegisterAutocorrectLookup(autocorrectLookup.get());
    };
    slot.Free = [] {
        // The rule sets are saved whenever they change; nothing is written at the end.
        if (AutocorrectLookup() == autocorrectLookup.get()) RegisterAutocorrectLookup(nullptr);
        autocorrectLookup.reset();
        autocorrectManager.reset();
        SetLangOptionFlagsFunc(nullptr);
        langOptionFlags.clear();
    };
}

} // namespace vel
