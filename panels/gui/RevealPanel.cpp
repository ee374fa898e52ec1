/*
 * Shows the active document's formatting as linked text in a hyper box and acts on those links.
 * Refresh drives it: it compares a key of the document's present state with the key of the last
 * build, then keeps the page, waits for a typing pause, or rebuilds the text and hands it to Show.
 * Clicks, hints and hovers go through ShownDocument, so they act only while the text on the page
 * belongs to the active document. The box works on a scroll cell inside a per-document state, and
 * must release it before that state is dropped.
 */
#include "panels/gui/RevealPanel.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "panels/RevealActions.h"
#include "panels/RevealBuild.h"
#include "panels/gui/HyperBox.h"
#include "ui/WindowMetrics.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace vel {

TRevealPanel::TRevealPanel(TRevealPanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
    Caption = new QLabel(QStringLiteral("Reveal formatting"), this);
    Caption->adjustSize();
    SubjectBox = new QComboBox(this);
    SubjectBox->addItem(QStringLiteral("at current cursor position"));
    SubjectBox->addItem(QStringLiteral("of whole document"));
    // Connected after the entries are added, because adding the first one moves the current index
    // from -1 to 0 and would otherwise call SubjectChange during construction.
    connect(SubjectBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { SubjectChange(index); });
    ComparingLabel = new QLabel(QStringLiteral("Comparing formatting:"), this);
    QFont bold = ComparingLabel->font();
    bold.setBold(true);
    ComparingLabel->setFont(bold);
    ComparingLabel->adjustSize();
    ComparingLabel->hide();

    Box = new THyperBox(this);
    Box->Color = PanelColor();
    Box->PopupMenu = services_.PopupMenu;
    Box->OnLinkClick = [this](const THyperLink& link, QPoint) {
        LinkClick(link, (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    };
    Box->OnGetCursor = [this](int32_t id) { return GetLinkCursor(id); };
    Box->OnGetHint = [this](THyperHint& hint, int32_t id, int32_t id2) {
        GetLinkHint(hint, id, id2);
    };
    Box->OnHotLinkChange = [this] { HotLinkChange(); };
    Box->OnPopupCommand = [this](int32_t command) { PopupCommand(command); };

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kRevealTypingPause);
    connect(pause_, &QTimer::timeout, this, [this] { TypingPaused(); });
}

TRevealPanel::~TRevealPanel() {
    // The box may still hold a document's scroll cell.
    Box->LayoutText(0, nullptr);
}

// Packs the window colour with red in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
// This is the reverse of Qt's own QRgb order.
uint32_t TRevealPanel::PanelColor() const {
    const QColor c = palette().color(QPalette::Window);
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// Gives the active document only if the page was built for it. After a switch to another document
// this is null until the next Refresh, so links of the old text can't act on the new document.
TDoc* TRevealPanel::ShownDocument() const {
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    return doc && built_ && doc->Serial == shownSerial_ ? doc : nullptr;
}

int32_t TRevealPanel::GetSubject() const {
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    return doc ? RevealScopeOf(*doc) : rsCursor;
}

// Only drops the flag; the old text stays visible. Until the next Refresh rebuilds without
// consulting the key, ShownDocument gives null and links do nothing.
void TRevealPanel::ForgetText() {
    built_ = false;
}

// The flag tells the refresh decision that this call comes from the end of a pause and not from
// another keystroke.
void TRevealPanel::TypingPaused() {
    wholeAsked_ = true;
    Refresh();
}

// Does nothing while a link is being run, so the page and its state can't be replaced under
// RunRevealLink.
void TRevealPanel::Refresh() {
    if (busy_) return;
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    if (services_.IsOpen) {
        // The box lets go of a scroll cell before its state may go.
        if (!doc || doc->Serial != shownSerial_) Box->LayoutText(0, nullptr);
        ForgetClosedRevealStates(services_.IsOpen);
    }
    if (!doc) {
        // Nothing of a closed document stays on the page.
        pause_->stop();
        if (built_ || !page_.Text.empty()) {
            page_ = TRevealPage();
            built_ = false;
            shownSerial_ = 0;
            shown_ = TRevealRefreshKey();
            Box->Text.clear();
            Box->LayoutText(0, nullptr);
        }
        SubjectBox->setEnabled(false);
        return;
    }
    // The hover preview shows its fragment as the selection for a while: the page stays as
    // it is meanwhile.
    if (doc->TempHighlight.State != 0 && built_ && doc->Serial == shownSerial_) return;
    SubjectBox->setEnabled(true);
    TRevealDocState& state = RevealStateOf(*doc);
    TRevealRequest request;
    request.Scope = RevealScopeOf(*doc);
    request.PanelColor = static_cast<int32_t>(PanelColor());
    request.State = &state;
    TRevealRefreshKey key = RevealRefreshKeyOf(*doc, request);
    TRevealRefresh decision = TRevealRefresh::Rebuild;
    // Keys are comparable only for the same document; a first build or a switch goes straight to
    // Rebuild without waiting.
    if (built_ && doc->Serial == shownSerial_)
        decision = DecideRevealRefresh(shown_, key, wholeAsked_);
    // The request holds for one decision only. The earlier returns leave it set, so it survives
    // until a refresh gets this far.
    wholeAsked_ = false;
    if (decision == TRevealRefresh::Keep) return;
    if (decision == TRevealRefresh::Later) {
        pause_->start(); // a keystroke starts the pause again
        return;
    }
    // A page about to be built makes a pending pause pointless; left running, it would cause one
    // more refresh.
    pause_->stop();
    BuildRevealPageText(*doc, request, page_);
    // The key, the serial and the flag describe page_ together and must be set before Show, whose
    // layout asks ShownDocument for the scroll cell.
    shown_ = std::move(key);
    shownSerial_ = doc->Serial;
    built_ = true;
    Show(doc);
}

void TRevealPanel::FillSubjectBox(const TDoc& doc) {
    const int32_t scope = RevealScopeOf(doc);
    const QString first = doc.HasSelection() ? QStringLiteral("of current selection")
                                             : QStringLiteral("at current cursor position");
    const QString second = scope == rsHeader   ? QStringLiteral("of active header")
                           : scope == rsFooter ? QStringLiteral("of active footer")
                                               : QStringLiteral("of whole document");
    // Filling the box must not look like a user's choice, which would write the option and start
    // another Refresh. SubjectChange ignores calls while this is false, and the blocker holds back
    // the signal itself.
    subjectLive_ = false;
    {
        const QSignalBlocker blocker(SubjectBox);
        SubjectBox->setItemText(0, first);
        SubjectBox->setItemText(1, second);
        // Relies on the order of the scope values: those up to rsFooter pick the second entry,
        // later ones the first.
        SubjectBox->setCurrentIndex(scope <= rsFooter ? 1 : 0);
    }
    subjectLive_ = true;
}

void TRevealPanel::Show(TDoc* doc) {
    FillSubjectBox(*doc);
    const TRevealDocState* state = FindRevealState(*doc);
    const bool comparing = state && state->CompareState != 0;
    Caption->setVisible(!comparing);
    SubjectBox->setVisible(!comparing);
    ComparingLabel->setVisible(comparing);
    Box->Color = PanelColor();
    Box->Text = page_.Text;
    // Layout also lays out the text with the same scroll cell, so only one of the two branches is
    // needed.
    if (layoutPending_)
        Layout(width(), height());
    else
        Box->LayoutText(0, &RevealStateOf(*doc).ScrollPos);
}

// Places the controls from top to bottom, each position depending on the one before, and shrinks
// the box to a whole number of text lines.
void TRevealPanel::Layout(int32_t width, int32_t height) {
    layoutPending_ = false;
    const int32_t a = ScaleByUIFont(2);
    Caption->move(a, 0);
    SubjectBox->setGeometry(a, ScaleByUIFont(17), std::max(0, width - 2 * a),
                            SubjectBox->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the first row
    // below it.
    const int32_t subjectBottom = SubjectBox->geometry().bottom() + 1;
    const int32_t lineHeight = Box->LineHeight();
    // The 8 is set aside here and added back to the box height. With height 400, subject bottom
    // 40, margin 2 and line height 14, 350 / 14 gives 25 lines and a box 358 high, ending exactly
    // at 400.
    Box->VisibleLines = std::max(0, (height - subjectBottom - a - 8) / lineHeight);
    Box->setGeometry(a, subjectBottom + a, std::max(0, width - 2 * a),
                     lineHeight * Box->VisibleLines + 8);
    if (TDoc* doc = ShownDocument()) Box->LayoutText(0, &RevealStateOf(*doc).ScrollPos);
    ComparingLabel->move(a, std::max(0, (Box->y() - ComparingLabel->height()) / 2));
}

// Without a document the layout is only marked as due, and the next Show carries it out.
void TRevealPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (services_.ActiveDocument && services_.ActiveDocument())
        Layout(this->width(), this->height());
    else
        layoutPending_ = true;
}

// The choice is kept as one bit of the program's options and not in the panel; the other bits stay
// as they are.
void TRevealPanel::SubjectChange(int32_t index) {
    if (!subjectLive_) return;
    int32_t& flags = Options().Internal.InternalFlags;
    if (index != 0)
        flags |= reveal::REVEAL_FOR_DOC;
    else
        flags &= ~reveal::REVEAL_FOR_DOC;
    EditorHost().RequestUIUpdate();
    Refresh();
}

void TRevealPanel::LinkClick(const THyperLink& link, bool ctrl) {
    TDoc* doc = ShownDocument();
    if (!doc || busy_) return;
    // The click is handed over after its mouse event; a text built again since then may
    // number its places differently, and a link it no longer has only refreshes the page.
    const auto& links = Box->Layout().Links();
    if (std::find(links.begin(), links.end(), link) == links.end()) {
        built_ = false;
        Refresh();
        return;
    }
    if (doc->TempHighlight.State != 0 &&
        !(link.Id == rlSelectFragment || link.Id == rlSelectRange ||
          link.Id == rlSelectStyleParagraphs ||
          (link.Id >= rlObjects && link.Id <= rlFields + 1000))) {
        // Only the selecting links keep what the preview shows.
        doc->EndTemporaryHighlight();
    }
    TRevealLink clicked{link.Id, link.Id2, link.Hint, ctrl};
    // Running the link may lead back into Refresh, which returns at once while this is set. It has
    // to be reset on an exception too, or the panel would never refresh again.
    busy_ = true;
    bool done = false;
    try {
        done = RunRevealLink(*doc, page_, RevealStateOf(*doc), clicked);
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
    // A stale link did nothing: the text is built again for the document as it is now.
    if (!done) built_ = false;
    wholeAsked_ = true;
    Refresh();
    if (services_.FocusDocument) services_.FocusDocument();
}

// Ids 0 to 6 keep the arrow; 7 and above, and negative ids, get the hand.
Qt::CursorShape TRevealPanel::GetLinkCursor(int32_t id) const {
    return id >= 0 && id <= 6 ? Qt::ArrowCursor : Qt::PointingHandCursor;
}

void TRevealPanel::GetLinkHint(THyperHint& hint, int32_t id, int32_t id2) {
    TDoc* doc = ShownDocument();
    if (!doc) return;
    const std::string text = RevealLinkHint(*doc, page_, id, id2);
    QString shown = QString::fromStdString(text);
    // The hint text separates lines with carriage returns, while Qt breaks lines at line feeds.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    hint.Text = shown;
    // The style descriptions run long: their lines stay within half as much again as the
    // panel is wide.
    if (id >= 60 && id <= 63) hint.MaxWidth = width() * 3 / 2;
}

// Starts a temporary highlight for the link under the mouse, or ends the running one when there is
// no link, previews are off, the program is inactive or the link has no fragment.
void TRevealPanel::HotLinkChange() {
    TDoc* doc = ShownDocument();
    if (!doc) return;
    const THyperLink* hot = Box->HotLink();
    const bool previews = services_.HoverPreviews && services_.HoverPreviews() &&
                          QGuiApplication::applicationState() == Qt::ApplicationActive;
    TCompoundFragment fragment;
    bool objects = false;
    // The null test must come before the link is read, and the fragment is gathered last, once all
    // the cheaper conditions hold.
    if (previews && hot && !hot->Inert && !busy_ &&
        RevealPreviewFragment(*doc, page_, hot->Id, hot->Id2, fragment, objects)) {
        doc->StartTemporaryHighlight(&fragment, fragment.GetItem(0), objects);
        return;
    }
    if (doc->TempHighlight.State != 0) doc->EndTemporaryHighlight();
}

void TRevealPanel::PopupCommand(int32_t command) {
    RevealExpandAll(command);
    Refresh();
}

// The page belongs to its Qt parent. The first Refresh fills it at once, or disables the subject
// box if no document is active.
TRevealPanel* CreateRevealPage(QWidget* parent, TRevealPanelServices services) {
    auto* page = new TRevealPanel(std::move(services), parent);
    page->Refresh();
    return page;
}

void RefreshRevealPage(TRevealPanel& page) {
    page.Refresh();
}

} // namespace vel
