/*
 * Two modal password prompts, one that sets a password for saving and one that asks for it on
 * opening, built on a base form that also gathers randomness for the encryption manager. A
 * constructor makes the controls, fills them from the password memory, connects the check box,
 * then installs the event filter and sets Ready last. OK checks the text, hands it to the password
 * memory, copies it to Password and passes the click on to TStdDlgForm; a refused entry sets the
 * modal result to 0 instead. The two Ask functions copy Password out only after mrOK.
 */
#include "dialogs/gui/PasswordDlgs.h"

#include "core/Encrypt.h"
#include "dialogs/Passwords.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vel {

namespace {

QLabel* WrappedLabel(const char* text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QCheckBox* BoldCheckBox(const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

// Not stronger than the truth: the memory cipher keeps the text out of plain sight in this
// process, and nothing is written anywhere.
constexpr const char* kMemoryNote =
    "This password will be kept enciphered in memory for the current Velmoran working session "
    "only. No password will ever be saved to your hard disk.";

} // namespace

TPasswordFormBase::TPasswordFormBase(int32_t width, int32_t height) : TStdDlgForm(width, height) {
    setWindowTitle("Specify Password");
    // restart() in the event filter needs a running timer; on one never started its result is
    // undefined.
    keyTick_.start();
}

QLineEdit* TPasswordFormBase::MakePasswordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxPasswordLength);
    return edit;
}

// findChildren searches the whole tree but finds only widgets that exist at this moment, so the
// constructors call this after the last control is made. Without mouse tracking Qt reports moves
// only while a button is held down.
void TPasswordFormBase::WatchForEntropy() {
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

// Adds one byte per event. A key press in a line edit gives the low byte of the milliseconds since
// the previous one, as restart() returns the elapsed time and starts again: 300 ms gives 44. A
// pointer move gives the low byte of x + y within the widget it happened on. The typed characters
// stay out of the pool, and the event still goes on to the base class.
bool TPasswordFormBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        GetEncryptionManager().AddEntropy(static_cast<uint8_t>(keyTick_.restart() & 0xFF));
    } else if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        GetEncryptionManager().AddEntropy(static_cast<uint8_t>((at.x() + at.y()) & 0xFF));
    }
    return TStdDlgForm::eventFilter(watched, event);
}

void TPasswordFormBase::SetCancelCaption(bool close) {
    DlgButtons->Buttons[bkCancel]->setText(close ? "Close" : "Cancel");
}

// The button caption itself holds the state, so the text here must match the one SetCancelCaption
// writes.
bool TPasswordFormBase::CancelReadsClose() const {
    return DlgButtons->Buttons[bkCancel]->text() == "Close";
}

// ---------------------------------------------------------------------------------------

TEncPswdForSavingForm::TEncPswdForSavingForm() : TPasswordFormBase(422, 284) {
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(WrappedLabel("Please specify the password you would like to use to open "
                                   "this document in future (Velmoran passwords are case "
                                   "sensitive).",
                                   body));
    PasswordEdt = MakePasswordEdit(body);
    RetypePasswordEdt = MakePasswordEdit(body);
    layout->addWidget(BuddyLabel("&Enter password:", PasswordEdt, body));
    layout->addWidget(PasswordEdt);
    layout->addWidget(BuddyLabel("&Re-enter password:", RetypePasswordEdt, body));
    layout->addWidget(RetypePasswordEdt);
    MemChkBx =
        BoldCheckBox("&Suggest this password when creating other encrypted documents.", body);
    layout->addWidget(MemChkBx);
    layout->addWidget(WrappedLabel(kMemoryNote, body));
    layout->addWidget(WrappedLabel(
        "Attention! The document will be password-protected: it cannot be opened without its "
        "password. Safeguard your password very carefully. If you lose a document password, you "
        "will not be able to open that document and access the information inside. Please be "
        "cautious!",
        body, true));

    // A remembered password fills the first box only: the user confirms it by typing it again.
    TPasswordMemory& memory = PasswordMemory();
    if (memory.SuggestSaving() && memory.HasSavingPassword())
        PasswordEdt->setText(Q(memory.SavingPassword()));
    MemChkBx->setChecked(memory.SuggestSaving());
    // clicked comes from the user only; setChecked above does not raise it, so showing the stored
    // choice leaves the caption of Cancel alone.
    connect(MemChkBx, &QCheckBox::clicked, this, [this] { MemChkBxClick(); });
    WatchForEntropy();
    Ready = true;
}

