/*
 * Lets the user edit footnote and endnote settings on working copies and insert, apply or cancel,
 * and converts existing notes from one kind to the other. ShowNoteDialog builds the form, runs it
 * and copies the results back unless it was cancelled. Inside the form one set of controls serves
 * both kinds of note: ControlChanged stores what they show for the current kind, switches the
 * kind, then has FillControls load them again, with a flag holding off the signals this raises.
 * Conversion is separate: it works on the document at once, whatever button later closes the form.
 * The last scope and the last picked symbol live in function statics and outlast the form.
 */
#include "dialogs/gui/NoteDlgs.h"

#include "panels/gui/InsertSymbol.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FontFrmt.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/ops/Operation.h"
#include "panels/gui/InsertSymbol.h"
#include "platform/text/CodePage.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kNumberFormats[] = {0, 1, 2, 3, 4, 9};
// Used twice: as the upper limit of the start box and as the clamp when a stored start number is
// loaded.
constexpr int32_t kMaxStartNumber = 16383;

// "1, 2, 3, 4, 5, 6, 7..." in the format.
QString FormatSample(int32_t format) {
    // The note numbers are put together as code page 1252 bytes, so the text goes through UTF-16
    // to UTF-8 before it becomes a QString.
    std::string text;
    for (int32_t n = 1; n <= 7; ++n) {
        if (n > 1) text += ", ";
        text += FormatNoteNumber(n, format);
    }
    return Q(WideToUtf8(AnsiToWide(1252, text + "...")));
}

// Selects the row whose item data equals the value. findData gives -1 for a value that is not in
// the list, and the max turns that into row 0, so a filled box does not end up without a
// selection.
void SelectData(QComboBox* box, int32_t value) {
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

TModalButton* Button(const char* caption, QWidget* parent) {
    auto* button = new TModalButton(parent);
    button->setText(caption);
    return button;
}

// Story 1 holds the footnotes and story 2 the endnotes.
bool HasNotes(const TDoc& doc, uint8_t story) {
    std::vector<TField*> notes;
    doc.ListNotesOfStory(notes, story);
    return !notes.empty();
}

} // namespace

// Returned by reference: the form reads it to preselect a scope and ShowNoteDialog writes the new
// choice through it.
int32_t& RememberedNoteApplyTo() {
    static int32_t code = 255;
    return code;
}

