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

#include "panels/BookmarkPage.h"

#include <QListWidget>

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

protected:
    TDoc* ActiveDocument() const;
    // Shows `line` alone, greyed, in a disabled list (the empty document's line).
    void ShowEmptyLine(const QString& line);
    bool ShowsEmptyLine(const QString& line) const;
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
    int32_t rowHeight_;
    std::u16string typeAhead_;
};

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
    // How many times the rows were taken from a document (for the refresh's tests).
    int32_t RowBuilds() const { return rowBuilds_; }

private:
    TDoc* Acting(TField*& bookmark, int32_t& row);
    void SelectionChanged();
    std::vector<TBookmarkRow> rows_;
    std::vector<std::u16string> texts_;
    TListPageStamp stamp_;
    std::vector<TBookmarkRow> taken_; // the rows as taken at stamp_
    bool built_ = false;
    bool live_ = true;
    std::map<int32_t, TListPageDocState> states_; // by document serial
    int32_t rowBuilds_ = 0;
};

TBookmarkPanel* CreateBookmarksPage(QWidget* parent, TBoardListServices services);
void RefreshBookmarksPage(TBookmarkPanel& page);

} // namespace vel
