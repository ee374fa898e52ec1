#pragma once
// "Optional Messages": every optional message with a check box (checked: it is asked), and
// the answer assumed while the selected one is not asked. Works on a copy of the answers.

#include "ui/gui/Forms.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;

namespace vel {

class TOptionalMsgForm : public TStdDlgForm {
public:
    explicit TOptionalMsgForm(const std::string& answers);

    std::string Answers; // the working copy
    QListWidget* ChkLstBx = nullptr;
    QLabel* Lbl2 = nullptr;
    QComboBox* AnswerCmbBx = nullptr;
    std::vector<bool> Shortened; // per row

    // The message number of a row.
    uint8_t MessageOfRow(int row) const;

private:
    void ShowAnswer();
    bool filling_ = false;
};

// Runs the dialog on the answers; OK writes the copy back. True on OK.
bool ShowOptionalMessagesDialog(std::string& answers);

} // namespace vel
