#pragma once
// The main window's background work on the event loop: the idle work runs each time the
// loop is about to wait (QAbstractEventDispatcher::aboutToBlock, also in the nested loops of
// modal boxes), the main window's timers tick through TMainTimers, and user input is timed
// for both. The progress and load/save services are routed to the status bar from here.

#include "shell/Idle.h"
#include "shell/StatusBar.h"
#include "shell/Timers.h"
#include "shell/UIUpdate.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace vel {

class TMainForm;
class TEditorHost;
class TLoadServices;
class TSaveServices;

// Milliseconds of a monotonic clock.
int64_t MonotonicMs();

class TBackgroundWork : public QObject {
    TMainForm& form_; // first: the environments below refer to it

public:
    explicit TBackgroundWork(TMainForm& form);
    ~TBackgroundWork() override;

    // Input seen by the application (keys, mouse buttons, the wheel) marks user activity.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void MarkUserActivity() { lastInput_ = MonotonicMs(); }
    int64_t IdleTime() const { return MonotonicMs() - lastInput_; }

    TIdleWork Idle;
    TMainTimers Timers;
    TUIUpdater Updater;
    TStatusMessageStack MessageStack;
    // The progress display remembered by SaveProgress.
    struct TSavedProgress {
        bool Active = false;
        int32_t Position = 0, Maximum = 0;
        std::string Text;
    } SavedProgress;

private:
    TIdleEnvironment MakeIdleEnvironment();
    TTimerEnvironment MakeTimerEnvironment();

    int64_t lastInput_ = 0;
    int32_t idleDepth_ = 0;
    std::unique_ptr<TEditorHost> editorHost_;
    std::unique_ptr<TLoadServices> loadServices_;
    std::unique_ptr<TSaveServices> saveServices_;
};

} // namespace vel
