/*
 * Runs a modal wizard whose controls take effect at once: ControlChange writes to the shared
 * options, toolbar or sound settings or runs a shell command, and ShowPage then fills the page
 * again from what those now hold. RunQuickPersonalization drives it: it copies the settings first,
 * starts a temporary run, shows the form, puts the copies back on Cancel, closes the demo
 * documents and ends the run. While the form is open, a timer calls TimerTick, which flips bits in
 * the shared PersonalizeHighlight to make parts of the main window blink, or types demo text on
 * the Sounds page. Leaving a page goes through ClearHighlights, which removes both.
 */
#include "shell/gui/PersonalizeForm.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/OptionsEditor.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "panels/gui/ClipThumbnails.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/Help.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/FloatingToolbar.h"
#include "shell/gui/MainForm.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/DlgButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <random>

namespace vel {

namespace {

// Much shorter than the blink interval, because the same timer also paces the demo typing, whose
// pauses can be as short as 100 ms.
constexpr int32_t kPersonalizeTimer = 50; // ms
// The least time between two flips of a frame, so a full on and off cycle takes about two seconds.
constexpr int32_t kBlinkInterval = 1000;  // ms
constexpr int32_t kTypewriterEvent = 12000; // the default key's sound
constexpr uint16_t kCreateBackupFlag = 0x10; // of the load/save flags
constexpr uint16_t kDocBarHideForOneDoc = 0x100; // of the view flags

// Red sits in the lowest byte and blue in the third: 0xEE687B gives red 0x7B, green 0x68 and blue
// 0xEE, and 0x800000 is a dark blue, not a dark red.
QColor FromColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Milliseconds since the first call, which starts the clock. The 32-bit value wraps after about
// 49.7 days, which the unsigned differences in TimerTick allow for.
uint32_t PersonalizeTicks() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return static_cast<uint32_t>(clock.elapsed());
}

// Points into the manager's own settings, so writing through the result changes the toolbars' live
// state. It is null without a toolbar manager, and callers have to test for that.
TToolbarSettings* ActiveToolbarSettings() {
    TToolbarManager* manager = GetToolbarManager();
    return manager ? &manager->GetActiveSettings() : nullptr;
}

// Makes changed toolbar settings visible. The metrics are set before the rebuild so that the new
// buttons can be made with the new size and spacing; both hooks are optional.
void RebuildPersonalizedToolbars() {
    // deleteLater puts the destruction off until control is back in the event loop, so nothing
    // still running on the call stack loses the widget.
    if (TFloatingToolbar* floating = FloatingToolbar(false)) floating->deleteLater();
    if (ShellManagers().SetToolbarMetrics) ShellManagers().SetToolbarMetrics();
    if (TToolbarManager* manager = GetToolbarManager(); manager && manager->RebuildToolbars)
        manager->RebuildToolbars();
}

// With a main window the update is requested and then carried out directly, so the change shows
// while the modal form is still open; without one it is left to the general request.
void UpdateMainInterface() {
    if (TMainForm* main = GetMainForm()) {
        main->RequestUIUpdate();
        main->UpdateUI();
    } else {
        RequestInterfaceUpdate();
    }
}

// The shell's Execute hook takes precedence when it is set; the command manager is the fallback.
bool ExecutePersonalizeCommand(int32_t id) {
    return ShellManagers().Execute ? ShellManagers().Execute(id) : GetCommandManager().Execute(id);
}

// The scheme becomes the document window's colours; colours move no text, so the
// documents are only painted again.
void UseColorScheme(const TColorScheme& scheme) {
    // The options keep the scheme as hex text. The form's constructor reads the same text back to
    // find the row to select, and Cancel reads it from the snapshot.
    Options().Colors2 = scheme.SaveToHexText();
    if (TColorManager* colors = ColorManager()) {
        // The hook is empty just for the ApplyScheme call. It has to be put back afterwards, or
        // later scheme changes would no longer lay out the documents.
        const auto hook = TColorManager::RelayoutAllDocumentsHook.Get();
        TColorManager::RelayoutAllDocumentsHook = nullptr;
        colors->ApplyScheme(scheme);
        TColorManager::RelayoutAllDocumentsHook = hook;
    }
    // Emptied before the repaint below, so that no preview made under the old colours is taken
    // from the cache.
    InlinePreviewCache().Clear();
    OptionsHolder().ApplyOptions(Options());
    if (QWidget* main = GetMainForm()) {
        main->update();
        for (QWidget* child : main->findChildren<QWidget*>()) child->update();
    }
}

// Asks whether the key event has a sound at present, not which scheme file is set. Another scheme
// that has a sound for this event therefore counts as switched on too.
bool HasTypewriterSounds() {
    return SoundManager && SoundManager->HasEventSound(kTypewriterEvent);
}

// A transparent pane over an element of the main window that wears the wizard's frame while
// the element's bit is set.
class TPersonalizeOverlay : public QWidget {
public:
    // The pane is a child of the element it covers, so Qt deletes it together with that element;
    // the form keeps it in a QPointer for this reason. Mouse events pass through to the element,
    // which stays usable under the frame.
    TPersonalizeOverlay(QWidget& control, uint32_t bit) : QWidget(&control), bit_(bit) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        Follow();
        show();
    }
    // Takes the element's present size and goes above its siblings, including those added since
    // the last call. Called on every flip, it also keeps the frame right after the element was
    // resized.
    void Follow() {
        if (QWidget* control = parentWidget()) setGeometry(control->rect());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // With the bit clear nothing is painted and the element shows through, so blinking needs
        // no showing or hiding of the pane.
        if (!(PersonalizeHighlight & bit_) || !parentWidget()) return;
        QPainter painter(this);
        DrawPersonalizeHighlight(*parentWidget(), *this, painter);
    }

private:
    uint32_t bit_;
};

} // namespace

