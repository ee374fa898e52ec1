// Alignment and height of a formatted line, and its pixel widths at the zoom.

#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace vel {

namespace {

uint8_t CodeAt(const TLine& line, int32_t i) {
    const TPar* p = line.Paragraph;
    const int32_t index = line.FirstChar + i;
    return p && index >= 0 && index < p->CharCount() ? p->Companion.Bytes()[index] : 0;
}

// Alignment of a line that holds a horizontal line: its own, 0..2.
int32_t RuleAlignment(const TLine& line) {
    const TPar* p = line.Paragraph;
    const uint8_t* b = p->RunBuffer.Bytes();
    const int32_t end = std::min(p->RunBuffer.Size, line.BufferOffset + line.BufferLength);
    for (int32_t o = std::max(0, line.BufferOffset); o + RECORD_SIZE <= end;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, end - o);
            continue;
        }
        if (RecordCode(b + o) == ccObject) {
            const TDocObject* object =
                TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b + o)), p->Document).Own();
            if (object && object->IsHorizontalLine()) {
                const int32_t a = object->GetProperty(spAlignHR);
                return a >= 0 && a <= 2 ? a : 0;
            }
        }
        o += RECORD_SIZE;
    }
    return 0;
}

// More space before or after a paragraph than any page is tall means nothing more.
constexpr int32_t kMaxSpaceTwips = 31680 * 2;

// A line of text this many twips high at the paragraph's line spacing, in twips. Multiples
// scale the text's height and drop the fraction, as other word processors space lines (1.15
// lines of 253 twips take 290); exact and at-least spacing are twips already.
int32_t SpacedHeightTwips(const TParFormat& format, int32_t text) {
    constexpr int32_t kMost = 31680 * 2;
    const int32_t value = std::clamp(format[paLineSpacing], -kMost, kMost);
    if (format[paLineSpacingMultiple] != 0) {
        const int32_t scaled = static_cast<int32_t>(
            std::min<int64_t>(int64_t{text} * std::max(value, 0) / 240, kMost));
        return std::max(1, value > 240 ? std::max(text, scaled) : scaled);
    }
    if (value < 0) return -value;
    return std::max(text, value);
}

} // namespace

int32_t TLine::SpaceBelowTextTwips() const {
    if (!Paragraph) return 0;
    const TPar& par = *Paragraph;
    int32_t below = 0;
    if (par.Format[paLineSpacingMultiple] != 0 && par.Format[paLineSpacing] > 240) {
        const int32_t text = AboveTwips + BelowTwips;
        below = std::max(0, SpacedHeightTwips(par.Format, text) - text);
    }
    if (Index + 1 == par.LineCount()) below += std::clamp(par.AppliedSpaceAfter, 0, kMaxSpaceTwips);
    return below;
}

int32_t TLine::HangingStart() const {
    int32_t end = std::max(0, CharCount);
    if (end == 0) return 0;
    const uint8_t last = CodeAt(*this, end - 1);
    if (last >= scParagraphMark && last <= scPageBreak) --end;
    while (end > 0 && CodeAt(*this, end - 1) == 32)
        --end;
    return end;
}

