#pragma once
// Preview providers: controls whose items may be too small to show whole (list pictures in
// the Lists page and the bullets-and-numbering dialog) register here. While the mouse rests on
// such an item, the main window's idle work shows a small "Full preview" button over it, and
// the button opens a window with the item drawn in full (shell/gui/ListFullPreview.h). A
// provider is registered for as long as its control exists.

#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace vel {

// What a provider answers for an item under the mouse. Screen coordinates.
struct TPreviewItem {
    QPoint Button; // the top-left corner of the full-preview button
    QRect Preview; // where the item drawn in full goes, and its full size
    // Draws the item in full into the rectangle of a painter. It keeps what it needs of the
    // item: the provider may have changed or gone by the time it is called.
    std::function<void(QPainter& painter, const QRect& area)> Paint;
};

struct TPreviewProvider {
    QWidget* Control = nullptr; // the mouse must be over it or one of its children
    // True when the item at the screen point is worth a full preview; fills the item then.
    std::function<bool(const QPoint& screen, TPreviewItem& item)> HitTest;
};

// The main window's list of providers (TMainForm::AddPreviewProvider); the last added is
// asked first.
class TPreviewProviderList {
public:
    void Add(TPreviewProvider* provider);
    void Remove(TPreviewProvider* provider);
    const std::vector<TPreviewProvider*>& Items() const { return items_; }

private:
    std::vector<TPreviewProvider*> items_;
};
TPreviewProviderList& PreviewProviders();

// A provider that registers itself for its lifetime.
class TRegisteredPreviewProvider : public TPreviewProvider {
public:
    TRegisteredPreviewProvider() { PreviewProviders().Add(this); }
    ~TRegisteredPreviewProvider() { PreviewProviders().Remove(this); }
    TRegisteredPreviewProvider(const TRegisteredPreviewProvider&) = delete;
    TRegisteredPreviewProvider& operator=(const TRegisteredPreviewProvider&) = delete;
};

} // namespace vel
