#pragma once
// The message box on screen: a dialog built in code around the message, with the type's
// icon and sound, the buttons of the request, and for optional messages the "Do not ask
// again" box with its explanation. The logic of what is asked and answered lives below the
// GUI line (ui/MessageBox.h); this is its GUI service.

#include "ui/MessageBox.h"
#include "ui/gui/Forms.h"

#include <QRect>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;

namespace vel {

class TRichViewer;

class TMessageDlgForm : public TForm {
public:
    explicit TMessageDlgForm(const TMessageDlgInfo& request);

    QLabel* Icon = nullptr;
    QLabel* Message = nullptr;
    TRichViewer* Viewer = nullptr; // the explanation under a ticked check box
    QFrame* Bevel = nullptr;
    QCheckBox* CheckBox = nullptr;      // only for optional messages
    std::vector<TModalButton*> Buttons; // left to right; a button's index is its Tag
    QRect TextRect;                     // where the message stands

    TModalButton* Button(uint8_t index) const; // nullptr when the box has no such button
    static uint8_t ButtonIndex(const TModalButton* button);

private:
    void CheckBoxClick();
    void ButtonClick(TModalButton* button);

    TMessageDlgInfo request_;
    int32_t textHeight_ = 0;
};

// The message box service that shows TMessageDlgForm.
class TGuiMessageBox : public TMessageBoxService {
public:
    uint16_t Run(const TMessageDlgInfo& request) override;
};

// Makes the dialog the program's message box.
void InstallGuiMessageBox();

} // namespace vel
