/*
 * Presents one doubtful word with its suggestions, turns the pressed button into an answer, and
 * separately settles the case in which a capitalized word is stored. ShowFor fills the form, runs
 * it and reads two values that ButtonClick left: modal result 1 with Change 1 means replace, 1
 * with Change 0 means leave the word, and another result means cancel. Lasting choices such as
 * Change All, Ignore All or adding a word go straight to the checker before the form closes. Words
 * are held in the checker's language encoding and converted to and from Qt's Unicode text at the
 * edit boxes.
 */
#include "dialogs/gui/SpellcheckForm.h"

#include "core/Languages.h"
#include "core/SpellingText.h"
#include "dialogs/gui/DialogBase.h"
#include "language/Spellcheck.h"
#include "language/WordForms.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

constexpr int32_t kSpellcheckHelpTopic = 20000;
// Applies to both edit boxes; QLineEdit cuts longer text, whether typed or set in code.
constexpr int32_t kMaxWordLength = 63;

// Serves patterns with one or two %s: for a single one the empty second argument is simply not
// used. The result is cut at 1023 bytes.
std::string Printf(const char* pattern, const std::string& a, const std::string& b = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

} // namespace

TSpellcheckForm::TSpellcheckForm(QWidget* parent) : TFormEx(parent) {
    setObjectName("SpellcheckForm");
    SetHelpTopic(kSpellcheckHelpTopic);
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

    // All buttons share one handler and differ by the tag captured here, so what a button does is
    // decided in ButtonClick.
    auto button = [&](const char* caption, int32_t tag) {
        auto* b = new TModalButton(this);
        b->setText(caption);
        b->Cancel = tag == tgCancel; // Esc cancels as the button does
        b->setAutoDefault(false);
        right->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
        return b;
    };
    ChangeBtn = button("&Change", tgChange);
    // Enter thus accepts the replacement, whichever box has the focus.
    ChangeBtn->setDefault(true);
    ChangeAllBtn = button("C&hange All", tgChangeAll);
    IgnoreBtn = button("&Ignore", tgIgnore);
    IgnoreAllBtn = button("Ignore A&ll", tgIgnoreAll);
    AddToLexBtn = button("&Add Document Word to Dictionary", tgAdd);
    AddReplacementToLexBtn = button("Add Sugg. R&eplacement to Dictionary", tgAddReplacement);
    EditLexBtn = button("E&dit...", tgEdit);
    CancelBtn = button("Cancel", tgCancel);
    right->addStretch();

    // The tooltips quote the word, the replacement and the availability of a dictionary, so a
    // change to any of the three rebuilds them.
    connect(MisspeltWordEdt, &QLineEdit::textChanged, this, [this] { UpdateHints(); });
    connect(RplcWithEdt, &QLineEdit::textChanged, this, [this] { UpdateHints(); });
    connect(LexCmbBx, &QComboBox::currentIndexChanged, this, [this] { UpdateHints(); });
    connect(SuggestLstBx, &QListWidget::currentRowChanged, this, [this] { SuggestionClick(); });
    // The first press of the double click has already selected the row, and SuggestionClick has
    // copied it to the replacement box, so Change uses the clicked suggestion.
    connect(SuggestLstBx, &QListWidget::itemDoubleClicked, this, [this] { ButtonClick(tgChange); });
}

// Converts from the language encoding of the current checker, so Checker must be set before any
// word is shown. Without one the text is read as UTF-8.
QString TSpellcheckForm::Wide(const std::string& text) const {
    return Checker ? QString::fromStdU16String(Checker->LanguageTextToWide(text))
                   : QString::fromUtf8(text.c_str());
}

// The reverse of Wide: the checker expects words in its own encoding, so the box must be read
// through this instead of directly.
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
    // The rows follow the order of EditableLexicons, which is why the combo box index can be
    // passed to the checker as the lexicon index.
    for (const std::string& path : Checker->EditableLexicons())
        LexCmbBx->addItem(QFileInfo(QString::fromUtf8(path.c_str())).completeBaseName());
    const bool any = LexCmbBx->count() > 0;
    LexCmbBx->setEnabled(any);
    EditLexBtn->setEnabled(any);
    if (any) {
        // The dictionary last used with this checker is selected again. The clamp covers a list
        // that has become shorter: a remembered 3 with two dictionaries left gives 1.
        const int32_t last = lastLexicon_[Checker];
        LexCmbBx->setCurrentIndex(std::clamp(last, 0, LexCmbBx->count() - 1));
    }
}

