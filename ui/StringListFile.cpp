/*
 * Reads lists of strings from text files in several encodings, writes them back as UTF-8, and
 * sorts and tidies them. In memory each item is a byte string in an ANSI code page, which the
 * caller names for loading and saving and which sorting derives from the language. Loading passes
 * the file's bytes to DecodeStringListText, which picks the encoding for the text as a whole;
 * CleanLoadedStringList then relies on the order made by SortStringList to find duplicates.
 */
#include "ui/StringListFile.h"

#include "core/Languages.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Lines.h"
#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

namespace {

// Checks lead bytes and the continuation bytes they call for; empty and pure ASCII text pass.
// "caf" followed by a single E9 fails, since E9 announces three bytes and the text ends after one.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t len = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
        if (len == 0 || (len == 2 && b < 0xC2) || i + len > text.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (bytes.size() % 2) out += u'\xFFFD'; // a cut-off last unit
    return out;
}

std::string WithoutNuls(std::string_view line) {
    std::string out(line);
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

std::vector<std::string> SplitWide(const std::u16string& text, uint32_t codePage) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Runs one step past the last character so that a final line without a line break is still
    // stored, while a closing line break adds no empty line. "a\r\n\r\nb" gives "a", "" and "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
        if (i < text.size() || start < i) {
            std::u16string line = text.substr(start, i - start);
            line.erase(std::remove(line.begin(), line.end(), u'\0'), line.end());
            lines.push_back(WideToAnsi(codePage, line));
        }
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string> DecodeStringListText(std::string_view bytes, uint32_t codePage) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return SplitWide(Utf16FromBytes(bytes.substr(2), bytes[0] == '\xFE'), codePage);
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    // A mark settles the matter even if the bytes are malformed; without one the validity test
    // decides for all lines together. Text that fails it is taken to be in codePage already and is
    // kept byte for byte.
    const bool utf8 = bom || IsValidUtf8(bytes);
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(bytes)) {
        const std::string clean = WithoutNuls(line);
        lines.push_back(utf8 ? WideToAnsi(codePage, Utf8ToWide(clean)) : clean);
    }
    return lines;
}

std::string EncodeStringListText(const std::vector<std::string>& items, uint32_t codePage) {
    std::string out;
    for (const std::string& item : items) {
        // No byte order mark is written, so reading the file back depends on the validity test to
        // recognise UTF-8.
        out += WideToUtf8(AnsiToWide(codePage, item));
        out += '\n';
    }
    return out;
}

std::vector<std::string> LoadStringListFile(const std::string& fileName, uint32_t codePage) {
    return DecodeStringListText(ReadWholeFile(fileName, kMaxStringListFileSize), codePage);
}

void SaveStringListFile(const std::string& fileName, const std::vector<std::string>& items,
                        uint32_t codePage) {
    WriteFileAtomic(fileName, EncodeStringListText(items, codePage));
}

void SortStringList(std::vector<std::string>& items, uint32_t langId) {
    const uint32_t codePage = LocaleAnsiCodePage(langId);
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(items.size());
    for (std::string& item : items)
        keyed.emplace_back(AnsiToWide(codePage, item), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [langId](const auto& a, const auto& b) {
        const int order = LocaleCompare(langId, a.first, b.first, true);
        // Items the locale treats as equal are ordered by their bytes, which puts identical
        // strings next to each other.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    items.clear();
    for (auto& [key, item] : keyed)
        items.push_back(std::move(item));
}

void CleanLoadedStringList(std::vector<std::string>& lines, uint32_t langId,
                           const std::function<bool(const std::string& item)>& itemCheck) {
    SortStringList(lines, langId);
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (std::string& line : lines) {
        // An empty itemCheck accepts everything. The check runs before the duplicate test, so it
        // also sees repeated items.
        if (line.empty() || (itemCheck && !itemCheck(line))) continue;
        // Comparing with the last kept item is enough because the list is sorted: "b", "", "a",
        // "b" becomes "a", "b". Only byte-identical items count as duplicates.
        if (!kept.empty() && kept.back() == line) continue;
        kept.push_back(std::move(line));
    }
    lines = std::move(kept);
}

} // namespace vel
