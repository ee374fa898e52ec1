#pragma once
// The process-wide registry of fonts. The font word of every character format is an index
// into the list of registered fonts, which never shrinks or reorders while the program runs.
// Beside it: the installed families, the built-in substitution table for fonts that are
// missing, and a cache of ready-made fonts with their metrics and ANSI width tables.

#include "core/HookSlots.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/FontSystem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

// The 23 words of a character format, as the font code reads them: 0 font index, 1 size
// (replaced by the font height in cache keys), 2 bold, 3 italic, 4 strike, 5 double strike,
// 6 underline kind, 18 horizontal scale in percent, 21 kerning threshold.
using TFormatWords = std::array<int32_t, 23>;

// The character set meaning "any" in a font lookup, and the not-set value of format words.
inline constexpr int32_t kAnyCharset = static_cast<int32_t>(0x80000000u);

class TFontManager;

struct TFontFamily {
    std::string Name;
    int32_t CharacterSet = 0; // of the family's first enumeration
    int32_t PitchAndFamily = 0;
    bool Registered = false;
};

struct TRegFont {
    bool Installed = false;
    int32_t Family = -1; // index in the family list, -1 when not installed
    int32_t FontId = 0;  // shared by all character-set variants of one face
    std::string Name;    // as the document or caller gave it
    int32_t CharacterSet = 0;
    int32_t GdiCharacterSet = 0; // always equal to CharacterSet
    // Character codes the font has glyphs for; built on first need (ListFontCharacters).
    std::optional<std::vector<int32_t>> SupportedCharacters;
    const TFontManager* Owner = nullptr;

    // The installed family's name, else the stored name.
    std::string GetName() const;
    // Copies every field but the supported characters.
    void Assign(const TRegFont& other);
};

// A cached font with its metrics and the widths of the 256 byte codes. The cache is
// bounded and drops its least used fonts; a caller that keeps a shared font across calls
// holds it (Hold), and a held font outlives its eviction. The plain pointers the manager
// hands out stay valid until the next SelectSharedFont or Refresh.
class TSharedFont;
using TSharedFontPtr = std::shared_ptr<TSharedFont>;

class TSharedFont : public std::enable_shared_from_this<TSharedFont> {
public:
    TSharedFontPtr Hold() { return shared_from_this(); }

    gdi::TFontPtr Handle;
    TFormatWords Key{}; // the requesting format with word 1 = Height
    int32_t Height = 0; // the request height (negative = em in pixels)
    gdi::TTextMetric Metrics;
    int32_t Above = 0; // height above the baseline, half the external leading included
    int32_t Below = 0; // depth below the baseline with the other half
    std::array<int32_t, 256> Widths{};
    int32_t UseCount = 0;

    int32_t TextWidth(std::string_view ansiText) const;
};

// True when two keys select the same shared font: font word, height, bold, italic, strike,
// double strike, underline kind and horizontal scale.
bool FontSpecsEqual(const TFormatWords& a, const TFormatWords& b, int32_t heightA, int32_t heightB);

class TFontManager {
public:
    // Most shared fonts cached; beyond it the least used leave the cache (never the current
    // one), and are freed once nobody holds them.
    static constexpr size_t kSharedFontLimit = 512;

    // portableFontFolder: in portable mode, the folder whose font files this process loads
    // for itself; empty otherwise.
    explicit TFontManager(const std::string& portableFontFolder = {});
    virtual ~TFontManager();
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    void LoadFamilies();
    void LinkRegisteredFonts();
    void RegisterInstalledFonts();

    int32_t FamilyCount() const { return static_cast<int32_t>(families_.size()); }
    const TFontFamily& Family(int32_t index) const { return families_[index]; }
    int32_t IndexOfFamily(std::string_view name) const;
    int32_t IndexOfFont(std::string_view name) const;

