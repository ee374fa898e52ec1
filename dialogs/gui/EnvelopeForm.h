#pragma once
// The Envelopes dialog: an envelope for one addressee, envelopes for addresses chosen from a
// book, or the envelopes already selected in the document; the envelope's size, where the
// addresses stand, their fonts and how the envelope enters the printer. The options it
// changes are kept at once. What its Print and Add to Document buttons do is the caller's:
// the dialog closes with the button pressed.

#include "engine/model/Formats.h"
#include "output/AddressBook.h"
#include "ui/gui/Forms.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vel {

class TEnvelopeForm;
class TValidationEdit;

// One picture of the feed strip, clickable; framed when it is the current method.
class TEnvelopeFeedItem : public QWidget {
public:
    TEnvelopeFeedItem(TEnvelopeForm& form, int32_t tag, QWidget* parent);
    const int32_t Tag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TEnvelopeForm& form_;
};

// The small preview: the envelope's shape with its two address blocks where they stand. A
// double click opens the large preview.
class TEnvelopePreviewBox : public QWidget {
public:
    TEnvelopePreviewBox(TEnvelopeForm& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TEnvelopeForm& form_;
};

class TEnvelopeForm : public TFormEx {
public:
    enum TKind : int32_t { ekSingle = 0, ekMultiple = 1, ekSelected = 2 };
    enum TAction : int32_t { eaNone = 0, eaPrint = 1, eaAdd = 2 };

    // selectedFound: the document has envelopes selected (the third kind is chosen);
    // selectedAvailable: that kind may be chosen at all.
    TEnvelopeForm(bool selectedFound, bool selectedAvailable);

    QRadioButton *SingleRdBtn = nullptr, *MultipleRdBtn = nullptr, *SelectedRdBtn = nullptr;
    QWidget* KindPnl = nullptr;
    QLabel *DeliveryLbl = nullptr, *AddressesLbl = nullptr, *NoteLbl = nullptr,
           *ReturnLbl = nullptr;
    QPlainTextEdit* DeliveryMemo = nullptr;
    QLineEdit* AddressesEdt = nullptr;
    QPlainTextEdit* ReturnMemo = nullptr;
    QCheckBox* OmitChkBx = nullptr;
    QPushButton *DeliveryBookBtn = nullptr, *AddressesBookBtn = nullptr, *ReturnBookBtn = nullptr;
    QGroupBox* OptionsGrp = nullptr;
    QWidget *OptionsPnl = nullptr, *FeedPnl = nullptr;
    QComboBox* SizeCmbBx = nullptr;
    TValidationEdit *WidthEdt = nullptr, *HeightEdt = nullptr;
    TValidationEdit *DALeftEdt = nullptr, *DATopEdt = nullptr, *RALeftEdt = nullptr,
                    *RATopEdt = nullptr;
    QLabel *DALeftLbl = nullptr, *DATopLbl = nullptr, *RALeftLbl = nullptr, *RATopLbl = nullptr;
    QPushButton *DAFontBtn = nullptr, *RAFontBtn = nullptr;
    TEnvelopePreviewBox* PreviewBx = nullptr;
    QPushButton* PreviewBtn = nullptr;
    std::array<TEnvelopeFeedItem*, 6> FeedItems{};
    QRadioButton *FaceUpRdBtn = nullptr, *FaceDownRdBtn = nullptr;
    QPushButton *PrintBtn = nullptr, *AddBtn = nullptr, *CloseBtn = nullptr;

    TEnvAddressList Addresses; // chosen for multiple envelopes
    TAction Action = eaNone;

    TKind Kind() const;
    void ControlChange(QObject* sender);
    void UpdateControls();
    bool ValidateInput();
    void ButtonClick(TAction action);
    void FeedClick(int32_t tag);
    void BookButtonClick(QPushButton* button);
    void FontButtonClick(int32_t styleId);
    // The envelope at full size in the picture preview window (one or more addressees, valid
    // input only).
    void ShowEnvelopePreview();
    // The envelope as the previews draw it, at the screen's size of the envelope.
    QImage EnvelopePicture() const;
    // The texts as stored and inserted: lines joined by CR LF.
    std::string DeliveryText() const;
    std::string ReturnText() const;
    std::vector<std::string> EnvelopeAddresses() const;

    // The Font dialog on an envelope style's format; replaced by tests.
    std::function<bool(TCharFormat& format)> EditFont;

private:
    void FillFields(bool force);
    bool ready_ = false;
    bool compact_ = false;
    TKind shownKind_ = ekSingle;
};

// The envelope sizes of the list (entries 13-34 of the paper sizes) with their long side
// first: "6 3/4 Envelope, 6 1/2 x 3 5/8 in".
std::string EnvelopeSizeName(int32_t index);

} // namespace vel
