/*
 * Tells the two metafile formats apart by their first four bytes, reads either header into one
 * TMetafileInfo and hands the data to the matching player. Playing begins with the same header
 * check that size queries use, so data whose header is refused draws nothing. Both formats give
 * their frame in 0.01 mm, which MetafilePixelSize turns into pixels.
 */
#include "platform/gdi/Metafile.h"

#include "platform/gdi/MetafileDc.h"

#include <algorithm>
#include <cmath>

namespace vel::gdi {

using namespace metafile;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"

// Logical units an inch in the fixed mapping modes; the others count pixels at 96.
int32_t UnitsPerInch(int mapMode) {
    switch (mapMode) {
    case kMmLoMetric:
        return 254;
    case kMmHiMetric:
        return 2540;
    case kMmLoEnglish:
        return 100;
    case kMmHiEnglish:
        return 1000;
    case kMmTwips:
        return 1440;
    default:
        return 96;
    }
}

// Works in 64 bits and adds half the divisor with the sign of units, so the division rounds to
// nearest on both sides of zero: 10 units at 96 an inch give (25400 + 48) / 96 = 265, and -10 give
// -265.
int32_t ToHundredthsMm(int64_t units, int32_t perInch) {
    return static_cast<int32_t>(
        std::clamp<int64_t>((units * 2540 + (units >= 0 ? perInch / 2 : -perInch / 2)) / perInch,
                            INT32_MIN, INT32_MAX));
}

TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

std::optional<TMetafileInfo> ReadEmfInfo(std::span<const uint8_t> data) {
    if (data.size() < 88 || U32(data, 0) != 1 || U32(data, 40) != kEmfSignature)
        return std::nullopt;
    const uint32_t headerSize = U32(data, 4);
    if (headerSize < 88 || headerSize > data.size()) return std::nullopt;
    TMetafileInfo info;
    info.Kind = TMetafileKind::Emf;
    info.Bounds = {I32(data, 8), I32(data, 12), I32(data, 16), I32(data, 20)};
    info.Frame = {I32(data, 24), I32(data, 28), I32(data, 32), I32(data, 36)};
    info.Size = U32(data, 48);
    info.Handles = U16(data, 56);
    info.DevicePixelsX = I32(data, 72);
    info.DevicePixelsY = I32(data, 76);
    info.DeviceMillimetersX = I32(data, 80);
    info.DeviceMillimetersY = I32(data, 84);
    return info;
}

std::optional<TMetafileInfo> ReadWmfInfo(std::span<const uint8_t> data) {
    TMetafileInfo info;
    info.Kind = TMetafileKind::Wmf;
    size_t at = 0;
    if (U32(data, 0) == kPlaceableKey) {
        info.Placeable = true;
        at = 22;
        info.Bounds = Normalized({I16(data, 6), I16(data, 8), I16(data, 10), I16(data, 12)});
        info.Inch = U16(data, 14);
    }
    const uint16_t type = U16(data, at), headerWords = U16(data, at + 2);
    const uint16_t version = U16(data, at + 4);
    if (data.size() < at + 18 || (type != 1 && type != 2) || headerWords < 9 ||
        (version != 0x0100 && version != 0x0300))
        return std::nullopt;
    info.Size = U32(data, at + 6) * 2;
    info.Handles = U16(data, at + 10);
    if (info.Placeable) {
        // An Inch of 0 counts as 1440, which also keeps the divisor from being zero. A box 2880
        // units wide at 1440 gives a frame width of 5080.
        const int32_t inch = info.Inch ? info.Inch : 1440;
        info.Frame = {0, 0, ToHundredthsMm(info.Bounds.Width(), inch),
                      ToHundredthsMm(info.Bounds.Height(), inch)};
    } else {
        TRect window;
        int mapMode = kMmText;
        // The records after the header are searched for a window. Bounds keep its direction while
        // the frame uses sorted edges; if none is found both stay empty and the info is still
        // returned.
        if (WmfWindow(data, at + size_t(headerWords) * 2, window, mapMode)) {
            info.Bounds = window;
            const TRect box = Normalized(window);
            const int32_t perInch = UnitsPerInch(mapMode);
            info.Frame = {0, 0, ToHundredthsMm(box.Width(), perInch),
                          ToHundredthsMm(box.Height(), perInch)};
        }
    }
    return info;
}

} // namespace

std::optional<TMetafileInfo> ReadMetafileInfo(std::span<const uint8_t> data) {
    // A usable WMF cannot begin with this value: its second word is the header length, at least 9,
    // so its first four bytes read 0x00090001 or more.
    if (U32(data, 0) == 1) return ReadEmfInfo(data);
    return ReadWmfInfo(data);
}

TPictureSize MetafilePixelSize(const TMetafileInfo& info, int32_t pixelsPerInch) {
    // A frame stored backwards counts by its absolute size, and the result is at least 1: 2540 at
    // 96 pixels an inch gives 96, an empty frame 1.
    auto pixels = [&](int64_t hundredths) {
        const double v = std::fabs(double(hundredths)) * pixelsPerInch / 2540.0;
        return static_cast<int32_t>(std::clamp(std::lround(v), 1L, long(INT32_MAX)));
    };
    return {pixels(int64_t(info.Frame.Right) - info.Frame.Left),
            pixels(int64_t(info.Frame.Bottom) - info.Frame.Top)};
}

TPlayResult PlayMetafile(TCanvas& canvas, std::span<const uint8_t> data, const TRect& dest) {
    const std::optional<TMetafileInfo> info = ReadMetafileInfo(data);
    if (!info) return {};
    if (info->Kind == TMetafileKind::Emf) return PlayEmf(canvas, data, *info, dest);
    return PlayWmf(canvas, data, *info, dest);
}

} // namespace vel::gdi
