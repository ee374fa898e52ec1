// Building the tree of a 10 MB WordprocessingML-like document, in MB/s of input, beside the
// goal of 400 MB/s. The document's bytes are handed to the parser as a reader hands them
// (moved in); copying them for each round is not timed.

#include "core/Xml.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr double GoalMBps = 400;

std::string MakeDocument(size_t targetBytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"><w:body>";
    for (int i = 0; xml.size() < targetBytes; ++i) {
        xml += "<w:p w:rsidR=\"00A1B2C3\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/>"
               "</w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">"
               "Paragraph ";
        xml += std::to_string(i);
        xml += " with caf\xC3\xA9 text &amp; a reference &#x20AC; and some more words to fill "
               "the line </w:t></w:r></w:p>\r\n";
    }
    xml += "</w:body></w:document>";
    return xml;
}

void BM_ParseXml10MB(benchmark::State& state) {
    const std::string document = MakeDocument(10 << 20);
    vel::XmlTrimUnlessPreserved = 1;
    // The first tree of a process takes its memory from the system; later ones reuse the
    // pool's. The first is timed apart, so the rounds measure the parser itself.
    std::string bytes = document;
    const auto start = std::chrono::steady_clock::now();
    vel::FreeXmlTree(vel::ParseXmlDocument(std::move(bytes)));
    const double first =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        state.PauseTiming();
        bytes.reserve(document.size() + 4);
        bytes.assign(document);
        state.ResumeTiming();
        vel::TXmlTree root(vel::ParseXmlDocument(std::move(bytes)));
        benchmark::DoNotOptimize(root.get());
        bytes = std::string();
    }
    vel::XmlTrimUnlessPreserved = 0;
    const double total =
        static_cast<double>(state.iterations()) * static_cast<double>(document.size());
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
    state.counters["goal MB/s"] = GoalMBps;
    state.counters["first tree MB/s"] = static_cast<double>(document.size()) / 1e6 / first;
}
BENCHMARK(BM_ParseXml10MB)->Unit(benchmark::kMillisecond);

} // namespace
