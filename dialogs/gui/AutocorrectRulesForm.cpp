#include "dialogs/gui/AutocorrectRulesForm.h"

#include "core/ConstTables.h"
#include "language/AutocorrectRules.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace vel {

namespace {

QString AcRulesText(const std::string& bytes, uint32_t codePage) {
    const std::u16string wide = AnsiToWide(codePage, bytes);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string AcRulesBytes(const QString& text, uint32_t codePage) {
    const std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<size_t>(text.size()));
    return WideToAnsi(codePage, wide);
}

QHBoxLayout* AcOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok = new QPushButton("OK", dialog));
    row->addWidget(cancel = new QPushButton("Cancel", dialog));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// The language's entry of the table of languages with AutoCorrect options of their own.
const TLangOptionCaptions* AcOptionsEntry(int32_t entry) {
    if (entry < 0 || entry >= static_cast<int32_t>(std::size(AutocorrectLangOptionCaptions)))
        return nullptr;
    return &AutocorrectLangOptionCaptions[entry];
}

} // namespace

TAutocorrectRulesForm::TAutocorrectRulesForm(QWidget* parent, const TAutocorrectLangOptions& rules)
    : QDialog(parent), codePage_(SpellingCodePage(rules.Language)) {
    setObjectName("AutocorrectRulesForm");
    setWindowTitle("Smart Space Management");
    auto* layout = new QVBoxLayout(this);
    QFont signs("Times New Roman");
    signs.setPointSize(10);
    auto* before = new QLabel("Space &BEFORE the following punctuation signs:", this);
    layout->addWidget(before);
    layout->addWidget(BeforeEdit = new QLineEdit(this));
    before->setBuddy(BeforeEdit);
    auto* after = new QLabel("Space &AFTER the following punctuation signs:", this);
    layout->addWidget(after);
    layout->addWidget(AfterEdit = new QLineEdit(this));
    after->setBuddy(AfterEdit);
    BeforeEdit->setFont(signs);
    AfterEdit->setFont(signs);
    layout->addWidget(DoubleSpaceBox = new QCheckBox("Allow double &space between sentences", this));
    layout->addWidget(NonBreakingBox = new QCheckBox("Use &nonbreaking spaces when required", this));
    layout->addLayout(AcOkCancelRow(this, OkBtn, CancelBtn));
    BeforeEdit->setText(AcRulesText(SeparatorSetText(rules.SepR), codePage_));
    AfterEdit->setText(AcRulesText(SeparatorSetText(rules.SepL), codePage_));
    DoubleSpaceBox->setChecked(rules.TwoSentSpcs);
    NonBreakingBox->setChecked(rules.NonbrSpcs);
}

void TAutocorrectRulesForm::ApplyTo(TAutocorrectLangOptions& rules) const {
    ReadSeparatorSetText(AcRulesBytes(BeforeEdit->text(), codePage_), rules.SepR);
    ReadSeparatorSetText(AcRulesBytes(AfterEdit->text(), codePage_), rules.SepL);
    rules.TwoSentSpcs = DoubleSpaceBox->isChecked();
    rules.NonbrSpcs = NonBreakingBox->isChecked();
}

bool EditSmartSpaceRules(QWidget* parent, TAutocorrectLangOptions& rules) {
    TAutocorrectRulesForm form(parent, rules);
    if (form.exec() != QDialog::Accepted) return false;
    form.ApplyTo(rules);
    return true;
}

TLangSpecificFlagsForm::TLangSpecificFlagsForm(QWidget* parent, const std::string& caption,
                                               int32_t entry, uint32_t flags)
    : QDialog(parent) {
    setObjectName("LangSpecificFlagsForm");
    setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlagList = new QListWidget(this));
    FlagList->setFont(QFont("Arial"));
    if (const TLangOptionCaptions* options = AcOptionsEntry(entry)) {
        for (int32_t i = 0; i < options->Count && i < 3; ++i) {
            auto* item = new QListWidgetItem(QString::fromUtf8(options->Captions[i]), FlagList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState((flags >> i) & 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
    layout->addLayout(AcOkCancelRow(this, OkBtn, CancelBtn));
}

uint32_t TLangSpecificFlagsForm::Flags(uint32_t flags) const {
    for (int i = 0; i < FlagList->count() && i < 32; ++i) {
        const uint32_t bit = 1u << i;
        flags = FlagList->item(i)->checkState() == Qt::Checked ? flags | bit : flags & ~bit;
    }
    return flags;
}

bool EditLangSpecificFlags(QWidget* parent, const std::string& caption, int32_t entry,
                           uint32_t& flags) {
    if (!AcOptionsEntry(entry)) return false;
    TLangSpecificFlagsForm form(parent, caption, entry, flags);
    if (form.exec() != QDialog::Accepted) return false;
    flags = form.Flags(flags);
    return true;
}

} // namespace vel
