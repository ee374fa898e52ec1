/*
 * Checks a new password and keeps the accepted ones enciphered for later use. A password for
 * saving has to pass CheckNewPassword before it is stored, while one for opening needs only to be
 * non-empty; the getters decipher the stored text at each call. The two option bits live in the
 * shared Options(), apart from the passwords held by the one TPasswordMemory.
 */
#include "dialogs/Passwords.h"

#include "core/Encrypt.h"
#include "core/Settings.h"

namespace vel {

namespace {

// Characters of UTF-8 text: bytes that do not continue a sequence.
int32_t CharacterCount(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes in UTF-8,
    // counts as one character.
    int32_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Changes one bit of the shared option byte and leaves the others as they were: 3 with bit 1
// turned off gives 2.
void SetReuseBit(uint8_t bit, bool on) {
    uint8_t& bits = Options().LoadSave.ReuseEncPass;
    bits = static_cast<uint8_t>(on ? (bits | bit) : (bits & ~bit));
}

} // namespace

TPasswordCheck CheckNewPassword(std::string_view password, std::string_view retyped) {
    if (password.empty()) return TPasswordCheck::Blank;
    const int32_t length = CharacterCount(password);
    // The length is judged before the retyped text, so a password of 5 characters reports TooShort
    // even when the second box is empty.
    if (length < kMinPasswordLength) return TPasswordCheck::TooShort;
    if (length > kMaxPasswordLength) return TPasswordCheck::TooLong;
    if (retyped.empty()) return TPasswordCheck::RetypeBlank;
    if (password != retyped) return TPasswordCheck::Mismatch;
    return TPasswordCheck::Ok;
}

std::string PasswordCheckMessage(TPasswordCheck check) {
    switch (check) {
    case TPasswordCheck::Ok:
        return {};
    case TPasswordCheck::Blank:
        return "Please specify a non-blank password.";
    case TPasswordCheck::TooShort:
        return "The password cannot be shorter than " + std::to_string(kMinPasswordLength) +
               " characters.";
    case TPasswordCheck::TooLong:
        return "The password cannot be longer than " + std::to_string(kMaxPasswordLength) +
               " characters.";
    case TPasswordCheck::RetypeBlank:
        return "Please reenter password.";
    case TPasswordCheck::Mismatch:
        return "Both password entries must match.";
    }
    return {};
}

bool TPasswordMemory::SuggestSaving() const {
    return (Options().LoadSave.ReuseEncPass & rpSuggestSaving) != 0;
}

void TPasswordMemory::SetSuggestSaving(bool on) {
    SetReuseBit(rpSuggestSaving, on);
}

bool TPasswordMemory::TryOpeningOnAll() const {
    return (Options().LoadSave.ReuseEncPass & rpTryOpeningOnAll) != 0;
}

void TPasswordMemory::SetTryOpeningOnAll(bool on) {
    SetReuseBit(rpTryOpeningOnAll, on);
}

bool TPasswordMemory::RememberSavingPassword(std::string_view password, std::string_view retyped) {
    // A refused password leaves the one remembered earlier in place.
    if (CheckNewPassword(password, retyped) != TPasswordCheck::Ok) return false;
    saving_ = GetEncryptionManager().EncryptMemoryText(password);
    return true;
}

bool TPasswordMemory::RememberOpeningPassword(std::string_view password) {
    if (password.empty()) return false;
    opening_ = GetEncryptionManager().EncryptMemoryText(password);
    return true;
}

std::string TPasswordMemory::SavingPassword() const {
    // An empty string stands for "nothing remembered" and is not handed to the cipher.
    return saving_.empty() ? std::string() : GetEncryptionManager().DecryptMemoryText(saving_);
}

std::string TPasswordMemory::OpeningPassword() const {
    return opening_.empty() ? std::string() : GetEncryptionManager().DecryptMemoryText(opening_);
}

// Drops both passwords; the option bits stay, since they are kept in Options().
void TPasswordMemory::Forget() {
    saving_.clear();
    opening_.clear();
}

TPasswordMemory& PasswordMemory() {
    static TPasswordMemory memory;
    return memory;
}

} // namespace vel
