// Opening the program's encrypted documents: the password loop and the check of a password
// against the whole file.

#include "engine/readers/EncryptedOpen.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/readers/LoadServices.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace vel {

namespace {

constexpr int32_t kCheckBlock = 16384;

void Wipe(void* bytes, size_t count) {
    volatile auto* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}

} // namespace

void WipeBytes(std::vector<uint8_t>& bytes) {
    Wipe(bytes.data(), bytes.size());
    bytes.clear();
}

namespace {

void WipeString(std::string& text) {
    Wipe(text.data(), text.size());
    text.clear();
}

// Reads exactly count bytes at the offset; a failure asks Retry or Cancel (a few times at
// most). False when the user cancelled.
bool ReadChecked(int handle, int64_t offset, uint8_t* out, size_t count,
                 const std::string& fileName) {
    for (int32_t attempt = 0;; ++attempt) {
        size_t done = 0;
        bool failed = false;
        while (done < count) {
            const ssize_t n =
                pread(handle, out + done, count - done, static_cast<off_t>(offset) + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (!failed) return true;
        if (attempt >= MaxLoadRetries || !AskLoadRetry(FormatLoadMessage(MsgReadError, {fileName})))
            return false;
    }
}

} // namespace

TDecryptResult VerifyEncryptedFile(int handle, int64_t size, const std::string& fileName,
                                   std::string_view password, std::vector<uint8_t>* deciphered) {
    if (deciphered) WipeBytes(*deciphered);
    if (size < MinEncryptedDocSize) return {TDecryptStatus::TooShort, size};
    TLoadServices& services = LoadServices();
    const bool progress = LoadEnvironment().ShowProgress;
    if (progress) services.BeginProgress(size, std::string(MsgCheckProgress));
    TEncryptionManager& manager = GetEncryptionManager();
    TDigest stored{};
    const int64_t bodyEnd = size - EncryptedCheckSize;
    // Without a caller to keep the bytes, one block is reused; with one, the blocks are the
    // pieces of the image it gets.
    std::vector<uint8_t> scratch;
    if (deciphered)
        deciphered->resize(static_cast<size_t>(size));
    else
        scratch.resize(kCheckBlock);
    TDecryptResult result;
    bool startsRight = false;
    int64_t broken = -1; // the first byte of the deciphered body that no RTF holds
    int64_t at = 0;
    if (!ReadChecked(handle, bodyEnd, stored.data(), stored.size(), fileName)) {
        result = {TDecryptStatus::WrongPassword, bodyEnd};
        at = bodyEnd + 1; // nothing more is read
    }
    for (; at < bodyEnd;) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kCheckBlock, bodyEnd - at));
        uint8_t* block = deciphered ? deciphered->data() + at : scratch.data();
        if (!ReadChecked(handle, at, block, static_cast<size_t>(count), fileName)) {
            result = {TDecryptStatus::WrongPassword, at};
            break;
        }
        int32_t from = 0;
        if (at == 0) {
            if (!std::equal(EncryptedDocSignature.begin(), EncryptedDocSignature.end(),
                            block)) {
                result = {TDecryptStatus::NoSignature, 0};
                break;
            }
            // The header keeps its enciphered key blocks in the image.
            uint8_t header[EncryptedHeaderSize];
            std::memcpy(header, block, sizeof header);
            manager.OpenHeader(header, password);
            Wipe(header, sizeof header);
            from = EncryptedHeaderSize;
        }
        manager.DecryptBuffer(block + from, static_cast<size_t>(count - from));
        if (at == 0) {
            static constexpr std::string_view start = "{\\rtf";
            startsRight = count - from >= static_cast<int32_t>(start.size()) &&
                          std::memcmp(block + from, start.data(), start.size()) == 0;
        }
        if (startsRight && broken < 0)
            for (int32_t k = from; k < count; ++k) {
                const uint8_t c = block[static_cast<size_t>(k)];
                if (c < 32 && c != 9 && c != 10 && c != 13) {
                    broken = at + k;
                    break;
                }
            }
        if (!deciphered) Wipe(block, static_cast<size_t>(count));
        at += count;
        if (progress) services.SetProgress(at);
    }
    if (result.Ok()) {
        const TDigest expected = manager.Hash(manager.CheckBlock().data(), EncryptedCheckSize);
        manager.DecryptBuffer(stored.data(), stored.size());
        if (deciphered) std::memcpy(deciphered->data() + bodyEnd, stored.data(), stored.size());
        if (stored != expected) {
            if (!startsRight)
                result = {TDecryptStatus::WrongPassword, 10};
            else if (broken >= 0)
                result = {TDecryptStatus::DamagedBody, broken};
            else
                result = {TDecryptStatus::DamagedCheck, bodyEnd};
        }
    }
    if (deciphered && !result.Ok()) WipeBytes(*deciphered);
    if (progress) services.EndProgress(result.Ok());
    return result;
}

TPasswordOutcome AskPassword(TDoc& doc, int handle, int64_t size, const std::string& fileName,
                             std::vector<uint8_t>& deciphered) {
    TLoadServices& services = LoadServices();
    TLoadEnvironment& environment = LoadEnvironment();
    TEncryptionManager& manager = GetEncryptionManager();
    // Passwords stay enciphered (EncryptMemoryText) except for the moment of a check.
    std::string candidate = doc.File.Password;
    bool typed = !candidate.empty();
    if (candidate.empty()) {
        std::string remembered;
        if (services.RememberedPassword(fileName, remembered) && !remembered.empty())
            candidate = remembered;
        else if (Options().LoadSave.ReuseEncPass && !environment.SharedPassword.empty())
            candidate = environment.SharedPassword;
    }
    auto restartProgress = [&] {
        if (environment.ShowProgress)
            services.BeginProgress(
                size,
                FormatLoadMessage(MsgLoadingProgress, {services.FormatPathForDisplay(fileName)}));
    };
    for (;;) {
        if (candidate.empty()) {
            std::string plain;
            if (!services.AskOpeningPassword(fileName, plain)) return TPasswordOutcome::Cancelled;
            candidate = manager.EncryptMemoryText(plain);
            WipeString(plain);
            doc.File.Password = candidate;
            typed = true;
        }
        if (environment.ShowProgress) services.EndProgress(false);
        std::string plain = manager.DecryptMemoryText(candidate);
        const TDecryptResult check = VerifyEncryptedFile(handle, size, fileName, plain, &deciphered);
        WipeString(plain);
        restartProgress();
        if (check.Ok()) break;
        if (check.Status != TDecryptStatus::WrongPassword) {
            // The body or its check value is damaged (or the file is no encrypted document
            // at all): no other password would open it.
            ShowErrorMessage(
                FormatLoadMessage(MsgDamaged, {fileName, DecryptStatusText(check.Status)}));
            return TPasswordOutcome::Damaged;
        }
        doc.File.Password.clear();
        candidate.clear();
        if (!typed) continue; // a password found, not typed: straight to the dialog
        if (ShowMessageBox(std::string(MsgIncorrectPassword), mtConfirmation,
                           ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return TPasswordOutcome::Cancelled;
    }
    doc.File.Password = candidate;
    return TPasswordOutcome::Opened;
}

} // namespace vel
