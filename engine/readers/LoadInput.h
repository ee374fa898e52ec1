#pragma once
// The bytes a reader reads. Readers see a window onto the input: a block of bytes with a read
// position. When the window runs dry it is refilled from the source; the unread bytes move to
// its front first, so a reader that asks for a few bytes of look-ahead (at most
// LOAD_LOOKAHEAD) always gets them in one piece while the input has them.
//
// A memory block is one window that never refills. A file is read in blocks of 65,536 bytes
// through one work block; decorated sources (deciphering) override ReadBlock.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace vel {

inline constexpr int32_t LOAD_BLOCK_SIZE = 65536;
inline constexpr int32_t LOAD_LOOKAHEAD = 32;

class TLoadInput {
public:
    virtual ~TLoadInput() = default;
    TLoadInput(const TLoadInput&) = delete;
    TLoadInput& operator=(const TLoadInput&) = delete;

    // The next byte, or -1 at the end of the input (or after a read error).
    int Peek() { return pos_ < len_ || Refill(1) ? data_[pos_] : -1; }
    // The byte `ahead` places after the next one (ahead < LOAD_LOOKAHEAD), or -1.
    int PeekAt(int32_t ahead) {
        return pos_ + ahead < len_ || Refill(ahead + 1) ? data_[pos_ + ahead] : -1;
    }
    // Moves past a byte that Peek returned.
    void Skip() { ++pos_; }
    int Next() {
        const int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // The bytes of the window from the read position (refilled when empty); empty at the end.
    std::span<const uint8_t> Window() {
        if (pos_ >= len_) Refill(1);
        return {data_ + pos_, static_cast<size_t>(len_ - pos_)};
    }
    // Moves past bytes of the window.
    void Advance(int32_t count) { pos_ += count; }
    bool AtEnd() { return Peek() < 0; }

    // Offset of the read position from the start of the input.
    int64_t Offset() const { return windowOffset_ + pos_; }
    // Bytes of the whole input when known, else -1.
    int64_t Size() const { return size_; }
    bool Failed() const { return failed_; }

protected:
    TLoadInput() = default;
    // Makes at least `wanted` unread bytes available when the input still has them.
    bool Refill(int32_t wanted);
    // Reads up to `count` bytes of the source after the previous ones; the count read, 0 at
    // the end of the source, -1 on a read error.
    virtual int32_t ReadBlock(uint8_t* out, int32_t count) {
        (void)out;
        (void)count;
        return 0;
    }

    const uint8_t* data_ = nullptr;
    int32_t pos_ = 0;
    int32_t len_ = 0;
    int64_t windowOffset_ = 0;
    int64_t size_ = -1;
    bool sourceDone_ = true;
    bool failed_ = false;
    std::vector<uint8_t> block_; // the work block of a refilling source
    int32_t blockSize_ = LOAD_BLOCK_SIZE;
};

// A block of memory: the whole input at once; the bytes are the caller's and never changed.
class TMemoryLoadInput : public TLoadInput {
public:
    explicit TMemoryLoadInput(std::span<const uint8_t> bytes);
    explicit TMemoryLoadInput(std::string_view bytes)
        : TMemoryLoadInput(
              std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {}
};

// An open file (or any stdio stream) read from its current position in blocks. blockSize is
// the block read at a time; tests make it small to move block edges through the input.
class TFileLoadInput : public TLoadInput {
public:
    explicit TFileLoadInput(std::FILE* file, int64_t size = -1,
                            int32_t blockSize = LOAD_BLOCK_SIZE);

protected:
    int32_t ReadBlock(uint8_t* out, int32_t count) override;

private:
    std::FILE* file_;
};

} // namespace vel
