// Two large DOCX files, generated: 100,000 paragraphs each in a style of its own choice and
// with run formats of its own, and one picture of 64 megapixels (8,000 x 8,000). Each is
// loaded once, printed beside the goals (2 s, 500 MB at the peak of its load) with what the
// process still holds once the document is closed, before and after the heap gives its free
// pages back as closing a document window does; then loaded again in steady state. The
// paragraphs are also opened, saved as DOCX and the file read back, as the first text
// documents of the process, the three together in at most 2 s.

#include "bench/LoadBench.h"
#include "core/ConstTables.h"
#include "core/Zip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vel;

namespace {

// Both goals are only printed or reported as counters beside the figures; a run that misses them
// still returns 0 from main.
constexpr double kGoalMs = 2000;
constexpr double kGoalMb = 500;
// Only the w and r prefixes are declared for the document and styles roots; markup that needs
// another prefix has to declare it itself, as the picture's inline element does.
const std::string kNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\"";
// The element is left open, so whatever is appended has to end with the closing Relationships tag.
const std::string kRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// The body and styles go in unescaped, so they must already be well-formed XML using the prefixes
// of kNs. Empty styles still give a styles part, while empty media leaves the picture part out.
// False means the archive could not be opened or closed.
bool WritePackage(const std::string& path, const std::string& body, const std::string& styles,
                  const std::string& media) {
    const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    TZipFile zip;
    if (!zip.Open(path)) return false;
    zip.AddBytes("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/"
                 "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"png\" "
                 "ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" "
                 "ContentType=\"" +
                     prefix +
                     "document.main+xml\"/><Override PartName=\"/word/styles.xml\" "
                     "ContentType=\"" +
                     prefix + "styles+xml\"/></Types>",
                 "[Content_Types].xml");
    zip.AddBytes(kRelationships +
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"word/document.xml\"/></Relationships>",
                 "_rels/.rels");
    // Targets are relative to the word folder: media/image1.png is the part added below as
    // word/media/image1.png. The id "img" is the one the picture's r:embed names, so the two have
    // to change together.
    zip.AddBytes(kRelationships +
                     "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                     "<Relationship Id=\"img\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/>"
                     "</Relationships>",
                 "word/_rels/document.xml.rels");
    zip.AddBytes("<w:document " + kNs + "><w:body>" + body + "</w:body></w:document>",
                 "word/document.xml");
    zip.AddBytes("<w:styles " + kNs + ">" + styles + "</w:styles>", "word/styles.xml");
    if (!media.empty()) zip.AddBytes(media, "word/media/image1.png");
    return zip.Close();
}

bool GenerateStyledParagraphs(const std::string& path) {
    std::string styles = "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name "
                         "w:val=\"Normal\"/></w:style>";
    // Each style differs from the next in spacing and size. WordprocessingML counts spacing in
    // twentieths of a point and size in half points, so P5 gets after=100 (5 pt) and sz=23 (11.5
    // pt).
    for (int32_t s = 0; s < 20; ++s)
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"P" + std::to_string(s) +
                  "\"><w:name w:val=\"Para " + std::to_string(s) +
                  "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"" +
                  std::to_string(s * 20) + "\"/></w:pPr><w:rPr><w:sz w:val=\"" +
                  std::to_string(18 + s) + "\"/></w:rPr></w:style>";
    std::string body;
    // The style changes with every paragraph and the colour alternates, so no two neighbours are
    // formatted alike: paragraph 23 takes P3 and FF0000, paragraph 24 takes P4 and 0000FF. The
    // second run's text begins with a space, which xml:space="preserve" keeps.
    for (int32_t i = 0; i < 100000; ++i)
        body += "<w:p><w:pPr><w:pStyle w:val=\"P" + std::to_string(i % 20) +
                "\"/><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/><w:color w:val=\"" +
                (i % 2 ? "FF0000" : "0000FF") + "\"/></w:rPr><w:t>Paragraph " + std::to_string(i) +
                "</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"" +
                "preserve\"> with a styled run of its own.</w:t></w:r></w:p>";
    return WritePackage(path, body, styles, {});
}

// The picture: 8-bit RGB rows of mid grey, deflated a row at a time. Building the whole raw
// image and its packed copy first would take some 400 MB, which the process's peak would then
// report as the load's.
std::string GreyPng(uint32_t width, uint32_t height) {
    // PNG stores its integers with the high byte first: 8000 is 0x1F40 and becomes the bytes 00 00
    // 1F 40. The braces build a string of exactly four characters, zero bytes included.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // A PNG chunk is length, type, data and checksum. The length counts the data alone, but the
    // checksum runs over the type's four letters and then the data, hence the two chained calls.
    // For IEND the data is empty and the second call leaves the checksum as it was.
    auto chunk = [&](std::string& out, const std::string& type, const std::string& data) {
        out += be32(static_cast<uint32_t>(data.size())) + type + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
        crc =
            crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        out += be32(static_cast<uint32_t>(crc));
    };
    // A PNG row starts with a filter byte, here 0 for no filter, followed by three bytes a pixel:
    // 24,001 bytes for a width of 8,000. The rows are all alike, so one buffer serves for the
    // whole picture.
    std::string row = '\0' + std::string(size_t(width) * 3, '\x80'), packed;
    std::vector<Bytef> out(1 << 16);
    // Zeroed fields make zlib use its own default allocators.
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    for (uint32_t y = 0; y < height; ++y) {
        // Only the last row finishes the stream. The others let deflate hold data back, so a row
        // may well yield no output at all.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        // A completely filled output buffer may mean that more is waiting, so deflate is called
        // again until it leaves room; by then it has also taken the whole row.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The length is given because the signature must be exactly eight bytes; the IHDR tail below
    // needs its length too, as it holds zero bytes that would otherwise end the string early.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5));
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

bool GenerateBigPicture(const std::string& path) {
    // The extent is in EMU, 914,400 to the inch, so 5486400 shows the picture 6 inches square
    // whatever its pixel count.
    const std::string body =
        "<w:p><w:r><w:drawing><wp:inline "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:extent "
        "cx=\"5486400\" cy=\"5486400\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip "
        "r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></w:r></w:p>";
    return WritePackage(path, body, {}, GreyPng(8000, 8000));
}

// Saves the document as DOCX to the path and opens that file; both times.
std::pair<double, double> SaveAndReadBack(TDoc& doc, const std::string& path) {
    // The save time covers both building the file in memory and writing it to disk. The document
    // read back is not kept, so its release falls within the second time.
    TMemory memory;
    auto start = std::chrono::steady_clock::now();
    loadbench::SaveToMemory(doc, dfDOCX, memory);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(memory.Bytes(), 1, static_cast<size_t>(memory.Size), file);
        std::fclose(file);
    }
    const double saveMs = loadbench::Ms(start);
    start = std::chrono::steady_clock::now();
    loadbench::LoadFile(path, "saved DOCX");
    return {saveMs, loadbench::Ms(start)};
}

void MeasureRoundTrip(const std::string& path, const std::string& name) {
    const std::string saved = loadbench::TempPath("big-docx", "-saved.docx");
    const auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, "DOCX");
    const double openMs = loadbench::Ms(start);
    const auto [saveMs, readMs] = SaveAndReadBack(*doc, saved);
    std::printf("%s: opened in %.0f ms, saved as DOCX in %.0f ms and read back in %.0f ms, "
                "%.0f ms together (goal %.0f)\n",
                name.c_str(), openMs, saveMs, readMs, openMs + saveMs + readMs, kGoalMs);
    // The case runs after this function has returned, so it captures the paths by value and loads
    // its own document. That load stands before the loop and is not part of the timed iterations.
    benchmark::RegisterBenchmark(("SaveAndReadBack" + name).c_str(), [path, saved](
                                                                         benchmark::State& state) {
        auto opened = loadbench::LoadFile(path, "DOCX");
        for (auto _ : state)
            SaveAndReadBack(*opened, saved);
        state.counters["goal_ms"] = kGoalMs;
    })->Unit(benchmark::kMillisecond);
    // The file stays for the steady-state case; main removes it.
}

void Measure(const std::string& path, const std::string& name) {
    // The peak is restarted before the load so that VmHWM describes this load alone. Where that
    // fails, the printed line says the peak is of the process so far.
    const bool own = loadbench::RestartPeak();
    const double processor = loadbench::ProcessorMs();
    const auto start = std::chrono::steady_clock::now();
    auto doc = loadbench::LoadFile(path, "DOCX");
    const double ms = loadbench::Ms(start), processorMs = loadbench::ProcessorMs() - processor;
    // The document has to be gone before memory is read, or the figures would count it as held.
    // The first reading comes before the free pages are given back, the second is taken in the
    // printf arguments after it.
    doc.reset();
    const double closed = loadbench::ResidentMb("RssAnon:");
    // Stays -1 in the printed line where glibc's mallinfo2 is not available.
    double inUse = -1;
    const auto trimming = std::chrono::steady_clock::now();
    ReleaseFreeHeapPages(); // as closing a document does
#ifdef __GLIBC__
    inUse = static_cast<double>(mallinfo2().uordblks) / 1048576.0;
#endif
    const double trimMs = loadbench::Ms(trimming);
    std::printf(
        "%s: loaded in %.0f ms (goal %.0f; %.0f ms processor), peak %.0f MB %s (goal %.0f); "
        "once closed "
        "the process holds %.0f MB of heap, %.0f MB after giving free pages back in %.1f ms "
        "(%.0f MB of it still allocated)\n",
        name.c_str(), ms, kGoalMs, processorMs, loadbench::ResidentMb("VmHWM:"),
        own ? "while loading it" : "of the process so far", kGoalMb, closed,
        loadbench::ResidentMb("RssAnon:"), trimMs, inUse);
    loadbench::RegisterLoading("Load" + name, path, "DOCX", kGoalMs);
}

} // namespace

int main(int argc, char** argv) {
    loadbench::PrepareEngine();
    const std::string styled = loadbench::TempPath("big-docx", "-styled.docx"),
                      picture = loadbench::TempPath("big-docx", "-picture.docx");
    if (!GenerateStyledParagraphs(styled) || !GenerateBigPicture(picture)) return 1;
    // The picture first: its load's peak is then its own, not the heap the text left.
    Measure(picture, "Picture64Megapixels");
    // Comes before Measure on the same file, whose load would otherwise be the first of the text
    // and leave the round trip a process already warmed up.
    MeasureRoundTrip(styled, "StyledParagraphs100k");
    Measure(styled, "StyledParagraphs100k");
    // The registered cases open the generated files again, so the files may be removed only after
    // this call.
    loadbench::RunRegistered(argc, argv);
    std::remove(styled.c_str());
    // The path is built again from the arguments MeasureRoundTrip uses; change both together or
    // the saved file stays behind.
    std::remove(loadbench::TempPath("big-docx", "-saved.docx").c_str());
    std::remove(picture.c_str());
    FreeSharedManagers();
    return 0;
}
