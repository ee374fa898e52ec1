// Enhanced metafile records onto the playing device context.

#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDc.h"

#include <algorithm>
#include <cmath>

namespace vel::gdi::metafile {

namespace {

using TBytes = std::span<const uint8_t>;

// Numbers as they stand in the first field of each record, so none may be changed. PlayPointList
// also counts on 85 to 89 following the order of 2 to 6, and the kPolyPolyline16 test in
// PlayDrawingRecord on 90 being the lower of the two 16-bit multi-polygon types. A type with a
// name but no case in any group comes back as Unknown and is counted as skipped.
enum : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kSelectPalette = 48,
    kCreatePalette = 49,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kSetMiterLimit = 58,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kFlattenPath = 65,
    kWidenPath = 66,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kGdiComment = 70,
    kFillRgn = 71,
    kFrameRgn = 72,
    kInvertRgn = 73,
    kPaintRgn = 74,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
    kAlphaBlend = 114,
    kTransparentBlt = 116,
};

// count points of 8 (POINTL) or 4 (POINTS) bytes at off; empty when they do not fit.
std::vector<TPointF> ReadPoints(TBytes rec, size_t off, uint64_t count, bool small) {
    std::vector<TPointF> points;
    const uint64_t size = small ? 4 : 8;
    // The count is checked against the bytes that are left before anything is reserved, so a
    // damaged count cannot ask for a huge allocation. With 40 bytes, off 28 and small points, (40
    // - 28) / 4 allows at most 3; a count of 4 gives an empty list, not the 3 that fit.
    if (off > rec.size() || count > (rec.size() - off) / size) return points;
    points.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = off + i * size;
        if (small)
            points.push_back({double(I16(rec, at)), double(I16(rec, at + 2))});
        else
            points.push_back({double(I32(rec, at)), double(I32(rec, at + 4))});
    }
    return points;
}

// Polygons of a POLYPOLY record: counts then all points.
std::vector<std::vector<TPointF>> ReadPolyPoly(TBytes rec, bool small) {
    std::vector<std::vector<TPointF>> result;
    // The counts per polygon start at 32 and the points follow straight after them. With two
    // polygons of 3 and 4 points, total is 7, the counts fill 32 to 39, the points begin at 40,
    // and the result holds points 0 to 2 and 3 to 6.
    const uint64_t polys = U32(rec, 24), total = U32(rec, 28);
    // The min keeps the unsigned subtraction from wrapping when the record is shorter than 32
    // bytes; the room for counts is then 0.
    if (polys > (rec.size() - std::min<size_t>(rec.size(), 32)) / 4) return result;
    const size_t pointsAt = 32 + polys * 4;
    const std::vector<TPointF> points = ReadPoints(rec, pointsAt, total, small);
    // ReadPoints answers with all points or none, so a mismatch means the list ran past the
    // record, and no polygon is returned.
    if (points.size() != total) return result;
    size_t next = 0;
    for (uint64_t k = 0; k < polys; ++k) {
        const uint64_t n = U32(rec, 32 + k * 4);
        // A count larger than the points still unused ends the split but keeps the polygons found
        // before it. Comparing with what remains also keeps the iterators below inside the vector.
        if (n > points.size() - next) break;
        result.emplace_back(points.begin() + next, points.begin() + next + n);
        next += n;
    }
    return result;
}

// Reads region data: a header whose own size comes first and whose rectangle count is at 8, then
// 16 bytes for each rectangle. Empty data, which is what Slice gives for a range outside the
// record, yields no rectangles.
std::vector<TRect> ReadRegion(TBytes data) {
    std::vector<TRect> rects;
    const uint32_t headerSize = U32(data, 0);
    const uint64_t count = U32(data, 8);
    // A stated header size below 32 is taken as 32, the length of the fixed header, so header
    // fields are never read as rectangles; a larger one is honoured.
    const size_t at = headerSize >= 32 ? headerSize : 32;
    if (at > data.size() || count > (data.size() - at) / 16) return rects;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t o = at + i * 16;
        rects.push_back({I32(data, o), I32(data, o + 4), I32(data, o + 8), I32(data, o + 12)});
    }
    return rects;
}

// Six floats in the order M11, M12, M21, M22, Dx, Dy, 24 bytes in all. Callers check the record
// length first, because missing values would read as zeros and a zero matrix squeezes the whole
// picture into one point.
TXform ReadXform(TBytes rec, size_t off) {
    return {F32(rec, off),      F32(rec, off + 4),  F32(rec, off + 8),
            F32(rec, off + 12), F32(rec, off + 16), F32(rec, off + 20)};
}

