#pragma once
// The find and replace tool window: a floating window above the main window with a "Find"
// and a "Replace" page, the find and replacement boxes with their histories and "Add
// special symbol" menus, the options (More/Less), the format criteria and the scope. Its
// buttons run the commands of TFindEngine (dialogs/find/FindReplace.h) on the command
// document; it keeps its place, size, options and histories in the options.

#include "dialogs/find/FindReplace.h"
#include "ui/gui/Forms.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRect;
class QRadioButton;
class QTabBar;
class QToolButton;
class QWidget;

namespace vel {

class TFindReplaceForm : public TFloatingNonModalForm, public TFindHost {
public:
    explicit TFindReplaceForm(QWidget* parent = nullptr);
    ~TFindReplaceForm() override;

    // Shows the window on a page (0 Find, 1 Replace), the find box filled from the
    // document when the "Find word at cursor" option asks for it.
    void ShowFindReplace(int page);
    // Lays the window out for its page and options; resize applies the heights.
    void ArrangeControls(bool resize);

    // The buttons.
    void FindNextBtnClick();
    void FindAllBtnClick();
    void RplcBtnClick();
    void RplcAllBtnClick();
    void MoreLessSpdBtnClick();
    void CloseBtnClick();
    // The format criteria commands (12441/12442 language, 9301/9302 style, 12001/12002
    // font, 9001/9002 paragraph); replace selects the replacement's record.
    void EditCriterion(int32_t command);
    // The option-bar texts of the criteria, for the find (0) or replacement (1) bar.
    QString CriterionText(int bar, int kind) const;

    TFindEngine& Engine() { return engine_; }

    // Set while a search runs when Esc was pressed, or a window was asked to close.
    bool CancelRequested = false;
    // The shell's parts of a search: disabling its windows, the "Found text" sound.
    std::function<void()> OnSearchStarted, OnSearchEnded, OnFound;

    // TFindHost
    bool IsWindowVisible() override { return isVisible(); }
    void ShowWindow(int focus) override;
    void HideWindow() override { hide(); }
    bool PumpMessages() override;
    void SearchStarted() override;
    void SearchEnded() override;
    void PlayFoundSound() override;
    void ScopeChanged() override { UpdateScopeLabel(); }
    int ScopeChoice() override;
    std::u16string ClipboardText() override;

    // Controls, for the commands and tests.
    QTabBar* PageControl = nullptr;
    QComboBox* FindCmbBx = nullptr;
    QComboBox* ReplaceCmbBx = nullptr;
    QLabel* ReplaceLbl = nullptr;
    QCheckBox* FindFmtChkBx = nullptr;
    QCheckBox* RplcFmtChkBx = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* FindAllBtn = nullptr;
    QPushButton* RplcBtn = nullptr;
    QPushButton* RplcAllBtn = nullptr;
    QPushButton* MoreLessSpdBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QWidget* OptPanel = nullptr;
    QCheckBox* WholeWordsChkBx = nullptr;
    QCheckBox* MatchChkBx = nullptr;
    QCheckBox* WildcardChkBx = nullptr;
    QComboBox* DirectionCmbBx = nullptr;
    QLabel* SearchScopeLbl = nullptr;
    QLabel* SearchScopeLbl2 = nullptr;
    QRadioButton* SelRadBtn = nullptr;
    QRadioButton* WholeDocRadBtn = nullptr;
    QToolButton* SpecialButtons[2] = {nullptr, nullptr};
    QWidget* OptionBars[2] = {nullptr, nullptr};
    QToolButton* OptionButtons[2][4] = {};

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The designed size, scaled with the interface font: taller by 80 pixels when expanded,
    // never smaller than the controls need. A window that grows past the main window's
    // bottom moves up; one that shrinks while sitting on that bottom moves down with it.
    void ResizeToDesign(bool expanded, const QRect& before);
    // While a search pumps events: Esc cancels it, other input waits, and a request to
    // close a window cancels the search and is carried out once it has returned.
    class TSearchFilter : public QObject {
    public:
        explicit TSearchFilter(TFindReplaceForm& form) : form_(form) {}
        bool eventFilter(QObject* watched, QEvent* event) override;
        std::vector<QPointer<QWidget>> Closing;

    private:
        TFindReplaceForm& form_;
    };

    void BuildControls();
    QWidget* BuildOptionBar(int bar);
    void OptionControlChange();
    void PageControlChange();
    void TextChanged(QComboBox* box);
    void ShowSpecialMenu(int which);
    void UpdateScopeLabel();
    void ReadControls();
    void AfterCommand();
    void SaveSettings();
    template <class F> void RunCommand(F&& command);

    TFindEngine& engine_;
    bool arranged_ = false;
    std::unique_ptr<TSearchFilter> filter_;
};

// What the option bar says of a criterion: kind 0 the character format without its
// language, kind 1 the paragraph format without style, tabs, list, list level and table
// membership; empty when nothing of it is set.
std::string DescribeCriterion(const TFindFormat& format, int kind);

// The document the find and Go To windows work on: the shell's command document (by
// default the dialog services').
TDoc* FindCommandDocument();
void SetFindDocumentSource(std::function<TDoc*()> source);
// Every open document, whose search starts the window forgets when it closes (by default
// the command document alone).
void SetFindOpenDocumentsSource(std::function<std::vector<TDoc*>()> source);

// The program's find window (made by start-up, hidden); nullptr before.
TFindReplaceForm* FindReplaceForm();
void CreateFindReplaceForm(QWidget* parent);
void FreeFindReplaceForm();

} // namespace vel
