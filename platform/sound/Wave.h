#pragma once
// RIFF WAVE images: what the player needs to know of one before it opens the device. The
// image is outside input (a user's WAV file, a sound inside a scheme file): the reader walks
// the chunks inside the bytes it has and trusts no size field.
//   "RIFF" size "WAVE", then chunks: id (4 bytes), size (uint32, little-endian), data padded
//   to an even length. "fmt " gives the sample format, "data" the samples.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {

enum : uint16_t {
    WAVE_FORMAT_PCM = 1,
    WAVE_FORMAT_IEEE_FLOAT = 3,
    WAVE_FORMAT_EXTENSIBLE = 0xFFFE, // the real format sits in the first word of SubFormat
};

struct TWaveFormat {
    uint16_t FormatTag = 0; // PCM or IEEE float, after resolving the extensible form
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint16_t BlockAlign = 0; // bytes of one frame: Channels x BitsPerSample / 8
    uint16_t BitsPerSample = 0;
};

enum class TWaveStatus : uint8_t {
    Ok,
    NotWave,     // no "RIFF" ... "WAVE" header
    NoFormat,    // no complete "fmt " chunk before the data
    Unsupported, // a sample format the player does not take
    NoData,      // no "data" chunk
};

struct TWaveInfo {
    TWaveStatus Status = TWaveStatus::NotWave;
    size_t Offset = 0; // where reading stopped: the faulty chunk, or the image's end
    TWaveFormat Format;
    size_t DataOffset = 0;
    // Whole frames only, and never more than the image holds after DataOffset: a data chunk
    // that claims more (a file cut short) plays what is there.
    size_t DataLength = 0;

    bool Ok() const { return Status == TWaveStatus::Ok; }
};

// Integer PCM of 8, 16, 24 or 32 bits and 32-bit float, 1 to 32 channels, 1 Hz to 768 kHz.
TWaveInfo ParseWave(std::span<const uint8_t> image);

// The bytes of a regular file of at most maxSize bytes; null for anything else (a FIFO or a
// device would block the reader).
std::shared_ptr<const std::vector<uint8_t>> LoadWaveFile(const std::string& fileName,
                                                         uintmax_t maxSize);

// A sound file the user picked to hear: at most this size, integer PCM only.
inline constexpr uintmax_t MaxCustomWaveSize = 10u << 20;

// The file's image when it is a regular file of at most MaxCustomWaveSize bytes holding a
// WAVE of integer PCM whose chunks fit the file; null otherwise. Opening never waits: a FIFO
// or a device is refused without reading from it.
std::shared_ptr<const std::vector<uint8_t>> LoadCustomWave(const std::string& fileName);
// The check LoadCustomWave makes of the bytes.
bool IsPlayablePcmWave(std::span<const uint8_t> image);

// A complete WAVE image: the header, a 16-byte "fmt " chunk and the samples as given.
std::vector<uint8_t> BuildWaveImage(const TWaveFormat& format, std::span<const uint8_t> samples);

} // namespace vel
