#pragma once
// A region of whole pixels: a union of rectangles, as clipping and invalidation use it.

#include "platform/gdi/GdiTypes.h"

#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace vel::gdi {

class TRegion {
public:
    TRegion();
    explicit TRegion(const TRect& rect);
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    ~TRegion();

    void AddRect(const TRect& rect);     // union
    void ExcludeRect(const TRect& rect); // difference
    void Intersect(const TRegion& other);
    void Clear();
    bool IsEmpty() const;
    bool Contains(int32_t x, int32_t y) const;
    TRect Bounds() const;
    std::vector<TRect> Rects() const;
    bool operator==(const TRegion& other) const;

    cairo_region_t* Native() const { return region_; }

private:
    cairo_region_t* region_;
};

} // namespace vel::gdi
