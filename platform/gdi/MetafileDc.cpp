/*
 * Keeps the device context a metafile's records work on and turns their drawing calls into canvas
 * calls. The state that can be saved and restored lives in s_: selected objects, mapping, current
 * position, colours and clip. Logical points pass through the world transform, the page mapping
 * and deviceToDest_, are clamped, and reach the canvas as paths, text or pixels. Between BeginPath
 * and the call that ends the path, line and shape figures gather in path_ instead of being drawn.
 * The canvas's own settings are taken on construction and put back on destruction, so the canvas
 * must not be expected to look unchanged in between.
 */
#include "platform/gdi/MetafileDc.h"

#include <algorithm>
#include <cmath>

namespace vel::gdi::metafile {

namespace {

// Canvas coordinates stay well inside what the drawing library's fixed-point numbers hold.
constexpr double kCoordLimit = 4.0e6;
// Deeper than any real picture nests its saved states.
constexpr size_t kMaxSavedStates = 1024;
constexpr size_t kMaxCachedFonts = 64;
constexpr double kPi = 3.14159265358979323846;

// NaN and infinities become 0 before the limit is applied, because std::clamp would let a NaN
// through. The limit also keeps the rounding in RoundClamped within int32_t.
double Clamp(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

TPointF Clamped(TPointF p) {
    return {Clamp(p.X), Clamp(p.Y)};
}

int32_t RoundClamped(double v) {
    return static_cast<int32_t>(std::lround(Clamp(v)));
}

// Stands for "no clip" where something has to be cut out of it. It reaches past kCoordLimit on all
// sides, so a clamped rectangle always lies inside.
const TRect kEverything{-(1 << 24), -(1 << 24), 1 << 24, 1 << 24};

// Code page of a GDI character set, for the byte strings of text records.
uint32_t CodePageOfCharset(int32_t charset) {
    // Character sets not listed, among them kAnsiCharset, kDefaultCharset and kSymbolCharset, are
    // read as 1252.
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 1252;
    }
}

} // namespace

// The result applies a first and b second, and the order matters. Scaling by 2 and then shifting
// by 10 takes x = 3 to 16; shifting first takes it to 26.
TXform TXform::Then(const TXform& a, const TXform& b) {
    TXform r;
    r.M11 = a.M11 * b.M11 + a.M12 * b.M21;
    r.M12 = a.M11 * b.M12 + a.M12 * b.M22;
    r.M21 = a.M21 * b.M11 + a.M22 * b.M21;
    r.M22 = a.M21 * b.M12 + a.M22 * b.M22;
    r.Dx = a.Dx * b.M11 + a.Dy * b.M21 + b.Dx;
    r.Dy = a.Dx * b.M12 + a.Dy * b.M22 + b.Dy;
    return r;
}

bool TXform::Finite() const {
    return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
           std::isfinite(Dx) && std::isfinite(Dy);
}

// The object table is sized once, from the handle count given but with at most 65536 slots, and
// does not grow later. What the canvas holds now is remembered for the destructor; its clip region
// also bounds whatever clip the records set.
TMetafileDc::TMetafileDc(TCanvas& canvas, const TXform& deviceToDest, double dpmmX, double dpmmY,
                         size_t handles)
    : canvas_(canvas), deviceToDest_(deviceToDest), dpmmX_(dpmmX), dpmmY_(dpmmY),
      objects_(std::min<size_t>(handles, 65536)) {
    baseClip_ = canvas.ClipRegion();
    oldPen_ = canvas.Pen();
    oldBrush_ = canvas.Brush();
    oldFont_ = canvas.Font();
    oldText_ = canvas.TextColor();
    oldBk_ = canvas.BkColor();
    oldTransparent_ = canvas.BkTransparent();
    oldBaseline_ = canvas.TextBaseline();
    s_.Font.Font.FaceName = "Arial";
}

// An empty baseClip_ means the canvas had no clip region, which SetClipRegion takes as nullptr.
TMetafileDc::~TMetafileDc() {
    canvas_.SetClipRegion(baseClip_ ? &*baseClip_ : nullptr);
    canvas_.SetPen(oldPen_);
    canvas_.SetBrush(oldBrush_);
    canvas_.SetFont(oldFont_);
    canvas_.SetTextColor(oldText_);
    canvas_.SetBkColor(oldBk_);
    canvas_.SetBkTransparent(oldTransparent_);
    canvas_.SetTextBaseline(oldBaseline_);
}

// ---- objects ----

void TMetafileDc::SetObject(uint32_t index, TObject object) {
    // An index outside the table drops the object; a slot already in use is overwritten.
    if (index < objects_.size()) objects_[index] = std::move(object);
}

// Takes the lowest free slot, which is how WMF records number their objects. With a full table the
// object is dropped.
void TMetafileDc::AddObject(TObject object) {
    for (auto& slot : objects_)
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
}

const TObject* TMetafileDc::ObjectAt(uint32_t index) const {
    return index < objects_.size() ? &objects_[index] : nullptr;
}

// The top bit marks a stock object; the rest of the index is then its number. Table objects are
// copied into s_, so deleting or replacing one later leaves the selected copy in use. An empty
// slot matches none of the types and changes nothing.
void TMetafileDc::SelectObject(uint32_t index) {
    if (index & 0x80000000u) {
        SelectStock(index & 0x7FFFFFFFu);
        return;
    }
    const TObject* object = ObjectAt(index);
    if (!object) return;
    if (auto* pen = std::get_if<TPenObject>(object)) s_.Pen = *pen;
    if (auto* brush = std::get_if<TBrushObject>(object)) s_.Brush = *brush;
    if (auto* font = std::get_if<TFontObject>(object)) s_.Font = *font;
    // A region selects as the clip at once, mapped with the transform in force now. One without
    // rectangles removes the clip.
    if (auto* region = std::get_if<TRegionObject>(object))
        SelectClipRegion(region->Rects, kRgnCopy, true);
}

// Each branch starts from a default object, so nothing of the previous selection remains. Numbers
// outside the ranges, 9 and 15 included, keep the current selection. A negative font height asks
// for an em size, a positive one for a cell height.
void TMetafileDc::SelectStock(uint32_t stock) {
    static const TColorRef greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    if (stock <= 4) {
        s_.Brush = {};
        s_.Brush.Color = greys[stock];
    } else if (stock == 5) {
        s_.Brush = {};
        s_.Brush.Kind = TBrushObject::TKind::Null;
    } else if (stock >= 6 && stock <= 8) {
        s_.Pen = {};
        s_.Pen.Color = stock == 6 ? 0xFFFFFF : 0;
        if (stock == 8) s_.Pen.Style = TPenStyle::Null;
    } else if (stock >= 10 && stock <= 17 && stock != 15) {
        s_.Font = {};
        s_.Font.Font.FaceName =
            (stock == 10 || stock == 11 || stock == 16) ? "Courier New" : "Arial";
        s_.Font.Font.Height = stock == 17 ? -11 : 16;
    }
}

// Frees the slot for the next AddObject. A pen, brush or font already selected lives on as a copy
// in s_.
void TMetafileDc::DeleteObject(uint32_t index) {
    if (index < objects_.size()) objects_[index] = std::monostate{};
}

// ---- mapping ----

void TMetafileDc::SetMapMode(int mode) {
    if (mode < kMmText || mode > kMmAnisotropic) return;
    s_.MapMode = mode;
}

// Zero extents are refused because PageTransform divides by the window extent; the previous extent
// stays.
void TMetafileDc::SetWindowExt(double x, double y) {
    if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    s_.WinExt = {x, y};
}

void TMetafileDc::SetViewportExt(double x, double y) {
    if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    s_.VpExt = {x, y};
}

// Scales the extent in force: 1000 with 1 over 2 becomes 500. A zero denominator is ignored here,
// and a zero numerator gives an extent that SetWindowExt refuses.
void TMetafileDc::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen == 0 || yDen == 0) return;
    SetWindowExt(s_.WinExt.X * xNum / xDen, s_.WinExt.Y * yNum / yDen);
}

