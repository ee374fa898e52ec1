/*
 * Ties font names in documents to the families the system offers and hands out ready-made fonts
 * for drawing. Three lists build on each other: families_, sorted by name; regFonts_, whose
 * indices are the font numbers in format words; and sharedFonts_, a bounded cache of created
 * fonts. A name becomes a font number through FindOrAddFont, and SelectSharedFont turns a format
 * into a cached font, creating it through MakeLogFont and the substitute table when needed.
 * Reloading the families shifts their indices, so LinkRegisteredFonts must follow LoadFamilies.
 */
#include "ui/FontManager.h"

#include "core/Encrypt.h"

#include "core/Languages.h"
#include "platform/gdi/FontSystem.h"
#include "ui/Kerning.h"
#include "ui/SharedManagers.h"

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

TFontManager* g_fontManager = nullptr;
// Points into the font cache at the entry selected last, without owning it. Whatever empties the
// cache has to reset it.
TSharedFont* g_currentSharedFont = nullptr;
// The canvas known to hold the current shared font, or null when that is not certain.
// SelectSharedFont skips setting the font again when this matches.
gdi::TCanvas* g_currentFontDC = nullptr;

// Font names and their substitutes, split at the first comma. Chains end in an installed
// family; some loop (Arial -> Helvetica -> Arial) and the lookup stops there.
constexpr std::string_view kBuiltInFontSubstitutes[] = {
    "Arial,Helvetica",
    "Arial Narrow,Helvetica-Narrow",
    "Avant Garde,Century Gothic",
    "AvantGarde,Avant Garde",
    "Book Antiqua,Palatino",
    "Bookman,Bookman Old Style",
    "Bookman Old Style,Bookman",
    "Century Gothic,AvantGarde",
    "Century Schoolbook,NewCenturySchlbk",
    "CG Times,CG Times (W1)",
    "CG Times (W1),Times New Roman",
    "CGTimes_Scale,CG Times",
    "Chicago,Arial",
    "Courier 10cpi,Roman 10cpi",
    "Courier 12cpi,Roman 12cpi",
    "Courier 5cpi,Roman 5cpi",
    "Courier 6cpi,Roman 6cpi",
    "Courier New,Courier",
    "Courier PS,Roman PS",
    "Courier,Courier New",
    "CourierPC,MS LineDraw",
    "Elite,Roman 12cpi",
    "EliteD,Roman 6cpi",
    "Garamond MT,Garamond",
    "Geneva,Arial",
    "Gothic,Century Gothic",
    "Helv,Helvetica",
    "Helvetica,Arial",
    "Helvetica Narrow,Arial Narrow",
    "Helvetica-Narrow,Helvetica Narrow",
    "HGGothicE-PRO,HGPGothicE",
    "Kafisma,Arial",
    "Letter Gothic,Courier New",
    "Linedraw,Courier New",
    "London,Old English Text MT",
    "Los Angeles,Onyx",
    "Meiryo,MS Gothic",
    "Monaco,Courier New",
    "Monotype Corsiva,ZapfChancery",
    "Monotype Sorts,ZapfDingbats",
    "MS LineDraw,Courier New",
    "MT Symbol,Symbol",
    "New Century Schlbk,Century Schoolbook",
    "New York,Times New Roman",
    "NewCenturySchlbk,New Century Schlbk",
    "NLQ,Roman 10cpi",
    "NLQDblHigh,NLQII 10cpi",
    "Palatino,Book Antiqua",
    "Pica,Roman 10cpi",
    "PicaD,Roman 5cpi",
    "PS,Roman PS",
    "PSD,Roman PX",
    "PSNLQ,Courier PS",
    "Roman 10cpi,Courier 10cpi",
    "Roman 12cpi,Courier 12cpi",
    "Roman 5cpi,Courier 5cpi",
    "Roman 6cpi,Courier 6cpi",
    "Roman PS,Courier PS",
    "StarSymbol,OpenSymbol",
    "Times,Times Roman",
    "Times New Roman,Times",
    "Times Roman,Times New Roman",
    "TimesNewRoman,Times New Roman",
    "Tms Rmn,Times Roman",
    "Univers,Univers (W1)",
    "Univers (W1),Arial",
    "Univers_Scale,Univers",
    "Zapf Chancery,Monotype Corsiva",
    "Zapf Dingbats,Monotype Sorts",
    "ZapfChancery,Zapf Chancery",
    "ZapfDingbats,Zapf Dingbats",
};
// Adding or removing a row means changing this number as well.
static_assert(std::size(kBuiltInFontSubstitutes) == 71);

