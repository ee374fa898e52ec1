/*
 * Draws in the manner of GDI on a Cairo context whose surface is either an RGB24 image in memory
 * or a PDF or PostScript document gathered in a string. Shapes and text take pen, brush, font,
 * colours and current position from the canvas; path drawing brings its own style. Placement,
 * scale and clip are stored as well, and a change to one of them rebuilds Cairo's matrix or clip
 * from the stored values. Text is first turned into positioned glyphs grouped by font, then shown
 * over its background. An image's pixels can be reached directly between BeginDirectAccess and
 * EndDirectAccess, while a document reaches its file in Finish.
 */
#include "platform/gdi/Canvas.h"

#include "platform/gdi/Shaping.h"
#include "platform/system/Files.h"
#include "platform/text/Bidi.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vel::gdi {

namespace {

void SetSource(cairo_t* cr, TColorRef color) {
    cairo_set_source_rgb(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0);
}

// Cairo calls this with each piece of a document; closure is the canvas's string, which has to
// outlive the surface. It reports success, and the bytes are kept in memory until Finish.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A Cairo image of a pixel buffer: RGB24 or, with alpha, premultiplied ARGB32; nullptr when
// the drawing library cannot hold one that large (32767 pixels a side).
cairo_surface_t* SurfaceFromPixels(const TPixelBuffer& source) {
    // Alpha counts only in a 32-bit buffer that says it has it; otherwise the fourth byte is
    // ignored and the image is opaque.
    const bool alpha = source.BitsPerPixel == 32 && source.HasAlpha;
    cairo_surface_t* image = cairo_image_surface_create(
        alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, source.Width, source.Height);
    // Cairo reports failure through the surface's status, not a null pointer, so the failed
    // surface is still destroyed here.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_flush(image);
    uint8_t* out = cairo_image_surface_get_data(image);
    const int outStride = cairo_image_surface_get_stride(image);
    const int bytes = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        // The offset is computed in ptrdiff_t, so a tall, wide buffer does not overflow int.
        const uint8_t* row = source.Data + static_cast<ptrdiff_t>(y) * source.Stride;
        auto* dest = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * outStride);
        for (int x = 0; x < source.Width; ++x) {
            const uint8_t* p = row + x * bytes;
            // Source pixels are stored blue, green, red, and then alpha where there is one.
            uint32_t b = p[0], g = p[1], r = p[2], a = 255;
            if (alpha) {
                a = p[3];
                // Cairo wants colours already multiplied by alpha. Adding 127 rounds to nearest:
                // 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            dest[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo must be told that the pixels were written behind its back before it uses the surface
    // as a source. The caller owns the returned image.
    cairo_surface_mark_dirty(image);
    return image;
}

// Maps sourceRect of the image onto dest. With a source 10 wide starting at 5 and a destination
// from 100 to 120, the scale is 2 and source column 5 lands at 100. The image stays the caller's.
void PaintStretched(cairo_t* cr, cairo_surface_t* image, const TRect& sourceRect, const TRect& dest,
                    TStretchMode mode) {
    if (sourceRect.IsEmpty() || dest.IsEmpty()) return;
    cairo_save(cr);
    // The clip is set before the translation and scaling, so it is in the same units as dest.
    cairo_rectangle(cr, dest.Left, dest.Top, dest.Width(), dest.Height());
    cairo_clip(cr);
    cairo_translate(cr, dest.Left, dest.Top);
    cairo_scale(cr, double(dest.Width()) / sourceRect.Width(),
                double(dest.Height()) / sourceRect.Height());
    cairo_set_source_surface(cr, image, -sourceRect.Left, -sourceRect.Top);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, mode == TStretchMode::Nearest ? CAIRO_FILTER_NEAREST
                                                                    : CAIRO_FILTER_GOOD);
    // Beyond its border the image repeats its edge pixels; without this, smoothing would mix
    // transparency into the outer rows and columns when an image is stretched.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // In the scaled units a rectangle the size of the source covers exactly dest.
    cairo_rectangle(cr, 0, 0, sourceRect.Width(), sourceRect.Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

// Blends without a case of their own here are painted normally, over what is there.
cairo_operator_t OperatorOf(TBlend blend) {
    switch (blend) {
    case TBlend::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case TBlend::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case TBlend::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

// Replays a path into Cairo, dropping whatever path was left on the context. Ops and points are
// separate lists read in step: Move and Line take one point, Curve takes three, Close none.
void AddPath(cairo_t* cr, const TPath& path) {
    cairo_new_path(cr);
    const auto& points = path.Points();
    size_t p = 0;
    for (TPath::TOp op : path.Ops()) {
        switch (op) {
        case TPath::TOp::Move:
            cairo_move_to(cr, points[p].X, points[p].Y);
            ++p;
            break;
        case TPath::TOp::Line:
            cairo_line_to(cr, points[p].X, points[p].Y);
            ++p;
            break;
        case TPath::TOp::Curve:
            cairo_curve_to(cr, points[p].X, points[p].Y, points[p + 1].X, points[p + 1].Y,
                           points[p + 2].X, points[p + 2].Y);
            p += 3;
            break;
        case TPath::TOp::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

// An 8 x 8 tile of hatch lines, as GDI draws its hatched brushes.
cairo_surface_t* HatchTile(THatch hatch, TColorRef color, TColorRef background, bool transparent) {
    // The caller owns the tile and repeats it over the area to fill.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    auto* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // Both words are valid premultiplied ARGB: opaque colours have the top byte full, and a
    // transparent gap is zero in all four channels.
    const uint32_t ink = 0xFF000000u | ColorToPixel(color);
    const uint32_t gap = transparent ? 0u : 0xFF000000u | ColorToPixel(background);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            // The lines are placed so that repeated tiles join: a diagonal leaving at (7, 7) goes
            // on at (0, 0) of the next tile, and the horizontal and vertical lines come once every
            // 8 pixels.
            const bool h = y == 7, v = x == 7, f = x == y, b = x + y == 7;
            bool on = false;
            switch (hatch) {
            case THatch::Horizontal:
                on = h;
                break;
            case THatch::Vertical:
                on = v;
                break;
            case THatch::ForwardDiagonal:
                on = f;
                break;
            case THatch::BackwardDiagonal:
                on = b;
                break;
            case THatch::Cross:
                on = h || v;
                break;
            case THatch::DiagonalCross:
                on = f || b;
                break;
            }
            row[x] = on ? ink : gap;
        }
    }
    cairo_surface_mark_dirty(tile);
    return tile;
}

} // namespace

// Each adding method puts in as many points as its op takes; AddPath relies on this and does no
// bounds checks of its own.
void TPath::MoveTo(double x, double y) {
    ops_.push_back(TOp::Move);
    points_.push_back({x, y});
}

void TPath::LineTo(double x, double y) {
    // A path has to begin with a Move. A line added to an empty path therefore starts at its own
    // end point and has no length.
    if (ops_.empty()) ops_.push_back(TOp::Move), points_.push_back({x, y});
    ops_.push_back(TOp::Line);
    points_.push_back({x, y});
}

void TPath::CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end) {
    // A curve added to an empty path starts at its first control point.
    if (ops_.empty()) ops_.push_back(TOp::Move), points_.push_back(c1);
    ops_.push_back(TOp::Curve);
    points_.insert(points_.end(), {c1, c2, end});
}

void TPath::Close() {
    // Closing an empty path, or one just closed, adds nothing.
    if (!ops_.empty() && ops_.back() != TOp::Close) ops_.push_back(TOp::Close);
}

void TPath::Clear() {
    ops_.clear();
    points_.clear();
}

// Joining both lists end to end keeps ops and points in step. A path that is not empty begins with
// a Move, so the added figures do not connect to the last one here.
void TPath::Append(const TPath& other) {
    ops_.insert(ops_.end(), other.ops_.begin(), other.ops_.end());
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
}

// The box covers curve control points too, so it can be larger than the drawn shape: a curve from
// (0, 0) to (10, 0) with controls (0, 10) and (10, 10) reaches only 7.5 down, but bottom is 10.
// For an empty path the results are left unset.
bool TPath::Bounds(double& left, double& top, double& right, double& bottom) const {
    if (points_.empty()) return false;
    left = right = points_[0].X;
    top = bottom = points_[0].Y;
    for (const TPointF& p : points_) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    return true;
}

std::unique_ptr<TCanvas> TCanvas::CreateImage(int32_t width, int32_t height) {
    std::unique_ptr<TCanvas> canvas(new TCanvas());
    // A zero or negative size becomes one pixel, so the surface is never empty.
    canvas->width_ = std::max(1, width);
    canvas->height_ = std::max(1, height);
    canvas->surface_ =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas->width_, canvas->height_);
    canvas->cr_ = cairo_create(canvas->surface_);
    // Shapes are drawn without smoothing so that their edges fall on whole pixels as in GDI;
    // TextOut chooses smoothing for glyphs separately.
    cairo_set_antialias(canvas->cr_, CAIRO_ANTIALIAS_NONE);
    // A new RGB24 surface starts out black; the canvas is expected to start as white paper.
    canvas->FillRect({0, 0, canvas->width_, canvas->height_}, 0xFFFFFF);
    return canvas;
}

std::unique_ptr<TCanvas> TCanvas::CreateDocument(Kind kind, const std::string& fileName,
                                                 double widthPt, double heightPt) {
    std::unique_ptr<TCanvas> canvas(new TCanvas());
    canvas->kind_ = kind;
    canvas->fileName_ = fileName;
    // The string lives on the heap because Cairo keeps its address for AppendToString; it must not
    // move while the surface exists.
    canvas->stream_ = std::make_unique<std::string>();
    // The canvas's own size is rounded to whole points, while the surface gets the exact one: a
    // page 595.28 wide is recorded as 595.
    canvas->width_ = static_cast<int32_t>(std::lround(widthPt));
    canvas->height_ = static_cast<int32_t>(std::lround(heightPt));
    // Both Cairo functions take the same arguments, so one pointer serves either kind.
    auto create = kind == Kind::Pdf ? cairo_pdf_surface_create_for_stream
                                    : cairo_ps_surface_create_for_stream;
    canvas->surface_ = create(AppendToString, canvas->stream_.get(), widthPt, heightPt);
    canvas->cr_ = cairo_create(canvas->surface_);
    return canvas;
}

std::unique_ptr<TCanvas> TCanvas::CreatePdf(const std::string& fileName, double widthPt,
                                            double heightPt) {
    return CreateDocument(Kind::Pdf, fileName, widthPt, heightPt);
}

std::unique_ptr<TCanvas> TCanvas::CreatePostScript(const std::string& fileName, double widthPt,
                                                   double heightPt) {
    return CreateDocument(Kind::PostScript, fileName, widthPt, heightPt);
}

TCanvas::~TCanvas() {
    // Destroying a document's surface can still write through AppendToString. That works because
    // the string is a member and is released only after this body has run. Without Finish, no file
    // is written.
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// Gives the image's pixels as 0x00RRGGBB words, or nullptr for a document. Callers bracket their
// access with BeginDirectAccess and EndDirectAccess and step rows by StrideWords.
uint32_t* TCanvas::Bits() {
    if (kind_ != Kind::Image) return nullptr;
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
}

// Cairo's stride is in bytes and a pixel is four bytes wide, hence the division. A document has no
// rows, so the result is 0.
int32_t TCanvas::StrideWords() const {
    return kind_ == Kind::Image ? cairo_image_surface_get_stride(surface_) / 4 : 0;
}

// Makes Cairo finish pending drawing, so that the memory holds it before it is read or changed.
void TCanvas::BeginDirectAccess() {
    cairo_surface_flush(surface_);
}
// Needed after writing pixels: Cairo may otherwise go on using what it had remembered of the
// surface.
void TCanvas::EndDirectAccess() {
    cairo_surface_mark_dirty(surface_);
}

TColorRef TCanvas::GetPixel(int32_t x, int32_t y) {
    // Outside the image, and for documents, the result is 0, which cannot be told from a black
    // pixel.
    if (kind_ != Kind::Image || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    BeginDirectAccess();
    // Reading needs no EndDirectAccess, since nothing changes. A word of 0x00FF8000 gives red 255,
    // green 128 and blue 0.
    const uint32_t word = Bits()[static_cast<size_t>(y) * StrideWords() + x];
    return MakeRgb(uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColorRef color) {
    // Coordinates here are raw pixels: placement, scale and clip have no effect. Points outside
    // are ignored.
    if (kind_ != Kind::Image || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    BeginDirectAccess();
    Bits()[static_cast<size_t>(y) * StrideWords() + x] = ColorToPixel(color);
    EndDirectAccess();
}

// Ends the current page of a document; later drawing goes to the next one.
void TCanvas::ShowPage() {
    cairo_show_page(cr_);
}

void TCanvas::Finish() {
    // An image has no file to write, so the call does nothing for it.
    if (kind_ == Kind::Image) return;
    // Finishing makes Cairo send the rest of the document, so the string is complete only after
    // this. The surface takes no more drawing.
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    // An error is thrown before the file is touched, so a document that failed does not replace an
    // existing one.
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("Cannot write ") + fileName_ + ": " +
                                 cairo_status_to_string(status));
    WriteFileAtomic(fileName_, *stream_);
    stream_->clear();
}

namespace {

// Replaces the context's matrix instead of adding to it. A point becomes x' = p[0]x + p[2]y + p[4]
// and y' = p[1]x + p[3]y + p[5].
void SetPlacementMatrix(cairo_t* cr, const std::array<double, 6>& p) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, p[0], p[1], p[2], p[3], p[4], p[5]);
    cairo_set_matrix(cr, &m);
}

} // namespace

// The scale is set anew from the placement each time and does not build up: SetScale(2, 2)
// followed by SetScale(3, 3) scales by 3, not 6. Points are scaled first and placed afterwards.
void TCanvas::SetScale(double sx, double sy) {
    scale_ = {sx, sy};
    SetPlacementMatrix(cr_, placement_);
    cairo_scale(cr_, sx, sy);
    // The clip is held in Cairo as surface rectangles, which depend on the matrix, so it has to be
    // worked out again.
    ApplyClip();
}

void TCanvas::SetPlacement(const std::array<double, 6>& placement) {
    placement_ = placement;
    // A new placement drops the scale, so SetScale has to come after SetPlacement.
    scale_ = {1, 1};
    SetPlacementMatrix(cr_, placement_);
    ApplyClip();
}

// The region is copied, and the caller may discard its own. A null pointer removes the clip,
// whereas an empty region hides everything.
void TCanvas::SetClipRegion(const TRegion* region) {
    if (region)
        clip_ = *region;
    else
        clip_.reset();
    ApplyClip();
}

void TCanvas::IntersectClipRect(const TRect& rect) {
    TRegion region(rect);
    // With no clip set, the rectangle itself becomes the clip; otherwise the clip can only get
    // smaller. SetClipRegion is the way to widen it again.
    if (clip_) region.Intersect(*clip_);
    clip_ = region;
    ApplyClip();
}

void TCanvas::ApplyClip() {
    // Cairo can only narrow a clip, so the old one is removed before the stored region is applied.
    cairo_reset_clip(cr_);
    if (!clip_) return;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    // The region is in the units everything else is drawn in, so a painter clips where it
    // draws. Its edges go out to whole units of the surface: a line drawn along a clip's
    // edge stays whole however coarsely the page is later rasterised.
    cairo_matrix_t toSurface;
    cairo_matrix_init(&toSurface, placement_[0], placement_[1], placement_[2], placement_[3],
                      placement_[4], placement_[5]);
    cairo_matrix_scale(&toSurface, scale_[0], scale_[1]);
    // The rectangles below are already in surface units; the drawing matrix would transform them a
    // second time. It is put back at the end.
    cairo_identity_matrix(cr_);
    for (const TRect& r : clip_->Rects()) {
        double x1 = r.Left, y1 = r.Top, x2 = r.Right, y2 = r.Bottom;
        cairo_matrix_transform_point(&toSurface, &x1, &y1);
        cairo_matrix_transform_point(&toSurface, &x2, &y2);
        // A placement may flip an axis, so the smaller corner is found again after the transform.
        // At scale 0.5, an edge pair of 10 and 21 becomes 5 and 10.5, and the clip runs from 5 to
        // 11.
        const double left = std::floor(std::min(x1, x2)), top = std::floor(std::min(y1, y2));
        cairo_rectangle(cr_, left, top, std::ceil(std::max(x1, x2)) - left,
                        std::ceil(std::max(y1, y2)) - top);
    }
    // A region without rectangles must let nothing through, unlike having no clip; the rectangle
    // without area does that.
    if (clip_->IsEmpty()) cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &matrix);
}

// Fills the path now on the context and uses it up, under whatever operator and fill rule are set.
void TCanvas::FillPath(TColorRef color) {
    SetSource(cr_, color);
    cairo_fill(cr_);
}

// Right and Bottom are not drawn: a rectangle from 0 to 10 covers pixels 0 to 9.
void TCanvas::FillRect(const TRect& rect, TColorRef color) {
    if (rect.IsEmpty()) return;
    cairo_rectangle(cr_, rect.Left, rect.Top, rect.Width(), rect.Height());
    FillPath(color);
}

// Four strips one unit thick, all inside the rectangle. It takes its colour from the caller and
// ignores the pen.
void TCanvas::FrameRect(const TRect& rect, TColorRef color) {
    if (rect.IsEmpty()) return;
    FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1}, color);
    FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, color);
    FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, color);
    FillRect({rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, color);
}

