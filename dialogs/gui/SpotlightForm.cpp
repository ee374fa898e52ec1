/*
 * Runs a modal dialog over two values, the bit word Word and MinimumHeight. A changed control goes
 * to ControlChanged, which writes its setting into those values and calls Fill; Fill sets the
 * controls from them again and repaints the preview, while filling_ stops the signals this raises
 * from looping back. CaretTimer makes the sample's caret blink through CaretTick once the dialog
 * has been shown. ShowSpotlightSettings wraps the form and hands the values back on OK.
 */
#include "dialogs/gui/SpotlightForm.h"

#include "dialogs/settings/SpotlightSettings.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

TSpotlightForm::TSpotlightForm(uint16_t word, int32_t minimumHeight, int32_t screenHeight,
                               TSpotlightPreviewPainter painter)
    : TStdDlgForm(520, 330), Word(word), MinimumHeight(minimumHeight),
      painter_(std::move(painter)) {
    setWindowTitle("Spotlight Settings");
    SetHelpTopic(37700);
    QWidget* body = DialogBody(*this);
    auto* columns = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    LineRadio = new QRadioButton("current &line", body);
    ParagraphRadio = new QRadioButton("current &paragraph", body);
    BlurChkBx = new QCheckBox("&Blurring outside the spotlight", body);
    DimChkBx = new QCheckBox("&Dimming outside the spotlight:", body);
    DimCmbBx = new QComboBox(body);
    DimCmbBx->addItems({"light", "moderate", "strong", "heavy"});
    CenterChkBx = new QCheckBox("&Center spotlight vertically", body);
    HeightChkBx = new QCheckBox("Spotlight must be at least", body);
    HeightEdt = new TUpDownEdit(body);
    HeightEdt->SetNrOfDigitsAfterSeparator(0);
    HeightEdt->Min = MinSpotlightHeight;
    // The upper limit cannot fall below the lower one, even on a screen shorter than
    // MinSpotlightHeight.
    HeightEdt->Max = std::max(MinSpotlightHeight, screenHeight);
    HeightEdt->Increment = 1;
    // Set before OnValueChanged is attached, so this default does not reach ControlChanged. Fill
    // replaces it when MinimumHeight is above 0.
    HeightEdt->SetValue(ScaleByUIFont(72));
    CursorChkBx = new QCheckBox("&Hide the text cursor", body);
    left->addWidget(LineRadio);
    left->addWidget(ParagraphRadio);
    left->addWidget(BlurChkBx);
    auto* dimRow = new QHBoxLayout;
    dimRow->addWidget(DimChkBx);
    dimRow->addWidget(DimCmbBx);
    left->addLayout(dimRow);
    left->addWidget(CenterChkBx);
    auto* heightRow = new QHBoxLayout;
    heightRow->addWidget(HeightChkBx);
    heightRow->addWidget(HeightEdt);
    heightRow->addSpacing(HeightEdt->UpDown->width() + 2);
    heightRow->addWidget(new QLabel("pixels tall", body));
    heightRow->addStretch();
    left->addLayout(heightRow);
    left->addWidget(CursorChkBx);
    left->addStretch();
    columns->addLayout(left);
    Preview = new QLabel(body);
    Preview->setFixedSize(ScaleByUIFont(200), ScaleByUIFont(230));
    columns->addWidget(Preview);

    // clicked is emitted for user actions but not for setChecked, so Fill can set these buttons
    // without calling back here.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(LineRadio), static_cast<QAbstractButton*>(ParagraphRadio),
          static_cast<QAbstractButton*>(BlurChkBx), static_cast<QAbstractButton*>(DimChkBx),
          static_cast<QAbstractButton*>(CenterChkBx), static_cast<QAbstractButton*>(HeightChkBx),
          static_cast<QAbstractButton*>(CursorChkBx)})
        connect(button, &QAbstractButton::clicked, this, [this, button] { ControlChanged(button); });
    // Unlike clicked, currentIndexChanged also fires when Fill calls setCurrentIndex; the filling_
    // test in ControlChanged absorbs that.
    connect(DimCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { ControlChanged(DimCmbBx); });
    HeightEdt->OnValueChanged = [this](TValidationEdit*) { ControlChanged(HeightEdt); };

    CaretTimer = new QTimer(this);
    // Qt's flash time covers a full on and off cycle, so each phase lasts half of it: 1000 ms
    // gives a tick every 500 ms. Zero or a negative time, meaning no blinking, falls back to 500.
    const int blink = QApplication::styleHints()->cursorFlashTime() / 2;
    CaretTimer->setInterval(blink > 0 ? blink : 500);
    connect(CaretTimer, &QTimer::timeout, this, [this] { CaretTick(); });
    // Must come after the controls and Preview are created, because it sets them and ends by
    // rendering.
    Fill();
}

