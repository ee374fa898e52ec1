#pragma once
// The standard row of OK, Cancel and Apply buttons along the bottom edge of a dialog. The row
// creates its buttons in the order a digit string lists them ("0" OK, "1" Cancel, "2"
// Apply), right-aligned at fixed design sizes scaled to the interface font.

#include <QObject>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vel {

// A push button with a modal result: a click sets the result on its form (when not 0), then
// calls OnClick.
class TModalButton : public QPushButton {
public:
    explicit TModalButton(QWidget* parent = nullptr);
    int32_t ModalResult = 0;
    bool Cancel = false; // the button Esc presses
    std::function<void(TModalButton* sender)> OnClick;
};

enum TDlgButtonKind : uint8_t { bkOK = 0, bkCancel = 1, bkApply = 2 };

// A button of the row.
class TDlgButton : public TModalButton {
public:
    TDlgButton(QWidget* form, uint8_t kind);
    const uint8_t Kind;
};

class TDlgButtons : public QObject {
public:
    // The form owns the row and gets its buttons; no button is made yet.
    explicit TDlgButtons(QWidget* form);

    int32_t ButtonWidth = 74, ButtonHeight = 22;
    int32_t RightMargin = 8;  // from the last button to the client area's right edge
    int32_t BottomMargin = 8; // from the buttons to the client area's bottom edge
    int32_t ButtonGap = 6;
    std::string ButtonIndexes = "01";
    // Called with the clicked button, after the form's ModalResult took the button's.
    std::function<void(QObject* sender)> OnClick;
    std::array<TDlgButton*, 3> Buttons{}; // by kind; nullptr for kinds not listed
    uint8_t LastClickedKind = 255;        // 255 until the first click

    // Scales the five sizes to the interface font, then lays the buttons out; once per row.
    void ScaleAndLayout();
    // Makes the buttons again in the order of ButtonIndexes, placed by the form's client
    // size now (they do not follow later size changes). Digits other than 0, 1, 2 are skipped.
    void LayoutButtons();
    // The kind of a row button, or 255 for any other object.
    static uint8_t KindOf(const QObject* sender);

private:
    void ButtonClick(TDlgButton* button);
    QWidget* form_;
};

} // namespace vel
