#pragma once
// Dictionaries the maker's web host offers for languages without a spellchecker. The spelling
// manager records such languages as it meets them; at a quiet moment (after a check run, or
// when the user has been idle) OfferSpellcheckerDownload asks, language by language, whether
// to fetch one. The host's index ("download/spellcheck/index.txt") gives, for each language
// code of the table, the dictionary's file stem and the size and SHA-256 of its ".aff" and
// ".dic" files; both are downloaded, checked, into the user's spellcheck folder, and the
// checker starts at once. Nothing is run and the program keeps running. Without a host the
// user is told which Debian package holds the dictionary.

#include "core/HookSlots.h"
#include "platform/net/Download.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

struct TDownloadableSpellchecker {
    int32_t Key;        // the primary language id; the full id for Norwegian
    const char* Code;   // the language's name in the host's index
    const char* Debian; // the Debian package of the dictionary, empty when there is none
};
inline constexpr int32_t DOWNLOADABLE_SPELLCHECKER_COUNT = 27;
extern const TDownloadableSpellchecker DownloadableSpellcheckers[DOWNLOADABLE_SPELLCHECKER_COUNT];

// The table index of the language, or -1.
int32_t FindDownloadableSpellchecker(int32_t language);
// The Debian package that holds a dictionary of the language; empty when none is known.
std::string DebianDictionaryPackage(int32_t language);

inline constexpr const char* SpellcheckIndexPath = "download/spellcheck/index.txt";
inline constexpr int64_t SpellcheckIndexLimit = int64_t{1} << 20;
// The largest dictionary file taken.
inline constexpr int64_t DictionaryFileLimit = int64_t{256} << 20;

struct TDictionaryFile {
    std::string Name; // stem + ".aff" or ".dic", also its name on the host
    int64_t Size = 0;
    std::string Sha256;
};

struct TDictionaryEntry {
    TDictionaryFile Aff, Dic;
};

// The index's entry for a language code; false when the index has none, or an incomplete or
// unsafe one (a stem that is not a plain file name, a size out of range, a hash that is not
// 64 hexadecimal digits).
bool ReadDictionaryIndex(const std::string& indexFile, const std::string& code,
                         TDictionaryEntry& entry);

// What the offer needs from the program around it.
struct TSpellcheckerDownloadServices {
    // The maker's web host ("name" or "name:port"), empty when none is set.
    std::function<std::string()> Host;
    // Runs one download to its end. The program's runs it on a worker while the window goes
    // on; without one it runs on the calling thread.
    std::function<TDownloadResult(const TDownloadRequest&)> Download;
    // The status bar's progress display around the downloads.
    std::function<void(const std::string&)> BeginProgress;
    std::function<void()> EndProgress;
};
VEL_HOOK_SLOTS(TSpellcheckerDownloadServices, Host, Download, BeginProgress, EndProgress)
void SetSpellcheckerDownloadServices(TSpellcheckerDownloadServices services);

// Offers each recorded language once per run; the number of dictionaries installed. Does
// nothing while an offer is under way or a program is waiting to run at exit.
class TSpellcheckManager;
int32_t OfferSpellcheckerDownload(TSpellcheckManager& manager);
int32_t OfferSpellcheckerDownload(); // the program's manager

} // namespace vel
