#pragma once
// "Quick Personalization": a wizard of up to ten pages about the main window (toolbar style,
// buttons and background, the Document Bar, autohide, the Control Board, the rulers, the
// document window's colours, typewriter sounds, backup files). Every choice is applied at
// once, the element a page talks about blinks in a red frame, and the Sounds page types a
// sample text into a document of the wizard's own. Finish keeps the choices; Cancel puts
// back the toolbars, the rulers, the colours, the sounds and every option as they were.

#include "shell/Personalize.h"
#include "ui/gui/Forms.h"

#include <QBasicTimer>
#include <QPointer>

#include <array>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;

namespace vel {

class TColorScheme;
class TDoc;
class TModalButton;

// Draws the wizard's frame around `control` on `painted` (a window that contains it or an
// overlay on it): ScaleByUIFont(3) + 1 nested one-pixel red frames, the outermost on the
// control's edge.
void DrawPersonalizeHighlight(const QWidget& control, const QWidget& painted, QPainter& painter);

class TPersonalizeForm : public TForm {
public:
    explicit TPersonalizeForm(bool firstRun);
    ~TPersonalizeForm() override;

    bool FirstRun;
    std::vector<int32_t> PageList;
    int32_t CurrentPage = 0;
    // The documents the wizard opened, in order; closed with it.
    std::vector<TDoc*> DemoDocuments;
    int32_t DemoCharIndex = 0;
    // The drive the program runs from went away: nothing is restored on the way out.
    bool DriveRemoved = false;

    std::array<QWidget*, kPersonalizePageCount> Pages{};
    QWidget* PaintBoxL = nullptr;
    QWidget* PaintBoxT = nullptr;
    QPushButton *InfoBtn = nullptr, *BackBtn = nullptr, *NextBtn = nullptr;
    TModalButton* CancelBtn = nullptr;
    QRadioButton *ToolBandBtn = nullptr, *ClassicBtn = nullptr;
    QRadioButton *SmallBtn = nullptr, *NormalBtn = nullptr, *LargeBtn = nullptr;
    QRadioButton *CompactBtn = nullptr, *NoncompactBtn = nullptr;
    std::array<QWidget*, 7> Swatches{};
    QCheckBox* DocBarBtn = nullptr;
    QWidget* DocBarPanel = nullptr;
    QRadioButton *DocBarBtnT = nullptr, *DocBarBtnL = nullptr, *DocBarBtnR = nullptr,
                 *DocBarBtnB = nullptr, *DocBarBtnE = nullptr;
    QCheckBox* DocBarHideBtn = nullptr;
    QCheckBox* AutohideBtn = nullptr;
    QCheckBox* CBoardBtn = nullptr;
    QWidget* CBoardPanel = nullptr;
    QRadioButton *CBoardBtnL = nullptr, *CBoardBtnR = nullptr;
    QCheckBox* RulerBtn = nullptr;
    QListWidget* ColSchemeBox = nullptr;
    std::vector<TColorScheme> Schemes; // one per ColSchemeBox item
    QCheckBox* SoundBtn = nullptr;
    QCheckBox *BackupBtn1 = nullptr;
    QPushButton* BackupBtn2 = nullptr;

    void ShowPage();
    // Ends the blinking and the typing demo; the demo's text is undone in its own document.
    void ClearHighlights();
    void ControlChange(QObject* sender);
    void BackClick();
    void NextClick();
    void CancelClick();
    // One tick of timer 1 (50 ms): blinks the page's element or types the next demo
    // character. `now` is a millisecond tick.
    void TimerTick(uint32_t now);
    // The document the demo types into: the last document the wizard opened that is still
    // open; nullptr when it opened none.
    TDoc* DemoDocument() const;
    int32_t PagePosition() const; // of CurrentPage in PageList, 0-based

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildPages();
    void OpenDemoDocuments(bool forSounds);
    void Repaint(uint32_t bits);
    void PaintLeftStrip(QPainter& painter);
    void PaintTitleStrip(QPainter& painter);
    friend class TPersonalizePaintBox;

    QBasicTimer timer_;
    uint32_t lastToggleTick_ = 0;
    uint32_t nextDemoDelay_ = 100;
    bool ready_ = false;
    bool cancelConfirmed_ = false;
    std::vector<QPointer<QWidget>> overlays_;
};

// Runs the wizard modally (the command "Quick personalization" with false, the first start
// with true) and keeps or undoes its changes; a first run ends with a word about where to
// find it again.
void RunQuickPersonalization(bool firstRun);

class TCommandManager;
inline constexpr int32_t QuickPersonalizationCommand = 620;
// Command 620 runs the wizard.
void RegisterPersonalizeCommand(TCommandManager& manager);
// The first start's question runs it when answered Yes (the program's main installs it).
void InstallQuickPersonalization();

} // namespace vel
