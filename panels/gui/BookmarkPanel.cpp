/*
 * Shows the active document's bookmarks in a searchable list and runs the go-to, rename, delete
 * and link commands on them. The shared list turns keys and pointer moves into searches, hints and
 * previews, asking the page for row texts and ranges. Refresh takes the rows from the document and
 * brings the list to them; the rename, link and go-to commands call it through Acting, so they
 * work on current rows. The highlighted bookmark's handle lives in the document and the top row in
 * a state per document serial. A complemented, hence negative, top row asks the next refresh to
 * bring the highlighted row into view.
 */
#include "panels/gui/BookmarkPanel.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldIndex.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/FieldCommands.h"
#include "panels/PanelServices.h"
#include "ui/WindowMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace vel {

namespace bookmark_panel {
namespace {

constexpr int32_t kGoToBookmark = 4530;
constexpr int32_t kDeleteBookmark = 4533;

// The length is passed because a view need not end in a null character.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws a row's text at 3 pixels from the left; the start that the type-ahead text matched
// is drawn inverted.
class TBoardRowDelegate final : public QStyledItemDelegate {
public:
    // The list is the delegate's parent and deletes it, so the reference does not outlive the
    // list.
    explicit TBoardRowDelegate(TBoardListBox& list) : QStyledItemDelegate(&list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QPalette& colors = list_.palette();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool enabled = list_.isEnabled();
        // A disabled list draws no selection, so the line for an empty document is never
        // highlighted.
        painter->fillRect(option.rect, selected && enabled ? colors.highlight() : colors.base());
        // The texts are empty while the list shows its line for an empty document; the item's own
        // text is drawn then.
        const std::vector<std::u16string>& texts = list_.RowTexts();
        QString text = index.row() < static_cast<int>(texts.size())
                           ? ToQString(texts[static_cast<size_t>(index.row())])
                           : index.data().toString();
        // One unit replaces one unit, so the typed length still measures the right start of the
        // text below.
        text.replace(QChar(u'\r'), QChar(u' '));
        painter->save();
        painter->setFont(list_.font());
        const QColor ink = !enabled   ? colors.color(QPalette::Disabled, QPalette::Text)
                           : selected ? colors.highlightedText().color()
                                      : colors.text().color();
        painter->setPen(ink);
        const QFontMetrics metrics(list_.font(), &list_);
        const int32_t left = option.rect.left() + 3;
        const int32_t baseline = option.rect.top() + 1 + metrics.ascent();
        painter->drawText(left, baseline, text);
        const std::u16string& typed = list_.TypeAheadText();
        if (!typed.empty() && index.row() < static_cast<int>(texts.size()) &&
            BeginsWithIgnoringCase(texts[static_cast<size_t>(index.row())], typed)) {
            const int32_t width =
                metrics.horizontalAdvance(text.left(static_cast<int>(typed.size())));
            const QRect mark(left, option.rect.top() + 2, width, option.rect.height() - 4);
            // Exclusive-or with white turns each colour into its complement: a channel of 255
            // becomes 0 and 0 becomes 255, so text and background both invert.
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->fillRect(mark, Qt::white);
        }
        // This also takes back the composition mode, which would otherwise spoil the next row's
        // drawing.
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), list_.RowHeight()};
    }

private:
    TBoardListBox& list_;
};

// An empty range is widened to the characters around it, so that the preview shows.
void WidenEmptyRange(TDoc& doc, TDocRange& range) {
    // With 10 characters in the paragraph, an empty range at offset 5 becomes 4 to 6, at offset 0
    // it becomes 0 to 1, and at offset 9 it becomes 8 to 9. A range that already covers something
    // is left alone.
    if (ComparePositions(range.Start, range.End) != 0) return;
    if (range.Start.Offset > 0) --range.Start.Offset;
    const TPar* p = doc.GetParagraph(range.End.Par);
    if (p && range.End.Offset < p->CharCount() - 1) ++range.End.Offset;
}

