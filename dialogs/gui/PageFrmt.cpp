/*
 * Runs the modal page settings dialog on a working copy of a page setup record. Setup holds the
 * copy; callbacks installed in Manager carry values from the controls into it and back out to the
 * controls and the preview. Lengths are twips in the record and the user's unit in the edits. OK
 * passes through a final check that can keep the dialog open, and the caller's variables are
 * written after an accepted OK. The page shown last, the Apply to choice and the copied settings
 * live in PageSettingsMemory(), so they outlast the dialog.
 */
#include "dialogs/gui/PageFrmt.h"

#include "core/Units.h"
#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "engine/model/PageSetupPreview.h"
#include "platform/gdi/Canvas.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// Size before scaling; DrawPreview multiplies it by the UI font and resizes the label to match.
constexpr int32_t kPagePreviewSize = 120;
// Indexed by the as... scope codes, so the order here has to follow theirs.
const char* const kApplyToCaptions[] = {"Whole document", "This point forward", "Selected text",
                                        "This section", "Selected sections"};

// The parent owns the edit. The unit suffix is read once, when the edit is made; limits and value
// come later from ShowEdit.
TValidationEdit* LengthEdit(QWidget* parent) {
    auto* edit = new TValidationEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(GetUnitSuffix());
    return edit;
}

// Draws a small sheet with text lines. In landscape the lines lie at y = 6, 10, 14, 18 and 22 and
// run from x = 5 to 34; in portrait there are seven, from x = 5 to 24.
QPixmap OrientationPicture(bool landscape) {
    const QSize size = landscape ? QSize(40, 30) : QSize(30, 40);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The one-pixel outline covers one pixel more than the given width and height, hence the minus
    // one that keeps the right and bottom edges inside the picture.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    for (int y = 6; y < size.height() - 6; y += 4)
        painter.drawLine(5, y, size.width() - 6, y);
    return picture;
}

} // namespace

