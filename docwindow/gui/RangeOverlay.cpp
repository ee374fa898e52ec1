/*
 * Lays a small child widget with substitute text over one line of a document view. Showing starts
 * by hiding the previous overlay, then finds the laid-out line that holds the range's start, turns
 * character offsets into view pixels, and places the widget there. The widget is made once per
 * view, found again by its object name, and reused. Its position is fixed at the time of the call,
 * so a later scroll or layout needs another call.
 */
#include "docwindow/gui/RangeOverlay.h"

#include "docwindow/gui/DocForm.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vel {

namespace {

constexpr const char* kRangeOverlayName = "RangeOverlay";

class TRangeOverlayWidget : public QWidget {
public:
    explicit TRangeOverlayWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(kRangeOverlayName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    // The text in a font as tall as the line allows; the width it needs.
    int32_t SetText(const QString& text, int32_t lineHeight) {
        text_ = text;
        QFont f = font();
        // Three quarters of the line height leaves space above and below the glyphs: a 20 pixel
        // line gets a 15 pixel font. The floor of 6 keeps the size positive on tiny lines.
        f.setPixelSize(std::max(6, lineHeight * 3 / 4));
        setFont(f);
        update();
        return fontMetrics().horizontalAdvance(text_) + 2;
    }
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        p.setPen(palette().text().color());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
};

TRangeOverlayWidget* FindOverlay(TDocForm& form) {
    QWidget* view = form.View();
    // The widget class has no Q_OBJECT, so its type matches like a plain QWidget; the name is what
    // singles the overlay out.
    return view ? view->findChild<TRangeOverlayWidget*>(kRangeOverlayName,
                                                        Qt::FindDirectChildrenOnly)
                : nullptr;
}

} // namespace

bool ShowRangeOverlay(TDocForm& form, const TDocRange& range, const std::u16string& text) {
    // Hiding first means that each early return below leaves no stale text on the view.
    HideRangeOverlay(form);
    QWidget* view = form.View();
    TDoc* doc = form.FDoc;
    if (!view || !doc) return false;
    const TPar* p = doc->GetParagraph(range.Start.Par);
    if (!p || p->Lines.empty()) return false;
    // The line that holds the range's start.
    const TLine* line = nullptr;
    // The last match wins: with lines starting at 0, 40 and 80, offset 50 picks the one at 40.
    for (const TLine* candidate : p->Lines)
        if (candidate && candidate->Box && candidate->FirstChar <= range.Start.Offset)
            line = candidate;
    if (!line) return false;
    TLine& l = const_cast<TLine&>(*line);
    const gdi::TPoint origin = LineOrigin(*doc, l);
    const int32_t lineEnd = l.FirstChar + l.CharCount;
    const int32_t from = std::clamp(range.Start.Offset - l.FirstChar, 0, l.CharCount);
    const int32_t endOffset =
        range.End.Par == range.Start.Par ? std::min(range.End.Offset, lineEnd) : lineEnd;
    // The lower bound is from, so a reversed range gives zero width, not a negative one.
    const int32_t to = std::clamp(endOffset - l.FirstChar, from, l.CharCount);
    const int32_t left = origin.X + doc->ApplyZoomX(l.CaretX(from)) - doc->ScrollPos[0];
    const int32_t right = origin.X + doc->ApplyZoomX(l.CaretX(to)) - doc->ScrollPos[0];
    const int32_t top = origin.Y - doc->ScrollPos[1];
    const int32_t height = std::max(1, l.PixelHeight());
    auto* overlay = FindOverlay(form);
    if (!overlay) overlay = new TRangeOverlayWidget(view);
    const QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // Wide enough for the changed text and for the old one.
    const int32_t textWidth = overlay->SetText(shown, height);
    overlay->setGeometry(left, top, std::max(right - left, textWidth), height);
    overlay->raise();
    overlay->show();
    return true;
}

void HideRangeOverlay(TDocForm& form) {
    if (auto* overlay = FindOverlay(form)) overlay->hide();
}

QWidget* RangeOverlay(TDocForm& form) {
    return FindOverlay(form);
}

} // namespace vel
