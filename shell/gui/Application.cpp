/*
 * Turns exceptions that escape event handlers into a message for the user, and paints the
 * program's icons. notify gets the message from CurrentExceptionText and passes it to the main
 * form if there is one, else to ShowExceptionBox unless DriveGone is set. The icon drawing is
 * independent of this.
 */
#include "shell/gui/Application.h"

#include "shell/Main.h"
#include "shell/gui/MainForm.h"
#include "ui/MessageBox.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <exception>
#include <stdexcept>

namespace vel {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setDesktopFileName("velmoran"); // the desktop entry the file associations write
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const TSilentAbort&) {
        // The event counts as handled, so the event loop carries on after a silent abort.
        return true;
    } catch (...) {
        // Must be called inside the catch block, because it rethrows the current exception to find
        // its type.
        const std::string message = CurrentExceptionText();
        if (TMainForm* main = GetMainForm())
            main->HandleException(message);
        else if (!DriveGone)
            ShowExceptionBox(message);
        return true;
    }
}

void ShowExceptionBox(const std::string& message) {
    ShowErrorMessage("Exception:\r" + message);
}

std::string CurrentExceptionText() {
    try {
        // With no exception being handled, this rethrow ends the program through std::terminate.
        throw;
    } catch (const TSilentAbort&) {
        return std::string();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

QIcon ProgramIcon(int resource) {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // One unit is a sixteenth of the side: at size 48 u is 3, so the page's left edge lies at
        // 7.5.
        const double u = size / 16.0;
        // A page with a folded corner and the program's initial.
        QPolygonF page({{2.5 * u, 0.5 * u},
                        {10.5 * u, 0.5 * u},
                        {13.5 * u, 3.5 * u},
                        {13.5 * u, 15.5 * u},
                        {2.5 * u, 15.5 * u}});
        p.setPen(QPen(QColor(60, 60, 90), u));
        p.setBrush(Qt::white);
        p.drawPolygon(page);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(static_cast<int>(10 * u));
        p.setFont(font);
        p.setPen(QColor(30, 80, 170));
        p.drawText(QRectF(2.5 * u, 3 * u, 11 * u, 12 * u), Qt::AlignCenter, "V");
        // Any other number gives the plain page without the red cross.
        if (resource == 8) {
            p.setPen(QPen(QColor(200, 30, 30), 2 * u));
            p.drawLine(QPointF(8 * u, 9 * u), QPointF(15 * u, 15.5 * u));
            p.drawLine(QPointF(15 * u, 9 * u), QPointF(8 * u, 15.5 * u));
        }
        // The painter lets go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vel
