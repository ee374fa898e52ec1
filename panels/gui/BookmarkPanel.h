#pragma once
// The Control Board's bookmarks page, and the list both it and the index entries page are
// made of. The list searches as the user types (whole Unicode characters, the matched start
// of a row drawn inverted), shows a row too wide for it as a hint over the row, previews the
// row's range in the document while the pointer rests on it, and runs the page's delete
// command on the Delete key.
//
// The page keeps no document and no field: its rows keep the bookmark's handle, so a row of
// a bookmark an undo took away resolves to none, and a command on it only refreshes the page.
// The rows are taken again only after the document changed.

#include "core/HookSlots.h"
#include "engine/model/Field.h"
#include "panels/BookmarkPage.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vel {

class TDoc;
struct TDocRange;

struct TBoardListServices {
    std::function<TDoc*()> ActiveDocument;
    // The board's mouse-hover previews are on.
    std::function<bool()> HoverPreviews;
    std::function<void()> FocusDocument;
    // Gives the keyboard to the Control Board (the list went empty under the Delete key).
    std::function<void()> FocusBoard;
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> RequestUpdate;
};
VEL_HOOK_SLOTS(TBoardListServices, ActiveDocument, HoverPreviews, FocusDocument, FocusBoard,
               RunCommand, RequestUpdate)

// A multi-selection list of one-line rows with the behaviour the two pages share.
class TBoardListBox : public QListWidget {
public:
    TBoardListBox(TBoardListServices services, int32_t deleteCommand, QWidget* parent);

    // The texts of the rows as searched and drawn; empty when the list shows its line for
    // an empty document.
    virtual const std::vector<std::u16string>& RowTexts() const = 0;
    // The range a row previews; false when the row's field is gone.
    virtual bool RowRange(TDoc& doc, int32_t row, TDocRange& range) = 0;

    const std::u16string& TypeAheadText() const { return typeAhead_; }
    void ClearTypeAhead();
    // One typed text (from a key event): each character above the space searches.
    void TypeText(const QString& text);
    // The hint of the row at a point of the viewport; empty when the row fits.
    QString HintAt(const QPoint& point) const;
    void HoverAt(const QPoint& point);
    void EndHover();
    int32_t RowHeight() const { return rowHeight_; }
    int32_t VisibleRows() const;
    int32_t TopRow() const;
    void SetTopRow(int32_t row);
    std::vector<bool> SelectedRows() const;
    int32_t SelectedCount() const;
    // Set when the Delete key started the deletion; the refresh clears it.
    bool DeleteKeyMark = false;
    const TBoardListServices& Services() const { return services_; }
    // How many times the rows were taken from a document (for the refresh's tests).
    int32_t RowBuilds() const { return rowBuilds_; }

protected:
    TDoc* ActiveDocument() const;
    // Shows `line` alone, greyed, in a disabled list (the empty document's line).
    void ShowEmptyLine(const QString& line);
    bool ShowsEmptyLine(const QString& line) const;
    // Takes the page's rows from the document (build) into `taken` when the document changed
    // since they were last taken or `sorted` asks for another order; without a document there
    // are none. True when the rows were taken again.
    template <class Row, class Build>
    bool TakeRows(TDoc* doc, bool sorted, std::vector<Row>& taken, Build build);
    // Brings the list to `rows`, the rows taken from the document, and highlights the
    // document's highlighted row. `shown` and `texts` are the page's rows and their texts,
    // replaced when `changed` says the rows taken differ from them. `highlighted` and
    // `topIndex` are what the document keeps of the page: the highlighted row's field and the
    // top row (complemented: bring the highlighted row into view). keyOf gives a row's field,
    // textOf its text, and highlightedRowOf the row to highlight among `rows` for a field. The
    // list is enabled after.
    template <class Row, class KeyOf, class TextOf, class HighlightedRowOf>
    void ShowRows(const std::vector<Row>& rows, bool changed, std::vector<Row>& shown,
                  std::vector<std::u16string>& texts, THandle& highlighted, int32_t& topIndex,
                  KeyOf keyOf, TextOf textOf, HighlightedRowOf highlightedRowOf);
    // The document a command on the current row acts on, with the row's field and the row
    // after the page is brought up to date (refresh). The row as the user saw it counts: when
    // its field is gone (an undo, another document) the command only brings the page up to
    // date and the answer is null. `shown` is the page's rows, fieldOf finds a row's field in
    // the document and keyOf gives its handle.
    template <class Row, class Refresh, class FieldOf, class KeyOf>
    TDoc* ActingRow(const std::vector<Row>& shown, Refresh refresh, FieldOf fieldOf, KeyOf keyOf,
                    TField*& field, int32_t& row);
    // The refresh is working on the list: selection signals then change no document state.
    bool refreshing_ = false;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    TBoardListServices services_;
    int32_t deleteCommand_;
    TListPageStamp stamp_; // what the rows were taken at
    bool built_ = false;
    int32_t rowBuilds_ = 0;
    int32_t rowHeight_;
    std::u16string typeAhead_;
};

