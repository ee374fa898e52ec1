#pragma once
// What the password dialogs decide, below the GUI line: the checks of a new password and
// the passwords remembered for the rest of the run.
//
// A remembered password lives only enciphered in memory (TEncryptionManager's memory
// cipher, valid in this process alone) and never goes to a settings file or a log. A
// password for saving is remembered only once it has passed both checks (8 to 64
// characters, typed twice alike), so a mistyped password can never be offered for other
// documents; the next saving dialog puts it into the first box only, and the user confirms
// it by typing it again.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

inline constexpr int32_t kMinPasswordLength = 8;
inline constexpr int32_t kMaxPasswordLength = 64;

enum class TPasswordCheck : uint8_t {
    Ok,
    Blank,       // "Please specify a non-blank password."
    TooShort,    // "The password cannot be shorter than %d characters."
    TooLong,     // more than the edits take (text pasted in another way)
    RetypeBlank, // "Please reenter password."
    Mismatch,    // "Both password entries must match." (case-sensitive)
};

// The checks of the saving dialog in their order. Lengths count characters, not bytes.
TPasswordCheck CheckNewPassword(std::string_view password, std::string_view retyped);
// The message of a failed check.
std::string PasswordCheckMessage(TPasswordCheck check);

// The two option bits of the "ReuseEncPass" setting: suggest the remembered saving password,
// and try the remembered opening password on every encrypted document.
enum : uint8_t { rpSuggestSaving = 1, rpTryOpeningOnAll = 2 };

// The passwords remembered for this run, enciphered.
class TPasswordMemory {
public:
    bool SuggestSaving() const;
    void SetSuggestSaving(bool on);
    bool TryOpeningOnAll() const;
    void SetTryOpeningOnAll(bool on);

    // Remembers a saving password only when it passes CheckNewPassword; true when it did.
    bool RememberSavingPassword(std::string_view password, std::string_view retyped);
    // A non-empty opening password; true when remembered.
    bool RememberOpeningPassword(std::string_view password);
    bool HasSavingPassword() const { return !saving_.empty(); }
    bool HasOpeningPassword() const { return !opening_.empty(); }
    // Plain text for the moment it is used; empty when none is remembered.
    std::string SavingPassword() const;
    std::string OpeningPassword() const;
    // What the memory holds for the saving password (enciphered), for tests that check it
    // never holds the plain text.
    const std::string& StoredSavingPassword() const { return saving_; }
    void Forget();

private:
    std::string saving_, opening_; // enciphered; empty for none
};

TPasswordMemory& PasswordMemory();

} // namespace vel
