/*
 * Builds a modal dialog for one message request and turns the pressed button into a modal result.
 * The constructor does the whole layout: it measures the text first, and the sizes of the icon,
 * check box, button row and hidden explanation follow from that. Run plays the sound, shows the
 * form and returns its result, with a plainer way out when no dialog can be shown. The click
 * handlers work on the form's own copy of the request, and an optional answer is recorded only
 * while the check box is ticked.
 */
#include "ui/gui/MessageDlg.h"

#include "ui/WindowMetrics.h"
#include "ui/gui/RichViewer.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vel {

namespace {

constexpr char kButtonIndex[] = "messageButtonIndex";

// The message as it shows: "&&" stands for one "&" (the text's ampersands are doubled so that
// none marks an accelerator), and "\r" breaks lines.
QString DisplayText(const std::string& text) {
    QString out;
    const QString in = QString::fromUtf8(text);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'&') {
            // The character after an ampersand is copied without being looked at: "A && B" gives
            // "A & B", "&Yes" gives "Yes", and a lone ampersand at the end is dropped.
            if (i + 1 < in.size()) out += in[++i];
        } else if (c == u'\r') {
            // A "\r\n" pair counts as one break, so the "\n" is skipped here.
            if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

QStyle::StandardPixmap TypeIcon(uint8_t type) {
    switch (type) {
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxWarning;
    }
}

int ButtonCount(uint16_t buttons) {
    int n = 0;
    for (uint8_t b = 0; b < MSG_BUTTON_COUNT; ++b)
        n += (buttons >> b) & 1;
    return n;
}

} // namespace

TMessageDlgForm::TMessageDlgForm(const TMessageDlgInfo& request) : request_(request) {
    const int32_t M = ScaleByUIFont(15), DY = ScaleByUIFont(13);
    const int32_t BW = ScaleByUIFont(83 * (1 + WideMessageButtons)), BH = ScaleByUIFont(23);
    const int32_t GAP = ScaleByUIFont(6);
    const uint16_t buttons = request_.Buttons;
    // 255 marks a request that is not optional; such a box gets no check box and records no
    // answer.
    const bool optional = request_.OptionalIndex != 255;
    const bool okOnly = buttons == ButtonBit(mbOK);

    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const bool plain = request_.MsgType == mtPlain;
    // Types from 4 up take the warning's icon and caption.
    const uint8_t type = request_.MsgType < 4 ? request_.MsgType : uint8_t{mtWarning};
    if (!request_.Caption.empty())
        setWindowTitle(QString::fromUtf8(request_.Caption));
    else if (plain)
        setWindowTitle(QGuiApplication::applicationDisplayName());
    else
        setWindowTitle(QString::fromUtf8(MsgDlgTypeCaptions[type]));

    const int32_t n = ButtonCount(buttons);
    // A row of n buttons has n - 1 gaps: three buttons of 83 with gaps of 6 take 89 * 2 + 83 = 261
    // pixels.
    const int32_t rowWidth = n > 0 ? (BW + GAP) * (n - 1) + BW : 0;

    // The text column is at most 450 (scaled) or half the monitor wide.
    const QString text = DisplayText(request_.Text);
    const int32_t maxWidth = std::min(ScaleByUIFont(450), MainMonitorRect().width() / 2);
    // Only the width limits the wrapping. The height of 0 does not cut the text, since the
    // returned rectangle grows to what the text needs.
    const QRect measured = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 0),
                                                      Qt::TextWordWrap | Qt::TextExpandTabs, text);
    int32_t textWidth = measured.width(), textHeight = measured.height();

    if (plain) {
        TextRect = QRect(0, 0, measured.width(), measured.height());
    } else {
        const int32_t I = 32; // the desktop's icon size
        // The icon and the margin beside it widen the content, while TextRect keeps the measured
        // size and only moves right.
        textWidth += M + I;
        TextRect = QRect(M + I, 0, measured.width(), measured.height());
        Icon = new QLabel(this);
        Icon->setGeometry(M, DY, I, I);
        Icon->setPixmap(style()->standardIcon(TypeIcon(type), nullptr, this).pixmap(I, I));
        // A one-line message still leaves room for the whole icon above the buttons.
        textHeight = std::max(textHeight, I);
    }
    TextRect.translate(M, DY);
    textHeight_ = textHeight;
    // The three DY are the space above the text, between text and buttons, and below the buttons.
    int32_t clientHeight = textHeight + BH + 3 * DY;

    int32_t checkWidth = 0;
    if (optional) {
        CheckBox = new QCheckBox(QString::fromUtf8(OptionalMessageCheckCaption(buttons)), this);
        // Never narrower than its caption needs in the desktop's font.
        checkWidth = std::max(ScaleByUIFont(okOnly ? 180 : 110), CheckBox->sizeHint().width());
        // The box stands on the buttons' baseline; its top counts the height it had before
        // scaling.
        CheckBox->setGeometry(M / 2, textHeight + 2 * DY + BH - 17, checkWidth, ScaleByUIFont(17));
        connect(CheckBox, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
        // With OK as the only button no explanation is built, so Viewer and Bevel stay null and
        // CheckBoxClick has nothing to unfold.
        if (!okOnly) {
            Bevel = new QFrame(this);
            Bevel->setFrameShape(QFrame::StyledPanel);
            Bevel->setFrameShadow(QFrame::Sunken);
            Bevel->hide();
            Viewer = new TRichViewer(this);
            Viewer->hide();
        }
    }
    // The check box shares the line with the buttons, so their widths add up; the wider of that
    // line and the text decides.
    const int32_t clientWidth =
        std::max(textWidth, rowWidth + (CheckBox ? checkWidth + 2 * M : 0)) + 2 * M;
    SetClientSize(clientWidth, clientHeight);
    const QRect monitor = MainMonitorRect();
    move(monitor.left() + monitor.width() / 2 - clientWidth / 2,
         monitor.top() + monitor.height() / 2 - clientHeight / 2);

    Message = new QLabel(text, this);
    Message->setTextFormat(Qt::PlainText);
    Message->setWordWrap(true);
    Message->setGeometry(TextRect);

    const uint8_t defaultButton =
        request_.DefaultButton == 255 ? MessageDefaultButton(buttons) : request_.DefaultButton;
    const uint8_t cancelButton = MessageCancelButton(buttons);
    // Without a check box the row is centred. With one, it starts a quarter of the way into the
    // spare room: client width 400, check box 110, M 15 and row 172 leave 88, so x is 140 + 22 =
    // 162.
    int32_t x = CheckBox ? checkWidth + 2 * M + (clientWidth - checkWidth - 2 * M - rowWidth) / 4
                         : (clientWidth - rowWidth) / 2;
    const int32_t y = textHeight + 2 * DY;
    for (uint8_t index : MessageButtonRow(buttons, request_.LastButton)) {
        auto* button = new TModalButton(this);
        button->setText(QString::fromUtf8(MsgDlgButtonCaptions[index]));
        button->ModalResult = ButtonResult(index);
        // The property ties the button to its index; ButtonIndex reads it back for Button and
        // ButtonClick.
        button->setProperty(kButtonIndex, index);
        button->setGeometry(x, y, BW, BH);
        x += BW + GAP;
        if (index == defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        button->Cancel = index == cancelButton;
        button->OnClick = [this](TModalButton* sender) { ButtonClick(sender); };
        Buttons.push_back(button);
    }

    if (Viewer) {
        Viewer->Margin = 4;
        Viewer->BackgroundColor = 0x80000018; // the tooltip background
        Viewer->FontSize = 8;
        // The width has to be set before SetText, which wraps to it. Only then is the number of
        // lines known for the final height below.
        Viewer->resize(clientWidth - M - 4, Viewer->height());
        Viewer->SetText(OptionalAnswerExplanation(buttons, request_.LastButton));
        // The top lies at clientHeight, just under the visible area, so the explanation shows only
        // once CheckBoxClick makes the form taller.
        Viewer->setGeometry(M / 2 + 2, clientHeight, clientWidth - M - 4,
                            static_cast<int>(Viewer->Lines().size()) * Viewer->LineHeight() +
                                2 * Viewer->Margin);
        Bevel->setGeometry(Viewer->geometry().adjusted(-2, -2, 2, 2));
    }
}

uint8_t TMessageDlgForm::ButtonIndex(const TModalButton* button) {
    return static_cast<uint8_t>(button->property(kButtonIndex).toUInt());
}

TModalButton* TMessageDlgForm::Button(uint8_t index) const {
    for (TModalButton* button : Buttons)
        if (ButtonIndex(button) == index) return button;
    return nullptr;
}

// Unfolds or folds the explanation by changing the client height. Viewer's top equals the height
// the form was built with, so folding restores exactly that.
void TMessageDlgForm::CheckBoxClick() {
    if (!Viewer) return;
    if (CheckBox->isChecked()) {
        SetClientSize(width(), Viewer->y() + Viewer->height() + ScaleByUIFont(8));
        Bevel->show();
        Viewer->show();
    } else {
        SetClientSize(width(), Viewer->y());
        Bevel->hide();
        Viewer->hide();
    }
    QRect work;
    GetWorkArea(work);
    // QRect::bottom() is the last row inside, hence the + 1. With a bottom of 1039 and a height of
    // 300, the form moves up to y = 740 when it stands lower.
    if (y() > work.bottom() + 1 - height()) move(x(), work.bottom() + 1 - height());
}

void TMessageDlgForm::ButtonClick(TModalButton* button) {
    if (!CheckBox || !CheckBox->isChecked()) return;
    const uint8_t index = ButtonIndex(button);
    // Backing out is not an answer to remember: neither Cancel nor another button that Escape
    // pressed in its place is recorded.
    if (index == mbCancel || (button->Cancel && CancelledByEscape())) return;
    RecordOptionalAnswer(request_.OptionalIndex, index);
}

uint16_t TGuiMessageBox::Run(const TMessageDlgInfo& request) {
    // Types 0 to 3 map to sound events 1000 to 1003. The sound comes before the check for a
    // running application, so it is requested even when no window can open.
    if (request.MsgType < 4) ShellServices().PlaySoundEvent(1000 + request.MsgType);
    if (!qApp || QCoreApplication::closingDown()) {
        // No windows any more: the message still reaches the user's terminal.
        std::fprintf(stderr, "%s\n", DisplayText(request.Text).toLocal8Bit().constData());
        return mrCancel;
    }
    try {
        TMessageDlgForm form(request);
        const auto result = static_cast<uint16_t>(form.ShowModal());
        ShellServices().RequestUIUpdate(); // the answer may have changed what commands can do
        return result;
    } catch (const std::exception&) {
        // When building or showing the form throws, Qt's own box still delivers the text. Its
        // button is ignored and the caller gets mrCancel.
        QMessageBox::warning(nullptr, QApplication::applicationDisplayName(),
                             DisplayText(request.Text));
        return mrCancel;
    }
}

void InstallGuiMessageBox() {
    // The static object outlives this call, so the pointer handed over stays valid after it
    // returns.
    static TGuiMessageBox service;
    SetMessageBoxService(&service);
}

} // namespace vel
