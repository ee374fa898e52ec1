#pragma once
// Sound schemes (".vsn"): data-plugin files of kind SoundSchemeMagic whose top level holds one
// "SOUND" element per sound, each a nested list of "EVENT" (the event's name, the whole
// payload as text) and "WAVE" (a zlib stream of a complete WAVE file). Other elements are
// skipped. Of two sounds for one event the later in the file wins.
//
// Schemes are files users exchange, so the reader trusts nothing in them: element lists are
// checked against their parent's range as they are read, and a WAVE inflates to at most
// MaxSchemeWaveSize bytes and only from its own payload.

#include "core/DataPlugin.h"
#include "platform/sound/Sound.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {

inline constexpr uint32_t SoundSchemeMagic = 0xAFE54C04;
// Over three minutes of CD sound: more than any event sound needs.
inline constexpr size_t MaxSchemeWaveSize = 32u << 20;

class TSoundScheme;

class TSoundSample {
public:
    TSoundSample(TSoundScheme& scheme, const TDPElement& sound);

    // Reads the element list inside the SOUND element and maps its event name; false when
    // the list does not fit the element.
    bool Load();
    // The WAVE image, inflated on the first call and kept; null when the sample has none or
    // it does not inflate within the limit.
    const TWaveImage& GetWaveData();

    TSoundScheme& Scheme;
    TDPElement Sound;
    std::unique_ptr<TDPElementList> Elements;
    const TDPElement* Wave = nullptr; // inside Elements
    std::string EventName;            // as read
    int32_t EventId = -1;             // -1: an unknown name or no WAVE; never matches

private:
    TWaveImage Image;
    bool Inflated = false;
};

class TSoundScheme {
public:
    // An empty name gives the empty scheme, which is valid. Otherwise the file (resolved
    // against the user data folder) is opened and every SOUND element loaded; a file that
    // cannot be opened or read leaves the scheme not Valid, after the container's own error
    // box ("Cannot open file..." with Retry, or "...is not a valid data plugin").
    explicit TSoundScheme(const std::string& fileName);
    ~TSoundScheme();

    // The last sample of the event, or -1 (also when no file is open).
    int IndexOfEvent(int32_t eventId) const;
    bool HasEvent(int32_t eventId) const { return Valid && IndexOfEvent(eventId) != -1; }
    // The event's WAVE image, or null.
    TWaveImage GetWave(int32_t eventId);

    std::vector<std::unique_ptr<TSoundSample>> Samples; // in file order
    std::unique_ptr<TDataPlugin> Plugin;                // open while the scheme lives
    bool Valid = false;
    // File position of the SOUND element whose list did not fit; -1 when none failed.
    int64_t ErrorOffset = -1;
};

// Inflates a zlib stream (RFC 1950) that must end inside the input and give at most maxSize
// bytes; empty on any fault, including a stream cut short or one that would grow past maxSize.
std::vector<uint8_t> InflateLimited(std::span<const uint8_t> input, size_t maxSize);

} // namespace vel