void TMetafileDc::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
    if (xDen == 0 || yDen == 0) return;
    SetViewportExt(s_.VpExt.X * xNum / xDen, s_.VpExt.Y * yNum / yDen);
}

void TMetafileDc::SetWorldTransform(const TXform& xform) {
    if (xform.Finite()) s_.World = xform;
}

void TMetafileDc::ModifyWorldTransform(const TXform& xform, uint32_t mode) {
    // The reset comes before the check for finite numbers because it does not use xform. Mode 2
    // applies xform before the present world transform, mode 3 after it, and mode 4 replaces it;
    // other modes change nothing.
    if (mode == 1) {
        s_.World = {};
        return;
    }
    if (!xform.Finite()) return;
    if (mode == 2) s_.World = TXform::Then(xform, s_.World);
    if (mode == 3) s_.World = TXform::Then(s_.World, xform);
    if (mode == 4) s_.World = xform;
}

// Builds the step from logical units to device pixels. The fixed modes multiply a unit's size in
// millimetres by the pixels per millimetre, with y negated because their y axis points up: at 4
// pixels per millimetre, 100 units of kMmLoMetric are 40 pixels. Densities that are not positive
// fall back to 96 pixels an inch. Window and viewport extents count only in the two last modes,
// though they are stored in any mode.
TXform TMetafileDc::PageTransform() const {
    double sx = 1, sy = 1;
    const double dx = dpmmX_ > 0 ? dpmmX_ : 96 / 25.4, dy = dpmmY_ > 0 ? dpmmY_ : 96 / 25.4;
    switch (s_.MapMode) {
    case kMmLoMetric:
        sx = 0.1 * dx, sy = -0.1 * dy;
        break;
    case kMmHiMetric:
        sx = 0.01 * dx, sy = -0.01 * dy;
        break;
    case kMmLoEnglish:
        sx = 0.254 * dx, sy = -0.254 * dy;
        break;
    case kMmHiEnglish:
        sx = 0.0254 * dx, sy = -0.0254 * dy;
        break;
    case kMmTwips:
        sx = 25.4 / 1440 * dx, sy = -25.4 / 1440 * dy;
        break;
    case kMmIsotropic:
    case kMmAnisotropic:
        sx = s_.VpExt.X / s_.WinExt.X;
        sy = s_.VpExt.Y / s_.WinExt.Y;
        // Both axes take the smaller scale, each keeping its own sign: 2 and -0.5 become 0.5 and
        // -0.5.
        if (s_.MapMode == kMmIsotropic) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default:
        break;
    }
    TXform page;
    page.M11 = sx;
    page.M22 = sy;
    // Puts the window origin on the viewport origin. With WinOrg.X 100, VpOrg.X 10 and a scale of
    // 0.5 the offset is -40, and x = 100 lands on 50 - 40 = 10.
    page.Dx = s_.VpOrg.X - s_.WinOrg.X * sx;
    page.Dy = s_.VpOrg.Y - s_.WinOrg.Y * sy;
    return page;
}

TXform TMetafileDc::Transform() const {
    // Computed afresh from s_ on each call, so a mapping change acts on the next figure. Points
    // already in path_ and the stored clip are canvas coordinates and stay where they are.
    return TXform::Then(TXform::Then(s_.World, PageTransform()), deviceToDest_);
}

void TMetafileDc::MoveTo(double x, double y) {
    // The current position is kept in logical units; if the mapping changes before the next line,
    // that line starts where the new mapping puts it.
    s_.Current = {x, y};
    if (inPath_) {
        const TPointF p = Clamped(ToDevice(x, y));
        path_.MoveTo(p.X, p.Y);
    }
}

void TMetafileDc::SaveDc() {
    // Saves beyond the limit are dropped without notice, so the levels counted by RestoreDc are
    // those really stored.
    if (saved_.size() < kMaxSavedStates) saved_.push_back(s_);
}

// A negative number counts back from the newest saved state, a positive one names a level from 1,
// and 0 does nothing. With three states saved, -1 takes index 2, -2 takes index 1 and 1 takes
// index 0. Numbers beyond the stack are ignored. The negation is done in 64 bits because the
// lowest int32_t has no positive counterpart.
void TMetafileDc::RestoreDc(int32_t relative) {
    size_t index = 0;
    if (relative < 0) {
        const uint64_t back = uint64_t(-int64_t(relative));
        if (back > saved_.size()) return;
        index = saved_.size() - back;
    } else if (relative > 0) {
        if (size_t(relative) > saved_.size()) return;
        index = size_t(relative) - 1;
    } else {
        return;
    }
    s_ = saved_[index];
    // The restored state and those saved after it are gone. The canvas holds its own copy of the
    // effective clip, so that has to be set again.
    saved_.resize(index);
    ApplyClip();
}

// ---- clipping ----

