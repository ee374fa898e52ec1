/*
 * Lets the user edit the sound manager's live settings: the scheme file, a sound file per event,
 * and which events are disabled. The constructor copies the settings first, then builds the
 * controls, loads the scheme and fills the event list from a resource table. Each handler changes
 * manager_.Settings and ends in Refresh, which redraws the state glyphs and then the controls of
 * the selected event. After a change of scheme file, UpdateSchemeControls has to run before
 * Refresh, because it reloads the scheme that the glyphs are worked out from. Cancel assigns the
 * copy back and loads its scheme again.
 */
#include "shell/gui/SoundSettingsForm.h"

#include "core/ProgramData.h"
#include "dialogs/gui/DialogBase.h"
#include "platform/sound/Wave.h"
#include "shell/SoundScheme.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/SharedGlyph.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

// The list item's event id is kept under this role; the next role, UserRole + 2, holds the glyph
// number that Refresh last chose.
constexpr int kEventIdRole = Qt::UserRole + 1;

// Kind 0 asks for a scheme and starts in a data folder; any other kind asks for a wave file and
// sets no starting folder. Cancelling gives an empty string, which the callers take as "change
// nothing".
std::string ChooseSoundFile(QWidget* owner, int kind) {
    TOpenDialog dialog(owner);
    dialog.Options |= ofPathMustExist | ofFileMustExist;
    if (kind == 0) {
        dialog.Title = "Choose Sound Scheme";
        dialog.DefaultExt = "vsn";
        dialog.Filter = "Sound Schemes (*.vsn)|*.vsn|All Files (*.*)|*.*";
        dialog.SetInitialDir(GetDataFolder(4));
    } else {
        dialog.Title = "Choose Sound File";
        dialog.DefaultExt = "wav";
        dialog.Filter = "Sound Files (*.wav)|*.wav|All Files (*.*)|*.*";
    }
    return dialog.Execute() ? dialog.FileName : std::string();
}

void RemoveOverride(TSoundSettings& settings, int32_t id) {
    // Removes every entry with this id, so that adding one afterwards leaves exactly one override
    // for the event.
    std::erase_if(settings.WavOverrides, [id](const TWavOverride& o) { return o.EventId == id; });
}

} // namespace

// The user's own file outranks the scheme's sound, and the disabled state picks the odd glyph of
// each pair. An event with its own file that is disabled gives 13, even if the scheme has a sound
// for it as well. An enabled event with no sound at all gives -1, and a disabled one 9.
int SoundEventStateGlyph(const TSoundSettings& settings, const TSoundScheme* scheme,
                         int32_t eventId) {
    const bool disabled = settings.IsDisabled(eventId);
    if (!settings.GetOverride(eventId).empty()) return disabled ? 13 : 12;
    if (scheme && scheme->HasEvent(eventId)) return disabled ? 11 : 10;
    return disabled ? 9 : -1;
}