// The left and title strips and the colour swatches paint through their form.
class TPersonalizePaintBox : public QWidget {
public:
    // The kind selects the painting: 0 is the left strip, 1 the title strip and anything else a
    // colour swatch. Clicks matter for kind 2 alone.
    TPersonalizePaintBox(TPersonalizeForm& form, QWidget* parent, int32_t kind)
        : QWidget(parent), form_(form), kind_(kind) {}
    // Used by swatches, with red in the lowest byte as FromColorRef expects.
    uint32_t Color = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (kind_ == 0)
            form_.PaintLeftStrip(painter);
        else if (kind_ == 1)
            form_.PaintTitleStrip(painter);
        else
            PaintColorSwatch(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A swatch has no clicked signal, so a left press goes straight to ControlChange, which
        // finds the colour through the swatch's "tag" property.
        if (kind_ == 2 && event->button() == Qt::LeftButton) form_.ControlChange(this);
    }

private:
    void PaintColorSwatch(QPainter& painter) {
        const QRect r = rect();
        painter.fillRect(r, FromColorRef(Color));
        const TToolbarSettings* s = ActiveToolbarSettings();
        // The swatch matching the active toolbar background wears a red frame four pixels thick,
        // the others a thin grey one. The extra -1 is there because drawRect with a one-pixel pen
        // covers one pixel more than the width: on a 40-pixel swatch the innermost frame, i = 3,
        // runs from pixel 3 to pixel 36.
        if (s && s->BackgroundColor == Color) {
            painter.setPen(QColor(255, 0, 0));
            for (int i = 0; i < 4; ++i) painter.drawRect(r.adjusted(i, i, -i - 1, -i - 1));
        } else {
            painter.setPen(QColor(0xA0, 0xA0, 0xA0));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    TPersonalizeForm& form_;
    int32_t kind_;
};

// Draws the frame around one widget with a painter opened on another. Both positions are taken
// relative to the window of the painted widget, so the two have to be in the same window. For an
// overlay lying at its element's corner the offset comes out as (0, 0).
void DrawPersonalizeHighlight(const QWidget& control, const QWidget& painted, QPainter& painter) {
    const QPoint origin = control.mapTo(painted.window(), QPoint(0, 0)) -
                          painted.mapTo(painted.window(), QPoint(0, 0));
    const QRect r(origin, control.size());
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    // One more nested rectangle than the scaled thickness: if 3 scales to 3, four rectangles are
    // drawn, each one pixel further in.
    const int32_t frames = ScaleByUIFont(3) + 1;
    for (int32_t i = 0; i < frames; ++i) painter.drawRect(r.adjusted(i, i, -i - 1, -i - 1));
    painter.restore();
}

// Builds all pages and buttons, works out which pages take part, fills the scheme list, puts the
// frames on the main window and shows the first page. ShowPage comes last because it reads the
// controls, the page list and the options together.
TPersonalizeForm::TPersonalizeForm(bool firstRun) : FirstRun(firstRun) {
    setWindowTitle(QStringLiteral("Quick Personalization"));
    setFixedSize(580, 340);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    PaintBoxL = new TPersonalizePaintBox(*this, this, 0);
    // The strips and pages share out the fixed 580 by 340 area: 120 for the left strip plus 460
    // for the title, with the pages below the title from 45 to 287 and the buttons at 310.
    PaintBoxL->setGeometry(0, 0, 120, 340);
    PaintBoxT = new TPersonalizePaintBox(*this, this, 1);
    PaintBoxT->setGeometry(120, 0, 460, 45);
    BuildPages();

    InfoBtn = new QPushButton(QStringLiteral("More &Info..."), this);
    InfoBtn->setGeometry(135, 310, 85, 22);
    BackBtn = new QPushButton(QStringLiteral("< &Back"), this);
    BackBtn->setGeometry(336, 310, 74, 22);
    // Without this, Back would become the default button when it gets the focus, and Enter would
    // no longer mean Next. Cancel and Customize are set the same way.
    BackBtn->setAutoDefault(false);
    NextBtn = new QPushButton(QStringLiteral("&Next >"), this);
    NextBtn->setGeometry(416, 310, 74, 22);
    NextBtn->setDefault(true);
    CancelBtn = new TModalButton(this);
    CancelBtn->setText(QStringLiteral("Cancel"));
    CancelBtn->Cancel = true;
    CancelBtn->setAutoDefault(false);
    CancelBtn->setGeometry(496, 310, 74, 22);
    // The buttons go through ControlChange like the page controls, so the page is refreshed in one
    // place after whichever was used.
    connect(InfoBtn, &QPushButton::clicked, this, [this] { ControlChange(InfoBtn); });
    connect(BackBtn, &QPushButton::clicked, this, [this] { ControlChange(BackBtn); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { ControlChange(NextBtn); });
    CancelBtn->OnClick = [this](TModalButton*) { ControlChange(CancelBtn); };
    // Lets the form close without a question after Finish, after a confirmed Cancel and when a
    // drive removal forces it. Without the cancelConfirmed_ test, a Cancel already answered with
    // Yes could ask again while closing.
    OnCloseQuery = [this](bool& canClose) {
        if (DriveRemovalClose || ModalResult() == mrOK || cancelConfirmed_) return;
        // The close box: the same question as Cancel.
        CancelClick();
        canClose = cancelConfirmed_;
    };

    // The pages: the Sounds page only with the typewriter scheme at hand.
    const std::string scheme = SoundManager ? SoundManager->Settings.SchemeFile : std::string();
    // The overload with an error code returns false for a missing folder or an unreadable path
    // instead of throwing out of the constructor.
    std::error_code ignored;
    const bool schemeFileExists = std::filesystem::is_regular_file(
        GetDataFolder(4) + PersonalizeSoundScheme, ignored);
    PageList = BuildPersonalizePageList(schemeFileExists, scheme);

    // The colour schemes, the current one selected (the last that matches).
    Schemes = MakeSchemeList(Options().UserSchemes);
    TColorScheme current;
    current.LoadFromHexText(Options().Colors2);
    // Stays -1 when no listed scheme equals the current colours, and the list then shows no
    // selection.
    int32_t selected = -1;
    for (size_t i = 0; i < Schemes.size(); ++i) {
        ColSchemeBox->addItem(QString::fromStdString(Schemes[i].Name));
        if (TColorManager::SchemesEqual(Schemes[i], current)) selected = static_cast<int32_t>(i);
    }
    ColSchemeBox->setCurrentRow(selected);

    // The elements that blink wear a frame of their own.
    if (TMainForm* main = GetMainForm()) {
        // Two kinds of element get their frame here. The Control Board gets its own in Repaint,
        // and the rulers have no overlay.
        if (main->Band) overlays_.emplace_back(new TPersonalizeOverlay(*main->Band, phToolbars));
        if (main->DocBar)
            overlays_.emplace_back(new TPersonalizeOverlay(*main->DocBar, phDocumentBar));
    }
    // Needs a page list with at least one entry.
    CurrentPage = PageList.front();
    ShowPage();
}

// The overlays belong to widgets of the main window, not to this form, so they have to be deleted
// here or they would outlive the wizard. An overlay whose element is already gone reads as null,
// and deleting null does nothing.
TPersonalizeForm::~TPersonalizeForm() {
    timer_.stop();
    for (const QPointer<QWidget>& overlay : overlays_) delete overlay.data();
}

// Creates every page once, hidden, at the same place; ShowPage later makes one of them visible.
// Values are not filled in here, and pages left out of the page list are still built, so the
// control pointers are valid on all paths.
void TPersonalizeForm::BuildPages() {
    QFont bold = font();
    bold.setBold(true);
    // The texts mark line breaks with a carriage return, which is turned into the newline that
    // QLabel breaks at.
    auto label = [](const char* text, QWidget* parent) {
        auto* l = new QLabel(QString::fromUtf8(text).replace('\r', '\n'), parent);
        l->setWordWrap(true);
        return l;
    };
    // The tag usually holds the option value the button stands for, so ShowPage can find the
    // button for a value and ControlChange the value for a button. The clicked signal comes from
    // the user and not from setChecked, so filling a page does not call ControlChange through
    // these buttons.
    auto radio = [&](const char* text, QWidget* parent, int32_t tag) {
        auto* b = new QRadioButton(QString::fromUtf8(text), parent);
        b->setFont(bold);
        b->setProperty("tag", tag);
        connect(b, &QRadioButton::clicked, this, [this, b] { ControlChange(b); });
        return b;
    };
    auto check = [&](const char* text, QWidget* parent) {
        auto* b = new QCheckBox(QString::fromUtf8(text), parent);
        b->setFont(bold);
        connect(b, &QCheckBox::clicked, this, [this, b] { ControlChange(b); });
        return b;
    };
    // Makes a set of buttons exclusive among themselves, whatever widgets they sit on. The group
    // has the form as its parent and is freed with it.
    auto group = [this](std::initializer_list<QRadioButton*> buttons) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : buttons) g->addButton(b);
    };
    for (int32_t i = 0; i < kPersonalizePageCount; ++i) {
        Pages[i] = new QWidget(this);
        Pages[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        Pages[i]->setGeometry(120, 45, 460, 242);
        Pages[i]->hide();
    }
    auto layoutOf = [](QWidget* page) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(15, 10, 15, 5);
        return l;
    };
    // 0 the toolbar style
    {
        QVBoxLayout* l = layoutOf(Pages[ppToolbarStyle]);
        l->addWidget(label("Most commands and features of Velmoran Word Processor can be accessed "
                           "through its toolbars.\r\rYou can choose from two toolbar styles:",
                           Pages[ppToolbarStyle]));
        ToolBandBtn = radio("Tool ban&ds", Pages[ppToolbarStyle], 0);
        l->addWidget(ToolBandBtn);
        l->addWidget(label("Each of the tool bands includes commands belonging to a specific "
                           "category. Hovering the mouse over a tool band might display "
                           "additional commands belonging to a specific category.",
                           Pages[ppToolbarStyle]));
        ClassicBtn = radio("&Classic toolbars", Pages[ppToolbarStyle], 1);
        l->addWidget(ClassicBtn);
        l->addWidget(label("Classic toolbars contain multiple continuous rows of commands from "
                           "different categories.",
                           Pages[ppToolbarStyle]));
        l->addStretch();
        group({ToolBandBtn, ClassicBtn});
    }
    // 1 the buttons
    {
        QWidget* page = Pages[ppToolbarButtons];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("Choose the size of toolbar buttons:", page));
        // The tags 0, 1 and 2 are the values written to ButtonSize.
        SmallBtn = radio("&Small", page, 0);
        NormalBtn = radio("Nor&mal", page, 1);
        LargeBtn = radio("&Large", page, 2);
        for (QRadioButton* b : {SmallBtn, NormalBtn, LargeBtn}) l->addWidget(b);
        group({SmallBtn, NormalBtn, LargeBtn});
        auto* spacing = new QWidget(page);
        spacing->setObjectName(QStringLiteral("SpacingPanel"));
        auto* sl = new QVBoxLayout(spacing);
        sl->setContentsMargins(0, 10, 0, 0);
        sl->addWidget(label("Choose the spacing between toolbar buttons:", spacing));
        // The tag is read as a truth value for CompactSpacing, hence 1 for compact although it
        // comes first.
        CompactBtn = radio("&Compact", spacing, 1);
        NoncompactBtn = radio("&Uncondensed", spacing, 0);
        sl->addWidget(CompactBtn);
        sl->addWidget(NoncompactBtn);
        group({CompactBtn, NoncompactBtn});
        l->addWidget(spacing);
        l->addStretch();
    }
    // 2 the background colour
    {
        QWidget* page = Pages[ppToolbarBackground];
        auto* l = label("Choose the background color of toolbars:", page);
        l->setGeometry(15, 10, 430, 30);
        // The row's size, gap and left edge are worked out from the page width. With a left edge
        // of 15, a size of 40 and a gap of 10, the third swatch (i = 2) would start at 15 + 2 * 50
        // = 115.
        const TSwatchRow row = PersonalizeSwatchRow(page->width());
        const int32_t top = ScaleByUIFont(60);
        for (int32_t i = 0; i < 7; ++i) {
            auto* swatch = new TPersonalizePaintBox(*this, page, 2);
            swatch->Color = PersonalizeSwatchColors[i];
            // The index into PersonalizeSwatchColors, which ControlChange uses to look up the
            // chosen colour.
            swatch->setProperty("tag", i);
            swatch->setGeometry(row.Left + i * (row.Size + row.Gap), top, row.Size, row.Size);
            swatch->setCursor(Qt::PointingHandCursor);
            Swatches[static_cast<size_t>(i)] = swatch;
        }
    }
    // 3 the Document Bar
    {
        QWidget* page = Pages[ppDocumentBar];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("With the Document Bar you can switch among open documents as easy as "
                           "you switch among running programs through the Windows Taskbar.",
                           page));
        DocBarBtn = check("&Show Document Bar", page);
        l->addWidget(DocBarBtn);
        DocBarPanel = new QWidget(page);
        DocBarPanel->setObjectName(QStringLiteral("DocBarPanel"));
        auto* dl = new QVBoxLayout(DocBarPanel);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->addWidget(label("The Document Bar can be docked to any of the 4 sides of the "
                            "Velmoran window. It can also be embedded in the Velmoran toolbars "
                            "in order to gain space for document contents in the Velmoran "
                            "window. Choose the Document Bar position:",
                            DocBarPanel));
        // The tags are the DocBarAlign values: 0 embedded, 1 top, 2 bottom, 3 left, 4 right. The
        // buttons stand in another order, so the tag has to be used, not the position.
        DocBarBtnT = radio("&Top", DocBarPanel, 1);
        DocBarBtnL = radio("&Left", DocBarPanel, 3);
        DocBarBtnR = radio("&Right", DocBarPanel, 4);
        DocBarBtnB = radio("B&ottom", DocBarPanel, 2);
        DocBarBtnE = radio("&Embedded in toolbars", DocBarPanel, 0);
        auto* positions = new QHBoxLayout;
        for (QRadioButton* b : {DocBarBtnT, DocBarBtnL, DocBarBtnR, DocBarBtnB})
            positions->addWidget(b);
        dl->addLayout(positions);
        dl->addWidget(DocBarBtnE);
        group({DocBarBtnT, DocBarBtnL, DocBarBtnR, DocBarBtnB, DocBarBtnE});
        // Made without the check helper, so this box keeps the normal font instead of the bold
        // one; it therefore needs its own connection.
        DocBarHideBtn = new QCheckBox(QStringLiteral("&Hide Document Bar for single open document"),
                                      DocBarPanel);
        connect(DocBarHideBtn, &QCheckBox::clicked, this, [this] { ControlChange(DocBarHideBtn); });
        dl->addWidget(DocBarHideBtn);
        l->addWidget(DocBarPanel);
        l->addStretch();
    }
    // 4 autohide
    {
        QWidget* page = Pages[ppToolbarAutohide];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("In order to free up space for document contents in the Velmoran "
                           "window, you can set Velmoran to autohide its own toolbars, just as "
                           "you can set Windows to autohide its own Taskbar.",
                           page));
        AutohideBtn = check("Enable toolbar auto&hide", page);
        l->addWidget(AutohideBtn);
        l->addStretch();
    }
    // 5 the Control Board
    {
        QWidget* page = Pages[ppControlBoard];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("The Velmoran Control Board brings together various tools and commands "
                           "for document design. It is a set of panels, each dealing with one "
                           "specific characteristic of the active document.",
                           page));
        CBoardBtn = check("&Show Control Board", page);
        l->addWidget(CBoardBtn);
        CBoardPanel = new QWidget(page);
        CBoardPanel->setObjectName(QStringLiteral("CBoardPanel"));
        auto* cl = new QVBoxLayout(CBoardPanel);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(label("Which side of the Velmoran main window do you want the Control Board "
                            "to be docked to?",
                            CBoardPanel));
        CBoardBtnL = radio("&Left", CBoardPanel, 3);
        CBoardBtnR = radio("&Right", CBoardPanel, 4);
        cl->addWidget(CBoardBtnL);
        cl->addWidget(CBoardBtnR);
        group({CBoardBtnL, CBoardBtnR});
        l->addWidget(CBoardPanel);
        l->addStretch();
    }
    // 6 the rulers
    {
        QWidget* page = Pages[ppRulers];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("The rulers let you control the page margins and the indentation of "
                           "paragraphs. They can be also used to manage tab stop positions, and "
                           "adjust widths of newspaper columns.",
                           page));
        RulerBtn = check("&Show the rulers", page);
        l->addWidget(RulerBtn);
        l->addStretch();
    }
    // 7 the colours
    {
        QWidget* page = Pages[ppColors];
        auto* l = label("Choose a color scheme for the document window:", page);
        l->setGeometry(15, 10, 430, 30);
        ColSchemeBox = new QListWidget(page);
        ColSchemeBox->setGeometry(15, 45, 236, 186);
        // Unlike clicked, this signal also comes when code selects a row, as the constructor does.
        // The ready_ test in ControlChange has to stop such calls, or filling the list would apply
        // a scheme.
        connect(ColSchemeBox, &QListWidget::currentRowChanged, this,
                [this] { ControlChange(ColSchemeBox); });
    }
    // 8 the sounds
    {
        QWidget* page = Pages[ppSounds];
        QVBoxLayout* l = layoutOf(page);
        SoundBtn = check("&Play typewriter sounds when I type text in Velmoran", page);
        l->addWidget(SoundBtn);
        l->addStretch();
    }
    // 9 the backups
    {
        QWidget* page = Pages[ppBackups];
        QVBoxLayout* l = layoutOf(page);
        l->addWidget(label("Velmoran can create automatic and regular backups of all open "
                           "documents. Successive versions of each document are saved to a "
                           "special folder. In this way, you will always be able to go back to "
                           "earlier versions of any document.",
                           page));
        BackupBtn1 = check("&Enable automatic creation of Backup Files", page);
        l->addWidget(BackupBtn1);
        BackupBtn2 = new QPushButton(QStringLiteral("&Customize..."), page);
        BackupBtn2->setAutoDefault(false);
        connect(BackupBtn2, &QPushButton::clicked, this, [this] { ControlChange(BackupBtn2); });
        auto* row = new QHBoxLayout;
        row->addWidget(BackupBtn2);
        row->addStretch();
        l->addLayout(row);
        l->addStretch();
    }
}

