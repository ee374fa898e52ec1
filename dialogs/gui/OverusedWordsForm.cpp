// The "Overused Words" tool window.

#include "dialogs/gui/OverusedWordsForm.h"

#include "core/HookSlots.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "language/WordForms.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/StrLstEdit.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

// Drives a floating tool window with three pages that look for repeated words, count word
// frequencies and find overlong sentences in the current document. Button handlers read the option
// bits, run a search or count on the document, then select the result there; UpdateControls
// afterwards sets the buttons from the options and the stored state. Refresh is the centre of the
// frequency page: it decides whether the kept count still holds, counts again if not, and passes
// the entries on to sorting and FillList. A count lets events through while it runs, so flags on
// the form block re-entry, swallow input and silence control signals. Word lists are kept per
// language, and changes to the unwanted words are carried into the statistics the documents keep.
constexpr int32_t kOverusedWordsHelpTopic = 20020;
constexpr int32_t kCloseHeaderFooterCommand = 7200;
// FillList stores the formatted count under the first role and the unwanted flag under the second;
// TEntryDelegate reads both back when it paints a row. They start at Qt::UserRole so that they do
// not collide with Qt's own roles.
constexpr int kCountRole = Qt::UserRole;
constexpr int kUnwantedRole = Qt::UserRole + 1;

THookSlot<TOverusedWordsHost> overusedWordsHost("SetOverusedWordsHost");

TOverusedWordsHost& Host() {
    return overusedWordsHost.Get();
}

// Holds the one window. It is a function-local static, so it starts out empty and is filled by the
// first ShowOverusedWordsWindow.
std::unique_ptr<TOverusedWordsForm>& FormSlot() {
    static std::unique_ptr<TOverusedWordsForm> form;
    return form;
}

// A host hook takes precedence even when it returns null; the command document is asked only when
// no hook is set. Callers must therefore be ready for null.
TDoc* Document() {
    return Host().Document ? Host().Document() : FindCommandDocument();
}

// Without a hook the result holds the current document or nothing at all. A list from the hook may
// contain null entries as far as this code knows, so the loops over it test each pointer.
std::vector<TDoc*> Documents() {
    if (Host().Documents) return Host().Documents();
    std::vector<TDoc*> documents;
    if (TDoc* doc = Document()) documents.push_back(doc);
    return documents;
}

void StatusText(const std::string& text) {
    if (Host().ShowStatusText) Host().ShowStatusText(text);
}

// The message appears unless a hook is set and answers that messages are suppressed; with no hook
// it is shown.
void Inform(const std::string& text) {
    if (!Host().MessagesSuppressed || !Host().MessagesSuppressed()) ShowInfoMessage(text);
}

// Returns a reference into the options, so a handler that writes to it changes the stored setting
// directly and needs no separate save step here.
uint8_t& OptionBits() {
    return Options().OverusedWordsFlags;
}

bool Bit(uint8_t bit) {
    return (OptionBits() & bit) != 0;
}

// Header and footer editing ends before a search walks the text stories.
void LeaveHeaderFooterEditing(TDoc& doc) {
    // The range itself is not used; the true result alone says that a header or footer is being
    // edited and has to be closed by the command.
    TDocRange edited;
    if (doc.GetEditedHeaderFooterRange(edited))
        DialogServices().ExecuteCommand(kCloseHeaderFooterCommand);
}

// Splits a grouped entry into its names: "go / goes / went" gives three. At least one item comes
// back, an empty one for empty text, so callers may take front() without a test.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    for (size_t start = 0;;) {
        const size_t at = text.find(" / ", start);
        // At the last name the count passed to substr is npos, which takes the rest of the text.
        names.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return names;
        start = at + 3;
    }
}

// Keeps empty items, which ValidateWordSet relies on to reject them: "a,,b" gives "a", "" and "b",
// and "a," gives "a" and "".
std::vector<std::string> SplitItems(const std::string& line) {
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        items.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// Strips spaces but no tabs or other white space. For "  a b " the first kept index is 2 and the
// last is 4, so 4 - 2 + 1 = 3 characters remain; the inner space stays. Text of spaces alone gives
// an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An entry's row: the text at the left, cut with "..." at least 15 pixels before the count,
// which is bold at the right; unwanted entries in red. A row that does not fit shows it all
// in its hint.
class TEntryDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the flag, not a copy, so that a later change by the form is seen at the
    // next paint. The flag must outlive the delegate.
    explicit TEntryDelegate(const bool& hidden, QObject* parent)
        : QStyledItemDelegate(parent), hidden_(hidden) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        // While the form refreshes, rows are drawn as bare background, so the old entries do not
        // show as if they were current.
        if (hidden_) return;
        const QString count = index.data(kCountRole).toString();
        QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Set after the selection colour, so an unwanted entry stays red even when its row is
        // highlighted.
        if (index.data(kUnwantedRole).toBool()) colour = Qt::red;
        painter->save();
        painter->setPen(colour);
        QFont bold = option.font;
        bold.setBold(true);
        // Measured with the bold font the count is drawn in; the normal font would give a wrong
        // width and let the text run too close to it.
        const int countWidth = QFontMetrics(bold).horizontalAdvance(count);
        const QRect inner = option.rect.adjusted(4, 0, -4, 0);
        painter->setFont(bold);
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, count);
        painter->setFont(option.font);
        // With a row 200 pixels wide, inner is 192; a count of 30 pixels leaves 192 - 30 - 15 =
        // 147 for the text. In a very narrow list the difference would be negative, hence the
        // floor of 0.
        const QString text = QFontMetrics(option.font)
                                 .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             std::max(0, inner.width() - countWidth - 15));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    // Adds up the widths of text and count in the same fonts as paint, plus the gap of 15, and
    // compares the sum with the viewport. Returning true tells the view that the event was
    // handled, also when there is nothing to show.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (!event || !view || !index.isValid()) return false;
        QFont bold = option.font;
        bold.setBold(true);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString count = index.data(kCountRole).toString();
        const int width = QFontMetrics(option.font).horizontalAdvance(text) +
                          QFontMetrics(bold).horizontalAdvance(count) + 15;
        if (width <= view->viewport()->width()) {
            // A hint left from a longer row would otherwise stay up while the mouse rests on a row
            // that fits.
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), text + "   " + count, view);
        return true;
    }

private:
    const bool& hidden_;
};

} // namespace

