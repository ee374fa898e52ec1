/*
 * Works out what a field shows and what it points to. The switches are read from the instruction
 * text by the FieldCodes functions on each call; number and date results take their format from it
 * first and pass through the case switch last. Note numbers work the other way: they are handed in
 * by the caller and kept in the field as formatted text.
 */
#include "engine/model/Field.h"

#include "core/ConstTables.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Section.h"

namespace vel {

// Number is stored even when the text is unchanged and false is returned. A field whose Note is
// null is formatted as a footnote.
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

std::string TField::GetTypeName() const {
    if (Type < 92 && FieldTypeNames[Type]) return FieldTypeNames[Type];
    std::u16string keyword = FieldKeyword(Instruction);
    return WideToUtf8(keyword.empty() ? Instruction : keyword);
}

bool TField::HasHyperlinkSwitch() const {
    if (Type != ftPageRef && Type != ftNoteRef) return false;
    TRefFieldInfo info;
    // Serves NOTEREF as well, since both parsers read \h the same way.
    ParsePageRefField(Instruction, info);
    return info.Hyperlink;
}

std::u16string TField::ApplyCaseFormat(std::u16string_view text) const {
    return ApplyCaseSwitch(Instruction, text);
}

std::u16string TField::FormatNumber(int32_t number, int32_t defaultStyle) const {
    std::string text = FormatNumberAs(number, GetFieldNumberFormat(Instruction, defaultStyle));
    return ApplyCaseFormat(std::u16string(text.begin(), text.end()));
}

std::u16string TField::FormatDate(uint32_t locale, double dateTime) const {
    if (dateTime == 0) return {};
    std::string picture = WideToUtf8(GetFieldDateFormat(Instruction));
    if (picture.empty()) {
        // The first format the catalogue offers for the language: for the system's own
        // language its short date, for others the first of the fixed date formats.
        const uint32_t lang = locale ? locale : SystemDefaultLanguage();
        const auto formats = Options().DateTime.GetLangInfo(lang).GetFormatList(Type == 32 ? 2 : 1);
        if (!formats.empty()) picture = formats.front().Text;
    }
    // Uses locale as given, even when it is 0 and the picture came from the system language.
    std::string text = FormatDateTimeWithLocale(picture, locale, dateTime);
    return ApplyCaseFormat(Utf8ToWide(text));
}

TField* TField::FindReferencedNote(TDoc& document) const {
    TRefFieldInfo info;
    ParseNoteRefField(Instruction, info);
    const TField* bookmark = document.FindBookmark(info.Bookmark);
    if (!bookmark) return nullptr;
    auto referenceAt = [&](const TDocPosition& p) -> TField* {
        for (TField* f : document.FieldIndex.Fields)
            if (f->Kind == fkNoteReference && ComparePositions(f->Start, p) == 0) return f;
        return nullptr;
    };
    // With a bookmark from offset 5 to 9, offset 5 is tried first and then 8, the last character
    // inside it. The offset test keeps an end at a paragraph start from giving -1.
    if (TField* at = referenceAt(bookmark->Start)) return at;
    TDocRange range{bookmark->Start, bookmark->End};
    if (!IsFragmentEmpty(range) && bookmark->End.Offset > 0)
        return referenceAt({bookmark->End.Par, bookmark->End.Offset - 1});
    return nullptr;
}

} // namespace vel
