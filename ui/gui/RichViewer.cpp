/*
 * Wraps marked-up text into lines and paints them run by run. SetText measures with the same
 * StyleFont that paintEvent draws with, so the wrapping fits what appears. A resize repeats
 * SetText with the stored text; a change of Margin, FontSize or DefaultStyle needs a new SetText
 * call to be laid out.
 */
#include "ui/gui/RichViewer.h"

#include "platform/gdi/SystemColors.h"
#include "ui/Resources.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vel {

TRichViewer::TRichViewer(QWidget* parent) : QWidget(parent) {}

QColor TRichViewer::SystemColor(uint32_t color) const {
    // The top bit marks a system colour whose index is the low byte: 0x80000018 gives 24, the
    // tooltip background. Other values hold red in the lowest byte, then green and blue.
    if (color & 0x80000000u) {
        switch (color & 0xFF) {
        case 5:
            return palette().color(QPalette::Base);
        case 8:
            return palette().color(QPalette::Text);
        case 23:
            return palette().color(QPalette::ToolTipText);
        case 24:
            return palette().color(QPalette::ToolTipBase);
        default:
            color = gdi::GetSysColor(static_cast<int32_t>(color & 0xFF));
            break;
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont TRichViewer::StyleFont(const TRichStyle& style) const {
    QFont font(QStringLiteral("Arial"));
    // A point is 1/72 inch, so 8 points at 96 pixels per inch give 10.67, rounded to 11 pixels.
    font.setPixelSize(static_cast<int>(std::lround(FontSize * ScreenPixelsPerInch / 72.0)));
    font.setBold(style.Bold != 0);
    font.setItalic(style.Italic != 0);
    font.setUnderline(style.Underline != 0);
    font.setStrikeOut(style.Strike != 0);
    return font;
}

QColor TRichViewer::StyleColor(const TRichStyle& style) const {
    if (style.ColorIndex == 5) return SystemColor(TextColor);
    return SystemColor(RichStyleColor(style.ColorIndex, 0));
}

void TRichViewer::SetText(const std::string& text) {
    text_ = text;
    // Every line gets the default style's height, whatever styles its runs use.
    lineHeight_ = QFontMetrics(StyleFont(DefaultStyle)).height();
    lines_ = LayoutRichText(text_, width() - 2 * Margin, DefaultStyle,
                            [this](std::string_view run, const TRichStyle& style) {
                                return QFontMetrics(StyleFont(style))
                                    .horizontalAdvance(QString::fromUtf8(
                                        run.data(), static_cast<qsizetype>(run.size())));
                            });
    textSet_ = true;
    update();
}

int32_t TRichViewer::TextHeight() const {
    return 2 * Margin + static_cast<int32_t>(lines_.size()) * lineHeight_ + HeaderHeight;
}

void TRichViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before the first SetText there is nothing to wrap, and the owner may still be setting the
    // margins and font.
    if (textSet_) SetText(text_); // wrap again to the new width
}

void TRichViewer::paintEvent(QPaintEvent*) {
    if (!textSet_) return;
    QPainter painter(this);
    const QColor background = SystemColor(BackgroundColor);
    painter.fillRect(rect(), background);
    if (HeaderHeight > 0 && OnPaintHeader) {
        const QRect header(0, Margin, width(), HeaderHeight);
        painter.save();
        // The clip keeps the owner's painting inside the band, and save and restore keep its
        // painter settings away from the text.
        painter.setClipRect(header);
        OnPaintHeader(this, painter, header);
        painter.restore();
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        const int y = HeaderHeight + Margin + static_cast<int>(i) * lineHeight_;
        int x = Margin;
        for (const TRichRun& run : RichLineRuns(text_, lines_[i], DefaultStyle)) {
            const QFont font = StyleFont(run.Style);
            const QString text =
                QString::fromUtf8(run.Text.data(), static_cast<qsizetype>(run.Text.size()));
            const QFontMetrics metrics(font);
            painter.setFont(font);
            painter.setPen(StyleColor(run.Style));
            // drawText takes the baseline, so the ascent is added to the top of the line.
            painter.drawText(x, y + metrics.ascent(), text);
            x += metrics.horizontalAdvance(text);
        }
    }
}

} // namespace vel
