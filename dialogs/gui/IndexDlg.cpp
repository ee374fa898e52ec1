/*
 * Turns an INDEX field instruction into dialog controls and back, with a picture of a sample index
 * beside them. The constructor fills the controls from the parsed instruction and connects them to
 * ControlChange, which sets what is enabled and has BuildPreview redraw the picture. BuildPreview
 * feeds the text from BuildInstruction to a scratch document, so the index is generated and laid
 * out there and not in the edited document, which lends its styles and section settings. On OK,
 * EditIndexField takes its result from the same BuildInstruction with preview mode off.
 */
#include "dialogs/gui/IndexDlg.h"

#include "core/Languages.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/readers/Load.h"
#include "platform/gdi/Canvas.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/gui/ChooseLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

constexpr int32_t kIndexHelpTopic = 37655;
constexpr int32_t kMaxColumns = 4;
// At 15 twips a pixel this gives a bitmap 2112 pixels high: one tall page that the scroll area
// moves over.
constexpr int32_t kPreviewHeightTwips = 31680;
constexpr int32_t kTwipsPerPixel = 15;
constexpr int32_t kPreviewMargin = 144; // twips; also the gap between columns
// Leader items and their codes: none, underline, dots, hyphens.
constexpr std::pair<const char*, int32_t> kLeaders[] = {
    {"(none)", 0}, {"_____", 3}, {"..........", 1}, {"----------", 2}};

std::u16string Decimal(int32_t n) {
    return Utf8ToWide(std::to_string(n));
}

// Lets the columns box take "auto" in any case and with blanks around it as the value 0. For other
// text it returns false and leaves the value alone.
bool ParseAutoColumns(const std::string& text, int32_t& value) {
    if (QString::fromStdString(text).trimmed().compare("Auto", Qt::CaseInsensitive) != 0)
        return false;
    value = 0;
    return true;
}

// The language items as every language list draws them, with the line that closes the
// recent languages while the list is dropped down.
class TLangItemDelegate : public QStyledItemDelegate {
public:
    TLangItemDelegate(const int32_t& recentCount, QObject* parent)
        : QStyledItemDelegate(parent), recentCount_(recentCount) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = option.palette;
        // The dividing line goes under the last recent language: with three of them that is row 2.
        // With none the compared row is -1, which matches no item.
        DrawLangItem(*painter, index.data(Qt::UserRole).toUInt(), option.rect,
                     index.row() == recentCount_ - 1,
                     palette.color(selected ? QPalette::Highlight : QPalette::Base),
                     palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }

private:
    // Refers to the form's own member, so each paint uses its current value.
    const int32_t& recentCount_;
};

// The caret is clamped to a position in the document before the lookup. Callers test the result
// for null.
const TSection* CurrentSection(TDoc& doc) {
    return doc.GetSectionOfParagraph(doc.ClampPosition(doc.Caret).Par);
}

} // namespace

