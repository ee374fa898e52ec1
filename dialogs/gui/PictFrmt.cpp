/*
 * Three dialogs: scaling one or more pictures, formatting a horizontal line, and asking for a font
 * scale in percent. In the first two, an edit runs ControlChange, which updates the stored values,
 * then UpdateControls, which rewrites the other controls from them; writing_ is set meanwhile so
 * that these writes do not come back as edits. The picture form keeps its results in its own
 * fields, and EditPictureFormat copies them to the formats after OK. The line form writes each
 * change to format_ at once. The line and font dialogs also keep defaults in Options().
 */
#include "dialogs/gui/PictFrmt.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/DocObject.h"
#include "engine/model/DocObjectImage.h"
#include "ui/Bitmap.h"
#include "ui/MessageBox.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace vel {

const char* const OmitHorizontalLineDialogMessage =
    "From now on Velmoran will not display dialogs when creating horizontal lines. The current "
    "default formatting will automatically be used to create horizontal lines.\r\rTo re-enable "
    "the dialog displayed to create horizontal lines, double-click any horizontal line in a "
    "document, then uncheck the relevant option in the \"Horizontal Line\" dialog.";

namespace {

// In twips, as the conversions below show: 1584 points or 22 inches. It bounds both the width and
// the height of a horizontal line.
constexpr int32_t kMaxLength = 31680;

// min, max and step are whole numbers in units of the last shown digit: with two digits, a step of
// 50 moves the box by 0.50.
TUpDownEdit* NumberBox(QWidget* parent, int32_t digits, const std::string& tail, int32_t min,
                       int32_t max, int32_t step) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(digits);
    edit->SetTailString(tail);
    edit->Min = min;
    edit->Max = max;
    edit->Increment = step;
    return edit;
}

// Sets a value without the range check, as first values are set.
void SetUnchecked(TValidationEdit* edit, int32_t value) {
    // The old flag is put back afterwards, so what the user enters later is checked as before.
    const bool check = edit->RangeCheck;
    edit->RangeCheck = false;
    edit->SetValue(value);
    edit->RangeCheck = check;
}

// An empty box counts as no value here, so ControlChange ignores it and the last good value stays.
bool Valid(const TValidationEdit* edit) {
    return !edit->text().isEmpty() && edit->IsValueValid();
}

// The cast picks one toString overload for a 64-bit number; the separators follow the default
// locale, as in 1,234,567 for English.
QString Grouped(int64_t n) {
    return QLocale().toString(static_cast<qlonglong>(n));
}

const char* UnitName() {
    switch (MeasurementUnit()) {
    case muCm:
        return "Centimeters";
    case muInch:
        return "Inches";
    case muPoint:
        return "Points";
    case muPica:
        return "Picas";
    default:
        return "Millimeters";
    }
}

} // namespace

// ---- "Picture" ----

