#pragma once
// What the GUI tests that run the whole program on their document share: a run in which a
// test body works on the main window and the document it opened, and answers to the modal
// windows the body brings up.

#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vel::test {

// Acts on the next modal window of type T once it is up, polling from the event loop.
template <class T> void AnswerNextModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!window) return;
        timer->stop();
        timer->deleteLater();
        act(*window);
    });
    timer->start();
}

class TOpenDocumentProgramTest : public TInProcessProgramTest {
protected:
    // Runs the program on File; once its window is up, `body` gets the window and the
    // active document, and the window closes after it.
    void RunWith(const std::function<void(TMainForm&, TDoc&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            body(form, *doc);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        EXPECT_EQ(Run({"-dss", File}), 0);
        EXPECT_TRUE(ran);
    }
};

} // namespace vel::test
