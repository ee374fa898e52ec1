#pragma once
// The table dialogs: "Insert Table" (which becomes "Convert Text to Table" when text is
// selected, and proposes the separator the paragraphs share), "Split Cells", "Insert Cells",
// "Delete Cells" and "Convert Table to Text".

#include "dialogs/TableDialogs.h"
#include "ui/gui/Forms.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QAction;
class QWidget;

namespace vel {

class TDoc;
class TUpDownEdit;

// The four separator buttons and the one-character box of both conversion dialogs.
struct TSeparatorButtons {
    QRadioButton* Paragraphs = nullptr;
    QRadioButton* Tabs = nullptr;
    QRadioButton* Commas = nullptr;
    QRadioButton* Other = nullptr;
    QLineEdit* OtherEdt = nullptr;
    uint8_t Choice() const;
    void Set(uint8_t choice, const std::string& other);
};

class TInsTableForm : public TStdDlgForm {
public:
    TInsTableForm(TDoc& doc, TInsertTableRequest& request);
    TUpDownEdit* ColsEdt = nullptr;
    TUpDownEdit* RowsEdt = nullptr;
    QWidget* SeparatorPnl = nullptr;
    TSeparatorButtons Separator;
    QPushButton* DefaultBtn = nullptr;
    QAction* EditAct = nullptr;
    QAction* RestoreAct = nullptr;
    void DlgButtonClick(QObject* sender) override;

private:
    void SeparatorChanged(bool focusOther);
    void ColumnsChanged();
    TDoc& doc_;
    TInsertTableRequest& request_;
    bool writing_ = false; // the dialog sets its own boxes: their changes are not the user's
};

class TSplitCellsForm : public TStdDlgForm {
public:
    TSplitCellsForm(TDoc& doc, int32_t columns, int32_t rows);
    TUpDownEdit* ColsEdt = nullptr;
    TUpDownEdit* RowsEdt = nullptr;
    void DlgButtonClick(QObject* sender) override;

private:
    TDoc& doc_;
};

// "Insert Cells" (shift right or down) and "Delete Cells" (shift left or up).
class TShiftCellsForm : public TStdDlgForm {
public:
    TShiftCellsForm(bool deleting, bool second);
    QRadioButton* FirstRadBtn = nullptr;  // right / left
    QRadioButton* SecondRadBtn = nullptr; // down / up
};

class TTableToTextForm : public TStdDlgForm {
public:
    explicit TTableToTextForm(int32_t separator);
    TSeparatorButtons Separator;
    void DlgButtonClick(QObject* sender) override;
};

// True on OK, with the answers in the arguments.
bool ShowInsertTableDialog(TDoc& doc, TInsertTableRequest& request);
bool ShowSplitCellsDialog(TDoc& doc, int32_t& columns, int32_t& rows);
bool ShowInsertCellsDialog(bool& shiftDown);
bool ShowDeleteCellsDialog(bool& shiftLeft);
bool ShowTableToTextDialog(int32_t& separator);

extern const char* const SeparatorMissingMessage;

} // namespace vel
