#pragma once
// "Smart Space Management": which punctuation signs get a space before or after them (the
// rule set's separator sets) and the two switches that go with them, opened by "Rules..." of
// the AutoCorrect options. The edits list the signs that take a space; OK writes the rule set,
// Cancel leaves it as it was.
//
// "Language - Additional Options" (EditLangSpecificFlags): the options of the language's own
// AutoCorrect rules as a check list over a flags word.

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vel {

struct TAutocorrectLangOptions;

class TAutocorrectRulesForm : public QDialog {
public:
    TAutocorrectRulesForm(QWidget* parent, const TAutocorrectLangOptions& rules);

    QLineEdit* BeforeEdit = nullptr; // "Space &BEFORE the following punctuation signs:"
    QLineEdit* AfterEdit = nullptr;  // "Space &AFTER the following punctuation signs:"
    QCheckBox* DoubleSpaceBox = nullptr;
    QCheckBox* NonBreakingBox = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
    // "Character map" beside each edit: a sign picked in "Times New Roman" joins the edit.
    QPushButton *BeforeMapBtn = nullptr, *AfterMapBtn = nullptr;

    // The dialog's state written into the rule set.
    void ApplyTo(TAutocorrectLangOptions& rules) const;

private:
    uint32_t codePage_ = 1252;
};

// The edit's text with a picked sign added at its end (after a space when the text is not
// empty and does not start with one), unless the sign is there already; `at` gets its index.
std::u16string AddSmartSpaceSign(std::u16string text, char16_t sign, int32_t& at);

// Runs the dialog on the rule set; true, and the rule set changed, on OK.
bool EditSmartSpaceRules(QWidget* parent, TAutocorrectLangOptions& rules);

class TLangSpecificFlagsForm : public QDialog {
public:
    // The captions of the language's options entry (an index of the table of languages with
    // AutoCorrect options of their own); item i is checked when bit i of the flags is set.
    TLangSpecificFlagsForm(QWidget* parent, const std::string& caption, int32_t entry,
                           uint32_t flags);
    QListWidget* FlagList = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
    // Bit i becomes the state of item i for every listed item, the other bits unchanged.
    uint32_t Flags(uint32_t flags) const;
};

// False (and the flags unchanged) on Cancel or when the entry has no options.
bool EditLangSpecificFlags(QWidget* parent, const std::string& caption, int32_t entry,
                           uint32_t& flags);

} // namespace vel
