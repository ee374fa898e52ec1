#pragma once
// A PNG picture made here, byte by byte, for the tests and benchmarks that need one.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace vel::test {

// An RGB picture of width x height pixels (96 dpi: 15 twips a pixel), every pixel grey.
inline std::string SmallPng(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](std::string& out, const std::string& type, const std::string& data) {
        out += be32(static_cast<uint32_t>(data.size())) + type + data;
        const std::string both = type + data;
        out += be32(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(both.data()), static_cast<uInt>(both.size()))));
    };
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (uint32_t y = 0; y < height; ++y)
        raw += '\0' + std::string(width * 3, '\x80');
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5));
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

} // namespace vel::test
