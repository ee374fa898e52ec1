#pragma once
// "New Style" / "Edit Style": one paragraph style of a copy of a document's style sheet - its
// name, base and next styles, hot key, character and paragraph formats, tab stops, list and
// description. It works on a working copy of the style whose owner is the sheet copy; the
// caller decides what the confirmed copy becomes (a style-sheet change request).

#include "engine/ops/StyleEditRules.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vel {

class TStyle;
class TStyleList;
class THotKey;

// Mode bits of EditStyle.
enum : int32_t {
    esNewStyle = 1,  // caption "New Style"
    esMayRename = 2, // the name may change even for a built-in style
};

class TEditStyleForm : public TStdDlgForm {
public:
    // `style` is the working copy (its owner the sheet copy); `index` the style's index there.
    TEditStyleForm(TStyle& style, int32_t index, int32_t mode);

    QLineEdit* StyleNameEdt = nullptr;
    QComboBox* BasedOnCmbBx = nullptr;
    QComboBox* NextStyleCmbBx = nullptr;
    THotKey* HotKey = nullptr;
    QPushButton* FontBtn = nullptr;
    QPushButton* ParagraphBtn = nullptr;
    QPushButton* TabsBtn = nullptr;
    QPushButton* ListBtn = nullptr;
    QLabel* DescStrLbl = nullptr;

    TStyle& Style;
    const TStyleList& Sheet;
    int32_t Index;
    std::vector<int32_t> Descendants;
    int32_t InitialHotKey = 0;
    bool Live = false;
    // Set on OK when the user agreed to take the key from another holder.
    bool TakesKey = false;
    THotKeyTakeover Takeover;

    void FillNextStyles();
    void ShowStyle();
    void ShowDescription();
    void NameChange();
    void BaseChange();
    void NextChange();
    void FontClick();
    void ParagraphClick();
    void TabsClick();
    void ListClick();
    void DlgButtonClick(QObject* sender) override;
};

// Edits the working copy; true when confirmed. The document's list definitions are copied
// first and put back on Cancel, because the list button edits them in place. A hot key taken
// from a command or another holder comes back in `takeover` (when given): the caller takes
// it from its holder (TDialogServices::TakeHotKey) once the style change has been made.
bool EditStyle(TStyle& style, int32_t index, int32_t mode, THotKeyTakeover* takeover = nullptr);

// How "&List..." edits the style's list and level (word 17 and 18) in place; true when
// confirmed. The program installs the Bullets and Numbering dialog here.
void SetStyleListEditor(std::function<bool(TStyle& style, int32_t index)> editor);

} // namespace vel
