/*
 * Edits a working copy of a paragraph format in a dialog with two tabs. The constructor builds the
 * controls, wires them to the form manager and shows the format; from then on the manager's
 * callbacks carry values between the controls and the format words. The first line and the line
 * spacing have their own handlers, because one choice there can change two words and several
 * controls. The Left box shows where an outdented first line starts, while the format stores the
 * left edge of the other lines, so code that changes one word must mind the other.
 */
#include "dialogs/gui/ParFrmt.h"

#include "core/Units.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/TabsFrmt.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/ops/Operation.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vel {

namespace {

// A page setup whose text width is below the smallest tab position (a damaged file) must
// not leave the indents without any valid value.
constexpr int32_t kMinTextWidth = 15, kFallbackTextWidth = 31680;
constexpr int32_t kAutoCentiPoints = -100; // -20 twips, the boxes' floor
// The values are the row numbers of the first-line list, so the list and the enum must keep the
// same order.
enum TFirstLine { flNone = 0, flIndent, flOutdent };
// These are the row numbers of the line spacing list, and kChoices in LineSpacingCmbBxChange is
// indexed by them too.
enum TLineSpacingItem { lsSingle = 0, lsOneAndHalf, lsDouble, lsAtLeast, lsExactly, lsMultiple };

// Values are in hundredths: with two digits after the separator, 150 reads as 1.50 followed by the
// tail string.
TUpDownEdit* LengthBox(QWidget* parent, const char* tail, int32_t increment) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(tail);
    edit->Increment = increment;
    edit->SetEmpty(true);
    return edit;
}

QComboBox* ListBox(QWidget* parent, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    for (const char* item : items)
        box->addItem(item);
    return box;
}

// The grey state becomes kUndefinedWord, the reverse of the mapping in SetDataToControls.
int32_t CheckWord(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return kUndefinedWord;
    default:
        return 0;
    }
}

// Spaces and letter case are ignored, so "AUTO" and " Au to" both match, while an empty text does
// not.
bool IsAutoText(const std::string& text) {
    std::string lower;
    for (char c : text)
        if (c != ' ') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "auto";
}

// Any small negative spacing means automatic.
int32_t SpacingTwips(int32_t centiPoints) {
    // For example -0.50 pt is -50 hundredths, which is -10 twips, and so becomes kAutoSpacing.
    // Zero, positive values and anything at or below kAutoSpacing pass unchanged.
    const int32_t twips = CentiPointsToTwips(centiPoints);
    return twips < 0 && twips > kAutoSpacing ? kAutoSpacing : twips;
}

} // namespace

// The order of the steps is fixed: Wire needs all the boxes to exist, and the first fill runs
// through the callbacks that Wire installs.
TParFormatForm::TParFormatForm(const TParFormat& format, const TPageSetup& setup, uint8_t mode,
                               int32_t helpTopic)
    : TStdDlgForm(402, 310), Format(format), Setup(setup), Mode(mode) {
    setWindowTitle("Paragraph Format");
    SetHelpTopic(helpTopic);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    Pages = new QTabWidget(body);
    auto* indents = new QWidget;
    auto* breaks = new QWidget;
    BuildIndentsPage(indents);
    BuildBreaksPage(breaks);
    Pages->addTab(indents, "  Indents && Intervals  ");
    Pages->addTab(breaks, "  Line && Page Breaks  ");
    layout->addWidget(Pages, 1);
    BuildButtons(body);
    Wire();
    // A stored value outside the limits is shown as it is; OK reports it.
    std::vector<bool> checks;
    // Each box's own RangeCheck is remembered by index and put back after the fill, so the limits
    // apply again to later input.
    for (const auto& managed : managed_) {
        checks.push_back(managed->Edit->RangeCheck);
        managed->Edit->RangeCheck = false;
    }
    Manager.SetDataToControls(nullptr);
    for (size_t i = 0; i < managed_.size(); ++i)
        managed_[i]->Edit->RangeCheck = checks[i];
}

int32_t TParFormatForm::TextWidth() const {
    // A width of 15 twips is used as it is, while 14 or less, zero and negative widths included,
    // gives the fallback of 31680.
    const int32_t width = Setup[psTextWidth];
    return width < kMinTextWidth ? kFallbackTextWidth : width;
}