void TLine::Align(bool rightToLeft) {
    if (!Paragraph) return;
    TPar& par = *Paragraph;
    TDoc* doc = par.Document;
    const bool zoomed = doc && doc->ZoomedLayout;
    const TDocScaling scaling = doc ? doc->Scaling() : TDocScaling{};
    int32_t* p = Positions;

    // 1. Alignment.
    int32_t alignment = (Flags & lfRuleLine) ? RuleAlignment(*this) : par.Format[paAlignment];
    // A right-to-left paragraph starts at the right: its "left" is there, its "right" at the
    // left, and the last line of justified text keeps to the right.
    Flags = static_cast<uint8_t>(rightToLeft ? Flags | lfRightToLeft : Flags & ~lfRightToLeft);
    if (!(Flags & lfRuleLine) && CharCount > 0 && rightToLeft) {
        if (alignment == 0 || (alignment == 3 && Index + 1 == par.LineCount()))
            alignment = 2;
        else if (alignment == 2)
            alignment = 0;
    }
    if (alignment != 0 && CharCount > 0 && p) {
        const int32_t end = HangingStart();
        const int32_t available =
            zoomed ? static_cast<int32_t>(int64_t{AvailableWidth} * scaling.HorizontalZoom / 800)
                   : AvailableWidth;
        const int32_t extra =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{available} - p[end], 0, MAX_LAYOUT_X));
        if (alignment == 1 || alignment == 2) {
            const int32_t shift = alignment == 1 ? extra / 2 : extra;
            for (int32_t i = 0; i <= CharCount; ++i)
                p[i] += shift;
        } else if (alignment == 3 && Index + 1 < par.LineCount() && extra > 0 && end > 0) {
            // Justified: the spaces after the leading ones and after the last tab share the
            // extra width, rounded cumulatively; the last character keeps its width.
            int32_t start = 0;
            while (start < end && CodeAt(*this, start) == 32)
                ++start;
            for (int32_t i = 0; i < end; ++i)
                if (CodeAt(*this, i) == scTab) start = std::max(start, i + 1);
            int32_t spaces = 0;
            for (int32_t i = start; i < end - 1; ++i)
                spaces += CodeAt(*this, i) == 32;
            if (spaces > 0) {
                const double per = static_cast<double>(extra) / spaces;
                int32_t seen = 0, shift = 0;
                for (int32_t i = start; i < CharCount; ++i) {
                    if (i < end - 1 && CodeAt(*this, i) == 32) {
                        ++seen;
                        shift = static_cast<int32_t>(std::nearbyint(seen * per));
                    }
                    p[i + 1] += shift;
                }
            }
        }
    }

    // 2. Metrics in unzoomed pixels.
    const TDocScaling* scale = doc ? &scaling : nullptr;
    RawAbove = Above;
    const int32_t rawTextHeight = TextAbove + Below; // layout units
    const bool textIsAbove = TextAbove == Above;
    Above = DocUnscaleY(Above, scale);
    Below = DocUnscaleY(Below, scale);
    TextAbove = textIsAbove ? Above : DocUnscaleY(TextAbove, scale);
    if (par.HasFlag(pfListLabel)) {
        LabelAbove = Above;
        LabelTextAbove = TextAbove;
        LabelRawAbove = RawAbove;
    } else if (!zoomed && HasListLabel()) {
        // The label and the first line of its paragraph share one baseline.
        TLine* label = par.Label->Lines.front();
        Above = std::max(Above, label->LabelAbove);
        TextAbove = std::max(TextAbove, label->LabelTextAbove);
        RawAbove = std::max(RawAbove, label->LabelRawAbove);
        AboveTwips = std::max(AboveTwips, label->AboveTwips);
        label->Above = Above;
        label->TextAbove = TextAbove;
        label->RawAbove = RawAbove;
    }

    // 3. Line spacing.
    int32_t height = Above + Below;
    const int32_t value = par.Format[paLineSpacing];
    int64_t twips = int64_t{SpacedHeightTwips(par.Format, AboveTwips + BelowTwips)} +
                    std::clamp(SpaceAboveTwips(), 0, kMaxSpaceTwips);
    if (Index + 1 == par.LineCount()) twips += std::clamp(par.AppliedSpaceAfter, 0, kMaxSpaceTwips);
    HeightTwips = static_cast<int32_t>(twips);
    if (par.Format[paLineSpacingMultiple] != 0) {
        if (value > 240) {
            // The factor applies to the font's height before it is rounded to pixels, as
            // other word processors measure it: the rounded above and below would put up
            // to a pixel more or less into every line. Never shorter than single spacing.
            const int32_t scaled = MulDiv(rawTextHeight, value, 240);
            const int32_t text = TextAbove + Below;
            height += (scaled < 0 ? text : std::max(text, DocUnscaleY(scaled, scale))) - text;
        } else {
            height += MulDiv(TextAbove + Below, value - 240, 240);
        }
        height = std::max(1, height);
    } else if (value < 0) {
        height = TDoc::TwipsToScreenPixels(-std::max(value, -31680 * 2));
    } else {
        height = std::max(height, TDoc::TwipsToScreenPixels(std::min(value, 31680 * 2)));
    }

    // 4. Space before and after.
    height += SpaceAbove();
    if (Index + 1 == par.LineCount()) height += TDoc::TwipsToScreenPixels(par.AppliedSpaceAfter);
    Height = height;
}

// ---- zoomed widths ----

