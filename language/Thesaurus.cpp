/*
 * Finds libmythes data for a language, opens it and turns lookups into UTF-16 meanings. A request
 * by language id goes through ThesaurusOf, which keeps one entry per primary language in a
 * process-wide map; a missing entry is opened from the folder setting, with FindThesaurusFiles
 * choosing the index and data pair. Lookup encodes the phrase the way the data is encoded, and
 * LookupExactly calls the library and decodes what comes back. Changing the folder empties the
 * map, so pointers handed out earlier end there.
 */
#include "language/Thesaurus.h"

#include "core/Languages.h"

#include <mythes.hxx>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace vel {

namespace {

constexpr const char* kSystemFolder = "/usr/share/mythes";

std::string& FolderSetting() {
    static std::string folder;
    return folder;
}

std::map<int32_t, std::unique_ptr<TThesaurus>>& Kept() {
    static std::map<int32_t, std::unique_ptr<TThesaurus>> kept;
    return kept;
}

// A Latin-1 byte is its own code point, so widening is enough: 0xE9 becomes U+00E9. The loop
// variable is unsigned so that bytes above 0x7F are not sign-extended.
std::string Latin1ToUtf8(std::string_view text) {
    std::u16string wide;
    for (unsigned char c : text)
        wide += static_cast<char16_t>(c);
    return WideToUtf8(wide);
}

// Latin-1 for a thesaurus in that encoding; characters it lacks make the lookup fail.
bool Utf16ToLatin1(std::u16string_view text, std::string& out) {
    out.clear();
    for (char16_t c : text) {
        if (c > 0xFF) return false;
        out += static_cast<char>(c);
    }
    return true;
}

} // namespace

// A stem counts only when both its .idx and .dat exist. For the tag pt-BR the stems are
// th_pt_BR_v2, th_pt_v2, then other names beginning with th_pt_.
TThesaurusFiles FindThesaurusFiles(int32_t language, const std::string& folder) {
    namespace fs = std::filesystem;
    // The file checks and the opening of the directory report into this instead of throwing, so a
    // missing folder reads as nothing found.
    std::error_code error;
    std::string tag = LangIdToTag(static_cast<uint32_t>(language));
    std::replace(tag.begin(), tag.end(), '-', '_');
    const std::string primary = tag.substr(0, tag.find('_'));
    if (primary.empty() || !std::isalpha(static_cast<unsigned char>(primary[0]))) return {};
    const auto pair = [&](const std::string& stem) -> TThesaurusFiles {
        const fs::path index = fs::path(folder) / (stem + ".idx");
        const fs::path data = fs::path(folder) / (stem + ".dat");
        if (fs::is_regular_file(index, error) && fs::is_regular_file(data, error))
            return {index.string(), data.string()};
        return {};
    };
    // The language's own country first, then the language alone, then any country of it.
    for (const std::string& stem : {"th_" + tag + "_v2", "th_" + primary + "_v2"})
        if (TThesaurusFiles found = pair(stem); !found.Index.empty()) return found;
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("th_" + primary + "_", 0) == 0 && name.size() > 4 &&
            name.substr(name.size() - 4) == ".idx")
            others.push_back(name.substr(0, name.size() - 4));
    }
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(others.begin(), others.end());
    for (const std::string& stem : others)
        if (TThesaurusFiles found = pair(stem); !found.Index.empty()) return found;
    return {};
}

// Defined here, where MyThes is a complete type, because unique_ptr needs the full type to delete
// it.
TThesaurus::~TThesaurus() = default;

std::unique_ptr<TThesaurus> TThesaurus::Open(int32_t language, const std::string& folder) {
    const TThesaurusFiles files =
        FindThesaurusFiles(language, folder.empty() ? std::string(kSystemFolder) : folder);
    if (files.Index.empty()) return nullptr;
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<TThesaurus> thesaurus(new TThesaurus);
    thesaurus->data_ = std::make_unique<MyThes>(files.Index.c_str(), files.Data.c_str());
    thesaurus->index_ = files.Index;
    const char* encoding = thesaurus->data_->get_th_encoding();
    std::string name = encoding ? encoding : "UTF-8";
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    thesaurus->utf8_ = name.find("8859-1") == std::string::npos &&
                       name.find("8859_1") == std::string::npos && name != "LATIN1";
    return thesaurus;
}

std::vector<TThesaurusMeaning> TThesaurus::LookupExactly(const std::string& encoded) const {
    std::vector<TThesaurusMeaning> meanings;
    if (encoded.empty() || encoded.size() >= MAX_WD_LEN) return meanings;
    mentry* entries = nullptr;
    const int count = data_->Lookup(encoded.c_str(), static_cast<int>(encoded.size()), &entries);
    const auto decode = [this](const char* text) {
        const std::string_view bytes = text ? text : "";
        return Utf8ToWide(utf8_ ? std::string(bytes) : Latin1ToUtf8(bytes));
    };
    for (int i = 0; i < count && entries; ++i) {
        TThesaurusMeaning meaning;
        meaning.Definition = decode(entries[i].defn);
        for (int k = 0; k < entries[i].count; ++k)
            meaning.Synonyms.push_back(decode(entries[i].psyns[k]));
        if (!meaning.Synonyms.empty()) meanings.push_back(std::move(meaning));
    }
    // The library allocated the entries and takes them back with the count it returned; the
    // meanings hold decoded copies by now.
    if (entries) data_->CleanUpAfterLookup(&entries, count);
    return meanings;
}

std::vector<TThesaurusMeaning> TThesaurus::Lookup(std::u16string_view phrase) const {
    std::u16string lower;
    // Only ASCII letters are lowered; a capital such as U+00C9 stays as typed in both attempts.
    for (char16_t c : phrase)
        lower += c < 0x80 ? static_cast<char16_t>(std::tolower(c)) : c;
    for (const std::u16string_view form : {phrase, std::u16string_view(lower)}) {
        std::string encoded;
        if (utf8_)
            encoded = WideToUtf8(form);
        else if (!Utf16ToLatin1(form, encoded))
            continue;
        std::vector<TThesaurusMeaning> found = LookupExactly(encoded);
        if (!found.empty()) return found;
    }
    return {};
}

// Canadian French, 0x0C0C, gives 0x000C | 0x0400 = 0x040C, so the countries of a language share
// one entry. The map owns the thesaurus; the pointer holds until SetThesaurusFolder.
TThesaurus* ThesaurusOf(int32_t language) {
    // The primary language with its default country names the thesaurus.
    const int32_t key = (language & 0x3FF) | 0x0400;
    auto& kept = Kept();
    auto found = kept.find(key);
    // A failed open is kept as a null entry, so the folder is not searched again on later calls.
    if (found == kept.end()) found = kept.emplace(key, TThesaurus::Open(key, FolderSetting())).first;
    return found->second.get();
}

bool HasThesaurus(int32_t language) {
    return ThesaurusOf(language) != nullptr;
}

void SetThesaurusFolder(const std::string& folder) {
    FolderSetting() = folder;
    Kept().clear();
}

} // namespace vel