// Folds only A-Z, so the order does not depend on the locale; other bytes compare as unsigned
// values, and a prefix sorts before the longer name. The sorted families and the substitute table
// are both searched by this order, so sorting and searching must change together.
int CompareNames(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return CompareNames(a, b) == 0;
}

// The names of the table sorted (case-insensitive) with their substitutes.
const std::vector<std::pair<std::string_view, std::string_view>>& SubstituteTable() {
    // Built on the first call. The views point into string literals and stay valid for the life of
    // the program.
    static const auto table = [] {
        std::vector<std::pair<std::string_view, std::string_view>> rows;
        for (std::string_view row : kBuiltInFontSubstitutes) {
            const size_t comma = row.find(',');
            rows.emplace_back(row.substr(0, comma), row.substr(comma + 1));
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
            return CompareNames(x.first, y.first) < 0;
        });
        return rows;
    }();
    return table;
}

std::string_view LookUpSubstitute(std::string_view name, bool& found) {
    const auto& table = SubstituteTable();
    auto it = std::lower_bound(table.begin(), table.end(), name, [](const auto& row, auto key) {
        return CompareNames(row.first, key) < 0;
    });
    // The lower bound is only the first row not before the name, so equality still has to be
    // tested.
    found = it != table.end() && SameName(it->first, name);
    return found ? it->second : std::string_view();
}

} // namespace

THookSlot<std::function<void()>> TFontManager::FontsChangedHook("TFontManager::FontsChangedHook");

TFontManager* FontManager() {
    return g_fontManager;
}
void SetFontManager(TFontManager* manager) {
    g_fontManager = manager;
}

// Sorts by plain byte order, so capitals come before small letters, and GetFontNames offers the
// names in that order. Without a manager the list is dropped.
void SetFavoriteFonts(const std::vector<std::string>& fonts) {
    if (!g_fontManager) return;
    std::vector<std::string> sorted = fonts;
    std::sort(sorted.begin(), sorted.end());
    g_fontManager->FontHistory = std::move(sorted);
}
TSharedFont* CurrentSharedFont() {
    return g_currentSharedFont;
}
gdi::TCanvas* CurrentFontDC() {
    return g_currentFontDC;
}

// "Arial Bold" gives "Arial", while a single word gives an empty string, which callers must treat
// as no match. A trailing space counts as the last word and is all that goes.
std::string DropLastWord(std::string_view name) {
    std::string result(name);
    while (result.size() > 1 && result.back() != ' ')
        result.pop_back();
    if (!result.empty()) result.pop_back();
    return result;
}

// An installed font answers with its family's name, which may differ from its own: "Arial Bold"
// linked to the family Arial answers "Arial".
std::string TRegFont::GetName() const {
    if (Installed && Owner && Family >= 0 && Family < Owner->FamilyCount())
        return Owner->Family(Family).Name;
    return Name;
}

// FontId is copied too, which makes the copy a variant of the same font as soon as its character
// set is changed.
void TRegFont::Assign(const TRegFont& other) {
    Installed = other.Installed;
    Family = other.Family;
    FontId = other.FontId;
    Name = other.Name;
    CharacterSet = other.CharacterSet;
    GdiCharacterSet = other.GdiCharacterSet;
    Owner = other.Owner;
}

