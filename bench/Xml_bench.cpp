// Parsing a 10 MB WordprocessingML-like document, in MB/s of input.

#include "core/Xml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string MakeDocument(size_t targetBytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"><w:body>";
    for (int i = 0; xml.size() < targetBytes; ++i) {
        xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/></w:pPr>"
               "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">"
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
    for (auto _ : state) {
        vel::TXmlTree root(vel::ParseXmlDocument(document));
        benchmark::DoNotOptimize(root.get());
        vel::ClearXmlAttributes();
    }
    vel::XmlTrimUnlessPreserved = 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_ParseXml10MB)->Unit(benchmark::kMillisecond);

} // namespace
