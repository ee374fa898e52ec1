#pragma once
// Numeric edits: TValidationEdit shows an integer as a fixed-point decimal with a unit text
// (" pt"), or in a numbering style, parses what the user typed, checks a range and reports
// errors in fixed words; TUpDownEdit adds spin buttons and arrow-key stepping.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QToolButton;

namespace vel {

// NumberStyle values the edit knows besides the decimal 0.
enum TEditNumberStyle : int32_t {
    nsDecimal = 0,
    nsUpperRoman = 1,
    nsLowerRoman = 2,
    nsUpperLetters = 3,
    nsLowerLetters = 4,
    nsNoteSymbols = 9,
    nsLeadingZero = 22,
};

class TValidationEdit : public QLineEdit {
public:
    explicit TValidationEdit(QWidget* parent = nullptr);

    int32_t Max = 100, Min = 0;
    bool RangeCheck = true;    // values outside Min..Max are invalid
    bool ReactToChange = true; // a change of the text updates Value
    int32_t NumberStyle = nsDecimal;
    std::function<void(TValidationEdit* sender)> OnValueChanged;
    // Tried before the decimal parser: true and the value when it understands the text.
    std::function<bool(const std::string& text, int32_t& value)> OnParseText;

    bool Empty() const { return empty_; }
    void SetEmpty(bool empty);               // an empty edit shows no value
    int32_t Value() const { return value_; } // scaled by 10^NrOfDigitsAfterSeparator
    // Ignored outside Min..Max while RangeCheck is on.
    void SetValue(int32_t value);
    int32_t NrOfDigitsAfterSeparator() const { return digits_; }
    void SetNrOfDigitsAfterSeparator(int32_t digits);
    const std::string& TailString() const { return tail_; }
    void SetTailString(const std::string& tail); // a unit text such as " pt"

    // The value's text: 1250 with 2 digits and " pt" shows "12.5 pt" (the user's decimal
    // separator); a numbering style shows its numeral and no unit.
    std::string FormatValue(int32_t value) const;
    // The decimal text of the integer the visible text denotes, or empty.
    std::string GetValueText() const;
    bool IsValueValid() const;
    // Brings the edit into view (its tab page), focuses it and says what is wrong; says
    // nothing for a valid value. Dialogs call it when IsValueValid fails on OK.
    void ReportInvalidValue();
    // Rewrites the text from Value.
    void UpdateText();

protected:
    virtual void Change();

private:
    void ReadValueFromText();
    std::string Text() const;

    bool empty_ = false;
    int32_t value_ = 0;
    int32_t digits_ = 2;
    std::string tail_, parseTail_;
    bool rewriting_ = false;
};

// Two stacked arrow buttons beside an edit.
class TUpDown : public QWidget {
public:
    explicit TUpDown(QWidget* parent = nullptr);
    std::function<void(bool up)> OnClick;
    QToolButton* UpButton;
    QToolButton* DownButton;
};

class TUpDownEdit : public TValidationEdit {
public:
    explicit TUpDownEdit(QWidget* parent = nullptr);
    ~TUpDownEdit() override;

    TUpDown* UpDown;
    int32_t Increment = 10; // Up, Down and the arrows
    std::function<void(TUpDownEdit* sender)> OnStep;

    // Puts the arrows beside the edit, in its parent and with its states; again after the
    // edit moved.
    void AttachUpDown();
    // Value − (Value mod |delta|) + delta, kept to Min when stepping down and to Max when
    // stepping up.
    void Step(int32_t delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The edit in a row of its own that leaves room for its arrows after it: a layout cell for
// an edit whose arrows would otherwise stand over the next cell or outside the dialog.
QHBoxLayout* WithRoomForArrows(TUpDownEdit* edit);

} // namespace vel
