#pragma once
// The full-size preview of a document: a maximised borderless window that shows the pages of
// a loaded, paginated document at 100 %, one below the other, with scroll bars. Esc or a
// click closes it. The caller keeps the document; nothing stays after the call.

#include <QDialog>

#include <cstdint>
#include <vector>

class QFrame;
class QScrollBar;

namespace vel {

class TDoc;

class TDocPreviewForm : public QDialog {
public:
    explicit TDocPreviewForm(TDoc& document, QWidget* parent = nullptr);

    QScrollBar* VertScrollBar = nullptr;
    QScrollBar* HorzScrollBar = nullptr;
    QFrame* Corner = nullptr;

    // Each page's place in the preview (pixels from the top left of all pages).
    struct TPagePlace {
        int32_t X = 0, Y = 0, Width = 0, Height = 0;
    };
    const std::vector<TPagePlace>& Places() const { return places_; }
    // The pages painted at the last paint, in order.
    const std::vector<int32_t>& PaintedPages() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ArrangePages();
    void UpdateScrollBars();

    TDoc& document_;
    std::vector<TPagePlace> places_;
    std::vector<int32_t> painted_;
    int32_t totalWidth_ = 0, totalHeight_ = 0;
};

// Shows the document's pages modally.
void ShowDocumentPreview(TDoc& document);

} // namespace vel