// Replaces the whole set of hooks at once; a hook left empty in the new set falls back to the
// default behaviour of the helpers above.
void SetOverusedWordsHost(TOverusedWordsHost host) {
    Host() = std::move(host);
}

// Null until the window has first been shown and again after FreeOverusedWordsForm. A closed
// window is merely hidden and is still returned.
TOverusedWordsForm* OverusedWordsForm() {
    return FormSlot().get();
}

// Destroys the window with its entries and stored repetition; the next ShowOverusedWordsWindow
// builds a new one and takes the position from the options again.
void FreeOverusedWordsForm() {
    FormSlot().reset();
}

// Creates the window on the first call and reuses it later. A negative page keeps the page that is
// open.
void ShowOverusedWordsWindow(int32_t page) {
    if (!FormSlot()) {
        FormSlot() = std::make_unique<TOverusedWordsForm>();
        TOverusedWordsForm& form = *FormSlot();
        // A stored 0 means that no position is known, and is turned into kNoPosition for the base
        // class. Each coordinate is judged by itself.
        form.SavedLeft =
            Options().OverusedX ? Options().OverusedX : TFloatingNonModalForm::kNoPosition;
        form.SavedTop =
            Options().OverusedY ? Options().OverusedY : TFloatingNonModalForm::kNoPosition;
    }
    TOverusedWordsForm& form = *FormSlot();
    if (page >= 0) form.PgCtrl->setCurrentIndex(page);
    if (!form.isVisible()) form.ShowFloating();
    form.raise();
    form.activateWindow();
    // Changing the page or activating the window may already have refreshed it, but neither is
    // certain to happen. If one did, this call finds the count still current and just updates the
    // controls.
    form.Refresh(false);
}

TOverusedWordsForm::TOverusedWordsForm(QWidget* parent) : TFloatingNonModalForm(parent) {
    setWindowTitle("Overused Words");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetHelpTopic(kOverusedWordsHelpTopic);
    // Must come before the lines below, which use the number edits it creates.
    BuildControls();
    DistanceEdt->installEventFilter(this);
    SentSizeEdt->installEventFilter(this);
    settingControls_ = true;
    // The limits match Min and Max of the edits, so a stored value out of range still gives a
    // valid number: 0 shows as 1 here and as 2 for the sentence size, and 900 shows as 500 in
    // both.
    DistanceEdt->SetValue(std::clamp(Options().MinDistance, 1, 500));
    SentSizeEdt->SetValue(std::clamp(Options().SentSize, 2, 500));
    settingControls_ = false;
    UpdateControls();
}

TOverusedWordsForm::~TOverusedWordsForm() {
    if (counting_) qApp->removeEventFilter(this);
}

