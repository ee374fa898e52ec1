/*
 * Runs the Print dialog, the wizard that records how a printer handles two-sided printing, and the
 * message shown at a step of two-sided printing. RunPrintDialog builds a TPrintForm from the setup
 * and the stored print options; OK leads to Commit, which checks the input, fills result_ and
 * writes the choices back to the options, or returns false to keep the dialog open. The two-sided
 * settings of each printer are loaded into printers_ by the constructor, changed through the
 * wizard and saved by Commit. Booklets force two-sided printing and several pages per sheet force
 * Collate, so the saved members hold the values to put back afterwards.
 */
#include "dialogs/gui/PrintDlg.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/PageSettings.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/FileDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

const char* const PageRangeInvalidMessage = "Page range is invalid.";
const char* const CopiesRangeMessage = "Please enter a number of copies from 1 to 999.";
// The %s is filled with the printer name by Format before the text is shown.
const char* const TwoSidedUnknownMessage =
    "The Two-Sided Printing options are printer-dependent. These have not been defined for "
    "\"%s\" yet.\rPlease click on OK to specify adequate settings for your printer.\rVelmoran "
    "will memorize them once and for all.";
// Stands in the printer list when there are no printers. ReadSelectedPrinterName returns it too,
// so two-sided settings edited in that state are kept under this text as if it were a printer
// name.
const char* const NoPrinterText = "(no printer: PDF file)";

namespace {

constexpr int32_t HelpTopicPrint = 4100;
// Bits of the stored PrintFlags option. The constructor reads them for the initial check marks and
// Commit writes them back one at a time, leaving the other bits as they were.
constexpr uint8_t CollateBit = 0x01, TwoSidedBit = 0x02, CutGridBit = 0x04;
// Used both as the index into OptionalMessages and as the number passed to ShowOptionalMessage, so
// the two must stay in step.
constexpr uint8_t PaperSizeQuestion = 8;
constexpr int32_t LetterCode = 1, A4Code = 9;

// Replaces the first %s and nothing more. The inserted value is not scanned again, so a printer
// name that itself contains a percent sign comes through unchanged; a pattern without %s is
// returned as it is.
std::string Format(const char* pattern, const std::string& value) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The same for the first %d: "&All pages (%d)" with 12 gives "&All pages (12)".
std::string Format(const char* pattern, int32_t value) {
    std::string text = pattern;
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

// The file name is both the suggestion shown and the result. On Cancel it keeps its old value and
// the function returns false.
bool ChoosePdfFile(std::string& file) {
    TSaveDialog dialog;
    dialog.Title = "Print to File";
    dialog.Filter = "PDF Files (*.pdf)|*.pdf";
    dialog.DefaultExt = "pdf";
    dialog.FileName = file;
    dialog.Options |= ofOverwritePrompt;
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    return true;
}

// The wizard texts mark line breaks with carriage returns, while a QLabel breaks plain text at
// line feeds.
QString ToQ(const std::string& text) {
    QString q = QString::fromStdString(text);
    q.replace('\r', '\n');
    return q;
}

} // namespace

// ChooseFile and EditTwoSided are replaceable callbacks that default to the real dialogs; the code
// that uses them treats an empty one like a Cancel. The lambda is there because
// EditTwoSidedOptions takes its arguments in the opposite order.
TPrintForm::TPrintForm(const TPrintDialogSetup& setup)
    : TStdDlgForm(560, 470), ChooseFile(ChoosePdfFile),
      EditTwoSided([](const std::string& printer, TTwoSidedSettings& settings) {
          return EditTwoSidedOptions(settings, printer);
      }),
      setup_(setup) {
    setWindowTitle("Print");
    SetHelpTopic(HelpTopicPrint);
    const TPrintOptions& options = Options().Print;
    printers_.Load(options.PrnDuplexInfoEx);
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);

    auto* printer = new QGroupBox("Printer", body);
    auto* printerRow = new QHBoxLayout(printer);
    PrinterCmbBx = new QComboBox(printer);
    for (const std::string& name : setup_.Printers)
        PrinterCmbBx->addItem(Q(name));
    if (setup_.Printers.empty()) PrinterCmbBx->addItem(NoPrinterText);
    PropertiesBtn = new QPushButton("&Properties...", printer);
    PrintToFileChkBx = new QCheckBox("Print to fi&le", printer);
    printerRow->addWidget(BuddyLabel("&Name:", PrinterCmbBx, printer));
    printerRow->addWidget(PrinterCmbBx, 1);
    printerRow->addWidget(PropertiesBtn);
    printerRow->addWidget(PrintToFileChkBx);
    layout->addWidget(printer, 0, 0, 1, 2);

