#pragma once
// TAutocorrectLangOptions: the autocorrect rules of one primary language: replacement pairs,
// the words after which no sentence starts, the words never corrected, the ordinals whose
// suffix is raised, the quotation style, the smart-space separator sets and the language's
// own options. Defaults come from the program's word lists ("CAPSENTEX_", "OTHEREX_",
// "RPLCTXT_" + the language, "RPLCTXT_DEF", "ORDINALS_"); the settings keep only the user's
// differences from them, so that new defaults reach existing users while their own additions
// and deletions survive.
//
// A replacement item is the key (one-byte text of the language's code page), a TAB, "^_#U"
// and the value as hexadecimal UTF-16 (four digits a unit, low byte first).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TSettingsStorage;

// Quotation styles (field Quotes).
enum TQuoteStyle : uint8_t {
    qsEnglish = 0,          // “ ”
    qsFrench = 1,           // « »
    qsGerman = 2,           // „ “
    qsGermanGuillemets = 3, // » «
};

// What the user chose for a text once for a whole document-wide pass.
enum TPassDecision : uint8_t { pdUndecided = 0, pdAcceptAll = 1, pdRejectAll = 2 };

inline constexpr std::string_view WIDE_VALUE_MARKER = "^_#U";
inline constexpr int32_t NO_INDEX = static_cast<int32_t>(0x80000000);

// A replacement pair as the callers use it.
struct TReplaceTextPair {
    std::string Key;
    std::string Value; // the stored, marked form
    std::u16string WideValue;
};

struct TAutocorrectLangOptions {
    explicit TAutocorrectLangOptions(int32_t language = 0);

    bool OrdinalsSorted = false;
    int32_t Language = 0; // the primary language id
    // Sorted without regard to case.
    std::vector<std::string> CapSentExceptions, OtherExceptions;
    // Sorted by the language's collation, case-sensitive.
    std::vector<std::string> Replacements;
    // Per lower-cased first byte of a key: its first and last item; NO_INDEX when none.
    std::array<int32_t, 256> FirstIndex{}, LastIndex{};
    uint32_t LongestKey = 0;
    // Set whenever the index is rebuilt; the spell checker clears it when it has looked.
    bool ReplacementsChanged = false;
    // A number no other rebuild of any rule set's index has had: what was looked up in the
    // replacements holds while it stays.
    uint64_t IndexRevision = 0;
    // Entries such as "1st", "11th", "2e": a number followed by the suffix that is raised.
    std::vector<std::string> Ordinals;
    bool OrdinalsEditable = false; // no "ORDINALS_" list: the settings keep them
    int32_t LanguageOptionsEntry = -1;
    uint32_t Flags = 0x7FFFFFFF;
    bool AllowQuotes = true;
    uint8_t Quotes = qsEnglish;
    std::array<bool, 256> SepL{}, SepR{};
    bool TwoSentSpcs = true, NonbrSpcs = true;
    // Texts decided with "Accept A&ll" or "R&eject All" during the current document-wide
    // pass, sorted by text; emptied when the pass ends.
    std::vector<std::pair<std::string, TPassDecision>> PassDecisions;

    // Reads the rules from the settings over the defaults (the section "Autocorrect\" + n).
    static std::unique_ptr<TAutocorrectLangOptions> Load(int32_t language,
                                                         TSettingsStorage& storage);
    void Save(TSettingsStorage& storage) const;

    bool IsOtherException(const std::string& word) const;
    bool IsCapSentException(const std::string& word) const;
    TReplaceTextPair GetPair(size_t index) const;
    // The item whose key equals the key without regard to case, an exact-case neighbour
    // preferred; -1 when none.
    int32_t FindReplacement(std::string_view key) const;
    // Adds the pair or replaces the key's value (one-byte text of the language's code page).
    void SetReplacement(std::string_view key, std::string_view value);
    void RebuildIndex();
    TPassDecision GetPassDecision(std::string_view text) const;
    // Records (or changes) the decision for the text; pdUndecided forgets it.
    void SetPassDecision(std::string_view text, TPassDecision decision);
};

// The rules of a primary language with its defaults and no settings.
TAutocorrectLangOptions DefaultAutocorrectRules(int32_t language);

// A line "key TAB value" with its value in the marked wide form (a line without TAB is a
// value alone); a value already marked stays.
std::string EncodeWideReplacementLine(std::string_view line, uint32_t codePage);
// The list the settings and the defaults make: additions + (defaults - removals), sorted
// under the language's collation, each item once, no empty item. Lines of the texts are
// separated by "||".
std::vector<std::string> LoadMergedList(int32_t language, std::string_view additions,
                                        std::string_view resource, std::string_view removals,
                                        bool wide, bool caseSensitive);
// What the settings keep of a list: the items that are not defaults, and the defaults that
// are not in the list, each joined by "||".
std::pair<std::string, std::string> ListDifferences(int32_t language,
                                                    const std::vector<std::string>& list,
                                                    std::string_view resource, bool wide,
                                                    bool caseSensitive);

// The smart-space separator sets: indexes are companion bytes (the em dash 14, the en dash
// 15); the settings write the characters that stand for them.
int32_t InternalToSeparatorChar(int32_t index); // -1: none
int32_t SeparatorCharToInternal(int32_t c);
bool IsSeparatorPunctuation(int32_t index);
std::array<bool, 256> DefaultSeparatorSet(int32_t language, bool left);
std::array<bool, 256> ReadSeparatorSet(const std::string* stored,
                                       const std::array<bool, 256>& defaults);
std::string WriteSeparatorSet(const std::array<bool, 256>& set);
// The signs of the punctuation mask that a set lists (a member is a sign that takes NO
// space), as the smart-space dialog shows them: the code-page characters separated by single
// spaces, in set-index order (the dashes first).
std::string SeparatorSetText(const std::array<bool, 256>& set);
// The set a text of signs stands for: every sign of the mask that does not occur in the text
// is a member; the other indexes keep what the set had.
void ReadSeparatorSetText(std::string_view text, std::array<bool, 256>& set);

// An entry of "Do&n't capitalize after:": at least two characters, ending in ".", "!" or "?",
// with no punctuation before it but "-" and ".".
bool IsValidCapSentException(std::string_view item);
// An entry of the supported file extensions: not empty, not starting with ".".
bool IsValidFileExtension(std::string_view item);

// The process-wide rule sets, one per primary language, made on first request.
class TAutocorrectManager {
public:
    TAutocorrectLangOptions& GetLangOptions(int32_t language);
    void SaveAll(TSettingsStorage& storage) const;
    size_t Count() const { return sets_.size(); }
    // The end of a document-wide pass: every rule set forgets its pass decisions.
    void ClearPassDecisions();

private:
    std::vector<std::unique_ptr<TAutocorrectLangOptions>> sets_;
};

} // namespace vel