// Builds all three pages first and connects the page signal last.
void TOverusedWordsForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    PgCtrl = new QTabWidget(this);
    PgCtrl->addTab(BuildRepetitionsPage(), " Repetitions ");
    PgCtrl->addTab(BuildFrequenciesPage(), " Frequencies ");
    PgCtrl->addTab(BuildSentencesPage(), "Overlong Sentences");
    layout->addWidget(PgCtrl);
    auto* bottom = new QHBoxLayout;
    CloseBtn = new QPushButton("Close", this);
    bottom->addStretch();
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);
    resize(ScaleByUIFont(529), ScaleByUIFont(178) + CloseBtn->sizeHint().height() + 40);
    // QTabWidget emits currentChanged when its first tab is added. Connected any earlier, Refresh
    // would run UpdateControls while the widgets of the later pages were still null.
    connect(PgCtrl, &QTabWidget::currentChanged, this, [this] { Refresh(false); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

QWidget* TOverusedWordsForm::BuildRepetitionsPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Options", page), 0, 0);
    InflectChkBx = new QCheckBox("Report in&flected forms", page);
    InflectCustomBtn = new QPushButton("&Custom...", page);
    HomophoneChkBx = new QCheckBox("Report &homophones", page);
    HomophoneCustomBtn = new QPushButton("C&ustom...", page);
    grid->addWidget(InflectChkBx, 1, 0);
    grid->addWidget(InflectCustomBtn, 1, 1);
    grid->addWidget(HomophoneChkBx, 2, 0);
    grid->addWidget(HomophoneCustomBtn, 2, 1);
    DistanceEdt = new TUpDownEdit(page);
    DistanceEdt->SetNrOfDigitsAfterSeparator(0);
    DistanceEdt->Min = 1;
    DistanceEdt->Max = 500;
    DistanceEdt->Increment = 1;
    DistanceEdt->setFixedWidth(ScaleByUIFont(48));
    auto* distance = new QHBoxLayout;
    distance->addWidget(
        BuddyLabel("Ign&ore repetitions\nseparated by at least", DistanceEdt, page));
    distance->addWidget(DistanceEdt);
    // The up-down arrows are placed beside the edit and are not in this layout, so their width is
    // left free by hand.
    distance->addSpacing(DistanceEdt->UpDown->width() + 2); // the arrows
    distance->addWidget(new QLabel("words", page));
    distance->addStretch();
    grid->addLayout(distance, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    PrevWordBtn = new QPushButton("&Previous", page);
    NextWordBtn = new QPushButton("&Next", page);
    NextWordBtn->setDefault(true);
    IgnoreBtn = new QPushButton("Always &Ignore", page);
    IgnoreListBtn = new QPushButton("Words to I&gnore...", page);
    for (QPushButton* b : {PrevWordBtn, NextWordBtn, IgnoreBtn, IgnoreListBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 4, 1);
    // toggled also fires when UpdateControls calls setChecked, unlike clicked. The two handlers
    // therefore return at once while settingControls_ is set.
    connect(InflectChkBx, &QCheckBox::toggled, this, [this] { InflectChkBxClick(); });
    connect(HomophoneChkBx, &QCheckBox::toggled, this, [this] { HomophoneChkBxClick(); });
    // The number is the index of the list in WordlistBtnClick: 0 for words to ignore, 1 for
    // inflected forms, 2 for homophones and 3 for unwanted words.
    connect(InflectCustomBtn, &QPushButton::clicked, this, [this] { WordlistBtnClick(1); });
    connect(HomophoneCustomBtn, &QPushButton::clicked, this, [this] { WordlistBtnClick(2); });
    connect(IgnoreListBtn, &QPushButton::clicked, this, [this] { WordlistBtnClick(0); });
    connect(PrevWordBtn, &QPushButton::clicked, this, [this] { FindWordBtnClick(false); });
    connect(NextWordBtn, &QPushButton::clicked, this, [this] { FindWordBtnClick(true); });
    connect(IgnoreBtn, &QPushButton::clicked, this, [this] { IgnoreBtnClick(); });
    return page;
}

QWidget* TOverusedWordsForm::BuildFrequenciesPage() {
    static constexpr const char* kHints[6] = {
        "Sort in alphabetical order", "Sort by frequency", "Bring unwanted words to top",
        "Group inflected forms",      "Report numerals",   "Report phrases"};
    static constexpr int32_t kGlyphs[6] = {1000000015, 1000000016, 1000000029,
                                           1000000030, 1000000031, 1000000032};
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    WordLstBx = new QListWidget(page);
    WordLstBx->setUniformItemSizes(true);
    // Passes refreshing_ by reference as the delegate's hidden flag, so setting it on the form
    // blanks the rows without touching the items.
    WordLstBx->setItemDelegate(new TEntryDelegate(refreshing_, WordLstBx));
    WordLstBx->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* head = new QHBoxLayout;
    head->addWidget(BuddyLabel("&Words && phrases:", WordLstBx, page));
    head->addStretch();
    // Square glyph buttons, 22 pixels at 96 dots per inch, 3 apart.
    const int32_t side = ScaleByUIFont(22);
    head->setSpacing(ScaleByUIFont(3));
    for (int i = 0; i < 6; ++i) {
        ToolBtns[i] = new QToolButton(page);
        ToolBtns[i]->setCheckable(true);
        ToolBtns[i]->setAutoRaise(true);
        ToolBtns[i]->setToolTip(kHints[i]);
        ToolBtns[i]->setIcon(ToolbarGlyph(kGlyphs[i]));
        ToolBtns[i]->setFixedSize(side, side);
        head->addWidget(ToolBtns[i]);
        // Buttons are numbered from 1 in ToolButtonClick, hence i + 1. The clicked signal is not
        // emitted by setChecked, so UpdateControls can set these buttons without calling the
        // handler again.
        connect(ToolBtns[i], &QToolButton::clicked, this, [this, i] { ToolButtonClick(i + 1); });
    }
    grid->addLayout(head, 0, 0);
    grid->addWidget(WordLstBx, 1, 0);
    AbortedPnl = new QWidget(page);
    auto* aborted = new QVBoxLayout(AbortedPnl);
    aborted->addStretch();
    aborted->addWidget(new QLabel("Operation aborted by user.", AbortedPnl), 0, Qt::AlignHCenter);
    ResumeBtn = new QPushButton("Resume", AbortedPnl);
    aborted->addWidget(ResumeBtn, 0, Qt::AlignHCenter);
    aborted->addStretch();
    // Shares the grid cell of the word list. UpdateControls shows one of the two, depending on
    // interrupted_.
    grid->addWidget(AbortedPnl, 1, 0);
    AbortedPnl->hide();
    auto* buttons = new QVBoxLayout;
    PrevOccurBtn = new QPushButton("&Previous Occurence", page);
    NextOccurBtn = new QPushButton("&Next Occurence", page);
    SelAllBtn = new QPushButton("Select &All Occurences", page);
    UnwantedBtn = new QPushButton("&Unwanted Words && Phrases...", page);
    AddUnwantedBtn = new QPushButton("+", page);
    AddUnwantedBtn->setToolTip("Add highlighted item to Unwanted Words & Phrases");
    RmvUnwantedBtn = new QPushButton("\u2013", page);
    RmvUnwantedBtn->setToolTip("Remove highlighted item from Unwanted Words & Phrases");
    for (QPushButton* b : {PrevOccurBtn, NextOccurBtn, SelAllBtn, UnwantedBtn})
        buttons->addWidget(b);
    auto* plusMinus = new QHBoxLayout;
    plusMinus->addWidget(AddUnwantedBtn);
    plusMinus->addWidget(RmvUnwantedBtn);
    buttons->addLayout(plusMinus);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);
    // The current row also changes when FillList clears and refills the list; settingControls_
    // keeps those changes from being taken for a choice by the user.
    connect(WordLstBx, &QListWidget::currentRowChanged, this, [this] {
        if (!settingControls_) WordLstBxClick();
    });
    connect(WordLstBx, &QListWidget::itemDoubleClicked, this, [this] { SelAllBtnClick(); });
    connect(WordLstBx, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Send to &Clipboard", this, [this] { SendToClipboardMenuItemClick(); });
        menu.exec(WordLstBx->viewport()->mapToGlobal(at));
    });
    connect(ResumeBtn, &QPushButton::clicked, this, [this] { ResumeBtnClick(); });
    connect(PrevOccurBtn, &QPushButton::clicked, this, [this] { FindWordBtn2Click(false); });
    connect(NextOccurBtn, &QPushButton::clicked, this, [this] { FindWordBtn2Click(true); });
    connect(SelAllBtn, &QPushButton::clicked, this, [this] { SelAllBtnClick(); });
    connect(UnwantedBtn, &QPushButton::clicked, this, [this] { UnwantedBtnClick(); });
    connect(AddUnwantedBtn, &QPushButton::clicked, this, [this] { AddRmvUnwantedBtnClick(true); });
    connect(RmvUnwantedBtn, &QPushButton::clicked, this, [this] { AddRmvUnwantedBtnClick(false); });
    return page;
}

QWidget* TOverusedWordsForm::BuildSentencesPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    SentSizeEdt = new TUpDownEdit(page);
    SentSizeEdt->SetNrOfDigitsAfterSeparator(0);
    SentSizeEdt->Min = 2;
    SentSizeEdt->Max = 500;
    SentSizeEdt->Increment = 1;
    SentSizeEdt->setFixedWidth(ScaleByUIFont(48));
    auto* size = new QHBoxLayout;
    size->addWidget(BuddyLabel("&Sentences of at least", SentSizeEdt, page));
    size->addWidget(SentSizeEdt);
    size->addSpacing(SentSizeEdt->UpDown->width() + 2);
    size->addWidget(new QLabel("words are overlong", page));
    size->addStretch();
    grid->addLayout(size, 0, 0);
    auto* buttons = new QVBoxLayout;
    PrevSentBtn = new QPushButton("&Previous", page);
    NextSentBtn = new QPushButton("&Next", page);
    NextSentBtn->setDefault(true);
    buttons->addWidget(PrevSentBtn);
    buttons->addWidget(NextSentBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);
    grid->setRowStretch(1, 1);
    connect(PrevSentBtn, &QPushButton::clicked, this, [this] { FindSentBtnClick(false); });
    connect(NextSentBtn, &QPushButton::clicked, this, [this] { FindSentBtnClick(true); });
    return page;
}