// A bitmap from a record, with the row order its header stated. Dib holds its rows top first
// either way, so BottomUp matters only for reading source coordinates, as PlayDibBits does.
struct TBitmapRef {
    std::optional<TDib> Dib;
    bool BottomUp = true;
};

// fieldsAt points to four consecutive fields: offset and size of the header, then offset and size
// of the rows, with both offsets counted from the start of the record. Dib stays empty when the
// header size is 0 or the header cannot be decoded, so callers must test it.
TBitmapRef ReadBitmap(TBytes rec, size_t fieldsAt, uint32_t usage) {
    TBitmapRef ref;
    const uint32_t offBmi = U32(rec, fieldsAt), cbBmi = U32(rec, fieldsAt + 4);
    const uint32_t offBits = U32(rec, fieldsAt + 8), cbBits = U32(rec, fieldsAt + 12);
    if (!cbBmi) return ref;
    const TBytes info = Slice(rec, offBmi, cbBmi);
    ref.Dib = DecodeDib(info, SliceAvailable(rec, offBits, cbBits), usage == 1);
    // A 12-byte core header has no signed height and is taken as bottom-up; at offset 8 it holds
    // other fields. In the longer headers the height is at 8, and a negative one marks rows stored
    // top first.
    ref.BottomUp = U32(info, 0) == 12 || I32(info, 8) > 0;
    return ref;
}

// A packed copy of the bitmap with straight alpha for AlphaBlend and TransparentBlt.
void PrepareAlpha(TDib& dib, uint8_t constant, bool sourceAlpha) {
    for (size_t i = 0; i + 3 < dib.Pixels.size(); i += 4) {
        uint8_t* p = &dib.Pixels[i];
        uint32_t a = sourceAlpha ? p[3] : 255;
        // Stored colours are already multiplied by their alpha, so they are divided by it again,
        // with a / 2 added for rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0
        // is left out as it would divide by zero, and 255 as it changes nothing. The min catches
        // colours greater than their alpha, such as 200 at alpha 100, which would give 510.
        if (sourceAlpha && a > 0 && a < 255)
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a));
        // The constant scales the pixel's own alpha: 128 with a constant of 128 gives 16384 / 255
        // = 64. This must come after the division above, which needs the stored alpha.
        p[3] = uint8_t(a * constant / 255);
    }
}

