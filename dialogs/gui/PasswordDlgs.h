#pragma once
// The two "Specify Password" dialogs: the password for saving a document in the encrypted
// format (typed twice) and for opening one. Both can remember the password for the rest of
// the run, enciphered in memory only (dialogs/Passwords.h), and both feed the timing of key
// strokes and the pointer's moves into the cipher's random pool.

#include "ui/gui/Forms.h"

#include <QElapsedTimer>

#include <string>

class QCheckBox;
class QLineEdit;

namespace vel {

class TPasswordFormBase : public TStdDlgForm {
public:
    TPasswordFormBase(int32_t width, int32_t height);
    QLineEdit* PasswordEdt = nullptr;
    QCheckBox* MemChkBx = nullptr;
    bool Ready = false;
    std::string Password; // what OK returns

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Watches the edit's keys and every control's pointer moves.
    void WatchForEntropy();
    QLineEdit* MakePasswordEdit(QWidget* parent);
    void SetCancelCaption(bool close);
    bool CancelReadsClose() const;

private:
    QElapsedTimer keyTick_;
};

class TEncPswdForSavingForm : public TPasswordFormBase {
public:
    TEncPswdForSavingForm();
    QLineEdit* RetypePasswordEdt = nullptr;
    void DlgButtonClick(QObject* sender) override;
    void MemChkBxClick();
};

class TEncPswdForOpeningForm : public TPasswordFormBase {
public:
    TEncPswdForOpeningForm();
    void DlgButtonClick(QObject* sender) override;
    void MemChkBxClick();
};

// True on OK, with the typed password in the argument; Cancel leaves it unchanged.
bool AskPasswordForSaving(std::string& password);
bool AskPasswordForOpening(std::string& password);

} // namespace vel