TObjectFormatForm::TObjectFormatForm(const std::vector<TDocObject*>& objects,
                                     const std::vector<TDocObjFormatParams>& formats)
    : TStdDlgForm(390, 270) {
    setWindowTitle(formats.size() > 1
                       ? QString("Pictures (%1)").arg(static_cast<qlonglong>(formats.size()))
                       : QString("Picture"));
    SetHelpTopic(19000);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* row = new QHBoxLayout;
    auto* size = new QGroupBox("Size", body);
    auto* sizeLayout = new QGridLayout(size);
    auto* scale = new QGroupBox("Scale", body);
    auto* scaleLayout = new QGridLayout(scale);

    // The first picture is the reference. A scale or fit setting that differs in another one
    // becomes kMixedValue, while the lock and the goal sizes are taken from the first alone.
    // Differing goal sizes clear SameSize, which empties and disables the length boxes but leaves
    // the percentages usable.
    if (!formats.empty()) {
        const TDocObjFormatParams& first = formats.front();
        GoalWidth = first.GoalWidth;
        GoalHeight = first.GoalHeight;
        // Scales are held in thousandths of a percent, so 50 % is 50000. The extra digits let a
        // typed length survive without being rounded to a whole percent during editing.
        ScaleX = first.ScaleX * 1000;
        ScaleY = first.ScaleY * 1000;
        Lock = first.GetProperty(spFLockAspectRatio) == 1;
        Fit = first.FitToPage;
        for (const TDocObjFormatParams& f : formats) {
            if (f.ScaleX != first.ScaleX) ScaleX = kMixedValue;
            if (f.ScaleY != first.ScaleY) ScaleY = kMixedValue;
            if (f.FitToPage != first.FitToPage) Fit = kMixedValue;
            if (f.GoalWidth != first.GoalWidth || f.GoalHeight != first.GoalHeight)
                SameSize = false;
        }
    }
    const std::string unit = GetUnitSuffix();
    // 5 % to 1000 % of the first picture's size; 64 bits, for large pictures.
    auto range = [](int32_t goal, int32_t percent) {
        // A goal width of 2880 twips gives bounds of 144 and 28800 twips, which are then converted
        // to the user's unit. The cap keeps the cast to 32 bits in range.
        return TwipsToUnitValue(
            static_cast<int32_t>(std::min<int64_t>(int64_t(goal) * percent / 100, INT32_MAX / 2)));
    };
    WidthEdt = NumberBox(size, 2, unit, range(GoalWidth, 5), range(GoalWidth, 1000), 10);
    HeightEdt = NumberBox(size, 2, unit, range(GoalHeight, 5), range(GoalHeight, 1000), 10);
    sizeLayout->addWidget(BuddyLabel("&Width:", WidthEdt, size), 0, 0);
    sizeLayout->addWidget(WidthEdt, 0, 1);
    sizeLayout->addWidget(BuddyLabel("&Height:", HeightEdt, size), 1, 0);
    sizeLayout->addWidget(HeightEdt, 1, 1);
    ZoomWidthEdt = NumberBox(scale, 0, "%", 5, 1000, 1);
    ZoomHeightEdt = NumberBox(scale, 0, "%", 5, 1000, 1);
    scaleLayout->addWidget(BuddyLabel("W&idth:", ZoomWidthEdt, scale), 0, 0);
    scaleLayout->addWidget(ZoomWidthEdt, 0, 1);
    scaleLayout->addWidget(BuddyLabel("H&eight:", ZoomHeightEdt, scale), 1, 0);
    scaleLayout->addWidget(ZoomHeightEdt, 1, 1);
    row->addWidget(size);
    row->addWidget(scale);
    layout->addLayout(row);
    LockChkBx = new QCheckBox("&Lock aspect ratio", body);
    FitChkBx = new QCheckBox("&Zoom to fit page", body);
    // The third state is offered only for pictures that differ, so the user can return to leaving
    // each one as it is.
    FitChkBx->setTristate(Fit == kMixedValue);
    layout->addWidget(LockChkBx);
    layout->addWidget(FitChkBx);
    auto* info = new QGroupBox("Info", body);
    auto* infoLayout = new QVBoxLayout(info);
    FormatLbl = new QLabel(info);
    FileSizeLbl = new QLabel(info);
    PixelSizeLbl = new QLabel(info);
    for (QLabel* label : {FormatLbl, FileSizeLbl, PixelSizeLbl})
        infoLayout->addWidget(label);
    layout->addWidget(info);
    Statistics(objects, formats);

    // UpdateControls does not touch the lock state, so this is the one place that shows it.
    writing_ = true;
    LockChkBx->setChecked(Lock);
    writing_ = false;
    UpdateControls(nullptr);
    // The handlers are attached after the first fill, so opening the dialog does not recompute
    // scales from rounded box values.
    for (TUpDownEdit* edit : {WidthEdt, HeightEdt, ZoomWidthEdt, ZoomHeightEdt})
        edit->OnValueChanged = [this](TValidationEdit* sender) { ControlChange(sender); };
    // stateChanged is also raised by setCheckState in UpdateControls; writing_ makes ControlChange
    // ignore that.
    connect(LockChkBx, &QCheckBox::stateChanged, this, [this] { ControlChange(LockChkBx); });
    connect(FitChkBx, &QCheckBox::stateChanged, this, [this] { ControlChange(FitChkBx); });
}

