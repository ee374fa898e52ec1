/*
 * Builds the tabbed settings dialog and moves values between its controls and the working copy in
 * Editor. The constructor creates the widgets, registers them with Manager, and hands it two
 * callbacks: SetData writes the copy to the controls, GetData reads the controls back. Handlers
 * that change the copy themselves ask Manager for a refresh afterwards, so the controls follow the
 * copy. Colour edits go to a separate working scheme in Editor and join the settings at saving.
 * DlgButtonClick validates and applies; the destructor reverts whatever was not accepted.
 */
#include "dialogs/gui/OptionsFrm.h"

#include "core/ConstTables.h"
#include "dialogs/gui/BackupDlgs.h"
#include "dialogs/gui/OptionalMsgFrm.h"
#include "dialogs/gui/SmallDlgs.h"
#include "output/AddressBook.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/AdvComboBox.h"
#include "ui/gui/StrLstEdit.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vel {

namespace {

// Only the first "%s" is replaced, and a pattern without one comes back unchanged. The value is
// inserted as plain text, so a percent sign in a file name has no effect: "Cannot write file
// \"%s\"." with a%d.ini names a%d.ini.
std::string FormatWithName(const char* pattern, const std::string& value) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// A colour box: the first entry, then the named colours; data = the colour value.
void FillColorBox(QComboBox* box, const char* first, int64_t firstValue) {
    box->addItem(first, QVariant::fromValue<qlonglong>(firstValue));
    for (const TPredefinedColor& color : PredefinedColors)
        box->addItem(Q(TColorManager::GetColorName(color.Color)),
                     QVariant::fromValue<qlonglong>(color.Color));
}

// Selects the entry whose data equals the value. A colour that is not listed is appended under its
// own name first, so a custom colour can be shown; the entry stays in the box and is found the
// next time.
void SelectColor(QComboBox* box, int64_t value) {
    int index = box->findData(QVariant::fromValue<qlonglong>(value));
    if (index < 0) {
        box->addItem(Q(TColorManager::GetColorName(static_cast<uint32_t>(value))),
                     QVariant::fromValue<qlonglong>(value));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// A whole-number edit from 0 to max in steps of 1. The history count uses it as well as the
// safeguard interval.
TUpDownEdit* MinutesBox(QWidget* parent, int32_t max) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(0);
    edit->Min = 0;
    edit->Max = max;
    edit->Increment = 1;
    return edit;
}

// Drops all separators at the end but keeps the last remaining character, so "/docs//" becomes
// "/docs" while "/" stays "/".
std::string StripTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

} // namespace

// The order matters: SetData touches nearly every control, so all of them must exist, the
// callbacks must be set and the scheme list must be filled before the first SetDataToControls at
// the end.
TOptionsEditorForm::TOptionsEditorForm(TOptions& live, int32_t page)
    : TStdDlgForm(560, 470), Editor(live) {
    setWindowTitle("Options");
    SetHelpTopic(24000);
    QWidget* body = DialogBody(*this);
    auto* outer = new QVBoxLayout(body);
    Pages = new QTabWidget(body);
    outer->addWidget(Pages);
    std::array<QWidget*, kOptionsPageCount> tabs{};
    std::array<QVBoxLayout*, kOptionsPageCount> layouts{};
    for (int i = 0; i < kOptionsPageCount; ++i) {
        tabs[i] = new QWidget(Pages);
        layouts[i] = new QVBoxLayout(tabs[i]);
        Pages->addTab(tabs[i], OptionsPageCaptions[i]);
    }
    // The check boxes, in table order; the View page puts the full-screen ones under their
    // label.
    QGroupBox* fullScreen = new QGroupBox("\"Full Screen\" mode hides:", tabs[opView]);
    auto* fullScreenLayout = new QGridLayout(fullScreen);
    QGroupBox* symbols = new QGroupBox("Special symbols", tabs[opView]);
    auto* symbolsLayout = new QGridLayout(symbols);
    layouts[opView]->addWidget(symbols);
    layouts[opView]->addWidget(fullScreen);
    int symbolCount = 0, fullScreenCount = 0;
    // FlagBoxes receives one box per table row in table order, so index i means the same option in
    // both. SetData, GetData and FlagBox rely on this; skipping a row here would shift every later
    // option.
    for (const TOptionFlagBox& row : OptionFlagBoxes()) {
        auto* box = new QCheckBox(row.Caption, tabs[row.Page]);
        box->setObjectName(row.Name);
        if (row.Group == ofgSpecSymb) {
            // Fills column by column, four boxes each: the sixth symbol (count 5) lands in row 1,
            // column 1.
            symbolsLayout->addWidget(box, symbolCount % 4, symbolCount / 4);
            ++symbolCount;
        } else if (row.Group == ofgFullScreen) {
            fullScreenLayout->addWidget(box, fullScreenCount % 4, fullScreenCount / 4);
            ++fullScreenCount;
        } else {
            layouts[row.Page]->addWidget(box);
        }
        FlagBoxes.push_back(box);
        ManageChanges(Manager, box);
    }
    // Not part of FlagBoxes, because it has no table row of its own: SetData derives its state
    // from the symbol options, and a click on it sets them together.
    ViewAllSymbChkBx = new QCheckBox("&All", symbols);
    // Row 3, column 1 is the cell an eighth symbol box would get (7 % 4 = 3, 7 / 4 = 1), so the
    // two share a cell if the table grows to eight symbol rows.
    symbolsLayout->addWidget(ViewAllSymbChkBx, 3, 1);

    // General
    auto* general = new QGridLayout;
    HistEdt = MinutesBox(tabs[opGeneral], kMaxHistoryItems);
    general->addWidget(BuddyLabel("Number of items in the &histories:", HistEdt, tabs[opGeneral]),
                       0, 0);
    general->addLayout(WithRoomForArrows(HistEdt), 0, 1);
    MeasSysCmbBx = new QComboBox(tabs[opGeneral]);
    for (const char* name : MeasurementNames)
        MeasSysCmbBx->addItem(name);
    general->addWidget(BuddyLabel("&Measurement system:", MeasSysCmbBx, tabs[opGeneral]), 1, 0);
    general->addWidget(MeasSysCmbBx, 1, 1);
    UserNameEdt = new QLineEdit(tabs[opGeneral]);
    general->addWidget(BuddyLabel("U&ser name:", UserNameEdt, tabs[opGeneral]), 2, 0);
    general->addWidget(UserNameEdt, 2, 1);
    layouts[opGeneral]->addLayout(general);
    auto* generalButtons = new QHBoxLayout;
    FavoriteFontsBtn = new QPushButton("My Fa&vorite Fonts...", tabs[opGeneral]);
    FontSizesBtn = new QPushButton("Font Si&zes...", tabs[opGeneral]);
    OptionalMessagesBtn = new QPushButton("Option&al Messages...", tabs[opGeneral]);
    FormatsBtn = new QPushButton("F&ormats && Templates...", tabs[opGeneral]);
    AddressBooksBtn = new QPushButton("Address &Books...", tabs[opGeneral]);
    for (QPushButton* button :
         {FavoriteFontsBtn, FontSizesBtn, OptionalMessagesBtn, FormatsBtn, AddressBooksBtn})
        generalButtons->addWidget(button);
    connect(AddressBooksBtn, &QPushButton::clicked, this, [] { ShowAddressBooksDialog(); });
    connect(FavoriteFontsBtn, &QPushButton::clicked, this, [this] { EditFavoriteFonts(); });
    // The font sizes are edited live (the font boxes list them); Cancel puts them back.
    connect(FontSizesBtn, &QPushButton::clicked, this, [this] {
        // The copy must take over the new sizes, since OK puts the whole copy in place of the live
        // record and would otherwise bring the old sizes back.
        if (EditFontSizes()) Editor.Copy.General.FontSizes = Editor.Live.General.FontSizes;
    });
    connect(FormatsBtn, &QPushButton::clicked, this,
            [this] { EditDocumentTemplates(Editor.Copy.General.DefDocTemplates); });
    layouts[opGeneral]->addLayout(generalButtons);

    // View
    FieldShadingCmbBx = new QComboBox(tabs[opView]);
    for (const char* name : FieldShadingNames)
        FieldShadingCmbBx->addItem(name);
    auto* shading = new QHBoxLayout;
    shading->addWidget(BuddyLabel("&Field shading:", FieldShadingCmbBx, tabs[opView]));
    shading->addWidget(FieldShadingCmbBx);
    layouts[opView]->addLayout(shading);

    // Edit
    auto* links = new QGroupBox("Default formatting for hyperlinks", tabs[opEdit]);
    auto* linksLayout = new QHBoxLayout(links);
    HLinkColCmbBx = new QComboBox(links);
    FillColorBox(HLinkColCmbBx, "Auto", kAutomaticColor);
    linksLayout->addWidget(BuddyLabel("Color:", HLinkColCmbBx, links));
    linksLayout->addWidget(HLinkColCmbBx);
    HLinkULineChkBx = new QCheckBox("&Underline", links);
    linksLayout->addWidget(HLinkULineChkBx);
    layouts[opEdit]->addWidget(links);

    // Load / Save
    auto* safeguard = new QHBoxLayout;
    SafeguardChkBx = new QCheckBox("&Safeguard every", tabs[opLoadSave]);
    SafeguardIntEdt = MinutesBox(tabs[opLoadSave], kMaxSafeguardMinutes);
    safeguard->addWidget(SafeguardChkBx);
    safeguard->addLayout(WithRoomForArrows(SafeguardIntEdt));
    safeguard->addWidget(
        new QLabel("minutes (against system failure & crashes)", tabs[opLoadSave]));
    layouts[opLoadSave]->addLayout(safeguard);
    auto* folder = new QHBoxLayout;
    DocFldrEdt = new QLineEdit(tabs[opLoadSave]);
    // Read-only, so the folder changes through the Browse button, which stores it in the form the
    // copy expects.
    DocFldrEdt->setReadOnly(true);
    BrowseBtn = new QPushButton("B&rowse...", tabs[opLoadSave]);
    folder->addWidget(DocFldrEdt);
    folder->addWidget(BrowseBtn);
    layouts[opLoadSave]->addLayout(folder);
    BackupBtn = new QPushButton("&Backup Files...", tabs[opLoadSave]);
    layouts[opLoadSave]->addWidget(BackupBtn);
    connect(BackupBtn, &QPushButton::clicked, this, [this] {
        // The backup dialog edits the same LoadSave record that this page shows, so the controls
        // are refreshed when it reports a change.
        if (EditBackupOptions(Editor.Copy.LoadSave)) Manager.SetDataToControls(nullptr);
    });

    // Colors
    auto* colors = new QGridLayout;
    ColSchemeCmbBx = new QComboBox(tabs[opColors]);
    colors->addWidget(BuddyLabel("Color &Scheme:", ColSchemeCmbBx, tabs[opColors]), 0, 0);
    colors->addWidget(ColSchemeCmbBx, 0, 1);
    SaveAsBtn = new QPushButton("Sa&ve As...", tabs[opColors]);
    DeleteBtn = new QPushButton("&Delete", tabs[opColors]);
    colors->addWidget(SaveAsBtn, 0, 2);
    colors->addWidget(DeleteBtn, 0, 3);
    ColItemLstBx = new QListWidget(tabs[opColors]);
    for (const char* name : ColorItemNames)
        ColItemLstBx->addItem(name);
    colors->addWidget(BuddyLabel("&Items:", ColItemLstBx, tabs[opColors]), 1, 0);
    colors->addWidget(ColItemLstBx, 2, 0, 1, 2);
    ColCmbBx = new QComboBox(tabs[opColors]);
    // "System Color" carries -1 as its data. It is shown when the working scheme holds -1 for the
    // selected item, and choosing it writes -1 back.
    FillColorBox(ColCmbBx, "System Color", -1);
    colors->addWidget(BuddyLabel("&Color:", ColCmbBx, tabs[opColors]), 1, 2);
    colors->addWidget(ColCmbBx, 2, 2, Qt::AlignTop);
    SmrtClrsChkBx = new QCheckBox("Opti&mize onscreen contrast of text colors", tabs[opColors]);
    colors->addWidget(SmrtClrsChkBx, 3, 0, 1, 4);
    layouts[opColors]->addLayout(colors);

    // Spellcheck
    SpellcheckersBtn = new QPushButton("&Spellcheckers && Dictionaries...", tabs[opSpellcheck]);
    layouts[opSpellcheck]->addWidget(SpellcheckersBtn);
    connect(SpellcheckersBtn, &QPushButton::clicked, this, [] {
        // The hook is optional; while none is installed the button does nothing.
        if (OptionsDialogHooks().ShowSpellcheckers) OptionsDialogHooks().ShowSpellcheckers();
    });
    for (QVBoxLayout* layout : layouts)
        layout->addStretch();

    // Below the pages: the settings file.
    auto* files = new QHBoxLayout;
    SaveToFileBtn = new QPushButton("Save to File...", body);
    LoadFromFileBtn = new QPushButton("Load from File...", body);
    files->addWidget(SaveToFileBtn);
    files->addWidget(LoadFromFileBtn);
    files->addStretch();
    outer->addLayout(files);

    // The data manager.
    histBox_ = std::make_unique<TManagedValidationEdit>(HistEdt);
    safeguardBox_ = std::make_unique<TManagedValidationEdit>(SafeguardIntEdt);
    Manager.AddEdit(histBox_.get());
    Manager.AddEdit(safeguardBox_.get());
    Manager.OnSetDataToControls = [this](const void* sender) { SetData(sender); };
    Manager.OnGetDataFromControls = [this](const void* sender) { GetData(sender); };
    ManageChanges(Manager, HistEdt);
    ManageChanges(Manager, SafeguardIntEdt);
    ManageChanges(Manager, MeasSysCmbBx);
    ManageChanges(Manager, FieldShadingCmbBx);
    ManageChanges(Manager, HLinkColCmbBx);
    ManageChanges(Manager, HLinkULineChkBx);
    ManageChanges(Manager, ColCmbBx);
    ManageChanges(Manager, SmrtClrsChkBx);
    // textEdited is emitted for typing but not for setText, so SetData filling in the name is not
    // reported as a change by the user.
    connect(UserNameEdt, &QLineEdit::textEdited, this,
            [this] { Manager.ControlChanged(UserNameEdt); });
    // clicked is not emitted by setChecked, so SetData can tick this box without setting all the
    // symbols. After a real click the whole dialog is refreshed, because several flag boxes change
    // at once.
    connect(ViewAllSymbChkBx, &QCheckBox::clicked, this, [this](bool checked) {
        if (!Manager.Active) return;
        SetAllSpecialSymbols(Editor.Copy, checked);
        Manager.SetDataToControls(nullptr);
    });
    connect(SafeguardChkBx, &QCheckBox::clicked, this, [this](bool checked) {
        if (!Manager.Active) return;
        // AutoSave holds both the switch and the interval: 0 means off, any other value is the
        // number of minutes. Unticking therefore loses the interval, and ticking again starts from
        // the default.
        Editor.Copy.LoadSave.AutoSave = checked ? kDefaultSafeguardMinutes : 0;
        Manager.RefreshAllControls();
    });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] {
        std::error_code ignored;
        // The folder is created first so that the chooser can open in it. A failure is ignored, as
        // the user can still pick another folder.
        std::filesystem::create_directories(GetDefaultDocFolder(Editor.Copy), ignored);
        const QString chosen = QFileDialog::getExistingDirectory(
            this, "Choose a home folder for your Velmoran documents:",
            Q(GetDefaultDocFolder(Editor.Copy)));
        if (chosen.isEmpty()) return;
        // The copy keeps the folder with a separator at the end and SetData strips it for display:
        // a chosen "/home/a" is stored as "/home/a/" and shown as "/home/a".
        Editor.Copy.LoadSave.DocFolder = S(chosen) + "/";
        Manager.SetDataToControls(nullptr);
    });
    // activated reports only choices made by the user, so setCurrentIndex in SetData does not
    // choose the scheme again.
    connect(ColSchemeCmbBx, &QComboBox::activated, this, [this](int index) {
        Editor.ChooseScheme(index);
        Manager.SetDataToControls(nullptr);
    });
    connect(ColItemLstBx, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 means that no item is current and is not remembered. The refresh that
        // follows puts the colour of the new item into the colour box.
        if (row >= 0) LastColorItem = row;
        if (Manager.Active) Manager.SetDataToControls(nullptr);
    });
    connect(SaveAsBtn, &QPushButton::clicked, this, [this] { SaveSchemeAs(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteScheme(); });
    connect(OptionalMessagesBtn, &QPushButton::clicked, this,
            [this] { ShowOptionalMessagesDialog(Editor.Copy.Internal.OptMsgs); });
    connect(SaveToFileBtn, &QPushButton::clicked, this, [this] {
        // Validation comes before the file dialog, so the user is not asked for a name while an
        // entry is still invalid. SaveToFile validates again because it can also be called
        // directly.
        if (!Manager.ValidateAll()) return;
        const QString file = QFileDialog::getSaveFileName(
            this, "Save Settings to File...", Q(ResolveSettingsFileName("Velmoran.ini")),
            "INI files (*.ini)");
        if (!file.isEmpty()) SaveToFile(S(file));
    });
    connect(LoadFromFileBtn, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, "Load Settings from File...", Q(ResolveSettingsFileName("Velmoran.ini")),
            "INI files (*.ini)");
        if (!file.isEmpty()) LoadFromFile(S(file));
    });

    FillSchemeCombo();
    // The row is selected before the first refresh, since SetData takes the item whose colour it
    // shows from the current row. The clamp keeps a remembered row inside the list.
    ColItemLstBx->setCurrentRow(std::clamp(LastColorItem, 0, kColorRoleCount - 1));
    Manager.SetDataToControls(nullptr);
    // A page below 0 opens the first page and one past the end opens the last.
    Pages->setCurrentIndex(std::clamp(page, 0, kOptionsPageCount - 1));
}

