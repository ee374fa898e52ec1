#pragma once
// The hyphenation dialogs: the document's hyphenation options, the editor of a language's
// user patterns, and the manual hyphenation of one word, whose word box shows the suggested
// breaks as red lines, greys the parts that cannot be separated and marks the chosen break.

#include "engine/model/Document.h"
#include "language/Hyphenation.h"
#include "ui/gui/Forms.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vel {

class TModalButton;
class TUpDownEdit;

// ---- the options ----

class THyphOptForm : public TStdDlgForm {
public:
    THyphOptForm(const THyphenationSettings& settings, int32_t language);

    QCheckBox* AutoChkBx = nullptr;
    QPushButton* CustomizeBtn = nullptr;
    QCheckBox* CapsChkBx = nullptr;
    TUpDownEdit* HyphZoneUpDnEdt = nullptr;        // in the display unit
    TUpDownEdit* ConsecHyphLimitUpDnEdt = nullptr; // 0 shows as "No limit"
    TModalButton* ManualBtn = nullptr;
    const int32_t Language;

    // The settings the controls give.
    THyphenationSettings Settings() const;
    void CustomizeBtnClick();
    void DlgButtonClick(QObject* sender) override;

private:
    THyphenationSettings settings_;
};

// 0 OK (the settings take the dialog's), 2 Manual (likewise, automatic hyphenation off),
// 1 Cancel: user patterns changed through "C&ustomize..." are put back.
int32_t ShowHyphenationOptions(THyphenationSettings& settings, int32_t language);

// The text shown for a limit of 0.
inline constexpr const char* kNoLimitText = "No limit";

// ---- the user patterns ----

class TCustomizeHyphForm : public TFormEx {
public:
    TCustomizeHyphForm(const THyphPatternList& patterns, int32_t language,
                       const std::string& initial);

    QLineEdit* PatternEdt = nullptr;
    TModalButton* AddBtn = nullptr;
    QListWidget* PatternLstBx = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* LoadBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    TModalButton* OKBtn = nullptr;
    TModalButton* CancelBtn = nullptr;
    THyphPatternList List; // the list box's entries with their keys
    const int32_t Language;

    // Where the file dialogs would take the user; tests put their own answers here.
    std::function<bool(std::string& file)> ChooseLoadFile;
    std::function<bool(std::string& file)> ChooseSaveFile;

    // The edit box's text as a pattern.
    std::string PatternText() const;
    void UpdateControls(bool fromListClick = false);
    void AddBtnClick();
    void PatternLstBxClick();
    void DelBtnClick();
    void LoadBtnClick();
    void SaveBtnClick();
    void OKBtnClick();

private:
    void FillListBox();
    bool updating_ = false;
};

// On OK the list is replaced by the dialog's; true then.
bool ShowCustomizeHyphenation(THyphPatternList& patterns, int32_t language,
                              const std::string& initial);

// ---- manual hyphenation ----

class THyphenationBox : public QWidget {
public:
    explicit THyphenationBox(QWidget* parent);

    static constexpr int32_t kNoChoiceYet = INT32_MIN;

    // Takes the word and the breaks; the boundaries follow from the box's font.
    void SetWord(const QString& word, const std::vector<int32_t>& breaks, int32_t leading,
                 int32_t trailing);
    // Unless -1, clamped to the allowed range; a new choice repaints and is reported.
    void SetBreak(int32_t position);
    // The break a click at x chooses, or kNoChoiceYet when it chooses none.
    int32_t BreakAt(int32_t x) const;
    int32_t FirstAllowed() const { return Leading + 1; }
    int32_t LastAllowed() const { return static_cast<int32_t>(Word.size()) - Trailing; }

    // Pixels: entry 0 is 0, entry k the boundary after the k-th character.
    std::vector<int32_t> Boundaries;
    QString Word;
    std::vector<int32_t> Breaks;
    int32_t Leading = 0;
    int32_t Trailing = 0;
    int32_t Chosen = kNoChoiceYet;
    std::function<void()> OnBreakChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class TManualHyphForm : public TFormEx {
public:
    TManualHyphForm(const std::u16string& word, int32_t language,
                    const std::vector<int32_t>& breaks, int32_t leading, int32_t trailing);

    QLabel* Lbl1 = nullptr;
    THyphenationBox* Box = nullptr;
    QLabel* Lbl2 = nullptr;
    TModalButton* YesBtn = nullptr;
    TModalButton* NoBtn = nullptr;
    QPushButton* CustomizeBtn = nullptr;
    TModalButton* CancelBtn = nullptr;
    const int32_t Language;

    void CustomizeBtnClick();
    // Sizes and places the controls around the box.
    void Arrange();

    // The last left and bottom edges, kept while the program runs (kNoPosition before).
    static constexpr int32_t kNoPosition = INT32_MIN;
    static int32_t LastLeft, LastBottom;

private:
    void BreakChanged();
    void SetSuggestions(const std::vector<int32_t>& breaks);
};

// True when the user chose Hyphenate (chosen: the break) or Don't Hyphenate (chosen: -1);
// false on Cancel.
bool ShowManualHyphenation(const std::u16string& word, int32_t language,
                           const std::vector<int32_t>& breaks, int32_t leading, int32_t trailing,
                           int32_t& chosen);

} // namespace vel
