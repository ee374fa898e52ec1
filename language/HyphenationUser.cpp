// The user's own hyphenation patterns: typed text made a pattern, the sorted key list, and
// their place in the settings.

#include "language/HyphenationUser.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/SettingsStorage.h"
#include "language/Hyphenation.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <filesystem>

namespace vel {

// Spaces are skipped before the hyphen test, so hyphens with only spaces between them still merge:
// " -ta- -ble- " becomes "-ta-ble-" in the loop and "ta-ble" after the trim.
std::string HyphPatternText(std::string_view typed) {
    std::string text;
    for (const char c : typed) {
        if (c == ' ') continue;
        // "--" becomes "-" until none is left: an empty syllable breaks nowhere new.
        if (c == '-' && !text.empty() && text.back() == '-') continue;
        text += c;
    }
    const size_t first = text.find_first_not_of('-');
    // Text with no letters, such as "- -", gives an empty string; ReadPatternFileText counts that
    // as a dropped line.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of('-');
    return text.substr(first, last - first + 1);
}

// The list is sorted and searched by this text: "ta-ble" and "tab-le" share the key "table".
// Working on bytes is sound because '-' never occurs inside a multi-byte UTF-8 sequence.
std::string HyphPatternKey(std::string_view pattern) {
    std::string key;
    for (const char c : pattern)
        if (c != '-') key += c;
    return key;
}

// Positions count UTF-16 units, not bytes: "ta-ble-au" gives {2, 5}, and "é-té" gives {1} although
// é takes two bytes.
std::vector<int32_t> HyphPatternBreaks(std::string_view pattern) {
    std::vector<int32_t> breaks;
    const std::u16string wide = Utf8ToWide(pattern);
    int32_t letters = 0;
    for (const char16_t c : wide) {
        // The result is strictly ascending even for text that HyphPatternText has not cleaned: a
        // hyphen before the first letter is ignored, and a repeated one would add the same
        // position again.
        if (c != u'-') {
            ++letters;
        } else if (letters > 0 && (breaks.empty() || breaks.back() != letters)) {
            breaks.push_back(letters);
        }
    }
    // A hyphen at the end breaks nowhere.
    if (!breaks.empty() && breaks.back() == letters) breaks.pop_back();
    return breaks;
}

// Spaces and hyphens don't count, so a raw line and its cleaned pattern get the same answer.
// Exactly kMaxHyphPatternLetters letters still pass.
bool HyphPatternTooLong(std::string_view pattern) {
    int32_t letters = 0;
    for (const char c : pattern)
        // Counted by the lead bytes of UTF-8 sequences: one per character.
        if (c != '-' && c != ' ' && (static_cast<uint8_t>(c) & 0xC0) != 0x80 &&
            ++letters > kMaxHyphPatternLetters)
            return true;
    return false;
}

// Each line ends up as a pattern, as TooLong or as Dropped, except an empty rest after the last
// line break. "ta-ble\n\nfoo\n" gives two patterns and one dropped line.
TPatternFileLines ReadPatternFileText(std::string_view bytes, uint32_t codePage) {
    TPatternFileLines result;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    size_t start = 0;
    // start may equal the size, which yields the empty last line; the step to end + 1 then ends
    // the loop.
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        const bool lastLine = end == bytes.size();
        if (!(lastLine && line.empty()) && HyphPatternTooLong(line)) {
            ++result.TooLong;
        } else if (!(lastLine && line.empty())) {
            // Invalid UTF-8 comes back as replacement characters, which no code page holds.
            const std::u16string wide = Utf8ToWide(line);
            bool lossy = false;
            // Only the lossy flag matters here. The pattern itself stays UTF-8, and one character
            // outside the code page drops the whole line.
            WideToAnsi(codePage, wide, &lossy);
            const std::string pattern = HyphPatternText(WideToUtf8(wide));
            const bool replaced = wide.find(u'\uFFFD') != std::u16string::npos;
            if (pattern.empty() || lossy || replaced)
                ++result.Dropped;
            else
                result.Patterns.push_back(pattern);
        }
        // CR LF counts as one break; otherwise each such pair would add an empty line to Dropped.
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return result;
}

std::string PatternFileText(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns)
        text += pattern + "\n";
    return text;
}

// Returns the bare name with the lowest free number, without the folder, and creates nothing. When
// exists() fails it returns false, so an error ends the loop instead of counting on forever.
std::string ProposedPatternFileName(const std::string& folder) {
    namespace fs = std::filesystem;
    for (int32_t n = 1;; ++n) {
        const std::string name = "Hyphenation Patterns " + std::to_string(n) + ".txt";
        std::error_code error;
        if (!fs::exists(fs::path(folder) / name, error)) return name;
    }
}