void TMetafileDc::ApplyClip() {
    if (!s_.Clip) {
        canvas_.SetClipRegion(baseClip_ ? &*baseClip_ : nullptr);
        return;
    }
    // The picture's clip is cut to the one the canvas came with, so records cannot draw outside
    // it. Only the local copy is cut; s_.Clip stays as the records built it.
    TRegion effective = *s_.Clip;
    if (baseClip_) effective.Intersect(*baseClip_);
    canvas_.SetClipRegion(&effective);
}

TRect TMetafileDc::ClampRect(double l, double t, double r, double b) const {
    return {RoundClamped(std::min(l, r)), RoundClamped(std::min(t, b)),
            RoundClamped(std::max(l, r)), RoundClamped(std::max(t, b))};
}

// All four corners are mapped, since under rotation any of them can be the outermost. The result
// is the box around them: a 10 by 10 square turned by 45 degrees gives one of about 14 by 14.
TRect TMetafileDc::DeviceRect(double l, double t, double r, double b) const {
    const TXform m = Transform();
    const TPointF p[] = {m.Apply(l, t), m.Apply(r, t), m.Apply(l, b), m.Apply(r, b)};
    double x0 = p[0].X, x1 = p[0].X, y0 = p[0].Y, y1 = p[0].Y;
    for (const TPointF& q : p) {
        x0 = std::min(x0, q.X), x1 = std::max(x1, q.X);
        y0 = std::min(y0, q.Y), y1 = std::max(y1, q.Y);
    }
    return ClampRect(x0, y0, x1, y1);
}

// Logical rectangles take the whole transform. The others are in device units already and need
// only deviceToDest_.
TRect TMetafileDc::RegionRect(const TRect& r, bool logical) const {
    if (logical) return DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
    const TPointF a = deviceToDest_.Apply(r.Left, r.Top),
                  b = deviceToDest_.Apply(r.Right, r.Bottom);
    return ClampRect(a.X, a.Y, b.X, b.Y);
}

// The clip is stored in canvas pixels, so later mapping changes do not move it. Without a clip the
// rectangle itself becomes the clip.
void TMetafileDc::IntersectClipRect(double l, double t, double r, double b) {
    TRegion region(DeviceRect(l, t, r, b));
    if (s_.Clip) region.Intersect(*s_.Clip);
    s_.Clip = region;
    ApplyClip();
}

void TMetafileDc::ExcludeClipRect(double l, double t, double r, double b) {
    TRegion region = s_.Clip ? *s_.Clip : TRegion(kEverything);
    region.ExcludeRect(DeviceRect(l, t, r, b));
    s_.Clip = region;
    ApplyClip();
}

void TMetafileDc::OffsetClip(double dx, double dy) {
    if (!s_.Clip) return;
    const TXform m = Transform();
    // An offset is a distance, so only the scaling part of the transform applies, without Dx and
    // Dy: 5 units at scale 2 move the clip by 10 pixels.
    const int32_t ox = RoundClamped(dx * m.M11 + dy * m.M21);
    const int32_t oy = RoundClamped(dx * m.M12 + dy * m.M22);
    TRegion moved;
    for (const TRect& r : s_.Clip->Rects())
        moved.AddRect({r.Left + ox, r.Top + oy, r.Right + ox, r.Bottom + oy});
    s_.Clip = moved;
    ApplyClip();
}

// Combines the rectangles with the present clip. An empty s_.Clip means unclipped, not nothing
// visible, and the modes treat it so: and leaves the new region alone, or stays unclipped, and the
// two that cut away start from kEverything. Copying an empty list removes the clip. An unknown
// mode returns before anything is changed.
void TMetafileDc::SelectClipRegion(std::span<const TRect> rects, int mode, bool logical) {
    if (mode == kRgnCopy && rects.empty()) {
        s_.Clip.reset();
        ApplyClip();
        return;
    }
    TRegion region;
    for (const TRect& r : rects)
        region.AddRect(RegionRect(r, logical));
    switch (mode) {
    case kRgnCopy:
        s_.Clip = region;
        break;
    case kRgnAnd:
        if (s_.Clip) region.Intersect(*s_.Clip);
        s_.Clip = region;
        break;
    case kRgnOr:
        if (s_.Clip)
            for (const TRect& r : region.Rects())
                s_.Clip->AddRect(r);
        break;
    case kRgnDiff: {
        TRegion base = s_.Clip ? *s_.Clip : TRegion(kEverything);
        for (const TRect& r : region.Rects())
            base.ExcludeRect(r);
        s_.Clip = base;
        break;
    }
    case kRgnXor: {
        const TRegion base = s_.Clip ? *s_.Clip : TRegion(kEverything);
        // The union less the common part. Spans 0 to 10 and 5 to 15 share 5 to 10, so 0 to 5 and
        // 10 to 15 remain. The common part must come from base, before the new rectangles are
        // added.
        TRegion both = base;
        both.Intersect(region);
        TRegion either = base;
        for (const TRect& r : region.Rects())
            either.AddRect(r);
        for (const TRect& r : both.Rects())
            either.ExcludeRect(r);
        s_.Clip = either;
        break;
    }
    default:
        return;
    }
    ApplyClip();
}

// A clip path becomes the box around it: regions here are unions of rectangles.
void TMetafileDc::SelectClipPath(int mode) {
    double l = 0, t = 0, r = 0, b = 0;
    if (path_.Bounds(l, t, r, b)) {
        // Already canvas coordinates: go through the region path without mapping.
        TRegion region(ClampRect(l, t, r, b));
        if (mode == kRgnCopy || !s_.Clip) {
            s_.Clip = region;
        } else if (mode == kRgnAnd) {
            region.Intersect(*s_.Clip);
            s_.Clip = region;
        } else if (mode == kRgnDiff) {
            s_.Clip->ExcludeRect(region.Bounds());
        } else {
            s_.Clip->AddRect(region.Bounds());
        }
        ApplyClip();
    }
    // The path is used up and the bracket closed even when the path had no bounds and the clip
    // stayed as it was.
    AbortPath();
}

// ---- paths ----

void TMetafileDc::BeginPath() {
    // A path still being gathered is thrown away.
    path_.Clear();
    inPath_ = true;
}

void TMetafileDc::AbortPath() {
    path_.Clear();
    inPath_ = false;
}

void TMetafileDc::CloseFigure() {
    if (inPath_) path_.Close();
}

// Ends the bracket and uses up the path, even if nothing could be drawn. Its points were mapped as
// they were added, so the transform of this moment no longer moves them.
void TMetafileDc::FillPath() {
    inPath_ = false;
    if (ReadyToDraw()) FillWith(path_, s_.Brush);
    path_.Clear();
}

