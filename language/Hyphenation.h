#pragma once
// Hyphenation: where a word may break at a line end. The hyphenation manager keeps the data
// of each primary language, made on first request; the patterns are the system's
// hyphenation dictionaries (libhyphen's format, /usr/share/hyphen/hyph_<language>.dic).
// Line formatting reaches it through the engine's THyphenationLookup.

#include "engine/layout/HyphenationLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _HyphenDict HyphenDict;

namespace vel {

// The system folder of hyphenation dictionaries.
inline constexpr const char* kHyphenationFolder = "/usr/share/hyphen";

class TLangHyphData {
public:
    // The data of a primary language (language id and 0x3FF), from the folder's dictionary
    // for it; without one the language has no data.
    TLangHyphData(int32_t primaryLanguage, const std::string& folder);
    ~TLangHyphData();
    TLangHyphData(const TLangHyphData&) = delete;
    TLangHyphData& operator=(const TLangHyphData&) = delete;

    bool HasData() const { return dictionary_ != nullptr; }
    // Clears points and fills it with the break positions of the word (ANSI text in the
    // language's code page), smallest first: each the number of characters before the
    // break. The word is lower-cased first. Nothing without data.
    void HyphenateWord(std::string_view word, std::vector<int32_t>& points) const;

    const int32_t Language;
    const std::string FileName; // the dictionary read; empty when none

private:
    HyphenDict* dictionary_ = nullptr;
    uint32_t codePage_ = 1252;
};

class THyphManager : public THyphenationLookup {
public:
    explicit THyphManager(std::string folder = kHyphenationFolder);

    // The data of the language's primary language, made and kept on first request.
    TLangHyphData& GetLangData(int32_t language);

    bool CanHyphenate(int32_t language) override { return GetLangData(language).HasData(); }
    void HyphenateWord(int32_t language, std::string_view word,
                       std::vector<int32_t>& points) override {
        GetLangData(language).HyphenateWord(word, points);
    }

private:
    std::string folder_;
    std::map<int32_t, std::unique_ptr<TLangHyphData>> languages_;
};

// The manager, created on first call.
THyphManager* GetHyphManager();
// Makes the manager the hyphenation of line formatting (start-up, and tests).
void InstallHyphenation();

} // namespace vel
