/*
 * Lists the active document's sections and shows a linked description of the highlighted one.
 * Refresh compares a stamp of the document, the property groups and the visible rows with the last
 * one, and only on a difference has PlanSectionsPage work out the list and text. A pick in the
 * list writes the section's handle into the document and requests an update; a link runs through
 * RunSectionLink and ends in another Refresh. LayoutControls clears built_, so a refresh must
 * follow it before the description matches the new width.
 */
#include "panels/gui/SectionPanel.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "panels/SectionDescription.h"
#include "panels/gui/HyperBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ChooseLang.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace vel {

namespace section_panel {
namespace {

constexpr int32_t kGoToSectionCommand = 15675;
constexpr int32_t kExpandAllCommand = 6590, kCollapseAllCommand = 6591;
constexpr uint8_t kAllGroups = 63;

// Stores 63, the six low bits, for the expand command and 0 for any other. Refresh notices the
// change because this value is part of its stamp.
void ExpandSectionGroups(int32_t command, const TSectionPageActions& actions) {
    Options().Internal.SectMan_PropCategories = command == kExpandAllCommand ? kAllGroups : 0;
    if (actions.RequestUpdate) actions.RequestUpdate();
}

// While a link's action asks whether the user pressed Esc, pending events are let through
// but the user's input is not, apart from Esc itself, which is noted.
class TSectionEscWatch final : public QObject {
public:
    // The filter sits on the application object, so it sees events for every widget while the
    // watch lives; outside Poll it only passes them on.
    TSectionEscWatch() { qApp->installEventFilter(this); }
    ~TSectionEscWatch() override { qApp->removeEventFilter(this); }
    TSectionEscWatch(const TSectionEscWatch&) = delete;
    TSectionEscWatch& operator=(const TSectionEscWatch&) = delete;

    // escaped_ is not reset, so once Esc has been seen each later call returns true as well. A
    // watch therefore serves a single link action.
    bool Poll() {
        pumping_ = true;
        QCoreApplication::processEvents();
        pumping_ = false;
        return escaped_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!pumping_) return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escaped_ = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    bool pumping_ = false;
    bool escaped_ = false;
};

// Both ends belong to the range, and only Par and Offset are compared. For a range from (3, 0) to
// (7, 12), the positions (5, 40) and (7, 12) are inside and (7, 13) is outside.
bool SectionPositionIn(const TDocPosition& p, const TDocRange& r) {
    const auto before = [](const TDocPosition& a, const TDocPosition& b) {
        return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset);
    };
    return !before(p, r.Start) && !before(r.End, p);
}

} // namespace
} // namespace section_panel

using namespace section_panel;

// ---- the list ----

