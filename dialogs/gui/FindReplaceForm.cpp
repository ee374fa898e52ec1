// The find and replace tool window.

#include "dialogs/gui/FindReplaceForm.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/ParFrmt.h"
#include "engine/model/Document.h"
#include "engine/model/FormatDescription.h"
#include "engine/model/Section.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ChooseLang.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace vel {

namespace {

// The one form lives in this function-local static: empty until CreateFindReplaceForm fills it,
// empty again after FreeFindReplaceForm. A form that is never freed lasts until static
// destruction, after main has returned.
std::unique_ptr<TFindReplaceForm>& FormSlot() {
    static std::unique_ptr<TFindReplaceForm> form;
    return form;
}

std::u16string U(const QString& text) {
    return text.toStdU16String();
}

// These kinds index OptionButtons, the captions in BuildOptionBar and the columns of BAR_COMMANDS,
// so all of them must keep the same order.
constexpr int FONT = 0, PARAGRAPH = 1, STYLE = 2, LANGUAGE = 3;
constexpr int32_t FIND_HELP_TOPIC = 6000;
constexpr int32_t LANGUAGE_HELP_TOPIC = 16000;
// Row 0 holds the find bar's commands, row 1 the replace bar's. Each find command is odd and its
// replace twin is one higher; EditCriterion works out the bar from that parity, so a new pair must
// follow it.
constexpr int32_t BAR_COMMANDS[2][4] = {{12001, 9001, 9301, 12441}, {12002, 9002, 9302, 12442}};

} // namespace

// Works on a copy of the criterion, blanks what the text should not mention and describes the
// rest. An empty result means nothing is left to describe, which CriterionText words as "No ...
// specified". Any kind but FONT is described as a paragraph format.
std::string DescribeCriterion(const TFindFormat& format, int kind) {
    if (kind == FONT) {
        TCharFormat font = format.Char;
        // The language has a button and a tooltip of its own, so a criterion with a language alone
        // must read as having no font format.
        font[cfLanguage] = UNDEFINED_VALUE;
        return DescribeFormatting(font, UndefinedParFormat, ", ", 0);
    }
    TParFormat paragraph = format.Par;
    // The style is reported by the style button. The others are blanked too, so the tooltip is
    // silent about them even when the criterion sets them.
    for (int word : {paStyle, paTabs, paList, paListLevel, paInTable})
        paragraph[word] = UNDEFINED_VALUE;
    return DescribeFormatting(UndefinedCharFormat, paragraph, ", ", 0);
}

namespace {
THookSlot<std::function<TDoc*()>> findDocumentSource("SetFindDocumentSource");

THookSlot<std::function<TDoc*()>>& DocumentSource() {
    return findDocumentSource;
}
} // namespace

// A source that has been set wins over the dialog services. The document is asked for anew at each
// call and may be null, so callers test it before use.
TDoc* FindCommandDocument() {
    return DocumentSource() ? DocumentSource()() : DialogServices().CommandDocument();
}

void SetFindDocumentSource(std::function<TDoc*()> source) {
    DocumentSource() = std::move(source);
}

namespace {
// Read by closeEvent alone. While it is not set, closing the window resets the search start of the
// command document only.
THookSlot<std::function<std::vector<TDoc*>()>>
    findOpenDocumentsSource("SetFindOpenDocumentsSource");

THookSlot<std::function<std::vector<TDoc*>()>>& OpenDocumentsSource() {
    return findOpenDocumentsSource;
}
} // namespace

void SetFindOpenDocumentsSource(std::function<std::vector<TDoc*>()> source) {
    OpenDocumentsSource() = std::move(source);
}

// Null before the form is created and after it is freed.
TFindReplaceForm* FindReplaceForm() {
    return FormSlot().get();
}

// A second call keeps the existing form and ignores the new parent.
void CreateFindReplaceForm(QWidget* parent) {
    if (!FormSlot()) FormSlot() = std::make_unique<TFindReplaceForm>(parent);
}

// The engine is detached from its host before the form is destroyed, so it is not left pointing at
// a dead window.
void FreeFindReplaceForm() {
    if (FormSlot()) FormSlot()->Engine().SetHost(nullptr);
    FormSlot().reset();
}