// Fills the three info labels by going through the objects once and skipping null entries. The
// pixel size is shown only if each remaining picture is a bitmap and they all have the same size.
void TObjectFormatForm::Statistics(const std::vector<TDocObject*>& objects,
                                   const std::vector<TDocObjFormatParams>&) {
    const char* const kinds[] = {"metafile", "PNG", "JPEG"};
    std::map<int, int> counts;
    int64_t bytes = 0;
    int32_t pixelW = -1, pixelH = -1;
    bool pixelsKnown = !objects.empty();
    for (TDocObject* object : objects) {
        if (!object) continue;
        TDocObjectImage& image = object->Image;
        // The kind serves as the index into kinds, so the clamp keeps an unexpected value inside
        // the table.
        const int kind = std::clamp<int>(image.Kind, 0, 2);
        ++counts[kind];
        bytes += static_cast<int64_t>(image.ReadData().size());
        // A metafile has no pixel size to give, so a single one hides the pixel line. It still
        // counts towards formats and bytes.
        if (kind == ikMetafile) {
            pixelsKnown = false;
            continue;
        }
        // An unloaded picture is loaded just to be measured and is then unloaded again. One that
        // was already loaded is unloaded too when picture memory is over budget, so a large
        // selection does not pile up. Width and height are copied out first, as the bitmap pointer
        // must not be used after the unload.
        const bool wasUnloaded = image.IsUnloaded();
        if (wasUnloaded) image.SetUnloaded(false);
        const TBitmap* picture = image.Picture();
        const int32_t w = picture ? picture->Width() : -1, h = picture ? picture->Height() : -1;
        if (wasUnloaded || IsPictureMemoryOverBudget()) image.SetUnloaded(true);
        // Once false, pixelsKnown stays false. The test on pixelW skips the comparison for the
        // first measured picture, when there is no earlier size yet.
        if (w < 0 || (pixelW >= 0 && (w != pixelW || h != pixelH))) pixelsKnown = false;
        pixelW = w;
        pixelH = h;
    }
    // One map entry means a single format. Otherwise each is listed with its count in the order of
    // the kinds table, for example "PNG (2), JPEG (1)".
    if (counts.size() == 1) {
        FormatLbl->setText(QString("Graphic format: %1").arg(kinds[counts.begin()->first]));
    } else {
        QStringList entries;
        for (const auto& [kind, count] : counts)
            entries << QString("%1 (%2)").arg(kinds[kind]).arg(count);
        FormatLbl->setText(QString("Graphic formats: %1").arg(entries.join(", ")));
    }
    FileSizeLbl->setText(QString(objects.size() > 1 ? "Total graphic file size: %1 bytes"
                                                    : "Graphic file size: %1 bytes")
                             .arg(Grouped(bytes)));
    PixelSizeLbl->setText(
        QString("Original size in pixels: %1 x %2").arg(Grouped(pixelW)).arg(Grouped(pixelH)));
    // The second test covers a list of null entries only, where pixelsKnown is still true but
    // nothing was measured.
    PixelSizeLbl->setVisible(pixelsKnown && pixelW >= 0);
}