// Settings and Options are copies, so the caller's values stay as they are while the dialog runs.
// Kind becomes 1 for every options.Kind other than 2, which keeps the index Kind - 1 within the
// two-element arrays.
TFootnoteFrm::TFootnoteFrm(TDoc* document, const TNoteSettings& footnotes,
                           const TNoteSettings& endnotes, bool settingsOnly, bool sectionMode,
                           const TInsertNote_Options& options)
    : Settings{footnotes, endnotes}, Options(options), Kind(options.Kind == 2 ? 2 : 1),
      document_(document) {
    setWindowTitle("Footnote & Endnote");
    SetHelpTopic(37600);
    QFont arial = font();
    arial.setFamily("Arial");

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* insert = new QGroupBox("Insert", this);
    auto* grid = new QGridLayout(insert);
    FootnoteRadBtn = new QRadioButton("&Footnotes:", insert);
    EndnoteRadBtn = new QRadioButton("&Endnotes:", insert);
    FootnoteLocCmbBx = new QComboBox(insert);
    FootnoteLocCmbBx->addItem("Bottom of page", 1);
    FootnoteLocCmbBx->addItem("Below text", 2);
    EndnoteLocCmbBx = new QComboBox(insert);
    EndnoteLocCmbBx->addItem("End of section", 0);
    EndnoteLocCmbBx->addItem("End of document", 3);
    grid->addWidget(FootnoteRadBtn, 0, 0);
    grid->addWidget(FootnoteLocCmbBx, 0, 1);
    grid->addWidget(EndnoteRadBtn, 1, 0);
    grid->addWidget(EndnoteLocCmbBx, 1, 1);
    left->addWidget(insert);

    auto* format = new QGroupBox("Format", this);
    auto* formatGrid = new QGridLayout(format);
    FormatCmbBx = new QComboBox(format);
    FormatCmbBx->setFont(arial);
    // The format code travels as item data, so the settings do not depend on the order of the
    // rows.
    for (int32_t f : kNumberFormats)
        FormatCmbBx->addItem(FormatSample(f), f);
    formatGrid->addWidget(BuddyLabel("Number for&mat:", FormatCmbBx, format), 0, 0);
    formatGrid->addWidget(FormatCmbBx, 0, 1);
    MarkEdt = new QLineEdit(format);
    MarkLbl = BuddyLabel("&Custom mark:", MarkEdt, format);
    SymbolBtn = Button("&Symbol...", format);
    formatGrid->addWidget(MarkLbl, 1, 0);
    formatGrid->addWidget(MarkEdt, 1, 1);
    formatGrid->addWidget(SymbolBtn, 1, 2);
    StartEdt = new TUpDownEdit(format);
    StartEdt->SetNrOfDigitsAfterSeparator(0);
    StartEdt->Min = 1;
    StartEdt->Max = kMaxStartNumber;
    StartEdt->Increment = 1;
    StartEdt->setFont(arial);
    formatGrid->addWidget(BuddyLabel("S&tart at:", StartEdt, format), 2, 0);
    formatGrid->addWidget(StartEdt, 2, 1);
    // Left empty here: its choices depend on the kind of note, so FillControls adds them.
    NumberingCmbBx = new QComboBox(format);
    formatGrid->addWidget(BuddyLabel("&Numbering:", NumberingCmbBx, format), 3, 0);
    formatGrid->addWidget(NumberingCmbBx, 3, 1);
    FontBtn = Button("F&ont...", format);
    formatGrid->addWidget(FontBtn, 4, 1);
    left->addWidget(format);

    ApplyToCmbBx = new QComboBox(this);
    ApplyToLbl = BuddyLabel("Appl&y changes to:", ApplyToCmbBx, this);
    left->addWidget(ApplyToLbl);
    left->addWidget(ApplyToCmbBx);
    left->addStretch(1);

    auto* buttons = new QVBoxLayout;
    outer->addLayout(buttons);
    InsertBtn = Button("&Insert", this);
    ApplyBtn = Button("&Apply", this);
    CancelBtn = Button("Cancel", this);
    CancelBtn->Cancel = true;
    ConvertBtn = Button("Con&vert...", this);
    InsertBtn->setDefault(true);

    // Settings only: "Apply" takes the place (and the tab order) of "Cancel".
    if (settingsOnly && !sectionMode) {
        buttons->addWidget(InsertBtn);
        buttons->addWidget(CancelBtn);
        buttons->addWidget(ApplyBtn);
        setTabOrder(CancelBtn, ApplyBtn);
    } else {
        buttons->addWidget(InsertBtn);
        buttons->addWidget(ApplyBtn);
        buttons->addWidget(CancelBtn);
    }
    buttons->addWidget(ConvertBtn);
    buttons->addStretch(1);

    // The Apply-to box stays empty in this mode. That is harmless to the result, since
    // ShowNoteDialog does not ask for the scope here.
    if (sectionMode) {
        ApplyBtn->setText("OK");
        for (QWidget* w : {static_cast<QWidget*>(ConvertBtn), static_cast<QWidget*>(MarkLbl),
                           static_cast<QWidget*>(MarkEdt), static_cast<QWidget*>(SymbolBtn),
                           static_cast<QWidget*>(ApplyToLbl), static_cast<QWidget*>(ApplyToCmbBx)})
            w->hide();
    } else {
        std::vector<std::pair<std::string, int32_t>> scopes;
        int32_t code = RememberedNoteApplyTo();
        if (document) {
            // FillApplyToList takes the remembered code and may replace it with its own proposal.
            // That proposal is used except when the remembered code was "this point forward" or
            // "selected text"; these become the selected sections if the list offers them, else
            // the whole document. So after "selected text", a list without selected sections
            // starts on the whole document.
            int32_t proposed = code;
            document->FillApplyToList(2, scopes, proposed);
            if (code == asThisPointForward || code == asSelectedText) {
                const bool hasSections =
                    std::any_of(scopes.begin(), scopes.end(),
                                [](const auto& s) { return s.second == asSelectedSections; });
                code = hasSections ? asSelectedSections : asWholeDocument;
            } else {
                code = proposed;
            }
        } else {
            scopes.emplace_back("Whole document", asWholeDocument);
        }
        for (const auto& [caption, scope] : scopes)
            ApplyToCmbBx->addItem(Q(caption), scope);
        SelectData(ApplyToCmbBx, code);
        // A note can be inserted only with the caret in story 0, the main text. The caret is
        // clamped to a valid position before its paragraph is looked up, and without a document
        // the test is false.
        const bool inMainText = document && document->GetStoryOfParagraph(
                                                document->ClampPosition(document->Caret).Par) == 0;
        if (!inMainText) {
            for (QWidget* w : {static_cast<QWidget*>(MarkLbl), static_cast<QWidget*>(MarkEdt),
                               static_cast<QWidget*>(InsertBtn)})
                w->setEnabled(false);
        }
        ConvertBtn->setEnabled(document && (HasNotes(*document, 1) || HasNotes(*document, 2)));
        // Setting the text from code does not count as a picked symbol, so ShowNoteDialog reads
        // the mark back from this box.
        MarkEdt->setText(Q(WideToUtf8(Options.CustomMark)));
    }
    // Hiding the button also turns off the double-click shortcut, because eventFilter asks whether
    // it is visible.
    if (settingsOnly || sectionMode) InsertBtn->hide();
    if (settingsOnly && !sectionMode) {
        for (QWidget* w : {static_cast<QWidget*>(MarkLbl), static_cast<QWidget*>(MarkEdt),
                           static_cast<QWidget*>(SymbolBtn)})
            w->hide();
    }
    // The default moves to Apply, since the Insert button that had it is hidden in these modes.
    if (settingsOnly || sectionMode) {
        InsertBtn->setDefault(false);
        ApplyBtn->setDefault(true);
    }

    (Kind == 1 ? FootnoteRadBtn : EndnoteRadBtn)->setChecked(true);
    (Kind == 1 ? FootnoteRadBtn : EndnoteRadBtn)->setFocus();

    // Connected after the first radio button is checked, so ControlChanged cannot store values
    // from boxes that FillControls has not loaded yet.
    for (QComboBox* box : {FootnoteLocCmbBx, EndnoteLocCmbBx, FormatCmbBx, NumberingCmbBx})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    for (QRadioButton* radio : {FootnoteRadBtn, EndnoteRadBtn}) {
        // Switching the kind toggles both radio buttons. Reacting to the one turned on runs
        // ControlChanged once per switch.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ControlChanged();
        });
        radio->installEventFilter(this);
    }
    // The start box is never rewritten while the user types in it: nothing else shows it.
    StartEdt->OnValueChanged = [this](TValidationEdit*) {
        // Stored as soon as it is valid, because ControlChanged does not read this box: without
        // this, changing the format would let FillControls put the old number back. Empty or
        // half-typed input leaves the last good number in place.
        if (!filling_ && StartEdt->IsValueValid() && !StartEdt->Empty())
            Settings[Kind - 1].StartNumber = StartEdt->Value();
    };
    // textEdited fires for the user's typing but not for setText, so SymbolClick can fill the box
    // without losing its symbol state.
    connect(MarkEdt, &QLineEdit::textEdited, this, [this] { MarkTyped(); });
    connect(SymbolBtn, &QPushButton::clicked, this, [this] { SymbolClick(); });
    FontBtn->OnClick = [this](TModalButton*) { FontClick(); };
    InsertBtn->OnClick = [this](TModalButton*) { Close(ndInsert); };
    ApplyBtn->OnClick = [this](TModalButton*) { Close(ndApply); };
    CancelBtn->OnClick = [this](TModalButton*) { SetModalResult(mrCancel); };
    ConvertBtn->OnClick = [this](TModalButton*) { ConvertClick(); };

    FillControls();
}