// Turns the page number into its place in the list, which differs once a page is left out: in a
// list of 0, 1, 3 page 3 has position 2. A page that is not listed counts as the first.
int32_t TPersonalizeForm::PagePosition() const {
    const auto it = std::find(PageList.begin(), PageList.end(), CurrentPage);
    return it == PageList.end() ? 0 : static_cast<int32_t>(it - PageList.begin());
}

// Shows the current page and sets its controls from the options, so they reflect what is in force
// and not what was last clicked. It runs after nearly every control change and has to stay
// repeatable.
void TPersonalizeForm::ShowPage() {
    // Signals raised while the controls are being filled must not be taken for the user's choices;
    // ControlChange returns early until this is true again.
    ready_ = false;
    PaintBoxL->update();
    PaintBoxT->update();
    for (int32_t i = 0; i < kPersonalizePageCount; ++i) Pages[i]->setVisible(i == CurrentPage);
    const TOptions& o = Options();
    const TToolbarSettings* s = ActiveToolbarSettings();
    // Checks the button whose tag equals the value. A value that fits none leaves the group as it
    // was.
    auto checkTagged = [](std::initializer_list<QRadioButton*> buttons, int32_t tag) {
        for (QRadioButton* b : buttons)
            if (b->property("tag").toInt() == tag) b->setChecked(true);
    };
    switch (CurrentPage) {
    case ppToolbarStyle:
        ToolBandBtn->setChecked(o.View.ToolbarStyle == 0);
        ClassicBtn->setChecked(o.View.ToolbarStyle == 1);
        break;
    case ppToolbarButtons:
        // Without a toolbar manager there is nothing to read, and the buttons keep their state.
        if (s) {
            checkTagged({SmallBtn, NormalBtn, LargeBtn}, s->ButtonSize);
            (s->CompactSpacing ? CompactBtn : NoncompactBtn)->setChecked(true);
        }
        break;
    case ppToolbarBackground:
        for (QWidget* swatch : Swatches) swatch->update();
        break;
    case ppDocumentBar:
        DocBarBtn->setChecked(o.View.DocBar);
        // The position choices are shown only while the bar is switched on; the Control Board page
        // does the same.
        DocBarPanel->setVisible(o.View.DocBar);
        checkTagged({DocBarBtnT, DocBarBtnL, DocBarBtnR, DocBarBtnB, DocBarBtnE},
                    o.View.DocBarAlign);
        DocBarHideBtn->setChecked(o.View.ViewFlags & kDocBarHideForOneDoc);
        break;
    case ppToolbarAutohide:
        // Of the Toolbars values, 2 is autohide and 1 is shown permanently;
        // RunQuickPersonalization turns 0 into 1 before the form opens.
        AutohideBtn->setChecked(o.View.Toolbars == 2);
        break;
    case ppControlBoard:
        CBoardBtn->setChecked(o.View.ControlBoard);
        CBoardPanel->setVisible(o.View.ControlBoard);
        if (o.View.ControlBoardAlign == 3) CBoardBtnL->setChecked(true);
        if (o.View.ControlBoardAlign == 4) CBoardBtnR->setChecked(true);
        break;
    case ppRulers: {
        const bool h = o.NormalView.Ruler, v = o.NormalView.VerRuler;
        // The third state is there just for one ruler on and the other off. When they agree, the
        // box is an ordinary two-state one.
        RulerBtn->setTristate(h != v);
        RulerBtn->setCheckState(h && v ? Qt::Checked : h || v ? Qt::PartiallyChecked : Qt::Unchecked);
        break;
    }
    case ppSounds:
        SoundBtn->setChecked(HasTypewriterSounds());
        break;
    case ppBackups:
        BackupBtn1->setChecked(o.LoadSave.LoadSaveFlags & kCreateBackupFlag);
        // Customize follows the box, which was set from the options on the line before.
        BackupBtn2->setEnabled(BackupBtn1->isChecked());
        break;
    default:
        break;
    }
    // A help id of 0 means that the page has no topic, so the button is hidden.
    InfoBtn->setVisible(PersonalizeHelpId(CurrentPage) != 0);
    BackBtn->setVisible(PagePosition() != 0);
    // Compares the one-based position with the list size: in a list of ten pages, position 9 turns
    // Next into Finish.
    const bool last = PagePosition() + 1 == static_cast<int32_t>(PageList.size());
    NextBtn->setText(last ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    // Started on the first page and left running afterwards. A restart on every refresh would
    // delay the next tick each time.
    if (!timer_.isActive()) timer_.start(kPersonalizeTimer, this);
    ready_ = true;
}

// The one place where controls act. It finds the control by comparing pointers, applies the change
// at once and ends in ShowPage, except after Finish or a confirmed Cancel, when the form is
// closing.
void TPersonalizeForm::ControlChange(QObject* sender) {
    if (!ready_) return;
    TOptions& o = Options();
    TToolbarSettings* s = ActiveToolbarSettings();
    // A control without a tag gives 0 here, so the value may be used only in branches whose
    // controls have one.
    const int32_t tag = sender->property("tag").toInt();
    if (sender == ToolBandBtn) {
        ExecutePersonalizeCommand(6078);
    } else if (sender == ClassicBtn) {
        ExecutePersonalizeCommand(6079);
    } else if (sender == SmallBtn || sender == NormalBtn || sender == LargeBtn ||
               sender == CompactBtn || sender == NoncompactBtn ||
               std::find(Swatches.begin(), Swatches.end(), sender) != Swatches.end()) {
        if (s) {
            if (sender == CompactBtn || sender == NoncompactBtn)
                s->CompactSpacing = tag != 0;
            else if (sender == SmallBtn || sender == NormalBtn || sender == LargeBtn)
                s->ButtonSize = static_cast<uint8_t>(tag);
            else
                s->BackgroundColor = PersonalizeSwatchColors[tag];
            // Set for a change of size, spacing or colour alike, before the toolbars are rebuilt
            // from these settings.
            s->Customized = true;
            RebuildPersonalizedToolbars();
        }
    } else if (sender == DocBarBtn || sender == DocBarHideBtn || sender == AutohideBtn ||
               sender == CBoardBtn || sender == CBoardBtnL || sender == CBoardBtnR ||
               sender == DocBarBtnT || sender == DocBarBtnL || sender == DocBarBtnR ||
               sender == DocBarBtnB || sender == DocBarBtnE) {
        // The last else takes what remains of the outer condition, the five position buttons,
        // whose tag is the alignment. A control added to that condition needs its own case here,
        // or its tag would be stored as a position.
        if (sender == DocBarBtn) o.View.DocBar = DocBarBtn->isChecked();
        else if (sender == DocBarHideBtn)
            o.View.ViewFlags = static_cast<uint16_t>(
                DocBarHideBtn->isChecked() ? o.View.ViewFlags | kDocBarHideForOneDoc
                                           : o.View.ViewFlags & ~kDocBarHideForOneDoc);
        else if (sender == AutohideBtn) o.View.Toolbars = AutohideBtn->isChecked() ? 2 : 1;
        else if (sender == CBoardBtn) o.View.ControlBoard = CBoardBtn->isChecked();
        else if (sender == CBoardBtnL) o.View.ControlBoardAlign = 3;
        else if (sender == CBoardBtnR) o.View.ControlBoardAlign = 4;
        else o.View.DocBarAlign = static_cast<uint8_t>(tag);
        UpdateMainInterface();
        if (TMainForm* main = GetMainForm()) main->UpdateDocBar();
    } else if (sender == RulerBtn) {
        // Unchecked shows both, a greyed box too; checked hides both.
        const bool show = !(o.NormalView.Ruler && o.NormalView.VerRuler);
        // The commands flip a ruler, so each is run only if that ruler is not yet as wanted. With
        // the horizontal ruler on and the vertical one off, show is true, 6060 is skipped and 6065
        // brings up the vertical one.
        if (show != o.NormalView.Ruler) ExecutePersonalizeCommand(6060);
        if (show != Options().NormalView.VerRuler) ExecutePersonalizeCommand(6065);
    } else if (sender == ColSchemeBox) {
        // The row is -1 when nothing is selected, and then no scheme is applied.
        const int32_t row = ColSchemeBox->currentRow();
        if (row >= 0 && row < static_cast<int32_t>(Schemes.size()))
            UseColorScheme(Schemes[static_cast<size_t>(row)]);
    } else if (sender == SoundBtn) {
        if (SoundManager) {
            TSoundSettings& settings = SoundManager->Settings;
            // Decides by the sounds now in force and not by the box. ShowPage sets the box from
            // the same test, so if the scheme brings no key sound the box ends up unchecked again.
            if (HasTypewriterSounds()) {
                settings.SchemeFile.clear();
            } else {
                settings.SchemeFile = GetDataFolder(4) + PersonalizeSoundScheme;
                // A disabled event would keep its sound off even with the scheme loaded, so the
                // list is emptied when the typewriter scheme is switched on.
                settings.DisabledEvents.clear();
            }
            SoundManager->LoadScheme();
        }
    } else if (sender == BackupBtn1) {
        // Changes one bit and keeps the rest: flags of 0x13 become 0x03 when the box is cleared.
        o.LoadSave.LoadSaveFlags = static_cast<uint16_t>(
            BackupBtn1->isChecked() ? o.LoadSave.LoadSaveFlags | kCreateBackupFlag
                                    : o.LoadSave.LoadSaveFlags & ~kCreateBackupFlag);
    } else if (sender == BackupBtn2) {
        ExecutePersonalizeCommand(123);
    } else if (sender == InfoBtn) {
        GetHelpManager().ShowHelpTopic(PersonalizeHelpId(CurrentPage));
    } else if (sender == BackBtn) {
        BackClick();
    } else if (sender == NextBtn) {
        // On the last page NextClick sets mrOK instead of moving on, and the page is then left
        // alone.
        NextClick();
        if (ModalResult() == mrOK) return;
    } else if (sender == CancelBtn) {
        CancelClick();
        // If the user answers No, the wizard goes on and the current page is simply refreshed
        // below.
        if (cancelConfirmed_) return;
    }
    ShowPage();
}

// Does nothing on the first page. It opens no demo documents; those made on the way forward stay
// open until the wizard ends.
void TPersonalizeForm::BackClick() {
    const int32_t position = PagePosition();
    if (position == 0) return;
    CurrentPage = PageList[static_cast<size_t>(position - 1)];
    ClearHighlights();
}

// Finishes on the last page, otherwise takes the frame or demo text of the old page away and moves
// on. Clearing comes before OpenDemoDocuments, so the undo still goes to the document that was
// typed into.
void TPersonalizeForm::NextClick() {
    const int32_t position = PagePosition();
    if (position + 1 >= static_cast<int32_t>(PageList.size())) {
        SetModalResult(mrOK);
        return;
    }
    ClearHighlights();
    CurrentPage = PageList[static_cast<size_t>(position + 1)];
    if (CurrentPage == ppDocumentBar || CurrentPage == ppSounds)
        OpenDemoDocuments(CurrentPage == ppSounds);
}

// With 3 documents open, 7 are made. With 12 open, the Document Bar page makes none, but the
// Sounds page still makes one if the wizard has none of its own, so that it does not type into the
// user's text.
void TPersonalizeForm::OpenDemoDocuments(bool forSounds) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    // The Document Bar page shows at least ten buttons; the Sounds page types into a
    // document of the wizard's own.
    while (dispatcher->DocumentCount() < 10 || (forSounds && DemoDocuments.empty())) {
        // The loop goes on only if the count really grew and the last document is a new one.
        // Without these tests a failed creation would repeat forever.
        const int32_t before = dispatcher->DocumentCount();
        if (!dispatcher->NewDocument(std::string(), -1, 0) ||
            dispatcher->DocumentCount() <= before)
            break;
        // Relies on a new document being the last in the dispatcher's list. A document already
        // recorded ends the loop, which keeps the list free of duplicates.
        TDoc* made = dispatcher->GetDocument(dispatcher->DocumentCount() - 1);
        if (!made || std::find(DemoDocuments.begin(), DemoDocuments.end(), made) !=
                         DemoDocuments.end())
            break;
        DemoDocuments.push_back(made);
    }
    // The demo document is brought to the front, because the keys go to its own form and would
    // otherwise be typed out of sight.
    if (forSounds)
        if (TDoc* demo = DemoDocument(); demo && GetActiveDocument() != demo)
            dispatcher->WindowHost().ActivateWindow(*demo);
}