TIndexForm::TIndexForm(TDoc& doc, const std::u16string& instruction, bool columnsAllowed)
    : TStdDlgForm(592, 394), doc_(doc), columnsAllowed_(columnsAllowed) {
    setWindowTitle("Index");
    SetHelpTopic(kIndexHelpTopic);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    IndentedBtn = new QRadioButton("&indented", body);
    RunInBtn = new QRadioButton("&run-in", body);
    auto* type = new QHBoxLayout;
    type->addWidget(new QLabel("Type:", body));
    type->addWidget(IndentedBtn);
    type->addWidget(RunInBtn);
    type->addStretch(1);
    grid->addLayout(type, 0, 0, 1, 2);
    AlignNumChkBx = new QCheckBox("Right-&align page numbers", body);
    grid->addWidget(AlignNumChkBx, 1, 0, 1, 2);
    TabLeaderCmbBx = new QComboBox(body);
    for (const auto& [caption, code] : kLeaders)
        TabLeaderCmbBx->addItem(caption, code);
    grid->addWidget(BuddyLabel("&Tab leader:", TabLeaderCmbBx, body), 2, 0);
    grid->addWidget(TabLeaderCmbBx, 2, 1);
    HChkBx = new QCheckBox("Index &headings", body);
    grid->addWidget(HChkBx, 0, 2);
    ColUpDnEdt = new TUpDownEdit(body);
    ColUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    ColUpDnEdt->Min = 0;
    ColUpDnEdt->Max = kMaxColumns;
    ColUpDnEdt->Increment = 1;
    ColUpDnEdt->OnParseText = ParseAutoColumns;
    ColUpDnEdt->setEnabled(columnsAllowed_);
    grid->addWidget(BuddyLabel("&Columns:", ColUpDnEdt, body), 1, 2);
    grid->addLayout(WithRoomForArrows(ColUpDnEdt), 1, 3);
    LangCmbBx = new QComboBox(body);
    grid->addWidget(BuddyLabel("&Language:", LangCmbBx, body), 2, 2);
    grid->addWidget(LangCmbBx, 2, 3);
    layout->addWidget(new QLabel("Preview:", body));
    PreviewBox = new QScrollArea(body);
    PreviewBox->setFixedSize(572, 212);
    PreviewImg = new QLabel(PreviewBox);
    PreviewBox->setWidget(PreviewImg);
    layout->addWidget(PreviewBox);

    // the recent languages first, in their recent order, then every language
    const std::vector<int32_t> recent = DialogServices().RecentLanguages();
    for (int32_t id : recent)
        LangCmbBx->addItem(Q(GetLangManager().GetLangName(static_cast<uint32_t>(id))), id);
    // Must be counted before the full list is added, since this number places the dividing line.
    recentCount_ = LangCmbBx->count();
    LangCmbBx->setItemDelegate(new TLangItemDelegate(recentCount_, LangCmbBx));
    for (const TLangManager::TEntry& entry : GetLangManager().Names())
        LangCmbBx->addItem(Q(entry.Name), static_cast<int32_t>(entry.Id));

    // From here the controls take their state from the instruction.
    TIndexOptions options;
    ParseIndexField(instruction, options);
    writing_ = true;
    (options.RunIn ? RunInBtn : IndentedBtn)->setChecked(true);
    AlignNumChkBx->setChecked(options.TabSeparator != 0);
    // findData gives -1 for a leader code that is not in the list; the box then shows "(none)".
    TabLeaderCmbBx->setCurrentIndex(std::max(0, TabLeaderCmbBx->findData(options.LevelSwitch)));
    // A stored count outside the box's range is pulled into it, so 6 becomes 4. Where columns are
    // not allowed the box holds 0 and reads "Auto".
    ColUpDnEdt->SetValue(columnsAllowed_ ? std::clamp(options.Columns, 0, kMaxColumns) : 0);
    ShowAutoColumns();
    // A recent language is listed twice; findData returns the first match, so its upper item is
    // chosen.
    int32_t language = LangCmbBx->findData(options.Language);
    if (language < 0) {
        // A language missing from both lists gets an item of its own, so that pressing OK without
        // touching the box keeps the field's language.
        LangCmbBx->addItem(Q(GetLangManager().GetLangName(static_cast<uint32_t>(options.Language))),
                           options.Language);
        language = LangCmbBx->count() - 1;
    }
    LangCmbBx->setCurrentIndex(language);
    HChkBx->setChecked(options.HeadingLetters != 0);
    writing_ = false;

    // Connected after the controls are filled, so filling them builds no preview. The direct
    // ControlChange call at the end then sets the enabled state and draws the first picture.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{IndentedBtn, RunInBtn, AlignNumChkBx, HChkBx})
        connect(button, &QAbstractButton::toggled, this, [this] { ControlChange(); });
    for (QComboBox* combo : {TabLeaderCmbBx, LangCmbBx})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
    ColUpDnEdt->OnValueChanged = [this](TValidationEdit*) { ControlChange(); };
    ColUpDnEdt->OnStep = [this](TUpDownEdit*) { ShowAutoColumns(); };
    ControlChange();
}

// Replaces a plain 0 in the box with the word "Auto". Invalid text, other numbers and a box that
// already says "Auto" are left as they are.
void TIndexForm::ShowAutoColumns() {
    if (!ColUpDnEdt->IsValueValid() || ColUpDnEdt->Value() != 0 || ColUpDnEdt->text() == "Auto")
        return;
    // The text changes while the value stays 0, so ReactToChange is off for the swap and then gets
    // back the state it had before.
    const bool react = ColUpDnEdt->ReactToChange;
    ColUpDnEdt->ReactToChange = false;
    ColUpDnEdt->setText("Auto");
    ColUpDnEdt->ReactToChange = react;
}

