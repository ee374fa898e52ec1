#pragma once
// URLs split into their parts and relative links resolved against a base (the links of HTML
// documents). Nothing here fails: a text that is no URL becomes a path.

#include <string>
#include <string_view>

namespace vel {

struct TURLComponents {
    std::string Scheme;        // in the scheme table's spelling, or a drive letter
    std::string Host;          // after "//" up to the next "/"
    std::string Path;          // without its leading "/"
    std::string Parameters;    // after ";"
    std::string Query;         // after "?"
    std::string Fragment;      // after "#"
    bool AbsolutePath = false; // the path began with "/"
    bool FileScheme = false;
};

TURLComponents ParseUrl(std::string_view text);
// The link resolved against the base; `components` gets the parts of the result.
std::string ResolveUrl(std::string_view base, std::string_view link, TURLComponents& components);
std::string ResolveUrl(std::string_view base, std::string_view link);
// The parts put together again: scheme ":", "//" host, "/" path, ";" parameters, "?" query,
// "#" fragment, each only when present.
std::string ComposeUrl(const TURLComponents& components);
// "http://" in front unless the text starts with a known scheme and ":" or with "www".
std::string AddHttpPrefix(std::string_view text);

} // namespace vel
