#pragma once
// The compressions of TIFF strips and tiles: LZW both ways, the CCITT bilevel codings
// (modified Huffman, T.4 one- and two-dimensional, T.6) and PackBits. Decoders work row by
// row and keep their place in the strip between rows; none reads outside the strip.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {

enum : int32_t {
    kCompressionNone = 1,
    kCompressionCcittRle = 2,
    kCompressionCcittT4 = 3,
    kCompressionCcittT6 = 4,
    kCompressionLzw = 5,
    kCompressionPackBits = 32773,
};

struct TRowDecoderOptions {
    int32_t Compression = kCompressionNone;
    int32_t RowBytes = 0;     // bytes a decoded row
    int32_t Width = 0;        // pixels a row (for CCITT)
    bool ReverseBits = false; // FillOrder 2: CCITT bits taken from the low end of a byte
    uint32_t T4Options = 0;   // bit 0: two-dimensional T.4 coding
};

class TRowDecoder {
public:
    virtual ~TRowDecoder() = default;
    // Fills row (RowBytes bytes). Only LZW reports failure; data that runs out leaves the
    // rest as it is (CCITT: white).
    virtual bool DecodeRow(uint8_t* row) = 0;

    // A decoder for one strip or tile. A compression this program does not know gives a
    // decoder that leaves every row untouched.
    static std::unique_ptr<TRowDecoder> Create(std::span<const uint8_t> strip,
                                               const TRowDecoderOptions& options);
};

// LZW in TIFF's flavour (codes most significant bit first, early change of width).
class TLzwEncoder {
public:
    explicit TLzwEncoder(std::string& out);
    void Add(std::span<const uint8_t> bytes);
    void Finish();

private:
    void Put(uint32_t code);
    std::string& out_;
    std::vector<int32_t> keys_;   // 5003 slots: next byte x 4096 + prefix; -1 empty
    std::vector<uint16_t> codes_; // the code of each slot's string
    uint32_t accumulator_ = 0;
    int bits_ = 0;
    int width_ = 9;
    uint32_t nextCode_ = 258;
    int32_t prefix_ = -1;
};

} // namespace vel
