/*
 * Edits the column layout of a document's sections through presets, a column count, and widths and
 * gaps shown three columns at a time. Format is the working copy: a control's change goes through
 * Manager to GetDataFromControls, which updates Format, and SetDataToControls shows Format again
 * in the controls, the preset frames and the preview. The preset table behind ColumnPresets is
 * shared and depends on the page it was last computed for, so code that needs it for the
 * document's page computes it again first. ShowColumnsDialog writes to the document after OK.
 */
#include "dialogs/gui/ColumnsDlg.h"

#include "core/Units.h"
#include "engine/model/ColumnLayouts.h"
#include "engine/model/Document.h"
#include "engine/model/PageSetupPreview.h"
#include "platform/gdi/Canvas.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kColumnsPreviewSize = 110;
constexpr int32_t kRows = 3;
// Preset and caption are paired by position, so both arrays must change together.
constexpr int32_t kBoxPresets[5] = {cpOne, cpTwo, cpThree, cpLeft, cpRight};
const char* const kBoxCaptions[5] = {"&One", "T&wo", "&Three", "&Left", "&Right"};

gdi::TColorRef ToColor(const QColor& c) {
    return gdi::MakeRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                        static_cast<uint8_t>(c.blue()));
}

// A page picture drawn by the engine into an image of that size.
QImage PagePicture(int32_t width, int32_t height, const QColor& background, const TPageSetup& setup,
                   int32_t scope, const TSectionFormat* format) {
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    canvas->SetBrush({false, ToColor(background)});
    DrawPageSetupPreview(*canvas, {0, 0, width, height}, setup, 0, scope, nullptr, format);
    canvas->BeginDirectAccess();
    // This image merely wraps the canvas's pixel memory; the stride is counted in 32-bit words,
    // hence the factor 4 for bytes.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    // The deep copy must be made before direct access ends and the canvas is destroyed, or the
    // returned picture would point to released memory.
    QImage copy = image.copy();
    canvas->EndDirectAccess();
    return copy;
}

// A stored text width wins; otherwise it is the page width less both margins, never below 0. A
// page of 12240 twips with margins of 1440 each gives 9360.
int32_t TextWidthOf(const TPageSetup& setup) {
    if (setup[psTextWidth] > 0) return setup[psTextWidth];
    return std::max(0, setup[psWidth] - setup[psLeft] - setup[psRight]);
}

// The undefined word, which marks sections that differ, has to be tested before the nonzero test.
// WordOf is the way back, except that any other nonzero word returns as 1.
Qt::CheckState CheckStateOf(int32_t word) {
    if (word == kUndefinedWord) return Qt::PartiallyChecked;
    return word != 0 ? Qt::Checked : Qt::Unchecked;
}

int32_t WordOf(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::PartiallyChecked:
        return kUndefinedWord;
    case Qt::Checked:
        return 1;
    default:
        return 0;
    }
}

// Shows a value out of the box's range all the same, so that OK reports it.
void ShowTwips(TValidationEdit* edit, int32_t twips) {
    // The range check is off just for this one write and then gets its earlier state back, so the
    // user's own input is checked as before.
    const bool check = edit->RangeCheck;
    edit->RangeCheck = false;
    edit->SetValue(TwipsToUnitValue(twips));
    edit->RangeCheck = check;
}

} // namespace

// Returned by reference, so ShowColumnsDialog can store the last scope for the rest of the run;
// 255 stands until then.
int32_t& RememberedColumnsApplyTo() {
    static int32_t code = 255;
    return code;
}

TColumnPatternBox::TColumnPatternBox(int32_t preset, QWidget* parent)
    : QWidget(parent), Preset(preset) {
    // Strong focus lets the Tab key reach the box, which focusInEvent relies on to pick a preset
    // from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(ScaleByUIFont(56), ScaleByUIFont(60));
}

void TColumnPatternBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(rect(), window);
    // A default page, cut to three quarters of its height, with the spacing of the two- and
    // three-column layouts widened so that their gaps show at this size.
    TPageSetup page;
    InitPageSetup(page);
    page[psHeight] = page[psHeight] * 3 / 4;
    // This is a copy, so widening the gap below does not alter the shared preset.
    TSectionFormat format = ColumnPresets()[static_cast<size_t>(Preset)];
    if (Preset == cpTwo || Preset == cpThree) format[sfColumnGap] += 360;
    if (Preset == cpLeft || Preset == cpRight) {
        // The uneven layouts depend on the page, so they are computed for this sample page. That
        // overwrites the shared table, which is why PickPreset and SetDataToControls compute it
        // again for the document's page before they use it.
        ComputeColumnPresets(page);
        format = ColumnPresets()[static_cast<size_t>(Preset)];
    }
    const QRect area = rect().adjusted(2, 2, -2, -2);
    painter.drawImage(area.topLeft(),
                      PagePicture(std::max(1, area.width()), std::max(1, area.height()), window,
                                  page, 0, &format));
    // Drawn after the picture because the inner of the two rectangles lies on the picture's edge.
    if (Framed) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void TColumnPatternBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnPick) OnPick();
}

// Qt delivers a press before the double click, so OnPick has already run once by now; the handler
// set by the form picks again and then clicks OK.
void TColumnPatternBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick();
}

void TColumnPatternBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Only the keyboard "enters" a box; the focus a window gives on showing picks nothing.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
        OnPick)
        OnPick();
}