    // Envelope pages are left out of the count offered for printing, but at least one page
    // remains: 5 pages with 1 envelope page give 4, and 1 page with 1 envelope page still gives 1.
    // Commit repeats this calculation for the "All pages" range.
    const int32_t printable = std::max(1, setup_.PageCount - setup_.EnvelopePages);
    auto* range = new QGroupBox("Print range", body);
    auto* rangeGrid = new QGridLayout(range);
    AllPagesRdBtn = new QRadioButton(Q(Format("&All pages (%d)", printable)), range);
    CurrentPageRdBtn =
        new QRadioButton(Q(Format("Curr&ent page (%d)", setup_.CaretPage + 1)), range);
    // CaretPage counts from 0, hence the + 1 in the label. With 4 printable pages the button is
    // available for caret pages 0 to 3; a caret beyond them disables it.
    CurrentPageRdBtn->setEnabled(setup_.CaretPage < printable);
    SelectionRdBtn = new QRadioButton("&Selection", range);
    SelectionRdBtn->setEnabled(setup_.HasSelection);
    PagesRdBtn = new QRadioButton("Pa&ges:", range);
    PagesEdt = new QLineEdit(range);
    PagesEdt->setMaxLength(1024);
    auto* hint = new QLabel("Enter page numbers and/or page ranges separated by commas. For "
                            "example, 1,3,7-14",
                            range);
    hint->setWordWrap(true);
    ReverseChkBx = new QCheckBox("Re&verse page order (... 3, 2, 1)", range);
    OddEvenCmbBx = new QComboBox(range);
    OddEvenCmbBx->addItems({"All pages in range", "Odd pages only", "Even pages only"});
    AllPagesRdBtn->setChecked(true);
    rangeGrid->addWidget(AllPagesRdBtn, 0, 0, 1, 2);
    rangeGrid->addWidget(CurrentPageRdBtn, 1, 0, 1, 2);
    rangeGrid->addWidget(SelectionRdBtn, 2, 0, 1, 2);
    rangeGrid->addWidget(PagesRdBtn, 3, 0);
    rangeGrid->addWidget(PagesEdt, 3, 1);
    rangeGrid->addWidget(hint, 4, 0, 1, 2);
    rangeGrid->addWidget(ReverseChkBx, 5, 0, 1, 2);
    rangeGrid->addWidget(BuddyLabel("Pr&int:", OddEvenCmbBx, range), 6, 0);
    rangeGrid->addWidget(OddEvenCmbBx, 6, 1);
    // The range group spans two rows so that Copies and Zoom can stand one above the other beside
    // it.
    layout->addWidget(range, 1, 0, 2, 1);

    auto* copies = new QGroupBox("Copies", body);
    auto* copiesForm = new QFormLayout(copies);
    CopiesEdt = new QLineEdit("1", copies);
    CopiesEdt->setMaxLength(7);
    CollateChkBx = new QCheckBox("C&ollate", copies);
    copiesForm->addRow(BuddyLabel("Number of &copies:", CopiesEdt, copies), CopiesEdt);
    copiesForm->addRow(CollateChkBx);
    layout->addWidget(copies, 1, 1);

    auto* zoom = new QGroupBox("Zoom", body);
    auto* zoomForm = new QFormLayout(zoom);
    PagesPerSheetCmbBx = new QComboBox(zoom);
    PagesPerSheetLbl = BuddyLabel("Pages per s&heet:", PagesPerSheetCmbBx, zoom);
    PaperCmbBx = new QComboBox(zoom);
    // Entry 0 means no separate paper size, so format i of the table sits at entry i + 1. Commit
    // passes the entry number on as PaperChoice, so the order here must not change on its own.
    PaperCmbBx->addItem("Same as document page size");
    for (int32_t i = 0; i < 35; ++i)
        PaperCmbBx->addItem(Q(PaperFormatName(i)));
    zoomForm->addRow(PagesPerSheetLbl, PagesPerSheetCmbBx);
    zoomForm->addRow(BuddyLabel("Actual paper si&ze:", PaperCmbBx, zoom), PaperCmbBx);
    layout->addWidget(zoom, 2, 1);

