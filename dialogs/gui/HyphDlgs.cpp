/*
 * Runs three dialogs: the hyphenation options of a document, the user's own pattern list for a
 * language, and the choice of a break inside a single word. Callers use the Show functions, which
 * build a form, run it modally and copy the outcome out according to the modal result. The pattern
 * dialog edits a copy of the list, but both other dialogs hand it the list held by the hyphenation
 * manager, so an accepted edit is in the shared language data at once. Cancelling the options puts
 * that shared list back, while cancelling the single-word dialog leaves it changed. The
 * single-word dialog leans on a box widget that measures the letters, turns clicks into break
 * positions and tells the form when the choice changes.
 */
#include "dialogs/gui/HyphDlgs.h"

#include "core/Languages.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/gui/DialogBase.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/ShellServices.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vel {

namespace {

// Twips of the hyphenation zone the options accept.
constexpr int32_t kMinZone = 144;
// At 1440 twips to the inch the accepted range runs from 0.1 inch (144) to 22 inches (31680).
constexpr int32_t kMaxZone = 31680;
constexpr int32_t kMaxConsecutive = 32767;
// Serves both as the index into OptionalMessages and as the number handed to ShowOptionalMessage,
// so the two uses have to stay in step.
constexpr uint8_t kManualAndAutomaticMessage = 28;
// The modal result of the Manual button. It must differ from mrOK, because ShowHyphenationOptions
// tells the two apart by it and returns 2 instead of 0.
constexpr int32_t kManualResult = 6;

// The name is put in by search and replace rather than by a format call, so a percent sign in it
// would do no harm. A pattern without "%s" comes back unchanged.
QString Caption(const char* pattern, int32_t language) {
    std::string name = GetLocaleLangName(static_cast<uint32_t>(language));
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return Q(text);
}

// Blanks around the text and the case of its letters do not matter, so a user may type the words
// by hand.
bool IsNoLimitText(const std::string& text) {
    return QString::fromStdString(text).trimmed().compare(kNoLimitText, Qt::CaseInsensitive) == 0;
}

// Shows a limit of 0 as words. Signals are blocked so that the swap of text is not taken for
// typing, and the form's OnParseText reads the words back as 0. Invalid text is left alone for the
// check on OK to report.
void ShowLimit(TUpDownEdit* edit) {
    if (edit->IsValueValid() && edit->Value() == 0) {
        const QSignalBlocker block(edit);
        edit->setText(kNoLimitText);
    }
}

} // namespace

// ---- the options ----

THyphOptForm::THyphOptForm(const THyphenationSettings& settings, int32_t language)
    : TStdDlgForm(360, 200), Language(language), settings_(settings) {
    // Fills the controls from the settings. Nothing is written back until Settings() is called
    // after the dialog has closed.
    setWindowTitle(Caption("Hyphenation: %s", language));
    SetHelpTopic(37510);
    QWidget* body = DialogBody(*this);
    auto* grid = new QGridLayout(body);
    AutoChkBx = new QCheckBox("&Automatically hyphenate document", body);
    CustomizeBtn = new QPushButton("C&ustomize...", body);
    CapsChkBx = new QCheckBox("Hyphenate words in &CAPS", body);
    HyphZoneUpDnEdt = new TUpDownEdit(body);
    HyphZoneUpDnEdt->SetNrOfDigitsAfterSeparator(2);
    HyphZoneUpDnEdt->SetTailString(GetUnitSuffix());
    // The edit works in the user's unit, so the limits are converted from twips just as the value
    // is; Settings() converts back.
    HyphZoneUpDnEdt->Min = TwipsToUnitValue(kMinZone);
    HyphZoneUpDnEdt->Max = TwipsToUnitValue(kMaxZone);
    ConsecHyphLimitUpDnEdt = new TUpDownEdit(body);
    ConsecHyphLimitUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    ConsecHyphLimitUpDnEdt->Increment = 1;
    ConsecHyphLimitUpDnEdt->Min = 0;
    ConsecHyphLimitUpDnEdt->Max = kMaxConsecutive;
    // Gives the edit a meaning for the "no limit" words. Returning false leaves the value
    // untouched for text that is something else.
    ConsecHyphLimitUpDnEdt->OnParseText = [](const std::string& text, int32_t& value) {
        if (!IsNoLimitText(text)) return false;
        value = 0;
        return true;
    };
    // No ModalResult is set on this button: DlgButtonClick sets the result itself once the values
    // have passed their checks.
    ManualBtn = new TModalButton(body);
    ManualBtn->setText("&Manual...");
    ManualBtn->OnClick = [this](TModalButton* sender) { DlgButtonClick(sender); };

    grid->addWidget(AutoChkBx, 0, 0, 1, 2);
    grid->addWidget(CustomizeBtn, 0, 2);
    grid->addWidget(CapsChkBx, 1, 0, 1, 2);
    grid->addWidget(BuddyLabel("Hyphenation &zone:", HyphZoneUpDnEdt, body), 2, 0);
    grid->addLayout(WithRoomForArrows(HyphZoneUpDnEdt), 2, 1);
    grid->addWidget(BuddyLabel("&Limit consecutive hyphens to:", ConsecHyphLimitUpDnEdt, body), 3,
                    0);
    grid->addLayout(WithRoomForArrows(ConsecHyphLimitUpDnEdt), 3, 1);
    grid->addWidget(ManualBtn, 3, 2);
    grid->setRowStretch(4, 1);

    AutoChkBx->setChecked(settings.Automatic != 0);
    CapsChkBx->setChecked(settings.Capitals != 0);
    // A zone out of range is shown all the same, so that OK reports it.
    HyphZoneUpDnEdt->RangeCheck = false;
    HyphZoneUpDnEdt->SetValue(TwipsToUnitValue(settings.Zone));
    HyphZoneUpDnEdt->RangeCheck = true;
    // Unlike the zone, a limit out of range is quietly brought inside it: -1 is shown as no limit
    // and 40000 as 32767, and OK then stores that value.
    ConsecHyphLimitUpDnEdt->SetValue(std::clamp(settings.ConsecutiveLimit, 0, kMaxConsecutive));
    ShowLimit(ConsecHyphLimitUpDnEdt);
    // The words have to be restored after typing as well as after stepping with the arrows, hence
    // the same call from both places.
    connect(ConsecHyphLimitUpDnEdt, &QLineEdit::editingFinished, this,
            [this] { ShowLimit(ConsecHyphLimitUpDnEdt); });
    ConsecHyphLimitUpDnEdt->OnStep = [](TUpDownEdit* edit) { ShowLimit(edit); };
    connect(CustomizeBtn, &QPushButton::clicked, this, [this] { CustomizeBtnClick(); });
}

