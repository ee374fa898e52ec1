/*
 * Builds wave images byte by byte to test the parser, the image builder and the check for playable
 * files, then plays a short silent image on ALSA devices. U16 and U32 feed Chunk, Fmt makes a
 * format chunk with them, Riff wraps the chunks, and Parse hands the bytes to ParseWave. The
 * device tests share ShortTone and need no sound hardware: one names a card expected not to exist,
 * the other uses ALSA's null device and is skipped where that cannot be opened.
 */
#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>

namespace vel {
namespace {

// Low byte first, as RIFF stores numbers, whatever the host's byte order: 0xFFFE becomes FE FF.
std::string U16(uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// Low half first: 44100 is 0xAC44 and becomes 44 AC 00 00.
std::string U32(uint32_t v) {
    return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16));
}

// A claimed size other than UINT32_MAX is written in place of the real one, to make a chunk that
// lies about its length. UINT32_MAX itself stands for the body's own size.
std::string Chunk(const char* id, const std::string& body, uint32_t claimed = UINT32_MAX) {
    std::string chunk = std::string(id, 4) +
                        U32(claimed == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimed) +
                        body;
    // RIFF chunks start at even offsets, so an odd body gets a zero byte that the size does not
    // count: a body of 3 gives size 3 and 12 bytes in all. A chunk with a claimed size gets no
    // padding, so its body stays exactly as given.
    if (body.size() % 2 != 0 && claimed == UINT32_MAX) chunk += '\0';
    return chunk;
}

// Block align is the bytes of one frame: 2 channels of 16 bits give 4, and at 44100 frames a
// second a byte rate of 176400. The fields make 16 bytes; extra follows them and counts in the
// chunk's size.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                const std::string& extra = {}) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) +
                             U16(bits) + extra);
}

