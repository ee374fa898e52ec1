/*
 * Renders a text in one of a document's styles by letting the engine lay it out in a throwaway
 * document and cutting the painted page down to what shows. The scratch document takes over the
 * style sheet, the text is typed and styled through ordinary operations, and then the page is
 * enlarged, paginated and painted. Each early exit gives a null image, so the caller has to test
 * for one.
 */
#include "shell/gui/ComboPreview.h"

#include "core/Memory.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "platform/gdi/Canvas.h"

#include <algorithm>
#include <memory>

namespace vel {

namespace {

constexpr int32_t kWideText = 0x0800;
constexpr int32_t kTwipsPerPixel = 15;
// The widest page the scratch document takes, and the height its one paragraph gets.
constexpr int32_t kPageWidthTwips = 31680, kPageHeightTwips = 4 * 1440;
// A style name longer than this is cut: the preview shows one line of it.
constexpr size_t kMaxPreviewText = 100;

} // namespace

QImage RenderStylePreview(const TDoc& document, int32_t style, const std::u16string& text,
                          const QColor& background) {
    if (!document.Styles || !document.Styles->Get(style) || text.empty()) return {};
    auto scratch = std::make_unique<TDoc>();
    scratch->InitAsNewDocument();
    if (!scratch->Styles) return {};
    scratch->Styles->Assign(*document.Styles);
    TMemory memory;
    memory.AppendWideString(text.substr(0, kMaxPreviewText));
    int32_t flags = kWideText;
    scratch->Perform(otTypeText, {&memory, &flags});
    const int32_t last = scratch->ParagraphCount() - 1;
    const TPar* lastPar = scratch->GetParagraph(last);
    if (!lastPar) return {};
    // Runs from the start of the first paragraph to behind the last character of the last one.
    // Both the style and the page setup are applied to this range.
    const TDocRange all{{0, 0, 0, 0}, {last, lastPar->CharCount(), 0, 0}};
    uint8_t full = 1;
    scratch->Perform(otApplyStyle, {nullptr, &all, &style, &full});
    scratch->ClearSelection(0);
    // One wide page without margins: the bounds of what was painted are the preview.
    if (const TSection* section = scratch->GetSectionOf(0)) {
        TPageSetup setup = section->PageSetup;
        setup[psWidth] = kPageWidthTwips;
        setup[psHeight] = kPageHeightTwips;
        for (int32_t margin : {psLeft, psRight, psTop, psBottom})
            setup[margin] = 0;
        scratch->ChangePageSettings(setup, all);
    }
    scratch->SetCaret(0, 0);
    scratch->PaginateAll();
    if (scratch->Pages.empty()) return {};
    const int32_t width = kPageWidthTwips / kTwipsPerPixel;
    // 31680 / 15 gives a bitmap 2112 pixels wide and 5760 / 15 one 384 high, and the scan below
    // visits each of its pixels.
    const int32_t height = kPageHeightTwips / kTwipsPerPixel;
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    if (!canvas) return {};
    // Red goes into the low byte here, the reverse of QRgb: red 1, green 2, blue 3 becomes
    // 0x030201.
    const uint32_t fill = static_cast<uint32_t>(background.red()) |
                          static_cast<uint32_t>(background.green()) << 8 |
                          static_cast<uint32_t>(background.blue()) << 16;
    canvas->FillRect({0, 0, width, height}, fill);
    scratch->Paint.DirectPaint = true;
    scratch->Pages.front()->Paint(*canvas, 0, 0, nullptr);
    canvas->BeginDirectAccess();
    // This wraps the canvas's own bits without copying them, so it can be read only until
    // EndDirectAccess.
    const QImage page(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                      canvas->StrideWords() * 4, QImage::Format_RGB32);
    // The bounds of every pixel that is not the background.
    const QRgb plain = background.rgb();
    // The box starts inside out. If no pixel differs, right stays -1 and the result stays null.
    int32_t left = width, right = -1, top = height, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int32_t x = 0; x < width; ++x)
            if ((row[x] & 0xFFFFFF) != (plain & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    QImage shown;
    // Both bounds are inclusive, so left 10 and right 14 make 5 columns. The copy owns its pixels
    // and outlives the canvas.
    if (right >= left) shown = page.copy(left, top, right - left + 1, bottom - top + 1);
    canvas->EndDirectAccess();
    return shown;
}

} // namespace vel
