/*
 * Works on an update description that already lies on disk: checks its signature, turns it into
 * the list of newer releases and the text shown for them, and works out whether another check is
 * due. Verifying and parsing are separate steps: ReadUpdateDescription checks no signature itself,
 * so a caller that wants a verified description calls VerifyUpdateSignature first. The host and
 * the replacement key are shared by the whole process, and the functions that read or set them
 * take one common mutex.
 */
#include "shell/UpdateCheck.h"

#include "core/Associations.h"
#include "core/ProductVersion.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"

#include <openssl/evp.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vel {

const char* const RunningVersionText = ProductVersionText;
const char* const UpdateDescriptionFile = "update_velmoran_en.txt";
const char* const UpdateSignatureFile = "update_velmoran_en.txt.sig";

namespace {

bool IsHttpsAddress(std::string_view text) {
    constexpr std::string_view https = "https://";
    if (text.size() <= https.size()) return false;
    for (size_t i = 0; i < https.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != https[i])
            return false;
    return true;
}

// Every "||", read from the left, becomes a line break; in one pass, however many there are.
std::string UpdateLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The second bar of a pair is skipped, so three bars give one break and then a single bar:
        // "a|||b" becomes "a", a break, "|b".
        if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The reference leads to the shared value itself, so callers hold UpdateHostMutex for as long as
// they use it.
std::string& UpdateHostValue() {
    static std::string host;
    return host;
}

std::mutex& UpdateHostMutex() {
    static std::mutex mutex;
    return mutex;
}

// An optional tells no replacement apart from an empty one: an empty key set here still takes the
// place of the built key.
std::optional<std::string>& UpdateKeyOverride() {
    static std::optional<std::string> key;
    return key;
}

// Hexadecimal digits (blanks and line breaks around them ignored) as bytes; empty when the
// text holds anything else or an odd number of digits.
std::vector<unsigned char> HexBytes(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    std::vector<unsigned char> bytes;
    // Blanks at the ends are gone by now, so a final line break in a signature file does not make
    // the count odd.
    if (text.size() % 2 != 0) return bytes;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // Two digits make one byte, the high one first: "1f" gives 1 * 16 + 15 = 31. One bad digit
    // drops all the bytes, so callers can tell bad text by the length alone.
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

bool ReadSmallFile(const std::string& fileName, size_t limit, std::string& content) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return content.size() <= limit;
}

} // namespace

std::string UpdatePublicKey() {
    std::lock_guard lock(UpdateHostMutex());
    return UpdateKeyOverride() ? *UpdateKeyOverride() : std::string(BuiltUpdatePublicKey);
}

void SetUpdatePublicKey(std::string keyHex) {
    std::lock_guard lock(UpdateHostMutex());
    UpdateKeyOverride() = std::move(keyHex);
}

void ResetUpdatePublicKey() {
    std::lock_guard lock(UpdateHostMutex());
    UpdateKeyOverride().reset();
}

bool VerifyUpdateSignature(const std::string& descriptionFile, const std::string& signatureFile,
                           const std::string& publicKeyHex) {
    const std::vector<unsigned char> key = HexBytes(publicKeyHex);
    std::string signatureText, description;
    // 32 bytes are 64 digits. Malformed hexadecimal text yields no bytes, so this length test
    // refuses it too, before either file is read.
    if (key.size() != 32 ||
        !ReadSmallFile(signatureFile, static_cast<size_t>(UpdateSignatureLimit), signatureText) ||
        !ReadSmallFile(descriptionFile, size_t(1) << 20, description))
        return false;
    const std::vector<unsigned char> signature = HexBytes(signatureText);
    if (signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // Ed25519 has its hash built in, so no digest type is given, and the whole message goes to the
    // one EVP_DigestVerify call below.
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a valid signature; a mismatch gives 0 and other failures may be negative, which
    // a plain truth test would take for success.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(description.data()),
                            description.size()) == 1;
}