void TParFormatForm::BuildIndentsPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    AlignCmbBx = ListBox(page, {"Left", "Centered", "Right", "Justified"});
    // The item data hold the stored level: 9 for body text and 0 to 8 for Level 1 to Level 9. Row
    // and stored level differ, so reading and showing must go through the data.
    OutlineLvlCmbBx = new QComboBox(page);
    OutlineLvlCmbBx->setMaxVisibleItems(10);
    OutlineLvlCmbBx->addItem("Body text", 9);
    for (int32_t level = 1; level <= 9; ++level)
        OutlineLvlCmbBx->addItem(QString("Level %1").arg(level), level - 1);
    top->addWidget(BuddyLabel("&Alignment:", AlignCmbBx, page), 0, 0);
    top->addWidget(AlignCmbBx, 0, 1);
    top->addWidget(BuddyLabel("&Outline level:", OutlineLvlCmbBx, page), 0, 2);
    top->addWidget(OutlineLvlCmbBx, 0, 3);
    layout->addLayout(top);

    const char* unit = GetUnitSuffix();
    // One step is a tenth of an inch (1440 twips) in the current unit. Should the division give 0,
    // the arrows would change nothing, so 10 is used instead.
    const int32_t unitStep = TwipsToUnitValue(1440) / 10 > 0 ? TwipsToUnitValue(1440) / 10 : 10;
    auto* indentGroup = new QGroupBox("Indents", page);
    auto* indentGrid = new QGridLayout(indentGroup);
    LIUpDnEdt = LengthBox(indentGroup, unit, unitStep);
    RIUpDnEdt = LengthBox(indentGroup, unit, unitStep);
    FICmbBx = ListBox(indentGroup, {"(none)", "Indent", "Outdent"});
    FIUpDnEdt = LengthBox(indentGroup, unit, unitStep);
    indentGrid->addWidget(BuddyLabel("&Left:", LIUpDnEdt, indentGroup), 0, 0);
    indentGrid->addWidget(LIUpDnEdt, 0, 1);
    indentGrid->addWidget(BuddyLabel("&Right:", RIUpDnEdt, indentGroup), 1, 0);
    indentGrid->addWidget(RIUpDnEdt, 1, 1);
    indentGrid->addWidget(BuddyLabel("&First line:", FICmbBx, indentGroup), 0, 3);
    indentGrid->addWidget(FICmbBx, 0, 4);
    indentGrid->addWidget(BuddyLabel("a&t:", FIUpDnEdt, indentGroup), 1, 3);
    indentGrid->addWidget(FIUpDnEdt, 1, 4);
    indentGrid->setColumnMinimumWidth(2, 24);
    indentGrid->setColumnMinimumWidth(5, 24);
    layout->addWidget(indentGroup);

    auto* spacingGroup = new QGroupBox("Spacing", page);
    auto* spacingGrid = new QGridLayout(spacingGroup);
    SpaceBeforeUpDnEdt = LengthBox(spacingGroup, " pt", 100);
    SpaceAfterUpDnEdt = LengthBox(spacingGroup, " pt", 100);
    // The rows must follow TLineSpacingItem, since the code compares the current row with those
    // constants.
    LineSpacingCmbBx =
        ListBox(spacingGroup, {"Single", "1.5 lines", "Double", "At least", "Exactly", "Multiple"});
    LineSpacingValUpDnEdt = LengthBox(spacingGroup, "", 10);
    spacingGrid->addWidget(BuddyLabel("&Before:", SpaceBeforeUpDnEdt, spacingGroup), 0, 0);
    spacingGrid->addWidget(SpaceBeforeUpDnEdt, 0, 1);
    spacingGrid->addWidget(BuddyLabel("Aft&er:", SpaceAfterUpDnEdt, spacingGroup), 1, 0);
    spacingGrid->addWidget(SpaceAfterUpDnEdt, 1, 1);
    spacingGrid->addWidget(BuddyLabel("Line &spacing:", LineSpacingCmbBx, spacingGroup), 0, 3);
    spacingGrid->addWidget(LineSpacingCmbBx, 0, 4);
    spacingGrid->addWidget(LineSpacingValUpDnEdt, 1, 4);
    spacingGrid->setColumnMinimumWidth(2, 24);
    spacingGrid->setColumnMinimumWidth(5, 24);
    layout->addWidget(spacingGroup);
    ContextSpaceChkBx =
        new TTriStateCheckBox("Don't add space between paragraphs of the same st&yle", page);
    layout->addWidget(ContextSpaceChkBx);
    layout->addStretch();

    const int32_t width = TwipsToUnitValue(TextWidth());
    // The first-line box holds a size without a sign; the list beside it tells indent from
    // outdent.
    FIUpDnEdt->Min = 0;
    FIUpDnEdt->Max = width;
    // Left and right indents may be negative, which lets the text reach into the margins by up to
    // one text width.
    for (TUpDownEdit* edit : {LIUpDnEdt, RIUpDnEdt}) {
        edit->Min = -width;
        edit->Max = width;
    }
    // The lowest value, -1.00 pt, is the one that stands for automatic spacing, so the down arrow
    // can reach it below zero.
    for (TUpDownEdit* edit : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt}) {
        edit->Min = kAutoCentiPoints;
        edit->Max = TwipsToCentiPoints(Setup[psHeight]);
        // Returning false reports that the text was not recognised here; only the word "auto" is
        // turned into a value.
        edit->OnParseText = [](const std::string& text, int32_t& value) {
            if (!IsAutoText(text)) return false;
            value = kAutoCentiPoints;
            return true;
        };
    }
    // SetLineSpacingMode returns at once when the mode does not change. Starting from false makes
    // this first call set the limits, tail and step.
    MultipleMode = false;
    SetLineSpacingMode(true);
    // This is 3.00 lines, the same value that choosing "Multiple" gives: 720 * 100 / 240 = 300.
    LineSpacingValUpDnEdt->SetValue(300);
}

