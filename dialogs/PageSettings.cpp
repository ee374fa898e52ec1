/*
 * Adjusts and checks a page setup record: paper size, orientation, margins, and the sections the
 * result is applied to. The helpers change or test the setup in place and keep no state of their
 * own. CheckPageSettingsOnOk joins them in a fixed order, page fit, then printable area, then
 * section groups, and its result says whether the dialog may close. A range whose start paragraph
 * is kUndefinedWord stands for no widened range.
 */
#include "dialogs/PageSettings.h"

#include "core/ConstTables.h"
#include "core/Units.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vel {

namespace {

// Each number serves both as the index into OptionalMessages and as the id passed to
// ShowOptionalMessage, so the two uses must stay in step.
constexpr uint8_t kPrintableAreaMessage = 23;
constexpr uint8_t kContinuousSectionsMessage = 7;

// Swaps the sides only when they contradict the landscape flag: 600 by 800 with the flag set
// becomes 800 by 600. A square page is left alone.
void Orient(TPageSetup& setup) {
    const bool landscape = setup[psLandscape] != 0;
    if ((landscape && setup[psWidth] < setup[psHeight]) ||
        (!landscape && setup[psWidth] > setup[psHeight]))
        std::swap(setup[psWidth], setup[psHeight]);
}

// The range of the paragraphs of a section, from the start of its first paragraph to the
// end of its last one.
TDocRange SectionRange(TDoc& document, const TSection* first, const TSection* last) {
    TDocRange range;
    MakePosition(first->FirstParagraph, 0, range.Start);
    const TPar* par = document.GetParagraph(last->LastParagraph);
    // The end offset is the paragraph's character count, which takes in the whole last paragraph;
    // if the lookup gives null it falls back to 0.
    MakePosition(last->LastParagraph, par ? par->CharCount() : 0, range.End);
    return range;
}

} // namespace

std::string PaperFormatName(int32_t index) {
    // An index outside the predefined sizes, negative ones included, gets the custom entry's name.
    if (index < 0 || index >= kPredefinedPaperCount) return PaperSizes[kCustomPaperIndex].Name;
    std::string name = PaperSizes[index].Name;
    name.erase(std::remove(name.begin(), name.end(), '^'), name.end());
    return name;
}

int32_t MatchPaperFormat(const TPageSetup& setup) {
    return FindPageSizeIndex(setup[psWidth], setup[psHeight]);
}

void ChoosePaperFormat(TPageSetup& setup, int32_t index) {
    if (index < 0 || index >= kPredefinedPaperCount) return;
    setup[psWidth] = PaperSizes[index].Width;
    setup[psHeight] = PaperSizes[index].Height;
    // The table sizes are taken as portrait, so the landscape flag decides the swap and is itself
    // left unchanged.
    if (setup[psLandscape] != 0) std::swap(setup[psWidth], setup[psHeight]);
}

void SetPageOrientation(TPageSetup& setup, bool landscape) {
    // Leaving early when the flag already agrees keeps a hand-entered 900 by 600 portrait page
    // from being turned by a repeated choice of portrait.
    if ((setup[psLandscape] != 0) == landscape) return;
    setup[psLandscape] = landscape ? 1 : 0;
    Orient(setup);
}

int32_t MaxVerticalMargin(const TPageSetup& setup) {
    // This limits one margin by itself, without subtracting the opposite one; CheckMarginsFitPage
    // tests the pair. A page shorter than kMinTextExtent gives 0, not a negative limit.
    return std::max(0, setup[psHeight] - kMinTextExtent);
}

int32_t MaxHorizontalMargin(const TPageSetup& setup) {
    return std::max(0, setup[psWidth] - kMinTextExtent);
}

std::string CheckMarginsFitPage(const TPageSetup& setup) {
    // 64-bit sums: the boxes hold any valid number, and two large margins must not wrap.
    const int64_t across = int64_t{setup[psLeft]} + setup[psRight] + kMinTextExtent;
    const int64_t down = int64_t{setup[psTop]} + setup[psBottom] + kMinTextExtent;
    // An exact fit passes, because only a width below the sum is refused. When both directions
    // fail, just the width message is returned.
    if (setup[psWidth] < across) return "The left/right margins are too large for the page width.";
    if (setup[psHeight] < down) return "The top/bottom margins are too large for the page height.";
    return {};
}

// A margin equal to its minimum counts as inside. Header and footer distances are measured against
// the top and bottom minima, and only when headersCount is true.
bool IsOutsidePrintableArea(const TPageSetup& setup, const TPrinterMinMargins& minima,
                            bool headersCount) {
    if (setup[psLeft] < minima.Left || setup[psTop] < minima.Top || setup[psRight] < minima.Right ||
        setup[psBottom] < minima.Bottom)
        return true;
    return headersCount &&
           (setup[psHeaderDistance] < minima.Top || setup[psFooterDistance] < minima.Bottom);
}