namespace {

// The fields of a line that a zoomed pass changes and must give back.
struct TSavedLine {
    explicit TSavedLine(const TLine& l)
        : Left(l.Left), TextAbove(l.TextAbove), LabelAbove(l.LabelAbove),
          LabelTextAbove(l.LabelTextAbove), LabelRawAbove(l.LabelRawAbove),
          AvailableWidth(l.AvailableWidth), Above(l.Above), Below(l.Below), RawAbove(l.RawAbove),
          BufferOffset(l.BufferOffset), BufferLength(l.BufferLength), Height(l.Height),
          AboveTwips(l.AboveTwips), BelowTwips(l.BelowTwips), HeightTwips(l.HeightTwips),
          CharCount(l.CharCount), FootnoteRef(l.FootnoteRef), EndnoteRef(l.EndnoteRef),
          Flags(l.Flags), Positions(l.Positions), PositionsCapacity(l.PositionsCapacity) {}
    void RestoreTo(TLine& l) const {
        l.Left = Left;
        l.TextAbove = TextAbove;
        l.LabelAbove = LabelAbove;
        l.LabelTextAbove = LabelTextAbove;
        l.LabelRawAbove = LabelRawAbove;
        l.AvailableWidth = AvailableWidth;
        l.Above = Above;
        l.Below = Below;
        l.RawAbove = RawAbove;
        l.BufferOffset = BufferOffset;
        l.BufferLength = BufferLength;
        l.Height = Height;
        l.AboveTwips = AboveTwips;
        l.BelowTwips = BelowTwips;
        l.HeightTwips = HeightTwips;
        l.CharCount = CharCount;
        l.FootnoteRef = FootnoteRef;
        l.EndnoteRef = EndnoteRef;
        l.Flags = Flags;
        l.Positions = Positions;
        l.PositionsCapacity = PositionsCapacity;
    }
    int32_t Left, TextAbove, LabelAbove, LabelTextAbove, LabelRawAbove, AvailableWidth, Above,
        Below, RawAbove, BufferOffset, BufferLength, Height, AboveTwips, BelowTwips, HeightTwips,
        CharCount;
    TField* FootnoteRef;
    TField* EndnoteRef;
    uint8_t Flags;
    int32_t* Positions;
    int32_t PositionsCapacity;
};

} // namespace

void TLine::PrepareZoomWidths() {
    TDoc* doc = Paragraph ? Paragraph->Document : nullptr;
    const int32_t hz = doc ? doc->HorizontalZoom : 100;
    const int32_t zoom = doc ? doc->Zoom : 100;
    const int32_t key = (hz << 16) | zoom;
    if (ZoomKey == key) return;
    const int32_t count = std::max(0, CharCount);
    if (count * 4 > ZoomWidthsCapacity) {
        void* grown = std::realloc(ZoomWidths, static_cast<size_t>(count) * 4);
        if (!grown) throw std::bad_alloc();
        ZoomWidths = static_cast<int32_t*>(grown);
        ZoomWidthsCapacity = count * 4;
    }
    if (!Paragraph || !Positions) {
        Left = 0;
        std::fill(ZoomWidths, ZoomWidths + count, 0);
        ZoomKey = key;
        return;
    }

    // The true zoomed widths: the line formatted again at the zoom, in a scratch array.
    TLineFormatter& formatter = TLineFormatter::Instance();
    static std::vector<int32_t> zoomed;
    zoomed.assign(static_cast<size_t>(count), 0);
    if (doc) {
        // The pass works on the line itself with the scratch array; whatever happens (an
        // allocation may fail), the line, the scratch array and the document come back.
        struct TPassGuard {
            TLine& Line;
            TDoc& Doc;
            TLineFormatter& Formatter;
            const TSavedLine Saved;
            const bool WasZoomed;
            ~TPassGuard() {
                Doc.ZoomedLayout = WasZoomed;
                Formatter.ScratchPositions = Line.Positions;
                Formatter.ScratchCapacity = Line.PositionsCapacity;
                Saved.RestoreTo(Line);
            }
        } guard{*this, *doc, formatter, TSavedLine(*this), doc->ZoomedLayout};
        Positions = formatter.ScratchPositions;
        PositionsCapacity = formatter.ScratchCapacity;
        doc->ZoomedLayout = true;
        TCharFormat start;
        doc->GetInternedCharFormat(StartFormat, start);
        formatter.BeginParagraph(*Paragraph, start);
        const int32_t size = Paragraph->RunBuffer.Size;
        const int32_t offset = std::clamp(BufferOffset, 0, size);
        TRunDescriptor run{Paragraph->RunBuffer.Bytes() + offset,
                           std::clamp(BufferLength, 0, size - offset)};
        const bool rightToLeft = (Flags & lfRightToLeft) != 0;
        Format(run);
        Align(rightToLeft);
        PositionsToWidths(Positions, zoomed.data(), std::min(count, CharCount));
    }
    Left = MulDiv(Positions[0], hz, std::max(1, zoom)) / 8;

    // Fit the ideal widths (the 100 % positions at the zoom) to whole pixels: the rounding
    // remainders are collected and handed out as pixels to the characters that are the
    // narrowest against their true zoomed widths, so text neither drifts nor jitters.
    static std::vector<uint8_t> received;
    received.assign(static_cast<size_t>(count), 0);
    int32_t x = static_cast<int32_t>(int64_t{Positions[0]} * hz / 800);
    int32_t e = 0; // rounding error, 1/800 pixel
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0;
        if (CodeAt(*this, i) == scTab) {
            w = std::max<int32_t>(0,
                                  static_cast<int32_t>(int64_t{Positions[i + 1]} * hz / 800) - x);
            e = 0; // text after a tab realigns
        } else {
            const int64_t ideal = int64_t{Positions[i + 1] - Positions[i]} * hz;
            w = static_cast<int32_t>(ideal / 800);
            const auto remainder = static_cast<int32_t>(ideal % 800);
            e += remainder;
            if (remainder < 160 && hz == zoom &&
                w - zoomed[i] > std::max(1, ScalePercent(zoomed[i], 10))) {
                --w;
                e += MulDiv(100, 800, hz);
            }
        }
        ZoomWidths[i] = w;
        x += w;
        if (e >= 800 || (i == count - 1 && e > 400)) {
            int32_t best = -1, bestDiff = 0;
            for (int32_t j = i; j >= 0 && j >= i - 5; --j) {
                if (CodeAt(*this, j) == scTab) break;
                const int32_t diff = zoomed[j] - ZoomWidths[j];
                bool better = best < 0 || diff > bestDiff;
                if (!better && diff == bestDiff && diff > 0 && !received[j]) {
                    const auto fraction = [&](int32_t k) {
                        return (int64_t{Positions[k + 1] - Positions[k]} * hz) % 800;
                    };
                    better = received[best] || fraction(j) > fraction(best);
                }
                if (better) {
                    best = j;
                    bestDiff = diff;
                }
            }
            if (best >= 0 && (bestDiff >= 0 || e >= 1040)) {
                received[best] = 1;
                ++ZoomWidths[best];
                ++x;
                e -= 800;
            }
        }
    }
    ZoomKey = key;
}