// Coming back to the window refreshes it, since the document may have been edited in the meantime.
// Leaving it clears the status text, which may still show the word count of a sentence.
void TOverusedWordsForm::changeEvent(QEvent* event) {
    TFloatingNonModalForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow())
        Refresh(false);
    else
        StatusText("");
}

// Sends a rejected dialog through the Close button's handler, so the window position is stored on
// this way out too.
void TOverusedWordsForm::reject() {
    CloseBtnClick();
}

// Serves two purposes: it is installed on the two number edits for good, and on the whole
// application while a count runs.
bool TOverusedWordsForm::eventFilter(QObject* watched, QEvent* event) {
    // The layout places the number edits after they were shown: their arrows follow.
    if ((watched == DistanceEdt || watched == SentSizeEdt) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        static_cast<TUpDownEdit*>(watched)->AttachUpDown();
    if (!counting_) return TFloatingNonModalForm::eventFilter(watched, event);
    // While the document counts, Esc cancels and other input waits.
    switch (event->type()) {
    case QEvent::KeyPress:
        // Sets a flag and does nothing else; the count stops when its Cancelled hook next returns
        // the flag. Other keys are swallowed as well.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) cancel_ = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    // Swallowed with the input, so that no window is closed from under the running count.
    case QEvent::Close:
        return true;
    default:
        // Events such as painting and timers go on to their receivers, which keeps the windows
        // drawn during the count.
        return false;
    }
}

// Called from the Cancelled hook, again and again during a count. The pending events it handles
// include the Esc that sets cancel_, so without it a count could not be stopped.
void TOverusedWordsForm::KeepResponsive() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
}

// The stored ranges count as current while their document is still the active one and its mark is
// not zero. The stored pointer is compared but never followed, so it may be out of date.
bool TOverusedWordsForm::RepetitionShown() const {
    TDoc* doc = Document();
    return doc && doc == repetitionDoc_ && doc->OverusedWordsMark != 0;
}

// A repetition on show decides the language, as the word pair may be in another language than most
// of the text. Next comes the predominant language of the document, and 0x0409 if there is no
// document.
int32_t TOverusedWordsForm::CurrentLanguage(TDoc* doc) const {
    if (RepetitionShown()) return repetitionLanguage_;
    return doc ? doc->GetPredominantLanguage() : 0x0409;
}

void TOverusedWordsForm::Refresh(bool keepCounts) {
    // The count lets events through: an activation or a page change then must not start
    // a second count inside the first.
    if (counting_) return;
    TDoc* doc = Document();
    // The other pages need no counts. After a cancelled count nothing is counted until Resume
    // clears interrupted_; otherwise the next activation would start the same long count again.
    if (PgCtrl->currentIndex() != pgFrequencies || !doc || interrupted_) {
        UpdateControls();
        return;
    }
    // The alphabetical bit is left out on purpose: the order can be changed from the existing
    // entries, so it does not make a count out of date.
    const uint8_t bits =
        OptionBits() & (owUnwantedToTop | owGroupInflected | owNumerals | owPhrases);
    // Read before the count starts and stored after it, so a change to the document in between
    // makes the next refresh count again.
    const uint32_t serials[2] = {doc->GetLastOperationSerial(), doc->GetNextRedoSerial()};
    const TWordStatistics* kept = doc->KeptWordStatistics();
    // The list is kept when the document, both serials and the option bits are unchanged and the
    // statistics have not been forgotten. The last test catches a changed word list, which leaves
    // the serials as they were.
    if (!keepCounts && doc == countedDoc_ && serials[0] == countedSerials_[0] &&
        serials[1] == countedSerials_[1] && bits == countedBits_ && kept &&
        kept->Stamps[0] != TWordStatistics::ForgottenSerial) {
        UpdateControls();
        return;
    }
    // The selected entry's first name and its row counted from the top row.
    std::string selected;
    int32_t rowFromTop = 0;
    if (const TFrequencyEntry* entry = SelectedEntry()) {
        // For a grouped entry the first name stands for the whole group, because the joined text
        // may differ after the new count.
        selected = SplitNames(entry->Text).front();
        // The list scrolls by whole rows, so the scroll value is the index of the top row: row 12
        // with a scroll value of 10 gives 2.
        rowFromTop = WordLstBx->currentRow() - WordLstBx->verticalScrollBar()->value();
    }
    if (!keepCounts) {
        AbortedPnl->hide();
        WordLstBx->show();
        // From here the old rows paint blank, and counting_ turns on the input block in
        // eventFilter and the early return above.
        refreshing_ = true;
        counting_ = true;
        cancel_ = false;
        qApp->installEventFilter(this);
        StatusText(RetrievingWordFrequenciesMessage);
        TWordCountHooks hooks = WordCountHooks();
        hooks.Cancelled = [this] {
            KeepResponsive();
            return cancel_;
        };
        // The status bar's progress shows how far the count is, unless another one is on.
        TEditorHost& host = EditorHost();
        // Ends the progress display on leaving the block, including the early return after a
        // cancelled count. Host stays null when another progress was already running, so that one
        // is not ended here.
        struct TProgressScope {
            TEditorHost* Host = nullptr;
            ~TProgressScope() {
                if (Host) Host->EndProgress();
            }
        } progress;
        if (!host.ProgressRunning()) {
            host.BeginProgress(WordFrequenciesProgressEnd, RetrievingWordFrequenciesMessage);
            progress.Host = &host;
            hooks.Progress = [&host](int32_t position) { host.SetProgress(position); };
        }
        const TWordStatistics* statistics = doc->BuildWordFrequencies(hooks);
        // Undone before the result is looked at, so that a cancelled count also gives input back
        // to the user.
        qApp->removeEventFilter(this);
        counting_ = false;
        refreshing_ = false;
        StatusText("");
        if (!statistics) {
            interrupted_ = true;
            // Emptied before the list widget, because clear() can signal a row change and
            // UpdateControls then reads entries_.
            entries_.clear();
            WordLstBx->clear();
            // Without a counted document the next refresh after Resume cannot take the old list
            // for a current one.
            countedDoc_ = nullptr;
            UpdateControls();
            return;
        }
        // Kept for everything that later deals with these entries: sorting, display, clipboard
        // text and the unwanted list must use the language they were counted in.
        language_ = statistics->Language;
        TFrequencyOptions options;
        options.Numerals = Bit(owNumerals);
        options.Phrases = Bit(owPhrases);
        options.GroupInflected = Bit(owGroupInflected);
        options.Alphabetical = Bit(owAlphabetical);
        options.UnwantedToTop = Bit(owUnwantedToTop);
        entries_ = BuildFrequencyList(*statistics, GetOverusedWordsData(language_), options);
        countedDoc_ = doc;
        countedSerials_[0] = serials[0];
        countedSerials_[1] = serials[1];
        countedBits_ = bits;
    } else {
        // The entries stay the same and are just put in order again, which is quick enough to do
        // at each click.
        SortEntries();
    }
    FillList(selected, rowFromTop);
    UpdateControls();
}

