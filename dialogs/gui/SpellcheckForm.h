#pragma once
// The dialog of the interactive spelling check: one misspelt word (or doubled phrase) with
// its suggestions; the user changes it once or everywhere, ignores it once or everywhere,
// adds it or the replacement to a user dictionary. The check keeps one dialog and fills it
// for every word. Text crosses the dialog in the checker's code page.

#include "ui/gui/Forms.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vel {

class TSpellchecker;

class TSpellcheckForm : public TFormEx {
public:
    explicit TSpellcheckForm(QWidget* parent = nullptr);

    // Button tags: ButtonClick dispatches on them.
    enum TTag : int32_t {
        tgChange = 0,
        tgChangeAll = 1,
        tgIgnore = 2,
        tgIgnoreAll = 3,
        tgAdd = 4,
        tgAddReplacement = 5,
        tgEdit = 6,
        tgCancel = 7,
    };
    // What ShowFor answers.
    enum TAnswer : uint8_t { anIgnore = 0, anChange = 1, anCancel = 3 };

    QLabel* MisspeltWordLbl = nullptr;
    QLineEdit *MisspeltWordEdt = nullptr, *RplcWithEdt = nullptr;
    QListWidget* SuggestLstBx = nullptr;
    QPushButton *ChangeBtn = nullptr, *ChangeAllBtn = nullptr, *IgnoreBtn = nullptr,
                *IgnoreAllBtn = nullptr, *AddToLexBtn = nullptr, *AddReplacementToLexBtn = nullptr,
                *EditLexBtn = nullptr, *CancelBtn = nullptr;
    QComboBox* LexCmbBx = nullptr;

    // Fills the dialog for one word and shows it modally. On anChange `replacement` holds
    // the replacement box's text.
    TAnswer ShowFor(TSpellchecker& checker, const std::string& word, bool doubled,
                    const std::vector<std::string>& suggestions, std::string& replacement,
                    bool singleWord);
    // Fills the controls without showing (ShowFor's first half).
    void Fill(TSpellchecker& checker, const std::string& word, bool doubled,
              const std::vector<std::string>& suggestions, const std::string& replacement,
              bool singleWord);

    void ButtonClick(int32_t tag);
    void SuggestionClick();
    void UpdateHints();
    bool EnsureUserLexicon();

    TSpellchecker* Checker = nullptr;
    uint8_t Change = 0; // 1: the document word is to be replaced
    // Change All during a single-word check asked for the whole document instead.
    bool WholeDocumentRequested = false;

private:
    std::string WordText() const;        // the word box, checker code page
    std::string ReplacementText() const; // the replacement box, checker code page
    QString Wide(const std::string& text) const;
    void FillLexicons();
    bool singleWord_ = false;
    // The dictionary last used with each checker.
    std::unordered_map<const TSpellchecker*, int32_t> lastLexicon_;
};

// The three ways a word with capitals can be stored (one-byte text of the language).
struct TCapitalizationPatterns {
    std::string Lower, Capitalized, Upper;
};
// Capitalized: the first letter and every letter after "-" (and after an apostrophe in
// English and the elision languages) upper-case, the rest lower-case.
TCapitalizationPatterns WordCapitalizationPatterns(const std::string& word, int32_t language);

// A label that checks its radio button when clicked, and closes the dialog on a double click.
class TAdjustWordCaseLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick, OnDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// "Add Word To Dictionary": how a word with capitals is written.
class TAdjustWordCaseFrm : public TStdDlgForm {
public:
    explicit TAdjustWordCaseFrm(QWidget* parent = nullptr);
    QRadioButton *RadBtn1 = nullptr, *RadBtn2 = nullptr, *RadBtn3 = nullptr;
    TAdjustWordCaseLabel *L1 = nullptr, *L2 = nullptr, *L3 = nullptr;
    void LblClick(TAdjustWordCaseLabel* label);
    void RadBtnDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Asks how the word is to be stored when it holds capitals in a regular pattern; the word
// becomes the chosen pattern. False when the user cancelled.
bool ConfirmWordCapitalization(std::string& word, int32_t language);

} // namespace vel
