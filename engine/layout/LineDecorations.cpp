// Line painting around the text walk: the list label, highlight and field shading behind
// the text, the selection layers that go to the tint region, the keep mark, and after the
// text the bar tabs, the underlines and the spelling marks.

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/LinePainter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/SpellingLookup.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/DrawingHelpers.h"
#include "ui/ImageConversion.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

// All three bytes are equal, so the colour is the same whichever end of the word holds red.
constexpr gdi::TColorRef kSilver = 0xC0C0C0;
constexpr gdi::TColorRef kGrey = 0x808080;
constexpr uint16_t kSpellUnderline = 0x100; // spelling option: underline misspelt words
// Marks are painted only with the underline option on and either this option or a lookup that
// checks in the background.
constexpr uint16_t kSpellAsYouType = 0x80;

// An undefined word counts as off, so a format whose shadow word is undefined draws no shadow.
bool On(const TCharFormat& f, int word) {
    return f[word] != 0 && f[word] != UNDEFINED_VALUE;
}

// Fractions of the font's height above the baseline, in tenths of a percent.
int32_t Per(int32_t a, int32_t tenths) {
    // For a = 100, 70 tenths of a percent give 7 pixels. For a small font the result can be 0, so
    // callers wrap it in std::max wherever a bar or gap must stay visible.
    return MulDiv(a, tenths, 1000);
}

// A paragraph-ending or break character: highlight stops there.
bool EndsHighlight(uint8_t kind) {
    // The range test depends on the numeric order of the character codes. The tab is excepted, so
    // a highlight carries on across it.
    return kind >= scParagraphMark && kind <= scPageBreak && kind != scTab;
}

// The raise word of a segment: negative, zero or positive.
bool RaisesCompatible(int32_t a, int32_t b) {
    // An undefined raise is treated as text on the baseline.
    if (a == UNDEFINED_VALUE) a = 0;
    if (b == UNDEFINED_VALUE) b = 0;
    // Two lowered segments share an underline whatever their depths, while lowered and unlowered
    // ones do not: -2 with -5 is true, -2 with 0 is false.
    if (a < 0 || b < 0) return a < 0 && b < 0;
    // Only two different positive raises are kept apart: 3 with 6 is false, but 0 with 6 is true.
    return !(a > 0 && b > 0 && a != b);
}

// The dash pattern of an underline kind: lengths of marks and gaps, starting with a mark.
std::vector<int32_t> DashPattern(int32_t kind, int32_t a) {
    const bool dotDash = kind == 9 || kind == 10 || kind == 25 || kind == 26;
    // The unit v serves as both dot and gap. For a = 100 kind 4 gives 4 and 4, and kind 9 gives
    // 60, 12, 12, 12, a period of 96 pixels. The lower bounds keep dots, dashes and gaps distinct
    // at small sizes.
    const int32_t v = std::max(2, Per(a, dotDash ? 120 : 40));
    const bool longDash = kind == 39 || kind == 55;
    const int32_t dash = longDash ? std::max(18, Per(a, 1300)) : std::max(7, Per(a, 600));
    const int32_t gap = longDash ? std::max(5, Per(a, 350)) : std::max(2, Per(a, 150));
    switch (kind) {
    case 4:
    case 20:
        // Each pattern has an even number of entries, so marks stay at even places and a repeat
        // starts with a mark again.
        return {v, v};
    case 7:
    case 23:
    case 39:
    case 55:
        return {dash, gap};
    case 9:
    case 25:
        return {dash, v, v, v};
    case 10:
    case 26:
        return {dash, v, v, v, v, v};
    default:
        // An empty pattern adds up to a period of zero, which the drawing loop tests before it
        // divides by it.
        return {};
    }
}

} // namespace

// ---- the list label ----

