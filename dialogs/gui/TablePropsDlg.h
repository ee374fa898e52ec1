#pragma once
// "Table Properties": the width, alignment, indent and default cell margins of the table,
// the height, page-break and header-row behaviour of rows, the widths of columns and cells,
// the vertical alignment and margins of cells, and cell shading. The dialog edits private
// copies of the table's row records and hands them all to the document as one "format table"
// step on OK; the document is not touched while it is open (moving to another row or column
// moves the selection only).
//
// A typed width is applied late: it waits until another control changes or OK is pressed,
// so that scaling a table does not happen at every keystroke.

#include "dialogs/TableBorders.h"
#include "dialogs/TableProps.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/gui/Forms.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <set>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vel {

class TColorPal;
class TColorPalComboBox;
class TDoc;

// The pages, in order.
enum TTablePropsPage : int32_t { tpTable = 0, tpRow, tpColumn, tpCell, tpBorders, tpShading };

// The border clipboard of every Table Properties dialog, for the program's lifetime.
struct TBorderClipboard {
    std::array<TBorderRec, 6> Records{
        TBorderRec{0, kBorderUnset, 0}, TBorderRec{0, kBorderUnset, 0},
        TBorderRec{0, kBorderUnset, 0}, TBorderRec{0, kBorderUnset, 0},
        TBorderRec{0, kBorderUnset, 0}, TBorderRec{0, kBorderUnset, 0}};
    bool AllCopied = false;
};
TBorderClipboard& BorderClipboard();

class TTablePropsForm;

// The picture of the selected cells' borders: the outer edges and the inside lines of a
// one- or two-row, one- or two-column sample, each edge clickable in a band around it.
class TBorderPreview : public QWidget {
public:
    TBorderPreview(TTablePropsForm& form, QWidget* parent);
    TEdgeSlots Slots;
    std::array<QRect, 6> HitAreas{};
    int32_t HotEdge = 255;
    int64_t PressTick = 0; // of the last left press, 0 none
    // Milliseconds of a monotonic clock; tests script it.
    std::function<int64_t()> Clock;
    // Lays the sample out for the slots and the widget's size (again only when they changed)
    // and places the hit areas on it.
    void Layout();
    // How often the sample was laid out and painted.
    int32_t Renders = 0;
    const QImage& Picture() const { return picture_; }
    // The edge under the point; the hot edge stays hot inside its area grown by 1 pixel.
    int32_t HitTest(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TTablePropsForm& form_;
    QRect table_; // from the first cell's top-left to the last cell's bottom-right
    QImage picture_;
    TEdgeSlots renderedSlots_;
    QSize renderedSize_;
    bool rendered_ = false;
};

// The preview's sample: a table of one or two rows and columns with the slots' borders,
// built in a document of its own, laid out and painted by the engine into a picture of the
// size given; `cells` receives the cells' pixel rectangle. The view options it changes for
// the paint are put back on every path. False when no picture could be made.
bool RenderBorderSample(const TEdgeSlots& edges, int32_t width, int32_t height, QImage& picture,
                        QRect& cells);

class TTablePropsForm : public TStdDlgForm {
public:
    TTablePropsForm(TDoc& document, TTableCopies table);

    TTableCopies Table;

    QTabWidget* Pages = nullptr;
    // Table
    TValidationEdit* TableWidthEdt = nullptr;
    QComboBox* TableKindCmbBx = nullptr;
    std::array<QRadioButton*, 3> AlignRadBtns{};
    TValidationEdit* IndentEdt = nullptr;
    std::array<TValidationEdit*, 4> DefaultMarginEdts{}; // left, top, right, bottom
    // Row
    QPushButton* PrevRowBtn = nullptr;
    QLabel* RowLbl = nullptr;
    QPushButton* NextRowBtn = nullptr;
    QCheckBox* HeightChkBx = nullptr;
    QComboBox* HeightKindCmbBx = nullptr; // "at least", "exactly"
    TValidationEdit* HeightEdt = nullptr;
    QCheckBox* BreakChkBx = nullptr;
    QCheckBox* HeaderChkBx = nullptr;
    // Column
    QPushButton* PrevColBtn = nullptr;
    QLabel* ColLbl = nullptr;
    QPushButton* NextColBtn = nullptr;
    TValidationEdit* ColWidthEdt = nullptr;
    QComboBox* ColKindCmbBx = nullptr;
    // Cell
    TValidationEdit* CellWidthEdt = nullptr;
    QComboBox* CellKindCmbBx = nullptr;
    std::array<QRadioButton*, 3> VAlignRadBtns{};
    QCheckBox* SameMarginsChkBx = nullptr;
    std::array<TValidationEdit*, 4> CellMarginEdts{};
    // Borders
    QComboBox* BordersScopeCmbBx = nullptr;
    QListWidget* BorderWidthLstBx = nullptr;
    TColorPalComboBox* BorderColorCmbBx = nullptr;
    TBorderPreview* BorderPreview = nullptr;
    std::array<QToolButton*, 4> BorderBtns{}; // remove all, inside, outside, all
    QMenu* BorderMenu = nullptr;
    std::array<QAction*, 4> BorderMenuItems{}; // copy, copy all, paste, paste all
    // Shading
    QComboBox* ShadingScopeCmbBx = nullptr;
    TColorPal* ShadingPalGrid = nullptr;       // shown while the palette has fewer than 50 colours
    TColorPalComboBox* ShadingCmbBx = nullptr; // shown otherwise
    QPushButton* DefaultBtn = nullptr;

