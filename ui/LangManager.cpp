/*
 * Builds the sorted list of language names from the locale data and keeps a short history of used
 * languages, newest first, in the settings. GetLangManager makes the one manager on first use,
 * loads it and registers a saver that writes the history with the options. After FreeLangManager
 * the next call loads a new one, so references from before must not be kept. The spellchecker hook
 * has to be installed before that first use if its languages are to fill a missing history.
 */
#include "ui/LangManager.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/SettingsSavers.h"
#include "core/SettingsStorage.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <climits>
#include <fstream>

namespace vel {

namespace {

THookSlot<TLangSpellcheckers> langSpellcheckers("SetLangSpellcheckers");

TLangSpellcheckers& SpellcheckersSlot() {
    return langSpellcheckers.Get();
}

std::unique_ptr<TLangManager>& LangManagerSlot() {
    static std::unique_ptr<TLangManager> manager;
    return manager;
}

// 1142 is 1 * 1024 + 118, so Load meets it as the first sublanguage of primary language 118.
constexpr uint32_t kLatin = 1142;

// A sublanguage the locale data does not know falls back to its primary language's locale:
// only an id whose locale gives the id back is a language of its own.
bool NamesItself(uint32_t id) {
    const std::string locale = LocaleNameForLangId(id);
    return !locale.empty() && uloc_getLCID(locale.c_str()) == id;
}
constexpr uint32_t kLastPrimaryLanguage = 146;

} // namespace

void SetLangSpellcheckers(TLangSpellcheckers checkers) {
    SpellcheckersSlot() = std::move(checkers);
}

const TLangSpellcheckers& LangSpellcheckers() {
    return SpellcheckersSlot();
}

void TLangManager::Load(TSettingsStorage& storage) {
    names_.clear();
    recent_.clear();
    for (uint32_t p = 1; p <= kLastPrimaryLanguage; ++p) {
        // An id is sublanguage * 1024 + primary language: 1033 is 1 * 1024 + 9. A missing first
        // sublanguage is skipped and the second still tried; from then on the first gap ends the
        // loop.
        for (uint32_t s = 1;; ++s) {
            const uint32_t id = s * 1024 + p;
            std::string name = NamesItself(id) ? GetLocaleLangName(id) : std::string();
            if (!name.empty()) {
                names_.push_back({std::move(name), id});
                continue;
            }
            // The system knows no Latin locale, yet documents are written in it.
            if (id == kLatin) {
                names_.push_back({"Latin", id});
                break;
            }
            if (s > 1) break;
        }
    }
    std::stable_sort(names_.begin(), names_.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });

    storage.OpenSection("LangHistory");
    const int32_t count =
        storage.ReadInteger("Count", 0, static_cast<int32_t>(kMaxRecentLangs), -1);
    // The default of -1 lies outside the range 0 to 8, so it tells a history that was never stored
    // from one stored empty, which stays empty.
    if (count < 0) {
        AddRecentLang(UserDefaultLangId());
        if (const auto& checkers = LangSpellcheckers(); checkers.Languages) {
            const std::vector<uint32_t> languages = checkers.Languages();
            // Each call puts its language in front, so going backwards leaves the first checker's
            // language first. The user's default language moves behind them and drops out if eight
            // others follow.
            for (auto it = languages.rbegin(); it != languages.rend(); ++it)
                AddRecentLang(*it);
        }
        return;
    }
    // "A" is the newest entry. With a count of 3 the order is C, B, A, so that A ends up in front.
    for (int32_t i = count - 1; i >= 0; --i) {
        const std::string key(1, static_cast<char>('A' + i));
        // Ids are stored as signed numbers, so the full int32 range is allowed and the cast back
        // restores ids with the top bit set.
        const int32_t id = storage.ReadInteger(key, INT32_MIN, INT32_MAX,
                                               static_cast<int32_t>(UserDefaultLangId()));
        AddRecentLang(static_cast<uint32_t>(id));
    }
}

std::string TLangManager::GetLangName(uint32_t id) const {
    if (id == kLangUndefined || id == kLangNone) return "<none>";
    for (const TEntry& entry : names_)
        if (entry.Id == id) return entry.Name;
    return "<Another language (ID: " + std::to_string(static_cast<int32_t>(id)) + ")>";
}

void TLangManager::AddRecentLang(uint32_t id) {
    // Erasing first keeps the list free of duplicates, so a repeated language moves instead of
    // pushing out the oldest.
    std::erase(recent_, id);
    recent_.insert(recent_.begin(), id);
    if (recent_.size() > kMaxRecentLangs) recent_.resize(kMaxRecentLangs);
}

void TLangManager::SaveHistory(TSettingsStorage& storage) const {
    storage.OpenSection("LangHistory");
    for (size_t i = 0; i < recent_.size(); ++i)
        storage.WriteInteger(std::string(1, static_cast<char>('A' + i)),
                             static_cast<int32_t>(recent_[i]));
    // Count decides how many letters Load reads, so letters left over from a longer history are
    // ignored.
    storage.WriteInteger("Count", static_cast<int32_t>(recent_.size()));
}

TLangManager& GetLangManager() {
    std::unique_ptr<TLangManager>& slot = LangManagerSlot();
    if (!slot) {
        slot = std::make_unique<TLangManager>();
        slot->Load(OptionsHolder().GetStorage());
        // The history goes out with the options, whatever store they are written to.
        static bool registered = false;
        if (!registered) {
            registered = true;
            AddSettingsSaver([](TSettingsStorage& storage) {
                // Asks the slot, not GetLangManager, which would make and load a manager in the
                // middle of saving.
                if (LangManagerSlot()) LangManagerSlot()->SaveHistory(storage);
            });
        }
    }
    return *slot;
}

void FreeLangManager() {
    LangManagerSlot().reset();
}

int32_t FindLangEntry(const std::vector<TLangCount>& records, int32_t lastIndex, uint32_t id) {
    // A lastIndex past the end is cut to the last record; a negative one or an empty list gives
    // -1.
    const int32_t last = std::min<int32_t>(lastIndex, static_cast<int32_t>(records.size()) - 1);
    for (int32_t i = 0; i <= last; ++i)
        if (records[static_cast<size_t>(i)].Language == id &&
            records[static_cast<size_t>(i)].Count > 0)
            return i;
    return -1;
}

} // namespace vel
