#pragma once
// The pair-list files of the AutoCorrect options ("Load From File...", "Save To File..."):
// UTF-8 text (a byte order mark at the start is skipped), one pair a line, the key, a TAB and
// the value. Lines are kept in the rule set's form: the key in the language's code page, TAB,
// "^_#U" and the value as hexadecimal UTF-16.
//
// A line is dropped, and counted, when it has no TAB after its first character, its key is
// longer than 32 characters, or its key has a character the language's code page cannot
// hold (a key the list would store as "?" would match text never typed).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TAutocorrectLangOptions;

inline constexpr size_t AUTOCORRECT_KEY_LIMIT = 32;

struct TPairFileRead {
    std::vector<std::string> Items; // in file order
    int32_t DroppedLines = 0;       // not counting empty lines
};

TPairFileRead ReadAutocorrectPairFile(std::string_view bytes, int32_t language);
// The rule set's pairs as a file: CR LF between lines, none after the last, no byte order mark.
std::string WriteAutocorrectPairFile(const TAutocorrectLangOptions& rules);

} // namespace vel