// The order matters: the saved state goes into the engine first, because BuildControls fills the
// lists from its histories and ArrangeControls copies its flags to the controls. The form becomes
// the engine's host only once its controls exist.
TFindReplaceForm::TFindReplaceForm(QWidget* parent)
    : TFloatingNonModalForm(parent), engine_(FindEngine()) {
    setWindowTitle("Find / Replace");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetHelpTopic(FIND_HELP_TOPIC);
    const TFindReplaceState& saved = Options().FindReplace;
    engine_.Options = saved.FindTextFlags;
    engine_.Expanded = saved.Size != 0;
    engine_.FindHistory = saved.FindHistory;
    engine_.ReplaceHistory = saved.ReplaceHistory;
    // At least one history entry is kept, even when the setting is zero or negative.
    engine_.HistoryLimit = std::max(1, Options().General.DocsToKeep);
    // A saved position of 0, 0 counts as none. If only one of the two is zero, as in 0, 300, the
    // position is still restored.
    if (saved.X != 0 || saved.Y != 0) {
        SavedLeft = saved.X;
        SavedTop = saved.Y;
    }
    BuildControls();
    engine_.SetHost(this);
    ArrangeControls(true);
}

TFindReplaceForm::~TFindReplaceForm() {
    // Detaches only if this form is still the host, so a host set in the meantime keeps its place.
    if (&engine_.Host() == this) engine_.SetHost(nullptr);
}

