// The fonts line formatting measures with, and the document's table of line formats.

#include "engine/layout/LineFormats.h"
#include "engine/layout/DocLayout.h"

#include "engine/model/Document.h"
#include "platform/gdi/Canvas.h"
#include "ui/FontManager.h"
#include "ui/Kerning.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <cstring>
#include <memory>

namespace vel {

// Callers share one canvas, so a font selected into it stays there for the next caller unless it
// is put back. The 1 × 1 fallback is made once and kept for the life of the process.
gdi::TCanvas* MeasuringCanvas() {
    if (gdi::TCanvas* dc = ServiceDC()) return dc;
    static std::unique_ptr<gdi::TCanvas> own = gdi::TCanvas::CreateImage(1, 1);
    return own.get();
}

namespace {

// The result is negative, which in GDI asks for an em height rather than a cell height. Without a
// document, 24 half-points give 96 × 24 / 144 = 16, so -16.
int32_t FontHeightFor(const TDoc* document, int32_t halfPoints, bool zoomed) {
    if (document)
        return zoomed ? document->FontSizeToHeight(halfPoints)
                      : document->FontSizeToScreenHeight(halfPoints);
    // -round(96 × h / 144), halves up, negative values towards zero as the document does.
    const int64_t n = int64_t{96} * halfPoints;
    // Division truncates and the remainder keeps the sign of n. 25 half-points give 2400 = 16 ×
    // 144 + 96 and round up to 17, while -25 leaves a remainder of -96 and stays at 16.
    int64_t q = n / 144, r = n % 144;
    if (2 * r >= 144) ++q;
    return -static_cast<int32_t>(q);
}

// The em FontHeightFor rounds, in pixels.
double ExactEmFor(const TDoc* document, int32_t halfPoints, bool zoomed) {
    const int32_t resolution = !document ? 96
                               : zoomed  ? document->ZoomedResolutionY
                                         : document->ScreenResolution;
    return static_cast<double>(resolution) * halfPoints / 144;
}

TFormatWords WordsOf(const TCharFormat& format) {
    TFormatWords words;
    std::memcpy(words.data(), format.W.data(), sizeof words);
    return words;
}

} // namespace

TFormatFont SelectFormatFontFor(const TDoc* document, const TCharFormat& format, int32_t flags) {
    TFormatFont out;
    TFontManager* manager = FontManager();
    if (!manager) return out;
    const bool zoomed = (flags & sffZoomed) != 0;
    const bool select = (flags & sffSelect) != 0;
    const bool smallCaps = (flags & sffSmallCaps) != 0 && format[cfSmallCaps] != 0;
    // SelectSharedFont takes the format as bare words; size and height travel separately, so the
    // scaled size never enters them.
    const TFormatWords words = WordsOf(format);
    gdi::TCanvas* dc = MeasuringCanvas();

    int32_t size = format[cfSize];
    if (smallCaps) size = ScalePercent(size, 80);
    int32_t height = FontHeightFor(document, size, zoomed);
    double exactEm = ExactEmFor(document, size, zoomed);
    TSharedFont* font = manager->SelectSharedFont(words, height, dc, select, false);
    // Read before the script branch can replace font, so a superscript does not shrink the line's
    // heights.
    out.Above = font->Above;
    out.Below = font->Below;
    // 52 is 80 % of 65. It is applied to the format's own size, so a small-caps script is not
    // rounded twice.
    if ((flags & sffScripts) != 0 && format[cfVertPos] != 0) {
        // Scripts take the width of the smaller font and the metrics of the full one.
        const int32_t reduced =
            smallCaps ? ScalePercent(format[cfSize], 52) : ScalePercent(format[cfSize], 65);
        height = FontHeightFor(document, reduced, zoomed);
        exactEm = ExactEmFor(document, reduced, zoomed);
        font = manager->SelectSharedFont(words, height, dc, select, false);
    }
    out.Font = font;
    out.Height = height;
    out.ExactEm = exactEm;
    // The kerning value is the smallest size that is kerned: with 24, size 24 qualifies and 23
    // does not. The unreduced size is compared, so scripts and small caps follow the text around
    // them.
    if ((flags & sffKerning) != 0 && format[cfKerning] > 0 && format[cfSize] >= format[cfKerning] &&
        KerningManager()) {
        // The pairs are read from the font selected in the measuring context.
        gdi::TFontPtr previous = dc->Font();
        if (!select) dc->SetFont(font->Handle);
        out.Kerning = KerningManager()->SelectPairs(words, height, dc);
        if (!select) dc->SetFont(previous);
    }
    return out;
}

TFormatFont TDocLayout::SelectFormatFont(const TCharFormat& format, int32_t flags) const {
    return SelectFormatFontFor(&Doc, format, flags);
}

// ---- the table of line formats ----

namespace {

// The hash only narrows the search; InternCharFormat compares whole formats before it reuses a
// record.
uint64_t HashFormat(const TCharFormat& format) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t w : format.W) {
        h ^= static_cast<uint32_t>(w);
        h *= 1099511628211ull;
    }
    return h;
}

constexpr int32_t kFormatBytes = static_cast<int32_t>(sizeof(TCharFormat));

} // namespace

// Returns a byte offset, record × kFormatBytes, not an index. Records are appended and never
// reordered here, so offsets handed out earlier keep naming the same format.
int32_t TDocLayout::InternCharFormat(const TCharFormat& format) {
    // Lines in a row mostly start with the same format.
    const auto recent = static_cast<size_t>(LineFormats.Last);
    // The size test covers the empty table, where Last names no record.
    if (recent < LineFormats.Formats.size() && LineFormats.Formats[recent] == format)
        return LineFormats.Last * kFormatBytes;
    const uint64_t hash = HashFormat(format);
    // Different formats may share a hash, so the whole equal range is searched.
    auto [first, last] = LineFormats.Index.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (LineFormats.Formats[static_cast<size_t>(it->second)] == format) {
            LineFormats.Last = it->second;
            return it->second * kFormatBytes;
        }
    const auto record = static_cast<int32_t>(LineFormats.Formats.size());
    LineFormats.Formats.push_back(format);
    LineFormats.Index.emplace(hash, record);
    LineFormats.Last = record;
    return record * kFormatBytes;
}

// Accepts only offsets that InternCharFormat could have returned: not negative, a multiple of the
// record size, and inside the table. Anything else yields the default format.
void TDocLayout::GetInternedCharFormat(int32_t offset, TCharFormat& out) const {
    const int32_t record = offset / kFormatBytes;
    if (offset < 0 || offset % kFormatBytes != 0 ||
        record >= static_cast<int32_t>(LineFormats.Formats.size())) {
        // Returns before the unscaling below, which applies only to stored records.
        out = DefaultCharFormat;
        return;
    }
    out = LineFormats.Formats[static_cast<size_t>(record)];
    // Stored in layout units; the way back is the unzoomed one whatever pass is running.
    out[cfSize] = DocUnscaleX(out[cfSize], nullptr);
    // Zero and negative values mean no kerning and are left as they are.
    if (out[cfKerning] > 0) out[cfKerning] = DocUnscaleX(out[cfKerning], nullptr);
}

// ---- the document's faces ----

TFormatFont TDoc::SelectFormatFont(const TCharFormat& format, int32_t flags) const {
    return Layout->SelectFormatFont(format, flags);
}
int32_t TDoc::InternCharFormat(const TCharFormat& format) {
    return Layout->InternCharFormat(format);
}
void TDoc::GetInternedCharFormat(int32_t offset, TCharFormat& out) const {
    Layout->GetInternedCharFormat(offset, out);
}

} // namespace vel
