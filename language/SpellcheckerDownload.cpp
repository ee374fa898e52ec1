/*
 * Offers dictionaries for the languages the manager recorded as missing, and installs those the
 * user accepts. For an accepted language an index is fetched from the host, naming a pair of files
 * with their sizes and hashes; both files are downloaded under temporary names, put in place
 * together and handed to the manager to start. Transfer, host and progress display come from a
 * replaceable set of services, with HttpDownload as the fallback for the transfer. If no host is
 * set, the user is told which Debian package holds the dictionary instead. Failures are shown to
 * the user, except a cancelled download.
 */
#include "language/SpellcheckerDownload.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/PendingProgram.h"
#include "core/ProgramData.h"
#include "core/SettingsStorage.h"
#include "core/TempFiles.h"
#include "language/SpellcheckManager.h"
#include "ui/MessageBox.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

// Each row holds the language key, the section name in the download index and the Debian package,
// empty where none is known. The key is the low ten bits of the language id, except for the two
// Norwegian rows: 1044 and 2068 both reduce to 20, so they carry the full id.
const TDownloadableSpellchecker DownloadableSpellcheckers[DOWNLOADABLE_SPELLCHECKER_COUNT] = {
    {2, "bg", "hunspell-bg"},
    {5, "cz", "hunspell-cs"},
    {6, "da", "hunspell-da"},
    {19, "du", "hunspell-nl"},
    {9, "en", "hunspell-en-us"},
    {37, "et", "myspell-et"},
    {12, "fr", "hunspell-fr"},
    {7, "de_new", "hunspell-de-de"},
    {8, "gr", "hunspell-el"},
    {14, "hu", "hunspell-hu"},
    {60, "ir", "myspell-ga"},
    {16, "it", "hunspell-it"},
    {118, "la", ""},
    {38, "lv", "hunspell-lv"},
    {39, "lt", "hunspell-lt"},
    {1044, "no_bokmal", "hunspell-no"},
    {2068, "no_nynorsk", "hunspell-no"},
    {21, "pl", "hunspell-pl"},
    {22, "pt", "hunspell-pt-pt"},
    {25, "ru", "hunspell-ru"},
    {26, "sr", "hunspell-sr"},
    {27, "sk", "hunspell-sk"},
    {36, "sl", "hunspell-sl"},
    {10, "es", "hunspell-es"},
    {29, "se", "hunspell-sv"},
    {31, "tr", "hunspell-tr"},
    {34, "ua", "hunspell-uk"},
};