// Builds the pages, fills the Apply to list, registers the controls with Manager and then loads
// them from Setup. The order matters: the first load draws the preview, which reads the current
// Apply to code.
TPageFormatForm::TPageFormatForm(TDoc* document, const TPageSetup& setup, uint32_t commandFlags)
    : TStdDlgForm(440, 330), Setup(setup), Document(document), CommandFlags(commandFlags) {
    setWindowTitle("Page Settings");
    SetHelpTopic(4000);
    // Scope begins at an undefined position; it is passed to CheckPageSettingsOnOk and handed to
    // the caller after OK.
    MakePosition(kUndefinedWord, 0, Scope.Start);

    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    Pages = new QTabWidget(body);
    layout->addWidget(Pages, 1);

    // "Margins"
    auto* margins = new QWidget;
    auto* grid = new QGridLayout(margins);
    TopEdt = LengthEdit(margins);
    BottomEdt = LengthEdit(margins);
    LeftEdt = LengthEdit(margins);
    RightEdt = LengthEdit(margins);
    grid->addWidget(BuddyLabel("&Top:", TopEdt, margins), 0, 0);
    grid->addWidget(TopEdt, 0, 1);
    grid->addWidget(BuddyLabel("&Bottom:", BottomEdt, margins), 1, 0);
    grid->addWidget(BottomEdt, 1, 1);
    // These two labels are kept as members because SetDataToControls renames them when mirrored
    // margins are switched.
    LeftLbl = BuddyLabel("&Left:", LeftEdt, margins);
    RightLbl = BuddyLabel("&Right:", RightEdt, margins);
    grid->addWidget(LeftLbl, 2, 0);
    grid->addWidget(LeftEdt, 2, 1);
    grid->addWidget(RightLbl, 3, 0);
    grid->addWidget(RightEdt, 3, 1);
    MirrorChkBx = new QCheckBox("&Mirror margins", margins);
    grid->addWidget(MirrorChkBx, 4, 0, 1, 2);
    auto* edge = new QGroupBox("From edge", margins);
    auto* edgeGrid = new QGridLayout(edge);
    HeaderEdt = LengthEdit(edge);
    FooterEdt = LengthEdit(edge);
    edgeGrid->addWidget(BuddyLabel("&Header:", HeaderEdt, edge), 0, 0);
    edgeGrid->addWidget(HeaderEdt, 0, 1);
    edgeGrid->addWidget(BuddyLabel("&Footer:", FooterEdt, edge), 1, 0);
    edgeGrid->addWidget(FooterEdt, 1, 1);
    grid->addWidget(edge, 5, 0, 1, 2);
    Pages->addTab(margins, "Margins");

    // "Page Format"
    auto* format = new QWidget;
    auto* formatGrid = new QGridLayout(format);
    PaperCmbBx = new QComboBox(format);
    // Items go in by format index, so the combo index can be used directly as a paper format
    // index. The custom entry is not added here; SetDataToControls appends it while it is needed.
    for (int32_t i = 0; i < kPredefinedPaperCount; ++i)
        PaperCmbBx->addItem(Q(PaperFormatName(i)));
    formatGrid->addWidget(BuddyLabel("Paper &format:", PaperCmbBx, format), 0, 0, 1, 2);
    formatGrid->addWidget(PaperCmbBx, 1, 0, 1, 2);
    WidthEdt = LengthEdit(format);
    HeightEdt = LengthEdit(format);
    formatGrid->addWidget(BuddyLabel("&Width:", WidthEdt, format), 2, 0);
    formatGrid->addWidget(WidthEdt, 2, 1);
    formatGrid->addWidget(BuddyLabel("&Height:", HeightEdt, format), 3, 0);
    formatGrid->addWidget(HeightEdt, 3, 1);
    auto* orientation = new QGroupBox("Page orientation", format);
    auto* orientationGrid = new QGridLayout(orientation);
    PortraitRadBtn = new QRadioButton("&Portrait", orientation);
    LandscapeRadBtn = new QRadioButton("&Landscape", orientation);
    OrientationImg = new QLabel(orientation);
    orientationGrid->addWidget(PortraitRadBtn, 0, 0);
    orientationGrid->addWidget(LandscapeRadBtn, 1, 0);
    orientationGrid->addWidget(OrientationImg, 0, 1, 2, 1);
    formatGrid->addWidget(orientation, 4, 0, 1, 2);
    Pages->addTab(format, "Page Format");

    // "Layout"
    auto* pageLayout = new QWidget;
    auto* layoutBox = new QVBoxLayout(pageLayout);
    auto* headers = new QGroupBox("Headers and footers", pageLayout);
    auto* headersBox = new QVBoxLayout(headers);
    OddEvenChkBx = new QCheckBox("Different &odd and even", headers);
    FirstPageChkBx = new QCheckBox("Different &first page", headers);
    headersBox->addWidget(OddEvenChkBx);
    headersBox->addWidget(FirstPageChkBx);
    layoutBox->addWidget(headers);
    NoEndnotesChkBx = new QCheckBox("&Suppress endnotes", pageLayout);
    layoutBox->addWidget(NoEndnotesChkBx);
    layoutBox->addStretch(1);
    Pages->addTab(pageLayout, "Layout");

    // Preview, Apply to and the buttons.
    auto* side = new QVBoxLayout;
    auto* preview = new QGroupBox("Preview", body);
    auto* previewBox = new QVBoxLayout(preview);
    PreviewImg = new QLabel(preview);
    PreviewImg->setFixedSize(kPagePreviewSize, kPagePreviewSize);
    previewBox->addWidget(PreviewImg);
    side->addWidget(preview);
    ApplyToCmbBx = new QComboBox(body);
    side->addWidget(BuddyLabel("&Apply to:", ApplyToCmbBx, body));
    side->addWidget(ApplyToCmbBx);
    DefaultBtn = new QPushButton("&Default...", body);
    CopyBtn = new QPushButton("Copy", body);
    PasteBtn = new QPushButton("Paste", body);
    side->addWidget(DefaultBtn);
    side->addWidget(CopyBtn);
    side->addWidget(PasteBtn);
    side->addStretch(1);
    layout->addLayout(side);

    // "Apply to".
    std::vector<std::pair<std::string, int32_t>> scopes;
    // Starts from the scope accepted last time. A command limited to this section overrides it
    // with a single, disabled entry; without a document, whole document is the sole entry.
    int32_t proposed = PageSettingsMemory().ApplyTo;
    if (commandFlags & cfApplyToThisSectionOnly) {
        scopes.emplace_back(kApplyToCaptions[asThisSection], asThisSection);
        proposed = asThisSection;
        ApplyToCmbBx->setEnabled(false);
    } else if (document) {
        // A remembered "Selected text" is not proposed again; whole document is passed to
        // FillApplyToList in its place.
        if (proposed == asSelectedText) proposed = asWholeDocument;
        document->FillApplyToList(0, scopes, proposed);
    } else {
        scopes.emplace_back(kApplyToCaptions[asWholeDocument], asWholeDocument);
    }
    for (const auto& [caption, code] : scopes)
        ApplyToCmbBx->addItem(Q(caption), code);
    // findData gives -1 when the proposed scope is not in the list, and max turns that into the
    // first entry.
    ApplyToCmbBx->setCurrentIndex(std::max(0, ApplyToCmbBx->findData(proposed)));

    // The order must match the fields table in GetDataFromControls, which pairs managed_[i] with
    // fields[i]. Swapping two edits here alone would make one edit's state decide whether
    // another's value is stored.
    edits_ = {TopEdt, BottomEdt, LeftEdt, RightEdt, HeaderEdt, FooterEdt, WidthEdt, HeightEdt};
    for (size_t i = 0; i < edits_.size(); ++i) {
        // managed_ owns the wrappers while Manager receives plain pointers, so they have to stay
        // in place as long as Manager uses them.
        managed_[i] = std::make_unique<TManagedValidationEdit>(edits_[i]);
        Manager.AddEdit(managed_[i].get());
        ManageChanges(Manager, edits_[i]);
    }
    ManageChanges(Manager, MirrorChkBx);
    ManageChanges(Manager, OddEvenChkBx);
    ManageChanges(Manager, FirstPageChkBx);
    ManageChanges(Manager, NoEndnotesChkBx);
    ManageChanges(Manager, PaperCmbBx);
    ManageChanges(Manager, ApplyToCmbBx);
    // Radio buttons: the click, not the toggles of both buttons of the pair.
    for (QRadioButton* radio : {PortraitRadBtn, LandscapeRadBtn})
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { Manager.ControlChanged(radio); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(PasteBtn, &QPushButton::clicked, this, [this] { PasteClick(); });
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultClick(); });

    Manager.OnSetDataToControls = [this](const void*) { SetDataToControls(); };
    Manager.OnGetDataFromControls = [this](const void* sender) { GetDataFromControls(sender); };
    // Both callbacks must be set before this call, which does the first fill of the controls from
    // Setup.
    Manager.SetDataToControls(nullptr);
}

