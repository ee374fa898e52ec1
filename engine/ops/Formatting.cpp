// The formatting commands. ChangePageSettings changes one page-setup value, or the whole
// page setup, of every section a range touches, each value kept inside the page that
// governs its section; FormatParagraphs and FormatFont record one step per range.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

std::vector<TDocRange> FormattingRanges(TDoc& doc, const TCompoundFragment* fragment,
                                        const TDocRange* range) {
    if (range) return {*range};
    if (!fragment && !doc.HasSelection()) return {{doc.Caret, doc.Caret}};
    TCompoundFragment copy(fragment ? *fragment : *doc.Selection);
    copy.Normalize();
    std::vector<TDocRange> out;
    for (int32_t i = 0; i < copy.GetCount(); ++i)
        out.push_back(copy.GetItem(i));
    return out;
}

namespace {

// Caret and selection stay as they were.
void RestoreCaretAndSelection(TDoc& doc) {
    TPostActions& actions = doc.GetPostActions();
    actions.Caret = doc.Caret;
    actions.Selection->Assign(*doc.Selection);
}

// The format a paragraph gets from a request: the leftmost edge (left indent plus a hanging
// first line) stays where it was when only one of the two indents is given.
TParFormat RequestFor(const TParFormat& old, const TParFormat& request) {
    TParFormat f = request;
    const bool first = request[paFirstIndent] != UNDEFINED_VALUE;
    const bool left = request[paLeftIndent] != UNDEFINED_VALUE;
    if (first && !left) {
        const int32_t edge = old[paLeftIndent] + std::min(0, old[paFirstIndent]);
        f[paLeftIndent] = request[paFirstIndent] < 0 ? edge - request[paFirstIndent] : edge;
    } else if (left && !first) {
        f[paLeftIndent] = old[paFirstIndent] < 0 ? request[paLeftIndent] - old[paFirstIndent]
                                                 : request[paLeftIndent];
    }
    return f;
}

} // namespace

void TDoc::ChangePageSettings(const TPageSetup& request, const TDocRange& range) {
    // The step's kind: the first value the request gives, or the whole setup when it gives
    // all four margins; none at all turns the page.
    auto given = [&](int word) { return request[word] != UNDEFINED_VALUE; };
    int32_t kind = 6;
    if (given(psLeft)) {
        kind = given(psRight) && given(psTop) && given(psBottom) ? 7 : 0;
    } else {
        for (int32_t k = 1; k <= 5; ++k)
            if (given(psLeft + k)) {
                kind = k;
                break;
            }
    }
    auto step = std::make_unique<TChangePageParamsOperation>(this, range, kind, request);
    if (kind <= 5) {
        // Each section's value stays inside the page of its section group's first section.
        const std::vector<TSection*> sections = GetSectionsOfRange(range.Start.Par, range.End.Par);
        for (size_t k = 0; k < sections.size() && k < step->Setups.size(); ++k) {
            const TSection* group = GetSectionGroupStart(sections[k]->FirstParagraph);
            const TPageSetup& page = group ? group->PageSetup : sections[k]->PageSetup;
            int32_t& value = step->Setups[k][psLeft + kind];
            int32_t limit = value;
            switch (kind) {
            case 0:
                limit = page[psWidth] - page[psRight] - 180;
                break;
            case 1:
                limit = page[psWidth] - page[psLeft] - 180;
                break;
            case 2:
                limit = page[psHeight] - page[psBottom] - 180;
                break;
            case 3:
                limit = page[psHeight] - page[psTop] - 180;
                break;
            default:
                limit = page[psHeight] * 40 / 100;
                break;
            }
            value = std::min(value, limit);
        }
    }
    step->Redo();
    AddSubOperation(std::move(step));
    GetPostActions().Caret = Caret;
}

} // namespace vel

namespace vel {

void TDoc::FormatParagraphs(const TCompoundFragment* fragment, const TDocRange* range,
                            const TParFormat& request) {
    if (std::all_of(request.W.begin(), request.W.end(),
                    [](int32_t w) { return w == UNDEFINED_VALUE; }))
        return;
    for (const TDocRange& r : FormattingRanges(*this, fragment, range)) {
        auto step = std::make_unique<TFormatParsOperation>(this);
        bool changed = false;
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t i = std::max(0, r.Start.Par); i <= last; ++i) {
            const TPar& p = *GetParagraph(i);
            // A row end keeps the format of a table paragraph unless it may take others.
            const TParFormat f = IsRowEndParagraph(i) && !Flag(flRowEndsFormattable)
                                     ? DefaultCellParFormat
                                     : RequestFor(p.Format, request);
            changed = step->AddParagraph(i, f) || changed;
        }
        if (changed) {
            step->Redo();
            AddSubOperation(std::move(step));
        }
    }
    RestoreCaretAndSelection(*this);
}

void TDoc::FormatFont(const TCompoundFragment* fragment, const TDocRange* range,
                      TCharFormat request, uint8_t fontFlags) {
    constexpr int32_t kHighlightUnchanged = static_cast<int32_t>(0xFE000000);
    if (request[cfHighlight] == kHighlightUnchanged) request[cfHighlight] = UNDEFINED_VALUE;
    if (std::all_of(request.W.begin(), request.W.end(),
                    [](int32_t w) { return w == UNDEFINED_VALUE; }))
        return;
    // Effects that exclude each other.
    auto on = [&](int word) { return request[word] != UNDEFINED_VALUE && request[word] != 0; };
    if (on(cfStrike)) request[cfDoubleStrike] = 0;
    if (on(cfDoubleStrike)) request[cfStrike] = 0;
    if (on(cfSmallCaps)) request[cfAllCaps] = 0;
    if (on(cfAllCaps)) request[cfSmallCaps] = 0;
    if (on(cfShadow) || on(cfOutline)) request[cfEmboss] = request[cfEngrave] = 0;
    if (on(cfEmboss)) request[cfShadow] = request[cfOutline] = request[cfEngrave] = 0;
    if (on(cfEngrave)) request[cfShadow] = request[cfOutline] = request[cfEmboss] = 0;

    const std::vector<TDocRange> ranges = FormattingRanges(*this, fragment, range);
    if (ranges.size() == 1 && IsFragmentEmpty(ranges[0])) {
        // A caret: what is typed there next takes the format.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (request[w] != UNDEFINED_VALUE) SelectionCharFormat[w] = request[w];
        if (Flag(flRulersFollow)) SetFlag(flTypingFormatPending, true);
        return;
    }
    if (Flag(flTypingFormatPending))
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (request[w] == UNDEFINED_VALUE) request[w] = SelectionCharFormat[w];
    for (const TDocRange& r : ranges) {
        if (IsFragmentEmpty(r)) continue;
        auto step = std::make_unique<TFormatFontOperation>(this, r, request);
        step->Redo();
        AddSubOperation(std::move(step));
    }
    RestoreCaretAndSelection(*this);
    if (fontFlags & 1) GetPostActions().Selection->Clear();
}

} // namespace vel