void TCanvas::InvertRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    cairo_save(cr_);
    // The difference from white turns each channel c into 255 - c, so 200 becomes 55 and a second
    // call restores it. The saved state keeps the operator from reaching later drawing.
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, rect.Left, rect.Top, rect.Width(), rect.Height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Sets the pen on the context; false when the pen draws nothing.
bool TCanvas::StrokePath() {
    if (pen_.Style == TPenStyle::Null) return false;
    SetSource(cr_, pen_.Color);
    // A pen of width 0 still draws a line one unit wide.
    cairo_set_line_width(cr_, std::max(1, pen_.Width));
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    // The dash patterns of GDI's cosmetic pens, in pixels.
    static const double dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6};
    switch (pen_.Style) {
    case TPenStyle::Dash:
        cairo_set_dash(cr_, dash, 2, 0);
        break;
    case TPenStyle::Dot:
        cairo_set_dash(cr_, dot, 2, 0);
        break;
    case TPenStyle::DashDot:
        cairo_set_dash(cr_, dashDot, 4, 0);
        break;
    default:
        // Cairo keeps the dash pattern between strokes, so a solid pen has to clear what an
        // earlier one set.
        cairo_set_dash(cr_, nullptr, 0, 0);
        break;
    }
    return true;
}

void TCanvas::StrokeSegment(const TPoint& from, const TPoint& to) {
    if (pen_.Style == TPenStyle::Null || from == to) return;
    const int32_t w = std::max(1, pen_.Width);
    // The width is spread around the line: at y = 10 a pen of 3 covers rows 9 to 11, while a pen
    // of 2 covers rows 10 and 11.
    const int32_t before = (w - 1) / 2;
    if (pen_.Style == TPenStyle::Solid && (from.Y == to.Y || from.X == to.X)) {
        // Straight solid lines as fills: exact pixels, the end point left out.
        if (from.Y == to.Y) {
            // Which end is left out depends on the direction. From 2 to 6 the fill covers 2 to 5;
            // from 6 to 2 it covers 3 to 6, so the start is drawn and the end is not.
            const int32_t a = from.X < to.X ? from.X : to.X + 1;
            const int32_t b = from.X < to.X ? to.X : from.X + 1;
            FillRect({a, from.Y - before, b, from.Y - before + w}, pen_.Color);
        } else {
            const int32_t a = from.Y < to.Y ? from.Y : to.Y + 1;
            const int32_t b = from.Y < to.Y ? to.Y : from.Y + 1;
            FillRect({from.X - before, a, from.X - before + w, b}, pen_.Color);
        }
        return;
    }
    if (!StrokePath()) return;
    // Cairo centres a stroke on its coordinates. For odd widths half a unit puts it over whole
    // pixels: a line of width 1 at 5 covers 5 to 6 instead of half of two pixels.
    const double offset = (w % 2) ? 0.5 : 0.0;
    cairo_move_to(cr_, from.X + offset, from.Y + offset);
    cairo_line_to(cr_, to.X + offset, to.Y + offset);
    cairo_stroke(cr_);
}

