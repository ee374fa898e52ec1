#pragma once
// The drawing surface every painter of the program draws on: an image in memory, a PDF or
// a PostScript file. Coordinates are whole pixels (image) or points (PDF, PostScript) with
// the GDI conventions: rectangles exclude their right and bottom edges, a line leaves out
// its end point, text is placed by the top of its cell unless baseline alignment is set.

#include "platform/gdi/Font.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vel::gdi {

enum class TPenStyle { Solid, Dash, Dot, DashDot, Null };

struct TPen {
    TPenStyle Style = TPenStyle::Solid;
    int32_t Width = 1;
    TColorRef Color = 0;
};

struct TBrush {
    bool Null = false;
    TColorRef Color = 0xFFFFFF;
};

// A picture's rows as they come from a decoder: 32-bit BGRA or 24-bit BGR, blue first in
// memory, Stride bytes from one row to the next (negative for bottom-up rows when Data
// points at the top row).
struct TPixelBuffer {
    const uint8_t* Data = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    int32_t BitsPerPixel = 32;
    bool HasAlpha = false; // 32-bit rows: use the fourth byte as (straight) alpha
};

enum class TStretchMode { Halftone, Nearest };

// How drawn pixels combine with those already there. Multiply, Lighten and Difference give
// the AND, OR and XOR raster operations exactly for black-and-white masks, the way
// transparent pictures are built from a mask and an image.
enum class TBlend { Normal, Multiply, Lighten, Difference };

// A path of straight lines and cubic Bezier curves in canvas coordinates (fractions allowed),
// one or more figures.
class TPath {
public:
    struct TPointF {
        double X = 0;
        double Y = 0;
    };
    enum class TOp : uint8_t { Move, Line, Curve, Close };
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end);
    void Close();
    void Clear();
    bool Empty() const { return ops_.empty(); }
    void Append(const TPath& other);
    // Bounding box of the points, control points included.
    bool Bounds(double& left, double& top, double& right, double& bottom) const;
    // Ops and points; a curve takes three points, a close none.
    const std::vector<TOp>& Ops() const { return ops_; }
    const std::vector<TPointF>& Points() const { return points_; }

private:
    std::vector<TOp> ops_;
    std::vector<TPointF> points_;
};

enum class TFillRule { Alternate, Winding };

// GDI's hatch styles, numbered as stored in pictures.
enum class THatch { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

struct TFillStyle {
    TColorRef Color = 0;
    TFillRule Rule = TFillRule::Alternate;
    std::optional<THatch> Hatch;           // lines of Color over the background
    TColorRef Background = 0xFFFFFF;       // behind hatch lines
    bool BackgroundTransparent = true;     // hatch gaps keep what is there
    const TPixelBuffer* Pattern = nullptr; // tiled from (0, 0) instead of Color
    TBlend Blend = TBlend::Normal;
};

enum class TLineCap { Flat, Round, Square };
enum class TLineJoin { Miter, Round, Bevel };

// A pen of any width in canvas units; Dashes (on, off, ...) in the same units replace the
// style's pattern when given.
struct TStrokeStyle {
    TColorRef Color = 0;
    double Width = 1;
    TPenStyle Style = TPenStyle::Solid;
    std::vector<double> Dashes;
    TLineCap Cap = TLineCap::Round;
    TLineJoin Join = TLineJoin::Round;
    double MiterLimit = 10;
};

inline constexpr uint32_t kEtoOpaque = 0x02;
inline constexpr uint32_t kEtoClipped = 0x04;
// The text reads right to left: its runs are laid out from the right, as in a paragraph of
// that direction.
inline constexpr uint32_t kEtoRtlReading = 0x80;

class TCanvas {
public:
    // A 32-bit surface of its own (pixel word 0x00RRGGBB, top byte unused), white.
    static std::unique_ptr<TCanvas> CreateImage(int32_t width, int32_t height);
    // PDF and PostScript pages in points; the file is written whole (beside the target,
    // then renamed) by Finish.
    static std::unique_ptr<TCanvas> CreatePdf(const std::string& fileName, double widthPt,
                                              double heightPt);
    static std::unique_ptr<TCanvas> CreatePostScript(const std::string& fileName, double widthPt,
                                                     double heightPt);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool IsImage() const { return kind_ == Kind::Image; }

    // Direct pixel access of image canvases: call BeginDirectAccess before touching the
    // words and EndDirectAccess after, so that pending drawing lands first and the drawing
    // layer sees the change.
    uint32_t* Bits();
    int32_t StrideWords() const;
    void BeginDirectAccess();
    void EndDirectAccess();
    // Colour of a pixel; 0 outside the surface.
    TColorRef GetPixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, TColorRef color);

