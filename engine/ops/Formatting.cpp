// The formatting commands. ChangePageSettings changes one page-setup value, or the whole
// page setup, of every section a range touches, each value kept inside the page that
// governs its section; FormatParagraphs and FormatFont record one step per range.

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <optional>

namespace vel {

void KeepCaretAndSelection(TDoc& doc) {
    TPostActions& actions = doc.GetPostActions();
    actions.Caret = doc.Caret;
    actions.Selection->Assign(*doc.Selection);
}

TAutoList* ListOfFormat(const TDoc& doc, const TParFormat& format) {
    if (format[paList] == 0 || format[paList] == UNDEFINED_VALUE) return nullptr;
    return TAutoList::ResolveFor(static_cast<THandle>(format[paList]), &doc).Own();
}

std::vector<TDocRange> FormattingRanges(TDoc& doc, const TCompoundFragment* fragment,
                                        const TDocRange* range) {
    if (range) return {*range};
    // A collapsed selection keeps no position of its own (it rests at the story's start), so
    // the document's selection handed over with nothing selected means the caret.
    if ((!fragment || fragment == doc.Selection) && !doc.HasSelection())
        return {{doc.Caret, doc.Caret}};
    TCompoundFragment copy(fragment ? *fragment : *doc.Selection);
    copy.Normalize();
    std::vector<TDocRange> out;
    for (int32_t i = 0; i < copy.GetCount(); ++i)
        out.push_back(copy.GetItem(i));
    return out;
}

namespace {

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

// The editing option that makes formatting without a selection apply to the word at the
// caret.
constexpr uint32_t kFormatWordAtCaret = 0x0080;

// What formatting with no selection acts on under that option: the word around the caret
// (at its edges too, for a language picked from a menu), else the mark of an empty
// paragraph; nothing, and the typing format takes the change.
std::optional<TDocRange> WordOrMarkAtCaret(const TDoc& doc, const TCharFormat& request) {
    const TDocPosition caret = doc.Caret;
    const TPar* p = doc.GetParagraph(caret.Par);
    if (!p) return std::nullopt;
    const TSpan word = doc.GetWordAt(caret);
    if (word.Length > 0) {
        const int32_t start = word.Position.Offset, end = start + word.Length;
        const bool edges = doc.Flag(flMenuLanguage) && request[cfLanguage] != UNDEFINED_VALUE;
        if ((caret.Offset > start && caret.Offset < end) ||
            (edges && caret.Offset >= start && caret.Offset <= end))
            return TDocRange{{caret.Par, start, 0, 0}, {caret.Par, end, 0, 0}};
    }
    if (p->CharCount() == 1 && !doc.IsRowEndParagraph(caret.Par))
        return TDocRange{{caret.Par, 0, 0, 0}, {caret.Par, 1, 0, 0}};
    return std::nullopt;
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
    KeepCaretAndSelection(*this);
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

    std::vector<TDocRange> ranges = FormattingRanges(*this, fragment, range);
    if (!fragment && !range && !HasSelection() &&
        ((Options().Edit.EditFlags & kFormatWordAtCaret) || Flag(flMenuLanguage)))
        if (const std::optional<TDocRange> word = WordOrMarkAtCaret(*this, request))
            ranges = {*word};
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
    KeepCaretAndSelection(*this);
    if (fontFlags & 1) GetPostActions().Selection->Clear();
}

} // namespace vel

namespace vel {

void TDoc::FormatTabs(int32_t defaultTab, int32_t tabs) {
    TPooledFragment paragraphs;
    if (TCompoundFragment* own = CopySelectionOrCaretParagraph()) {
        paragraphs->Assign(*own);
        TCompoundFragment::Recycle(own);
    }
    // Nothing to record when neither the interval nor any paragraph's tab stops change.
    bool changes = defaultTab != UNDEFINED_VALUE && defaultTab != DefaultTab;
    if (tabs != UNDEFINED_VALUE)
        for (int32_t r = 0; r < paragraphs->GetCount() && !changes; ++r) {
            const TDocRange& range = paragraphs->GetItem(r);
            for (int32_t i = range.Start.Par; i <= range.End.Par && !changes; ++i)
                if (const TPar* p = GetParagraph(i)) changes = p->Format[paTabs] != tabs;
        }
    if (!changes) return;
    auto step = std::make_unique<TFormatTabsOperation>(
        this, defaultTab == DefaultTab ? UNDEFINED_VALUE : defaultTab, tabs, *paragraphs);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

void TDoc::ResetFormatToStyle(const TCompoundFragment* fragment, const TDocRange* range,
                              bool character) {
    // Parts that each take the formats of one style: a range inside one paragraph whole; a
    // longer one cut into its first paragraph's part, runs of whole paragraphs of one style
    // and its last paragraph's part.
    std::vector<TDocRange> parts;
    for (const TDocRange& r : FormattingRanges(*this, fragment, range)) {
        if (r.Start.Par >= r.End.Par) {
            parts.push_back(r);
            continue;
        }
        const TPar* first = GetParagraph(r.Start.Par);
        if (!first) continue;
        parts.push_back({r.Start, {r.Start.Par, first->CharCount(), 0, 0}});
        for (int32_t i = r.Start.Par + 1; i < r.End.Par;) {
            const int32_t style = GetParagraph(i)->Format[paStyle];
            int32_t last = i;
            while (last + 1 < r.End.Par && GetParagraph(last + 1)->Format[paStyle] == style)
                ++last;
            parts.push_back({{i, 0, 0, 0}, {last, GetParagraph(last)->CharCount(), 0, 0}});
            i = last + 1;
        }
        parts.push_back({{r.End.Par, 0, 0, 0}, r.End});
    }
    for (const TDocRange& part : parts) {
        const TPar* p = GetParagraph(part.Start.Par);
        const TStyle* style = p && Styles ? Styles->Get(p->Format[paStyle]) : nullptr;
        if (!style) style = Styles ? Styles->Get(0) : nullptr;
        TCharFormat charFormat = DefaultCharFormat;
        TParFormat parFormat = DefaultParFormat;
        if (style) style->ResolveFormat(&charFormat, &parFormat, rfListIndents);
        charFormat[cfLanguage] = UNDEFINED_VALUE;
        // A style knows nothing of tables: the paragraph stays in its table or out of it.
        parFormat[paInTable] = UNDEFINED_VALUE;
        // Only a caret that stands for the whole command formats what is typed next.
        const bool caret = IsFragmentEmpty(part) && !fragment && !range && !HasSelection();
        if (character && IsFragmentEmpty(part) && !caret) continue;
        if (character)
            FormatFont(nullptr, caret ? nullptr : &part, charFormat, 0);
        else
            FormatParagraphs(nullptr, &part, parFormat);
    }
    KeepCaretAndSelection(*this);
}

void TDoc::ChangeDefaultLanguage(int32_t language) {
    if (language == Settings.DefaultLanguage || !GetCurrentOperation()) return;
    auto step = std::make_unique<TChangeDefLangOperation>(this, language);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

void TDoc::FormatPageNumbers(int32_t numberFormat, int32_t firstNumber) {
    // The sections: that of the page whose header or footer is edited, else those of the
    // selection, else the caret's.
    TSection* first = nullptr;
    TSection* last = nullptr;
    if (EditedHeaderFooter && EditedPage >= 0) first = last = GetSectionOfPage(EditedPage);
    if (!first && HasSelection()) {
        TCompoundFragment copy(*Selection);
        copy.Normalize();
        first = GetSectionOfParagraph(copy.GetItem(0).Start.Par);
        last = GetSectionOfParagraph(copy.GetItem(copy.GetCount() - 1).End.Par);
    }
    if (!first) first = last = GetSectionOfParagraph(Caret.Par);
    if (!first || !last) return;
    const TDocRange sections{{first->FirstParagraph, 0, 0, 0}, {last->LastParagraph, 0, 0, 0}};
    std::vector<std::pair<int32_t, int32_t>> settings;
    bool changes = false;
    for (const TSection* s : GetSectionsOfRange(sections.Start.Par, sections.End.Par)) {
        const int32_t format = numberFormat == UNDEFINED_VALUE ? s->PageNumberFormat : numberFormat;
        const int32_t number = firstNumber == UNDEFINED_VALUE ? s->FirstPageNumber : firstNumber;
        changes = changes || format != s->PageNumberFormat || number != s->FirstPageNumber;
        settings.emplace_back(format, number);
    }
    if (!changes) return;
    auto step = std::make_unique<TFormatPageNumberOperation>(this, sections, std::move(settings));
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

} // namespace vel