namespace {

// A sum of zoomed widths back in unzoomed pixels (halves up), after the line's Left.
int32_t UnzoomedX(const TLine& line, int64_t sum) {
    const TDoc* doc = line.Paragraph ? line.Paragraph->Document : nullptr;
    const int32_t zoom = doc ? std::max(1, doc->HorizontalZoom) : 100;
    if (zoom == 100) return line.Left + static_cast<int32_t>(sum);
    return line.Left + static_cast<int32_t>((sum * 200 + zoom) / (2 * int64_t{zoom}));
}

} // namespace

int32_t TLine::CharX(int32_t n) {
    PrepareZoomWidths();
    n = std::clamp(n, 0, std::max(0, CharCount));
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += ZoomWidths[i];
    return UnzoomedX(*this, sum);
}

void TLine::CharXs(std::vector<int32_t>& out) {
    PrepareZoomWidths();
    const int32_t count = std::max(0, CharCount);
    out.resize(static_cast<size_t>(count) + 1);
    int64_t sum = 0;
    for (int32_t i = 0; i <= count; ++i) {
        out[static_cast<size_t>(i)] = UnzoomedX(*this, sum);
        if (i < count) sum += ZoomWidths[i];
    }
}

int32_t TLine::CharIndexAtX(int32_t x) {
    PrepareZoomWidths();
    const int32_t count = std::max(0, CharCount);
    int32_t result = count;
    int64_t sum = 0;
    int32_t before = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = UnzoomedX(*this, sum);
        if (at >= x) {
            // The earlier boundary only when strictly closer; a tie goes to the later one.
            result = i > 0 && x - before < at - x ? i - 1 : i;
            break;
        }
        before = at;
        sum += ZoomWidths[i];
    }
    const bool lastLine = Paragraph && Index + 1 == Paragraph->LineCount();
    if (lastLine && result == count && count > 0) result = count - 1; // not after the mark
    return result;
}

void TLine::GetColumnSelection(int32_t b, int32_t a, int32_t& first, int32_t& last) {
    first = last = 0;
    if (a == b) return;
    if (b > a) std::swap(a, b);
    PrepareZoomWidths();
    const int32_t count = std::max(0, CharCount);
    const TDoc* doc = Paragraph ? Paragraph->Document : nullptr;
    const int32_t hz = doc ? doc->HorizontalZoom : 100;
    std::vector<int32_t> xs(static_cast<size_t>(count) + 1);
    xs[0] = Positions ? static_cast<int32_t>(int64_t{Positions[0]} * hz / 800) : 0;
    for (int32_t i = 0; i < count; ++i)
        xs[i + 1] = xs[i] + ZoomWidths[i];
    const bool lastLine = Paragraph && Index + 1 == Paragraph->LineCount();
    const int32_t d = lastLine && count > 0 ? count - 1 : count; // never the paragraph mark
    auto X = [&](int32_t i) { return xs[static_cast<size_t>(std::clamp(i, 0, count))]; };
    while (first < d && (X(first + 1) < b ||
                         (X(first) < b && b <= X(first + 1) && b - X(first) >= X(first + 1) - b)))
        ++first;
    last = first;
    while (last < d && X(last) <= a) {
        if (a < X(last + 1) && X(last + 1) - a >= a - X(last)) break;
        ++last;
    }
}

} // namespace vel