void TSpellcheckForm::Fill(TSpellchecker& checker, const std::string& word, bool doubled,
                           const std::vector<std::string>& suggestions,
                           const std::string& replacement, bool singleWord) {
    // Set first, since Wide and FillLexicons below depend on it.
    Checker = &checker;
    singleWord_ = singleWord;
    // Both answers of the previous word are cleared, so a stale one cannot be taken for this
    // word's.
    Change = 0;
    WholeDocumentRequested = false;
    setWindowTitle(QString::fromUtf8(
        Printf("Spellcheck - %s", GetLocaleLangName(static_cast<uint32_t>(checker.Language())))
            .c_str()));
    MisspeltWordLbl->setText(doubled ? "&Doubled words:" : "&Missing from the dictionary:");
    MisspeltWordEdt->setText(Wide(word));
    MisspeltWordEdt->selectAll();
    {
        // Selecting a row would otherwise run SuggestionClick and write to the replacement box
        // while the form is half filled.
        const QSignalBlocker block(SuggestLstBx);
        SuggestLstBx->clear();
        for (const std::string& s : suggestions)
            SuggestLstBx->addItem(Wide(s));
        if (suggestions.empty()) {
            // The placeholder is an ordinary item. Disabling the list is what keeps it from being
            // used, because SuggestionClick ignores a disabled list.
            SuggestLstBx->addItem("(no suggestions)");
            SuggestLstBx->setEnabled(false);
        } else {
            SuggestLstBx->setEnabled(true);
            // The proposed replacement is highlighted if it is among the suggestions; otherwise -1
            // leaves no row selected.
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
    // The dictionary choice is remembered whatever the answer was, but only if there are
    // dictionaries, because an empty combo box would store -1.
    if (!Checker->EditableLexicons().empty()) lastLexicon_[Checker] = LexCmbBx->currentIndex();
    // This also covers the request to check the whole document, which closes with result 2; the
    // caller tells it from a plain cancel by WholeDocumentRequested.
    if (result != 1) return anCancel;
    if (Change == 0) return anIgnore;
    // The caller's string is written for a change only, so the other answers leave it as it was
    // passed in.
    replacement = ReplacementText();
    return anChange;
}

void TSpellcheckForm::SuggestionClick() {
    // There is no current item after the list is cleared or when the proposed replacement matched
    // no suggestion.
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
    // Index -1 means that there is no user dictionary; the hints of the two Add buttons are then
    // emptied because they speak of the current one.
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

// Returns true when a user dictionary exists, offering to create one if there is none. Callers
// must check the result before adding a word.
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
    // The combo box has to show the new dictionary too, and the list is asked again because only
    // it tells whether the creation worked.
    FillLexicons();
    return !Checker->EditableLexicons().empty();
}

void TSpellcheckForm::ButtonClick(int32_t tag) {
    if (!Checker) return;
    const std::string word = WordText(), replacement = ReplacementText();
    // Without a dictionary the index is -1. Raising it to 0 makes it fit the first dictionary,
    // which EnsureUserLexicon may create further down.
    const int32_t lexicon = std::max(LexCmbBx->currentIndex(), 0);
    switch (tag) {
    case tgChange:
        Change = 1;
        SetModalResult(1);
        break;
    case tgChangeAll:
        // A check of one word cannot change the others, so the user is asked to start a full check
        // instead. Result 2 ends this one, and answering No keeps the dialog open.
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
        // The pair is handed to the checker for the other occurrences, while Change makes ShowFor
        // return the replacement for this one.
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
        // The order matters: a dictionary must exist before the word is added. If either step
        // fails the dialog stays open, so the user can choose again.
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
            // Once the word is stored, the rest is the same as pressing Change: the document word
            // is replaced by it.
            ButtonClick(tgChange);
        }
        break;
    case tgEdit:
        // The dialog stays open; the word starts in the editor's entry box.
        if (!Checker->EditableLexicons().empty()) Checker->EditLexiconWords(lexicon, word);
        break;
    case tgCancel:
        SetModalResult(2);
        break;
    default:
        break;
    }
}

// ---- how a word with capitals is stored ----

TCapitalizationPatterns WordCapitalizationPatterns(const std::string& word, int32_t language) {
    // Builds the three spellings from the word in whatever case it comes: "jean-paul" gives lower
    // "jean-paul", upper "JEAN-PAUL" and capitalized "Jean-Paul".
    TCapitalizationPatterns p;
    p.Lower = ToLowerCase(language, word);
    p.Upper = ToUpperCase(language, word);
    // One byte is one character in the language's code page.
    const bool apostrophes = (language & 0x3FF) == 9 || IsElisionLanguage(language);
    p.Capitalized = p.Lower;
    bool upper = true;
    for (size_t i = 0; i < p.Capitalized.size(); ++i) {
        // The unsigned cast keeps characters above 127 from turning negative before the apostrophe
        // test.
        const auto c = static_cast<uint8_t>(p.Capitalized[i]);
        if (upper) p.Capitalized.replace(i, 1, ToUpperCase(language, p.Capitalized.substr(i, 1)));
        // The flag carries over to the next character. In "jean-paul" it is set for j, falls after
        // it, rises again at the hyphen and so capitalizes p. An apostrophe does the same only in
        // languages where apostrophes holds.
        upper = c == '-' || (apostrophes && IsApostropheChar(c, language));
    }
    return p;
}

void TAdjustWordCaseLabel::mousePressEvent(QMouseEvent* event) {
    if (OnClick) OnClick();
    QLabel::mousePressEvent(event);
}

// Qt delivers a normal press before the double click, so OnClick has already chosen the matching
// radio button when OnDoubleClick accepts the dialog.
void TAdjustWordCaseLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDoubleClick) OnDoubleClick();
    QLabel::mouseDoubleClickEvent(event);
}