int32_t TSharedFont::TextWidth(std::string_view ansiText) const {
    int32_t width = 0;
    // The cast matters where char is signed: bytes from 128 up would otherwise index before the
    // table.
    for (char c : ansiText)
        width += Widths[static_cast<uint8_t>(c)];
    return width;
}

// Compares the font number, words 2 to 6 and the width scale in word 18. Word 1, the height, is
// skipped because the caller passes the height to use separately.
bool FontSpecsEqual(const TFormatWords& a, const TFormatWords& b, int32_t heightA,
                    int32_t heightB) {
    return a[0] == b[0] && heightA == heightB && std::equal(&a[2], &a[7], &b[2]) && a[18] == b[18];
}

// The portable fonts have to be added before the families are loaded, or the enumeration would not
// include them. A folder that cannot be read sets error and ends the loop. Only files that were
// added successfully are remembered, so the destructor removes exactly those.
TFontManager::TFontManager(const std::string& portableFontFolder) {
    if (!portableFontFolder.empty()) {
        std::error_code error;
        for (const char* extension : {".otf", ".ttc", ".ttf"}) {
            std::filesystem::recursive_directory_iterator it(portableFontFolder, error), end;
            for (; !error && it != end; it.increment(error)) {
                if (!it->is_regular_file(error)) continue;
                std::string ext = it->path().extension().string();
                if (!SameName(ext, extension)) continue;
                if (gdi::AddFontResource(it->path().string()))
                    privateFontFiles_.push_back(it->path().string());
            }
        }
    }
    LoadFamilies();
    LinkRegisteredFonts();
    RegisterInstalledFonts();
    // These come after the families are linked, so an installed family is found instead of a
    // second, unlinked font being registered.
    arial_ = FindOrAddFont("Arial", DefaultCharset, false);
    timesNewRoman_ = FindOrAddFont("Times New Roman", DefaultCharset, false);
    symbol_ = FindOrAddFont("Symbol", DEFAULT_CHARSET, false);
}

// The cached fonts are let go first, before the font files some of them may come from are removed.
TFontManager::~TFontManager() {
    ClearSharedFonts();
    for (const auto& file : privateFontFiles_)
        gdi::RemoveFontResource(file);
}

std::vector<gdi::TFontFamilyInfo> TFontManager::EnumerateFamilies() const {
    return gdi::EnumFontFamilies();
}

// Rebuilds the list from vector fonts, taking a family's character set from the first one
// reported. Afterwards the family indices held by registered fonts are out of date until
// LinkRegisteredFonts has run.
void TFontManager::LoadFamilies() {
    families_.clear();
    std::string lastName;
    for (const auto& info : EnumerateFamilies()) {
        if (!info.Vector || info.Name == lastName || info.CharSets.empty()) continue;
        const int32_t charset = info.CharSets.front();
        // Skipped before lastName is set, so a following entry of the same name with another
        // character set can still supply the family.
        if (charset == OEM_CHARSET) continue;
        lastName = info.Name;
        // A leading @ marks the vertical writing twin of an East Asian font.
        if (info.Name.empty() || info.Name[0] == '@') continue;
        families_.push_back({info.Name, charset, info.PitchAndFamily, false});
    }
    // FindFamily's binary search depends on this order.
    std::stable_sort(families_.begin(), families_.end(),
                     [](const auto& a, const auto& b) { return CompareNames(a.Name, b.Name) < 0; });
}

