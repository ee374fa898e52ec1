/*
 * Forwards each margin query to a single replaceable callback shared by the whole program.
 */
#include "output/PrinterMargins.h"

#include <utility>

namespace vel {

namespace {

// Built on first use, so static initializers elsewhere can install a source before main.
TPrinterMinMarginsSource& Source() {
    static TPrinterMinMarginsSource source;
    return source;
}

} // namespace

TPrinterMinMargins GetPrinterMinMargins(const std::string* printer, const void* settings,
                                        int32_t width, int32_t height, uint8_t orientation) {
    if (!Source()) return {};
    return Source()(printer, settings, width, height, orientation);
}

void SetPrinterMinMarginsSource(TPrinterMinMarginsSource source) {
    Source() = std::move(source);
}

} // namespace vel
