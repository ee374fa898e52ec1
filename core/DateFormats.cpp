/*
 * Picks one of three pattern tables by language and layers the user's replacement texts and
 * remembered choices over it. A table lists dates first and then times, so a single index covers
 * both and DateCount marks the border. TDateTimeFormatInfo owns the entries per language and
 * creates them on demand. Set the system language before creating entries, because their
 * constructor compares against it and adjusts its indexes once.
 */
#include "core/DateFormats.h"

#include "platform/text/Lines.h"

#include <algorithm>

namespace vel {

namespace {

// A local static is initialised on first use, so the value is ready even for calls during static
// initialisation. Until it is set, it is 1033, English (United States).
uint32_t& SystemLanguage() {
    static uint32_t lang = 1033;
    return lang;
}

// Replacement texts and remembered choices refer to patterns by position, so inserting or
// reordering entries changes what existing indexes mean. The same holds for the other two tables.
const char* const Group0[] = {"ddddd",
                              "dddddd",
                              "dd MMMM yyyy",
                              "dd/MM/yy",
                              "yyyy-MM-dd",
                              "dd-MMM-yy",
                              "dd.MM.yyyy",
                              "dd MMM. yy",
                              "MMMM yy",
                              "MMM-yy",
                              "dd/MM/yyyy HH:mm",
                              "dd/MM/yyyy HH:mm:ss",
                              "dd/MM/yyyy HH:mm tt",
                              "dd/MM/yyyy HH:mm:ss tt",
                              "dddd, dd MMMM yyyy, HH:mm",
                              "dddd, dd MMMM yyyy, hh:mm tt",
                              "dddd, dd MMMM yyyy, HH:mm:ss",
                              "dddd, dd MMMM yyyy, hh:mm:ss tt",
                              "HH:mm",
                              "HH:mm:ss",
                              "h:mm tt",
                              "h:mm:ss tt"};
const char* const Group1[] = {"ddddd",
                              "dddddd",
                              "MMMM dd, yyyy",
                              "dd MMMM yyyy",
                              "M/dd/yy",
                              "yyyy-MM-dd",
                              "dd-MMM-yy",
                              "M.dd.yyyy",
                              "MMM. dd, yy",
                              "MMMM yy",
                              "M/dd/yyyy HH:mm",
                              "M/dd/yyyy HH:mm:ss",
                              "M/dd/yyyy HH:mm tt",
                              "M/dd/yyyy HH:mm:ss tt",
                              "dddd, MMMM dd, yyyy, HH:mm",
                              "dddd, MMMM dd, yyyy, hh:mm tt",
                              "dddd, MMMM dd, yyyy, HH:mm:ss",
                              "dddd, MMMM dd, yyyy, hh:mm:ss tt",
                              "HH:mm",
                              "HH:mm:ss",
                              "h:mm tt",
                              "h:mm:ss tt"};
// The quoted 'le' and 'h' are literal text within the pattern, not date or time codes.
const char* const Group2[] = {"ddddd",
                              "dddddd",
                              "dd/MM/yy",
                              "'le' dd/MM/yy",
                              "dd/MM/yyyy",
                              "'le' dd/MM/yyyy",
                              "dd.MM.yyyy",
                              "dd.MM.yy",
                              "yy-MM-dd",
                              "dddd d MMMM yyyy",
                              "'le' d MMMM yyyy",
                              "dddd, 'le' d MMMM yyyy",
                              "'le' dddd d MMMM yyyy",
                              "d MMMM, yyyy",
                              "dd-MMM-yyyy",
                              "dd-MMM-yy",
                              "MMMM yyyy",
                              "dd/MM/yyyy HH:mm:ss",
                              "dddd, d MMMM yyyy HH:mm:ss",
                              "dddd, d MMMM yyyy HH:mm",
                              "dddd, hh:mm",
                              "d MMMM yyyy, hh:mm",
                              "dd-MMM-yy, hh:mm",
                              "dddd, dd-MMM-yy hh:mm",
                              "dd-MMM-yy, HH:mm",
                              "dd-MMM-yy, HH:mm:ss",
                              "dddd d MMMM yyyy, hh:mm",
                              "dddd d MMMM yyyy, hh:mm:ss",
                              "HH:mm",
                              "HH:mm:ss",
                              "hh 'h' mm"};

// Indexes below DateCount are dates, and those from DateCount up to Count - 1 are times. Patterns
// that combine a date with a time count as dates.
struct TGroup {
    const char* const* Formats;
    int Count;
    int DateCount;
};
// The counts must be kept in step with the arrays by hand. French has dates at 0 to 27 and times
// at 28 to 30.
const TGroup Groups[] = {{Group0, 22, 18}, {Group1, 22, 18}, {Group2, 31, 28}};

int GroupOf(uint32_t lang) {
    if (lang == 1033) return 1;
    // The low ten bits are the primary language, so French of every country matches: 1036 and 3084
    // both give 12. English is matched by its full id above, which leaves 2057 (United Kingdom) in
    // group 0.
    if ((lang & 0x3FF) == 12) return 2;
    return 0;
}

} // namespace

uint32_t SystemDefaultLanguage() {
    return SystemLanguage();
}
void SetSystemDefaultLanguage(uint32_t lang) {
    SystemLanguage() = lang;
}

TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(uint32_t lang, const std::string& overrides,
                                                 int32_t last, int32_t defTime, int32_t defDate)
    : Lang(lang) {
    const TGroup& g = Groups[Group()];
    for (std::string_view line : SplitLines(overrides)) {
        // Lines beyond the group's format count are ignored, and the resize below pads missing
        // ones with empty texts. An empty text means the built-in pattern, so an index below
        // FormatCount() is valid in Overrides.
        if (Overrides.size() >= static_cast<size_t>(g.Count)) break;
        Overrides.emplace_back(line);
    }
    Overrides.resize(static_cast<size_t>(g.Count));
    DefDateFmt = defDate >= 0 && defDate < g.DateCount ? defDate : 0;
    // A time index must lie in the time part: for group 1 that is 18 to 21, and anything else
    // becomes 18.
    DefTimeFmt = defTime >= g.DateCount && defTime < g.Count ? defTime : g.DateCount;
    // Falls back to DefDateFmt, which must therefore be settled first. The last used format may be
    // a time, so the whole range is accepted.
    LastDateFmt = last >= 0 && last < g.Count ? last : DefDateFmt;
    // DefTimeFmt needs no such raise, since it is at least DateCount. With all indexes passed as
    // -1, both date fields end up as 2 here.
    if (Lang != SystemDefaultLanguage()) {
        // The locale's own formats 0 and 1 are offered only for the system's language.
        DefDateFmt = std::max(DefDateFmt, 2);
        LastDateFmt = std::max(LastDateFmt, 2);
    }
}

int TLangDateTimeFormatInfo::Group() const {
    return GroupOf(Lang);
}
int TLangDateTimeFormatInfo::FormatCount() const {
    return Groups[Group()].Count;
}
int TLangDateTimeFormatInfo::DateFormatCount() const {
    return Groups[Group()].DateCount;
}
const char* TLangDateTimeFormatInfo::BuiltInFormat(int index) const {
    const TGroup& g = Groups[Group()];
    return index >= 0 && index < g.Count ? g.Formats[index] : "";
}

std::vector<TFormatListItem> TLangDateTimeFormatInfo::GetFormatList(
    int kinds, const std::function<std::string(const std::string&, uint32_t)>& formatter) const {
    std::vector<TFormatListItem> list;
    // Index keeps the position in the group's table, so it differs from the position in the
    // returned list once entries are skipped.
    int first = Lang == SystemDefaultLanguage() ? 0 : 2;
    for (int i = first; i < FormatCount(); ++i) {
        bool date = i < DateFormatCount();
        if (!((date && (kinds & 1)) || (!date && (kinds & 2)))) continue;
        const std::string& over = Overrides[static_cast<size_t>(i)];
        list.push_back({over.empty() ? std::string(BuiltInFormat(i)) : over, i});
    }
    // Compares printed results, not patterns, so the list can vary with the current time. At 09:05
    // the French built-in patterns 22 (hh:mm) and 24 (HH:mm) print alike and 24 is dropped; at
    // 15:05 both stay.
    if (formatter) {
        std::vector<std::string> printed;
        std::vector<TFormatListItem> kept;
        for (const TFormatListItem& item : list) {
            std::string text = formatter(item.Text, Lang);
            if (std::find(printed.begin(), printed.end(), text) != printed.end()) continue;
            printed.push_back(text);
            kept.push_back(item);
        }
        list = std::move(kept);
    }
    return list;
}

TLangDateTimeFormatInfo& TDateTimeFormatInfo::GetLangInfo(uint32_t lang) {
    // Searches from the back, so the latest entry wins if a language occurs twice.
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if ((*it)->Lang == lang) return **it;
    // The -1 arguments are out of range and select the defaults. Entries live in their own heap
    // objects, so references returned earlier survive growth of Items, but not Assign.
    Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(lang, "", -1, -1, -1));
    return *Items.back();
}

void TDateTimeFormatInfo::Assign(const TDateTimeFormatInfo& other) {
    // Clearing first would empty the source if other were this object; operator= guards against
    // that, and direct callers must too. The entries are then copied deeply, while the two plain
    // settings are copied only by operator=.
    Items.clear();
    for (const auto& item : other.Items)
        Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(*item));
}

} // namespace vel