bool IsNavigationKey(int key) {
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace bookmark_panel

using namespace bookmark_panel;

// ---- the shared list ----

TBoardListBox::TBoardListBox(TBoardListServices services, int32_t deleteCommand, QWidget* parent)
    : QListWidget(parent), services_(std::move(services)), deleteCommand_(deleteCommand),
      rowHeight_(ScaleByUIFont(20)) {
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    setItemDelegate(new TBoardRowDelegate(*this));
    // Every row has the height sizeHint gives, so Qt need not measure each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Scrolling by item makes the scroll bar's value a row number, which TopRow, SetTopRow and the
    // stored top rows rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Previews follow the pointer with no button held, and Qt reports such moves only with
    // tracking on.
    setMouseTracking(true);
}

TDoc* TBoardListBox::ActiveDocument() const {
    return services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
}

// The repaint removes the inverted start that the delegate draws for the typed text.
void TBoardListBox::ClearTypeAhead() {
    if (typeAhead_.empty()) return;
    typeAhead_.clear();
    viewport()->update();
}

void TBoardListBox::TypeText(const QString& text) {
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<size_t>(text.size()));
    // Each character extends the search by itself, starting from the text and current row the one
    // before it left.
    for (size_t i = 0; i < units.size();) {
        // A character beyond the basic plane is one character of two units.
        const size_t length =
            units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() ? 2 : 1;
        // A surrogate pair such as D83D DE00 is searched in one go, since half of it would be no
        // character to match.
        const std::u16string typed = units.substr(i, length);
        i += length;
        if (length == 1 && typed[0] <= u' ') continue;
        const TTypeAheadResult r = TypeAhead(RowTexts(), typeAhead_, typed, currentRow());
        typeAhead_ = r.Text;
        if (r.Select) {
            setCurrentRow(r.Found, QItemSelectionModel::ClearAndSelect);
            scrollToItem(item(r.Found));
        }
    }
    viewport()->update();
}

QString TBoardListBox::HintAt(const QPoint& point) const {
    const int row = indexAt(point).row();
    const std::vector<std::u16string>& texts = RowTexts();
    if (row < 0 || row >= static_cast<int>(texts.size())) return {};
    QString text = ToQString(texts[static_cast<size_t>(row)]);
    text.replace(QChar(u'\r'), QChar(u' '));
    // The scroll bar's width is taken off when the rows are taller than the viewport: 30 rows of
    // 20 pixels need 600, so a viewport of 500 has the bar.
    int32_t room = width();
    if (count() * rowHeight_ > viewport()->height())
        room -= verticalScrollBar()->sizeHint().width();
    const QFontMetrics metrics(font(), this);
    // The 6 pixels are the left margin of 3 and as much on the right. In a room of 200, a text 194
    // wide gets a hint and one 193 wide does not.
    return metrics.horizontalAdvance(text) + 6 >= room ? text : QString();
}

void TBoardListBox::HoverAt(const QPoint& point) {
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    const bool previews = services_.HoverPreviews && services_.HoverPreviews();
    // When previews are off, the mouse is grabbed, the application is inactive, the list is
    // disabled or a header or footer is edited, a preview already up is ended too.
    if (!previews || QWidget::mouseGrabber() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive || !isEnabled() ||
        doc->EditedHeaderFooter) {
        EndHover();
        return;
    }
    const int row = indexAt(point).row();
    TDocRange range;
    if (row < 0 || !RowRange(*doc, row, range)) {
        EndHover();
        return;
    }
    WidenEmptyRange(*doc, range);
    // While a preview is up, the caret it saved is compared rather than the document's present
    // one.
    const TDocPosition caret =
        doc->TempHighlight.State != 0 ? doc->TempHighlight.SavedCaret : doc->Caret;
    if (ComparePositions(range.Start, caret) == 0) {
        EndHover();
        return;
    }
    doc->StartTemporaryHighlight(nullptr, range, true);
}

