/*
 * Turns the columns of a CSV file into address lines and builds addresses from its records.
 * LoadCSV must succeed before the dialog is shown; after that, ticking a column or dropping an
 * item changes Template, and Relayout derives the rectangles, scroll bar, record screening and
 * sample from it. The template area holds no layout of its own: it draws the form's Rects and sets
 * its DragItem and DropTarget. Reading and building each run under a TImportProgress, whose step
 * function lets the user stop them. OK fills Result, which ImportAddressesFromCSV moves to its
 * caller.
 */
#include "dialogs/gui/ImportCsvForm.h"

#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "platform/system/Files.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vel {

namespace {

// A CSV file of contacts larger than this is not one.
constexpr size_t MaxCsvBytes = 64u << 20;

// Leaves line feeds as the only line ends, so "A\r\nB" becomes "A\nB".
QString CsvSampleText(const std::string& address) {
    std::string plain;
    for (size_t i = 0; i < address.size(); ++i)
        if (address[i] != '\r') plain += address[i];
    return Q(plain);
}

} // namespace

// ---- progress ----

namespace {
// A steady clock, so that a change of the system time cannot stretch or shrink the interval Step
// measures.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The bar runs from 0 to 1000 because Step reports a fraction, which it shows in thousandths.
TImportProgress::TImportProgress(const std::string& text)
    : dialog_(std::make_unique<QProgressDialog>(Q(text), QStringLiteral("Cancel"), 0, 1000)),
      lastTurn_(SteadyMs()) {
    dialog_->setWindowTitle(QStringLiteral("Import Addresses"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(400);
    // With auto reset and auto close on, reaching 1000 would hide the window while the step may
    // still be reporting.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
}

// Defined here because the header only declares QProgressDialog, and unique_ptr needs the complete
// type to delete it.
TImportProgress::~TImportProgress() = default;

TAddressStep TImportProgress::Step() {
    // The function captures this, so it must not outlive the progress object. It returns true to
    // go on; once stopped_ is set it keeps returning false without touching the window again.
    return [this](double done) {
        // Input is let through often enough that Esc answers well within a tenth of a second.
        if (stopped_ || SteadyMs() - lastTurn_ < 40) return !stopped_;
        // A fraction of 0.25 shows as 250, and anything above 1 stays at 1000.
        dialog_->setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
        QApplication::processEvents();
        // Read again after the events have run, so the time they took does not count towards the
        // next 40 ms.
        lastTurn_ = SteadyMs();
        stopped_ = dialog_->wasCanceled();
        return !stopped_;
    };
}

// ---- the template area ----

TCsvTemplateArea::TCsvTemplateArea(TImportCSVForm& form, QWidget* parent)
    : QWidget(parent), form_(form) {
    // Six lines of LineHeight() + 4 pixels each plus the frame's margins: a line height of 18
    // gives 6 * 22 + 24 = 156.
    setMinimumHeight(6 * (LineHeight() + 4) + 24);
    // Moves then arrive only while a button is held, which is when a drag can be running.
    setMouseTracking(false);
}

int32_t TCsvTemplateArea::LineHeight() const {
    return fontMetrics().height() + 2;
}

void TCsvTemplateArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const int32_t h = LineHeight();
    // Rects are kept in unscrolled coordinates; painting subtracts the scroll position and the
    // mouse handlers add it.
    const int32_t scroll = form_.ScrollPosition();
    // The scroll maximum is the layout's width less the area's, so adding the width back gives the
    // whole layout: 200 + 500 = 700 pixels.
    const int32_t range = std::max(width(), form_.TemplateScrlBr->maximum() + width());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(6 - scroll, 6, range - 12, 6 * h + 28);
    for (size_t i = 0; i < form_.Rects.size() && i < form_.Template.Items.size(); ++i) {
        const TCsvItemRect& r = form_.Rects[i];
        const QRect box(r.Left - scroll, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        const bool dragged = static_cast<int32_t>(i) == form_.DragItem;
        p.fillRect(box, palette().color(dragged ? QPalette::Highlight : QPalette::Base));
        p.setPen(palette().color(dragged ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(box.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   Q(form_.Template.Items[i]));
        p.setPen(palette().color(QPalette::Dark));
        // An outline one pixel wide reaches one pixel past the rectangle's size, hence the smaller
        // box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    if (form_.DragItem >= 0 && form_.DropTarget.Line >= 0) {
        // The drop marker: after the k-th item of the target line, or at its start.
        int32_t x = 8;
        // seen counts only items of the target line, since the digit test comes first. With Count
        // 2 the marker ends up behind that line's second item; with Count 0 it stays at 8, the
        // line's start.
        int32_t seen = 0;
        for (size_t i = 0; i < form_.Rects.size(); ++i)
            if (form_.Template.Digits[i] - '0' == form_.DropTarget.Line &&
                seen++ < form_.DropTarget.Count)
                x = form_.Rects[i].Right + 2;
        const int32_t top = form_.DropTarget.Line * (h + 4) + 7;
        // Xor with white inverts what lies beneath, so the marker shows on plain and highlighted
        // items alike.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(x - scroll, top, 2, h + 6), Qt::white);
    }
}

void TCsvTemplateArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizing may happen before LoadCSV has set up the table and template, when there is nothing
    // to lay out.
    if (form_.Ready()) form_.Relayout();
}

void TCsvTemplateArea::mousePressEvent(QMouseEvent* event) {
    if (form_.Template.Items.size() < 2) return;
    const int32_t x = static_cast<int32_t>(event->position().x()) + form_.ScrollPosition();
    const int32_t y = static_cast<int32_t>(event->position().y());
    form_.DragItem = -1;
    // Without a target a plain click drops nothing, because the release needs a Line of 0 or more.
    form_.DropTarget = {-1, 0};
    for (size_t i = 0; i < form_.Rects.size(); ++i) {
        const TCsvItemRect& r = form_.Rects[i];
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            form_.DragItem = static_cast<int32_t>(i);
    }
    update();
}

void TCsvTemplateArea::mouseMoveEvent(QMouseEvent* event) {
    if (form_.DragItem < 0) return;
    const int32_t x = static_cast<int32_t>(event->position().x()) + form_.ScrollPosition();
    const TCsvDropTarget target = CsvDropTargetAt(
        form_.Template, form_.Rects, x, static_cast<int32_t>(event->position().y()), LineHeight());
    // Repaints only when the marker would move, not on every mouse move.
    if (target.Line != form_.DropTarget.Line || target.Count != form_.DropTarget.Count) {
        form_.DropTarget = target;
        update();
    }
}

void TCsvTemplateArea::mouseReleaseEvent(QMouseEvent*) {
    if (form_.DragItem >= 0 && form_.DropTarget.Line >= 0) form_.DropDraggedItem();
    form_.DragItem = -1;
    form_.DropTarget = {-1, 0};
    update();
}

// ---- the dialog ----

TImportCSVForm::TImportCSVForm() : TStdDlgForm(520, 420) {
    setWindowTitle("Import Addresses from CSV File");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ValNameLstBx = new QListWidget(body);
    layout->addWidget(BuddyLabel("&Select items to import:", ValNameLstBx, body));
    layout->addWidget(ValNameLstBx, 1);
    TemplatePaintBx = new TCsvTemplateArea(*this, body);
    layout->addWidget(new QLabel("Specify import order:", body));
    layout->addWidget(TemplatePaintBx);
    TemplateScrlBr = new QScrollBar(Qt::Horizontal, body);
    layout->addWidget(TemplateScrlBr);
    SampleMemo = new QPlainTextEdit(body);
    SampleMemo->setReadOnly(true);
    layout->addWidget(BuddyLabel("Sa&mple imported address:", SampleMemo, body));
    layout->addWidget(SampleMemo);
    // LoadCSV ticks rows itself, and each tick raises itemChanged. Without the ready_ test the
    // handler would replace Template while LoadCSV is still looping over its items.
    connect(ValNameLstBx, &QListWidget::itemChanged, this, [this] {
        if (ready_) ValNameLstBxClickCheck();
    });
    connect(TemplateScrlBr, &QScrollBar::valueChanged, TemplatePaintBx,
            [this] { TemplatePaintBx->update(); });
}

int32_t TImportCSVForm::ScrollPosition() const {
    // A hidden scroll bar counts as 0, so coordinates are unshifted when the layout fits.
    return TemplateScrlBr && TemplateScrlBr->isVisible() ? TemplateScrlBr->value() : 0;
}

bool TImportCSVForm::LoadCSV(const std::string& fileName) {
    std::string bytes;
    bool read = true;
    try {
        bytes = ReadRegularFile(fileName, MaxCsvBytes);
    } catch (const std::system_error&) {
        read = false;
    }
    TImportProgress progress(ImportingAddressesMessage);
    const bool table = read && ReadCsv(bytes, Table, progress.Step());
    // Tested before the table, so that a read the user cancelled is not reported as an invalid
    // file.
    if (progress.Stopped()) return false;
    if (!table) {
        // "/a/list.csv" gives "list.csv". Without a slash the search returns npos, and npos + 1
        // wraps to 0, which keeps the whole name.
        const std::string name = fileName.substr(fileName.find_last_of('/') + 1);
        ShowInfoMessage("Velmoran cannot import addresses from \"" + name +
                        "\" because it is not a valid CSV file, or it contains no information "
                        "to import.");
        return false;
    }
    ready_ = false;
    ValNameLstBx->clear();
    for (const std::string& column : Table.Columns) {
        auto* item = new QListWidgetItem(Q(column), ValNameLstBx);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    const TEnvelopeOptions& options = Options().Internal.Envelopes;
    Template = InitialCsvTemplate(Table.Columns, options.CSVNames, options.CSVTemplate);
    // Rows are matched by their text, so columns sharing a name are all ticked.
    for (const std::string& name : Template.Items)
        for (int row = 0; row < ValNameLstBx->count(); ++row)
            if (S(ValNameLstBx->item(row)->text()) == name)
                ValNameLstBx->item(row)->setCheckState(Qt::Checked);
    ready_ = true;
    Relayout();
    return true;
}

// Builds the template anew from the ticked names in list order; an arrangement made by dragging is
// not passed on.
void TImportCSVForm::ValNameLstBxClickCheck() {
    std::vector<std::string> ticked;
    for (int row = 0; row < ValNameLstBx->count(); ++row)
        if (ValNameLstBx->item(row)->checkState() == Qt::Checked)
            ticked.push_back(S(ValNameLstBx->item(row)->text()));
    Template = TickedCsvTemplate(ticked);
    Relayout();
}

// Brings everything derived from Template and the area's width up to date. Call it after each
// change to either, since painting and hit testing rely on Rects matching the template's items.
void TImportCSVForm::Relayout() {
    const int32_t h = TemplatePaintBx->LineHeight();
    const QFontMetrics metrics = TemplatePaintBx->fontMetrics();
    std::vector<int32_t> widths;
    for (const std::string& item : Template.Items)
        widths.push_back(metrics.horizontalAdvance(Q(item)));
    Rects = LayoutCsvTemplate(Template, widths, h);
    int32_t layoutWidth = 0;
    for (const TCsvItemRect& r : Rects)
        layoutWidth = std::max(layoutWidth, r.Right + 10);
    const int32_t area = TemplatePaintBx->width();
    TemplateScrlBr->setValue(0);
    TemplateScrlBr->setVisible(layoutWidth > area);
    // A layout of 700 pixels in an area of 500 scrolls by up to 200; one that fits gets the range
    // 0 to 0.
    TemplateScrlBr->setRange(0, std::max(0, std::max(layoutWidth, area) - area));
    // A page is nine tenths of the area, so a tenth of the old view stays in sight.
    TemplateScrlBr->setPageStep(std::max(1, area * 9 / 10));
    TemplateScrlBr->setSingleStep(std::max(1, area / 10));
    Import = ScreenCsvRecords(Table, Template);
    size_t sample = 0;
    // Finds the first record the screening lets through. If there is none, sample ends at
    // Import.size(), and the check against Records keeps BuildAddress from an index out of range.
    while (sample < Import.size() && !Import[sample])
        ++sample;
    SampleMemo->setPlainText(sample < Table.Records.size() ? CsvSampleText(BuildAddress(sample))
                                                           : QString());
    if (DlgButtons && DlgButtons->Buttons[bkOK])
        DlgButtons->Buttons[bkOK]->setEnabled(!Template.Items.empty());
    TemplatePaintBx->update();
}

void TImportCSVForm::DropDraggedItem() {
    if (DragItem < 0 || DropTarget.Line < 0) return;
    DropCsvTemplateItem(Template, static_cast<size_t>(DragItem), DropTarget.Line, DropTarget.Count);
    DragItem = -1;
    DropTarget = {-1, 0};
    // The drop changed the template in place, so the old rectangles no longer describe it.
    Relayout();
}

std::string TImportCSVForm::BuildAddress(size_t record) const {
    return BuildCsvAddress(Table, record, Template);
}

void TImportCSVForm::DlgButtonClick(QObject* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (Template.Items.empty()) {
        // The base class has already handled the click, so the result is set back to 0 to keep the
        // dialog open.
        SetModalResult(0);
        return;
    }
    TImportProgress progress(ImportingAddressesMessage);
    bool stopped = false;
    Result = MakeCsvAddresses(Table, Template, &CutCount, progress.Step(), &stopped);
    // Stopped: the dialog stays open, to import again or cancel.
    if (stopped) {
        SetModalResult(0);
        return;
    }
    // Reached only after a complete build, so a cancelled or stopped import does not store its
    // template.
    StoreCsvTemplate(Template);
}

bool ImportAddressesFromCSV(const std::string& file, TEnvAddressList& result) {
    TImportCSVForm form;
    if (!form.LoadCSV(file)) return false;
    if (form.ShowModal() != mrOK) return false;
    if (form.CutCount > 0)
        ShowInfoMessage(std::to_string(form.CutCount) +
                        " address(es) were longer than an address book keeps and were cut.");
    // The caller's list is replaced only here; on each path that returns false it stays as it was.
    result = std::move(form.Result);
    return true;
}

} // namespace vel
