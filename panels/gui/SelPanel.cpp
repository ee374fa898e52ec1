/*
 * Shows the fragments of the selection, or the locked ones, as a numbered list of blank items; the
 * delegate has DrawItem paint each text from content_. Refresh builds new content when the stamp
 * has changed and hands it to Show, which keeps rows and content_.Fragments in step so that a row
 * number is an index into both. Hovering previews a fragment, a double click moves the caret to
 * it, and commands act on the picked rows of a locked list. These three get the document from
 * ListedDocument, which refuses one the list was not built for.
 */
#include "panels/gui/SelPanel.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/EditorHost.h"
#include "ui/WindowMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vel {

namespace {

// The items' texts come from the page; the list holds empty items.
class TSelItemDelegate final : public QStyledItemDelegate {
public:
    TSelItemDelegate(const TSelPanel& panel, int32_t height, QObject* parent)
        : QStyledItemDelegate(parent), panel_(panel), height_(height) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        panel_.DrawItem(*painter, option.rect, index.row(),
                        (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), height_};
    }

private:
    const TSelPanel& panel_;
    int32_t height_;
};

// The text is not compared: a fragment whose wording changed but whose mark and range did not
// still counts as the same one.
bool SameFragment(const TSelFragment& a, const TSelFragment& b) {
    return a.Mark == b.Mark && SameRange(a.Range, b.Range);
}

} // namespace

// ---- the list ----

TSelListBox::TSelListBox(TSelPanel& panel) : QListWidget(&panel), panel_(panel) {
    // Without tracking, moves would arrive only while a button is held, and plain hovering would
    // preview nothing.
    setMouseTracking(true);
    setUniformItemSizes(true);
}

void TSelListBox::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    panel_.HoverAt(static_cast<int32_t>(event->position().y()));
}

void TSelListBox::leaveEvent(QEvent* event) {
    QListWidget::leaveEvent(event);
    panel_.EndHover();
}

// ---- the page ----

TSelPanel::TSelPanel(TSelPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    Caption = new QLabel(this);
    List = new TSelListBox(*this);
    List->setItemDelegate(new TSelItemDelegate(*this, ItemHeight(), List));
    List->hide();
    connect(List, &QListWidget::itemSelectionChanged, this, [this] { ListClick(); });
    connect(List, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ListDblClick(List->row(item)); });
    // From here on resizeEvent may lay out the controls; before this the label and the list need
    // not exist.
    ready_ = true;
}

TSelPanel::~TSelPanel() = default;

int32_t TSelPanel::ItemHeight() const {
    return 2 * QFontMetrics(font(), this).height();
}

// Another document, even the active one, is refused until a refresh has built the list for it, so
// that rows are not matched against the wrong text.
TDoc* TSelPanel::ListedDocument() const {
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    return doc && built_ && doc->Serial == stamp_.Document ? doc : nullptr;
}

void TSelPanel::Refresh() {
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    // A frozen page returns before the stamp is touched, so a change made meanwhile is still
    // noticed by the first refresh after the freeze.
    if (doc && SelectionPageFrozen(*doc)) return;
    ready_ = true;
    TSelPageStamp stamp = SelectionPageStamp(doc);
    if (built_ && stamp == stamp_) return;
    stamp_ = std::move(stamp);
    built_ = true;
    TSelPageContent content;
    if (doc)
        content = BuildSelectionPage(*doc);
    else
        content.Caption = "<No selected fragments>";
    Show(std::move(content));
}