int32_t TFootnoteFrm::ApplyToCode() const {
    return ApplyToCmbBx->count() > 0 ? ApplyToCmbBx->currentData().toInt() : asWholeDocument;
}

// Loads the controls from Settings for the current Kind. Selecting and clearing rows raises the
// same signals as the user does, so filling_ must be set throughout; otherwise ControlChanged
// would store half-loaded controls.
void TFootnoteFrm::FillControls() {
    filling_ = true;
    const TNoteSettings& s = Settings[Kind - 1];
    SelectData(FootnoteLocCmbBx, Settings[0].Position);
    SelectData(EndnoteLocCmbBx, Settings[1].Position);
    FootnoteLocCmbBx->setEnabled(Kind == 1);
    EndnoteLocCmbBx->setEnabled(Kind == 2);
    SelectData(FormatCmbBx, s.NumberFormat);
    const int32_t style = FormatCmbBx->currentData().toInt();
    // The box is emptied before its number style changes and gets its value again below, so no
    // text of the old style is left standing under the new one.
    if (StartEdt->NumberStyle != style) {
        StartEdt->SetEmpty(true);
        StartEdt->NumberStyle = style;
    }
    // Brings a stored number into the box's range: 0 shows as 1, and 20000 as 16383.
    StartEdt->SetValue(std::clamp(s.StartNumber, 1, kMaxStartNumber));
    // Rebuilt on every load because restarting on each page is offered for footnotes alone. An
    // endnote setting of 2 finds no row and shows as "Continuous".
    NumberingCmbBx->clear();
    NumberingCmbBx->addItem("Continuous", 0);
    NumberingCmbBx->addItem("Restart each section", 1);
    if (Kind == 1) NumberingCmbBx->addItem("Restart each page", 2);
    SelectData(NumberingCmbBx, s.Restart);
    filling_ = false;
}