    auto* sides = new QGroupBox(body);
    auto* sidesGrid = new QGridLayout(sides);
    TwoSidedChkBx = new QCheckBox("T&wo-sided printing", sides);
    TwoSidedOptionsBtn = new QPushButton("Op&tions...", sides);
    BookletsChkBx = new QCheckBox("Print &booklets:", sides);
    BookletSizeCmbBx = new QComboBox(sides);
    // Sixteen entries, 4 to 64, take positions 0 to 15 and "Max" follows at 16. The selection code
    // below and the reading in Commit both rely on position 16 being "Max".
    for (int32_t size = 4; size <= 64; size += 4)
        BookletSizeCmbBx->addItem(QString::number(size));
    BookletSizeCmbBx->addItem("Max");
    CutLinesChkBx = new QCheckBox("Print c&ut lines", sides);
    sidesGrid->addWidget(TwoSidedChkBx, 0, 0);
    sidesGrid->addWidget(TwoSidedOptionsBtn, 0, 1);
    sidesGrid->addWidget(BookletsChkBx, 1, 0);
    sidesGrid->addWidget(BookletSizeCmbBx, 1, 1);
    sidesGrid->addWidget(BuddyLabel("pages per boo&klet", BookletSizeCmbBx, sides), 1, 2);
    sidesGrid->addWidget(CutLinesChkBx, 1, 3);
    layout->addWidget(sides, 3, 0, 1, 2);

    // The state the dialog opens with.
    PrintToFileChkBx->setChecked(setup_.Printers.empty());
    // Without printers a file is the one possible target, so the box is checked and cannot be
    // cleared.
    PrintToFileChkBx->setEnabled(!setup_.Printers.empty());
    PropertiesBtn->setEnabled(!setup_.Printers.empty());
    TwoSidedChkBx->setChecked(options.PrintFlags & TwoSidedBit);
    const int32_t booklet = NormalizeBookletSize(options.BookletSize);
    // A size maps to its position by (size - 4) / 4: 4 gives 0, 12 gives 2 and 64 gives 15. Commit
    // turns it back with 4 * (position + 1). The size must be a multiple of 4 within the list,
    // which is why it is normalized first.
    BookletSizeCmbBx->setCurrentIndex(booklet == UnlimitedBookletSize ? 16 : (booklet - 4) / 4);
    BookletSizeCmbBx->setEnabled(false);
    CutLinesChkBx->setChecked(options.PrintFlags & CutGridBit);
    // Cut lines and booklet size become available when booklets are switched on. The disabled
    // controls still carry the stored values, and Commit reads them either way, so printing
    // without booklets does not lose those options.
    CutLinesChkBx->setEnabled(false);
    CollateChkBx->setEnabled(printable > 1);
    CollateChkBx->setChecked(options.PrintFlags & CollateBit);
    // Must be read after the check mark is set from the options; it is what Collate returns to
    // when one page per sheet is chosen again.
    savedCollate_ = CollateChkBx->isChecked();
    // The list is filled before a choice is selected in it, since filling clears any selection.
    FillPagesPerSheetList(false);
    SelectPagesPerSheet(0);
    UpdatePagesPerSheetLabel();

    connect(TwoSidedOptionsBtn, &QPushButton::clicked, this,
            [this] { EditSelectedPrinterTwoSidedOptions(); });
    // The clicked, activated and textEdited signals come from user actions and not from
    // setChecked, setCurrentIndex or setText. The handlers can therefore change other controls
    // without setting off each other, but they must call the follow-up updates themselves.
    connect(BookletsChkBx, &QCheckBox::clicked, this, [this] { BookletsClicked(); });
    connect(TwoSidedChkBx, &QCheckBox::clicked, this, [this] { UpdatePagesPerSheetLabel(); });
    connect(PagesPerSheetCmbBx, &QComboBox::activated, this,
            [this] { UpdateCollateForPagesPerSheet(); });
    // Typing a page list selects the "Pages" button, so the text is not ignored by Commit.
    // Checking the button this way does not raise clicked, so the focus handler below does not
    // run.
    connect(PagesEdt, &QLineEdit::textEdited, this, [this] { PagesRdBtn->setChecked(true); });
    connect(PagesRdBtn, &QRadioButton::clicked, this, [this] { PagesEdt->setFocus(); });
    connect(PropertiesBtn, &QPushButton::clicked, this, [this] {
        ShowInfoMessage("Printer: " + ReadSelectedPrinterName() +
                        "\rPaper sizes and trays are those the print system reports; each job "
                        "asks for the paper its pages need.");
    });
    // Until this is set DlgButtonClick ignores OK, so nothing can be committed from a form whose
    // controls are not all built.
    ready_ = true;
    // The click is queued rather than made here, so it takes place once the event loop runs, after
    // the constructor has finished and the caller can show the form modally.
    if (setup_.PressOkAtOnce)
        QTimer::singleShot(0, this, [this] { DlgButtons->Buttons[bkOK]->click(); });
}