void TEncPswdForSavingForm::MemChkBxClick() {
    if (!Ready) return;
    // The choice is stored on the click, before OK or Cancel; ticking turns Cancel into Close,
    // which the button handler reads back.
    PasswordMemory().SetSuggestSaving(MemChkBx->isChecked());
    SetCancelCaption(MemChkBx->isChecked());
}

void TEncPswdForSavingForm::DlgButtonClick(QObject* sender) {
    const std::string password = S(PasswordEdt->text());
    const std::string retyped = S(RetypePasswordEdt->text());
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        // "Close" keeps the password for other documents, once it has passed both checks.
        if (CancelReadsClose()) PasswordMemory().RememberSavingPassword(password, retyped);
        return;
    }
    // Password is set only when both entries pass, and the base handler runs last, once it is
    // filled.
    const TPasswordCheck check = CheckNewPassword(password, retyped);
    if (check == TPasswordCheck::Ok) {
        PasswordMemory().RememberSavingPassword(password, retyped);
        Password = password;
        TStdDlgForm::DlgButtonClick(sender);
        return;
    }
    // Keeps a refused password from ending the dialog with OK.
    SetModalResult(0);
    const std::string message = PasswordCheckMessage(check);
    // What is cleared depends on what can still be used: a missing retype keeps the first entry,
    // while a mismatch clears both, since masked text does not show which one is wrong.
    switch (check) {
    case TPasswordCheck::Blank:
        ShowInfoMessage(message);
        RetypePasswordEdt->clear();
        PasswordEdt->setFocus();
        break;
    case TPasswordCheck::RetypeBlank:
        ShowInfoMessage(message);
        RetypePasswordEdt->setFocus();
        break;
    case TPasswordCheck::Mismatch:
        ShowWarningMessage(message);
        PasswordEdt->clear();
        RetypePasswordEdt->clear();
        PasswordEdt->setFocus();
        break;
    default: // too short or too long
        ShowInfoMessage(message);
        PasswordEdt->clear();
        RetypePasswordEdt->clear();
        PasswordEdt->setFocus();
        break;
    }
}

// ---------------------------------------------------------------------------------------

TEncPswdForOpeningForm::TEncPswdForOpeningForm() : TPasswordFormBase(296, 195) {
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    PasswordEdt = MakePasswordEdit(body);
    auto* label =
        BuddyLabel("This document is password-protected. Specify &password:", PasswordEdt, body);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(PasswordEdt);
    MemChkBx = BoldCheckBox("Try opening &all encrypted documents with this password.", body);
    layout->addWidget(MemChkBx);
    layout->addWidget(WrappedLabel(kMemoryNote, body));
    MemChkBx->setChecked(PasswordMemory().TryOpeningOnAll());
    connect(MemChkBx, &QCheckBox::clicked, this, [this] { MemChkBxClick(); });
    WatchForEntropy();
    Ready = true;
}

void TEncPswdForOpeningForm::MemChkBxClick() {
    if (!Ready) return;
    PasswordMemory().SetTryOpeningOnAll(MemChkBx->isChecked());
    SetCancelCaption(MemChkBx->isChecked());
}

void TEncPswdForOpeningForm::DlgButtonClick(QObject* sender) {
    const std::string password = S(PasswordEdt->text());
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        // Under Close the text goes to the password memory, but Password stays empty, so the
        // caller gets nothing for this document.
        if (CancelReadsClose()) PasswordMemory().RememberOpeningPassword(password);
        return;
    }
    // Only a blank entry is refused. There is no second box to compare with, and whether the
    // password fits the document is not decided here.
    if (password.empty()) {
        SetModalResult(0);
        ShowInfoMessage(PasswordCheckMessage(TPasswordCheck::Blank));
        PasswordEdt->setFocus();
        return;
    }
    PasswordMemory().RememberOpeningPassword(password);
    Password = password;
    TStdDlgForm::DlgButtonClick(sender);
}

bool AskPasswordForSaving(std::string& password) {
    TEncPswdForSavingForm form;
    if (form.ShowModal() != mrOK) return false;
    password = form.Password;
    return true;
}

bool AskPasswordForOpening(std::string& password) {
    TEncPswdForOpeningForm form;
    if (form.ShowModal() != mrOK) return false;
    password = form.Password;
    return true;
}

} // namespace vel
