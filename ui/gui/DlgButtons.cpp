#include "ui/gui/DlgButtons.h"

#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Forms.h"

namespace vel {

TModalButton::TModalButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        // The button's result reaches the form before its handler, which may take it back.
        auto* form = dynamic_cast<TForm*>(window());
        TForm::THandlerScope handler(form);
        if (ModalResult != 0 && form) form->SetModalResult(ModalResult);
        if (OnClick) OnClick(this);
    });
}

TDlgButton::TDlgButton(QWidget* form, uint8_t kind) : TModalButton(form), Kind(kind) {
    switch (kind) {
    case bkOK:
        setText(QString::fromUtf8(MsgDlgButtonCaptions[mbOK]));
        ModalResult = mrOK;
        setDefault(true);
        break;
    case bkCancel:
        setText(QString::fromUtf8(MsgDlgButtonCaptions[mbCancel]));
        ModalResult = mrCancel;
        Cancel = true;
        break;
    default:
        setText(QStringLiteral("Apply"));
        ModalResult = mrOK; // Apply closes like OK unless the dialog keeps itself open
        break;
    }
}

TDlgButtons::TDlgButtons(QWidget* form) : QObject(form), form_(form) {}

uint8_t TDlgButtons::KindOf(const QObject* sender) {
    const auto* button = dynamic_cast<const TDlgButton*>(sender);
    return button ? button->Kind : 255;
}

void TDlgButtons::ScaleAndLayout() {
    for (int32_t* size : {&ButtonWidth, &ButtonHeight, &RightMargin, &BottomMargin, &ButtonGap})
        *size = ScaleByUIFont(*size);
    LayoutButtons();
}

namespace {

// A row may be laid out again from a click on one of its own buttons: the old buttons leave
// the form at once and are freed once that click is over.
void Discard(TDlgButton*& button) {
    if (!button) return;
    button->setParent(nullptr);
    button->deleteLater();
    button = nullptr;
}

} // namespace

void TDlgButtons::LayoutButtons() {
    for (TDlgButton*& button : Buttons)
        Discard(button);
    const auto n = static_cast<int32_t>(ButtonIndexes.size());
    const QSize client = form_->size();
    for (int32_t i = 1; i <= n; ++i) {
        const int kind = ButtonIndexes[static_cast<size_t>(i - 1)] - '0';
        if (kind < 0 || kind > 2) continue;
        auto* button = new TDlgButton(form_, static_cast<uint8_t>(kind));
        button->setGeometry(
            client.width() - (n - i + 1) * ButtonWidth - (n - i) * ButtonGap - RightMargin,
            client.height() - BottomMargin - ButtonHeight, ButtonWidth, ButtonHeight);
        button->OnClick = [this](TModalButton* sender) {
            ButtonClick(static_cast<TDlgButton*>(sender));
        };
        button->show();
        Discard(Buttons[static_cast<size_t>(kind)]); // a digit listed twice keeps the last one
        Buttons[static_cast<size_t>(kind)] = button;
    }
}

void TDlgButtons::ButtonClick(TDlgButton* button) {
    LastClickedKind = button->Kind;
    if (OnClick) OnClick(button);
}

} // namespace vel
