// Keys typed ahead while the program is busy, in a real main window: a user opens the File
// menu and types a command's letter, then what the dialog was meant to take (Ctrl+A, a path,
// Return) before it is up. Those keys are still addressed to the closed menu; they must open
// nothing more, and Esc closes what did open.

#include "engine/model/Document.h"
#include "shell/DocDisp.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vel {
namespace {

using namespace vel::test;

std::vector<std::string> QtWarnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) QtWarnings.push_back(text.toStdString());
}

// Queued as the window system queues them: delivered whenever an event loop runs next,
// including the loop of a dialog that one of them opened.
void QueueKey(QObject& target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(&target, new QKeyEvent(type, key, modifiers, text));
}

int VisibleModalDialogs() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) && window->isVisible() && window->isModal()) ++count;
    return count;
}

class TypedAheadGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override { PrepareProgram("letter.rtf", "{\\rtf1\\ansi Dear reader,\\par}"); }
};

TEST_F(TypedAheadGuiTest, KeysTypedIntoAClosedMenuOpenNoFurtherDialogsAndEscClosesAll) {
    QtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    int mostOpen = 0, opened = 0, idle = 0;
    QPointer<QWidget> last;
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        QMenu* file = form.menuBar()->actions().value(0)->menu();
        ASSERT_NE(file, nullptr);
        file->popup(form.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        // Save as &Web Page, then what its dialog was to take.
        QueueKey(*file, Qt::Key_W, Qt::NoModifier, "w");
        QueueKey(*file, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        for (QChar c : QString("/tmp/report"))
            QueueKey(*file, c.unicode() == '/' ? Qt::Key_Slash : Qt::Key_A + (c.unicode() - 'a'),
                     Qt::NoModifier, QString(c));
        QueueKey(*file, Qt::Key_Return, Qt::NoModifier, "\r");

        // Every modal dialog is answered with Esc as soon as it is up; once none has come
        // for a while, the program closes.
        auto* closer = new QTimer(&form);
        QObject::connect(closer, &QTimer::timeout, &form,
                         [&mostOpen, &opened, &idle, &last, closer, main = &form] {
                             mostOpen = std::max(mostOpen, VisibleModalDialogs());
                             if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                             if (QWidget* modal = QApplication::activeModalWidget()) {
                                 idle = 0;
                                 if (modal != last) ++opened;
                                 last = modal;
                                 QWidget* target = QApplication::focusWidget();
                                 if (!target || target->window() != modal) target = modal;
                                 for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                                     QKeyEvent escape(type, Qt::Key_Escape, Qt::NoModifier);
                                     QApplication::sendEvent(target, &escape);
                                 }
                                 return;
                             }
                             if (++idle < 40) return;
                             closer->stop();
                             main->close();
                         });
        closer->start(1);
    };
    EXPECT_EQ(Run({File}), 0);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(ran);
    EXPECT_EQ(mostOpen, 1) << "dialogs opened on top of each other";
    EXPECT_EQ(opened, 1);
    for (const std::string& warning : QtWarnings)
        EXPECT_EQ(warning.find("Recursive call"), std::string::npos) << warning;
}

} // namespace
} // namespace vel
