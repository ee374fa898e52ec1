/*
 * Edits two parts of a language's AutoCorrect rule set: the smart-space signs with their switches,
 * and a flags word shown as a check list. Each Edit function builds its dialog on the stack, runs
 * it modally and writes the caller's data only after OK; until then changes live in the widgets
 * alone. The sign sets travel as bytes of the language's code page and become Unicode for the
 * edits, then bytes again when applied.
 */
#include "dialogs/gui/AutocorrectRulesForm.h"

#include "core/ConstTables.h"
#include "language/AutocorrectRules.h"
#include "language/WordForms.h"
#include "panels/gui/InsertSymbol.h"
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
#include <vector>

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

// The new buttons are stored through the reference parameters, which sets the form's members. The
// dialog owns them, but the row has no parent until the caller adds it to a layout.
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
    // Null stands for no options; the list form and EditLangSpecificFlags both rely on it for an
    // out-of-range index such as -1.
    if (entry < 0 || entry >= static_cast<int32_t>(std::size(AutocorrectLangOptionCaptions)))
        return nullptr;
    return &AutocorrectLangOptionCaptions[entry];
}

// The signs the picker offers: those of the punctuation mask above the space and the two
// dashes, as Unicode characters.
std::vector<int32_t> AcPickableSigns() {
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t c = InternalToSeparatorChar(i);
        // The punctuation test takes the internal index i, while the cut at 32 looks at the
        // character c it maps to; the two are not interchangeable.
        if (c <= 32 || !IsSeparatorPunctuation(i)) continue;
        // Bytes from 128 to 159 do not match Unicode in this code page: 0x96, for instance, is the
        // en dash U+2013. The picker therefore gets the converted character.
        const std::u16string wide = AnsiToWide(1252, std::string(1, static_cast<char>(c)));
        if (wide.size() == 1) codes.push_back(wide[0]);
    }
    return codes;
}

void AcPickInto(QLineEdit* edit) {
    std::string font = "Times New Roman";
    const std::vector<int32_t> allowed = AcPickableSigns();
    const int32_t code = PickSymbol(font, 0, &allowed, psmFixedFont);
    // A result below '!' (33), zero and negative ones included, leaves the edit untouched.
    if (code < u'!') return;
    int32_t at = 0;
    const std::u16string now(reinterpret_cast<const char16_t*>(edit->text().utf16()),
                             static_cast<size_t>(edit->text().size()));
    const std::u16string text = AddSmartSpaceSign(now, static_cast<char16_t>(code), at);
    edit->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    edit->setSelection(at, 1);
}

} // namespace

// The search comes first, so a sign is not entered twice. Only the first character decides about
// the separating space: ". ," plus ';' gives ". , ;" with at = 4, " ." plus ',' gives " .," with
// at = 2, and an empty text gives just the sign at 0.
std::u16string AddSmartSpaceSign(std::u16string text, char16_t sign, int32_t& at) {
    const size_t found = text.find(sign);
    if (found != std::u16string::npos) {
        at = static_cast<int32_t>(found);
        return text;
    }
    if (!text.empty() && text.front() != u' ') text += u' ';
    at = static_cast<int32_t>(text.size());
    text += sign;
    return text;
}

TAutocorrectRulesForm::TAutocorrectRulesForm(QWidget* parent, const TAutocorrectLangOptions& rules)
    : QDialog(parent), codePage_(SpellingCodePage(rules.Language)) {
    setObjectName("AutocorrectRulesForm");
    setWindowTitle("Smart Space Management");
    auto* layout = new QVBoxLayout(this);
    QFont signs("Times New Roman");
    signs.setPointSize(10);
    auto* before = new QLabel("Space &BEFORE the following punctuation signs:", this);
    layout->addWidget(before);
    auto* beforeRow = new QHBoxLayout;
    beforeRow->addWidget(BeforeEdit = new QLineEdit(this));
    beforeRow->addWidget(BeforeMapBtn = new QPushButton("Character map", this));
    layout->addLayout(beforeRow);
    before->setBuddy(BeforeEdit);
    auto* after = new QLabel("Space &AFTER the following punctuation signs:", this);
    layout->addWidget(after);
    auto* afterRow = new QHBoxLayout;
    afterRow->addWidget(AfterEdit = new QLineEdit(this));
    afterRow->addWidget(AfterMapBtn = new QPushButton("Character map", this));
    layout->addLayout(afterRow);
    after->setBuddy(AfterEdit);
    connect(BeforeMapBtn, &QPushButton::clicked, this, [this] { AcPickInto(BeforeEdit); });
    connect(AfterMapBtn, &QPushButton::clicked, this, [this] { AcPickInto(AfterEdit); });
    BeforeEdit->setFont(signs);
    AfterEdit->setFont(signs);
    layout->addWidget(DoubleSpaceBox = new QCheckBox("Allow double &space between sentences", this));
    layout->addWidget(NonBreakingBox = new QCheckBox("Use &nonbreaking spaces when required", this));
    layout->addLayout(AcOkCancelRow(this, OkBtn, CancelBtn));
    // The sets cross over: SepR fills the BEFORE edit and SepL the AFTER edit. ApplyTo uses the
    // same pairing, so the two places must change together.
    BeforeEdit->setText(AcRulesText(SeparatorSetText(rules.SepR), codePage_));
    AfterEdit->setText(AcRulesText(SeparatorSetText(rules.SepL), codePage_));
    DoubleSpaceBox->setChecked(rules.TwoSentSpcs);
    NonBreakingBox->setChecked(rules.NonbrSpcs);
}

// Only these four members of the rule set are written. The code page was fixed from the rule set's
// language at construction, so the bytes go back in the page they were read with.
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
        // Shows at most three options, even if Count is larger. With flags 5 (binary 101) items 0
        // and 2 start checked and item 1 does not.
        for (int32_t i = 0; i < options->Count && i < 3; ++i) {
            auto* item = new QListWidgetItem(QString::fromUtf8(options->Captions[i]), FlagList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState((flags >> i) & 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
    layout->addLayout(AcOkCancelRow(this, OkBtn, CancelBtn));
}

// Starts from the given flags, so bits without an item survive: with two items, the first
// unchecked and the second checked, binary 10101 becomes 10110. The limit of 32 keeps the shift
// within the word.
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