    int32_t TableWidth() const { return GetTableWidth(Table.Copies); }
    int32_t TextWidth() const { return textWidth_; }
    const TValidationEdit* PendingWidthEdit() const { return pending_; }
    // A shading colour picked by the user in the shown picker.
    void ShadingPicked();
    // The palette grid is the shading picker while the palette has fewer than 50 colours.
    static bool ShadingGridShown();
    int32_t ShadingColor() const;
    // The chosen border: a single line of the listed width and the box's colour.
    TBorderRec ChosenBorder() const;
    // A click on an edge of the preview: toggles it, or picks its border up after a press
    // of more than a second.
    void BorderClick(int32_t edge);
    void BorderButton(int32_t tag);
    void BorderMenuItem(int32_t tag);
    void HotEdgeChanged();
    void ShowBorderMenu(const QPoint& global);
    // "Default...": the edited table becomes the default of new tables.
    void DefaultClick();
    void DlgButtonClick(QObject* sender) override;

private:
    void Refresh(const void* sender);
    void RefreshWidthGroup(const std::vector<TCellRef>& cells, QComboBox* kind,
                           TValidationEdit* edit, const void* sender);
    void ControlChange(const void* sender);
    void ApplyPendingWidth();
    void ApplyBorderRequest(TBorderRequest request);
    void RefreshScopeBox(QComboBox* box);
    void ShowShading(int32_t color);
    // The palette was edited in one of the pickers: both are rebuilt, the dialog refreshed.
    void PaletteEdited();
    void ApplyChange(const void* sender);
    void ApplyCellWidth(const std::vector<TCellRef>& cells, QComboBox* kind, TValidationEdit* edit);
    void MoveRow(bool next);
    void MoveColumn(bool next);
    bool ValidateTouchedEdits();
    std::vector<int32_t> SelectedRows() const;
    std::vector<TCellRef> CellTargets(bool withMerged, bool wholeTable) const;
    std::vector<TCellRef> ColumnCells() const;
    std::vector<TCellRef> WithoutContinuations(const std::vector<TCellRef>& cells) const;
    void Watch(TValidationEdit* edit);
    void Watch(QComboBox* box);
    void Watch(QCheckBox* box);
    void Watch(QRadioButton* radio);

    // What the row page's greyed boxes go back to, per row. Only these words are kept: a
    // whole row record is several kilobytes, and a long table's copy of them all made the
    // dialog slow to open.
    struct TUneditedRow {
        int32_t RowHeight = 0;
        uint8_t CantSplit = 0;
        uint8_t HeadingRow = 0;
    };

    TDoc& document_;
    std::vector<TUneditedRow> unedited_;
    std::vector<TColumnSpan> spans_;
    std::vector<int32_t> columns_; // indexes into spans_
    TTableNeighborCache neighbors_;
    int32_t textWidth_ = 0;
    std::set<const void*> touched_;
    TValidationEdit* pending_ = nullptr;
    bool applyingPending_ = false;
    bool live_ = false;
    bool reloadAll_ = true;
    bool borderChoiceMade_ = false;
};

// The dialog on the caret's or the selection's table; on OK the copies replace the rows'
// records as one undo step. False when cancelled or outside a table.
bool ShowTablePropertiesDialog(TDoc& document);

// Remembered for the program's lifetime on OK: the page and the shading scope.
struct TTablePropsMemory {
    int32_t Page = 0;
    int32_t BordersScope = 0;
    int32_t ShadingScope = 0;
};
TTablePropsMemory& TablePropsMemory();

} // namespace vel
