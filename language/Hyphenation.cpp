/*
 * Finds where words may break, per primary language, from the user's patterns and a libhyphen
 * dictionary. The manager makes a language's data on first request and reads its user patterns at
 * once, so every later lookup sees both sources. Start-up registers the one manager with line
 * formatting and adds its saver to the settings.
 */
#include "language/Hyphenation.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "core/SettingsSavers.h"
#include "core/SettingsStorage.h"
#include "language/HyphenationUser.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <hyphen.h>

namespace vel {

namespace {

// The dictionary of a primary language: the file of its default country, else one for the
// language alone, else the first of another country.
std::string FindDictionary(int32_t primary, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // 0x0400 selects the default country: primary 0x07 becomes 0x0407, and a tag "de-DE" leads to
    // hyph_de_DE.dic, then hyph_de.dic.
    const uint32_t defaultCountry = static_cast<uint32_t>(primary) | 0x0400;
    std::string tag = LangIdToTag(defaultCountry);
    std::replace(tag.begin(), tag.end(), '-', '_');
    const std::string language = tag.substr(0, tag.find('_'));
    if (language.empty() || !std::isalpha(static_cast<unsigned char>(language[0]))) return {};
    for (const std::string& name : {"hyph_" + tag + ".dic", "hyph_" + language + ".dic"}) {
        const fs::path path = fs::path(folder) / name;
        if (fs::is_regular_file(path, error)) return path.string();
    }
    std::vector<std::string> others;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("hyph_" + language + "_", 0) == 0 && name.size() > 4 &&
            name.substr(name.size() - 4) == ".dic")
            others.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the choice the same on each run.
    std::sort(others.begin(), others.end());
    return others.empty() ? std::string() : others.front();
}

} // namespace

TLangHyphData::TLangHyphData(int32_t primaryLanguage, const std::string& folder)
    : Language(primaryLanguage), FileName(FindDictionary(primaryLanguage, folder)),
      UserPatterns(primaryLanguage) {
    const uint32_t codePage = GetLangCodePage(static_cast<uint32_t>(primaryLanguage) | 0x0400);
    codePage_ = codePage ? codePage : 1252;
    // If the load fails the pointer stays null, and the language works from user patterns alone,
    // although FileName is set.
    if (!FileName.empty()) dictionary_ = hnj_hyphen_load(FileName.c_str());
}

TLangHyphData::~TLangHyphData() {
    if (dictionary_) hnj_hyphen_free(dictionary_);
}

void TLangHyphData::HyphenateWord(std::string_view word, std::vector<int32_t>& points) const {
    points.clear();
    if (word.empty()) return;
    const std::u16string lower =
        LocaleLowerCase(static_cast<uint32_t>(Language) | 0x0400, AnsiToWide(codePage_, word));
    // Pattern keys are UTF-8, so the lower-cased word is converted before the search. A match ends
    // the lookup even when its pattern has no hyphens, which lets the user forbid breaks in a
    // word.
    if (UserPatterns.Count() > 0) {
        const int32_t user = UserPatterns.Find(WideToUtf8(lower));
        if (user >= 0) {
            points = HyphPatternBreaks(UserPatterns.Patterns[static_cast<size_t>(user)]);
            return;
        }
    }
    if (!dictionary_) return;
    // A dictionary is read in UTF-8 or in its own 8-bit set; the results count characters.
    const std::string bytes = dictionary_->utf8 ? WideToUtf8(lower) : WideToAnsi(codePage_, lower);
    // libhyphen needs room for five bytes more than the word.
    std::vector<char> hyphens(bytes.size() + 5, 0);
    char** replacements = nullptr;
    int* positions = nullptr;
    int* cuts = nullptr;
    hnj_hyphen_hyphenate3(dictionary_, bytes.data(), static_cast<int>(bytes.size()), hyphens.data(),
                          nullptr, &replacements, &positions, &cuts, dictionary_->lhmin,
                          dictionary_->rhmin, dictionary_->clhmin, dictionary_->crhmin);
    // libhyphen allocates these three arrays only when it meets a non-standard break, and the
    // caller must free them along with each replacement string.
    if (replacements) {
        // Breaks that change the spelling (non-standard hyphenation) are not offered.
        for (size_t i = 0; i < bytes.size(); ++i)
            if (replacements[i]) {
                hyphens[i] = 0;
                free(replacements[i]);
            }
        free(replacements);
        free(positions);
        free(cuts);
    }
    // An odd value at index i allows a break after character i: in "nation" an odd value at index
    // 1 gives point 2, "na-tion". The loop stops one short so that no break follows the last
    // character.
    const auto characters = static_cast<int32_t>(lower.size());
    for (int32_t i = 0; i + 1 < characters; ++i)
        if (hyphens[static_cast<size_t>(i)] & 1) points.push_back(i + 1);
}

THyphManager::THyphManager(std::string folder, TSettingsStorage* storage)
    : folder_(std::move(folder)), storage_(storage) {}

// The options' storage is asked for at each use, so the manager can be constructed without
// touching it.
TSettingsStorage& THyphManager::Storage() {
    return storage_ ? *storage_ : OptionsHolder().GetStorage();
}

TLangHyphData& THyphManager::GetLangData(int32_t language) {
    // The low ten bits are the primary language, so 0x0407 and 0x0807 share one entry.
    const int32_t primary = language & 0x3FF;
    auto& data = languages_[primary];
    if (!data) {
        data = std::make_unique<TLangHyphData>(primary, folder_);
        data->LoadUserPatterns(Storage());
    }
    return *data;
}

void THyphManager::SaveAll(TSettingsStorage& storage) {
    const bool whole = !storage.KeepsOldValues();
    if (whole) {
        // Languages never used in this run still have their patterns in the old store.
        TSettingsStorage& source = Storage();
        const std::string prefix = source.KeyPrefix;
        std::vector<int32_t> stored;
        source.KeyPrefix += kHyphenationSection;
        for (int32_t n = 0; n <= kLastPrimaryLanguage; ++n)
            if (!languages_.count(n) && source.SectionExists(std::to_string(n)))
                stored.push_back(n);
        // The prefix must be back before GetLangData runs, since loading the patterns adds the
        // section to it again.
        source.KeyPrefix = prefix;
        const uint8_t suppressed = MessageBoxesSuppressed;
        // Loading here is a side effect of saving, so message boxes are held back and the earlier
        // setting is restored afterwards.
        MessageBoxesSuppressed = 1;
        for (const int32_t n : stored)
            GetLangData(n);
        MessageBoxesSuppressed = suppressed;
    }
    for (auto it = languages_.rbegin(); it != languages_.rend(); ++it)
        if (whole || it->second->Modified) it->second->SaveUserPatterns(storage);
}

THyphManager* GetHyphManager() {
    static THyphManager manager;
    return &manager;
}

void InstallHyphenation() {
    RegisterHyphenationLookup(GetHyphManager());
    // Repeated calls register the lookup again but add the saver once, so patterns are not written
    // twice per save.
    static bool saverAdded = false;
    if (!saverAdded) {
        saverAdded = true;
        AddSettingsSaver([](TSettingsStorage& storage) { GetHyphManager()->SaveAll(storage); });
    }
}

} // namespace vel
