// Sound output through ALSA. Every stream opens its own PCM handle in non-blocking mode, so
// a busy or missing device is an answer at once, never a wait; a worker thread per playing
// stream writes the samples and lets the device play them out. The one-at-a-time player is a
// stream too, kept by the device.

#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace vel {

namespace {

// ALSA reports every failed open on stderr; here a missing device is an ordinary state.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

snd_pcm_t* OpenPcm(const std::string& deviceName) {
    SilenceAlsaOnce();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    return pcm;
}

snd_pcm_format_t PcmFormat(const TWaveFormat& format) {
    if (format.FormatTag == WAVE_FORMAT_IEEE_FLOAT) return SND_PCM_FORMAT_FLOAT_LE;
    switch (format.BitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

class TAlsaAudioStream : public TAudioStream {
public:
    TAlsaAudioStream(const std::string& deviceName, const std::string& fileName,
                     const TWaveImage& image)
        : Image(fileName.empty() ? image : LoadWaveFile(fileName, MaxWaveFileSize)) {
        if (Image) Info = ParseWave(*Image);
        if (!Info.Ok()) return;
        Pcm = OpenPcm(deviceName);
        if (Pcm == nullptr) return;
        const TWaveFormat& f = Info.Format;
        if (snd_pcm_set_params(Pcm, PcmFormat(f), SND_PCM_ACCESS_RW_INTERLEAVED, f.Channels,
                               f.SamplesPerSec, 1, 100000) < 0) {
            snd_pcm_close(Pcm);
            Pcm = nullptr;
        }
        BufferMade = Pcm != nullptr;
    }

    ~TAlsaAudioStream() override {
        Stop();
        if (Pcm != nullptr) snd_pcm_close(Pcm);
    }

    bool WaveValid() const override { return Info.Ok(); }
    bool HasBuffer() const override { return BufferMade; }
    uint32_t DataLength() const override { return static_cast<uint32_t>(Info.DataLength); }

    bool Play() override {
        if (Started || !BufferMade || Info.DataLength == 0) return IsPlaying();
        Started = true;
        Playing.store(true, std::memory_order_release);
        Worker = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override {
        StopRequested.store(true, std::memory_order_release);
        Wait();
    }

    bool IsPlaying() const override { return Playing.load(std::memory_order_acquire); }

    void Wait() {
        if (Worker.joinable()) Worker.join();
    }

private:
    bool Stopping() const { return StopRequested.load(std::memory_order_acquire); }

    // The worker owns Pcm from Play on and closes it when the sound ends, so a finished
    // stream holds no device while it waits to be collected.
    void Run() {
        const uint8_t* samples = Image->data() + Info.DataOffset;
        const size_t frameBytes = Info.Format.BlockAlign;
        const auto frames = static_cast<snd_pcm_uframes_t>(Info.DataLength / frameBytes);
        snd_pcm_uframes_t written = 0;
        bool failed = false;
        // A device that takes nothing for this long is stuck: give the sound up rather than
        // hold the exit sound (which is waited for) for ever.
        constexpr auto stuck = std::chrono::seconds(2);
        auto lastProgress = std::chrono::steady_clock::now();
        while (written < frames && !Stopping() && !failed) {
            const snd_pcm_sframes_t n =
                snd_pcm_writei(Pcm, samples + written * frameBytes, frames - written);
            if (n > 0) {
                written += static_cast<snd_pcm_uframes_t>(n);
                lastProgress = std::chrono::steady_clock::now();
                continue;
            }
            if (n == -EAGAIN)
                snd_pcm_wait(Pcm, 50);
            else if (n < 0 && snd_pcm_recover(Pcm, static_cast<int>(n), 1) < 0)
                failed = true;
            if (std::chrono::steady_clock::now() - lastProgress > stuck) failed = true;
        }
        // A sound shorter than the device buffer has not reached the start threshold.
        if (!failed && !Stopping() && snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(Pcm);
        PlayOut(failed);
        snd_pcm_drop(Pcm);
        snd_pcm_close(Pcm);
        Pcm = nullptr;
        Playing.store(false, std::memory_order_release);
    }

    // Waits, in slices that a Stop interrupts, until the device has played what it holds;
    // a device that stops advancing is given up after the time the sound needs plus a margin.
    void PlayOut(bool failed) {
        using namespace std::chrono;
        snd_pcm_sframes_t delay = 0;
        if (failed || snd_pcm_delay(Pcm, &delay) < 0 || delay <= 0) return;
        const auto deadline =
            steady_clock::now() + milliseconds(delay * 1000 / Info.Format.SamplesPerSec + 500);
        while (!Stopping() && steady_clock::now() < deadline) {
            if (snd_pcm_delay(Pcm, &delay) < 0 || delay <= 0) return;
            const int64_t ms = delay * 1000 / Info.Format.SamplesPerSec;
            std::this_thread::sleep_for(milliseconds(std::clamp<int64_t>(ms, 1, 20)));
        }
    }

    TWaveImage Image; // kept alive while the worker reads it
    TWaveInfo Info;
    snd_pcm_t* Pcm = nullptr;
    bool BufferMade = false;
    bool Started = false;
    std::atomic<bool> Playing{false};
    std::atomic<bool> StopRequested{false};
    std::thread Worker;
};

// A short tone per message-box type: the desktop gives us no sound of its own for them.
TWaveImage MakeBeep(uint32_t type) {
    const double frequency = type == mbIconHand       ? 440.0
                             : type == mbIconQuestion ? 660.0
                             : type == mbIconAsterisk ? 1320.0
                                                      : 880.0;
    constexpr uint32_t rate = 22050;
    constexpr int count = rate * 150 / 1000;
    constexpr int fade = rate * 10 / 1000;
    std::vector<uint8_t> samples;
    samples.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        const auto v = static_cast<int16_t>(
            std::lround(9000.0 * envelope * std::sin(2 * M_PI * frequency * i / rate)));
        samples.push_back(static_cast<uint8_t>(v));
        samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    const TWaveFormat format{WAVE_FORMAT_PCM, 1, rate, 2, 16};
    return std::make_shared<const std::vector<uint8_t>>(BuildWaveImage(format, samples));
}

class TAlsaSoundDevice : public TSoundDevice {
public:
    explicit TAlsaSoundDevice(std::string deviceName) : DeviceName(std::move(deviceName)) {}
    ~TAlsaSoundDevice() override { StopSound(); }

    bool HasStreams() const override { return true; }

    bool OpenStreams() override {
        snd_pcm_t* pcm = OpenPcm(DeviceName);
        if (pcm == nullptr) return false;
        snd_pcm_close(pcm);
        return true;
    }

    std::unique_ptr<TAudioStream> CreateStream(const std::string& fileName,
                                               const TWaveImage& image) override {
        return std::make_unique<TAlsaAudioStream>(DeviceName, fileName, image);
    }

    bool PlaySound(const std::string& fileName, const TWaveImage& image, uint32_t flags) override {
        const bool useFile = (flags & sndFileName) != 0 && !fileName.empty();
        const bool useImage = (flags & sndMemory) != 0 && image != nullptr;
        if ((flags & sndNoStop) != 0 && Current != nullptr && Current->IsPlaying()) return false;
        StopSound();
        if (!useFile && !useImage) return true;
        auto stream = std::make_unique<TAlsaAudioStream>(DeviceName, useFile ? fileName : "",
                                                         useFile ? nullptr : image);
        if (!stream->HasBuffer() || !stream->Play()) return false;
        if ((flags & sndAsync) == 0) stream->Wait();
        Current = std::move(stream);
        return true;
    }

    void StopSound() override { Current.reset(); }

    void MessageBeep(uint32_t type) override {
        PlaySound({}, MakeBeep(type), sndAsync | sndMemory | sndNoDefault);
    }

private:
    std::string DeviceName;
    std::unique_ptr<TAlsaAudioStream> Current; // the one-at-a-time player's sound
};

} // namespace

std::unique_ptr<TSoundDevice> CreateAlsaSoundDevice(const std::string& deviceName) {
    return std::make_unique<TAlsaSoundDevice>(deviceName);
}

} // namespace vel