// The newest demo document that is still open, or null. Documents may have been closed since they
// were recorded, so a pointer from the list must not be used before HasDocument has confirmed it.
TDoc* TPersonalizeForm::DemoDocument() const {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    for (auto it = DemoDocuments.rbegin(); it != DemoDocuments.rend(); ++it)
        if (dispatcher && dispatcher->HasDocument(*it)) return *it;
    return nullptr;
}

void TPersonalizeForm::CancelClick() {
    if (ShowMessageBox(PersonalizeCancelQuestion(FirstRun), mtConfirmation,
                       ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    // Set before the modal result, so that the close query finds the question already answered.
    cancelConfirmed_ = true;
    SetModalResult(mrCancel);
}

// Brings the elements named by the bits up to date after a flip; the bits say what changed, not
// what is lit. The casts hold because overlays_ receives TPersonalizeOverlay objects and nothing
// else.
void TPersonalizeForm::Repaint(uint32_t bits) {
    TMainForm* main = GetMainForm();
    if (!main) return;
    if (bits & phToolbars && main->Band)
        for (const QPointer<QWidget>& overlay : overlays_)
            if (overlay && overlay->parentWidget() == main->Band)
                static_cast<TPersonalizeOverlay*>(overlay.data())->Follow();
    if (bits & phDocumentBar && main->DocBar)
        for (const QPointer<QWidget>& overlay : overlays_)
            if (overlay && overlay->parentWidget() == main->DocBar)
                static_cast<TPersonalizeOverlay*>(overlay.data())->Follow();
    if (bits & phControlBoard && main->ControlBoard) {
        // The board is made the first time it shows: its frame comes with it.
        QWidget* board = main->ControlBoard;
        bool found = false;
        for (const QPointer<QWidget>& overlay : overlays_)
            if (overlay && overlay->parentWidget() == board) {
                static_cast<TPersonalizeOverlay*>(overlay.data())->Follow();
                found = true;
            }
        if (!found) overlays_.emplace_back(new TPersonalizeOverlay(*board, phControlBoard));
    }
    // The rulers of the active document are asked to paint themselves again, as they have no pane
    // over them.
    if (bits & phRulers)
        if (TDoc* doc = GetActiveDocument())
            if (TDocForm* form = TDocAreaHost::FormOf(*doc))
                for (TRulerControl* ruler : form->findChildren<TRulerControl*>()) ruler->update();
}

// The bits are saved and set to zero before the repaint: the panes read PersonalizeHighlight while
// painting, and the saved copy says which of them to repaint.
void TPersonalizeForm::ClearHighlights() {
    const uint32_t bits = PersonalizeHighlight;
    PersonalizeHighlight = 0;
    Repaint(bits);
    if (bits & phDemoTyped) {
        // The caret drawn by TimerTick goes before the text under it is undone, so that no image
        // of it is left behind.
        if (TMainForm* main = GetMainForm()) main->EraseInactiveCaret();
        // Only the demo's own document: the user's documents are never touched.
        if (TDoc* demo = DemoDocument()) demo->UndoAll();
        // The next visit to the Sounds page begins with the first character again.
        DemoCharIndex = 0;
    }
}

void TPersonalizeForm::timerEvent(QTimerEvent* event) {
    // Timers of the base class arrive here too and are passed on.
    if (event->timerId() != timer_.timerId()) {
        TForm::timerEvent(event);
        return;
    }
    TimerTick(PersonalizeTicks());
}

// One step of the animation for the current page: at most one flip or one typed character. The
// time is a parameter, and lastToggleTick_ moves forward only when something was done.
void TPersonalizeForm::TimerTick(uint32_t now) {
    const TOptions& o = Options();
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x00000300 it
    // is 0x400, or 1024 ms, and the step is due.
    const bool due = now - lastToggleTick_ >= static_cast<uint32_t>(kBlinkInterval);
    uint32_t toggle = 0;
    switch (CurrentPage) {
    case ppToolbarStyle:
    case ppToolbarButtons:
    case ppToolbarBackground:
    case ppToolbarAutohide:
        // The frame flips while the toolbars are shown permanently; under autohide it is not
        // flipped.
        if (o.View.Toolbars == 1 && due) toggle = phToolbars;
        break;
    case ppDocumentBar:
        if (o.View.DocBar && due) toggle = phDocumentBar;
        break;
    case ppControlBoard:
        if (o.View.ControlBoard && due) toggle = phControlBoard;
        break;
    case ppRulers:
        if ((o.NormalView.Ruler || o.NormalView.VerRuler) && due) toggle = phRulers;
        break;
    case ppSounds: {
        TDoc* demo = DemoDocument();
        // Typing has its own pace and does not use the blink interval. Without an open demo
        // document nothing is typed.
        if (!demo || now - lastToggleTick_ < nextDemoDelay_) return;
        static std::minstd_rand random(20261217u);
        // The next pause lies between 100 and 799 ms, as in uneven typing: a remainder of 250
        // gives 350 ms. The seed is fixed, so the rhythm is the same in every program run.
        nextDemoDelay_ = 100 + static_cast<uint32_t>(random() % 700);
        TMainForm* main = GetMainForm();
        // The old caret is erased before the text changes and drawn again at the new place after
        // it, since the focus is in the wizard and not in the document.
        if (main) main->EraseInactiveCaret();
        bool restart = false;
        // The index is one-based, so 1 reads the first character of the text. On a restart the
        // typed text is undone before the new character goes in.
        DemoCharIndex = NextDemoCharIndex(DemoCharIndex, restart);
        if (restart) demo->UndoAll();
        if (TDocForm* form = TDocAreaHost::FormOf(*demo)) {
            const QString text(QChar(PersonalizeDemoText[static_cast<size_t>(DemoCharIndex - 1)]));
            // A typed character, with its keystroke sound; no key of its own, so that no hot
            // key takes it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            // The events are handed straight to the document's form and not sent through the
            // focus, which the modal wizard holds.
            form->ViewKeyPress(&press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
            form->ViewKeyRelease(&release);
        }
        if (main) main->DrawInactiveCaret();
        // Set and not flipped: the bit records that there is typed text which ClearHighlights has
        // to undo.
        PersonalizeHighlight |= phDemoTyped;
        lastToggleTick_ = now;
        return;
    }
    default:
        return;
    }
    // Not due yet, or the element is switched off: returning here leaves the time of the last flip
    // as it was.
    if (!toggle) return;
    PersonalizeHighlight ^= toggle;
    Repaint(toggle);
    lastToggleTick_ = now;
}

// Paints the strip into a pixmap and copies it over in one go, so that no half-drawn state shows:
// the picture, the word "Step", the step text and a progress bar.
void TPersonalizeForm::PaintLeftStrip(QPainter& out) {
    const QSize size = PaintBoxL->size();
    QPixmap strip(size);
    QPainter painter(&strip);
    painter.fillRect(strip.rect(), FromColorRef(0xF0F0F0));
    painter.fillRect(size.width() - 1, 0, 1, size.height(), FromColorRef(0x800000));
    QFont title = font();
    title.setFamily(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPointSize(16);
    painter.setFont(title);
    painter.setPen(FromColorRef(0x800000));
    const QFontMetrics metrics(title);
    const int32_t h = metrics.height();
    // The text block is three lines high and takes two thirds of the spare height above it. For a
    // height of 340 and lines of 25, y is (340 - 75) * 2 / 3 = 176.
    const int32_t y = (size.height() - 3 * h) * 2 / 3;
    // Our picture: a pen over a sheet, above the step text.
    const int32_t side = ScaleByUIFont(48);
    // Centred, and a scaled gap of 20 above the text. With y at 176, a side of 48 and no scaling,
    // the square starts at x = 36 and y = 108.
    const QRect picture((size.width() - side) / 2, y - ScaleByUIFont(20) - side, side, side);
    painter.setPen(QPen(FromColorRef(0x800000), 2));
    painter.setBrush(Qt::white);
    painter.drawRect(picture.adjusted(side / 6, 0, -side / 6, 0));
    // Four lines a sixth of the side apart: 8, 16, 24 and 32 below the top for a side of 48.
    for (int32_t line = 1; line <= 4; ++line)
        painter.drawLine(picture.left() + side / 4, picture.top() + line * side / 6,
                         picture.right() - side / 4, picture.top() + line * side / 6);
    painter.setBrush(FromColorRef(0xEE687B));
    const QPoint pen[4] = {QPoint(picture.right(), picture.top() + side / 5),
                           QPoint(picture.right() - side / 8, picture.top() + side / 10),
                           QPoint(picture.left() + side / 3, picture.bottom() - side / 6),
                           QPoint(picture.left() + side / 3 - 2, picture.bottom() - 2)};
    painter.drawPolygon(pen, 4);
    painter.setPen(FromColorRef(0x800000));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRect(0, y, size.width(), h), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Step"));
    const int32_t count = static_cast<int32_t>(PageList.size());
    const int32_t position = PagePosition() + 1;
    painter.drawText(QRect(0, y + h, size.width(), h), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(PersonalizeStepText(position, count)));
    // The bar fills the middle eight tenths of the third line: with h = 25 it runs from 52 to 72
    // below y.
    const int32_t barTop = y + 2 * h + h / 10, barBottom = y + 2 * h + h * 9 / 10;
    const QRect bar(size.width() / 8, barTop, size.width() - 2 * (size.width() / 8),
                    barBottom - barTop);
    painter.setPen(FromColorRef(0x696969));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    const int32_t inset = ScaleByUIFont(2);
    const QRect inner = bar.adjusted(inset, inset, -inset, -inset);
    // The filled part is position / count of the inner width: at step 3 of 10 with 86 pixels it is
    // 25 wide. The test of count prevents a division by zero.
    painter.fillRect(QRect(inner.topLeft(), QSize(count ? inner.width() * position / count : 0,
                                                  inner.height())),
                     FromColorRef(0xEE687B));
    // The painter has to let go of the pixmap before the pixmap is drawn.
    painter.end();
    out.drawPixmap(0, 0, strip);
}

void TPersonalizeForm::PaintTitleStrip(QPainter& painter) {
    const QSize size = PaintBoxT->size();
    painter.fillRect(QRect(QPoint(0, 0), size), FromColorRef(0xF5F5F5));
    painter.fillRect(0, size.height() - 1, size.width(), 1, FromColorRef(0x800000));
    QFont title = font();
    title.setFamily(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPointSize(16);
    painter.setFont(title);
    painter.setPen(FromColorRef(0x800000));
    const QFontMetrics metrics(title);
    // Centres the title above the bottom line and serves as the left margin as well: for a height
    // of 45 and text 24 high both are (45 - 24 - 1) / 2 = 10.
    const int32_t at = (size.height() - metrics.height() - 1) / 2;
    painter.drawText(QRect(at, at, size.width() - at, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, PersonalizePageTitles[CurrentPage]);
}

// Blocks until the wizard is closed. The order of the steps matters: the options are copied before
// anything touches them, and the temporary changes end after the form and its demo documents are
// gone.
void RunQuickPersonalization(bool firstRun) {
    TMainForm* main = GetMainForm();
    // 1. the snapshot
    const TOptions snapshot = Options();
    // 2. out of full-screen mode and print preview
    if (main && main->isFullScreen()) ExecutePersonalizeCommand(7000);
    if (TDoc* doc = GetActiveDocument(); doc && doc->PrintPreview) ExecutePersonalizeCommand(290);
    // 3 and 7. the temporary changes: no safeguard copies, no spelling or Vozez Adid while the
    // demo types, new documents in Print Layout
    TPersonalizeRun run;
    run.Begin(Options());
    // The pointer leads to a local object, so it has to be set back to null before this function
    // returns, as is done after End.
    SetActivePersonalizeRun(&run);
    // 4. the main window maximised, the tool windows out of the way
    Qt::WindowStates windowState;
    if (main) {
        main->HideToolWindows();
        if (TFloatingToolbar* floating = FloatingToolbar(false)) floating->hide();
        // Read before the window is maximised; read later, it would give back the maximised state
        // at the end.
        windowState = main->windowState();
        main->showMaximized();
    }
    // 5. the toolbars shown
    if (Options().View.Toolbars == 0) {
        // The toolbar pages blink just for toolbars that are shown, so hidden ones are switched on
        // first.
        Options().View.Toolbars = 1;
        UpdateMainInterface();
    }
    // 6. what Cancel puts back besides the options
    TToolbarManager* toolbars = GetToolbarManager();
    // Toolbar and sound settings are kept by their managers and not in the options, so they need
    // copies of their own.
    std::array<TToolbarSettings, 2> savedToolbars;
    if (toolbars) savedToolbars = toolbars->Settings;
    TSoundSettings savedSounds;
    if (SoundManager) savedSounds = SoundManager->Settings;
    // 8. the active document in Print Layout for the rulers
    TDoc* viewDoc = GetActiveDocument();
    // Remembers both the document and its view, since another document may be active by the end.
    const int32_t savedView = viewDoc ? viewDoc->ViewMode : 0;
    if (viewDoc && savedView != 0) ExecutePersonalizeCommand(8101);

    bool accepted = false;
    {
        // 9 - 11. the wizard
        TPersonalizeForm form(firstRun);
        // Centres the 580 by 340 form by moving its corner 290 left and 170 up from the middle of
        // the screen.
        QRect screen = MainMonitorRect();
        form.move(screen.center() - QPoint(form.width() / 2, form.height() / 2));
        accepted = form.ShowModal() == mrOK;
        // After a drive removal the restoring below is skipped, also when the form itself had not
        // noted the removal.
        form.DriveRemoved = form.DriveRemoved || DriveRemovalClose;
        // 12. Cancel restores
        if (!form.DriveRemoved) {
            // Done after Finish as well as after Cancel, and while the demo document still exists,
            // because the typed text has to be undone in it.
            form.ClearHighlights();
            if (!accepted) {
                // The rulers are put back by command before the options are overwritten.
                // Afterwards the comparison would find no difference and the commands would not
                // run.
                if (Options().NormalView.Ruler != snapshot.NormalView.Ruler)
                    ExecutePersonalizeCommand(6060);
                if (Options().NormalView.VerRuler != snapshot.NormalView.VerRuler)
                    ExecutePersonalizeCommand(6065);
                // The snapshot is from before the run's own changes, which end below.
                Options() = snapshot;
                if (toolbars) toolbars->Settings = savedToolbars;
                TColorScheme scheme;
                scheme.LoadFromHexText(snapshot.Colors2);
                // Copying the options back does not recolour anything; this applies the old scheme
                // and passes the restored options on.
                UseColorScheme(scheme);
                RebuildPersonalizedToolbars();
                if (SoundManager) {
                    SoundManager->Settings = savedSounds;
                    // The restored settings just name the old scheme; it takes effect when it is
                    // loaded.
                    SoundManager->LoadScheme();
                }
                UpdateMainInterface();
                if (main) main->UpdateDocBar();
            }
        }
        // 13. the demo documents go, the last first, asking nothing
        PersonalizeHighlight = 0;
        // This stands inside the block because the list belongs to the form. A document the user
        // closed meanwhile is skipped, and the others are marked unmodified before closing so that
        // no save question comes up.
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            for (auto it = form.DemoDocuments.rbegin(); it != form.DemoDocuments.rend(); ++it)
                if (dispatcher->HasDocument(*it)) {
                    (*it)->SetModified(false);
                    dispatcher->CloseDocument(*it, true);
                }
    }
    // 14 - 17. the temporary changes end
    run.End(Options());
    // Cleared after End and before the local run object goes out of scope.
    SetActivePersonalizeRun(nullptr);
    // The view command works on the active document, so the old view is put back only if that is
    // still the document whose view was changed. A saved view of 1 goes back through 8100, the
    // other non-zero ones through 8102.
    if (viewDoc && savedView != 0 && GetActiveDocument() == viewDoc &&
        GetDocDispatcher() && GetDocDispatcher()->HasDocument(viewDoc))
        ExecutePersonalizeCommand(savedView == 1 ? 8100 : 8102);
    if (main && !DriveRemovalClose) main->setWindowState(windowState);
    UpdateMainInterface();
    // 18. a first run says where to find it again
    if (firstRun) ShowInfoMessage(PersonalizeClosingMessage(accepted));
}

// The handler covers a range of a single command, and a start from here counts as a repeat run,
// without the closing message.
void RegisterPersonalizeCommand(TCommandManager& manager) {
    manager.RegisterHandler(
        {QuickPersonalizationCommand, QuickPersonalizationCommand,
         [](int32_t) { RunQuickPersonalization(false); }, {}});
}

// Gives the shell its way to start the wizard as a first run, which passes true to the Cancel
// question and shows a closing message that depends on whether the wizard was finished.
void InstallQuickPersonalization() {
    ShellManagers().QuickPersonalization = [] { RunQuickPersonalization(true); };
}

} // namespace vel