// Without a highlight this does nothing, so callers need not check first.
void TBoardListBox::EndHover() {
    TDoc* doc = ActiveDocument();
    if (doc && doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

int32_t TBoardListBox::VisibleRows() const {
    // Only whole rows count: 205 pixels at 20 a row give 10. The result is at least 1, even before
    // the list has a height.
    return std::max(1, viewport()->height() / std::max(1, rowHeight_));
}

int32_t TBoardListBox::TopRow() const {
    return verticalScrollBar()->value();
}

void TBoardListBox::SetTopRow(int32_t row) {
    verticalScrollBar()->setValue(row);
}

// Has one entry per list item, so the line for an empty document counts as a row here although the
// page has none.
std::vector<bool> TBoardListBox::SelectedRows() const {
    std::vector<bool> rows(static_cast<size_t>(count()), false);
    for (int i = 0; i < count(); ++i)
        rows[static_cast<size_t>(i)] = item(i)->isSelected();
    return rows;
}

int32_t TBoardListBox::SelectedCount() const {
    return isEnabled() ? static_cast<int32_t>(selectedItems().size()) : 0;
}

void TBoardListBox::ShowEmptyLine(const QString& line) {
    if (!ShowsEmptyLine(line)) {
        typeAhead_.clear();
        // Signals are blocked so that clearing and filling the list does not reach the page as a
        // selection change.
        const QSignalBlocker blocker(this);
        clear();
        addItem(line);
    }
    if (isEnabled()) {
        // Read before disabling, because a disabled widget loses the keyboard focus.
        const bool focused = hasFocus();
        setEnabled(false);
        if (focused) {
            // After the Delete key the keyboard goes to the board, otherwise to the document. The
            // mark must therefore still be set when the refresh gets here.
            const auto& focus = DeleteKeyMark ? services_.FocusBoard : services_.FocusDocument;
            if (focus) focus();
        }
    }
}

bool TBoardListBox::ShowsEmptyLine(const QString& line) const {
    return count() == 1 && item(0)->text() == line;
}

void TBoardListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // Set before the command runs, because the command may refresh the page at once.
        DeleteKeyMark = true;
        if (services_.RunCommand) services_.RunCommand(deleteCommand_);
        return;
    }
    // These keys move the current row away from what was typed, so the next character starts a new
    // search.
    if (IsNavigationKey(event->key())) {
        ClearTypeAhead();
        QListWidget::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations, the space and control characters go on to the base list.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        text.at(0).unicode() > u' ') {
        // The base class is not called here, as Qt's own keyboard search would run as well.
        TypeText(text);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TBoardListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) ClearTypeAhead();
    QListWidget::mousePressEvent(event);
}

void TBoardListBox::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    HoverAt(event->position().toPoint());
}

void TBoardListBox::leaveEvent(QEvent* event) {
    QListWidget::leaveEvent(event);
    EndHover();
}

void TBoardListBox::focusOutEvent(QFocusEvent* event) {
    ClearTypeAhead();
    QListWidget::focusOutEvent(event);
}

bool TBoardListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            // The hint is placed over the row itself, from the row's rectangle and not the
            // pointer, and stays for 100 milliseconds.
            const QRect row = visualRect(indexAt(help->pos()));
            QToolTip::showText(mapToGlobal(QPoint(-2, row.top() - 1)), hint, this, {}, 100);
        }
        // The event ends here, so Qt shows no item tool tip of its own.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

// ---- the bookmarks page ----

TBookmarkPanel::TBookmarkPanel(TBoardListServices services, QWidget* parent)
    : TBoardListBox(std::move(services), kDeleteBookmark, parent) {
    setObjectName("BookmarkList");
    // In a list with multiple selection the current row and the selection can change apart, so
    // both signals are followed. Handling one change twice only stores the same values again.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(this, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (Services().RunCommand) Services().RunCommand(kGoToBookmark);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        TDoc* doc = ActiveDocument();
        // Scrolling done by a refresh is not stored here, since ShowRows writes the top row
        // itself.
        if (doc && !refreshing_ && currentRow() >= 0 && isEnabled()) StateOf(*doc).TopIndex = value;
    });
}