// Needs a valid columns value: ControlChange and DlgButtonClick test it before a build. Three
// columns, indented, aligned numbers with dots and language 1033 give INDEX \c "3" \e "(tab)" \y2
// \z "1033", with a real tab character between the quotes.
std::u16string TIndexForm::BuildInstruction(bool previewMode) const {
    std::u16string out = u"INDEX";
    if (columnsAllowed_) {
        int32_t columns = ColUpDnEdt->Value();
        if (columns == 0 && previewMode)
            if (const TSection* section = CurrentSection(doc_))
                columns = section->Format[sfColumnCount];
        if (columns > 0) out += u" \\c \"" + Decimal(columns) + u"\"";
    }
    if (HChkBx->isChecked()) out += u" \\h \"A\"";
    if (RunInBtn->isChecked()) out += u" \\r";
    // A disabled check box keeps its mark, so the type has to be tested too. The leader code is
    // written one higher than the item data: none 0 becomes 1, dots 1 become 2.
    if (IndentedBtn->isChecked() && AlignNumChkBx->isChecked())
        out += u" \\e \"\t\" \\y" + Decimal(TabLeaderCmbBx->currentData().toInt() + 1);
    out += u" \\z \"" + Decimal(LangCmbBx->currentData().toInt()) + u"\"";
    return out;
}

void TIndexForm::ControlChange() {
    if (writing_) return;
    // The leader needs both the indented type and aligned numbers. Disabling clears nothing, so
    // going back from run-in to indented restores the earlier choice.
    AlignNumChkBx->setEnabled(IndentedBtn->isChecked());
    TabLeaderCmbBx->setEnabled(IndentedBtn->isChecked() && AlignNumChkBx->isChecked());
    // while the columns text is no valid number the old picture stays
    if (ColUpDnEdt->IsValueValid()) BuildPreview();
}