void TMetafileDc::StrokePath() {
    inPath_ = false;
    if (ReadyToDraw()) Stroke(path_);
    path_.Clear();
}

void TMetafileDc::StrokeAndFillPath() {
    inPath_ = false;
    if (ReadyToDraw()) {
        // The fill goes first so that it does not cover the inner half of the outline.
        FillWith(path_, s_.Brush);
        Stroke(path_);
    }
    path_.Clear();
}

// ---- drawing ----

double TMetafileDc::PenWidth() const {
    if (s_.Pen.Cosmetic || s_.Pen.Width <= 1) {
        if (s_.Pen.Cosmetic) return 1;
    }
    // The square root of the determinant is the mean scale of the two axes: with 4 across and 1
    // down a pen of width 10 is drawn 20 pixels wide. Wide pens never get thinner than one pixel.
    const TXform m = Transform();
    const double scale = std::sqrt(std::fabs(m.M11 * m.M22 - m.M12 * m.M21));
    return std::clamp(s_.Pen.Width * scale, 1.0, 1.0e5);
}

void TMetafileDc::Stroke(const TPath& path) {
    if (s_.Pen.Style == TPenStyle::Null || path.Empty()) return;
    TStrokeStyle stroke;
    stroke.Color = s_.Pen.Color;
    stroke.Width = PenWidth();
    stroke.Style = s_.Pen.Style;
    stroke.Cap = s_.Pen.Cap;
    stroke.Join = s_.Pen.Join;
    stroke.MiterLimit = s_.MiterLimit;
    // Dash lengths of other than cosmetic pens are in the pen's own units and grow with the drawn
    // width. A pen of width 2 drawn 6 pixels wide has a unit of 3, so dashes of 6 and 2 become 18
    // and 6. Cosmetic dashes are pixels already.
    const double unit = s_.Pen.Cosmetic ? 1 : stroke.Width / std::max(1e-9, s_.Pen.Width);
    for (double d : s_.Pen.Dashes)
        stroke.Dashes.push_back(d * unit);
    canvas_.StrokePath(path, stroke);
}

void TMetafileDc::FillWith(const TPath& path, const TBrushObject& brush, TBlend blend) {
    if (brush.Kind == TBrushObject::TKind::Null || path.Empty()) return;
    TFillStyle fill;
    fill.Color = brush.Color;
    fill.Rule = s_.FillRule;
    fill.Blend = blend;
    // Declared outside the branch because fill only points to it, and it has to last until
    // FillPath is called. A pattern brush without a bitmap fills with its plain colour.
    TPixelBuffer pattern;
    if (brush.Kind == TBrushObject::TKind::Hatch) {
        fill.Hatch = brush.Hatch;
        fill.Background = s_.BkColor;
        fill.BackgroundTransparent = s_.BkTransparent;
    } else if (brush.Kind == TBrushObject::TKind::Pattern && brush.Pattern) {
        pattern = brush.Pattern->Buffer();
        fill.Pattern = &pattern;
    }
    canvas_.FillPath(path, fill);
}

void TMetafileDc::Draw(const TPath& path, bool fill, bool stroke) {
    // Within a path bracket the figure is only collected and both flags are ignored; the call that
    // ends the path decides whether it is filled or stroked.
    if (inPath_) {
        path_.Append(path);
        return;
    }
    if (!ReadyToDraw()) return;
    if (fill) FillWith(path, s_.Brush);
    if (stroke) Stroke(path);
}

// Maps the points with the present transform and starts a new figure in path, so several calls can
// build one path of many figures.
void TMetafileDc::AddFigure(TPath& path, std::span<const TPointF> points, bool close) const {
    if (points.empty()) return;
    const TXform m = Transform();
    const TPointF first = Clamped(m.Apply(points[0].X, points[0].Y));
    path.MoveTo(first.X, first.Y);
    for (size_t i = 1; i < points.size(); ++i) {
        const TPointF p = Clamped(m.Apply(points[i].X, points[i].Y));
        path.LineTo(p.X, p.Y);
    }
    if (close) path.Close();
}

void TMetafileDc::LineTo(double x, double y) {
    const TXform m = Transform();
    const TPointF from = Clamped(m.Apply(s_.Current.X, s_.Current.Y));
    const TPointF to = Clamped(m.Apply(x, y));
    // The position moves whether or not a line is drawn. The start point has to be taken before
    // this.
    s_.Current = {x, y};
    if (inPath_) {
        // A bracket may open with a line and no MoveTo; its figure then starts at the current
        // position.
        if (path_.Empty()) path_.MoveTo(from.X, from.Y);
        path_.LineTo(to.X, to.Y);
        return;
    }
    TPath path;
    path.MoveTo(from.X, from.Y);
    path.LineTo(to.X, to.Y);
    if (ReadyToDraw()) Stroke(path);
}

void TMetafileDc::Polyline(std::span<const TPointF> points) {
    if (points.size() < 2 && !inPath_) return;
    TPath path;
    AddFigure(path, points, false);
    Draw(path, false, true);
}

void TMetafileDc::PolylineTo(std::span<const TPointF> points) {
    // Going through LineTo leaves the current position at the last point, and an empty list leaves
    // it alone.
    for (const TPointF& p : points)
        LineTo(p.X, p.Y);
}

void TMetafileDc::Polygons(std::span<const std::vector<TPointF>> polygons) {
    // The polygons share one path, so the fill rule is applied to them together and one lying
    // inside another can become a hole. Filling them one by one would lose that.
    TPath path;
    for (const auto& polygon : polygons)
        if (polygon.size() >= 2) AddFigure(path, polygon, true);
    Draw(path, true, true);
}

void TMetafileDc::Polylines(std::span<const std::vector<TPointF>> polylines) {
    TPath path;
    for (const auto& line : polylines)
        if (line.size() >= 2) AddFigure(path, line, false);
    Draw(path, false, true);
}

// Points come in threes, two control points and an end, after a start that is either the first
// point or the current position. Eight points with their own start give two curves, and the
// left-over one is ignored. The current position moves only in the form that starts from it.
void TMetafileDc::PolyBezier(std::span<const TPointF> points, bool fromCurrent) {
    const TXform m = Transform();
    TPath path;
    size_t i = 0;
    TPointF start = fromCurrent ? s_.Current : (points.empty() ? TPointF{} : points[i++]);
    const TPointF s = Clamped(m.Apply(start.X, start.Y));
    // When the curves continue a path being gathered, no new figure is begun, so they join on to
    // the open one.
    if (!(inPath_ && fromCurrent && !path_.Empty())) path.MoveTo(s.X, s.Y);
    for (; i + 3 <= points.size(); i += 3) {
        path.CurveTo(Clamped(m.Apply(points[i].X, points[i].Y)),
                     Clamped(m.Apply(points[i + 1].X, points[i + 1].Y)),
                     Clamped(m.Apply(points[i + 2].X, points[i + 2].Y)));
        start = points[i + 2];
    }
    if (fromCurrent) s_.Current = start;
    Draw(path, false, true);
}

