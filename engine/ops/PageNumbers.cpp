#include "engine/ops/PageNumbers.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoGrouping.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vel {

const char* const PageNumbersRefusedMessage =
    "This document contains one or more nonempty headers or footers. Page numbers cannot be "
    "inserted automatically in the existing headers/footers because this might affect the "
    "current contents of these headers or footers badly.\r\rTo insert a page number, "
    "please\r\r a) activate the \"View | Header and Footer\" mode,\r b) place the caret within "
    "the target header or footer,\r c) use the \"Insert Page Number\" button from the "
    "\"Header/Footer\" toolbar.";

namespace {

constexpr uint8_t kPageNumbersUndoName = 53;

std::array<int32_t, 3> SlotsOf(const TPageNumberPlacement& placement) {
    if (placement.Position == 0) return {hfOddHeader, hfEvenHeader, hfFirstHeader};
    return {hfOddFooter, hfEvenFooter, hfFirstFooter};
}

// The paragraphs of a header or footer text.
bool HolderParagraphs(const TDoc& doc, const TField* holder, int32_t& first, int32_t& last) {
    TDocRange range;
    if (!holder || !doc.GetFieldRange(holder, range)) return false;
    first = range.Start.Par;
    last = range.End.Par;
    if (last > first && range.End.Offset == 0) --last;
    return first >= 0 && last >= first && last < doc.ParagraphCount();
}

// A paragraph with text holds nothing but one PAGE field.
bool HoldsOnlyPageNumber(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p || p->CharCount() <= 1) return true;
    TDocRange field;
    if (!doc.FindFieldAt({paragraph, 0, 0, 0}, &field, nullptr, ftPage, fkField)) return false;
    const bool startsFirst =
        field.Start.Par < paragraph || (field.Start.Par == paragraph && field.Start.Offset == 0);
    const bool endsLast = field.End.Par > paragraph ||
                          (field.End.Par == paragraph && field.End.Offset >= p->CharCount() - 1);
    return startsFirst && endsLast;
}

bool TextsHoldOnlyPageNumbers(const TDoc& doc, const TPageNumberPlacement& placement) {
    const bool headers = placement.Position == 0;
    for (const auto& section : doc.Sections)
        for (int32_t slot = 0; slot < HEADER_FOOTER_SLOTS; ++slot) {
            const bool header =
                slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
            if (header != headers) continue;
            int32_t first = 0, last = -1;
            if (!HolderParagraphs(doc, section->HeaderFooter[static_cast<size_t>(slot)], first,
                                  last))
                continue;
            for (int32_t i = first; i <= last; ++i)
                if (!HoldsOnlyPageNumber(doc, i)) return false;
        }
    return true;
}

// Empties the text's paragraphs, puts a PAGE field at its start and aligns it.
void NumberHolder(TDoc& doc, TField* holder, int32_t alignment) {
    int32_t first = 0, last = -1;
    if (!HolderParagraphs(doc, holder, first, last)) return;
    for (int32_t i = last; i >= first; --i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p || p->CharCount() <= 1) continue;
        TDocPosition start{i, 0, 0, 0}, end{i, p->CharCount() - 1, 0, 0};
        doc.Perform(otDeleteText, {nullptr, &start, &end});
    }
    if (!HolderParagraphs(doc, holder, first, last)) return;
    doc.ClearSelection(0);
    doc.SetCaretPosition({first, 0, 0, 0}, 0);
    doc.SelectionAnchor = doc.Caret;
    doc.GetParagraphCharFormat(first, 0, doc.TypingFormat);
    int32_t type = ftPage;
    std::u16string none;
    doc.Perform(otInsertFieldOfType, {&type, &none});
    // A number in place of the placeholder for the story to keep (each page shows its own
    // over it, and saving writes it).
    TDocRange text;
    TFieldTypeSet pages;
    pages.set(ftPage);
    if (doc.GetFieldRange(holder, text)) doc.Perform(otUpdateFields, {nullptr, &text, &pages});
    if (!HolderParagraphs(doc, holder, first, last)) return;
    TParFormat format = UndefinedParFormat;
    format[paAlignment] = alignment;
    const TDocRange range{{first, 0, 0, 0}, {last, 0, 0, 0}};
    doc.Perform(otFormatParagraphs, {nullptr, &range, &format});
}

} // namespace

bool InsertPageNumbers(TDoc& doc, const TPageNumberPlacement& placement) {
    if (!TextsHoldOnlyPageNumbers(doc, placement)) {
        ShowWarningMessage(PageNumbersRefusedMessage);
        return false;
    }
    // The caret and a selection of one range come back afterwards: the main text before the
    // header and footer texts keeps its positions.
    const TDocPosition caret = doc.Caret;
    const bool selected = doc.HasSelection() && doc.Selection->GetCount() == 1;
    const TDocRange selection = selected ? doc.Selection->GetItem(0) : TDocRange{};
    const uint32_t serial = doc.GetLastOperationSerial();
    const uint8_t alignment = placement.Alignment <= 4 ? placement.Alignment : 2;
    const bool facing = alignment == 3 || alignment == 4;
    const bool firstShown = placement.FirstPage != 0;

    // The first section's page setup: facing pages for inside and outside numbers, its own
    // first page when that shows no number.
    if (TSection* section = doc.GetSectionOfParagraph(0)) {
        TPageSetup setup = section->PageSetup;
        setup.SetFlagByte(1, facing);
        setup.SetFlagByte(2, !firstShown);
        if (!(setup == section->PageSetup)) {
            const TDocRange range{{section->FirstParagraph, 0, 0, 0},
                                  {section->LastParagraph, 0, 0, 0}};
            doc.UndoNameOverride = kPageNumbersUndoName;
            doc.Perform(otChangePageSettings, {&setup, &range});
        }
    }
    // Creating the texts brings the Header and Footer styles in as a step of its own.
    doc.UndoNameOverride = kPageNumbersUndoName;
    doc.Perform(otCreateHeaderFooters);
    doc.UndoNameOverride = 255;

    const std::array<int32_t, 3> slots = SlotsOf(placement);
    // Inside numbers stand left on odd pages and right on even ones; outside the reverse.
    const int32_t oddAlign = alignment == 3 ? 0 : alignment == 4 ? 2 : alignment;
    const int32_t evenAlign = alignment == 3 ? 2 : alignment == 4 ? 0 : alignment;
    std::vector<TField*> done;
    auto number = [&](TField* holder, int32_t align) {
        if (!holder || std::find(done.begin(), done.end(), holder) != done.end()) return;
        done.push_back(holder);
        NumberHolder(doc, holder, align);
    };
    for (const auto& section : doc.Sections) {
        number(section->HeaderFooter[static_cast<size_t>(slots[0])], oddAlign);
        number(section->HeaderFooter[static_cast<size_t>(slots[1])], evenAlign);
        if (!facing && firstShown)
            number(section->HeaderFooter[static_cast<size_t>(slots[2])], alignment);
    }
    JoinOperationsSince(doc, serial, TJoinedName::First);
    doc.ClearSelection(0);
    doc.SetCaretPosition(doc.ClampPosition(caret), 0);
    doc.SelectionAnchor = doc.Caret;
    if (selected)
        doc.SetSelection(selection.Start.Par, selection.Start.Offset, selection.End.Par,
                         selection.End.Offset, 0);
    return true;
}

} // namespace vel