// Reads the code stored with the item, since the list index is not the code: in a section-only
// command, index 0 carries asThisSection.
int32_t TPageFormatForm::ApplyToCode() const {
    return ApplyToCmbBx->currentData().toInt();
}

void TPageFormatForm::ShowEdit(TValidationEdit* edit, int32_t twips, int32_t maxTwips) {
    // The limit is updated even if the text may not be refreshed, because it can depend on other
    // settings such as the page size. As an example of the conversion, 1440 twips are one inch, or
    // 2.54 in centimetres.
    edit->Max = TwipsToUnitValue(maxTwips);
    if (!Manager.MayRefresh(edit)) return;
    // A value outside the new range is shown all the same, so that OK reports it.
    const bool check = edit->RangeCheck;
    edit->RangeCheck = false;
    edit->SetValue(TwipsToUnitValue(twips));
    edit->RangeCheck = check;
}

// Shows the whole of Setup again, not just the changed field, because one change can affect
// others: the margin limits are computed from Setup, and the paper entry follows from the page
// size.
void TPageFormatForm::SetDataToControls() {
    const int32_t vertical = MaxVerticalMargin(Setup), horizontal = MaxHorizontalMargin(Setup);
    for (TValidationEdit* edit : {TopEdt, BottomEdt, LeftEdt, RightEdt, HeaderEdt, FooterEdt})
        edit->Min = 0;
    WidthEdt->Min = HeightEdt->Min = TwipsToUnitValue(kMinPageSide);
    ShowEdit(TopEdt, Setup[psTop], vertical);
    ShowEdit(BottomEdt, Setup[psBottom], vertical);
    ShowEdit(HeaderEdt, Setup[psHeaderDistance], vertical);
    ShowEdit(FooterEdt, Setup[psFooterDistance], vertical);
    ShowEdit(LeftEdt, Setup[psLeft], horizontal);
    ShowEdit(RightEdt, Setup[psRight], horizontal);
    ShowEdit(WidthEdt, Setup[psWidth], kMaxPageSide);
    ShowEdit(HeightEdt, Setup[psHeight], kMaxPageSide);

    MirrorChkBx->setChecked(Setup.MirrorMargins());
    LeftLbl->setText(Setup.MirrorMargins() ? "I&nside:" : "&Left:");
    RightLbl->setText(Setup.MirrorMargins() ? "&Outside:" : "&Right:");

    const bool landscape = Setup[psLandscape] != 0;
    PortraitRadBtn->setChecked(!landscape);
    LandscapeRadBtn->setChecked(landscape);
    OrientationImg->setPixmap(OrientationPicture(landscape));

    // The format is found anew from Setup, so typing a width that fits no predefined paper moves
    // the combo to the custom entry. That entry must be added before setCurrentIndex, which could
    // not select a missing row, and it is removed again once a predefined format matches.
    const int32_t paper = MatchPaperFormat(Setup);
    const bool hasCustom = PaperCmbBx->count() > kPredefinedPaperCount;
    if (paper == kCustomPaperIndex && !hasCustom) PaperCmbBx->addItem(Q(PaperFormatName(paper)));
    if (paper != kCustomPaperIndex && hasCustom) PaperCmbBx->removeItem(kCustomPaperIndex);
    PaperCmbBx->setCurrentIndex(paper);

    OddEvenChkBx->setChecked(Setup.DifferentOddEven());
    FirstPageChkBx->setChecked(Setup.DifferentFirstPage());
    NoEndnotesChkBx->setChecked(Setup.NoEndnotesHere());
    PasteBtn->setEnabled(PageSettingsMemory().ClipboardFilled);
    DrawPreview();
}

