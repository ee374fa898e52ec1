#pragma once
// The small tool window "Select object" beside the document window's browse-object button:
// the kinds of objects the browse buttons step through. It never takes the focus from the
// document, stays where it was put while a document is open, and goes away at a key press
// or when the program loses the user's attention.

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace vel {

class TCommandBar;

class TFloatingToolbar : public QWidget {
public:
    explicit TFloatingToolbar(QWidget* owner, uint8_t kind = 0);
    const uint8_t Kind;
    TCommandBar* Bar = nullptr;
    // The place it keeps, set by ShowAt.
    QPoint KeptAt;
    void ShowAt(QPoint topLeft);

    // The caption and commands of a kind; -2 starts a new row.
    static const char* Caption(uint8_t kind);
    static std::vector<int32_t> Commands(uint8_t kind);

protected:
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The main window's floating toolbar, made on first use (nullptr before, and without a main
// window).
TFloatingToolbar* FloatingToolbar(bool create);
// Shows it left of the document window's browse-object button (the command 4227); false
// when there is no main window.
bool ShowBrowseObjectToolbar();

} // namespace vel
