#pragma once
// "Style": the organiser of a document's whole style sheet. The styles show as a tree (each
// under its base style) or as a flat list; "&New...", "&Modify...", "&Delete" and
// "&Import..." and re-basing by drag and drop all work on a style-sheet change request with
// a copy of the sheet, so Cancel changes nothing and OK or Apply is one undo step. Apply also
// applies the current style to the selection in that step.

#include "engine/ops/StyleEditRules.h"
#include "panels/gui/StyleDragTree.h"
#include "ui/gui/Forms.h"

#include <QTreeWidget>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vel {

class TDoc;
class TEditStyleListForm;
class TFormatStyleListInfo;
class TStyleList;

// The organiser's tree: a left-button drag of a style re-bases it onto the style it is
// dropped on.
class TEditStyleListTree : public TStyleDragTree {
public:
    TEditStyleListTree(TEditStyleListForm& form, QWidget* parent);

protected:
    int32_t StyleOfItem(QTreeWidgetItem* item) const override;
    int32_t DraggedStyle() const override;
    bool StartStyleDrag(int32_t style) override;
    void EndStyleDrag() override;
    bool DropStyleOn(int32_t target) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    TEditStyleListForm& form_;
};

class TEditStyleListForm : public TStdDlgForm {
public:
    // The request holds the sheet copy, tagged with the styles' indexes in the document.
    TEditStyleListForm(TDoc& doc, TFormatStyleListInfo& request);

    TEditStyleListTree* StyleTreeView = nullptr;
    QLabel* StyleDescStrLbl = nullptr;
    QRadioButton* ViewAsTreeRadBtn = nullptr;
    QRadioButton* ViewAsLstRadBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* ModifyBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* ImportBtn = nullptr;

    TDoc& Document;
    TFormatStyleListInfo& Request;
    TStyleList& Sheet;
    int32_t Current = 0; // the current style's position in the sheet copy
    int32_t Dragged = -1;
    std::vector<int32_t> DraggedDescendants;
    bool Live = false;
    // Keys the style dialog was allowed to take from other holders, in the order taken.
    std::vector<THotKeyTakeover> Takeovers;

    void BuildTree();
    void ShowCurrent();
    void ViewKindClick(bool list);
    void NewClick();
    // The style dialog on a working copy of the current style (mode of EditStyle); true when
    // confirmed and taken into the sheet copy.
    bool ModifyStyle(int32_t mode);
    void DeleteClick();
    void ImportClick();
    bool StartDrag(int32_t style);
    bool CanDropOn(int32_t target) const;
    bool DropOn(int32_t target);
    // Duplicate names send the user to rename the second style; a shared hot key asks
    // whether to go on. False keeps the dialog open.
    bool CheckStyles();
    int32_t StyleOfItem(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(int32_t style) const;
    void DlgButtonClick(QObject* sender) override;

protected:
    void hideEvent(QHideEvent* event) override;
};

// Runs the organiser on a copy of the sheet put into the request; true on OK or Apply. A
// request that changes no style loses its sheet copy. The document's list definitions are
// back as they were unless confirmed; then their changes are the request's. The keys taken
// from other holders come back in `takeovers`, to be taken once the change has been made
// (PerformStyleListChange).
bool OrganizeStyles(TFormatStyleListInfo& request, const TStyleList& styles,
                    std::vector<THotKeyTakeover>* takeovers = nullptr);

} // namespace vel
