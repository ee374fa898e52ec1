#pragma once
// The grid of characters of the symbols window: the characters of one font, 16 to a row
// (five rows shown), or the one-row strip of favourite symbols, each cell in its own font.
// While the button is held, or the selection moves with the keys, the current cell shows
// enlarged in a small window that never takes the focus (TSymbolLargePreviewForm).
//
// The grid tells its owner (the symbols window) what changes through TCharMapOwner: the
// code to show in the code box, the Unicode subsets of the font's characters, the subset of
// the current code. Dragging past the grid's top or bottom edge scrolls one row every
// 150 ms on the grid's own timer; the pointer is neither hidden nor confined, the mouse
// grab of the held button is all the grid needs.

#include <QFont>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QScrollBar;

namespace vel {

class TCharMap;

struct TCharMapOwner {
    // The code box shows this text (empty for an empty grid).
    std::function<void(TCharMap& grid, const QString& text)> ShowCode;
    // The font's subsets: (name, range index; 0x80000000 for "Specials"), in code order.
    std::function<void(const std::vector<std::pair<std::string, int32_t>>& subsets)> FillSubsets;
    // The subset of the current code (its range index, 0x80000000 for none).
    std::function<void(int32_t range)> SelectSubset;
    // The hot-key and favourite controls follow the current cell.
    std::function<void()> RefreshControls;
    // The grid took the focus or a click: it is the owner's active grid now.
    std::function<void(TCharMap& grid)> Activated;
    // Whether the grid is the owner's active grid, whose current cell shows in the
    // highlight colours when the code box holds its code.
    std::function<bool(const TCharMap& grid)> IsActive;
    std::function<bool(const TCharMap& grid)> CodeBoxHoldsCurrent;
    std::function<void(TCharMap& grid)> DoubleClicked;
};

class TSymbolLargePreviewForm : public QWidget {
public:
    explicit TSymbolLargePreviewForm(QWidget* owner);
    // Shows the character in the font centred on the cell (screen coordinates).
    void ShowAt(const QRect& cellOnScreen, char16_t character, const QFont& font);
    char16_t Character = 0;
    QFont GlyphFont;
    // The grid that its mouse presses go to.
    TCharMap* Grid = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class TCharMap : public QWidget {
public:
    static constexpr int32_t kNone = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t kColumns = 16;
    static constexpr int32_t kAutoScrollInterval = 150;

    TCharMap(bool favourites, TCharMapOwner owner, QWidget* parent = nullptr);
    ~TCharMap() override;

    const bool Favourites;
    std::string FontName;
    std::vector<int32_t> Codes;
    std::vector<std::string> CellFonts;  // favourites: one font per cell
    std::vector<int32_t> Restriction;    // when not empty, the codes shown
    bool HasUnicodeTable = false;
    int32_t VisibleRows = 5;
    int32_t TotalRows = 5;
    int32_t TopRow = 0;
    int32_t CurrentCode = 0;
    int32_t CurrentIndex = 0;
    std::string CurrentFontName;
    bool Enlarged = false;
    bool Captured = false;
    QScrollBar* ScrollBar = nullptr;
    TSymbolLargePreviewForm* Preview = nullptr;
    QTimer AutoScrollTimer;

    // Makes a code (and for favourites its font) current; hint is a cell index to bring into
    // view, or kNone to keep the view where possible.
    void SetCurrent(int32_t code, const std::string& font, int32_t hint, bool enlarged);
    // The fonts again from FontName, the codes and the owner's subsets.
    void RecreateFonts();
    void UpdateScrollRange();
    void LayoutGrid();
    // The favourites strip's cells.
    void SetFavourites(const std::vector<std::pair<int32_t, std::string>>& cells);

    // The cell index at a client point; with `nearest` the nearest existing visible cell,
    // else kNone where no code is.
    int32_t CellAt(QPoint point, bool nearest) const;
    // A navigation key (Qt::Key_*): true when it was one.
    bool MoveByKey(int key);
    // One wheel notch per 120 units; shift alone scrolls a page.
    void Wheel(int32_t delta, bool shiftAlone);
    void AutoScrollStep();
    // Rows a wheel notch scrolls.
    int32_t WheelStep(bool shiftAlone) const;

    int32_t CellWidth() const;
    int32_t CellHeight() const;
    QRect CellRect(int32_t index) const;
    // The font of a cell: the grid's, or for favourites one kept per font name.
    const QFont& CellFont(int32_t index);
    const QFont& LargeFont(int32_t index);
    int32_t FontsMade() const { return fontsMade_; }
    // The code in the code box's base: lower-case hexadecimal when the option is on.
    static QString CodeText(int32_t code);
    // Subsets of the codes as RecreateFonts gives them to the owner.
    static std::vector<std::pair<std::string, int32_t>> SubsetsOf(const std::vector<int32_t>& codes);
    // The font the grid uses for a name that no installed font has: the default font.
    static std::string UsableFontName(const std::string& name);

    TCharMapOwner Owner;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TSymbolLargePreviewForm;
    void ShowCodeInOwner();
    void ShowEnlarged();
    void ScrollTo(int32_t top);
    int32_t IndexOf(int32_t code, const std::string& font) const;

    QFont small_, large_;
    std::map<std::string, QFont> cellFonts_, largeCellFonts_;
    int32_t fontsMade_ = 0;
    bool mutedScroll_ = false;
    int32_t wheelRest_ = 0;
};

} // namespace vel
