#pragma once
// The Control Board's index entries page: the document's XE fields as rows showing the entry
// and, after a blank, its details; the list of the bookmarks page (type-ahead, hints, hover
// previews, the Delete key) with the page's own commands. Rows keep their field by handle;
// a row whose field an undo took away only makes the page refresh. The document keeps the
// current entry and the top row.

#include "panels/IndexPage.h"
#include "panels/gui/BookmarkPanel.h"

namespace vel {

class TIndexPanel final : public TBoardListBox {
public:
    explicit TIndexPanel(TBoardListServices services, QWidget* parent = nullptr);

    const std::vector<std::u16string>& RowTexts() const override { return texts_; }
    bool RowRange(TDoc& doc, int32_t row, TDocRange& range) override;

    void Refresh();
    // 5320: the caret to the entry, the keyboard to the document.
    void GoToSelectedEntry();
    // 5305: the entry dialog on the entry; OK changes it as one undo step.
    void EditSelectedEntry();
    // 5310: every selected entry, one undo step.
    void DeleteSelectedEntries();

    const std::vector<TIndexRow>& Rows() const { return rows_; }

private:
    TDoc* Acting(TField*& field, int32_t& row);
    void SelectionChanged();
    std::vector<TIndexRow> rows_, taken_;
    std::vector<std::u16string> texts_;
};

TIndexPanel* CreateIndexEntriesPage(QWidget* parent, TBoardListServices services);
void RefreshIndexEntriesPage(TIndexPanel& page);

} // namespace vel
