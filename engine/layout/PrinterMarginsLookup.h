#pragma once
// What box painting asks of printing: the border of a sheet that the default printer cannot
// print on, for a page size and orientation (print preview leaves it blank). Printing
// registers its answer at start-up (InstallPrinterMargins, output/PrinterMargins.h); until
// then there are no minima, as on a machine without a printer.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace vel {

class TPrinterMarginsLookup {
public:
    virtual ~TPrinterMarginsLookup() = default;
    // Left, top, right and bottom minimum margins in twips; all 0 when there are none.
    // Width and height in twips, orientation 0 portrait, 1 landscape.
    virtual gdi::TRect MinMargins(int32_t width, int32_t height, uint8_t orientation) = 0;
};

// nullptr while printing has registered nothing.
TPrinterMarginsLookup* PrinterMarginsLookup();
void RegisterPrinterMarginsLookup(TPrinterMarginsLookup* lookup);

} // namespace vel