TAdjustWordCaseFrm::TAdjustWordCaseFrm(QWidget* parent) : TStdDlgForm(400, 230, parent) {
    setObjectName("AdjustWordCaseFrm");
    setWindowTitle("Add Word To Dictionary");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    // Creates one radio button with its label of examples and stores both in the members passed by
    // reference.
    auto choice = [&](const char* caption, QRadioButton*& button, TAdjustWordCaseLabel*& label) {
        button = new QRadioButton(caption, body);
        label = new TAdjustWordCaseLabel(body);
        label->setIndent(20);
        // The capture copies the pointer assigned just above, so each label passes itself to
        // LblClick.
        label->OnClick = [this, label] { LblClick(label); };
        label->OnDoubleClick = [this] { RadBtnDblClick(); };
        // QRadioButton has no double-click signal, so eventFilter watches for the event.
        button->installEventFilter(this);
        layout->addWidget(button);
        layout->addWidget(label);
    };
    choice("This word can be written entirely in &lower case, and three capitalization "
           "patterns are possible for this word:",
           RadBtn1, L1);
    choice("The &first letter of this word is always in upper case, and only two "
           "capitalization patterns are possible for this word:",
           RadBtn2, L2);
    choice("This word is always written entirely in &upper case:", RadBtn3, L3);
    for (QRadioButton* b : {RadBtn1, RadBtn2, RadBtn3})
        b->setStyleSheet("QRadioButton { font-weight: normal; }");
}

void TAdjustWordCaseFrm::LblClick(TAdjustWordCaseLabel* label) {
    // A label that is neither L1 nor L2 is taken for L3.
    QRadioButton* button = label == L1 ? RadBtn1 : label == L2 ? RadBtn2 : RadBtn3;
    button->setChecked(true);
    button->setFocus();
}

void TAdjustWordCaseFrm::RadBtnDblClick() {
    // The same result as OK, which ConfirmWordCapitalization tests for.
    SetModalResult(1);
}

bool TAdjustWordCaseFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == RadBtn1 || watched == RadBtn2 || watched == RadBtn3)) {
        // The button is checked before the dialog closes, because the caller reads the choice from
        // the radio buttons. Returning true keeps the event from reaching the button as well.
        static_cast<QRadioButton*>(watched)->setChecked(true);
        RadBtnDblClick();
        return true;
    }
    return TStdDlgForm::eventFilter(watched, event);
}

// Returns true when the word may be stored, possibly rewritten in the chosen case, and false when
// the user cancels.
bool ConfirmWordCapitalization(std::string& word, int32_t language) {
    // There is nothing to ask for an empty or one-byte word, for one already in lower case, or for
    // one with irregular case; these are kept exactly as written.
    if (word.size() <= 1 || IsAllLowerCase(language, word) || HasIrregularCase(language, word))
        return true;
    const TCapitalizationPatterns p = WordCapitalizationPatterns(word, language);
    auto wide = [language](const std::string& text) {
        return QString::fromStdU16String(LanguageTextToWide(language, text));
    };
    TAdjustWordCaseFrm form;
    form.L3->setText(wide(p.Upper));
    form.L2->setText(wide(p.Capitalized) + "\n" + wide(p.Upper));
    // Each label lists the spellings its choice allows, so L1 reuses the text of L2 and must be
    // filled after it. For "Paris" L3 shows PARIS, L2 adds Paris above it, and L1 adds paris on
    // top.
    form.L1->setText(wide(p.Lower) + "\n" + form.L2->text());
    (IsAllUpperCase(language, word) ? form.RadBtn3 : form.RadBtn2)->setChecked(true);
    // On cancel the word is left unchanged.
    if (form.ShowModal() != 1) return false;
    // The stored spelling is the least capitalized one the choice allows. "PARIS" opens with the
    // third choice selected and stays so if accepted, while picking the first stores "paris".
    word = form.RadBtn1->isChecked()   ? p.Lower
           : form.RadBtn2->isChecked() ? p.Capitalized
                                       : p.Upper;
    return true;
}

} // namespace vel
