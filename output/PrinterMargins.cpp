#include "output/PrinterMargins.h"

#include "core/Units.h"
#include "engine/layout/PrinterMarginsLookup.h"
#include "platform/print/Printers.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

TPrinterMinMarginsSource& Source() {
    static TPrinterMinMarginsSource source;
    return source;
}

TMinMarginsCache& DefaultPrinterCache() {
    static TMinMarginsCache cache;
    return cache;
}

class TPaintingLookup : public TPrinterMarginsLookup {
public:
    gdi::TRect MinMargins(int32_t width, int32_t height, uint8_t orientation) override {
        return GetPrinterMinMargins(nullptr, nullptr, width, height, orientation);
    }
};

TPrinterMinMargins AskPrintSystem(const std::string* printer, int32_t width, int32_t height,
                                  uint8_t orientation) {
    const std::optional<print::TPrinterPapers> papers = print::GetPrinterPapers(printer);
    return papers ? MarginsForPage(*papers, width, height, orientation) : TPrinterMinMargins{};
}

} // namespace

TPrinterMinMargins MarginsForPage(const print::TPrinterPapers& papers, int32_t width,
                                  int32_t height, uint8_t orientation) {
    // Print-system sizes are hundredths of a millimetre.
    const int32_t w = TwipsToHundredthsMm(std::min(width, height));
    const int32_t h = TwipsToHundredthsMm(std::max(width, height));
    const print::TPaper* best = nullptr;
    for (const print::TPaper& paper : papers.Papers) {
        const int32_t pw = std::min(paper.Width, paper.Height);
        const int32_t ph = std::max(paper.Width, paper.Height);
        // A tenth of a millimetre of tolerance, as paper sizes are rounded.
        if (pw < w - 10 || ph < h - 10) continue;
        if (!best ||
            (pw < std::min(best->Width, best->Height) && ph < std::max(best->Width, best->Height)))
            best = &paper;
    }
    if (!best && papers.Default) best = &*papers.Default;
    if (!best) return {};
    TPrinterMinMargins m{HundredthsMmToTwips(best->Left), HundredthsMmToTwips(best->Top),
                         HundredthsMmToTwips(best->Right), HundredthsMmToTwips(best->Bottom)};
    if (orientation == 1) {
        // The page turns a quarter to the left on the sheet: its top lies along the
        // sheet's left edge.
        m = {m.Bottom, m.Left, m.Top, m.Right};
    }
    return m;
}

TPrinterMinMargins TMinMarginsCache::Get(const std::string& printer, int32_t width, int32_t height,
                                         uint8_t orientation, const TQuery& query) {
    if (printer.empty()) return {};
    if (printer != printer_) {
        entries_.clear();
        printer_ = printer;
    }
    for (const TEntry& e : entries_)
        if (e.Width == width && e.Height == height && e.Orientation == orientation)
            return e.Margins;
    // A failed query is kept like any answer: the printer is not asked again for the size.
    const TPrinterMinMargins margins =
        query ? query(width, height, orientation) : TPrinterMinMargins{};
    entries_.push_back({width, height, orientation, margins});
    return margins;
}

TPrinterMinMargins GetPrinterMinMargins(const std::string* printer, const void* settings,
                                        int32_t width, int32_t height, uint8_t orientation) {
    if (Source()) return Source()(printer, settings, width, height, orientation);
    if (printer) return AskPrintSystem(printer, width, height, orientation);
    return DefaultPrinterCache().Get(
        print::DefaultPrinterName(), width, height, orientation,
        [](int32_t w, int32_t h, uint8_t o) { return AskPrintSystem(nullptr, w, h, o); });
}

void SetPrinterMinMarginsSource(TPrinterMinMarginsSource source) {
    Source() = std::move(source);
}

void InstallPrinterMargins() {
    static TPaintingLookup lookup;
    RegisterPrinterMarginsLookup(&lookup);
}

} // namespace vel
