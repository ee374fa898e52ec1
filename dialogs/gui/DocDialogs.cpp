/*
 * Runs four modal dialogs and hands their results back to the caller after OK. The document
 * properties and page numbering forms edit their own copies, so the caller's record stays as it
 * was until OK has been accepted. Paste Special and Apply Document Template also remember a choice
 * in Options(): the pasted format on OK, the preview check box as soon as it changes. Each
 * DlgButtonClick override except the properties form's, which has none, lets Cancel through first,
 * then either refuses OK by setting the modal result to 0 or passes the click on to TStdDlgForm.
 * List rows are added in the order of the data behind them, so a row number serves as an index
 * into that data.
 */
#include "dialogs/gui/DocDialogs.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "ui/MessageBox.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vel {

namespace {

// Counted in UTF-16 code units, for the line edits and the memo alike, so a character outside the
// basic plane uses two of the 2048.
constexpr int kMaxPropertyLength = 2048;
constexpr int32_t kTemplatePreviewBit = 0x100; // "ApplyTemplatePreview" of the Internal flags

TEditW* PropertyEdit(QWidget* parent) {
    auto* edit = new TEditW(parent);
    edit->setMaxLength(kMaxPropertyLength);
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Document Properties

TDocPropertiesForm::TDocPropertiesForm(const TDocProps& properties) : TStdDlgForm(392, 223) {
    setWindowTitle("Document Properties");
    QWidget* body = DialogBody(*this);
    auto* layout = new QFormLayout(body);
    TitleEdt = PropertyEdit(body);
    SubjEdt = PropertyEdit(body);
    AuthorEdt = PropertyEdit(body);
    KeywordsEdt = PropertyEdit(body);
    CommentMemo = new TMemoW(body);
    CommentMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addRow(BuddyLabel("&Title:", TitleEdt, body), TitleEdt);
    layout->addRow(BuddyLabel("&Subject:", SubjEdt, body), SubjEdt);
    layout->addRow(BuddyLabel("&Author:", AuthorEdt, body), AuthorEdt);
    layout->addRow(BuddyLabel("&Keywords:", KeywordsEdt, body), KeywordsEdt);
    layout->addRow(BuddyLabel("&Comments:", CommentMemo, body), CommentMemo);
    // The boxes are filled from the record once; from here on the form works on its own texts and
    // reads nothing more from the caller.
    TitleEdt->SetWideText(properties.Title);
    SubjEdt->SetWideText(properties.Subject);
    AuthorEdt->SetWideText(properties.Author);
    KeywordsEdt->SetWideText(properties.Keywords);
    // A longer stored comment is cut here, before the handler below is connected. A comment of
    // 3000 units is shown as 2048, and OK then writes the shortened text back.
    CommentMemo->SetWideText(properties.Comments.substr(0, kMaxPropertyLength));
    // The memo has no length limit of its own.
    connect(CommentMemo, &QPlainTextEdit::textChanged, this, [this] {
        // Replacing the text can raise textChanged again. The second pass ends the recursion
        // because the length is then no longer above the limit: 2050 units are cut to 2048, and
        // 2048 > 2048 is false.
        const std::u16string text = CommentMemo->GetWideText();
        if (text.size() > static_cast<size_t>(kMaxPropertyLength))
            CommentMemo->SetWideText(text.substr(0, kMaxPropertyLength));
    });
}

void TDocPropertiesForm::GetProperties(TDocProps& properties) const {
    properties.Title = TitleEdt->GetWideText();
    properties.Subject = SubjEdt->GetWideText();
    properties.Author = AuthorEdt->GetWideText();
    properties.Keywords = KeywordsEdt->GetWideText();
    properties.Comments = CommentMemo->GetWideText();
}

bool EditDocumentProperties(TDocProps& properties) {
    TDocPropertiesForm form(properties);
    // On any result but OK the record is not touched, so a caller may pass the one it is using.
    if (form.ShowModal() != mrOK) return false;
    form.GetProperties(properties);
    return true;
}

// ---------------------------------------------------------------------------------------
// Page Numbering Format

TPgnFmtForm::TPgnFmtForm(const TPageNumbering& record) : TStdDlgForm(266, 158), Numbering(record) {
    setWindowTitle("Page Numbering Format");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    NumFmtCmbBx = new QComboBox(body);
    // Items are added in format order, so the combo index is the format number itself.
    for (int32_t i = 0; i < kPageNumberFormatCount; ++i)
        NumFmtCmbBx->addItem(Q(PageNumberFormatSample(i)));
    layout->addWidget(BuddyLabel("Default &format:", NumFmtCmbBx, body));
    layout->addWidget(NumFmtCmbBx);
    auto* group = new QGroupBox("Numbering", body);
    auto* groupLayout = new QVBoxLayout(group);
    ContRadBtn = new QRadioButton("&Continue from previous section", group);
    auto* row = new QHBoxLayout;
    RestartRadBtn = new QRadioButton("Start &at:", group);
    InitNumUpDnEdt = new TUpDownEdit(group);
    InitNumUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    // The range starts at 0, which leaves -1 free to mean "continue from the previous section" in
    // Numbering.Start.
    InitNumUpDnEdt->Min = 0;
    InitNumUpDnEdt->Max = kMaxFirstPageNumber;
    InitNumUpDnEdt->Increment = 1;
    row->addWidget(RestartRadBtn);
    row->addWidget(InitNumUpDnEdt);
    row->addSpacing(InitNumUpDnEdt->UpDown->width() + 2); // the arrows beside the box
    groupLayout->addWidget(ContRadBtn);
    groupLayout->addLayout(row);
    layout->addWidget(group);

    // Only the low byte of Format is the number format; the handler below keeps the higher bits.
    // With 0x0103 row 3 is shown, and choosing row 1 gives 0x0101. An unknown format shows row 0,
    // but as the handler is not connected yet the stored value stays until the user picks another
    // row.
    const int32_t format = Numbering.Format & 0xFF;
    NumFmtCmbBx->setCurrentIndex(format < kPageNumberFormatCount ? format : 0);
    connect(NumFmtCmbBx, &QComboBox::currentIndexChanged, this,
            [this](int index) { Numbering.Format = (Numbering.Format & ~0xFF) | index; });
    // Both radio buttons use clicked, which setChecked does not raise, so the checks set in Show()
    // do not come back here and overwrite Start.
    connect(ContRadBtn, &QRadioButton::clicked, this, [this] {
        Numbering.Start = -1;
        Show();
    });
    connect(RestartRadBtn, &QRadioButton::clicked, this, [this] {
        // A click starts at 1, whatever number stood there before; Show() then puts it into the
        // box for the user to change.
        Numbering.Start = 1;
        Show();
        InitNumUpDnEdt->setFocus();
    });
    InitNumUpDnEdt->OnValueChanged = [this](TValidationEdit* edit) {
        // Changes made by Show() are ignored, and an invalid entry leaves the last valid number in
        // Numbering; DlgButtonClick is what stops OK in that case.
        if (showing_ || !edit->IsValueValid()) return;
        // Entering a number implies a restart, so the choice moves off "Continue". Typing 7 while
        // "Continue" is chosen ends with Start = 7: setChecked raises no clicked signal, so the
        // handler that sets 1 does not run.
        if (ContRadBtn->hasFocus() || ContRadBtn->isChecked()) {
            RestartRadBtn->setFocus();
            RestartRadBtn->setChecked(true);
        }
        Numbering.Start = edit->Value();
    };
    Show();
}

void TPgnFmtForm::Show() {
    // The guard covers SetValue and SetEmpty, whose change notification would otherwise be taken
    // for the user's typing and written back to Numbering.
    showing_ = true;
    const bool restart = Numbering.Start != -1;
    RestartRadBtn->setChecked(restart);
    ContRadBtn->setChecked(!restart);
    if (restart)
        InitNumUpDnEdt->SetValue(Numbering.Start);
    else
        InitNumUpDnEdt->SetEmpty(true);
    showing_ = false;
}

void TPgnFmtForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // The box matters only for a restart. With "Continue" chosen Show() has emptied it, and it
    // must not block OK.
    if (RestartRadBtn->isChecked() && !InitNumUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        InitNumUpDnEdt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowPageNumberFormatDialog(TPageNumbering& record) {
    TPgnFmtForm form(record);
    if (form.ShowModal() != mrOK) return false;
    // The form edited a copy, so the record still holds the old values here. The result comes from
    // ApplyPageNumbering, so OK alone does not make it true.
    return ApplyPageNumbering(record, form.Numbering.Format, form.Numbering.Start);
}

// ---------------------------------------------------------------------------------------
// Paste Special

bool TQtClipboardFormats::HasFormat(int32_t code) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Qt may have no clipboard data to give; that counts as lacking the format.
    if (!data) return false;
    switch (code) {
    case cfPlainText:
    case cfUnicodeText:
        return data->hasText();
    case cfRichText:
        return data->hasFormat("text/rtf") || data->hasFormat("application/rtf") ||
               data->hasFormat("text/richtext");
    case cfMetafile:
        return data->hasFormat("image/x-emf") || data->hasFormat("image/x-wmf");
    case cfBitmap:
        return data->hasImage();
    case cfFiles:
        // One local file among the URLs is enough. A copied web link also arrives as a URL but
        // does not count as a file.
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return true;
        return false;
    default:
        return false;
    }
}

bool TQtClipboardFormats::HasContent() const {
    // Only formats in the table count: a clipboard holding something else is reported as having no
    // content.
    for (const TPasteSpecialFormat& format : PasteSpecialFormatTable)
        if (HasFormat(format.Code)) return true;
    return false;
}

TPasteSpecialForm::TPasteSpecialForm(TClipboardFormatSource* source)
    : TStdDlgForm(270, 141), source_(source) {
    setWindowTitle("Paste Special");
    // The fallback source is owned by the form through own_. A source passed in is only pointed
    // to, so it must outlive the form.
    if (!source_) {
        own_ = std::make_unique<TQtClipboardFormats>();
        source_ = own_.get();
    }
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    FmtLstBx = new QListWidget(body);
    layout->addWidget(BuddyLabel("Paste contents of clipboard &as:", FmtLstBx, body));
    layout->addWidget(FmtLstBx);
    connect(FmtLstBx, &QListWidget::itemDoubleClicked, this,
            [this] { DlgButtons->Buttons[bkOK]->isEnabled() ? DlgButtonClick(FmtLstBx) : void(); });
    // The list follows the clipboard for as long as the dialog exists.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Rebuild(); });
    Rebuild();
}

void TPasteSpecialForm::Rebuild() {
    ++Rebuilds;
    // List.Rows and the widget's rows are replaced together and in the same order; SelectedFormat
    // depends on that to turn a row into a code. After a clipboard change the selection is
    // List.Selected again, whatever row the user had picked.
    List = BuildPasteSpecialList(*source_, Options().Internal.PasteSpec_Fmt);
    FmtLstBx->clear();
    for (const TPasteSpecialFormat& format : List.Rows)
        FmtLstBx->addItem(format.Name);
    FmtLstBx->setCurrentRow(List.Selected);
    DlgButtons->Buttons[bkOK]->setEnabled(List.OkEnabled);
}

int32_t TPasteSpecialForm::SelectedFormat() const {
    const int row = FmtLstBx->currentRow();
    // Gives -1 when no row is current, as with an empty list; DlgButtonClick takes a negative code
    // as nothing to paste.
    return row >= 0 && row < static_cast<int>(List.Rows.size()) ? List.Rows[row].Code : -1;
}

void TPasteSpecialForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // Tested again at the click, because the clipboard can change and rebuild the list while the
    // dialog is open.
    if (SelectedFormat() < 0 || !List.OkEnabled) {
        SetModalResult(0);
        return;
    }
    Options().Internal.PasteSpec_Fmt = SelectedFormat();
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowPasteSpecialDialog(int32_t& format) {
    TPasteSpecialForm form;
    if (form.ShowModal() != mrOK) return false;
    // DlgButtonClick stored the choice there before the dialog closed. After Cancel the caller's
    // format is left alone.
    format = Options().Internal.PasteSpec_Fmt;
    return true;
}

// ---------------------------------------------------------------------------------------
// Apply Document Template

namespace {

// Where the dialog last stood, kept while the program runs. INT32_MIN means it has not been shown
// yet, and the constructor then leaves the placement alone.
QPoint lastTemplateFormPosition(INT32_MIN, INT32_MIN);

} // namespace

TApplyTemplateForm::TApplyTemplateForm() : TStdDlgForm(319, 232) {
    setWindowTitle("Apply Document Template");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    DocLstBx = new QListWidget(body);
    auto* label = BuddyLabel("Please choose from the list below the &document or template whose "
                             "styles and page settings you wish to apply to the active document:",
                             DocLstBx, body);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(DocLstBx, 1);
    PreviewChkBx = new QCheckBox("Enable &preview", body);
    layout->addWidget(PreviewChkBx);
    MessageLbl = new QLabel(body);
    MessageLbl->setWordWrap(true);
    layout->addWidget(MessageLbl);

    // There may be no active document; the candidate list is then built with an empty file name.
    TDoc* active = DialogServices().CommandDocument();
    Session = std::make_unique<TApplyTemplateSession>(
        DialogServices().TemplateApplier(),
        ListTemplateCandidates(DialogServices().TemplatesAndOpenDocuments(), GetTemplatesFolder(),
                               active ? active->FileName : std::string()));
    for (const TTemplateCandidate& candidate : Session->Candidates)
        DocLstBx->addItem(Q(candidate.Caption));
    // The first candidate is preselected, or no row when there are none. The signals are connected
    // further down, so this does not start a preview; the Show() at the end does that once.
    DocLstBx->setCurrentRow(Session->Candidates.empty() ? -1 : 0);
    if (lastTemplateFormPosition.x() != INT32_MIN) move(lastTemplateFormPosition);

    PreviewChkBx->setChecked((Options().Internal.InternalFlags & kTemplatePreviewBit) != 0);
    // Shared by row and check box changes. Only the preview bit is altered: clearing it in 0x105
    // leaves 0x005. It is stored at once, so Cancel does not bring the old setting back.
    auto changed = [this] {
        int32_t& flags = Options().Internal.InternalFlags;
        flags = PreviewChkBx->isChecked() ? (flags | kTemplatePreviewBit)
                                          : (flags & ~kTemplatePreviewBit);
        Show();
    };
    connect(DocLstBx, &QListWidget::currentRowChanged, this, changed);
    connect(PreviewChkBx, &QCheckBox::clicked, this, changed);
    connect(DocLstBx, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonClick(DocLstBx); });
    Show();
}

TApplyTemplateForm::~TApplyTemplateForm() {
    // Runs after OK and Cancel alike, so both remember the position.
    lastTemplateFormPosition = pos();
}

void TApplyTemplateForm::Show() {
    // The session gets the current check box and row before it acts; the label shows its message
    // only when Session->Show() returns false and is cleared otherwise.
    Session->Preview = PreviewChkBx->isChecked();
    Session->Selected = DocLstBx->currentRow();
    MessageLbl->setText(Session->Show() ? QString() : Q(Session->Message()));
}

void TApplyTemplateForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        // The session has to hear of Cancel, since Show() may already have had it preview a
        // template.
        Session->Cancel();
        return;
    }
    Session->Selected = DocLstBx->currentRow();
    if (Session->Selected < 0) {
        SetModalResult(0);
        return;
    }
    // When the template cannot be applied, the dialog stays open with the reason shown, and the
    // user can choose another.
    if (!Session->Ok()) {
        SetModalResult(0);
        ShowInfoMessage(Session->Message());
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

} // namespace vel
