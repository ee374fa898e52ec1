#pragma once
// TStatusBarWidget: the owner-drawn bar at the bottom of the main window. It paints the
// sections, the zoom slider, a progress display or a message that TStatusBarModel
// (shell/StatusBar.h) decides, and turns clicks, hovering and hints into the model's calls.

#include "shell/StatusBar.h"

#include <QWidget>

#include <functional>
#include <string>

class QMenu;

namespace vel {

class TContextPanel;
class TDoc;

class TStatusBarWidget : public QWidget {
public:
    explicit TStatusBarWidget(QWidget* parent);

    // The sections of the document (nullptr: none active, all texts cleared). shown is the
    // visible-sections option; the caret sections refit when the view mode changed.
    void UpdateFromDocument(TDoc* document, uint32_t shown);
    // Overtype, language and writing data live in the shell: the caller adds them.
    std::function<void(TDoc&, TStatusInfo&)> CompleteInfo;
    // The right-click menus: "STATBAR", "STATBAR_SPLCHCK", "STATBAR_WRITINGDATA"; empty for
    // the sections without one.
    std::function<void(const std::string& menu, const QPoint& global)> PopupMenu;
    // The popup menu of a name, for the context panel's options ("SELINSTANCES").
    std::function<QMenu*(const std::string& menu)> Menu;
    // Carries out a pending interface update before a hint of the context panel shows.
    std::function<void()> BeforeHint;
    TStatusBarActions Actions;

    // The panel of the highlighted instances of the selected word, created when it first
    // shows; nullptr before.
    TContextPanel* ContextPanel() const {
        return panel_;
    }
    // The panel's share of UpdateFromDocument: shown, refreshed and placed, or hidden.
    void RefreshContextPanel(TDoc* document);

    // ---- messages and progress ----
    void SetMessage(uint8_t kind, const std::string& text);
    void BeginProgress(int32_t maximum, const std::string& text);
    void SetProgress(int32_t position);
    void EndProgress(bool complete);

    TStatusBarModel& Model() { return model_; }
    const TStatusInfo& Info() const { return info_; }
    bool HasDocument() const { return document_ != nullptr; }
    uint32_t ShownSections() const { return shown_; }
    int32_t Margin() const { return margin_; }
    // The section under a point of the bar; NO_SECTION over none.
    uint8_t SectionAt(const QPoint& at) const;
    QRect SectionRect(int32_t section) const;
    TZoomSlider Slider() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Relayout();
    void PlaceContextPanel();
    void UpdateHover(const QPoint& at);
    void PaintSection(class QPainter& painter, int32_t section, const QRect& rect);
    bool IsCurrentViewButton(int32_t section) const;

    TStatusBarModel model_;
    TStatusInfo info_;
    TPageCountMemory pages_;
    TStatusLayout layout_;
    uint32_t shown_ = ALL_STATUS_SECTIONS;
    const TDoc* document_ = nullptr;
    int32_t viewMode_ = -1;
    int32_t margin_ = 6, verticalMargin_ = 3, unit_ = 1;
    TContextPanel* panel_ = nullptr;
};

} // namespace vel