// Everything but an accepted OK ends in a revert, including a confirmed "Load from File...", which
// leaves accepted_ false. The roll-back of the spellcheckers has to precede the end of their
// backup, which also happens after OK. Pages can still be read here, because Qt deletes child
// widgets later, in the base destructor.
TOptionsEditorForm::~TOptionsEditorForm() {
    if (!accepted_) {
        Editor.Revert();
        if (OptionsDialogHooks().RollBackSpellcheckers)
            OptionsDialogHooks().RollBackSpellcheckers();
    }
    if (OptionsDialogHooks().EndSpellcheckerBackup) OptionsDialogHooks().EndSpellcheckerBackup();
    LastOptionsPage = Pages->currentIndex();
}

// Finds a box by its name in the table and returns null for an unknown name. SetData uses the
// result for "UlineSpellMistChkBx" without a check, so that name has to stay in the table.
QCheckBox* TOptionsEditorForm::FlagBox(const char* name) const {
    const auto rows = OptionFlagBoxes();
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::string_view(rows[i].Name) == name) return FlagBoxes[i];
    return nullptr;
}

// Lists the schemes in the order of Editor.Schemes, so a combo index is also a scheme index;
// ChooseScheme and DeleteScheme depend on that. The former Active state is put back instead of
// true, so a caller that had paused Manager finds it still paused. The selection is left to the
// SetDataToControls that the callers run next.
void TOptionsEditorForm::FillSchemeCombo() {
    const bool wasActive = Manager.Active;
    Manager.Active = false;
    ColSchemeCmbBx->clear();
    for (const TColorScheme& scheme : Editor.Schemes)
        ColSchemeCmbBx->addItem(Q(scheme.Name));
    Manager.Active = wasActive;
}

