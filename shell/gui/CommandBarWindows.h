#pragma once
// The windows that pop up around a command bar: the overflow window holding the items that
// did not fit, the banner under it that names the bar's category (or counts the selected
// objects), and the advanced tooltip with a command's long description. None of them takes
// the keyboard focus; the banner and the tooltip are one window each for the whole program
// and move between the bars.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

namespace vel {

class TCommandBar;
class TRichViewer;

class TExtCommandBarForm : public QWidget {
public:
    explicit TExtCommandBarForm(TCommandBar& owner);
    TCommandBar& Owner;
    TCommandBar* Bar = nullptr;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class TCommandBarCatHintWindow : public QWidget {
public:
    // The program's banner; created on first use when `create` is set.
    static TCommandBarCatHintWindow* Instance(bool create);
    static std::string GetBannerText(TCommandBar& bar);

    QPointer<TCommandBar> Bar;
    std::string Text;
    // Shown under the overflow window (its screen rectangle), as wide as it at least.
    void ShowFor(TCommandBar& bar, const QRect& overflowOnScreen);
    void HideFor(const TCommandBar& bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TCommandBarCatHintWindow();
    bool topLine_ = false;
};

class TCommandBarExtHintWindow : public QWidget {
public:
    static TCommandBarExtHintWindow* Instance(bool create);

    QPointer<TCommandBar> Bar;
    TRichViewer* Viewer = nullptr;
    // Fills the viewer with the command's long hint, sizes and places it for the bar.
    void ShowFor(TCommandBar& bar, int32_t command, QPoint cursor);

private:
    TCommandBarExtHintWindow();
};

// Hides the advanced tooltip when it serves the bar (or the bar's owner) and clears the bar's
// hover tick.
void HideRichHint(TCommandBar* bar);

// The pixel constants of the bars' windows, in screen pixels.
struct TCommandBarWindowMetrics {
    int32_t TooltipWidth = 300, TooltipMinWidth = 100;
    int32_t StylePreviewWidth = 200, StylePreviewHeight = 30;
    int32_t FontPreviewWidth = 230, FontPreviewHeight = 50;
    int32_t SizePreviewWidth = 120;
    int32_t ComboItemHeight = 12;
    int32_t ScrollButtonSize = 24;
};
const TCommandBarWindowMetrics& CommandBarWindowMetrics();
// Scales the design-pixel constants of the bars' windows, the rulers and the document bar
// to the screen (once at start-up
// when the screen is not at 96 dots per inch; again whenever asked with another resolution).
void ScaleToolbarMetrics(int32_t pixelsPerInch);
// The resolution the constants are scaled for.
int32_t ToolbarMetricsPixelsPerInch();

} // namespace vel
