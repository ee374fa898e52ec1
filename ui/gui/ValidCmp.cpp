/*
 * Keeps a scaled integer and the text of a line edit in step, in both directions. Typing raises
 * textChanged, which leads through Change and GetValueText to value_; SetValue goes the other way,
 * through FormatValue to the text, with rewriting_ set so that the edit's own writing is not read
 * back. Text that is no valid number leaves value_ at the last good one, so IsValueValid has to be
 * asked before Value is relied on. The spin edit turns arrow clicks and keys into Step, which ends
 * in SetValue.
 */
#include "ui/gui/ValidCmp.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/ValidationText.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vel {

TValidationEdit::TValidationEdit(QWidget* parent) : QLineEdit(parent) {
    resize(70, height());
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!rewriting_) Change();
    });
    UpdateText();
}

std::string TValidationEdit::Text() const {
    return text().toStdString();
}

void TValidationEdit::UpdateText() {
    // The edit's own rewrite is no change by the user.
    rewriting_ = true;
    setText(QString::fromStdString(FormatValue(value_)));
    rewriting_ = false;
}

std::string TValidationEdit::FormatValue(int32_t value) const {
    switch (NumberStyle) {
    case nsDecimal:
        return FormatFixedPoint(value, digits_, LocaleDecimalSeparator(LOCALE_USER_DEFAULT)) +
               tail_;
    case nsUpperRoman:
    case nsLowerRoman:
    case nsUpperLetters:
    case nsLowerLetters:
    case nsNoteSymbols:
        return WideToUtf8(AnsiToWide(1252, FormatNoteNumber(value, NumberStyle)));
    case nsLeadingZero: {
        char text[16];
        std::snprintf(text, sizeof text, value >= 0 ? "%02d" : "%d", value);
        return text;
    }
    default:
        return std::to_string(value);
    }
}

std::string TValidationEdit::GetValueText() const {
    const std::string text = Text();
    switch (NumberStyle) {
    case nsNoteSymbols:
        return NoteSymbolsValueText(text);
    case nsUpperRoman:
    case nsLowerRoman:
        return RomanValueText(text);
    case nsUpperLetters:
    case nsLowerLetters:
        return LettersValueText(text);
    default:
        break;
    }
    std::string number = text;
    // For "12.5 pt" with two digits, "pt" is cut out, then the space before it, and "12.5" becomes
    // "1250". Text typed without the unit parses as well.
    if (!parseTail_.empty())
        if (const size_t at = number.find(parseTail_); at != std::string::npos)
            number.erase(at, parseTail_.size());
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    int32_t parsed = 0;
    // The hook sees the text without its unit and must return an already scaled value, as digits_
    // is not applied to it.
    if (OnParseText && OnParseText(number, parsed)) return std::to_string(parsed);
    return DecimalTextToFixedPoint(number, digits_);
}

// Min and Max are scaled like Value: with two digits, Max = 100 admits at most 1.00. Text that
// does not convert is invalid even with RangeCheck off.
bool TValidationEdit::IsValueValid() const {
    int32_t value = 0;
    if (!TextToInt32(GetValueText(), value)) return false;
    return !RangeCheck || (value >= Min && value <= Max);
}

void TValidationEdit::ReportInvalidValue() {
    // The nearest tab page on the way up to the form comes to the front.
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so w is a page when its parent is
        // a stack whose own parent is a tab widget.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        auto* pages = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (pages) {
            pages->setCurrentWidget(w);
            break;
        }
    }
    setFocus();
    int32_t value = 0;
    if (!TextToInt32(GetValueText(), value)) {
        ShowWarningMessage("The specified number is invalid.");
    } else if (RangeCheck && (value < Min || value > Max)) {
        ShowWarningMessage("The number must be between " + FormatValue(Min) + " and " +
                           FormatValue(Max) + ".");
    }
}

void TValidationEdit::SetValue(int32_t value) {
    if (RangeCheck && (value < Min || value > Max)) return;
    int32_t shown = 0;
    // Text that already denotes the value stays as typed: "12.50" is not rewritten to "12.5", and
    // OnValueChanged is not called. An empty edit skips this test, so the value appears in it
    // again.
    if (!empty_ && TextToInt32(GetValueText(), shown) && IsValueValid() && shown == value) return;
    value_ = value;
    empty_ = false;
    UpdateText();
    if (OnValueChanged) OnValueChanged(this);
}

// value_ outlives the clearing, so SetEmpty(false) brings the former number back. Neither
// direction calls OnValueChanged.
void TValidationEdit::SetEmpty(bool empty) {
    empty_ = empty;
    rewriting_ = true;
    if (empty)
        clear();
    else
        setText(QString::fromStdString(FormatValue(value_)));
    rewriting_ = false;
}