// SavedSettings is filled from the manager before the body runs, so it holds the state from before
// any edit. The dialog keeps a reference to the manager, which must outlive it.
TSoundSettingsForm::TSoundSettingsForm(TSoundManager& manager)
    : TStdDlgForm(442, 322), SavedSettings(manager.Settings), manager_(manager) {
    setWindowTitle("Sounds");
    SetHelpTopic(23000);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* schemeRow = new QHBoxLayout;
    SchemeEdt = new QLineEdit(body);
    SchemeEdt->setReadOnly(true);
    SchemeEdt->setBackgroundRole(QPalette::Button);
    schemeRow->addWidget(BuddyLabel("Sound sche&me:", SchemeEdt, body));
    schemeRow->addWidget(SchemeEdt, 1);
    BrowseBtn = new QPushButton("&Browse...", body);
    RmvBtn = new QPushButton("&Remove", body);
    schemeRow->addWidget(BrowseBtn);
    schemeRow->addWidget(RmvBtn);
    layout->addLayout(schemeRow);

    auto* group = new QGroupBox("Events", body);
    auto* grid = new QGridLayout(group);
    EventLstBx = new QListWidget(group);
    EventLstBx->setIconSize(QSize(16, 16));
    grid->addWidget(EventLstBx, 0, 0, 1, 4);
    grid->addWidget(new QLabel("Custom sound:", group), 1, 0);
    CustSndEdt = new QLineEdit(group);
    CustSndEdt->setReadOnly(true);
    grid->addWidget(CustSndEdt, 1, 1, 1, 3);
    CustSndBrowseBtn = new QPushButton("Br&owse...", group);
    CustSndClearBtn = new QPushButton("C&lear", group);
    PlayBtn = new QPushButton("&Play", group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CustSndBrowseBtn);
    buttons->addWidget(CustSndClearBtn);
    buttons->addWidget(PlayBtn);
    grid->addLayout(buttons, 2, 0, 1, 4);
    EnableChkBx = new QCheckBox("&Enabled", group);
    EnableAllBtn = new QPushButton("Enable &All", group);
    DisableAllBtn = new QPushButton("Di&sable All", group);
    auto* states = new QHBoxLayout;
    states->addWidget(EnableChkBx);
    states->addStretch();
    states->addWidget(EnableAllBtn);
    states->addWidget(DisableAllBtn);
    grid->addLayout(states, 3, 0, 1, 4);
    layout->addWidget(group, 1);

    ChooseFile = [this](int kind) { return ChooseSoundFile(this, kind); };
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(RmvBtn, &QPushButton::clicked, this, [this] { RmvBtnClick(); });
    connect(CustSndBrowseBtn, &QPushButton::clicked, this, [this] { CustSndBrowseBtnClick(); });
    connect(CustSndClearBtn, &QPushButton::clicked, this, [this] { CustSndClearBtnClick(); });
    connect(PlayBtn, &QPushButton::clicked, this, [this] { PlayBtnClick(); });
    // A double click reaches PlayBtnClick even while the Play button is disabled, so that method
    // has to cope with an event that has no sound.
    connect(EventLstBx, &QListWidget::itemDoubleClicked, this, [this] { PlayBtnClick(); });
    // ControlsReady is still false during construction, so selecting the first row below does not
    // fill the controls early; the closing Refresh does it once.
    connect(EventLstBx, &QListWidget::currentRowChanged, this, [this] {
        if (ControlsReady) UpdateEventControls();
    });
    // The casts give the check box and the two push buttons one common type for the list. The
    // clicked signal does not come from setChecked, so filling the check box does not end up in
    // EnableControlClick.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(EnableChkBx), static_cast<QAbstractButton*>(EnableAllBtn),
          static_cast<QAbstractButton*>(DisableAllBtn)})
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { EnableControlClick(button); });

    // Loads the scheme too, which must happen before the Refresh at the end asks the manager for
    // it.
    UpdateSchemeControls();
    std::vector<TIdString> names;
    LoadPackedStringTable(GetResourceData("EVENTNAMES", "EVENTNAMES"), names);
    for (const TIdString& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name.Text), EventLstBx);
        item->setData(kEventIdRole, name.Id);
    }
    // A row is selected before Refresh so that the controls have an event to show; an empty list
    // leaves the selection at -1.
    if (EventLstBx->count() > 0) EventLstBx->setCurrentRow(0);
    Refresh();
}

// Returns -1 when no item is current. The browse, clear and play handlers test for a negative id
// and then do nothing.
int32_t TSoundSettingsForm::SelectedEvent() const {
    const QListWidgetItem* item = EventLstBx->currentItem();
    return item ? item->data(kEventIdRole).toInt() : -1;
}

void TSoundSettingsForm::UpdateSchemeControls() {
    // The scheme is reloaded on every call, also when the file name is empty, so that the
    // manager's scheme follows SchemeFile after Browse and Remove.
    manager_.LoadScheme();
    const std::string& file = manager_.Settings.SchemeFile;
    if (file.empty()) {
        SchemeEdt->setText("(None)");
        RmvBtn->setEnabled(false);
    } else {
        // Only the file name is shown; the settings keep the full path.
        SchemeEdt->setText(QString::fromStdString(std::filesystem::path(file).filename().string()));
        RmvBtn->setEnabled(true);
    }
}

void TSoundSettingsForm::UpdateEventControls() {
    // Selection changes and button clicks are ignored while the controls are being filled.
    ControlsReady = false;
    const TSoundSettings& settings = manager_.Settings;
    const int32_t id = SelectedEvent();
    const auto own = std::find_if(settings.WavOverrides.begin(), settings.WavOverrides.end(),
                                  [id](const TWavOverride& o) { return o.EventId == id; });
    const bool custom = own != settings.WavOverrides.end();
    CustSndEdt->setText(custom ? QString::fromStdString(own->FileName) : QString());
    CustSndEdt->setEnabled(custom);
    CustSndClearBtn->setEnabled(custom);
    const TSoundScheme* scheme = manager_.Scheme();
    // The disabled state is left out on purpose of this test: an event that is switched off can
    // still be heard here.
    PlayBtn->setEnabled(custom || (scheme && scheme->HasEvent(id)));
    EnableChkBx->setChecked(!settings.IsDisabled(id));
    ControlsReady = true;
}

void TSoundSettingsForm::Refresh() {
    // The state glyphs of every item, then the controls of the selected event.
    const QColor background = EventLstBx->palette().color(QPalette::Base);
    for (int i = 0; i < EventLstBx->count(); ++i) {
        QListWidgetItem* item = EventLstBx->item(i);
        // While SchemeLoaded is false each item gets -1, and no state is worked out.
        const int glyph = manager_.SchemeLoaded
                              ? SoundEventStateGlyph(manager_.Settings, manager_.Scheme(),
                                                     item->data(kEventIdRole).toInt())
                              : -1;
        item->setData(Qt::UserRole + 2, glyph);
        item->setIcon(QIcon(QPixmap::fromImage(SharedGlyphImage(glyph, background))));
    }
    // Has to come last in each handler's path, since it reads the settings the handler has just
    // changed.
    UpdateEventControls();
}

