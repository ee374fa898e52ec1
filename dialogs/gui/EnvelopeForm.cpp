/*
 * Runs the envelope dialog, which collects addresses, envelope size, block positions, fonts and
 * feed method, and leaves the chosen Action for its caller. The working state is the shared
 * Options().Internal.Envelopes, not a private copy: ControlChange and FeedClick write input there
 * at once, and UpdateControls then refreshes fields, labels and pictures from it, so Close does
 * not undo such changes. The feed pictures and the preview read the same options whenever they
 * paint. The return address is the exception, as ButtonClick stores it when the user presses
 * Print, Add or Close.
 */
#include "dialogs/gui/EnvelopeForm.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FontFrmt.h"
#include "docwindow/gui/PicturePreview.h"
#include "engine/ops/Envelope.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// First and last index of the envelopes in PaperSizes, both included. The size box stores these
// indexes as item data, so its position 0 stands for index 13.
constexpr int32_t FirstEnvelopeSize = 13, LastEnvelopeSize = 34;
// Item data of the "custom" entry. It is no index into PaperSizes, so ControlChange must test for
// it before the table is read.
constexpr int kCustomEnvelopeSize = -1;

// The memo separates lines with a bare line feed, while addresses leave the dialog with CR LF.
// EnvelopeTextToStored depends on this, since it turns only the CR LF pair into "||".
std::string EnvelopeMemoText(const QPlainTextEdit* memo) {
    std::string out;
    for (char c : S(memo->toPlainText())) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

void SetEnvelopeMemo(QPlainTextEdit* memo, const std::string& text) {
    std::string plain;
    // Drops the CR of a CR LF pair and turns a lone CR into a line feed, so "a", CR LF, "b", CR,
    // "c" shows as three lines without empty ones between.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i] == '\r' ? '\n' : text[i];
    }
    memo->setPlainText(Q(plain));
}