// Stores the controls in Setup. The sender tells which control changed, so that a paper format or
// an orientation is applied just when the user picks one.
void TPageFormatForm::GetDataFromControls(const void* sender) {
    Manager.CollectInvalidEdits();
    const std::pair<TValidationEdit*, int32_t> fields[] = {
        {TopEdt, psTop},     {BottomEdt, psBottom},         {LeftEdt, psLeft},
        {RightEdt, psRight}, {HeaderEdt, psHeaderDistance}, {FooterEdt, psFooterDistance},
        {WidthEdt, psWidth}, {HeightEdt, psHeight}};
    for (size_t i = 0; i < edits_.size(); ++i)
        if (Manager.HasValue(managed_[i].get()))
            Setup[fields[i].second] = UnitValueToTwips(fields[i].first->Value());
    Setup.SetFlagByte(0, MirrorChkBx->isChecked());
    Setup.SetFlagByte(1, OddEvenChkBx->isChecked());
    Setup.SetFlagByte(2, FirstPageChkBx->isChecked());
    Setup.SetFlagByte(3, NoEndnotesChkBx->isChecked());
    // Comes after the loop above so that the chosen format's size wins over the old width and
    // height just read from the edits. Picking the custom entry fails the range test and keeps the
    // current size.
    if (sender == PaperCmbBx && PaperCmbBx->currentIndex() >= 0 &&
        PaperCmbBx->currentIndex() < kPredefinedPaperCount) {
        ChoosePaperFormat(Setup, PaperCmbBx->currentIndex());
        // Width and height were replaced in Setup, so the edits are released from what was typed
        // in them.
        Manager.ReleaseEdit(WidthEdt);
        Manager.ReleaseEdit(HeightEdt);
    }
    // Reacts to a click on either radio button; a change of another control does not reapply the
    // orientation. The size edits are released for the same reason as with a paper format.
    if (sender == PortraitRadBtn || sender == LandscapeRadBtn) {
        SetPageOrientation(Setup, LandscapeRadBtn->isChecked());
        Manager.ReleaseEdit(WidthEdt);
        Manager.ReleaseEdit(HeightEdt);
    }
}

