#pragma once
// The device context a metafile plays into: its objects, mapping, clipping, path and the
// drawing operations of the records, in logical coordinates, rendered onto a canvas.
// Internal to the metafile player; the WMF and EMF readers translate records into calls.

#include "platform/gdi/Canvas.h"
#include "platform/gdi/MetafileDib.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vel::gdi::metafile {

using TPointF = TPath::TPointF;

// An affine transform as GDI's XFORM: x' = x * M11 + y * M21 + Dx, y' = x * M12 + y * M22 + Dy.
struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TPointF Apply(double x, double y) const {
        return {x * M11 + y * M21 + Dx, x * M12 + y * M22 + Dy};
    }
    // first, then second.
    static TXform Then(const TXform& first, const TXform& second);
    bool Finite() const;
};

// Mapping modes, numbered as stored.
inline constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4,
                     kMmHiEnglish = 5, kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8;

struct TPenObject {
    TPenStyle Style = TPenStyle::Solid;
    double Width = 0;     // logical units; 0 draws one device pixel
    bool Cosmetic = true; // one device pixel whatever the mapping
    TColorRef Color = 0;
    TLineCap Cap = TLineCap::Round;
    TLineJoin Join = TLineJoin::Round;
    std::vector<double> Dashes; // logical units (user styles, dash-dot-dot)
};

struct TBrushObject {
    enum class TKind { Solid, Null, Hatch, Pattern } Kind = TKind::Solid;
    TColorRef Color = 0xFFFFFF;
    THatch Hatch = THatch::Horizontal;
    std::shared_ptr<const TDib> Pattern;
};

struct TFontObject {
    TLogFont Font;          // Height in logical units
    int32_t Escapement = 0; // tenths of a degree (not drawn: text stays horizontal)
};

// Rectangles in logical units (WMF) or reference-device units (EMF).
struct TRegionObject {
    std::vector<TRect> Rects;
};

struct TPaletteObject {};

using TObject = std::variant<std::monostate, TPenObject, TBrushObject, TFontObject, TRegionObject,
                             TPaletteObject>;

// Clip combination modes, numbered as stored.
inline constexpr int kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5;

class TMetafileDc {
public:
    // deviceToDest maps the metafile's device (its reference device for EMF) onto the
    // canvas; dpmm is that device's pixels a millimetre, for the fixed mapping modes.
    TMetafileDc(TCanvas& canvas, const TXform& deviceToDest, double dpmmX, double dpmmY,
                size_t handles);
    ~TMetafileDc();
    TMetafileDc(const TMetafileDc&) = delete;
    TMetafileDc& operator=(const TMetafileDc&) = delete;

    // Object table. Indexes outside the table are ignored.
    void SetObject(uint32_t index, TObject object);
    // The WMF rule: a new object takes the lowest free slot.
    void AddObject(TObject object);
    void SelectObject(uint32_t index);
    void SelectStock(uint32_t stock);
    void DeleteObject(uint32_t index);
    const TObject* ObjectAt(uint32_t index) const;

