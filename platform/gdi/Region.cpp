/*
 * Keeps a set of pixels in a cairo region, of which each object owns exactly one: constructors
 * create it, copying duplicates it and the destructor releases it. Rectangles are converted from
 * edges to origin and size on the way in and back on the way out, with the right and bottom edges
 * lying outside.
 */
#include "platform/gdi/Region.h"

#include <cairo.h>

namespace vel::gdi {

namespace {
// An inverted rectangle gets size zero instead of a negative one: left 10 and right 5 give width
// 0.
cairo_rectangle_int_t ToCairo(const TRect& r) {
    return {r.Left, r.Top, r.Right > r.Left ? r.Right - r.Left : 0,
            r.Bottom > r.Top ? r.Bottom - r.Top : 0};
}
} // namespace

TRegion::TRegion() : region_(cairo_region_create()) {}
TRegion::TRegion(const TRect& rect) : region_(nullptr) {
    const cairo_rectangle_int_t r = ToCairo(rect);
    region_ = cairo_region_create_rectangle(&r);
}
TRegion::TRegion(const TRegion& other) : region_(cairo_region_copy(other.region_)) {}
TRegion& TRegion::operator=(const TRegion& other) {
    if (this != &other) {
        // The copy is taken before the old region is released, so region_ never points at a
        // destroyed one.
        cairo_region_t* copy = cairo_region_copy(other.region_);
        cairo_region_destroy(region_);
        region_ = copy;
    }
    return *this;
}
TRegion::~TRegion() {
    cairo_region_destroy(region_);
}

void TRegion::AddRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    const cairo_rectangle_int_t r = ToCairo(rect);
    cairo_region_union_rectangle(region_, &r);
}
void TRegion::ExcludeRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    const cairo_rectangle_int_t r = ToCairo(rect);
    cairo_region_subtract_rectangle(region_, &r);
}
void TRegion::Intersect(const TRegion& other) {
    cairo_region_intersect(region_, other.region_);
}
void TRegion::Clear() {
    cairo_region_destroy(region_);
    region_ = cairo_region_create();
}
bool TRegion::IsEmpty() const {
    return cairo_region_is_empty(region_);
}
bool TRegion::Contains(int32_t x, int32_t y) const {
    return cairo_region_contains_point(region_, x, y);
}
TRect TRegion::Bounds() const {
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region_, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}
// Returns cairo's own division into rectangles that don't overlap; it may differ in number and
// shape from the ones that were added.
std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> rects;
    const int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        rects.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return rects;
}
// Compares the pixels covered, not the steps that built them.
bool TRegion::operator==(const TRegion& other) const {
    return cairo_region_equal(region_, other.region_);
}

} // namespace vel::gdi
