/*
 * Unpacks TIFF strips and tiles row by row and packs bytes as LZW. TRowDecoder::Create picks a
 * decoder by compression number; the decoders that read data keep their own position, so a strip
 * needs its own decoder and its rows must be asked for in order. The LZW decoder queues bytes
 * because its strings cross row ends, while the CCITT decoder walks code trees and keeps the
 * colour changes of the row above for two-dimensional coding. TLzwEncoder takes calls to Add and
 * then one Finish, and its code width has to grow in step with the decoder's.
 */
#include "ui/TiffCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel {

namespace {

class TNoneDecoder : public TRowDecoder {
public:
    TNoneDecoder(std::span<const uint8_t> data, int32_t rowBytes)
        : data_(data), rowBytes_(rowBytes) {}
    bool DecodeRow(uint8_t* row) override {
        // pos_ moves on by a full row even past the end, so the inner min keeps the subtraction
        // from wrapping. Ten bytes in rows of 4 give 4, 4, 2 and then 0 bytes.
        size_t n = std::min<size_t>(rowBytes_, data_.size() - std::min(pos_, data_.size()));
        if (n > 0) std::memcpy(row, data_.data() + pos_, n);
        pos_ += static_cast<size_t>(rowBytes_);
        return true;
    }

private:
    std::span<const uint8_t> data_;
    int32_t rowBytes_;
    size_t pos_ = 0;
};

class TUnknownDecoder : public TRowDecoder {
public:
    bool DecodeRow(uint8_t*) override { return true; }
};

// Each row is packed on its own: nothing of a run is carried over, and DecodeRow expects to begin
// at a header byte.
class TPackBitsDecoder : public TRowDecoder {
public:
    TPackBitsDecoder(std::span<const uint8_t> data, int32_t rowBytes)
        : data_(data), rowBytes_(rowBytes) {}
    bool DecodeRow(uint8_t* row) override {
        int32_t produced = 0;
        while (produced < rowBytes_ && pos_ < data_.size()) {
            auto n = static_cast<int8_t>(data_[pos_++]);
            if (n >= 0) {
                // A run that passes the row's end is cut there.
                size_t count = static_cast<size_t>(n) + 1;
                size_t avail = std::min(count, data_.size() - pos_);
                // avail is bounded by the data and take by the row. The position moves on by
                // avail, so literals cut off at the row's end are skipped and not read as headers.
                size_t take = std::min<size_t>(avail, static_cast<size_t>(rowBytes_ - produced));
                std::memcpy(row + produced, data_.data() + pos_, take);
                produced += static_cast<int32_t>(take);
                pos_ += avail;
            } else if (n != -128) {
                if (pos_ >= data_.size()) break;
                uint8_t value = data_[pos_++];
                // A header of -2 (byte 0xFE) repeats the next byte 1 - (-2) = 3 times; -128 is
                // passed over without using a further byte.
                int32_t take = std::min(1 - n, rowBytes_ - produced);
                std::memset(row + produced, value, static_cast<size_t>(take));
                produced += take;
            }
        }
        return true;
    }

private:
    std::span<const uint8_t> data_;
    int32_t rowBytes_;
    size_t pos_ = 0;
};

// A string is stored as the code of its prefix plus its last byte. first_ and length_ hold its
// first byte and size, so that neither needs a walk along the chain.
class TLzwDecoder : public TRowDecoder {
public:
    TLzwDecoder(std::span<const uint8_t> data, int32_t rowBytes)
        : data_(data), rowBytes_(rowBytes) {
        for (int i = 0; i < 256; ++i) {
            // The prefix -1 ends the walk in Output; single bytes have nothing before them.
            prefix_[i] = -1;
            suffix_[i] = static_cast<uint8_t>(i);
            first_[i] = static_cast<uint8_t>(i);
            length_[i] = 1;
        }
    }

