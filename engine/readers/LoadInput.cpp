/*
 * Feeds the readers their bytes through a movable window over a memory block or a stdio file. When
 * a reader runs past the window, Refill keeps the unread bytes, moves the window's offset on and
 * asks ReadBlock for more. Memory input is marked as done from the start, so it never reaches that
 * path.
 */
#include "engine/readers/LoadInput.h"

#include <algorithm>
#include <cstring>

namespace vel {

bool TLoadInput::Refill(int32_t wanted) {
    if (sourceDone_) return len_ - pos_ >= wanted;
    if (block_.empty()) block_.resize(static_cast<size_t>(blockSize_) + LOAD_LOOKAHEAD);
    const int32_t rest = len_ - pos_;
    if (rest > 0) std::memmove(block_.data(), data_ + pos_, static_cast<size_t>(rest));
    windowOffset_ += pos_;
    pos_ = 0;
    len_ = rest;
    data_ = block_.data();
    // The block is LOAD_LOOKAHEAD bytes longer than one read, so with 3 bytes left and 8 wanted a
    // full read still fits behind the 3.
    while (len_ < wanted && !sourceDone_) {
        const int32_t room = static_cast<int32_t>(block_.size()) - len_;
        const int32_t n = ReadBlock(block_.data() + len_, std::min(room, blockSize_));
        if (n <= 0) {
            failed_ = n < 0;
            sourceDone_ = true;
            break;
        }
        len_ += std::min(n, room);
    }
    return len_ - pos_ >= wanted;
}

TMemoryLoadInput::TMemoryLoadInput(std::span<const uint8_t> bytes) {
    data_ = bytes.data();
    // Windows are indexed by int32; a larger block is refused as a read failure.
    constexpr size_t limit = INT32_MAX - LOAD_LOOKAHEAD;
    failed_ = bytes.size() > limit;
    len_ = failed_ ? 0 : static_cast<int32_t>(bytes.size());
    size_ = static_cast<int64_t>(bytes.size());
    sourceDone_ = true;
}

TFileLoadInput::TFileLoadInput(std::FILE* file, int64_t size, int32_t blockSize) : file_(file) {
    size_ = size;
    blockSize_ = std::max(1, blockSize);
    sourceDone_ = file == nullptr;
}

int32_t TFileLoadInput::ReadBlock(uint8_t* out, int32_t count) {
    // Bytes read before an error are handed over first; -1 waits for a call that brings none.
    const size_t n = std::fread(out, 1, static_cast<size_t>(count), file_);
    if (n == 0 && std::ferror(file_)) return -1;
    return static_cast<int32_t>(n);
}

} // namespace vel
