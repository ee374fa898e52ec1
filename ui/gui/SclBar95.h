#pragma once
// A scroll bar with a proportional thumb and full 32-bit positions, telling its owner where
// the thumb is while it is dragged and when the drag ends.

#include <QScrollBar>

#include <cstdint>
#include <functional>

namespace vel {

class TScrollBar95 : public QScrollBar {
public:
    explicit TScrollBar95(Qt::Orientation orientation, QWidget* parent = nullptr);

    int32_t PageSize() const { return pageStep(); }
    void SetPageSize(int32_t value) { setPageStep(value); } // also the thumb's size
    std::function<void(TScrollBar95* sender, int32_t position)> OnTrack;
    std::function<void(TScrollBar95* sender)> OnEndTracking;
};

} // namespace vel