// Turns an edit into Lock, Fit or the scales, which are the real state; the length boxes are just
// another view of the scales. Ticking the lock moves no scale by itself, it only affects the edits
// that follow.
void TObjectFormatForm::ControlChange(QObject* sender) {
    if (writing_) return;
    if (sender == LockChkBx) {
        Lock = LockChkBx->isChecked();
    } else if (sender == FitChkBx) {
        // The partly checked state means that each picture keeps its own setting.
        Fit = FitChkBx->checkState() == Qt::PartiallyChecked ? kMixedValue
                                                             : (FitChkBx->isChecked() ? 1 : 0);
    } else {
        auto* edit = static_cast<TValidationEdit*>(sender);
        // Half-typed or out-of-range text leaves the scales as they were; the OK handler reports
        // it if it is still there.
        if (!Valid(edit)) return;
        // A goal size of 0 leaves its box disabled: it never gets here to be divided by.
        if (edit == WidthEdt && GoalWidth > 0)
            ScaleX =
                static_cast<int32_t>(int64_t(UnitValueToTwips(edit->Value())) * 100000 / GoalWidth);
        else if (edit == HeightEdt && GoalHeight > 0)
            ScaleY = static_cast<int32_t>(int64_t(UnitValueToTwips(edit->Value())) * 100000 /
                                          GoalHeight);
        else if (edit == ZoomWidthEdt)
            ScaleX = edit->Value() * 1000;
        else if (edit == ZoomHeightEdt)
            ScaleY = edit->Value() * 1000;
        else
            return;
        // The lock copies the edited scale to the other axis rather than keeping their ratio: from
        // 50 % by 80 %, changing the width to 60 % gives 60 % by 60 %.
        if (Lock) {
            if (edit == WidthEdt || edit == ZoomWidthEdt)
                ScaleY = ScaleX;
            else
                ScaleX = ScaleY;
        }
    }
    UpdateControls(sender);
}

// Shows the current state in the controls. The one being edited is passed as changed and is not
// rewritten, so the user's typing is not replaced by a converted value; null refreshes them all.
void TObjectFormatForm::UpdateControls(QObject* changed) {
    writing_ = true;
    auto show = [changed](TValidationEdit* edit, bool defined, int32_t value) {
        if (edit == changed) return;
        if (!defined) {
            // Differing values show as an empty box, which the OK handler accepts.
            edit->SetEmpty(true);
            return;
        }
        SetUnchecked(edit, value);
    };
    // One length can stand for all pictures only if they share the same goal size, and a goal of 0
    // would give nothing to scale from.
    const bool sizes = SameSize && GoalWidth > 0 && GoalHeight > 0;
    // The reverse of the division in ControlChange: 2880 twips at 50000 gives 1440. It also runs
    // for a mixed scale, since arguments are evaluated before show tests defined, and the clamp
    // keeps the cast in range then too.
    auto length = [](int32_t goal, int32_t scale) {
        return TwipsToUnitValue(static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(goal) * scale / 100000, 0, INT32_MAX / 2)));
    };
    show(WidthEdt, sizes && ScaleX != kMixedValue, length(GoalWidth, ScaleX));
    show(HeightEdt, sizes && ScaleY != kMixedValue, length(GoalHeight, ScaleY));
    // Sizes and scales can be edited only while fitting is off for every picture; a mixed setting
    // blocks them as well.
    WidthEdt->setEnabled(sizes && Fit == 0);
    HeightEdt->setEnabled(sizes && Fit == 0);
    // Integer division shows whole percents: a stored 69444 appears as 69.
    show(ZoomWidthEdt, ScaleX != kMixedValue, ScaleX / 1000);
    show(ZoomHeightEdt, ScaleY != kMixedValue, ScaleY / 1000);
    for (QWidget* w : std::initializer_list<QWidget*>{ZoomWidthEdt, ZoomHeightEdt, LockChkBx})
        w->setEnabled(Fit == 0);
    if (changed != FitChkBx)
        FitChkBx->setCheckState(Fit == kMixedValue ? Qt::PartiallyChecked
                                                   : (Fit ? Qt::Checked : Qt::Unchecked));
    writing_ = false;
}

void TObjectFormatForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // Disabled and empty boxes are passed over: an empty one may stand for mixed values, and its
    // scale keeps the last value it had.
    for (TUpDownEdit* edit : {WidthEdt, HeightEdt, ZoomWidthEdt, ZoomHeightEdt})
        if (edit->isEnabled() && !edit->text().isEmpty() && !edit->IsValueValid()) {
            SetModalResult(0);
            edit->ReportInvalidValue();
            return;
        }
    TStdDlgForm::DlgButtonClick(sender);
}

