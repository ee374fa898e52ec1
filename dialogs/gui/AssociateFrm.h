#pragma once
// "File Associations": associate the program with a typed or offered extension, see the ones
// it is associated with and dissociate it from them.

#include "ui/gui/Forms.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace vel {

class TAssociateForm : public TFormEx {
public:
    TAssociateForm();

    QComboBox* CmbBx = nullptr;
    QPushButton* AssociateBtn = nullptr;
    QListWidget* LstBx = nullptr;
    QPushButton* DissociateBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void Refresh();
    void Associate();
    void Dissociate();
};

void ShowAssociateDialog();

} // namespace vel
