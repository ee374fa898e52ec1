/*
 * Runs two zoom dialogs built on the same seven radio buttons and percentage box. In the first, a
 * choice goes through Apply, which changes the document at once and then refreshes the controls;
 * the destructor restores the starting zoom unless OK was accepted. The second only edits a single
 * number, which is stored in the options after OK. In both, Show sets the controls from the
 * current value with showing_ on, so that their callbacks do not take this for user input.
 */
#include "dialogs/gui/ZoomDlgs.h"

#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vel {

namespace {

// The order is shared by both arrays and the code using button indexes: 0 to 2 are these
// percentages, 3 to 6 the modes 1 to 4.
constexpr int32_t kPercents[] = {200, 100, 75};
const char* const kCaptions[] = {"&200%",       "&100%",        "&75%",      "&Page width",
                                 "&Text width", "&Whole pages", "Tw&o pages"};

TUpDownEdit* PercentBox(QWidget* parent) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(0);
    edit->SetTailString("%");
    edit->Min = 10;
    edit->Max = 500;
    edit->Increment = 10;
    return edit;
}

// The button a choice checks, or -1: a percentage only in mode 0.
int ButtonOf(TZoomChoice choice) {
    // Mode 2 gives button 4. In mode 0, 75 percent gives button 2, and 120 percent matches none
    // and gives -1.
    if (choice.Mode >= 1 && choice.Mode <= 4) return 2 + choice.Mode;
    for (int i = 0; i < 3; ++i)
        if (choice.Percent == kPercents[i]) return i;
    return -1;
}

// Qt does not let the checked button of an exclusive group be unchecked directly, so exclusivity
// is lifted around each change. This is what allows -1 to leave every button clear.
void Check(TZoomButtons& choices, int button) {
    for (int i = 0; i < static_cast<int>(choices.Buttons.size()); ++i) {
        choices.Buttons[i]->setAutoExclusive(false);
        choices.Buttons[i]->setChecked(i == button);
        choices.Buttons[i]->setAutoExclusive(true);
    }
}

} // namespace

void TZoomButtons::Build(QWidget* parent, QVBoxLayout* layout) {
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Buttons[i] = new QRadioButton(kCaptions[i], parent);
        layout->addWidget(Buttons[i]);
    }
}

TZoomForm::TZoomForm(TZoomChoice current, int32_t viewMode, std::function<void(TZoomChoice)> apply)
    : TStdDlgForm(305, 215), Original(current), Current(current), apply_(std::move(apply)) {
    setWindowTitle("Zoom");
    SetHelpTopic(215100);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    Choices.Build(body, layout);
    auto* row = new QHBoxLayout;
    Edt = PercentBox(body);
    row->addWidget(Edt);
    row->addSpacing(Edt->UpDown->width() + 2);
    row->addStretch();
    DefaultBtn = new QPushButton("&Default...", body);
    row->addWidget(DefaultBtn);
    layout->addLayout(row);
    // Draft views have no pages to fit.
    if (viewMode == 1 || viewMode == 2)
        for (int i : {3, 5, 6})
            Choices.Buttons[i]->setEnabled(false);
    if (viewMode == 2) Choices.Buttons[4]->setEnabled(false);
    for (size_t i = 0; i < Choices.Buttons.size(); ++i)
        connect(Choices.Buttons[i], &QRadioButton::clicked, this, [this, i] {
            if (showing_) return;
            // Button 5 applies mode 3 and keeps the current percentage; a percentage button always
            // goes back to mode 0.
            if (i < 3)
                Apply({kPercents[i], 0});
            else
                Apply({Current.Percent, static_cast<int32_t>(i) - 2});
        });
    Edt->OnValueChanged = [this](TValidationEdit*) {
        if (!showing_ && Edt->IsValueValid() && !Edt->text().isEmpty()) Apply({Edt->Value(), 0});
    };
    connect(DefaultBtn, &QPushButton::clicked, this, [] { ShowDefaultZoomDialog(); });
    Show();
}

// Undoing in the destructor covers closing the window as well as Cancel. Whatever the apply
// function refers to must therefore still exist when the form is destroyed.
TZoomForm::~TZoomForm() {
    // Every way out but OK puts the zoom back.
    if (!accepted_ && !(Current == Original) && apply_) apply_(Original);
}

