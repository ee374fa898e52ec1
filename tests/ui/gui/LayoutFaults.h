#pragma once
// A window as the user sees it, on the offscreen platform: no label or button stands over
// another, none is cut (its text wider than the control, or the control outside the
// window), and a label's access key is shown as an underline, never as a literal "&".

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace vel::layout {

inline std::string Describe(const QWidget& widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text();
    return std::string(widget.metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

// A single "&" (not "&&") in plain text; one before a space is the word "and", as in
// "failure & crashes", which never marks an access key.
inline bool HasAccessKey(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&' && !text[i + 1].isSpace()) return true;
        ++i;
    }
    return false;
}

// The width a button's caption needs; a push button's size hint asks for the style's
// minimum width too, which a narrower button with a short caption does not need.
inline int NeededWidth(const QAbstractButton& button) {
    if (button.text().isEmpty()) return 0;
    if (const auto* tool = qobject_cast<const QToolButton*>(&button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return 0;
    if (!qobject_cast<const QPushButton*>(&button)) return button.sizeHint().width();
    QString caption = button.text();
    caption.replace("&&", QChar(1)).remove(QChar('&')).replace(QChar(1), QChar('&'));
    // A caption of several lines needs the width of its widest line.
    int widest = 0;
    for (const QString& line : caption.split('\n'))
        widest = std::max(widest, button.fontMetrics().horizontalAdvance(line));
    return widest + 8;
}

// The faults of the dialog's visible labels and buttons, as the user would name them.
inline std::vector<std::string> LayoutFaults(QWidget& dialog) {
    // Where the control shows in the dialog. What a scroll area holds may run past its
    // viewport, which shows only a part of it; a control scrolled out of view shows nowhere.
    auto place = [&](const QWidget* w) {
        QRect at(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        for (const QWidget* up = w->parentWidget(); up && up != &dialog; up = up->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            if (area && area->viewport() == up)
                at &= QRect(up->mapTo(&dialog, QPoint(0, 0)), up->size());
        }
        return at;
    };
    std::vector<QWidget*> controls;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog) || place(widget).isEmpty()) continue;
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget))
            controls.push_back(widget);
    }
    std::vector<std::string> faults;
    const QRect inside = dialog.rect();
    for (QWidget* widget : controls) {
        const QRect at = place(widget);
        if (!inside.contains(at)) faults.push_back(Describe(*widget) + " is cut by the dialog");
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->textFormat() != Qt::RichText && !label->buddy() &&
                HasAccessKey(label->text()))
                faults.push_back(Describe(*widget) + " shows its \"&\"");
            if (!label->wordWrap() && !label->text().isEmpty() &&
                (label->sizeHint().width() > label->width() + 1 ||
                 label->sizeHint().height() > label->height() + 1))
                faults.push_back(Describe(*widget) + " is cut");
        } else if (NeededWidth(*static_cast<QAbstractButton*>(widget)) > widget->width() + 1) {
            faults.push_back(Describe(*widget) + " is cut");
        }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            const QRect both = place(controls[i]).intersected(place(controls[j]));
            if (both.width() > 1 && both.height() > 1)
                faults.push_back(Describe(*controls[i]) + " overlaps " + Describe(*controls[j]));
        }
    return faults;
}

inline void ExpectTidy(QWidget& dialog, const std::string& name) {
    dialog.show();
    QApplication::processEvents();
    for (const std::string& fault : LayoutFaults(dialog))
        ADD_FAILURE() << name << ": " << fault;
}

} // namespace vel::layout