// The position moves even when the pen draws nothing, so later lines start where they should.
void TCanvas::LineTo(int32_t x, int32_t y) {
    StrokeSegment(position_, {x, y});
    position_ = {x, y};
}

// Each segment leaves out its end, which the next one draws as its start; the last point stays
// undrawn. The current position is neither used nor moved.
void TCanvas::Polyline(std::span<const TPoint> points) {
    for (size_t i = 1; i < points.size(); ++i)
        StrokeSegment(points[i - 1], points[i]);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.size() < 2) return;
    if (!brush_.Null) {
        // With the even-odd rule, areas that a self-crossing outline encloses twice stay empty,
        // such as the middle of a five-pointed star.
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_move_to(cr_, points[0].X, points[0].Y);
        for (size_t i = 1; i < points.size(); ++i)
            cairo_line_to(cr_, points[i].X, points[i].Y);
        cairo_close_path(cr_);
        FillPath(brush_.Color);
    }
    // The outline is drawn after the fill so that it lies on top.
    Polyline(points);
    // Closes the outline and draws the last point, which Polyline left out. If the points already
    // end where they began, this segment is empty and draws nothing.
    StrokeSegment(points.back(), points.front());
}

void TCanvas::Rectangle(const TRect& rect) {
    if (rect.IsEmpty()) return;
    if (!brush_.Null) FillRect(rect, brush_.Color);
    if (pen_.Style == TPenStyle::Null) return;
    const int32_t w = std::max(1, pen_.Width);
    if (pen_.Style == TPenStyle::Solid) {
        // A thick solid pen grows inwards as nested frames. For a 4 x 4 rectangle and width 3, the
        // frames are 4 and 2 wide, and the third is empty and skipped.
        for (int32_t i = 0; i < w; ++i)
            FrameRect({rect.Left + i, rect.Top + i, rect.Right - i, rect.Bottom - i}, pen_.Color);
        return;
    }
    // The corners are the last pixels inside the rectangle, hence the - 1. The first corner is
    // repeated to close the outline.
    const TPoint corners[] = {{rect.Left, rect.Top},
                              {rect.Right - 1, rect.Top},
                              {rect.Right - 1, rect.Bottom - 1},
                              {rect.Left, rect.Bottom - 1},
                              {rect.Left, rect.Top}};
    Polyline(corners);
}