bool EditPictureFormat(const std::vector<TDocObject*>& objects,
                       std::vector<TDocObjFormatParams>& formats) {
    if (formats.empty()) return false;
    TObjectFormatForm form(objects, formats);
    if (form.ShowModal() != mrOK) return false;
    for (TDocObjFormatParams& f : formats) {
        // The thousandths are cut off here, so 69444 is stored as 69. Mixed values are skipped and
        // each picture keeps its own, but the lock has no mixed state and is written to every
        // picture.
        if (form.ScaleX != kMixedValue) f.ScaleX = form.ScaleX / 1000;
        if (form.ScaleY != kMixedValue) f.ScaleY = form.ScaleY / 1000;
        f.SetProperty(spFLockAspectRatio, form.Lock ? 1 : 0);
        if (form.Fit != kMixedValue) f.FitToPage = form.Fit;
    }
    return true;
}

// ---- "Horizontal Line" ----

THRForm::THRForm(TDocObjFormatParams& format, int32_t availableWidth)
    : TStdDlgForm(360, 230), format_(format), available_(std::max(0, availableWidth)) {
    setWindowTitle("Horizontal Line");
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    WEdt = new TUpDownEdit(body);
    WCmbBx = new QComboBox(body);
    WCmbBx->addItems({"Percent", UnitName()});
    // The lower bound of 2 twips is 0.10 pt, and the arrows move by 0.50 pt.
    HEdt = NumberBox(body, 2, " pt", TwipsToCentiPoints(2), TwipsToCentiPoints(kMaxLength), 50);
    ColorBox = new TColorPalComboBox(body);
    ColorBox->BuildColorButtons();
    layout->addWidget(BuddyLabel("&Width:", WEdt, body), 0, 0);
    layout->addWidget(WEdt, 1, 0);
    layout->addWidget(BuddyLabel("&Measure in:", WCmbBx, body), 0, 1);
    layout->addWidget(WCmbBx, 1, 1);
    layout->addWidget(BuddyLabel("&Height:", HEdt, body), 2, 0);
    layout->addWidget(HEdt, 3, 0);
    layout->addWidget(BuddyLabel("C&olor:", ColorBox, body), 2, 1);
    layout->addWidget(ColorBox, 3, 1);
    auto* align = new QHBoxLayout;
    align->addWidget(new QLabel("Alignment:", body));
    const char* captions[] = {"&left", "&center", "&right"};
    // The position in the array is the value of spAlignHR (0 left, 1 center, 2 right), so the
    // captions must keep this order.
    for (size_t i = 0; i < AlignBtns.size(); ++i) {
        AlignBtns[i] = new QRadioButton(captions[i], body);
        align->addWidget(AlignBtns[i]);
    }
    layout->addLayout(align, 4, 0, 1, 2);
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line, 5, 0, 1, 2);
    OmitBox = new QCheckBox("Do&n't display this dialog to create horizontal lines.\n"
                            "Automatically use the default formatting.",
                            body);
    layout->addWidget(OmitBox, 6, 0, 1, 2);
    DefaultBtn = new QPushButton("&Default...", body);
    layout->addWidget(DefaultBtn, 7, 0, Qt::AlignLeft);

    UpdateControls(nullptr);
    for (TUpDownEdit* edit : {WEdt, HEdt})
        edit->OnValueChanged = [this](TValidationEdit* sender) { ControlChange(sender); };
    connect(WCmbBx, &QComboBox::currentIndexChanged, this, [this] { ControlChange(WCmbBx); });
    ColorBox->OnChange = [this] { ControlChange(ColorBox); };
    for (QRadioButton* button : AlignBtns)
        connect(button, &QRadioButton::clicked, this, [this, button] { ControlChange(button); });
    connect(OmitBox, &QCheckBox::clicked, this, [this] { ControlChange(OmitBox); });
    // Going through DlgButtonClick makes the values pass the range check before they can become
    // the default.
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DlgButtonClick(DefaultBtn); });
}