TSectionListBox::TSectionListBox(TSectionPanel& panel) : QListWidget(&panel), panel_(panel) {
    setMouseTracking(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TSectionListBox::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    panel_.HoverAt(static_cast<int32_t>(event->position().y()));
}

void TSectionListBox::leaveEvent(QEvent* event) {
    QListWidget::leaveEvent(event);
    panel_.EndHover();
}

// ---- the page ----

TSectionPanel::TSectionPanel(TSectionPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    SectionsLabel = new QLabel(QStringLiteral("Sections:"), this);
    List = new TSectionListBox(*this);
    PropertiesLabel = new QLabel(QStringLiteral("Section properties:"), this);
    Description = new THyperBox(this);
    auto* menu = new QMenu(this);
    for (const auto& [text, command] : {std::pair{"&Expand All", kExpandAllCommand},
                                        std::pair{"&Collapse All", kCollapseAllCommand}}) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        const int32_t id = command;
        connect(action, &QAction::triggered, this,
                [this, id] { ExpandSectionGroups(id, services_.Actions); });
    }
    Description->PopupMenu = menu;
    Description->OnPopupCommand = [this](int32_t command) {
        ExpandSectionGroups(command, services_.Actions);
    };
    Description->OnLinkClick = [this](const THyperLink& link, QPoint point) {
        LinkClick(link, point);
    };
    Description->OnGetCursor = [](int32_t id) {
        return SectionLinkSwitchesInPlace(id) ? Qt::ArrowCursor : Qt::PointingHandCursor;
    };
    Description->OnGetHint = [](THyperHint& hint, int32_t id, int32_t) {
        hint.Text = QString::fromStdString(SectionLinkHint(id));
    };
    // The font name must be set before the bold copies are taken from the labels; each copy then
    // keeps it, and adjustSize measures the final look.
    SetControlTreeFontName(*this, QStringLiteral("Arial"));
    for (QLabel* label : {SectionsLabel, PropertiesLabel}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->adjustSize();
    }
    // VisibleRows counts with the same scaled 18, so the two have to change together.
    List->setStyleSheet(
        QStringLiteral("QListWidget::item { height: %1px; }").arg(ScaleByUIFont(18)));
    connect(List, &QListWidget::itemSelectionChanged, this, [this] { ListSelectionChanged(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (services_.Actions.RunCommand) services_.Actions.RunCommand(kGoToSectionCommand);
    });
}

TSectionPanel::~TSectionPanel() = default;

TDoc* TSectionPanel::ActiveDocument() const {
    return services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
}

// A document seen for the first time gets a default state here. Map entries do not move when
// others are added, so the pointer holds until its own entry is erased.
TSectionPageState* TSectionPanel::StateOf(TDoc& doc) {
    return &states_[doc.Serial];
}

// Counts whole rows, and at least one even for a flat list: a viewport of 100 pixels with rows of
// 18 gives 5.
int32_t TSectionPanel::VisibleRows() const {
    const int32_t row = std::max(1, ScaleByUIFont(18));
    return std::max(1, List->viewport()->height() / row);
}

int32_t TSectionPanel::HighlightedIndex() {
    TDoc* doc = ActiveDocument();
    if (!doc) return -1;
    Refresh();
    return SectionIndexOf(*doc, doc->PanelItems.Section);
}

// Clearing built_ defeats the stamp test, and emptying the text makes a newly planned one differ,
// so the box is laid out again even if the wording is the same.
void TSectionPanel::ForgetText() {
    built_ = false;
    Description->Text.clear();
}

void TSectionPanel::Refresh() {
    TDoc* doc = ActiveDocument();
    if (!doc) {
        if (built_ && stamp_.Document == 0) return;
        built_ = true;
        stamp_ = TSectionPageStamp();
        // filling_ is not set on this path, so the blocker alone keeps the emptied list from
        // calling ListSelectionChanged.
        const QSignalBlocker blocker(List);
        List->clear();
        items_.clear();
        Description->Text = kNoSectionText;
        Description->LayoutText();
        Description->update();
        return;
    }
    TSectionPageState& state = *StateOf(*doc);
    // While a hover preview shows, the caret and selection are the preview's: the page then
    // follows only a section the user picked, as a click on the list under the mouse does.
    if (doc->TempHighlight.State != 0 && doc->PanelItems.Section == NO_HANDLE) return;
    const uint8_t groups = Options().Internal.SectMan_PropCategories;
    const int32_t rows = VisibleRows();
    if (built_ && SectionPageStamp(*doc, groups, rows) == stamp_) {
        // A layout that was put off still has to run when nothing else has changed.
        if (layoutPending_) LayoutControls(width(), height());
        return;
    }
    TSectionListShown shown;
    shown.Items = items_;
    shown.Selected = List->currentRow();
    shown.TopIndex = std::max(0, List->indexAt(QPoint(1, 1)).row());
    const TSectionPagePlan plan = PlanSectionsPage(*doc, state, shown, rows, groups);
    if (plan.Refill) {
        filling_ = true;
        const QSignalBlocker blocker(List);
        List->setUpdatesEnabled(false);
        // The captions are plain position numbers, so with the same handles in the same order the
        // old items can stay and only the highlight and scroll position are set.
        if (plan.Items != items_) {
            List->clear();
            for (size_t i = 0; i < plan.Items.size(); ++i)
                List->addItem(QStringLiteral("Section %1").arg(i + 1));
            items_ = plan.Items;
        }
        if (plan.Highlighted >= 0) {
            List->setCurrentRow(plan.Highlighted);
        } else {
            List->clearSelection();
            List->setCurrentRow(-1);
        }
        if (QListWidgetItem* top = List->item(plan.TopIndex))
            List->scrollToItem(top, QAbstractItemView::PositionAtTop);
        List->setUpdatesEnabled(true);
        filling_ = false;
    }
    // As the selected item shows, its section is the document's highlighted one.
    if (plan.Highlighted >= 0)
        doc->PanelItems.Section = items_[static_cast<size_t>(plan.Highlighted)];
    built_ = true;
    // Taken after the highlighted section was written to the document, so the page's own write
    // does not count as a change at the next refresh.
    stamp_ = SectionPageStamp(*doc, groups, rows);
    // A box without width gets no text yet. When LayoutControls sizes it, built_ is cleared and
    // the following refresh fills it in. The scroll position comes from the document's own state,
    // so documents do not share one.
    if (Description->width() > 0 && plan.Text != Description->Text) {
        Description->Text = plan.Text;
        Description->LayoutText(0, &state.DescriptionScroll);
        Description->update();
    }
    if (layoutPending_) LayoutControls(width(), height());
}

// filling_ marks changes that Refresh itself makes, which must not be written back to the document
// or request an update from within the refresh.
void TSectionPanel::ListSelectionChanged() {
    if (filling_) return;
    TDoc* doc = ActiveDocument();
    const int32_t row = List->currentRow();
    if (doc && row >= 0 && row < static_cast<int32_t>(items_.size()))
        doc->PanelItems.Section = items_[static_cast<size_t>(row)];
    if (services_.Actions.RequestUpdate) services_.Actions.RequestUpdate();
}

void TSectionPanel::LinkClick(const THyperLink& link, QPoint point) {
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    // The section of the list's selected item, looked up again: a link of a list that an
    // edit left behind acts on nothing.
    const int32_t row = List->currentRow();
    const int32_t index = row >= 0 && row < static_cast<int32_t>(items_.size())
                              ? SectionIndexOf(*doc, items_[static_cast<size_t>(row)])
                              : -1;
    const QPoint global = Description->mapToGlobal(point);
    TSectionEscWatch esc;
    // Works on a copy, since Cancelled refers to the local watch and must not stay behind in
    // services_ after this call. Each time the action asks, pending events are let through.
    TSectionPageActions actions = services_.Actions;
    actions.Cancelled = [&esc] { return esc.Poll(); };
    RunSectionLink(*doc, index, link.Id, global.x(), global.y(), actions);
    // The action may have closed or replaced the document.
    if (ActiveDocument()) Refresh();
}

// Previews only while the list matches the document: after an edit the change counters differ, and
// a running preview ends until a refresh has caught up. A point below the last row ends it too.
void TSectionPanel::HoverAt(int32_t y) {
    TDoc* doc = ActiveDocument();
    if (!doc) return;
    const bool previews = services_.HoverPreviews && services_.HoverPreviews();
    if (!previews || QWidget::mouseGrabber() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive || !List->isEnabled() ||
        doc->EditedHeaderFooter || doc->ChangeCounter != stamp_.Change) {
        EndHover();
        return;
    }
    const int32_t row = List->indexAt(QPoint(1, y)).row();
    const int32_t index = row >= 0 && row < static_cast<int32_t>(items_.size())
                              ? SectionIndexOf(*doc, items_[static_cast<size_t>(row)])
                              : -1;
    TSection* section = SectionAt(*doc, index);
    if (!section) {
        EndHover();
        return;
    }
    // The range ends at the offset of the last character: 12 characters give 11, and an empty or
    // missing last paragraph gives 0.
    const TPar* last = doc->GetParagraph(section->LastParagraph);
    const TDocRange range{
        {section->FirstParagraph, 0, 0, 0},
        {section->LastParagraph, last ? std::max(0, last->CharCount() - 1) : 0, 0, 0}};
    // During a preview the document's caret is the preview's, so the user's own is taken from the
    // saved copy. The section that holds it is not previewed.
    const TDocPosition caret =
        doc->TempHighlight.State != 0 ? doc->TempHighlight.SavedCaret : doc->Caret;
    if (SectionPositionIn(caret, range)) {
        EndHover();
        return;
    }
    doc->StartTemporaryHighlight(nullptr, range, true);
}

void TSectionPanel::EndHover() {
    TDoc* doc = ActiveDocument();
    if (doc && doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

// Without a document the layout is only noted, and Refresh carries it out once one is open.
void TSectionPanel::LayoutControls(int32_t width, int32_t height) {
    if (width <= 0) return;
    if (!ActiveDocument()) {
        layoutPending_ = true;
        return;
    }
    layoutPending_ = false;
    const int32_t a = ScaleByUIFont(2);
    const int32_t t = ScaleByUIFont(17);
    SectionsLabel->move(a, 0);
    // Takes 40 percent of the height but at most 100 pixels: a page 200 high gives 80, one 400
    // high gives 100.
    const int32_t listHeight = std::min(100, height * 40 / 100);
    List->setGeometry(a, t, std::max(0, width - 2 * a), std::max(0, listHeight));
    const int32_t labelTop = t + listHeight + a;
    PropertiesLabel->move(a, labelTop);
    const int32_t lineHeight = std::max(1, Description->LineHeight());
    // Only whole lines are shown. With a height of 400, a = 2, t = 17 and lines of 16, labelTop is
    // 119, 254 pixels remain, and 15 lines make a box 248 high.
    const int32_t lines = std::max(0, (height - t - labelTop - a - 8) / lineHeight);
    Description->VisibleLines = lines;
    Description->setGeometry(a, labelTop + t, std::max(0, width - 2 * a), lines * lineHeight + 8);
    TDoc* doc = ActiveDocument();
    Description->LayoutText(0, doc ? &StateOf(*doc)->DescriptionScroll : nullptr);
    // A new width may wrap the text differently: the next refresh lays it out again.
    built_ = false;
}

void TSectionPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (ActiveDocument())
        LayoutControls(width(), height());
    else
        layoutPending_ = true;
}

TSectionPanel* CreateSectionsPage(QWidget* parent, TSectionPageServices services) {
    auto* page = new TSectionPanel(std::move(services), parent);
    page->Refresh();
    return page;
}

void RefreshSectionsPage(TSectionPanel& page) {
    page.Refresh();
}

} // namespace vel