void TSpotlightForm::Fill() {
    filling_ = true;
    ParagraphRadio->setChecked((Word & spParagraph) != 0);
    LineRadio->setChecked((Word & spParagraph) == 0);
    BlurChkBx->setChecked((Word & spBlur) != 0);
    const bool dimming = (Word & spDimmingMask) != 0;
    DimChkBx->setChecked(dimming);
    // With dimming off the list keeps its old index, so checking the box again brings back the
    // level last shown.
    if (dimming) DimCmbBx->setCurrentIndex(SpotlightDimmingLevel(Word));
    DimCmbBx->setEnabled(dimming);
    CenterChkBx->setChecked((Word & spCentred) != 0);
    HeightChkBx->setChecked(MinimumHeight > 0);
    HeightEdt->setEnabled(MinimumHeight > 0);
    // An equal value is not written again, which leaves the user's typing alone: once
    // ControlChanged has stored a typed 90, the box already holds 90.
    if (MinimumHeight > 0 && HeightEdt->Value() != MinimumHeight) HeightEdt->SetValue(MinimumHeight);
    CursorChkBx->setChecked((Word & spHideCursor) != 0);
    if (Word & spHideCursor) CaretShown = false;
    filling_ = false;
    RenderSpotlightPreview();
}

// Only the sender's setting is taken over, then Fill brings dependent controls into line, such as
// the enabled state of DimCmbBx. The dimming box and its list share a branch because the level
// counts only together with the check mark. A height of 0 stands for no minimum.
void TSpotlightForm::ControlChanged(QObject* sender) {
    if (filling_) return;
    if (sender == LineRadio || sender == ParagraphRadio)
        Word = WithSpotlightBit(Word, spParagraph, ParagraphRadio->isChecked());
    else if (sender == BlurChkBx)
        Word = WithSpotlightBit(Word, spBlur, BlurChkBx->isChecked());
    else if (sender == CenterChkBx)
        Word = WithSpotlightBit(Word, spCentred, CenterChkBx->isChecked());
    else if (sender == CursorChkBx)
        Word = WithSpotlightBit(Word, spHideCursor, CursorChkBx->isChecked());
    else if (sender == DimChkBx || sender == DimCmbBx)
        Word = WithSpotlightDimming(Word, DimChkBx->isChecked(), DimCmbBx->currentIndex());
    else if (sender == HeightChkBx)
        MinimumHeight = !HeightChkBx->isChecked() ? 0
                        : HeightEdt->IsValueValid() ? HeightEdt->Value()
                                                    : ScaleByUIFont(72);
    else if (sender == HeightEdt && HeightEdt->IsValueValid() && HeightChkBx->isChecked())
        MinimumHeight = HeightEdt->Value();
    Fill();
}

// The phase keeps turning while the caret is hidden, but a repaint would change nothing then.
void TSpotlightForm::CaretTick() {
    CaretShown = !CaretShown;
    if (!(Word & spHideCursor)) RenderSpotlightPreview();
}

void TSpotlightForm::RenderSpotlightPreview() {
    const QSize size = Preview->size();
    QImage picture = painter_ ? painter_(Word, MinimumHeight, CaretShown && !(Word & spHideCursor), size)
                              : QImage();
    // Without a painter, or with a picture of another size, the preview still gets its full size:
    // whatever was painted goes to the top left corner over the base colour.
    if (picture.isNull() || picture.size() != size) {
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(palette().color(QPalette::Base));
        if (!picture.isNull()) {
            QPainter p(&blank);
            p.drawImage(0, 0, picture);
        }
        picture = blank;
    }
    QPainter frame(&picture);
    frame.setPen(Qt::gray);
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence
    // the - 1 that keeps the right and bottom edges inside the picture.
    frame.drawRect(0, 0, size.width() - 1, size.height() - 1);
    // Painting has to end before the image is converted to a pixmap.
    frame.end();
    Preview->setPixmap(QPixmap::fromImage(picture));
}

void TSpotlightForm::showEvent(QShowEvent* event) {
    TStdDlgForm::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    CaretTimer->start();
    if (Word & spNotConfigured) {
        Word = static_cast<uint16_t>(Word & ~spNotConfigured);
        // Zero delay puts the message off until the event loop runs again, so the message box does
        // not open in the middle of the show event.
        QTimer::singleShot(0, this, [] {
            ShowInfoMessage("Before using it for the first time, please choose your desired "
                            "settings for the Spotlight mode.");
        });
    }
}

// A checked height box must hold a valid number before the dialog may close; Cancel skips the test
// so that a bad number cannot trap the user.
void TSpotlightForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) != bkCancel && HeightChkBx->isChecked() &&
        !HeightEdt->IsValueValid()) {
        SetModalResult(0);
        HeightEdt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowSpotlightSettings(uint16_t& word, int32_t& minimumHeight,
                           const TSpotlightPreviewPainter& painter) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int32_t screenHeight = screen ? screen->geometry().height() : 1080;
    TSpotlightForm form(word, minimumHeight, screenHeight, painter);
    const bool ok = form.ShowModal() == 1;
    form.CaretTimer->stop();
    if (ok) {
        word = form.Word;
        minimumHeight = form.MinimumHeight;
    }
    // Also done after Cancel, when the other settings in word stay as they were.
    word = static_cast<uint16_t>(word & ~spNotConfigured);
    return ok;
}

} // namespace vel