// The low bit of a type closes the figure and is masked off before the kind is looked at. Only as
// many points are used as both lists have, and a curve without its two further points is drawn as
// a line.
void TMetafileDc::PolyDraw(std::span<const TPointF> points, std::span<const uint8_t> types) {
    const TXform m = Transform();
    TPath path;
    const TPointF c = Clamped(m.Apply(s_.Current.X, s_.Current.Y));
    path.MoveTo(c.X, c.Y);
    const size_t n = std::min(points.size(), types.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t type = types[i] & 0x06;
        const TPointF p = Clamped(m.Apply(points[i].X, points[i].Y));
        if (type == 0x06) {
            path.MoveTo(p.X, p.Y);
        } else if (type == 0x04 && i + 2 < n) {
            path.CurveTo(p, Clamped(m.Apply(points[i + 1].X, points[i + 1].Y)),
                         Clamped(m.Apply(points[i + 2].X, points[i + 2].Y)));
            i += 2;
        } else {
            path.LineTo(p.X, p.Y);
        }
        // After a curve i stands on its end point, so the closing bit is read from there and not
        // from the first control point.
        if (types[i] & 0x01) path.Close();
        s_.Current = points[std::min(i, n - 1)];
    }
    Draw(path, false, true);
}

// Shapes in a box: where the mapping keeps axes, the box is built in canvas pixels with
// GDI's rule that the right and bottom edges are left out, so frames land on the pixels
// GDI draws; otherwise in logical units through the transform.
namespace {
// M is what still has to be applied to the box: the identity when Device is set, else the full
// transform. The edges are sorted either way.
struct TBox {
    TXform M;
    double L, T, R, B;
    bool Device; // built in canvas pixels
};
} // namespace

static TBox MakeBox(const TXform& m, double l, double t, double r, double b) {
    if (std::fabs(m.M12) < 1e-12 && std::fabs(m.M21) < 1e-12) {
        const TPointF p0 = Clamped(m.Apply(l, t)), p1 = Clamped(m.Apply(r, b));
        // Edges mapped to 15 and 30 become 15 and 29, since the right and bottom ones are left
        // out. The maximum below keeps a box less than a pixel wide from turning inside out.
        double x0 = std::round(std::min(p0.X, p1.X)), x1 = std::round(std::max(p0.X, p1.X)) - 1;
        double y0 = std::round(std::min(p0.Y, p1.Y)), y1 = std::round(std::max(p0.Y, p1.Y)) - 1;
        return {TXform{}, x0, y0, std::max(x0, x1), std::max(y0, y1), true};
    }
    return {m, std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), false};
}

void TMetafileDc::Rectangle(double l, double t, double r, double b) {
    const TBox box = MakeBox(Transform(), l, t, r, b);
    TPath path;
    const TPointF corners[] = {box.M.Apply(box.L, box.T), box.M.Apply(box.R, box.T),
                               box.M.Apply(box.R, box.B), box.M.Apply(box.L, box.B)};
    path.MoveTo(corners[0].X, corners[0].Y);
    for (int k = 1; k < 4; ++k)
        path.LineTo(Clamp(corners[k].X), Clamp(corners[k].Y));
    path.Close();
    Draw(path, true, true);
}