void TParFormatForm::BuildBreaksPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    KeepWithNextChkBx = new TTriStateCheckBox("Keep with &next paragraph", page);
    KeepIntactChkBx = new TTriStateCheckBox("Keep lines &together", page);
    PageBreakChkBx = new TTriStateCheckBox("Page &break before", page);
    WidowOrphanChkBx = new TTriStateCheckBox("&Widow/Orphan control", page);
    DontHyphChkBx = new TTriStateCheckBox("Do not &hyphenate", page);
    for (QCheckBox* box : {KeepWithNextChkBx, KeepIntactChkBx, PageBreakChkBx, WidowOrphanChkBx})
        layout->addWidget(box);
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addWidget(DontHyphChkBx);
    layout->addStretch();
}

void TParFormatForm::BuildButtons(QWidget* body) {
    auto* row = new QHBoxLayout;
    DefaultBtn = new QPushButton("&Default...", body);
    TabsBtn = new QPushButton("Tabs...", body);
    CopyBtn = new QPushButton("Copy", body);
    PasteBtn = new QPushButton("Paste", body);
    for (QPushButton* button : {DefaultBtn, TabsBtn, CopyBtn, PasteBtn})
        row->addWidget(button);
    row->addStretch();
    // The cast relies on the constructor having given the body a QVBoxLayout before this method is
    // called.
    static_cast<QVBoxLayout*>(body->layout())->addLayout(row);
}

