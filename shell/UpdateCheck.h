#pragma once
// The update check: the description file on the maker's web host lists the releases from the
// oldest to the newest; those newer than the running program are shown, newest first. The
// host is a setting ("Update" section, "Host"), empty by default: then nothing is asked of
// any server. Only https addresses are downloaded or opened.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TSettingsStorage;

// The running program's version, as the description file compares it.
extern const char* const RunningVersionText;
extern const char* const UpdateDescriptionFile; // "update_velmoran_en.txt"

struct TUpdateRelease {
    std::string Version;
    int32_t ReleaseDate = 0; // yyyymmdd
    std::string Details;     // "||" already turned into line breaks
};

struct TUpdateDescription {
    std::string UpdatePath;   // of the installer on the host
    std::string UpdateSha256; // of the installer; empty when the file gives none
    int64_t UpdateSize = 0;   // of the installer; 0 when the file gives none
    std::string BetaVersion;
    std::string BetaUrl;               // empty unless an https address
    std::vector<TUpdateRelease> Newer; // newest first
    bool BetaNewer = false;            // a beta newer than the running version
};

// Reads the description file. Sections are read up to the first missing one and never more
// than 1,000, whatever "Update_Count" says.
TUpdateDescription ReadUpdateDescription(const std::string& fileName,
                                         std::string_view runningVersion = RunningVersionText);
constexpr int32_t MaxUpdateSections = 1000;

// The name the package is stored under in the temporary folder: the last part of its path
// on the host, when that is a plain file name (not empty, "." or "..", no control
// characters); empty otherwise, and then nothing is downloaded.
std::string UpdatePackageName(std::string_view updatePath);

// What the details memo shows: one block per newer release, newest first.
std::string UpdateDetailsText(const TUpdateDescription& description);

// Days since 1970-01-01 of a civil date, and of today's local date. Unlike the old day
// stamps (year * 365 + month * 31 + day) these count every day once, across new year too.
int32_t CivilDayNumber(int year, int month, int day);
int32_t TodayDayNumber();

// The last check as a day number: a stored value later than today (an old-style stamp, or
// the default that a fresh installation gets) counts as today.
int32_t LastUpdateCheckDay(int32_t stored, int32_t today);
// The monthly reminder is on and 30 days have passed since the last check.
bool IsUpdateCheckDue(bool reminderOn, int32_t storedLastCheck, int32_t today);
bool IsUpdateCheckDue(); // on the program's settings

// The signature of the description file, beside it on the host: an Ed25519 signature of the
// file's bytes as 128 hexadecimal digits. Checked when the build carries a public key.
extern const char* const UpdateSignatureFile; // "update_velmoran_en.txt.sig"
constexpr int64_t UpdateSignatureLimit = 1024;
extern const char* const BuiltUpdatePublicKey; // 64 hexadecimal digits, or empty
// The key descriptions are checked with; empty: they are not.
std::string UpdatePublicKey();
void SetUpdatePublicKey(std::string keyHex); // tests
void ResetUpdatePublicKey();                 // back to the build's
// True when the signature file holds a valid signature of the description file by the key.
bool VerifyUpdateSignature(const std::string& descriptionFile, const std::string& signatureFile,
                           const std::string& publicKeyHex);

// The maker's web host ("Update" / "Host"), empty when none is set.
std::string UpdateHost();
void SetUpdateHost(std::string host); // tests
void LoadUpdateSettings(TSettingsStorage& storage);

} // namespace vel
