#include "language/AutocorrectRules.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "language/FrontCodedLists.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <atomic>

namespace vel {

namespace {

std::string Section(int32_t language) {
    return "Autocorrect\\" + std::to_string(language);
}

std::string ResourceName(std::string_view list, int32_t language) {
    return std::string(list) + "_" + std::to_string(language);
}

// The replacement defaults of a language, or the common ones when it has none.
std::string ReplacementResource(int32_t language) {
    const std::string own = ResourceName("RPLCTXT", language);
    return LoadTxtResource(own).empty() ? std::string("RPLCTXT_DEF") : own;
}

// The language's collation, with or without regard to case.
int32_t Collate(int32_t language, std::string_view a, std::string_view b, bool caseSensitive) {
    const auto id = static_cast<uint32_t>(language & 0x3FF) | 0x400;
    return LocaleCompare(id, LanguageTextToWide(language, a), LanguageTextToWide(language, b),
                         !caseSensitive);
}

std::string Key(std::string_view item) {
    return std::string(item.substr(0, item.find('\t')));
}

std::vector<std::string> SplitPipes(std::string_view text) {
    std::vector<std::string> items = SplitTxtLines(PipesToLineBreaks(text));
    if (items.size() == 1 && items[0].empty()) items.clear();
    return items;
}

std::string JoinPipes(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? "||" : "") + items[i];
    return text;
}

struct TListOrder {
    int32_t Language;
    bool CaseSensitive;
    bool operator()(const std::string& a, const std::string& b) const {
        return Collate(Language, a, b, CaseSensitive) < 0;
    }
};

bool Contains(const std::vector<std::string>& sorted, const std::string& item, TListOrder order) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), item, order);
    return it != sorted.end() && !order(item, *it);
}

std::vector<std::string> SortedItems(int32_t language, std::vector<std::string> items, bool wide,
                                     bool caseSensitive) {
    const uint32_t page = SpellingCodePage(language);
    if (wide)
        for (std::string& item : items)
            item = EncodeWideReplacementLine(item, page);
    std::erase_if(items, [](const std::string& s) { return s.empty(); });
    const TListOrder order{language, caseSensitive};
    std::stable_sort(items.begin(), items.end(), order);
    items.erase(std::unique(items.begin(), items.end(),
                            [&](const std::string& a, const std::string& b) {
                                return !order(a, b) && !order(b, a);
                            }),
                items.end());
    return items;
}

std::vector<std::string> Defaults(int32_t language, std::string_view resource, bool wide,
                                  bool caseSensitive) {
    std::vector<std::string> lines = LoadTxtResource(resource);
    ExpandFrontCodedLines(lines);
    return SortedItems(language, std::move(lines), wide, caseSensitive);
}

bool FindIgnoringCase(int32_t language, const std::vector<std::string>& list,
                      const std::string& word) {
    return Contains(list, word, {language, false});
}

// The punctuation that smart spaces look at (companion bytes).
bool InMask(int32_t i) {
    if ((i >= 2 && i <= 15) || i == 17 || (i >= 19 && i <= 21) || i == ' ' || i == '@') return true;
    if (i > 32 && i < 127)
        return std::string_view("!\"#$%()*+,-./:;<=>?[\\]^_{|}~").find(static_cast<char>(i)) !=
               std::string_view::npos;
    switch (i) {
    case 0x80:
    case 0x82:
    case 0x84:
    case 0x85:
    case 0x93:
    case 0x94:
    case 0x99:
    case 0xA9:
    case 0xAB:
    case 0xAE:
    case 0xBB:
        return true;
    case 0xA1:
    case 0xBF: // ¡ ¿ where Spanish is the user's language
        return (UserDefaultLangId() & 0x3FF) == 10;
    default:
        return false;
    }
}

void SetAll(std::array<bool, 256>& set, std::string_view chars) {
    for (char c : chars)
        set[static_cast<uint8_t>(c)] = true;
}

} // namespace