void TLineDecorations::PaintListLabel(TLinePainter& p) {
    // The label is a paragraph of its own with its own line. To be painted beside the text, that
    // line borrows the format, box and heights of the line it labels, and gets its own back on the
    // way out.
    TPar* label = p.par_.Label;
    if (!label || label->Lines.empty()) return;
    TLine* l = label->Lines.front();
    // These copies must be taken before the assignments below, since TRestore puts back exactly
    // what they hold.
    const TParFormat savedFormat = label->Format;
    TBox* const box = l->Box;
    const int32_t boxIndex = l->BoxIndex, index = l->Index, above = l->Above, below = l->Below,
                  textAbove = l->TextAbove, height = l->Height;
    label->Format = p.par_.Format;
    label->Format[paAlignment] = 0;
    l->Box = p.line_.Box;
    l->BoxIndex = p.line_.BoxIndex;
    l->Index = p.line_.Index;
    l->Above = p.line_.Above;
    l->Below = p.line_.Below;
    l->TextAbove = p.line_.TextAbove;
    l->Height = p.line_.Height;
    const int32_t labelWidth = l->CharX(l->CharCount) - l->CharX(0);
    // The start is chosen so that lx plus the label's zoomed end offset equals the zoomed start of
    // the text. With the text at 40 and the label ending at 30, lx is p.x_ + 10. Each offset is
    // zoomed separately.
    const int32_t lx =
        p.x_ + p.doc_.ApplyZoomX(p.line_.CharX(0)) - p.doc_.ApplyZoomX(l->CharX(l->CharCount));
    // The label must not take the box's repaint test or box links with it when it goes.
    struct TRestore {
        // The braces after restore fill these members in the order they are declared, so a member
        // added or moved here must be added or moved there too.
        TPar* Label;
        TLine* Line;
        TParFormat Format;
        TBox* Box;
        int32_t BoxIndex, Index, Above, Below, TextAbove, Height;
        // The destructor runs on each way out below, including the early return for printing, so
        // the label's line does not keep pointers into the other line's box.
        ~TRestore() {
            Label->Format = Format;
            Line->Box = Box;
            Line->BoxIndex = BoxIndex;
            Line->Index = Index;
            Line->Above = Above;
            Line->Below = Below;
            Line->TextAbove = TextAbove;
            Line->Height = Height;
        }
    } restore{label, l, savedFormat, box, boxIndex, index, above, below, textAbove, height};
    l->Paint(p.dc_, lx, p.y_);
    if (p.printing_ || !p.doc_.Flag(flListLabelsSelected) || !p.doc_.Selection) return;
    // The label counts as selected when the start of its paragraph lies in the selection. The tint
    // then covers the label's width leftwards from the first character of the text.
    if (PosInCompound({p.par_.Index, 0}, *p.doc_.Selection)) {
        const int32_t right = p.X(0);
        p.doc_.AddToTintRegion(
            {right - p.doc_.ApplyZoomX(labelWidth), p.y_, right, p.y_ + p.line_.PixelHeight()});
    }
}

// ---- behind the text ----