TListPageDocState& TBookmarkPanel::StateOf(const TDoc& doc) {
    // A map keeps references to its entries valid when others are added, so Refresh can hold one
    // while it works.
    return states_[doc.Serial];
}

bool TBookmarkPanel::RowRange(TDoc& doc, int32_t row, TDocRange& range) {
    if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return false;
    // The row's handle is looked up on each call, so a bookmark that has gone gives false instead
    // of a stale field.
    TField* bookmark = BookmarkOfRow(doc, rows_[static_cast<size_t>(row)]);
    return bookmark && doc.GetFieldRange(bookmark, range);
}

void TBookmarkPanel::SelectionChanged() {
    TDoc* doc = ActiveDocument();
    const int row = currentRow();
    if (refreshing_ || !doc || row < 0 || row >= static_cast<int>(rows_.size())) return;
    doc->PanelItems.Bookmark = rows_[static_cast<size_t>(row)].Bookmark;
    StateOf(*doc).TopIndex = TopRow();
    if (Services().RequestUpdate) Services().RequestUpdate();
}

void TBookmarkPanel::Refresh() {
    TDoc* doc = ActiveDocument();
    // The list stays as it is during a preview; commands given then work on the rows already
    // shown.
    if (doc && doc->TempHighlight.State != 0) return;
    refreshing_ = true;
    const bool byName = (Options().Internal.InternalFlags & kBookmarksByNameFlag) != 0;
    const bool taken = TakeRows(doc, byName, taken_,
                                [byName](TDoc& d) { return BuildBookmarkRows(d, byName); });
    // Between two changes of the document the rows taken are the rows shown.
    const std::vector<TBookmarkRow>& rows = taken_;
    // Without a document TakeRows empties the rows, so the other branch can rely on a document.
    if (rows.empty()) {
        rows_.clear();
        texts_.clear();
        ShowEmptyLine(QString::fromUtf16(kNoBookmarkRow));
    } else {
        TListPageDocState& state = StateOf(*doc);
        if (state.Order != (byName ? 1 : 0)) {
            // A new order moves the highlighted row, so a top row of 12 becomes -13 to have it
            // brought into view. A value already negative is left, as a second complement would
            // undo the request.
            if (state.Order >= 0 && state.TopIndex >= 0) state.TopIndex = ~state.TopIndex;
            state.Order = byName ? 1 : 0;
        }
        // An edit that touches no bookmark has the rows taken again, but they compare equal and
        // the list is not refilled.
        const bool changed = taken ? taken_ != rows_ : rows_.size() != rows.size();
        ShowRows(
            rows, changed, rows_, texts_, doc->PanelItems.Bookmark, state.TopIndex,
            [](const TBookmarkRow& r) { return r.Bookmark; },
            [](const TBookmarkRow& r) { return r.Name; },
            [&](THandle highlighted) { return HighlightedBookmarkRow(*doc, rows, highlighted); });
    }
    // Cleared only now, because ShowEmptyLine reads it to choose where the keyboard goes.
    DeleteKeyMark = false;
    refreshing_ = false;
}

// A non-null answer means that the bookmark is set and that the row is an index into the refreshed
// rows.
TDoc* TBookmarkPanel::Acting(TField*& bookmark, int32_t& row) {
    return ActingRow(
        rows_, [this] { Refresh(); },
        [](TDoc& doc, const TBookmarkRow& r) { return BookmarkOfRow(doc, r); },
        [](const TBookmarkRow& r) { return r.Bookmark; }, bookmark, row);
}