    bool DecodeRow(uint8_t* row) override {
        // Whole codes are decoded until a row is queued. A failure returns before the copy and
        // leaves the row untouched; at the end of the strip a short row gets just the bytes that
        // are left.
        while (!ended_ && !failed_ && pending_.size() - taken_ < static_cast<size_t>(rowBytes_))
            Step();
        if (failed_) return false;
        size_t n = std::min(pending_.size() - taken_, static_cast<size_t>(rowBytes_));
        if (n > 0) std::memcpy(row, pending_.data() + taken_, n);
        taken_ += n;
        // Bytes beyond the row wait for the next row; the handed-out ones are dropped.
        if (taken_ == pending_.size()) {
            pending_.clear();
            taken_ = 0;
        } else if (taken_ > 4096) {
            // Moving the rest to the front only after more than 4096 used bytes saves shifting the
            // queue for each row.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(taken_));
            taken_ = 0;
        }
        return true;
    }

private:
    // -1 when the data has no further code: the strip ends as if by end of information.
    int32_t ReadCode() {
        // Tested before any bit is taken, so a partial code at the end counts as no code.
        if (bitPos_ + width_ > data_.size() * 8) return -1;
        uint32_t code = 0;
        for (int i = 0; i < width_; ++i, ++bitPos_)
            code = (code << 1) | ((data_[bitPos_ >> 3] >> (7 - (bitPos_ & 7))) & 1);
        return static_cast<int32_t>(code);
    }

    // Writes the string back to front, since the chain runs from the last byte to the first. For a
    // string of 3 bytes the lengths met are 3, 2, 1, which fill at + 2, at + 1 and at.
    void Output(int32_t code) {
        size_t at = pending_.size();
        pending_.resize(at + length_[code]);
        for (int32_t c = code; c >= 0; c = prefix_[c])
            pending_[at + length_[c] - 1] = suffix_[c];
    }

    bool AddEntry(int32_t prefix, uint8_t byte) {
        // The last entry is 4094. Data that goes on adding entries without a clear code fails
        // here, before the tables overflow.
        if (next_ >= 4095) return false;
        prefix_[next_] = prefix;
        suffix_[next_] = byte;
        first_[next_] = first_[prefix];
        length_[next_] = static_cast<uint16_t>(length_[prefix] + 1);
        // Once entry 510 is in, next_ is 511 and 511 + 1 = 512, so the following code is read with
        // 10 bits.
        ++next_;
        // TIFF's early change: the width grows one code before the table needs it.
        if (next_ + 1 == (1 << width_) && width_ < 12) ++width_;
        return true;
    }

    // Handles one code, plus the literal that follows a clear code. An ordinary code also adds an
    // entry made from the previous string and one more byte.
    void Step() {
        int32_t code = ReadCode();
        if (code < 0 || code == 257) {
            ended_ = true;
            return;
        }
        if (code == 256) {
            // Old entries stay in the arrays but are out of reach once next_ is back at 258. No
            // earlier string exists to extend, so a literal or the end code must follow.
            next_ = 258;
            width_ = 9;
            code = ReadCode();
            if (code < 0 || code == 257) {
                ended_ = true;
                return;
            }
            if (code > 255) {
                failed_ = true;
                return;
            }
            Output(code);
            previous_ = code;
            return;
        }
        if (previous_ < 0) {
            // Data that does not start with a clear code: a literal still makes sense.
            if (code > 255) {
                failed_ = true;
                return;
            }
            Output(code);
            previous_ = code;
            return;
        }
        if (code < next_) {
            Output(code);
            // The new entry is the previous string plus the first byte of the one just written.
            if (!AddEntry(previous_, first_[code])) failed_ = true;
        } else if (code == next_) {
            // The code names the entry about to be made, so its last byte must equal the previous
            // string's first, and the entry must exist before Output. Codes 65, 258 after a clear
            // give "A" and then "AA".
            if (!AddEntry(previous_, first_[previous_])) {
                failed_ = true;
                return;
            }
            Output(code);
        } else {
            failed_ = true;
            return;
        }
        previous_ = code;
    }