// Writes the whole copy to the controls, whatever the sender. The edits the user types in are
// skipped while Manager forbids a refresh, so that their text is not replaced.
void TOptionsEditorForm::SetData(const void*) {
    const TOptions& o = Editor.Copy;
    const auto rows = OptionFlagBoxes();
    for (size_t i = 0; i < rows.size(); ++i)
        FlagBoxes[i]->setChecked(FlagBoxChecked(o, rows[i]));
    ViewAllSymbChkBx->setChecked(AllSpecialSymbolsShown(o));
    if (Manager.MayRefresh(HistEdt)) HistEdt->SetValue(o.General.DocsToKeep);
    MeasSysCmbBx->setCurrentIndex(o.General.Measurements);
    if (Manager.MayRefresh(UserNameEdt)) UserNameEdt->setText(Q(o.General.UsrName));
    FieldShadingCmbBx->setCurrentIndex(o.View.FldShading);
    // The stored colour is signed. Without the cast to unsigned, a value with the top bit set
    // would be looked up as a negative number: -1 has to become 4294967295. GetData casts it back
    // to the same 32 bits.
    SelectColor(HLinkColCmbBx, static_cast<uint32_t>(o.Edit.HLinkColor));
    HLinkULineChkBx->setChecked(o.Edit.HLinkULine != 0);
    SafeguardChkBx->setChecked(o.LoadSave.AutoSave != 0);
    if (Manager.MayRefresh(SafeguardIntEdt)) {
        // An interval of 0 is shown as an empty edit, not as the number 0, because it means that
        // the safeguard is off.
        if (o.LoadSave.AutoSave == 0)
            SafeguardIntEdt->SetEmpty(true);
        else
            SafeguardIntEdt->SetValue(o.LoadSave.AutoSave);
    }
    DocFldrEdt->setText(Q(StripTrailingSeparator(GetDefaultDocFolder(o))));
    const bool useFolder = (o.LoadSave.LoadSaveFlags >> 7) & 1u;
    DocFldrEdt->setEnabled(useFolder);
    BrowseBtn->setEnabled(useFolder);
    FlagBox("UlineSpellMistChkBx")->setEnabled((o.SpellcheckFlags2 >> 7) & 1u);
    // Colours
    Editor.MatchScheme();
    ColSchemeCmbBx->setCurrentIndex(Editor.SelectedScheme);
    DeleteBtn->setEnabled(Editor.SelectedScheme >= 0);
    // Each item row shows its colour, default colours resolved.
    const int side = std::max(8, ColItemLstBx->fontMetrics().height() - 2);
    for (int role = 0; role < kColorRoleCount; ++role) {
        const uint32_t c = Editor.Working.GetColor(role);
        QPixmap swatch(side, side);
        swatch.fill(Qt::black);
        QPainter painter(&swatch);
        // The lowest byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128 and
        // blue 255. The fill leaves one pixel on each side, so the black below it forms a border.
        painter.fillRect(1, 1, side - 2, side - 2,
                         QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        painter.end();
        ColItemLstBx->item(role)->setIcon(QIcon(swatch));
    }
    const int item = std::max(0, ColItemLstBx->currentRow());
    // Takes the stored value and not the resolved one used for the swatches, so an item left at
    // its default shows "System Color" here while its swatch shows the actual colour.
    SelectColor(ColCmbBx, Editor.Working.Colors[item]);
    SmrtClrsChkBx->setChecked(o.SmrtClrs);
}

// Reads all plain values from the controls on every change. Steps with further effects depend on
// the sender or on a flag that really changed, so the old flags are saved before ReadFlagBoxes
// overwrites them.
void TOptionsEditorForm::GetData(const void* sender) {
    TOptions& o = Editor.Copy;
    std::vector<bool> checked;
    for (QCheckBox* box : FlagBoxes)
        checked.push_back(box->isChecked());
    const uint16_t spellingBefore = o.SpellcheckFlags2;
    const uint8_t generalBefore = o.General.GeneralFlags;
    ReadFlagBoxes(o, checked);
    // An edit without a usable value, such as one that is empty, leaves the stored number as it
    // was.
    if (Manager.HasValue(histBox_.get())) o.General.DocsToKeep = HistEdt->Value();
    if (Manager.HasValue(safeguardBox_.get())) o.LoadSave.AutoSave = SafeguardIntEdt->Value();
    // A combo without a selection reports -1, which would become 255 in the unsigned byte; it is
    // stored as 0 instead.
    o.General.Measurements = static_cast<uint8_t>(std::max(0, MeasSysCmbBx->currentIndex()));
    o.General.UsrName = S(UserNameEdt->text());
    o.View.FldShading = static_cast<uint8_t>(std::max(0, FieldShadingCmbBx->currentIndex()));
    o.Edit.HLinkColor = static_cast<int32_t>(HLinkColCmbBx->currentData().toLongLong());
    o.Edit.HLinkULine = HLinkULineChkBx->isChecked() ? 1 : 0;
    // The exclusive or leaves just the bits that differ: 0x12 before and 0x02 after give 0x10, so
    // the favourites count as changed.
    if ((generalBefore ^ o.General.GeneralFlags) & 0x10) Editor.FavoritesChanged = true;
    if (sender == FlagBox("SplChkAsYouTypeChkBx") && ((spellingBefore ^ o.SpellcheckFlags2) & 0x80))
        Editor.SpellAsYouTypeChanged((o.SpellcheckFlags2 >> 7) & 1u);
    // Done only for the colour box itself. Otherwise any other change in the dialog would write
    // the shown colour into the selected item again.
    if (sender == ColCmbBx)
        Editor.SetItemColor(std::max(0, ColItemLstBx->currentRow()),
                            static_cast<int32_t>(ColCmbBx->currentData().toLongLong()));
    if (sender == SmrtClrsChkBx) Editor.SetSmartColors(SmrtClrsChkBx->isChecked());
}

bool TOptionsEditorForm::EditFavoriteFonts() {
    // Every installed family is offered, whatever "Use My Favorite Fonts only" says.
    std::vector<std::string> installed;
    // Without a font manager the list of offered fonts stays empty and the favourites can still be
    // edited.
    if (TFontManager* fonts = FontManager())
        for (const auto& [name, family] : fonts->GetFontNames(false))
            installed.push_back(name);
    // Sorting comes first because unique removes only neighbouring duplicates.
    std::sort(installed.begin(), installed.end());
    installed.erase(std::unique(installed.begin(), installed.end()), installed.end());
    TStringListEditor editor;
    // The editor gets a pointer to the local list, which therefore has to live until
    // EditStringList returns.
    editor.Predefined = &installed;
    editor.Caption = "Favorite Fonts";
    editor.LabelCaption = "&Favorite Fonts:";
    editor.Init = [](TStrLstEditForm& form) {
        // The open list shows each font set in itself beside the list, as the toolbar's
        // font box does.
        TAdvComboBox* combo = form.PredefCmbBx;
        if (!combo) return;
        new TComboBoxHint(
            *combo,
            [combo](QPainter& painter, const QRect& rect, int32_t index) {
                painter.fillRect(rect, Qt::white);
                painter.setPen(Qt::gray);
                // A one-pixel outline is drawn one pixel past the right and bottom of its
                // rectangle, so it is made smaller to stay inside the hint.
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
                if (index < 0 || index >= combo->count()) return;
                const QString name = combo->itemText(index);
                QFont font(name);
                // The text takes two thirds of the height, at least 8 pixels: a hint 40 pixels
                // high gives 26.
                font.setPixelSize(std::max(8, rect.height() * 2 / 3));
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 name);
            },
            ScaleByUIFont(40), ScaleByUIFont(260));
    };
    // The list editor works on a local copy, so leaving it without OK changes neither the
    // favourites nor the changed mark.
    std::vector<std::string> favorites = Editor.FavoriteFonts;
    if (!EditStringList(favorites, editor)) return false;
    Editor.FavoriteFonts = favorites;
    // OK puts the working copy in place of the live record: the copy carries the list too.
    Editor.Copy.FontHistory = favorites;
    Editor.FavoritesChanged = true;
    return true;
}

