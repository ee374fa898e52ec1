// libFuzzer entry for sound schemes (".vsn"), files users exchange: the container's element
// lists, the SOUND lists inside them, each WAVE's bounded inflation and the WAVE header the
// player reads. Refusing input is fine; a crash, a hang or a read outside the buffer is a fault.

#include "platform/sound/Wave.h"
#include "shell/SoundScheme.h"
#include "ui/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Answers every box with Cancel (or No) and keeps nothing, so a long run holds no history.
class TSilentBoxes : public vel::TMessageBoxService {
public:
    uint16_t Run(const vel::TMessageDlgInfo&) override { return vel::mrCancel; }
};

std::filesystem::path ScratchHome;

void RemoveScratchHome() {
    std::error_code error;
    std::filesystem::remove_all(ScratchHome, error);
}

// The reader looks for schemes in the user data folder too: keep that inside a scratch home.
std::string Setup() {
    static TSilentBoxes boxes;
    vel::SetMessageBoxService(&boxes);
    // Memory-backed where the system has it: the input is written anew for every run.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::filesystem::path home = base / ("vel-fuzz-vsn-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    ScratchHome = home;
    std::atexit(RemoveScratchHome);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    return (home / "input.vsn").string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = Setup();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    vel::TSoundScheme scheme(path);
    for (const auto& sample : scheme.Samples) {
        const vel::TWaveImage& image = sample->GetWaveData();
        if (image) (void)vel::ParseWave(*image);
    }
    return 0;
}