    std::span<const uint8_t> data_;
    int32_t rowBytes_;
    size_t bitPos_ = 0;
    int width_ = 9;
    int32_t next_ = 258;
    int32_t previous_ = -1;
    std::array<int16_t, 4096> prefix_{};
    std::array<uint8_t, 4096> suffix_{};
    std::array<uint8_t, 4096> first_{};
    std::array<uint16_t, 4096> length_{};
    std::vector<uint8_t> pending_; // decoded, not yet handed out from taken_ on
    size_t taken_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// ITU-T T.4 code tables: (code bits, run length).
struct TCode {
    // The digits '0' and '1' in reading order; TCodeTree turns each into a child index.
    const char* Bits;
    // A run length, a mode number or kNoPixels, depending on the table.
    int16_t Run;
};

constexpr TCode kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

constexpr TCode kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes of both colours.
constexpr TCode kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Codes that paint nothing.
constexpr int16_t kNoPixels = -3;
// Eight to ten zeros and a 1: too few zeros for an EOL, which has at least 11. The run readers
// ignore these codes.
constexpr TCode kNoPixelCodes[] = {
    {"000000001", kNoPixels}, {"0000000001", kNoPixels}, {"00000000001", kNoPixels}};

// The values index delta in DecodeTwoDimensional, so the order of the two must match. They must
// also not be negative, or ReadCode would not see them as codes.
enum : int16_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kExtension };
constexpr TCode kModeCodes[] = {
    {"0001", kPass},
    {"001", kHorizontal},
    {"1", kV0},
    {"011", kVR1},
    {"000011", kVR2},
    {"0000011", kVR3},
    {"010", kVL1},
    {"000010", kVL2},
    {"0000010", kVL3},
    {"0000001111", kExtension},
    {"000000001111", kExtension},
};

// A binary tree of codes: walked one bit at a time.
class TCodeTree {
public:
    // The tables put into one tree must be free of prefixes among themselves: reading stops at the
    // first node with a value, so a longer code below it would never be reached.
    template <typename... Tables> explicit TCodeTree(const Tables&... tables) {
        nodes_.push_back({{-1, -1}, -1});
        (Add(tables), ...);
    }
    struct TNode {
        std::array<int32_t, 2> Child;
        // -1 marks a node where no code ends.
        int16_t Value;
    };
    const TNode& Node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }

private:
    template <size_t N> void Add(const TCode (&table)[N]) {
        for (const TCode& code : table) {
            int32_t node = 0;
            for (const char* b = code.Bits; *b; ++b) {
                int bit = *b - '0';
                if (nodes_[node].Child[bit] < 0) {
                    // The size before push_back is the new node's index. Indices are used because
                    // references would not survive the vector's growth.
                    nodes_[node].Child[bit] = static_cast<int32_t>(nodes_.size());
                    nodes_.push_back({{-1, -1}, -1});
                }
                node = nodes_[node].Child[bit];
            }
            nodes_[node].Value = code.Run;
        }
    }
    std::vector<TNode> nodes_;
};

// Built on the first call and then shared by the decoders, which only read it.
const TCodeTree& WhiteTree() {
    static const TCodeTree tree(kWhiteCodes, kExtendedCodes, kNoPixelCodes);
    return tree;
}
const TCodeTree& BlackTree() {
    static const TCodeTree tree(kBlackCodes, kExtendedCodes, kNoPixelCodes);
    return tree;
}
const TCodeTree& ModeTree() {
    static const TCodeTree tree(kModeCodes);
    return tree;
}

constexpr int32_t kEnd = -1;     // the data ran out
constexpr int32_t kInvalid = -2; // no code of the table

// Paints black runs onto a white row and records the columns where the colour changes. That list
// becomes the reference for the next row, even after a one-dimensional row.
class TCcittDecoder : public TRowDecoder {
public:
    TCcittDecoder(std::span<const uint8_t> data, const TRowDecoderOptions& options)
        : data_(data), options_(options), width_(options.Width) {
        // The first row is coded against an imaginary white row, which has no changes, only the
        // two closing widths.
        reference_ = {width_, width_};
    }

