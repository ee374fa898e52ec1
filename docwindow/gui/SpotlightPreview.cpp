#include "docwindow/gui/SpotlightPreview.h"

#include "core/Memory.h"
#include "docwindow/gui/DocForm.h"
#include "engine/layout/Painter.h"
#include "engine/layout/ViewLook.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"

#include <algorithm>
#include <memory>
#include <string>

namespace vel {

namespace {

constexpr int32_t kSampleWideText = 0x0800;  // the typed text is UTF-16
constexpr int32_t kSampleFontSize = 22;       // half-points: 11 points
constexpr int32_t kSampleBorder = 7;          // pixels around the page
constexpr int32_t kSampleDraftWrap = 2;       // draft view, wrapped to the window

std::u16string SampleText(bool caretShown) {
    const std::u16string previous = u"This is the previous paragraph.";
    const std::u16string current = u"This is the current paragraph.";
    const std::u16string next = u"This is the next paragraph.";
    return previous + previous + previous + u"\r\r" + current + u"\v" +
           u"This is the current paragraph line." + (caretShown ? u"|" : u"") + u"\v" + current +
           u"\r\r" + next + next + next;
}

} // namespace

QImage RenderSpotlightPreview(uint16_t word, int32_t minimumHeight, bool caretShown, QSize size) {
    if (size.isEmpty()) return {};
    const int32_t width = size.width(), height = size.height();
    // A document of its own with a window that only renders: never shown, known to no
    // dispatcher.
    auto doc = std::make_unique<TDoc>(false);
    auto form = std::make_unique<TDocForm>(*doc);
    form->FState |= dfDetached;
    doc->InitAsNewDocument();
    TMemory memory;
    memory.AppendWideString(SampleText(caretShown));
    int32_t typing = kSampleWideText;
    doc->Perform(otTypeText, {&memory, &typing});
    const int32_t last = doc->ParagraphCount() - 1;
    const TPar* lastPar = doc->GetParagraph(last);
    if (!lastPar) return {};
    const TDocRange all{{0, 0, 0, 0}, {last, lastPar->CharCount(), 0, 0}};
    TCharFormat size11 = UndefinedCharFormat;
    size11[cfSize] = kSampleFontSize;
    uint8_t fontFlags = 0;
    doc->Perform(otFormatFont, {nullptr, &all, &fontFlags, &size11});
    // The page is as wide as the picture less its border, without margins.
    if (const TSection* section = doc->GetSectionOf(0)) {
        TPageSetup setup = section->PageSetup;
        setup[psWidth] = doc->ScreenPixelsToTwips(std::max(1, width - 2 * kSampleBorder));
        for (int32_t margin : {psLeft, psRight, psTop, psBottom})
            setup[margin] = 0;
        doc->ChangePageSettings(setup, all);
    }
    doc->ClearSelection(0);
    doc->SetCaret(std::min(2, last), 65);

    // The view is the picture, the page at the border's distance from its corner.
    const gdi::TRect rect{0, 0, width, height};
    doc->SetFlag(flKeepCaretOnScroll, true);
    form->resize(width, height);
    form->SetViewRect(rect);
    doc->ClientSize[0] = width;
    doc->ClientSize[1] = height;
    doc->SetFlag(flNoWindowYet, false);
    doc->SetViewMode(kSampleDraftWrap);
    doc->ClientSize[0] = width;
    doc->ClientSize[1] = height;
    doc->ArrangePages();
    // The window is never shown: the view keeps the picture's size whatever it measured.
    doc->ClientSize[0] = width;
    doc->ClientSize[1] = height;
    doc->ScrollPos[0] = doc->ScrollPos[1] = -kSampleBorder;

    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    if (!canvas) return {};
    canvas->FillRect(rect, PaletteColor(crPageBackground));
    canvas->SetBkTransparent(true);
    doc->SpotlightView = 1;
    doc->Paint.DirectPaint = true;
    TDocView* view = doc->View;
    doc->View = nullptr;
    TViewLook look;
    look.Spotlight = word;
    look.SpotlightHeight = minimumHeight;
    look.FormattingMarks = false;
    PaintViewWithLook(*doc, canvas.get(), look);
    doc->View = view;
    canvas->BeginDirectAccess();
    const QImage painted(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                         canvas->StrideWords() * 4, QImage::Format_RGB32);
    QImage picture = painted.copy();
    canvas->EndDirectAccess();
    return picture;
}

} // namespace vel
