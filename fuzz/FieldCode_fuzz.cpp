// Field instructions come from other programs' files. The input (as UTF-16 code units, and
// its bytes as Latin-1) is read as a HYPERLINK, TOC, PAGEREF and STYLEREF instruction and as
// a date picture: any text parses, and what the program builds from a parse reads back to
// the same thing (building twice gives the same instruction).

#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"

#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    __lsan_enable();
    return 0;
}

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const vel::TStyleList& Styles() {
    static const std::unique_ptr<vel::TStyleList> list = [] {
        auto styles = std::make_unique<vel::TStyleList>();
        for (const char* name : {"Normal", "heading 1", "Chapter \"One\"", "Title"}) {
            auto style = std::make_unique<vel::TStyle>(styles.get());
            style->Name = style->DisplayName = name;
            styles->Add(std::move(style));
        }
        return styles;
    }();
    return *list;
}

void Exercise(const std::u16string& instruction) {
    vel::THyperlinkInfo link;
    vel::ParseHyperlinkField(instruction, link);
    const std::u16string builtLink =
        vel::BuildHyperlinkField(link.Address, link.Location, link.Tooltip);
    vel::ParseHyperlinkField(builtLink, link);
    Check(vel::BuildHyperlinkField(link.Address, link.Location, link.Tooltip) == builtLink);

    vel::TTocOptions toc;
    vel::ParseTocField(instruction, toc);
    Check(toc.Levels >= 1 && toc.Levels <= 9);
    const std::u16string builtToc = vel::BuildTocField(toc);
    vel::ParseTocField(builtToc, toc);
    Check(vel::BuildTocField(toc) == builtToc);

    vel::TRefFieldInfo reference;
    vel::ParsePageRefField(instruction, reference);
    const std::u16string builtReference = vel::BuildPageRefField(reference);
    vel::ParsePageRefField(builtReference, reference);
    Check(vel::BuildPageRefField(reference) == builtReference);

    bool numberFlag = false;
    int32_t styleIndex = -1;
    std::string styleName;
    vel::ParseStyleRefField(instruction, &Styles(), numberFlag, styleIndex, styleName);
    Check(styleIndex >= -1 && styleIndex < Styles().Count());

    vel::SplitFieldCode(instruction);
    vel::GetFieldDateFormat(instruction);
    vel::TField field(vel::fkField, 31); // DATE
    field.Instruction = instruction;
    field.FormatDate(0x0409, 46095.5); // 14 March 2026, noon
    field.FormatNumber(1234, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min<size_t>(size, 4096);
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2)
        wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    Exercise(wide);
    Exercise(std::u16string(data, data + size));
    return 0;
}