    bool DecodeRow(uint8_t* row) override {
        // White is 1 bits. Filling first means that rows after a stop come out white as well.
        std::memset(row, 0xFF, static_cast<size_t>(options_.RowBytes));
        row_ = row;
        if (stopped_) return true;
        int32_t compression = options_.Compression;
        // In this coding a row starts on a byte boundary: bit position 13 moves up to 16, while 16
        // stays.
        if (compression == kCompressionCcittRle && !firstRow_) bitPos_ = (bitPos_ + 7) & ~size_t(7);
        firstRow_ = false;
        bool twoDimensional = compression == kCompressionCcittT6 ||
                              (compression == kCompressionCcittT4 && (options_.T4Options & 1));
        // Any EOL before the row is skipped; in two-dimensional T.4 the bit after the last
        // one tells the row's coding (1 = one-dimensional).
        bool sawEol = false;
        // No code in the tables starts with 11 zeros, so this cannot mistake pixels for an EOL.
        // Zeros that run to the end of the data stop the strip.
        while (ZerosAhead() >= 11) {
            if (!SkipEol()) return Stop();
            sawEol = true;
        }
        if (compression == kCompressionCcittT4 && (options_.T4Options & 1) && sawEol) {
            int tag = Bit();
            if (tag < 0) return Stop();
            twoDimensional = tag == 0;
        }
        changes_.clear();
        bool ok = twoDimensional ? DecodeTwoDimensional() : DecodeOneDimensional();
        if (!ok) return Stop();
        // Two closing widths let b1 and b2 be read past the last change. The swap then hands this
        // row over as reference and keeps the old buffer for reuse.
        changes_.push_back(width_);
        changes_.push_back(width_);
        std::swap(reference_, changes_);
        return true;
    }

private:
    bool Stop() {
        // Invalid or missing codes end the strip: the rest stays white.
        stopped_ = true;
        return true;
    }

    int Bit() {
        if (bitPos_ >= data_.size() * 8) return -1;
        uint8_t byte = data_[bitPos_ >> 3];
        int shift = options_.ReverseBits ? int(bitPos_ & 7) : 7 - int(bitPos_ & 7);
        ++bitPos_;
        return (byte >> shift) & 1;
    }

    // Looks ahead without moving bitPos_. Counting stops at 12, as callers only ask whether there
    // are at least 11.
    int ZerosAhead() {
        size_t p = bitPos_;
        int n = 0;
        while (n < 12 && p < data_.size() * 8) {
            uint8_t byte = data_[p >> 3];
            int shift = options_.ReverseBits ? int(p & 7) : 7 - int(p & 7);
            if ((byte >> shift) & 1) break;
            ++n;
            ++p;
        }
        return n;
    }

    // Reads fill zeros and the 1 that ends an EOL.
    bool SkipEol() {
        for (;;) {
            int b = Bit();
            if (b < 0) return false;
            if (b == 1) return true;
        }
    }

    // Returns the value of the first code met. kNoPixels is negative too, so a caller that wants
    // to skip such codes must test for it before testing for errors.
    int32_t ReadCode(const TCodeTree& tree) {
        int32_t node = 0;
        for (;;) {
            int b = Bit();
            if (b < 0) return kEnd;
            node = tree.Node(node).Child[b];
            if (node < 0) return kInvalid;
            if (tree.Node(node).Value >= 0 || tree.Node(node).Value == kNoPixels)
                return tree.Node(node).Value;
        }
    }

    // One run of make-up codes and its terminating code.
    int32_t ReadRun(bool white) {
        int32_t total = 0;
        for (;;) {
            int32_t code = ReadCode(white ? WhiteTree() : BlackTree());
            if (code == kNoPixels) continue;
            if (code < 0) return code;
            // Make-up codes can repeat without limit, so the sum is capped to keep it from
            // overflowing; the cap is still beyond the row's end. White 11011 and 00010101 give 64
            // + 36 = 100.
            total = std::min(total + code, width_ + 2560);
            if (code < 64) return total;
        }
    }

