/*
 * Edits where page numbers stand and shows the outcome in a preview drawn on an off-screen canvas.
 * The constructor fills the controls from the placement, and later changes of position, alignment
 * or the first-page box redraw through ControlChange. EditPageNumberPlacement reads the controls
 * back after OK. The Format button calls a runner kept in a hook slot, which
 * SetPageNumberFormatRunner fills.
 */
#include "dialogs/gui/PageNumDlg.h"

#include "core/HookSlots.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "engine/model/PageSetupPreview.h"
#include "platform/gdi/Canvas.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace vel {

namespace {

constexpr int32_t kPageNumberPreviewSize = 120;

THookSlot<std::function<bool()>> pageNumberFormatRunner("SetPageNumberFormatRunner");

THookSlot<std::function<bool()>>& FormatRunner() {
    return pageNumberFormatRunner;
}

} // namespace

void SetPageNumberFormatRunner(std::function<bool()> runner) {
    FormatRunner() = std::move(runner);
}

TPageNumForm::TPageNumForm(const TPageNumberPlacement& placement) : TStdDlgForm(330, 190) {
    setWindowTitle("Page Numbers");
    SetHelpTopic(21000);
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    PosCmbBx = new QComboBox(body);
    PosCmbBx->addItems({"Top of page (Header)", "Bottom of page (Footer)"});
    AlignCmbBx = new QComboBox(body);
    AlignCmbBx->addItems({"Left", "Center", "Right", "Inside", "Outside"});
    FirstPageChkBx = new QCheckBox("&Show number on first page", body);
    FmtBtn = new QPushButton("&Format...", body);
    layout->addWidget(BuddyLabel("&Position:", PosCmbBx, body), 0, 0);
    layout->addWidget(PosCmbBx, 1, 0);
    layout->addWidget(BuddyLabel("&Alignment:", AlignCmbBx, body), 2, 0);
    layout->addWidget(AlignCmbBx, 3, 0);
    layout->addWidget(FirstPageChkBx, 4, 0);
    layout->addWidget(FmtBtn, 5, 0, Qt::AlignLeft);
    PreviewGrpBx = new QGroupBox("Preview", body);
    auto* previewLayout = new QVBoxLayout(PreviewGrpBx);
    PreviewImg = new QLabel(PreviewGrpBx);
    previewLayout->addWidget(PreviewImg);
    layout->addWidget(PreviewGrpBx, 0, 1, 6, 1);

    // Any position other than 0 selects the footer row.
    PosCmbBx->setCurrentIndex(placement.Position ? 1 : 0);
    // The row number is the stored alignment code, 0 for Left up to 4 for Outside; a larger code
    // falls back to 1, Center.
    AlignCmbBx->setCurrentIndex(placement.Alignment <= 4 ? placement.Alignment : 1);
    FirstPageChkBx->setChecked(placement.FirstPage != 0);
    // The signals are connected after the controls are filled, so filling them causes no redraws
    // and the first picture needs this direct call.
    ControlChange();
    connect(PosCmbBx, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
    connect(AlignCmbBx, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
    connect(FirstPageChkBx, &QCheckBox::toggled, this, [this] { ControlChange(); });
    connect(FmtBtn, &QPushButton::clicked, this, [this] { FmtBtnClick(); });
}

// The defaults go in first, so there is a page setup to draw even without a command document. The
// setup is a local copy, so the facing-pages flag set below affects the picture only.
void TPageNumForm::ControlChange() {
    TPageSetup setup;
    InitPageSetup(setup);
    if (TDoc* doc = DialogServices().CommandDocument()) doc->GetCaretPageSetup(setup);
    TPageNumberPreview mark;
    mark.InHeader = PosCmbBx->currentIndex() == 0;
    mark.Alignment = AlignCmbBx->currentIndex();
    // Inside and outside numbers need two facing pages to be seen.
    PreviewFacing = mark.Alignment == 3 || mark.Alignment == 4;
    setup.SetFlagByte(0, PreviewFacing);
    const int32_t size = ScaleByUIFont(kPageNumberPreviewSize);
    auto canvas = gdi::TCanvas::CreateImage(size, size);
    const QColor face = palette().color(QPalette::Button);
    canvas->SetBrush(
        {false, gdi::MakeRgb(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
                             static_cast<uint8_t>(face.blue()))});
    DrawPageSetupPreview(*canvas, {0, -10, size, size}, setup, 0, 0, &mark, nullptr);
    canvas->BeginDirectAccess();
    // The QImage only borrows the canvas pixels, so image.copy() must detach them before direct
    // access ends and the canvas is destroyed.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), size, size,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    PreviewImg->setFixedSize(size, size);
    PreviewImg->setPixmap(QPixmap::fromImage(image.copy()));
    canvas->EndDirectAccess();
}

// The runner is tested before the call because calling an empty std::function throws. Without a
// runner, or when it returns false, the button text stays.
void TPageNumForm::FmtBtnClick() {
    // A change made there is not taken back by leaving this dialog: Cancel becomes Close.
    if (FormatRunner() && FormatRunner()()) DlgButtons->Buttons[bkCancel]->setText("Close");
}

// Leaving the dialog in any way but OK returns false before the placement is touched.
bool EditPageNumberPlacement(TPageNumberPlacement& placement) {
    TPageNumForm form(placement);
    if (form.ShowModal() != mrOK) return false;
    placement.Position = static_cast<uint8_t>(form.PosCmbBx->currentIndex());
    placement.Alignment = static_cast<uint8_t>(form.AlignCmbBx->currentIndex());
    placement.FirstPage = form.FirstPageChkBx->isChecked() ? 1 : 0;
    return true;
}

} // namespace vel
