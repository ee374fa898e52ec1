#pragma once
// The Control Board's Styles page: the active document's paragraph styles as a list of
// formatted samples or as a tree in which each style hangs under its base, the "Popup
// descriptions" hints, re-basing a style by dragging it in the tree, and the page's style
// commands (new, modify, import, delete, select the style's paragraphs).
//
// The page keeps no document: it asks for the active one when it refreshes or acts, and keeps
// each document's highlighted style and list position by the document's serial. Selection
// changes write the highlighted style; painting changes nothing. Samples are drawn once per
// style and kept until the style sheet changes. Every change is one style-sheet request run
// as one undo step; the dialogs are reached through PanelServices().

#include "core/HookSlots.h"
#include "engine/ops/StyleRequests.h"
#include "panels/gui/StyleDragTree.h"

#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QPainter;
class QRadioButton;

namespace vel {

class TDoc;
class TStyle;
class TStylePanel;

struct TStylePageServices {
    std::function<TDoc*()> ActiveDocument;
    // Runs a program command (a double click runs 9615).
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> FocusDocument;
    std::function<void()> RequestUpdate;
};
VEL_HOOK_SLOTS(TStylePageServices, ActiveDocument, RunCommand, FocusDocument, RequestUpdate)

class TStylePanelListBox : public QListWidget {
public:
    explicit TStylePanelListBox(TStylePanel& panel);
    // The sample of each item is drawn by the panel.
    TStylePanel& Panel() { return panel_; }

protected:
    bool viewportEvent(QEvent* event) override;

private:
    TStylePanel& panel_;
};

class TStylePanelTreeView : public TStyleDragTree {
public:
    explicit TStylePanelTreeView(TStylePanel& panel);

protected:
    int32_t StyleOfItem(QTreeWidgetItem* item) const override;
    int32_t DraggedStyle() const override;
    bool StartStyleDrag(int32_t style) override;
    void EndStyleDrag() override;
    bool DropStyleOn(int32_t target) override;
    bool viewportEvent(QEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    TStylePanel& panel_;
};

class TStylePanel : public QWidget {
public:
    explicit TStylePanel(TStylePageServices services, QWidget* parent = nullptr);
    ~TStylePanel() override;

    QLabel* CaptionLabel = nullptr;
    QRadioButton* TreeRadio = nullptr;
    QRadioButton* ListRadio = nullptr;
    TStylePanelListBox* StyleList = nullptr;
    TStylePanelTreeView* StyleTree = nullptr;
    QCheckBox* DescriptionsBox = nullptr;

    // Brings the page up to date with the active document.
    void Refresh();
    void LayoutControls(int32_t width, int32_t height);

    // The active document's highlighted style, -1 for none.
    int32_t HighlightedStyle();
    // 9600 new, 9601 modify, 9625 import: one undo step each; a cancelled dialog changes
    // nothing.
    void RunStyleCommand(int32_t command);
    void DeleteSelectedStyle();
    // The number of paragraphs of the highlighted style; unless counting only, they become
    // the selection. The count is kept until the document changes.
    int32_t SelectStyleParagraphs(bool countOnly);

    // Re-basing by drag and drop in the tree.
    bool StartStyleDrag(int32_t style);
    bool CanDropStyleOn(int32_t target) const;
    // False when the drop is refused; otherwise one undo step.
    bool DropStyleOn(int32_t target);
    void EndStyleDrag() { dragged_ = -1; }
    int32_t DraggedStyle() const { return dragged_; }

    // The hint over a style: its name and description, when descriptions are on.
    QString StyleHint(int32_t style);
    // The sample of a style as the list draws it (drawn once until the sheet changes).
    const QPixmap& StyleSample(int32_t style, QSize size, qreal scale);
    int32_t SampleDrawCount() const { return sampleDraws_; }
    // The style names shown (list order) and the tree as built.
    const std::vector<TStyleTreeNode>& TreeNodes() const { return tree_; }
    int32_t StyleOfTreeItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* TreeItemOf(int32_t style) const;

    const TStylePageServices& Services() const { return services_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TStylePanelListBox;
    TDoc* ActiveDocument() const;
    TStylesPageDocState* StateOf(TDoc& doc);
    void ListSelectionChanged();
    void TreeSelectionChanged();
    void ViewKindClicked(bool list);
    int32_t VisibleRows() const;
    // Runs a prepared request as one undo step and highlights `highlight` (position in the
    // new sheet).
    void RunRequest(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request, int32_t highlight);

    TStylePageServices services_;
    std::map<int32_t, TStylesPageDocState> states_; // by document serial
    TStylesPageShown shown_;
    std::vector<TStyleTreeNode> tree_;
    std::vector<QTreeWidgetItem*> treeItems_;
    bool live_ = true;
    int32_t dragged_ = -1;
    std::vector<int32_t> draggedDescendants_;
    // Draws a style's sample through the page's own scratch document; false when it cannot.
    bool DrawScratchSample(const TDoc& doc, const TStyle& style, const std::string& text,
                           QPainter& painter, QSize size);
    // Samples by style index; cleared when the page rebuilds.
    std::map<int32_t, QPixmap> samples_;
    // The page's own scratch document: a copy of the shown sheet and of the lists (with their
    // picture bullets) its styles use; made again when the sheet changes.
    std::unique_ptr<TDoc> scratch_;
    bool scratchStale_ = true;
    int32_t sampleDraws_ = 0;
    // The paragraph count of a style, for the document and change it was counted at.
    struct {
        int32_t Serial = -1, Style = -1;
        uint32_t Counter = 0;
        int32_t Count = 0;
    } count_;
};

TStylePanel* CreateStylesPage(QWidget* parent, TStylePageServices services);
void RefreshStylesPage(TStylePanel& page);

} // namespace vel
