#pragma once
// The colour picker: a grid of the palette's colours with optional wide special buttons
// above it ("Auto", "None"), a row for a custom colour that is not in the palette, and the
// buttons "More Colors..." (the colour dialog) and "Customize..." (the palette editor). It
// drops down under a toolbar button or under the colour combo box of the dialogs, in a
// pop-up that Esc or a click outside closes without a choice. Colours are COLORREF values
// (0x00BBGGRR).

#include "core/HookSlots.h"
#include "ui/ColorPalLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace vel {

// The colour last chosen in "More Colors...", where that dialog starts next time.
extern uint32_t LastCustomColor;
// The name of the hot key that applies the colour in the picker of a command (704
// highlight, 705 font colour), empty when none. Installed by the command manager; without it
// no hot keys are named.
extern THookSlot<std::function<std::string(int32_t context, uint32_t color)>> ColorHotKeyName;

// One button of the picker: a colour cell or a wide special button.
class TPalButton : public QAbstractButton {
public:
    TPalButton(QWidget* parent, uint32_t value, uint32_t swatch, const QString& caption);
    uint32_t Value, Swatch;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hot_ = false;
};

class TColorPal : public QFrame {
public:
    explicit TColorPal(QWidget* parent = nullptr);

    uint32_t SpecialValues[2] = {0, 0};
    uint32_t SpecialSwatches[2] = {kNoSwatch, kNoSwatch};
    std::string SpecialCaptions[2];
    bool HasSpecial1 = true, HasSpecial2 = false;
    uint32_t SelectedColor = kNoSelectedColor;
    int32_t Context = 0; // 704 highlight, 705 font colour: hot keys in the hints

    std::function<void()> OnResize, OnSelect, OnRestoreFocus, OnPaletteChanged;

    // Callers set the selection, the special buttons and the context first.
    void BuildColorButtons();
    void SelectColor(uint32_t color);
    void AddCustomColor();
    void MoreColors();
    void Customize();

    // The controls, for the pop-up and for tests.
    const TColorPalLayout& Layout() const { return layout_; }
    std::vector<TPalButton*> SpecialButtons, ColorButtons;
    QFrame* Separator = nullptr;
    QLabel* CustomLabel = nullptr;
    QAbstractButton* AddButton = nullptr;
    QPushButton *MoreButton = nullptr, *CustomizeButton = nullptr;

private:
    QString CellHint(uint32_t color) const;
    void UpdateDownStates();
    void BeforeDialog();
    TColorPalLayout layout_;
};

// The pop-up that holds a picker, sized to it.
class TColorPalForm : public QWidget {
public:
    explicit TColorPalForm(QWidget* focusControl = nullptr);
    QWidget* FocusControl;
    TColorPal* Palette;
};

// The colour combo box of the dialogs: its field shows the chosen colour (or a special
// value's swatch and caption); dropping it down opens the picker instead of a list.
class TColorPalComboBox : public QComboBox {
public:
    explicit TColorPalComboBox(QWidget* parent = nullptr);
    ~TColorPalComboBox() override;

    // A special value (at most two): the value it stands for, its caption and its swatch.
    void AddSpecial(int32_t value, const std::string& caption, uint32_t swatch);
    void BuildColorButtons();
    int32_t SelectedColor() const;
    void SetSelectedColor(int32_t color);
    // A colour was chosen by the user.
    std::function<void()> OnChange;

    TColorPalForm* PopupForm() const { return popup_.get(); }
    TColorPal* Palette() const { return popup_->Palette; }
    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowSelection();
    std::unique_ptr<TColorPalForm> popup_;
};

// The palette editor "Customize Colors"; true when the palette was changed with OK.
bool EditColorPalette(QWidget* parent = nullptr);

} // namespace vel