void TSoundSettingsForm::BrowseBtnClick() {
    // No chooser and a cancelled chooser both give an empty name, and the present scheme stays.
    const std::string file = ChooseFile ? ChooseFile(0) : std::string();
    if (file.empty()) return;
    manager_.Settings.SchemeFile = file;
    UpdateSchemeControls();
    Refresh();
}

void TSoundSettingsForm::RmvBtnClick() {
    manager_.Settings.SchemeFile.clear();
    UpdateSchemeControls();
    Refresh();
}

void TSoundSettingsForm::CustSndBrowseBtnClick() {
    const int32_t id = SelectedEvent();
    if (id < 0) return;
    const std::string file = ChooseFile ? ChooseFile(1) : std::string();
    if (file.empty()) return;
    // The checks the Play button and the events make: a file they would refuse is not taken.
    const TCustomSound sound = ReadCustomSound(file, id);
    if (!sound.Image) {
        ShowWarningMessage(sound.Problem);
        return;
    }
    // The old entry is removed only now, after the new file has passed, so a refused file leaves
    // the previous override in place.
    RemoveOverride(manager_.Settings, id);
    manager_.Settings.WavOverrides.push_back({file, id});
    Refresh();
}

void TSoundSettingsForm::CustSndClearBtnClick() {
    const int32_t id = SelectedEvent();
    if (id < 0) return;
    RemoveOverride(manager_.Settings, id);
    Refresh();
}

// Looks for the sound in the same order as the glyphs do: the user's file first, then the scheme.
// A user's file that can't be loaded gives the warning; the scheme's sound is not tried in its
// place.
void TSoundSettingsForm::PlayBtnClick() {
    const int32_t id = SelectedEvent();
    if (id < 0) return;
    TWaveImage image;
    const std::string custom = manager_.Settings.GetOverride(id);
    if (!custom.empty()) {
        // A file of the user's: read here, checked, and handed over as bytes; the player then
        // never opens anything that could keep the dialog waiting.
        image = LoadCustomWave(custom);
    } else if (TSoundScheme* scheme = manager_.Scheme(); scheme && scheme->HasEvent(id)) {
        image = scheme->GetWave(id);
        // A scheme sound that is not playable PCM is dropped here, so it ends in the same warning
        // as a failed load.
        if (image && !IsPlayablePcmWave(*image)) image.reset();
    } else {
        // An event without a sound is left in silence, with no warning.
        return;
    }
    // Event 0: neither the event's disabled state nor a silenced run applies.
    if (!image || !manager_.PlayWave({}, image, 0)) ShowWarningMessage("Unable to play sound.");
}

void TSoundSettingsForm::EnableControlClick(QObject* sender) {
    if (!ControlsReady) return;
    std::vector<int32_t>& disabled = manager_.Settings.DisabledEvents;
    if (sender == EnableChkBx) {
        const int32_t id = SelectedEvent();
        // The list itself is the state, so a click switches membership: a listed event is erased
        // and becomes enabled, an unlisted one is added. The check box's own mark is not read;
        // Refresh sets it again from the list.
        const auto at = std::find(disabled.begin(), disabled.end(), id);
        if (at != disabled.end())
            disabled.erase(at);
        else
            disabled.push_back(id);
    } else if (sender == EnableAllBtn) {
        disabled.clear();
    } else if (sender == DisableAllBtn) {
        // Cleared first, so that events disabled earlier are not listed twice.
        disabled.clear();
        for (int i = 0; i < EventLstBx->count(); ++i)
            disabled.push_back(EventLstBx->item(i)->data(kEventIdRole).toInt());
    }
    Refresh();
}

void TSoundSettingsForm::DlgButtonClick(QObject* sender) {
    // The edits were made in the live settings, so Cancel has to undo them. LoadScheme comes after
    // Assign because it must see the restored SchemeFile. Other buttons go straight to the base
    // class, which leaves the edits in force.
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        manager_.Settings.Assign(SavedSettings);
        manager_.LoadScheme();
    }
    TStdDlgForm::DlgButtonClick(sender);
}

void ShowSoundSettings() {
    // A run without a sound manager gets a message in place of the dialog, as the form needs a
    // manager to refer to.
    if (!SoundManager) {
        ShowInfoMessage("Sounds are not available in this run.");
        return;
    }
    TSoundSettingsForm form(*SoundManager);
    form.ShowModal();
}

} // namespace vel
