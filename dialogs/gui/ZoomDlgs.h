#pragma once
// "Zoom" changes the command document's zoom live and puts it back unless closed with OK;
// "Default Zoom" sets the zoom every document opens with (the "DefZoom" option: 0 the
// document's own, a positive percentage, or -1 page width, -2 text width, -3 whole pages,
// -4 two pages).

#include "ui/gui/Forms.h"

#include <array>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace vel {

class TUpDownEdit;

// The zoom a dialog shows and applies: a percentage and a mode (0 the percentage, 1 page
// width, 2 text width, 3 whole page, 4 two pages).
struct TZoomChoice {
    int32_t Percent = 100;
    int32_t Mode = 0;
    bool operator==(const TZoomChoice&) const = default;
};

// The radio buttons of both forms: 200 %, 100 %, 75 %, then the four modes.
struct TZoomButtons {
    std::array<QRadioButton*, 7> Buttons{};
    void Build(QWidget* parent, QVBoxLayout* layout);
};

class TZoomForm : public TStdDlgForm {
public:
    // apply runs the zoom command with a choice.
    TZoomForm(TZoomChoice current, int32_t viewMode, std::function<void(TZoomChoice)> apply);
    ~TZoomForm() override;

    TUpDownEdit* Edt = nullptr;
    TZoomButtons Choices;
    QPushButton* DefaultBtn = nullptr;
    TZoomChoice Original, Current;
    void DlgButtonClick(QObject* sender) override;

private:
    void Show();
    void Apply(TZoomChoice choice);
    std::function<void(TZoomChoice)> apply_;
    bool showing_ = false;
    bool accepted_ = false;
};

class TDefZoomForm : public TStdDlgForm {
public:
    explicit TDefZoomForm(int32_t value);
    TUpDownEdit* Edt = nullptr;
    QCheckBox* AlwaysChkBx = nullptr;
    TZoomButtons Choices;
    int32_t Value;
    void DlgButtonClick(QObject* sender) override;

private:
    void Show();
    bool showing_ = false;
};

// Runs "Zoom" from the document's zoom; apply is the zoom command. True on OK.
bool ShowZoomDialog(TZoomChoice current, int32_t viewMode,
                    const std::function<void(TZoomChoice)>& apply);
// Runs "Default Zoom" on the option; OK stores it.
bool ShowDefaultZoomDialog();

} // namespace vel
