/*
 * Keeps a word list in memory as entries sorted by a case-folded key, so that lookup, insertion
 * and removal find their place by the same binary search. LoadWordList reads the file and hands
 * its text to ReadWordList, which rebuilds the entries; SaveWordList joins them into text again.
 * Utf8 carries the encoding found on reading over to the save, and Modified records edits made
 * since the last read or successful save. The registry at the end shares loaded lexicons by path.
 */
#include "language/SpellcheckLexicon.h"

#include "core/Languages.h"
#include "language/WordForms.h"
#include "platform/system/Files.h"

#include <algorithm>
#include <stdexcept>

namespace vel {

namespace {

// Larger user dictionaries are not a word list a person keeps.
constexpr size_t MAX_WORD_LIST_BYTES = 64u << 20;

// Text with at least one multi-byte UTF-8 sequence and no invalid one.
bool IsUtf8Text(std::string_view s) {
    // Pure ASCII leaves this false, so such a list is handled as text in the language's code page.
    bool multiByte = false;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        size_t extra = 0;
        if (c >= 0xF0 && c < 0xF5)
            extra = 3;
        else if (c >= 0xE0)
            extra = c < 0xF0 ? 2 : 99;
        else if (c >= 0xC2)
            extra = 1;
        else if (c >= 0x80)
            return false;
        // A lead byte from 0xF5 up was given 99 and fails here, as does a sequence cut off by the
        // end: in 5 bytes, a three-byte lead at i = 3 gives 3 + 2 >= 5.
        if (extra > 3 || i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        multiByte |= extra > 0;
        i += extra + 1;
    }
    return multiByte;
}

} // namespace

TSpellcheckLexicon::TSpellcheckLexicon(std::string path, TKind kind, int32_t language)
    : Path(std::move(path)), Kind(kind), Language(language) {}

// The result points into entries_, so it holds only until the list is next changed.
const std::string* TSpellcheckLexicon::Find(std::string_view word) const {
    if (entries_.empty()) return nullptr; // most lists are empty: no case folding for them
    const std::string key = CaseFoldKey(Language, word);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const TEntry& e, const std::string& k) { return e.Key < k; });
    return it != entries_.end() && it->Key == key ? &it->Word : nullptr;
}

void TSpellcheckLexicon::Add(std::string_view word) {
    if (word.empty()) return;
    std::string key = CaseFoldKey(Language, word);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const TEntry& e, const std::string& k) { return e.Key < k; });
    if (it != entries_.end() && it->Key == key) {
        // The same spelling again is no change and must not mark the list for writing.
        if (it->Word == word) return;
        it->Word = std::string(word); // the latest spelling of the word wins
    } else {
        // Inserting at the lower bound keeps the key order that the binary searches rely on.
        entries_.insert(it, TEntry{std::move(key), std::string(word)});
    }
    Modified = true;
}

bool TSpellcheckLexicon::Remove(std::string_view word) {
    const std::string key = CaseFoldKey(Language, word);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const TEntry& e, const std::string& k) { return e.Key < k; });
    if (it == entries_.end() || it->Key != key) return false;
    entries_.erase(it);
    Modified = true;
    return true;
}

void TSpellcheckLexicon::Clear() {
    // The OR keeps an earlier unsaved change flagged; clearing an empty list is no change by
    // itself.
    Modified |= !entries_.empty();
    entries_.clear();
}

std::vector<std::string> TSpellcheckLexicon::Words() const {
    std::vector<std::string> words;
    words.reserve(entries_.size());
    for (const TEntry& e : entries_)
        words.push_back(e.Word);
    return words;
}

bool TSpellcheckLexicon::LoadWordList() {
    std::string text;
    try {
        text = ReadWholeFile(Path, MAX_WORD_LIST_BYTES);
    } catch (const std::exception&) {
        return false;
    }
    ReadWordList(std::move(text));
    return true;
}

void TSpellcheckLexicon::ReadWordList(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    Utf8 = IsUtf8Text(text);
    if (Utf8) text = WideToLanguageText(Language, Utf8ToWide(text));
    entries_.clear();
    // Comment and empty lines are left out of the list; dropping them alone does not count
    // as a change, so that the user's file is not rewritten without its comments.
    size_t start = 0;
    while (start < text.size()) {
        // CR, LF and CR LF all end a line: in "a\r\nb" the LF after the CR yields an empty line,
        // which is dropped below.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line[0] != '#' && line[0] != ';')
            entries_.push_back({CaseFoldKey(Language, line), std::string(line)});
        start = end + 1;
    }
    // The stable sort leaves equal keys in file order and unique keeps the first of them, so on
    // reading the earliest spelling wins, unlike in Add.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const TEntry& a, const TEntry& b) { return a.Key == b.Key; }),
                   entries_.end());
    Modified = false;
}

bool TSpellcheckLexicon::SaveWordList() {
    // A list without a file counts as saved, and Modified stays as it was.
    if (Path.empty()) return true;
    std::string text;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i) text += "\r\n";
        text += entries_[i].Word;
    }
    if (Utf8) text = WideToUtf8(LanguageTextToWide(Language, text));
    try {
        WriteFileAtomic(Path, text);
    } catch (const std::exception&) {
        return false;
    }
    // Reached only after the write succeeded, so a failed save can be tried again.
    Modified = false;
    return true;
}

std::shared_ptr<TSpellcheckLexicon> TLexiconRegistry::Find(const std::string& path) const {
    for (const auto& lexicon : lexicons_)
        if (lexicon->Path == path) return lexicon;
    return nullptr;
}

void TLexiconRegistry::Add(const std::shared_ptr<TSpellcheckLexicon>& lexicon) {
    lexicons_.push_back(lexicon);
}

// Matches by address, not by path. Only the registry's share is dropped: the lexicon lives on
// while another shared_ptr holds it.
void TLexiconRegistry::Remove(const TSpellcheckLexicon* lexicon) {
    std::erase_if(lexicons_, [&](const auto& l) { return l.get() == lexicon; });
}

} // namespace vel