// The box is rewritten only when its number differs or it is empty, which leaves the user's text
// alone while a number is being typed.
void TZoomForm::Show() {
    showing_ = true;
    if (Edt->Value() != Current.Percent || Edt->text().isEmpty()) Edt->SetValue(Current.Percent);
    Check(Choices, ButtonOf(Current));
    showing_ = false;
}

void TZoomForm::Apply(TZoomChoice choice) {
    Current = choice;
    if (apply_) apply_(choice);
    Show();
}

// Cancel returns with accepted_ still false, which makes the destructor restore the zoom. An
// invalid number clears the modal result and keeps the dialog open.
void TZoomForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!Edt->IsValueValid()) {
        SetModalResult(0);
        Edt->ReportInvalidValue();
        return;
    }
    accepted_ = true;
    TStdDlgForm::DlgButtonClick(sender);
}

TDefZoomForm::TDefZoomForm(int32_t value) : TStdDlgForm(305, 235), Value(value) {
    setWindowTitle("Default Zoom");
    SetHelpTopic(215100);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    AlwaysChkBx = new QCheckBox("&Always open documents with specified zoom:", body);
    QFont bold = AlwaysChkBx->font();
    bold.setBold(true);
    AlwaysChkBx->setFont(bold);
    layout->addWidget(AlwaysChkBx);
    Choices.Build(body, layout);
    Edt = PercentBox(body);
    auto* row = new QHBoxLayout;
    row->addWidget(Edt);
    row->addSpacing(Edt->UpDown->width() + 2);
    row->addStretch();
    layout->addLayout(row);
    // Checking the box starts from 100 percent; unchecking it gives 0, the document's own zoom.
    connect(AlwaysChkBx, &QCheckBox::clicked, this, [this](bool on) {
        Value = on ? 100 : 0;
        Show();
    });
    // One option value per button, in button order. The array is local, so each lambda captures
    // its own copy.
    const int32_t values[] = {200, 100, 75, -1, -2, -3, -4};
    for (size_t i = 0; i < Choices.Buttons.size(); ++i)
        connect(Choices.Buttons[i], &QRadioButton::clicked, this, [this, i, values] {
            if (showing_) return;
            Value = values[i];
            Show();
        });
    Edt->OnValueChanged = [this](TValidationEdit*) {
        // Emptying the box keeps the last Value, so OK then stores that one.
        if (showing_ || !Edt->IsValueValid() || Edt->text().isEmpty()) return;
        Value = Edt->Value();
        Show();
    };
    Show();
}

void TDefZoomForm::Show() {
    showing_ = true;
    const bool on = Value != 0;
    AlwaysChkBx->setChecked(on);
    // Modes are negative and have no percentage to show, so the box is emptied but stays enabled
    // for typing one.
    if (Value > 0) {
        if (Edt->Value() != Value || Edt->text().isEmpty()) Edt->SetValue(Value);
    } else {
        Edt->SetEmpty(true);
    }
    Edt->setEnabled(on);
    for (QRadioButton* button : Choices.Buttons)
        button->setEnabled(on);
    // A Value of -2 becomes mode 2 and checks button 4; the 100 passed along plays no part, as the
    // mode decides first. 0 checks none.
    Check(Choices, Value < 0 ? ButtonOf({100, -Value}) : (Value > 0 ? ButtonOf({Value, 0}) : -1));
    showing_ = false;
}

void TDefZoomForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // An empty box is accepted, since that is how a mode is shown.
    if (AlwaysChkBx->isChecked() && !Edt->text().isEmpty() && !Edt->IsValueValid()) {
        SetModalResult(0);
        Edt->ReportInvalidValue();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowZoomDialog(TZoomChoice current, int32_t viewMode,
                    const std::function<void(TZoomChoice)>& apply) {
    TZoomForm form(current, viewMode, apply);
    return form.ShowModal() == mrOK;
}

// The option is written only after OK, so leaving any other way keeps the old default.
bool ShowDefaultZoomDialog() {
    TDefZoomForm form(Options().View.DefZoom);
    if (form.ShowModal() != mrOK) return false;
    Options().View.DefZoom = form.Value;
    return true;
}

} // namespace vel