TAutocorrectLangOptions::TAutocorrectLangOptions(int32_t language) : Language(language & 0x3FF) {
    FirstIndex.fill(NO_INDEX);
    LastIndex.fill(NO_INDEX);
    Flags = Language == primary::French ? 0x7FFFFFFD : 0x7FFFFFFF;
    Quotes = Language == primary::German   ? qsGerman
             : Language == primary::French ? qsFrench
                                           : qsEnglish;
    LanguageOptionsEntry = Language == primary::French ? 0 : Language == 10 ? 1 : -1;
    SepL = DefaultSeparatorSet(Language, true);
    SepR = DefaultSeparatorSet(Language, false);
}

bool TAutocorrectLangOptions::IsOtherException(const std::string& word) const {
    return FindIgnoringCase(Language, OtherExceptions, word);
}

bool TAutocorrectLangOptions::IsCapSentException(const std::string& word) const {
    return FindIgnoringCase(Language, CapSentExceptions, word);
}

std::unique_ptr<TAutocorrectLangOptions> TAutocorrectLangOptions::Load(int32_t language,
                                                                       TSettingsStorage& storage) {
    auto rules = std::make_unique<TAutocorrectLangOptions>(language);
    TAutocorrectLangOptions& r = *rules;
    const int32_t n = r.Language;
    storage.OpenSection(Section(n));
    r.Flags = static_cast<uint32_t>(
        storage.ReadInteger("Flags", 0, 0x7FFFFFFF, static_cast<int32_t>(r.Flags)));
    r.AllowQuotes = storage.ReadBool("AllowQuotes", true);
    r.Quotes = static_cast<uint8_t>(storage.ReadInteger("Quotes", 0, 3, r.Quotes));
    for (auto [name, set] : {std::pair{"SepL", &r.SepL}, std::pair{"SepR", &r.SepR}}) {
        const bool stored = storage.HasValue(name);
        const std::string text = stored ? storage.ReadString(name, "") : std::string();
        *set = ReadSeparatorSet(stored ? &text : nullptr, *set);
    }
    r.TwoSentSpcs = storage.ReadBool("TwoSentSpcs", true);
    r.NonbrSpcs = storage.ReadBool("NonbrSpcs", true);
    const std::string prefix = storage.KeyPrefix;
    storage.KeyPrefix += Section(n) + "\\";
    auto merged = [&](const char* name, const std::string& resource, bool wide, bool cs) {
        return LoadMergedList(n, storage.ReadLongString(name, ""), resource,
                              storage.ReadLongString(std::string(name) + "_Rmv", ""), wide, cs);
    };
    r.CapSentExceptions = merged("CapSentEx", ResourceName("CAPSENTEX", n), false, false);
    r.OtherExceptions = merged("OtherEx", ResourceName("OTHEREX", n), false, false);
    r.Replacements = merged("RplcTxt", ReplacementResource(n), true, true);
    const std::vector<std::string> ordinals = LoadTxtResource(ResourceName("ORDINALS", n));
    r.OrdinalsEditable = ordinals.empty();
    r.Ordinals = r.OrdinalsEditable ? SplitPipes(storage.ReadLongString("Ordinals", "")) : ordinals;
    std::erase_if(r.Ordinals, [](const std::string& s) { return s.empty(); });
    storage.KeyPrefix = prefix;
    r.RebuildIndex();
    return rules;
}

