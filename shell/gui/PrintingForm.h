#pragma once
// The small window a print job shows while it prints, and the loop that prints the job one
// page at a time with the window's events flowing between pages.

#include "ui/gui/Forms.h"

#include <atomic>
#include <string>

class QLabel;

namespace vel {

class TPrintJob;

// What is printing, and Cancel (Esc too). Cancelled is read by a spooling worker thread.
class TPrintingForm : public TFormEx {
public:
    explicit TPrintingForm(const std::string& title);
    QLabel* Status = nullptr;
    std::atomic<bool> Cancelled{false};

protected:
    void reject() override;
};

// Shows the form and prints the prepared job page by page; Cancel stops it after the page
// being printed. The form is hidden again when the job is over.
void PrintPagesWithForm(TPrintJob& job, TPrintingForm& form);

} // namespace vel