TUpdateDescription ReadUpdateDescription(const std::string& fileName,
                                         std::string_view runningVersion) {
    TUpdateDescription description;
    TIniFile file(fileName, false);
    const int32_t running = VersionToNumber(runningVersion);
    file.OpenSection("General");
    const int32_t count = file.ReadInteger("Update_Count", 0, 2147483647, 0);
    description.UpdatePath = file.ReadString("Update_URL", "");
    description.UpdateSha256 = file.ReadString("Update_SHA256", "");
    description.UpdateSize = file.ReadInteger("Update_Size", 0, 2147483647, 0);
    description.BetaVersion = file.ReadString("Beta_Version", "");
    const std::string betaUrl = file.ReadString("Beta_URL", "");
    if (IsHttpsAddress(betaUrl)) description.BetaUrl = betaUrl;
    description.BetaNewer =
        !description.BetaVersion.empty() && VersionToNumber(description.BetaVersion) > running;
    bool newer = false;
    for (int32_t n = 1; n <= count && n <= MaxUpdateSections; ++n) {
        const std::string section = "Update_" + std::to_string(n);
        if (!file.SectionExists(section)) break;
        file.OpenSection(section);
        TUpdateRelease release;
        // A section without a version takes the running one and so is not newer by itself; it is
        // still listed when an earlier section was newer.
        release.Version = file.ReadString("Version", runningVersion);
        // Once one release is newer, every later one counts as newer too.
        newer = newer || VersionToNumber(release.Version) > running;
        if (!newer) continue;
        release.ReleaseDate = file.ReadInteger("Release_Date", 0, 99991231, 0);
        release.Details = UpdateLineBreaks(file.ReadString("Details", ""));
        // The file runs from oldest to newest, so putting each release at the front leaves the
        // newest first: if sections 2 and 3 are newer, the list holds 3, then 2.
        description.Newer.insert(description.Newer.begin(), std::move(release));
    }
    return description;
}

std::string UpdatePackageName(std::string_view updatePath) {
    const size_t slash = updatePath.find_last_of("/\\");
    const std::string_view name =
        slash == std::string_view::npos ? updatePath : updatePath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and look like control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    return std::string(name);
}

std::string UpdateDetailsText(const TUpdateDescription& description) {
    std::string text;
    for (const TUpdateRelease& release : description.Newer) {
        const int32_t value = release.ReleaseDate;
        char date[16];
        // Splits yyyymmdd by division: 99991231 gives 9999, 12 and 31. A release without a date
        // holds 0 and prints as 0000-00-00.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", value / 10000, value / 100 % 100,
                      value % 100);
        text += "Version " + release.Version + " (released on " + date + ")\r\n-------\r\n" +
                release.Details + "\r\n\r\n";
    }
    return text;
}

int32_t CivilDayNumber(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                        std::chrono::day(static_cast<unsigned>(day))};
    return static_cast<int32_t>(days.time_since_epoch().count());
}

int32_t TodayDayNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CivilDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Keeps the difference that IsUpdateCheckDue takes from going below zero: stored 500 with today
// 400 gives 400.
int32_t LastUpdateCheckDay(int32_t stored, int32_t today) {
    return stored > today ? today : stored;
}

bool IsUpdateCheckDue(bool reminderOn, int32_t storedLastCheck, int32_t today) {
    // The thirtieth day counts: after a check on day 100 the next is due on day 130, not on 129.
    return reminderOn && today - LastUpdateCheckDay(storedLastCheck, today) >= 30;
}

bool IsUpdateCheckDue() {
    const TOptions& options = Options();
    return IsUpdateCheckDue((options.Internal.InternalFlags & 16) != 0,
                            options.Internal.LastChkForUpd, TodayDayNumber());
}

std::string UpdateHost() {
    std::lock_guard lock(UpdateHostMutex());
    return UpdateHostValue();
}

void SetUpdateHost(std::string host) {
    std::lock_guard lock(UpdateHostMutex());
    UpdateHostValue() = std::move(host);
}

void LoadUpdateSettings(TSettingsStorage& storage) {
    storage.OpenSection("Update");
    // Replaces whatever host was set before. SetUpdateHost locks the mutex itself, so it must not
    // be held here.
    SetUpdateHost(storage.ReadString("Host", ""));
}

} // namespace vel