template <class Row, class Build>
bool TBoardListBox::TakeRows(TDoc* doc, bool sorted, std::vector<Row>& taken, Build build) {
    if (!doc) {
        taken.clear();
        built_ = false;
        return false;
    }
    const TListPageStamp stamp = ListPageStamp(*doc, sorted);
    if (built_ && stamp == stamp_) return false;
    taken = build(*doc);
    stamp_ = stamp;
    built_ = true;
    ++rowBuilds_;
    return true;
}

template <class Row, class KeyOf, class TextOf, class HighlightedRowOf>
void TBoardListBox::ShowRows(const std::vector<Row>& rows, bool changed, std::vector<Row>& shown,
                             std::vector<std::u16string>& texts, THandle& highlighted,
                             int32_t& topIndex, KeyOf keyOf, TextOf textOf,
                             HighlightedRowOf highlightedRowOf) {
    const int32_t selected = currentRow();
    const int32_t top = TopRow();
    const bool visible = selected >= top && selected <= top + VisibleRows();
    if (changed || selected < 0 || selected >= static_cast<int32_t>(shown.size()) ||
        keyOf(shown[static_cast<size_t>(selected)]) != highlighted || !visible || topIndex < 0) {
        const THighlightedRow h = highlightedRowOf(highlighted);
        int32_t newTop = topIndex;
        if (h.Reposition && newTop >= 0) newTop = ~newTop;
        if (newTop < 0) {
            newTop = RepositionedTopRow(newTop, h.Row, VisibleRows());
            ClearTypeAhead();
        }
        if (changed || h.Row != selected || newTop != top) {
            setUpdatesEnabled(false);
            if (changed) {
                shown = rows;
                texts.clear();
                for (const Row& r : shown)
                    texts.push_back(textOf(r));
                const QSignalBlocker blocker(this);
                clear();
                for (const std::u16string& text : texts)
                    addItem(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
            }
            {
                const QSignalBlocker blocker(this);
                if (h.Row != selected || changed)
                    setCurrentRow(h.Row, QItemSelectionModel::ClearAndSelect);
            }
            SetTopRow(newTop);
            setUpdatesEnabled(true);
        }
        highlighted = keyOf(shown[static_cast<size_t>(h.Row)]);
        topIndex = newTop;
    }
    setEnabled(true);
}

template <class Row, class Refresh, class FieldOf, class KeyOf>
TDoc* TBoardListBox::ActingRow(const std::vector<Row>& shown, Refresh refresh, FieldOf fieldOf,
                               KeyOf keyOf, TField*& field, int32_t& row) {
    field = nullptr;
    TDoc* doc = ActiveDocument();
    row = currentRow();
    TField* seen = doc && isEnabled() && row >= 0 && row < static_cast<int32_t>(shown.size())
                       ? fieldOf(*doc, shown[static_cast<size_t>(row)])
                       : nullptr;
    refresh();
    row = currentRow();
    if (!seen || row < 0 || row >= static_cast<int32_t>(shown.size()) ||
        keyOf(shown[static_cast<size_t>(row)]) != seen->Handle())
        return nullptr;
    field = seen;
    return doc;
}

class TBookmarkPanel final : public TBoardListBox {
public:
    explicit TBookmarkPanel(TBoardListServices services, QWidget* parent = nullptr);

    const std::vector<std::u16string>& RowTexts() const override { return texts_; }
    bool RowRange(TDoc& doc, int32_t row, TDocRange& range) override;

    // Brings the page up to date with the active document.
    void Refresh();
    // 4530: the caret to the highlighted bookmark, the keyboard to the document.
    void GoToSelected();
    // 4532: the name dialog, then the rename and its links (see RenameBookmark).
    void RenameSelected();
    // 4533: every selected bookmark, one undo step.
    void DeleteSelected();
    // 4536: the document's selection becomes a hyperlink to the highlighted bookmark.
    void LinkSelectionToBookmark();

    const std::vector<TBookmarkRow>& Rows() const { return rows_; }
    // The document's page state (created on first use).
    TListPageDocState& StateOf(const TDoc& doc);

private:
    TDoc* Acting(TField*& bookmark, int32_t& row);
    void SelectionChanged();
    std::vector<TBookmarkRow> rows_;
    std::vector<std::u16string> texts_;
    std::vector<TBookmarkRow> taken_; // the rows as last taken from the document
    bool live_ = true;
    std::map<int32_t, TListPageDocState> states_; // by document serial
};

TBookmarkPanel* CreateBookmarksPage(QWidget* parent, TBoardListServices services);
void RefreshBookmarksPage(TBookmarkPanel& page);

} // namespace vel