// Picks the width mode from the format, then shows it. spPctHR is in tenths of a percent, and a
// value from 10 to 1000 (1 % to 100 %) decides for percent mode whatever the stored width is.
// Otherwise a usable width selects length mode, and if neither is usable the line becomes 100 %
// wide. This can change format_, even on the first call from the constructor.
void THRForm::UpdateControls(QObject* changed) {
    writing_ = true;
    int32_t pct = format_.GetProperty(spPctHR);
    const int32_t width = format_.GetProperty(spDxWidthHR);
    if (pct < 10 || pct > 1000) {
        if (width < 1 || width > kMaxLength) {
            pct = 1000;
            format_.SetProperty(spPctHR, pct);
            PercentMode = true;
        } else {
            // An unusable percentage is set to 0, the value that stands for length mode.
            format_.SetProperty(spPctHR, 0);
            PercentMode = false;
        }
    } else {
        PercentMode = true;
    }
    if (changed != WEdt) {
        if (PercentMode) {
            WEdt->SetTailString("%");
            WEdt->SetNrOfDigitsAfterSeparator(2);
            WEdt->Min = 100;
            WEdt->Max = 10000;
            WEdt->Increment = 100;
            // The box has two decimals, so tenths are multiplied by 10: 500 becomes 5000 and reads
            // 50.00.
            SetUnchecked(WEdt, pct * 10);
        } else {
            WEdt->SetTailString(GetUnitSuffix());
            WEdt->SetNrOfDigitsAfterSeparator(2);
            WEdt->Min = TwipsToUnitValue(316);
            // The maximum never falls below the minimum, even where less than 316 twips are
            // available.
            WEdt->Max = TwipsToUnitValue(std::max(316, available_));
            WEdt->Increment = 10;
            // A line wider than the space available is shown cut down to it; the stored width does
            // not change here.
            SetUnchecked(WEdt,
                         TwipsToUnitValue(available_ > 0 ? std::min(available_, width) : width));
        }
    }
    if (changed != WCmbBx) WCmbBx->setCurrentIndex(PercentMode ? 0 : 1);
    int32_t height = format_.GetProperty(spDxHeightHR);
    // Only the box gets the substitute of 30 twips (1.5 pt); the stored height stays until the
    // user edits it.
    if (height < 2 || height > kMaxLength) height = 30;
    if (changed != HEdt) SetUnchecked(HEdt, TwipsToCentiPoints(height));
    if (changed != ColorBox) ColorBox->SetSelectedColor(format_.GetProperty(spFillColor));
    const int32_t align = format_.GetProperty(spAlignHR);
    // Any alignment other than 1 or 2 is shown as left.
    AlignBtns[align == 1 ? 1 : align == 2 ? 2 : 0]->setChecked(true);
    OmitBox->setChecked((Options().Internal.InternalFlags & kOmitHorizontalLineDialogBit) != 0);
    writing_ = false;
}

void THRForm::ControlChange(QObject* sender) {
    if (writing_) return;
    if (sender == WEdt) {
        if (!Valid(WEdt)) return;
        if (PercentMode)
            format_.SetProperty(spPctHR, WEdt->Value() / 10);
        else
            format_.SetProperty(spDxWidthHR, UnitValueToTwips(WEdt->Value()));
    } else if (sender == WCmbBx) {
        // An available width of 0 (nothing to measure against) keeps the line as it is.
        if (available_ <= 0) {
            // Refreshing with null also puts the unit box back to the mode in force.
            UpdateControls(nullptr);
            return;
        }
        // Keeps the visible width when the unit changes: with 9000 twips available, 500 tenths of
        // a percent become 4500 twips. The percentage must then be set to 0, or UpdateControls
        // would pick percent mode again.
        if (WCmbBx->currentIndex() == 1 && PercentMode) {
            const int32_t pct = format_.GetProperty(spPctHR);
            format_.SetProperty(spDxWidthHR,
                                static_cast<int32_t>(int64_t(available_) * pct / 1000));
            format_.SetProperty(spPctHR, 0);
        } else if (WCmbBx->currentIndex() == 0 && !PercentMode) {
            // The way back: 4500 of 9000 twips give 500. The width is limited to the available
            // space first, so the result cannot exceed 1000. It need not be cleared, as a valid
            // percentage takes precedence.
            const int32_t width = std::min(format_.GetProperty(spDxWidthHR), available_);
            format_.SetProperty(spPctHR, static_cast<int32_t>(int64_t(width) * 1000 / available_));
        }
    } else if (sender == HEdt) {
        if (!Valid(HEdt)) return;
        format_.SetProperty(spDxHeightHR, CentiPointsToTwips(HEdt->Value()));
    } else if (sender == ColorBox) {
        format_.SetProperty(spFillColor, ColorBox->SelectedColor());
    } else if (sender == OmitBox) {
        // This is a program option, not part of the line's format, and it changes at the click
        // without waiting for OK. The other flag bits are left alone.
        if (OmitBox->isChecked()) {
            Options().Internal.InternalFlags |= kOmitHorizontalLineDialogBit;
            ShowInfoMessage(OmitHorizontalLineDialogMessage);
        } else {
            Options().Internal.InternalFlags &= ~kOmitHorizontalLineDialogBit;
        }
    } else {
        // The senders left over are the alignment buttons, and the index of the one clicked is the
        // value to store.
        for (size_t i = 0; i < AlignBtns.size(); ++i)
            if (sender == AlignBtns[i]) format_.SetProperty(spAlignHR, static_cast<int32_t>(i));
    }
    UpdateControls(sender);
}

void THRForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    for (TUpDownEdit* edit : {WEdt, HEdt})
        if (!edit->IsValueValid()) {
            SetModalResult(0);
            edit->ReportInvalidValue();
            return;
        }
    if (sender == DefaultBtn) {
        // Saving the default must not end the dialog, so the result is cleared and the base
        // handler is not called.
        SetModalResult(0);
        DefaultClick();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

void THRForm::DefaultClick() {
    if (ShowMessageBox("Do you want the current horizontal line formatting to become default?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    // Starts from an empty set and copies only the line's own five properties, and only those
    // present in format_, so unrelated or unset ones do not enter the default.
    TDocObjFormatParams defaults;
    for (int32_t id : {spFillColor, spPctHR, spAlignHR, spDxHeightHR, spDxWidthHR})
        if (const int32_t* value = format_.FindProperty(id)) defaults.SetProperty(id, *value);
    Options().Internal.HRProps = defaults.GetShapePropsRtf();
}

bool EditHorizontalLine(TDocObjFormatParams& format, int32_t availableWidth) {
    THRForm form(format, availableWidth);
    return form.ShowModal() == mrOK;
}

// ---- "Proportional Font Scaling" ----

TScaleFontForm::TScaleFontForm() : TStdDlgForm(250, 80) {
    setWindowTitle("Proportional Font Scaling");
    SetHelpTopic(17000);
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    PercentageUpDnEdt = NumberBox(body, 0, "%", 1, 1000, 10);
    layout->addWidget(BuddyLabel("&Scale by", PercentageUpDnEdt, body));
    layout->addWidget(PercentageUpDnEdt);
    layout->addStretch();
    const int32_t last = Options().Internal.LastFntScaleFactor;
    // A remembered factor outside the box's range of 1 to 1000, such as 0, is replaced by 200.
    PercentageUpDnEdt->SetValue(last >= 1 && last <= 1000 ? last : 200);
}

void TScaleFontForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!Valid(PercentageUpDnEdt)) {
        SetModalResult(0);
        PercentageUpDnEdt->ReportInvalidValue();
        return;
    }
    // The factor is remembered only after it has passed the check, so Cancel or a bad entry keeps
    // the earlier one.
    Options().Internal.LastFntScaleFactor = PercentageUpDnEdt->Value();
    TStdDlgForm::DlgButtonClick(sender);
}

// True means there is something to scale. OK at 100 % returns false like Cancel, although percent
// has then been set; after Cancel it is unchanged.
bool AskFontScale(int32_t& percent) {
    TScaleFontForm form;
    if (form.ShowModal() != mrOK) return false;
    percent = form.PercentageUpDnEdt->Value();
    return percent != 100;
}

} // namespace vel
