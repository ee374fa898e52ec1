#pragma once
// "AutoCorrect Options: <language>": the options' AutoCorrect switches and one language's
// rule set: the quotation style and the replacement pairs (add, replace, delete, load from
// and save to a pair-list file, restore the program's pairs), the exception, ordinal and
// file-extension lists, the smart-space rules and the language's own options through their
// dialogs. The rule set is edited in place; Cancel (or closing) gives back the rule set, the
// switches and the file extensions as they were, whatever the sub-dialogs changed, and the
// switches reach the options only on OK.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vel {

struct TAutocorrectLangOptions;

class TAutocorrectOptionsForm : public QDialog {
    Q_OBJECT
public:
    TAutocorrectOptionsForm(QWidget* parent, TAutocorrectLangOptions& rules,
                            const std::string& languageName);
    ~TAutocorrectOptionsForm() override;

    static constexpr int SWITCH_COUNT = 12;
    QCheckBox* SwitchBoxes[SWITCH_COUNT] = {};
    QCheckBox* QuotesBox = nullptr;
    QRadioButton* QuoteStyles[4] = {};
    QLineEdit* ReplaceEdit = nullptr;
    QLineEdit* WithEdit = nullptr;
    QListWidget* PairList = nullptr;
    QPushButton *AddBtn = nullptr, *ReplaceBtn = nullptr, *DeleteBtn = nullptr, *LoadBtn = nullptr,
                *SaveBtn = nullptr, *RestoreBtn = nullptr, *OkBtn = nullptr, *CancelBtn = nullptr;
    QPushButton *ExceptionsBtn = nullptr, *RulesBtn = nullptr, *OrdinalsBtn = nullptr,
                *FileExtBtn = nullptr, *OtherExBtn = nullptr, *MoreOptBtn = nullptr;
    // "Character map" at the With edit's end: a picked character is typed at its caret.
    QPushButton* WithMapBtn = nullptr;

    // The buttons' sub-dialogs.
    void EditCapSentExceptions();
    void EditOtherExceptions();
    void EditOrdinals();
    void EditFileExtensions();
    void EditRules();
    void EditMoreOptions();

    // The pairs of a file replace the list; lines that are no pairs are counted in a message.
    bool LoadFrom(const std::string& fileName);
    bool SaveTo(const std::string& fileName);
    void RestoreDefaults();
    uint16_t Switches() const { return switches_; }

    void accept() override;
    void reject() override;

private:
    void ControlChanged();
    void UpdateControls();
    void FillList(int32_t select);
    void ListClicked();
    void Add();
    void Replace();
    void Delete();
    std::string ReplaceKey() const;
    std::string NewItem() const;

    TAutocorrectLangOptions& rules_;
    std::unique_ptr<TAutocorrectLangOptions> backup_;
    std::vector<std::string> fileExtsBackup_;
    uint16_t switches_ = 0;
    bool updating_ = false;
};

// Command 860 for a language: runs the dialog modally on the manager's rule set; with a
// Replace text the Replace edit starts with it. The rule set is written to the settings on OK.
void ShowAutocorrectOptions(QWidget* parent, int32_t language, const std::u16string& replace);

} // namespace vel
