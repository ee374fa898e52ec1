#include "engine/model/Field.h"

#include "engine/model/AutoList.h"
#include "engine/model/Section.h"

namespace vel {

bool TField::SetNoteNumber(const TSection* section, int32_t number) {
    Number = number;
    bool endnote = Note && Note->Endnote != 0;
    // Without a section: footnotes 1, 2, 3 and endnotes i, ii, iii, as a new section has.
    int32_t format = endnote ? (section ? section->Endnotes.NumberFormat : 2)
                             : (section ? section->Footnotes.NumberFormat : 0);
    std::string text = FormatNoteNumber(number, format);
    if (text == ResultText) return false;
    ResultText = std::move(text);
    return true;
}

} // namespace vel