// Paints Setup into an off-screen canvas and shows the result in the label. The Apply to code is
// part of the drawing's input, so a change of scope needs a redraw too.
void TPageFormatForm::DrawPreview() {
    const int32_t size = ScaleByUIFont(kPagePreviewSize);
    auto canvas = gdi::TCanvas::CreateImage(size, size);
    const QColor face = palette().color(QPalette::Button);
    canvas->SetBrush(
        {false, gdi::MakeRgb(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
                             static_cast<uint8_t>(face.blue()))});
    DrawPageSetupPreview(*canvas, {0, 0, size, size}, Setup, 0, ApplyToCode(), nullptr, nullptr);
    canvas->BeginDirectAccess();
    // Wraps the canvas pixels without copying them; the stride is counted in 32-bit words, hence
    // the factor 4 for bytes.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), size, size,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    PreviewImg->setFixedSize(size, size);
    // The copy gives the pixmap's source its own pixels, as the canvas memory goes away when this
    // method returns.
    PreviewImg->setPixmap(QPixmap::fromImage(image.copy()));
    canvas->EndDirectAccess();
}

// Copies nothing while an edit fails validation. Paste is enabled directly because no refresh of
// the controls follows here.
void TPageFormatForm::CopyClick() {
    if (!Manager.ValidateAll()) return;
    PageSettingsMemory().Clipboard = Setup;
    PageSettingsMemory().ClipboardFilled = true;
    PasteBtn->setEnabled(true);
}

// Replaces the whole record, including paper size, orientation and flags, and then refreshes the
// controls from it. The Apply to choice is not part of the record and stays.
void TPageFormatForm::PasteClick() {
    if (!PageSettingsMemory().ClipboardFilled) return;
    Setup = PageSettingsMemory().Clipboard;
    Manager.RefreshAllControls();
}

void TPageFormatForm::DefaultClick() {
    if (!Manager.ValidateAll()) return;
    // The callback captures this copy by value, so it does not depend on the form or on later
    // edits to Setup.
    const TPageSetup setup = Setup;
    DialogServices().ChangeDefaultTemplate(
        "Do you want the current page settings to become the default page settings?",
        [setup](TDoc& templateDocument) {
            // Each section of the template gets the same settings; the flag then marks the section
            // ranges as out of date.
            for (const auto& section : templateDocument.Sections)
                section->PageSetup = setup;
            templateDocument.SetFlag(flSectionRangesStale, true);
        });
}

// Cancel skips all checks. For other buttons a modal result of 0 keeps the dialog open, and the
// base handler runs just when the check answers Close.
void TPageFormatForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!Manager.ValidateAll()) {
        SetModalResult(0);
        return;
    }
    TPageOkRequest request;
    request.Document = Document;
    request.ApplyTo = ApplyToCode();
    request.CommandFlags = CommandFlags;
    request.Context = this;
    // A captureless function, so the form arrives through Context and is cast back. Page 0 is
    // "Margins", the first tab added.
    request.ShowMarginsPage = [](void* form) {
        static_cast<TPageFormatForm*>(form)->Pages->setCurrentIndex(0);
    };
    switch (CheckPageSettingsOnOk(request, Setup, Scope)) {
    case TPageOkResult::Close:
        TStdDlgForm::DlgButtonClick(sender);
        return;
    case TPageOkResult::MarginsRaised:
        // The check changed margins in Setup; they are shown and the dialog stays open so that the
        // user can see them before pressing OK again.
        Manager.RefreshAllControls();
        break;
    case TPageOkResult::StayOpen:
        break;
    }
    SetModalResult(0);
}

// Returns true after OK, and then alone writes setup, applyTo and range. A negative startPage
// reopens the page shown last: with -1 and a remembered 1, "Page Format" comes up.
bool ShowPageSettingsDialog(TDoc* document, TPageSetup& setup, uint8_t& applyTo, TDocRange& range,
                            uint32_t commandFlags, int32_t startPage) {
    TPageFormatForm form(document, setup, commandFlags);
    TPageSettingsMemory& memory = PageSettingsMemory();
    form.Pages->setCurrentIndex(startPage >= 0 ? startPage : memory.PageIndex);
    const bool ok = form.ShowModal() == mrOK;
    // Remembered after Cancel as well, hence before the early return.
    memory.PageIndex = form.Pages->currentIndex();
    if (!ok) return false;
    setup = form.Setup;
    applyTo = static_cast<uint8_t>(form.ApplyToCode());
    range = form.Scope;
    // A section-only command forces its scope, so that scope must not replace the user's own last
    // choice.
    if ((commandFlags & cfApplyToThisSectionOnly) == 0) memory.ApplyTo = form.ApplyToCode();
    return true;
}

} // namespace vel
