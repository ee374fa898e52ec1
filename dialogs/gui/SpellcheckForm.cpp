#include "dialogs/gui/SpellcheckForm.h"

#include "core/Languages.h"
#include "language/Spellcheck.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

constexpr int32_t kHelpTopic = 20000;
constexpr int32_t kMaxWordLength = 63;

std::string Printf(const char* pattern, const std::string& a, const std::string& b = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

} // namespace

TSpellcheckForm::TSpellcheckForm(QWidget* parent) : TFormEx(parent) {
    setObjectName("SpellcheckForm");
    SetHelpTopic(kHelpTopic);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 1);
    layout->addLayout(right);

    MisspeltWordLbl = new QLabel("&Missing from the dictionary:", this);
    MisspeltWordEdt = new QLineEdit(this);
    MisspeltWordEdt->setReadOnly(true);
    MisspeltWordEdt->setMaxLength(kMaxWordLength);
    MisspeltWordLbl->setBuddy(MisspeltWordEdt);
    auto* replaceLbl = new QLabel("Suggested &replacement:", this);
    RplcWithEdt = new QLineEdit(this);
    RplcWithEdt->setMaxLength(kMaxWordLength);
    replaceLbl->setBuddy(RplcWithEdt);
    SuggestLstBx = new QListWidget(this);
    LexCmbBx = new QComboBox(this);
    for (QWidget* w : std::initializer_list<QWidget*>{MisspeltWordLbl, MisspeltWordEdt, replaceLbl,
                                                      RplcWithEdt, SuggestLstBx, LexCmbBx})
        left->addWidget(w);

    auto button = [&](const char* caption, int32_t tag) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        right->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
        return b;
    };
    ChangeBtn = button("&Change", tgChange);
    ChangeBtn->setDefault(true);
    ChangeAllBtn = button("C&hange All", tgChangeAll);
    IgnoreBtn = button("&Ignore", tgIgnore);
    IgnoreAllBtn = button("Ignore A&ll", tgIgnoreAll);
    AddToLexBtn = button("&Add Document Word to Dictionary", tgAdd);
    AddReplacementToLexBtn = button("Add Sugg. R&eplacement to Dictionary", tgAddReplacement);
    EditLexBtn = button("E&dit...", tgEdit);
    CancelBtn = button("Cancel", tgCancel);
    right->addStretch();

    connect(MisspeltWordEdt, &QLineEdit::textChanged, this, [this] { UpdateHints(); });
    connect(RplcWithEdt, &QLineEdit::textChanged, this, [this] { UpdateHints(); });
    connect(LexCmbBx, &QComboBox::currentIndexChanged, this, [this] { UpdateHints(); });
    connect(SuggestLstBx, &QListWidget::currentRowChanged, this, [this] { SuggestionClick(); });
    connect(SuggestLstBx, &QListWidget::itemDoubleClicked, this, [this] { ButtonClick(tgChange); });
}

QString TSpellcheckForm::Wide(const std::string& text) const {
    return Checker ? QString::fromStdU16String(Checker->LanguageTextToWide(text))
                   : QString::fromUtf8(text.c_str());
}

std::string TSpellcheckForm::WordText() const {
    const std::u16string text = MisspeltWordEdt->text().toStdU16String();
    return Checker ? Checker->WideToLanguageText(text) : MisspeltWordEdt->text().toStdString();
}

std::string TSpellcheckForm::ReplacementText() const {
    const std::u16string text = RplcWithEdt->text().toStdU16String();
    return Checker ? Checker->WideToLanguageText(text) : RplcWithEdt->text().toStdString();
}

void TSpellcheckForm::FillLexicons() {
    LexCmbBx->clear();
    if (!Checker) return;
    for (const std::string& path : Checker->EditableLexicons())
        LexCmbBx->addItem(QFileInfo(QString::fromUtf8(path.c_str())).completeBaseName());
    const bool any = LexCmbBx->count() > 0;
    LexCmbBx->setEnabled(any);
    EditLexBtn->setEnabled(any);
    if (any) {
        const int32_t last = lastLexicon_[Checker];
        LexCmbBx->setCurrentIndex(std::clamp(last, 0, LexCmbBx->count() - 1));
    }
}

void TSpellcheckForm::Fill(TSpellchecker& checker, const std::string& word, bool doubled,
                           const std::vector<std::string>& suggestions,
                           const std::string& replacement, bool singleWord) {
    Checker = &checker;
    singleWord_ = singleWord;
    Change = 0;
    WholeDocumentRequested = false;
    setWindowTitle(QString::fromUtf8(
        Printf("Spellcheck - %s", GetLocaleLangName(static_cast<uint32_t>(checker.Language())))
            .c_str()));
    MisspeltWordLbl->setText(doubled ? "&Doubled words:" : "&Missing from the dictionary:");
    MisspeltWordEdt->setText(Wide(word));
    MisspeltWordEdt->selectAll();
    {
        const QSignalBlocker block(SuggestLstBx);
        SuggestLstBx->clear();
        for (const std::string& s : suggestions)
            SuggestLstBx->addItem(Wide(s));
        if (suggestions.empty()) {
            SuggestLstBx->addItem("(no suggestions)");
            SuggestLstBx->setEnabled(false);
        } else {
            SuggestLstBx->setEnabled(true);
            const auto found = std::find(suggestions.begin(), suggestions.end(), replacement);
            SuggestLstBx->setCurrentRow(
                found == suggestions.end() ? -1 : static_cast<int>(found - suggestions.begin()));
        }
    }
    RplcWithEdt->setText(Wide(replacement));
    RplcWithEdt->selectAll();
    IgnoreBtn->setEnabled(!singleWord);
    FillLexicons();
    UpdateHints();
    RplcWithEdt->setFocus();
}

