/*
 * Settles for each event whether it is silent, plays a custom WAV, plays the scheme's wave or ends
 * in a desktop beep, then hands the chosen image to the device. An event enters through
 * PlaySoundEvent, which may set the one-shot NoRestartEvent, and goes on to PlayEvent and
 * PlayWave; from there it becomes a stream or, failing that, a one-at-a-time play. The settings
 * are read at construction, but the scheme waits for the first event that needs it, since loading
 * can show message boxes. SuppressCount and ShutDownRun gate both entry points that can sound an
 * event or a beep.
 */
#include "shell/Sounds.h"

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "platform/sound/Wave.h"
#include "shell/Events.h"
#include "shell/SoundScheme.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace vel {

// Null until CreateSoundManager runs, so the free functions below test it first.
std::unique_ptr<TSoundManager> SoundManager;
THookSlot<std::function<int32_t()>> ActiveDocumentKeyDownCount("ActiveDocumentKeyDownCount");

namespace {

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned subtraction
// still gives the right span across the wrap: from 4294967290 to 100 is 106 ms.
uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The sound settings live below their own key; the store's prefix is put back afterwards.
class TSoundsKeyScope {
public:
    explicit TSoundsKeyScope(TSettingsStorage& storage)
        : Storage(storage), Saved(storage.KeyPrefix) {
        Storage.KeyPrefix = std::string(SettingsKeyPrefix) + "Sounds\\";
    }
    ~TSoundsKeyScope() { Storage.KeyPrefix = Saved; }

private:
    TSettingsStorage& Storage;
    std::string Saved;
};

// Every way out of a play attempt forgets the one-play NoRestartEvent.
class TNoRestartReset {
public:
    // Holds a reference, so it also clears a value that is set after the guard was made.
    explicit TNoRestartReset(int32_t& event) : Event(event) {}
    ~TNoRestartReset() { Event = 0; }

private:
    int32_t& Event;
};

// Sounds that still start when MaxPlayingSounds play: they report on the user's own work.
bool IsPriorityEvent(int32_t eventId) {
    return eventId == evTypeEndOfLineWarning || eventId == evAutoSave ||
           eventId == evMisspelledWord || eventId == evVozezAdid || eventId == evAutoCorrect;
}

// Reads from the section open at the moment, so OpenSection must come first. A stored count of
// 10000 gives 4096.
int32_t ReadCount(TSettingsStorage& storage) {
    return std::min(storage.ReadInteger("Count", 0, INT32_MAX, 0), MaxSoundSettingsEntries);
}

} // namespace

// Only the custom file is shared in this way: IsDisabled and the scheme lookup work with the
// event's own id. An empty result means no override, which is why Load drops entries without a
// file name.
std::string TSoundSettings::GetOverride(int32_t eventId) const {
    if (eventId == evMouseDoubleClick)
        eventId = evMouseClick;
    else if (eventId >= evTypeDefaultKey && eventId <= 12450)
        eventId = evTypeDefaultKey;
    for (const TWavOverride& entry : WavOverrides) {
        if (entry.EventId == eventId) return entry.FileName;
    }
    return {};
}

bool TSoundSettings::IsDisabled(int32_t eventId) const {
    return std::find(DisabledEvents.begin(), DisabledEvents.end(), eventId) != DisabledEvents.end();
}

// Replaces both lists rather than adding to them. The key scope must exist before the first
// OpenSection, and it restores the prefix however the function is left.
void TSoundSettings::Load(TSettingsStorage& storage) {
    TSoundsKeyScope scope(storage);
    storage.OpenSection("General Settings");
    SchemeFile = storage.ReadString("SoundScheme", "");
    DisabledEvents.clear();
    storage.OpenSection("Disabled Events");
    for (int32_t i = 0, n = ReadCount(storage); i < n; ++i)
        DisabledEvents.push_back(storage.ReadInteger(std::to_string(i), 0, INT32_MAX, -1));
    WavOverrides.clear();
    storage.OpenSection("Overrides");
    for (int32_t i = 0, n = ReadCount(storage); i < n; ++i) {
        const std::string index = std::to_string(i);
        // Two values make one entry: "0" holds the event id and "Wav0" the file name.
        TWavOverride entry{storage.ReadString("Wav" + index, ""),
                           storage.ReadInteger(index, 0, INT32_MAX, -1)};
        if (!entry.FileName.empty()) WavOverrides.push_back(std::move(entry));
    }
}