void TAutocorrectLangOptions::Save(TSettingsStorage& storage) const {
    storage.OpenSection(Section(Language));
    storage.WriteInteger("Flags", static_cast<int32_t>(Flags));
    storage.WriteBool("AllowQuotes", AllowQuotes);
    storage.WriteInteger("Quotes", Quotes);
    storage.WriteString("SepL", WriteSeparatorSet(SepL));
    storage.WriteString("SepR", WriteSeparatorSet(SepR));
    storage.WriteBool("TwoSentSpcs", TwoSentSpcs);
    storage.WriteBool("NonbrSpcs", NonbrSpcs);
    const std::string prefix = storage.KeyPrefix;
    storage.KeyPrefix += Section(Language) + "\\";
    auto write = [&](const char* name, const std::vector<std::string>& list,
                     const std::string& resource, bool wide, bool cs) {
        const auto [added, removed] = ListDifferences(Language, list, resource, wide, cs);
        storage.WriteLongString(name, added);
        storage.WriteLongString(std::string(name) + "_Rmv", removed);
    };
    write("CapSentEx", CapSentExceptions, ResourceName("CAPSENTEX", Language), false, false);
    write("OtherEx", OtherExceptions, ResourceName("OTHEREX", Language), false, false);
    write("RplcTxt", Replacements, ReplacementResource(Language), true, true);
    if (OrdinalsEditable) storage.WriteLongString("Ordinals", JoinPipes(Ordinals));
    storage.KeyPrefix = prefix;
}

TReplaceTextPair TAutocorrectLangOptions::GetPair(size_t index) const {
    TReplaceTextPair pair;
    if (index >= Replacements.size()) return pair;
    const std::string& item = Replacements[index];
    const size_t tab = item.find('\t');
    pair.Key = item.substr(0, tab);
    if (tab != std::string::npos) pair.Value = item.substr(tab + 1);
    if (pair.Value.size() >= WIDE_VALUE_MARKER.size())
        pair.WideValue = HexTextToWide(std::string_view(pair.Value).substr(4));
    return pair;
}

int32_t TAutocorrectLangOptions::FindReplacement(std::string_view key) const {
    const std::string wanted = std::string(key) + "\t";
    int32_t low = 0, high = static_cast<int32_t>(Replacements.size()) - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const int32_t c =
            Collate(Language, Key(Replacements[static_cast<size_t>(middle)]) + "\t", wanted, false);
        if (c < 0) {
            low = middle + 1;
        } else if (c > 0) {
            high = middle - 1;
        } else {
            auto exact = [&](int32_t i) {
                return i >= 0 && i < static_cast<int32_t>(Replacements.size()) &&
                       Key(Replacements[static_cast<size_t>(i)]) == key;
            };
            if (exact(middle - 1)) return middle - 1;
            if (exact(middle + 1)) return middle + 1;
            return middle;
        }
    }
    return -1;
}

void TAutocorrectLangOptions::SetReplacement(std::string_view key, std::string_view value) {
    const std::string item = std::string(key) + "\t" + std::string(WIDE_VALUE_MARKER) +
                             WideToHexText(AnsiToWide(SpellingCodePage(Language), value));
    const int32_t at = FindReplacement(key);
    if (at >= 0) {
        Replacements[static_cast<size_t>(at)] = item;
    } else {
        const TListOrder order{Language, true};
        Replacements.insert(std::upper_bound(Replacements.begin(), Replacements.end(), item, order),
                            item);
    }
    RebuildIndex();
}

void TAutocorrectLangOptions::RebuildIndex() {
    FirstIndex.fill(NO_INDEX);
    LastIndex.fill(NO_INDEX);
    LongestKey = 0;
    for (size_t i = Replacements.size(); i-- > 0;) {
        const std::string key = Key(Replacements[i]);
        if (!key.empty()) {
            const std::string lower = ToLowerCase(Language, key.substr(0, 1));
            const uint8_t c = static_cast<uint8_t>(lower.empty() ? key[0] : lower[0]);
            if (FirstIndex[c] == NO_INDEX) LastIndex[c] = static_cast<int32_t>(i);
            FirstIndex[c] = static_cast<int32_t>(i);
        }
        LongestKey = std::max(LongestKey, static_cast<uint32_t>(key.size()));
    }
    ReplacementsChanged = true;
    static std::atomic<uint64_t> revisions{0};
    IndexRevision = ++revisions;
}