// Appends the elliptic arc from parameter t0 to t1 (radians, y down) as Bezier curves,
// mapped by the transform m.
static void AppendArc(TPath& path, const TXform& m, double cx, double cy, double rx, double ry,
                      double t0, double t1, bool connect) {
    // A curve covers at most a quarter turn, beyond which one Bezier no longer follows an ellipse
    // closely: a sweep of 200 degrees takes three. The factor k is the usual length of the control
    // arms, about 0.5523 for a quarter. For a falling parameter step and k are both negative, so
    // the same formulas serve both directions. Points are mapped last, which keeps the curves
    // right under rotation and skew.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (kPi / 2))));
    const double step = (t1 - t0) / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) { return TPointF{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    auto map = [&](TPointF p) { return Clamped(m.Apply(p.X, p.Y)); };
    const TPointF start = map(at(t0));
    if (connect && !path.Empty())
        path.LineTo(start.X, start.Y);
    else
        path.MoveTo(start.X, start.Y);
    for (int i = 0; i < segments; ++i) {
        const double a = t0 + i * step, b = a + step;
        const TPointF pa = at(a), pb = at(b);
        const TPointF c1{pa.X - k * rx * std::sin(a), pa.Y + k * ry * std::cos(a)};
        const TPointF c2{pb.X + k * rx * std::sin(b), pb.Y - k * ry * std::cos(b)};
        path.CurveTo(map(c1), map(c2), map(pb));
    }
}

void TMetafileDc::AddArc(TPath& path, double cx, double cy, double rx, double ry, double t0,
                         double t1, bool connect) const {
    AppendArc(path, Transform(), cx, cy, rx, ry, t0, t1, connect);
}

void TMetafileDc::Ellipse(double l, double t, double r, double b) {
    const TBox box = MakeBox(Transform(), l, t, r, b);
    TPath path;
    // A device box from 10 to 19 gives a centre of 14.5 and a radius of 4.5, so the outline
    // touches both edge pixels.
    AppendArc(path, box.M, (box.L + box.R) / 2, (box.T + box.B) / 2, (box.R - box.L) / 2,
              (box.B - box.T) / 2, 0, 2 * kPi, false);
    path.Close();
    Draw(path, true, true);
}

void TMetafileDc::RoundRect(double l, double t, double r, double b, double w, double h) {
    const TXform m = Transform();
    const TBox box = MakeBox(m, l, t, r, b);
    // The corner ellipse in the box's units.
    double rx = std::fabs(w) / 2, ry = std::fabs(h) / 2;
    // The corner sizes arrive in logical units, while a device box is in pixels. They are then
    // held to half the box so that opposite corners cannot overlap.
    if (box.Device) rx *= std::fabs(m.M11), ry *= std::fabs(m.M22);
    rx = std::min(rx, (box.R - box.L) / 2);
    ry = std::min(ry, (box.B - box.T) / 2);
    TPath path;
    // The corners run top right, bottom right, bottom left, top left; with y down, -kPi / 2 is the
    // top. Connecting each arc to the last draws three sides, and closing the path draws the top
    // one.
    AppendArc(path, box.M, box.R - rx, box.T + ry, rx, ry, -kPi / 2, 0, false);
    AppendArc(path, box.M, box.R - rx, box.B - ry, rx, ry, 0, kPi / 2, true);
    AppendArc(path, box.M, box.L + rx, box.B - ry, rx, ry, kPi / 2, kPi, true);
    AppendArc(path, box.M, box.L + rx, box.T + ry, rx, ry, kPi, 1.5 * kPi, true);
    path.Close();
    Draw(path, true, true);
}

void TMetafileDc::Arc(TArcKind kind, double l, double t, double r, double b, TPointF start,
                      TPointF end) {
    const TXform m = Transform();
    const TBox box = MakeBox(m, l, t, r, b);
    const bool device = box.Device;
    // The start and end points must be in the same units as the box before angles are taken from
    // its centre.
    if (device) start = m.Apply(start.X, start.Y), end = m.Apply(end.X, end.Y);
    const double cx = (box.L + box.R) / 2, cy = (box.T + box.B) / 2;
    const double rx = std::max(1e-9, (box.R - box.L) / 2), ry = std::max(1e-9, (box.B - box.T) / 2);
    // The two points only give directions from the centre. Dividing by the radii turns the ellipse
    // into a circle, so the result is the curve parameter and not the plain angle: with radii 20
    // and 10, an offset of (20, 10) gives 45 degrees.
    const double t0 = std::atan2((start.Y - cy) / ry, (start.X - cx) / rx);
    double t1 = std::atan2((end.Y - cy) / ry, (end.X - cx) / rx);
    // Counterclockwise on the page (y down) is the falling parameter.
    if (s_.Clockwise) {
        // Brings the end past the start in the drawing direction, by at most one turn. Equal
        // directions give the whole ellipse. Going the other way, a start of 0 and an end of 90
        // degrees become 0 to -270.
        while (t1 <= t0)
            t1 += 2 * kPi;
    } else {
        while (t1 >= t0)
            t1 -= 2 * kPi;
    }
    TPath path;
    // A pie starts at the centre and an ArcTo at the current position. AppendArc then draws the
    // line from there to the arc, since the path is no longer empty.
    if (kind == TArcKind::Pie) {
        const TPointF c = Clamped(box.M.Apply(cx, cy));
        path.MoveTo(c.X, c.Y);
    }
    if (kind == TArcKind::ArcTo) {
        const TPointF c = Clamped(m.Apply(s_.Current.X, s_.Current.Y));
        path.MoveTo(c.X, c.Y);
    }
    AppendArc(path, box.M, cx, cy, rx, ry, t0, t1,
              kind == TArcKind::Pie || kind == TArcKind::ArcTo);
    if (kind == TArcKind::ArcTo) {
        // The current position moves to the arc's end, in logical units.
        const TPointF e{cx + rx * std::cos(t1), cy + ry * std::sin(t1)};
        if (device) {
            // A device box means the transform has no rotation, so undoing the offset and the
            // scale is enough. With a scale of zero there is no way back, and the position stays.
            if (m.M11 != 0 && m.M22 != 0) s_.Current = {(e.X - m.Dx) / m.M11, (e.Y - m.Dy) / m.M22};
        } else {
            s_.Current = e;
        }
    }
    const bool closed = kind == TArcKind::Chord || kind == TArcKind::Pie;
    if (closed) path.Close();
    Draw(path, closed, true);
}

void TMetafileDc::AngleArc(double x, double y, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || !std::isfinite(radius)) return;
    // Ten turns either way are enough to cover the circle and bound the number of curves to 40.
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    // Angles are counterclockwise while the parameter grows clockwise with y down, hence the
    // signs. From 0 with a sweep of 90 the arc ends at (x, y - radius).
    const double t0 = -startDeg * kPi / 180, t1 = -(startDeg + sweepDeg) * kPi / 180;
    TPath path;
    const TXform m = Transform();
    const TPointF c = Clamped(m.Apply(s_.Current.X, s_.Current.Y));
    path.MoveTo(c.X, c.Y);
    AppendArc(path, m, x, y, radius, radius, t0, t1, true);
    s_.Current = {x + radius * std::cos(t1), y + radius * std::sin(t1)};
    Draw(path, false, true);
}

void TMetafileDc::SetPixel(double x, double y, TColorRef color) {
    const TPointF p = ToDevice(x, y);
    if (inPath_ || !ReadyToDraw()) return;
    // The pixel is the one that contains the point, so 3.7 belongs to pixel 3; rounding would pick
    // 4.
    const int32_t px = RoundClamped(std::floor(p.X)), py = RoundClamped(std::floor(p.Y));
    canvas_.FillRect({px, py, px + 1, py + 1}, color);
}

void TMetafileDc::FillRegion(std::span<const TRect> rects, const TBrushObject* brush,
                             bool logical) {
    TPath path;
    for (const TRect& r : rects) {
        const TRect d = RegionRect(r, logical);
        path.MoveTo(d.Left, d.Top);
        path.LineTo(d.Right, d.Top);
        path.LineTo(d.Right, d.Bottom);
        path.LineTo(d.Left, d.Bottom);
        path.Close();
    }
    // FillWith takes the rule from s_, so it is changed for this call and put back. RegionRect
    // sorts the edges, all rectangles wind the same way, and under the winding rule their overlaps
    // stay filled.
    const TFillRule rule = s_.FillRule;
    s_.FillRule = TFillRule::Winding;
    FillWith(path, brush ? *brush : s_.Brush);
    s_.FillRule = rule;
}

void TMetafileDc::InvertRegion(std::span<const TRect> rects, bool logical) {
    for (const TRect& r : rects)
        canvas_.InvertRect(RegionRect(r, logical));
}

// ---- text ----

