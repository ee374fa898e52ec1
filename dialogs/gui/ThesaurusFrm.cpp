/*
 * Looks up a phrase and lets the user go from meanings to synonyms to a replacement text. Each
 * lookup replaces the stored meanings and refills the meanings list; selecting a meaning fills the
 * synonyms, and selecting a synonym fills the replacement box. Double-clicking a synonym starts a
 * new lookup with it. The lookup is a function passed in, so the form does not depend on where the
 * meanings come from.
 */
#include "dialogs/gui/ThesaurusFrm.h"

#include "dialogs/gui/DialogBase.h"
#include "ui/gui/DlgButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vel {

namespace {

// The thesaurus marks some synonyms with how they relate ("speech (generic term)"): the word
// itself replaces the phrase and is looked up.
QString PlainSynonym(const QString& synonym) {
    QString word = synonym.trimmed();
    if (word.endsWith(u')')) {
        // Only the last bracketed part is cut, so "a (b) (c)" becomes "a (b)". Text without a
        // space before its bracket is left whole.
        const qsizetype open = word.lastIndexOf(QStringLiteral(" ("));
        if (open > 0) word.truncate(open);
    }
    return word.trimmed();
}

} // namespace

TThesaurusForm::TThesaurusForm(const std::u16string& phrase, bool canReplace, TLookup lookup)
    : TStdDlgForm(460, 330), lookup_(std::move(lookup)) {
    setWindowTitle(QStringLiteral("Thesaurus"));
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    LookedUpEdt = new QLineEdit(body);
    LookUpBtn = new QPushButton(QStringLiteral("&Look Up"), body);
    auto* row = new QHBoxLayout;
    row->addWidget(BuddyLabel("Look up:", LookedUpEdt, body));
    row->addWidget(LookedUpEdt, 1);
    row->addWidget(LookUpBtn);
    grid->addLayout(row, 0, 0, 1, 2);
    MeaningsLstBx = new QListWidget(body);
    SynonymsLstBx = new QListWidget(body);
    grid->addWidget(BuddyLabel("&Meanings:", MeaningsLstBx, body), 1, 0);
    grid->addWidget(BuddyLabel("&Synonyms:", SynonymsLstBx, body), 1, 1);
    grid->addWidget(MeaningsLstBx, 2, 0);
    grid->addWidget(SynonymsLstBx, 2, 1);
    NotFoundLbl = new QLabel(body);
    grid->addWidget(NotFoundLbl, 3, 0, 1, 2);
    ReplaceEdt = new QLineEdit(body);
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(BuddyLabel("&Replace with:", ReplaceEdt, body));
    replaceRow->addWidget(ReplaceEdt, 1);
    grid->addLayout(replaceRow, 4, 0, 1, 2);

    // The first button is the one that accepts the dialog. Without permission to replace it is
    // greyed together with the replacement box, while lookups still work.
    if (TDlgButton* ok = DlgButtons->Buttons[0]) {
        ok->setText(QStringLiteral("&Replace"));
        ok->setEnabled(canReplace);
    }
    ReplaceEdt->setEnabled(canReplace);
    connect(LookUpBtn, &QPushButton::clicked, this,
            [this] { LookUp(LookedUpEdt->text().toStdU16String()); });
    connect(LookedUpEdt, &QLineEdit::returnPressed, this,
            [this] { LookUp(LookedUpEdt->text().toStdU16String()); });
    connect(MeaningsLstBx, &QListWidget::currentRowChanged, this,
            [this](int row) { ShowSynonyms(row); });
    connect(SynonymsLstBx, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // Clearing the list signals an empty text; ignoring it keeps the replacement box as it was
        // during a new lookup.
        if (!text.isEmpty()) ReplaceEdt->setText(PlainSynonym(text));
    });
    connect(SynonymsLstBx, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) {
                // The text is copied out of the item first, because the lookup clears the list and
                // deletes that item.
                LookUp(PlainSynonym(item->text()).toStdU16String());
            });
    // Comes after the connections, since the first meaning's synonyms are filled in through the
    // row-change signal.
    LookUp(phrase);
}

// An empty text, or a form without a lookup function, gives no meanings. The "not in the
// thesaurus" note appears only for a text that was really entered, so an empty box shows none.
void TThesaurusForm::LookUp(const std::u16string& text) {
    LookedUpEdt->setText(W(text));
    meanings_ = text.empty() || !lookup_ ? std::vector<TThesaurusMeaning>() : lookup_(text);
    MeaningsLstBx->clear();
    SynonymsLstBx->clear();
    for (const TThesaurusMeaning& meaning : meanings_)
        MeaningsLstBx->addItem(W(meaning.Definition));
    NotFoundLbl->setText(!text.empty() && meanings_.empty()
                             ? QStringLiteral("\"%1\" is not in the thesaurus.").arg(W(text))
                             : QString());
    // Selecting the row makes ShowSynonyms run, so the synonyms need no separate call.
    if (!meanings_.empty()) MeaningsLstBx->setCurrentRow(0);
}

void TThesaurusForm::ShowSynonyms(int meaning) {
    SynonymsLstBx->clear();
    // The row is -1 when the meanings list is cleared; the synonyms then stay empty.
    if (meaning < 0 || meaning >= static_cast<int>(meanings_.size())) return;
    for (const std::u16string& synonym : meanings_[static_cast<size_t>(meaning)].Synonyms)
        SynonymsLstBx->addItem(W(synonym));
}

std::u16string TThesaurusForm::Replacement() const {
    return ReplaceEdt->text().trimmed().toStdU16String();
}

// Returns true only when OK was pressed and the trimmed replacement is not empty. On OK the output
// is overwritten even if it is empty; on cancel it is left alone.
bool ShowThesaurusWindow(const std::u16string& phrase, bool canReplace, int32_t language,
                         std::u16string& replacement) {
    TThesaurusForm form(phrase, canReplace,
                        [language](std::u16string_view text) {
                            // Fetched anew at each lookup; a language without a thesaurus gives no
                            // meanings, so the form reports the word as not found.
                            const TThesaurus* thesaurus = ThesaurusOf(language);
                            return thesaurus ? thesaurus->Lookup(text)
                                             : std::vector<TThesaurusMeaning>();
                        });
    if (form.ShowModal() != mrOK) return false;
    replacement = form.Replacement();
    return !replacement.empty();
}

} // namespace vel
