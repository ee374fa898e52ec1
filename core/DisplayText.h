#pragma once
// Texts made to fit menus and captions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vel {

// A caption with every "&" doubled, so none is taken for a hot-key mark; a lone "-" becomes
// "- " (a menu would take it for a separator).
std::string EscapeAmpersands(std::string_view text);

// A path made to fit `width` (in the measure's units) for menus and captions: the file name
// alone unless the General option FullPaths is on or the path is a folder; then middle
// folders give way to "...", and a long last part loses characters from its middle.
using TTextMeasure = std::function<int32_t(std::string_view)>;
std::string ShortenPathToWidth(const std::string& path, const TTextMeasure& measure, int32_t width);

// The pattern with each "%s" replaced by the next value, in order; "%s" left over when the
// values run out stay as they are.
std::string FillPlaceholders(std::string pattern, std::initializer_list<std::string> values);

} // namespace vel