void TBookmarkPanel::GoToSelected() {
    if (!live_) return;
    TField* bookmark = nullptr;
    int32_t row = -1;
    TDoc* doc = Acting(bookmark, row);
    if (!doc) return;
    if (doc->TempHighlight.State != 0) doc->AcceptTemporaryHighlight(false);
    GoToBookmark(*doc, bookmark->Instruction, false, nullptr);
    doc->PanelItems.Bookmark = bookmark->Handle();
    if (Services().FocusDocument) Services().FocusDocument();
}

void TBookmarkPanel::RenameSelected() {
    TField* bookmark = nullptr;
    int32_t row = -1;
    TDoc* doc = Acting(bookmark, row);
    if (!doc) return;
    std::u16string name = bookmark->Instruction;
    if (!PanelServices().EditBookmarkName(*doc, name)) return;
    // The dialog may have let anything happen: the bookmark must still be the document's.
    bookmark = BookmarkOfRow(*doc, rows_[static_cast<size_t>(row)]);
    if (!bookmark || name == bookmark->Instruction) return;
    // The handle and top row are read before the rename, which can change the order of the rows.
    const THandle handle = bookmark->Handle();
    const int32_t top = TopRow();
    if (!RenameBookmark(*doc, bookmark, name)) return;
    doc->PanelItems.Bookmark = handle;
    // The complement is negative even for the top row 0, which becomes -1.
    StateOf(*doc).TopIndex = ~top;
    if (Services().RequestUpdate) Services().RequestUpdate();
}

void TBookmarkPanel::DeleteSelected() {
    TDoc* doc = ActiveDocument();
    std::vector<bool> selected = SelectedRows();
    // Checked before the refresh, which may replace the rows the user picked. The empty page is
    // stale as well, with one list item against no rows.
    bool stale = !doc || !isEnabled() || rows_.size() != selected.size();
    for (size_t i = 0; !stale && i < selected.size(); ++i)
        stale = selected[i] && !BookmarkOfRow(*doc, rows_[i]);
    const bool deleteKey = DeleteKeyMark;
    Refresh();
    // The refresh cleared the mark; it is put back for the one after the deletion, which may find
    // the list empty.
    DeleteKeyMark = deleteKey;
    // A selected row whose bookmark is gone: the page is brought up to date, nothing more.
    if (stale || rows_.empty()) return;
    selected = SelectedRows();
    const int32_t next = RowAfterDeletion(selected, currentRow(), false);
    // The names are copied first, so no field is needed once the deletion starts.
    std::vector<std::u16string> names;
    for (size_t i = 0; i < rows_.size() && i < selected.size(); ++i)
        if (selected[i])
            if (TField* bookmark = BookmarkOfRow(*doc, rows_[i]))
                names.push_back(bookmark->Instruction);
    if (names.empty()) return;
    // Stored once the deletions (which move the selection) are done.
    const THandle shown = next >= 0 ? rows_[static_cast<size_t>(next)].Bookmark : NO_HANDLE;
    const int32_t top = TopRow();
    DeleteBookmarks(*doc, names);
    doc->PanelItems.Bookmark = shown;
    StateOf(*doc).TopIndex = ~top;
    Refresh();
    if (Services().RequestUpdate) Services().RequestUpdate();
}

void TBookmarkPanel::LinkSelectionToBookmark() {
    TField* bookmark = nullptr;
    int32_t row = -1;
    TDoc* doc = Acting(bookmark, row);
    if (!doc) return;
    // The handle is kept because the field is not read again after the document was edited.
    const THandle handle = bookmark->Handle();
    // The qualified name calls the free function; unqualified, it would find this method.
    vel::LinkSelectionToBookmark(*doc, bookmark->Instruction);
    doc->PanelItems.Bookmark = handle;
    if (Services().RequestUpdate) Services().RequestUpdate();
}

TBookmarkPanel* CreateBookmarksPage(QWidget* parent, TBoardListServices services) {
    auto* page = new TBookmarkPanel(std::move(services), parent);
    page->Refresh();
    return page;
}

void RefreshBookmarksPage(TBookmarkPanel& page) {
    page.Refresh();
}

} // namespace vel