namespace {

// Picks the text from OptionalMessages and is also passed to ShowOptionalMessage, so the number
// must fit both.
constexpr uint8_t OfferDownloadMessage = 49;

THookSlot<TSpellcheckerDownloadServices>
    spellcheckerDownloadServices("SetSpellcheckerDownloadServices");

TSpellcheckerDownloadServices& DownloadServices() {
    return spellcheckerDownloadServices.Get();
}

// Replaces the first "%s" only, and returns a text without one unchanged. The value goes in as it
// stands and is not read as a format.
std::string WithText(std::string format, const std::string& value) {
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

// The stem comes from the downloaded index and becomes part of an address and of a local path.
// Dots and separators are refused, so the name stays within the spellcheck folder: "de_new"
// passes, "a/b" does not.
bool IsPlainFileStem(const std::string& stem) {
    if (stem.empty() || stem.size() > 64) return false;
    for (const char c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// A SHA-256 value is 256 bits, at four bits per digit 64 hexadecimal digits.
bool IsSha256Text(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Fills in one file's entry and tells whether it can be used. A size of zero or above the limit,
// or a malformed hash, refuses it before anything is downloaded. Digits are lowered so that the
// hash has one form however the index writes it.
bool ReadDictionaryFile(TIniFile& index, const std::string& name, const char* sizeKey,
                        const char* hashKey, TDictionaryFile& file) {
    file.Name = name;
    file.Size = index.ReadInteger(sizeKey, 0, 2147483647, 0);
    file.Sha256 = index.ReadString(hashKey, "");
    for (char& c : file.Sha256)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return file.Size > 0 && file.Size <= DictionaryFileLimit && IsSha256Text(file.Sha256);
}

// The texts finish the sentence begun in ReportFailedDownload, hence no capital and no full stop.
// An empty text means there is nothing to report.
std::string DownloadProblem(TDownloadError error) {
    switch (error) {
    case TDownloadError::None:
    case TDownloadError::Cancelled:
        return {};
    case TDownloadError::NotHttps:
        return "the host offered no secure (https) connection";
    case TDownloadError::CannotConnect:
        return "the host could not be reached";
    case TDownloadError::Certificate:
        return "the host could not prove that it is the host it claims to be";
    case TDownloadError::HttpStatus:
        return "the host does not offer the file";
    case TDownloadError::ConnectionLost:
        return "the connection was lost";
    case TDownloadError::TooLarge:
        return "the file is larger than expected";
    case TDownloadError::HashMismatch:
        return "the file is not the one expected";
    case TDownloadError::WriteFailed:
        return "the file could not be written";
    }
    return {};
}

TDownloadResult RunDownload(const TDownloadRequest& request) {
    const TSpellcheckerDownloadServices& services = DownloadServices();
    return services.Download ? services.Download(request) : HttpDownload(request);
}

// Tells the user why a download failed; silent after a cancel.
void ReportFailedDownload(const TDownloadResult& result, const std::string& languageName) {
    const std::string problem = DownloadProblem(result.Error);
    if (problem.empty()) return;
    ShowErrorMessage(
        WithText("The spellchecker for language %s could not be downloaded: ", languageName) +
        problem + ".\rNothing was installed.");
}

// The error code form of remove does not throw for a failed removal, so clean-up can name files
// that may not exist.
void RemoveQuietly(const std::string& path) {
    std::error_code e;
    std::filesystem::remove(path, e);
}

// Puts the two downloaded files (their names + ".new") in place of the dictionary's files:
// both, or neither. The old files are kept under ".~old" until both new ones are in, and put
// back when the second cannot take its place. The name of the file that failed, or empty.
std::string InstallDictionaryPair(const std::string& folder, const TDictionaryEntry& files) {
    const std::string names[] = {files.Aff.Name, files.Dic.Name};
    bool kept[2] = {false, false};
    // Run on every way out. After a rollback the kept name has already been renamed away, and
    // removing it again does nothing.
    auto cleanUp = [&] {
        for (const std::string& name : names) {
            RemoveQuietly(folder + name + ".new");
            RemoveQuietly(folder + name + ".~old");
        }
    };
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder + names[i];
        struct stat old {};
        // Where there is no regular file, kept stays false and a rollback removes the new file
        // instead of restoring an old one.
        if (lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) continue;
        // link does not overwrite, so a name left behind by an interrupted installation would make
        // it fail.
        RemoveQuietly(path + ".~old");
        // A hard link gives the old file a second name while the first stays in place, so the
        // dictionary is not missing at any moment before the rename.
        if (link(path.c_str(), (path + ".~old").c_str()) != 0) {
            cleanUp();
            return names[i];
        }
        kept[i] = true;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder + names[i];
        // Within one folder rename replaces the target in a single step. If the first rename
        // fails, nothing has been replaced yet and cleaning up is enough; only a failure of the
        // second has something to undo.
        if (rename((path + ".new").c_str(), path.c_str()) == 0) continue;
        // the first file is in already: its old self goes back
        if (i == 1) {
            const std::string first = folder + names[0];
            if (kept[0])
                rename((first + ".~old").c_str(), first.c_str());
            else
                RemoveQuietly(first);
        }
        cleanUp();
        return names[i];
    }
    cleanUp();
    return {};
}

// Downloads, checks and installs the dictionary of the language; true when its checker runs.
bool DownloadDictionary(TSpellcheckManager& manager, int32_t language, const std::string& host,
                        const TDownloadableSpellchecker& entry, const std::string& languageName) {
    const std::string indexFile = MakeTempFileName("tmp");
    if (indexFile.empty()) {
        ShowErrorMessage(TempFolderFailureMessage);
        return false;
    }
    const std::string base = "https://" + host + "/";
    TDownloadRequest request;
    request.Url = base + SpellcheckIndexPath;
    request.LocalFile = indexFile;
    request.MaxBytes = SpellcheckIndexLimit;
    TDownloadResult result = RunDownload(request);
    TDictionaryEntry files;
    // The index is read only after a complete download, and its temporary file is removed before
    // either failure is reported, so no way out leaves it behind.
    const bool listed = result.Ok() && ReadDictionaryIndex(indexFile, entry.Code, files);
    RemoveQuietly(indexFile);
    if (!result.Ok()) {
        ReportFailedDownload(result, languageName);
        return false;
    }
    if (!listed) {
        ShowErrorMessage(
            WithText("The download source offers no spellchecker for language %s.", languageName));
        return false;
    }
    const std::string folder = manager.SpellcheckFolder();
    try {
        ForceFolder(folder);
    } catch (const std::exception&) {
        ShowErrorMessage("Error creating folder \"" + folder + "\".");
        return false;
    }
    // Both files arrive under names of their own and take their places only when both are
    // whole, so that a failure leaves no half of a dictionary behind.
    const TDictionaryFile* parts[] = {&files.Aff, &files.Dic};
    for (const TDictionaryFile* file : parts) {
        // Cleared so that nothing of the previous request carries over to this file.
        request = {};
        request.Url = base + "download/spellcheck/" + file->Name;
        request.LocalFile = folder + file->Name + ".new";
        // The size promised by the index is the limit for the transfer, and the hash lets the
        // download reject a file with other contents.
        request.MaxBytes = file->Size;
        request.Sha256 = file->Sha256;
        result = RunDownload(request);
        if (!result.Ok()) {
            // Both names are removed whichever file failed: the first may already be whole, and
            // the second may not exist yet.
            RemoveQuietly(folder + files.Aff.Name + ".new");
            RemoveQuietly(folder + files.Dic.Name + ".new");
            ReportFailedDownload(result, languageName);
            return false;
        }
    }
    const std::string failed = InstallDictionaryPair(folder, files);
    if (!failed.empty()) {
        ShowErrorMessage("Error writing file \"" + folder + failed + "\".");
        return false;
    }
    // Installed files alone do not count as success; the checker must also start.
    return manager.AddDownloadedDictionary(folder + files.Dic.Name, language) != nullptr;
}

} // namespace

// Reduces the id to its primary language, so regional variants share a row: 3084 and 1036 both
// become 12, "fr". Ids that reduce to 20 are compared in full. Returns -1 when no row fits.
int32_t FindDownloadableSpellchecker(int32_t language) {
    const int32_t key = (language & 0x3FF) == 20 ? language : (language & 0x3FF);
    for (int32_t i = DOWNLOADABLE_SPELLCHECKER_COUNT; i-- > 0;)
        if (DownloadableSpellcheckers[i].Key == key) return i;
    return -1;
}

std::string DebianDictionaryPackage(int32_t language) {
    const int32_t i = FindDownloadableSpellchecker(language);
    if (i < 0) return {};
    // These variants have packages of their own, which the shared row would hide: 1050 reduces to
    // 26 and would otherwise name the package of that row. The row is looked up first, so a
    // language outside the table gives an empty name.
    if (language == 2057) return "hunspell-en-gb";
    if (language == 1050) return "hunspell-hr";
    if (language == 1046) return "hunspell-pt-br";
    return DownloadableSpellcheckers[i].Debian;
}

// Looks up the section of the language's code and derives both file names from one stem, so
// "de_new" gives de_new.aff and de_new.dic. On false the entry may be half filled, as when only
// the second file is refused, so callers must go by the result.
bool ReadDictionaryIndex(const std::string& indexFile, const std::string& code,
                         TDictionaryEntry& entry) {
    entry = {};
    try {
        TIniFile index(indexFile, false);
        if (!index.SectionExists(code)) return false;
        index.OpenSection(code);
        const std::string stem = index.ReadString("Dictionary", "");
        if (!IsPlainFileStem(stem)) return false;
        return ReadDictionaryFile(index, stem + ".aff", "Aff_Size", "Aff_SHA256", entry.Aff) &&
               ReadDictionaryFile(index, stem + ".dic", "Dic_Size", "Dic_SHA256", entry.Dic);
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces the whole set at once. An empty Download falls back to HttpDownload, an empty Host
// means no source is set, and empty progress functions are skipped.
void SetSpellcheckerDownloadServices(TSpellcheckerDownloadServices services) {
    DownloadServices() = std::move(services);
}

int32_t OfferSpellcheckerDownload() {
    return OfferSpellcheckerDownload(GetSpellcheckManager());
}

int32_t OfferSpellcheckerDownload(TSpellcheckManager& manager) {
    // A call made while an offer is under way, or while a program is pending, returns at once. The
    // languages stay unoffered and wait for a later call.
    if (manager.OfferingDownload || !PendingProgram.empty()) return 0;
    manager.OfferingDownload = true;
    int32_t installed = 0;
    const TSpellcheckerDownloadServices& services = DownloadServices();
    // The number of languages offered is also the index of the next one: with {12, 7} missing and
    // {12} offered, index 1 gives 7. Both sizes are read again each time round, so a language
    // recorded during the loop is offered too.
    while (manager.OfferedLanguages.size() < manager.MissingLanguages.size()) {
        const int32_t language = manager.MissingLanguages[manager.OfferedLanguages.size()];
        // Recorded before the question, so a language that is declined, fails or has no row in the
        // table is not offered again in this run.
        manager.OfferedLanguages.push_back(language);
        const int32_t i = FindDownloadableSpellchecker(language);
        if (i < 0) continue;
        const std::string name = GetLocaleLangName(static_cast<uint32_t>(language));
        if (ShowOptionalMessage(WithText(OptionalMessages[OfferDownloadMessage].Text, name),
                                mtConfirmation, OfferDownloadMessage) != mrYes)
            continue;
        const std::string host = services.Host ? services.Host() : std::string();
        // Without a host nothing can be fetched, so the accepted offer ends with advice and does
        // not count as installed.
        if (host.empty()) {
            const std::string package = DebianDictionaryPackage(language);
            ShowInfoMessage(
                "No download source is set for spellcheckers.\r" +
                (package.empty()
                     ? WithText("No Debian package is known to hold a dictionary for language %s.",
                                name)
                     : WithText("The dictionary for language %s can be installed with the Debian "
                                "package \"",
                                name) +
                           package + "\"."));
            continue;
        }
        if (services.BeginProgress)
            services.BeginProgress(
                WithText("Downloading spellchecker for language \"%s\" ...", name));
        const bool ok =
            DownloadDictionary(manager, language, host, DownloadableSpellcheckers[i], name);
        // Reached whether or not the download succeeded, so the progress display is closed before
        // the next question.
        if (services.EndProgress) services.EndProgress();
        if (ok) ++installed;
    }
    manager.OfferingDownload = false;
    return installed;
}

} // namespace vel