TFontPtr TMetafileDc::DeviceFont() {
    const TXform m = Transform();
    // The lengths of the mapped unit vectors give the text scale along each axis, whatever the
    // rotation or mirroring.
    const double yScale = std::hypot(m.M21, m.M22), xScale = std::hypot(m.M11, m.M12);
    TLogFont font = s_.Font.Font;
    // Zero stays zero because it asks for a default size. Other values keep their sign, which
    // tells em size from cell height, and never round to zero: -1 at a scale of 0.2 stays -1.
    auto scaled = [](int32_t v, double scale) {
        if (v == 0) return 0;
        const double d = std::clamp(v * scale, -8192.0, 8192.0);
        const int32_t r = static_cast<int32_t>(std::lround(d));
        return r != 0 ? r : (v < 0 ? -1 : 1);
    };
    font.Height = scaled(font.Height, yScale);
    font.Width = std::abs(scaled(font.Width, xScale));
    std::string key = std::to_string(font.Height) + ',' + std::to_string(font.Width) + ',' +
                      std::to_string(font.Weight) + ',' + char('0' + font.Italic) +
                      char('0' + font.Underline) + char('0' + font.StrikeOut) + ',' +
                      std::to_string(font.CharSet) + ',' + font.FaceName;
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    // The whole cache is emptied when full, which bounds it without tracking which fonts are still
    // in use. The key holds the scaled sizes, so one logical font at two scales takes two entries.
    if (fonts_.size() >= kMaxCachedFonts) fonts_.clear();
    TFontPtr created = CreateFontIndirect(font);
    fonts_.emplace(std::move(key), created);
    return created;
}

void TMetafileDc::TextOut(double x, double y, std::u16string_view wide, std::string_view bytes,
                          bool isWide, std::span<const int32_t> dx, uint32_t options,
                          const TRect* logicalRect) {
    if (inPath_ || !ReadyToDraw()) return;
    TFontPtr font = DeviceFont();
    if (!font) return;
    // With this bit set the text starts at the current position, and the x and y passed in are
    // ignored.
    const bool updateCp = (s_.TextAlign & 1) != 0;
    if (updateCp) x = s_.Current.X, y = s_.Current.Y;
    const TXform m = Transform();
    const TPointF p = m.Apply(x, y);
    const double xScale = std::hypot(m.M11, m.M12);
    const uint32_t codePage = CodePageOfCharset(s_.Font.Font.CharSet);
    // The decoded text serves only to measure the width; drawing hands on the original bytes with
    // their code page.
    const std::u16string decoded = isWide ? std::u16string() : font->DecodeAnsi(codePage, bytes);
    const std::u16string_view text = isWide ? wide : std::u16string_view(decoded);
    // Byte strings carry one advance for each byte, so the count follows bytes and not decoded
    // characters.
    const size_t units = isWide ? wide.size() : bytes.size();

    // Advances in canvas pixels, rounded on the running sum so that nothing drifts.
    std::vector<int32_t> advances;
    int32_t width = 0;
    if (!dx.empty()) {
        double sum = 0;
        int32_t placed = 0;
        for (size_t i = 0; i < units && i < dx.size(); ++i) {
            // Advances of 3, 3 and 3 at a scale of 1.5 sum to 4.5, 9 and 13.5, rounded to 5, 9 and
            // 14. The steps are 5, 4 and 5; rounding each alone would give 15 in all.
            sum += dx[i] * xScale;
            const int32_t next = RoundClamped(sum);
            advances.push_back(next - placed);
            placed = next;
        }
        width = placed;
    } else {
        // TextWidth measures with the canvas's font, so the font has to be set first.
        canvas_.SetFont(font);
        width = canvas_.TextWidth(text);
    }
    double left = p.X, top = p.Y;
    const uint32_t horizontal = s_.TextAlign & 6, vertical = s_.TextAlign & 24;
    if (horizontal == 6)
        left -= width / 2.0;
    else if (horizontal == 2)
        left -= width;
    bool baseline = false;
    if (vertical == 24)
        baseline = true;
    else if (vertical == 8)
        top -= font->Metrics().Height;
    // The width is in canvas pixels and the position in logical units: 30 pixels at a scale of 1.5
    // move it by 20. Right-aligned text moves it left.
    if (updateCp && xScale > 0) s_.Current.X += (horizontal == 2 ? -width : width) / xScale;

    TRect rect;
    if (logicalRect)
        rect = DeviceRect(logicalRect->Left, logicalRect->Top, logicalRect->Right,
                          logicalRect->Bottom);
    canvas_.SetFont(font);
    canvas_.SetTextColor(s_.TextColor);
    canvas_.SetBkColor(s_.BkColor);
    canvas_.SetBkTransparent(s_.BkTransparent);
    canvas_.SetTextBaseline(baseline);
    // Opaque and clipped drawing need a rectangle, so without one both options are dropped.
    const uint32_t drawOptions = logicalRect ? options & (kEtoOpaque | kEtoClipped) : 0;
    const int32_t ix = RoundClamped(left), iy = RoundClamped(top);
    if (isWide)
        canvas_.TextOut(ix, iy, text, advances, drawOptions, logicalRect ? &rect : nullptr);
    else
        canvas_.TextOutA(ix, iy, bytes, codePage, advances, drawOptions,
                         logicalRect ? &rect : nullptr);
}

// ---- bitmaps ----

