/*
 * Lets the user choose between a variable and a fixed size for a picture bullet and shows the
 * effect at once. The constructor derives the starting choice from the level's size word; after
 * that ControlChange keeps ProposedSize and the preview in step with the controls. SizeWord turns
 * the choice back into a size word, for the preview's copy of the list and, after OK, for the real
 * list in EditPictureBulletSize.
 */
#include "dialogs/gui/BulPicSizeFrm.h"

#include "core/Units.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/ops/ListBulletSize.h"
#include "panels/ListPreview.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/gui/CanvasPixmap.h"
#include "ui/gui/ValidCmp.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vel {

namespace {

constexpr int32_t kPreviewWidth = 195;
constexpr int32_t kPreviewHeight = 105;

} // namespace

// The list is held by reference and the document and options by pointer, so they must outlive the
// form.
TBulPicSizeFrm::TBulPicSizeFrm(const TAutoList& list, int32_t level, const TDoc* doc,
                               const TGenerateListPreviewOptions* options, uint32_t previewFlags)
    : TStdDlgForm(214, 279), list_(list), level_(level), doc_(doc), options_(options),
      flags_(previewFlags) {
    setWindowTitle("Bullet Picture Size");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    VarSizeRadBtn = new QRadioButton(
        "&Variable size (relative to font size of corresponding paragraph end mark)", body);
    layout->addWidget(VarSizeRadBtn);
    FixedSizeRadBtn = new QRadioButton("&Fixed size:", body);
    layout->addWidget(FixedSizeRadBtn);
    SizeUpDnEdt = new TUpDownEdit(body);
    SizeUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    SizeUpDnEdt->SetTailString(" pt");
    SizeUpDnEdt->Min = kMinBulletPoints;
    SizeUpDnEdt->Max = kMaxBulletPoints;
    SizeUpDnEdt->Increment = 1;
    layout->addLayout(WithRoomForArrows(SizeUpDnEdt));
    layout->addWidget(new QLabel("Preview:", body));
    auto* box = new QLabel(body);
    box->setFixedSize(kPreviewWidth, kPreviewHeight);
    PreviewPntBx = box;
    layout->addWidget(box);
    layout->addStretch();

    const TListLevel& record = list.UsedLevel(level);
    const int32_t size = record.CharFormat[cfSize];
    // An unset size word means variable. The box is still given a proposal based on the picture's
    // height (0 without a picture), so switching to fixed starts from a usable number.
    if (!IsSet(size)) {
        const TDocObject* picture = record.PictureBullet;
        ProposedSize = ProposePictureBulletSize(doc, picture ? picture->Params.GoalHeight : 0);
        SizeUpDnEdt->SetValue(ProposedSize);
        VarSizeRadBtn->setChecked(true);
        SizeUpDnEdt->setEnabled(false);
    } else {
        // Half-points become whole points by integer division, so a word of 25 gives 12 points.
        // The proposal is also held within the range allowed for bullets.
        ProposedSize = std::clamp(size / 2, kMinBulletPoints, kMaxBulletPoints);
        SizeUpDnEdt->SetValue(size / 2);
        FixedSizeRadBtn->setChecked(true);
    }
    connect(VarSizeRadBtn, &QRadioButton::toggled, this, [this] { ControlChange(VarSizeRadBtn); });
    connect(FixedSizeRadBtn, &QRadioButton::toggled, this,
            [this] { ControlChange(FixedSizeRadBtn); });
    SizeUpDnEdt->OnValueChanged = [this](TValidationEdit*) { ControlChange(SizeUpDnEdt); };
    // Until this is set ControlChange returns at once, so the first preview has to be drawn by
    // hand.
    initialised_ = true;
    PreviewPntBxPaint(*PreviewPntBx);
}

// A fixed size of 14 points gives 28. ProposedSize is kept while Variable is chosen, so going back
// to Fixed restores the earlier number.
int32_t TBulPicSizeFrm::SizeWord() const {
    return VarSizeRadBtn->isChecked() ? UNDEFINED_VALUE : ProposedSize * 2;
}

void TBulPicSizeFrm::ControlChange(QObject* sender) {
    if (!initialised_) return;
    SizeUpDnEdt->setEnabled(!VarSizeRadBtn->isChecked());
    // Empty or invalid text leaves ProposedSize at the last valid number, and the preview goes on
    // showing that size while the user types.
    if (sender == SizeUpDnEdt && SizeUpDnEdt->IsValueValid() && !SizeUpDnEdt->text().isEmpty())
        ProposedSize = SizeUpDnEdt->Value();
    PreviewPntBxPaint(*PreviewPntBx);
}

void TBulPicSizeFrm::PreviewPntBxPaint(QWidget& box) {
    // The preview draws a copy of the list with the size chosen now; the list itself is
    // left alone until OK.
    TAutoList shown;
    shown.Assign(list_);
    // A single-level list keeps its format in Levels[0] whatever level was asked for;
    // EditPictureBulletSize must pick the same index when it writes the result.
    shown.Levels[static_cast<size_t>(list_.IsSingleLevel() ? 0 : level_)].CharFormat[cfSize] =
        SizeWord();
    const int32_t w = box.width(), h = box.height();
    auto canvas = gdi::TCanvas::CreateImage(w, h);
    const TColorManager* colors = ColorManager();
    // Without a colour manager the page is drawn white.
    const gdi::TColorRef background =
        colors ? colors->Current()[crPageBackground] : gdi::MakeRgb(255, 255, 255);
    canvas->FillRect({0, 0, w, h}, background);
    // The area is one pixel smaller on each side, which leaves room for the frame drawn below.
    GenerateListPreview({&shown, false}, level_, doc_, background, nullptr, options_, flags_, 1,
                        {1, 1, w - 1, h - 1}, *canvas);
    QPixmap picture = CanvasToPixmap(*canvas);
    QPainter painter(&picture);
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen also paints the right and bottom edge of the rectangle, so width and height
    // are reduced by one: for the 195 by 105 box the last pixels are 194 and 104.
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.end();
    if (auto* label = qobject_cast<QLabel*>(&box)) label->setPixmap(picture);
}

void TBulPicSizeFrm::DlgButtonClick(QObject* sender) {
    // The number matters just for a fixed size; with Variable chosen, bad text left in the
    // disabled box does not block OK.
    if (TDlgButtons::KindOf(sender) != bkCancel && FixedSizeRadBtn->isChecked() &&
        !SizeUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        SizeUpDnEdt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool EditPictureBulletSize(TAutoList& list, int32_t level, const TDoc* doc,
                           const TGenerateListPreviewOptions* options, uint32_t previewFlags) {
    TBulPicSizeFrm form(list, level, doc, options, previewFlags);
    if (form.ShowModal() != 1) return false;
    // The caller's list is first written to here, after OK, so leaving the dialog any other way
    // needs no undo.
    list.Levels[static_cast<size_t>(list.IsSingleLevel() ? 0 : level)].CharFormat[cfSize] =
        form.SizeWord();
    return true;
}

} // namespace vel
