#pragma once
// The word data of the overused-words tool, one set per primary language: the groups of
// inflected forms and the homophones the program carries (English only), the user's own
// sets, the pairs whose repetition is not reported and the unwanted words. Words are
// one-byte text in the language's code page; lists compare without regard to case.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vel {

// A sorted index of lower-cased words, each naming the line of the group it belongs to. A
// word in several groups occurs several times.
using TWordGroupIndex = std::vector<std::pair<std::string, int32_t>>;

class TOverusedWords_LangData {
public:
    explicit TOverusedWords_LangData(int32_t language);
    virtual ~TOverusedWords_LangData() = default;

    int32_t Language;
    std::vector<std::string> InflectionGroups; // forms joined by ","
    TWordGroupIndex InflectionIndex;
    TWordGroupIndex HomophoneIndex; // the homophone lines themselves are not kept
    std::vector<std::string> CustomInflectedForms, CustomHomophones;
    TWordGroupIndex CustomInflectionIndex, CustomHomophoneIndex;
    std::vector<std::string> WordsToIgnore;   // sorted "a,b" pairs
    std::vector<std::string> UnwantedWords;   // sorted
    std::unordered_map<std::string, bool> InflectionTestCache; // "w1/w2" -> same word
    std::string DefaultIgnoreText;

    bool SameWord(std::string_view a, std::string_view b) const;
    // Rebuilds both custom indexes; a custom inflected set sharing a word with an earlier
    // set is joined to it.
    void IndexCustomLists();
    // Reads the carried groups: inflected forms through the cache file in cacheFolder (none
    // when empty), homophones from the resource.
    void LoadResources(const std::string& cacheFolder);
    // All lists at their defaults: nothing to store.
    bool AtDefaults() const;
    std::string Lower(std::string_view word) const;
};

// The group lines of the resource listName + "_" + primary language, expanded, and the index
// of their items. With a cache path, the groups and index are read from that file when it
// was written from the same resource (its length and hash), else built and written there
// (a write that fails is ignored).
std::vector<std::string> LoadWordGroups(TWordGroupIndex& index, int32_t language,
                                        std::string_view listName, const std::string& cachePath);
// The inflection cache file's content (before compression) and its reader; the reader
// fails on anything damaged or written from other resource bytes.
std::string EncodeWordGroupCache(uint32_t resourceLength, uint32_t resourceHash,
                                 const std::vector<std::string>& groups,
                                 const TWordGroupIndex& index);
bool DecodeWordGroupCache(std::string_view data, uint32_t resourceLength, uint32_t resourceHash,
                          std::vector<std::string>& groups, TWordGroupIndex& index);

// Appends the words of the group line the word's first index entry names, each with the
// object; nothing when the word is not indexed.
void AppendWordGroup(const TOverusedWords_LangData& data, std::string_view word, int32_t object,
                     std::vector<std::pair<std::string, int32_t>>& target,
                     const TWordGroupIndex& index, const std::vector<std::string>& groups);
// Some entry of each word names the same group.
bool InSameWordGroup(const TOverusedWords_LangData& data, std::string_view word1,
                     std::string_view word2, const TWordGroupIndex& index);

struct TRepetitionOptions {
    bool InflectedForms = false;
    bool Homophones = false;
};
class TSpellchecker;
// Equal without regard to case, or (as the options say) forms of one word or homophones. The
// language's checker, when given, keeps a name apart from the word (Bill, bill).
bool SameOrRelatedWord(TOverusedWords_LangData& data, const std::string& a, const std::string& b,
                       const TRepetitionOptions& options, TSpellchecker* checker = nullptr);
bool IsIgnoredPair(const TOverusedWords_LangData& data, std::string_view a, std::string_view b);
bool IsAllDigits(std::string_view word);
// Takes leading and trailing apostrophes off the word, moving the range [start, end) with it.
void TrimApostrophes(std::string& word, int32_t& start, int32_t& end);

// The stored blob of the user's lists: a zlib stream of records {int32 language, four texts
// of an int32 length and bytes}. The decoder gives nothing for a blob that does not inflate
// or holds a damaged record.
std::string EncodeLangCustomData(const std::vector<const TOverusedWords_LangData*>& all);
struct TLangCustomRecord {
    int32_t Language = 0;
    std::string CustomInflectedForms, CustomHomophones, WordsToIgnore, UnwantedWords;
};
std::vector<TLangCustomRecord> DecodeLangCustomData(std::string_view blob);

// The data of every language used in this run, made on first use from the stored blob.
class TOverusedWordsStore {
public:
    // blob: the stored value; cacheFolder: where the inflection caches go (none when empty).
    TOverusedWordsStore(std::string blob, std::string cacheFolder);
    TOverusedWords_LangData& Get(int32_t language);
    // The value to store: the stored bytes when they were never unpacked.
    std::string BlobToSave() const;
    bool Loaded() const { return loaded_; }

private:
    TOverusedWords_LangData& Add(int32_t language);
    std::string blob_, cacheFolder_;
    bool loaded_ = false, unpacked_ = false;
    std::vector<std::unique_ptr<TOverusedWords_LangData>> all_;
};

// The program's store, over the settings' blob and the user's data folder.
TOverusedWords_LangData& GetOverusedWordsData(int32_t language);
// Puts the store's blob back into the settings (before they are saved).
void StoreOverusedWordsData();

} // namespace vel
