#pragma once
// The full-list preview. While the mouse rests on an item that a preview provider
// (ui/gui/PreviewProviders.h) says is too small to show whole, the idle work puts a small
// "Full preview" button over it; clicking the button opens a borderless window with the item
// drawn in full, kept inside the screen's work area. A click, any key or the loss of the focus
// closes that window. Both windows are made on first use and never take the focus from the
// document on their own.

#include "ui/gui/PreviewProviders.h"

#include <QWidget>

class QToolButton;

namespace vel {

class TFullListPreviewButtonForm : public QWidget {
public:
    // A window of the host's window (the provider's), which it goes with.
    explicit TFullListPreviewButtonForm(QWidget* host);
    // The item the button stands for: the provider's answer.
    void SetItem(const TPreviewItem& item) { item_ = item; }
    const TPreviewItem& Item() const { return item_; }
    // Hides the button and opens the item's full preview.
    void ShowFullPreview();

    QToolButton* Button = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPreviewItem item_;
};

class TFullListPreviewForm : public QWidget {
public:
    TFullListPreviewForm(TPreviewItem item, QWidget* host);
    ~TFullListPreviewForm() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TPreviewItem item_;
};

// The idle work's step: shows, moves or hides the button for the mouse at a screen point over
// a widget (nullptr: over none of the program's). Nothing changes while a widget holds the
// mouse or the full preview is open.
void UpdateFullListPreviewButton(const QPoint& mouse, QWidget* under);
// The same for where the mouse is now.
void UpdateFullListPreviewButton();

// The button form once made (nullptr before); the full preview while it is open.
TFullListPreviewButtonForm* FullListPreviewButton();
TFullListPreviewForm* FullListPreviewWindow();

// The preview's bounds kept on the work area: moved left (not past the area's left edge) when
// it would pass the right edge, right when it starts left of it, and the same vertically.
QRect KeepInWorkArea(QRect bounds, const QRect& workArea);

} // namespace vel