void TSelPanel::Show(TSelPageContent content) {
    QFont captionFont = Caption->font();
    captionFont.setBold(content.Shown);
    Caption->setFont(captionFont);
    Caption->setText(QString::fromStdString(content.Caption));
    Caption->adjustSize();
    if (!content.Shown) {
        // Nothing of a document that is gone, or of a selection that ended, stays behind.
        const QSignalBlocker blocker(List);
        List->clear();
        List->hide();
        content_ = std::move(content);
        return;
    }
    const auto mode =
        content.Locked ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    // Picks do not survive a change of mode: they are cleared first, with signals blocked, so
    // Picked below then returns nothing.
    if (List->selectionMode() != mode) {
        const QSignalBlocker blocker(List);
        List->clearSelection();
        List->setSelectionMode(mode);
    }
    if (content.Fragments != content_.Fragments) {
        // Must be read before content_ is replaced, because Picked turns selected rows into
        // fragments through the old content.
        const std::vector<TSelFragment> picked = Picked();
        content_ = std::move(content);
        const QSignalBlocker blocker(List);
        List->setUpdatesEnabled(false);
        const int32_t count = static_cast<int32_t>(content_.Fragments.size());
        // The items are blank and each row's selection is set anew below, so it does not matter
        // which ones go. takeItem gives up ownership, hence the delete. Going from 5 fragments to
        // 3 removes two items.
        while (List->count() > count)
            delete List->takeItem(0);
        while (List->count() < count)
            List->addItem(QString());
        // An item stays picked only while it lists the very fragment that was picked.
        for (int32_t row = 0; row < count; ++row) {
            const TSelFragment& fragment = content_.Fragments[static_cast<size_t>(row)];
            List->item(row)->setSelected(
                std::any_of(picked.begin(), picked.end(),
                            [&](const TSelFragment& p) { return SameFragment(p, fragment); }));
        }
        List->setUpdatesEnabled(true);
    } else {
        // With equal fragments the items and their picks stay untouched, and only the values
        // around them are taken over.
        content_.Shown = content.Shown;
        content_.Locked = content.Locked;
        content_.Caption = std::move(content.Caption);
    }
    List->show();
    // The items hold no text, so the list cannot tell that what DrawItem paints has changed and
    // must be made to repaint.
    List->viewport()->update();
}

std::vector<TSelFragment> TSelPanel::Picked() const {
    std::vector<TSelFragment> picked;
    if (!content_.Shown) return picked;
    for (int32_t row = 0; row < List->count(); ++row)
        if (List->item(row)->isSelected() && row < static_cast<int32_t>(content_.Fragments.size()))
            picked.push_back(content_.Fragments[static_cast<size_t>(row)]);
    return picked;
}

void TSelPanel::LayoutControls(int32_t width, int32_t height) {
    const int32_t a = ScaleByUIFont(2);
    const int32_t t = ScaleByUIFont(17);
    Caption->move(a, 0);
    List->setGeometry(a, t, std::max(0, width - 2 * a), std::max(0, height - t - a));
}

void TSelPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (ready_) LayoutControls(this->width(), this->height());
}

