/*
 * Splits URLs into parts, joins parts into text again, and resolves a link against a base URL.
 * ParseUrl cuts one part after another off a shrinking string until only the path is left, so the
 * order of its steps decides what belongs where. ResolveUrl parses base and link, fills the gaps
 * of the link from the base, cleans a merged path and hands the parts to ComposeUrl. The functions
 * share no changing state; the scheme table is constant.
 */
#include "core/Url.h"

namespace vel {

namespace {

// Entries must be in lower case, because UrlStartsWithNoCase lowers only the text and compares it
// with the entry as it stands.
constexpr std::string_view kUrlSchemeTable[] = {"ftp",    "http", "https",   "gopher",
                                                "mailto", "news", "nntp",    "telnet",
                                                "wais",   "file", "prospero"};

bool UrlStartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The table entry the text starts with (followed by ":"), or empty.
std::string_view UrlSchemeOf(std::string_view text) {
    // The colon test makes the table order harmless: "https:" starts with "http", but an "s"
    // follows there, so the search goes on to "https".
    for (std::string_view scheme : kUrlSchemeTable)
        if (UrlStartsWithNoCase(text, scheme) && text.size() > scheme.size() &&
            text[scheme.size()] == ':')
            return scheme;
    return {};
}

std::string_view TrimUrlSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Takes off what follows the first `mark` (the mark too) into `part`.
void CutUrlPart(std::string& rest, char mark, std::string& part) {
    const size_t at = rest.find(mark);
    if (at == std::string::npos) return;
    part = rest.substr(at + 1);
    rest.erase(at);
}

// Drops "." and ".." segments from a merged relative path. An emptied path becomes "/"
// when the URL has a host.
void RemoveDotSegments(std::string& path, bool hasHost) {
    while (path.compare(0, 2, "./") == 0)
        path.erase(0, 2);
    // Erases the dot and one slash, so "a/./b" becomes "a/b". Searching from the start each time
    // also catches "a/././b".
    for (size_t at; (at = path.find("/./")) != std::string::npos;)
        path.erase(at + 1, 2);
    if (path == ".")
        path.clear();
    else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)
        path.pop_back();
    bool emptied = false;
    // "/../" takes the segment before it along, unless that segment is a ".." itself.
    size_t from = 0;
    for (size_t at; (at = path.find("/../", from)) != std::string::npos;) {
        const size_t start =
            at == 0
                ? 0
                : (path.rfind('/', at - 1) == std::string::npos ? 0 : path.rfind('/', at - 1) + 1);
        // A ".." before this one has nothing left to cancel, so the search moves on past it;
        // without that step the loop would find the same place for ever.
        if (path.compare(start, at - start, "..") == 0) {
            from = at + 1;
            continue;
        }
        // In "a/b/../c" the slash is at 3 and the segment starts at 2, so five characters go and
        // "a/c" remains.
        path.erase(start, at + 4 - start);
        emptied = path.empty();
        from = 0;
    }
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) {
        const size_t at = path.size() - 3;
        // At 0 there is no segment before, and at - 1 would wrap round and make rfind search the
        // whole path.
        const size_t slash = at == 0 ? std::string::npos : path.rfind('/', at - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (path.compare(start, at - start, "..") != 0) {
            // A ".." at the end leaves the folder with its slash: "a/b/.." becomes "a/".
            path.erase(start);
            emptied = path.empty();
        }
    }
    if (emptied && hasHost) path = "/";
    // What still climbs at the front has no folder left to leave, so it is dropped: "../../c" ends
    // as "c".
    while (path.compare(0, 3, "../") == 0)
        path.erase(0, 3);
}

} // namespace

