// The shared pieces the dialogs stand on: making the language manager (every language name
// the locale data has, and the recent languages) the first time a picker asks for it,
// counting format records the way the writers find the prevailing format, and opening a
// 5 MB document saved encrypted beside the same document saved as RTF. The language
// chooser, a real dialog, is timed in gui/DialogFoundationGui_bench.
//
// Goals: first manager at most 20 ms; 100,000 AddCount at most 10 ms; the encrypted
// document opens in at most 1.5 times the time of the RTF one, printed beside its floor: the
// password's key derivation and the body's deciphering alone, over the same file.

#include "bench/EngineSetup.h"
#include "core/Encrypt.h"
#include "core/FrequencyMemList.h"
#include "core/SettingsStorage.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/writers/SaveContext.h"
#include "ui/LangManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

constexpr double kFirstManagerGoalMs = 20;
constexpr double kAddCountGoalMs = 10;
constexpr double kEncryptedRatioGoal = 1.5;
constexpr const char* kPassword = "bench password";

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// 100,000 records of 92 bytes, 1,000 of them different, in a scattered order.
const std::vector<std::array<uint8_t, 92>>& Records() {
    static const auto records = [] {
        std::vector<std::array<uint8_t, 92>> out(100000);
        uint32_t state = 12345;
        for (auto& record : out) {
            state = state * 1103515245u + 12345u;
            const uint32_t which = (state >> 8) % 1000;
            record.fill(0);
            for (int i = 0; i < 4; ++i)
                record[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(which >> (8 * i));
        }
        return out;
    }();
    return records;
}

void BM_AddCount(benchmark::State& state) {
    const auto& records = Records();
    for (auto _ : state) {
        vel::TFrequencyMemList list(92);
        for (const auto& record : records)
            list.AddCount(record, 1);
        benchmark::DoNotOptimize(list.MostFrequentIndex());
    }
    state.counters["goal_ms"] = kAddCountGoalMs;
}
BENCHMARK(BM_AddCount)->Unit(benchmark::kMillisecond);

// Loading a manager again, once the locale data is warm (what every later start of the
// program pays less of than the first).
void BM_LangManagerLoad(benchmark::State& state) {
    for (auto _ : state) {
        vel::TLangManager manager;
        vel::TSettingsStorage empty;
        manager.Load(empty);
        benchmark::DoNotOptimize(manager.Names().size());
    }
    state.counters["goal_ms"] = kFirstManagerGoalMs;
}
BENCHMARK(BM_LangManagerLoad)->Unit(benchmark::kMillisecond);

// The password a user types into the dialog.
class TTypedPassword : public vel::TRecordingLoadServices {
public:
    bool AskOpeningPassword(const std::string&, std::string& password) override {
        password = kPassword;
        return true;
    }
};

// The same 5 MB of text saved as RTF and saved encrypted, in a scratch folder.
struct TEncryptedFiles {
    TEncryptedFiles() {
        static constexpr std::string_view words[] = {"password", "secret", "open", "the",
                                                     "document", "of",     "a",    "letter"};
        folder = std::filesystem::temp_directory_path() / "vel-dialog-bench";
        std::filesystem::create_directories(folder);
        std::unique_ptr<vel::TDoc> doc = vel::BuildWordDocument(16000, words, 7);
        rtf = Save(*doc, "plain.rtf", vel::dfRTF);
        doc->File.Password = vel::GetEncryptionManager().EncryptMemoryText(kPassword);
        encrypted = Save(*doc, "secret.cod", vel::dfCOD);
    }
    ~TEncryptedFiles() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string Save(vel::TDoc& doc, const char* name, int32_t format) {
        doc.FileName = (folder / name).string();
        vel::TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = format;
        doc.Save(options);
        return doc.FileName;
    }
    std::filesystem::path folder;
    std::string rtf, encrypted;
};

double OpenMs(const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    vel::TDoc doc(true);
    vel::TDocOpeningOptions options;
    options.FileName = file;
    if (!doc.Load(options)) std::fprintf(stderr, "could not open %s\n", file.c_str());
    return MillisecondsSince(start);
}

// What no encrypted open can go below: the password stretched into its key, the whole body
// deciphered and its check value compared, on bytes already in memory. Adds the time of
// the key alone to keyMs.
double DecipherOnlyMs(const std::string& file, double& keyMs) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    const size_t bodyEnd = bytes.size() - vel::EncryptedCheckSize;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<vel::TBodyDecipher> body =
        vel::GetEncryptionManager().OpenBody(data, kPassword);
    keyMs += MillisecondsSince(start);
    body->Decipher(data + vel::EncryptedHeaderSize, bodyEnd - vel::EncryptedHeaderSize);
    const bool matches = body->CheckMatches(data + bodyEnd);
    const double ms = MillisecondsSince(start);
    if (!matches) std::fprintf(stderr, "the deciphered body of %s does not match\n", file.c_str());
    return ms;
}

void BM_EncryptedOpen(benchmark::State& state) {
    static TEncryptedFiles files;
    TTypedPassword services;
    vel::SetLoadServices(&services);
    double rtf = 0, encrypted = 0, decipher = 0, key = 0;
    for (auto _ : state) {
        rtf += OpenMs(files.rtf);
        encrypted += OpenMs(files.encrypted);
        decipher += DecipherOnlyMs(files.encrypted, key);
    }
    vel::SetLoadServices(nullptr);
    const double runs = static_cast<double>(state.iterations());
    const double bytes = static_cast<double>(std::filesystem::file_size(files.rtf));
    state.counters["MB"] = bytes / 1e6;
    state.counters["rtf_ms"] = rtf / runs;
    state.counters["encrypted_ms"] = encrypted / runs;
    state.counters["decipher_ms"] = decipher / runs;
    // Where the floor lies: the password's key apart, then a byte of the body deciphered
    // (both passes) beside a byte of the whole RTF open.
    state.counters["key_ms"] = key / runs;
    state.counters["cipher_ns_per_byte"] = (decipher - key) / runs * 1e6 / bytes;
    state.counters["rtf_ns_per_byte"] = rtf / runs * 1e6 / bytes;
    state.counters["ratio"] = encrypted / rtf;
    state.counters["floor_ratio"] = decipher / rtf;
    state.counters["goal_ratio"] = kEncryptedRatioGoal;
}
BENCHMARK(BM_EncryptedOpen)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The first manager of the process, cold: measured once, before anything warmed the
    // locale data.
    const auto start = std::chrono::steady_clock::now();
    vel::TLangManager first;
    vel::TSettingsStorage empty;
    first.Load(empty);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first language manager: %.1f ms (goal %.0f ms), %zu names\n", ms,
                kFirstManagerGoalMs, first.Names().size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
