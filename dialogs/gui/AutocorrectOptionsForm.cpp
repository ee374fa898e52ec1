/*
 * Edits one language's AutoCorrect rules together with the program-wide switches and file
 * extensions. Rule and extension edits go straight into the objects in use, while the switches
 * stay in a local copy until OK. Handlers change this data first and then call UpdateControls,
 * which sets checks and button states from it; updating_ keeps the signals this raises from being
 * taken as user input. accept stores the switches and saves the rules, and reject copies back the
 * state taken at construction. Each change to the pair list is followed by RebuildIndex before the
 * next lookup.
 */
#include "dialogs/gui/AutocorrectOptionsForm.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "dialogs/gui/AutocorrectRulesForm.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/SpellingLookup.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectPairFile.h"
#include "language/AutocorrectRules.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "panels/gui/InsertSymbol.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/gui/StrLstEdit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace vel {

namespace {

// "Are you sure that you want close this dialog without adding "%s" to the list?"
constexpr uint8_t kUnaddedPairMessage = 42;

// The twelve switches the dialog shows, in its order; the other bits are kept.
struct TAcSwitchBox {
    uint16_t Bit;
    const char* Caption;
};
// SwitchBoxes[i] stands for row i, and fixed positions are used elsewhere: the constructor lays
// out 0, 1 to 9, 10 and 11 in separate places, and UpdateControls turns off box 5, the ordinals.
// Moving a row means changing those indexes too.
constexpr TAcSwitchBox kAcSwitchBoxes[TAutocorrectOptionsForm::SWITCH_COUNT] = {
    {0x0001, "Autocorrect as you &type"},
    {0x0002, "Correct TWo INitial CApita&ls"},
    {0x0004, "Capitalize first letter of &sentences"},
    {0x0008, "Correct accidental use of &cAPS LOCK key"},
    {0x0010, "Smart space mana&gement"},
    {0x0040, "Format ordinals (&1st, 2nd, etc) with superscript"},
    {0x0080, "Format fractions (1/2) with s&uperscript and subscript (\u00BD)"},
    {0x0100, "Format Internet addresses with &hyperlinks"},
    {0x0200, "Replace manual &bulleting or numbering with automatic"},
    {0x1000, "Replace h&yphens with horizontal line"},
    {0x0020, "R&eplace text"},
    {0x0400, "Spellchec&ker's \"Change All\" automatically adds associated words to this list"},
};

QString AcQ(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string AcW(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// ok tells whether the file could be opened. An empty file gives ok true and an empty string.
std::string ReadWholeFile(const std::string& fileName, bool& ok) {
    std::ifstream in(fileName, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// The rules are held by reference and must outlive the dialog. The backups are copied before any
// control can change the data, so that reject can restore it.
TAutocorrectOptionsForm::TAutocorrectOptionsForm(QWidget* parent, TAutocorrectLangOptions& rules,
                                                 const std::string& languageName)
    : QDialog(parent), rules_(rules), backup_(std::make_unique<TAutocorrectLangOptions>(rules)),
      fileExtsBackup_(Options().FileExts), switches_(Options().AutocorrectFlags) {
    setObjectName("AutocorrectOptionsForm");
    setWindowTitle(QString("AutoCorrect Options: %1").arg(QString::fromStdString(languageName)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SwitchBoxes[0] = new QCheckBox(kAcSwitchBoxes[0].Caption, this));
    layout->addWidget(new QLabel("Options", this));
    auto* grid = new QGridLayout;
    // Boxes 1 to 9 fill columns of five, downwards first: box 5 goes to row 4, column 0 and box 6
    // to row 0, column 1.
    for (int i = 1; i < 10; ++i) {
        SwitchBoxes[i] = new QCheckBox(QString::fromUtf8(kAcSwitchBoxes[i].Caption), this);
        grid->addWidget(SwitchBoxes[i], (i - 1) % 5, (i - 1) / 5);
    }
    layout->addLayout(grid);
    auto* lists = new QHBoxLayout;
    lists->addWidget(ExceptionsBtn = new QPushButton("Except&ions...", this));
    lists->addWidget(RulesBtn = new QPushButton("Rules...", this));
    lists->addWidget(OrdinalsBtn = new QPushButton("Ordi&nals...", this));
    lists->addWidget(FileExtBtn = new QPushButton("Supp&orted File Extensions...", this));
    lists->addWidget(OtherExBtn = new QPushButton("Other E&xceptions...", this));
    lists->addStretch();
    layout->addLayout(lists);
    auto* quotes = new QHBoxLayout;
    quotes->addWidget(QuotesBox = new QCheckBox("Replace \"&quotes\" with", this));
    const char16_t* const kStyles[4] = {u"\u201C \u201D", u"\u00AB \u00BB", u"\u201E \u201C",
                                        u"\u00BB \u00AB"};
    for (int i = 0; i < 4; ++i)
        quotes->addWidget(QuoteStyles[i] = new QRadioButton(AcQ(kStyles[i]), this));
    layout->addLayout(quotes);
    layout->addWidget(SwitchBoxes[10] = new QCheckBox(kAcSwitchBoxes[10].Caption, this));
    auto* pairs = new QGridLayout;
    // The labels' access keys lead to their boxes (a label without a buddy shows its "&").
    auto* replaceLabel = new QLabel("&Replace:", this);
    auto* withLabel = new QLabel("&With:", this);
    pairs->addWidget(replaceLabel, 0, 0);
    pairs->addWidget(withLabel, 0, 1);
    pairs->addWidget(ReplaceEdit = new QLineEdit(this), 1, 0);
    ReplaceEdit->setMaxLength(static_cast<int>(AUTOCORRECT_KEY_LIMIT));
    replaceLabel->setBuddy(ReplaceEdit);
    auto* with = new QHBoxLayout;
    with->addWidget(WithEdit = new QLineEdit(this));
    withLabel->setBuddy(WithEdit);
    with->addWidget(WithMapBtn = new QPushButton("Character map", this));
    pairs->addLayout(with, 1, 1);
    pairs->addWidget(PairList = new QListWidget(this), 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddBtn = new QPushButton("&Add", this));
    buttons->addWidget(ReplaceBtn = new QPushButton("Re&place", this));
    buttons->addWidget(DeleteBtn = new QPushButton("&Delete", this));
    buttons->addWidget(LoadBtn = new QPushButton("Load Fro&m File...", this));
    buttons->addWidget(SaveBtn = new QPushButton("Sa&ve To File...", this));
    buttons->addWidget(RestoreBtn = new QPushButton("Restore De&fault...", this));
    buttons->addStretch();
    pairs->addLayout(buttons, 1, 2, 2, 1);
    layout->addLayout(pairs);
    layout->addWidget(SwitchBoxes[11] = new QCheckBox(kAcSwitchBoxes[11].Caption, this));
    auto* row = new QHBoxLayout;
    row->addWidget(MoreOptBtn = new QPushButton("More Options...", this));
    row->addStretch();
    row->addWidget(OkBtn = new QPushButton("OK", this));
    row->addWidget(CancelBtn = new QPushButton("Cancel", this));
    OkBtn->setDefault(true);
    layout->addLayout(row);

    for (QCheckBox* box : SwitchBoxes)
        connect(box, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    connect(QuotesBox, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    for (QRadioButton* r : QuoteStyles)
        connect(r, &QRadioButton::toggled, this, [this] { ControlChanged(); });
    connect(ReplaceEdit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(WithEdit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(PairList, &QListWidget::itemSelectionChanged, this, [this] { ListClicked(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { Add(); });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] { Replace(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { Delete(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, "Load From File", {},
                                                          "Text files (*.txt);;All files (*.*)");
        if (!name.isEmpty()) LoadFrom(name.toStdString());
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getSaveFileName(this, "Save To File", {}, "Text files (*.txt)");
        if (!name.isEmpty()) SaveTo(name.toStdString());
    });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox("Do you want to restore the default \"Replace With\" pairs?",
                           mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes)
            RestoreDefaults();
    });
    connect(ExceptionsBtn, &QPushButton::clicked, this, [this] { EditCapSentExceptions(); });
    connect(OtherExBtn, &QPushButton::clicked, this, [this] { EditOtherExceptions(); });
    connect(OrdinalsBtn, &QPushButton::clicked, this, [this] { EditOrdinals(); });
    connect(FileExtBtn, &QPushButton::clicked, this, [this] { EditFileExtensions(); });
    connect(RulesBtn, &QPushButton::clicked, this, [this] { EditRules(); });
    connect(MoreOptBtn, &QPushButton::clicked, this, [this] { EditMoreOptions(); });
    connect(WithMapBtn, &QPushButton::clicked, this, [this] {
        std::string font =
            QFontDatabase::families().contains("Arial Unicode MS") ? "Arial Unicode MS" : "Arial";
        const int32_t code = PickSymbol(font, 0, nullptr, psmChooseFont);
        // A result of 0 or less inserts nothing. A picked character goes in at the cursor and
        // replaces any selected text.
        if (code > 0) WithEdit->insert(QString(QChar(static_cast<char16_t>(code))));
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    FillList(-1);
    UpdateControls();
}

TAutocorrectOptionsForm::~TAutocorrectOptionsForm() = default;

// Reads all switches and quote settings back from the controls, whichever one was toggled. While
// UpdateControls sets them they hold a mix of old and new state, so nothing is read then.
void TAutocorrectOptionsForm::ControlChanged() {
    if (updating_) return;
    for (int i = 0; i < SWITCH_COUNT; ++i) {
        const uint16_t bit = kAcSwitchBoxes[i].Bit;
        // Only this box's bit changes: 0x0805 with the 0x0004 box unchecked becomes 0x0801, and
        // 0x0800, which has no box, stays.
        switches_ =
            static_cast<uint16_t>(SwitchBoxes[i]->isChecked() ? switches_ | bit : switches_ & ~bit);
    }
    rules_.AllowQuotes = QuotesBox->isChecked();
    for (int i = 0; i < 4; ++i)
        if (QuoteStyles[i]->isChecked()) rules_.Quotes = static_cast<uint8_t>(i);
    UpdateControls();
}

// Keys are stored as bytes in the code page of the rules' language, so the typed text is converted
// before it is looked up, compared or stored.
std::string TAutocorrectOptionsForm::ReplaceKey() const {
    return WideToAnsi(SpellingCodePage(rules_.Language), AcW(ReplaceEdit->text()));
}

// Builds an entry in its stored form: key, tab, marker, then the replacement as hex text. The
// replacement, unlike the key, does not pass through the code page.
std::string TAutocorrectOptionsForm::NewItem() const {
    return ReplaceKey() + "\t" + std::string(WIDE_VALUE_MARKER) +
           WideToHexText(AcW(WithEdit->text()));
}

// Must run after each change to the data or to the two edit fields. It changes no rule or switch
// itself; a disabled box keeps its bit.
void TAutocorrectOptionsForm::UpdateControls() {
    updating_ = true;
    for (int i = 0; i < SWITCH_COUNT; ++i)
        SwitchBoxes[i]->setChecked((switches_ & kAcSwitchBoxes[i].Bit) != 0);
    QuotesBox->setChecked(rules_.AllowQuotes);
    for (int i = 0; i < 4; ++i) {
        QuoteStyles[i]->setEnabled(rules_.AllowQuotes);
        QuoteStyles[i]->setChecked(rules_.Quotes == i);
    }
    SwitchBoxes[5]->setEnabled(!rules_.Ordinals.empty());
    ExceptionsBtn->setEnabled((switches_ & 0x0004) != 0);
    RulesBtn->setEnabled((switches_ & 0x0010) != 0);
    OrdinalsBtn->setVisible(rules_.OrdinalsEditable);
    MoreOptBtn->setVisible(rules_.LanguageOptionsEntry >= 0);
    const bool hasKey = !ReplaceEdit->text().isEmpty();
    const int32_t found = hasKey ? rules_.FindReplacement(ReplaceKey()) : -1;
    // A found index is not enough, so the keys are compared as well. With "teh" stored and typed,
    // Add is off, and Replace is on only if the entry built from the fields differs from the
    // stored one. A find with another key leaves Add on and merely scrolls the list there.
    const bool exact = found >= 0 && rules_.GetPair(static_cast<size_t>(found)).Key == ReplaceKey();
    AddBtn->setEnabled(hasKey && !exact);
    ReplaceBtn->setEnabled(exact && rules_.Replacements[static_cast<size_t>(found)] != NewItem());
    DeleteBtn->setEnabled(PairList->currentRow() >= 0 && !PairList->selectedItems().isEmpty());
    if (found >= 0) PairList->scrollToItem(PairList->item(found), QListWidget::PositionAtTop);
    updating_ = false;
}

// Rebuilds the list so that row i shows Replacements[i]. Other methods use the row as an index
// into the rules, so the list must not sort its rows itself. A select outside the list, such as
// -1, leaves nothing selected. ListClicked is muted meanwhile, so callers that want the edit
// fields to follow the selection call it afterwards.
void TAutocorrectOptionsForm::FillList(int32_t select) {
    updating_ = true;
    PairList->clear();
    const uint32_t page = SpellingCodePage(rules_.Language);
    for (size_t i = 0; i < rules_.Replacements.size(); ++i) {
        const TReplaceTextPair pair = rules_.GetPair(i);
        // A no-break space shows as the sign the document display marks it with.
        std::u16string value;
        for (size_t k = 0; k < pair.WideValue.size(); ++k) {
            // In "a^s^b" the match at k = 1 adds one sign and moves k to 3; the loop steps to 4,
            // the "b". The row then shows three characters.
            if (std::u16string_view(pair.WideValue).substr(k, 3) == u"^s^") {
                value += char16_t(0x00B0);
                k += 2;
            } else {
                value += pair.WideValue[k];
            }
        }
        PairList->addItem(AcQ(AnsiToWide(page, pair.Key)) + "\t" + AcQ(value));
    }
    if (select >= 0 && select < PairList->count()) PairList->setCurrentRow(select);
    updating_ = false;
}

void TAutocorrectOptionsForm::ListClicked() {
    if (updating_) return;
    const int row = PairList->currentRow();
    updating_ = true;
    if (row < 0 || PairList->selectedItems().isEmpty()) {
        ReplaceEdit->clear();
        WithEdit->clear();
    } else {
        const TReplaceTextPair pair = rules_.GetPair(static_cast<size_t>(row));
        ReplaceEdit->setText(AcQ(AnsiToWide(SpellingCodePage(rules_.Language), pair.Key)));
        // The field gets the stored text with "^s^" as it is, not the sign shown in the list, so
        // that Replace writes the same code back.
        WithEdit->setText(AcQ(pair.WideValue));
    }
    updating_ = false;
    UpdateControls();
}

// The button state already says that a key is typed and that no pair found for it has the same
// key, so it serves as the precondition here. The typed text stays in the fields afterwards.
void TAutocorrectOptionsForm::Add() {
    if (!AddBtn->isEnabled()) return;
    const std::string item = NewItem();
    rules_.Replacements.push_back(item);
    // Sorted the rule set's way: the merged list of additions alone.
    std::string joined;
    for (const std::string& s : rules_.Replacements)
        joined += (joined.empty() ? "" : "||") + s;
    rules_.Replacements = LoadMergedList(rules_.Language, joined, "", "", true, true);
    rules_.RebuildIndex();
    // Merging may move the entry, so its row is searched for. If the merged list does not hold it
    // unchanged, the index equals the row count and FillList selects nothing.
    const auto at = std::find(rules_.Replacements.begin(), rules_.Replacements.end(), item);
    FillList(static_cast<int32_t>(at - rules_.Replacements.begin()));
    UpdateControls();
}

// The new entry has the same key as the old one, so it takes its place without another merge and
// the row number stays valid.
void TAutocorrectOptionsForm::Replace() {
    if (!ReplaceBtn->isEnabled()) return;
    const int32_t at = rules_.FindReplacement(ReplaceKey());
    if (at < 0) return;
    rules_.Replacements[static_cast<size_t>(at)] = NewItem();
    rules_.RebuildIndex();
    FillList(at);
    UpdateControls();
}

void TAutocorrectOptionsForm::Delete() {
    const int row = PairList->currentRow();
    if (row < 0 || row >= static_cast<int>(rules_.Replacements.size())) return;
    rules_.Replacements.erase(rules_.Replacements.begin() + row);
    rules_.RebuildIndex();
    // The next pair moves up and is selected, or the one above after the last row: with five
    // pairs, deleting row 4 selects min(4, 3) = 3. Deleting the only pair gives -1, and
    // ListClicked then empties the edit fields.
    FillList(std::min(row, static_cast<int>(rules_.Replacements.size()) - 1));
    ListClicked();
}

// The pairs of the file replace the whole list rather than being added to it. A file that cannot
// be opened leaves the list alone and gives false; left-out lines are only reported and the result
// is still true.
bool TAutocorrectOptionsForm::LoadFrom(const std::string& fileName) {
    bool ok = false;
    const std::string bytes = ReadWholeFile(fileName, ok);
    if (!ok) {
        ShowMessageBox("The file \"" + fileName + "\" cannot be read.", mtError, ButtonBit(mbOK));
        return false;
    }
    const TPairFileRead read = ReadAutocorrectPairFile(bytes, rules_.Language);
    std::string joined;
    for (const std::string& s : read.Items)
        joined += (joined.empty() ? "" : "||") + s;
    rules_.Replacements = LoadMergedList(rules_.Language, joined, "", "", true, true);
    rules_.RebuildIndex();
    FillList(-1);
    ListClicked();
    if (read.DroppedLines > 0)
        ShowInfoMessage(std::to_string(read.DroppedLines) +
                        " line(s) of the file are no \"Replace\" and \"With\" pair (a key of at "
                        "most 32 characters, a tab, the text) and were left out.");
    return true;
}

// Writes the rules as they now stand in the dialog, including edits not yet confirmed with OK.
bool TAutocorrectOptionsForm::SaveTo(const std::string& fileName) {
    // beside the file and renamed over it: a full disk leaves the old file whole
    try {
        WriteFileAtomic(fileName, WriteAutocorrectPairFile(rules_));
    } catch (const std::system_error&) {
        ShowMessageBox("The file \"" + fileName + "\" cannot be written.", mtError,
                       ButtonBit(mbOK));
        return false;
    }
    return true;
}

// Only the pairs go back to their defaults; the exception lists, ordinals and quote settings stay
// as edited. Cancel still brings the former pairs back.
void TAutocorrectOptionsForm::RestoreDefaults() {
    rules_.Replacements = DefaultAutocorrectRules(rules_.Language).Replacements;
    rules_.RebuildIndex();
    FillList(-1);
    ListClicked();
}

namespace {

bool AcEditList(std::vector<std::string>& items, const char* caption, const char* label,
                uint32_t language, TStringItemCheck check) {
    TStringListEditor editor;
    editor.Caption = caption;
    editor.LabelCaption = label;
    editor.Language = language;
    editor.ItemCheck = std::move(check);
    return EditStringList(items, editor);
}

} // namespace

void TAutocorrectOptionsForm::EditCapSentExceptions() {
    AcEditList(rules_.CapSentExceptions, "AutoCorrect Exceptions",
               "Do&n't capitalize after:", static_cast<uint32_t>(rules_.Language + 1024),
               [](const std::string& item) { return IsValidCapSentException(item); });
}

void TAutocorrectOptionsForm::EditOtherExceptions() {
    AcEditList(rules_.OtherExceptions, "AutoCorrect Exceptions",
               "Do&n't correct:", static_cast<uint32_t>(rules_.Language + 1024), {});
}

void TAutocorrectOptionsForm::EditOrdinals() {
    if (!AcEditList(rules_.Ordinals, "AutoCorrect Ordinals",
                    "&Superscript ordinals terminated with:",
                    static_cast<uint32_t>(rules_.Language + 1024), {}))
        return;
    // The edited list may be in any order, so it no longer counts as sorted. UpdateControls then
    // turns the ordinals box on or off, as the list may have been filled or emptied.
    rules_.OrdinalsSorted = false;
    UpdateControls();
}

// The extensions belong to the program options, not to the language, so they are edited there
// directly and have a backup of their own.
void TAutocorrectOptionsForm::EditFileExtensions() {
    AcEditList(Options().FileExts, "Supported File Extensions",
               "File e&xtensions:", UserDefaultLangId(),
               [](const std::string& item) { return IsValidFileExtension(item); });
}

void TAutocorrectOptionsForm::EditRules() {
    EditSmartSpaceRules(this, rules_);
}

void TAutocorrectOptionsForm::EditMoreOptions() {
    EditLangSpecificFlags(this, "AutoCorrect - Additional Options", rules_.LanguageOptionsEntry,
                          rules_.Flags);
}

void TAutocorrectOptionsForm::accept() {
    // An enabled Add button means that a typed key is not in the list and would be lost. Answering
    // No returns before anything is stored and keeps the dialog open.
    if (AddBtn->isEnabled()) {
        // An optional message: the user may have told it to stop asking.
        std::string question = OptionalMessages[kUnaddedPairMessage].Text;
        // The message text must contain "%s": with none found, the position would be out of range
        // and replace would throw.
        question.replace(question.find("%s"), 2, ReplaceEdit->text().toStdString());
        if (ShowOptionalMessage(question, mtConfirmation, kUnaddedPairMessage) == mrNo) return;
    }
    Options().AutocorrectFlags = switches_;
    rules_.Save(OptionsHolder().GetStorage());
    // The exception lists and the pairs count in spelling too.
    if (auto* spelling = dynamic_cast<TSpellcheckManager*>(SpellingLookup())) spelling->ReloadAll();
    QDialog::accept();
}

// Esc and the window's close button come here too. The backup is copied into the same rule object,
// so references to it stay valid, and the index is rebuilt for the restored pairs. The switches
// need no undoing in the options, as only accept writes them there.
void TAutocorrectOptionsForm::reject() {
    rules_ = *backup_;
    rules_.RebuildIndex();
    Options().FileExts = fileExtsBackup_;
    switches_ = Options().AutocorrectFlags;
    QDialog::reject();
}

// Opens the dialog on the rule set the manager hands out for the language, not on a copy. A given
// replace text is filled in as the key and the With field gets the keyboard. Setting the text also
// updates the buttons, so Add is on at once if the key has no pair yet.
void ShowAutocorrectOptions(QWidget* parent, int32_t language, const std::u16string& replace) {
    const auto* sets = dynamic_cast<const TAutocorrectRuleSets*>(AutocorrectLookup());
    if (!sets) {
        ShowInfoMessage("The AutoCorrect rules are not available.");
        return;
    }
    TAutocorrectLangOptions& rules = sets->Manager().GetLangOptions(language);
    TAutocorrectOptionsForm form(parent, rules, GetLocaleLangName(static_cast<uint32_t>(language)));
    if (!replace.empty()) {
        form.ReplaceEdit->setText(AcQ(replace));
        form.WithEdit->setFocus();
    }
    form.exec();
}

} // namespace vel