// Lays the form out as a grid: tabs in row 0, the find text and its format in rows 1 and 2, the
// replace text and its format in rows 3 and 4, the command buttons in column 3 beside them, and
// the options panel in row 6. The controls are children of the form, which deletes them. The
// signals are connected last, after the controls have been given their first contents.
void TFindReplaceForm::BuildControls() {
    auto* layout = new QGridLayout(this);
    PageControl = new QTabBar(this);
    PageControl->addTab("Find");
    PageControl->addTab("Replace");
    layout->addWidget(PageControl, 0, 0, 1, 3);

    FindCmbBx = new QComboBox(this);
    FindCmbBx->setEditable(true);
    FindCmbBx->setMinimumWidth(280);
    ReplaceCmbBx = new QComboBox(this);
    ReplaceCmbBx->setEditable(true);
    ReplaceLbl = BuddyLabel("&Replace with:", ReplaceCmbBx, this);
    layout->addWidget(BuddyLabel("&Find what:", FindCmbBx, this), 1, 0);
    layout->addWidget(FindCmbBx, 1, 1);
    layout->addWidget(ReplaceLbl, 3, 0);
    layout->addWidget(ReplaceCmbBx, 3, 1);
    // The index names the side throughout: 0 is the find text in grid row 1, 1 the replace text in
    // row 3, and ShowSpecialMenu takes the same number.
    for (int i = 0; i < 2; ++i) {
        SpecialButtons[i] = new QToolButton(this);
        SpecialButtons[i]->setText("^");
        SpecialButtons[i]->setToolTip("Add special symbol");
        connect(SpecialButtons[i], &QToolButton::clicked, this, [this, i] { ShowSpecialMenu(i); });
        layout->addWidget(SpecialButtons[i], i == 0 ? 1 : 3, 2);
    }
    FindFmtChkBx = new QCheckBox("For&mat", this);
    RplcFmtChkBx = new QCheckBox("Forma&t", this);
    OptionBars[0] = BuildOptionBar(0);
    OptionBars[1] = BuildOptionBar(1);
    auto* findFormat = new QHBoxLayout;
    findFormat->addWidget(FindFmtChkBx);
    findFormat->addWidget(OptionBars[0]);
    findFormat->addStretch();
    layout->addLayout(findFormat, 2, 1);
    auto* replaceFormat = new QHBoxLayout;
    replaceFormat->addWidget(RplcFmtChkBx);
    replaceFormat->addWidget(OptionBars[1]);
    replaceFormat->addStretch();
    layout->addLayout(replaceFormat, 4, 1);

    auto* buttons = new QVBoxLayout;
    FindNextBtn = new QPushButton("Find &Next", this);
    FindNextBtn->setDefault(true);
    // The doubled ampersand shows as a plain "&"; the single one makes S the shortcut.
    FindAllBtn = new QPushButton("Find && &Select All", this);
    RplcBtn = new QPushButton("Re&place", this);
    RplcAllBtn = new QPushButton("Replace &All", this);
    MoreLessSpdBtn = new QPushButton("More", this);
    CloseBtn = new QPushButton("Close", this);
    for (QPushButton* b : {FindNextBtn, FindAllBtn, RplcBtn, RplcAllBtn, MoreLessSpdBtn, CloseBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 3, 5, 1);

    OptPanel = new QWidget(this);
    auto* options = new QGridLayout(OptPanel);
    options->addWidget(new QLabel("Options", OptPanel), 0, 0);
    WholeWordsChkBx = new QCheckBox("&Whole words", OptPanel);
    MatchChkBx = new QCheckBox("&Exact match", OptPanel);
    WildcardChkBx = new QCheckBox("&Use wildcards", OptPanel);
    DirectionCmbBx = new QComboBox(OptPanel);
    // The order is fixed by the code that reads it: index 0 sets foBackward in OptionControlChange
    // and is selected from that bit in ArrangeControls.
    DirectionCmbBx->addItems({"Backward", "Forward"});
    options->addWidget(WholeWordsChkBx, 1, 0);
    options->addWidget(MatchChkBx, 2, 0);
    options->addWidget(WildcardChkBx, 3, 0);
    options->addWidget(BuddyLabel("Search &direction:", DirectionCmbBx, OptPanel), 1, 1);
    options->addWidget(DirectionCmbBx, 1, 2);
    SearchScopeLbl = new QLabel(OptPanel);
    QFont bold = SearchScopeLbl->font();
    bold.setBold(true);
    SearchScopeLbl->setFont(bold);
    SearchScopeLbl->setAlignment(Qt::AlignRight);
    SearchScopeLbl2 = new QLabel("Search:", OptPanel);
    SelRadBtn = new QRadioButton("se&lection", OptPanel);
    WholeDocRadBtn = new QRadioButton("w&hole document", OptPanel);
    for (QWidget* w : {static_cast<QWidget*>(SearchScopeLbl2), static_cast<QWidget*>(SelRadBtn),
                       static_cast<QWidget*>(WholeDocRadBtn)})
        w->setFont(bold);
    options->addWidget(SearchScopeLbl, 2, 1, 1, 2);
    options->addWidget(SearchScopeLbl2, 3, 1);
    auto* radios = new QHBoxLayout;
    radios->addWidget(SelRadBtn);
    radios->addWidget(WholeDocRadBtn);
    options->addLayout(radios, 3, 2);
    layout->addWidget(OptPanel, 6, 0, 1, 4);

    connect(PageControl, &QTabBar::currentChanged, this, [this] { PageControlChange(); });
    connect(FindNextBtn, &QPushButton::clicked, this, [this] { FindNextBtnClick(); });
    connect(FindAllBtn, &QPushButton::clicked, this, [this] { FindAllBtnClick(); });
    connect(RplcBtn, &QPushButton::clicked, this, [this] { RplcBtnClick(); });
    connect(RplcAllBtn, &QPushButton::clicked, this, [this] { RplcAllBtnClick(); });
    connect(MoreLessSpdBtn, &QPushButton::clicked, this, [this] { MoreLessSpdBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    // One handler serves all the boxes and the direction list. It reads every control again, so it
    // need not know which one changed.
    for (QCheckBox* c : {WholeWordsChkBx, MatchChkBx, WildcardChkBx, FindFmtChkBx, RplcFmtChkBx})
        connect(c, &QCheckBox::toggled, this, [this] { OptionControlChange(); });
    connect(DirectionCmbBx, &QComboBox::currentIndexChanged, this,
            [this] { OptionControlChange(); });
    connect(FindCmbBx, &QComboBox::editTextChanged, this, [this] { TextChanged(FindCmbBx); });
    connect(ReplaceCmbBx, &QComboBox::editTextChanged, this, [this] { TextChanged(ReplaceCmbBx); });
    for (const auto& text : engine_.FindHistory)
        FindCmbBx->addItem(W(text));
    for (const auto& text : engine_.ReplaceHistory)
        ReplaceCmbBx->addItem(W(text));
    // An editable combo box that gets its first item selects it and shows its text. Clearing both
    // edits makes the form start without a text while the histories stay in the lists.
    FindCmbBx->setEditText("");
    ReplaceCmbBx->setEditText("");
}

// Builds the four criterion buttons of one bar, 0 for find and 1 for replace. Each button captures
// its command number by value, and EditCriterion recovers both the bar and the kind from it.
QWidget* TFindReplaceForm::BuildOptionBar(int bar) {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const char* captions[4] = {"Font", "Paragraph", "Style", "Language"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* button = new QToolButton(panel);
        button->setText(captions[kind]);
        button->setAutoRaise(true);
        const int32_t command = BAR_COMMANDS[bar][kind];
        connect(button, &QToolButton::clicked, this, [this, command] { EditCriterion(command); });
        OptionButtons[bar][kind] = button;
        row->addWidget(button);
    }
    return panel;
}

// The tooltip of one criterion button, worded as a search condition for bar 0 and as a change to
// the found text for bar 1. ArrangeControls asks for all eight again each time, so tooltips follow
// every edit that ends there.
QString TFindReplaceForm::CriterionText(int bar, int kind) const {
    const TFindFormat& f = bar == 0 ? engine_.FindFormat : engine_.ReplaceFormat;
    const bool find = bar == 0;
    switch (kind) {
    case STYLE:
        if (f.StyleName.empty())
            return find ? "No style specified to search for"
                        : "No style specified to apply to found text";
        return Q(find ? "Search for \"" + f.StyleName + "\" style"
                      : "Apply \"" + f.StyleName + "\" style to found text");
    case LANGUAGE: {
        const int32_t lang = f.Char[cfLanguage];
        if (lang == UNDEFINED_VALUE)
            return find ? "No language specified to search for"
                        : "No language specified to mark found text with";
        const std::string name = GetLangManager().GetLangName(static_cast<uint32_t>(lang));
        return Q(find ? "Search for text marked with the \"" + name + "\" language"
                      : "Mark found text with the \"" + name + "\" language");
    }
    case FONT: {
        const std::string described = DescribeCriterion(f, FONT);
        if (described.empty())
            return find ? "No font format specified to search for"
                        : "No font format specified to format found text with";
        return Q((find ? "Search for " : "Format found text with ") + described);
    }
    default: {
        const std::string described = DescribeCriterion(f, PARAGRAPH);
        if (described.empty())
            return find ? "No paragraph format specified to search for"
                        : "No paragraph format specified to format found text with";
        return Q((find ? "Search for " : "Format found text with ") + described);
    }
    }
}

// Splits the command into bar and kind by parity: 12442 is even, so bar is 1 and base is 12441,
// the language of the replace format; 9301 is odd, so it is the style of the find format. The
// engine's format is edited in place, and the closing ArrangeControls refreshes the tooltips
// without resizing the window.
void TFindReplaceForm::EditCriterion(int32_t command) {
    const int bar = command % 2 == 0 ? 1 : 0;
    TFindFormat& f = bar == 0 ? engine_.FindFormat : engine_.ReplaceFormat;
    const int32_t base = command - (bar == 1 ? 1 : 0);
    if (base == 9301) {
        // The dialog works on a copy, and the criterion takes the name only when the choice is
        // confirmed.
        std::string name = f.StyleName;
        if (ChooseStyleName(name)) f.StyleName = name;
    } else if (base == 12441) {
        // The cast to unsigned and back keeps the bits, so an undefined language goes into the
        // chooser and comes out unchanged.
        uint32_t language = static_cast<uint32_t>(f.Char[cfLanguage]);
        if (ChooseLanguage(language, kOfferNoLanguage, "Language", LANGUAGE_HELP_TOPIC))
            f.Char[cfLanguage] = static_cast<int32_t>(language);
    } else if (base == 12001) {
        // The dialog hands the language back undefined; the language button owns it.
        const int32_t language = f.Char[cfLanguage];
        // Only the find side adds the any-highlight mode; the replace side describes formatting to
        // be applied to the found text.
        const uint8_t mode =
            bar == 0 ? kFormatModeUndefined | kFormatModeAnyHighlight : kFormatModeUndefined;
        if (EditFontFormat(f.Char, mode, FIND_HELP_TOPIC)) f.Char[cfLanguage] = language;
    } else {
        // The indents are bounded by the page of the caret's section, or by a new
        // document's page without a document.
        const TDoc* doc = FindCommandDocument();
        const TSection* section = doc ? doc->GetSectionOf(doc->Caret.Par) : nullptr;
        // Declared outside the if below because section may point to it until EditParagraphFormat
        // returns.
        TSection defaults;
        if (!section) {
            defaults.SetDefaults();
            section = &defaults;
        }
        EditParagraphFormat(f.Par, section->PageSetup, kFormatModeUndefined, FIND_HELP_TOPIC);
    }
    ArrangeControls(false);
}

// Copies the engine's state to the controls, the reverse of OptionControlChange. While arranged_
// is false, the signals raised by setChecked and setCurrentIndex are ignored; otherwise the
// handlers would read half-updated controls back into the engine. With resize false the window
// keeps its size, which suits changes that come from the controls themselves.
void TFindReplaceForm::ArrangeControls(bool resize) {
    arranged_ = false;
    // Showing and hiding controls may already grow the window: its place is judged by the
    // frame it had before.
    const QRect before = frameGeometry();
    const bool replacing = engine_.Replacing;
    const bool expanded = engine_.Expanded;
    PageControl->setCurrentIndex(replacing ? 1 : 0);
    // The format boxes and bars show only when the window is expanded; those of the replace text
    // also need the Replace page.
    FindFmtChkBx->setVisible(expanded);
    FindFmtChkBx->setChecked(engine_.FindFormatOn);
    RplcFmtChkBx->setVisible(expanded && replacing);
    RplcFmtChkBx->setChecked(engine_.ReplaceFormatOn);
    ReplaceLbl->setVisible(replacing);
    ReplaceCmbBx->setVisible(replacing);
    SpecialButtons[1]->setVisible(replacing);
    OptionBars[0]->setVisible(expanded && engine_.FindFormatOn);
    OptionBars[1]->setVisible(expanded && replacing && engine_.ReplaceFormatOn);
    for (int bar = 0; bar < 2; ++bar)
        for (int kind = 0; kind < 4; ++kind)
            OptionButtons[bar][kind]->setToolTip(CriterionText(bar, kind));
    OptPanel->setVisible(expanded);
    const bool wildcards = (engine_.Options & foWildcards) != 0;
    // With wildcards on, the box shows unticked and grey, though foWholeWords may still be set in
    // the options; it comes back when wildcards go off.
    WholeWordsChkBx->setChecked((engine_.Options & foWholeWords) != 0 && !wildcards);
    WholeWordsChkBx->setEnabled(!wildcards);
    MatchChkBx->setChecked((engine_.Options & foExactMatch) != 0);
    WildcardChkBx->setChecked(wildcards);
    DirectionCmbBx->setCurrentIndex((engine_.Options & foBackward) ? 0 : 1);
    MoreLessSpdBtn->setText(expanded ? "Less" : "More");
    RplcBtn->setVisible(replacing);
    RplcAllBtn->setVisible(replacing);
    if (resize) ResizeToDesign(expanded, before);
    arranged_ = true;
}

// Sets the window to its design size and then corrects its place against the main window. Before
// scaling, the client height is 145, or 145 + 80 = 225 when expanded.
void TFindReplaceForm::ResizeToDesign(bool expanded, const QRect& before) {
    constexpr int32_t DESIGN_WIDTH = 493, CLIENT_HEIGHT = 145, EXPANDED_EXTRA = 80;
    // The layout is brought up to date first, so that the minimum size counts the controls just
    // shown or hidden.
    if (layout()) layout()->activate();
    const QSize least = minimumSizeHint();
    const int32_t height = ScaleByUIFont(CLIENT_HEIGHT + (expanded ? EXPANDED_EXTRA : 0));
    // The design size is a lower limit too small for some fonts or captions, so the layout's own
    // minimum wins where it is larger.
    resize(std::max(ScaleByUIFont(DESIGN_WIDTH), least.width()), std::max(height, least.height()));
    // Growing near the bottom of the main window moves the window up to stay inside it;
    // shrinking while it sits on that bottom keeps it there.
    QWidget* main = ShellServices().MainWindow();
    const int32_t grown = frameGeometry().height() - before.height();
    // A hidden window, a missing main window or an unchanged height needs no move.
    if (!isVisible() || !main || grown == 0) return;
    const int32_t mainBottom = main->frameGeometry().bottom();
    // For example, a window whose bottom was at 900 and which grew by 80 under a main window
    // ending at 950 overshoots by 900 + 80 - 950 = 30 and moves up 30.
    const int32_t overshoot = before.bottom() + grown - mainBottom;
    if (grown > 0 && overshoot > 0) {
        // The move up is limited to the distance between the two top edges, so the form does not
        // climb above the main window's top; it may then still stick out below.
        const int32_t room = std::max(0, before.top() - main->frameGeometry().top());
        move(x(), y() - std::min(overshoot, room));
    } else if (grown < 0 && before.bottom() == mainBottom) {
        // grown is negative here, so subtracting it moves the window down: with -80 it goes 80
        // lower and its bottom edge stays put.
        move(x(), y() - grown);
    }
}

// Copies the controls to the engine and saves the settings at once. It does nothing while
// ArrangeControls is setting the controls itself.
void TFindReplaceForm::OptionControlChange() {
    if (!arranged_) return;
    // The values from before are kept because only these three decide which controls are shown or
    // enabled; a change in any other option needs no new arrangement.
    const bool formatBefore = engine_.FindFormatOn, replaceFormatBefore = engine_.ReplaceFormatOn;
    const bool wildcardsBefore = (engine_.Options & foWildcards) != 0;
    engine_.FindFormatOn = FindFmtChkBx->isChecked();
    engine_.ReplaceFormatOn = RplcFmtChkBx->isChecked();
    // Unticking a Format box discards its criterion, so ticking it again starts with an empty one.
    if (!engine_.FindFormatOn) engine_.FindFormat.Clear();
    if (!engine_.ReplaceFormatOn) engine_.ReplaceFormat.Clear();
    uint8_t options = engine_.Options;
    auto set = [&](uint8_t bit, bool on) {
        options = static_cast<uint8_t>(on ? options | bit : options & ~bit);
    };
    set(foExactMatch, MatchChkBx->isChecked());
    // The stored whole-words bit survives while wildcards grey its box.
    if (WholeWordsChkBx->isEnabled()) set(foWholeWords, WholeWordsChkBx->isChecked());
    set(foWildcards, WildcardChkBx->isChecked());
    set(foBackward, DirectionCmbBx->currentIndex() == 0);
    engine_.Options = options;
    if (formatBefore != engine_.FindFormatOn || replaceFormatBefore != engine_.ReplaceFormatOn ||
        wildcardsBefore != ((options & foWildcards) != 0))
        ArrangeControls(false);
    SaveSettings();
}

// The first page finds, the second replaces. The replace controls come or go with the page, so the
// window is resized as well.
void TFindReplaceForm::PageControlChange() {
    if (!arranged_) return;
    engine_.Replacing = PageControl->currentIndex() == 1;
    ArrangeControls(true);
}

// A tab, for instance from pasted text, is rewritten as the "^t" symbol. setEditText raises the
// signal again, but the new text holds no tab, so the second call returns at once.
void TFindReplaceForm::TextChanged(QComboBox* box) {
    const QString text = box->currentText();
    if (!text.contains('\t')) return;
    QString fixed = text;
    fixed.replace("\t", "^t");
    box->setEditText(fixed);
}

// Lists the symbols allowed on the given side, 0 for find and 1 for replace. The menu can live on
// the stack because exec returns only after it has closed.
void TFindReplaceForm::ShowSpecialMenu(int which) {
    QMenu menu(this);
    const bool replace = which == 1;
    for (const TSpecialSymbol& s : SpecialSymbols) {
        if (replace ? !s.InReplace : !s.InFind) continue;
        QAction* action = menu.addAction(s.Caption);
        const char16_t letter = s.Letter;
        connect(action, &QAction::triggered, this, [this, which, letter] {
            QComboBox* box = which == 0 ? FindCmbBx : ReplaceCmbBx;
            // The symbol goes in at the cursor and replaces a selection there; the letter t, for
            // example, inserts "^t".
            box->lineEdit()->insert(QString("^") + QChar(letter));
        });
    }
    QToolButton* button = SpecialButtons[which];
    menu.exec(button->mapToGlobal(QPoint(button->width(), 0)));
}

void TFindReplaceForm::MoreLessSpdBtnClick() {
    engine_.Expanded = !engine_.Expanded;
    // Collapsing hides the format controls, so both formats are switched off and cleared too: a
    // criterion the user can no longer see must not narrow the search. The other options keep
    // their values.
    if (!engine_.Expanded) {
        engine_.FindFormatOn = engine_.ReplaceFormatOn = false;
        engine_.FindFormat.Clear();
        engine_.ReplaceFormat.Clear();
    }
    ArrangeControls(true);
    SaveSettings();
}

void TFindReplaceForm::CloseBtnClick() {
    close();
}

// Closing only hides the window; the form stays in its slot for the next time, with its texts and
// the engine's state.
void TFindReplaceForm::closeEvent(QCloseEvent* event) {
    // A new run of finding begins when the window comes back, in every document.
    if (TDoc* doc = FindCommandDocument()) doc->ResetSearchStart();
    if (OpenDocumentsSource())
        for (TDoc* doc : OpenDocumentsSource()())
            if (doc) doc->ResetSearchStart();
    // The settings are saved before hide, because SaveSettings records the position only while the
    // window is visible.
    SaveSettings();
    event->accept();
    hide();
}

void TFindReplaceForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        // The scope choice can be used only while the window is active. It is worked out again on
        // activation, since the document or its selection may have changed while the user was
        // elsewhere.
        for (QWidget* w : {static_cast<QWidget*>(SearchScopeLbl2), static_cast<QWidget*>(SelRadBtn),
                           static_cast<QWidget*>(WholeDocRadBtn)})
            w->setEnabled(active);
        if (active) UpdateScopeLabel();
    }
    TFloatingNonModalForm::changeEvent(event);
}

void TFindReplaceForm::UpdateScopeLabel() {
    TDoc* doc = FindCommandDocument();
    // Without a document the label and the buttons stay as they were.
    if (!doc) return;
    SearchScopeLbl->setText(Q(engine_.ScopeLabel(*doc)));
    const bool choice = doc->FindScope == 0 && engine_.OffersScopeChoice(*doc);
    SearchScopeLbl2->setVisible(choice);
    SelRadBtn->setVisible(choice);
    WholeDocRadBtn->setVisible(choice);
    // The first time a choice is offered, the selection is preset; a choice the user made earlier
    // is kept.
    if (choice && !SelRadBtn->isChecked() && !WholeDocRadBtn->isChecked())
        SelRadBtn->setChecked(true);
}

// Returns 1 for the selection, 0 for the whole document and -1 when no choice is on offer. A
// collapsed options panel hides the buttons too and so also gives -1.
int TFindReplaceForm::ScopeChoice() {
    if (!SelRadBtn->isVisible()) return -1;
    return WholeDocRadBtn->isChecked() ? 0 : 1;
}

// Only the two texts are read here; the options and formats reach the engine as soon as they are
// changed.
void TFindReplaceForm::ReadControls() {
    engine_.FindText = U(FindCmbBx->currentText());
    engine_.ReplaceText = U(ReplaceCmbBx->currentText());
}

// Shows the histories as the command left them, then saves the settings and refreshes the scope.
void TFindReplaceForm::AfterCommand() {
    auto refill = [](QComboBox* box, const std::vector<std::u16string>& list) {
        // Clearing the list also clears the edit, so its text is kept and put back. Signals are
        // blocked in between, so that the refill does not run TextChanged.
        const QString text = box->currentText();
        box->blockSignals(true);
        box->clear();
        for (const auto& entry : list)
            box->addItem(W(entry));
        box->setEditText(text);
        box->blockSignals(false);
    };
    refill(FindCmbBx, engine_.FindHistory);
    refill(ReplaceCmbBx, engine_.ReplaceHistory);
    SaveSettings();
    UpdateScopeLabel();
}

void TFindReplaceForm::SaveSettings() {
    TFindReplaceState& state = Options().FindReplace;
    state.FindTextFlags = engine_.Options;
    state.Size = engine_.Expanded ? 1 : 0;
    state.FindHistory = engine_.FindHistory;
    state.ReplaceHistory = engine_.ReplaceHistory;
    // The position of a hidden window is not recorded; the last one saved stays.
    if (isVisible()) {
        state.X = x();
        state.Y = y();
    }
}

// The common frame of the four command buttons: the texts go to the engine, the command runs, and
// the histories it changed come back to the lists. The Busy test drops a click that arrives while
// PumpMessages is handling events inside a running search; without it a second command would start
// within the first.
template <class F> void TFindReplaceForm::RunCommand(F&& command) {
    if (engine_.Busy) return;
    TDoc* doc = FindCommandDocument();
    if (!doc) return;
    ReadControls();
    command(*doc);
    AfterCommand();
}

void TFindReplaceForm::FindNextBtnClick() {
    RunCommand([this](TDoc& doc) { engine_.FindNext(doc); });
}
// RunAll serves both buttons: false here selects all matches, true in RplcAllBtnClick replaces
// them.
void TFindReplaceForm::FindAllBtnClick() {
    RunCommand([this](TDoc& doc) { engine_.RunAll(doc, false); });
}
void TFindReplaceForm::RplcBtnClick() {
    RunCommand([this](TDoc& doc) { engine_.ReplaceNext(doc); });
}
void TFindReplaceForm::RplcAllBtnClick() {
    RunCommand([this](TDoc& doc) { engine_.RunAll(doc, true); });
}

// Opens the window on the Replace page for page 1, otherwise on the Find page. If the setting asks
// for it, the text at the cursor becomes the search text; when there is none, the earlier search
// text stays.
void TFindReplaceForm::ShowFindReplace(int page) {
    constexpr uint32_t FIND_WORD_AT_CURSOR = 0x8;
    const TDoc* doc = FindCommandDocument();
    if (doc && (Options().Edit.EditFlags & FIND_WORD_AT_CURSOR) != 0) {
        const std::u16string text = TFindEngine::TextAtCursor(*doc);
        if (!text.empty()) FindCmbBx->setEditText(W(text));
    }
    engine_.Replacing = page == 1;
    ArrangeControls(true);
    ShowWindow(0);
}

// With focus 1 the replace text gets the focus, with any other value the find text. The visibility
// test must follow ShowFloating, because a control in a hidden window does not count as visible.
// The text is selected, so typing replaces it.
void TFindReplaceForm::ShowWindow(int focus) {
    if (!isVisible()) ShowFloating();
    raise();
    activateWindow();
    QComboBox* box = focus == 1 && ReplaceCmbBx->isVisible() ? ReplaceCmbBx : FindCmbBx;
    box->setFocus();
    box->lineEdit()->selectAll();
    CatchKeysUntilActive(box);
}

// Lets the application handle waiting events for at most about 50 ms, so that it repaints and
// Escape is noticed during a long search. Returns true once the search filter has recorded a wish
// to stop.
bool TFindReplaceForm::PumpMessages() {
    engine_.Busy = true;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    engine_.Busy = false;
    return CancelRequested;
}

namespace {

// A question or a message the search asks (the wrap question, the count) takes its own keys
// and clicks: holding them back would leave the user no way to answer it. Input reaches the
// box's window first, then the widget under the pointer.
bool BelongsToOpenBox(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    // The same key or click can pass the application's filter twice, for the QWindow and for the
    // QWidget, so both kinds of receiver are matched against the box.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget == modal || modal->isAncestorOf(widget);
    auto* window = qobject_cast<QWindow*>(watched);
    return window && window == modal->windowHandle();
}

} // namespace

// Installed on the application from SearchStarted to SearchEnded, so it sees the events of every
// window. Returning true swallows an event. The first switch lets through whatever is not input or
// a close, such as painting, and everything meant for an open box; the second holds back the rest.
bool TFindReplaceForm::TSearchFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
        if (BelongsToOpenBox(watched)) return false;
        break;
    default:
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape asks the search to stop; PumpMessages reports it at its next return. Like every
        // other key press, it goes no further.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) form_.CancelRequested = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    case QEvent::Close:
        // Closing a window during a search stops the search and is put off: the window is noted in
        // Closing and SearchEnded closes it, so that it does not vanish under the running search.
        // Close events for other objects pass.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
            form_.CancelRequested = true;
            Closing.emplace_back(widget);
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TFindReplaceForm::SearchStarted() {
    // Cleared first, so that an Escape from the previous search does not stop this one.
    CancelRequested = false;
    // The guard keeps a second start without an end between them from installing another filter.
    if (!filter_) {
        filter_ = std::make_unique<TSearchFilter>(*this);
        qApp->installEventFilter(filter_.get());
    }
    if (OnSearchStarted) OnSearchStarted();
}

// Reports the end, takes the filter away and then carries out the closes it held back.
void TFindReplaceForm::SearchEnded() {
    if (OnSearchEnded) OnSearchEnded();
    if (!filter_) return;
    qApp->removeEventFilter(filter_.get());
    // The list is moved out and the filter removed before any window is closed; otherwise the
    // filter would hold back these closes as well.
    std::vector<QPointer<QWidget>> closing = std::move(filter_->Closing);
    filter_.reset();
    for (QPointer<QWidget>& w : closing)
        if (w) w->close();
}

void TFindReplaceForm::PlayFoundSound() {
    if (OnFound) OnFound();
}

std::u16string TFindReplaceForm::ClipboardText() {
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard ? U(clipboard->text()) : std::u16string();
}

} // namespace vel
