// A document whose style sheet holds 20,000 paragraph styles, each named apart, as a generated
// or hostile RTF file holds them: opened, saved as DOCX, RTF and Word 97-2003, and each saved
// file opened again. Every style's name is looked up among the styles read before it, so a
// search of the whole sheet per style once took 21 s. Goal: every step in at most 200 ms.

#include "bench/LoadBench.h"
#include "core/ConstTables.h"
#include "core/Memory.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/Save.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vel;

namespace {

constexpr int32_t kStyles = 20000;
constexpr double kGoalMs = 200;

// Styles 1..20000 based on Normal, each with a size and a space after of its own; a
// paragraph in every hundredth.
bool GenerateRtf(const std::string& path) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}";
    for (int32_t i = 1; i <= kStyles; ++i)
        rtf += "{\\s" + std::to_string(i) + "\\sbasedon0\\snext0\\fs" +
               std::to_string(16 + i % 20) + "\\sa" + std::to_string(i % 200) + " Custom style " +
               std::to_string(i) + ";}\n";
    rtf += "}";
    for (int32_t i = 1; i <= kStyles; i += kStyles / 200)
        rtf += "\\pard\\plain\\s" + std::to_string(i) + " Paragraph in style " + std::to_string(i) +
               ".\\par\n";
    std::ofstream(path, std::ios::binary) << rtf << "}";
    return std::filesystem::file_size(path) > 0;
}

// The time to write the document in the format; the bytes are then put in the file.
double Save(TDoc& doc, const std::string& path, int32_t format) {
    TMemory memory;
    const double ms = loadbench::SaveToMemory(doc, format, memory);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(memory.Bytes()), memory.Size);
    return ms;
}

// Opens the file, printing the time and the styles read beside the goal.
std::unique_ptr<TDoc> Open(const std::string& path, const char* kind) {
    const auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, kind);
    const double ms = loadbench::Ms(start);
    std::printf("  opened as %-6s %6.0f ms (goal %.0f), %d styles\n", kind, ms, kGoalMs,
                doc->Styles ? doc->Styles->Count() : 0);
    return doc;
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string rtf = loadbench::TempPath("many-styles", ".rtf");
    if (!GenerateRtf(rtf)) return 1;
    std::printf("%d named styles:\n", kStyles);
    auto doc = Open(rtf, "RTF");
    const struct {
        int32_t Format;
        const char* Kind;
        const char* Extension;
    } formats[] = {
        {dfDOCX, "DOCX", ".docx"}, {dfRTF, "RTF", ".saved.rtf"}, {dfDOC, ".doc", ".doc"}};
    std::vector<std::string> saved;
    for (const auto& format : formats) {
        saved.push_back(loadbench::TempPath("many-styles", format.Extension));
        std::printf("  saved as  %-6s %6.0f ms (goal %.0f)\n", format.Kind,
                    Save(*doc, saved.back(), format.Format), kGoalMs);
        Open(saved.back(), format.Kind);
    }
    loadbench::RegisterLoading("OpenRtf", rtf, "RTF", kGoalMs);
    for (size_t i = 0; i < saved.size(); ++i)
        loadbench::RegisterLoading(std::string("Open") + formats[i].Kind, saved[i], formats[i].Kind,
                                   kGoalMs);
    loadbench::RunRegistered(argc, argv);
    std::remove(rtf.c_str());
    for (const std::string& path : saved)
        std::remove(path.c_str());
    FreeSharedManagers();
    return 0;
}
