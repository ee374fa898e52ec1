#pragma once
// The document cipher: PC1 with a 128-bit key and plaintext feedback, run twice with two
// independent keys; a digest made from the same cipher; stretched passwords; random body
// keys; and the 42-byte header of an encrypted document:
//   0  10  "987D Ttcad"
//   10 16  body key 1, enciphered under the password key
//   26 16  body key 2, enciphered continuing the same state
//   42 n   the RTF body, enciphered with the body keys
//   42+n 16 digest of the running XOR check block, enciphered continuing after the body

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vel {

using TDigest = std::array<uint8_t, 16>;

inline constexpr std::string_view EncryptedDocSignature = "987D Ttcad";
inline constexpr int32_t EncryptedHeaderSize = 42;
inline constexpr int32_t EncryptedCheckSize = 16;
// Header, at least one body byte and the check value.
inline constexpr int32_t MinEncryptedDocSize = EncryptedHeaderSize + 1 + EncryptedCheckSize;
inline constexpr int32_t PasswordStretchRounds = 2048;
inline constexpr std::string_view EncryptionProgressMessage = "Initializing encryption ...";

// The default of the digest-key setting. Every build that is to read the same files must
// use the same value, so it may never change.
inline constexpr TDigest DefaultDigestKey = {0x56, 0x65, 0x6C, 0x6D, 0x6F, 0x72, 0x61, 0x6E,
                                             0x20, 0x50, 0x43, 0x31, 0xA7, 0x3C, 0x91, 0x5E};

// One PC1 key with its running words.
struct TPC1Key {
    TDigest Key{};
    uint16_t S = 0;
    uint16_t T = 0;
};

// The two body keys of one document and its check block, apart from the process's manager,
// so a body can be deciphered on a worker thread while the manager serves other callers.
// Wiped when destroyed.
class TBodyDecipher {
public:
    ~TBodyDecipher();
    TBodyDecipher(const TBodyDecipher&) = delete;
    TBodyDecipher& operator=(const TBodyDecipher&) = delete;

    // Both passes, continuing from the bytes before (pieces of any size); XORs the
    // plaintext into the check block.
    void Decipher(uint8_t* buffer, size_t length);
    // Once the whole body went through: deciphers the stored check value (the file's last
    // 16 bytes, as they are in the file) and compares it with the digest of the check block.
    bool CheckMatches(const uint8_t* stored);

private:
    friend class TEncryptionManager;
    explicit TBodyDecipher(const TDigest& digestKey);
    struct TPass;
    std::unique_ptr<TPass> Outer; // key 2
    std::unique_ptr<TPass> Inner; // key 1
    TDigest Check{};
    int32_t CheckIndex = 0; // 0..15
    TDigest DigestKey{};
};

class TEncryptionManager {
public:
    // Records the creation seed of the in-memory password obfuscation.
    TEncryptionManager();
    ~TEncryptionManager();
    TEncryptionManager(const TEncryptionManager&) = delete;
    TEncryptionManager& operator=(const TEncryptionManager&) = delete;

    // Mixes a byte of user activity (key codes, mouse positions, timings) into the pool.
    void AddEntropy(uint8_t value);

    // Both continue the current key state, so a body may go through in pieces of any
    // size; both XOR the plaintext into the check block.
    void EncryptBuffer(uint8_t* buffer, size_t length);
    void DecryptBuffer(uint8_t* buffer, size_t length);

    // Leaves the body keys and their state alone.
    TDigest Hash(const void* data, size_t length) const;

    // Fills the header and sets fresh random body keys for enciphering a body. The
    // progress callback gets 0..PasswordStretchRounds while the password is stretched.
    void BuildHeader(uint8_t* header, std::string_view password,
                     const std::function<void(int32_t position)>& progress = {});
    // Deciphers the header's key blocks in place and sets them as the body keys.
    void OpenHeader(uint8_t* header, std::string_view password);
    // The same for a decipher of its own; the header is left as it is and the manager's
    // keys are not touched.
    std::unique_ptr<TBodyDecipher> OpenBody(const uint8_t* header, std::string_view password) const;

    // Key 1 = key 2 = digest of the seed, both states 0.
    void SetKeysFromSeed(const TDigest& seed);

    // Remembered passwords stay enciphered in memory; valid only in this process. Each
    // call replaces the body keys, so no body may be in progress.
    std::string EncryptMemoryText(std::string_view text);
    std::string DecryptMemoryText(std::string_view text);

    // The digest-key setting; DefaultDigestKey unless the settings say otherwise.
    void SetDigestKey(const TDigest& key) { DigestKey = key; }

    const TDigest& CheckBlock() const { return Check; }
    // Replaces the check block; the next byte goes into its position 0.
    void SetCheckBlock(const TDigest& block) {
        Check = block;
        CheckIndex = 0;
    }

private:
    TDigest PasswordKey(std::string_view password,
                        const std::function<void(int32_t)>& progress) const;
    void ResetCheck();
    void FoldIntoCheck(const uint8_t* plain, size_t length);

    struct TKeyTables;
    std::unique_ptr<TKeyTables> Tables;
    TPC1Key Key1;
    TPC1Key Key2;
    int32_t CheckIndex = 0; // 0..15
    std::array<uint8_t, 32> Pool{};
    int32_t PoolIndex = 0; // 0..31
    TDigest CreationSeed{};
    TDigest Check{};
    TDigest DigestKey = DefaultDigestKey;
};

// The process's manager, created on first use.
TEncryptionManager& GetEncryptionManager();

// The format test of the readers: long enough and led by the signature.
bool IsEncryptedDocument(std::string_view firstBytes, int64_t fileSize);

// A whole encrypted document from a body.
std::string EncryptDocument(std::string_view body, std::string_view password,
                            const std::function<void(int32_t position)>& progress = {});

// Why an encrypted document did not open. A wrong password and damaged key blocks look
// the same; what the body deciphers to tells the other cases apart, since the body is
// always an RTF document: it begins with "{\rtf" and its braces close at its end.
enum class TDecryptStatus : uint8_t {
    Ok,
    TooShort,      // shorter than a header, one body byte and the check value
    NoSignature,   // does not begin with EncryptedDocSignature
    WrongPassword, // the body deciphers to no RTF: a wrong password or damaged key blocks
    DamagedBody,   // the body begins right but is damaged; the offset is where that shows
    DamagedCheck,  // the body is whole but the check value does not match it
    ReadFailed,    // the file could not be read to its end
};
struct TDecryptResult {
    TDecryptStatus Status = TDecryptStatus::Ok;
    int64_t Offset = 0; // byte offset in the file where the fault was found
    bool Ok() const { return Status == TDecryptStatus::Ok; }
};
const char* DecryptStatusText(TDecryptStatus status);

// The body of an encrypted document; on failure body is left as it was.
TDecryptResult DecryptDocument(std::string_view file, std::string_view password, std::string& body);

// Random bytes from the operating system; throws std::system_error when it has none.
void FillRandom(uint8_t* buffer, size_t length);

} // namespace vel
