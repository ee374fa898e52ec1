#pragma once
// The installed printers as the print system (CUPS) describes them: which one is the
// default, and which papers a printer takes with the border it cannot print on. Nothing
// here keeps state; every answer is asked for anew.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel::print {

// One paper a printer takes: its size and its unprintable border, hundredths of a
// millimetre, the paper upright.
struct TPaper {
    int32_t Width = 0, Height = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPaper&) const = default;
};

// The default printer's name; empty when no printer is installed or the print system
// cannot be reached.
std::string DefaultPrinterName();

// The papers of a printer (nullptr: the default one) in the printer's order, and the one it
// uses when nothing else is asked for; nullopt when there is no such printer.
struct TPrinterPapers {
    std::vector<TPaper> Papers;
    std::optional<TPaper> Default;
    bool CustomSizes = false; // it also takes a paper cut to any size within its range
};
std::optional<TPrinterPapers> GetPrinterPapers(const std::string* printer);

} // namespace vel::print
