/*
 * Turns sorted word lists from their stored, front-coded text into plain lines and back. Loading
 * only splits the text; a caller then runs the expander that fits the list's form. Both directions
 * walk from the first line to the last, carrying the previous uncoded field as the reference for
 * the next one, so lines must not be reordered, dropped or edited while they are coded.
 */
#include "language/FrontCodedLists.h"

#include "core/FrontCoding.h"
#include "ui/Resources.h"

namespace vel {

namespace {

std::pair<std::string, std::string> SplitAtTab(const std::string& line, bool& hasTab) {
    const size_t tab = line.find('\t');
    hasTab = tab != std::string::npos;
    if (!hasTab) return {line, std::string()};
    return {line.substr(0, tab), line.substr(tab + 1)};
}

// An empty item between two commas is kept, but a trailing comma adds none: "a,,b" gives three
// items, "a," gives one.
std::vector<std::string> SplitItems(const std::string& line) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start < line.size()) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            items.push_back(line.substr(start));
            break;
        }
        items.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

std::string JoinItems(const std::vector<std::string>& items) {
    std::string line;
    for (size_t i = 0; i < items.size(); ++i)
        line += (i ? "," : "") + items[i];
    return line;
}

} // namespace

std::vector<std::string> SplitTxtLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // At the end of the text the substr is empty rather than out of range, and the step of 1
        // moves past the end and stops the loop.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> LoadTxtResource(std::string_view name) {
    const std::span<const uint8_t> data = GetResourceData(name, "TXT");
    return SplitTxtLines(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void ExpandFrontCodedLines(std::vector<std::string>& lines) {
    if (lines.size() < 2) return;
    bool hasTab = false;
    auto [key, value] = SplitAtTab(lines[0], hasTab);
    for (size_t i = 1; i < lines.size(); ++i) {
        auto [k, v] = SplitAtTab(lines[i], hasTab);
        // With "abandon" as reference, byte 20 stands for 20 - 13 = 7 characters, so byte 20 +
        // "ed" becomes "abandoned".
        key = FrontExpand(key, k);
        value = hasTab ? FrontExpand(value, v) : std::string();
        lines[i] = hasTab ? key + "\t" + value : key;
    }
}

void ExpandFrontCodedCommaLists(std::vector<std::string>& lines) {
    // Lives outside the line loop, so the first item of a line refers to the last item of the line
    // before.
    std::string previous;
    for (std::string& line : lines) {
        std::vector<std::string> items = SplitItems(line);
        for (std::string& item : items) {
            item = FrontExpand(previous, item);
            previous = item;
        }
        line = JoinItems(items);
    }
}

void FrontCodeLines(std::vector<std::string>& lines) {
    bool hasTab = false;
    std::string key, value;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [k, v] = SplitAtTab(lines[i], hasTab);
        const std::string codedKey = i ? FrontCode(key, k) : k;
        const std::string codedValue = hasTab ? FrontCode(value, v) : std::string();
        // The reference is the plain key, not the coded one, because the expander compares with
        // text it has already expanded.
        key = k;
        value = hasTab ? v : std::string();
        lines[i] = hasTab ? codedKey + "\t" + codedValue : codedKey;
    }
}

void FrontCodeCommaLists(std::vector<std::string>& lines) {
    std::string previous;
    for (std::string& line : lines) {
        std::vector<std::string> items = SplitItems(line);
        for (std::string& item : items) {
            const std::string coded = FrontCode(previous, item);
            previous = item;
            item = coded;
        }
        line = JoinItems(items);
    }
}

} // namespace vel
