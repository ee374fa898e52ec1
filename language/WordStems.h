#pragma once
// The morphology that relates inflected and derived forms of a word: the stems a word may
// come from once a prefix or a suffix is taken off (English and French have tables). Words
// are one-byte text in the language's code page.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Appends the word (lower-cased) and its stem candidates to the list, each once and none
// shorter than 4 characters; a candidate the inflection data knows (inInflectionIndex) is
// left to it. removePrefixes off keeps the prefixes.
void GetStemCandidates(std::string_view word, int32_t language, std::vector<std::string>& list,
                       const std::function<bool(const std::string&)>& inInflectionIndex = {},
                       bool removePrefixes = true);

} // namespace vel
