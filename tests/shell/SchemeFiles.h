#pragma once
// Builds sound-scheme files for the tests: the container's elements, zlib-packed WAVE images
// and short tones, written into a scratch folder.

#include "platform/sound/Wave.h"
#include "platform/system/Files.h"
#include "shell/SoundScheme.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vel::test {

inline std::string U32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string Element(std::string_view name, std::string_view payload, uint8_t kind = 0) {
    return U32(static_cast<uint32_t>(2 + name.size() + payload.size())) + static_cast<char>(kind) +
           static_cast<char>(name.size()) + std::string(name) + std::string(payload);
}

inline std::string Zlib(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 9);
    packed.resize(size);
    return packed;
}

// A WAVE image of 16-bit mono samples at 8 kHz, each sample the given value: images of
// different values tell the sounds apart.
inline std::string Tone(uint8_t value, size_t frames = 64) {
    const std::vector<uint8_t> samples(frames * 2, value);
    const std::vector<uint8_t> image =
        BuildWaveImage(TWaveFormat{WAVE_FORMAT_PCM, 1, 8000, 2, 16}, samples);
    return std::string(image.begin(), image.end());
}

inline std::string Sound(std::string_view event, std::string_view waveImage) {
    return Element("SOUND", Element("EVENT", event) + Element("WAVE", Zlib(waveImage)), 1);
}

inline std::string Scheme(std::string_view elements, uint32_t magic = SoundSchemeMagic) {
    return U32(magic) + std::string(elements);
}

inline std::string WriteTestFile(const std::string& path, std::string_view bytes) {
    WriteFileAtomic(path, bytes);
    return path;
}

inline std::string Bytes(const TWaveImage& image) {
    return image ? std::string(image->begin(), image->end()) : std::string();
}

} // namespace vel::test