    // Clears bits from the high end of a byte: black from 3 to 5 turns 0xFF into 0xE7. Ends
    // outside the row are cut.
    void Paint(int32_t from, int32_t to, bool white) {
        from = std::max(from, 0);
        to = std::min(to, width_);
        if (white) return; // the row starts white
        for (int32_t x = from; x < to; ++x)
            row_[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }

    bool DecodeOneDimensional() {
        int32_t a0 = 0;
        bool white = true, pendingMakeUp = false;
        // A make-up code can fill the row, but its terminating code must still be read, or the
        // next row would start with it. A white row of 1728 pixels is the code for 1728 followed
        // by the one for 0.
        while (a0 < width_ || pendingMakeUp) {
            if (ZerosAhead() >= 11) {
                // An EOL inside the row ends it in the current colour; the next row skips it.
                Paint(a0, width_, white);
                return true;
            }
            int32_t run = ReadCode(white ? WhiteTree() : BlackTree());
            if (run == kNoPixels) continue;
            if (run < 0) return false;
            Paint(a0, a0 + run, white);
            a0 = std::min(a0 + run, width_);
            pendingMakeUp = run >= 64;
            if (!pendingMakeUp) {
                white = !white;
                // Recorded only when the colour turns, so even indices are changes to black. A row
                // that starts black has a white run of 0 first and thus records column 0.
                if (a0 < width_) changes_.push_back(a0);
            }
        }
        return true;
    }

    bool DecodeTwoDimensional() {
        // Before the first pixel, so that a change at column 0 of the row above still counts as
        // lying to the right of a0.
        int32_t a0 = -1;
        bool white = true;
        size_t b = 0; // index into reference_, which ends with width, width
        auto findB1 = [&]() {
            // A left shift can make an index that was passed over valid again. With changes 1, 6,
            // 7 and white at a0 = 2, b1 is 7; a shift of -3 gives a0 = 4 in black, and b1 is then
            // 6, one index back.
            while (b > 0 && reference_[b - 1] > a0)
                --b;
            // Changes at even indices turn white to black: b1 must turn the current colour.
            while (b + 2 < reference_.size() && (reference_[b] <= a0 || ((b & 1) == 0) != white))
                ++b;
        };
        while (a0 < width_) {
            if (ZerosAhead() >= 11) {
                Paint(a0, width_, white);
                return true;
            }
            int32_t mode = ReadCode(ModeTree());
            if (mode < 0 || mode == kExtension) return false;
            findB1();
            int32_t b1 = reference_[b];
            int32_t b2 = b + 1 < reference_.size() ? reference_[b + 1] : width_;
            int32_t start = std::max(a0, 0);
            if (mode == kPass) {
                Paint(start, b2, white);
                // The colour goes on, so no change is recorded and white stays as it is.
                a0 = b2;
            } else if (mode == kHorizontal) {
                // Two runs, one in each colour, leave the current colour as it was.
                int32_t r1 = ReadRun(white);
                if (r1 < 0) return false;
                int32_t r2 = ReadRun(!white);
                if (r2 < 0) return false;
                int32_t a1 = std::min(start + r1, width_), a2 = std::min(a1 + r2, width_);
                Paint(start, a1, white);
                Paint(a1, a2, !white);
                if (a1 < width_) changes_.push_back(a1);
                if (a2 < width_) changes_.push_back(a2);
                a0 = a2;
            } else {
                static const int delta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
                // With b1 = 10, kVL2 gives 8. The lower bound keeps a0 from moving back and the
                // recorded changes in ascending order.
                int32_t a1 = std::clamp(b1 + delta[mode], start, width_);
                Paint(start, a1, white);
                if (a1 < width_) changes_.push_back(a1);
                white = !white;
                a0 = a1;
            }
        }
        return true;
    }

    std::span<const uint8_t> data_;
    TRowDecoderOptions options_;
    int32_t width_;
    size_t bitPos_ = 0;
    bool firstRow_ = true;
    bool stopped_ = false;
    uint8_t* row_ = nullptr;
    std::vector<int32_t> reference_; // changing elements of the row above, then width twice
    std::vector<int32_t> changes_;
};

} // namespace