void TValidationEdit::SetNrOfDigitsAfterSeparator(int32_t digits) {
    // value_ is not rescaled: 1250 shows as 12.5 with two digits and as 125 with one.
    digits_ = digits;
    UpdateText();
}

void TValidationEdit::SetTailString(const std::string& tail) {
    tail_ = tail;
    // Parsing looks for the unit without its leading spaces, so "12.5pt" reads like "12.5 pt". For
    // a tail of spaces only, std::min turns npos into the size, since substr throws beyond the
    // end.
    parseTail_ = tail.substr(std::min(tail.size(), tail.find_first_not_of(' ')));
    UpdateText();
}

void TValidationEdit::Change() {
    if (!ReactToChange) return;
    ReadValueFromText();
    // Called even when the text was rejected and value_ stayed as it was.
    if (OnValueChanged) OnValueChanged(this);
}

void TValidationEdit::ReadValueFromText() {
    empty_ = false;
    int32_t value = 0;
    if (IsValueValid() && TextToInt32(GetValueText(), value)) value_ = value;
}

// ---------------------------------------------------------------------------------------

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {UpButton, DownButton}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    connect(UpButton, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(true);
    });
    connect(DownButton, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(false);
    });
    resize(16, 22);
}

TUpDownEdit::TUpDownEdit(QWidget* parent) : TValidationEdit(parent), UpDown(new TUpDown) {
    UpDown->OnClick = [this](bool up) { Step(up ? Increment : -Increment); };
    AttachUpDown();
}

TUpDownEdit::~TUpDownEdit() {
    delete UpDown;
}

void TUpDownEdit::AttachUpDown() {
    if (UpDown->parentWidget() != parentWidget()) UpDown->setParent(parentWidget());
    UpDown->setGeometry(x() + width() + 1, y(), UpDown->width(), height());
    UpDown->setEnabled(isEnabled());
    // Setting a parent hides a widget, so the visibility comes last. Without a parent the arrows
    // stay hidden, or they would open as a window of their own.
    UpDown->setVisible(parentWidget() && !isHidden());
}

QHBoxLayout* WithRoomForArrows(TUpDownEdit* edit) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addSpacing(edit->UpDown->width() + 2);
    return row;
}

void TUpDownEdit::Step(int32_t delta) {
    if (delta == 0) return;
    // A step lands on a multiple of its size unless Min or Max cuts it short: 25 with delta 10
    // gives 25 - 5 + 10 = 30. In 64 bits neither negating INT32_MIN nor a sum near the limits
    // overflows.
    const int64_t m = delta < 0 ? -int64_t{delta} : delta;
    const int64_t current = Value();
    int64_t next = current - current % m + delta;
    if (delta < 0 && next < Min) next = Min;
    if (delta > 0 && next > Max) next = Max;
    const bool plus = text().startsWith(QLatin1Char('+'));
    const bool react = ReactToChange;
    // A leading plus is put back after SetValue has dropped it. With ReactToChange off, that extra
    // setText is not parsed and causes no second OnValueChanged.
    ReactToChange = false;
    SetValue(static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
    if (plus && !text().startsWith(QLatin1Char('+'))) setText(QLatin1Char('+') + text());
    ReactToChange = react;
    if (OnStep) OnStep(this);
}

void TUpDownEdit::keyPressEvent(QKeyEvent* event) {
    // One whole unit in scaled terms, 100 with two digits, so Page Up takes 12.00 to 13.00. The
    // cap keeps the power of ten within int32_t.
    int32_t unit = 1;
    for (int32_t i = 0; i < NrOfDigitsAfterSeparator() && unit < 1000000000; ++i)
        unit *= 10;
    switch (event->key()) {
    case Qt::Key_PageUp:
        Step(unit);
        break;
    case Qt::Key_PageDown:
        Step(-unit);
        break;
    case Qt::Key_Up:
        Step(Increment);
        break;
    case Qt::Key_Down:
        Step(-Increment);
        break;
    default:
        TValidationEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TUpDownEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) UpDown->setEnabled(isEnabled());
    TValidationEdit::changeEvent(event);
}

void TUpDownEdit::showEvent(QShowEvent* event) {
    AttachUpDown();
    TValidationEdit::showEvent(event);
}

void TUpDownEdit::hideEvent(QHideEvent* event) {
    UpDown->setVisible(false);
    TValidationEdit::hideEvent(event);
}

// A layout places the edit after it was shown (and again when the dialog's panels change):
// the arrows follow it, or they stand where it was, over other controls.
void TUpDownEdit::moveEvent(QMoveEvent* event) {
    TValidationEdit::moveEvent(event);
    if (!isHidden()) AttachUpDown();
}

void TUpDownEdit::resizeEvent(QResizeEvent* event) {
    TValidationEdit::resizeEvent(event);
    if (!isHidden()) AttachUpDown();
}

} // namespace vel
