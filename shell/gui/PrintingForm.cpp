/*
 * Drives a prepared print job from a zero-interval timer, one PrintNext call per tick, so that
 * clicks and repaints are handled between pages.
 */
#include "shell/gui/PrintingForm.h"

#include "dialogs/gui/DialogBase.h"
#include "output/PrintJob.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vel {

TPrintingForm::TPrintingForm(const std::string& title) {
    setWindowTitle("Printing");
    auto* layout = new QVBoxLayout(this);
    Status = new QLabel(Q("Printing \"" + title + "\"..."), this);
    layout->addWidget(Status);
    auto* cancel = new QPushButton("Cancel", this);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
}

// Esc raises the flag and leaves the window up; PrintPagesWithForm hides it once its loop ends.
void TPrintingForm::reject() {
    Cancelled = true;
}

void PrintPagesWithForm(TPrintJob& job, TPrintingForm& form) {
    form.show();
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        // Cancel alone ends nothing here: the loop quits when PrintNext returns false.
        if (form.Cancelled) job.Cancel();
        if (!job.PrintNext()) loop.quit();
    });
    slice.start(0);
    loop.exec();
    form.hide();
}

} // namespace vel