TAutocorrectLangOptions DefaultAutocorrectRules(int32_t language) {
    TAutocorrectLangOptions rules(language);
    const int32_t n = rules.Language;
    rules.CapSentExceptions = LoadMergedList(n, "", ResourceName("CAPSENTEX", n), "", false, false);
    rules.OtherExceptions = LoadMergedList(n, "", ResourceName("OTHEREX", n), "", false, false);
    rules.Replacements = LoadMergedList(n, "", ReplacementResource(n), "", true, true);
    for (std::string& line : LoadTxtResource(ResourceName("ORDINALS", n)))
        if (!line.empty()) rules.Ordinals.push_back(std::move(line));
    rules.OrdinalsEditable = rules.Ordinals.empty();
    rules.RebuildIndex();
    return rules;
}

std::string EncodeWideReplacementLine(std::string_view line, uint32_t codePage) {
    const size_t tab = line.find('\t');
    const std::string_view value = tab == std::string_view::npos ? line : line.substr(tab + 1);
    const bool marked = tab == std::string_view::npos ? line.size() > WIDE_VALUE_MARKER.size() &&
                                                            line.starts_with(WIDE_VALUE_MARKER)
                                                      : value.starts_with(WIDE_VALUE_MARKER);
    if (marked) return std::string(line);
    const std::string head =
        tab == std::string_view::npos ? "" : std::string(line.substr(0, tab + 1));
    return head + std::string(WIDE_VALUE_MARKER) + WideToHexText(AnsiToWide(codePage, value));
}

std::vector<std::string> LoadMergedList(int32_t language, std::string_view additions,
                                        std::string_view resource, std::string_view removals,
                                        bool wide, bool caseSensitive) {
    const TListOrder order{language, caseSensitive};
    std::vector<std::string> list =
        SortedItems(language, SplitPipes(additions), wide, caseSensitive);
    const std::vector<std::string> removed =
        SortedItems(language, SplitPipes(removals), wide, caseSensitive);
    std::vector<std::string> kept;
    for (const std::string& item : Defaults(language, resource, wide, caseSensitive))
        if (!Contains(removed, item, order) && !Contains(list, item, order)) kept.push_back(item);
    list.insert(list.end(), kept.begin(), kept.end());
    std::stable_sort(list.begin(), list.end(), order);
    return list;
}

std::pair<std::string, std::string> ListDifferences(int32_t language,
                                                    const std::vector<std::string>& list,
                                                    std::string_view resource, bool wide,
                                                    bool caseSensitive) {
    const TListOrder order{language, caseSensitive};
    const std::vector<std::string> defaults = Defaults(language, resource, wide, caseSensitive);
    std::vector<std::string> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), order);
    std::vector<std::string> added, removed;
    for (const std::string& item : list)
        if (!Contains(defaults, item, order)) added.push_back(item);
    for (const std::string& item : defaults)
        if (!Contains(sorted, item, order)) removed.push_back(item);
    return {JoinPipes(added), JoinPipes(removed)};
}

int32_t InternalToSeparatorChar(int32_t index) {
    if (index == 14) return 151;
    if (index == 15) return 150;
    return index >= 33 && index <= 255 ? index : -1;
}

int32_t SeparatorCharToInternal(int32_t c) {
    return c == 150 ? 15 : c == 151 ? 14 : c;
}

bool IsSeparatorPunctuation(int32_t index) {
    return index >= 0 && index < 256 && InMask(index);
}

std::string SeparatorSetText(const std::array<bool, 256>& set) {
    std::string text;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t c = InternalToSeparatorChar(i);
        if (c < 0 || !IsSeparatorPunctuation(i) || set[static_cast<size_t>(i)]) continue;
        if (!text.empty()) text += ' ';
        text += static_cast<char>(c);
    }
    return text;
}

void ReadSeparatorSetText(std::string_view text, std::array<bool, 256>& set) {
    for (int32_t c = 33; c <= 255; ++c) {
        const int32_t i = SeparatorCharToInternal(c);
        if (!IsSeparatorPunctuation(i)) continue;
        set[static_cast<size_t>(i)] = text.find(static_cast<char>(c)) == std::string_view::npos;
    }
}

