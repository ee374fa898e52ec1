/*
 * Keeps the word groups, ignored pairs and unwanted words of each primary language and decides
 * whether two words count as a repetition. Group lines are split at commas into a sorted index of
 * lower-cased words, and lookups are binary searches that yield line numbers; two words are
 * related when they share a line number. The store unpacks the saved blob at the first Get, adds a
 * data set for a language on demand and packs the sets again for saving. Carried inflection groups
 * pass through a cache file, which is used when its length and hash match the resource. Indexes
 * must be rebuilt with IndexCustomLists after a custom list changes, because they hold line
 * numbers and not text.
 */
#include "language/OverusedWords.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/Compression.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "language/FrontCodedLists.h"
#include "language/WordForms.h"
#include "language/WordStems.h"
#include "platform/system/Files.h"
#include "ui/Resources.h"

namespace vel {

namespace {

// A language identifier carries its primary language in the low ten bits: 1033 & 0x3FF and 2057 &
// 0x3FF both give 9, so the English variants share one set.
constexpr int32_t English = 9;
constexpr char EnglishIgnoreText[] = "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to\r\n";
// Upper bound of 64 MiB for a cache file read and for inflated data, so that a damaged stream
// cannot claim unlimited memory.
constexpr size_t MaxStream = size_t(64) << 20;

// Gives at least one item, and empty items are kept: "a,,b" yields "a", "" and "b", and an empty
// line yields one empty string.
std::vector<std::string> SplitAtCommas(std::string_view line) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        // At the last item the length passed is npos, which substr takes as the rest of the line.
        items.emplace_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// The separator goes between lines and not after the last, so an empty list and a list of one
// empty line both give an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Compares the word alone and leaves out the group number. FindEntries depends on this: its probe
// carries group 0 yet must match entries of all groups.
bool EntryLess(const std::pair<std::string, int32_t>& a, const std::pair<std::string, int32_t>& b) {
    return a.first < b.first;
}

// The sort is stable, so entries of one word stay in the order of their lines. AppendWordGroup
// takes the first entry and thus the earliest line.
void SortIndex(TWordGroupIndex& index) { std::stable_sort(index.begin(), index.end(), EntryLess); }

// The index entries of the word: a range of the sorted index.
std::pair<TWordGroupIndex::const_iterator, TWordGroupIndex::const_iterator>
FindEntries(const TWordGroupIndex& index, const std::string& lowered) {
    return std::equal_range(index.begin(), index.end(), std::make_pair(lowered, 0), EntryLess);
}

// The 32-bit FNV-1a hash. It tells one resource from another for the cache and gives no protection
// against deliberate collisions.
uint32_t HashBytes(std::span<const uint8_t> bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

// Writes the lowest byte first: the value 0x1234 with size 2 becomes the bytes 34 12. Higher bytes
// that do not fit the size are dropped, so callers clamp lengths beforehand.
void PutInt(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Reads little-endian values and byte runs, failing at the end of the data.
struct TReader {
    std::string_view data;
    size_t pos = 0;
    bool ok = true;
    uint32_t Int(int size) {
        // pos never passes data.size(), so the subtraction cannot wrap. A failed read returns 0
        // and leaves pos in place; ok stays false afterwards, which lets a caller make several
        // reads and test once.
        if (data.size() - pos < size_t(size)) { ok = false; return 0; }
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= uint32_t(uint8_t(data[pos + i])) << (8 * i);
        pos += size;
        return value;
    }
    std::string Bytes(size_t size) {
        if (data.size() - pos < size) { ok = false; return {}; }
        std::string out(data.substr(pos, size));
        pos += size;
        return out;
    }
    size_t Left() const { return data.size() - pos; }
};

std::vector<std::string> SortedLines(std::string_view text) {
    std::vector<std::string> lines = SplitTxtLines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TOverusedWords_LangData::TOverusedWords_LangData(int32_t language) : Language(language) {
    if ((language & 0x3FF) == English) {
        DefaultIgnoreText = EnglishIgnoreText;
        // Sorted like a user's list, because AtDefaults compares the two line by line.
        WordsToIgnore = SortedLines(DefaultIgnoreText);
    }
}

std::string TOverusedWords_LangData::Lower(std::string_view word) const {
    return ToLowerCase(Language, word);
}

bool TOverusedWords_LangData::SameWord(std::string_view a, std::string_view b) const {
    return Lower(a) == Lower(b);
}

void TOverusedWords_LangData::IndexCustomLists() {
    CustomInflectionIndex.clear();
    for (size_t i = 0; i < CustomInflectedForms.size();) {
        const std::vector<std::string> words = SplitAtCommas(CustomInflectedForms[i]);
        int32_t target = -1;
        for (const std::string& w : words) {
            // The index holds just the lines before i at this point, so a match always names an
            // earlier line.
            const auto [first, last] = FindEntries(CustomInflectionIndex, Lower(w));
            if (first != last) { target = first->second; break; }
        }
        const int32_t line = target >= 0 ? target : int32_t(i);
        for (const std::string& w : words) {
            auto entry = std::make_pair(Lower(w), line);
            // Inserted in sorted place at once, since the next line's FindEntries needs a sorted
            // index. upper_bound puts the entry behind equal words, so the older line stays first.
            CustomInflectionIndex.insert(
                std::upper_bound(CustomInflectionIndex.begin(), CustomInflectionIndex.end(), entry, EntryLess),
                std::move(entry));
        }
        if (target >= 0) {
            // target is less than i, so the erase moves neither the target line nor a line already
            // indexed, and the stored numbers stay valid.
            CustomInflectedForms[target] += "," + CustomInflectedForms[i];
            CustomInflectedForms.erase(CustomInflectedForms.begin() + i);
        } else {
            ++i;
        }
    }
    CustomHomophoneIndex.clear();
    for (size_t i = 0; i < CustomHomophones.size(); ++i)
        for (const std::string& w : SplitAtCommas(CustomHomophones[i]))
            CustomHomophoneIndex.emplace_back(Lower(w), int32_t(i));
    // No lookup happens while this index is filled, so a single sort at the end is enough.
    SortIndex(CustomHomophoneIndex);
}

// The folder is joined without a separator and must end with one: language 1033 gives the folder
// followed by "infl9.tmp". The custom indexes are rebuilt last, so the custom lists have to be
// filled before this call.
void TOverusedWords_LangData::LoadResources(const std::string& cacheFolder) {
    const int32_t primary = Language & 0x3FF;
    InflectionGroups = LoadWordGroups(
        InflectionIndex, Language, "INFLECTEDFORMS",
        cacheFolder.empty() ? std::string() : cacheFolder + "infl" + std::to_string(primary) + ".tmp");
    LoadWordGroups(HomophoneIndex, Language, "HOMOPHONES", std::string());
    IndexCustomLists();
}

// The ignore list is compared as ordered lines, so it has to be kept sorted; the same pairs in
// another order would count as a change.
bool TOverusedWords_LangData::AtDefaults() const {
    return CustomInflectedForms.empty() && CustomHomophones.empty() && UnwantedWords.empty() &&
           WordsToIgnore == SortedLines(DefaultIgnoreText);
}

// Layout: resource length, hash, group count, groups with a two-byte length, entry count, then
// entries of a one-byte length, the word and a four-byte group number. DecodeWordGroupCache reads
// in this same order, so both must change together.
std::string EncodeWordGroupCache(uint32_t resourceLength, uint32_t resourceHash,
                                 const std::vector<std::string>& groups,
                                 const TWordGroupIndex& index) {
    std::string out;
    PutInt(out, resourceLength, 4);
    PutInt(out, resourceHash, 4);
    PutInt(out, uint32_t(groups.size()), 4);
    for (const std::string& g : groups) {
        // Cut to what the length field can hold, so that the bytes written agree with the length
        // before them. The same goes for words and 0xFF below.
        const size_t size = std::min<size_t>(g.size(), 0xFFFF);
        PutInt(out, uint32_t(size), 2);
        out.append(g, 0, size);
    }
    PutInt(out, uint32_t(index.size()), 4);
    for (const auto& [word, group] : index) {
        const size_t size = std::min<size_t>(word.size(), 0xFF);
        out += char(size);
        out.append(word, 0, size);
        PutInt(out, uint32_t(group), 4);
    }
    return out;
}

bool DecodeWordGroupCache(std::string_view data, uint32_t resourceLength, uint32_t resourceHash,
                          std::vector<std::string>& groups, TWordGroupIndex& index) {
    groups.clear();
    index.clear();
    TReader r{data};
    if (r.Int(4) != resourceLength || r.Int(4) != resourceHash || !r.ok) return false;
    // Counts are trusted only as far as the bytes that follow can hold them.
    const uint32_t groupCount = r.Int(4);
    // A group takes at least the two bytes of its length: with 100 bytes left, a count above 50 is
    // refused before memory is reserved.
    if (!r.ok || groupCount > r.Left() / 2) return false;
    groups.reserve(groupCount);
    for (uint32_t i = 0; i < groupCount && r.ok; ++i) groups.push_back(r.Bytes(r.Int(2)));
    const uint32_t entryCount = r.Int(4);
    // An entry takes at least five bytes, one for the word's length and four for its group number.
    if (!r.ok || entryCount > r.Left() / 5) {
        groups.clear();
        return false;
    }
    index.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount && r.ok; ++i) {
        std::string word = r.Bytes(r.Int(1));
        const int32_t group = int32_t(r.Int(4));
        // A group number outside the groups just read would later index past their end. A stored
        // value above INT32_MAX turns negative and is caught by the first test.
        if (group < 0 || uint32_t(group) >= groupCount) r.ok = false;
        index.emplace_back(std::move(word), group);
    }
    // Bytes left over also count as damage. Both outputs are emptied, so the caller never sees
    // half a cache.
    if (!r.ok || r.Left() != 0) {
        groups.clear();
        index.clear();
        return false;
    }
    return true;
}

std::vector<std::string> LoadWordGroups(TWordGroupIndex& index, int32_t language,
                                        std::string_view listName, const std::string& cachePath) {
    index.clear();
    const std::string name = std::string(listName) + "_" + std::to_string(language & 0x3FF);
    const std::span<const uint8_t> resource = GetResourceData(name, "TXT");
    const uint32_t length = uint32_t(resource.size());
    // Taken over the resource bytes as carried, before expansion, so a valid cache saves the
    // expanding, splitting and sorting.
    const uint32_t hash = HashBytes(resource);
    std::vector<std::string> groups;
    bool fromCache = false;
    if (!cachePath.empty()) {
        std::string bytes;
        // An unreadable cache is no error: bytes stays empty and the groups are built from the
        // resource below.
        try {
            bytes = ReadWholeFile(cachePath, MaxStream);
        } catch (const std::exception&) {
        }
        const std::string data = Inflate(bytes, MaxStream);
        fromCache = data.size() > 4 && DecodeWordGroupCache(data, length, hash, groups, index);
    }
    // A refused cache leaves the index empty, which is what starts the build here. The assignment
    // to groups then replaces whatever the decoder left.
    if (index.empty()) {
        groups = LoadTxtResource(name);
        ExpandFrontCodedCommaLists(groups);
        for (size_t i = 0; i < groups.size(); ++i)
            for (const std::string& item : SplitAtCommas(groups[i]))
                index.emplace_back(ToLowerCase(language, item), int32_t(i));
        SortIndex(index);
    }
    // Nothing is written when the cache was good or when the language has no groups to keep.
    if (!cachePath.empty() && !index.empty() && !fromCache) {
        try {
            const std::string packed = Deflate(EncodeWordGroupCache(length, hash, groups, index), 6);
            if (!packed.empty()) {
                ForceFolder(std::filesystem::path(cachePath).parent_path().string());
                TAtomicFile file(cachePath);
                file.Write(packed.data(), packed.size());
                file.Commit();
            }
        } catch (const std::exception&) {
            // A cache that cannot be written is built again next time.
        }
    }
    return groups;
}

void AppendWordGroup(const TOverusedWords_LangData& data, std::string_view word, int32_t object,
                     std::vector<std::pair<std::string, int32_t>>& target,
                     const TWordGroupIndex& index, const std::vector<std::string>& groups) {
    const auto [first, last] = FindEntries(index, data.Lower(word));
    // Besides an unindexed word this rejects a line number outside groups, which guards against an
    // index paired with the wrong list.
    if (first == last || first->second < 0 || size_t(first->second) >= groups.size()) return;
    for (std::string& w : SplitAtCommas(groups[first->second])) target.emplace_back(std::move(w), object);
}

bool InSameWordGroup(const TOverusedWords_LangData& data, std::string_view word1,
                     std::string_view word2, const TWordGroupIndex& index) {
    // A word in several groups has a range of entries, so all pairs of the two ranges are
    // compared. A word that is not indexed has an empty range and the answer is false.
    const auto [a, aEnd] = FindEntries(index, data.Lower(word1));
    const auto [b, bEnd] = FindEntries(index, data.Lower(word2));
    for (auto i = a; i != aEnd; ++i)
        for (auto j = b; j != bEnd; ++j)
            if (i->second == j->second) return true;
    return false;
}

bool SameOrRelatedWord(TOverusedWords_LangData& data, const std::string& a, const std::string& b,
                       const TRepetitionOptions& options, TSpellchecker* checker) {
    // The cheapest test comes first. The form test may be costly and stores its verdicts in
    // InflectionTestCache, which is why data is not const.
    if (data.SameWord(a, b)) return true;
    if (options.InflectedForms &&
        AreFormsOfSameWord(data, a, b, checker, &data.InflectionTestCache))
        return true;
    return options.Homophones && (InSameWordGroup(data, a, b, data.HomophoneIndex) ||
                                  InSameWordGroup(data, a, b, data.CustomHomophoneIndex));
}

bool IsIgnoredPair(const TOverusedWords_LangData& data, std::string_view a, std::string_view b) {
    // Without regard to case, like every list of the tool: "The ... the" at a sentence's
    // start is the pair "the,the". Only words that already repeat get here, so a walk
    // over the few pairs costs little.
    const auto has = [&](const std::string& pair) {
        return std::any_of(data.WordsToIgnore.begin(), data.WordsToIgnore.end(),
                           [&](const std::string& entry) { return data.SameWord(entry, pair); });
    };
    // The pair counts in both orders: an entry "a,an" also covers "an" followed by "a".
    return has(std::string(a) + "," + std::string(b)) || has(std::string(b) + "," + std::string(a));
}

bool IsAllDigits(std::string_view word) {
    // True for an empty word as well, since all_of over nothing holds.
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The word "'tis'" at [10, 15) becomes "tis" at [11, 14). A word of two apostrophes at [4, 6)
// becomes empty at [6, 6).
void TrimApostrophes(std::string& word, int32_t& start, int32_t& end) {
    size_t lead = 0;
    while (lead < word.size() && word[lead] == '\'') ++lead;
    word.erase(0, lead);
    start += int32_t(lead);
    while (!word.empty() && word.back() == '\'') {
        word.pop_back();
        --end;
    }
    // Keeps the range from turning negative when it was shorter than the word.
    end = std::max(end, start);
}

std::string EncodeLangCustomData(const std::vector<const TOverusedWords_LangData*>& all) {
    std::string out;
    for (const TOverusedWords_LangData* data : all) {
        if (data->AtDefaults()) continue;
        PutInt(out, uint32_t(data->Language), 4);
        // The order of these four lists is the record format, and DecodeLangCustomData fills its
        // fields in the same order.
        for (const auto* list : {&data->CustomInflectedForms, &data->CustomHomophones,
                                 &data->WordsToIgnore, &data->UnwantedWords}) {
            const std::string text = JoinLines(*list);
            PutInt(out, uint32_t(text.size()), 4);
            out += text;
        }
    }
    return out.empty() ? std::string() : Deflate(out, 9);
}

std::vector<TLangCustomRecord> DecodeLangCustomData(std::string_view blob) {
    std::vector<TLangCustomRecord> records;
    const std::string data = Inflate(blob, MaxStream);
    TReader r{data};
    while (r.ok && r.Left() > 0) {
        TLangCustomRecord record;
        record.Language = int32_t(r.Int(4));
        for (std::string* text : {&record.CustomInflectedForms, &record.CustomHomophones,
                                  &record.WordsToIgnore, &record.UnwantedWords})
            *text = r.Bytes(r.Int(4));
        if (r.ok) records.push_back(std::move(record));
    }
    // One record cut short discards them all, also those read whole before it.
    if (!r.ok) records.clear();
    return records;
}

TOverusedWordsStore::TOverusedWordsStore(std::string blob, std::string cacheFolder)
    : blob_(std::move(blob)), cacheFolder_(std::move(cacheFolder)) {}

TOverusedWords_LangData& TOverusedWordsStore::Add(int32_t language) {
    // The sets are held by pointer, so a reference returned by Get stays valid when the vector
    // grows.
    all_.push_back(std::make_unique<TOverusedWords_LangData>(language));
    return *all_.back();
}

TOverusedWords_LangData& TOverusedWordsStore::Get(int32_t language) {
    loaded_ = true;
    if (!unpacked_) {
        // The blob is unpacked once; from here on BlobToSave encodes the live sets and no longer
        // returns the stored bytes.
        unpacked_ = true;
        if (!blob_.empty())
            for (const TLangCustomRecord& record : DecodeLangCustomData(blob_)) {
                TOverusedWords_LangData& data = Add(record.Language);
                data.CustomInflectedForms = SplitTxtLines(record.CustomInflectedForms);
                data.CustomHomophones = SplitTxtLines(record.CustomHomophones);
                // The stored list replaces the defaults set by the constructor, so a default pair
                // the user removed stays removed.
                data.WordsToIgnore = SortedLines(record.WordsToIgnore);
                data.UnwantedWords = SortedLines(record.UnwantedWords);
                // Comes after the custom lists are filled, because it also builds their indexes.
                data.LoadResources(cacheFolder_);
            }
        blob_.clear();
    }
    // Searched from the back, so of two stored records with the same primary language the later
    // one is used.
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
        if (((*it)->Language & 0x3FF) == (language & 0x3FF)) return **it;
    TOverusedWords_LangData& data = Add(language);
    data.LoadResources(cacheFolder_);
    return data;
}

std::string TOverusedWordsStore::BlobToSave() const {
    // Without a Get in this run the stored bytes go back unchanged, with no decoding and encoding.
    if (!unpacked_) return blob_;
    std::vector<const TOverusedWords_LangData*> all;
    for (const auto& data : all_) all.push_back(data.get());
    return EncodeLangCustomData(all);
}

namespace {
TOverusedWordsStore& ProgramStore() {
    // Built at the first call and not at program start, so it takes the settings' blob as it
    // stands then.
    static TOverusedWordsStore store(Options().LangCustomData, GetDataFolder(3));
    return store;
}
} // namespace

TOverusedWords_LangData& GetOverusedWordsData(int32_t language) { return ProgramStore().Get(language); }

void StoreOverusedWordsData() { Options().LangCustomData = ProgramStore().BlobToSave(); }

} // namespace vel
