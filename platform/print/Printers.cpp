/*
 * Asks CUPS about the default printer and the papers a printer takes, and turns the answers into
 * plain values. A lookup starts with a destination held by a guard object, which frees what CUPS
 * allocated on every way out. For papers the destination's detailed info must be fetched before
 * the media queries, since they all read from it. Nothing obtained from CUPS outlives the call.
 */
#include "platform/print/Printers.h"

#include <cups/cups.h>

#include <string_view>

namespace vel::print {

namespace {

// The braces fill TPaper by position, so the order here must follow the order of its fields;
// CUPS's length becomes the height.
TPaper PaperOf(const cups_size_t& size) {
    return {size.width, size.length, size.left, size.top, size.right, size.bottom};
}

// A destination of the print system, freed when it goes.
struct TDest {
    // A null name asks CUPS for the default destination. Info stays null until the caller fetches
    // it.
    explicit TDest(const std::string* name)
        : Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name ? name->c_str() : nullptr, nullptr)) {}
    ~TDest() {
        if (Info) cupsFreeDestInfo(Info);
        if (Dest) cupsFreeDests(1, Dest);
    }
    // Both pointers are owned, so a copy would free them twice.
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;

    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;
};

// A printer that takes papers of any size lists its range as "custom_min_..." and
// "custom_max_..." among its media.
bool TakesCustomSizes(const TDest& dest) {
    // Needs dest.Info to be set. The attribute belongs to that info and is not freed here.
    ipp_attribute_t* media =
        cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, "media");
    const int count = media ? ippGetCount(media) : 0;
    for (int i = 0; i < count; ++i)
        if (const char* name = ippGetString(media, i, nullptr);
            name && std::string_view(name).starts_with("custom_min_"))
            return true;
    return false;
}

} // namespace

std::string DefaultPrinterName() {
    TDest dest(nullptr);
    // The name is copied into the string before dest is freed.
    return dest.Dest && dest.Dest->name ? std::string(dest.Dest->name) : std::string();
}

std::optional<TPrinterPapers> GetPrinterPapers(const std::string* printer) {
    TDest dest(printer);
    if (!dest.Dest) return std::nullopt;
    dest.Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.Dest);
    // A printer whose details cannot be fetched gets the same answer as one that does not exist.
    if (!dest.Info) return std::nullopt;
    TPrinterPapers out;
    const int count =
        cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        // An entry CUPS cannot deliver is skipped, so Papers may hold fewer than count.
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, i,
                                    CUPS_MEDIA_FLAGS_DEFAULT, &size))
            out.Papers.push_back(PaperOf(size));
    }
    cups_size_t size{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, CUPS_MEDIA_FLAGS_DEFAULT,
                                &size))
        out.Default = PaperOf(size);
    out.CustomSizes = TakesCustomSizes(dest);
    return out;
}

} // namespace vel::print
