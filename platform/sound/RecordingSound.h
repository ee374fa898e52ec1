#pragma once
// A sound device that plays nothing and records what it was asked, for tests of the code
// that decides which sound plays. Its streams play until the test ends them (FinishAll), so
// a test can hold any number of sounds "playing" without a device and without waiting.

#include "platform/sound/Sound.h"

#include <vector>

namespace vel {

struct TSoundCall {
    enum TKind : uint8_t { Stream, PlaySound, StopSound, Beep };
    TKind Kind = Stream;
    std::string FileName;
    TWaveImage Image;
    uint32_t Flags = 0; // PlaySound's flags; the beep's type
};

class TRecordingAudioStream;

class TRecordingSoundDevice : public TSoundDevice {
public:
    ~TRecordingSoundDevice() override;

    // What the device answers.
    bool Streams = true;     // HasStreams
    bool DeviceOpens = true; // OpenStreams
    bool BuffersMade = true; // new streams get a buffer
    bool PlayerWorks = true; // PlaySound starts its sound

    // What it was asked: every stream started, every PlaySound, StopSound and beep.
    std::vector<TSoundCall> Calls;
    int OpenStreamsCalls = 0;
    int StreamsCreated = 0;

    // Every stream and the player's sound end as if they had played out.
    void FinishAll();
    // Streams that exist (not yet freed by their owner) and play.
    int PlayingStreams() const;
    // True while the one-at-a-time player's last sound plays.
    bool PlayerBusy = false;

    bool HasStreams() const override { return Streams; }
    bool OpenStreams() override;
    std::unique_ptr<TAudioStream> CreateStream(const std::string& fileName,
                                               const TWaveImage& image) override;
    bool PlaySound(const std::string& fileName, const TWaveImage& image, uint32_t flags) override;
    void StopSound() override;
    void MessageBeep(uint32_t type) override;

private:
    friend class TRecordingAudioStream;
    std::vector<TRecordingAudioStream*> Live; // streams must not outlive the device
};

} // namespace vel