void TSelPanel::DrawItem(QPainter& painter, const QRect& rect, int32_t index, bool selected) const {
    const QPalette& colors = List->palette();
    // The background is filled before the index is checked, so a row without a fragment is still
    // painted, as blank.
    painter.fillRect(rect, selected ? colors.highlight() : colors.base());
    if (index < 0 || index >= static_cast<int32_t>(content_.Fragments.size())) return;
    painter.save();
    painter.setPen(selected ? colors.highlightedText().color() : colors.text().color());
    const QFont normal = font();
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetrics normalMetrics(normal, List);
    const QFontMetrics boldMetrics(bold, List);
    const int32_t top = rect.top() + (rect.height() - normalMetrics.height()) / 2;
    const QString number = QString::number(index + 1) + QStringLiteral(". ");
    int32_t x = rect.left() + 3;
    painter.setFont(normal);
    painter.drawText(x, top + normalMetrics.ascent(), number);
    x += normalMetrics.horizontalAdvance(number) + 3;
    // The text is measured with the bold font because it is drawn bold. In a row 200 wide starting
    // at 0, a number 14 wide puts x at 20 and leaves room for 177.
    const int32_t room = rect.left() + rect.width() - 3 - x;
    const std::string shown = FitFragmentText(
        content_.Fragments[static_cast<size_t>(index)].Text, room, [&](std::string_view text) {
            return boldMetrics.horizontalAdvance(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        });
    painter.setFont(bold);
    painter.drawText(x, top + boldMetrics.ascent(), QString::fromStdString(shown));
    painter.restore();
}

// Picking changes nothing in the document; the update is requested because
// SelectionPageCommandEnabled depends on what is picked.
void TSelPanel::ListClick() {
    EditorHost().RequestUIUpdate();
}

void TSelPanel::ListDblClick(int32_t index) {
    TDoc* doc = ListedDocument();
    if (!doc || index < 0 || index >= static_cast<int32_t>(content_.Fragments.size())) return;
    // A copy, because the refresh below may replace content_ and with it the fragment at this
    // index.
    const TSelFragment clicked = content_.Fragments[static_cast<size_t>(index)];
    // Has to come before the refresh, so that the page is compared with the user's own selection
    // and not with the preview's.
    if (doc->TempHighlight.State != 0) {
        // The preview ends where it began, not where it showed.
        doc->Caret = doc->ClampPosition(doc->TempHighlight.SavedCaret);
        *doc->Selection = doc->TempHighlight.SavedSelection;
        doc->AcceptTemporaryHighlight(false);
        doc->UpdateSelectionFormat();
        doc->Repaint();
        EditorHost().RequestUIUpdate();
    }
    Refresh();
    // The item may have gone stale since the list was drawn: go only to a fragment the
    // document still has where it was shown.
    if (std::none_of(content_.Fragments.begin(), content_.Fragments.end(),
                     [&](const TSelFragment& f) { return SameFragment(f, clicked); }))
        return;
    const bool locked = content_.Locked;
    // For a locked list an open header or footer is left before the caret moves; otherwise editing
    // stays where it is.
    if (locked && doc->EditedHeaderFooter) doc->ToggleHeaderFooterMode(nullptr, -1);
    const TDocPosition start = clicked.Range.Start;
    // The flags come off in reverse order: flKeepView covers only SetCaret and is popped before
    // ScrollToCaret, which still runs under flStoreScrollOnly.
    doc->PushFlagOn(flStoreScrollOnly);
    doc->PushFlagOn(flKeepView);
    doc->SetCaret(start.Par, start.Offset, 0, locked ? TDoc::cpClearSelection : 0);
    doc->PopFlag();
    doc->ScrollToCaret(1);
    doc->PopFlag();
    doc->Repaint();
    if (services_.Actions.FocusDocument) services_.Actions.FocusDocument();
}

void TSelPanel::HoverAt(int32_t y) {
    TDoc* doc = ListedDocument();
    if (!doc) return;
    const bool previews = services_.HoverPreviews && services_.HoverPreviews();
    // The last test ends a preview once the document was edited after the list was built, since
    // the stored ranges may no longer fit.
    if (!previews || QWidget::mouseGrabber() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive || !List->isEnabled() ||
        (content_.Locked && doc->EditedHeaderFooter) || doc->ChangeCounter != stamp_.Change) {
        EndHover();
        return;
    }
    const int32_t row = List->indexAt(QPoint(1, y)).row();
    if (row < 0 || row >= static_cast<int32_t>(content_.Fragments.size())) return;
    doc->StartTemporaryHighlight(nullptr, content_.Fragments[static_cast<size_t>(row)].Range,
                                 false);
}

void TSelPanel::EndHover() {
    TDoc* doc = ListedDocument();
    if (doc && doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

// ---- for the board and the commands ----

TSelPanel* CreateSelectionPage(QWidget* parent, TSelPageServices services) {
    auto* page = new TSelPanel(std::move(services), parent);
    page->Refresh();
    return page;
}

void RefreshSelectionPage(TSelPanel& page) {
    page.Refresh();
}

// Answers from the list as it stands, without a refresh, so asking about a command does not
// rebuild the page.
bool SelectionPageCommandEnabled(TSelPanel& page, int32_t command) {
    TDoc* doc = page.ListedDocument();
    return doc && page.Content().Locked &&
           PickedFragmentsCommandEnabled(*doc, page.Picked(), command);
}

// Counts the marks that PickedLockMarks returns for the picks, not the selected rows themselves.
int32_t SelectionPageHighlighted(TSelPanel& page) {
    TDoc* doc = page.ListedDocument();
    if (!doc || !page.Content().Locked) return 0;
    return static_cast<int32_t>(PickedLockMarks(*doc, page.Picked()).size());
}

// The first refresh drops picks whose fragments are gone before the command uses them, and the
// document is fetched only after it. The second shows what the command did.
void SelectionPageCommand(TSelPanel& page, int32_t command) {
    page.Refresh();
    TDoc* doc = page.ListedDocument();
    if (!doc || !page.Content().Locked) return;
    RunPickedFragmentsCommand(*doc, page.Picked(), command, page.Services().Actions);
    page.Refresh();
}

} // namespace vel