// The 0x0400 bit turns the primary language id into a full language id, for example 7 into 0x0407.
// Assign and FindPrefix build the same value, so all of them work under one collation.
int THyphPatternList::Compare(std::string_view a, std::string_view b) const {
    return LocaleCompare(static_cast<uint32_t>(Language) | 0x0400, Utf8ToWide(a), Utf8ToWide(b),
                         true);
}

bool THyphPatternList::KeysEqual(std::string_view a, std::string_view b) const {
    return Compare(a, b) == 0;
}

// The lines are stored as given, without cleaning. They must not be this list's own Patterns,
// since they are read again after Patterns has been cleared.
void THyphPatternList::Assign(const std::vector<std::string>& lines) {
    // One collation key per line and one stable sort: equal keys keep the order they came in,
    // as inserting them one by one after their equals would.
    const uint32_t language = static_cast<uint32_t>(Language) | 0x0400;
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(lines.size());
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        keys.push_back(HyphPatternKey(lines[i]));
        order.emplace_back(LocaleSortKey(language, Utf8ToWide(keys.back()), true), i);
    }
    // The order of these sort keys has to agree with Compare, because Insert and Find run binary
    // searches with Compare over the result.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Keys.clear();
    Patterns.clear();
    Keys.reserve(lines.size());
    Patterns.reserve(lines.size());
    for (const auto& [sortKey, i] : order) {
        Keys.push_back(std::move(keys[i]));
        Patterns.push_back(lines[i]);
    }
}

// Duplicates are allowed and go after their equals: with equal keys at 3 and 4, the new one lands
// at 5, while Find still returns 3.
int32_t THyphPatternList::Insert(const std::string& pattern) {
    const std::string key = HyphPatternKey(pattern);
    const auto at =
        std::upper_bound(Keys.begin(), Keys.end(), key,
                         [this](const auto& a, const auto& b) { return Compare(a, b) < 0; });
    // Taken before the insertion, which may invalidate the iterator. Keys and Patterns must stay
    // parallel, so both get the entry at this index.
    const auto index = at - Keys.begin();
    Keys.insert(at, key);
    Patterns.insert(Patterns.begin() + index, pattern);
    return static_cast<int32_t>(index);
}

// An index out of range is ignored, including the -1 that Find returns for a missing key.
void THyphPatternList::Erase(int32_t index) {
    if (index < 0 || index >= Count()) return;
    Keys.erase(Keys.begin() + index);
    Patterns.erase(Patterns.begin() + index);
}

int32_t THyphPatternList::Find(std::string_view key) const {
    const auto at =
        std::lower_bound(Keys.begin(), Keys.end(), key,
                         [this](const auto& a, const auto& b) { return Compare(a, b) < 0; });
    if (at == Keys.end() || Compare(*at, key) != 0) return -1;
    return static_cast<int32_t>(at - Keys.begin());
}

// A linear scan that returns the first match in list order. The entry is cut in UTF-16 units, so
// no UTF-8 sequence is split, and entries shorter than the key are passed over.
int32_t THyphPatternList::FindPrefix(std::string_view key) const {
    const std::u16string wanted = Utf8ToWide(key);
    const uint32_t language = static_cast<uint32_t>(Language) | 0x0400;
    for (int32_t i = 0; i < Count(); ++i) {
        const std::u16string entry = Utf8ToWide(Keys[static_cast<size_t>(i)]);
        if (entry.size() >= wanted.size() &&
            LocaleCompare(language, std::u16string_view(entry).substr(0, wanted.size()), wanted,
                          true) == 0)
            return i;
    }
    return -1;
}

void TLangHyphData::LoadUserPatterns(TSettingsStorage& storage) {
    const std::string prefix = storage.KeyPrefix;
    // The prefix is extended only for this one read and put back at once; otherwise later accesses
    // through the same storage would land inside this section.
    storage.KeyPrefix += kHyphenationSection;
    const std::string text =
        PipesToLineBreaks(storage.ReadLongString(std::to_string(Language), ""));
    storage.KeyPrefix = prefix;
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty pieces are skipped, so CR LF and doubled breaks do no harm, and the last piece needs
    // no break after it.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // A line no word can match is no pattern (and would only fill memory).
        if (end > start && !HyphPatternTooLong(std::string_view(text).substr(start, end - start)))
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    UserPatterns.Assign(lines);
    Modified = 0;
}

// Joins the patterns as "ta-ble||foo", the form LoadUserPatterns takes apart. An empty list is
// written too, as empty text, so it replaces what was stored before. Modified is left as it is.
void TLangHyphData::SaveUserPatterns(TSettingsStorage& storage) const {
    std::string text;
    for (const std::string& pattern : UserPatterns.Patterns) {
        if (!text.empty()) text += "||";
        text += pattern;
    }
    const std::string prefix = storage.KeyPrefix;
    storage.KeyPrefix += kHyphenationSection;
    storage.WriteLongString(std::to_string(Language), text);
    storage.KeyPrefix = prefix;
}

} // namespace vel