// Hides the range, zoom and two-sided groups and shrinks the form around the printer and copies
// groups. The hidden controls keep their values and Commit still reads them, so the range stays
// "All pages" unless changed in code.
void TPrintForm::ReduceToPrinterAndCopies() {
    for (QWidget* group : {AllPagesRdBtn->parentWidget(), PagesPerSheetCmbBx->parentWidget(),
                           TwoSidedChkBx->parentWidget()})
        group->hide();
    QWidget* body = CopiesEdt->parentWidget()->parentWidget();
    QLayout* layout = body->layout();
    // The layout caches its size hint. It has to be dropped and worked out again after hiding the
    // groups, or the hint below would still include them.
    layout->invalidate();
    layout->activate();
    // The body shrinks to what is left (the rows and columns of hidden groups take no room),
    // and the button row follows its bottom right corner.
    const QSize hint = layout->sizeHint();
    // The differences are taken before the body is resized, since afterwards they would be zero.
    // If the body is 540 wide and the hint 300, dx is -240, and both the form and its buttons
    // follow by that amount.
    const int dx = hint.width() - body->width(), dy = hint.height() - body->height();
    body->resize(hint);
    SetClientSize(width() + dx, height() + dy);
    // The buttons are placed by hand rather than by the layout, so they are moved here. Slots for
    // buttons the form does not have are null.
    for (TDlgButton* button : DlgButtons->Buttons)
        if (button) button->move(button->x() + dx, button->y() + dy);
    // Lays the remaining groups out at once in the resized body instead of waiting for the next
    // event.
    layout->activate();
}

// Reads the table index stored with the entry, not its position. In the booklet list some entries
// are left out, so the two can differ. With nothing selected the result is 0.
int32_t TPrintForm::PagesPerSheetIndex() const {
    const QVariant data = PagesPerSheetCmbBx->currentData();
    return data.isValid() ? data.toInt() : 0;
}

// Rebuilds the list with the six choices, or for booklets with just those in
// BookletPagesPerSheetIndexes. Each entry carries its table index as data. The old selection is
// lost, so callers read it beforehand and select again afterwards.
void TPrintForm::FillPagesPerSheetList(bool booklets) {
    PagesPerSheetCmbBx->clear();
    for (int32_t i = 0; i < 6; ++i) {
        const bool offered = std::find(std::begin(BookletPagesPerSheetIndexes),
                                       std::end(BookletPagesPerSheetIndexes),
                                       i) != std::end(BookletPagesPerSheetIndexes);
        if (!booklets || offered) PagesPerSheetCmbBx->addItem(PagesPerSheetTexts[i], i);
    }
}

// Takes a table index, not a position. An index that is not in the list selects the first entry.
void TPrintForm::SelectPagesPerSheet(int32_t index) {
    const int32_t at = PagesPerSheetCmbBx->findData(index);
    PagesPerSheetCmbBx->setCurrentIndex(at >= 0 ? at : 0);
}

void TPrintForm::UpdatePagesPerSheetLabel() {
    PagesPerSheetLbl->setText(TwoSidedChkBx->isChecked() ? "Pages per s&heet side:"
                                                         : "Pages per s&heet:");
}

// Several pages per sheet switch Collate on and lock it; index 0 gives back the remembered state
// and unlocks the box if there is more than one page to collate. It also moves the focus to the
// pages per sheet list, so a caller that wants it elsewhere must set it afterwards.
void TPrintForm::UpdateCollateForPagesPerSheet() {
    if (PagesPerSheetIndex() > 0) {
        // Remembered before it is forced, so a second choice of several pages keeps the
        // forced state.
        savedCollate_ = CollateChkBx->isChecked();
        CollateChkBx->setChecked(true);
        CollateChkBx->setEnabled(false);
    } else {
        CollateChkBx->setChecked(savedCollate_);
        CollateChkBx->setEnabled(setup_.PageCount - setup_.EnvelopePages > 1);
    }
    PagesPerSheetCmbBx->setFocus();
}

void TPrintForm::BookletsClicked() {
    const bool on = BookletsChkBx->isChecked();
    BookletSizeCmbBx->setEnabled(on);
    CutLinesChkBx->setEnabled(on);
    if (on) {
        // Read before the list is refilled, because refilling discards the selection. Switching
        // booklets off goes back to this value.
        savedPagesPerSheet_ = PagesPerSheetIndex();
        FillPagesPerSheetList(true);
        // Keeps the current choice if booklets offer it and otherwise takes the first one they
        // allow. The check is needed because SelectPagesPerSheet would fall back to position 0
        // without telling.
        SelectPagesPerSheet(PagesPerSheetCmbBx->findData(savedPagesPerSheet_) >= 0
                                ? savedPagesPerSheet_
                                : BookletPagesPerSheetIndexes[0]);
        // Remembered before the box is forced on. Commit also uses it, so that the stored option
        // does not take over the forced state.
        savedTwoSided_ = TwoSidedChkBx->isChecked();
        TwoSidedChkBx->setChecked(true);
    } else {
        FillPagesPerSheetList(false);
        SelectPagesPerSheet(savedPagesPerSheet_);
        TwoSidedChkBx->setChecked(savedTwoSided_);
    }
    UpdatePagesPerSheetLabel();
    // While booklets are on, the box is locked in its checked state, so the two cannot contradict
    // each other.
    TwoSidedChkBx->setEnabled(!on);
    // Selecting an entry in code does not raise activated, so Collate has to be brought in line
    // here. The call takes the focus, which is why the focus is set back to the booklets box last.
    UpdateCollateForPagesPerSheet();
    BookletsChkBx->setFocus();
}