// By frequency, higher counts come first and equal counts go by lower-case text: the 40, cat 12,
// and 40 becomes and, the, cat. Alphabetically the same words give and, cat, the.
void TOverusedWordsForm::SortEntries() {
    const TOverusedWords_LangData& data = GetOverusedWordsData(language_);
    const bool alphabetical = Bit(owAlphabetical);
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&](const TFrequencyEntry& a, const TFrequencyEntry& b) {
                         if (!alphabetical && a.Count != b.Count) return a.Count > b.Count;
                         return data.Lower(a.Text) < data.Lower(b.Text);
                     });
    // Done after the sort and with a stable partition, so that both the unwanted and the other
    // entries keep the order just made.
    if (Bit(owUnwantedToTop))
        std::stable_partition(entries_.begin(), entries_.end(),
                              [](const TFrequencyEntry& e) { return e.Unwanted; });
}

// One line for the clipboard, with a tab between text and count so that the two can be pasted as
// columns.
std::string TOverusedWordsForm::EntryLine(const TFrequencyEntry& entry) {
    return entry.Text + "\t" + FormatIntegerSpaced(entry.Count);
}

// Rebuilds the rows in the order of entries_; row i must remain entry i, since SelectedEntry uses
// the row as an index. It then selects the entry with the given name at its former distance from
// the top.
void TOverusedWordsForm::FillList(const std::string& selectName, int32_t rowFromTop) {
    settingControls_ = true;
    refreshing_ = true;
    WordLstBx->clear();
    // An entry whose whole text is the name wins over one that merely contains it in a group. With
    // grouping on, "go" finds "go / goes" as a partial match; with neither match, the first row is
    // selected.
    int32_t select = -1, partial = -1;
    const TOverusedWords_LangData& data = GetOverusedWordsData(language_);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TFrequencyEntry& entry = entries_[i];
        auto* item = new QListWidgetItem(
            QString::fromStdU16String(LanguageTextToWide(language_, entry.Text)));
        item->setData(kCountRole, QString::fromStdString(FormatIntegerSpaced(entry.Count)));
        item->setData(kUnwantedRole, entry.Unwanted);
        WordLstBx->addItem(item);
        if (select < 0 && !selectName.empty()) {
            if (entry.Text == selectName)
                select = int32_t(i);
            else if (partial < 0 && Bit(owGroupInflected))
                for (const std::string& name : SplitNames(entry.Text))
                    if (data.SameWord(name, selectName)) partial = int32_t(i);
        }
    }
    if (select < 0) select = partial;
    if (select < 0 && !entries_.empty()) select = 0;
    // Cleared before the row is selected and scrolled to, so that painting shows the new rows
    // again.
    refreshing_ = false;
    if (select >= 0) {
        WordLstBx->setCurrentRow(select);
        // Puts the entry as far below the top as before: new row 30 with a distance of 2 scrolls
        // to 28. A negative distance, from a selection scrolled out above, counts as 0.
        WordLstBx->verticalScrollBar()->setValue(std::max(0, select - std::max(0, rowFromTop)));
    }
    settingControls_ = false;
    // Rows may have been painted blank while refreshing_ was set, so the visible part is drawn
    // anew.
    WordLstBx->viewport()->update();
}

// Null when no row is selected or the row lies beyond the entries. The pointer leads into entries_
// and is valid until that vector changes.
const TFrequencyEntry* TOverusedWordsForm::SelectedEntry() const {
    const int row = WordLstBx->currentRow();
    return row >= 0 && size_t(row) < entries_.size() ? &entries_[size_t(row)] : nullptr;
}

// Sets the controls from the options, interrupted_ and the selected entry, and never the other way
// round. It may be called at any time after BuildControls, as settingControls_ keeps the check
// boxes from writing back.
void TOverusedWordsForm::UpdateControls() {
    settingControls_ = true;
    InflectChkBx->setChecked(Bit(owInflectedForms));
    HomophoneChkBx->setChecked(Bit(owHomophones));
    InflectCustomBtn->setEnabled(InflectChkBx->isChecked());
    HomophoneCustomBtn->setEnabled(HomophoneChkBx->isChecked());
    IgnoreBtn->setEnabled(RepetitionShown());
    // The two sort buttons show one bit and its opposite, so exactly one of them is down.
    ToolBtns[0]->setChecked(Bit(owAlphabetical));
    ToolBtns[1]->setChecked(!Bit(owAlphabetical));
    const uint8_t toggles[4] = {owUnwantedToTop, owGroupInflected, owNumerals, owPhrases};
    for (int i = 0; i < 4; ++i)
        ToolBtns[i + 2]->setChecked(Bit(toggles[i]));
    AbortedPnl->setVisible(interrupted_);
    WordLstBx->setVisible(!interrupted_);
    const bool listed = !interrupted_ && !entries_.empty();
    for (QPushButton* b : {PrevOccurBtn, NextOccurBtn, SelAllBtn})
        b->setEnabled(listed);
    UnwantedBtn->setEnabled(!interrupted_);
    // For a group the two flags can both be against adding: if just "goes" of "go / goes" is
    // unwanted, anyUnwanted is true and allWanted false, so the group can be removed but not
    // added.
    bool anyUnwanted = false, allWanted = true;
    if (const TFrequencyEntry* entry = listed ? SelectedEntry() : nullptr) {
        const TOverusedWords_LangData& data = GetOverusedWordsData(language_);
        for (const std::string& name : SplitNames(entry->Text)) {
            const bool unwanted =
                std::any_of(data.UnwantedWords.begin(), data.UnwantedWords.end(),
                            [&](const std::string& w) { return data.SameWord(w, name); });
            anyUnwanted = anyUnwanted || unwanted;
            allWanted = allWanted && !unwanted;
        }
    }
    AddUnwantedBtn->setEnabled(listed && allWanted);
    RmvUnwantedBtn->setEnabled(listed && anyUnwanted);
    settingControls_ = false;
}