    int32_t RegFontCount() const { return static_cast<int32_t>(regFonts_.size()); }
    // nullptr when the index names no registered font.
    const TRegFont* GetRegFont(int32_t index) const;
    TRegFont* GetRegFont(int32_t index);
    // The character set of a registered font; ANSI (0) for an index that names none.
    int32_t GetFontCharset(int32_t index) const;

    int32_t FindOrAddFont(std::string_view name, int32_t charset, bool dropWords);
    int32_t GetCharsetVariant(int32_t fontId, int32_t charset);
    // The face to use for a font that is not installed; with noFallback an empty result
    // means there is no installed substitute.
    std::string FindSubstituteFont(std::string_view name, bool noFallback) const;
    gdi::TLogFont MakeLogFont(const TFormatWords& format) const;

    // Picker list: (name, family index), the font history's installed names first.
    // favouritesOnly is the FavFonts option: the history alone.
    std::vector<std::pair<std::string, int32_t>> GetFontNames(bool favouritesOnly) const;
    // Accepts a typed font name. inform shows an information text; askUseAnyway shows the
    // optional question (message 10) it is given about an unavailable font and returns
    // false for No.
    bool CheckFontName(int32_t& index, const std::string& name,
                       const std::function<void(const std::string&)>& inform,
                       const std::function<bool(const std::string&)>& askUseAnyway);

    // Makes the matching shared font current (CurrentSharedFont), creating it when missing.
    TSharedFont* SelectSharedFont(const TFormatWords& format, int32_t height, gdi::TCanvas* canvas,
                                  bool select, bool noRecord);
    void SortSharedFonts();
    size_t SharedFontCount() const { return sharedFonts_.size(); }
    void Refresh();

    int32_t ArialIndex() const { return arial_; }
    int32_t TimesNewRomanIndex() const { return timesNewRoman_; }
    int32_t SymbolIndex() const { return symbol_; }

    // The user's font history (settings key FontHistory), kept sorted by the options loader.
    std::vector<std::string> FontHistory;
    // Faces the font layer replaced by another, and what it chose instead (parallel lists).
    std::vector<std::string> RequestedFaces;
    std::vector<std::string> ActualFaces;
    // Called by Refresh after the fonts changed, so that open documents lay out again.
    static THookSlot<std::function<void()>> FontsChangedHook;

protected:
    // The installed families as the font layer lists them.
    virtual std::vector<gdi::TFontFamilyInfo> EnumerateFamilies() const;
    // Adds a registered font at the end of the list; returns its index.
    int32_t Append(TRegFont font);

private:
    int32_t FindFamily(std::string_view name, bool dropWords) const;
    int32_t FindOrAddFontImpl(std::string_view name, int32_t charset, bool dropWords, int depth);
    TSharedFontPtr CreateSharedFont(const TFormatWords& format, int32_t height,
                                    gdi::TCanvas* canvas, bool noRecord);
    void TrimSharedFonts();
    void ClearSharedFonts();

    std::vector<std::string> privateFontFiles_;
    std::vector<TSharedFontPtr> sharedFonts_; // newest first
    int32_t nextFontId_ = 0;
    int32_t arial_ = -1;
    int32_t timesNewRoman_ = -1;
    int32_t symbol_ = -1;
    std::vector<TFontFamily> families_; // sorted by name, case-insensitive
    std::vector<std::unique_ptr<TRegFont>> regFonts_;
};

// The one font manager; nullptr before the shared managers are created.
TFontManager* FontManager();
void SetFontManager(TFontManager* manager);
// The user's favourite fonts, which the font boxes list first (sorted by name).
void SetFavoriteFonts(const std::vector<std::string>& fonts);

// The shared font most recently selected or created, and the canvas it was last selected
// into (nullptr when none). Painters read its metrics and widths right after selecting.
TSharedFont* CurrentSharedFont();
gdi::TCanvas* CurrentFontDC();

// Drops the last word of a face name ("Arial Black" -> "Arial"); empty when one word.
std::string DropLastWord(std::string_view name);

} // namespace vel
