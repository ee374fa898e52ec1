// Windows metafile records onto the playing device context. A WMF has no frame of its own:
// its window (the placeable box, or the origin and extent its records set) is mapped onto
// the destination, the way a picture is played into an anisotropic viewport.

#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDc.h"

#include <algorithm>

namespace vel::gdi::metafile {

namespace {

using TBytes = std::span<const uint8_t>;

// These are the function numbers in the third 16-bit word of each record, matched as read from the
// file. PlayBlt also takes the high byte as a count of parameter words (0x0B41 gives 11), so the
// values can't be renumbered.
enum : uint16_t {
    kEof = 0x0000,
    kSetBkColor = 0x0201,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kScaleWindowExt = 0x0410,
    kOffsetViewportOrg = 0x0211,
    kScaleViewportExt = 0x0412,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kArc = 0x0817,
    kEllipse = 0x0418,
    kPie = 0x081A,
    kRectangle = 0x041B,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kSaveDc = 0x001E,
    kSetPixel = 0x041F,
    kOffsetClipRgn = 0x0220,
    kTextOut = 0x0521,
    kBitBlt = 0x0922,
    kStretchBlt = 0x0B23,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kEscape = 0x0626,
    kRestoreDc = 0x0127,
    kFillRegion = 0x0228,
    kInvertRegion = 0x012A,
    kPaintRegion = 0x012B,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kChord = 0x0830,
    kExtTextOut = 0x0A32,
    kSetDibToDev = 0x0D33,
    kPolyPolygon = 0x0538,
    kDibBitBlt = 0x0940,
    kDibStretchBlt = 0x0B41,
    kDibCreatePatternBrush = 0x0142,
    kStretchDib = 0x0F43,
    kDeleteObject = 0x01F0,
    kCreatePalette = 0x00F7,
    kCreatePatternBrush = 0x01F9,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kCreateRegion = 0x06FF,
};

// Reads count points stored as x, y pairs of signed 16-bit words, four bytes each. It is all or
// nothing: if the record can't hold every point the list comes back empty, and PlayPolyPolygon
// compares sizes to notice that.
std::vector<TPointF> ReadPoints(TBytes rec, size_t off, uint64_t count) {
    std::vector<TPointF> points;
    // Dividing the remaining room by 4 avoids multiplying an untested count. With off 8 in a
    // 20-byte record there is room for 3 points, so a count of 4 is refused. The first test has to
    // come before the subtraction, which would wrap otherwise.
    if (off > rec.size() || count > (rec.size() - off) / 4) return points;
    for (uint64_t i = 0; i < count; ++i)
        points.push_back({double(I16(rec, off + 4 * i)), double(I16(rec, off + 4 * i + 2))});
    return points;
}

// A region object: scans of (top, bottom) with pairs of (left, right).
TRegionObject ReadRegion(TBytes rec) {
    TRegionObject region;
    // Offsets are written as 6, the bytes of record size and function number, plus the position
    // within the region data. The scan count sits at 10 there and the first scan at 22.
    const uint16_t scans = U16(rec, 6 + 10);
    size_t at = 6 + 22;
    for (uint32_t s = 0; s < scans; ++s) {
        const uint16_t count = U16(rec, at);
        const int16_t top = I16(rec, at + 2), bottom = I16(rec, at + 4);
        const size_t pairsAt = at + 6;
        // The count is of coordinates, not of pairs, so an odd one is malformed. A damaged or
        // cut-off scan ends the reading, but the rectangles gathered so far are kept and the
        // region still becomes an object.
        if (count % 2 || pairsAt > rec.size() || size_t(count) * 2 + 2 > rec.size() - pairsAt)
            break;
        for (uint32_t k = 0; k + 1 < count; k += 2)
            region.Rects.push_back(
                {I16(rec, pairsAt + 2 * k), top, I16(rec, pairsAt + 2 * k + 2), bottom});
        // A scan ends with its count repeated, which is the extra 2 bytes. With count 2 a scan
        // takes 6 + 4 + 2 = 12 bytes.
        at = pairsAt + size_t(count) * 2 + 2;
    }
    return region;
}

// Makes a brush in every case, since the create record has to fill a slot in the object table
// whether or not its bitmap can be decoded.
TBrushObject ReadPatternBrush(TBytes rec) {
    TBrushObject brush;
    const uint16_t style = U16(rec, 6), usage = U16(rec, 8);
    // BS_PATTERN holds a device-dependent bitmap, kept as a grey fill.
    std::optional<TDib> dib;
    // The style and usage words take bytes 6 to 9, so the packed bitmap starts at 10. A usage of 1
    // means that its colour table holds palette indices rather than RGB values.
    if (style != 3) dib = DecodePackedDib(SliceAvailable(rec, 10, rec.size()), usage == 1);
    if (dib) {
        brush.Kind = TBrushObject::TKind::Pattern;
        brush.Pattern = std::make_shared<TDib>(std::move(*dib));
    } else {
        brush.Color = 0x808080;
    }
    return brush;
}

// Shared by the fill, paint and invert records. Only the fill record names a brush of its own; the
// other two pass null, and for inversion the brush isn't used at all.
void FillRegionObject(TMetafileDc& dc, uint16_t regionIndex, const TBrushObject* brush,
                      bool invert) {
    const TObject* object = dc.ObjectAt(regionIndex);
    // The object table mixes kinds, so an index may name a pen or a font. Such an index, like one
    // with no object, makes the record do nothing.
    const auto* region = object ? std::get_if<TRegionObject>(object) : nullptr;
    if (!region) return;
    if (invert)
        dc.InvertRegion(region->Rects, true);
    else
        dc.FillRegion(region->Rects, brush, true);
}

// The k-th 16-bit parameter of a record. Parameters are stored in reverse: a point is y, x.
double Param(TBytes rec, size_t k) {
    // Parameters start at byte 6, after the 32-bit size and the 16-bit function number. For a
    // MoveTo record, k = 0 reads y at byte 6 and k = 1 reads x at byte 8.
    return double(I16(rec, 6 + 2 * k));
}

// Mapping, modes, colours, the current position and the saved states.
TRecordOutcome PlayStateRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    // Because of the reversed storage, the handlers pass the highest index first to get arguments
    // in the usual x, y order.
    auto at = [rec](size_t k) { return Param(rec, k); };
    switch (function) {
    case kSetBkColor:
        // A colour takes 32 bits with red in the lowest byte; the mask drops the top byte, which
        // isn't part of the RGB value.
        dc.SetBkColor(U32(rec, 6) & 0xFFFFFF);
        break;
    case kSetBkMode:
        dc.SetBkMode(U16(rec, 6));
        break;
    case kSetMapMode:
        // The window keeps mapping onto the destination; only the isotropic rule
        // (keep the aspect) changes how.
        dc.SetMapMode(U16(rec, 6) == kMmIsotropic ? kMmIsotropic : kMmAnisotropic);
        break;
    case kSetRop2:
        dc.SetRop2(U16(rec, 6));
        break;
    case kSetPolyFillMode:
        dc.SetPolyFillMode(U16(rec, 6));
        break;
    case kSetStretchBltMode:
        dc.SetStretchMode(U16(rec, 6));
        break;
    case kSetTextColor:
        dc.SetTextColor(U32(rec, 6) & 0xFFFFFF);
        break;
    case kSetTextAlign:
        dc.SetTextAlign(U16(rec, 6));
        break;
    case kSetWindowOrg:
        dc.SetWindowOrg(at(1), at(0));
        break;
    case kSetWindowExt:
        dc.SetWindowExt(at(1), at(0));
        break;
    case kOffsetWindowOrg:
        dc.OffsetWindowOrg(at(1), at(0));
        break;
    case kScaleWindowExt:
        // The record holds y denominator, y numerator, x denominator, x numerator, so counting
        // down from 3 gives the x ratio first and each numerator before its denominator.
        dc.ScaleWindowExt(at(3), at(2), at(1), at(0));
        break;
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetViewportOrg:
    case kScaleViewportExt:
        // These count as played although they change nothing. Obeying them would move the picture
        // away from the rectangle that MapWindowOntoDest has set.
        break; // the viewport is the destination
    case kMoveTo:
        dc.MoveTo(at(1), at(0));
        break;
    case kSaveDc:
        dc.SaveDc();
        break;
    case kRestoreDc:
        // Read as signed because GDI lets a negative number count back from the current state: -1
        // is the latest save.
        dc.RestoreDc(I16(rec, 6));
        break;
    default:
        // Unknown tells PlayRecord to offer the record to the next group, so it must be returned
        // only when nothing has been done with it.
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// Reads the 16-bit font description, whose fields lie at fixed offsets from byte 6. The word at
// byte 12, the orientation, isn't taken over; the escapement before it is.
TFontObject ReadFont(TBytes rec) {
    TFontObject font;
    font.Font.Height = I16(rec, 6);
    font.Font.Width = I16(rec, 8);
    font.Escapement = I16(rec, 10);
    font.Font.Weight = I16(rec, 14);
    // Four one-byte fields are read as two little-endian words, the first of each pair being the
    // low byte. A word of 0x0100 at 16 thus means not italic but underlined.
    font.Font.Italic = U16(rec, 16) & 0xFF;
    font.Font.Underline = U16(rec, 16) >> 8;
    font.Font.StrikeOut = U16(rec, 18) & 0xFF;
    font.Font.CharSet = U16(rec, 18) >> 8;
    font.Font.FaceName = FaceFromAnsi(rec, 24, 32);
    return font;
}

// Pens, brushes, fonts, palettes and regions into the object table (each takes the lowest
// free slot); selecting and deleting them.
TRecordOutcome PlayObjectRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    switch (function) {
    case kSelectObject:
        dc.SelectObject(U16(rec, 6));
        break;
    case kDeleteObject:
        dc.DeleteObject(U16(rec, 6));
        break;
    case kCreatePenIndirect:
        // The pen width is stored as a point; its x at byte 8 is the width and its y at byte 10 is
        // passed over, which is why the colour is read from 12.
        dc.AddObject(MakePen(U16(rec, 6), I16(rec, 8), U32(rec, 12), false));
        break;
    case kCreateBrushIndirect:
        dc.AddObject(MakeBrush(U16(rec, 6), U32(rec, 8), U16(rec, 12)));
        break;
    case kCreateFontIndirect:
        dc.AddObject(ReadFont(rec));
        break;
    case kCreatePalette:
        // The palette's colours aren't read, but the empty object must be added. Later records
        // refer to objects by slot number, and leaving one out would shift the numbers of those
        // created after it.
        dc.AddObject(TPaletteObject{});
        break;
    case kCreatePatternBrush: {
        // A device-dependent bitmap of 16-bit Windows: kept as a grey fill.
        TBrushObject grey;
        grey.Color = 0x808080;
        dc.AddObject(grey);
        break;
    }
    case kDibCreatePatternBrush:
        dc.AddObject(ReadPatternBrush(rec));
        break;
    case kCreateRegion:
        dc.AddObject(ReadRegion(rec));
        break;
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// The record holds a polygon count, then one point count per polygon, then all the points
// together. With two polygons the counts are at 8 and 10 and the points start at 12; if the first
// has 3 points, the second starts at 24.
void PlayPolyPolygon(TMetafileDc& dc, TBytes rec) {
    const uint64_t size = rec.size();
    const uint16_t polys = U16(rec, 6);
    if (size_t(polys) * 2 > size - 8) return;
    std::vector<std::vector<TPointF>> polygons;
    size_t pointsAt = 8 + size_t(polys) * 2;
    for (uint16_t k = 0; k < polys; ++k) {
        const uint16_t n = U16(rec, 8 + 2 * k);
        auto points = ReadPoints(rec, pointsAt, n);
        // An empty list for a non-zero count means the points run past the record. The later
        // polygons can't be located then, so reading stops, and those already complete are still
        // drawn in one call.
        if (points.size() != n) break;
        polygons.push_back(std::move(points));
        pointsAt += size_t(n) * 4;
    }
    dc.Polygons(polygons);
}

// Lines, curves, shapes and pixels.
TRecordOutcome PlayDrawingRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    auto at = [rec](size_t k) { return Param(rec, k); };
    switch (function) {
    case kLineTo:
        dc.LineTo(at(1), at(0));
        break;
    case kArc:
    case kPie:
    case kChord: {
        // The three records share one layout and differ only in how the curve is closed.
        const auto kind = function == kArc   ? TMetafileDc::TArcKind::Arc
                          : function == kPie ? TMetafileDc::TArcKind::Pie
                                             : TMetafileDc::TArcKind::Chord;
        // Parameters 7 down to 4 are the left, top, right and bottom of the bounding box, followed
        // by the start point and then the end point of the arc.
        dc.Arc(kind, at(7), at(6), at(5), at(4), {at(3), at(2)}, {at(1), at(0)});
        break;
    }
    case kEllipse:
        dc.Ellipse(at(3), at(2), at(1), at(0));
        break;
    case kRectangle:
        dc.Rectangle(at(3), at(2), at(1), at(0));
        break;
    case kRoundRect:
        // The last two values are the width and height of the corner ellipse; the four before them
        // are the box.
        dc.RoundRect(at(5), at(4), at(3), at(2), at(1), at(0));
        break;
    case kSetPixel:
        // The colour fills parameters 0 and 1, so y is parameter 2 and x is parameter 3.
        dc.SetPixel(at(3), at(2), U32(rec, 6) & 0xFFFFFF);
        break;
    case kPolygon:
    case kPolyline: {
        // The point count is at byte 6 and the points follow at 8. If the count exceeds the
        // record, the list passed on is empty rather than shortened.
        const auto points = ReadPoints(rec, 8, U16(rec, 6));
        if (function == kPolygon)
            dc.Polygons(std::span(&points, 1));
        else
            dc.Polyline(points);
        break;
    }
    case kPolyPolygon:
        PlayPolyPolygon(dc, rec);
        break;
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// Clipping by rectangles and regions, and filling regions.
TRecordOutcome PlayClipRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    auto at = [rec](size_t k) { return Param(rec, k); };
    switch (function) {
    case kExcludeClipRect:
        dc.ExcludeClipRect(at(3), at(2), at(1), at(0));
        break;
    case kIntersectClipRect:
        dc.IntersectClipRect(at(3), at(2), at(1), at(0));
        break;
    case kOffsetClipRgn:
        dc.OffsetClip(at(1), at(0));
        break;
    case kSelectClipRegion: {
        const TObject* object = dc.ObjectAt(U16(rec, 6));
        // A slot that doesn't hold a region leaves the clipping as it was.
        if (const auto* region = object ? std::get_if<TRegionObject>(object) : nullptr)
            dc.SelectClipRegion(region->Rects, kRgnCopy, true);
        break;
    }
    case kFillRegion: {
        // The region's index comes first, at byte 6, and the brush's at byte 8. Both must name
        // objects of the right kind, or nothing is filled.
        const TObject* object = dc.ObjectAt(U16(rec, 8));
        const auto* brush = object ? std::get_if<TBrushObject>(object) : nullptr;
        if (brush) FillRegionObject(dc, U16(rec, 6), brush, false);
        break;
    }
    case kPaintRegion:
        FillRegionObject(dc, U16(rec, 6), nullptr, false);
        break;
    case kInvertRegion:
        FillRegionObject(dc, U16(rec, 6), nullptr, true);
        break;
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

void PlayTextOut(TMetafileDc& dc, TBytes rec) {
    const uint16_t length = U16(rec, 6);
    // The string is padded to an even length, and the position comes after it as y, x. For 5
    // characters the padded length is 6, so y is at 14, x at 16, and the record must have at least
    // 18 bytes.
    const size_t padded = (size_t(length) + 1) & ~size_t(1);
    const TBytes text = Slice(rec, 8, length);
    if (text.size() != length || rec.size() < 8 + padded + 4) return;
    dc.TextOut(I16(rec, 8 + padded + 2), I16(rec, 8 + padded), {},
               std::string_view(reinterpret_cast<const char*>(text.data()), length), false, {}, 0,
               nullptr);
}

// ExtTextOut: a string with optional advances, in an optional opaque or clipping rectangle.
void PlayExtTextOut(TMetafileDc& dc, TBytes rec) {
    const uint16_t length = U16(rec, 10), options = U16(rec, 12);
    size_t textAt = 14;
    TRect rect;
    // The rectangle is present in the record only when one of these two options is set, and it
    // then pushes the text from byte 14 to byte 22.
    const bool hasRect = options & (kEtoOpaque | kEtoClipped);
    if (hasRect) {
        rect = {I16(rec, 14), I16(rec, 16), I16(rec, 18), I16(rec, 20)};
        textAt = 22;
    }
    const TBytes text = Slice(rec, textAt, length);
    if (text.size() != length) return;
    const size_t dxAt = textAt + ((size_t(length) + 1) & ~size_t(1));
    std::vector<int32_t> dx;
    // The advances are used only if there is one for every character; a partial list is ignored as
    // a whole and the text is drawn without them. They start after the padded text: with a
    // rectangle and 5 characters, at 22 + 6 = 28.
    if (Slice(rec, dxAt, size_t(length) * 2).size() == size_t(length) * 2 && length)
        for (uint16_t k = 0; k < length; ++k)
            dx.push_back(I16(rec, dxAt + 2 * k));
    // An empty rectangle is passed as null, though the options still go through unchanged.
    dc.TextOut(Param(rec, 1), Param(rec, 0), {},
               std::string_view(reinterpret_cast<const char*>(text.data()), length), false, dx,
               options, hasRect && !rect.IsEmpty() ? &rect : nullptr);
}

// BitBlt and StretchBlt in their bitmap-less form (a raster operation with the brush), and
// with a packed device-independent bitmap (the Dib... records).
TRecordOutcome PlayBlt(TMetafileDc& dc, uint16_t function, TBytes rec) {
    auto at = [rec](size_t k) { return Param(rec, k); };
    const uint64_t size = rec.size();
    const bool stretch = function == kStretchBlt || function == kDibStretchBlt;
    // The raster operation takes parameters 0 and 1 in every form of these records, so the
    // geometry starts at parameter 2.
    const uint32_t rop = U32(rec, 6);
    // The short form, without a bitmap, carries one reserved word more.
    const bool noBitmap = size / 2 == uint64_t(function >> 8) + 3;
    if (noBitmap) {
        // Past the raster operation, the stretching form has four source words and the reserved
        // one, which puts the destination height at 7. The plain form has only two source words,
        // which puts it at 5.
        const size_t d = stretch ? 7 : 5; // index of the destination height
        dc.Blit(nullptr, 0, 0, 0, 0, at(d + 3), at(d + 2), at(d + 1), at(d), rop);
        return TRecordOutcome::Played;
    }
    if (function == kBitBlt || function == kStretchBlt)
        return TRecordOutcome::Skipped; // device-dependent bitmaps of 16-bit Windows
    // Without the reserved word the bitmap follows the destination directly: after 10 parameter
    // words when stretching (6 + 20 = 26), after 8 otherwise (6 + 16 = 22).
    const size_t dib = stretch ? 26 : 22;
    std::optional<TDib> bitmap = DecodePackedDib(SliceAvailable(rec, dib, size), false);
    // A bitmap that can't be decoded draws nothing, yet the record isn't counted among the skipped
    // ones.
    if (!bitmap) return TRecordOutcome::Played;
    if (stretch)
        dc.Blit(&*bitmap, I16(rec, 16), I16(rec, 14), I16(rec, 12), I16(rec, 10), at(9), at(8),
                at(7), at(6), rop);
    else
        dc.Blit(&*bitmap, I16(rec, 12), I16(rec, 10), I16(rec, 16), I16(rec, 14), at(7), at(6),
                at(5), at(4), rop);
    return TRecordOutcome::Played;
}

// StretchDIB and SetDIBitsToDevice: a packed device-independent bitmap into a rectangle.
void PlayDibBits(TMetafileDc& dc, uint16_t function, TBytes rec) {
    const bool stretch = function == kStretchDib;
    const size_t dibAt = stretch ? 28 : 24;
    // Only StretchDIB starts with a raster operation, so its usage word comes four bytes later
    // than in the other record.
    const uint16_t usage = U16(rec, stretch ? 10 : 6);
    const TBytes packed = SliceAvailable(rec, dibAt, rec.size());
    std::optional<TDib> bitmap = DecodePackedDib(packed, usage == 1);
    if (!bitmap) return;
    // A 12-byte core header has no signed height and its rows run bottom-up; at byte 8 it holds
    // other fields, so its size must be tested first. In the longer headers a positive height
    // means bottom-up.
    const bool bottomUp = U32(packed, 0) == 12 || I32(packed, 8) > 0;
    int32_t sx, sy, sw, sh;
    double dx, dy, dw, dh;
    // SetDIBitsToDevice has no raster operation in its record, so a plain source copy is the
    // default that StretchDIB overrides.
    uint32_t rop = 0x00CC0020;
    if (stretch) {
        rop = U32(rec, 6);
        sh = I16(rec, 12), sw = I16(rec, 14), sy = I16(rec, 16), sx = I16(rec, 18);
        dh = I16(rec, 20), dw = I16(rec, 22), dy = I16(rec, 24), dx = I16(rec, 26);
    } else {
        sy = I16(rec, 12), sx = I16(rec, 14), sh = I16(rec, 16), sw = I16(rec, 18);
        // This record has one size only, so the destination takes the source's width and height
        // and nothing is scaled.
        dy = I16(rec, 20), dx = I16(rec, 22), dh = sh, dw = sw;
    }
    // The source y of a bottom-up bitmap counts from its bottom row, and this turns it into a
    // count from the top. In a bitmap 100 high, y = 10 with height 30 becomes 100 - 10 - 30 = 60.
    if (bottomUp) sy = bitmap->Height - sy - sh;
    dc.Blit(&*bitmap, sx, sy, sw, sh, dx, dy, dw, dh, rop);
}

// Text and bitmaps; PatBlt fills with the brush.
TRecordOutcome PlayBitmapOrTextRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    auto at = [rec](size_t k) { return Param(rec, k); };
    switch (function) {
    case kTextOut:
        PlayTextOut(dc, rec);
        return TRecordOutcome::Played;
    case kExtTextOut:
        PlayExtTextOut(dc, rec);
        return TRecordOutcome::Played;
    case kPatBlt:
        // The operation takes parameters 0 and 1, followed by height, width, y and x. With no
        // bitmap given, the source rectangle is all zeros.
        dc.Blit(nullptr, 0, 0, 0, 0, at(5), at(4), at(3), at(2), U32(rec, 6));
        return TRecordOutcome::Played;
    case kBitBlt:
    case kStretchBlt:
    case kDibBitBlt:
    case kDibStretchBlt:
        return PlayBlt(dc, function, rec);
    case kStretchDib:
    case kSetDibToDev:
        PlayDibBits(dc, function, rec);
        return TRecordOutcome::Played;
    default:
        return TRecordOutcome::Unknown; // escapes among them
    }
}

// One record: the group of records that knows its function plays it.
TRecordOutcome PlayRecord(TMetafileDc& dc, uint16_t function, TBytes rec) {
    // Each function number is handled by at most one group, so the order of the groups doesn't
    // affect the result. Skipped also ends the search: the record was recognised but can't be
    // drawn.
    for (auto group : {PlayStateRecord, PlayObjectRecord, PlayDrawingRecord, PlayClipRecord,
                       PlayBitmapOrTextRecord}) {
        const TRecordOutcome outcome = group(dc, function, rec);
        if (outcome != TRecordOutcome::Unknown) return outcome;
    }
    return TRecordOutcome::Unknown;
}

// The picture's window (the placeable box, or what its records set) mapped onto dest, as
// a picture is played into an anisotropic viewport.
void MapWindowOntoDest(TMetafileDc& dc, const TMetafileInfo& info, const TRect& dest) {
    // Runs before the first record, so the file's own window records can replace what is set here,
    // while the viewport stays as it is.
    dc.SetMapMode(kMmAnisotropic);
    dc.SetViewportOrg(dest.Left, dest.Top);
    dc.SetViewportExt(dest.Width() ? dest.Width() : 1, dest.Height() ? dest.Height() : 1);
    const TRect& box = info.Bounds;
    dc.SetWindowOrg(box.Left, box.Top);
    // A box 1000 units wide on a destination 200 pixels wide gives 0.2 pixels per unit. If the box
    // lacks a width or a height, the window takes the destination's size, so one unit is one pixel
    // until a record sets another extent. Zero sizes are replaced by 1.
    if (box.Width() && box.Height())
        dc.SetWindowExt(box.Width(), box.Height());
    else
        dc.SetWindowExt(dest.Width() ? dest.Width() : 1, dest.Height() ? dest.Height() : 1);
}

} // namespace

// Stops at a zero byte, after maxChars input bytes or at the end of the data, whichever comes
// first, so an unterminated name is accepted. The result is UTF-8 and can have more bytes than
// were read.
std::string FaceFromAnsi(TBytes d, size_t off, size_t maxChars) {
    std::string face;
    for (size_t i = 0; i < maxChars && off + i < d.size(); ++i) {
        const uint8_t c = d[off + i];
        if (!c) break;
        // Latin-1 reading: face names are ASCII in practice.
        if (c < 0x80) {
            face += char(c);
        } else {
            // A Latin-1 value from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC3 and 0xA9.
            face += char(0xC0 | (c >> 6));
            face += char(0x80 | (c & 0x3F));
        }
    }
    return face;
}

// Looks through the records without playing them, to find the window the file sets for itself. The
// first origin and the first extent count, but the last mapping mode. The outputs are written as
// records are met, so they may have changed even when the result is false.
bool WmfWindow(TBytes data, size_t firstRecord, TRect& window, int& mapMode) {
    bool org = false, ext = false;
    size_t off = firstRecord;
    // If off lies beyond the data the subtraction wraps to a large number, and the second test is
    // what ends the loop.
    while (data.size() - off >= 6 && off <= data.size()) {
        const uint64_t size = uint64_t(U32(data, off)) * 2;
        const uint16_t function = U16(data, off + 4);
        // A record has at least the 6 bytes of size and function; a smaller size is refused, since
        // a size of zero would never advance off.
        if (size < 6 || size > data.size() - off || function == kEof) break;
        if (function == kSetWindowOrg && !org && size >= 10) {
            window.Top = I16(data, off + 6);
            window.Left = I16(data, off + 8);
            org = true;
        } else if (function == kSetWindowExt && !ext && size >= 10) {
            // Until the loop is over, Right and Bottom hold the extent rather than edges, because
            // the origin may come in a later record.
            window.Bottom = I16(data, off + 6);
            window.Right = I16(data, off + 8);
            ext = true;
        } else if (function == kSetMapMode && size >= 8) {
            mapMode = U16(data, off + 6);
        }
        off += size;
    }
    // An extent is required, while a missing origin leaves Left and Top as the caller set them. An
    // origin of (100, 50) with an extent of 800 by 600 ends as the box 100, 50, 900, 650.
    if (!ext) return false;
    window.Right += window.Left;
    window.Bottom += window.Top;
    return true;
}

TPlayResult PlayWmf(TCanvas& canvas, TBytes data, const TMetafileInfo& info, const TRect& dest) {
    const size_t headerAt = info.Placeable ? 22 : 0;
    // The header gives its own length in words at byte 2. With the 22-byte placeable block in
    // front and a header of 9 words, the first record is at 22 + 18 = 40.
    const size_t firstRecord = headerAt + size_t(U16(data, headerAt + 2)) * 2;
    TMetafileDc dc(canvas, TXform{}, 0, 0, info.Handles);
    MapWindowOntoDest(dc, info, dest);
    TPlayResult result;
    // Valid doesn't mean the whole file was read: Complete is set only when the end record is
    // reached.
    result.Valid = true;
    // Records (sizes in 16-bit words) follow the header up to the end record; one that does
    // not fit ends playing.
    size_t off = firstRecord;
    while (off <= data.size() && data.size() - off >= 6) {
        const uint64_t size = uint64_t(U32(data, off)) * 2;
        const uint16_t function = U16(data, off + 4);
        if (size < 6 || size > data.size() - off) break;
        ++result.Records;
        if (function == kEof) {
            result.Complete = true;
            result.StopOffset = off + size;
            return result;
        }
        // The slice includes the record's size and function number, which is why the handlers
        // count their offsets from 6. Unknown and skipped records are tallied alike, and playing
        // goes on after them.
        if (PlayRecord(dc, function, data.subspan(off, size)) != TRecordOutcome::Played)
            ++result.Skipped;
        off += size;
    }
    // Without an end record, this is the offset of the first record that couldn't be taken, or the
    // position where the data ran out.
    result.StopOffset = off;
    return result;
}

} // namespace vel::gdi::metafile