    // Pages of PDF and PostScript canvases; Finish writes the file (throws on failure).
    void ShowPage();
    void Finish();
    // Scales every later coordinate (the screen scale, or pixels to points when printing).
    void SetScale(double sx, double sy);
    // Where the canvas's own units land on the surface, as an affine map (xx, yx, xy, yy,
    // x0, y0): a page placed, shrunk or turned on a printed sheet. SetScale and clipping
    // work inside it, so a painter never knows. Identity at first.
    void SetPlacement(const std::array<double, 6>& placement);

    void SetPen(const TPen& pen) { pen_ = pen; }
    const TPen& Pen() const { return pen_; }
    void SetBrush(const TBrush& brush) { brush_ = brush; }
    const TBrush& Brush() const { return brush_; }
    void SetFont(TFontPtr font) { font_ = std::move(font); }
    const TFontPtr& Font() const { return font_; }
    void SetTextColor(TColorRef color) { textColor_ = color; }
    TColorRef TextColor() const { return textColor_; }
    void SetBkColor(TColorRef color) { bkColor_ = color; }
    TColorRef BkColor() const { return bkColor_; }
    void SetBkTransparent(bool transparent) { bkTransparent_ = transparent; }
    bool BkTransparent() const { return bkTransparent_; }
    void SetTextBaseline(bool baseline) { textBaseline_ = baseline; }
    bool TextBaseline() const { return textBaseline_; }

    // Clipping: nullptr removes it. The region is in the canvas's units, scaled as drawing is.
    void SetClipRegion(const TRegion* region);
    void IntersectClipRect(const TRect& rect);
    std::optional<TRegion> ClipRegion() const { return clip_; }

    void FillRect(const TRect& rect, TColorRef color);
    void FrameRect(const TRect& rect, TColorRef color);
    void InvertRect(const TRect& rect);
    void MoveTo(int32_t x, int32_t y) { position_ = {x, y}; }
    void LineTo(int32_t x, int32_t y);
    void Polyline(std::span<const TPoint> points);
    // Filled with the brush (alternate rule) and outlined with the pen.
    void Polygon(std::span<const TPoint> points);
    void Rectangle(const TRect& rect);
    void Ellipse(const TRect& rect);

    // Draws UTF-16 text from (x, y); each character advances by its entry of dx when given
    // (as many entries as characters), else by the font's width. Text of scripts that join,
    // combine or run right to left is shaped and put in visual order, a cluster of glyphs
    // taking the entries of its characters. kEtoOpaque fills rect with the background colour
    // first, kEtoClipped clips the text to rect.
    void TextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> dx = {},
                 uint32_t options = 0, const TRect* rect = nullptr);
    // The same for bytes in a code page (a symbol font reads them as its own codes).
    void TextOutA(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                  std::span<const int32_t> dx = {}, uint32_t options = 0,
                  const TRect* rect = nullptr);
    // Width of a text with the current font's widths.
    int32_t TextWidth(std::u16string_view text) const;

    // Pictures: the source rectangle of a pixel buffer stretched into the destination.
    void DrawPixels(const TPixelBuffer& source, const TRect& sourceRect, const TRect& dest,
                    TStretchMode mode = TStretchMode::Halftone, TBlend blend = TBlend::Normal);

    // Paths of any shape (metafiles, rotated drawings); antialiasing stays off on images so
    // that edges land on whole pixels as GDI's do.
    void FillPath(const TPath& path, const TFillStyle& fill);
    void StrokePath(const TPath& path, const TStrokeStyle& stroke);
    // Another canvas's image (BitBlt and StretchBlt).
    void CopyFrom(TCanvas& source, const TRect& sourceRect, const TRect& dest,
                  TStretchMode mode = TStretchMode::Nearest);

    cairo_t* Native() const { return cr_; }

private:
    enum class Kind { Image, Pdf, PostScript };
    TCanvas() = default;
    static std::unique_ptr<TCanvas> CreateDocument(Kind kind, const std::string& fileName,
                                                   double widthPt, double heightPt);
    void ApplyClip();
    void FillPath(TColorRef color);
    bool StrokePath();
    void StrokeSegment(const TPoint& from, const TPoint& to);

    Kind kind_ = Kind::Image;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::string fileName_;
    std::unique_ptr<std::string> stream_; // PDF/PostScript bytes until Finish
    TPen pen_;
    TBrush brush_;
    TFontPtr font_;
    TColorRef textColor_ = 0;
    TColorRef bkColor_ = 0xFFFFFF;
    bool bkTransparent_ = true;
    bool textBaseline_ = false;
    TPoint position_;
    std::optional<TRegion> clip_;
    std::array<double, 6> placement_{1, 0, 0, 1, 0, 0};
    std::array<double, 2> scale_{1, 1};
};

} // namespace vel::gdi