// The name doubles as the key for the settings in printers_. All lookups go through this function,
// so a name cut to 256 bytes is cut the same way when stored and when found.
std::string TPrintForm::ReadSelectedPrinterName() const {
    if (setup_.Printers.empty()) return NoPrinterText;
    return S(PrinterCmbBx->currentText()).substr(0, 256);
}

// Starts from the printer's stored settings, or from defaults if it has none. They are stored back
// when the editor is confirmed; on Cancel printers_ is unchanged and the result is false.
bool TPrintForm::EditSelectedPrinterTwoSidedOptions() {
    const std::string name = ReadSelectedPrinterName();
    TTwoSidedSettings settings = printers_.Find(name).value_or(TTwoSidedSettings{});
    if (!EditTwoSided || !EditTwoSided(name, settings)) return false;
    printers_.Put(name, settings);
    return true;
}

// Without two-sided printing there is nothing to ask. For a printer without settings the user is
// told why and taken to the wizard; cancelling it returns false and stops Commit.
bool TPrintForm::EnsureTwoSidedOptionsKnown() {
    if (!TwoSidedChkBx->isChecked()) return true;
    const std::string name = ReadSelectedPrinterName();
    if (!printers_.Find(name)) {
        ShowInfoMessage(Format(TwoSidedUnknownMessage, name));
        if (!EditSelectedPrinterTwoSidedOptions()) return false;
    }
    // The lookup cannot come up empty here: either the settings were found above or the confirmed
    // edit has just stored them.
    result_.Choices.Printer = *printers_.Find(name);
    return true;
}

// Returns true when the user wants to go back and pick a paper size, that is, when the question is
// answered with No. Letter and A4 pages pass without a question, and any other answer lets the job
// go on.
bool TPrintForm::ConfirmTwoSidedPaperSize() {
    const int32_t code = PageSizeToPaperCode(setup_.FirstPageWidth, setup_.FirstPageHeight);
    if (code == LetterCode || code == A4Code) return false;
    return ShowOptionalMessage(OptionalMessages[PaperSizeQuestion].Text, mtInformation,
                               PaperSizeQuestion) == mrNo;
}

// Accepts whole numbers from 1 to MaxCopies, with surrounding spaces ignored. Empty text, "0" or
// "2x" bring the warning and put the cursor back in the field; copies is then left unchanged.
bool TPrintForm::ReadCopies(int32_t& copies) {
    const std::string text = S(CopiesEdt->text().trimmed()).substr(0, 7);
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    if (!ok || value < 1 || value > MaxCopies) {
        ShowWarningMessage(CopiesRangeMessage);
        CopiesEdt->setFocus();
        CopiesEdt->selectAll();
        return false;
    }
    copies = value;
    return true;
}