// The option matters to the next repetition search and not to the frequency list, so no refresh is
// needed. UpdateControls enables or disables the Custom button to match.
void TOverusedWordsForm::InflectChkBxClick() {
    if (settingControls_) return;
    OptionBits() = uint8_t(InflectChkBx->isChecked() ? OptionBits() | owInflectedForms
                                                     : OptionBits() & ~owInflectedForms);
    UpdateControls();
}

void TOverusedWordsForm::HomophoneChkBxClick() {
    if (settingControls_) return;
    OptionBits() = uint8_t(HomophoneChkBx->isChecked() ? OptionBits() | owHomophones
                                                       : OptionBits() & ~owHomophones);
    UpdateControls();
}

// Changes the option bit first and then refreshes from it. The first two buttons set or clear one
// shared bit, while the other four each flip their own.
void TOverusedWordsForm::ToolButtonClick(int32_t button) {
    uint8_t& bits = OptionBits();
    switch (button) {
    // Clicking a sort button that is already down releases it in Qt; the bit stays as it is and
    // UpdateControls presses the button again.
    case 1:
        if (!(bits & owAlphabetical)) bits |= owAlphabetical;
        break;
    case 2:
        if (bits & owAlphabetical) bits &= uint8_t(~owAlphabetical);
        break;
    case 3:
        bits ^= owUnwantedToTop;
        break;
    case 4:
        bits ^= owGroupInflected;
        break;
    case 5:
        bits ^= owNumerals;
        break;
    case 6:
        bits ^= owPhrases;
        break;
    default:
        return;
    }
    // Sorting needs no new count; the other buttons change what the list holds.
    Refresh(button <= 2);
}

// Checks a line as typed in the list editor. "problem,problematic" passes as a pair and as a set,
// "bad,worse,worst" as a set alone, and "a, ,b" fails in both cases because of the blank item.
bool TOverusedWordsForm::ValidateWordSet(const std::string& line, bool pair) {
    if (line.empty() || line.back() == ',') return false;
    const std::vector<std::string> items = SplitItems(line);
    if (std::any_of(items.begin(), items.end(),
                    [](const std::string& i) { return Trimmed(i).empty(); }))
        return false;
    return pair ? items.size() == 2 : items.size() >= 2;
}

// Brings lines to one form: " close , closing,," becomes "close,closing", while "close," has a
// single word left and is dropped.
void TOverusedWordsForm::TidyWordSets(std::vector<std::string>& lines) {
    // Runs from the end, so that erasing a line does not shift those still to be visited.
    for (size_t n = lines.size(); n-- > 0;) {
        std::vector<std::string> words;
        for (const std::string& item : SplitItems(Trimmed(lines[n])))
            if (std::string word = Trimmed(item); !word.empty()) words.push_back(std::move(word));
        if (words.size() < 2) {
            lines.erase(lines.begin() + std::ptrdiff_t(n));
            continue;
        }
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : ",") + word;
        lines[n] = std::move(joined);
    }
}

// Edits one of the four word lists of the current language. The tag indexes both kEditors and
// lists, so the two arrays must stay in the same order.
void TOverusedWordsForm::WordlistBtnClick(int32_t tag) {
    struct TListEditor {
        const char *Caption, *Label, *Note;
    };
    static constexpr TListEditor kEditors[4] = {
        {"Words to ignore: %s", "Word to &ignore:",
         "Enter word pairs.\nSeparate words with a comma.\n\nExample: problem,problematic"},
        {"Inflected forms: %s", "&Inflected forms:",
         "Enter sets of two or more words.\nSeparate words with a "
         "comma.\n\nExamples:\nclose,closing\nbad,worse,worst"},
        {"Homophones: %s", "&Homophones:",
         "Enter sets of two or more words.\nSeparate words with a "
         "comma.\n\nExamples:\nI,eye\nallusion,elusion,illusion"},
        {"Unwanted words: %s", "&Unwanted words && phrases:", nullptr},
    };
    if (tag < 0 || tag > 3) return;
    TDoc* doc = Document();
    const int32_t language = CurrentLanguage(doc);
    TOverusedWords_LangData& data = GetOverusedWordsData(language);
    std::vector<std::string>* lists[4] = {&data.WordsToIgnore, &data.CustomInflectedForms,
                                          &data.CustomHomophones, &data.UnwantedWords};
    const TListEditor& e = kEditors[tag];
    TStringListEditor editor;
    std::string caption = e.Caption;
    caption.replace(caption.find("%s"), 2, GetLangManager().GetLangName(uint32_t(language)));
    editor.Caption = caption;
    editor.LabelCaption = e.Label;
    editor.Language = uint32_t(language);
    editor.HelpTopic = kOverusedWordsHelpTopic;
    // Unwanted words are single words or phrases rather than comma-separated sets, so they get
    // neither this check nor the tidying below.
    if (tag < 3)
        editor.ItemCheck = [tag](const std::string& line) {
            return ValidateWordSet(line, tag == 0);
        };
    if (e.Note)
        editor.Init = [note = e.Note](TStrLstEditForm& form) {
            // The form's parent widget owns the label. It is placed below the list when that
            // widget has a grid layout.
            auto* label = new QLabel(note, form.StrLstBx->parentWidget());
            if (auto* grid = qobject_cast<QGridLayout*>(form.StrLstBx->parentWidget()->layout()))
                grid->addWidget(label, 3, 0, 1, 2);
        };
    // The editor works on a copy, so cancelling leaves the stored list as it was.
    std::vector<std::string> items = *lists[tag];
    if (!EditStringList(items, editor)) return;
    if (tag < 3) TidyWordSets(items);
    *lists[tag] = std::move(items);
    // These two lists are also extended by the Always Ignore and + buttons, which find the place
    // with upper_bound and so need them sorted.
    if (tag == 0 || tag == 3) std::sort(lists[tag]->begin(), lists[tag]->end());
    // Must follow the change of a list, so that what is indexed agrees with the new words.
    data.IndexCustomLists();
    if (tag == 3) {
        // Every count marked the words of the old list.
        for (TDoc* d : Documents())
            if (d) d->ForgetWordStatistics();
        // Makes Refresh count again even though the document and its serials have not changed.
        countedDoc_ = nullptr;
        Refresh(false);
    }
    UpdateControls();
}