void TLineDecorations::PaintHighlight(TLinePainter& p) {
    TCharFormat f;
    p.doc_.GetInternedCharFormat(p.line_.StartFormat, f);
    // The walk begins in the middle of the paragraph's buffer, so the highlight in force there
    // comes from the line's start format, not from the records before it.
    int32_t highlight = f[cfHighlight];
    const uint8_t* b = p.par_.RunBuffer.Bytes();
    const int32_t size = p.par_.RunBuffer.Size;
    // Both ends are clamped to the buffer, so the walk stays inside it even if the line's offset
    // or length does not fit.
    const int32_t start = std::clamp(p.line_.BufferOffset, 0, size);
    const int32_t end = std::clamp(p.line_.BufferOffset + p.line_.BufferLength, start, size);
    // Here i counts character positions from the start of the line, while o counts bytes of the
    // buffer. A spanStart of -1 means that no highlighted span is open.
    int32_t spanStart = -1, i = 0;
    // Closes the open span at position to, or does nothing if none is open. It reads the current
    // highlight, so it has to run before that variable takes a new value.
    auto fill = [&](int32_t to) {
        if (spanStart < 0 || to <= spanStart) {
            spanStart = -1;
            return;
        }
        auto color = static_cast<uint32_t>(highlight) & 0xFFFFFF;
        if (p.background_ == kAutomaticColor) color = ReadableTextColor(color, kAutomaticColor);
        if (p.dimmed_) color = LightenColor(color);
        // Characters that follow each other in the text can lie apart in a line of both
        // directions, so one span may need several rectangles.
        for (const auto& [x1, x2] : p.Spans(spanStart, to))
            p.surface_.Fill(p.TextRectBetween(x1, x2), color);
        spanStart = -1;
    };
    auto highlighted = [&] { return highlight != AUTOMATIC_COLOR && highlight != UNDEFINED_VALUE; };
    for (int32_t o = start; o < end;) {
        // A nonzero byte starts plain text, one byte to a position; a zero byte starts a record of
        // RECORD_SIZE bytes. Three letters, a highlight record and two letters give a span from 3
        // to 5, as the record takes no position.
        if (b[o] != 0) {
            const int32_t n = TextRunLength(b + o, end - o);
            if (highlighted() && spanStart < 0) spanStart = i;
            i += n;
            o += n;
            continue;
        }
        // A record cut off by the end of the line stops the walk, and the span open at that point
        // is still filled after the loop.
        if (end - o < RECORD_SIZE) break;
        const uint8_t code = RecordCode(b + o);
        const int32_t value = RecordValue(b + o);
        o += RECORD_SIZE;
        if (code == cfHighlight) {
            // A record that repeats the current value leaves the span open, so the highlight is
            // filled in one piece.
            if (value != highlight) fill(i);
            highlight = value;
            continue;
        }
        if (!OccupiesPosition(code)) continue;
        const int c = CompanionByteOf(code, value);
        // A mark or break closes the span before its own position, yet it is counted below, so
        // later positions stay in step with the line.
        if (c >= 0 && EndsHighlight(static_cast<uint8_t>(c))) {
            fill(i);
        } else if (highlighted() && spanStart < 0) {
            spanStart = i;
        }
        ++i;
    }
    fill(i);
}

// The field stamp and lfFieldShading remember the last pass. A line found to have no shaded field
// returns at once until the document's field counter changes; a line with the flag set goes
// through the search again, because its shading must be drawn on each paint.
void TLineDecorations::PaintFieldShading(TLinePainter& p) {
    TDoc& doc = p.doc_;
    TLine& line = p.line_;
    if (p.labelPar_ || doc.Fields.empty()) return;
    if (!(line.Flags & lfFieldShading) && line.FieldStamp == doc.Paint.FieldCounter) return;
    if (p.printing_ && !doc.Paint.KeepFieldShading) return;
    const uint8_t shading = Options().View.FldShading;
    // Setting 2 shades fields except in preview, setting 1 only while marks are shown; with other
    // values nothing is shaded.
    if (!((shading == 2 && !p.preview_) || (shading == 1 && p.marks_))) return;
    // Cleared first and set again only by a field that is drawn, so the flag drops once the line's
    // last shaded field is gone.
    line.Flags &= static_cast<uint8_t>(~lfFieldShading);
    const int32_t paragraph = p.par_.Index;
    const TDocRange span{{paragraph, line.FirstChar}, {paragraph, line.FirstChar + line.CharCount}};
    TCompoundFragment* fragment = TCompoundFragment::Allocate();
    fragment->GetItem(0) = span;
    std::vector<TField*> fields;
    doc.CollectFieldsInFragments(*fragment, fkField, fields, 255);
    // The fragment serves only the query above, so it is handed back before the loop, which has
    // several ways to skip a field.
    TCompoundFragment::Recycle(fragment);
    for (const TField* field : fields) {
        if (field->Type == ftSymbol || field->Type == ftHyperlink) continue;
        TDocRange range;
        if (!doc.GetFieldRange(field, range)) continue;
        // The field is cut to the line, in positions counted from its start. For a line of 30
        // characters from 40, a field from 50 to 90 gives a = 10 and e = 30. A field that began in
        // an earlier paragraph starts at 0.
        const int32_t a =
            range.Start.Par < paragraph ? 0 : std::max(0, range.Start.Offset - line.FirstChar);
        const int32_t e = range.End.Par > paragraph
                              ? line.CharCount
                              : std::min(line.CharCount, range.End.Offset - line.FirstChar);
        if (e <= a) continue;
        gdi::TColorRef color = ReadableTextColor(kSilver, p.background_);
        if (p.dimmed_) color = LightenColor(color);
        for (const auto& [x1, x2] : p.Spans(a, e))
            p.surface_.Fill(p.TextRectBetween(x1, x2), color);
        line.Flags |= lfFieldShading;
    }
    // Stamped last, when the flag already holds the result for this counter.
    line.FieldStamp = doc.Paint.FieldCounter;
}