// Each failed check returns false with the dialog still open and, where it helps, the focus on the
// control to correct. By then result_ may be partly filled, which does no harm because
// RunPrintDialog copies it after a successful OK and each attempt fills it again.
bool TPrintForm::Commit() {
    if (!EnsureTwoSidedOptionsKnown()) return false;
    TPrintChoices& c = result_.Choices;
    const int32_t printable = std::max(1, setup_.PageCount - setup_.EnvelopePages);
    // Cleared first, since an earlier attempt may have left ranges behind. The ranges hold page
    // numbers counted from 0 with both ends included: 4 printable pages give {0, 3}.
    c.Ranges.clear();
    if (PagesRdBtn->isChecked()) {
        if (!ParsePageRanges(S(PagesEdt->text()), setup_.PageCount, c.Ranges)) {
            ShowWarningMessage(PageRangeInvalidMessage);
            PagesEdt->setFocus();
            return false;
        }
    } else if (AllPagesRdBtn->isChecked()) {
        c.Ranges = {{0, printable - 1}};
    } else if (CurrentPageRdBtn->isChecked()) {
        c.Ranges = {{setup_.CaretPage, setup_.CaretPage}};
    }
    // Asked just while the paper is "Same as document page size"; choosing an actual paper size
    // answers the question. That is why the list is opened for the user when the answer is No.
    if (TwoSidedChkBx->isChecked() && PaperCmbBx->currentIndex() == 0 &&
        ConfirmTwoSidedPaperSize()) {
        PaperCmbBx->setFocus();
        PaperCmbBx->showPopup();
        return false;
    }
    if (!ReadCopies(c.Copies)) return false;
    // With "Selection" chosen, Ranges stays empty and this flag carries the choice.
    result_.Selection = SelectionRdBtn->isChecked();
    // The entries of the combo box must stay in the order of the TOddEven values, because the
    // position is converted directly.
    c.OddEven = static_cast<TOddEven>(OddEvenCmbBx->currentIndex());
    c.Reverse = ReverseChkBx->isChecked();
    c.TwoSided = TwoSidedChkBx->isChecked();
    c.Booklets = BookletsChkBx->isChecked();
    const int32_t bookletEntry = BookletSizeCmbBx->currentIndex();
    c.BookletSize = bookletEntry == 16 ? UnlimitedBookletSize : 4 * (bookletEntry + 1);
    c.CutLines = CutLinesChkBx->isChecked();
    c.Collate = CollateChkBx->isChecked();
    c.PagesPerSheetIndex = PagesPerSheetIndex();
    c.PaperChoice = PaperCmbBx->currentIndex();
    // The options keep what was chosen for the next time.
    TPrintOptions& options = Options().Print;
    options.PrnDuplexInfoEx = printers_.Save();
    // Sets or clears one bit and keeps the rest. The cast is needed because the bit operations
    // yield an int.
    auto setBit = [&](uint8_t bit, bool on) {
        options.PrintFlags =
            static_cast<uint8_t>(on ? options.PrintFlags | bit : options.PrintFlags & ~bit);
    };
    // Booklets force two-sided printing for the job only.
    setBit(TwoSidedBit, c.Booklets ? savedTwoSided_ : c.TwoSided);
    setBit(CutGridBit, c.CutLines);
    // Several pages per sheet force Collate; the option keeps the user's own choice.
    setBit(CollateBit, c.PagesPerSheetIndex > 0 ? savedCollate_ : c.Collate);
    options.BookletSize = c.BookletSize;
    if (PrintToFileChkBx->isChecked() || setup_.Printers.empty()) {
        // The document name serves as the suggested file name. Cancelling the file choice returns
        // to the dialog instead of ending it.
        std::string file = setup_.DocumentName.empty() ? "Document.pdf" : setup_.DocumentName;
        if (!ChooseFile || !ChooseFile(file)) return false;
        result_.Target.File = file;
    }
    // An empty printer name stands for "no printer" in the result, so the placeholder text never
    // reaches the job.
    result_.Target.Printer = setup_.Printers.empty() ? std::string() : ReadSelectedPrinterName();
    result_.Target.Title = setup_.DocumentName;
    return true;
}

// Other buttons pass through untouched. For OK a failed Commit resets the modal result to 0, which
// keeps the dialog open.
void TPrintForm::DlgButtonClick(QObject* sender) {
    if (sender != DlgButtons->Buttons[bkOK] || !ready_) return;
    if (!Commit()) SetModalResult(0);
}

// The result is written on OK alone; after Cancel the caller's value is unchanged.
bool RunPrintDialog(const TPrintDialogSetup& setup, TPrintDialogResult& result) {
    TPrintForm form(setup);
    if (form.ShowModal() != mrOK) return false;
    result = form.Result();
    return true;
}

// ---- the two-sided wizard and steps ----

QImage ComposeDuplexPicture(int32_t code) {
    QImage image(96, 72, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Either output bit moves the tray from above the printer to below it.
    const bool output = (code & 0x60) != 0;
    // The printer: a box with its input tray (or output tray) and a sheet.
    p.setPen(QPen(Qt::darkGray, 2));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(16, 24, 64, 30);
    p.setBrush(Qt::white);
    p.drawRect(output ? 60 : 20, output ? 54 : 12, 24, output ? 8 : 12);
    auto sheet = [&](int x, int y, bool printed) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(x, y, 20, 14);
        if (printed)
            for (int line = 0; line < 3; ++line)
                p.drawLine(x + 3, y + 3 + 4 * line, x + 16, y + 3 + 4 * line);
    };
    if (code & 0x01) sheet(4, 4, true);          // printed on the upper side
    if (code & 0x02) sheet(24, 4, false);        // on the lower side
    if (code & 0x04) p.drawText(40, 70, "UP");   // blank side up
    if (code & 0x08) p.drawText(40, 70, "DOWN"); // blank side down
    if (code & 0x10) sheet(70, 4, false);        // blank sheets into the tray
    if (code & 0x20) sheet(66, 56, true);        // delivered face up
    if (code & 0x40) p.drawLine(60, 62, 84, 62); // the output tray
    return image;
}