void TOptionsEditorForm::SaveSchemeAs() {
    std::string name = ProposedSchemeName(Editor.Schemes, Editor.SelectedScheme);
    // The check runs on the entered text: a refused name brings up the reason as a warning and
    // returns false, an accepted one returns true.
    const bool ok =
        EditStringValue(name, "Save Color Scheme As", [](void*, const std::string& text) {
            const std::string refusal = CheckSchemeName(text);
            if (refusal.empty()) return true;
            ShowWarningMessage(refusal);
            return false;
        });
    if (!ok) return;
    // The vel:: prefix is needed, as the plain name would find this method. The function returns
    // the index of the saved scheme, and the combo is refilled before the refresh selects it.
    Editor.SelectedScheme = vel::SaveSchemeAs(Editor.Schemes, Editor.Working, name);
    FillSchemeCombo();
    Manager.SetDataToControls(nullptr);
}

void TOptionsEditorForm::DeleteScheme() {
    const int32_t index = ColSchemeCmbBx->currentIndex();
    if (index < 0) return;
    // The built-in schemes occupy the first places of the list. The Delete button is enabled for
    // them too, so the explanation is given here.
    if (index < kBuiltInSchemeCount) {
        ShowInfoMessage(BuiltInSchemeDeleteMessage);
        return;
    }
    vel::DeleteScheme(Editor.Schemes, index);
    // Deleting shifts the schemes behind it, so the old index no longer fits. The refresh then
    // looks for a scheme that matches the working colours, which are not changed here.
    Editor.SelectedScheme = -1;
    FillSchemeCombo();
    Manager.SetDataToControls(nullptr);
}