// Renews the link between registered fonts and families. Fonts matching by name are linked first,
// families nobody claimed then get a registered font, and what remains is marked as not installed.
// Registered fonts keep their index and FontId throughout, so font numbers stored in formats stay
// valid.
void TFontManager::LinkRegisteredFonts() {
    // Plain pointers remain usable while Append enlarges regFonts_, because each font is allocated
    // on its own.
    std::vector<TRegFont*> work;
    for (auto& font : regFonts_)
        work.push_back(font.get());
    for (int32_t f = 0; f < FamilyCount(); ++f) {
        // The scan goes on after a match, since several character set variants may share one name.
        for (auto it = work.begin(); it != work.end();) {
            if (SameName((*it)->Name, families_[f].Name)) {
                (*it)->Installed = true;
                (*it)->Family = f;
                families_[f].Registered = true;
                it = work.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Fonts that match a family only without their last word: the first from the end that
    // does is linked.
    for (size_t i = work.size(); i-- > 0;) {
        const int32_t family = IndexOfFamily(DropLastWord(work[i]->Name));
        if (family > 1) {
            work[i]->Installed = true;
            work[i]->Family = family;
            families_[family].Registered = true;
            work.erase(work.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    }
    for (int32_t f = 0; f < FamilyCount(); ++f) {
        if (families_[f].Registered) continue;
        TRegFont font;
        font.Installed = true;
        font.Family = f;
        font.FontId = nextFontId_++;
        font.Name = families_[f].Name;
        font.CharacterSet = font.GdiCharacterSet = families_[f].CharacterSet;
        Append(std::move(font));
        families_[f].Registered = true;
    }
    for (TRegFont* font : work) {
        font->Installed = false;
        font->Family = -1;
    }
}

// LoadFamilies keeps one entry per run of equal names; here the further entries can add their
// character sets as variants of the same font.
void TFontManager::RegisterInstalledFonts() {
    for (const auto& info : EnumerateFamilies()) {
        if (info.Vector && !info.CharSets.empty())
            FindOrAddFont(info.Name, info.CharSets.front(), true);
    }
}

// Exact match apart from case, with no dropping of words. It scans all families, so it does not
// depend on their order.
int32_t TFontManager::IndexOfFamily(std::string_view name) const {
    for (int32_t i = FamilyCount(); i-- > 0;)
        if (SameName(families_[i].Name, name)) return i;
    return -1;
}

// Searches the registered fonts, including those not installed, and returns the first of several
// character set variants.
int32_t TFontManager::IndexOfFont(std::string_view name) const {
    for (int32_t i = 0; i < RegFontCount(); ++i)
        if (SameName(regFonts_[i]->Name, name)) return i;
    return -1;
}

const TRegFont* TFontManager::GetRegFont(int32_t index) const {
    if (index < 0 || index >= RegFontCount()) return nullptr;
    return regFonts_[index].get();
}

TRegFont* TFontManager::GetRegFont(int32_t index) {
    if (index < 0 || index >= RegFontCount()) return nullptr;
    return regFonts_[index].get();
}

int32_t TFontManager::GetFontCharset(int32_t index) const {
    const TRegFont* font = GetRegFont(index);
    return font ? font->CharacterSet : 0;
}

// Takes the font over and returns its index. Adding only at the end keeps the font numbers handed
// out earlier valid.
int32_t TFontManager::Append(TRegFont font) {
    font.Owner = this;
    regFonts_.push_back(std::make_unique<TRegFont>(std::move(font)));
    return RegFontCount() - 1;
}

// Tries the full name and then, if dropWords is set, the name without its last word, but no
// further: "Arial Black Italic" can find "Arial Black", not "Arial".
int32_t TFontManager::FindFamily(std::string_view name, bool dropWords) const {
    std::string key(name);
    for (int pass = 0; pass < 2; ++pass) {
        if (key.empty()) return -1;
        int32_t low = 0, high = FamilyCount() - 1;
        while (low <= high) {
            const int32_t mid = (low + high) / 2;
            const int c = CompareNames(families_[mid].Name, key);
            if (c == 0) return mid;
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        if (!dropWords) return -1;
        key = DropLastWord(key);
    }
    return -1;
}

int32_t TFontManager::FindOrAddFont(std::string_view name, int32_t charset, bool dropWords) {
    return FindOrAddFontImpl(name, charset, dropWords, 0);
}

// Returns an existing font with the same family and character set, or registers a new one. A name
// without a family is compared with the unlinked fonts of that name. When only other character
// sets exist, the new entry takes over their FontId, so GetCharsetVariant can move between them; a
// fresh id is drawn only for a font not met before.
int32_t TFontManager::FindOrAddFontImpl(std::string_view name, int32_t charset, bool dropWords,
                                        int depth) {
    const int32_t family = FindFamily(name, dropWords);
    int32_t variantId = -1;
    if (family == -1) {
        for (int32_t i = 0; i < RegFontCount(); ++i) {
            const TRegFont& font = *regFonts_[i];
            if (font.Family != -1 || !SameName(font.Name, name)) continue;
            if (font.CharacterSet == charset) return i;
            variantId = font.FontId;
        }
    } else {
        // With no particular set asked for, a font registered under this very name is enough;
        // otherwise the default set is looked up.
        if (charset == kAnyCharset) {
            for (int32_t i = 0; i < RegFontCount(); ++i)
                if (regFonts_[i]->Family == family && SameName(regFonts_[i]->Name, name)) return i;
            charset = DefaultCharset;
        }
        for (int32_t i = RegFontCount(); i-- > 0;) {
            const TRegFont& font = *regFonts_[i];
            if (font.Family != family) continue;
            // The name is not compared here: "Arial Bold" resolved to the family Arial returns
            // Arial's own entry for that character set.
            if (font.CharacterSet == charset) return i;
            variantId = font.FontId;
        }
    }
    TRegFont font;
    font.FontId = variantId != -1 ? variantId : nextFontId_++;
    font.Name = std::string(name);
    font.Family = family;
    font.Installed = family != -1;
    font.CharacterSet = font.GdiCharacterSet = charset;
    if (family == -1) return Append(std::move(font));
    const bool symbolFamily = families_[family].CharacterSet == SYMBOL_CHARSET;
    // A symbol family lives in character set 2 only, and only symbol families do. The
    // second call asks for the family's own set, so it registers rather than recurring
    // again (a symbol family linked under another set has no set-2 entry yet).
    if (depth == 0 && symbolFamily && charset != SYMBOL_CHARSET) {
        return FindOrAddFontImpl(name, SYMBOL_CHARSET, false, depth + 1);
    }
    if (depth == 0 && !symbolFamily && charset == SYMBOL_CHARSET) {
        // Avoids asking again for the symbol set when that is itself the default.
        const int32_t fallback = DefaultCharset == SYMBOL_CHARSET ? ANSI_CHARSET : DefaultCharset;
        return FindOrAddFontImpl(name, fallback, false, depth + 1);
    }
    return Append(std::move(font));
}

// Returns the index of the font with this id in the given character set, adding it if needed. For
// an installed font the request is first corrected when only one of family and request is symbol:
// asking for set 0 of a symbol family gives set 2, and asking for set 2 of Arial gives Arial's own
// set.
int32_t TFontManager::GetCharsetVariant(int32_t fontId, int32_t charset) {
    int32_t first = -1;
    for (int32_t i = 0; i < RegFontCount(); ++i) {
        if (regFonts_[i]->FontId == fontId) {
            first = i;
            break;
        }
    }
    if (first == -1) return -1; // callers pass ids of registered fonts only
    const TRegFont& base = *regFonts_[first];
    if (base.Installed && base.Family >= 0) {
        const bool familySymbol = families_[base.Family].CharacterSet == SYMBOL_CHARSET;
        if (familySymbol != (charset == SYMBOL_CHARSET))
            charset = families_[base.Family].CharacterSet;
    }
    for (int32_t i = first; i < RegFontCount(); ++i)
        if (regFonts_[i]->FontId == fontId && regFonts_[i]->CharacterSet == charset) return i;
    TRegFont copy;
    copy.Assign(base);
    copy.CharacterSet = copy.GdiCharacterSet = charset;
    return Append(std::move(copy));
}

// Follows the substitutes until one is installed: "Helv" leads to "Helvetica" and, if that is
// absent, to "Arial". The name itself is not tested, so callers check beforehand whether it is
// installed. With noFallback an empty result means that no substitute exists; without it the
// result is the face the system gave earlier for that name, or the name unchanged.
std::string TFontManager::FindSubstituteFont(std::string_view name, bool noFallback) const {
    std::string result(name);
    std::vector<std::string> visited{result};
    for (;;) {
        bool found = false;
        const std::string_view substitute = LookUpSubstitute(result, found);
        if (!found) {
            result.clear();
            break;
        }
        result = std::string(substitute);
        // The table contains loops, so coming back to a name already seen ends the search without
        // a result.
        if (std::any_of(visited.begin(), visited.end(),
                        [&](const std::string& v) { return SameName(v, result); })) {
            result.clear();
            break;
        }
        if (IndexOfFamily(result) != -1) break;
        visited.push_back(result);
    }
    if (!noFallback && result.empty()) {
        result = std::string(name);
        for (size_t i = 0; i < RequestedFaces.size() && i < ActualFaces.size(); ++i) {
            if (SameName(RequestedFaces[i], name)) {
                result = ActualFaces[i];
                break;
            }
        }
    }
    return result;
}

// Word 0 is the font number, 1 the height, 2 bold, 3 italic, 4 strike-through and 6 underline. An
// unknown font number leaves face and character set at their defaults.
gdi::TLogFont TFontManager::MakeLogFont(const TFormatWords& format) const {
    gdi::TLogFont logFont;
    logFont.Height = format[1];
    logFont.Weight = format[2] ? 700 : 400;
    logFont.Italic = format[3] != 0;
    logFont.Underline = format[6] != 0;
    logFont.StrikeOut = format[4] != 0;
    const TRegFont* font = GetRegFont(format[0]);
    if (!font) return logFont;
    logFont.CharSet = font->GdiCharacterSet;
    logFont.FaceName = font->Installed ? font->GetName() : FindSubstituteFont(font->Name, false);
    // The face may now be a substitute, so the name the document asked for is kept beside it.
    if (!font->Installed) logFont.DocumentFace = font->Name;
    // A Windows face name holds 32 characters including the closing null.
    if (logFont.FaceName.size() > 31) logFont.FaceName.resize(31);
    return logFont;
}

// Favourites come first, limited to installed families and spelled as in FontHistory; the
// remaining families follow in sorted order. Each name is paired with its family index, not with a
// font number.
std::vector<std::pair<std::string, int32_t>> TFontManager::GetFontNames(bool favouritesOnly) const {
    std::vector<std::pair<std::string, int32_t>> names;
    std::vector<bool> listed(families_.size(), false);
    for (const auto& name : FontHistory) {
        const int32_t family = IndexOfFamily(name);
        if (family == -1) continue;
        names.emplace_back(name, family);
        listed[family] = true;
    }
    if (!favouritesOnly) {
        for (int32_t f = 0; f < FamilyCount(); ++f)
            if (!listed[f]) names.emplace_back(families_[f].Name, f);
    }
    return names;
}

// Turns a typed name into a font number. A blank name is refused unless index is kAnyCharset,
// where it means no change. On false, index keeps its value; on true with a name it holds the
// found or newly registered font, in the character set of the previous one.
bool TFontManager::CheckFontName(int32_t& index, const std::string& name,
                                 const std::function<void(const std::string&)>& inform,
                                 const std::function<bool(const std::string&)>& askUseAnyway) {
    if (index != kAnyCharset && name.empty()) {
        if (inform) inform("Font name cannot be blank.");
        return false;
    }
    if (name.empty()) return true;
    // A missing font that is already registered raises no question, and without the callback the
    // name is accepted as it is.
    if (IndexOfFont(name) == -1 && askUseAnyway) {
        std::string question =
            "The \"%s\" font is unavailable on this system. Use this font anyway?";
        question.replace(question.find("%s"), 2, name);
        if (!askUseAnyway(question)) return false;
    }
    const int32_t charset = index == kAnyCharset ? 0 : GetFontCharset(index);
    index = FindOrAddFont(name, charset, true);
    return true;
}

// Creates the font, works around faces the system replaces, and measures it. The result is not put
// into the cache; SelectSharedFont does that. A given canvas has the new font selected when this
// returns.
TSharedFontPtr TFontManager::CreateSharedFont(const TFormatWords& format, int32_t height,
                                              gdi::TCanvas* canvas, bool noRecord) {
    auto shared = std::make_shared<TSharedFont>();
    shared->Key = format;
    // The key carries the height actually used, which may differ from the one in the format.
    shared->Key[1] = height;
    shared->Height = height;
    const TRegFont* reg = GetRegFont(format[0]);
    const bool installed = reg && reg->Installed && reg->Family >= 0;
    const std::string requested = reg ? reg->GetName() : std::string();
    // Available means that the font or one of its substitutes is installed.
    const bool available = installed || (reg && !FindSubstituteFont(reg->Name, true).empty());

    gdi::TLogFont logFont = MakeLogFont(shared->Key);
    if (installed) {
        const int32_t familySet = families_[reg->Family].CharacterSet;
        if (familySet == SHIFTJIS_CHARSET || familySet == GB2312_CHARSET ||
            familySet == CHINESEBIG5_CHARSET)
            logFont.CharSet = DEFAULT_CHARSET;
    }
    // Underline and strike-through are drawn by line painting, never by the font.
    logFont.Underline = logFont.StrikeOut = false;
    gdi::TFontPtr font = gdi::CreateFontIndirect(logFont);
    const int32_t scale = format[18];
    // The scale is a percentage of the natural average width, which is known only once the
    // unscaled font exists. A width of 7 at 150 gives (1050 + 50) / 100 = 11. The minimum of 1
    // matters because a width of 0 asks for the natural one.
    if (scale != 100 && scale > 0) {
        logFont.Width = std::max<int32_t>(
            1, static_cast<int32_t>((int64_t(font->Metrics().AveCharWidth) * scale + 50) / 100));
        font = gdi::CreateFontIndirect(logFont);
    }
    if (SameName(font->FaceName(), requested)) {
        if (!available) {
            logFont.FaceName = "Arial Unicode MS";
            font = gdi::CreateFontIndirect(logFont);
        }
    } else {
        // The system chose another face than the document's. Some character sets can cause that,
        // so in these cases a second attempt leaves the set open.
        const bool retry =
            (logFont.CharSet != ANSI_CHARSET && logFont.CharSet != DEFAULT_CHARSET && !available) ||
            (logFont.CharSet == ANSI_CHARSET && installed &&
             families_[reg->Family].CharacterSet != SYMBOL_CHARSET);
        if (retry) {
            logFont.CharSet = DEFAULT_CHARSET;
            font = gdi::CreateFontIndirect(logFont);
        }
        // The pair tells FindSubstituteFont later which face the system really gives for this
        // name. Both lists must grow together, since they are read by the same index.
        if (!noRecord && (!retry || !SameName(font->FaceName(), logFont.FaceName))) {
            RequestedFaces.push_back(logFont.FaceName);
            ActualFaces.push_back(font->FaceName());
        }
    }
    // The new font's address stands for the handle whose low bits feed the key pool.
    const auto handleBits = reinterpret_cast<uintptr_t>(font.get());
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(handleBits));
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(handleBits >> 8));
    if (canvas) canvas->SetFont(font);
    shared->Handle = font;
    shared->Metrics = font->Metrics();
    // External leading is split above and below the text, an odd pixel going below: height 20,
    // descent 4 and leading 3 give Above 17 and Below 6, together 23.
    const int32_t half = shared->Metrics.ExternalLeading / 2;
    shared->Above = shared->Metrics.Height - shared->Metrics.Descent + half;
    shared->Below = shared->Metrics.Descent + shared->Metrics.ExternalLeading - half;
    // The widths follow the registered font's character set, not the one in logFont, which may
    // have been changed above.
    const int32_t charset = reg ? reg->CharacterSet : ANSI_CHARSET;
    font->CharWidthsAnsi(CharsetToCodePage(charset), shared->Widths);
    return shared;
}

// Looks at the current font, then the cache, and creates a font last. Each call raises UseCount,
// which decides what TrimSharedFonts keeps.
TSharedFont* TFontManager::SelectSharedFont(const TFormatWords& format, int32_t height,
                                            gdi::TCanvas* canvas, bool select, bool noRecord) {
    TSharedFont* current = g_currentSharedFont;
    if (current && FontSpecsEqual(current->Key, format, current->Height, height)) {
        // Setting the font is skipped when this canvas already has it, so code that sets another
        // font on the canvas itself must not rely on this call to bring it back.
        if (select && canvas != g_currentFontDC) {
            if (canvas) canvas->SetFont(current->Handle);
            g_currentFontDC = canvas;
        }
        ++current->UseCount;
        return current;
    }
    for (auto& shared : sharedFonts_) {
        if (shared.get() == current) continue;
        if (!FontSpecsEqual(shared->Key, format, shared->Height, height)) continue;
        g_currentSharedFont = shared.get();
        if (select) {
            if (canvas) canvas->SetFont(shared->Handle);
            g_currentFontDC = canvas;
        } else {
            // The canvas still holds the previous font. Keeping it here would make the next
            // selecting call take the short way above and draw with the wrong one.
            g_currentFontDC = nullptr;
        }
        ++shared->UseCount;
        return shared.get();
    }
    sharedFonts_.insert(sharedFonts_.begin(), CreateSharedFont(format, height, canvas, noRecord));
    TSharedFont* created = sharedFonts_.front().get();
    g_currentSharedFont = created;
    // Creation has already set the font on the canvas, whatever select says.
    g_currentFontDC = canvas;
    ++created->UseCount;
    // Must come after the new font is made current, since with a count of 1 it would be among the
    // first to go.
    TrimSharedFonts();
    return created;
}

// Bounded cache: the least used fonts beyond the limit leave it, the current one never does.
// A font that someone holds lives on outside the cache until its last holder lets go.
void TFontManager::TrimSharedFonts() {
    if (sharedFonts_.size() <= kSharedFontLimit) return;
    SortSharedFonts();
    // Runs from the least used end; going backwards keeps the remaining indices valid after an
    // erase. Of equal counts, the one further back goes first.
    for (size_t i = sharedFonts_.size(); i-- > 0 && sharedFonts_.size() > kSharedFontLimit;) {
        if (sharedFonts_[i].get() == g_currentSharedFont) continue;
        sharedFonts_.erase(sharedFonts_.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TFontManager::SortSharedFonts() {
    std::stable_sort(sharedFonts_.begin(), sharedFonts_.end(),
                     [](const auto& a, const auto& b) { return a->UseCount > b->UseCount; });
}

void TFontManager::ClearSharedFonts() {
    for (const auto& shared : sharedFonts_) {
        // The globals are reset only if they point into this manager's cache, before the entries
        // they refer to are released.
        if (shared.get() == g_currentSharedFont) {
            g_currentSharedFont = nullptr;
            g_currentFontDC = nullptr;
        }
    }
    sharedFonts_.clear();
}

// Brings everything in line after the installed fonts have changed. The links come first, then
// what was derived from the old fonts is dropped: cached fonts, recorded faces and kerning data.
// The hook runs last, so its listeners already find the new state.
void TFontManager::Refresh() {
    LoadFamilies();
    LinkRegisteredFonts();
    ClearSharedFonts();
    RequestedFaces.clear();
    ActualFaces.clear();
    g_currentSharedFont = nullptr;
    if (KerningManager()) KerningManager()->Clear();
    if (FontsChangedHook) FontsChangedHook();
}

} // namespace vel
