#pragma once
// Sound output as the program's event sounds need it, in two ways:
// - streams: any number of sounds at once, each with its own device buffer and one worker
//   thread that feeds it until the sound ends or is stopped. The owner polls IsPlaying and
//   frees finished streams itself; the worker hands its end back through that flag alone.
// - the one-at-a-time player: a new sound cuts the one that plays, unless told not to;
//   played in the background or, for the sound at exit, to its end before returning.
// Without an audio device everything is silent and says so at once (false, no buffer): no
// call waits for a device, and a busy device counts as none.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

// A WAVE file image in memory, shared so that a sound still playing keeps its bytes when the
// scheme that held them is unloaded.
using TWaveImage = std::shared_ptr<const std::vector<uint8_t>>;

// Flags of TSoundDevice::PlaySound.
enum : uint32_t {
    sndAsync = 0x0001,     // return at once; otherwise play to the end first
    sndNoDefault = 0x0002, // no fallback sound when this one cannot play
    sndMemory = 0x0004,    // the sound is the image
    sndNoStop = 0x0010,    // fail rather than cut a sound that plays
    sndNoWait = 0x2000,    // fail rather than wait for a busy device
    sndFileName = 0x20000, // the sound is the file
};

// Beep types of TSoundDevice::MessageBeep, by message-box icon.
enum : uint32_t {
    mbIconHand = 16,        // the stop sound of errors
    mbIconQuestion = 32,    // confirmations
    mbIconExclamation = 48, // warnings
    mbIconAsterisk = 64,    // information
};

class TAudioStream {
public:
    virtual ~TAudioStream() = default; // stops the sound first

    // False when the sound is no WAVE image the player takes (the device was not asked).
    virtual bool WaveValid() const = 0;
    // True when a device buffer was made for the sound.
    virtual bool HasBuffer() const = 0;
    // Bytes of sample data.
    virtual uint32_t DataLength() const = 0;
    // Starts the worker; true when the sound plays.
    virtual bool Play() = 0;
    // Stops the worker and waits for it.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
};

class TSoundDevice {
public:
    virtual ~TSoundDevice() = default;

    // True when this device can make streams at all.
    virtual bool HasStreams() const = 0;
    // Called once before the first stream: false when there is no device to stream to.
    virtual bool OpenStreams() = 0;
    // A stream over a WAVE file (when the name is not empty) or the image. It always returns
    // a stream; WaveValid and HasBuffer tell whether it can play.
    virtual std::unique_ptr<TAudioStream> CreateStream(const std::string& fileName,
                                                       const TWaveImage& image) = 0;

    // The one-at-a-time player: the file with sndFileName, the image with sndMemory; true when
    // the sound started (or, without sndAsync, played). No file and no image stops the sound.
    virtual bool PlaySound(const std::string& fileName, const TWaveImage& image,
                           uint32_t flags) = 0;
    // Stops the player's sound and waits until it is silent.
    virtual void StopSound() = 0;
    // The desktop's short sound for a message-box type.
    virtual void MessageBeep(uint32_t type) = 0;
};

// ALSA output on the named PCM device ("default" is the user's choice of output).
std::unique_ptr<TSoundDevice> CreateAlsaSoundDevice(const std::string& deviceName = "default");

// Largest WAV file a stream reads (about a minute of CD sound): event sounds are short, and
// the program's own events hand over images they read once.
inline constexpr uintmax_t MaxWaveFileSize = 10u << 20;

} // namespace vel