// Selects all ranges in the document and leaves the caret at the end of the range numbered
// caretRange. An empty list changes nothing.
void TOverusedWordsForm::SelectRanges(TDoc& doc, const std::vector<TDocRange>& ranges,
                                      int32_t caretRange) {
    if (ranges.empty()) return;
    const TDocRange& first = ranges.front();
    doc.SetSelection(first.Start.Par, first.Start.Offset, first.End.Par, first.End.Offset, 0);
    if (ranges.size() > 1) {
        // One multiple selection, made at once rather than range by range.
        doc.Selection->SetCount(int32_t(ranges.size()));
        for (size_t i = 0; i < ranges.size(); ++i) {
            const TDocRange& r = ranges[i];
            doc.Selection->GetItem(int32_t(i)) = {{r.Start.Par, r.Start.Offset, 0, INT32_MAX},
                                                  {r.End.Par, r.End.Offset, 0, 0}};
        }
        doc.NormalizeFragment(*doc.Selection);
        doc.UpdateSelectionFormat();
        doc.Repaint();
    }
    // The last range is brought into view first, then the caret's.
    const TDocRange& last = ranges.back();
    doc.SetCaret(last.Start.Par, last.Start.Offset);
    doc.ScrollToCaret(ranges.size() > 2 ? 2 : 1);
    // An index out of bounds is brought to the nearest range: with 2 ranges, 5 becomes 1 and -1
    // becomes 0.
    const TDocRange& at = ranges[size_t(std::clamp(caretRange, 0, int32_t(ranges.size()) - 1))];
    doc.SetCaret(at.End.Par, at.End.Offset);
    doc.ScrollToCaret(ranges.size() > 2 ? 2 : 1);
}

// Looks for the next or previous repetition, selects both words and stores their ranges for a
// later Previous or Always Ignore.
void TOverusedWordsForm::FindWordBtnClick(bool next) {
    if (!DistanceEdt->IsValueValid()) {
        // The window and the page are brought up first, so that the user can see the field the
        // message is about.
        if (!isVisible()) ShowFloating();
        PgCtrl->setCurrentIndex(pgRepetitions);
        DistanceEdt->ReportInvalidValue();
        return;
    }
    Options().MinDistance = DistanceEdt->Value();
    TDoc* doc = Document();
    if (!doc) return;
    LeaveHeaderFooterEditing(*doc);
    // Read after header editing has ended, so that the search starts from the caret as it then
    // stands.
    TDocPosition from = doc->Caret;
    const bool shown = RepetitionShown();
    // SelectRanges left the caret at the end of a found word. Going back from there would meet the
    // same pair again, so the search starts at whichever word stands earlier in the text.
    if (!next && shown)
        from = ComparePositions(repetition_[0].Start, repetition_[1].Start) <= 0
                   ? repetition_[0].Start
                   : repetition_[1].Start;
    TRepetitionSearch search;
    search.Distance = DistanceEdt->Value();
    search.Options = {Bit(owInflectedForms), Bit(owHomophones)};
    const auto found = FindWordRepetition(*doc, from, next, search, !next && shown);
    if (!found) {
        // The old pair is given up as well, which disables Always Ignore.
        repetitionDoc_ = nullptr;
        UpdateControls();
        Inform(NoWordRepetitionsMessage);
        return;
    }
    SelectRanges(*doc, {found->first, found->second}, 0);
    // Set once the selection is made; together with repetitionDoc_ it makes RepetitionShown true
    // for the two ranges stored here.
    doc->OverusedWordsMark = 1;
    repetitionDoc_ = doc;
    repetition_[0] = found->first;
    repetition_[1] = found->second;
    // Asks one position past the start, and so inside the word instead of at its front edge.
    repetitionLanguage_ = doc->GetLanguageAt(found->first.Start.Par, found->first.Start.Offset + 1);
    UpdateControls();
}

// Adds the found pair to the words to ignore as "first,second", unless it is already ignored, and
// then drops the repetition. The language is that of the pair, not of the document.
void TOverusedWordsForm::IgnoreBtnClick() {
    TDoc* doc = Document();
    if (!doc || !RepetitionShown()) return;
    TOverusedWords_LangData& data = GetOverusedWordsData(repetitionLanguage_);
    const std::string pair =
        doc->GetRangeTextAnsi(repetition_[0]) + "," + doc->GetRangeTextAnsi(repetition_[1]);
    if (!IsIgnoredPair(data, doc->GetRangeTextAnsi(repetition_[0]),
                       doc->GetRangeTextAnsi(repetition_[1]))) {
        // upper_bound keeps the list sorted: "c,d" goes between "a,b" and "m,n".
        data.WordsToIgnore.insert(
            std::upper_bound(data.WordsToIgnore.begin(), data.WordsToIgnore.end(), pair), pair);
    }
    doc->ClearSelection(0);
    repetitionDoc_ = nullptr;
    UpdateControls();
}

void TOverusedWordsForm::WordLstBxClick() {
    UpdateControls();
}

// Copies the whole list, not just the selected entry, in its present order. The line break goes
// before each line but the first, so the text does not end with an empty line.
void TOverusedWordsForm::SendToClipboardMenuItemClick() {
    std::u16string text;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i) text += u"\r\n";
        text += LanguageTextToWide(language_, EntryLine(entries_[i]));
    }
    QApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void TOverusedWordsForm::ResumeBtnClick() {
    interrupted_ = false;
    Refresh(false);
}

// Moves between the occurrences of the selected entry, going round at either end. With starts at
// 5, 20 and 40 in one paragraph and the caret at 20, Next takes 40 and Previous 5; from 50, Next
// goes back to 5.
void TOverusedWordsForm::FindWordBtn2Click(bool next) {
    TDoc* doc = Document();
    const TFrequencyEntry* entry = SelectedEntry();
    if (!doc || !entry || entry->Occurrences.empty()) return;
    LeaveHeaderFooterEditing(*doc);
    const TDocPosition caret = doc->Caret;
    // Strictly before, so that an occurrence whose start holds the caret is skipped. With "or
    // equal" the buttons would stay on the same word.
    const auto before = [](int32_t par, int32_t offset, const TDocPosition& p) {
        return par < p.Par || (par == p.Par && offset < p.Offset);
    };
    const TWordOccurrence* chosen = nullptr;
    if (next) {
        for (const TWordOccurrence& o : entry->Occurrences)
            if (before(caret.Par, caret.Offset, {o.Par, o.Start})) {
                chosen = &o;
                break;
            }
        if (!chosen) chosen = &entry->Occurrences.front();
    } else {
        for (auto it = entry->Occurrences.rbegin(); it != entry->Occurrences.rend(); ++it)
            if (before(it->Par, it->Start, caret)) {
                chosen = &*it;
                break;
            }
        if (!chosen) chosen = &entry->Occurrences.back();
    }
    doc->SetSelection(chosen->Par, chosen->Start, chosen->Par, chosen->End, 0);
    // The caret goes to the start of the word because the next click compares it with the starts
    // of the occurrences.
    doc->SetCaret(chosen->Par, chosen->Start);
    doc->ScrollToCaret(1);
    doc->Repaint();
}

