#pragma once
// Opening the program's encrypted documents: finding a password (the one the document holds,
// the dispatcher's remembered one, the shared one, or one the user types) and deciphering the
// body while the RTF reader reads it.
//
// A password is checked before anything is loaded: the body always begins with "{\rtf", and
// a wrong password deciphers it to anything else. The rest of the body is deciphered on a
// worker thread a few blocks ahead of the reader, so reading and deciphering overlap; no
// more than a few blocks of plaintext are ever held, whatever the file's size, and each is
// wiped once the reader has it.
//
// One worker runs both cipher passes together: the passes are serial chains that overlap
// well in one core, while two threads (one per pass) take half as long again in processor
// time, which a busy machine turns into a slower open. The check value at the end of
// the file is compared after the reader is done; a damaged body or check value then fails
// the load with its own message, as it did when the whole file was checked first.

#include "core/Encrypt.h"
#include "engine/readers/LoadInput.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vel {

class TDoc;

// Overwrites deciphered bytes before letting them go.
void WipeBytes(std::vector<uint8_t>& bytes);

class TEncryptedBodyInput : public TLoadInput {
public:
    // Bytes of plaintext in a block and blocks held at once: at most a megabyte.
    static constexpr int32_t BlockSize = 65536;
    static constexpr int32_t BlockCount = 16;

    // Checks a password (plain) against the open file of that size: reads the header, the
    // check value and the first block of the body, and deciphers that block. WrongPassword
    // when it does not begin as RTF does; a read error asks Retry or Cancel, and Cancel
    // fails as a wrong password would. On success the input reads the file's header as it
    // is and then the deciphered body (offsets are those of the file).
    static TDecryptResult Open(int handle, int64_t size, const std::string& fileName,
                               std::string_view password,
                               std::unique_ptr<TEncryptedBodyInput>& input);
    ~TEncryptedBodyInput() override;

    // Waits until the whole body has been deciphered (the reader may stop before its end)
    // and compares the check value: Ok, DamagedBody with the offset of the first byte no
    // RTF holds, DamagedCheck, or ReadFailed when the file could not be read to its end.
    TDecryptResult Finish();

protected:
    int32_t ReadBlock(uint8_t* out, int32_t count) override;

private:
    TEncryptedBodyInput(int handle, int64_t bodySize, std::unique_ptr<TBodyDecipher> cipher);
    // Reads and deciphers block k into its place of the ring; false on a read error.
    bool ProduceBlock(int64_t k);
    void ReadAndDecipher();
    // Block consumed_ is ready: waited for, or deciphered here when no worker runs. False
    // when the file could not be read that far.
    bool AwaitBlock();
    // Wipes the block the reader finished and hands its place back to the worker.
    void ReleaseBlock();
    void Stop();

    int handle_;
    int64_t bodySize_;
    int64_t blocks_; // blocks of the body
    std::unique_ptr<TBodyDecipher> cipher_;
    std::vector<std::vector<uint8_t>> ring_; // block k lives in ring_[k % BlockCount]
    uint8_t stored_[EncryptedCheckSize] = {};
    // The reader reads the file's header (as it is in the file) before the body.
    uint8_t header_[EncryptedHeaderSize] = {};
    int32_t headerRead_ = 0;

    // Guarded by mutex_. Invariant: consumed_ <= ready_ <= consumed_ + BlockCount.
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t ready_ = 0;    // blocks read and deciphered
    int64_t consumed_ = 0; // blocks the reader is done with
    bool stop_ = false;
    bool readFailed_ = false;

    int64_t broken_ = -1;     // body offset of the first byte no RTF holds
    int32_t readInBlock_ = 0; // bytes of block consumed_ the reader has taken
    bool finished_ = false;
    TDecryptResult result_;
    std::thread worker_;
};

enum class TPasswordOutcome : uint8_t {
    Opened,    // the input reads the body; the document holds the password
    Cancelled, // the user gave up (no message is due)
    Damaged,   // no password opens the file; the user was told
};

// The password loop. On Opened, input reads the deciphered body and the document keeps the
// password enciphered.
TPasswordOutcome AskPassword(TDoc& doc, int handle, int64_t size, const std::string& fileName,
                             std::unique_ptr<TEncryptedBodyInput>& input);

} // namespace vel
