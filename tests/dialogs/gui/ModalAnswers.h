#pragma once
// Answers a program's modal windows from a script while it runs its own modal loops.

#include "ui/MessageBox.h"
#include "ui/gui/Forms.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vel::test {

// Answers the modal windows as they come up: each step waits for a window of its kind and
// runs once, outside the poll, so that a window it opens gets answered too. A window that
// no step answers is closed and counted as a failure.
class TModalAnswers {
public:
    TModalAnswers() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    template <class T> void Then(std::function<void(T&)> step) {
        steps_.push_back([step](QWidget* w) {
            auto* form = dynamic_cast<T*>(w);
            if (!form) return false;
            step(*form);
            return true;
        });
    }
    bool Done() const { return next_ == steps_.size() && !waiting_; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (waiting_ || !modal) return;
        if (++idle_ > 5000) {
            ADD_FAILURE() << "a modal window nobody answers: "
                          << modal->windowTitle().toStdString();
            if (auto* form = dynamic_cast<TForm*>(modal)) form->SetModalResult(mrCancel);
            modal->hide();
            idle_ = 0;
            return;
        }
        if (next_ >= steps_.size() || Closing()) return;
        // Only a window of the step's kind is answered; another may still be closing.
        waiting_ = true;
        const QPointer<QWidget> target = modal;
        QTimer::singleShot(0, &guard_, [this, target] {
            waiting_ = false;
            if (!target || QApplication::activeModalWidget() != target || Closing()) return;
            const size_t step = next_;
            if (steps_[step](target)) {
                next_ = step + 1;
                idle_ = 0;
            }
        });
    }

    // A form that has closed but whose modal loop has yet to return: what its caller does
    // next has not happened yet.
    static bool Closing() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TForm*>(w);
                form && form->InModalLoop() && !form->isVisible())
                return true;
        return false;
    }

    QObject guard_; // ends the pending answer with the script
    QTimer timer_;
    std::vector<std::function<bool(QWidget*)>> steps_;
    size_t next_ = 0;
    int idle_ = 0;
    bool waiting_ = false;
};

} // namespace vel::test