// Adds rectangles to the tint region and paints nothing itself. The locked selection and the
// instance highlights are swapped in turn into the document's selection, so one piece of code
// measures all the layers.
void TLineDecorations::PaintSelectionLayers(TLinePainter& p) {
    TDoc& doc = p.doc_;
    TLine& line = p.line_;
    if (p.labelPar_) return;
    // A header or footer shows its selection only while it is edited on this page.
    bool headerFooterOk = true;
    if (line.Box && line.Box->Area == akHeaderFooter) {
        // Refused until the page, the edited header or footer and its range are all found, so a
        // box without a page shows no selection.
        headerFooterOk = false;
        const TBox* page = line.Box->Page;
        TDocRange edited;
        if (page && page->Kind == bkPage && doc.EditedHeaderFooter &&
            static_cast<const TPage*>(page)->PageIndex == doc.EditedPage &&
            doc.GetEditedHeaderFooterRange(edited))
            headerFooterOk = p.par_.Index >= edited.Start.Par && p.par_.Index <= edited.End.Par;
    }
    if (!headerFooterOk) return;
    for (int32_t layer = 0; layer < kTintLayers; ++layer) {
        if (layer == 1 && !doc.HasLockedSelection()) continue;
        if (layer == 2 && !doc.HasInstanceHighlights()) continue;
        // With only list labels selected, the tint comes from PaintListLabel and the text itself
        // stays untinted.
        if (layer == 0 && doc.Flag(flListLabelsSelected)) continue;
        // The skips above come before the swap. From here to the swap back nothing may leave this
        // pass, or the document would be left with the wrong selection, flag and tint layer.
        if (layer == 1) doc.SwapSelectionWithLocked();
        if (layer == 2) doc.SwapSelectionWithInstances();
        doc.Paint.TintLayer = layer;
        doc.PushFlagOn(flRawFormats);
        int32_t first = 0, last = -1;
        // The order matters: HasSelection looks at the selection just swapped in, and the ranges
        // are searched only if no selected object or cell rules the text tint out.
        const bool draw = doc.HasSelection() && !(layer == 0 && line.HoldsSelectedObject()) &&
                          !(line.Box && line.Box->IsCellSelected()) &&
                          line.FindSelectionRanges(first, last);
        for (int32_t k = first; draw && k <= last; ++k) {
            const TDocRange& r = doc.Selection->GetItem(k);
            const int32_t paragraph = p.par_.Index;
            const int32_t a =
                r.Start.Par < paragraph ? 0 : std::max(0, r.Start.Offset - line.FirstChar);
            const int32_t e = r.End.Par > paragraph
                                  ? line.CharCount
                                  : std::min(line.CharCount, r.End.Offset - line.FirstChar);
            // Unlike field shading, an empty range with e equal to a is let through. Any stretch
            // it yields is widened below to at least two pixels, so 100 to 100 becomes 100 to 102.
            if (e < a) continue;
            for (const auto& [x1, right] : p.Spans(a, e)) {
                const int32_t x2 = std::max(x1 + 2, right);
                doc.AddToTintRegion({x1, p.y_, x2, p.y_ + line.PixelHeight()});
            }
        }
        doc.PopFlag();
        doc.Paint.TintLayer = 0;
        // The same call undoes the swap, so it must run exactly once for each swap made above.
        if (layer == 1) doc.SwapSelectionWithLocked();
        if (layer == 2) doc.SwapSelectionWithInstances();
    }
}