// Must mirror the names and sections that Load uses. Count bounds what Load reads, so
// higher-numbered values left from a longer list would be ignored.
void TSoundSettings::Save(TSettingsStorage& storage) const {
    TSoundsKeyScope scope(storage);
    storage.OpenSection("General Settings");
    storage.WriteString("SoundScheme", SchemeFile);
    storage.OpenSection("Disabled Events");
    storage.WriteInteger("Count", static_cast<int32_t>(DisabledEvents.size()));
    for (size_t i = 0; i < DisabledEvents.size(); ++i)
        storage.WriteInteger(std::to_string(i), DisabledEvents[i]);
    storage.OpenSection("Overrides");
    storage.WriteInteger("Count", static_cast<int32_t>(WavOverrides.size()));
    for (size_t i = 0; i < WavOverrides.size(); ++i) {
        storage.WriteInteger(std::to_string(i), WavOverrides[i].EventId);
        storage.WriteString("Wav" + std::to_string(i), WavOverrides[i].FileName);
    }
}

TSoundManager::TSoundManager(std::unique_ptr<TSoundDevice> device, TSettingsStorage& storage,
                             bool loadSettings)
    : Device(std::move(device)), Ticks(SteadyTicks) {
    if (loadSettings) Settings.Load(storage);
}

// Streams are stopped and released while the device still exists; UnloadScheme then needs the
// device once more for StopSound.
TSoundManager::~TSoundManager() {
    for (TPlayingSound& sound : PlayingSounds)
        sound.Stream->Stop();
    PlayingSounds.clear();
    UnloadScheme();
}

// Silences the one-at-a-time sound before the images of the scheme and the custom files are let
// go. Sounds that play as streams are not stopped here. With SchemeLoaded false, the next event
// loads the scheme again.
void TSoundManager::UnloadScheme() {
    Device->StopSound();
    Scheme_.reset();
    KeptSounds.clear();
    SchemeLoaded = false;
}