void TCanvas::Ellipse(const TRect& rect) {
    if (rect.IsEmpty()) return;
    cairo_save(cr_);
    // The path is a unit circle, moved to the centre and stretched to half the width and height.
    cairo_translate(cr_, (rect.Left + rect.Right) / 2.0, (rect.Top + rect.Bottom) / 2.0);
    cairo_scale(cr_, rect.Width() / 2.0, rect.Height() / 2.0);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // Restoring the matrix keeps the path, which is not part of the saved state. Stroking under
    // the stretched matrix would give an outline of uneven, scaled thickness.
    cairo_restore(cr_);
    if (!brush_.Null) {
        SetSource(cr_, brush_.Color);
        // The fill keeps the path because the outline below still needs it.
        cairo_fill_preserve(cr_);
    }
    // When the pen draws nothing, the path is thrown away; otherwise it would become part of the
    // next shape.
    if (StrokePath())
        cairo_stroke(cr_);
    else
        cairo_new_path(cr_);
}

int32_t TCanvas::TextWidth(std::u16string_view text) const {
    if (!font_) return 0;
    int32_t width = 0;
    // Shaped text can join or replace characters, so its width comes from shaped advances. The
    // direction is taken from the text, as there is no option to give it.
    if (NeedsShaping(text)) {
        for (int32_t w : ShapedAdvances(*font_, text, StartsRightToLeft(text)))
            width += w;
        return width;
    }
    for (char16_t c : text)
        width += font_->FontFor(c).CharWidthW(c);
    return width;
}

