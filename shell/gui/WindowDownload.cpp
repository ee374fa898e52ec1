/*
 * Runs a download on a worker while a local event loop keeps the window alive. A 20 ms timer
 * watches the worker, reports progress and ends the loop, and an application-wide filter turns Esc
 * into a cancel.
 */
#include "shell/gui/WindowDownload.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

namespace vel {

namespace {

// Esc anywhere in the program cancels the download while it runs.
class TEscCancelsDownload : public QObject {
public:
    explicit TEscCancelsDownload(TDownloadHandover& handover) : handover_(handover) {
        qApp->installEventFilter(this);
    }
    ~TEscCancelsDownload() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            handover_.Cancel();
            // The key is consumed, so Esc does not also close a dialog or act on the document.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDownloadHandover& handover_;
};

} // namespace

TDownloadResult DownloadWhileWindowGoesOn(const TDownloadRequest& request,
                                          const std::function<void(int32_t)>& progress) {
    TDownloadWorker worker(request);
    // Declared after the worker, so it is destroyed first and never refers to a handover that is
    // gone.
    TEscCancelsDownload esc(worker.Handover());
    worker.Start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (worker.Finished()) {
            loop.quit();
            return;
        }
        const int64_t total = worker.Handover().Total();
        // A total of 0 would divide by zero, so nothing is reported until it is known. 512 of 2048
        // bytes gives 25.
        if (progress && total > 0)
            progress(static_cast<int32_t>(worker.Handover().Received() * 100 / total));
    });
    poll.start();
    // The loop is skipped if the worker has already finished.
    if (!worker.Finished()) loop.exec();
    return worker.Wait();
}

} // namespace vel