TColumnEditForm::TColumnEditForm(TDoc& document, uint32_t commandFlags)
    : TStdDlgForm(420, 300), document_(document) {
    setWindowTitle("Columns");
    SetHelpTopic(15100);
    document.GetCaretPageSetup(Setup);
    ComputeColumnPresets(Setup);
    // With several sections selected, words on which they differ arrive as undefined, and the
    // controls show them as mixed.
    document.GetSelectionSectionFormat(Format);

    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* presets = new QGroupBox("Presets", body);
    auto* presetRow = new QHBoxLayout(presets);
    for (size_t i = 0; i < Patterns.size(); ++i) {
        auto* column = new QVBoxLayout;
        Patterns[i] = new TColumnPatternBox(kBoxPresets[i], presets);
        column->addWidget(Patterns[i]);
        column->addWidget(BuddyLabel(kBoxCaptions[i], Patterns[i], presets));
        presetRow->addLayout(column);
        // The handlers capture this pointer by value; the loop index would no longer exist when
        // they run.
        TColumnPatternBox* box = Patterns[i];
        box->OnPick = [this, box] { PickPreset(box->Preset); };
        box->OnDoubleClick = [this, box] {
            PickPreset(box->Preset);
            DlgButtons->Buttons[bkOK]->click();
        };
    }
    layout->addWidget(presets);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* countRow = new QHBoxLayout;
    CountEdt = new TUpDownEdit(body);
    CountEdt->SetNrOfDigitsAfterSeparator(0);
    CountEdt->Min = 1;
    CountEdt->Max = MAX_COLUMNS;
    CountEdt->Increment = 1;
    countRow->addWidget(BuddyLabel("&Number of columns:", CountEdt, body));
    countRow->addWidget(CountEdt);
    countRow->addSpacing(CountEdt->UpDown->width() + 2); // the arrows beside the box
    left->addLayout(countRow);

    auto* widths = new QGroupBox("Width and spacing", body);
    auto* grid = new QGridLayout(widths);
    ColHeadLbl = new QLabel("Col #:", widths);
    WidthHeadLbl = new QLabel("W&idth:", widths);
    SpacingHeadLbl = new QLabel("&Spacing:", widths);
    grid->addWidget(ColHeadLbl, 0, 0);
    grid->addWidget(WidthHeadLbl, 0, 1);
    grid->addWidget(SpacingHeadLbl, 0, 2);
    // No single width or gap may exceed the text width. It is converted to the user's unit because
    // the boxes hold units, not twips.
    const int32_t maxUnits = TwipsToUnitValue(TextWidth());
    for (int32_t r = 0; r < kRows; ++r) {
        ColLbls[r] = new QLabel(widths);
        WidthEdts[r] = new TValidationEdit(widths);
        SpacingEdts[r] = new TValidationEdit(widths);
        for (TValidationEdit* edit : {WidthEdts[r], SpacingEdts[r]}) {
            edit->SetNrOfDigitsAfterSeparator(2);
            edit->SetTailString(GetUnitSuffix());
            edit->Min = 0;
            edit->Max = maxUnits;
        }
        grid->addWidget(ColLbls[r], r + 1, 0);
        grid->addWidget(WidthEdts[r], r + 1, 1);
        grid->addWidget(SpacingEdts[r], r + 1, 2);
    }
    WidthHeadLbl->setBuddy(WidthEdts[0]);
    SpacingHeadLbl->setBuddy(SpacingEdts[0]);
    ScrollBar = new QScrollBar(Qt::Vertical, widths);
    ScrollBar->setMinimum(0);
    grid->addWidget(ScrollBar, 1, 3, kRows, 1);
    left->addWidget(widths);
    LineBetweenChkBx = new QCheckBox("Line &between", body);
    EqualChkBx = new QCheckBox("&Equal column width", body);
    // The third state is offered just when the selection is mixed; otherwise clicking could turn a
    // known setting into an undefined one.
    LineBetweenChkBx->setTristate(Format[sfLineBetween] == kUndefinedWord);
    EqualChkBx->setTristate(Format[sfEqualColumns] == kUndefinedWord);
    left->addWidget(EqualChkBx);
    left->addWidget(LineBetweenChkBx);
    middle->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* preview = new QGroupBox("Preview", body);
    auto* previewBox = new QVBoxLayout(preview);
    PreviewImg = new QLabel(preview);
    previewBox->addWidget(PreviewImg);
    right->addWidget(preview);
    ApplyToCmbBx = new QComboBox(body);
    right->addWidget(BuddyLabel("&Apply to:", ApplyToCmbBx, body));
    right->addWidget(ApplyToCmbBx);
    right->addStretch(1);
    middle->addLayout(right);
    layout->addLayout(middle);

    std::vector<std::pair<std::string, int32_t>> scopes;
    int32_t code = RememberedColumnsApplyTo();
    // This command flag ties the dialog to the current section and locks the scope list.
    // ShowColumnsDialog tests the same flag so that the forced scope does not replace the
    // remembered one.
    if (commandFlags & 0x400) {
        scopes.emplace_back("This section", asThisSection);
        code = asThisSection;
        ApplyToCmbBx->setEnabled(false);
    } else {
        document.FillApplyToList(1, scopes, code);
    }
    for (const auto& [caption, scope] : scopes)
        ApplyToCmbBx->addItem(Q(caption), scope);
    // findData returns -1 when the remembered scope is not offered this time; the first entry is
    // then chosen.
    ApplyToCmbBx->setCurrentIndex(std::max(0, ApplyToCmbBx->findData(code)));

    std::array<TValidationEdit*, 7> edits = {CountEdt,      WidthEdts[0],   SpacingEdts[0],
                                             WidthEdts[1],  SpacingEdts[1], WidthEdts[2],
                                             SpacingEdts[2]};
    for (size_t i = 0; i < edits.size(); ++i) {
        // The form owns the wrappers while Manager gets plain pointers, so the wrappers must stay
        // alive as long as Manager may use them.
        managed_[i] = std::make_unique<TManagedValidationEdit>(edits[i]);
        Manager.AddEdit(managed_[i].get());
        // Only valid values start a change; an invalid count is reported at once.
        edits[i]->OnValueChanged = [this](TValidationEdit* sender) {
            // Values written to a box while the manager is inactive do not count as user changes.
            if (!Manager.Active) return;
            if (sender->IsValueValid())
                Manager.ControlChanged(sender);
            else if (sender == CountEdt && !sender->text().isEmpty())
                sender->ReportInvalidValue();
        };
    }
    ManageChanges(Manager, LineBetweenChkBx);
    ManageChanges(Manager, EqualChkBx);
    ManageChanges(Manager, ApplyToCmbBx);
    connect(ScrollBar, &QScrollBar::valueChanged, this,
            [this] { Manager.ControlChanged(ScrollBar); });

    // Both callbacks must be in place before the first fill two lines down, since that is how the
    // controls get their starting values.
    Manager.OnSetDataToControls = [this](const void* sender) { SetDataToControls(sender); };
    Manager.OnGetDataFromControls = [this](const void* sender) { GetDataFromControls(sender); };
    Manager.SetDataToControls(nullptr);
    CountEdt->setFocus();
}

int32_t TColumnEditForm::ApplyToCode() const {
    return ApplyToCmbBx->count() > 0 ? ApplyToCmbBx->currentData().toInt() : asWholeDocument;
}

int32_t TColumnEditForm::TextWidth() const {
    return TextWidthOf(Setup);
}

// Any nonzero word counts as equal, so a mixed selection is treated as having equal widths until
// the box is unticked.
bool TColumnEditForm::EqualWidths() const {
    return Format[sfEqualColumns] != 0;
}