namespace {

// The glyphs by the font that draws them: characters the font lacks come from the face
// that stands in for them, on the same baseline.
struct TGlyphRun {
    // Not owned: the font must stay alive until the glyphs are shown. Runs are told apart by this
    // address.
    const TGdiFont* Font;
    std::vector<cairo_glyph_t> Glyphs;
};

// Finds the run of a font or adds one at the end. The result holds only until the next call, which
// may move the vector's contents.
std::vector<TGlyphRun>::iterator RunOf(std::vector<TGlyphRun>& runs, const TGdiFont& font) {
    auto run =
        std::find_if(runs.begin(), runs.end(), [&](const TGlyphRun& r) { return r.Font == &font; });
    return run != runs.end() ? run : runs.insert(runs.end(), {&font, {}});
}

// Glyphs one per character, each advancing by its width or its entry of dx; the pen after.
double PlaceSimple(const TGdiFont& base, std::u16string_view text, std::span<const int32_t> dx,
                   double pen, double baseline, std::vector<TGlyphRun>& runs) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        // Entries of dx belong to UTF-16 units, so the place of the first unit is kept while i may
        // step on to the second.
        const size_t at = i;
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const TGdiFont& font = base.FontFor(ch);
        // An entry of dx replaces the font's width; characters past its end use the font's.
        int32_t advance = at < dx.size() ? dx[at] : font.CharWidthW(text[at]);
        // A pair is drawn as one glyph but owns two entries of dx; adding the second keeps the
        // following text in place.
        if (i != at) advance += i < dx.size() ? dx[i] : 0;
        RunOf(runs, font)->Glyphs.push_back({font.GlyphOf(ch), pen, baseline});
        pen += advance;
    }
    return pen;
}