    // State.
    void SetTextColor(TColorRef c) { s_.TextColor = c; }
    void SetBkColor(TColorRef c) { s_.BkColor = c; }
    void SetBkMode(int mode) { s_.BkTransparent = mode == 1; }
    void SetTextAlign(uint32_t align) { s_.TextAlign = align; }
    void SetPolyFillMode(int mode) {
        s_.FillRule = mode == 2 ? TFillRule::Winding : TFillRule::Alternate;
    }
    void SetStretchMode(int mode) { s_.Halftone = mode == 4; }
    void SetArcDirection(int dir) { s_.Clockwise = dir == 2; }
    void SetMiterLimit(double limit) { s_.MiterLimit = limit; }
    void SetRop2(int rop) { s_.Rop2 = rop; }
    void SetMapMode(int mode);
    void SetWindowOrg(double x, double y) { s_.WinOrg = {x, y}; }
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y) { s_.VpOrg = {x, y}; }
    void SetViewportExt(double x, double y);
    void OffsetWindowOrg(double x, double y) { s_.WinOrg.X += x, s_.WinOrg.Y += y; }
    void OffsetViewportOrg(double x, double y) { s_.VpOrg.X += x, s_.VpOrg.Y += y; }
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void SetWorldTransform(const TXform& xform);
    // 1 identity, 2 left-multiply, 3 right-multiply, 4 set.
    void ModifyWorldTransform(const TXform& xform, uint32_t mode);
    TPointF CurrentPosition() const { return s_.Current; }
    void MoveTo(double x, double y);
    void SaveDc();
    void RestoreDc(int32_t relative);

    // Clipping. Rectangles are logical; regions are in the metafile's device units.
    void IntersectClipRect(double l, double t, double r, double b);
    void ExcludeClipRect(double l, double t, double r, double b);
    void OffsetClip(double dx, double dy);
    // rects empty with kRgnCopy: clipping off.
    void SelectClipRegion(std::span<const TRect> rects, int mode, bool logical);
    void SelectClipPath(int mode);

    // Paths.
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();

    // Drawing.
    void LineTo(double x, double y);
    void Polyline(std::span<const TPointF> points);
    void PolylineTo(std::span<const TPointF> points);
    void Polygons(std::span<const std::vector<TPointF>> polygons);
    void Polylines(std::span<const std::vector<TPointF>> polylines);
    // start point and (count - 1) / 3 curves; To: from the current position.
    void PolyBezier(std::span<const TPointF> points, bool fromCurrent);
    // PT_* flags per point: 1 close figure, 2 line, 4 curve, 6 move.
    void PolyDraw(std::span<const TPointF> points, std::span<const uint8_t> types);
    void Rectangle(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    enum class TArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(TArcKind kind, double l, double t, double r, double b, TPointF start, TPointF end);
    void AngleArc(double x, double y, double radius, double startDeg, double sweepDeg);
    void SetPixel(double x, double y, TColorRef color);
    // Regions in the metafile's device units.
    void FillRegion(std::span<const TRect> rects, const TBrushObject* brush, bool logical);
    void InvertRegion(std::span<const TRect> rects, bool logical);

    // Text: the characters as UTF-16 (wide) or bytes in the font's code page.
    void TextOut(double x, double y, std::u16string_view wide, std::string_view bytes, bool isWide,
                 std::span<const int32_t> dx, uint32_t options, const TRect* logicalRect);

    // Bitmaps: the source rectangle (top-down pixel coordinates) into a logical
    // rectangle; rop is the ternary raster operation (0x00CC0020 SRCCOPY ...).
    void Blit(const TDib* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, double dx,
              double dy, double dw, double dh, uint32_t rop, bool useAlpha = false);

    // The canvas coordinates of a logical point.
    TPointF ToDevice(double x, double y) const { return Transform().Apply(x, y); }

private:
    struct TState {
        TPenObject Pen;
        TBrushObject Brush;
        TFontObject Font;
        TColorRef TextColor = 0;
        TColorRef BkColor = 0xFFFFFF;
        bool BkTransparent = false;
        uint32_t TextAlign = 0;
        TFillRule FillRule = TFillRule::Alternate;
        bool Halftone = false; // GDI starts in a plain stretching mode
        bool Clockwise = false;
        double MiterLimit = 10;
        int Rop2 = 13;
        int MapMode = kMmText;
        TPointF WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
        TXform World;
        TPointF Current{0, 0};
        std::optional<TRegion> Clip; // canvas pixels
    };

    TXform Transform() const;
    TXform PageTransform() const;
    double PenWidth() const;
    void ApplyClip();
    TRect DeviceRect(double l, double t, double r, double b) const;
    TRect RegionRect(const TRect& r, bool logical) const;
    // Adds a figure of logical points to the path or draws it.
    void AddFigure(TPath& path, std::span<const TPointF> points, bool close) const;
    void AddArc(TPath& path, double cx, double cy, double rx, double ry, double t0, double t1,
                bool connect) const;
    // Fill and/or outline of a path in canvas coordinates (or append it to the open path).
    void Draw(const TPath& path, bool fill, bool stroke);
    void FillWith(const TPath& path, const TBrushObject& brush, TBlend blend = TBlend::Normal);
    void Stroke(const TPath& path);
    bool ReadyToDraw() const { return s_.Rop2 != 11; } // R2_NOP leaves everything alone
    TFontPtr DeviceFont();
    TRect ClampRect(double l, double t, double r, double b) const;

    TCanvas& canvas_;
    TXform deviceToDest_;
    double dpmmX_, dpmmY_;
    std::vector<TObject> objects_;
    TState s_;
    std::vector<TState> saved_;
    TPath path_;
    bool inPath_ = false;
    std::optional<TRegion> baseClip_; // the canvas's own clipping before playing
    std::map<std::string, TFontPtr> fonts_;
    // The canvas state to put back.
    TPen oldPen_;
    TBrush oldBrush_;
    TFontPtr oldFont_;
    TColorRef oldText_, oldBk_;
    bool oldTransparent_, oldBaseline_;
};

} // namespace vel::gdi::metafile

namespace vel::gdi {
struct TMetafileInfo;
struct TPlayResult;
} // namespace vel::gdi

namespace vel::gdi::metafile {

// What became of a record in a player: drawn (or understood, with nothing to draw),
// understood but not drawable here, or not of the kind a group of records handles.
enum class TRecordOutcome { Played, Skipped, Unknown };

// The record players behind PlayMetafile; info comes from ReadMetafileInfo.
TPlayResult PlayEmf(TCanvas& canvas, std::span<const uint8_t> data, const TMetafileInfo& info,
                    const TRect& dest);
TPlayResult PlayWmf(TCanvas& canvas, std::span<const uint8_t> data, const TMetafileInfo& info,
                    const TRect& dest);
// The window a WMF's records set up (origin and extent, the first of each) and the
// mapping mode they choose; false when they set no extent.
bool WmfWindow(std::span<const uint8_t> data, size_t firstRecord, TRect& window, int& mapMode);
// The part of d from off, at most len bytes: what a record really holds of a block it
// points at.
inline std::span<const uint8_t> SliceAvailable(std::span<const uint8_t> d, size_t off, size_t len) {
    if (off >= d.size()) return {};
    return d.subspan(off, std::min(len, d.size() - off));
}
// Objects from the fields of pen and brush records (styles as stored; extended pens
// carry their cap, join and geometric bits).
TPenObject MakePen(uint32_t style, double width, TColorRef color, bool extended);
TBrushObject MakeBrush(uint32_t style, TColorRef color, uint32_t hatch);
// Face names of font records to UTF-8.
std::string FaceFromUtf16(std::span<const uint8_t> d, size_t off, size_t maxChars);
std::string FaceFromAnsi(std::span<const uint8_t> d, size_t off, size_t maxChars);

} // namespace vel::gdi::metafile
