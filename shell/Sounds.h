#pragma once
// Event sounds. Everything that happens audibly calls PlaySoundEvent with an event id
// (Events.h); the one sound manager decides what, if anything, sounds: a custom WAV file the
// user chose for the event, else the scheme's sound, else for message boxes the desktop's
// beep. Events can be switched off one by one, and bulk work silences all of them for a
// while (DisableSounds / EnableSounds, which nest).
//
// Sounds play as streams, any number at once and each with its own worker (at most six,
// except for the priority events), or, where the device cannot stream, one at a time, each
// new sound cutting the last. Everything here runs on the user-interface thread.

#include "core/HookSlots.h"
#include "platform/sound/Sound.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TSettingsStorage;
class TSoundScheme;

struct TWavOverride {
    std::string FileName;
    int32_t EventId = -1;
    bool operator==(const TWavOverride&) const = default;
};

class TSoundSettings {
public:
    void Assign(const TSoundSettings& other) { *this = other; }
    // The custom WAV file for the event, or "": keystroke events 12000 to 12450 share the
    // default key's file and a double click shares the click's.
    std::string GetOverride(int32_t eventId) const;
    bool IsDisabled(int32_t eventId) const;

    // Both work below "\Software\Velmoran Word Processor\Sounds\" of the store and restore
    // its key prefix afterwards.
    void Load(TSettingsStorage& storage);
    void Save(TSettingsStorage& storage) const;

    std::string SchemeFile;                 // full path; empty: no scheme
    std::vector<int32_t> DisabledEvents;    // may hold -1 entries, which match nothing
    std::vector<TWavOverride> WavOverrides; // in insertion order; the first of an id counts

    bool operator==(const TSoundSettings&) const = default;
};

// Settings lists longer than this are cut when read: a damaged count must not make the
// loader read (and keep) two billion entries.
inline constexpr int32_t MaxSoundSettingsEntries = 4096;

// Streams that play at once before only the priority events may start more.
inline constexpr size_t MaxPlayingSounds = 6;

// The longest sound a key or a mouse click may have, in seconds: a longer one would still
// play keys later.
inline constexpr double MaxKeySoundSeconds = 3;
// Events that sound at every key or click: typing, Delete and the mouse's clicks.
bool IsPerKeySoundEvent(int32_t eventId);

// A custom sound read and checked as the settings dialog, its Play button and the events take
// it: a WAVE of integer PCM of at most MaxCustomWaveSize bytes (a regular file, so a pipe
// never blocks), for a per-key event at most MaxKeySoundSeconds long.
struct TCustomSound {
    TWaveImage Image;    // null when refused
    std::string Problem; // why it was refused, for the user
};
TCustomSound ReadCustomSound(const std::string& fileName, int32_t eventId);

struct TPlayingSound {
    std::unique_ptr<TAudioStream> Stream;
    int32_t EventId = 0;
};

class TSoundManager {
public:
    // Reads the settings from the store unless loadSettings is false (the DontLoadSettings
    // switch); the scheme is loaded later, on the first event.
    TSoundManager(std::unique_ptr<TSoundDevice> device, TSettingsStorage& storage,
                  bool loadSettings);
    ~TSoundManager();

    void LoadScheme();
    void UnloadScheme();
    void EnableSounds() { --SuppressCount; }
    void DisableSounds() { ++SuppressCount; }

    void PlayEvent(int32_t eventId);
    bool HasEventSound(int32_t eventId);
    bool IsTypingSoundEnabled() const;
    // The message sound of a message-box icon type (mbIconHand ...): the sound of the
    // matching message event when the user has one, else the desktop's bell of that type. A
    // question without a sound of its own sounds as a warning when that has one.
    void PlaySystemSound(uint32_t type);
    // Plays the file (when the name is not empty) or the image; true when a sound started
    // (or a running sound of the same event counts as this one).
    bool PlayWave(const std::string& fileName, const TWaveImage& image, int32_t eventId);

    TSoundScheme* Scheme() const { return Scheme_.get(); }

private:
    std::unique_ptr<TSoundDevice> Device; // outlives the streams and the scheme

public:
    int32_t SuppressCount = 0;
    std::vector<TPlayingSound> PlayingSounds;
    bool SchemeLoaded = false;
    TSoundSettings Settings;
    // False only while the exit sound plays to its end at shutdown.
    bool Asynchronous = true;
    // One shot: the next one-at-a-time play neither cuts nor interrupts the sound that plays.
    bool ProtectCurrentSound = false;
    // The last one-at-a-time play was asynchronous and its call took 100 ms or more.
    bool LastPlayWasSlow = false;
    // For the next play only: while a stream of this event plays, start nothing new.
    int32_t NoRestartEvent = 0;
    // The ShutDown switch: this run only hands settings over and stays silent.
    bool ShutDownRun = false;
    // Milliseconds of a steady clock; tests replace it.
    std::function<uint32_t()> Ticks;

private:
    bool PlayStream(const std::string& fileName, const TWaveImage& image, int32_t eventId,
                    bool& fallBack);
    bool PlayOneAtATime(const std::string& fileName, const TWaveImage& image);

    // The custom sounds decoded once, by file, checked for the events that use them; a file
    // changed on disk (size or time) is read again.
    struct TKeptSound {
        TCustomSound Sound;
        int64_t Size = -1, Modified = 0;
    };
    TWaveImage CustomWave(const std::string& fileName, int32_t eventId);

    std::unique_ptr<TSoundScheme> Scheme_;
    std::map<std::pair<std::string, bool>, TKeptSound> KeptSounds; // by file and per-key use
    bool StreamsOpened = false;
    bool StreamsForgotten = false; // the device failed once: one at a time for the rest of the run
};

// The program's sound manager, created early at start-up and freed near the end.
extern std::unique_ptr<TSoundManager> SoundManager;

// Makes SoundManager over the device (start-up passes the ALSA device) with the options
// holder's store and the command line's DontLoadSettings and ShutDown switches.
void CreateSoundManager(std::unique_ptr<TSoundDevice> device);

// Installed by the document window: how many key-down messages the active document's window
// has had since the last key-up (above 1 while a key repeats); unset, no document.
extern THookSlot<std::function<int32_t()>> ActiveDocumentKeyDownCount;

// Plays the event's sound; nothing without a sound manager.
void PlaySoundEvent(int32_t eventId);
// The message sound of a message-box icon type; nothing without a sound manager.
void PlaySystemSound(uint32_t type);

} // namespace vel
