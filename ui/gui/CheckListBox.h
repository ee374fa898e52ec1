#pragma once
// A list box whose items carry a check box each (options lists in dialogs). A state is 0
// (unchecked), 1 (checked) or 2 (checked and greyed). The states are kept by item position
// beside the list's items and do not move when items are inserted or deleted.

#include <QListWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace vel {

class TCheckListBox : public QListWidget {
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    // The size of the style's check box, read at creation.
    int32_t CheckWidth = 0, CheckHeight = 0;
    // A check box was toggled by the user (a click on it or the space bar).
    std::function<void(TCheckListBox* sender)> OnClickCheck;

    // 0 for an item never set.
    uint8_t GetState(int32_t index);
    // Repaints the item's check box only when the state changes.
    void SetState(int32_t index, uint8_t state);
    // 0 becomes 1; 1 and 2 become 0; then OnClickCheck.
    void ToggleState(int32_t index);

    // The strip left of an item's text that holds its box.
    QRect CheckRect(int32_t index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<uint8_t> States; // grown with 0 on demand
};

} // namespace vel