// Starts from the settings the dialog was given, so members without a control here keep their
// values. The two edits are expected to be valid, which DlgButtonClick sees to before it lets OK
// or Manual through.
THyphenationSettings THyphOptForm::Settings() const {
    THyphenationSettings settings = settings_;
    settings.Automatic = AutoChkBx->isChecked() ? 1 : 0;
    settings.Capitals = CapsChkBx->isChecked() ? 1 : 0;
    settings.Zone = UnitValueToTwips(HyphZoneUpDnEdt->Value());
    settings.ConsecutiveLimit = ConsecHyphLimitUpDnEdt->Value();
    return settings;
}

// Works on the manager's own data for the language, not on a copy. ShowHyphenationOptions saved
// the list and the Modified flag beforehand and restores both if the options are cancelled.
void THyphOptForm::CustomizeBtnClick() {
    TLangHyphData& data = GetHyphManager()->GetLangData(Language);
    if (ShowCustomizeHyphenation(data.UserPatterns, Language, "")) data.Modified = 1;
}

// Decides whether a button may close the dialog. Cancel leaves before the checks, so a wrong
// number cannot keep the user from getting out.
void THyphOptForm::DlgButtonClick(QObject* sender) {
    const bool manual = sender == ManualBtn;
    if (!manual && TDlgButtons::KindOf(sender) == bkCancel) return;
    for (TUpDownEdit* edit : {HyphZoneUpDnEdt, ConsecHyphLimitUpDnEdt}) {
        if (!edit->IsValueValid()) {
            // A result of 0 keeps the dialog open; the first invalid edit is reported and the
            // other has to wait for the next try.
            SetModalResult(0);
            edit->ReportInvalidValue();
            return;
        }
    }
    if (manual) {
        // Manual and automatic hyphenation are not combined without asking. Any answer but Yes
        // returns with the box still checked and no result set; Yes clears the box, so the
        // settings handed back have Automatic at 0.
        if (AutoChkBx->isChecked()) {
            if (ShowOptionalMessage(OptionalMessages[kManualAndAutomaticMessage].Text,
                                    mtConfirmation, kManualAndAutomaticMessage) != mrYes)
                return;
            AutoChkBx->setChecked(false);
        }
        SetModalResult(kManualResult);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// Returns 0 for OK, 2 for Manual and 1 for anything else. The settings are written in the first
// two cases alone.
int32_t ShowHyphenationOptions(THyphenationSettings& settings, int32_t language) {
    TLangHyphData& data = GetHyphManager()->GetLangData(language);
    // These must be copies taken before the form runs, as Customize changes the data behind the
    // reference while the form is open.
    const THyphPatternList savedPatterns = data.UserPatterns;
    const uint8_t savedModified = data.Modified;
    THyphOptForm form(settings, language);
    const int32_t result = form.ShowModal();
    if (result == mrOK || result == kManualResult) {
        settings = form.Settings();
        return result == mrOK ? 0 : 2;
    }
    // Undoes pattern lists that were accepted with OK in the Customize dialog during this run of
    // the options.
    data.UserPatterns = savedPatterns;
    data.Modified = savedModified;
    return 1;
}

// ---- the user patterns ----

TCustomizeHyphForm::TCustomizeHyphForm(const THyphPatternList& patterns, int32_t language,
                                       const std::string& initial)
    : List(patterns), Language(language) {
    // List is the form's own copy of the patterns, so adding, deleting and loading do not reach
    // the caller until ShowCustomizeHyphenation copies it back.
    setWindowTitle(Caption("Customize Hyphenation: %s", language));
    SetHelpTopic(37500);
    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel("Use this dialog to create custom lists of hyphenation patterns for specific "
                   "words. The custom patterns found in the current list will substitute for the "
                   "default patterns normally used or suggested by Automatic Hyphenation.",
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    layout->addWidget(new QLabel("Examples: com-bi-na-tion, draught.", this));

    QFont arial("Arial");
    PatternEdt = new QLineEdit(this);
    PatternEdt->setFont(arial);
    AddBtn = new TModalButton(this);
    AddBtn->setText("&Add");
    layout->addWidget(BuddyLabel("Hyphenation &pattern:", PatternEdt, this));
    auto* row = new QHBoxLayout;
    row->addWidget(PatternEdt, 1);
    row->addWidget(AddBtn);
    layout->addLayout(row);

    auto* lower = new QHBoxLayout;
    PatternLstBx = new QListWidget(this);
    PatternLstBx->setFont(arial);
    lower->addWidget(PatternLstBx, 1);
    auto* buttons = new QVBoxLayout;
    DelBtn = new QPushButton("&Delete", this);
    LoadBtn = new QPushButton("&Load from File...", this);
    SaveBtn = new QPushButton("&Save to File...", this);
    // OK gets no ModalResult because OKBtnClick may have to ask first. Cancel needs no question
    // and closes through its result.
    OKBtn = new TModalButton(this);
    OKBtn->setText("OK");
    OKBtn->setDefault(true);
    CancelBtn = new TModalButton(this);
    CancelBtn->setText("Cancel");
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->Cancel = true;
    for (QPushButton* button : {static_cast<QPushButton*>(DelBtn), LoadBtn, SaveBtn})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    lower->addLayout(buttons);
    layout->addLayout(lower, 1);
    resize(420, 400);

    // Typing drives the whole form: each change of the text looks for a matching row and sets the
    // buttons anew.
    connect(PatternEdt, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    AddBtn->OnClick = [this](TModalButton*) { AddBtnClick(); };
    // This signal also comes when code changes the row, which is why such changes are made with
    // updating_ set.
    connect(PatternLstBx, &QListWidget::currentRowChanged, this, [this] { PatternLstBxClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    OKBtn->OnClick = [this](TModalButton*) { OKBtnClick(); };

    // The file choosers are held as replaceable functions, and the Load and Save handlers treat an
    // empty one as nothing chosen.
    ChooseLoadFile = [this](std::string& file) {
        TOpenDialog dialog(this);
        dialog.Title = "Load Hyphenation Patterns";
        dialog.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
        dialog.DefaultExt = "txt";
        dialog.Options |= ofPathMustExist | ofFileMustExist;
        dialog.SetInitialDir(GetDefaultDocFolder(Options()));
        if (!dialog.Execute()) return false;
        file = dialog.FileName;
        return true;
    };
    ChooseSaveFile = [this](std::string& file) {
        TSaveDialog dialog(this);
        dialog.Title = "Save Hyphenation Patterns";
        dialog.Filter = "Text Files (*.txt)|*.txt";
        dialog.DefaultExt = "txt";
        dialog.Options |= ofOverwritePrompt;
        const std::string folder = GetDefaultDocFolder(Options());
        dialog.SetInitialDir(folder);
        dialog.FileName = WithSlash(folder) + ProposedPatternFileName(folder);
        if (!dialog.Execute()) return false;
        file = dialog.FileName;
        return true;
    };

    // The list must be filled before the text is set, since the text selects a row in it. The
    // closing UpdateControls is needed for an empty initial pattern, where setText changes nothing
    // and sends no signal.
    FillListBox();
    PatternEdt->setText(Q(initial));
    UpdateControls();
}

// The pattern in the form HyphPatternText gives it. Comparing, adding and the question on OK all
// use this rather than the raw text.
std::string TCustomizeHyphForm::PatternText() const {
    return HyphPatternText(S(PatternEdt->text()));
}

// Keeps row i of the list box equal to List.Patterns[i], which the other methods rely on when they
// use a row as an index. The old value of updating_ is put back, so a call made while it is set
// does not end the caller's guard.
void TCustomizeHyphForm::FillListBox() {
    const bool updating = updating_;
    updating_ = true;
    PatternLstBx->clear();
    for (const std::string& pattern : List.Patterns)
        PatternLstBx->addItem(Q(pattern));
    updating_ = updating;
}

// Brings the selected row and the buttons in line with the text. With fromListClick the view is
// not scrolled and the selection is not dropped when nothing matches, as the user has just picked
// the row. It leaves updating_ false whatever it was before, so callers guard their own row
// changes separately.
void TCustomizeHyphForm::UpdateControls(bool fromListClick) {
    updating_ = true;
    const std::string pattern = PatternText();
    const std::string key = HyphPatternKey(pattern);
    const int32_t found = key.empty() ? -1 : List.FindPrefix(key);
    // Selecting a match while the user types must not run PatternLstBxClick, which would replace
    // the half-typed text with the listed pattern; updating_ prevents that.
    if (found >= 0) {
        PatternLstBx->setCurrentRow(found);
        if (!fromListClick) PatternLstBx->scrollToItem(PatternLstBx->item(found));
    } else if (!fromListClick) {
        PatternLstBx->setCurrentRow(-1);
    }
    const int32_t selected = PatternLstBx->currentRow();
    const bool listed =
        std::find(List.Patterns.begin(), List.Patterns.end(), pattern) != List.Patterns.end();
    // A pattern already listed exactly as typed cannot be added again. OKBtnClick also reads this
    // state to learn whether something typed would be lost.
    AddBtn->setEnabled(!pattern.empty() && !listed);
    // Being selected is not enough, as the lookup goes by prefix: the whole key has to be equal
    // for the button to offer replacing.
    const bool replaces =
        selected >= 0 && List.KeysEqual(List.Keys[static_cast<size_t>(selected)], key);
    AddBtn->setText(replaces ? "&Replace" : "&Add");
    DelBtn->setEnabled(selected >= 0);
    updating_ = false;
}

// Makes the same choice as the button's caption: an equal key at the selected row is overwritten
// in place, anything else is inserted where List.Insert decides.
void TCustomizeHyphForm::AddBtnClick() {
    const std::string pattern = PatternText();
    if (pattern.empty()) return;
    const int32_t selected = PatternLstBx->currentRow();
    int32_t index = selected;
    if (selected >= 0 &&
        List.KeysEqual(List.Keys[static_cast<size_t>(selected)], HyphPatternKey(pattern))) {
        // Patterns and Keys are parallel lists and have to be changed together at the same index.
        List.Patterns[static_cast<size_t>(selected)] = pattern;
        List.Keys[static_cast<size_t>(selected)] = HyphPatternKey(pattern);
    } else {
        index = List.Insert(pattern);
    }
    FillListBox();
    // The refill dropped the selection, so the row is chosen again under the guard; UpdateControls
    // then sets the buttons for it.
    updating_ = true;
    PatternLstBx->setCurrentRow(index);
    updating_ = false;
    UpdateControls();
}

// Copies the chosen pattern into the edit. The edit's signal is blocked because it would run
// UpdateControls as if the user had typed, with scrolling.
void TCustomizeHyphForm::PatternLstBxClick() {
    if (updating_) return;
    const int32_t selected = PatternLstBx->currentRow();
    if (selected < 0) return;
    {
        const QSignalBlocker block(PatternEdt);
        PatternEdt->setText(Q(List.Patterns[static_cast<size_t>(selected)]));
    }
    UpdateControls(true);
}

void TCustomizeHyphForm::DelBtnClick() {
    const int32_t selected = PatternLstBx->currentRow();
    if (selected < 0) return;
    List.Erase(selected);
    FillListBox();
    // The row that moves up takes over the selection, or the new last one. Deleting row 2 of 3
    // gives min(2, 1) = 1; deleting the sole row gives min(0, -1) = -1, which empties the edit and
    // selects nothing.
    const int32_t next = std::min(selected, List.Count() - 1);
    {
        const QSignalBlocker block(PatternEdt);
        PatternEdt->setText(next >= 0 ? Q(List.Patterns[static_cast<size_t>(next)]) : QString());
    }
    updating_ = true;
    PatternLstBx->setCurrentRow(next);
    updating_ = false;
    UpdateControls(true);
}

// Replaces the working list with the patterns of a file. When no file is chosen or it cannot be
// read, the list stays as it was.
void TCustomizeHyphForm::LoadBtnClick() {
    std::string file;
    PushCurrentFolder();
    // The answer is kept in a variable so that the pop is reached before the early return; push
    // and pop have to pair up.
    const bool chosen = ChooseLoadFile && ChooseLoadFile(file);
    PopCurrentFolder();
    if (!chosen) return;
    std::string bytes;
    try {
        bytes = ReadRegularFile(file, kMaxPatternFileBytes);
    } catch (const std::system_error& e) {
        // ReadRegularFile is given a size limit, and a file beyond it gets a message of its own
        // naming that limit.
        if (e.code().value() == EFBIG)
            ShowErrorMessage("Cannot open file \"" + file + "\": it is larger than " +
                             kPatternFileLimitText + ", the most a pattern file can be.");
        else
            ShowErrorMessage("Cannot open file \"" + file + "\".");
        return;
    }
    // The bytes are read in the language's code page, with 1252 standing in where the lookup gives
    // 0.
    const uint32_t codePage = GetLangCodePage(static_cast<uint32_t>(Language));
    const TPatternFileLines read = ReadPatternFileText(bytes, codePage ? codePage : 1252);
    List.Assign(read.Patterns);
    FillListBox();
    // Clearing an edit that is already empty sends no signal, so the controls are updated
    // explicitly.
    PatternEdt->clear();
    UpdateControls();
    std::string notLoaded;
    // Lines left out are counted in two groups and told in a single message. With 2 dropped and 1
    // too long it holds both sentences, parted by "\r"; with neither, no message appears.
    if (read.Dropped > 0)
        notLoaded = std::to_string(read.Dropped) +
                    " line(s) of the file were not loaded: they were empty, or held "
                    "characters that this language's patterns cannot hold.";
    if (read.TooLong > 0)
        notLoaded += (notLoaded.empty() ? "" : "\r") + std::to_string(read.TooLong) +
                     " line(s) of the file were not loaded: they were longer than a word can "
                     "be (" +
                     std::to_string(kMaxHyphPatternLetters) + " letters).";
    if (!notLoaded.empty()) ShowInfoMessage(notLoaded);
}

// Writes the list as it stands in the dialog, including changes not yet confirmed with OK. A
// failure is reported and the dialog stays open with the list intact.
void TCustomizeHyphForm::SaveBtnClick() {
    std::string file;
    PushCurrentFolder();
    const bool chosen = ChooseSaveFile && ChooseSaveFile(file);
    PopCurrentFolder();
    if (!chosen) return;
    try {
        WriteFileAtomic(file, PatternFileText(List.Patterns));
    } catch (const std::exception&) {
        ShowErrorMessage("Cannot write file \"" + file + "\".");
    }
}

void TCustomizeHyphForm::OKBtnClick() {
    // An enabled Add button means the edit holds a pattern that is not in the list. Answering Yes
    // closes without it; any other answer keeps the dialog open.
    if (AddBtn->isEnabled()) {
        MessageDlgInfo.Caption.clear();
        const std::string question =
            "Are you sure that you want to close this dialog without adding the \"" +
            PatternText() + "\" pattern?";
        if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return;
    }
    SetModalResult(mrOK);
}

// The caller's list is overwritten on OK and left alone otherwise. True means OK was pressed, not
// that something differs, so callers mark the data as modified after each OK.
bool ShowCustomizeHyphenation(THyphPatternList& patterns, int32_t language,
                              const std::string& initial) {
    TCustomizeHyphForm form(patterns, language, initial);
    if (form.ShowModal() != mrOK) return false;
    patterns = form.List;
    return true;
}

// ---- manual hyphenation ----

int32_t TManualHyphForm::LastLeft = TManualHyphForm::kNoPosition;
// The bottom edge is remembered instead of the top because the form's height can differ from word
// to word; this way the buttons come up at the same height on screen.
int32_t TManualHyphForm::LastBottom = TManualHyphForm::kNoPosition;

// The font is set here, before SetWord measures with it, and paintEvent draws with the same one.
THyphenationBox::THyphenationBox(QWidget* parent) : QWidget(parent) {
    QFont font("Arial");
    font.setPointSize(12);
    font.setBold(true);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
}

void THyphenationBox::SetWord(const QString& word, const std::vector<int32_t>& breaks,
                              int32_t leading, int32_t trailing) {
    Word = word;
    Breaks = breaks;
    Leading = leading;
    Trailing = trailing;
    const QFontMetrics metrics(font());
    // Boundaries[i] is the left edge of letter i, with one more entry for the end of the word and
    // a spare pixel after each letter. Advances of 9, 10 and 8 give 0, 10, 21, 30, and the box
    // becomes 30 + 8 = 38 wide, 4 pixels of margin on either side.
    Boundaries.assign(1, 0);
    for (const QChar c : word)
        Boundaries.push_back(Boundaries.back() + metrics.horizontalAdvance(c) + 1);
    setFixedSize(Boundaries.back() + 8, metrics.height() + 8);
}

void THyphenationBox::SetBreak(int32_t position) {
    // -1 stands for no hyphen and passes unclamped. The inner max keeps the upper bound from
    // falling below the lower one in a short word, which std::clamp does not allow; the result is
    // then FirstAllowed().
    if (position != -1)
        position = std::clamp(position, FirstAllowed(), std::max(FirstAllowed(), LastAllowed()));
    // An unchanged choice neither repaints nor calls back.
    if (position == Chosen) return;
    Chosen = position;
    update();
    if (OnBreakChanged) OnBreakChanged();
}

// Finds the break nearest to a click. With boundaries 0, 10, 21, 30 and x = 20, at is 16: 21 is 5
// away and 10 is 6 away, so the answer is 2; at x = 19 it is 1. A tie goes to the left.
int32_t THyphenationBox::BreakAt(int32_t x) const {
    const auto n = static_cast<int32_t>(Boundaries.size()) - 1;
    const int32_t at = x - 4;
    // Starting at n - 2 makes n - 1 the highest answer, so a click on the last letter gives the
    // break before it. A click left of the word, or a word of one letter, finds nothing.
    for (int32_t i = n - 2; i >= 0; --i) {
        const int32_t b = Boundaries[static_cast<size_t>(i)];
        if (b > at) continue;
        const int32_t next = Boundaries[static_cast<size_t>(i + 1)];
        return next - at < at - b ? i + 1 : i;
    }
    return kNoChoiceYet;
}

void THyphenationBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int32_t position = BreakAt(static_cast<int32_t>(event->position().x()));
    // The position may still lie outside the allowed range; SetBreak clamps it.
    if (position != kNoChoiceYet) SetBreak(position);
}

// Paints from back to front: the grey and white ground, the frame, the suggested breaks, the
// letters, and last the chosen break, whose markers lie over the frame.
void THyphenationBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    // The index is clamped because Leading + 1 or length - Trailing can fall outside a short word.
    const auto boundary = [this](int32_t k) {
        return Boundaries[static_cast<size_t>(
            std::clamp<int32_t>(k, 0, static_cast<int32_t>(Boundaries.size()) - 1))];
    };
    const auto length = static_cast<int32_t>(Word.size());
    painter.fillRect(rect(), palette().color(QPalette::Button));
    int32_t whiteFrom = 3, whiteTo = w - 4;
    if (Leading > 0) {
        const int32_t right = boundary(Leading + 1) + 4;
        painter.fillRect(QRect(QPoint(4, 3), QPoint(right - 1, h - 4)), QColor(0xC0, 0xC0, 0xC0));
        whiteFrom = right;
    }
    if (Trailing > 0) {
        const int32_t left = boundary(length - Trailing) + 4;
        painter.fillRect(QRect(QPoint(left, 3), QPoint(w - 5, h - 4)), QColor(0xC0, 0xC0, 0xC0));
        whiteTo = left;
    }
    // The grey ends may meet or overlap. With boundaries 0, 10, 21, 30 and both counts at 1, both
    // edges are 21 + 4 = 25 and no white is left.
    if (whiteTo > whiteFrom)
        painter.fillRect(QRect(QPoint(whiteFrom, 3), QPoint(whiteTo - 1, h - 4)), Qt::white);
    // A sunken double frame.
    painter.setPen(Qt::gray);
    painter.drawLine(1, 1, w - 2, 1);
    painter.drawLine(1, 1, 1, h - 2);
    painter.setPen(Qt::white);
    painter.drawLine(w - 1, 1, w - 1, h - 1);
    painter.drawLine(1, h - 1, w - 1, h - 1);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawLine(2, 2, w - 3, 2);
    painter.drawLine(2, 2, 2, h - 3);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(w - 2, 2, w - 2, h - 2);
    painter.drawLine(2, h - 2, w - 2, h - 2);

    painter.setPen(Qt::red);
    // The line stands one pixel left of the letter, which is drawn at boundary + 4; that is the
    // spare pixel SetWord added. Breaks at the very start or end of the word are skipped.
    for (const int32_t b : Breaks)
        if (b > 0 && b < length) painter.drawLine(boundary(b) + 3, 3, boundary(b) + 3, h - 4);

    painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int32_t baseline = (h - metrics.height()) / 2 + metrics.ascent();
    // Letters are drawn singly so that they sit exactly on the boundaries that clicks and break
    // lines are reckoned from.
    for (int32_t i = 0; i < length; ++i)
        painter.drawText(boundary(i) + 4, baseline, QString(Word[i]));

    // A negative choice has no marker. Otherwise blue arrowheads stand at top and bottom, with a
    // line between them that is red if the break is also a suggested one.
    if (Chosen >= 0) {
        const int32_t b = boundary(Chosen);
        const bool suggested = std::find(Breaks.begin(), Breaks.end(), Chosen) != Breaks.end();
        const QColor blue(Qt::blue);
        painter.setPen(blue);
        // Rows grow from 3 pixels wide at the tip to 9 at the box's edge, all centred on b + 3.
        for (int32_t row = 0; row < 4; ++row) {
            const int32_t y = 3 - row, width = 3 + 2 * row, x = b + 2 - row;
            painter.drawLine(x, y, x + width - 1, y);
            painter.drawLine(x, h - 4 + row, x + width - 1, h - 4 + row);
        }
        painter.drawLine(b + 3, 4, b + 3, 6);
        painter.drawLine(b + 3, h - 7, b + 3, h - 5);
        painter.setPen(suggested ? Qt::red : blue);
        painter.drawLine(b + 3, 7, b + 3, h - 7);
    }
}

TManualHyphForm::TManualHyphForm(const std::u16string& word, int32_t language,
                                 const std::vector<int32_t>& breaks, int32_t leading,
                                 int32_t trailing)
    : Language(language) {
    setWindowTitle(Caption("Manual Hyphenation: %s", language));
    SetHelpTopic(37520);
    Lbl1 = new QLabel("Click where you want to insert a hyphen:", this);
    Box = new THyphenationBox(this);
    Lbl2 = new QLabel("The red lines show hyphenation suggested by Velmoran.", this);
    YesBtn = new TModalButton(this);
    YesBtn->setText("&Hyphenate");
    YesBtn->ModalResult = mrYes;
    NoBtn = new TModalButton(this);
    NoBtn->setText("Do&n't Hyphenate");
    NoBtn->ModalResult = mrNo;
    CustomizeBtn = new QPushButton("C&ustomize...", this);
    CancelBtn = new TModalButton(this);
    CancelBtn->setText("Cancel");
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->Cancel = true;
    YesBtn->setEnabled(false);
    connect(CustomizeBtn, &QPushButton::clicked, this, [this] { CustomizeBtnClick(); });

    // The order matters: the word has to be set before suggestions are tested against its allowed
    // range, the callback has to be in place before SetSuggestions picks a break, and Arrange
    // needs the box's size and the note's visibility.
    Box->SetWord(W(word), breaks, leading, trailing);
    Box->OnBreakChanged = [this] { BreakChanged(); };
    SetSuggestions(breaks);
    Arrange();
}

// Selects the last suggestion that lies in the allowed range, as later ones overwrite earlier
// ones: 2, 4 and 6 with a range of 2 to 5 end at 4.
void TManualHyphForm::SetSuggestions(const std::vector<int32_t>& breaks) {
    Box->Breaks = breaks;
    bool set = false;
    for (const int32_t b : breaks)
        if (b >= Box->FirstAllowed() && b <= Box->LastAllowed()) {
            Box->SetBreak(b);
            set = true;
        }
    // With no usable suggestion the choice becomes "no hyphen", which also sets the buttons
    // through the callback. A choice made earlier is kept.
    if (!set && Box->Chosen == THyphenationBox::kNoChoiceYet) Box->SetBreak(-1);
    Lbl2->setVisible(!breaks.empty());
    Box->update();
}

// Enter follows the choice: it hyphenates when a break is chosen and declines when there is none.
void TManualHyphForm::BreakChanged() {
    const bool chosen = Box->Chosen != -1;
    YesBtn->setEnabled(chosen);
    YesBtn->setDefault(chosen);
    NoBtn->setDefault(!chosen);
}

// Places the controls by hand, as the box's width depends on the word, and fixes the form's size
// around them.
void TManualHyphForm::Arrange() {
    constexpr int32_t kMargin = 10;
    Lbl1->adjustSize();
    Lbl2->adjustSize();
    Lbl1->move(kMargin, kMargin);
    int32_t width = std::max(Lbl1->x() + Lbl1->width() + kMargin, 360);
    // The note under the word stands at the same margin and may be the longer text.
    if (!Lbl2->isHidden()) width = std::max(width, kMargin + Lbl2->width() + kMargin);
    // A narrow box is centred, a wide one starts at the label's margin. A box of 600 in a form of
    // 360 gets a left edge of 10, and the form grows to 2 * 10 + 600 = 620.
    const int32_t boxLeft = std::max(Lbl1->x(), (width - Box->width()) / 2);
    Box->move(boxLeft, Lbl1->y() + Lbl1->height() + 10);
    width = std::max(width, 2 * boxLeft + Box->width());
    Lbl2->move(kMargin, Box->y() + Box->height() + 10);
    int32_t lowest = Box->y() + Box->height();
    if (!Lbl2->isHidden()) lowest = Lbl2->y() + Lbl2->height();
    const int32_t top = lowest + 20;
    int32_t right = width - kMargin;
    int32_t buttonsWidth = 0;
    for (QPushButton* button :
         {static_cast<QPushButton*>(CancelBtn), CustomizeBtn, static_cast<QPushButton*>(NoBtn),
          static_cast<QPushButton*>(YesBtn)})
        buttonsWidth += button->sizeHint().width() + 6;
    if (buttonsWidth + 2 * kMargin > width) {
        width = buttonsWidth + 2 * kMargin;
        right = width - kMargin;
    }
    int32_t height = top;
    // Placed from the right edge leftwards, so Cancel ends up rightmost and Hyphenate leftmost.
    for (QPushButton* button :
         {static_cast<QPushButton*>(CancelBtn), CustomizeBtn, static_cast<QPushButton*>(NoBtn),
          static_cast<QPushButton*>(YesBtn)}) {
        button->resize(button->sizeHint());
        button->move(right - button->width(), top);
        right -= button->width() + 6;
        height = std::max(height, top + button->height());
    }
    setFixedSize(width, height + kMargin);
}

// Offers the word as a new pattern, then hyphenates it again with the accepted list so that the
// red lines follow the change.
void TManualHyphForm::CustomizeBtnClick() {
    TLangHyphData& data = GetHyphManager()->GetLangData(Language);
    // The word with a hyphen at each suggested break.
    const std::u16string lower =
        LocaleLowerCase(static_cast<uint32_t>(Language), Box->Word.toStdU16String());
    std::u16string initial;
    // A break at i means a hyphen before letter i: "COMBINE" with a break at 3 becomes "com-bine".
    for (size_t i = 0; i < lower.size(); ++i) {
        if (i > 0 && std::find(Box->Breaks.begin(), Box->Breaks.end(), static_cast<int32_t>(i)) !=
                         Box->Breaks.end())
            initial += u'-';
        initial += lower[i];
    }
    if (!ShowCustomizeHyphenation(data.UserPatterns, Language, WideToUtf8(initial))) return;
    data.Modified = 1;
    std::vector<int32_t> breaks;
    data.HyphenateWord(WideToAnsi(data.CodePage(), Box->Word.toStdU16String()), breaks);
    SetSuggestions(breaks);
}

// Returns true with chosen set to the break position, or to -1 when the user declines to
// hyphenate. Cancelling returns false and leaves chosen untouched.
bool ShowManualHyphenation(const std::u16string& word, int32_t language,
                           const std::vector<int32_t>& breaks, int32_t leading, int32_t trailing,
                           int32_t& chosen) {
    TManualHyphForm form(word, language, breaks, leading, trailing);
    // The first time, the form is placed at the bottom and raised by 15 percent of the main
    // window's height; multiplying first matters, as 15 / 100 would be 0 in integers. Later calls
    // reuse the remembered corner.
    if (TManualHyphForm::LastLeft == TManualHyphForm::kNoPosition) {
        if (ShellServices().PlaceFormAtBottom(form, true))
            if (QWidget* main = ShellServices().MainWindow())
                form.move(form.x(), form.y() - main->height() * 15 / 100);
    } else {
        form.move(TManualHyphForm::LastLeft, TManualHyphForm::LastBottom - form.height());
    }
    const int32_t result = form.ShowModal();
    // The place is remembered whatever the answer was, including Cancel.
    TManualHyphForm::LastLeft = form.x();
    TManualHyphForm::LastBottom = form.y() + form.height();
    if (result == mrYes && form.Box->Chosen >= 0) {
        chosen = form.Box->Chosen;
        return true;
    }
    if (result == mrNo) {
        chosen = -1;
        return true;
    }
    return false;
}

} // namespace vel