// Shaped text in visual order: the runs of each direction reordered as the bidirectional
// algorithm says, each cluster as wide as the entries of dx of its characters (its shaped
// advance without them); the pen after.
double PlaceShaped(const TGdiFont& base, std::u16string_view text, std::span<const int32_t> dx,
                   bool rightToLeft, double pen, double baseline, std::vector<TGlyphRun>& runs) {
    const std::vector<uint8_t> levels = BidiLevels(text, rightToLeft ? 1 : 0);
    const std::vector<TLevelRun> levelRuns = LevelRuns(levels);
    std::vector<uint8_t> runLevels;
    for (const TLevelRun& r : levelRuns)
        runLevels.push_back(r.Level);
    // Runs are visited from left to right, so the pen only has to move on by widths. In
    // right-to-left text, runs of levels 1, 2, 1 are visited as 2, 1, 0.
    for (int32_t index : VisualOrder(runLevels)) {
        const TLevelRun& r = levelRuns[static_cast<size_t>(index)];
        const std::u16string_view part =
            text.substr(static_cast<size_t>(r.Start), static_cast<size_t>(r.Length));
        // An odd level means the run reads from right to left.
        for (const TShapedCluster& c : ShapeRun(base, part, (r.Level & 1) != 0)) {
            int32_t width = c.Advance;
            // Given dx, the caller's widths replace the shaped one: a cluster of two characters
            // with entries 5 and 4 is 9 wide. Entries missing at the end count as 0.
            if (!dx.empty()) {
                width = 0;
                for (int32_t k = 0; k < c.Count; ++k) {
                    // A cluster counts from the start of its run, while dx counts from the start
                    // of the text.
                    const size_t unit = static_cast<size_t>(r.Start + c.First + k);
                    width += unit < dx.size() ? dx[unit] : 0;
                }
            }
            // Looked up for each cluster, since clusters of one run may use different fonts. Glyph
            // offsets shift the drawing but not the pen.
            auto run = RunOf(runs, *c.Font);
            for (const TShapedGlyph& g : c.Glyphs)
                run->Glyphs.push_back({g.Glyph, pen + g.OffsetX, baseline + g.OffsetY});
            pen += width;
        }
    }
    return pen;
}

} // namespace