// Mapping, modes, colours, the current position and the saved states.
TRecordOutcome PlayStateRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    // Parameters start at offset 8, after the type and size fields. Most cases read without
    // checking the length, so a missing parameter arrives as 0.
    switch (type) {
    case kSetWindowExtEx:
        dc.SetWindowExt(I32(rec, 8), I32(rec, 12));
        break;
    case kSetWindowOrgEx:
        dc.SetWindowOrg(I32(rec, 8), I32(rec, 12));
        break;
    case kSetViewportExtEx:
        dc.SetViewportExt(I32(rec, 8), I32(rec, 12));
        break;
    case kSetViewportOrgEx:
        dc.SetViewportOrg(I32(rec, 8), I32(rec, 12));
        break;
    case kScaleViewportExtEx:
        dc.ScaleViewportExt(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kScaleWindowExtEx:
        dc.ScaleWindowExt(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kSetMapMode:
        dc.SetMapMode(I32(rec, 8));
        break;
    case kSetBkMode:
        dc.SetBkMode(I32(rec, 8));
        break;
    case kSetPolyFillMode:
        dc.SetPolyFillMode(I32(rec, 8));
        break;
    case kSetRop2:
        dc.SetRop2(I32(rec, 8));
        break;
    case kSetStretchBltMode:
        dc.SetStretchMode(I32(rec, 8));
        break;
    case kSetTextAlign:
        dc.SetTextAlign(U32(rec, 8));
        break;
    case kSetTextColor:
        // The top byte of a stored colour is not part of its red, green and blue, so it is masked
        // off here and wherever else a plain colour value is read this way.
        dc.SetTextColor(U32(rec, 8) & 0xFFFFFF);
        break;
    case kSetBkColor:
        dc.SetBkColor(U32(rec, 8) & 0xFFFFFF);
        break;
    case kSetArcDirection:
        dc.SetArcDirection(I32(rec, 8));
        break;
    case kSetMiterLimit:
        dc.SetMiterLimit(U32(rec, 8));
        break;
    case kMoveToEx:
        dc.MoveTo(I32(rec, 8), I32(rec, 12));
        break;
    case kSaveDc:
        dc.SaveDc();
        break;
    case kRestoreDc:
        dc.RestoreDc(I32(rec, 8));
        break;
    case kSetWorldTransform:
        // The matrix occupies 8 to 31, hence the 32 bytes. A shorter record leaves the current
        // transform alone.
        if (rec.size() >= 32) dc.SetWorldTransform(ReadXform(rec, 8));
        break;
    case kModifyWorldTransform:
        // Four bytes more than for setting, as the mode that says how to combine the matrices
        // follows at 32.
        if (rec.size() >= 36) dc.ModifyWorldTransform(ReadXform(rec, 8), U32(rec, 32));
        break;
    case kSelectPalette:
        break; // colours are drawn as they are
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// An extended pen: its style bits carry cap, join and geometry; a user style its dashes.
TPenObject ReadExtPen(TBytes rec) {
    // The record must hold at least 52 bytes, which PlayObjectRecord checks; otherwise the size -
    // 52 below would wrap around to a huge number.
    TPenObject pen = MakePen(U32(rec, 28), U32(rec, 32), U32(rec, 40), true);
    // Brush style 1 is BS_NULL: a pen with a hollow brush draws nothing.
    if (U32(rec, 36) == 1) pen.Style = TPenStyle::Null;
    const uint64_t entries = U32(rec, 48);
    // The low four bits of the style select the line pattern, and 7 is PS_USERSTYLE, with dash
    // lengths from 52 on. A 60-byte record has room for (60 - 52) / 4 = 2 of them. When the count
    // does not fit or exceeds 16, the pen stays as MakePen built it.
    if ((U32(rec, 28) & 0x0F) == 7 && entries <= (rec.size() - 52) / 4 && entries <= 16) {
        // Any dashes MakePen supplied must go first, or the record's own would be appended to
        // them.
        pen.Dashes.clear();
        pen.Style = TPenStyle::Solid;
        for (uint64_t k = 0; k < entries; ++k)
            pen.Dashes.push_back(U32(rec, 52 + k * 4));
    }
    return pen;
}

// A pattern brush from the bitmap the record holds; grey when it holds none.
TBrushObject ReadPatternBrush(TBytes rec) {
    TBrushObject brush;
    TBitmapRef bitmap = ReadBitmap(rec, 16, U32(rec, 12));
    if (bitmap.Dib) {
        brush.Kind = TBrushObject::TKind::Pattern;
        // The decoded bitmap is moved, not copied, into shared ownership, so copies of the brush
        // refer to the same pixels.
        brush.Pattern = std::make_shared<TDib>(std::move(*bitmap.Dib));
    } else {
        brush.Color = 0x808080;
    }
    return brush;
}

// Reads the font description that starts at 12. The bytes at 32 to 35 are indexed directly,
// without the bounds check of U16 and U32, and 40 is subtracted from the size, so the caller must
// make sure of at least 40 bytes.
TFontObject ReadFont(TBytes rec) {
    TFontObject font;
    font.Font.Height = I32(rec, 12);
    font.Font.Width = I32(rec, 16);
    font.Escapement = I32(rec, 20);
    font.Font.Weight = I32(rec, 28);
    font.Font.Italic = rec[32] != 0;
    font.Font.Underline = rec[33] != 0;
    font.Font.StrikeOut = rec[34] != 0;
    font.Font.CharSet = rec[35];
    // The face name has at most 32 UTF-16 units and may be cut short by the end of the record: 60
    // bytes leave room for (60 - 40) / 2 = 10.
    font.Font.FaceName = FaceFromUtf16(rec, 40, std::min<size_t>(32, (rec.size() - 40) / 2));
    return font;
}

// Pens, brushes, fonts and palettes into the object table; selecting and deleting them.
TRecordOutcome PlayObjectRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    const size_t size = rec.size();
    // The slot in the object table is at offset 8 in all these records, and creating an object
    // does not select it. A creation record that is too short leaves its slot untouched but still
    // counts as played.
    switch (type) {
    case kSelectObject:
        dc.SelectObject(U32(rec, 8));
        break;
    case kDeleteObject:
        dc.DeleteObject(U32(rec, 8));
        break;
    case kCreatePen:
        // The width is stored as a point; only its x, at 16, is used, and the colour follows the
        // unused y at 24.
        if (size >= 28)
            dc.SetObject(U32(rec, 8), MakePen(U32(rec, 12), I32(rec, 16), U32(rec, 24), false));
        break;
    case kExtCreatePen:
        if (size >= 52) dc.SetObject(U32(rec, 8), ReadExtPen(rec));
        break;
    case kCreateBrushIndirect:
        if (size >= 24)
            dc.SetObject(U32(rec, 8), MakeBrush(U32(rec, 12), U32(rec, 16), U32(rec, 20)));
        break;
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt:
        // Both brush records have the same layout, so one reader serves them.
        dc.SetObject(U32(rec, 8), ReadPatternBrush(rec));
        break;
    case kCreatePalette:
        // An empty palette object takes the slot; its colours are not read, in keeping with
        // kSelectPalette, which does nothing.
        dc.SetObject(U32(rec, 8), TPaletteObject{});
        break;
    case kExtCreateFontIndirectW:
        // Twelve bytes up to the font description and its 28 bytes before the face name: the 40
        // that ReadFont relies on.
        if (size >= 12 + 28) dc.SetObject(U32(rec, 8), ReadFont(rec));
        break;
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// The records of one point list: Bezier curves, polylines and a polygon, with 32-bit
// points or (the ...16 records) 16-bit ones.
void PlayPointList(TMetafileDc& dc, uint32_t type, TBytes rec) {
    const bool small = type >= kPolyBezier16;
    // Maps a 16-bit type to its 32-bit counterpart, so that the tests below handle both:
    // kPolyline16 gives 87 - 85 + 2 = 4, which is kPolyline.
    const uint32_t kind = small ? type - kPolyBezier16 + kPolyBezier : type;
    // The count is at 24, after a bounding rectangle that is not used here. A list that does not
    // fit comes back empty.
    const auto points = ReadPoints(rec, 28, U32(rec, 24), small);
    if (kind == kPolyBezier) dc.PolyBezier(points, false);
    if (kind == kPolyBezierTo) dc.PolyBezier(points, true);
    if (kind == kPolyline) dc.Polyline(points);
    if (kind == kPolylineTo) dc.PolylineTo(points);
    // Polygons takes a list of polygons, so the single one is passed as a span of length 1 without
    // copying it.
    if (kind == kPolygon) dc.Polygons(std::span(&points, 1));
}

void PlayPolyDraw(TMetafileDc& dc, uint32_t type, TBytes rec) {
    const bool small = type == kPolyDraw16;
    const uint32_t count = U32(rec, 24);
    const auto points = ReadPoints(rec, 28, count, small);
    // Without this check a point list that does not fit would look empty, and the point types
    // would be sought at 28, where the points begin.
    if (points.size() != count) return;
    // One type byte for each point follows the points directly: after three 16-bit points they
    // start at 28 + 12 = 40.
    const size_t typesAt = 28 + points.size() * (small ? 4 : 8);
    dc.PolyDraw(points, Slice(rec, typesAt, count));
}

// Lines, curves, shapes and paths.
TRecordOutcome PlayDrawingRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    switch (type) {
    case kPolyBezier:
    case kPolygon:
    case kPolyline:
    case kPolyBezierTo:
    case kPolylineTo:
    case kPolyBezier16:
    case kPolygon16:
    case kPolyline16:
    case kPolyBezierTo16:
    case kPolylineTo16:
        PlayPointList(dc, type, rec);
        break;
    case kPolyPolyline:
    case kPolyPolygon:
    case kPolyPolyline16:
    case kPolyPolygon16: {
        // Within these four cases only the two 16-bit types are 90 or above, so the comparison
        // tells the point size.
        const auto polys = ReadPolyPoly(rec, type >= kPolyPolyline16);
        if (type == kPolyPolygon || type == kPolyPolygon16)
            dc.Polygons(polys);
        else
            dc.Polylines(polys);
        break;
    }
    case kPolyDraw:
    case kPolyDraw16:
        PlayPolyDraw(dc, type, rec);
        break;
    case kSetPixelV:
        dc.SetPixel(I32(rec, 8), I32(rec, 12), U32(rec, 16) & 0xFFFFFF);
        break;
    case kLineTo:
        dc.LineTo(I32(rec, 8), I32(rec, 12));
        break;
    case kAngleArc:
        dc.AngleArc(I32(rec, 8), I32(rec, 12), U32(rec, 16), F32(rec, 20), F32(rec, 24));
        break;
    case kEllipse:
        dc.Ellipse(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kRectangle:
        dc.Rectangle(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kRoundRect:
        dc.RoundRect(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20), I32(rec, 24),
                     I32(rec, 28));
        break;
    case kArc:
    case kChord:
    case kPie:
    case kArcTo: {
        const auto kind = type == kArc     ? TMetafileDc::TArcKind::Arc
                          : type == kChord ? TMetafileDc::TArcKind::Chord
                          : type == kPie   ? TMetafileDc::TArcKind::Pie
                                           : TMetafileDc::TArcKind::ArcTo;
        // The bounding box of the ellipse comes first, then the two points whose directions from
        // its centre mark the start and the end of the arc.
        dc.Arc(kind, I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20),
               {double(I32(rec, 24)), double(I32(rec, 28))},
               {double(I32(rec, 32)), double(I32(rec, 36))});
        break;
    }
    case kBeginPath:
        dc.BeginPath();
        break;
    case kEndPath:
        dc.EndPath();
        break;
    case kCloseFigure:
        dc.CloseFigure();
        break;
    case kFillPath:
        dc.FillPath();
        break;
    case kStrokePath:
        dc.StrokePath();
        break;
    case kStrokeAndFillPath:
        dc.StrokeAndFillPath();
        break;
    case kAbortPath:
        dc.AbortPath();
        break;
    case kFlattenPath:
    case kWidenPath:
        break; // paths are drawn as recorded
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// FillRgn (with a brush from the table or a stock brush), PaintRgn and InvertRgn.
void PlayRegionFill(TMetafileDc& dc, uint32_t type, TBytes rec) {
    // FillRgn has a brush index at 28, which pushes its region data on to 32; the other two have
    // the data at 28. The length of the data is at 24 in all three.
    const size_t at = type == kFillRgn ? 32 : 28;
    const auto rects = ReadRegion(Slice(rec, at, U32(rec, 24)));
    if (type == kInvertRgn) {
        dc.InvertRegion(rects, false);
        return;
    }
    if (type == kPaintRgn) {
        dc.FillRegion(rects, nullptr, false);
        return;
    }
    const uint32_t ih = U32(rec, 28);
    const TObject* object = dc.ObjectAt(ih);
    const auto* brush = object ? std::get_if<TBrushObject>(object) : nullptr;
    // The top bit marks a stock object, whose number is in the remaining bits: 0x80000004 is stock
    // object 4, the black brush. Such an index is not looked up in the table, so this test comes
    // before the one for brush.
    if (ih & 0x80000000u) {
        // Selecting the stock brush changes the playing state, so the fill is wrapped in a save
        // and a restore; without them later records would go on drawing with that brush.
        dc.SaveDc();
        dc.SelectStock(ih & 0x7FFFFFFFu);
        dc.FillRegion(rects, nullptr, false);
        dc.RestoreDc(-1);
    } else if (brush) {
        // An index that names no object, or one that is not a brush, fills nothing.
        dc.FillRegion(rects, brush, false);
    }
}

// Clipping by rectangles, regions and paths, and filling regions.
TRecordOutcome PlayClipRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    switch (type) {
    case kOffsetClipRgn:
        dc.OffsetClip(I32(rec, 8), I32(rec, 12));
        break;
    case kExcludeClipRect:
        dc.ExcludeClipRect(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kIntersectClipRect:
        dc.IntersectClipRect(I32(rec, 8), I32(rec, 12), I32(rec, 16), I32(rec, 20));
        break;
    case kSelectClipPath:
        dc.SelectClipPath(I32(rec, 8));
        break;
    case kExtSelectClipRgn: {
        // The length of the region data is at 8 and the combining mode at 12, ahead of the data
        // itself at 16.
        const auto rects = ReadRegion(Slice(rec, 16, U32(rec, 8)));
        dc.SelectClipRegion(rects, I32(rec, 12), false);
        break;
    }
    case kFillRgn:
    case kPaintRgn:
    case kInvertRgn:
        PlayRegionFill(dc, type, rec);
        break;
    default:
        return TRecordOutcome::Unknown;
    }
    return TRecordOutcome::Played;
}

// BitBlt, StretchBlt, AlphaBlend and TransparentBlt: a raster operation from a bitmap (or
// from the brush alone) into a rectangle.
TRecordOutcome PlayBlt(TMetafileDc& dc, uint32_t type, TBytes rec) {
    // The bitmap fields end at 100, so nothing shorter can describe its source.
    if (rec.size() < 100) return TRecordOutcome::Skipped;
    // The meaning of this field depends on the type: a raster operation for BitBlt and StretchBlt,
    // the blend function for AlphaBlend, and the transparent colour for TransparentBlt. Hence the
    // separate op, which the last two replace with a plain copy once their bitmap is decoded.
    const uint32_t rop = U32(rec, 40);
    TBitmapRef bitmap = ReadBitmap(rec, 84, U32(rec, 80));
    const int32_t cx = I32(rec, 32), cy = I32(rec, 36);
    int32_t sw = cx, sh = cy;
    // BitBlt does not scale, so its source is as large as its destination. The others store a
    // source size from 100 to 107 and fall back to the destination size if the record ends before
    // that.
    if (type != kBitBlt && rec.size() >= 108) sw = I32(rec, 100), sh = I32(rec, 104);
    bool alpha = false;
    uint32_t op = rop;
    if (bitmap.Dib && type == kAlphaBlend) {
        // Bits 16 to 23 hold the constant alpha and bit 24 tells whether the bitmap's own alpha
        // counts: 0x01800000 means a constant of 128 together with the pixels' alpha.
        PrepareAlpha(*bitmap.Dib, uint8_t(rop >> 16), (rop >> 24) & 1);
        alpha = true;
        // 0x00CC0020 is SRCCOPY. The blending itself comes from the alpha prepared above, which
        // Blit is told to use by the last argument.
        op = 0x00CC0020;
    } else if (bitmap.Dib && type == kTransparentBlt) {
        const TColorRef key = rop & 0xFFFFFF;
        for (size_t i = 0; i + 3 < bitmap.Dib->Pixels.size(); i += 4) {
            uint8_t* p = &bitmap.Dib->Pixels[i];
            // Pixels are stored blue first while the key has red in its low byte, so the colour is
            // rebuilt before comparing. Only exact matches become transparent; every other pixel
            // is made fully opaque.
            const TColorRef c = MakeRgb(p[2], p[1], p[0]);
            p[3] = c == key ? 0 : 255;
        }
        alpha = true;
        op = 0x00CC0020;
    } else if (!bitmap.Dib && U32(rec, 88) == 0 && type != kBitBlt) {
        return TRecordOutcome::Played; // a stretch without a source reads nothing
    }
    // A BitBlt without a bitmap arrives here with a null source, for operations that need only the
    // brush and the destination.
    dc.Blit(bitmap.Dib ? &*bitmap.Dib : nullptr, I32(rec, 44), I32(rec, 48), sw, sh, I32(rec, 24),
            I32(rec, 28), cx, cy, op, alpha);
    return TRecordOutcome::Played;
}

// StretchDIBits and SetDIBitsToDevice: a device-independent bitmap into a rectangle.
TRecordOutcome PlayDibBits(TMetafileDc& dc, uint32_t type, TBytes rec) {
    if (rec.size() < 76) return TRecordOutcome::Skipped;
    const bool stretch = type == kStretchDiBits;
    TBitmapRef bitmap = ReadBitmap(rec, 48, U32(rec, 64));
    // With no usable bitmap there is nothing to draw, yet the record counts as played and not as
    // skipped.
    if (!bitmap.Dib) return TRecordOutcome::Played;
    const int32_t sx = I32(rec, 32), sw = I32(rec, 40), sh = I32(rec, 44);
    // Decoded rows run from the top, so a y counted from the bottom is turned over: in a bitmap
    // 100 rows high, y 10 with 30 rows becomes 100 - 10 - 30 = 60. The sum is done in 64 bits and
    // clamped, as extreme values in the record would overflow 32.
    int32_t sy = I32(rec, 36);
    // The source's y counts from the bottom in bottom-up bitmaps.
    if (bitmap.BottomUp)
        sy = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(bitmap.Dib->Height) - sy - sh, INT32_MIN, INT32_MAX));
    // SetDIBitsToDevice does not scale, so its destination size is its source size, and it is
    // drawn as a plain copy.
    const double dw = stretch ? I32(rec, 72) : sw, dh = stretch ? I32(rec, 76) : sh;
    dc.Blit(&*bitmap.Dib, sx, sy, sw, sh, I32(rec, 24), I32(rec, 28), dw, dh,
            stretch ? U32(rec, 68) : 0x00CC0020);
    return TRecordOutcome::Played;
}

// ExtTextOutA and ExtTextOutW: a string with its advances, optionally in an opaque or
// clipping rectangle.
TRecordOutcome PlayTextOut(TMetafileDc& dc, uint32_t type, TBytes rec) {
    if (rec.size() < 76) return TRecordOutcome::Skipped;
    const bool wide = type == kExtTextOutW;
    const uint32_t chars = U32(rec, 44), offString = U32(rec, 48);
    const uint32_t options = U32(rec, 52), offDx = U32(rec, 72);
    // The product is formed in 64 bits because a large character count times 2 would wrap in 32
    // and could then pass the bounds check.
    const TBytes text = Slice(rec, offString, uint64_t(chars) * (wide ? 2 : 1));
    // Characters that lie outside the record end it here. A count of 0 goes on, so that a record
    // with only a rectangle still reaches TextOut.
    if (chars && text.empty()) return TRecordOutcome::Played;
    std::u16string wideText;
    if (wide)
        for (uint32_t k = 0; k < chars; ++k)
            wideText.push_back(char16_t(U16(text, 2 * k)));
    // With ETO_PDY each character has an x and a y advance.
    const uint32_t step = (options & 0x2000) ? 2 : 1;
    std::vector<int32_t> dx;
    // An offset of 0 means that no advances are stored. An array that does not fit is ignored as a
    // whole, and dx stays empty.
    if (offDx && Slice(rec, offDx, uint64_t(chars) * 4 * step).size()) {
        // Only the x advances are kept. With pairs, the step of 2 skips each y: the values for
        // three characters are read at 0, 8 and 16 from offDx.
        for (uint32_t k = 0; k < chars; ++k)
            dx.push_back(I32(rec, offDx + 4 * k * step));
    }
    const TRect rect{I32(rec, 56), I32(rec, 60), I32(rec, 64), I32(rec, 68)};
    // The rectangle counts only when an option asks for it and it has an area; otherwise TextOut
    // receives a null pointer.
    const bool useRect = (options & (kEtoOpaque | kEtoClipped)) && !rect.IsEmpty();
    // The string goes over in both forms: wideText is filled for the W record only, while the byte
    // view covers the raw text of either and points into the record, so it is valid only as long
    // as the record data.
    dc.TextOut(I32(rec, 36), I32(rec, 40), wideText,
               std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), wide, dx,
               options, useRect ? &rect : nullptr);
    return TRecordOutcome::Played;
}

// Bitmaps and text.
TRecordOutcome PlayBitmapOrTextRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    switch (type) {
    case kBitBlt:
    case kStretchBlt:
    case kAlphaBlend:
    case kTransparentBlt:
        return PlayBlt(dc, type, rec);
    case kStretchDiBits:
    case kSetDiBitsToDevice:
        return PlayDibBits(dc, type, rec);
    case kExtTextOutA:
    case kExtTextOutW:
        return PlayTextOut(dc, type, rec);
    default:
        return TRecordOutcome::Unknown;
    }
}

// One record: the group of records that knows its type plays it.
TRecordOutcome PlayRecord(TMetafileDc& dc, uint32_t type, TBytes rec) {
    // The header's content already reaches PlayEmf through info, and comments draw nothing.
    if (type == kHeader || type == kGdiComment) return TRecordOutcome::Played;
    // Unknown means that a type is not the group's own, and the search goes on; Played and Skipped
    // both end it. No type has a case in two groups, so their order does not affect the result. A
    // new record type needs its case in just one of them.
    for (auto group : {PlayStateRecord, PlayObjectRecord, PlayDrawingRecord, PlayClipRecord,
                       PlayBitmapOrTextRecord}) {
        const TRecordOutcome outcome = group(dc, type, rec);
        if (outcome != TRecordOutcome::Unknown) return outcome;
    }
    return TRecordOutcome::Unknown;
}

// The reference device the picture was recorded for, and its pixels mapped onto dest: the
// frame (0.01 mm) in device pixels, or the bounds when the frame is empty, fills dest.
struct TReferenceDevice {
    double DpmmX = 96 / 25.4, DpmmY = 96 / 25.4; // pixels a millimetre
    TXform ToDest;
};

// With 1920 pixels over 480 mm, DpmmX is 4, and a frame from 1000 to 6000 spans pixels 40 to 240.
// A dest 400 wide starting at 10 then gives M11 = 400 / 200 = 2 and Dx = 10 - 40 * 2 = -70, so
// pixel 40 lands on 10. Missing device sizes leave the default of 96 pixels an inch.
TReferenceDevice MapFrameOntoDest(const TMetafileInfo& info, const TRect& dest) {
    TReferenceDevice device;
    if (info.DevicePixelsX > 0 && info.DeviceMillimetersX > 0)
        device.DpmmX = double(info.DevicePixelsX) / info.DeviceMillimetersX;
    if (info.DevicePixelsY > 0 && info.DeviceMillimetersY > 0)
        device.DpmmY = double(info.DevicePixelsY) / info.DeviceMillimetersY;
    double fl = info.Frame.Left * device.DpmmX / 100, ft = info.Frame.Top * device.DpmmY / 100;
    double fr = info.Frame.Right * device.DpmmX / 100, fb = info.Frame.Bottom * device.DpmmY / 100;
    if (fr - fl < 1e-6 || fb - ft < 1e-6) {
        fl = info.Bounds.Left, ft = info.Bounds.Top;
        // The bounds include their last pixel, so 0 to 99 is 100 pixels wide and needs the 1
        // added. They are in device pixels already and are not scaled by DpmmX or DpmmY.
        fr = double(info.Bounds.Right) + 1, fb = double(info.Bounds.Bottom) + 1;
    }
    TXform& toDest = device.ToDest;
    // A picture without extent in either direction would divide by zero here, so both scales then
    // keep their initial values and only the offsets are set.
    if (fr - fl > 1e-6 && fb - ft > 1e-6) {
        toDest.M11 = dest.Width() / (fr - fl);
        toDest.M22 = dest.Height() / (fb - ft);
    }
    toDest.Dx = dest.Left - fl * toDest.M11;
    toDest.Dy = dest.Top - ft * toDest.M22;
    return device;
}

} // namespace