void TLineDecorations::PaintKeepMark(TLinePainter& p) {
    const TLine& line = p.line_;
    const TParFormat& f = p.par_.Format;
    // The mark belongs to the paragraph, so only its first line draws it.
    if (line.Index != 0 || p.labelPar_) return;
    auto set = [&](int word) { return f[word] > 0; };
    if (!set(paKeepWithNext) && !set(paKeepTogether) && !set(paPageBreakBefore)) return;
    // Sixty twips are three points, which is 4 pixels at 96 dots per inch without zoom.
    const int32_t k = std::max(1, p.doc_.TwipsToPixelsX(60));
    int32_t left = line.Left;
    // A list label stands left of the text, so the mark is placed by the label's left edge when
    // there is one.
    if (line.HasListLabel() && !p.par_.Label->Lines.empty())
        left = p.par_.Label->Lines.front()->Left;
    const int32_t padding = line.Box ? line.Box->PixelPadding.Left : 0;
    // The mark stands two of its own widths left of the text, but at least 2 pixels inside p.x_.
    // With k = 4, padding 20 and left 0 it lands at 12; with padding 5 the sum is -3 and the bound
    // of 2 holds.
    const int32_t x = p.x_ + std::max({2, k / 3, padding + p.Zoomed(std::min(0, left)) - 2 * k});
    const int32_t y = p.y_ + p.Zoomed(p.spaceAbove_) + (p.Zoomed(line.Above + line.Below) - k) / 2;
    const gdi::TColorRef color =
        p.dimmed_ ? ReadableTextColor(kSilver, kAutomaticColor) : p.markColor_;
    p.surface_.Fill({x, y, x + k, y + k}, color);
}

// ---- after the text ----

void TLineDecorations::PaintBarTabs(TLinePainter& p) {
    const TTabManager* tabs = TabManager();
    const TTabTable* table = tabs ? tabs->Table(p.par_.Format[paTabs]) : nullptr;
    if (!table) return;
    // Twenty twips are one point; the lower bound keeps the bar visible at small zooms.
    const int32_t width = std::max(1, p.doc_.TwipsToPixelsX(20));
    // Paper has nothing beneath a bar to invert: there it is drawn as automatic text.
    TCharFormat automatic;
    automatic[cfColor] = static_cast<int32_t>(kAutomaticColor);
    for (int32_t stop : table->Stops()) {
        if (TabAlignment(stop) != taBar) continue;
        const int32_t x = p.doc_.TwipsToPixelsX(TabPosition(stop)) + p.ox_;
        const gdi::TRect bar{x, p.y_, x + width, p.y_ + p.line_.PixelHeight()};
        // Inverting the same pixels twice brings back the old ones, so on screen a bar must be
        // drawn once for each time its background is painted.
        if (p.printing_)
            p.surface_.Fill(bar, p.TextColor(automatic));
        else
            p.dc_.InvertRect(bar);
    }
}

