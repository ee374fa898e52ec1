#include "shell/SoundScheme.h"

#include "shell/Events.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <zlib.h>

namespace vel {

std::vector<uint8_t> InflateLimited(std::span<const uint8_t> input, size_t maxSize) {
    constexpr size_t block = 16384;
    std::vector<uint8_t> output;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    // zlib counts in 32-bit units; a payload is never near that (positions are 32-bit).
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t used = output.size();
        if (used >= maxSize + 1) break; // one byte over the limit proves it too big
        const size_t grow = std::min(block, maxSize + 1 - used);
        output.resize(used + grow);
        z.next_out = output.data() + used;
        z.avail_out = static_cast<uInt>(grow);
        status = inflate(&z, Z_NO_FLUSH);
        output.resize(used + grow - z.avail_out);
        // Z_BUF_ERROR: no progress possible, the input ended before the stream did.
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || output.size() > maxSize) return {};
    return output;
}

TSoundSample::TSoundSample(TSoundScheme& scheme, const TDPElement& sound)
    : Scheme(scheme), Sound(sound) {}

bool TSoundSample::Load() {
    try {
        Elements =
            std::make_unique<TDPElementList>(Sound.PayloadStart, Sound.ElementEnd, Sound.Container);
    } catch (const EDataPluginError&) {
        Elements.reset();
        return false;
    }
    EventName = Elements->ReadString("EVENT", "");
    EventId = FindSoundEvent(EventName);
    if (EventId != -1) {
        Wave = Elements->Find("WAVE");
        if (Wave == nullptr) EventId = -1;
    }
    return true;
}

const TWaveImage& TSoundSample::GetWaveData() {
    if (!Inflated && Wave != nullptr) {
        Inflated = true;
        // The payload lies inside the file, so its size is what the file really holds.
        std::vector<uint8_t> packed(static_cast<size_t>(Wave->GetSize()));
        packed.resize(static_cast<size_t>(std::max(0, Wave->Read(packed.data()))));
        std::vector<uint8_t> image = InflateLimited(packed, MaxSchemeWaveSize);
        if (!image.empty()) Image = std::make_shared<const std::vector<uint8_t>>(std::move(image));
    }
    return Image;
}

TSoundScheme::TSoundScheme(const std::string& fileName) {
    if (fileName.empty()) {
        Valid = true;
        return;
    }
    const std::string path = ResolveDataFileName(fileName);
    Plugin = std::make_unique<TDataPlugin>();
    // Retry only when a person answers: the built-in service would answer Retry for ever.
    Plugin->AskRetry = [](const std::string& message) {
        const bool person = &MessageBoxService() != &DefaultMessageBox();
        return ShowMessageBox(message, mtError, ButtonBit(mbRetry) | ButtonBit(mbCancel)) ==
                   mrRetry &&
               person;
    };
    // Only a regular file: opening a FIFO or a device for reading would wait for a writer.
    std::error_code error;
    const bool special =
        std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error);
    if (special || !Plugin->Open(path, SoundSchemeMagic)) {
        if (special)
            ShowErrorMessage("File \"" + path + "\" is not a valid data plugin");
        else if (!Plugin->LastError.empty() && Plugin->LastError.rfind("Cannot open", 0) != 0)
            ShowErrorMessage(Plugin->LastError);
        Plugin.reset();
        return;
    }
    for (const TDPElement& element : Plugin->Elements->Elements) {
        if (element.Name != "SOUND") continue;
        auto sample = std::make_unique<TSoundSample>(*this, element);
        const bool loaded = sample->Load();
        Samples.push_back(std::move(sample));
        if (!loaded) {
            ErrorOffset = element.PayloadStart;
            return;
        }
    }
    Valid = true;
}

TSoundScheme::~TSoundScheme() {
    Samples.clear(); // before the container they read from
}

int TSoundScheme::IndexOfEvent(int32_t eventId) const {
    if (Plugin == nullptr || eventId == -1) return -1;
    for (int i = static_cast<int>(Samples.size()) - 1; i >= 0; --i) {
        if (Samples[static_cast<size_t>(i)]->EventId == eventId) return i;
    }
    return -1;
}

TWaveImage TSoundScheme::GetWave(int32_t eventId) {
    const int index = IndexOfEvent(eventId);
    if (index < 0) return nullptr;
    return Samples[static_cast<size_t>(index)]->GetWaveData();
}

} // namespace vel
