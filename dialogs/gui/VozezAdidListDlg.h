#pragma once
// The Vozez Adid list editor: the string-list editor on a checker's learned words and
// phrases, with the word-completion options added to it (completion on or off, whether typed
// words are learned, whether an encrypted document's words are kept out, and how much longer
// than the typed text a suggestion must be). The controls only hold the values: the command
// applies them when the user clicks OK, so Cancel leaves every option as it was.

#include <QObject>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;

namespace vel {

class TStrLstEditForm;
class TUpDownEdit;

inline constexpr int32_t VozezAdidWordLength = 63; // longest entry of the list

struct TVozezAdidOptionValues {
    bool Enabled = false;
    bool CollectWords = true;
    bool ExcludeEncrypted = true;
    int32_t AddedLength = 2; // 1 to 20
};

class TVozezAdidOptionsControls : public QObject {
public:
    // Adds the controls to the editor: the enable box across the top, the others below the
    // list; the dialog grows by their height.
    TVozezAdidOptionsControls(TStrLstEditForm& form, const TVozezAdidOptionValues& values);

    QCheckBox* EnableChkBx = nullptr;
    QCheckBox* CollectChkBx = nullptr;
    QCheckBox* ExcludeChkBx = nullptr;
    QLabel* LengthLbl = nullptr;
    TUpDownEdit* LengthEdt = nullptr;
    QLabel* CharsLbl = nullptr;

    // Asked when the enable box becomes checked: false unchecks it again (completion needs
    // checking as you type, and the user would not switch that on).
    std::function<bool()> OnEnable;

    TVozezAdidOptionValues Values() const;
    // The collect box and the number need completion on; the exclude box also needs
    // collecting.
    void UpdateEnabledStates();
    // The OK check: the number must be valid, or the user is told and the dialog stays.
    bool Validate();

private:
    void EnableClick();
};

} // namespace vel
