#pragma once
// The string-list picker: a light pop-up list at a point of the screen from which the user
// picks one string with the mouse or the keyboard (type-ahead included); a long list
// scrolls with two rows of arrow buttons, which repeat while held on the main window's
// repeat timer. It opens again where the last picker on the same list was left.

#include "ui/BrowseList.h"
#include "ui/gui/Forms.h"

#include <QApplication>
#include <QImage>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// The main window's repeat timer calls this on every tick while it is set.
extern std::function<void()> PopupRepeatCallback;
// A pop-up list is open: the status bar ignores the mouse meanwhile.
extern bool PopupListOpen;
// Centres the picker over the main window.
inline constexpr int32_t kCentreOverMainForm = INT32_MIN;

using TBrowsePick = std::function<void(int32_t index)>;

class TBrowseStrListForm : public TPopupStayOnTopForm {
public:
    // items: UTF-8 texts.
    TBrowseStrListForm(const std::vector<std::string>& items, TBrowsePick onPick, int32_t x,
                       int32_t y);
    ~TBrowseStrListForm() override;

    TBrowseListModel Model;
    TBrowseListLayout Geometry;
    TBrowsePick OnPick;
    uint8_t PressedButton = bbNone;
    int32_t RepeatCount = 0;
    bool MouseDown = false;
    // No item begins with the typed text.
    std::function<void()> Beep = [] { QApplication::beep(); };

    void SetCurrent(int32_t index);
    // One tick of the repeat timer.
    void AutoRepeat();
    // The caret: the end of the typed text in the current row.
    QRect CaretRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int32_t RowAt(QPoint at) const;
    int32_t ButtonAt(QPoint at) const;
    void RunButton(uint8_t button);
    void Pick();
    void PaintButtons(QPainter& painter);
    QImage glyphs_;
    QPoint mouse_;
};

// Nothing for an empty list; otherwise the picker at the anchor's left and top, shown. It
// frees itself when it closes.
TBrowseStrListForm* ShowBrowseList(const std::vector<std::string>& items, const QRect& anchor,
                                   TBrowsePick onPick);

} // namespace vel
