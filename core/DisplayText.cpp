/*
 * Prepares texts for menus and captions: it escapes hot-key marks, shortens paths to a measured
 * width and fills "%s" patterns. The functions are independent of one another; only
 * ShortenPathToWidth reads the program's options, and its widths come from the caller's measure.
 */
#include "core/DisplayText.h"

#include "core/Settings.h"

#include <vector>

namespace vel {

std::string EscapeAmpersands(std::string_view text) {
    if (text == "-") return "- ";
    std::string r;
    for (char c : text) {
        r += c;
        if (c == '&') r += '&';
    }
    return r;
}

std::string ShortenPathToWidth(const std::string& path, const TTextMeasure& measure,
                               int32_t width) {
    bool fullPaths = (Options().General.GeneralFlags & 8) != 0;
    bool folder = !path.empty() && path.back() == '/';
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is kept.
    std::string text = fullPaths || folder ? path : path.substr(path.rfind('/') + 1);
    if (measure(text) <= width) return text;

    // The root: up to and including the first run of separators.
    std::string root;
    size_t slash = text.find('/');
    if (slash != std::string::npos) {
        size_t end = text.find_first_not_of('/', slash);
        root = text.substr(0, end == std::string::npos ? text.size() : end);
    }
    // The parts are measured against what the root leaves.
    width -= measure(root);
    std::vector<std::string> parts;
    // The "<=" yields an empty last part after a closing slash, and at least one part always,
    // which parts.back() below relies on.
    for (size_t pos = root.size(); pos <= text.size();) {
        size_t next = text.find('/', pos);
        if (next == std::string::npos) next = text.size();
        parts.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    auto joined = [&] {
        std::string j;
        for (size_t i = 0; i < parts.size(); ++i)
            j += (i ? "/" : "") + parts[i];
        return j;
    };

    bool removed = false, firstRemoved = false;
    while (parts.size() >= 2 && measure(joined()) + (removed ? measure(".../") : 0) > width) {
        // The first and last parts outlive the middle ones: "/a/b/c/d.txt" becomes "/a/.../d.txt"
        // and then "/.../d.txt".
        if (parts.size() > 2) {
            parts.erase(parts.begin() + 1);
        } else {
            parts.erase(parts.begin());
            firstRemoved = true;
        }
        removed = true;
    }
    if (removed) parts.insert(parts.begin() + (firstRemoved ? 0 : 1), "...");

    std::string& last = parts.back();
    bool cut = false;
    // A last part of ten bytes or fewer is not cut, so the result can stay wider than `width`.
    while (last.size() >= 11 && measure(joined()) + (cut ? measure("...") : 0) > width) {
        last.erase(last.size() / 2, 1);
        cut = true;
    }
    if (cut) last.insert(last.size() / 2, "...");
    return root + joined();
}

std::string FillPlaceholders(std::string pattern, std::initializer_list<std::string> values) {
    size_t from = 0;
    for (const std::string& v : values) {
        const size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        pattern.replace(at, 2, v);
        // Continuing after the inserted value keeps a "%s" inside it from being filled.
        from = at + v.size();
    }
    return pattern;
}

} // namespace vel
