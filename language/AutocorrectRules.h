#pragma once
// TAutocorrectLangOptions: the autocorrect rules of one primary language. What the spelling
// tools read of it today: the ordinal list and whether it is sorted for matching, the words
// never corrected, and the quotation style.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// Quotation styles (field Quotes).
enum TQuoteStyle : uint8_t {
    qsEnglish = 0,          // “ ”
    qsFrench = 1,           // « »
    qsGerman = 2,           // „ “
    qsGermanGuillemets = 3, // » «
};

struct TAutocorrectLangOptions {
    explicit TAutocorrectLangOptions(int32_t language = 0) : Language(language & 0x3FF) {}

    bool OrdinalsSorted = false;
    int32_t Language = 0; // the primary language id
    // Words never changed; compared without regard to case.
    std::vector<std::string> OtherExceptions;
    // Entries such as "1st", "11th", "2e": a number followed by the suffix that is raised.
    std::vector<std::string> Ordinals;
    uint8_t Quotes = qsEnglish;

    bool IsOtherException(const std::string& word) const;
};

// The rules of a primary language with the ordinals the program carries for it ("ORDINALS_"
// + the language in decimal); an empty list when it carries none.
TAutocorrectLangOptions DefaultAutocorrectRules(int32_t language);

} // namespace vel
