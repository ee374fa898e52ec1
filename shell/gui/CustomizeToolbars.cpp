/*
 * Runs the modeless window in which the toolbars are edited live. The constructor keeps the
 * current settings, switches the program into customizing mode and connects the controls to
 * ControlChange, which writes into the active settings at once and rebuilds the real bars. Changes
 * made on the bars themselves arrive through BarResized, ComboResized, SideRowsChanged and
 * SelectToolbar, or wait for ProcessPending. RefreshControls copies the settings back into the
 * controls, with ready_ off so that their signals are not taken for the user's edits. Leaving goes
 * through done(), which puts the kept settings back unless OK was pressed.
 */
#include "shell/gui/CustomizeToolbars.h"

#include "core/Settings.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarMetrics.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/FloatingToolbar.h"
#include "shell/gui/MainForm.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Holds the one open window. The QPointer turns null by itself when the form is destroyed, so
// Instance() does not return a dead form.
QPointer<TCustomizeToolbarsForm>& TheForm() {
    static QPointer<TCustomizeToolbarsForm> form;
    return form;
}

bool Classic() {
    return Options().View.ToolbarStyle == 1;
}

// The document bar has no hidden flag in use here: it counts as enabled when the view options show
// it with alignment 0. In classic style the classic entry is enabled whatever its flag says.
bool IsBarEnabled(const TToolbarSettings& s, int32_t toolbar) {
    if (toolbar == TOOLBAR_DOCUMENT_BAR)
        return Options().View.DocBar && Options().View.DocBarAlign == 0;
    if (toolbar == TOOLBAR_CLASSIC && Classic()) return true;
    return !s.IsBarHidden(toolbar);
}

// Classic style offers two entries. Otherwise toolbars 10 to 27 are left out unless
// CustomizeContextBars is on.
std::vector<int32_t> ListedToolbars(const TToolbarSettings& s) {
    if (Classic()) return {TOOLBAR_CLASSIC, TOOLBAR_DOCUMENT_BAR};
    std::vector<int32_t> list;
    for (int32_t t = 0; t < TOOLBAR_COUNT; ++t)
        if (t < 10 || t > 27 || s.CustomizeContextBars) list.push_back(t);
    return list;
}

QString ToolbarName(int32_t toolbar) {
    if (toolbar == TOOLBAR_CLASSIC && Classic()) return QStringLiteral("Classic toolbars");
    return QString::fromStdString(CommandCategoryName(toolbar, true));
}