// Builds four pages with two choices each: duplex or not, the side printed on, the side facing up
// in the output tray, and the binding edge. Settings is the form's working copy; clicks change it
// and UpdateControls shows it.
TTwoSidePrnOptFrm::TTwoSidePrnOptFrm(const std::string& printer, const TTwoSidedSettings& settings)
    : Settings(settings) {
    setWindowTitle(Q(Format("Two-sided Printing Options for \"%s\"", printer)));
    auto* layout = new QVBoxLayout(this);
    Heading = new QLabel(this);
    Heading->setWordWrap(true);
    QFont bold = Heading->font();
    bold.setBold(true);
    Heading->setFont(bold);
    layout->addWidget(Heading);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages, 1);
    static const char* const texts[4][2] = {
        {"This is not a duplex printer, ie it cannot print on both sides of a paper sheet "
         "automatically.\rOr this is a duplex printer but you want to print in single-sided "
         "mode.",
         "This is a duplex printer, ie it has full support for automatic double-sided printing "
         "(please check in your printer's manual)."},
        {"This printer prints on the front side of sheets from the input tray",
         "This printer prints on the reverse side of sheets from the input tray"},
        {"This printer sends sheets to the output tray with the printed side facing UP",
         "This printer sends sheets to the output tray with the printed side facing DOWN"},
        {"Binding or stapling can be done either along the short or long edge of pages. With "
         "Velmoran, the choice of short or long-edge book binding is actually determined by the "
         "page orientation.",
         "You want to print tablets with the binding along the short edge of the pages. This "
         "option reverses the back side of the page so that the pages can be read "
         "calendar-style."}};
    // One picture code for each choice, in the same order as the texts above.
    static const int32_t pictures[4][2] = {{1, 3}, {1, 2}, {96, 64}, {1, 3}};
    for (int page = 0; page < 4; ++page) {
        auto* widget = new QWidget(Pages);
        auto* grid = new QGridLayout(widget);
        auto* group = new QButtonGroup(widget);
        for (int choice = 0; choice < 2; ++choice) {
            auto* picture = new QLabel(widget);
            picture->setPixmap(QPixmap::fromImage(ComposeDuplexPicture(pictures[page][choice])));
            Choices[page][choice] = new QRadioButton(widget);
            auto* text = new QLabel(ToQ(texts[page][choice]), widget);
            text->setWordWrap(true);
            text->setBuddy(Choices[page][choice]);
            // The choice number is the button's id in the group, and the click handler below
            // receives it as its argument.
            group->addButton(Choices[page][choice], choice);
            grid->addWidget(picture, choice, 0);
            grid->addWidget(Choices[page][choice], choice, 1);
            grid->addWidget(text, choice, 2);
        }
        if (page == 1) {
            auto* help = new QPushButton("&Help...", widget);
            grid->addWidget(help, 2, 2, Qt::AlignLeft);
            connect(help, &QPushButton::clicked, this, [] {
                ShowInfoMessage(
                    "To determine which way your printer works, you might want to conduct this "
                    "little printing test:\r\r1) place a sheet of paper in the input tray of your "
                    "printer. Pencil a cross or any mark on the upper surface of that sheet.\r2) "
                    "create a new document in Velmoran, and type a few words.\r3) call the "
                    "Velmoran Print dialog up (File | Print...)\r4) print the document.\r\rNow "
                    "take a look at the resulting page.\r\ra) Did the document text get printed "
                    "on the same side as the pencilled cross or mark? Then this printer prints on "
                    "the front side of sheets from the input tray.\r\rb) Did the document text "
                    "get printed on the blank side of the sheet (no pencilled cross or mark)? "
                    "This printer prints on the reverse side of sheets from the input tray.");
            });
        }
        connect(group, &QButtonGroup::idClicked, this, [this, page](int choice) {
            switch (page) {
            case 0:
                Settings.Duplex = static_cast<uint8_t>(choice);
                break;
            case 1:
                // Choice 0, the front side, sets bit 1 and choice 1 clears it, while bit 2 from
                // the next page is kept: flags 3 with choice 1 become 2.
                Settings.Flags = static_cast<uint8_t>((Settings.Flags & 2) | (choice ? 0 : 1));
                break;
            case 2:
                // The same for bit 2, which is set when sheets come out with the printed side up;
                // bit 1 is kept.
                Settings.Flags = static_cast<uint8_t>((Settings.Flags & 1) | (choice ? 0 : 2));
                break;
            default:
                Settings.Binding = static_cast<uint8_t>(choice);
                break;
            }
            UpdateControls();
        });
        Pages->addWidget(widget);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    BackBtn = new QPushButton(this);
    NextBtn = new QPushButton(this);
    CancelBtn = new QPushButton("Cancel", this);
    row->addWidget(BackBtn);
    row->addWidget(NextBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    NextBtn->setDefault(true);
    connect(NextBtn, &QPushButton::clicked, this, [this] { Next(); });
    connect(BackBtn, &QPushButton::clicked, this, [this] { Back(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Comes last because it uses the buttons and labels created above.
    UpdateControls();
}

// A duplex printer goes from page 0 straight to the binding page 3; any other goes through pages 1
// and 2. Pages 2 and 3 both end the wizard with OK, so one run asks two or three questions.
void TTwoSidePrnOptFrm::Next() {
    const int page = Pages->currentIndex();
    if (page == 0)
        Pages->setCurrentIndex(Settings.Duplex ? 3 : 1);
    else if (page == 1)
        Pages->setCurrentIndex(2);
    else
        SetModalResult(mrOK);
    UpdateControls();
}

// Page 2 goes back to page 1; pages 1 and 3 both go back to the first question.
void TTwoSidePrnOptFrm::Back() {
    Pages->setCurrentIndex(Pages->currentIndex() == 2 ? 1 : 0);
    UpdateControls();
}

// Brings buttons and heading in line with Settings and the current page. Checking a button in code
// does not raise idClicked, so this does not call itself through the click handler.
void TTwoSidePrnOptFrm::UpdateControls() {
    const int page = Pages->currentIndex();
    Heading->setText(
        page == 3 ? "Duplex printers allow to print double-sided documents in two ways. Please "
                    "select the appropriate radio button below."
                  : "In order to print the document pages in the correct order, Velmoran "
                    "requires the following information about your printer (please click on "
                    "the appropriate radio button below).");
    Choices[0][Settings.Duplex ? 1 : 0]->setChecked(true);
    // The flag bits run against the choice numbers: a set bit selects choice 0, a clear one choice
    // 1. Duplex and Binding map directly.
    Choices[1][(Settings.Flags & 1) ? 0 : 1]->setChecked(true);
    Choices[2][(Settings.Flags & 2) ? 0 : 1]->setChecked(true);
    Choices[3][Settings.Binding ? 1 : 0]->setChecked(true);
    BackBtn->setEnabled(page != 0);
    BackBtn->setText("< &Back");
    NextBtn->setText(page <= 1 ? "&Next >" : "OK");
}

// The caller's settings are replaced on OK and left alone on Cancel.
bool EditTwoSidedOptions(TTwoSidedSettings& settings, const std::string& printer) {
    TTwoSidePrnOptFrm form(printer, settings);
    if (form.ShowModal() != mrOK) return false;
    settings = form.Settings;
    return true;
}

// Shows one step of a two-sided job and returns true if the user confirms with OK, false
// otherwise, so the caller can tell whether to go on.
bool ShowTwoSidedPrintStep(const std::string& printer, int32_t sheets, uint8_t step,
                           uint8_t printerFlags) {
    TStdDlgForm form(420, 200);
    form.setWindowTitle(Q(Format("Two-Sided Printing (%s)", printer)));
    QWidget* body = DialogBody(form);
    auto* layout = new QHBoxLayout(body);
    auto* picture = new QLabel(body);
    // Step 0 shows a plain blank sheet going in. At other steps bit 1 of the printer flags decides
    // the label: set gives 20, blank side "UP", and clear gives 24, "DOWN".
    const int32_t code = step == 0 ? 16 : (printerFlags & 1) ? 20 : 24;
    picture->setPixmap(QPixmap::fromImage(ComposeDuplexPicture(code)));
    layout->addWidget(picture);
    auto* column = new QVBoxLayout;
    auto* text = new QLabel(Q(TwoSidedStepText(step, sheets, printerFlags)), body);
    text->setWordWrap(true);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    column->addWidget(text);
    // The tip about turning the stack concerns putting printed sheets back into the tray, so it is
    // offered at step 1 and not at the start.
    if (step == 1) {
        auto* tip = new QPushButton("Important &Tip...", body);
        QObject::connect(tip, &QPushButton::clicked, &form, [] {
            ShowInfoMessage(
                "Depending on your printer's make and model and on the current printing mode "
                "(portrait or landscape), you might also need to rotate the stack of pages "
                "through 180 degrees before reinserting it into the input tray. To find out "
                "about your printer's specific behavior, we suggest that you first print short "
                "test documents both in portrait and landscape mode.");
        });
        column->addWidget(tip, 0, Qt::AlignLeft);
    }
    layout->addLayout(column, 1);
    return form.ShowModal() == mrOK;
}

} // namespace vel