// Loads the sample, sets its page and styles, generates the index, removes the sample text, sets
// the columns, lays out and paints. The order matters, as each step works on what the one before
// left.
void TIndexForm::BuildPreview() {
    ++PreviewBuilds;
    // Cleared first, so a return before the index is found leaves no text or column count from an
    // earlier build. The old picture stays in that case.
    PreviewText.clear();
    PreviewSectionColumns = 0;
    const std::span<const uint8_t> sample = GetResourceData("INDEXPREVIEW", "DOCTEMPLATE");
    auto scratch = std::make_unique<TDoc>();
    scratch->SetFlag(flNoQuestions, true);
    TDocOpeningOptions load;
    load.Source = 1;
    load.Format = dfRTF;
    load.Data = sample;
    // Two paragraphs are the least that works: the last one receives the index and those before it
    // are the sample text.
    if (sample.empty() || !scratch->Load(load) || scratch->ParagraphCount() < 2) return;
    TDoc& preview = *scratch;

    // Worked out once and kept for later builds. The scroll bar's width is taken off so that the
    // picture fits beside it: 572 pixels less a frame of 1 on both sides and a bar of 16 leave
    // 554.
    if (bitmapWidth_ == 0) {
        const int32_t scrollBar = PreviewBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bitmapWidth_ =
            std::max(100, PreviewBox->width() - 2 * PreviewBox->frameWidth() - scrollBar);
    }
    // Done before the index is generated, so that it is built with the edited document's styles.
    if (doc_.Styles && preview.Styles) preview.Styles->Assign(*doc_.Styles);

    int32_t last = preview.ParagraphCount() - 1;
    if (const TSection* section = preview.GetSectionOfParagraph(0)) {
        TPageSetup setup = section->PageSetup;
        // The page is 20 pixels narrower than the bitmap. A width of 554 gives 534 * 15 = 8010
        // twips, of which the two side margins take 288.
        setup[psWidth] = (bitmapWidth_ - 20) * kTwipsPerPixel;
        setup[psHeight] = kPreviewHeightTwips;
        setup[psLeft] = setup[psRight] = setup[psBottom] = kPreviewMargin;
        setup[psTop] = 0;
        TDocRange all{{0, 0, 0, 0}, {last, preview.GetParagraph(last)->CharCount(), 0, 0}};
        preview.Perform(otChangePageSettings, {&setup, &all});
    }

    // the index goes into the last paragraph; the sample text before it then goes
    std::u16string instruction = BuildInstruction(true);
    // The operation is given just the instruction, so the caret tells it where the index goes.
    preview.SetCaret(last, 0);
    preview.Perform(otIndexGenerate, {&instruction});
    // The operation has changed the text, so the field list is rebuilt before the new field is
    // looked up in it.
    preview.FieldIndex.Dirty = true;
    preview.RebuildFieldIndex();
    TDocRange index;
    const auto found =
        std::find_if(preview.FieldIndex.Fields.begin(), preview.FieldIndex.Fields.end(),
                     [](const TField* f) { return f->Kind == fkField && f->Type == ftIndex; });
    if (found == preview.FieldIndex.Fields.end() || !preview.GetFieldRange(*found, index)) return;
    TDocPosition start{0, 0, 0, 0};
    uint16_t flags = 0;
    // The sample text can go now because the index has already been generated from its entries. An
    // index that starts in paragraph 0 has no paragraph before it to delete.
    if (index.Start.Par > 0) preview.Perform(otDeleteText, {nullptr, &start, &index.Start, &flags});

    // equal columns with a small gap, the line between them as the edited section has it
    const int32_t columnPar = std::min(1, preview.ParagraphCount() - 1);
    if (const TSection* section = preview.GetSectionOfParagraph(columnPar)) {
        TSectionFormat format = section->Format;
        format[sfEqualColumns] = 1;
        format[sfColumnGap] = kPreviewMargin;
        if (const TSection* edited = CurrentSection(doc_))
            format[sfLineBetween] = edited->Format[sfLineBetween];
        // Start and end are the same position, which is enough to name the section around it.
        TDocRange range{{columnPar, 0, 0, 0}, {columnPar, 0, 0, 0}};
        preview.Perform(otFormatSections, {&range, &format});
        // Read back from the document after the operation, not from the local copy, so it tells
        // what the section really has.
        PreviewSectionColumns = preview.GetSectionOfParagraph(columnPar)->Format[sfColumnCount];
    }
    // Deleting the sample text moved the index to other paragraphs, so its range must be found
    // again before its text is read.
    preview.FieldIndex.Dirty = true;
    preview.RebuildFieldIndex();
    for (const TField* f : preview.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftIndex && preview.GetFieldRange(f, index)) {
            PreviewText = preview.GetMultiParagraphTextW(index, 0);
            break;
        }

    // The edits above leave the loaded layout behind: lay the sample out afresh.
    preview.ResetPageLayout();
    preview.PaginateAll();
    const int32_t width = bitmapWidth_, height = kPreviewHeightTwips / kTwipsPerPixel;
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    if (!canvas) return;
    canvas->FillRect({0, 0, width, height}, 0xFFFFFF);
    preview.Paint.DirectPaint = true;
    preview.Paint.PreviewPainting = true;
    // Just the first page is painted; its height equals that of the bitmap.
    if (!preview.Pages.empty()) preview.Pages.front()->Paint(*canvas, 0, 0, nullptr);
    preview.Paint.PreviewPainting = false;
    canvas->BeginDirectAccess();
    // The image borrows the canvas memory, so image.copy() has to make its own pixels before
    // direct access ends and the canvas is destroyed. The stride is counted in 4-byte words while
    // QImage wants bytes.
    QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                 canvas->StrideWords() * 4, QImage::Format_RGB32);
    PreviewImg->setPixmap(QPixmap::fromImage(image.copy()));
    PreviewImg->resize(width, height);
    canvas->EndDirectAccess();
    PreviewBox->horizontalScrollBar()->setValue(0);
    PreviewBox->verticalScrollBar()->setValue(0);
}

// Cancel skips the check, so an invalid columns text cannot hold the user in the dialog. For other
// buttons the modal result goes back to 0, which keeps the dialog open while the error is
// reported.
void TIndexForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!ColUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        ColUpDnEdt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool EditIndexField(TDoc& doc, std::u16string& instruction, bool columnsAllowed) {
    TIndexForm form(doc, instruction, columnsAllowed);
    if (form.ShowModal() != mrOK) return false;
    // Built outside preview mode, so "Auto" stays automatic in the field and is not fixed at the
    // current section's count.
    instruction = form.BuildInstruction(false);
    return true;
}

} // namespace vel