void TMetafileDc::Blit(const TDib* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                       double dx, double dy, double dw, double dh, uint32_t rop, bool useAlpha) {
    if (inPath_ || !std::isfinite(dw) || !std::isfinite(dh)) return;
    const TXform m = Transform();
    const TPointF p0 = m.Apply(dx, dy), p1 = m.Apply(dx + dw, dy + dh);
    const TRect dest = ClampRect(p0.X, p0.Y, p1.X, p1.Y);
    if (dest.IsEmpty()) return;
    // Bits 16 to 23 of the raster operation tell how source, brush and destination combine; the
    // plain copy 0x00CC0020 gives 0xCC. The operations handled first work without a source, so
    // they come before the check for a missing bitmap.
    const uint32_t code = (rop >> 16) & 0xFF;
    // Operations that do not read the source.
    switch (code) {
    case 0x00:
        canvas_.FillRect(dest, 0);
        return;
    case 0xFF:
        canvas_.FillRect(dest, 0xFFFFFF);
        return;
    case 0x55:
        canvas_.InvertRect(dest);
        return;
    case 0xAA:
        return;
    case 0xF0:
    case 0x5A: {
        TPath path;
        path.MoveTo(dest.Left, dest.Top);
        path.LineTo(dest.Right, dest.Top);
        path.LineTo(dest.Right, dest.Bottom);
        path.LineTo(dest.Left, dest.Bottom);
        path.Close();
        FillWith(path, s_.Brush, code == 0x5A ? TBlend::Difference : TBlend::Normal);
        return;
    }
    default:
        break;
    }
    if (!source || source->Width <= 0 || source->Height <= 0) return;
    // dest has sorted edges, so mirroring has to be read from the unsorted corners.
    bool flipX = (p1.X < p0.X), flipY = (p1.Y < p0.Y);
    int64_t x0 = sx, y0 = sy, w = sw, h = sh;
    // A negative extent runs back from sx and mirrors once more: sx 10 with sw -4 becomes 6 with
    // width 4. Two mirrorings cancel out. The 64-bit values keep extreme record numbers from
    // overflowing.
    if (w < 0) x0 += w, w = -w, flipX = !flipX;
    if (h < 0) y0 += h, h = -h, flipY = !flipY;
    // The far edges are taken before the near ones are raised to 0. From -5 with width 20 the span
    // is 0 to 15; in the other order it would wrongly reach 20.
    const int64_t x1 = std::min<int64_t>(x0 + w, source->Width);
    const int64_t y1 = std::min<int64_t>(y0 + h, source->Height);
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    if (x1 <= x0 || y1 <= y0) return;
    TBlend blend = TBlend::Normal;
    bool invert = false;
    // Operations that mix source and destination become blend modes, two of them with the source
    // inverted first. Codes not listed are drawn as a plain copy.
    switch (code) {
    case 0x88:
        blend = TBlend::Multiply;
        break;
    case 0xEE:
        blend = TBlend::Lighten;
        break;
    case 0x66:
        blend = TBlend::Difference;
        break;
    case 0x33:
        invert = true;
        break;
    case 0xBB:
        invert = true, blend = TBlend::Lighten;
        break;
    default:
        break;
    }
    const TDib* dib = source;
    // Lives outside the block below because dib still points to it when the pixels are drawn. The
    // source itself stays unchanged, and a plain copy needs no duplicate.
    TDib copy;
    if (flipX || flipY || invert) {
        copy = *source;
        if (flipX) copy.MirrorX();
        if (flipY) copy.MirrorY();
        if (invert)
            for (size_t i = 0; i < copy.Pixels.size(); i += 4)
                for (int c = 0; c < 3; ++c)
                    copy.Pixels[i + c] = uint8_t(~copy.Pixels[i + c]);
        dib = &copy;
    }
    // After mirroring, the wanted part lies at the other side. In a bitmap 100 wide, columns 10 to
    // 30 are then found at 70 to 90.
    int64_t left = x0, top = y0;
    if (flipX) left = dib->Width - x1;
    if (flipY) top = dib->Height - y1;
    // Only the source rectangle goes to the canvas.
    TPixelBuffer part = dib->Buffer(useAlpha);
    part.Data += static_cast<size_t>(top) * part.Stride + static_cast<size_t>(left) * 4;
    part.Width = static_cast<int32_t>(x1 - x0);
    part.Height = static_cast<int32_t>(y1 - y0);
    const TRect src{0, 0, part.Width, part.Height};
    // Averaging is used only for a plain copy that changes size with Halftone set. With a blend it
    // would put in-between values along the edges of a mask.
    const bool exact = blend != TBlend::Normal || !s_.Halftone ||
                       (dest.Width() == src.Width() && dest.Height() == src.Height());
    canvas_.DrawPixels(part, src, dest, exact ? TStretchMode::Nearest : TStretchMode::Halftone,
                       blend);
}

// ---- objects of records ----

static TPenStyle PenStyleOf(uint32_t style, std::vector<double>& dashes, double unit) {
    // The low four bits choose the pattern. Styles 4 and 8 come back as Solid with their dash
    // lengths filled in, so the lengths alone carry the pattern.
    switch (style & 0x0F) {
    case 1:
        return TPenStyle::Dash;
    case 2:
        return TPenStyle::Dot;
    case 3:
        return TPenStyle::DashDot;
    case 4:
        dashes = {9 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit};
        return TPenStyle::Solid;
    case 5:
        return TPenStyle::Null;
    case 8:
        dashes = {unit, unit};
        return TPenStyle::Solid;
    default:
        return TPenStyle::Solid;
    }
}

// Builds a pen in logical units; PenWidth and Stroke scale width and dashes when it is used, so
// one pen serves any later mapping.
TPenObject MakePen(uint32_t style, double width, TColorRef color, bool extended) {
    TPenObject pen;
    pen.Color = color & 0xFFFFFF;
    pen.Width = std::fabs(width);
    // Old-style pens of width 0 or 1 and extended cosmetic ones draw one pixel.
    pen.Cosmetic = extended ? (style & 0xF0000) == 0 : pen.Width <= 1;
    const double unit = pen.Cosmetic ? 1 : std::max(1.0, pen.Width);
    pen.Style = PenStyleOf(style, pen.Dashes, unit);
    if (!pen.Cosmetic && pen.Style != TPenStyle::Solid && pen.Style != TPenStyle::Null) {
        // Wide dashed pens: dashes as long as the width says.
        if (pen.Style == TPenStyle::Dash) pen.Dashes = {3 * unit, unit};
        // A pen of width 4 gets dots and gaps of 4, and for the dash style above 12 and 4. The
        // style then becomes Solid, so the pattern is not applied twice.
        if (pen.Style == TPenStyle::Dot) pen.Dashes = {unit, unit};
        if (pen.Style == TPenStyle::DashDot) pen.Dashes = {3 * unit, unit, unit, unit};
        pen.Style = TPenStyle::Solid;
    }
    // Only extended pens carry cap and join in the style bits; others keep the defaults of
    // TPenObject.
    if (extended) {
        const uint32_t cap = style & 0x0F00, join = style & 0xF000;
        pen.Cap = cap == 0x100 ? TLineCap::Square : cap == 0x200 ? TLineCap::Flat : TLineCap::Round;
        pen.Join = join == 0x1000   ? TLineJoin::Bevel
                   : join == 0x2000 ? TLineJoin::Miter
                                    : TLineJoin::Round;
    }
    return pen;
}

TBrushObject MakeBrush(uint32_t style, TColorRef color, uint32_t hatch) {
    TBrushObject brush;
    brush.Color = color & 0xFFFFFF;
    if (style == 1) brush.Kind = TBrushObject::TKind::Null;
    // The hatch number is checked before the cast to THatch. A number above 5, like an unknown
    // style, leaves the default kind with the given colour.
    if (style == 2 && hatch <= 5) {
        brush.Kind = TBrushObject::TKind::Hatch;
        brush.Hatch = static_cast<THatch>(hatch);
    }
    return brush;
}

} // namespace vel::gdi::metafile
