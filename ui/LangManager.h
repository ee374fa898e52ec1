#pragma once
// The one list of language names every language picker shows, with the user's recently used
// languages first, and the keyboard layouts of the desktop with the character a key of one
// layout types in another (to convert text typed with the wrong layout).

#include "core/HookSlots.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TSettingsStorage;

// A language id that stands for "mixed or not set" and the id of text in no language.
inline constexpr uint32_t kLangUndefined = 0x80000000;
inline constexpr uint32_t kLangNone = 1024;
inline constexpr size_t kMaxRecentLangs = 8;

// What the manager asks of the spellcheckers, which live in a layer above it; the shell
// installs it. Without it no language has a checker.
struct TLangSpellcheckers {
    // The languages of the installed checkers, in the manager's order.
    std::function<std::vector<uint32_t>()> Languages;
    std::function<bool(uint32_t language)> IsSupported;
};
VEL_HOOK_SLOTS(TLangSpellcheckers, Languages, IsSupported)
void SetLangSpellcheckers(TLangSpellcheckers checkers);
const TLangSpellcheckers& LangSpellcheckers();

class TLangManager {
public:
    struct TEntry {
        std::string Name;
        uint32_t Id = 0;
    };

    // Builds the names (every language the system names, sorted) and reads the recent
    // languages from the "LangHistory" section of the storage.
    void Load(TSettingsStorage& storage);
    const std::vector<TEntry>& Names() const { return names_; }
    const std::vector<uint32_t>& RecentLangs() const { return recent_; }

    // "<none>" for no language and for mixed text; the list's name; else
    // "<Another language (ID: %d)>".
    std::string GetLangName(uint32_t id) const;
    // Moves (or adds) the language to the front; the list keeps the 8 most recent.
    void AddRecentLang(uint32_t id);
    void ClearRecentLangs() { recent_.clear(); }
    void SaveHistory(TSettingsStorage& storage) const;

private:
    std::vector<TEntry> names_;
    std::vector<uint32_t> recent_;
};

// Made and loaded from the program's settings on first use; its history is written with the
// options.
TLangManager& GetLangManager();
void FreeLangManager();

// The index of the first record up to lastIndex with that language and a count above 0;
// -1 when there is none.
struct TLangCount {
    uint32_t Language = 0;
    int32_t Count = 0;
};
int32_t FindLangEntry(const std::vector<TLangCount>& records, int32_t lastIndex, uint32_t id);

// One keyboard layout: its id (the low 16 bits are its language), name, the key that types
// each character 0-255 of its language's code page (virtual key in the low byte, shift
// state in the high byte; 0xFFFF for none) and its character set.
struct TLayout {
    uint32_t Handle = 0;
    std::string LanguageName;
    uint16_t KeyTable[256] = {};
    int32_t Charset = 0;
};

// Where the layouts come from: the desktop's XKB layouts by default (the X server's rules
// names, else the system's keyboard configuration); tests give their own list of XKB layout
// names ("us", "ru", "de(nodeadkeys)").
struct TLayoutSource {
    std::function<std::vector<std::string>()> LayoutNames;
    std::function<int32_t()> ActiveIndex; // -1: the first
};

class TLayoutManager {
public:
    TLayoutManager();
    ~TLayoutManager();
    explicit TLayoutManager(TLayoutSource source);

    void Refresh();
    const std::vector<TLayout>& Layouts() const { return layouts_; }
    int32_t ActiveIndex() const { return active_; }
    // The last layout of that language, else the active one.
    int32_t IndexOfLanguage(uint32_t language) const;
    // The character that the source layout's key for c types in the target layout; c when
    // the source has no key for it; a result below 32 becomes a space. Characters are
    // bytes of the layouts' code pages.
    uint8_t TranslateChar(uint8_t c, int32_t source, int32_t target) const;
    uint32_t GetActiveLayout() const;
    // Makes the layout the program's active one: text typed from now on is taken to come from
    // it, and later refreshes keep it active while it is still installed. The desktop keeps its
    // own layout (a program cannot switch it on every Linux desktop): false when the index
    // names no layout, and then nothing changes.
    bool ActivateLayout(int32_t index);

private:
    struct TKeymaps;
    TLayoutSource source_;
    std::vector<TLayout> layouts_;
    std::unique_ptr<TKeymaps> keymaps_;
    int32_t active_ = -1;
    uint32_t activated_ = 0; // the handle ActivateLayout chose, 0 none
    // The desktop's active index at the last refresh and when the program chose its own;
    // once the user switches the desktop's layout, the desktop's choice counts again.
    int32_t desktopActive_ = 0, desktopAtActivation_ = 0;
};

TLayoutManager& GetLayoutManager();

} // namespace vel