// Works on the segments already gathered in the painter: joins those that look alike, picks the
// stretches to underline, then draws them once or more, displaced and recoloured for shadow,
// emboss and engrave.
void TLineDecorations::PaintUnderlines(TLinePainter& p) {
    // Neighbouring segments that look the same are drawn as one.
    std::vector<TUnderlineSegment> merged;
    for (const TUnderlineSegment& s : p.segments_) {
        if (!merged.empty()) {
            TUnderlineSegment& m = merged.back();
            const TCharFormat& a = m.Format;
            const TCharFormat& b = s.Format;
            // The joined segment keeps the format of its first part, and later parts are compared
            // with that one. Boldness is not compared, so it does not split an underline.
            if (s.First == m.Last && a[cfUnderline] == b[cfUnderline] &&
                a[cfUnderlineColor] == b[cfUnderlineColor] && a[cfColor] == b[cfColor] &&
                (a[cfVertPos] == 2) == (b[cfVertPos] == 2) &&
                RaisesCompatible(a[cfPosition], b[cfPosition])) {
                m.Last = s.Last;
                // Above and Top move together because their sum is the baseline. Going from Top
                // 30, Above 12 to Top 22, Above 20 leaves it at 42; changing only one would shift
                // the underline.
                if (s.Above > m.Above) {
                    m.Above = s.Above;
                    m.Top = s.Top;
                }
                m.Below = std::max(m.Below, s.Below);
                // One plain part is enough to give the whole joined underline the plain thickness.
                m.Bold = m.Bold && s.Bold;
                continue;
            }
        }
        merged.push_back(s);
    }

    for (const TUnderlineSegment& s : merged) {
        const TCharFormat& f = s.Format;
        const int32_t kind = f[cfUnderline];
        const int32_t a = s.Above;
        const gdi::TColorRef text = p.TextColor(f);
        const auto ulWord = static_cast<uint32_t>(f[cfUnderlineColor]);
        const gdi::TColorRef color =
            p.dimmed_ || ulWord == kAutomaticColor || f[cfUnderlineColor] == UNDEFINED_VALUE
                ? text
                : ulWord & 0xFFFFFF;
        const bool shadow = On(f, cfShadow), outline = On(f, cfOutline);
        const bool emboss = On(f, cfEmboss), engrave = On(f, cfEngrave);
        const int32_t baseline = s.Top + s.Above;
        // The underline is lowered to clear the text's effects by the largest of the three
        // distances, not their sum: for a = 50 with outline and shadow it drops 2 pixels.
        const int32_t y0 = baseline + std::max({outline ? 1 : 0, shadow ? Per(a, 40) : 0,
                                                (emboss || engrave) ? Per(a, 20) : 0});
        const int32_t scroll = p.printing_ ? 0 : p.doc_.ScrollPos[0];

        // Stretches to underline: the whole segment, or its words only.
        std::vector<std::pair<int32_t, int32_t>> stretches;
        if (kind == 2) {
            int32_t k = s.First;
            while (k < s.Last) {
                // Both the displayed character and the stored one are tested, since a blank may be
                // displayed as something else. The display text is indexed from the start of the
                // line, the companion bytes from the start of the paragraph.
                auto word = [&](int32_t i) {
                    const auto c = static_cast<uint8_t>(p.display_[static_cast<size_t>(i)]);
                    const uint8_t stored = p.par_.Companion.Bytes()[p.line_.FirstChar + i];
                    return c != ' ' && c >= 13 && stored != ' ' && stored != scTab && c != 0xB7;
                };
                while (k < s.Last && !word(k))
                    ++k;
                const int32_t from = k;
                while (k < s.Last && word(k))
                    ++k;
                // After trailing blanks no word follows and k equals from, so no empty stretch is
                // added.
                if (k > from)
                    for (const auto& stretch : p.Spans(from, k))
                        stretches.push_back(stretch);
            }
        } else {
            stretches = p.Spans(s.First, s.Last);
        }

        auto drawAll = [&](int32_t dx, int32_t dy, gdi::TColorRef c) {
            for (const auto& stretch : stretches) {
                // Plain variables: lambdas below capture them.
                const int32_t x1 = stretch.first + dx, x2 = stretch.second + dx;
                if (x2 <= x1) continue;
                auto bar = [&](int32_t offset, int32_t thickness) {
                    const int32_t y = y0 + dy + offset;
                    p.surface_.Fill({x1, y, x2, y + thickness}, c);
                };
                switch (kind) {
                // Both kinds draw the same bar; kind 2 differs only in the stretches collected
                // above.
                case 1:
                case 2:
                    bar(std::max(1, Per(a, 120)), std::max(1, Per(a, s.Bold ? 110 : 70)));
                    break;
                case 3: {
                    const int32_t t = std::max(1, Per(a, s.Bold ? 53 : 33));
                    const int32_t off = std::max(1, Per(a, 68));
                    bar(off, t);
                    // The second bar starts at least 2 pixels below the first. At a = 10 the bars
                    // are one pixel thick at offsets 1 and 3, so a gap remains between them.
                    bar(off + std::max(2, Per(a, s.Bold ? 163 : 155)), t);
                    break;
                }
                case 6:
                    bar(std::max(1, Per(a, 70)), std::max(2, Per(a, 120)));
                    break;
                case 4:
                case 7:
                case 9:
                case 10:
                case 39:
                case 20:
                case 23:
                case 25:
                case 26:
                case 55: {
                    const bool heavy = kind >= 20;
                    const int32_t off = heavy ? std::max(1, Per(a, 80)) : std::max(1, Per(a, 120));
                    const int32_t t = heavy ? std::max(2, Per(a, s.Bold ? 130 : 110))
                                            : std::max(1, Per(a, s.Bold ? 90 : 70));
                    const std::vector<int32_t> pattern = DashPattern(kind, a);
                    int32_t period = 0;
                    for (int32_t v : pattern)
                        period += v;
                    // A kind listed above but absent from DashPattern would otherwise divide by
                    // zero on screen and loop forever in print.
                    if (period <= 0) break;
                    // On screen the pattern keeps to a grid counted from the scroll
                    // origin, so the dashes of neighbouring runs line up.
                    int32_t x = x1;
                    // With a period of 75, scroll 10 and x1 = 200, the remainder is 60 and x steps
                    // back to 140. The next dash then starts at 215, where 215 + 10 is a multiple
                    // of 75. Adding the period before the second remainder keeps the step back
                    // positive for negative sums.
                    if (!p.printing_) x -= ((scroll + x1) % period + period) % period;
                    const int32_t y = y0 + dy + off;
                    for (; x < x2;) {
                        for (size_t k = 0; k < pattern.size() && x < x2; ++k) {
                            if (k % 2 == 0) {
                                // The pattern may start left of the stretch, so each dash is cut
                                // to the stretch at both ends.
                                const int32_t from = std::max(x, x1);
                                const int32_t to = std::min(x + pattern[k], x2);
                                if (to > from) p.surface_.Fill({from, y, to, y + t}, c);
                            }
                            x += pattern[k];
                        }
                    }
                    break;
                }
                case 11:
                case 27:
                case 43: {
                    const bool twice = kind == 43;
                    const int32_t off = Per(a, twice ? 100 : 120);
                    int32_t period = std::max(4, Per(a, twice ? 200 : 180));
                    // An odd period is raised by one, 9 to 10, so that half a wave is a whole
                    // number of pixels.
                    period += period % 2;
                    const int32_t amplitude = kind == 27 ? std::max(2, Per(a, s.Bold ? 60 : 50))
                                                         : std::max(1, Per(a, s.Bold ? 40 : 30));
                    const int32_t pen = std::max(1, Per(a, twice ? 40 : 60));
                    DrawWavyLine(p.dc_, x1, x2, y0 + dy + off, scroll, period, amplitude, pen, c);
                    // Only the height differs between the two calls, so the second wave runs
                    // parallel to the first.
                    if (twice)
                        DrawWavyLine(p.dc_, x1, x2, y0 + dy + off + std::max(2, Per(a, 100)),
                                     scroll, period, amplitude, pen, c);
                    break;
                }
                default:
                    break;
                }
            }
        };
        const int32_t height = s.Above + s.Below;
        // The shadow is drawn first so that the underline proper covers it where they overlap. At
        // a height of 50 it is displaced by 2 pixels, or 3 with outline.
        if (shadow) {
            const int32_t d = std::max(1, Per(height, 40)) + (outline ? 1 : 0);
            drawAll(d, d, kSilver);
        }
        if (emboss || engrave) {
            drawAll(0, 0, kGrey);
            // Emboss gives a factor of -1 and moves the coloured copy up and left of the grey one;
            // engrave gives 1 and moves it down and right. If both are set, emboss decides.
            const int32_t d = (1 - 2 * (emboss ? 1 : 0)) * std::max(1, Per(height, 20));
            drawAll(d, d, color);
        } else {
            drawAll(0, 0, color);
        }
    }
}