// "||" stands for a line break in the stored return address.
std::string EnvelopeStoredToText(const std::string& stored) {
    std::string out;
    for (size_t i = 0; i < stored.size(); ++i) {
        // At the last character compare sees one character against two and reports a difference,
        // so a single trailing "|" is copied as it is. Three bars in a row give a line break
        // followed by "|".
        if (stored.compare(i, 2, "||") == 0) {
            out += "\r\n";
            ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

// The reverse of EnvelopeStoredToText. A CR or LF that stands alone is copied unchanged, so the
// text should come from EnvelopeMemoText, which writes pairs.
std::string EnvelopeTextToStored(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "||";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The limits come in hundredths of a percent, the scale of the options, but the field works in
// whole percents: 4000 and 8000 allow 40 to 80.
TValidationEdit* EnvelopePercentEdit(QWidget* parent, int32_t min, int32_t max) {
    auto* edit = new TValidationEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(0);
    edit->Min = min / 100;
    edit->Max = max / 100;
    edit->SetTailString(" %");
    return edit;
}

TValidationEdit* EnvelopeLengthEdit(QWidget* parent) {
    auto* edit = new TValidationEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    // The limits are 1 inch (1440 twips) and 22 inches (31680 twips), shown in the user's unit.
    // ControlChange clamps to the same two numbers, so change them together.
    edit->Min = TwipsToUnitValue(1440);
    edit->Max = TwipsToUnitValue(31680);
    edit->SetTailString(GetUnitSuffix());
    return edit;
}

// A field is refilled from the options when it is empty or holds a valid value, so that a
// value the user is typing is never overwritten.
bool EnvelopeFieldRefillable(const TValidationEdit* edit) {
    return edit->text().isEmpty() || edit->IsValueValid();
}

} // namespace

std::string EnvelopeSizeName(int32_t index) {
    std::string name = PaperSizes[index].Name;
    // "Name, ^a^ x ^b^ unit": the long side first, the markers dropped.
    const size_t a1 = name.find('^'), a2 = name.find('^', a1 + 1);
    // With "Name, ^4^ x ^9^ in" the markers are at 6, 8, 12 and 14, a is "4" and b is "9", and the
    // result is "Name, 9 x 4 in". A name with no markers comes back unchanged.
    const size_t b1 = name.find('^', a2 + 1), b2 = name.find('^', b1 + 1);
    if (b2 == std::string::npos) return name;
    const std::string a = name.substr(a1 + 1, a2 - a1 - 1), b = name.substr(b1 + 1, b2 - b1 - 1);
    return name.substr(0, a1) + b + name.substr(a2 + 1, b1 - a2 - 1) + a + name.substr(b2 + 1);
}

// ---- the feed pictures ----

TEnvelopeFeedItem::TEnvelopeFeedItem(TEnvelopeForm& form, int32_t tag, QWidget* parent)
    : QWidget(parent), Tag(tag), form_(form) {
    setFixedSize(48, 48);
    // A click on a picture must not take the keyboard focus from the field being edited.
    setFocusPolicy(Qt::NoFocus);
}

void TEnvelopeFeedItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // The picture strip is decoded at the first paint and then shared by all six items. If
    // decoding fails the image is null, and the item still draws its background and selection
    // frame.
    static const QImage strip = [] {
        const std::span<const uint8_t> data = GetResourceData("ENVFEED", "PNG");
        QImage image;
        image.loadFromData(data.data(), static_cast<int>(data.size()), "PNG");
        return image;
    }();
    const TEnvelopeOptions& options = Options().Internal.Envelopes;
    if (!strip.isNull()) {
        const int w = strip.width() / 12;
        // The strip holds twelve pictures of equal width, first the six for face up and then the
        // six for face down. Tag 2 with face down takes picture 8, which starts at 8 * w.
        const int index = options.FeedFace ? Tag : 6 + Tag;
        const QRect source(index * w, 0, w, strip.height());
        p.drawImage(QPoint((width() - w) / 2, (height() - strip.height()) / 2), strip, source);
    }
    if (options.FeedMethod == Tag) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The frame is drawn a pixel inside the edge so that the two-pixel pen is not cut off by
        // the widget's border.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TEnvelopeFeedItem::mousePressEvent(QMouseEvent*) {
    form_.FeedClick(Tag);
}

// ---- the small preview ----

TEnvelopePreviewBox::TEnvelopePreviewBox(TEnvelopeForm& form, QWidget* parent)
    : QWidget(parent), form_(form) {}

namespace {

// The envelope's shape filling the area, with grey lines for the address blocks where they
// stand (positions in hundredths of a percent of the width and height).
void PaintEnvelopeSketch(QPainter& p, const QRect& page, bool withReturn) {
    // Shared by the small preview and the large picture, so everything is worked out from the page
    // rectangle. At a height of 396 pixels the line gap is 30 and the pen 5 wide; at 50 pixels
    // they are 3 and 1.
    const TEnvelopeOptions& o = Options().Internal.Envelopes;
    const int w = page.width(), h = page.height();
    p.fillRect(page, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(page.adjusted(0, 0, -1, -1));
    // Three pixels between lines in the small preview; as much more as the picture is larger.
    const int gap = std::max(3, h / 13);
    p.setPen(QPen(Qt::darkGray, std::max(1, gap / 6)));
    const auto block = [&](int32_t left, int32_t top, int lines, int length) {
        // Positions are parts of 10000: a left of 4000 on a page 116 pixels wide gives 46. A block
        // that starts far to the right has its lines cut short before the page's edge.
        const int x = page.left() + w * left / 10000, y = page.top() + h * top / 10000;
        for (int i = 0; i < lines; ++i)
            p.drawLine(x, y + gap * i, std::min(page.right() - 2, x + length), y + gap * i);
    };
    if (withReturn) block(o.RA_Left, o.RA_Top, 2, w / 4);
    block(o.DA_Left, o.DA_Top, 3, w / 3);
}

} // namespace

void TEnvelopePreviewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const TEnvelopeOptions& o = Options().Internal.Envelopes;
    // Guards the divisions below against a zero width or height.
    if (o.Width <= 0 || o.Height <= 0) return;
    // The envelope scaled into the box, a pixel's margin all round.
    const double scale = std::min((width() - 4.0) / o.Width, (height() - 4.0) / o.Height);
    const int w = static_cast<int>(o.Width * scale), h = static_cast<int>(o.Height * scale);
    PaintEnvelopeSketch(p, QRect((width() - w) / 2, (height() - h) / 2, w, h),
                        !form_.OmitChkBx->isChecked());
}

void TEnvelopePreviewBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    form_.ShowEnvelopePreview();
}

// ---- the dialog ----

TEnvelopeForm::TEnvelopeForm(bool selectedFound, bool selectedAvailable) {
    setWindowTitle("Envelopes");
    SetHelpTopic(37000);
    auto* layout = new QGridLayout(this);

    KindPnl = new QWidget(this);
    auto* kinds = new QVBoxLayout(KindPnl);
    // Radio buttons exclude one another within the same parent. These three share KindPnl and the
    // two face buttons share FeedPnl, so the two choices stay independent.
    SingleRdBtn = new QRadioButton("Create envelope for a &single addressee", KindPnl);
    MultipleRdBtn = new QRadioButton("Create envelopes for &multiple addressees", KindPnl);
    SelectedRdBtn = new QRadioButton("Print envelope(s) selected in the document", KindPnl);
    kinds->addWidget(SingleRdBtn);
    kinds->addWidget(MultipleRdBtn);
    kinds->addWidget(SelectedRdBtn);
    layout->addWidget(KindPnl, 0, 0, 1, 2);

    auto* addresses = new QGridLayout;
    DeliveryMemo = new QPlainTextEdit(this);
    DeliveryMemo->setFont(QFont("Arial"));
    DeliveryLbl = BuddyLabel("&Delivery address:", DeliveryMemo, this);
    DeliveryBookBtn = new QPushButton("...", this);
    DeliveryBookBtn->setToolTip("Select delivery address");
    AddressesEdt = new QLineEdit(this);
    AddressesEdt->setReadOnly(true);
    AddressesLbl = BuddyLabel("&Delivery addresses:", AddressesEdt, this);
    AddressesBookBtn = new QPushButton("...", this);
    AddressesBookBtn->setToolTip("Select delivery addresses");
    NoteLbl = new QLabel("Envelopes will be printed for all selected addresses.", this);
    ReturnMemo = new QPlainTextEdit(this);
    ReturnMemo->setFont(QFont("Arial"));
    ReturnLbl = BuddyLabel("&Return address:", ReturnMemo, this);
    ReturnBookBtn = new QPushButton("...", this);
    ReturnBookBtn->setToolTip("Select return address");
    OmitChkBx = new QCheckBox("&Omit", this);
    addresses->addWidget(DeliveryLbl, 0, 0);
    addresses->addWidget(DeliveryBookBtn, 0, 1);
    addresses->addWidget(DeliveryMemo, 1, 0, 1, 2);
    addresses->addWidget(AddressesLbl, 2, 0);
    addresses->addWidget(AddressesEdt, 3, 0);
    addresses->addWidget(AddressesBookBtn, 3, 1);
    addresses->addWidget(NoteLbl, 4, 0, 1, 2);
    addresses->addWidget(ReturnLbl, 5, 0);
    addresses->addWidget(ReturnBookBtn, 5, 1);
    addresses->addWidget(ReturnMemo, 6, 0, 1, 2);
    addresses->addWidget(OmitChkBx, 7, 0);
    layout->addLayout(addresses, 1, 0);

    OptionsGrp = new QGroupBox("Options", this);
    auto* group = new QVBoxLayout(OptionsGrp);
    OptionsPnl = new QWidget(OptionsGrp);
    auto* options = new QGridLayout(OptionsPnl);
    SizeCmbBx = new QComboBox(OptionsPnl);
    for (int32_t i = FirstEnvelopeSize; i <= LastEnvelopeSize; ++i)
        SizeCmbBx->addItem(Q(EnvelopeSizeName(i)), i);
    WidthEdt = EnvelopeLengthEdit(OptionsPnl);
    HeightEdt = EnvelopeLengthEdit(OptionsPnl);
    // The ranges keep the address blocks apart: the return address starts at most 20 percent down
    // the envelope, the delivery address at least 40 percent.
    DALeftEdt = EnvelopePercentEdit(OptionsPnl, 0, 8000);
    DATopEdt = EnvelopePercentEdit(OptionsPnl, 4000, 8000);
    RALeftEdt = EnvelopePercentEdit(OptionsPnl, 0, 8000);
    RATopEdt = EnvelopePercentEdit(OptionsPnl, 0, 2000);
    DALeftLbl = new QLabel(OptionsPnl);
    DATopLbl = new QLabel(OptionsPnl);
    RALeftLbl = new QLabel(OptionsPnl);
    RATopLbl = new QLabel(OptionsPnl);
    DAFontBtn = new QPushButton("&Font...", OptionsPnl);
    RAFontBtn = new QPushButton("Fo&nt...", OptionsPnl);
    PreviewBx = new TEnvelopePreviewBox(*this, OptionsPnl);
    PreviewBx->setFixedSize(120, 70);
    PreviewBx->setToolTip("Preview");
    PreviewBtn = new QPushButton(OptionsPnl);
    PreviewBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PreviewBtn->setToolTip("Preview");
    PreviewBtn->setFocusPolicy(Qt::NoFocus);
    options->addWidget(BuddyLabel("Envelope si&ze:", SizeCmbBx, OptionsPnl), 0, 0);
    options->addWidget(SizeCmbBx, 0, 1, 1, 3);
    options->addWidget(BuddyLabel("&Width:", WidthEdt, OptionsPnl), 1, 0);
    options->addWidget(WidthEdt, 1, 1);
    options->addWidget(BuddyLabel("&Height:", HeightEdt, OptionsPnl), 1, 2);
    options->addWidget(HeightEdt, 1, 3);
    options->addWidget(new QLabel("Delivery address:", OptionsPnl), 2, 0);
    options->addWidget(DAFontBtn, 2, 3);
    options->addWidget(BuddyLabel("From &left:", DALeftEdt, OptionsPnl), 3, 0);
    options->addWidget(DALeftEdt, 3, 1);
    options->addWidget(DALeftLbl, 3, 2, 1, 2);
    options->addWidget(BuddyLabel("From &top:", DATopEdt, OptionsPnl), 4, 0);
    options->addWidget(DATopEdt, 4, 1);
    options->addWidget(DATopLbl, 4, 2, 1, 2);
    options->addWidget(new QLabel("Return address:", OptionsPnl), 5, 0);
    options->addWidget(RAFontBtn, 5, 3);
    options->addWidget(BuddyLabel("From l&eft:", RALeftEdt, OptionsPnl), 6, 0);
    options->addWidget(RALeftEdt, 6, 1);
    options->addWidget(RALeftLbl, 6, 2, 1, 2);
    options->addWidget(BuddyLabel("From to&p:", RATopEdt, OptionsPnl), 7, 0);
    options->addWidget(RATopEdt, 7, 1);
    options->addWidget(RATopLbl, 7, 2, 1, 2);
    options->addWidget(new QLabel("Preview:", OptionsPnl), 8, 0, Qt::AlignTop);
    options->addWidget(PreviewBtn, 8, 0, Qt::AlignBottom | Qt::AlignRight);
    options->addWidget(PreviewBx, 8, 1, 1, 3);
    group->addWidget(OptionsPnl);
    // The feed controls have a panel of their own because UpdateControls hides OptionsPnl when
    // printing selected envelopes, while the feed method still has to be offered then.
    FeedPnl = new QWidget(OptionsGrp);
    auto* feed = new QGridLayout(FeedPnl);
    feed->addWidget(new QLabel("Feed method:", FeedPnl), 0, 0, 1, 6);
    // The tag is the value FeedClick stores as FeedMethod and also the picture's place in the
    // strip, so the order of the items matters.
    for (int32_t tag = 0; tag < 6; ++tag) {
        FeedItems[static_cast<size_t>(tag)] = new TEnvelopeFeedItem(*this, tag, FeedPnl);
        feed->addWidget(FeedItems[static_cast<size_t>(tag)], 1, tag);
    }
    FaceUpRdBtn = new QRadioButton("Face &up", FeedPnl);
    FaceDownRdBtn = new QRadioButton("Fa&ce down", FeedPnl);
    feed->addWidget(FaceUpRdBtn, 2, 0, 1, 3);
    feed->addWidget(FaceDownRdBtn, 2, 3, 1, 3);
    group->addWidget(FeedPnl);
    layout->addWidget(OptionsGrp, 1, 1);

    auto* buttons = new QHBoxLayout;
    PrintBtn = new QPushButton("Print", this);
    PrintBtn->setDefault(true);
    AddBtn = new QPushButton("&Add to Document", this);
    auto* closeButton = new TModalButton(this); // Esc closes the window as Close does
    closeButton->setText("Close");
    closeButton->Cancel = true;
    CloseBtn = closeButton;
    buttons->addStretch();
    buttons->addWidget(PrintBtn);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons, 2, 0, 1, 2);

    // FontButtonClick hands this function to EditEnvelopeStyleFont, and does nothing while it is
    // empty.
    EditFont = [](TCharFormat& format) { return EditFontFormat(format, 0, 9000); };

    // Opening state.
    TEnvelopeOptions& o = Options().Internal.Envelopes;
    SetEnvelopeMemo(ReturnMemo, EnvelopeStoredToText(o.RetAddr));
    SelectedRdBtn->setEnabled(selectedAvailable && selectedFound);
    (selectedFound ? SelectedRdBtn : SingleRdBtn)->setChecked(true);
    // Forced, so that the fields take the stored options whatever they hold. This runs before the
    // signals are connected, so filling the controls writes nothing back.
    FillFields(true);

    // Switching a radio button emits toggled twice, once for the button going off and once for the
    // one going on. Only the second is handled, so one choice causes one update.
    for (QRadioButton* b : {SingleRdBtn, MultipleRdBtn, SelectedRdBtn, FaceUpRdBtn, FaceDownRdBtn})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on) ControlChange(b);
        });
    connect(OmitChkBx, &QCheckBox::toggled, this, [this] { ControlChange(OmitChkBx); });
    // activated and textEdited are emitted for user actions only. UpdateControls can therefore set
    // the size box and refill the fields without coming back into ControlChange.
    connect(SizeCmbBx, &QComboBox::activated, this, [this] { ControlChange(SizeCmbBx); });
    for (TValidationEdit* e : {WidthEdt, HeightEdt, DALeftEdt, DATopEdt, RALeftEdt, RATopEdt})
        connect(e, &QLineEdit::textEdited, this, [this, e] { ControlChange(e); });
    connect(DeliveryBookBtn, &QPushButton::clicked, this,
            [this] { BookButtonClick(DeliveryBookBtn); });
    connect(AddressesBookBtn, &QPushButton::clicked, this,
            [this] { BookButtonClick(AddressesBookBtn); });
    connect(ReturnBookBtn, &QPushButton::clicked, this, [this] { BookButtonClick(ReturnBookBtn); });
    connect(DAFontBtn, &QPushButton::clicked, this,
            [this] { FontButtonClick(EnvelopeAddressStyleId); });
    connect(RAFontBtn, &QPushButton::clicked, this,
            [this] { FontButtonClick(EnvelopeReturnStyleId); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { ShowEnvelopePreview(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { ButtonClick(eaPrint); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { ButtonClick(eaAdd); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { ButtonClick(eaNone); });
    // ControlChange ignores its calls until this is set. The first UpdateControls comes after it,
    // when every control it touches exists.
    ready_ = true;
    UpdateControls();
    if (!selectedFound) DeliveryMemo->setFocus();
}

// Single is the fallback when neither of the other two buttons is checked.
TEnvelopeForm::TKind TEnvelopeForm::Kind() const {
    if (SelectedRdBtn->isChecked()) return ekSelected;
    return MultipleRdBtn->isChecked() ? ekMultiple : ekSingle;
}

std::string TEnvelopeForm::DeliveryText() const {
    return EnvelopeMemoText(DeliveryMemo);
}

// An omitted return address is reported as empty although the memo keeps its text, so clearing the
// box brings the address back.
std::string TEnvelopeForm::ReturnText() const {
    return OmitChkBx->isChecked() ? std::string() : EnvelopeMemoText(ReturnMemo);
}

// A single envelope gives one entry, several give one for each chosen address in the order of
// Addresses. For envelopes selected in the document the list is empty.
std::vector<std::string> TEnvelopeForm::EnvelopeAddresses() const {
    std::vector<std::string> out;
    if (Kind() == ekSingle) {
        out.push_back(DeliveryText());
    } else if (Kind() == ekMultiple) {
        for (const TEnvAddress& a : Addresses)
            out.push_back(a.Address);
    }
    return out;
}

// With force every number field is overwritten; without it a field with an invalid, half-typed
// entry is left alone. Nothing is written to the options here, so the whole-percent display of
// 4250 as 42 does not change the stored value.
void TEnvelopeForm::FillFields(bool force) {
    const TEnvelopeOptions& o = Options().Internal.Envelopes;
    const auto fill = [force](TValidationEdit* edit, int32_t value) {
        if (force || EnvelopeFieldRefillable(edit)) edit->SetValue(value);
    };
    fill(WidthEdt, TwipsToUnitValue(o.Width));
    fill(HeightEdt, TwipsToUnitValue(o.Height));
    fill(DALeftEdt, o.DA_Left / 100);
    fill(DATopEdt, o.DA_Top / 100);
    fill(RALeftEdt, o.RA_Left / 100);
    fill(RATopEdt, o.RA_Top / 100);
    // toggled is also emitted for changes made by code, so it is blocked to keep this refill from
    // calling ControlChange. For the face buttons it is enough to block the one being checked,
    // since the handler ignores the other going off.
    OmitChkBx->blockSignals(true);
    OmitChkBx->setChecked(o.OmitRetAddr);
    OmitChkBx->blockSignals(false);
    (o.FeedFace ? FaceUpRdBtn : FaceDownRdBtn)->blockSignals(true);
    (o.FeedFace ? FaceUpRdBtn : FaceDownRdBtn)->setChecked(true);
    (o.FeedFace ? FaceUpRdBtn : FaceDownRdBtn)->blockSignals(false);
}

void TEnvelopeForm::ControlChange(QObject* sender) {
    if (!ready_) return;
    TEnvelopeOptions& o = Options().Internal.Envelopes;
    // While an entry is invalid the options keep their last valid value, and labels and preview
    // stay as they are.
    if (auto* edit = dynamic_cast<TValidationEdit*>(sender); edit && !edit->IsValueValid()) return;
    if (sender == OmitChkBx) o.OmitRetAddr = OmitChkBx->isChecked();
    if (sender == SizeCmbBx) {
        const int index = SizeCmbBx->currentData().toInt();
        if (index != kCustomEnvelopeSize) {
            const TPaperSize& size = PaperSizes[index];
            // The longer side is always taken as the width, whichever way round the table lists
            // it, in line with the names EnvelopeSizeName builds.
            o.Width = std::max(size.Width, size.Height);
            o.Height = std::min(size.Width, size.Height);
            // Empty fields count as refillable, so UpdateControls fills in the new size even where
            // an invalid entry stood before.
            WidthEdt->clear();
            HeightEdt->clear();
        }
    }
    // The clamp holds the stored twips within the limits after the conversion back from the
    // displayed unit.
    if (sender == WidthEdt) o.Width = std::clamp(UnitValueToTwips(WidthEdt->Value()), 1440, 31680);
    if (sender == HeightEdt)
        o.Height = std::clamp(UnitValueToTwips(HeightEdt->Value()), 1440, 31680);
    // Back from whole percents to hundredths: 45 is stored as 4500.
    if (sender == DALeftEdt) o.DA_Left = DALeftEdt->Value() * 100;
    if (sender == DATopEdt) o.DA_Top = DATopEdt->Value() * 100;
    if (sender == RALeftEdt) o.RA_Left = RALeftEdt->Value() * 100;
    if (sender == RATopEdt) o.RA_Top = RATopEdt->Value() * 100;
    if (sender == FaceUpRdBtn || sender == FaceDownRdBtn) o.FeedFace = FaceUpRdBtn->isChecked();
    UpdateControls();
}

void TEnvelopeForm::FeedClick(int32_t tag) {
    Options().Internal.Envelopes.FeedMethod = static_cast<uint8_t>(tag);
    UpdateControls();
}

// Brings the whole dialog in line with the kind and the options. It can be called at any time
// after construction and has to follow each change to either, as the controls do not watch the
// options themselves.
void TEnvelopeForm::UpdateControls() {
    const TKind kind = Kind();
    const bool single = kind == ekSingle, multiple = kind == ekMultiple;
    DeliveryLbl->setVisible(single);
    DeliveryMemo->setVisible(single);
    DeliveryBookBtn->setVisible(single);
    AddressesLbl->setVisible(multiple);
    AddressesEdt->setVisible(multiple);
    AddressesBookBtn->setVisible(multiple);
    NoteLbl->setVisible(multiple);
    AddressesEdt->setText(Q(std::to_string(Addresses.size()) + " address(es) selected"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ReturnLbl, ReturnMemo, ReturnBookBtn, OmitChkBx})
        w->setVisible(single || multiple);
    // The omitted address stays readable but cannot be edited, and the button colour as background
    // shows this.
    ReturnMemo->setReadOnly(OmitChkBx->isChecked());
    QPalette palette = ReturnMemo->palette();
    palette.setColor(QPalette::Base, OmitChkBx->isChecked()
                                         ? this->palette().color(QPalette::Button)
                                         : this->palette().color(QPalette::Base));
    ReturnMemo->setPalette(palette);

    const bool compact = kind == ekSelected;
    OptionsPnl->setVisible(!compact);
    AddBtn->setVisible(!compact);
    PreviewBx->setVisible(!compact);
    PreviewBtn->setVisible(!compact);
    if (!compact) {
        const TEnvelopeOptions& o = Options().Internal.Envelopes;
        // The size box follows the stored measures rather than the last choice, so typing the
        // width and height of a listed envelope selects it. The "custom" entry exists only while
        // no listed size matches.
        const int32_t found = FindEnvelopeSizeIndex(o.Width, o.Height);
        const int custom = SizeCmbBx->findData(kCustomEnvelopeSize);
        if (found >= 0) {
            if (custom >= 0) SizeCmbBx->removeItem(custom);
            SizeCmbBx->setCurrentIndex(SizeCmbBx->findData(found));
        } else {
            if (custom < 0) SizeCmbBx->addItem("custom", kCustomEnvelopeSize);
            SizeCmbBx->setCurrentIndex(SizeCmbBx->findData(kCustomEnvelopeSize));
        }
        FillFields(false);
        // Multiplying before dividing keeps the precision: 13680 twips at 4000 give 5472. With the
        // largest values the fields allow, 31680 * 8000 is about 253 million, which still fits in
        // 32 bits.
        DALeftLbl->setText(Q("of width (" + FormatMeasurement(o.Width * o.DA_Left / 10000) + ")"));
        DATopLbl->setText(Q("of height (" + FormatMeasurement(o.Height * o.DA_Top / 10000) + ")"));
        RALeftLbl->setText(Q("of width (" + FormatMeasurement(o.Width * o.RA_Left / 10000) + ")"));
        RATopLbl->setText(Q("of height (" + FormatMeasurement(o.Height * o.RA_Top / 10000) + ")"));
    }
    // The dialog is fitted to its contents only when the options panel appears or disappears. This
    // must come before the centring below, which uses the new size.
    if (compact != compact_) {
        compact_ = compact;
        adjustSize();
    }
    if (kind != shownKind_) {
        // A change of kind changes the dialog's size: it is centred on the work area again.
        shownKind_ = kind;
        QRect area;
        GetWorkArea(area);
        if (isVisible() && !area.isEmpty()) move(area.center() - rect().center());
    }
    // These widgets paint straight from the options, so they need a repaint to show a new feed
    // method, face, size or position.
    for (TEnvelopeFeedItem* item : FeedItems)
        item->update();
    PreviewBx->update();
}

// Stops at the first problem, tells the user and, for a missing address, puts the focus where it
// can be mended. It is not meant for selected envelopes, whose address and size controls are
// hidden; both callers test for that kind first.
bool TEnvelopeForm::ValidateInput() {
    const TKind kind = Kind();
    if (kind == ekSingle && DeliveryMemo->toPlainText().trimmed().isEmpty()) {
        ShowInfoMessage("Please specify delivery address.");
        DeliveryMemo->setFocus();
        return false;
    }
    if (kind == ekMultiple && Addresses.empty()) {
        ShowInfoMessage("No addresses are currently selected. Please select addresses and try "
                        "again.");
        AddressesEdt->setFocus();
        return false;
    }
    if (!OmitChkBx->isChecked() && ReturnMemo->toPlainText().trimmed().isEmpty()) {
        ShowInfoMessage("Please specify return address, or check the \"Omit\" box.");
        ReturnMemo->setFocus();
        return false;
    }
    for (TValidationEdit* e : {WidthEdt, HeightEdt, DALeftEdt, DATopEdt, RALeftEdt, RATopEdt})
        if (!e->IsValueValid()) {
            e->ReportInvalidValue();
            return false;
        }
    return true;
}

void TEnvelopeForm::ButtonClick(TAction action) {
    // Stored before the validation, so the address is kept even when the input is refused or the
    // dialog is closed. The memo is read directly because ReturnText would give an empty string
    // while Omit is checked and so erase the stored address.
    Options().Internal.Envelopes.RetAddr = EnvelopeTextToStored(EnvelopeMemoText(ReturnMemo));
    if (action != eaNone && Kind() != ekSelected && !ValidateInput()) return;
    Action = action;
    // Action is set before the dialog ends, so that it is in place when the caller sees the
    // result.
    SetModalResult(action == eaNone ? mrCancel : mrOK);
}

void TEnvelopeForm::BookButtonClick(QPushButton* button) {
    if (!EnsureAddressBooksExist()) return;
    TEnvAddressList chosen;
    const bool multiple = button == AddressesBookBtn;
    // The address book opens without the earlier choice, and a false result leaves everything as
    // it was.
    if (!ChooseAddresses({}, chosen, multiple)) return;
    if (multiple) {
        // The new choice replaces the whole earlier list, even with an empty one; ValidateInput
        // catches that later.
        Addresses = std::move(chosen);
    } else if (!chosen.empty()) {
        // Only the first address is used for a memo, and an empty choice leaves its text
        // untouched.
        QPlainTextEdit* memo = button == DeliveryBookBtn ? DeliveryMemo : ReturnMemo;
        SetEnvelopeMemo(memo, chosen.front().Address);
        memo->setFocus();
    }
    UpdateControls();
}

QImage TEnvelopeForm::EnvelopePicture() const {
    const TEnvelopeOptions& o = Options().Internal.Envelopes;
    const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // Twips to pixels at the screen's resolution, with 96 dpi when none is reported: 13680 by 5940
    // twips become 912 by 396 pixels. The minimum of 1 avoids a null image, which could not be
    // painted on.
    const int w = std::max(1, static_cast<int>(std::lround(std::max(0, o.Width) * dpiX / 1440)));
    const int h = std::max(1, static_cast<int>(std::lround(std::max(0, o.Height) * dpiY / 1440)));
    QImage picture(w, h, QImage::Format_RGB32);
    QPainter p(&picture);
    PaintEnvelopeSketch(p, picture.rect(), !OmitChkBx->isChecked());
    return picture;
}

void TEnvelopeForm::ShowEnvelopePreview() {
    // Both the button and a double click on the small preview end up here, so either may bring up
    // a message about missing or invalid input instead of the picture.
    if (Kind() == ekSelected || !ValidateInput()) return;
    ShowPicturePreview(EnvelopePicture(), "Envelope");
}

void TEnvelopeForm::FontButtonClick(int32_t styleId) {
    if (EditFont) EditEnvelopeStyleFont(styleId, EditFont);
}

} // namespace vel