// The order matters: the boxes still show the old kind when a radio button changes. Going from
// footnotes to endnotes, Kind is 1 while format and restart are stored in Settings[0]; then Kind
// becomes 2 and FillControls loads Settings[1]. Setting Kind first would write the footnote values
// over the endnote ones.
void TFootnoteFrm::ControlChanged() {
    if (filling_) return;
    TNoteSettings& s = Settings[Kind - 1];
    Settings[0].Position = FootnoteLocCmbBx->currentData().toInt();
    Settings[1].Position = EndnoteLocCmbBx->currentData().toInt();
    s.NumberFormat = FormatCmbBx->currentData().toInt();
    if (NumberingCmbBx->currentIndex() >= 0) s.Restart = NumberingCmbBx->currentData().toInt();
    Kind = EndnoteRadBtn->isChecked() ? 2 : 1;
    FillControls();
}

// Typing ends the picked symbol: the box returns to the dialog's font, and ShowNoteDialog will
// take the mark from the text.
void TFootnoteFrm::MarkTyped() {
    MarkEdt->setFont(font());
    symbolPicked_ = false;
}

TNoteSymbolMemory& NoteSymbolMemory() {
    static TNoteSymbolMemory memory;
    return memory;
}

void TFootnoteFrm::SymbolClick() {
    TNoteSymbolMemory& memory = NoteSymbolMemory();
    // A local copy goes to the picker, so when it returns 0 for no choice, the remembered font and
    // code and the current mark all stay as they were.
    std::string font = memory.Font;
    const int32_t code = PickSymbol(font, memory.Code, nullptr, psmChooseFont);
    if (code == 0) return;
    memory.Font = font;
    memory.Code = code;
    // The mark is that one character in that font until something is typed in the box.
    Options.CustomMark = std::u16string(1, static_cast<char16_t>(code));
    Options.SymbolFont = font;
    QFont shown = MarkEdt->font();
    shown.setFamily(Q(font));
    MarkEdt->setFont(shown);
    MarkEdt->setText(QString(QChar(static_cast<char16_t>(code))));
    symbolPicked_ = true;
}

void TFootnoteFrm::FontClick() {
    // The preview sample is shared, so it is set to the start number as shown just before the font
    // dialog opens and cleared afterwards, on OK and Cancel alike. The format is edited in a copy
    // and written back on OK, for the current kind's reference marks.
    std::u16string& sample = FontPreviewSample();
    sample = Utf8ToWide(S(StartEdt->text()));
    TCharFormat& format = Options.ReferenceFormats[Kind - 1];
    TCharFormat edited = format;
    if (EditFontFormat(edited, kFormatModeUndefined, 14000)) format = edited;
    sample.clear();
}

// Shared end of Insert and Apply. An invalid start number is reported and the form stays open.
// Both close with mrOK, so Result tells them apart; Cancel does not come here and leaves Result at
// ndCancelled.
void TFootnoteFrm::Close(int32_t result) {
    if (!StartEdt->IsValueValid()) {
        StartEdt->ReportInvalidValue();
        return;
    }
    Settings[Kind - 1].StartNumber = StartEdt->Value();
    Result = result;
    SetModalResult(mrOK);
}

