/*
 * Answers the sound interface without playing anything: requests are logged in Calls, and the
 * device's switches decide whether they succeed. Streams enter themselves in the device's Live
 * list when made and leave it when destroyed, so the device can count them or end them all. No
 * sound runs out by itself; it lasts until it is stopped, replaced or ended by FinishAll. The
 * device must outlive its streams, which hold a reference to it.
 */
#include "platform/sound/RecordingSound.h"

#include "platform/sound/Wave.h"

#include <algorithm>

namespace vel {

class TRecordingAudioStream : public TAudioStream {
public:
    // A file name takes precedence over the image. BuffersMade is copied here, so changing the
    // switch later affects new streams only.
    TRecordingAudioStream(TRecordingSoundDevice& device, const std::string& fileName,
                          const TWaveImage& image)
        : Device(device), FileName(fileName),
          Image(fileName.empty() ? image : LoadWaveFile(fileName, MaxWaveFileSize)),
          BufferMade(device.BuffersMade) {
        if (Image) Info = ParseWave(*Image);
        Device.Live.push_back(this);
    }
    // Without this the device would be left with a dangling pointer in Live.
    ~TRecordingAudioStream() override { std::erase(Device.Live, this); }

    bool WaveValid() const override { return Info.Ok(); }
    bool HasBuffer() const override { return BufferMade && Info.Ok(); }
    uint32_t DataLength() const override { return static_cast<uint32_t>(Info.DataLength); }
    // A refused call is not logged, while a repeated Play on a playing stream is logged again.
    bool Play() override {
        if (!HasBuffer() || Info.DataLength == 0) return false;
        Playing = true;
        Device.Calls.push_back({TSoundCall::Stream, FileName, Image, 0});
        return true;
    }
    void Stop() override { Playing = false; }
    bool IsPlaying() const override { return Playing; }

    TRecordingSoundDevice& Device;
    std::string FileName;
    TWaveImage Image;
    TWaveInfo Info;
    bool BufferMade;
    bool Playing = false;
};

TRecordingSoundDevice::~TRecordingSoundDevice() = default;

// Acts as if all sounds had run out, without adding to Calls.
void TRecordingSoundDevice::FinishAll() {
    for (TRecordingAudioStream* stream : Live)
        stream->Playing = false;
    PlayerBusy = false;
}

int TRecordingSoundDevice::PlayingStreams() const {
    return static_cast<int>(
        std::count_if(Live.begin(), Live.end(), [](const auto* s) { return s->Playing; }));
}

bool TRecordingSoundDevice::OpenStreams() {
    // Counted even when the answer is no.
    ++OpenStreamsCalls;
    return DeviceOpens;
}

std::unique_ptr<TAudioStream> TRecordingSoundDevice::CreateStream(const std::string& fileName,
                                                                  const TWaveImage& image) {
    ++StreamsCreated;
    return std::make_unique<TRecordingAudioStream>(*this, fileName, image);
}

bool TRecordingSoundDevice::PlaySound(const std::string& fileName, const TWaveImage& image,
                                      uint32_t flags) {
    // Logged before the busy check, so refused requests appear in Calls too.
    Calls.push_back({TSoundCall::PlaySound, fileName, image, flags});
    if ((flags & sndNoStop) != 0 && PlayerBusy) return false;
    // Only an asynchronous sound leaves the player busy; a synchronous one counts as over on
    // return. After a successful sndAsync call, one with sndNoStop is refused, and one without it
    // takes the player over.
    PlayerBusy = PlayerWorks && (flags & sndAsync) != 0;
    return PlayerWorks;
}

void TRecordingSoundDevice::StopSound() {
    Calls.push_back({TSoundCall::StopSound, {}, nullptr, 0});
    PlayerBusy = false;
}

void TRecordingSoundDevice::MessageBeep(uint32_t type) {
    // The beep type goes in the place where PlaySound logs its flags. PlayerBusy is left alone.
    Calls.push_back({TSoundCall::Beep, {}, nullptr, type});
}

} // namespace vel
