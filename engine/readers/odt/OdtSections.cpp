// The OpenDocument reader's sections: a section with columns becomes a section of the
// document of its own, joined to its neighbours by continuous breaks.

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/odt/OdtReaderImpl.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kMaxTwips = 31680;

bool EndsWith(const TPar& p, uint8_t kind) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == kind;
}

// The paragraph's closing mark becomes the break that ends the section.
void MarkSectionBreak(TPar& p, const TSection& ended) {
    if (!EndsWith(p, scParagraphMark)) return;
    uint8_t* bytes = p.RunBuffer.Bytes();
    const int32_t at = p.BufferOffset(p.CharCount() - 1);
    WriteRecord(bytes + at, ccSectionBreak, static_cast<int32_t>(ended.Handle()));
    p.Companion.Bytes()[p.CharCount() - 1] = scSectionBreak;
}

} // namespace

TXML* OdtStyleProps(TXML* automatic, std::string_view name, std::string_view props) {
    if (name.empty()) return XmlEmptyNode();
    TXML* style = automatic->FindChildByAttribute("style:style", "style:name", Utf8ToWide(name));
    return style->FindChild(props);
}

void TOdtReader::ReadSection(TXML* node, int32_t depth) {
    TXML* props = OdtStyleProps(automaticStyles_, OdtAttr(node, "text:style-name"),
                                "style:section-properties");
    const int32_t columns =
        OdtNumber(OdtAttr(props->FindChild("style:columns"), "fo:column-count"), 1);
    // Only columns need a section of their own; breaks never stand in a table or a note.
    if (inSection_ || inNote_ || table_.Depth > 0 || columns <= 1 || doc_.Sections.empty())
        return ReadBody(node, depth);
    inSection_ = true;
    const size_t before = doc_.Paragraphs.size();
    ReadBody(node, depth);
    inSection_ = false;
    auto& pars = doc_.Paragraphs;
    if (pars.size() <= before) return;
    ChargeWork(2 * static_cast<int64_t>(sizeof(TSection)));
    // The text before ends its section with a continuous break.
    if (before >= 2 && !EndsWith(*pars[before - 2], scSectionBreak)) {
        TSection& previous = *doc_.Sections.back();
        previous.Format[sfBreakType] = 0;
        MarkSectionBreak(*pars[before - 2], previous);
        doc_.AddSection()->AssignFormat(previous);
    }
    TSection& own = *doc_.Sections.back();
    own.Format[sfBreakType] = 0;
    ReadOdtColumns(props, own);
    MarkSectionBreak(*pars[pars.size() - 2], own);
    TSection& after = *doc_.AddSection();
    after.AssignFormat(own);
    after.Format[sfColumnCount] = 1;
    after.Format[sfEqualColumns] = 1;
    after.Format[sfLineBetween] = 0;
}

void TOdtReader::ReadOdtColumns(TXML* props, TSection& section) {
    TXML* columns = props->FindChild("style:columns");
    TSectionFormat& f = section.Format;
    const int32_t gap = std::clamp(ParseOdtLength(OdtAttr(columns, "fo:column-gap")), 0, kMaxTwips);
    f[sfColumnCount] =
        std::clamp(OdtNumber(OdtAttr(columns, "fo:column-count"), 1), 1, MAX_COLUMNS);
    f[sfColumnGap] = gap;
    f[sfEqualColumns] = 1;
    TXML* separator = columns->FindChild("style:column-sep");
    f[sfLineBetween] =
        separator != XmlEmptyNode() && OdtAttr(separator, "style:style") != "none" ? 1 : 0;
    std::vector<int64_t> relative, spacing;
    for (TXML* column : columns->Children()) {
        if (column->Tag != "style:column" || relative.size() >= MAX_COLUMNS) continue;
        std::string width = OdtAttr(column, "style:rel-width");
        if (width.ends_with('*')) width.pop_back();
        relative.push_back(std::clamp(OdtNumber(width, 0), 0, 1 << 20));
        const std::string end = OdtAttr(column, "fo:end-indent");
        spacing.push_back(end.empty() ? gap : std::clamp(ParseOdtLength(end), 0, kMaxTwips));
        if (spacing.size() > 1)
            spacing[spacing.size() - 2] +=
                std::clamp(ParseOdtLength(OdtAttr(column, "fo:start-indent")), 0, kMaxTwips);
    }
    int64_t sum = 0;
    for (int64_t r : relative)
        sum += r;
    const TPageSetup& page = section.PageSetup;
    const int64_t available = int64_t{page[psWidth]} - page[psLeft] - page[psRight];
    // Widths that sum to nothing, or a page without room, give equal columns.
    if (relative.empty() || sum <= 0 || available <= 0) return;
    const int32_t count = static_cast<int32_t>(relative.size());
    f[sfColumnCount] = count;
    f[sfEqualColumns] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        int64_t width = relative[k] * available / sum;
        if (i + 1 < count) width -= spacing[k] / 2;
        if (i > 0) width -= spacing[k - 1] / 2;
        f.Column(i, clWidth) = static_cast<int32_t>(std::clamp<int64_t>(width, 1, kMaxTwips));
        f.Column(i, clGap) =
            i + 1 < count ? static_cast<int32_t>(std::clamp<int64_t>(spacing[k], 0, kMaxTwips)) : 0;
    }
}

// A document that ends with a section ends in it: the empty paragraph after the last break
// goes, and the break becomes a paragraph mark.
void TOdtReader::DropTrailingSection() {
    auto& pars = doc_.Paragraphs;
    if (pars.size() < 2 || pars.back()->CharCount() > 0 || doc_.Sections.size() < 2) return;
    TPar& previous = *pars[pars.size() - 2];
    if (!EndsWith(previous, scSectionBreak)) return;
    TPar::Recycle(pars.back());
    pars.pop_back();
    st_.CurPar = pars.back();
    doc_.Sections.pop_back();
    const int32_t at = previous.BufferOffset(previous.CharCount() - 1);
    WriteRecord(previous.RunBuffer.Bytes() + at, ccSpecialChar, scParagraphMark);
    previous.Companion.Bytes()[previous.CharCount() - 1] = scParagraphMark;
    doc_.SetFlag(flSectionRangesStale, true);
}

} // namespace vel