void TSoundManager::LoadScheme() {
    UnloadScheme();
    // Loading may show message boxes. Should one of them sound its own event, PlayEvent would find
    // SchemeLoaded still false and start loading again; the raised count makes it return first.
    DisableSounds();
    Scheme_ = std::make_unique<TSoundScheme>(Settings.SchemeFile);
    if (!Scheme_->Valid) {
        const std::string text =
            "File \"" + Settings.SchemeFile +
            "\" is corrupted, or is not a valid data plugin.\rDo you wish to retain this data "
            "plugin and make another attempt later?";
        // No forgets the file name for good, while Yes keeps it in the settings for a later
        // attempt. In both cases the empty scheme stands in for now, so Scheme_ is never null once
        // loading is done.
        if (ShowMessageBox(text, mtWarning, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrNo)
            Settings.SchemeFile.clear();
        Scheme_ = std::make_unique<TSoundScheme>(std::string());
    }
    EnableSounds();
    SchemeLoaded = true;
}

// The first source that applies is final: a custom file that is missing or refused leaves the
// event silent, without trying the scheme or the beep. A disabled event does not beep either.
void TSoundManager::PlayEvent(int32_t eventId) {
    TNoRestartReset reset(NoRestartEvent);
    if (SuppressCount > 0 || Settings.IsDisabled(eventId) || ShutDownRun) return;
    if (!SchemeLoaded) LoadScheme();
    const std::string custom = Settings.GetOverride(eventId);
    if (!custom.empty()) {
        // Played from memory: a key's sound never waits for the disk.
        if (const TWaveImage image = CustomWave(custom, eventId)) PlayWave({}, image, eventId);
    } else if (Scheme_->HasEvent(eventId)) {
        PlayWave({}, Scheme_->GetWave(eventId), eventId);
    } else {
        switch (eventId) {
        case evWarningMsg:
            Device->MessageBeep(mbIconExclamation);
            break;
        case evErrorMsg:
            Device->MessageBeep(mbIconHand);
            break;
        case evInformationMsg:
            Device->MessageBeep(mbIconAsterisk);
            break;
        case evConfirmationMsg:
            // A question without a sound of its own sounds as a warning when that has one.
            if (HasEventSound(evWarningMsg))
                PlaySystemSound(mbIconExclamation);
            else
                Device->MessageBeep(mbIconQuestion);
            break;
        default:
            break;
        }
    }
}

void TSoundManager::PlaySystemSound(uint32_t type) {
    // PlayEvent makes the same test, but the default branch below beeps without passing through
    // it.
    if (SuppressCount > 0 || ShutDownRun) return;
    int32_t eventId = 0;
    switch (type) {
    case mbIconHand:
        eventId = evErrorMsg;
        break;
    case mbIconQuestion:
        eventId = evConfirmationMsg;
        break;
    case mbIconExclamation:
        eventId = evWarningMsg;
        break;
    case mbIconAsterisk:
        eventId = evInformationMsg;
        break;
    default:
        Device->MessageBeep(type); // a type with no event of its own
        return;
    }
    // The event's own sound, its fall-backs included.
    PlayEvent(eventId);
}

// Can load the scheme and so show its message boxes. A custom file counts by its name alone;
// whether it can be played shows only when it is read.
bool TSoundManager::HasEventSound(int32_t eventId) {
    if (!SchemeLoaded) LoadScheme();
    return !Settings.IsDisabled(eventId) &&
           (!Settings.GetOverride(eventId).empty() || Scheme_->HasEvent(eventId));
}

bool TSoundManager::IsTypingSoundEnabled() const {
    return !Settings.IsDisabled(evTypeDefaultKey);
}

bool IsPerKeySoundEvent(int32_t eventId) {
    return (eventId >= evTypeDefaultKey && eventId <= evTypeOvertype) || eventId == evDelete ||
           eventId == evMouseClick || eventId == evMouseDoubleClick;
}

// Exactly one of Image and Problem is filled in on return.
TCustomSound ReadCustomSound(const std::string& fileName, int32_t eventId) {
    TCustomSound sound;
    sound.Image = LoadCustomWave(fileName);
    if (!sound.Image) {
        sound.Problem = "\"" + fileName + "\" is not a sound that can be played: a custom sound " +
                        "is a WAV file of PCM sound of at most " +
                        std::to_string(MaxCustomWaveSize >> 20) + " MB.";
        return sound;
    }
    const TWaveInfo info = ParseWave(*sound.Image);
    // Bytes of data divided by bytes per second. At 44100 Hz with 4-byte blocks that is 176400 a
    // second, so 529200 bytes last 3.0 seconds and still pass, while 705600 last 4.0 and are
    // refused for a key.
    const double seconds =
        static_cast<double>(info.DataLength) /
        (static_cast<double>(info.Format.SamplesPerSec) * info.Format.BlockAlign);
    if (IsPerKeySoundEvent(eventId) && seconds > MaxKeySoundSeconds) {
        sound.Image.reset();
        char length[32];
        std::snprintf(length, sizeof length, "%.1f", seconds);
        sound.Problem = "\"" + fileName + "\" plays for " + length +
                        " seconds: a sound for a key or a mouse click may last at most " +
                        std::to_string(static_cast<int>(MaxKeySoundSeconds)) + " seconds.";
    }
    return sound;
}

TWaveImage TSoundManager::CustomWave(const std::string& fileName, int32_t eventId) {
    struct stat info {};
    if (stat(fileName.c_str(), &info) != 0) return nullptr;
    // Seconds and nanoseconds in one number, so two saves within the same second can still be told
    // apart.
    const int64_t modified = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    // A sound too long for a key may still serve other events: kept apart for each use.
    TKeptSound& kept = KeptSounds[{fileName, IsPerKeySoundEvent(eventId)}];
    // A new entry has Size -1, which no file has, so it is read at once. A refusal is kept too:
    // the image stays null, without another read, until the file changes.
    if (kept.Size != info.st_size || kept.Modified != modified) {
        kept.Sound = ReadCustomSound(fileName, eventId);
        kept.Size = info.st_size;
        kept.Modified = modified;
    }
    return kept.Sound.Image;
}

bool TSoundManager::PlayWave(const std::string& fileName, const TWaveImage& image,
                             int32_t eventId) {
    // PlayWave can be called directly, so it needs its own reset besides the one in PlayEvent.
    TNoRestartReset reset(NoRestartEvent);
    if (fileName.empty() && image == nullptr) return false; // nothing (an empty call would stop)
    std::error_code error;
    if (!fileName.empty() && !std::filesystem::is_regular_file(fileName, error)) return false;
    if (Device->HasStreams() && !StreamsForgotten && Asynchronous) {
        bool fallBack = false;
        const bool started = PlayStream(fileName, image, eventId, fallBack);
        // Without fallBack the answer is final, even when it is false: a damaged wave or a full
        // list must not be tried again one at a time.
        if (!fallBack) return started;
        NoRestartEvent = 0;
    }
    return PlayOneAtATime(fileName, image);
}

// Sets fallBack only when the device itself fails, which also sets StreamsForgotten and so ends
// streaming for the rest of the run.
bool TSoundManager::PlayStream(const std::string& fileName, const TWaveImage& image,
                               int32_t eventId, bool& fallBack) {
    if (!StreamsOpened) {
        if (!Device->OpenStreams()) {
            StreamsForgotten = true;
            fallBack = true;
            return false;
        }
        StreamsOpened = true;
    }
    // Finished sounds are collected here rather than by a timer.
    for (size_t i = PlayingSounds.size(); i-- > 0;) {
        // Going from the end, an erase moves only entries already seen: removing 2 of 0 to 3
        // shifts 3 down, and 1 comes next.
        if (!PlayingSounds[i].Stream->IsPlaying())
            PlayingSounds.erase(PlayingSounds.begin() + static_cast<ptrdiff_t>(i));
        else if (NoRestartEvent != 0 && PlayingSounds[i].EventId == NoRestartEvent)
            return true;
    }
    // Tested after finished sounds are removed, so only those still playing count. Priority events
    // can take the list past six.
    if (PlayingSounds.size() >= MaxPlayingSounds && !IsPriorityEvent(eventId)) return false;
    TPlayingSound sound{Device->CreateStream(fileName, image), 0};
    // A damaged WAVE is that sound's fault, not the device's: the streams stay in use.
    if (!sound.Stream->WaveValid()) return false;
    if (!sound.Stream->HasBuffer()) {
        StreamsForgotten = true;
        fallBack = true;
        return false;
    }
    // A wave without data is never started and keeps event id 0, which the NoRestartEvent test
    // cannot match; a later call collects it.
    if (sound.Stream->DataLength() > 0) {
        sound.Stream->Play();
        sound.EventId = eventId;
    }
    // Asked before the move below, which leaves sound.Stream null.
    const bool playing = sound.Stream->IsPlaying();
    PlayingSounds.push_back(std::move(sound));
    return playing;
}

bool TSoundManager::PlayOneAtATime(const std::string& fileName, const TWaveImage& image) {
    // A protected sound is left running, and the NoStop and NoWait flags ask the device not to cut
    // it either. The protection ends only with a play that succeeds, so a refused one leaves it in
    // force.
    if (!ProtectCurrentSound) Device->StopSound();
    uint32_t flags = sndNoDefault | (fileName.empty() ? sndMemory : sndFileName);
    if (Asynchronous) flags |= sndAsync;
    if (ProtectCurrentSound) flags |= sndNoStop | sndNoWait;
    const uint32_t start = Ticks();
    const bool played = Device->PlaySound(fileName, image, flags);
    // A synchronous play lasts as long as its sound, so its duration says nothing about a slow
    // device.
    LastPlayWasSlow = Asynchronous && Ticks() - start >= 100;
    if (played && ProtectCurrentSound) ProtectCurrentSound = false;
    return played;
}

void CreateSoundManager(std::unique_ptr<TSoundDevice> device) {
    SoundManager = std::make_unique<TSoundManager>(std::move(device), OptionsHolder().GetStorage(),
                                                   !HasCmdLineSwitch(clsDontLoadSettings));
    // Setting this after construction is early enough, as the constructor plays nothing and loads
    // no scheme.
    SoundManager->ShutDownRun = HasCmdLineSwitch(clsShutDown);
}

void PlaySoundEvent(int32_t eventId) {
    if (!SoundManager) return;
    switch (eventId) {
    case evDelete:
    case evCopy:
    case evPaste:
    case evTypeBreak:
        // A key that repeats does not restart its own sound.
        if (ActiveDocumentKeyDownCount && ActiveDocumentKeyDownCount() > 1)
            SoundManager->NoRestartEvent = eventId;
        break;
    case evAutoSave:
        SoundManager->NoRestartEvent = evAutoSave;
        break;
    default:
        break;
    }
    SoundManager->PlayEvent(eventId);
}

void PlaySystemSound(uint32_t type) {
    if (SoundManager) SoundManager->PlaySystemSound(type);
}

} // namespace vel