void TLineDecorations::PaintSpelling(TLinePainter& p) {
    TDoc& doc = p.doc_;
    const uint16_t flags = Options().SpellcheckFlags2;
    TSpellingLookup* lookup = SpellingLookup();
    const bool background = lookup && lookup->ChecksInBackground();
    if (!(flags & kSpellUnderline) || !((flags & kSpellAsYouType) || background)) return;
    if (doc.Paint.BackgroundSpelling == 1 || p.preview_ || p.dimmed_) return;
    TPar& par = p.par_;
    TLine& line = p.line_;
    const int32_t first = line.FirstChar, last = line.FirstChar + line.CharCount;
    // Without a background checker the line's text is checked here, during painting, unless that
    // has been done already.
    if (!background && lookup) {
        if (line.Box && line.Box->Area == akHeaderFooter) par.SpellStamp = 0;
        if (!par.IsSpellChecked(first, last)) {
            // Both flags are held on for the length of the check, and PopFlags must drop as many
            // as were pushed.
            doc.PushFlagOn(flDeferPainting);
            doc.PushFlagOn(flCheckingSpellingForPaint);
            lookup->CheckSpan(doc, par.Index, first, last);
            doc.PopFlags(2);
        }
    }
    // Tested after the check above, which may have just added marks.
    if (par.Marks.empty()) return;
    const gdi::TRect clip = p.surface_.ClipRect();
    const int32_t scroll = doc.ScrollPos[0];
    const bool raised = par.HasFlag(pfRaisedText);
    TCharFormat plain;
    p.doc_.GetInternedCharFormat(line.StartFormat, plain);
    plain[cfPosition] = 0;
    for (const TSpellMark& mark : par.Marks) {
        // Ranges exclude their end: for a line from 40 to 70, a mark from 30 to 40 is skipped,
        // while one from 65 to 75 is drawn over positions 25 to 30 of the line.
        if (mark.Color == HIDDEN_SPELL_MARK || mark.End <= first || mark.Start >= last) continue;
        int32_t base = p.Baseline(plain, false);
        // Where the paragraph has raised text, each mark takes the baseline of its own characters
        // instead of the one shared by the line.
        if (raised) {
            TCharFormat at;
            doc.GetCharFormatAt({par.Index, mark.Start + 1}, at);
            base = p.Baseline(at, true);
        }
        const gdi::TColorRef color =
            ReadableTextColor(static_cast<uint32_t>(mark.Color) & 0xFFFFFF, p.background_);
        // Cutting to the clip rectangle spares the loop below, which sets single pixels, from
        // visiting those that would not show.
        const int32_t x1 = std::max(p.X(std::max(mark.Start, first) - first), clip.Left);
        const int32_t x2 = std::min(p.X(std::min(mark.End, last) - first), clip.Right);
        for (int32_t x = x1; x < x2; ++x) {
            // Phases 0 to 3 put the pixel at base + 1, 2, 3 and 2, a zigzag four pixels long.
            // Counting from the scroll origin makes partly repainted marks join up, and the second
            // remainder turns -1 into 3.
            const int32_t phase = ((x + scroll) % 4 + 4) % 4;
            const int32_t y = base + 2 + (phase == 0 ? -1 : phase == 2 ? 1 : 0);
            p.surface_.Pixel(x, y, color);
        }
    }
}

} // namespace vel
