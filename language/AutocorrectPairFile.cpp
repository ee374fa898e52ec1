#include "language/AutocorrectPairFile.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "language/AutocorrectRules.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"

namespace vel {

TPairFileRead ReadAutocorrectPairFile(std::string_view bytes, int32_t language) {
    TPairFileRead read;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const uint32_t page = SpellingCodePage(language);
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const std::u16string wide = Utf8ToWide(line);
        const size_t tab = wide.find(u'\t');
        if (tab == std::u16string::npos || tab == 0 || tab > AUTOCORRECT_KEY_LIMIT) {
            ++read.DroppedLines;
            continue;
        }
        bool lossy = false;
        const std::string key = WideToAnsi(page, std::u16string_view(wide).substr(0, tab), &lossy);
        if (lossy || key.find('\t') != std::string::npos) {
            ++read.DroppedLines;
            continue;
        }
        read.Items.push_back(key + "\t" + std::string(WIDE_VALUE_MARKER) +
                             WideToHexText(std::u16string_view(wide).substr(tab + 1)));
    }
    return read;
}

std::string WriteAutocorrectPairFile(const TAutocorrectLangOptions& rules) {
    const uint32_t page = SpellingCodePage(rules.Language);
    std::string out;
    for (size_t i = 0; i < rules.Replacements.size(); ++i) {
        const TReplaceTextPair pair = rules.GetPair(i);
        if (i) out += "\r\n";
        out += WideToUtf8(AnsiToWide(page, pair.Key)) + "\t" + WideToUtf8(pair.WideValue);
    }
    return out;
}

} // namespace vel