QIcon ColorIcon(uint32_t color) {
    QPixmap pixmap(40, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // Colours hold red in the lowest byte: 0xFFD0D0 gives red 0xD0, green 0xD0 and blue 0xFF, a
    // light blue.
    p.setBrush(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    p.drawRect(1, 1, 37, 13);
    return QIcon(pixmap);
}

} // namespace

// The order matters: RefreshControls uses a colour's position here as its row in ColorCmbBx.
const uint32_t TCustomizeToolbarsForm::Colors[7] = {0xFFFFFF, 0xFFD0D0, 0xD0FFD0, 0xA0FFFF,
                                                    0xD0D0FF, 0xFFFFB0, 0xC0C0C0};

TCustomizeToolbarsForm* TCustomizeToolbarsForm::Instance() {
    return TheForm();
}

void TCustomizeToolbarsForm::Open() {
    if (TCustomizeToolbarsForm* form = TheForm()) {
        form->raise();
        return;
    }
    auto* form = new TCustomizeToolbarsForm(nullptr);
    // The form has no owner, so it deletes itself on closing. It is registered after its
    // constructor has run, which means Instance() is still null while the form is being built.
    form->setAttribute(Qt::WA_DeleteOnClose);
    TheForm() = form;
    form->show();
}

TCustomizeToolbarsForm::TCustomizeToolbarsForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Customize Toolbars"));
    setModal(false);
    resize(620, 497);
    if (TFloatingToolbar* floating = FloatingToolbar(false)) floating->hide();
    TToolbarManager& manager = *GetToolbarManager();
    // These are taken before a control can write, since they are what Cancel goes back to. The
    // style and the document bar's options lie outside the toolbar settings and are kept
    // separately.
    savedBand_ = manager.Settings[0];
    savedClassic_ = manager.Settings[1];
    savedStyle_ = Options().View.ToolbarStyle;
    savedDocBar_ = Options().View.DocBar;
    savedDocBarAlign_ = Options().View.DocBarAlign;
    GetCommandManager().Customizing = true;
    // The document windows give up their rulers, scroll bars and caret meanwhile.
    RearrangeDocumentWindows();

    auto* grid = new QGridLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Toolbar style:"), this));
    BandBtn = new QRadioButton(QStringLiteral("Tool b&ands"), this);
    ClassicBtn = new QRadioButton(QStringLiteral("C&lassic toolbars"), this);
    QFont bold = font();
    bold.setBold(true);
    BandBtn->setFont(bold);
    ClassicBtn->setFont(bold);
    left->addWidget(BandBtn);
    left->addWidget(ClassicBtn);
    auto* listLabel = new QLabel(QStringLiteral("&Enabled toolbars:"), this);
    EnabledListBox = new QListWidget(this);
    listLabel->setBuddy(EnabledListBox);
    left->addWidget(listLabel);
    left->addWidget(EnabledListBox, 1);
    CustomizeContextChkBx = new QCheckBox(QStringLiteral("customize conte&xt toolbars"), this);
    left->addWidget(CustomizeContextChkBx);
    grid->addLayout(left, 0, 0, 3, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* og = new QGridLayout(options);
    BtnSizeCmbBx = new QComboBox(options);
    // The order of the items is the stored value: ButtonSize 0 is small, 1 normal and 2 large.
    BtnSizeCmbBx->addItems(
        {QStringLiteral("Small"), QStringLiteral("Normal"), QStringLiteral("Large")});
    auto* sizeLabel = new QLabel(QStringLiteral("Button &size:"), options);
    sizeLabel->setBuddy(BtnSizeCmbBx);
    og->addWidget(sizeLabel, 0, 0);
    og->addWidget(BtnSizeCmbBx, 0, 1);
    CompactChkBx = new QCheckBox(QStringLiteral("Compact button &spacing"), options);
    CatNamesChkBx = new QCheckBox(QStringLiteral("Toolbar &banners"), options);
    ExtHintsChkBx = new QCheckBox(QStringLiteral("Advanced &tooltips"), options);
    og->addWidget(CompactChkBx, 1, 0, 1, 2);
    og->addWidget(CatNamesChkBx, 2, 0, 1, 2);
    og->addWidget(ExtHintsChkBx, 3, 0, 1, 2);
    RowLbl = new QLabel(QStringLiteral("Command &rows:"), options);
    RowEdt = new QSpinBox(options);
    RowEdt->setRange(1, 5);
    RowLbl->setBuddy(RowEdt);
    og->addWidget(RowLbl, 0, 2);
    og->addWidget(RowEdt, 0, 3);
    auto* brightLabel = new QLabel(QStringLiteral("Icon &brightness:"), options);
    BrightnessTrackBar = new QSlider(Qt::Horizontal, options);
    BrightnessTrackBar->setRange(0, 4);
    BrightnessTrackBar->setPageStep(1);
    BrightnessTrackBar->setTickPosition(QSlider::TicksBelow);
    brightLabel->setBuddy(BrightnessTrackBar);
    og->addWidget(brightLabel, 1, 2);
    og->addWidget(BrightnessTrackBar, 1, 3);
    auto* colorLabel = new QLabel(QStringLiteral("Back&ground color:"), options);
    ColorCmbBx = new QComboBox(options);
    // The colour travels as the item's data, which ControlChange reads back; the item has no text.
    for (uint32_t c : Colors)
        ColorCmbBx->addItem(ColorIcon(c), QString(), c);
    ColorCmbBx->setIconSize(QSize(40, 16));
    colorLabel->setBuddy(ColorCmbBx);
    og->addWidget(colorLabel, 2, 2);
    og->addWidget(ColorCmbBx, 2, 3);
    grid->addWidget(options, 0, 1);

    auto* info = new QVBoxLayout;
    info->addWidget(new QLabel(
        QStringLiteral(
            "Click actual toolbar (or enabled toolbar name on the left) to customize it."),
        this));
    InfoLbl2 =
        new QLabel(QStringLiteral("To resize the toolbar, grab & drag its red border."), this);
    InfoLbl3 =
        new QLabel(QStringLiteral("Use drag & drop to reorder icons on the toolbar."), this);
    InfoLbl4 = new QLabel(
        QStringLiteral("Drag icon off the toolbar to remove command from the toolbar."), this);
    InfoLbl5 = new QLabel(
        QStringLiteral(
            "Use the list of available commands to grab and drag icons onto the toolbar."),
        this);
    // Plain labels show an ampersand as it is: no doubling.
    for (QLabel* l : {InfoLbl2, InfoLbl3, InfoLbl4, InfoLbl5})
        l->setTextFormat(Qt::PlainText);
    for (QLabel* l : {InfoLbl2, InfoLbl3, InfoLbl4, InfoLbl5})
        info->addWidget(l);
    auto* cat = new QHBoxLayout;
    CatLbl = new QLabel(QStringLiteral("Command &category:"), this);
    CatCmbBx = new QComboBox(this);
    CatLbl->setBuddy(CatCmbBx);
    cat->addWidget(CatLbl);
    cat->addWidget(CatCmbBx, 1);
    info->addLayout(cat);
    CmdLbl = new QLabel(QStringLiteral("Available commands:"), this);
    info->addWidget(CmdLbl);
    AvailableCommandsBar = new TCommandBar(this);
    AvailableCommandsBar->setMinimumSize(402, 223);
    info->addWidget(AvailableCommandsBar, 1);
    grid->addLayout(info, 1, 1);

    auto* buttons = new QHBoxLayout;
    DefBtn = new QPushButton(QStringLiteral("Restore &Default"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    OkBtn->setDefault(true);
    buttons->addWidget(DefBtn);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 1);

    // Bars 7 to 9 are left out because they are the ones filled from the category chosen here, and
    // the document bar because its commands are not edited.
    for (int32_t t = 0; t < TOOLBAR_COUNT; ++t)
        if ((t < 7 || t > 9) && t != TOOLBAR_DOCUMENT_BAR)
            CatCmbBx->addItem(QString::fromStdString(CommandCategoryName(t, true)), t);
    CatCmbBx->setCurrentIndex(0);

    // The sender is captured by value, so one handler serves the controls and tells them apart by
    // pointer.
    auto change = [this](QObject* sender) { return [this, sender] { ControlChange(sender); }; };
    // clicked comes from the user alone, so the setChecked calls in RefreshControls do not raise
    // it, and a change of style is reported once instead of by both buttons.
    connect(BandBtn, &QRadioButton::clicked, this, change(BandBtn));
    connect(ClassicBtn, &QRadioButton::clicked, this, change(ClassicBtn));
    connect(EnabledListBox, &QListWidget::itemChanged, this, change(EnabledListBox));
    connect(EnabledListBox, &QListWidget::currentRowChanged, this, change(EnabledListBox));
    // toggled, and the change signals of the list, boxes and slider, are raised by changes from
    // code as well; ready_ is what keeps those out of the settings.
    connect(CustomizeContextChkBx, &QCheckBox::toggled, this, change(CustomizeContextChkBx));
    connect(BtnSizeCmbBx, &QComboBox::currentIndexChanged, this, change(BtnSizeCmbBx));
    connect(CatCmbBx, &QComboBox::currentIndexChanged, this, change(CatCmbBx));
    connect(CompactChkBx, &QCheckBox::toggled, this, change(CompactChkBx));
    connect(CatNamesChkBx, &QCheckBox::toggled, this, change(CatNamesChkBx));
    connect(ExtHintsChkBx, &QCheckBox::toggled, this, change(ExtHintsChkBx));
    connect(RowEdt, &QSpinBox::valueChanged, this, change(RowEdt));
    connect(BrightnessTrackBar, &QSlider::valueChanged, this, change(BrightnessTrackBar));
    connect(ColorCmbBx, &QComboBox::currentIndexChanged, this, change(ColorCmbBx));
    connect(DefBtn, &QPushButton::clicked, this, change(DefBtn));
    connect(OkBtn, &QPushButton::clicked, this, &TCustomizeToolbarsForm::AcceptAndClose);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // ready_ is still false here, so filling the controls for the first time writes nothing back
    // and does not mark the settings as customized.
    RefreshControls();
    RebuildToolbars();
    ready_ = true;
}

TCustomizeToolbarsForm::~TCustomizeToolbarsForm() = default;

void TCustomizeToolbarsForm::AcceptAndClose() {
    // Set before accept(), which runs done() at once; done() would otherwise restore the old
    // settings.
    Accepted = true;
    accept();
}

TToolbarSettings& TCustomizeToolbarsForm::Active() {
    return GetToolbarManager()->GetActiveSettings();
}

void TCustomizeToolbarsForm::ControlChange(QObject* sender) {
    // Signals raised while the controls are being filled, or once the window is closing, stop
    // here.
    if (!ready_) return;
    TToolbarSettings& s = Active();
    bool customized = true, refresh = false;
    if (sender == BandBtn || sender == ClassicBtn) {
        Options().View.ToolbarStyle = sender == BandBtn ? 0 : 1;
        refresh = true;
    } else if (sender == EnabledListBox) {
        // A tick and a mere change of row both arrive with the list as sender, so the items are
        // compared with the settings. With no difference, changedAny stays false and the settings
        // are not marked as customized.
        bool changedAny = false;
        for (int i = EnabledListBox->count() - 1; i >= 0; --i) {
            QListWidgetItem* item = EnabledListBox->item(i);
            const int32_t t = item->data(Qt::UserRole).toInt();
            // The old flag is read first because the next call clears it; an unticked toolbar has
            // it set again further down.
            const bool wasHidden = s.IsBarHidden(t);
            s.SetBarHidden(t, false);
            const bool checked =
                item->checkState() == Qt::Checked || (t == TOOLBAR_CLASSIC && Classic());
            if (checked) {
                if (t == TOOLBAR_DOCUMENT_BAR) {
                    // The comparison has to come before the two assignments, which would make it
                    // see no change.
                    changedAny |= !(Options().View.DocBar && Options().View.DocBarAlign == 0);
                    Options().View.DocBar = true;
                    Options().View.DocBarAlign = 0;
                } else if (wasHidden) {
                    changedAny = true;
                }
            } else if (t == TOOLBAR_DOCUMENT_BAR) {
                // Placed elsewhere before: it goes back there rather than away.
                if (savedDocBarAlign_ != 0)
                    Options().View.DocBarAlign = savedDocBarAlign_;
                else
                    changedAny |= Options().View.DocBar, Options().View.DocBar = false;
            } else {
                s.SetBarHidden(t, true);
                changedAny |= !wasHidden;
            }
        }
        customized = changedAny;
        // Even a change of row needs a refresh, since the edited toolbar and its available
        // commands follow the selected row.
        refresh = true;
    } else if (sender == CustomizeContextChkBx) {
        s.CustomizeContextBars = CustomizeContextChkBx->isChecked();
    } else if (sender == BtnSizeCmbBx) {
        // A combo box without a selection has index -1, which would become 255 in the uint8_t; it
        // counts as 0 instead.
        s.ButtonSize = static_cast<uint8_t>(std::max(0, BtnSizeCmbBx->currentIndex()));
        refresh = true;
    } else if (sender == CatCmbBx) {
        // Another category changes which commands are offered and no setting.
        customized = false;
        refresh = true;
    } else if (sender == CompactChkBx) {
        s.CompactSpacing = CompactChkBx->isChecked();
        // A width of 0 means that none was set, so there is nothing to correct. Otherwise the band
        // grows to the widest minimum of the enabled bars at the new spacing: set to 60 with
        // minimums of 58, 72 and 64, it becomes 72.
        if (s.SideBandWidth != 0) {
            const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
            for (int32_t t : ListedToolbars(s))
                if (IsBarEnabled(s, t))
                    s.SideBandWidth = std::max(s.SideBandWidth, layout.GetBarMinWidth(t));
        }
        refresh = true;
    } else if (sender == CatNamesChkBx) {
        s.Banners = CatNamesChkBx->isChecked();
    } else if (sender == ExtHintsChkBx) {
        s.AdvancedTooltips = ExtHintsChkBx->isChecked();
    } else if (sender == RowEdt) {
        s.CommandRows = static_cast<uint8_t>(RowEdt->value());
    } else if (sender == BrightnessTrackBar) {
        s.IconBrightness = static_cast<uint8_t>(BrightnessTrackBar->value());
        // The bar inside this window is not among the rebuilt toolbars, and there is no refresh
        // here, so it has to be painted again itself.
        AvailableCommandsBar->update();
    } else if (sender == ColorCmbBx) {
        // With no row selected currentData() is invalid and would be stored as 0, which is black.
        if (ColorCmbBx->currentIndex() < 0) return;
        s.BackgroundColor = ColorCmbBx->currentData().toUInt();
        AvailableCommandsBar->update();
    } else if (sender == DefBtn) {
        // Any answer but Yes leaves before something is changed or rebuilt.
        if (ShowMessageBox("Do you want to restore the original toolbar settings of Velmoran?",
                           mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return;
        TToolbarManager& manager = *GetToolbarManager();
        s.Reset(manager.Screen.Width, manager.Screen.PixelsPerInch);
        // The document bar's options are not part of s, so they go back to what they were when the
        // window opened.
        Options().View.DocBar = savedDocBar_;
        Options().View.DocBarAlign = savedDocBarAlign_;
        // Keeps the common ending below from marking the settings just reset as customized.
        customized = false;
        refresh = true;
    }
    // Active() is asked again instead of using s, because a change of style may have made other
    // settings the active ones.
    if (customized) Active().Customized = true;
    DefBtn->setEnabled(Active().Customized);
    RebuildToolbars();
    if (refresh) RefreshControls();
}

void TCustomizeToolbarsForm::RefreshControls() {
    // The earlier value comes back at the end, so the constructor's call leaves ready_ false and a
    // later one leaves it true.
    const bool wasReady = ready_;
    ready_ = false;
    TToolbarSettings& s = Active();
    BandBtn->setChecked(!Classic());
    ClassicBtn->setChecked(Classic());

    // The list, rebuilt only when its toolbars or their checks differ.
    const std::vector<int32_t> listed = ListedToolbars(s);
    // A tick the user has just made agrees with the settings ControlChange wrote, so the list
    // normally stays as it is and keeps its scroll position.
    bool same = EnabledListBox->count() == static_cast<int>(listed.size());
    for (int i = 0; same && i < EnabledListBox->count(); ++i) {
        const QListWidgetItem* item = EnabledListBox->item(i);
        const int32_t t = listed[static_cast<size_t>(i)];
        same = item->data(Qt::UserRole).toInt() == t &&
               (item->checkState() == Qt::Checked) == IsBarEnabled(s, t) &&
               item->text() == ToolbarName(t);
    }
    if (!same) {
        const int selected = EnabledListBox->currentRow();
        EnabledListBox->clear();
        for (int32_t t : listed) {
            // Giving the list as parent also appends the item and hands over its ownership.
            auto* item = new QListWidgetItem(ToolbarName(t), EnabledListBox);
            item->setData(Qt::UserRole, t);
            item->setCheckState(IsBarEnabled(s, t) ? Qt::Checked : Qt::Unchecked);
            // The classic entry is greyed so that it cannot be unticked; ControlChange counts it
            // as ticked too.
            if (t == TOOLBAR_CLASSIC && Classic())
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
        // The old row is kept while it exists; otherwise the first ticked one is taken, or row 0
        // if there is none. Going from row 12 to the two entries of the classic style ends on row
        // 0, which is ticked.
        int row = selected >= 0 && selected < EnabledListBox->count() ? selected : -1;
        for (int i = 0; row < 0 && i < EnabledListBox->count(); ++i)
            if (EnabledListBox->item(i)->checkState() == Qt::Checked) row = i;
        EnabledListBox->setCurrentRow(std::max(row, 0));
    }
    const QListWidgetItem* current = EnabledListBox->currentItem();
    // A toolbar that is not enabled can be selected in the list but not edited, so it gives -1.
    const int32_t selectedBar =
        current && (current->checkState() == Qt::Checked ||
                    (current->data(Qt::UserRole).toInt() == TOOLBAR_CLASSIC && Classic()))
            ? current->data(Qt::UserRole).toInt()
            : -1;
    CustomizedToolbar = selectedBar;

    // The document bar can be the customized toolbar without its commands being open to change, so
    // the hints about dragging icons and the command list stay hidden for it.
    const bool edited = CustomizedToolbar >= 0 && CustomizedToolbar != TOOLBAR_DOCUMENT_BAR;
    InfoLbl2->setVisible(CustomizedToolbar >= 0 && CustomizedToolbar != TOOLBAR_HELP);
    InfoLbl3->setVisible(edited);
    InfoLbl4->setVisible(edited);
    InfoLbl5->setVisible(edited);
    const bool custom = edited && CustomizedToolbar >= 7 && CustomizedToolbar <= 9 && !Classic();
    CatLbl->setVisible(custom);
    CatCmbBx->setVisible(custom);
    CmdLbl->setVisible(edited);
    AvailableCommandsBar->setVisible(edited);
    if (edited) {
        // Bars 7 to 9 draw on the category chosen in the box; the others offer the commands of
        // their own category.
        const int32_t category =
            custom ? std::max(0, CatCmbBx->currentData().toInt()) : CustomizedToolbar;
        const std::vector<int32_t> onBar = s.BarCommandList(CustomizedToolbar);
        std::vector<int32_t> available;
        // The list ends at its first 0. Commands already on the bar are skipped, and so are those
        // with neither a glyph nor a combo box, which would have nothing to show.
        for (int32_t command : CommandCategory(category).Commands) {
            if (command == 0) break;
            if (std::find(onBar.begin(), onBar.end(), command) != onBar.end()) continue;
            if (GetGlyphIndex(command) > 0 || IsToolbarCombo(command)) available.push_back(command);
        }
        // The separator and the row break are offered even when the bar has some, because a bar
        // may use them repeatedly.
        available.push_back(TOOLBAR_SEPARATOR);
        available.push_back(TOOLBAR_ROW_BREAK);
        AvailableCommandsBar->BuildButtons(available, 0, cbCommandList, category, 20,
                                           std::max(402, AvailableCommandsBar->width()));
    }
    // Passes -1 when no enabled toolbar is selected, which takes the editing mark off the bars.
    SetCustomizeMode(CustomizedToolbar);

    CustomizeContextChkBx->setChecked(s.CustomizeContextBars);
    CustomizeContextChkBx->setEnabled(!Classic());
    BtnSizeCmbBx->setCurrentIndex(s.ButtonSize);
    CompactChkBx->setChecked(s.CompactSpacing);
    CatNamesChkBx->setChecked(s.Banners);
    ExtHintsChkBx->setChecked(s.AdvancedTooltips);
    // The number of command rows is offered for ToolbarAlign 0 alone; for other positions the box
    // is hidden.
    const bool top = Options().View.ToolbarAlign == 0;
    RowLbl->setVisible(top);
    RowEdt->setVisible(top);
    RowEdt->setValue(s.CommandRows);
    BrightnessTrackBar->setValue(s.IconBrightness);
    const uint32_t* found = std::find(std::begin(Colors), std::end(Colors), s.BackgroundColor);
    // A stored colour outside the seven leaves the box without a selection rather than pointing at
    // a wrong one.
    ColorCmbBx->setCurrentIndex(found == std::end(Colors) ? -1 : static_cast<int>(found - Colors));
    DefBtn->setEnabled(s.Customized);
    ready_ = wasReady;
}

void TCustomizeToolbarsForm::SetCustomizeMode(int32_t toolbar) {
    TToolbarManager* manager = GetToolbarManager();
    // RefreshControls comes here on each run; without this test the bars would be rebuilt even
    // when the edited toolbar is the same.
    if (!manager || manager->CustomizingCategory == toolbar) return;
    // The bars show which one is edited once they are built again.
    manager->CustomizingCategory = toolbar;
    RebuildToolbars();
}

void TCustomizeToolbarsForm::ProcessPending() {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return;
    // Carries out the rebuild that ComboResized put off. The flag is cleared first, so a request
    // made during the rebuild waits for the next call instead of being lost.
    if (pendingRebuild_) {
        pendingRebuild_ = false;
        RebuildToolbars();
        RefreshControls();
    }
    if (!manager->CustomizeChanged) return;
    manager->CustomizeChanged = false;
    Active().Customized = true;
    // Lists the available commands anew against what is now on the edited bar.
    RefreshControls();
}

std::string FormatPixelsHint(int32_t width) {
    return std::to_string(width) + " pixels";
}

namespace {

// Decides which width counts: at a side the bars share SideBandWidth, otherwise each has its own
// entry in BarWidths.
bool DockedAtSide() {
    return GetToolbarPosition(Options()) != 0;
}

} // namespace

// The common ending of most changes made on the bars. It does not refresh the other controls,
// whose values these changes leave alone.
void TCustomizeToolbarsForm::AfterCallback() {
    Active().Customized = true;
    DefBtn->setEnabled(true);
    RebuildToolbars();
}

void TCustomizeToolbarsForm::BarResized(int32_t toolbar, int32_t width) {
    // The number serves as an index into BarWidths, so it is checked first.
    if (toolbar < 0 || toolbar >= TOOLBAR_COUNT) return;
    TToolbarSettings& s = Active();
    const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
    if (DockedAtSide()) {
        // An unchanged width returns before AfterCallback, so merely touching the border does not
        // mark the settings as customized.
        if (width == layout.GetSideBandWidth()) return;
        s.SideBandWidth = width;
    } else {
        if (width == layout.GetBarWidth(toolbar)) return;
        // 0 stands for the default width. With a default of 300, dragging to 300 stores 0 and the
        // bar goes on following the default, while 320 is stored as it is.
        s.BarWidths[static_cast<size_t>(toolbar)] =
            width == layout.GetBarDefaultWidth(toolbar) ? 0 : width;
    }
    AfterCallback();
}

void TCustomizeToolbarsForm::BarWidthReset(int32_t toolbar) {
    if (toolbar < 0 || toolbar >= TOOLBAR_COUNT) return;
    TToolbarSettings& s = Active();
    const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
    if (DockedAtSide()) {
        if (s.SideBandWidth == 0) return;
        s.SideBandWidth = 0;
    } else {
        // The widths in effect are compared, not the stored number, so a bar already at its
        // default is not rebuilt.
        if (layout.GetBarWidth(toolbar) == layout.GetBarDefaultWidth(toolbar)) return;
        s.BarWidths[static_cast<size_t>(toolbar)] = 0;
    }
    AfterCallback();
}

void TCustomizeToolbarsForm::ComboResized(int32_t toolbar, int32_t command, int32_t width) {
    if (toolbar < 0 || toolbar >= TOOLBAR_COUNT) return;
    TToolbarSettings& s = Active();
    // A width of 0 asks for the default, as ComboWidthReset does, and passes this test whatever
    // the present width is.
    if (width != 0 && width == GetToolbarManager()->ActiveLayout().GetComboWidth(toolbar, command))
        return;
    SetComboWidth(s, toolbar, command, width);
    if (!DockedAtSide()) {
        // The layout is taken after the new box width is set, so the minimum allows for it. If a
        // wider box raises the minimum to 340 on a bar 300 wide, the bar is set to 340.
        const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
        if (layout.GetBarWidth(toolbar) < layout.GetBarMinWidth(toolbar))
            s.BarWidths[static_cast<size_t>(toolbar)] = layout.GetBarMinWidth(toolbar);
    }
    // The same steps as in AfterCallback except for the rebuild, which ProcessPending does later.
    s.Customized = true;
    DefBtn->setEnabled(true);
    // The box is still under the pointer: the bars are built again at idle time.
    pendingRebuild_ = true;
}

void TCustomizeToolbarsForm::ComboWidthReset(int32_t toolbar, int32_t command) {
    ComboResized(toolbar, command, 0);
}

void TCustomizeToolbarsForm::SideRowsChanged(int32_t toolbar, int32_t rows) {
    // Fewer than one row is refused because 0 is the stored mark for the default, which
    // SideRowsReset writes.
    if (toolbar < 0 || toolbar >= TOOLBAR_COUNT || rows < 1) return;
    Active().SideRows[static_cast<size_t>(toolbar)] = rows;
    AfterCallback();
}

void TCustomizeToolbarsForm::SideRowsReset(int32_t toolbar) {
    if (toolbar < 0 || toolbar >= TOOLBAR_COUNT) return;
    if (Active().SideRows[static_cast<size_t>(toolbar)] == 0) return;
    Active().SideRows[static_cast<size_t>(toolbar)] = 0;
    AfterCallback();
}

void TCustomizeToolbarsForm::SelectToolbar(int32_t toolbar) {
    if (toolbar == CustomizedToolbar) return;
    for (int i = 0; i < EnabledListBox->count(); ++i)
        if (EnabledListBox->item(i)->data(Qt::UserRole).toInt() == toolbar) {
            // Moving the row does the switch: its signal goes through ControlChange to
            // RefreshControls, which sets CustomizedToolbar. A toolbar that is not in the list
            // leaves the selection as it was.
            EnabledListBox->setCurrentRow(i);
            return;
        }
}

void TCustomizeToolbarsForm::RebuildToolbars() {
    // deleteLater puts the deletion off until control is back in the event loop, so code still
    // running in the floating toolbar can finish.
    if (TFloatingToolbar* floating = FloatingToolbar(false)) floating->deleteLater();
    // The metrics are renewed before the bars are built again, so that the bars come out in the
    // new sizes.
    if (ShellManagers().SetToolbarMetrics) ShellManagers().SetToolbarMetrics();
    if (TToolbarManager* manager = GetToolbarManager(); manager && manager->RebuildToolbars)
        manager->RebuildToolbars();
    // The rebuilt bars report clicks here again.
    if (TCommandBarBand* band = GetCommandBand())
        for (TCommandBar* bar : band->Bars)
            if (bar)
                bar->OnBarClick = [](TCommandBar& clicked) {
                    // The form is looked up at the click and not captured, so a bar that outlives
                    // the window ignores clicks.
                    if (TCustomizeToolbarsForm* form = Instance())
                        form->SelectToolbar(clicked.Category);
                };
}

void TCustomizeToolbarsForm::done(int result) {
    // Reached by OK, Cancel and closing the window alike. From here on, late signals from the
    // controls no longer change settings.
    ready_ = false;
    GetCommandManager().Customizing = false;
    RearrangeDocumentWindows();
    if (!Accepted) {
        TToolbarManager& manager = *GetToolbarManager();
        manager.Settings[0] = savedBand_;
        manager.Settings[1] = savedClassic_;
        Options().View.ToolbarStyle = savedStyle_;
        Options().View.DocBar = savedDocBar_;
        Options().View.DocBarAlign = savedDocBarAlign_;
    }
    // Takes the editing mark off before the last rebuild, so that the bars come back in their
    // normal look.
    if (TToolbarManager* manager = GetToolbarManager()) manager->CustomizingCategory = -1;
    // Cleared before the form is destroyed, so Instance() is already null during the rebuild and a
    // new Open() makes a new window.
    TheForm() = nullptr;
    // Has to follow the restoring above; otherwise the bars would still show the edits that Cancel
    // threw away.
    RebuildToolbars();
    QDialog::done(result);
    // With this window gone, the status bar, the shown bars and the states of the rebuilt
    // controls come back now, not at the user's next key or click.
    if (TMainForm* main = GetMainForm()) main->UpdateUI();
}

} // namespace vel
