#pragma once
// The thesaurus: meanings and synonyms of a word or phrase, from the system's thesaurus data
// (libmythes's format, /usr/share/mythes/th_<language>_v2.idx and .dat). One thesaurus per
// primary language is opened on first use and kept.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MyThes;

namespace vel {

// One meaning: how the data names it (its part of speech and first synonym, "(noun) joy")
// and its synonyms.
struct TThesaurusMeaning {
    std::u16string Definition;
    std::vector<std::u16string> Synonyms;
};

class TThesaurus {
public:
    ~TThesaurus();
    // The thesaurus of a language (a Windows language id) found in the folder (the system's
    // when empty); nullptr when the folder has none for the language.
    static std::unique_ptr<TThesaurus> Open(int32_t language, const std::string& folder = {});
    // The meanings of a phrase, looked up as typed and then in lower case; none when unknown.
    std::vector<TThesaurusMeaning> Lookup(std::u16string_view phrase) const;
    const std::string& IndexFile() const { return index_; }

private:
    TThesaurus() = default;
    std::vector<TThesaurusMeaning> LookupExactly(const std::string& encoded) const;
    std::unique_ptr<MyThes> data_;
    std::string index_;
    bool utf8_ = true; // else ISO 8859-1
};

// The index and data files of a language's thesaurus in a folder, empty when there are none.
struct TThesaurusFiles {
    std::string Index, Data;
};
TThesaurusFiles FindThesaurusFiles(int32_t language, const std::string& folder);

// The kept thesaurus of a language (nullptr: none); the system's folder unless the test
// folder below is set.
TThesaurus* ThesaurusOf(int32_t language);
bool HasThesaurus(int32_t language);
// Tests point the lookup at a folder of their own ("" restores the system's); kept
// thesauri are dropped.
void SetThesaurusFolder(const std::string& folder);

} // namespace vel
