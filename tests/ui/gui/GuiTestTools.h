#pragma once
// Shared pieces of the GUI tests: a shell that records what the windows asked of it, and a
// way to act on a modal dialog while its ShowModal runs.

#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace vel {

class TRecordingShell : public TShellServices {
public:
    std::vector<int32_t> Sounds, HelpTopics;
    std::set<int32_t> ChordPrefixes;
    int Placed = 0;
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }
    void ShowHelpTopic(int32_t topic) override { HelpTopics.push_back(topic); }
    bool IsChordPrefix(int32_t code) override { return ChordPrefixes.count(code) != 0; }
    bool PlaceFormAtBottom(QWidget&, bool) override {
        ++Placed;
        return true;
    }
};

// Installs a recording shell for the life of a test.
class TShellScope {
public:
    TShellScope() { SetShellServices(&Shell); }
    ~TShellScope() { SetShellServices(nullptr); }
    TRecordingShell Shell;
};

inline void RunModalStep(std::shared_ptr<std::vector<std::function<void()>>> queue, size_t i) {
    if (i >= queue->size()) return;
    QTimer::singleShot(0, [queue, i] {
        (*queue)[i]();
        RunModalStep(queue, i + 1);
    });
}

// Runs the steps one after another inside the modal loop that the caller starts next; each
// step runs once what the step before it caused (a form closing, say) has been handled. A
// modal window still open after the last step is a failure, and is closed.
inline void WhileModal(std::vector<std::function<void()>> steps) {
    auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    queue->push_back([] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal window is still open";
            open->hide();
        }
    });
    RunModalStep(queue, 0);
}

inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

template <class T> T* ModalWindow() {
    return dynamic_cast<T*>(QApplication::activeModalWidget());
}

} // namespace vel