void TFootnoteFrm::ConvertClick() {
    if (!document_ || !ShowConvertNotesDialog(*document_)) return;
    // The conversion has already changed the document and Cancel would not take it back, hence the
    // new caption.
    CancelBtn->setText("Close");
    ConvertBtn->setEnabled(HasNotes(*document_, 1) || HasNotes(*document_, 2));
}

bool TFootnoteFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == FootnoteRadBtn || watched == EndnoteRadBtn) && InsertBtn->isVisible() &&
        InsertBtn->isEnabled()) {
        // Checking the button first runs ControlChanged if the kind changes, so Kind is right
        // before Close stores the start number under it.
        static_cast<QRadioButton*>(watched)->setChecked(true);
        Close(ndInsert);
        return true;
    }
    return TFormEx::eventFilter(watched, event);
}

int32_t ShowNoteDialog(TDoc* document, TNoteSettings& footnotes, TNoteSettings& endnotes,
                       bool settingsOnly, bool sectionMode, TInsertNote_Options& options,
                       int32_t& applyTo) {
    TFootnoteFrm form(document, footnotes, endnotes, settingsOnly, sectionMode, options);
    form.ShowModal();
    // Result is tested instead of the modal result, so every way out except Insert and Apply
    // leaves the caller's arguments untouched.
    if (form.Result == ndCancelled) return ndCancelled;
    footnotes = form.Settings[0];
    endnotes = form.Settings[1];
    options = form.Options;
    options.Kind = form.Kind;
    // Section mode hides the mark and scope controls, so the caller's mark and scope and the
    // remembered code are left alone.
    if (!sectionMode) {
        // A picked symbol would bring its font; a typed mark uses the reference format's.
        if (!form.SymbolPicked()) {
            options.CustomMark = Utf8ToWide(S(form.MarkEdt->text()));
            options.SymbolFont.clear();
        }
        applyTo = form.ApplyToCode();
        RememberedNoteApplyTo() = applyTo;
    }
    return form.Result;
}

TConvertNotesForm::TConvertNotesForm(TDoc& document) : TStdDlgForm(300, 130) {
    setWindowTitle("Convert Notes");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ToEndnotesRadBtn = new QRadioButton("Convert all &footnotes to endnotes", body);
    ToFootnotesRadBtn = new QRadioButton("Convert all &endnotes to footnotes", body);
    SwapRadBtn = new QRadioButton("&Swap footnotes and endnotes", body);
    for (QRadioButton* radio : {ToEndnotesRadBtn, ToFootnotesRadBtn, SwapRadBtn})
        layout->addWidget(radio);
    // A choice is enabled when it has notes to work on, and swapping needs both kinds. The first
    // possible conversion is preselected; in a document without notes nothing is checked, and
    // ShowConvertNotesDialog then finds an empty list and returns false.
    const bool footnotes = HasNotes(document, 1), endnotes = HasNotes(document, 2);
    ToEndnotesRadBtn->setEnabled(footnotes);
    ToFootnotesRadBtn->setEnabled(endnotes);
    SwapRadBtn->setEnabled(footnotes && endnotes);
    if (footnotes)
        ToEndnotesRadBtn->setChecked(true);
    else if (endnotes)
        ToFootnotesRadBtn->setChecked(true);
}

bool ShowConvertNotesDialog(TDoc& document) {
    TConvertNotesForm form(document);
    if (form.ShowModal() != mrOK) return false;
    // The operation receives the notes but not the user's choice, so the list itself expresses it.
    // With 3 footnotes and 2 endnotes, converting to endnotes passes 3 fields, converting to
    // footnotes 2, and swapping all 5.
    std::vector<TField*> notes, more;
    if (form.ToEndnotesRadBtn->isChecked() || form.SwapRadBtn->isChecked())
        document.ListNotesOfStory(notes, 1);
    if (form.ToFootnotesRadBtn->isChecked() || form.SwapRadBtn->isChecked()) {
        document.ListNotesOfStory(more, 2);
        notes.insert(notes.end(), more.begin(), more.end());
    }
    if (notes.empty()) return false;
    return document.Perform(otConvertNotes, {&notes}) == TPerformResult::Done;
}

} // namespace vel
