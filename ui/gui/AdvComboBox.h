#pragma once
// The combo box of the toolbars and dialogs: a selection the user abandons (Esc, or a click
// outside the open list) is no change, Up and Down open a closed list instead of changing
// the selection, opening the list plays the sound of a toolbar list, and closing it raises
// OnCloseUp. TComboBoxHint is a small window beside the open list that shows the item
// under the cursor in full (painted by its owner, a font preview say) and follows it while
// the list is open.

#include "ui/gui/ControlsW.h"

#include <QMetaObject>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace vel {

inline constexpr int32_t SOUND_TOOLBAR_LIST_DROP = 410;

class TAdvComboBox : public TComboBoxW {
public:
    explicit TAdvComboBox(QWidget* parent = nullptr);
    // Frees its hint windows first: they reset OnDropDown and OnCloseUp as they go.
    ~TAdvComboBox() override;

    // The list closed last time without a choice.
    bool SelectionCancelled = false;
    std::function<void()> OnDropDown, OnCloseUp;

    void showPopup() override;
    void hidePopup() override;
    bool DroppedDown() const { return dropped_; }
    // The item the open list highlights; the selected item while it is closed.
    int32_t HighlightedIndex() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool dropped_ = false;
    bool activated_ = false;
};

class TComboBoxHint : public QWidget {
public:
    // Paints the hint of the item (−1: none) into the hint's rectangle.
    using TPaintHandler = std::function<void(QPainter& painter, const QRect& rect, int32_t index)>;

    // Takes over the combo's OnDropDown and OnCloseUp.
    TComboBoxHint(TAdvComboBox& combo, TPaintHandler paintHandler, int32_t height, int32_t width);
    ~TComboBoxHint() override;

    int32_t LastIndex = -1;
    int32_t HintWidth, HintHeight;
    TAdvComboBox& Combo;

    void ShowHint();
    void HideHint();
    // One step of the idle work while the list is open.
    void IdleStep();
    bool Hooked() const { return static_cast<bool>(idleHook_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPaintHandler paintHandler_;
    QMetaObject::Connection idleHook_;
};

// Where the hint goes: right of the open list, or left of the combo when that would pass
// the monitor's right edge and the combo stands in the monitor's right half.
QRect ComboHintRect(const QRect& comboOnScreen, int32_t listWidth, int32_t hintWidth,
                    int32_t hintHeight, const QRect& monitor);

} // namespace vel
