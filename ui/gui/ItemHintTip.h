#pragma once
// The hint of a list's item as a tool tip over the list.

#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace vel {

// Answers a tool-tip event of the control: the hint where the pointer is, shown for a short
// while; an empty hint takes away the tip that is up.
inline void ShowItemHintTip(QWidget& control, const QHelpEvent& help, const QString& hint) {
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help.globalPos(), hint, &control, {}, 300);
}

} // namespace vel
