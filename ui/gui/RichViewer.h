#pragma once
// A read-only control that shows a short text in the "^" markup (ui/RichText.h), wrapped to
// its width; the message box's explanation and the command bar's long hints.

#include "ui/RichText.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFont;
class QPainter;

namespace vel {

class TRichViewer : public QWidget {
public:
    explicit TRichViewer(QWidget* parent = nullptr);

    TRichStyle DefaultStyle;               // at the start and after ^d
    int32_t HeaderHeight = 0;              // a band above the text that OnPaintHeader paints
    int32_t Margin = 0;                    // top margin, left indent and right reserve, in pixels
    uint32_t TextColor = 0x80000008;       // the ^A colour; 0x80000008 the system text colour
    uint32_t BackgroundColor = 0x80000005; // 0x80000005 window, 0x80000018 tooltip background
    int32_t FontSize = 8;                  // points
    std::function<void(TRichViewer* sender, QPainter& painter, const QRect& rect)> OnPaintHeader;

    // Lays the text out at the current width and paints it. Set Margin, FontSize, the
    // colours and the width first; then Lines and LineHeight size the control: height =
    // 2 × Margin + lines × LineHeight + HeaderHeight.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    const std::vector<TMessageLine>& Lines() const { return lines_; }
    int32_t LineHeight() const { return lineHeight_; }
    // The height that shows every line.
    int32_t TextHeight() const;

    // The font of a style ("Arial" at FontSize, at the screen's pixels per inch).
    QFont StyleFont(const TRichStyle& style) const;
    QColor StyleColor(const TRichStyle& style) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor SystemColor(uint32_t color) const;

    std::string text_;
    bool textSet_ = false;
    std::vector<TMessageLine> lines_;
    int32_t lineHeight_ = 0;
};

} // namespace vel
