#pragma once
// The printer's minimum margins: the border of a sheet that the printer cannot print on, in
// twips, for a page size and orientation. The print system is asked for the printer's
// papers; the page gets the margins of the smallest paper that holds it. The answers for the
// default printer are kept per page size and orientation until another printer becomes the
// default.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

namespace print {
struct TPrinterPapers;
}

// Left, top, right and bottom minimum margins, twips; all 0 when there are none.
using TPrinterMinMargins = gdi::TRect;

// Who answers instead of the print system: a test. Arguments as GetPrinterMinMargins.
using TPrinterMinMarginsSource =
    std::function<TPrinterMinMargins(const std::string* printer, const void* settings,
                                     int32_t width, int32_t height, uint8_t orientation)>;

// printer: nullptr for the default printer; settings: the printer settings of a job, or
// nullptr; width and height in twips; orientation 0 portrait, 1 landscape. Empty margins when
// there is no printer or it cannot be asked.
TPrinterMinMargins GetPrinterMinMargins(const std::string* printer, const void* settings,
                                        int32_t width, int32_t height, uint8_t orientation);
// An empty source restores the print system's answers.
void SetPrinterMinMarginsSource(TPrinterMinMarginsSource source);
// Lets box painting ask for the default printer's margins (print preview leaves them blank).
void InstallPrinterMargins();

// The margins a page of width x height twips gets on a printer with these papers: those of
// the first smallest paper that holds it (1 tenth of a millimetre of tolerance), else those
// of the printer's default paper; turned with the page when it is landscape.
TPrinterMinMargins MarginsForPage(const print::TPrinterPapers& papers, int32_t width,
                                  int32_t height, uint8_t orientation);

// The default printer's answers by page size and orientation, for one printer name at a
// time ("?" at first, which names no printer).
class TMinMarginsCache {
public:
    using TQuery =
        std::function<TPrinterMinMargins(int32_t width, int32_t height, uint8_t orientation)>;
    // An empty printer name (no default printer) gives empty margins and keeps nothing.
    TPrinterMinMargins Get(const std::string& printer, int32_t width, int32_t height,
                           uint8_t orientation, const TQuery& query);

private:
    struct TEntry {
        int32_t Width = 0, Height = 0;
        uint8_t Orientation = 0;
        TPrinterMinMargins Margins;
    };
    std::string printer_ = "?";
    std::vector<TEntry> entries_;
};

} // namespace vel
