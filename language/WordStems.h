#pragma once
// The morphology that relates inflected and derived forms of a word: the stems a word may
// come from once a prefix or a suffix is taken off (English and French have tables). Words
// are one-byte text in the language's code page.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

// Appends the word (lower-cased) and its stem candidates to the list, each once and none
// shorter than 4 characters; a candidate the inflection data knows (inInflectionIndex) is
// left to it. removePrefixes off keeps the prefixes.
void GetStemCandidates(std::string_view word, int32_t language, std::vector<std::string>& list,
                       const std::function<bool(const std::string&)>& inInflectionIndex = {},
                       bool removePrefixes = true);

class TSpellchecker;
class TOverusedWords_LangData;

// The word and its related forms, each once, added to the list: the forms of its user's sets
// (and theirs in turn) and of its carried inflection group, or its stem candidates when no
// group holds it. The language's word data is the program's unless given.
void CollectRelatedForms(std::string_view word, int32_t language, std::vector<std::string>& list);
void CollectRelatedForms(const TOverusedWords_LangData& data, std::string_view word,
                         std::vector<std::string>& list);
// Both words are forms of one word: their related forms meet, and the dictionary gives them
// the same capitalisation (Bill, the name, is no form of bill) when a checker is given, unless
// one inflection group holds both.
// Answers are kept in the cache under "w1/w2" when one is given.
bool AreFormsOfSameWord(const std::string& w1, const std::string& w2, int32_t language,
                        TSpellchecker* checker,
                        std::unordered_map<std::string, bool>* cache = nullptr);
bool AreFormsOfSameWord(const TOverusedWords_LangData& data, const std::string& w1,
                        const std::string& w2, TSpellchecker* checker,
                        std::unordered_map<std::string, bool>* cache = nullptr);

} // namespace vel