// The RIFF size leaves out its own 8 bytes of id and size but counts the 4 of WAVE.
std::string Riff(const std::string& chunks) {
    return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

TWaveInfo Parse(const std::string& bytes) {
    return ParseWave({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(WaveTest, ChunksAreReadWithinTheImage) {
    const std::string pcm16 = Fmt(1, 2, 44100, 16);
    // WAVE_FORMAT_EXTENSIBLE: cbSize, valid bits, channel mask, then SubFormat (float).
    const std::string extensibleFloat =
        Fmt(0xFFFE, 1, 48000, 32, U16(22) + U16(32) + U32(4) + U16(3) + std::string(14, 'x'));
    // In the case cut short, 10 bytes are there and a frame is 4, so 8 count. The format chunk
    // past the end claims 0xFFFFFFF0 bytes from offset 20: added in 32 bits that wraps to 4 and
    // would seem to fit. The extensible format's 22 extra bytes are 2 + 4 + 2 and 14 of filler,
    // which the parser must not reject.
    const struct {
        const char* Name;
        std::string Bytes;
        TWaveStatus Status;
        size_t DataLength;
    } cases[] = {
        {"16-bit stereo", Riff(pcm16 + Chunk("data", std::string(400, 'a'))), TWaveStatus::Ok, 400},
        {"8-bit mono", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "abc")), TWaveStatus::Ok, 3},
        {"24-bit", Riff(Fmt(1, 1, 8000, 24) + Chunk("data", std::string(9, 'a'))), TWaveStatus::Ok,
         9},
        {"extensible float", Riff(extensibleFloat + Chunk("data", std::string(8, 'a'))),
         TWaveStatus::Ok, 8},
        {"odd chunk padded before the data",
         Riff(Chunk("LIST", "odd") + pcm16 + Chunk("data", std::string(8, 'a'))), TWaveStatus::Ok,
         8},
        {"data cut short: whole frames of what is there",
         Riff(pcm16 + Chunk("data", std::string(10, 'a'), 1000)), TWaveStatus::Ok, 8},
        {"no RIFF", "RIFX" + U32(4) + "WAVE", TWaveStatus::NotWave, 0},
        {"too short", "RIFF", TWaveStatus::NotWave, 0},
        {"data before fmt", Riff(Chunk("data", "ab") + pcm16), TWaveStatus::NoFormat, 0},
        {"fmt too short", Riff(Chunk("fmt ", "abcd") + Chunk("data", "ab")), TWaveStatus::NoFormat,
         0},
        {"fmt past the end", Riff(Chunk("fmt ", std::string(16, '\0'), 0xFFFFFFF0)),
         TWaveStatus::NoFormat, 0},
        {"ADPCM", Riff(Fmt(2, 1, 8000, 4) + Chunk("data", "ab")), TWaveStatus::Unsupported, 0},
        {"no channels", Riff(Fmt(1, 0, 8000, 16) + Chunk("data", "ab")), TWaveStatus::Unsupported,
         0},
        {"12-bit", Riff(Fmt(1, 1, 8000, 12) + Chunk("data", "ab")), TWaveStatus::Unsupported, 0},
        {"no data", Riff(pcm16), TWaveStatus::NoData, 0},
        {"huge chunk before the data", Riff(pcm16 + Chunk("junk", "ab", 0xFFFFFFFF)),
         TWaveStatus::NoData, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TWaveInfo info = Parse(c.Bytes);
        EXPECT_EQ(info.Status, c.Status);
        EXPECT_EQ(info.DataLength, c.DataLength);
        // Checked for refused images too: whatever the status, offset and length must stay inside
        // the bytes given.
        EXPECT_LE(info.DataOffset + info.DataLength, c.Bytes.size());
    }
}

TEST(WaveTest, BuiltImageParsesBack) {
    const std::vector<uint8_t> samples(101, 7); // odd: the chunk is padded
    // The fourth number is the bytes per frame and comes before the bits per sample: 1 for 8-bit
    // mono here, 2 for 16-bit mono in ShortTone.
    const TWaveFormat format{WAVE_FORMAT_PCM, 1, 11025, 1, 8};
    const std::vector<uint8_t> image = BuildWaveImage(format, samples);
    const TWaveInfo info = ParseWave(image);
    ASSERT_TRUE(info.Ok());
    EXPECT_EQ(info.Format.SamplesPerSec, 11025u);
    EXPECT_EQ(info.DataLength, 101u);
    // The length above stays 101 while the image is even, so the padding byte is in the image but
    // not counted as a sample.
    EXPECT_EQ(image.size() % 2, 0u);
}

TWaveImage ShortTone() {
    // 441 frames are a hundredth of 44100, at 2 bytes each: the 882 bytes that the null device
    // test expects as DataLength.
    const std::vector<uint8_t> samples(2 * 441, 0); // 10 ms of 16-bit mono silence
    return std::make_shared<const std::vector<uint8_t>>(
        BuildWaveImage(TWaveFormat{WAVE_FORMAT_PCM, 1, 44100, 2, 16}, samples));
}

// A device that does not exist answers at once and plays nothing.
TEST(AlsaSoundTest, MissingDeviceIsSilent) {
    // Taken before the device is made, so the limit at the end covers creation as well as every
    // call.
    const auto start = std::chrono::steady_clock::now();
    auto device = CreateAlsaSoundDevice("hw:99,0");
    // HasStreams is true even here, so it does not tell whether the device can be opened;
    // OpenStreams does.
    EXPECT_TRUE(device->HasStreams());
    EXPECT_FALSE(device->OpenStreams());
    auto stream = device->CreateStream({}, ShortTone());
    // A valid wave and a usable buffer are separate answers: the image parses, but without a
    // device there is no buffer and Play fails.
    EXPECT_TRUE(stream->WaveValid());
    EXPECT_FALSE(stream->HasBuffer());
    EXPECT_FALSE(stream->Play());
    EXPECT_FALSE(device->PlaySound({}, ShortTone(), sndMemory | sndNoDefault));
    // Even an asynchronous sound reports the missing device from the call itself.
    EXPECT_FALSE(device->PlaySound({}, ShortTone(), sndMemory | sndAsync));
    device->MessageBeep(mbIconHand);
    device->StopSound();
    auto notWave = device->CreateStream(
        {}, std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
    EXPECT_FALSE(notWave->WaveValid());
    auto noFile = device->CreateStream("/nonexistent/x.wav", nullptr);
    EXPECT_FALSE(noFile->WaveValid());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// ALSA's null device takes samples as fast as they come, so the worker threads run through
// without any sound or wait.
TEST(AlsaSoundTest, NullDevicePlaysThroughTheWorkers) {
    auto device = CreateAlsaSoundDevice("null");
    if (!device->OpenStreams()) GTEST_SKIP() << "ALSA has no null device here";
    auto stream = device->CreateStream({}, ShortTone());
    ASSERT_TRUE(stream->HasBuffer());
    EXPECT_EQ(stream->DataLength(), 882u);
    EXPECT_TRUE(stream->Play());
    stream->Stop(); // waits for the worker
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_FALSE(stream->Play()); // a stream plays once

    // Played to its end before the call returns.
    EXPECT_TRUE(device->PlaySound({}, ShortTone(), sndMemory | sndNoDefault));
    EXPECT_TRUE(device->PlaySound({}, ShortTone(), sndMemory | sndAsync));
    device->MessageBeep(mbIconAsterisk); // cuts the sound before it
    device->StopSound();
}

// A sound the user picks to hear: integer PCM whose data chunk fits the file, at most 10 MB.
TEST(WaveTest, OnlyWholePcmFilesWithinTheLimitArePlayable) {
    // 64 bytes are whole frames both as 16-bit and as 32-bit mono, so the float case is refused
    // for its format and not for a broken frame.
    const std::string samples(64, '\x10');
    struct Case {
        const char* What;
        std::string Image;
        bool Playable;
    };
    // This check is stricter than ParseWave, which accepts a data chunk cut short and counts what
    // is there. In the last case the samples alone fill the limit, and the 44 bytes of headers
    // take the image over it.
    const Case cases[] = {
        {"16-bit PCM", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", samples)), true},
        {"float samples", Riff(Fmt(3, 1, 8000, 32) + Chunk("data", samples)), false},
        {"a data chunk longer than the file",
         Riff(Fmt(1, 1, 8000, 16) + Chunk("data", samples, 4096)), false},
        {"no samples", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", "")), false},
        {"no format", Riff(Chunk("data", samples)), false},
        {"over 10 MB",
         Riff(Fmt(1, 1, 8000, 16) + Chunk("data", std::string(MaxCustomWaveSize, '\0'))), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlayablePcmWave({reinterpret_cast<const uint8_t*>(c.Image.data()),
                                     c.Image.size()}),
                  c.Playable)
            << c.What;
}

TEST(WaveTest, AFileToPlayIsReadOnlyWhenItIsARegularFile) {
    char pattern[] = "/tmp/velwaveXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::string good = Riff(Fmt(1, 2, 44100, 16) + Chunk("data", std::string(400, '\1')));
    {
        // Each stream is a temporary, closed at the end of its statement, so the files are
        // complete on disk before they are loaded.
        std::ofstream(folder + "good.wav", std::ios::binary) << good;
        std::ofstream(folder + "float.wav", std::ios::binary)
            << Riff(Fmt(3, 1, 8000, 32) + Chunk("data", std::string(64, '\0')));
    }
    auto image = LoadCustomWave(folder + "good.wav");
    ASSERT_NE(image, nullptr);
    // The image is the whole file with its headers, 444 bytes here, not just the 400 of samples.
    EXPECT_EQ(image->size(), good.size());
    EXPECT_EQ(LoadCustomWave(folder + "float.wav"), nullptr);
    EXPECT_EQ(LoadCustomWave(folder + "missing.wav"), nullptr);
    EXPECT_EQ(LoadCustomWave(folder), nullptr) << "a folder";
    // A FIFO with no writer would hold a reader forever: refused at once.
    ASSERT_EQ(mkfifo((folder + "pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(LoadCustomWave(folder + "pipe.wav"), nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vel