void TCanvas::TextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> dx,
                      uint32_t options, const TRect* rect) {
    // Without a font nothing is drawn, not even an opaque background.
    if (!font_) return;
    const TTextMetric& tm = font_->Metrics();
    std::vector<TGlyphRun> runs{{font_.get(), {}}};
    runs.front().Glyphs.reserve(text.size());
    // The given y is either the baseline itself or the top of the text cell: with an ascent of 12,
    // a top of 100 puts the baseline at 112.
    const double baseline = textBaseline_ ? y : y + tm.Ascent;
    const bool rightToLeft = (options & kEtoRtlReading) != 0;
    // Glyphs are placed before anything is drawn, because the background needs the pen's final
    // position. Right-to-left reading takes the shaped way even for plain text.
    const double pen = rightToLeft || NeedsShaping(text)
                           ? PlaceShaped(*font_, text, dx, rightToLeft, x, baseline, runs)
                           : PlaceSimple(*font_, text, dx, x, baseline, runs);
    const TRect extent{x, textBaseline_ ? y - tm.Ascent : y, static_cast<int32_t>(pen),
                       (textBaseline_ ? y - tm.Ascent : y) + tm.Height};
    cairo_save(cr_);
    // The background comes first so that it lies under the glyphs. It covers the caller's
    // rectangle if there is one, otherwise the text's own cell.
    if ((options & kEtoOpaque) || !bkTransparent_) FillRect(rect ? *rect : extent, bkColor_);
    if ((options & kEtoClipped) && rect) {
        cairo_rectangle(cr_, rect->Left, rect->Top, rect->Width(), rect->Height());
        cairo_clip(cr_);
    }
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    // Hinting is off so that glyph shapes and positions scale evenly instead of snapping to
    // pixels; glyphs are smoothed in grey even on a canvas whose shapes are not.
    cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
    for (TGlyphRun& run : runs) {
        auto* face = static_cast<cairo_font_face_t*>(run.Font->CairoFontFace());
        if (!face || run.Glyphs.empty()) continue;
        cairo_set_font_face(cr_, face);
        cairo_matrix_t matrix;
        const double em = run.Font->EmPixels();
        // Slant for a font without an italic of its own: y grows downwards, so the negative term
        // moves a point 10 above the baseline 2 to the right.
        cairo_matrix_init(&matrix, em * run.Font->XScale(), 0,
                          run.Font->SimulatedItalic() ? -0.2 * em : 0, em, 0, 0);
        cairo_set_font_matrix(cr_, &matrix);
        cairo_set_font_options(cr_, fontOptions);
        // Filling the background changed Cairo's colour, so the text colour is set here, after it.
        SetSource(cr_, textColor_);
        cairo_show_glyphs(cr_, run.Glyphs.data(), static_cast<int>(run.Glyphs.size()));
        if (run.Font->SimulatedBold()) {
            // Emboldening as GDI does it: the glyphs once more, one pixel to the right.
            for (auto& g : run.Glyphs)
                g.x += 1;
            cairo_show_glyphs(cr_, run.Glyphs.data(), static_cast<int>(run.Glyphs.size()));
        }
    }
    cairo_font_options_destroy(fontOptions);
    cairo_restore(cr_);
}

void TCanvas::TextOutA(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                       std::span<const int32_t> dx, uint32_t options, const TRect* rect) {
    if (!font_) return;
    const std::u16string text = font_->DecodeAnsi(codePage, bytes);
    // One character per byte means dx already fits the characters and can be passed on as it is.
    if (text.size() == bytes.size() || dx.empty()) {
        TextOut(x, y, text, dx, options, rect);
        return;
    }
    // A double-byte code page: a character's advance is the sum of its bytes' entries.
    std::vector<int32_t> wideDx;
    size_t b = 0;
    for (char16_t c : text) {
        const std::string one(bytes.substr(b, 1));
        // The length is found by decoding one byte alone: if that yields the same character, it
        // was a single byte, otherwise two. For a single and a double byte with dx of 6, 5 and 7,
        // the widths become 6 and 12.
        const size_t len = (font_->DecodeAnsi(codePage, one) == std::u16string(1, c)) ? 1 : 2;
        int32_t advance = 0;
        for (size_t k = 0; k < len && b + k < dx.size(); ++k)
            advance += dx[b + k];
        wideDx.push_back(advance);
        b += len;
    }
    TextOut(x, y, text, wideDx, options, rect);
}

