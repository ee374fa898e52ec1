// Opening the program's encrypted documents: the password loop and the body deciphered on
// a worker thread while the reader reads it.

#include "engine/readers/EncryptedOpen.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/readers/LoadServices.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vel {

namespace {

void Wipe(void* bytes, size_t count) {
    explicit_bzero(bytes, count);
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

namespace {

// A byte no RTF writer puts out: a control byte other than tab and line breaks. The cipher
// feeds its plaintext back, so a damaged byte garbles everything after it and the first
// such byte is near it.
bool IsNonRtfByte(uint8_t c) {
    return c < 32 && c != 9 && c != 10 && c != 13;
}

// The worker runs this over every byte while the reader waits for it: whole stretches are
// tested without an early exit, which the compiler turns into vector compares, and only a
// stretch that holds such a byte is searched byte by byte.
int64_t FirstNonRtfByte(const uint8_t* bytes, size_t count) {
    constexpr size_t kStretch = 64;
    size_t k = 0;
    for (; k + kStretch <= count; k += kStretch) {
        uint8_t found = 0;
        for (size_t i = 0; i < kStretch; ++i)
            found |= static_cast<uint8_t>(IsNonRtfByte(bytes[k + i]));
        if (found) break;
    }
    for (; k < count; ++k)
        if (IsNonRtfByte(bytes[k])) return static_cast<int64_t>(k);
    return -1;
}

// pread until count bytes are in or the file fails; no questions (worker threads ask none).
bool ReadQuietly(int handle, int64_t offset, uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(handle, out + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

TEncryptedBodyInput::TEncryptedBodyInput(int handle, int64_t bodySize,
                                         std::unique_ptr<TBodyDecipher> cipher)
    : handle_(handle), bodySize_(bodySize), blocks_((bodySize + BlockSize - 1) / BlockSize),
      cipher_(std::move(cipher)), ring_(BlockCount) {
    size_ = EncryptedHeaderSize + bodySize;
    sourceDone_ = false;
}

TDecryptResult TEncryptedBodyInput::Open(int handle, int64_t size, const std::string& fileName,
                                         std::string_view password,
                                         std::unique_ptr<TEncryptedBodyInput>& input) {
    input.reset();
    if (size < MinEncryptedDocSize) return {TDecryptStatus::TooShort, size};
    const int64_t bodyEnd = size - EncryptedCheckSize;
    uint8_t header[EncryptedHeaderSize];
    if (!ReadChecked(handle, 0, header, sizeof header, fileName))
        return {TDecryptStatus::WrongPassword, 0};
    if (!std::equal(EncryptedDocSignature.begin(), EncryptedDocSignature.end(), header))
        return {TDecryptStatus::NoSignature, 0};
    std::unique_ptr<TBodyDecipher> cipher = GetEncryptionManager().OpenBody(header, password);
    std::unique_ptr<TEncryptedBodyInput> body(
        new TEncryptedBodyInput(handle, bodyEnd - EncryptedHeaderSize, std::move(cipher)));
    std::memcpy(body->header_, header, sizeof header);
    if (!ReadChecked(handle, bodyEnd, body->stored_, sizeof body->stored_, fileName))
        return {TDecryptStatus::WrongPassword, bodyEnd};
    // The first block is deciphered here: it says whether the password is right.
    std::vector<uint8_t>& first = body->ring_[0];
    first.resize(static_cast<size_t>(std::min<int64_t>(BlockSize, body->bodySize_)));
    if (!ReadChecked(handle, EncryptedHeaderSize, first.data(), first.size(), fileName))
        return {TDecryptStatus::WrongPassword, EncryptedHeaderSize};
    body->cipher_->Decipher(first.data(), first.size());
    static constexpr std::string_view start = "{\\rtf";
    if (first.size() < start.size() || std::memcmp(first.data(), start.data(), start.size()) != 0)
        return {TDecryptStatus::WrongPassword, 10}; // the destructor wipes the block
    body->broken_ = FirstNonRtfByte(first.data(), first.size());
    body->ready_ = 1;
    if (body->blocks_ > 1) {
        try {
            body->worker_ = std::thread([raw = body.get()] { raw->ReadAndDecipher(); });
        } catch (const std::system_error&) {
            // no thread to be had: the reader's own thread deciphers each block it reaches
        }
    }
    input = std::move(body);
    return {};
}

TEncryptedBodyInput::~TEncryptedBodyInput() {
    Stop();
    for (std::vector<uint8_t>& block : ring_)
        WipeBytes(block);
    WipeBytes(block_);
}

void TEncryptedBodyInput::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool TEncryptedBodyInput::ProduceBlock(int64_t k) {
    std::vector<uint8_t>& block = ring_[static_cast<size_t>(k % BlockCount)];
    const int64_t from = k * BlockSize;
    block.resize(static_cast<size_t>(std::min<int64_t>(BlockSize, bodySize_ - from)));
    if (!ReadQuietly(handle_, EncryptedHeaderSize + from, block.data(), block.size())) return false;
    cipher_->Decipher(block.data(), block.size());
    if (broken_ < 0) {
        const int64_t at = FirstNonRtfByte(block.data(), block.size());
        if (at >= 0) broken_ = from + at;
    }
    return true;
}

void TEncryptedBodyInput::ReadAndDecipher() {
    for (int64_t k = 1; k < blocks_; ++k) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || k < consumed_ + BlockCount; });
            if (stop_) return;
        }
        // The place of block k is free: the reader does not touch it until ready_ passes k.
        const bool read = ProduceBlock(k);
        {
            std::lock_guard lock(mutex_);
            if (read)
                ready_ = k + 1;
            else
                readFailed_ = true;
        }
        changed_.notify_all();
        if (!read) return;
    }
}

bool TEncryptedBodyInput::AwaitBlock() {
    std::unique_lock lock(mutex_);
    if (!worker_.joinable()) {
        if (consumed_ < ready_) return true;
        if (readFailed_ || ready_ >= blocks_) return false;
        if (!ProduceBlock(ready_)) {
            readFailed_ = true;
            return false;
        }
        ++ready_;
        return true;
    }
    changed_.wait(lock, [&] { return consumed_ < ready_ || readFailed_; });
    return consumed_ < ready_;
}

void TEncryptedBodyInput::ReleaseBlock() {
    // Wiped but kept at its size: the next block read into this place overwrites it whole,
    // and a cleared one would be zero-filled again first.
    std::vector<uint8_t>& block = ring_[static_cast<size_t>(consumed_ % BlockCount)];
    Wipe(block.data(), block.size());
    readInBlock_ = 0;
    {
        std::lock_guard lock(mutex_);
        ++consumed_;
    }
    changed_.notify_all();
}

int32_t TEncryptedBodyInput::ReadBlock(uint8_t* out, int32_t count) {
    int32_t done = 0;
    if (headerRead_ < EncryptedHeaderSize) {
        done = std::min(count, EncryptedHeaderSize - headerRead_);
        std::memcpy(out, header_ + headerRead_, static_cast<size_t>(done));
        headerRead_ += done;
    }
    while (done < count && consumed_ < blocks_) {
        if (!AwaitBlock()) return done > 0 ? done : -1;
        const std::vector<uint8_t>& block = ring_[static_cast<size_t>(consumed_ % BlockCount)];
        const auto n = static_cast<int32_t>(
            std::min<size_t>(static_cast<size_t>(count - done), block.size() - readInBlock_));
        std::memcpy(out + done, block.data() + readInBlock_, static_cast<size_t>(n));
        done += n;
        readInBlock_ += n;
        if (static_cast<size_t>(readInBlock_) == block.size()) ReleaseBlock();
    }
    return done;
}

TDecryptResult TEncryptedBodyInput::Finish() {
    if (finished_) return result_;
    finished_ = true;
    // What the reader left is deciphered all the same: the check value covers the whole body.
    while (consumed_ < blocks_ && AwaitBlock())
        ReleaseBlock();
    Stop();
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        failed = readFailed_;
    }
    if (failed)
        return result_ = {TDecryptStatus::ReadFailed, EncryptedHeaderSize + consumed_ * BlockSize};
    if (cipher_->CheckMatches(stored_)) return result_ = {};
    if (broken_ >= 0) return result_ = {TDecryptStatus::DamagedBody, EncryptedHeaderSize + broken_};
    return result_ = {TDecryptStatus::DamagedCheck, EncryptedHeaderSize + bodySize_};
}

TPasswordOutcome AskPassword(TDoc& doc, int handle, int64_t size, const std::string& fileName,
                             std::unique_ptr<TEncryptedBodyInput>& input) {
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
        const TDecryptResult check =
            TEncryptedBodyInput::Open(handle, size, fileName, plain, input);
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
