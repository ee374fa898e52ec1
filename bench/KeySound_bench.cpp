// A custom sound set for the keystroke event, played at every key as typing does: the sound is
// decoded once and kept, so every key after the first takes it from memory. The device is the
// recording one (no audio hardware here), so the figure is the program's own work a key.
// - a two-second CD-quality sound (345 KB);
// - a 60 MB file, which a key may not have: refused, and the refusal kept too.
//
// Goal: at most 1 ms a key after the first.

#include "core/SettingsStorage.h"
#include "platform/sound/RecordingSound.h"
#include "platform/sound/Wave.h"
#include "platform/system/Files.h"
#include "shell/Events.h"
#include "shell/Sounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using namespace vel;

std::string WaveFile(const std::string& name, uint32_t seconds) {
    const TWaveFormat format{WAVE_FORMAT_PCM, 2, 44100, 4, 16};
    const std::vector<uint8_t> samples(size_t{seconds} * 44100 * 4, 1);
    const std::vector<uint8_t> image = BuildWaveImage(format, samples);
    const std::string path = std::filesystem::temp_directory_path().string() + "/" + name;
    WriteFileAtomic(path,
                    std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    return path;
}

void Keys(benchmark::State& state, uint32_t seconds) {
    const std::string file = WaveFile("velmoran-key-" + std::to_string(seconds) + ".wav", seconds);
    TSettingsStorage noStore;
    auto device = std::make_unique<TRecordingSoundDevice>();
    TRecordingSoundDevice* recording = device.get();
    TSoundManager manager(std::move(device), noStore, false);
    manager.Settings.WavOverrides = {{file, evTypeDefaultKey}};
    manager.LoadScheme();
    std::vector<double> keys;
    for (auto _ : state) {
        for (int32_t k = 0; k < 200; ++k) {
            const auto start = std::chrono::steady_clock::now();
            manager.PlayEvent(evTypeKeyA + k % 26);
            keys.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            recording->FinishAll();
            recording->Calls.clear();
        }
    }
    const double first = keys.front();
    keys.erase(keys.begin());
    std::sort(keys.begin(), keys.end());
    state.counters["first_ms"] = first;
    state.counters["median_ms"] = keys[keys.size() / 2];
    state.counters["worst_ms"] = keys.back();
    state.counters["goal_ms"] = 1;
    std::filesystem::remove(file);
}

void BM_KeySoundTwoSeconds(benchmark::State& state) {
    Keys(state, 2);
}
void BM_KeySoundOf60MBRefused(benchmark::State& state) {
    Keys(state, 356);
}
BENCHMARK(BM_KeySoundTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeySoundOf60MBRefused)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