// Replaces the whole layout but carries the line between columns over, since that is a separate
// choice. The rows start again at the first column.
void TColumnEditForm::PickPreset(int32_t preset) {
    const int32_t lineBetween = Format[sfLineBetween];
    ComputeColumnPresets(Setup);
    Format = ColumnPresets()[static_cast<size_t>(preset)];
    Format[sfLineBetween] = lineBetween;
    Position = 0;
    if (Manager.Active) Manager.RefreshAllControls();
}

void TColumnEditForm::SetDataToControls(const void*) {
    ComputeColumnPresets(Setup);
    for (TColumnPatternBox* box : Patterns) {
        // The frame follows from comparing layouts, not from the last click, so typing values that
        // equal a preset frames it too.
        box->Framed = ColumnLayoutsEqual(ColumnPresets()[static_cast<size_t>(box->Preset)], Format);
        box->update();
    }

    const int32_t count = Format[sfColumnCount];
    // An undefined or out-of-range count leaves no columns to list; the count box is emptied and
    // the rows are hidden.
    const bool mixed = count == kUndefinedWord || count < 1 || count > MAX_COLUMNS;
    if (Manager.MayRefresh(CountEdt)) {
        if (mixed)
            CountEdt->SetEmpty(true);
        else
            CountEdt->SetValue(count);
    }
    LineBetweenChkBx->setCheckState(CheckStateOf(Format[sfLineBetween]));
    LineBetweenChkBx->setVisible(count != 1);

    // The first row stops where the last columns still fill all three: with 5 columns the largest
    // position is 2, which shows columns 3 to 5. A reduced count pulls the position back.
    Position = mixed ? 0 : std::min(Position, std::max(0, count - kRows));
    ColHeadLbl->setVisible(!mixed);
    WidthHeadLbl->setVisible(!mixed);
    SpacingHeadLbl->setVisible(!mixed && count > 1);
    ScrollBar->setVisible(!mixed && count > kRows);
    if (!mixed && count > kRows) {
        // With equal widths the first column speaks for all, and GetDataFromControls holds the
        // position at 0, so there is nothing to scroll.
        ScrollBar->setEnabled(!EqualWidths());
        // The maximum is set before the value because a scroll bar cuts a value down to its
        // present range.
        ScrollBar->setMaximum(count - kRows);
        ScrollBar->setValue(Position);
    }

    const QColor window = palette().color(QPalette::Base);
    const QColor face = palette().color(QPalette::Button);
    for (int32_t r = 0; r < kRows; ++r) {
        const int32_t c = Position + r;
        const bool shown = !mixed && c < count;
        ColLbls[r]->setVisible(shown);
        WidthEdts[r]->setVisible(shown);
        // A gap belongs to the column on its left, so the last column has none.
        SpacingEdts[r]->setVisible(shown && c < count - 1);
        if (!shown) continue;
        ColLbls[r]->setText(QString::number(c + 1));
        int32_t geometry[5] = {};
        GetColumnGeometry(Format, Setup, c, geometry);
        // A single column fills the text width and cannot be edited. With equal widths the first
        // column's boxes alone are open, and their values hold for all columns.
        const bool widthEnabled = count > 1 && !(c > 0 && EqualWidths());
        const bool spacingEnabled = !(c > 0 && EqualWidths());
        WidthEdts[r]->setEnabled(widthEnabled);
        SpacingEdts[r]->setEnabled(spacingEnabled);
        for (auto [edit, enabled] :
             {std::pair{WidthEdts[r], widthEnabled}, std::pair{SpacingEdts[r], spacingEnabled}}) {
            QPalette colours = edit->palette();
            colours.setColor(QPalette::Base, enabled ? window : face);
            edit->setPalette(colours);
        }
        if (Manager.MayRefresh(WidthEdts[r]))
            ShowTwips(WidthEdts[r], count == 1 ? TextWidth() : geometry[clWidth]);
        if (Manager.MayRefresh(SpacingEdts[r])) ShowTwips(SpacingEdts[r], geometry[clGap]);
    }

    EqualChkBx->setCheckState(CheckStateOf(Format[sfEqualColumns]));
    EqualChkBx->setVisible(count != 1);
    DrawPreview();
}

