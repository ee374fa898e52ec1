#pragma once
// TRulerControl: the widget of one ruler of a document window (`Ruler` across the top,
// `VerRuler` down the left side). It owns the window-free TRuler, paints it through our
// canvas in one block, hands it the pointer, and is its host: the value tip, the guide lines
// over the view, commands, sounds and the document window's cancel mode.

#include "docwindow/Ruler.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;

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

private:
    gdi::TPoint Point(const QMouseEvent* event) const;
    static bool AltHeld(const QMouseEvent* event);

    TDocForm& form_;
    std::unique_ptr<TRuler> ruler_;
    QImage image_;
    QLabel* tip_ = nullptr;
    int32_t paints_ = 0;
};

} // namespace vel
