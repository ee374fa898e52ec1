#pragma once
// TRulerControl: the widget of one ruler of a document window (`Ruler` across the top,
// `VerRuler` down the left side). It owns the window-free TRuler, paints it through our
// canvas in one block, hands it the pointer, and is its host: the value tip, the guide lines
// over the view, commands, sounds and the document window's cancel mode.

#include "docwindow/DocScroll.h"
#include "docwindow/Ruler.h"

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;

namespace vel::gdi {
class TCanvas;
}

namespace vel {

class TDocForm;

class TRulerControl : public QWidget, public TRulerHost {
public:
    TRulerControl(TDocForm& form, bool vertical, QWidget* parent);
    ~TRulerControl() override;

    TRuler& Control() { return *ruler_; }
    const TRuler& Control() const { return *ruler_; }
    // Takes a snapshot and repaints when it differs; the answer is whether it repainted.
    bool Refresh();
    // Paint operations the ruler made so far (tests and the benchmark look at it).
    int32_t PaintCount() const { return paints_; }
    QLabel* TipWindow() const { return tip_; }

    // ---- TRulerHost ----
    void Repaint() override;
    void RepaintHorizontalRulers() override;
    void PlaySound(int32_t event) override;
    void SetCapture(bool on) override;
    void CancelDocumentModes() override;
    void ShowTip(const std::string& text, int32_t position, bool centred) override;
    void ShowGuides(int32_t main, int32_t thinA, int32_t thinB) override;
    void HideGuides() override;
    bool ExecuteCommand(int32_t id) override;
    bool ExecuteCommandWithParam(int32_t id, const std::any& param) override;
    void ShowWarning(const std::string& text) override;
    void NoteCaretVisibility() override;
    void CheckAutoScroll(gdi::TPoint p, bool alt) override;
    bool PersonalizeHighlighted() const override;

    // The steps of auto-scrolling due since the last tick: each scrolls the view on and
    // replays the pointer at its place over the moved document.
    void AutoScrollTick();
    bool AutoScrolling() const { return autoScroll_.isActive(); }
    TAutoScrollClock& AutoScrollClock() { return clock_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    gdi::TPoint Point(const QMouseEvent* event) const;
    static bool AltHeld(const QMouseEvent* event);

    TDocForm& form_;
    std::unique_ptr<TRuler> ruler_;
    std::unique_ptr<gdi::TCanvas> canvas_;
    QImage image_;
    QLabel* tip_ = nullptr;
    int32_t paints_ = 0;
    QBasicTimer autoScroll_;
    TAutoScrollClock clock_;
    gdi::TPoint scrollPoint_{}; // the pointer of the drag, ruler pixels
    bool scrollAlt_ = false;
    bool replaying_ = false;
};

// The frozen image of the main window while a document prints (nullptr: none) and the
// screen position of its top-left corner; the print job sets it and clears it. Rulers copy
// their part of it instead of painting.
void SetFrozenMainWindowImage(const QImage* image, QPoint screenOrigin);

} // namespace vel