void TColumnEditForm::GetDataFromControls(const void* sender) {
    // The box is already unticked while Format still holds the old word, which is how this moment
    // is recognised. The test must therefore come before Format takes over the box below.
    if (sender == EqualChkBx && EqualChkBx->checkState() == Qt::Unchecked && EqualWidths())
        // Individual editing starts from the widths the columns have now.
        EqualizeColumns(Format, Setup);
    Format[sfLineBetween] = WordOf(LineBetweenChkBx);
    Format[sfEqualColumns] = WordOf(EqualChkBx);
    Position = EqualWidths() ? 0 : ScrollBar->value();
    // A new count redefines the columns, so the row boxes, still showing the old ones, are not
    // read.
    if (sender == CountEdt) {
        CountChanged();
        return;
    }
    for (int32_t r = 0; r < kRows; ++r) {
        if (sender == WidthEdts[r]) WidthChanged(r);
        if (sender == SpacingEdts[r]) SpacingChanged(r);
    }
}

void TColumnEditForm::CountChanged() {
    const int32_t count = CountEdt->Value();
    if (count == 1) {
        PickPreset(cpOne);
        return;
    }
    const int32_t before = Format[sfColumnCount];
    Format[sfColumnCount] = count;
    // Fewer columns keep the widths they have: going from 3 to 2 leaves columns 1 and 2 alone.
    // Going from 2 to 4, or starting from a mixed count, needs values for columns that had none.
    if (before == kUndefinedWord || count > before) EqualizeColumns(Format, Setup);
}

void TColumnEditForm::WidthChanged(int32_t row) {
    const int32_t width = UnitValueToTwips(WidthEdts[row]->Value());
    const int32_t count = Format[sfColumnCount];
    // Besides guarding the column range, this keeps the division by count - 1 below from dividing
    // by zero.
    if (count < 2 || count > MAX_COLUMNS) return;
    if (EqualWidths()) {
        // With equal widths the typed width is kept and the gap takes up the rest. For a text
        // width of 9360 and 3 columns of 2880, 720 twips remain and each of the 2 gaps gets 360.
        // Columns of 3200 need 9600, so the gap becomes 0. The product is taken in 64 bits so that
        // it cannot overflow.
        const int64_t room = int64_t{TextWidth()} - int64_t{width} * count;
        Format[sfColumnGap] = static_cast<int32_t>(std::max<int64_t>(0, room) / (count - 1));
    } else {
        // A row is a window onto the columns: row 1 at position 2 edits column index 3.
        Format.Column(Position + row, clWidth) = width;
    }
}

void TColumnEditForm::SpacingChanged(int32_t row) {
    const int32_t spacing = UnitValueToTwips(SpacingEdts[row]->Value());
    if (EqualWidths())
        Format[sfColumnGap] = spacing;
    else if (Position + row < MAX_COLUMNS)
        Format.Column(Position + row, clGap) = spacing;
}

void TColumnEditForm::DrawPreview() {
    const int32_t size = ScaleByUIFont(kColumnsPreviewSize);
    const int32_t count = Format[sfColumnCount];
    const bool mixed = count == kUndefinedWord || count < 1 || count > MAX_COLUMNS;
    PreviewImg->setFixedSize(size, size);
    // The chosen scope is passed on, so changing "Apply to" alone also redraws the picture; a
    // mixed count passes no column format.
    PreviewImg->setPixmap(
        QPixmap::fromImage(PagePicture(size, size, palette().color(QPalette::Button), Setup,
                                       ApplyToCode(), mixed ? nullptr : &Format)));
}

void TColumnEditForm::DlgButtonClick(QObject* sender) {
    // Cancel skips the check, so bad text in a box cannot hold the user in the dialog.
    if (TDlgButtons::KindOf(sender) != bkCancel && !Manager.ValidateAll()) {
        SetModalResult(0);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// Returns false without touching the document unless the dialog ended with OK.
bool ShowColumnsDialog(TDoc& document, uint32_t commandFlags) {
    TColumnEditForm form(document, commandFlags);
    if (form.ShowModal() != mrOK) return false;
    document.SetViewMode(0);
    const int32_t code = form.ApplyToCode();
    if ((commandFlags & 0x400) == 0) RememberedColumnsApplyTo() = code;
    TSectionSettings settings;
    settings.Kind = TSectionSettings::SectionFormatKind;
    settings.Format = form.Format;
    // Each section keeps its own break.
    settings.Format[sfBreakType] = 255;
    TPageSetup setup;
    document.GetCaretPageSetup(setup);
    // The widths were edited against the page at the caret, so they are fitted to that same page
    // before they go to each section in the scope.
    FitColumnWidths(settings.Format, setup);
    document.ApplySectionSettingsToScope(code, nullptr, settings);
    return true;
}

} // namespace vel