// Connects the controls to the manager and installs the callbacks that move data both ways. It
// must run once all the boxes exist and before the first SetDataToControls.
void TParFormatForm::Wire() {
    TUpDownEdit* edits[] = {LIUpDnEdt,          RIUpDnEdt,         FIUpDnEdt,
                            SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt, LineSpacingValUpDnEdt};
    for (size_t i = 0; i < managed_.size(); ++i) {
        managed_[i] = std::make_unique<TManagedValidationEdit>(edits[i]);
        Manager.AddEdit(managed_[i].get());
        // The first-line box is left out because its changes go to FIChanged, which also has to
        // adjust the left indent and the list.
        if (edits[i] != FIUpDnEdt) ManageChanges(Manager, edits[i]);
    }
    FIUpDnEdt->OnValueChanged = [this](TValidationEdit*) { FIChanged(); };
    for (TUpDownEdit* edit : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt})
        edit->OnStep = [this](TUpDownEdit* sender) {
            // Stepping down to the floor shows the word instead of -1.00 pt. The text is set
            // before the manager is told, and the box's parser turns it back into the same value.
            if (sender->Value() == kAutoCentiPoints) sender->setText("Auto");
            Manager.ControlChanged(sender);
        };
    for (TUpDownEdit* edit : {LIUpDnEdt, RIUpDnEdt, LineSpacingValUpDnEdt})
        edit->OnStep = [this](TUpDownEdit* sender) { Manager.ControlChanged(sender); };
    FIUpDnEdt->OnStep = [this](TUpDownEdit*) { FIChanged(); };
    ManageChanges(Manager, AlignCmbBx);
    ManageChanges(Manager, OutlineLvlCmbBx);
    connect(FICmbBx, &QComboBox::currentIndexChanged, this, [this] { FICmbBxChange(); });
    connect(LineSpacingCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { LineSpacingCmbBxChange(); });
    const std::pair<TTriStateCheckBox*, int32_t> boxes[] = {
        {ContextSpaceChkBx, paContextualSpacing}, {KeepWithNextChkBx, paKeepWithNext},
        {KeepIntactChkBx, paKeepTogether},        {PageBreakChkBx, paPageBreakBefore},
        {WidowOrphanChkBx, paWidowControl},       {DontHyphChkBx, paNoHyphenation}};
    for (const auto& [box, word] : boxes) {
        box->setProperty("Tag", word);
        // Grey can be chosen when undefined values are allowed at all, or when this word arrived
        // undefined. Otherwise the box has just two states.
        box->setTristate(Undefinable() || Format[word] == kUndefinedWord);
        // The grey state is no toggle: the state's own signal sees every click.
        connect(box, &QCheckBox::stateChanged, this,
                [this, b = box] { Manager.ControlChanged(b); });
    }
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(TabsBtn, &QPushButton::clicked, this, [this] { TabClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(PasteBtn, &QPushButton::clicked, this, [this] { PasteClick(); });
    Manager.OnSetDataToControls = [this](const void*) { SetDataToControls(); };
    Manager.OnGetDataFromControls = [this](const void* sender) { GetDataFromControls(sender); };
    Manager.OnSetUndefined = [this](int32_t tag) { SetUndefined(tag); };
    // The menus that set a value to undefined are added only in a mode that allows it; everything
    // above applies in all modes.
    if (!Undefinable()) return;
    // The tag is the format word that SetUndefined receives. The first-line list and its box share
    // one word, while the line spacing list and box stand for two different words.
    const std::pair<QWidget*, int32_t> tagged[] = {{AlignCmbBx, paAlignment},
                                                   {OutlineLvlCmbBx, paOutlineLevel},
                                                   {LIUpDnEdt, paLeftIndent},
                                                   {RIUpDnEdt, paRightIndent},
                                                   {FICmbBx, paFirstIndent},
                                                   {FIUpDnEdt, paFirstIndent},
                                                   {SpaceBeforeUpDnEdt, paSpaceBefore},
                                                   {SpaceAfterUpDnEdt, paSpaceAfter},
                                                   {LineSpacingCmbBx, paLineSpacingMultiple},
                                                   {LineSpacingValUpDnEdt, paLineSpacing}};
    for (const auto& [control, tag] : tagged)
        AddUndefinedStateMenu(Manager, control, tag);
}

// Switches the value box between a number of lines (0.10 to 20.00) and points (one twip up to the
// page height). The limits must match the mode before a value is shown, so ShowLineSpacing calls
// this first.
void TParFormatForm::SetLineSpacingMode(bool multiple) {
    if (multiple == MultipleMode) return;
    MultipleMode = multiple;
    TUpDownEdit* edit = LineSpacingValUpDnEdt;
    edit->Min = multiple ? 10 : TwipsToCentiPoints(1);
    // A page height of zero or less is raised to one twip, which keeps the maximum from falling
    // below the minimum.
    edit->Max = multiple ? 2000 : TwipsToCentiPoints(std::max(Setup[psHeight], 1));
    edit->SetTailString(multiple ? "" : " pt");
    edit->Increment = multiple ? 10 : 100;
}

// Where the paragraph's first line starts when it is outdented, else the left indent.
int32_t TParFormatForm::ShownLeft() const {
    // With a stored left indent of 720 and a first line of -360 the box shows 360. ReadLengths
    // does the reverse when it reads the box.
    const int32_t first = Format[paFirstIndent], left = Format[paLeftIndent];
    if (left == kUndefinedWord) return kUndefinedWord;
    return first != kUndefinedWord && first < 0 ? left + first : left;
}

// Looks up the manager's wrapper for the box and asks the manager. A box that is not in managed_
// counts as having no value.
bool TParFormatForm::HasValue(TValidationEdit* edit) const {
    for (const auto& managed : managed_)
        if (managed->Edit == edit) return Manager.HasValue(managed.get());
    return false;
}

// ---------------------------------------------------------------------------------------
// Reading

void TParFormatForm::GetDataFromControls(const void*) {
    Manager.CollectInvalidEdits();
    // An empty selection clears the word only where undefined values are allowed; elsewhere the
    // word keeps its former value.
    if (AlignCmbBx->currentIndex() >= 0)
        Format[paAlignment] = AlignCmbBx->currentIndex();
    else if (Undefinable())
        Format[paAlignment] = kUndefinedWord;
    // With a fixed outline level the list is disabled, and its word must pass through the dialog
    // unchanged.
    if ((Mode & kParModeOutlineFixed) == 0) {
        if (OutlineLvlCmbBx->currentIndex() >= 0)
            Format[paOutlineLevel] = OutlineLvlCmbBx->currentData().toInt();
        else if (Undefinable())
            Format[paOutlineLevel] = kUndefinedWord;
    }
    ReadLengths();
    ReadLineSpacing();
    const std::pair<QCheckBox*, int32_t> boxes[] = {
        {ContextSpaceChkBx, paContextualSpacing}, {KeepWithNextChkBx, paKeepWithNext},
        {KeepIntactChkBx, paKeepTogether},        {PageBreakChkBx, paPageBreakBefore},
        {WidowOrphanChkBx, paWidowControl},       {DontHyphChkBx, paNoHyphenation}};
    for (const auto& [box, word] : boxes)
        Format[word] = CheckWord(box);
}

void TParFormatForm::ReadLengths() {
    // The first line is read before the left indent, because its sign decides how the Left box is
    // to be understood. Without a usable value the former word stays and is used below.
    if (HasValue(FIUpDnEdt)) {
        const int32_t first = UnitValueToTwips(FIUpDnEdt->Value());
        Format[paFirstIndent] = FICmbBx->currentIndex() == flOutdent ? -first : first;
    }
    const int32_t first = Format[paFirstIndent];
    if (HasValue(LIUpDnEdt)) {
        // The box shows the outdented first line, so the outdent is added back: 360 shown with a
        // first line of -360 is stored as 720.
        const int32_t left = UnitValueToTwips(LIUpDnEdt->Value());
        Format[paLeftIndent] = first != kUndefinedWord && first < 0 ? left - first : left;
    } else if (Undefinable() && LIUpDnEdt->text().isEmpty()) {
        Format[paLeftIndent] = kUndefinedWord;
    }
    if (HasValue(RIUpDnEdt))
        Format[paRightIndent] = UnitValueToTwips(RIUpDnEdt->Value());
    else if (Undefinable() && RIUpDnEdt->text().isEmpty())
        Format[paRightIndent] = kUndefinedWord;
    // Text that is neither a value nor empty leaves the word as it was. An empty box makes it
    // undefined, again only where that is allowed.
    const std::pair<TUpDownEdit*, int32_t> spacing[] = {{SpaceBeforeUpDnEdt, paSpaceBefore},
                                                        {SpaceAfterUpDnEdt, paSpaceAfter}};
    for (const auto& [edit, word] : spacing)
        if (HasValue(edit))
            Format[word] = SpacingTwips(edit->Value());
        else if (Undefinable() && edit->text().isEmpty())
            Format[word] = kUndefinedWord;
}

void TParFormatForm::ReadLineSpacing() {
    // The box is empty for Single, 1.5 lines and Double. Their words were already set by
    // LineSpacingCmbBxChange and must not be overwritten here.
    if (!HasValue(LineSpacingValUpDnEdt)) return;
    const int32_t value = LineSpacingValUpDnEdt->Value();
    // Without a multiple the sign carries the rule: 12.00 pt is stored as 240 for "At least" and
    // as -240 for "Exactly".
    if (!MultipleMode) {
        const int32_t twips = CentiPointsToTwips(value);
        Format[paLineSpacingMultiple] = 0;
        Format[paLineSpacing] = LineSpacingCmbBx->currentIndex() == lsAtLeast ? twips : -twips;
    } else {
        Format[paLineSpacingMultiple] = 1;
        // A single line is 240, so 1.50 in the box is 150 * 240 / 100 = 360.
        Format[paLineSpacing] = value * 240 / 100;
    }
}

// ---------------------------------------------------------------------------------------
// Writing

void TParFormatForm::ShowEdit(TValidationEdit* edit, int32_t word, bool empty, int32_t value) {
    // A box that the manager does not let be refreshed keeps its text. An undefined word is the
    // exception where such words are allowed, so that the box can still be emptied.
    if (!Manager.MayRefresh(edit) && !(Undefinable() && Format[word] == kUndefinedWord)) return;
    if (empty) {
        edit->SetEmpty(true);
        return;
    }
    edit->SetValue(value);
    // SetValue keeps a text that already shows the value.
    if (edit->text().isEmpty() || edit->Value() != value) {
        // The second attempt starts from an empty box with the range check off, so neither the old
        // text nor the limits get in the way. The former setting is then restored.
        const bool check = edit->RangeCheck;
        edit->RangeCheck = false;
        edit->SetEmpty(true);
        edit->SetValue(value);
        edit->RangeCheck = check;
    }
}

// Shows the whole working format. The list handlers ignore signals that arrive while
// Manager.Active is false, so they take only the changes made while it is set.
void TParFormatForm::SetDataToControls() {
    AlignCmbBx->setCurrentIndex(Format[paAlignment] == kUndefinedWord ? -1 : Format[paAlignment]);
    OutlineLvlCmbBx->setEnabled((Mode & kParModeOutlineFixed) == 0);
    // findData gives -1 for a level that is not in the list, kUndefinedWord included, and the list
    // then shows no selection.
    OutlineLvlCmbBx->setCurrentIndex(OutlineLvlCmbBx->findData(Format[paOutlineLevel]));
    ShowLengths();
    ShowLineSpacing();
    const std::pair<QCheckBox*, int32_t> boxes[] = {
        {ContextSpaceChkBx, paContextualSpacing}, {KeepWithNextChkBx, paKeepWithNext},
        {KeepIntactChkBx, paKeepTogether},        {PageBreakChkBx, paPageBreakBefore},
        {WidowOrphanChkBx, paWidowControl},       {DontHyphChkBx, paNoHyphenation}};
    for (const auto& [box, word] : boxes) {
        // Grey needs a three-state box, and a word may have become undefined after Wire chose the
        // number of states, for instance through a paste.
        if (Format[word] == kUndefinedWord) box->setTristate(true);
        box->setCheckState(Format[word] == kUndefinedWord ? Qt::PartiallyChecked
                           : Format[word] == 1            ? Qt::Checked
                                                          : Qt::Unchecked);
    }
    PasteBtn->setEnabled(FormatBrushState().Copied.Paragraph);
}

void TParFormatForm::ShowLengths() {
    const int32_t left = ShownLeft(), first = Format[paFirstIndent];
    ShowEdit(LIUpDnEdt, paLeftIndent, left == kUndefinedWord, TwipsToUnitValue(left));
    FICmbBx->setCurrentIndex(first == kUndefinedWord ? -1
                             : first < 0             ? flOutdent
                             : first > 0             ? flIndent
                                                     : flNone);
    // The list has just taken the sign, so the box gets the size alone, and it is empty when there
    // is no first-line indent.
    ShowEdit(FIUpDnEdt, paFirstIndent, first == 0 || first == kUndefinedWord,
             TwipsToUnitValue(std::abs(first)));
    ShowEdit(RIUpDnEdt, paRightIndent, Format[paRightIndent] == kUndefinedWord,
             TwipsToUnitValue(Format[paRightIndent]));
    const std::pair<TUpDownEdit*, int32_t> spacing[] = {{SpaceBeforeUpDnEdt, paSpaceBefore},
                                                        {SpaceAfterUpDnEdt, paSpaceAfter}};
    for (const auto& [edit, word] : spacing) {
        // This is the same test that ShowEdit makes. It keeps "Auto" from replacing the text of a
        // box that ShowEdit left alone.
        const bool may =
            Manager.MayRefresh(edit) || (Undefinable() && Format[word] == kUndefinedWord);
        ShowEdit(edit, word, Format[word] == kUndefinedWord, TwipsToCentiPoints(Format[word]));
        if (may && Format[word] == kAutoSpacing) edit->setText("Auto");
    }
}

void TParFormatForm::ShowLineSpacing() {
    const int32_t value = Format[paLineSpacing], multiple = Format[paLineSpacingMultiple];
    TUpDownEdit* edit = LineSpacingValUpDnEdt;
    const bool may = Manager.MayRefresh(edit);
    // One undefined word of the pair is enough to blank the list, since neither means anything
    // without the other.
    if (value == kUndefinedWord || multiple == kUndefinedWord) {
        LineSpacingCmbBx->setCurrentIndex(-1);
        SetLineSpacingMode(true);
        if (may) edit->SetEmpty(true);
        return;
    }
    if (multiple != 0) {
        SetLineSpacingMode(true);
        // The named rows are chosen only if "Multiple" is not already selected. Otherwise typing
        // 1.50 there, stored as 360, would make the list jump to "1.5 lines" and empty the box
        // during input.
        if (LineSpacingCmbBx->currentIndex() != lsMultiple) {
            const int item = value == 240   ? lsSingle
                             : value == 360 ? lsOneAndHalf
                             : value == 480 ? lsDouble
                                            : lsMultiple;
            LineSpacingCmbBx->setCurrentIndex(item);
            if (item != lsMultiple && may) edit->SetEmpty(true);
        }
        if (LineSpacingCmbBx->currentIndex() == lsMultiple && may)
            ShowEdit(edit, paLineSpacing, false, value * 100 / 240);
        return;
    }
    SetLineSpacingMode(false);
    // The sign picks the row, and zero counts as "Exactly". The box below shows the size without
    // the sign.
    LineSpacingCmbBx->setCurrentIndex(value > 0 ? lsAtLeast : lsExactly);
    if (may) ShowEdit(edit, paLineSpacing, false, std::abs(TwipsToCentiPoints(value)));
}

// ---------------------------------------------------------------------------------------
// The first line and the line spacing: their own handlers, so that the shown Left stays

void TParFormatForm::FICmbBxChange() {
    if (!Manager.Active) return;
    int32_t& first = Format[paFirstIndent];
    int32_t& left = Format[paLeftIndent];
    // Turns the stored left indent back into the shown one before the kind changes. From left 720
    // and first -360 it becomes 360, so choosing "(none)" leaves the Left box at 360.
    if (first != kUndefinedWord && left != kUndefinedWord && first < 0) left += first;
    // An empty or invalid box gives the new indent or outdent a size of 720 twips, half an inch.
    const int32_t magnitude = HasValue(FIUpDnEdt) ? UnitValueToTwips(FIUpDnEdt->Value()) : 720;
    switch (FICmbBx->currentIndex()) {
    case flNone:
        first = 0;
        break;
    case flIndent:
        first = magnitude;
        break;
    case flOutdent:
        first = -magnitude;
        // Subtracting the negative first line moves the other lines right: a shown left of 360
        // with an outdent of 720 is stored as 1080.
        if (left != kUndefinedWord) left -= first;
        break;
    default:
        break;
    }
    // The box is released before the refresh because ShowEdit writes only where the manager, or an
    // undefined word, permits it.
    Manager.ReleaseEdit(FIUpDnEdt);
    Manager.SetDataToControls(nullptr);
}

void TParFormatForm::FIChanged() {
    if (!Manager.Active) return;
    // Setting the list below raises its change signal. With Active off, FICmbBxChange returns at
    // once instead of changing the same two words again.
    Manager.Active = false;
    int32_t& first = Format[paFirstIndent];
    int32_t& left = Format[paLeftIndent];
    // An emptied box means no first-line indent. Text that is present but not valid changes
    // nothing, so a half-typed number does no harm to the format.
    if (FIUpDnEdt->text().isEmpty()) {
        first = 0;
        FICmbBx->setCurrentIndex(flNone);
        FIUpDnEdt->SetEmpty(true);
    } else if (FIUpDnEdt->IsValueValid()) {
        // The old outdent is taken out of the left indent before the new one goes in. With left
        // 720 and first -360, typing an outdent of 500 twips gives 360 and then 860, and the shown
        // left stays 360.
        if (first != kUndefinedWord && left != kUndefinedWord && first < 0) left += first;
        const int32_t twips = UnitValueToTwips(FIUpDnEdt->Value());
        if (FICmbBx->currentIndex() == flOutdent) {
            first = -twips;
            if (left != kUndefinedWord) left += twips;
        } else {
            first = twips;
        }
        // Zero selects "(none)". Any other size needs a kind, so a list at "(none)" or without a
        // selection moves to "Indent".
        if (first == 0)
            FICmbBx->setCurrentIndex(flNone);
        else if (FICmbBx->currentIndex() <= flNone)
            FICmbBx->setCurrentIndex(flIndent);
    }
    Manager.Active = true;
}

void TParFormatForm::LineSpacingCmbBxChange() {
    if (!Manager.Active) return;
    struct TChoice {
        int32_t Value, Multiple;
    };
    // One entry for each row of the list, in TLineSpacingItem order. With a multiple of 1 the
    // value counts 240ths of a line; with 0 it is in twips, so "At least" and "Exactly" both start
    // at 12 pt.
    static constexpr TChoice kChoices[] = {{240, 1}, {360, 1},  {480, 1},
                                           {240, 0}, {-240, 0}, {720, 1}};
    const int index = LineSpacingCmbBx->currentIndex();
    // No selection names no spacing, and -1 would read before the start of the table.
    if (index < 0) return;
    Format[paLineSpacing] = kChoices[index].Value;
    Format[paLineSpacingMultiple] = kChoices[index].Multiple;
    // The text in the box belongs to the former choice, perhaps in another unit, so the box is
    // released and filled again from the words just set.
    Manager.ReleaseEdit(LineSpacingValUpDnEdt);
    Manager.SetDataToControls(nullptr);
}

void TParFormatForm::SetUndefined(int32_t tag) {
    // The tag is used as an index into the format words, so anything outside them is ignored.
    if (tag < 0 || tag >= PAR_FORMAT_WORDS) return;
    // Once the first line is undefined, ShownLeft returns the stored left indent as it is. Taking
    // the outdent out first keeps the shown value: 720 with -360 becomes 360.
    if (tag == paFirstIndent && FICmbBx->currentIndex() == flOutdent &&
        Format[paLeftIndent] != kUndefinedWord && Format[paFirstIndent] != kUndefinedWord)
        Format[paLeftIndent] += Format[paFirstIndent];
    // Clearing the list clears the value as well, since a value cannot be read without knowing
    // whether it is in lines or twips.
    if (tag == paLineSpacingMultiple) Format[paLineSpacing] = kUndefinedWord;
    Format[tag] = kUndefinedWord;
}

// ---------------------------------------------------------------------------------------
// Buttons

void TParFormatForm::DefaultClick() {
    if (!Manager.ValidateAll()) return;
    // The lambda takes its own copy, so removing the style for the template does not touch the
    // format being edited.
    TParFormat format = Format;
    format[paStyle] = kUndefinedWord;
    DialogServices().ChangeDefaultTemplate(
        "Do you want the current paragraph settings to become the default paragraph settings?",
        [format](TDoc& templateDocument) {
            TDocRange range;
            templateDocument.GetMainTextRange(range);
            // The captured format is const inside the lambda, so a writable copy is made for the
            // pointer handed to Perform.
            TParFormat request = format;
            templateDocument.Perform(otFormatParagraphs, {nullptr, &range, &request});
        });
}

void TParFormatForm::TabClick() {
    TTabManager* tabs = TabManager();
    if (!tabs) return;
    TTabsDialogData data;
    // An undefined tab word is passed on as table index -1. The result is written back only when
    // the tab dialog returns true.
    data.TableIndex = Format[paTabs] == kUndefinedWord ? -1 : Format[paTabs];
    if (TDoc* doc = DialogServices().CommandDocument()) data.DefaultTab = doc->DefaultTab;
    if (EditTabStops(data, *tabs, kNoPreselectedTab, kTabsWithoutDefault))
        Format[paTabs] = data.TableIndex;
}

void TParFormatForm::CopyClick() {
    // With an invalid box nothing is copied, so the clipboard keeps what it had.
    if (!Manager.ValidateAll()) return;
    SetParFormatClipboard(Format, {});
    FormatBrushState().Copied.Paragraph = true;
    // This refresh enables the Paste button, which follows the flag set above.
    Manager.SetDataToControls(&Manager);
}

// The copied spacing, indents and breaks; the style, outline level and list stay.
void TParFormatForm::PasteClick() {
    if (!FormatBrushState().Copied.Paragraph) return;
    const TParFormat& copied = FormatBrushState().ParFormat;
    // The loop depends on the order of the format words: a word placed at or before
    // paContextualSpacing is pasted too. Undefined words are copied like the others.
    for (int32_t word = 0; word <= paContextualSpacing; ++word)
        Format[word] = copied[word];
    Format[paTabs] = copied[paTabs];
    Manager.RefreshAllControls();
}

void TParFormatForm::DlgButtonClick(QObject* sender) {
    // Cancel skips validation, so the dialog can be left while a box holds an invalid value.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!Manager.ValidateAll()) {
        // Clearing the modal result keeps the dialog open, so that the invalid value can be
        // corrected.
        SetModalResult(0);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// The form works on its own copy, so the caller's format changes only when the dialog ends with
// OK.
bool EditParagraphFormat(TParFormat& format, const TPageSetup& setup, uint8_t mode,
                         int32_t helpTopic) {
    TParFormatForm form(format, setup, mode, helpTopic);
    if (form.ShowModal() != mrOK) return false;
    format = form.Format;
    return true;
}

} // namespace vel