// Converts UTF-16 to UTF-8, ending at a zero unit, at maxChars or at the end of the data, where
// U16 reads 0. The unit 0x00E9 becomes the bytes C3 A9. Surrogates are left out, both halves of a
// pair, so characters beyond 0xFFFF vanish from the name.
std::string FaceFromUtf16(TBytes d, size_t off, size_t maxChars) {
    std::string face;
    for (size_t i = 0; i < maxChars; ++i) {
        const uint16_t c = U16(d, off + 2 * i);
        if (!c) break;
        if (c < 0x80) {
            face += char(c);
        } else if (c < 0x800) {
            face += char(0xC0 | (c >> 6));
            face += char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c >= 0xE000) {
            face += char(0xE0 | (c >> 12));
            face += char(0x80 | ((c >> 6) & 0x3F));
            face += char(0x80 | (c & 0x3F));
        }
    }
    return face;
}

TPlayResult PlayEmf(TCanvas& canvas, TBytes data, const TMetafileInfo& info, const TRect& dest) {
    const TReferenceDevice device = MapFrameOntoDest(info, dest);
    // One context serves the whole picture, because modes, selected objects, paths and the current
    // position carry over from one record to the next.
    TMetafileDc dc(canvas, device.ToDest, device.DpmmX, device.DpmmY, info.Handles);
    TPlayResult result;
    result.Valid = true;
    // Records follow one another up to the end record; one that does not fit ends playing.
    size_t off = 0;
    // off never passes the end of data, as each step is checked against what remains, so the
    // subtraction cannot wrap. Eight bytes are the type and size fields.
    while (data.size() - off >= 8) {
        const uint32_t type = U32(data, off), size = U32(data, off + 4);
        // The size includes those 8 bytes. Anything smaller is refused, since a size of 0 would
        // keep the loop at the same record for ever.
        if (size < 8 || size > data.size() - off) break;
        ++result.Records;
        // Only the end record makes the result Complete. It is included in Records, and StopOffset
        // then lies just behind it; bytes after it are not looked at.
        if (type == kEof) {
            result.Complete = true;
            result.StopOffset = off + size;
            return result;
        }
        // Skipped and Unknown both add to the Skipped count, and playing goes on with the next
        // record.
        if (PlayRecord(dc, type, data.subspan(off, size)) != TRecordOutcome::Played)
            ++result.Skipped;
        off += size;
    }
    // Without an end record, this is where the first unusable record starts, or the end of the
    // data if nothing is left over.
    result.StopOffset = off;
    return result;
}

} // namespace vel::gdi::metafile