// The decoders keep a view of the strip, not a copy, so its bytes must outlive them.
std::unique_ptr<TRowDecoder> TRowDecoder::Create(std::span<const uint8_t> strip,
                                                 const TRowDecoderOptions& options) {
    switch (options.Compression) {
    case kCompressionNone:
        return std::make_unique<TNoneDecoder>(strip, options.RowBytes);
    case kCompressionCcittRle:
    case kCompressionCcittT4:
    case kCompressionCcittT6:
        return std::make_unique<TCcittDecoder>(strip, options);
    case kCompressionLzw:
        return std::make_unique<TLzwDecoder>(strip, options.RowBytes);
    case kCompressionPackBits:
        return std::make_unique<TPackBitsDecoder>(strip, options.RowBytes);
    default:
        return std::make_unique<TUnknownDecoder>();
    }
}

namespace {
// A prime, so any probe step reaches every slot. Codes 258 to 4093 fill at most 3836 slots, so a
// search always meets a free one.
constexpr int32_t kHashSize = 5003;
}

TLzwEncoder::TLzwEncoder(std::string& out) : out_(out), keys_(kHashSize, -1), codes_(kHashSize, 0) {
    // The stream opens with a clear code. out is held by reference and must outlive the encoder.
    Put(256);
}

void TLzwEncoder::Put(uint32_t code) {
    // Fewer than 8 bits are left from the last call, so at most 19 are held here. The opening code
    // 256 in 9 bits writes 0x80 and leaves one 0 bit.
    accumulator_ = (accumulator_ << width_) | code;
    bits_ += width_;
    while (bits_ >= 8) {
        out_.push_back(static_cast<char>(accumulator_ >> (bits_ - 8)));
        bits_ -= 8;
    }
    accumulator_ &= (1u << bits_) - 1;
}

void TLzwEncoder::Add(std::span<const uint8_t> bytes) {
    for (uint8_t c : bytes) {
        if (prefix_ < 0) {
            prefix_ = c;
            continue;
        }
        int32_t key = (int32_t(c) << 12) + prefix_;
        // Both parts are below 4096, so the first slot lies within the table. The key is never
        // negative and cannot be taken for an empty slot.
        int32_t i = (int32_t(c) << 4) ^ prefix_;
        int32_t step = i == 0 ? 1 : kHashSize - i;
        while (keys_[i] >= 0 && keys_[i] != key) {
            i -= step;
            if (i < 0) i += kHashSize;
        }
        if (keys_[i] == key) {
            prefix_ = codes_[i];
            continue;
        }
        // The string with c added is unknown: the known part goes out and c starts the next
        // string. i still points at the free slot the search ended on.
        Put(static_cast<uint32_t>(prefix_));
        prefix_ = c;
        if (nextCode_ <= 4093) {
            keys_[i] = key;
            codes_[i] = static_cast<uint16_t>(nextCode_++);
            // The encoder is one entry ahead of the decoder: it widens to 10 bits when nextCode_
            // reaches 512, where the decoder's next_ is 511.
            if (nextCode_ > (1u << width_) - 1 && width_ < 12) ++width_;
        } else {
            // The clear code must go out at the old width, before the reset, because the decoder
            // still reads at that width.
            Put(256);
            std::fill(keys_.begin(), keys_.end(), -1);
            nextCode_ = 258;
            width_ = 9;
        }
    }
}

// Writes the string still held back and the end code. With no bytes added, the stream is just the
// clear and end codes.
void TLzwEncoder::Finish() {
    if (prefix_ >= 0) {
        Put(static_cast<uint32_t>(prefix_));
        // The decoder adds an entry for this code before it reads the next one, so the
        // end code must come at the width that entry gives.
        if (nextCode_ <= 4093 && ++nextCode_ > (1u << width_) - 1 && width_ < 12) ++width_;
    }
    Put(257);
    // The last bits move to the top of the byte, with zeros below them.
    if (bits_ > 0) out_.push_back(static_cast<char>(accumulator_ << (8 - bits_)));
    bits_ = 0;
    accumulator_ = 0;
}

} // namespace vel
