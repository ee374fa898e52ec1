#pragma once
// The Go To window: a small tool window above the main window that puts the caret of the
// command document on a numbered page, section, paragraph, line, footnote, endnote or
// table, or on a bookmark; numbers may be absolute, "+n", "-n" or empty for the next item.

#include "dialogs/find/GoTo.h"
#include "ui/gui/Forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vel {

class TGoToForm : public TFloatingNonModalForm {
public:
    explicit TGoToForm(QWidget* parent = nullptr);

    // Selects a kind (the first item when it is not listed) and refreshes.
    void SelectTarget(int32_t kind);
    // Brings the window up to date with the command document.
    void Refresh();
    void PrevBtnClick();
    void GoToBtnClick();
    int32_t ChosenKind() const;

    QListWidget* GoToLstBx = nullptr;
    QLabel* NumLbl = nullptr;
    QLineEdit* NumUpDnEdt = nullptr;
    QComboBox* NameCmbBx = nullptr;
    QLabel* SortByLbl = nullptr;
    QRadioButton* SortByNameRadBtn = nullptr;
    QRadioButton* SortByLocatRadBtn = nullptr;
    QPushButton* PrevBtn = nullptr;
    QPushButton* GoToBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Go(int32_t target);
    bool ready_ = false;
    TGoToItems items_;
};

// Shows the window (made on first use) for the command document.
void ShowGoTo();
TGoToForm* GoToForm(); // nullptr before first use
void FreeGoToForm();

} // namespace vel
