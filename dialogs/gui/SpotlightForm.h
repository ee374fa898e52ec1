#pragma once
// "Spotlight Settings": how the Spotlight lights the current line or paragraph and dims or
// blurs the rest, with a preview of a small sample document and a blinking caret.

#include "ui/gui/Forms.h"

#include <QImage>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace vel {

class TUpDownEdit;

// Paints the sample document with these settings (the word, the minimum height, the caret
// text "" or "|") into a picture of the size; passed in by whoever owns the document painter.
using TSpotlightPreviewPainter =
    std::function<QImage(uint16_t word, int32_t minimumHeight, bool caretShown, QSize size)>;

class TSpotlightForm : public TStdDlgForm {
public:
    TSpotlightForm(uint16_t word, int32_t minimumHeight, int32_t screenHeight,
                   TSpotlightPreviewPainter painter);

    QRadioButton* LineRadio = nullptr;
    QRadioButton* ParagraphRadio = nullptr;
    QCheckBox* BlurChkBx = nullptr;
    QCheckBox* DimChkBx = nullptr;
    QComboBox* DimCmbBx = nullptr;
    QCheckBox* CenterChkBx = nullptr;
    QCheckBox* HeightChkBx = nullptr;
    TUpDownEdit* HeightEdt = nullptr;
    QCheckBox* CursorChkBx = nullptr;
    QLabel* Preview = nullptr;
    QTimer* CaretTimer = nullptr;

    uint16_t Word;
    int32_t MinimumHeight;
    bool CaretShown = false;
    // Renders the preview again: the painter's picture in a grey frame.
    void RenderSpotlightPreview();
    void Fill();
    void ControlChanged(QObject* sender);
    void CaretTick();
    void DlgButtonClick(QObject* sender) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSpotlightPreviewPainter painter_;
    bool filling_ = false;
    bool firstShown_ = false;
};

// Runs the dialog on the word and the height; true on OK, which copies them back. The "not
// configured yet" bit is cleared in every case.
bool ShowSpotlightSettings(uint16_t& word, int32_t& minimumHeight,
                           const TSpotlightPreviewPainter& painter = {});

} // namespace vel