TURLComponents ParseUrl(std::string_view text) {
    std::string rest(text);
    for (size_t at; (at = rest.find("///")) != std::string::npos;)
        rest.erase(at, 1);
    rest = std::string(TrimUrlSpaces(rest));
    TURLComponents url;
    // Comes before the table search and takes a single character before a colon as the scheme:
    // "c:/x" gets Scheme "c" and Path "x".
    if (rest.size() >= 2 && rest[1] == ':') {
        url.Scheme = rest.substr(0, 1);
        rest.erase(0, 2);
    } else if (const std::string_view scheme = UrlSchemeOf(rest); !scheme.empty()) {
        url.Scheme = std::string(scheme);
        rest.erase(0, scheme.size() + 1);
        if (scheme == "file") {
            url.FileScheme = true;
            for (char& c : rest)
                if (c == '\\') c = '/';
        }
    }
    // The fragment goes first, since a "?" or ";" after "#" belongs to it: "a;p?q#f?x" gives
    // fragment "f?x", query "q" and parameters "p".
    CutUrlPart(rest, '#', url.Fragment);
    CutUrlPart(rest, '?', url.Query);
    CutUrlPart(rest, ';', url.Parameters);
    // The host is looked for only after the query and fragment are gone, so a "//" inside them is
    // not taken for one.
    if (const size_t at = rest.find("//"); at != std::string::npos) {
        const size_t end = rest.find('/', at + 2);
        url.Host = rest.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        rest.erase(at, 2 + url.Host.size());
    }
    if (!rest.empty() && rest.front() == '/') {
        url.AbsolutePath = true;
        rest.erase(0, 1);
    }
    url.Path = std::move(rest);
    return url;
}

std::string ComposeUrl(const TURLComponents& url) {
    std::string text;
    if (!url.Scheme.empty()) text += url.Scheme + ":";
    if (!url.Host.empty()) text += "//" + url.Host;
    // The path "/" comes from RemoveDotSegments; the general branch would put a second slash
    // before it.
    if (url.Path == "/")
        text += "/";
    else if (!url.Path.empty())
        // A relative path without a host stays relative.
        text += (url.Host.empty() && !url.AbsolutePath ? "" : "/") + url.Path;
    if (!url.Parameters.empty()) text += ";" + url.Parameters;
    if (!url.Query.empty()) text += "?" + url.Query;
    if (!url.Fragment.empty()) text += "#" + url.Fragment;
    return text;
}

std::string ResolveUrl(std::string_view base, std::string_view link, TURLComponents& result) {
    base = TrimUrlSpaces(base);
    link = TrimUrlSpaces(link);
    if (base.empty() || link.empty() || !UrlSchemeOf(link).empty()) {
        // The base is used only when the link alone is empty. The text is returned trimmed but
        // otherwise as written, not put together again from its parts.
        const std::string text(base.empty() || !link.empty() ? link : base);
        result = ParseUrl(text);
        return text;
    }
    const TURLComponents from = ParseUrl(base);
    result = ParseUrl(link);
    result.Scheme = from.Scheme;
    result.FileScheme = from.FileScheme;
    if (result.Host.empty()) {
        result.Host = from.Host;
        // An empty link path takes over the base's path, and its parameters and query only as long
        // as the link has none of its own at that step or before it. The base's fragment is not
        // taken over.
        if (result.Path.empty() && !result.AbsolutePath) {
            result.Path = from.Path;
            result.AbsolutePath = from.AbsolutePath;
            if (result.Parameters.empty()) {
                result.Parameters = from.Parameters;
                if (result.Query.empty()) result.Query = from.Query;
            }
        } else if (!result.AbsolutePath) {
            // The link replaces what follows the base's last slash: base path "a/b" with link
            // "../c" merges to "a/../c", which is cleaned to "c".
            const size_t slash = from.Path.rfind('/');
            result.Path =
                (slash == std::string::npos ? std::string() : from.Path.substr(0, slash + 1)) +
                result.Path;
            result.AbsolutePath = from.AbsolutePath;
            RemoveDotSegments(result.Path, !result.Host.empty());
        }
    }
    return ComposeUrl(result);
}

std::string ResolveUrl(std::string_view base, std::string_view link) {
    TURLComponents components;
    return ResolveUrl(base, link, components);
}

std::string AddHttpPrefix(std::string_view text) {
    if (!UrlSchemeOf(text).empty() || UrlStartsWithNoCase(text, "www")) return std::string(text);
    return "http://" + std::string(text);
}

} // namespace vel