// Values are only ever raised, so larger margins survive. Afterwards IsOutsidePrintableArea
// returns false for the same minima and headersCount.
void RaiseToPrintableArea(TPageSetup& setup, const TPrinterMinMargins& minima, bool headersCount) {
    setup[psLeft] = std::max(setup[psLeft], minima.Left);
    setup[psTop] = std::max(setup[psTop], minima.Top);
    setup[psRight] = std::max(setup[psRight], minima.Right);
    setup[psBottom] = std::max(setup[psBottom], minima.Bottom);
    if (!headersCount) return;
    setup[psHeaderDistance] = std::max(setup[psHeaderDistance], minima.Top);
    setup[psFooterDistance] = std::max(setup[psFooterDistance], minima.Bottom);
}

bool DocumentHasHeadersOrFooters(const TDoc& document) {
    // Every page shows the header and footer its section holds or inherits, so one slot
    // filled anywhere puts a header or footer box on some page.
    for (const auto& section : document.Sections)
        for (const TField* slot : section->HeaderFooter)
            if (slot) return true;
    return false;
}

TSectionGroupScope WidenToSectionGroups(TDoc& document, int32_t applyTo) {
    TSectionGroupScope out;
    MakePosition(kUndefinedWord, 0, out.Range.Start);
    if (applyTo != asThisSection && applyTo != asSelectedSections) return out;
    out.Applies = true;
    // Must precede the lookups below, since SectionRange reads the sections' first and last
    // paragraph numbers.
    document.UpdateSectionRanges();
    TSection* first = nullptr;
    TSection* last = nullptr;
    // With no selection, or an empty one, the selected-sections choice falls back to the section
    // holding the caret.
    if (applyTo == asThisSection || !document.Selection || document.Selection->GetCount() == 0) {
        first = last = document.GetSectionOfParagraph(document.Caret.Par);
    } else {
        const TCompoundFragment& selection = *document.Selection;
        first = document.GetSectionOfParagraph(selection.GetItem(0).Start.Par);
        // Spans from the first selected piece to the last, so sections lying between separate
        // pieces are included.
        last = document.GetSectionOfParagraph(selection.GetItem(selection.GetCount() - 1).End.Par);
    }
    if (!first || !last) return out;
    const TDocRange chosen = SectionRange(document, first, last);
    const size_t chosenCount = document.GetSectionsOfRange(chosen.Start.Par, chosen.End.Par).size();
    document.ExpandRangeToSectionGroups(chosen, out.Range);
    const size_t widened =
        document.GetSectionsOfRange(out.Range.Start.Par, out.Range.End.Par).size();
    out.SectionCount = static_cast<int32_t>(widened);
    // If two chosen sections widen to four, Grew is true and SectionCount is 4, the total and not
    // the number added.
    out.Grew = widened > chosenCount;
    return out;
}

TPageOkResult CheckPageSettingsOnOk(const TPageOkRequest& request, TPageSetup& setup,
                                    TDocRange& scope) {
    // Reset before any return, so scope holds a real range only after a Yes to the section
    // question.
    MakePosition(kUndefinedWord, 0, scope.Start);
    const std::string fit = CheckMarginsFitPage(setup);
    if (!fit.empty()) {
        ShowInfoMessage(fit);
        return TPageOkResult::StayOpen;
    }

    const TPrinterMinMargins minima =
        GetPrinterMinMargins(nullptr, nullptr, setup[psWidth], setup[psHeight],
                             static_cast<uint8_t>(setup[psLandscape]));
    const bool headersCount = request.Document && DocumentHasHeadersOrFooters(*request.Document);
    if (IsOutsidePrintableArea(setup, minima, headersCount)) {
        if (request.ShowMarginsPage) request.ShowMarginsPage(request.Context);
        switch (ShowOptionalMessage(OptionalMessages[kPrintableAreaMessage].Text, mtConfirmation,
                                    kPrintableAreaMessage)) {
        case mrYes:
            RaiseToPrintableArea(setup, minima, headersCount);
            // The fit check above saw the margins before they were raised, so the new values are
            // tested only by another call.
            return TPageOkResult::MarginsRaised;
        case mrNo:
            // No keeps the margins as entered and goes on to the section check; an answer other
            // than Yes or No keeps the dialog open.
            break;
        default:
            return TPageOkResult::StayOpen;
        }
    }

    if (request.Document && (request.CommandFlags & cfNoContinuousSectionCheck) == 0) {
        const TSectionGroupScope group = WidenToSectionGroups(*request.Document, request.ApplyTo);
        if (group.Applies && group.Grew) {
            char text[1024];
            std::snprintf(text, sizeof text, OptionalMessages[kContinuousSectionsMessage].Text,
                          static_cast<int>(group.SectionCount));
            switch (ShowOptionalMessage(text, mtConfirmation, kContinuousSectionsMessage)) {
            case mrYes:
                scope = group.Range;
                break;
            case mrNo:
                // No still closes the dialog, but scope stays undefined, so the caller gets no
                // widened range.
                break;
            default:
                return TPageOkResult::StayOpen;
            }
        }
    }
    return TPageOkResult::Close;
}

TPageSettingsMemory& PageSettingsMemory() {
    // Created on the first call and shared by all later ones, so changes made through the
    // reference last until the program ends.
    static TPageSettingsMemory memory;
    return memory;
}

} // namespace vel
