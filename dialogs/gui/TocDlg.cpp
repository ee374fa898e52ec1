/*
 * Lets the user set how a table of contents is generated and redraws a sample as the settings
 * change. Edits go to a working copy of the caller's options: a change passes from ControlChanged
 * to ShowData, which refills the controls and has BuildPreview generate and paint a table in a
 * throwaway document. The chosen template stays open between previews, and picking it also sets
 * the leader and alignment from its TOC styles. The caller's options are written only in
 * DlgButtonClick, once the levels number is valid, so Cancel leaves them untouched.
 */
#include "dialogs/gui/TocDlg.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Paths.h"
#include "core/ProgramData.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/layout/Box.h"
#include "engine/layout/Painter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableOfContents.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <map>

namespace vel {

namespace {

// The ids run in step with the levels: TOC 3 is 19 + 2 = 21.
constexpr int32_t kFirstTocStyle = 19; // built-in ids of TOC 1 .. TOC 9
constexpr int32_t kLastTocStyle = 27;
constexpr int32_t kTocTitleStyle = 91;
constexpr int32_t kPreviewWidth = 200;
constexpr int32_t kWideText = 0x0800;

// Whether a template has a TOC 1 style, remembered for the run by the file's path, size and
// time, so that a template is opened once while it does not change.
struct TTemplateCheck {
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Time;
    bool Usable = false;
};
std::map<std::string, TTemplateCheck>& TemplateChecks() {
    static std::map<std::string, TTemplateCheck> checks;
    return checks;
}

bool HasTocStyle(const TDoc* doc) {
    return doc && doc->Styles && doc->Styles->IndexOfBuiltIn(kFirstTocStyle) >= 0;
}

// The answer, good or bad, is kept with the file's size and time, so a template that failed to
// open is tried again only after the file changes. A file whose size or time cannot be read is
// neither looked up nor remembered, and is opened at each check.
bool TemplateUsable(const TTocTemplates& source, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string path = GetTemplatesFolder() + name;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    const fs::file_time_type time = error ? fs::file_time_type{} : fs::last_write_time(path, error);
    const bool stamped = !error;
    if (stamped) {
        auto found = TemplateChecks().find(path);
        if (found != TemplateChecks().end() && found->second.Size == size &&
            found->second.Time == time)
            return found->second.Usable;
    }
    std::unique_ptr<TDoc> owned;
    const bool usable = source.Open && HasTocStyle(source.Open(name, owned));
    // Only a document loaded for this check is freed; one that was already open leaves `owned`
    // empty and stays with its holder.
    owned.reset();
    if (stamped) TemplateChecks()[path] = {size, time, usable};
    return usable;
}

std::string StyleFileName(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

} // namespace

// Brings the dialog's values into range: Levels 12 becomes 9 and 0 becomes 1. The title text is
// dropped while ShowTitle is off, though the dialog's options keep it.
void ToTocOptions(const TGenerateTOC_Options& options, TTocOptions& out) {
    out.PageNumbers = options.PageNum ? 1 : 0;
    out.RightAligned = options.RightAlign ? 1 : 0;
    // no common leader: dots, the usual one
    out.Leader = static_cast<uint8_t>(options.TabLeader < 0 ? 1 : options.TabLeader);
    out.Levels = std::clamp(options.Levels, 1, 9);
    out.ShowTitle = options.ShowTitle ? 1 : 0;
    out.Title = options.ShowTitle ? options.TitleW : std::u16string();
}

// Compares the leaders of the styles' last tab stops: 1, 1 and 3 give -1, while 1, 1 and 1 give 1.
// A missing style is skipped and does not count against right alignment, so a sheet without TOC
// styles yields RightAlign true and an unchanged leader.
void InferTocLayout(const TDoc& templateDoc, TGenerateTOC_Options& options) {
    if (!templateDoc.Styles) return;
    bool seen = false, agree = true, allHaveStops = true;
    int32_t leader = 0;
    TTabManager* tabs = TabManager();
    for (int32_t id = kFirstTocStyle; id <= kLastTocStyle; ++id) {
        const TStyle* style = templateDoc.Styles->Get(templateDoc.Styles->IndexOfBuiltIn(id));
        if (!style) continue;
        TParFormat format = style->ParFormat;
        style->ResolveFormat(nullptr, &format, 0);
        const TTabTable* table = tabs ? tabs->Table(format[paTabs]) : nullptr;
        if (!table || table->Count() == 0) {
            allHaveStops = false;
            continue;
        }
        int32_t position = 0, alignment = 0, last = 0;
        UnpackTabStop((*table)[table->Count() - 1], position, alignment, last);
        if (!seen) {
            leader = last;
            seen = true;
        } else if (agree && last != leader) {
            agree = false;
        }
    }
    options.RightAlign = allHaveStops;
    if (seen) options.TabLeader = static_cast<int8_t>(agree ? leader : -1);
}

// The caller's options must outlive the form, which keeps a reference to them. InferTocLayout is
// not run here, so the leader and alignment passed in are shown as they are and not replaced by
// the template's.
TTOCForm::TTOCForm(TGenerateTOC_Options& options, TTocTemplates templates)
    : TStdDlgForm(520, 330), options_(options), working_(options), source_(std::move(templates)) {
    setWindowTitle("Table Of Contents");
    SetHelpTopic(8200);
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    PageNumChkBx = new QCheckBox("Show page &numbers", body);
    RightAlignChkBx = new QCheckBox("&Right align page numbers", body);
    LeaderCmbBx = new QComboBox(body);
    LeaderCmbBx->addItems({"(none)", ".......", "-------", "____"});
    LevelUpDnEdt = new TUpDownEdit(body);
    LevelUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    LevelUpDnEdt->Min = 1;
    LevelUpDnEdt->Max = 9;
    LevelUpDnEdt->Increment = 1;
    ShowTitleChkBx = new QCheckBox("Show titl&e:", body);
    TitleEdt = new QLineEdit(body);
    FormatCmbBx = new QComboBox(body);
    grid->addWidget(PageNumChkBx, 0, 0, 1, 2);
    grid->addWidget(RightAlignChkBx, 1, 0, 1, 2);
    grid->addWidget(BuddyLabel("&Tab leader:", LeaderCmbBx, body), 2, 0);
    grid->addWidget(LeaderCmbBx, 2, 1);
    grid->addWidget(BuddyLabel("Show &levels:", LevelUpDnEdt, body), 3, 0);
    grid->addLayout(WithRoomForArrows(LevelUpDnEdt), 3, 1);
    grid->addWidget(ShowTitleChkBx, 4, 0);
    grid->addWidget(TitleEdt, 4, 1);
    grid->addWidget(BuddyLabel("Use &formats from:", FormatCmbBx, body), 5, 0);
    grid->addWidget(FormatCmbBx, 5, 1);
    grid->setRowStretch(6, 1);
    auto* scroll = new QScrollArea(body);
    PreviewImg = new QLabel(scroll);
    scroll->setWidget(PreviewImg);
    scroll->setFixedWidth(kPreviewWidth + 24);
    layout->addWidget(scroll);

    // the usable templates: those with a TOC 1 style, in the locale's order
    if (source_.List)
        for (const std::string& name : source_.List())
            if (TemplateUsable(source_, name)) templates_.push_back(name);
    std::sort(templates_.begin(), templates_.end(), [](const std::string& a, const std::string& b) {
        return QString::localeAwareCompare(Q(a), Q(b)) < 0;
    });
    if (std::find(templates_.begin(), templates_.end(), working_.Template) == templates_.end())
        working_.Template.clear();
    FormatCmbBx->addItem("This document");
    for (const std::string& name : templates_)
        FormatCmbBx->addItem(Q(StyleFileName(name))); // file names shown as text
    // Opened before ShowData, because the preview takes its styles from template_ and does not
    // open the file itself.
    if (!working_.Template.empty() && source_.Open) {
        template_ = source_.Open(working_.Template, ownedTemplate_);
        templateName_ = working_.Template;
    }
    ShowData();

    // Connected once the controls are filled. toggled and currentIndexChanged also fire on changes
    // made in code, which writing_ filters out later; textEdited fires on the user's edits only.
    for (QCheckBox* box : {PageNumChkBx, RightAlignChkBx, ShowTitleChkBx})
        connect(box, &QCheckBox::toggled, this, [this, box] { ControlChanged(box); });
    connect(LeaderCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { ControlChanged(LeaderCmbBx); });
    connect(FormatCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { ControlChanged(FormatCmbBx); });
    connect(TitleEdt, &QLineEdit::textEdited, this, [this] { ControlChanged(TitleEdt); });
    LevelUpDnEdt->OnValueChanged = [this](TValidationEdit*) { ControlChanged(LevelUpDnEdt); };
}

// Defined here, where TDoc is a complete type: the header only declares it, and the unique_ptr
// member must be able to delete it.
TTOCForm::~TTOCForm() {
    FreeTemplate();
}

// template_ may point at the owned document or at one held elsewhere, so both are cleared
// together; resetting the owner alone could leave the pointer dangling.
void TTOCForm::FreeTemplate() {
    ownedTemplate_.reset();
    template_ = nullptr;
    templateName_.clear();
}

// Refills the controls from working_ and redraws the preview. writing_ is on meanwhile, as the
// setters would otherwise call ControlChanged and start another round.
void TTOCForm::ShowData() {
    writing_ = true;
    PageNumChkBx->setChecked(working_.PageNum);
    RightAlignChkBx->setChecked(working_.RightAlign);
    RightAlignChkBx->setEnabled(working_.PageNum);
    // A leader of -1 selects no row, which is how a template with differing leaders appears.
    LeaderCmbBx->setCurrentIndex(working_.TabLeader);
    LeaderCmbBx->setEnabled(working_.PageNum && working_.RightAlign);
    LevelUpDnEdt->SetValue(std::clamp(working_.Levels, 1, 9));
    ShowTitleChkBx->setChecked(working_.ShowTitle);
    TitleEdt->setText(QString::fromStdU16String(working_.TitleW));
    TitleEdt->setEnabled(working_.ShowTitle);
    // Row 0 is this document, so the template at position 2 sits on row 3; a name not in the list
    // gives row 0.
    const auto at = std::find(templates_.begin(), templates_.end(), working_.Template);
    FormatCmbBx->setCurrentIndex(
        at == templates_.end() ? 0 : static_cast<int32_t>(at - templates_.begin()) + 1);
    writing_ = false;
    BuildPreview();
}

// Going back to row 0 clears only the name: the template stays open, so picking it again needs no
// second load. One that failed to open is tried anew at each choice, and the leader and alignment
// then stay as they were.
void TTOCForm::ChooseTemplate(int32_t index) {
    if (index <= 0 || index > static_cast<int32_t>(templates_.size())) {
        working_.Template.clear();
        return;
    }
    working_.Template = templates_[static_cast<size_t>(index - 1)];
    if (!template_ || !PathsEqual(templateName_, working_.Template)) {
        FreeTemplate();
        if (source_.Open) template_ = source_.Open(working_.Template, ownedTemplate_);
        templateName_ = working_.Template;
    }
    if (template_) InferTocLayout(*template_, working_);
}

// Copies only the sender's value. A change made while the levels text is invalid is still stored
// in working_ and shows with the next redraw.
void TTOCForm::ControlChanged(QObject* sender) {
    if (writing_) return;
    if (sender == PageNumChkBx) working_.PageNum = PageNumChkBx->isChecked();
    if (sender == RightAlignChkBx) working_.RightAlign = RightAlignChkBx->isChecked();
    if (sender == LeaderCmbBx)
        working_.TabLeader = static_cast<int8_t>(LeaderCmbBx->currentIndex());
    if (sender == ShowTitleChkBx) working_.ShowTitle = ShowTitleChkBx->isChecked();
    if (sender == TitleEdt) working_.TitleW = TitleEdt->text().toStdU16String();
    if (sender == FormatCmbBx) ChooseTemplate(FormatCmbBx->currentIndex());
    // while the levels text is no valid number, nothing is redrawn
    if (!LevelUpDnEdt->IsValueValid()) return;
    if (sender == LevelUpDnEdt) working_.Levels = LevelUpDnEdt->Value();
    ShowData();
}

// The steps build on each other: the headings must exist before the table is generated, and the
// pages before its numbers can be filled in.
void TTOCForm::BuildPreview() {
    ++PreviewBuilds;
    PreviewText.clear();
    auto scratch = std::make_unique<TDoc>();
    scratch->InitAsNewDocument();
    if (StyleManager() && scratch->Styles) {
        scratch->Styles->Assign(StyleManager()->BuiltIn);
        // Counting down keeps the indexes still to be visited valid after a deletion. With these
        // styles gone, the sheet has no TOC or title style of its own when the table is generated.
        for (int32_t i = scratch->Styles->Count() - 1; i > 0; --i) {
            const int32_t id = scratch->Styles->Get(i)->BuiltInId;
            if ((id >= kFirstTocStyle && id <= kLastTocStyle) || id == kTocTitleStyle)
                scratch->Styles->Delete(i);
        }
    }
    std::u16string headings;
    for (int32_t i = 1; i <= 9; ++i) {
        if (i > 1) headings += u'\r';
        headings += u"Heading " + Utf8ToWide(std::to_string(i));
    }
    TMemory memory;
    memory.AppendWideString(headings);
    int32_t flags = kWideText;
    scratch->Perform(otTypeText, {&memory, &flags});
    for (int32_t i = 0; i < 9 && i < scratch->ParagraphCount(); ++i) {
        // Built-in ids 1 to 9 go to paragraphs 0 to 8: at i = 2, "Heading 3" takes the style with
        // id 3. If a style is missing, its paragraph stays as typed.
        const int32_t style = scratch->Styles ? scratch->Styles->IndexOfBuiltIn(i + 1) : -1;
        if (style < 0) continue;
        // the headings after the first on pages of their own: the first page shows the
        // table and the first heading
        TPar* p = scratch->GetParagraph(i);
        p->Format[paStyle] = style;
        p->Format[paPageBreakBefore] = i > 0 ? 1 : 0;
    }
    scratch->ClearSelection(0);
    // a page as wide as the image less the 7-pixel border on each side, without margins
    if (const TSection* section = scratch->GetSectionOf(0)) {
        TPageSetup setup = section->PageSetup;
        constexpr int32_t kTwipsPerPixel = 15;
        // This gives (200 - 14) * 15 = 2790 twips across and (400 - 14) * 15 = 5790 down, or 186
        // by 386 pixels.
        setup[psWidth] = (kPreviewWidth - 14) * kTwipsPerPixel;
        setup[psHeight] = (2 * kPreviewWidth - 14) * kTwipsPerPixel;
        for (int32_t margin : {psLeft, psRight, psTop, psBottom})
            setup[margin] = 0;
        const int32_t last = scratch->ParagraphCount() - 1;
        const TDocRange all{{0, 0, 0, 0}, {last, scratch->GetParagraph(last)->CharCount(), 0, 0}};
        scratch->ChangePageSettings(setup, all);
    }
    scratch->SetCaret(0, 0);
    TTocOptions toc;
    ToTocOptions(working_, toc);
    // the chosen template's TOC styles, from the document the dialog holds open (one it
    // could not open is not tried again here, where nothing may be asked)
    TTocStyleSources sources;
    if (!working_.Template.empty() && template_) {
        sources.FormatsFrom = working_.Template;
        sources.FormatsFromDocument = template_;
    }
    TDoc& doc = *scratch;
    GenerateTableOfContents(doc, toc, false, sources);
    // the entries' page numbers once the sample is paginated; the pages are then laid out
    // again around the numbers
    doc.PaginateAll();
    doc.RebuildFieldIndex();
    // Only the first TOC field is handled, and the loop has to end there because its body rebuilds
    // the index being walked.
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC) {
            TDocRange range;
            if (!doc.GetFieldRange(f, range)) break;
            UpdateFields(doc, nullptr, &range, FieldTypeSetOf(ftPageRef));
            doc.ResetPageLayout();
            doc.RebuildFieldIndex();
            // The range is asked for again, since the numbers just filled in may have changed the
            // length of the text.
            if (doc.GetFieldRange(f, range)) PreviewText = doc.GetMultiParagraphTextW(range, 0);
            break;
        }
    // the first page, drawn at 7,7 on the interpage colour
    doc.PaginateAll();
    const int32_t width = kPreviewWidth, height = 2 * kPreviewWidth;
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
    // Without a canvas the former picture stays, though PreviewText already holds the new entries.
    if (!canvas) return;
    canvas->FillRect({0, 0, width, height}, PaletteColor(crInterpageSpace));
    doc.Paint.DirectPaint = true;
    if (!doc.Pages.empty()) {
        TPage* page = doc.Pages.front();
        const gdi::TRect bounds = page->PixelBounds;
        canvas->FillRect({7, 7, 7 + bounds.Width(), 7 + bounds.Height()}, 0xFFFFFF); // paper
        page->Paint(*canvas, 7, 7, nullptr);
    }
    canvas->BeginDirectAccess();
    // The QImage only wraps the canvas memory, with its stride in bytes, so a deep copy is taken
    // before direct access ends and the canvas is freed.
    QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                 canvas->StrideWords() * 4, QImage::Format_RGB32);
    PreviewImg->setPixmap(QPixmap::fromImage(image.copy()));
    PreviewImg->resize(width, height);
    canvas->EndDirectAccess();
}

// The base handler runs first; an invalid levels number then resets the modal result to 0, so the
// dialog stays open and options_ is not written.
void TTOCForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    TStdDlgForm::DlgButtonClick(sender);
    if (!LevelUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        LevelUpDnEdt->ReportInvalidValue();
        return;
    }
    working_.Levels = LevelUpDnEdt->Value();
    options_ = working_;
}

// Without callbacks, the default, the format list offers just "This document".
bool ShowTOCDialog(TGenerateTOC_Options& options, TTocTemplates templates) {
    TTOCForm form(options, std::move(templates));
    return form.ShowModal() == mrOK;
}

} // namespace vel
