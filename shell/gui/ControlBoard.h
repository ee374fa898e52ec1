#pragma once
// TControlBoard: the side panel of the main window, docked at its left or right edge. A
// header with its settings and close buttons, a bar of page buttons, ten page containers of
// which one shows, and a bottom bar with the current page's commands. Each page's content
// is made on first use by the page's factory (BoardPageFactory) and kept for the rest of the
// run; the program installs every page's factory. The inner edge is dragged to widen the
// board, between its minimum width and half the screen.

#include "shell/ControlBoard.h"

#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QMenu;

namespace vel {

class TCommandBar;
class TCommandBarButton;
class TControlBoard;
class TMainForm;

// What a page shows. The widget goes into the page's container and is laid over it;
// wheel turns over the container go to the wheel target (the widget when none is given).
struct TBoardPageContent {
    QWidget* Widget = nullptr;
    QWidget* WheelTarget = nullptr;
    // Brings the page up to date; it runs on every interface update while the board shows,
    // so it touches its controls only when what it would show differs.
    std::function<void()> Refresh;
    // Paints again after the program's colours or options changed (may be empty).
    std::function<void()> Repaint;
    // Forgets the text it built, so that the next refresh builds it for the new width (may
    // be empty).
    std::function<void()> ForgetText;
};
// Makes a page's content, whose widget the board then puts into the page's container.
using TBoardPageFactory = std::function<TBoardPageContent(TControlBoard& board)>;
// The factory of a page (0..9); empty until the page's code fills it in.
TBoardPageFactory& BoardPageFactory(int32_t page);

// Room for seven bottom-bar buttons at the current toolbar settings.
int32_t GetControlBoardMinWidth();

class TControlBoard : public QWidget {
public:
    explicit TControlBoard(TMainForm& owner);
    ~TControlBoard() override;

    TCommandBarButton* SettingsButton = nullptr;
    TCommandBarButton* CloseButton = nullptr;
    std::array<QFrame*, 3> Bevels{};
    TCommandBar* PageBar = nullptr;
    TCommandBar* BottomBar = nullptr;
    std::array<QWidget*, CONTROL_BOARD_PAGES> Pages{};
    QLabel* Header = nullptr;

    void LayoutControls();
    void BuildPageButtons();
    void BuildPageToolbar();
    void SelectPage(int32_t page);
    void CreatePagePanel();
    void RefreshCurrentPage();
    void PageButtonClick(TCommandBarButton& button);
    int32_t CurrentPage() const;
    // The page's content once made (its widget null before).
    const TBoardPageContent& PageContent(int32_t page) const;
    // The "CBOARD" menu the board and its header carry.
    QMenu* PopupMenu() const { return menu_; }

    // The width dragging the inner edge may give: from the minimum to half the screen.
    int32_t MinimumBoardWidth() const;
    int32_t MaximumBoardWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnInnerEdge(int32_t x) const;
    // The metrics the bars were built with: new toolbar settings build them again.
    bool MetricsChanged() const;

    TMainForm& form_;
    QMenu* menu_ = nullptr;
    std::array<TBoardPageContent, CONTROL_BOARD_PAGES> content_{};
    TToolbarMetrics builtWith_;
    int32_t bottomBarPage_ = -1;
    bool dragging_ = false;
    int32_t dragFromX_ = 0, dragFromWidth_ = 0;
};

// After the options changed: the page lists paint again in the new colours.
void RefreshControlBoardPages();

// The board commands reach the main window's board; nothing reaches it after Uninstall.
void InstallControlBoard(TMainForm& form);
void UninstallControlBoard();
// Part of the interface update: the board is made the first time it is to show, shown with
// its current page brought up to date, or hidden.
void UpdateControlBoard(TMainForm& form);
// A drop-down command run from the keyboard or a menu drops its menu down at the board's
// bottom-bar button when the board shows that button; false when it does not.
bool ActivateBoardCommandControl(int32_t command);

} // namespace vel