TSpellcheckForm::TAnswer TSpellcheckForm::ShowFor(TSpellchecker& checker, const std::string& word,
                                                  bool doubled,
                                                  const std::vector<std::string>& suggestions,
                                                  std::string& replacement, bool singleWord) {
    Fill(checker, word, doubled, suggestions, replacement, singleWord);
    const int32_t result = ShowModal();
    if (!Checker->EditableLexicons().empty()) lastLexicon_[Checker] = LexCmbBx->currentIndex();
    if (result != 1) return anCancel;
    if (Change == 0) return anIgnore;
    replacement = ReplacementText();
    return anChange;
}

void TSpellcheckForm::SuggestionClick() {
    if (!SuggestLstBx->isEnabled() || !SuggestLstBx->currentItem()) return;
    RplcWithEdt->setText(SuggestLstBx->currentItem()->text());
}

void TSpellcheckForm::UpdateHints() {
    const std::string word = WordText(), replacement = ReplacementText();
    auto hint = [](QPushButton* b, const std::string& text) {
        b->setToolTip(QString::fromUtf8(text.c_str()));
    };
    hint(ChangeBtn,
         Printf("Replace current document occurrence of \"%s\" with \"%s\"", word, replacement));
    hint(ChangeAllBtn,
         Printf("Replace all document occurrences of \"%s\" with \"%s\"", word, replacement));
    hint(IgnoreBtn, Printf("Ignore current document occurrence of \"%s\"", word));
    hint(IgnoreAllBtn, Printf("Ignore all document occurrences of \"%s\"", word));
    const bool lexicon = LexCmbBx->currentIndex() >= 0;
    hint(AddToLexBtn,
         lexicon ? Printf("Add document word \"%s\" to current user dictionary", word) : "");
    hint(AddReplacementToLexBtn,
         lexicon && !replacement.empty()
             ? Printf("Suggested replacement \"%s\"\ris added to the current user "
                      "dictionary\rand substitutes for the document word",
                      replacement)
             : "");
}

bool TSpellcheckForm::EnsureUserLexicon() {
    if (!Checker) return false;
    if (!Checker->EditableLexicons().empty()) return true;
    const std::string question =
        Printf("No custom dictionary is currently available for this language (%s). Would you "
               "like to create one?",
               GetLocaleLangName(static_cast<uint32_t>(Checker->Language())));
    if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return false;
    Checker->AddLexicon(Checker->GetNewUserLexiconFileName(), luEditableCreate);
    FillLexicons();
    return !Checker->EditableLexicons().empty();
}

void TSpellcheckForm::ButtonClick(int32_t tag) {
    if (!Checker) return;
    const std::string word = WordText(), replacement = ReplacementText();
    const int32_t lexicon = std::max(LexCmbBx->currentIndex(), 0);
    switch (tag) {
    case tgChange:
        Change = 1;
        SetModalResult(1);
        break;
    case tgChangeAll:
        if (singleWord_) {
            if (ShowMessageBox("This function requires spellchecking of the entire "
                               "document.\r\rDo you want Velmoran to start spellchecking the "
                               "whole document?",
                               mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes) {
                WholeDocumentRequested = true;
                SetModalResult(2);
            }
            break;
        }
        Checker->AddChangeAllPair(word, replacement);
        Change = 1;
        SetModalResult(1);
        break;
    case tgIgnore:
        Change = 0;
        SetModalResult(1);
        break;
    case tgIgnoreAll:
        Checker->IgnoreWord(word);
        Change = 0;
        SetModalResult(1);
        break;
    case tgAdd:
        if (EnsureUserLexicon() && Checker->AddUserWord(word, lexicon)) {
            Change = 0;
            SetModalResult(1);
        }
        break;
    case tgAddReplacement:
        if (replacement.empty()) {
            RplcWithEdt->setFocus();
            ShowInfoMessage("Please specify the word you want added to the dictionary.");
        } else if (EnsureUserLexicon() && Checker->AddUserWord(replacement, lexicon)) {
            ButtonClick(tgChange);
        }
        break;
    case tgEdit:
        // The dictionary editor is not part of the program yet.
        ShowInfoMessage("Editing the words of a dictionary is not available yet.");
        break;
    case tgCancel:
        SetModalResult(2);
        break;
    default:
        break;
    }
}

} // namespace vel
