/*
 * Passes Qt's slider signals on to the owner's callbacks, either of which may be empty;
 * sliderMoved comes while the user drags the thumb.
 */
#include "ui/gui/SclBar95.h"

namespace vel {

TScrollBar95::TScrollBar95(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setPageStep(18);
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
        if (OnTrack) OnTrack(this, position);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (OnEndTracking) OnEndTracking(this);
    });
}

} // namespace vel
