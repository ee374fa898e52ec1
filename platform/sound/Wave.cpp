/*
 * Checks, loads and builds RIFF WAVE images held in memory. ParseWave walks the chunks of an image
 * and reports the sample format and the range of whole frames; it copies no samples, so its
 * offsets hold for that image alone. LoadCustomWave reads a file and hands it out once
 * IsPlayablePcmWave, which builds on ParseWave, accepts the bytes. LoadWaveFile does not parse, so
 * a caller learns from ParseWave whether the bytes are a WAVE. BuildWaveImage goes the other way,
 * from format and samples to an image.
 */
#include "platform/sound/Wave.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace vel {

namespace {

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t DWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool Supported(const TWaveFormat& f) {
    if (f.Channels < 1 || f.Channels > 32) return false;
    if (f.SamplesPerSec < 1 || f.SamplesPerSec > 768000) return false;
    const bool bitsOk = f.FormatTag == WAVE_FORMAT_PCM
                            ? (f.BitsPerSample == 8 || f.BitsPerSample == 16 ||
                               f.BitsPerSample == 24 || f.BitsPerSample == 32)
                            : f.FormatTag == WAVE_FORMAT_IEEE_FLOAT && f.BitsPerSample == 32;
    // Stereo 16-bit needs a BlockAlign of 2 * (16 / 8) = 4. With at least one channel and one byte
    // per sample an accepted BlockAlign is never zero, which the modulo in ParseWave relies on.
    return bitsOk && f.BlockAlign == f.Channels * (f.BitsPerSample / 8);
}

} // namespace

TWaveInfo ParseWave(std::span<const uint8_t> image) {
    TWaveInfo info;
    const uint8_t* bytes = image.data();
    const size_t size = image.size();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return info;
    bool haveFormat = false;
    size_t position = 12;
    while (position + 8 <= size) {
        const uint8_t* chunk = bytes + position;
        const size_t body = position + 8;
        // The loop condition keeps body at or below size, so this subtraction cannot wrap.
        const size_t available = size - body;
        const size_t length = DWord(chunk + 4);
        info.Offset = position;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available) {
                info.Status = TWaveStatus::NoFormat;
                return info;
            }
            const uint8_t* f = bytes + body;
            TWaveFormat& format = info.Format;
            format.FormatTag = Word(f);
            format.Channels = Word(f + 2);
            format.SamplesPerSec = DWord(f + 4);
            format.BlockAlign = Word(f + 12);
            format.BitsPerSample = Word(f + 14);
            if (format.FormatTag == WAVE_FORMAT_EXTENSIBLE) {
                // cbSize (2), valid bits (2), channel mask (4), then the SubFormat GUID.
                format.FormatTag = length >= 40 ? Word(f + 24) : 0;
            }
            if (!Supported(format)) {
                info.Status = TWaveStatus::Unsupported;
                return info;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without a format the frame size is unknown, so the samples could not be cut to whole
            // frames.
            if (!haveFormat) {
                info.Status = TWaveStatus::NoFormat;
                return info;
            }
            const size_t present = length < available ? length : available;
            info.DataOffset = body;
            // With a BlockAlign of 4, 10 bytes present give a DataLength of 8; the half frame at
            // the end is dropped.
            info.DataLength = present - present % info.Format.BlockAlign;
            info.Status = TWaveStatus::Ok;
            return info;
        }
        if (length > available) break;
        // A chunk with 5 bytes of data at 20 puts the next header at 26. The break above keeps
        // length within the image, so position passes the end by the pad byte at most.
        position = body + length + (length & 1);
    }
    info.Offset = position < size ? position : size;
    info.Status = haveFormat ? TWaveStatus::NoData : TWaveStatus::NoFormat;
    return info;
}

std::shared_ptr<const std::vector<uint8_t>> LoadWaveFile(const std::string& fileName,
                                                         uintmax_t maxSize) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(fileName, error)) return nullptr;
    const uintmax_t size = fs::file_size(fileName, error);
    if (error || size > maxSize) return nullptr;
    std::ifstream in(fileName, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    // A read that delivers fewer bytes than measured fails the stream, so a file that shrank gives
    // null, not a zero-filled tail.
    if (!in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size)))
        return nullptr;
    return bytes;
}

bool IsPlayablePcmWave(std::span<const uint8_t> image) {
    if (image.size() > MaxCustomWaveSize) return false;
    const TWaveInfo info = ParseWave(image);
    if (!info.Ok() || info.Format.FormatTag != WAVE_FORMAT_PCM || info.DataLength == 0)
        return false;
    // The data chunk's own size must fit the file: a file cut short is refused here.
    if (info.DataOffset < 8 || info.DataOffset > image.size()) return false;
    // The size field is the four bytes just before the data. It is read again because ParseWave
    // has already cut DataLength to what is present, which hides a claim that is too large.
    const uint32_t claimed = DWord(image.data() + info.DataOffset - 4);
    return claimed <= image.size() - info.DataOffset;
}

std::shared_ptr<const std::vector<uint8_t>> LoadCustomWave(const std::string& fileName) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    struct stat info {};
    // Type and size come from the open descriptor, not the name, so the file that is checked is
    // the one that is read even if the name is replaced in between.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<uintmax_t>(info.st_size) <= MaxCustomWaveSize) {
        bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file that shrank while it was read is not the file that was measured.
        if (done != bytes->size()) bytes.reset();
    }
    close(fd);
    if (!bytes || !IsPlayablePcmWave(*bytes)) return nullptr;
    return bytes;
}

std::vector<uint8_t> BuildWaveImage(const TWaveFormat& format, std::span<const uint8_t> samples) {
    std::vector<uint8_t> image;
    image.reserve(44 + samples.size() + 1);
    auto text = [&](const char* id) {
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<uint8_t>(id[i]));
    };
    auto word = [&](uint16_t v) {
        image.push_back(static_cast<uint8_t>(v));
        image.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto dword = [&](uint32_t v) {
        word(static_cast<uint16_t>(v));
        word(static_cast<uint16_t>(v >> 16));
    };
    const auto dataSize = static_cast<uint32_t>(samples.size());
    text("RIFF");
    // The RIFF size leaves out its own 8-byte header but counts the pad byte. For 3 sample bytes
    // it is 36 + 3 + 1 = 40, in an image of 48 bytes; the data chunk still says 3.
    dword(36 + dataSize + (dataSize & 1));
    text("WAVE");
    text("fmt ");
    dword(16);
    word(format.FormatTag);
    word(format.Channels);
    dword(format.SamplesPerSec);
    dword(format.SamplesPerSec * format.BlockAlign);
    word(format.BlockAlign);
    word(format.BitsPerSample);
    text("data");
    dword(dataSize);
    image.insert(image.end(), samples.begin(), samples.end());
    if (dataSize & 1) image.push_back(0);
    return image;
}

} // namespace vel