void TCanvas::DrawPixels(const TPixelBuffer& source, const TRect& sourceRect, const TRect& dest,
                         TStretchMode mode, TBlend blend) {
    // Missing or empty buffers, and depths other than 24 and 32 bits, are skipped without an
    // error.
    if (!source.Data || source.Width <= 0 || source.Height <= 0) return;
    if (source.BitsPerPixel != 24 && source.BitsPerPixel != 32) return;
    cairo_surface_t* image = SurfaceFromPixels(source);
    if (!image) return;
    cairo_save(cr_);
    // Keeps the picture's edges sharp instead of half covering the pixels along them.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr_, OperatorOf(blend));
    PaintStretched(cr_, image, sourceRect, dest, mode);
    cairo_restore(cr_);
    // Gives up only this function's hold; Cairo keeps the image for as long as a document still
    // needs it.
    cairo_surface_destroy(image);
}

void TCanvas::FillPath(const TPath& path, const TFillStyle& fill) {
    if (path.Empty()) return;
    cairo_save(cr_);
    AddPath(cr_, path);
    cairo_set_fill_rule(cr_, fill.Rule == TFillRule::Winding ? CAIRO_FILL_RULE_WINDING
                                                             : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_operator(cr_, OperatorOf(fill.Blend));
    cairo_surface_t* tile = nullptr;
    // A usable pattern is preferred to a hatch, and a hatch to plain colour. If the pattern is too
    // large for Cairo, no tile results and the plain colour is used.
    if (fill.Pattern && fill.Pattern->Data && fill.Pattern->Width > 0 && fill.Pattern->Height > 0 &&
        (fill.Pattern->BitsPerPixel == 24 || fill.Pattern->BitsPerPixel == 32))
        tile = SurfaceFromPixels(*fill.Pattern);
    else if (fill.Hatch)
        tile = HatchTile(*fill.Hatch, fill.Color, fill.Background, fill.BackgroundTransparent);
    if (tile) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        // The tile repeats from the origin of the drawing units, not from the shape, so
        // neighbouring fills line up. Nearest filtering keeps its pixels unblended.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr_, pattern);
        cairo_fill(cr_);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(tile);
    } else {
        FillPath(fill.Color);
    }
    cairo_restore(cr_);
}

void TCanvas::StrokePath(const TPath& path, const TStrokeStyle& stroke) {
    if (path.Empty() || stroke.Style == TPenStyle::Null) return;
    cairo_save(cr_);
    const double width = std::max(1.0, stroke.Width);
    // Odd widths on whole-pixel coordinates: centre the line on the pixels, as GDI does.
    if (kind_ == Kind::Image && std::lround(width) % 2 == 1) cairo_translate(cr_, 0.5, 0.5);
    AddPath(cr_, path);
    SetSource(cr_, stroke.Color);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, stroke.Cap == TLineCap::Flat    ? CAIRO_LINE_CAP_BUTT
                            : stroke.Cap == TLineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                            : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr_, stroke.Join == TLineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                             : stroke.Join == TLineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                               : CAIRO_LINE_JOIN_BEVEL);
    cairo_set_miter_limit(cr_, std::max(1.0, stroke.MiterLimit));
    // Dashes given by the caller take the place of the pen style's pattern.
    std::vector<double> dashes = stroke.Dashes;
    if (dashes.empty()) {
        // Thin pens keep GDI's cosmetic patterns; wide ones scale theirs with the width.
        const bool thin = width <= 1.5;
        const double w = width;
        switch (stroke.Style) {
        case TPenStyle::Dash:
            dashes = thin ? std::vector<double>{18, 6} : std::vector<double>{3 * w, w};
            break;
        case TPenStyle::Dot:
            dashes = thin ? std::vector<double>{3, 3} : std::vector<double>{w, w};
            break;
        case TPenStyle::DashDot:
            dashes = thin ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3 * w, w, w, w};
            break;
        default:
            break;
        }
    }
    bool anyDash = false;
    for (double& d : dashes) {
        // Cairo puts the whole context into an error state on a negative dash, after which drawing
        // stops. The negated test also catches values that are not numbers; such entries become 1.
        if (!(d >= 0) || d > 1e6) d = 1;
        anyDash = anyDash || d > 0;
    }
    // A list of nothing but zeros is an error for Cairo too, so it is not passed on.
    if (anyDash) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void TCanvas::CopyFrom(TCanvas& source, const TRect& sourceRect, const TRect& dest,
                       TStretchMode mode) {
    // Pending drawing on the source must reach its surface before it is read. The source rectangle
    // is in that surface's own units, whatever placement or scale the source has; dest is in this
    // canvas's units.
    cairo_surface_flush(source.surface_);
    PaintStretched(cr_, source.surface_, sourceRect, dest, mode);
}

} // namespace vel::gdi
