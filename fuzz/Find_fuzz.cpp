// libFuzzer entry for the find pattern compiler and the document matcher. The input's first
// byte picks the options, the bytes up to the first 0 are the pattern (UTF-8, compiled in
// both syntaxes), the rest is the text of a small document's paragraphs (byte 10 ends a
// paragraph). Every compiled pattern is run over the document under a small step budget:
// refusing a pattern is fine; a crash, a read outside the text or a hang (libFuzzer's
// -timeout) is a fault.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "dialogs/find/FindMatcher.h"
#include "dialogs/find/FindPattern.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "ui/FontManager.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::BuildCharacterTables();
    vel::SetFontManager(new vel::TFontManager());
    __lsan_enable();
    return 0;
}

namespace {

void AddParagraph(vel::TDoc& doc, std::string_view text) {
    vel::TPar* p = doc.InsertParagraph(-1);
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 32)
            p->RunBuffer.AppendByte(byte);
        else if (byte == 9 || byte == 16 || byte == 12)
            vel::AppendControlRecord(p->RunBuffer, vel::ccSpecialChar, byte);
    }
    vel::AppendControlRecord(p->RunBuffer, vel::ccSpecialChar, vel::scParagraphMark);
    p->Format = vel::DefaultParFormat;
    p->Index = doc.ParagraphCount() - 1;
    p->RebuildCompanion();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t options = data[0] & 0x0F;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string_view pattern = rest.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? "" : rest.substr(split + 1);

    vel::TDoc doc(true);
    doc.DeleteParagraph(0);
    size_t start = 0;
    for (int count = 0; count < 64; ++count) {
        const size_t end = text.find('\n', start);
        AddParagraph(doc,
                     text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    doc.StoryCounts[0] = doc.ParagraphCount();

    const std::u16string wide = vel::Utf8ToWide(pattern);
    for (bool wildcards : {false, true}) {
        vel::TFindPatterns patterns;
        vel::TPatternSettings settings;
        settings.WholeWords = (options & vel::foWholeWords) != 0;
        settings.WildcardOption = wildcards;
        if (!patterns.CompileFind(wide, wildcards, settings)) continue;
        patterns.CompileReplace(wide, wildcards, settings);
        vel::TDocMatcher matcher(doc, patterns);
        vel::TSearchRequest request;
        request.Options = options;
        request.StepBudget = 200000;
        vel::TDocPosition from{0, 0, 0, 0};
        for (int n = 0; n < 50; ++n) {
            vel::TFindResult found;
            if (matcher.FindFrom(from, from, request, found) != vel::TSearchEnd::Finished ||
                !found.Found)
                break;
            if (vel::ComparePositions(found.End, from) <= 0) break;
            from = found.End;
        }
    }
    return 0;
}