bool TOptionsEditorForm::SaveToFile(const std::string& fileName) {
    if (!Manager.ValidateAll()) return false;
    // Colour edits live in Editor.Working, so they are written as text into a temporary copy; the
    // working copy itself stays as it is.
    TOptions copy = Editor.Copy;
    copy.Colors2 = Editor.Working.SaveToHexText();
    try {
        OptionsHolder().SaveToIniFile(copy, fileName);
    } catch (const std::system_error&) {
        ShowErrorMessage(FormatWithName("Cannot write file \"%s\".", fileName));
        return false;
    }
    return true;
}

void TOptionsEditorForm::LoadFromFile(const std::string& fileName) {
    if (ShowMessageBox(FormatWithName(LoadSettingsQuestion, fileName), mtConfirmation,
                       ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    RequestSettingsRestart(fileName);
    RestartRequested = true;
    // Closes the dialog without going through DlgButtonClick, so accepted_ stays false and the
    // destructor drops the pending edits.
    SetModalResult(2);
}

// Any sender that is not the Cancel button counts as OK. If validation fails, the result is set
// back to 0 and the dialog stays open with nothing applied. accepted_ has to be set here, or the
// destructor would revert the applied settings.
void TOptionsEditorForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) != bkCancel) {
        if (!Manager.ValidateAll()) {
            SetModalResult(0);
            return;
        }
        accepted_ = true;
        Editor.Apply();
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// The form is destroyed on return, so a dialog that was not accepted has already been reverted
// when the caller gets the result.
bool ShowOptionsDialog(int32_t page) {
    TOptionsEditorForm form(Options(), page);
    form.ShowModal();
    return form.RestartRequested;
}

} // namespace vel
