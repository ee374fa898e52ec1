// The spelling dictionaries the program reads: compressed lexicons (VELMORAN_FUZZ_LEXICON 1),
// word lists (2), word completion's count files (3) and the overused-words tool's inflection
// cache and stored lists (4; the first byte picks which, the rest is inflated). Every decoded word is looked up again, so
// that the index and the letter ranges are walked too.

#include "language/SpellcheckLexicon.h"
#include "language/OverusedWords.h"
#include "language/WordCache.h"
#include "core/Compression.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vel::TSpellcheckLexicon lexicon("", vel::TSpellcheckLexicon::lkCompressed, 1033);
#if VELMORAN_FUZZ_LEXICON == 1
    lexicon.DecodeCompressed(bytes);
    for (int32_t i = 0; i < lexicon.WordCount() && i < 64; ++i) {
        lexicon.FindCompressed(lexicon.WordAt(i));
        lexicon.Corrections(i);
    }
#elif VELMORAN_FUZZ_LEXICON == 3
    vel::TCountedWordList learned, typed;
    if (vel::DecodeWordCache(bytes, learned, typed) &&
        (learned.Counts.size() != learned.Items.size() ||
         typed.Counts.size() != typed.Items.size()))
        __builtin_trap();
#elif VELMORAN_FUZZ_LEXICON == 4
    if (bytes.empty()) return 0;
    if (bytes[0] & 1) {
        for (const vel::TLangCustomRecord& record : vel::DecodeLangCustomData(bytes.substr(1)))
            (void)record;
    } else {
        std::vector<std::string> groups;
        vel::TWordGroupIndex index;
        const std::string inflated = vel::Inflate(bytes.substr(1), size_t(1) << 24);
        if (vel::DecodeWordGroupCache(inflated.empty() ? bytes.substr(1) : inflated, 0, 0, groups,
                                      index))
            for (const auto& [word, group] : index)
                if (group < 0 || size_t(group) >= groups.size()) __builtin_trap();
    }
#else
    lexicon.ReadWordList(bytes);
    for (const std::string& word : lexicon.Words())
        if (!lexicon.Contains(word)) __builtin_trap();
#endif
    return 0;
}
