#pragma once
// Windows metafiles (WMF, with or without the placeable header) and enhanced metafiles (EMF):
// the header queries pictures need, a player that draws the records onto a canvas, and the
// recorder writers use to wrap a bitmap as a metafile. Every size, count, offset and index
// in the data is checked: a damaged metafile draws what it can and stops.

#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vel::gdi {

enum class TMetafileKind { Wmf, Emf };

struct TMetafileInfo {
    TMetafileKind Kind = TMetafileKind::Emf;
    bool Placeable = false; // WMF with the 22-byte placeable header
    // The picture's frame in 0.01 mm. EMF: as stored; WMF: the placeable box, else the
    // window the records set, converted with the units of their mapping mode.
    TRect Frame;
    // EMF: the bounds of the drawing in reference-device pixels (inclusive, as stored).
    // WMF: the picture's logical box (placeable box or window origin and extent).
    TRect Bounds;
    int32_t Inch = 0; // placeable header: logical units per inch
    // EMF: the reference device the picture was recorded for.
    int32_t DevicePixelsX = 0, DevicePixelsY = 0;
    int32_t DeviceMillimetersX = 0, DeviceMillimetersY = 0;
    uint32_t Handles = 0; // size of the object table
    uint32_t Size = 0;    // bytes of the metafile as the header gives them
};

// Header of a metafile, or nullopt when the data is not one.
std::optional<TMetafileInfo> ReadMetafileInfo(std::span<const uint8_t> data);

struct TPictureSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TPictureSize&) const = default;
};
// The frame in pixels at a resolution (at least 1 x 1).
TPictureSize MetafilePixelSize(const TMetafileInfo& info, int32_t pixelsPerInch = 96);

struct TPlayResult {
    bool Valid = false;    // the header was usable and records were played
    bool Complete = false; // the end record was reached without damage
    uint32_t Records = 0;  // records played
    uint32_t Skipped = 0;  // records not understood or not drawable here
    size_t StopOffset = 0; // byte offset where playing stopped (damage or end)
};

// Draws the picture with its frame scaled into dest, as PlayEnhMetaFile does. The
// canvas's pen, brush, font, colours and clipping are as before afterwards.
TPlayResult PlayMetafile(TCanvas& canvas, std::span<const uint8_t> data, const TRect& dest);

// The metafiles writers put pictures into: one bitmap drawn at (0, 0) with its size in
// pixels, the frame at pixelsPerInch. The EMF holds one StretchDIBits record; the WMF one
// META_STRETCHDIB record in an anisotropic window of the bitmap's size, placeable (with
// Inch = pixelsPerInch) when asked.
std::vector<uint8_t> RecordBitmapEmf(const TPixelBuffer& bitmap, int32_t pixelsPerInch = 96);
std::vector<uint8_t> RecordBitmapWmf(const TPixelBuffer& bitmap, bool placeable = true,
                                     int32_t pixelsPerInch = 96);

} // namespace vel::gdi