bool IsValidCapSentException(std::string_view item) {
    if (item.size() < 2) return false;
    const char last = item.back();
    if (last != '.' && last != '!' && last != '?') return false;
    for (size_t k = 0; k + 1 < item.size(); ++k) {
        const auto c = static_cast<uint8_t>(item[k]);
        if (c == '-' || c == '.') continue;
        if (IsSeparatorPunctuation(SeparatorCharToInternal(c))) return false;
    }
    return true;
}

bool IsValidFileExtension(std::string_view item) {
    return !item.empty() && item.front() != '.';
}

std::array<bool, 256> DefaultSeparatorSet(int32_t language, bool left) {
    std::array<bool, 256> set{};
    for (int32_t i : {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 19, 20, 21, 32, 64})
        set[static_cast<size_t>(i)] = true;
    if (!left) set[17] = true;
    const bool french = (language & 0x3FF) == primary::French && UserDefaultLangId() != 0x0C0C;
    if (french)
        SetAll(set, left ? "#(*+-/=[^_{~\x84\x93" : ")*+,-./;=]^_}~\x82\x94");
    else
        SetAll(set, left ? "#$(*+-/=[^_{~\x80\x84\x93\xAB" : "!%)*+,-./:;?]^_}~\x82\x94\xBB");
    if (left && !french && (UserDefaultLangId() & 0x3FF) == 10) SetAll(set, "\xA1\xBF");
    return set;
}

std::array<bool, 256> ReadSeparatorSet(const std::string* stored,
                                       const std::array<bool, 256>& defaults) {
    if (!stored) return defaults;
    std::array<bool, 256> set{};
    std::copy(defaults.begin(), defaults.begin() + 32, set.begin());
    for (char ch : *stored) {
        const int32_t i = SeparatorCharToInternal(static_cast<uint8_t>(ch));
        if (IsSeparatorPunctuation(i)) set[static_cast<size_t>(i)] = true;
    }
    return set;
}

std::string WriteSeparatorSet(const std::array<bool, 256>& set) {
    std::string text;
    for (int32_t i = 0; i < 256; ++i)
        if (set[static_cast<size_t>(i)] && InternalToSeparatorChar(i) >= 0)
            text += static_cast<char>(InternalToSeparatorChar(i));
    return text;
}

namespace {
auto FindDecision(const std::vector<std::pair<std::string, TPassDecision>>& list,
                  std::string_view text) {
    return std::lower_bound(list.begin(), list.end(), text,
                            [](const auto& item, std::string_view t) { return item.first < t; });
}
} // namespace

TPassDecision TAutocorrectLangOptions::GetPassDecision(std::string_view text) const {
    const auto it = FindDecision(PassDecisions, text);
    return it != PassDecisions.end() && it->first == text ? it->second : pdUndecided;
}

void TAutocorrectLangOptions::SetPassDecision(std::string_view text, TPassDecision decision) {
    const auto found = FindDecision(PassDecisions, text);
    const auto it = PassDecisions.begin() + (found - PassDecisions.cbegin());
    const bool present = it != PassDecisions.end() && it->first == text;
    if (decision == pdUndecided) {
        if (present) PassDecisions.erase(it);
    } else if (present) {
        it->second = decision;
    } else {
        PassDecisions.insert(it, {std::string(text), decision});
    }
}

TAutocorrectLangOptions& TAutocorrectManager::GetLangOptions(int32_t language) {
    const int32_t primary = language & 0x3FF;
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it)
        if ((*it)->Language == primary) return **it;
    sets_.push_back(TAutocorrectLangOptions::Load(primary, OptionsHolder().GetStorage()));
    return *sets_.back();
}

void TAutocorrectManager::ClearPassDecisions() {
    for (const auto& set : sets_)
        set->PassDecisions.clear();
}

void TAutocorrectManager::SaveAll(TSettingsStorage& storage) const {
    for (const auto& set : sets_)
        set->Save(storage);
}

} // namespace vel