// Selects the occurrences of the entry as one multiple selection; a double click in the list does
// the same.
void TOverusedWordsForm::SelAllBtnClick() {
    TDoc* doc = Document();
    const TFrequencyEntry* entry = SelectedEntry();
    if (!doc || !entry || entry->Occurrences.empty()) return;
    LeaveHeaderFooterEditing(*doc);
    std::vector<TDocRange> ranges;
    for (const TWordOccurrence& o : entry->Occurrences)
        ranges.push_back({{o.Par, o.Start}, {o.Par, o.End}});
    const TDocRange& first = ranges.front();
    SelectRanges(*doc, ranges, 0);
    // SelectRanges leaves the caret at the end of the first range. Moved to its start, it lets
    // Next Occurence go on with the second one.
    doc->SetCaret(first.Start.Par, first.Start.Offset);
    doc->ScrollToCaret(ranges.size() == 1 ? 1 : 2);
}

void TOverusedWordsForm::UnwantedBtnClick() {
    WordlistBtnClick(3);
}

// Updates the kept statistics in place, which spares a new count after one word was added or
// removed. Documents without statistics are skipped, as their next count reads the word list
// anyway.
void TOverusedWordsForm::MarkUnwantedInDocuments(const std::string& name, bool unwanted) {
    for (TDoc* doc : Documents()) {
        TWordStatistics* statistics = doc ? doc->KeptWordStatistics() : nullptr;
        if (!statistics) continue;
        auto& list = statistics->Entries;
        for (size_t i = 0; i < list.size(); ++i) {
            if (CompareWordsIgnoringCase(list[i].first, name) != 0) continue;
            // The stored number is divided by 20 to give the index of the first record: 60 leads
            // to record 3. The flag is kept in that record.
            TWordOccurrenceRecord& head = statistics->Occurrences[size_t(list[i].second) / 20];
            head.Unwanted = unwanted ? 1 : 0;
            // A phrase said once is listed only while it is unwanted.
            if (!unwanted && head.Phrase && head.Count == 1)
                list.erase(list.begin() + std::ptrdiff_t(i));
            // Ends the search at the first match, which also means that the index is not used
            // after the erase.
            break;
        }
    }
}

// Adds or removes all names of the selected entry, so a group is treated as a whole. The word
// list, the statistics of the documents and the shown entry are changed together, and the list is
// then sorted without a count.
void TOverusedWordsForm::AddRmvUnwantedBtnClick(bool add) {
    const TFrequencyEntry* entry = SelectedEntry();
    if (!entry) return;
    TOverusedWords_LangData& data = GetOverusedWordsData(language_);
    // SelectedEntry was not null, so the row is not negative and lies within entries_.
    const size_t row = size_t(WordLstBx->currentRow());
    for (const std::string& name : SplitNames(entry->Text)) {
        auto& list = data.UnwantedWords;
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const std::string& w) { return data.SameWord(w, name); });
        // Names already in the wanted state are left alone, so adding a group makes no duplicates
        // and removing it passes over names that were not listed.
        if (add && at == list.end())
            list.insert(std::upper_bound(list.begin(), list.end(), name), name);
        else if (!add && at != list.end())
            list.erase(at);
        MarkUnwantedInDocuments(name, add);
    }
    TFrequencyEntry& shown = entries_[row];
    shown.Unwanted = add;
    // Follows the same rule as MarkUnwantedInDocuments, so that the shown list and the statistics
    // agree.
    if (!add && shown.Phrase && shown.Count == 1)
        entries_.erase(entries_.begin() + std::ptrdiff_t(row));
    // If the entry was erased, its row now belongs to the one that followed, and that one becomes
    // selected; after the last row the selection goes to the top.
    Refresh(true);
}

// Finds the next or previous sentence with at least the given number of words, selects it and
// reports its length in the status bar.
void TOverusedWordsForm::FindSentBtnClick(bool next) {
    if (!SentSizeEdt->IsValueValid()) {
        if (!isVisible()) ShowFloating();
        PgCtrl->setCurrentIndex(pgSentences);
        SentSizeEdt->ReportInvalidValue();
        return;
    }
    Options().SentSize = SentSizeEdt->Value();
    TDoc* doc = Document();
    if (!doc) return;
    LeaveHeaderFooterEditing(*doc);
    TDocPosition from = doc->Caret;
    const bool selection = doc->HasSelection();
    // With a selection, such as the sentence found last, the search starts at its beginning, and
    // the flag passed below tells the search so.
    if (selection) from = doc->Selection->GetItem(0).Start;
    const auto found = FindOverlongSentence(*doc, from, next, SentSizeEdt->Value(), selection);
    if (!found) {
        Inform(NoOverlongSentencesMessage);
        return;
    }
    const TDocRange& r = found->Range;
    doc->SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, 0);
    // The end is scrolled into view first and the start last, so that the start is what the user
    // sees if the sentence does not fit.
    doc->SetCaret(r.End.Par, r.End.Offset);
    doc->ScrollToCaret(1);
    doc->SetCaret(r.Start.Par, r.Start.Offset);
    doc->ScrollToCaret(1);
    std::string status = WordsInSentenceMessage;
    status.replace(status.find("%d"), 2, std::to_string(found->Words));
    StatusText(status);
}

// Hides the window and keeps it, so that its counts are still there when it is shown again.
void TOverusedWordsForm::CloseBtnClick() {
    // The position is stored just for a visible window; closing one that is already hidden leaves
    // the saved values untouched.
    if (isVisible()) {
        SavedLeft = Options().OverusedX = x();
        SavedTop = Options().OverusedY = y();
    }
    hide();
}

} // namespace vel
