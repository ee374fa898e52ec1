#include "engine/model/Field.h"

#include "engine/model/AutoList.h"
#include "engine/model/Section.h"

namespace vel {

bool TField::SetNoteNumber(const TSection* section, int32_t number) {
    Number = number;
    bool endnote = Note && Note->Endnote != 0;
    TSection defaults;
    const TSection& s = section ? *section : defaults;
    std::string text = FormatNoteNumber(number, (endnote ? s.Endnotes : s.Footnotes).NumberFormat);
    if (text == ResultText) return false;
    ResultText = std::move(text);
    return true;
}

} // namespace vel
