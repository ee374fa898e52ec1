#pragma once
// The printer's minimum margins: the border of a sheet that the printer cannot print on, in
// twips, for a page size and orientation. Asking the printer is the printing code's work;
// until it is installed the answer is "no minima" (an empty rectangle), as for a machine
// without a printer, and nothing pretends otherwise.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

// Left, top, right and bottom minimum margins, twips; all 0 when there are none.
using TPrinterMinMargins = gdi::TRect;

// Who answers: the printing code, or a test. Arguments as GetPrinterMinMargins.
using TPrinterMinMarginsSource =
    std::function<TPrinterMinMargins(const std::string* printer, const void* settings,
                                     int32_t width, int32_t height, uint8_t orientation)>;

// printer: nullptr for the default printer; settings: the printer settings of a job, or
// nullptr; width and height in twips; orientation 0 portrait, 1 landscape.
TPrinterMinMargins GetPrinterMinMargins(const std::string* printer, const void* settings,
                                        int32_t width, int32_t height, uint8_t orientation);
// An empty source restores the answer "no minima".
void SetPrinterMinMarginsSource(TPrinterMinMarginsSource source);

} // namespace vel
