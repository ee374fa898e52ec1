// libFuzzer entry for the RTF round trip: a document read from the input, saved as RTF and
// read again must hold the same text and the same model. Refusing the input is fine; text or
// formatting that the writer cannot give back, a crash or a saved file that cannot be read
// is a fault.

#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

namespace {

// The first place where two dumps part, with some context on either side.
void ReportDifference(const char* what, const std::string& before, const std::string& after,
                      const std::string& rtf) {
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    const size_t from = at > 300 ? at - 300 : 0;
    std::fprintf(
        stderr, "%s differs after a save at %zu:\n%s\n---- read again\n%s\n---- saved\n%s\n", what,
        at, before.substr(from, 600).c_str(), after.substr(from, 600).c_str(), rtf.c_str());
}

// The model of the document's content: every paragraph of the main text (its format,
// characters and character formats, in canonical form) and the table rows. Objects and lists are
// named without their place in the document's lists, which may hold pictures and lists that nothing
// refers to (the writer leaves those out). Formats after a paragraph's last character and field and
// bookmark marks are left out: the reader puts the ends of fields still open at the end of the
// input into the last, empty paragraph, and ends read from a file at the end of the paragraph
// before it.
std::string ContentModel(vel::TDoc& doc) {
    std::string dump = vel::test::RoundTripDump(doc);
    std::string out;
    bool keep = false;
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string_view line(dump.data() + at, end - at);
        if (line.substr(0, 2) != "  ")
            keep = (line.starts_with("paragraph ") && line.find(" story 0") != line.npos) ||
                   line.starts_with("row #");
        if (keep) out.append(line).push_back('\n');
        at = end + 1;
    }
    out = std::regex_replace(out, std::regex("\\[(start|end) #[0-9]+\\]"), "");
    // formats after a paragraph's last character format nothing
    out = std::regex_replace(out, std::regex("( ?<[^<>\n]*>)+\n"), "\n");
    out = std::regex_replace(out, std::regex(" +"), " ");
    out = std::regex_replace(out, std::regex(" \n"), "\n");
    // The last paragraph, which no paragraph mark ends, has the format in effect at the end
    // of the input: RTF gives a paragraph its format at its end.
    const size_t last = out.rfind("paragraph ");
    if (last != std::string::npos) {
        const size_t lineEnd = out.find('\n', last);
        const size_t brace = out.find(" {", last);
        if (out.find("[par]", lineEnd) == std::string::npos && brace < lineEnd)
            out.erase(brace, lineEnd - brace);
    }
    return std::regex_replace(out, std::regex("(object|list=)#[0-9]+"), "$1");
}

} // namespace

// The managers the reader uses live for the process (see RtfFuzzer.cpp).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::SetFontManager(new vel::TFontManager());
    vel::SetTabManager(new vel::TTabManager());
    vel::SetStyleManager(new vel::TStyleManager());
    // A save names the user as who saved last; the writer leaves that out when it is the
    // author, and an empty name is no name to give back.
    vel::Options().General.UsrName = "Fuzzer";
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vel::TDoc first(true);
    if (!vel::LoadRtfFromMemory(first, bytes).Ok()) return 0;

    vel::TMemory memory;
    vel::TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = first.GetMainTextRange();
    if (first.Save(options) != 0) {
        std::fprintf(stderr, "a document that was read could not be saved\n");
        __builtin_trap();
    }
    const std::string rtf(memory.View());

    vel::TDoc second(true);
    second.CreationTime = first.CreationTime;
    if (!vel::LoadRtfFromMemory(second, rtf).Ok()) {
        std::fprintf(stderr, "the saved document cannot be read:\n%s\n", rtf.c_str());
        __builtin_trap();
    }
    const std::string text = vel::test::DumpText(first), textAgain = vel::test::DumpText(second);
    if (text != textAgain) {
        ReportDifference("text", text, textAgain, rtf);
        __builtin_trap();
    }
    const std::string model = ContentModel(first), modelAgain = ContentModel(second);
    if (model != modelAgain) {
        ReportDifference("model", model, modelAgain, rtf);
        __builtin_trap();
    }
    return 0;
}
