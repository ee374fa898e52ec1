/*
 * Runs the dialog that defines a bulleted, numbered or outline list and manages the List Gallery,
 * and holds the two pickers for a bullet's symbol and picture. EditListFormat fills a TListForm
 * with working lists by kind, shows it, and moves the chosen one into the result. While the form
 * is open, Kind and Level select what the controls edit: ControlChange writes a control's value
 * into the working level, and UpdateControls writes the level back into the controls with
 * updating_ set, so that the two don't trigger each other. Gallery commands change the shared
 * gallery at once, whether or not the dialog ends with OK.
 */
#include "dialogs/gui/ListFrm.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "dialogs/gui/BulPicSizeFrm.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/LevelTextEdit.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ListGallery.h"
#include "panels/gui/InsertSymbol.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/CanvasPixmap.h"
#include "ui/gui/PictureDialogs.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

constexpr int32_t kPreviewWidth = 120;
constexpr int32_t kPreviewHeight = 170;
constexpr int32_t kGalleryColumns = 4;

// Placeholder colours of levels 1 to 9 (0x00BBGGRR).
constexpr uint32_t kLevelColours[9] = {0xC0C0C0, 0x00FFFF, 0x00FF00, 0xFF80FF, 0xFF99CC,
                                       0xFFCC99, 0x00A6FF, 0x00CC99, 0x99CCFF};

// Text fills the number style box, and Code travels with it as item data, to be compared with a
// level's NumberFormat and passed to SetLevelNumberStyle. Positions and codes differ: "01, 02, 03,
// ..." is at index 9 but has code 22.
struct TNumberStyle {
    const char* Text;
    int32_t Code;
};
constexpr TNumberStyle kNumberStyles[] = {
    {"(None)", 255},        {"1, 2, 3, ...", 0},    {"I, II, III, ...", 1}, {"i, ii, iii, ...", 2},
    {"A, B, C, ...", 3},    {"a, b, c, ...", 4},    {"%s, %s, %s, ...", 5}, {"%s, %s, %s, ...", 6},
    {"%s, %s, %s, ...", 7}, {"01, 02, 03, ...", 22}};

// Indexed by a list's kind, in the order that the tabs and Working also use: 0 bulleted, 1
// numbered, 2 outline.
const char* const kKindNames[3] = {"simple bulleted", "simple numbered", "outline"};

// Picked in UpdateControls: 0 for no list, 1 for a mixed selection, 2 for a style with no shared
// lists to choose from and 3 for a style with some. The third way described in the last text needs
// the second gallery tab, which is kept under that same condition.
const char* const kNoListTexts[4] = {
    "The current specification is \"no list\".\n\n\nIf desired, you can define a list format "
    "manually.\nPlease, click the relevant tab above.\n\n\nYou can also load a preset list "
    "format from the Velmoran List Gallery below.",
    "The document selection contains multiple lists or a mix of lists\nand unlisted "
    "text.\n\n\nIf desired, you can define a list format manually.\nPlease, click the "
    "relevant tab above.\n\n\nYou can also load a preset list format from the Velmoran List "
    "Gallery below.",
    "This style currently has no list-formatting properties.\n\nList-formatting properties "
    "can be specified for this style in two ways:\n\n\n1) Click the relevant tab above and "
    "specify the desired properties manually.\n\n\n2) Load a preset list format from the "
    "Velmoran List Gallery below.",
    "This style currently has no list-formatting properties.\nList-formatting properties can "
    "be specified for this style in three ways:\n\n1) Click the relevant tab above and "
    "specify the desired properties manually.\n\n2) Load a preset list format from the "
    "Velmoran List Gallery below.\n\n3) Choose a list format from the \"Style-controlled "
    "list formats\" available below and associate it with the current style. From now on, "
    "the list-formatting properties of the current style will automatically be used in "
    "combination with those of any other style(s) already associated with the chosen list "
    "format."};

struct TGalleryCommand {
    int32_t Id;
    const char* Hint;
    bool SeparatorBefore;
};
constexpr TGalleryCommand kGalleryCommands[] = {
    {cmLoadGalleryList, "Load highlighted list format", false},
    {cmAddNewGalleryList, "Add new list format", true},
    {cmEditGalleryList, "Edit highlighted list format", false},
    {cmDeleteGalleryList, "Delete highlighted list format", false},
    {cmSetGalleryDefault, "Set highlighted list format as default", false},
    {cmMoveGalleryListLeft, "Move highlighted item left", false},
    {cmMoveGalleryListRight, "Move highlighted item right", false},
    {cmRestoreListGallery, "Restore default List Gallery", true}};

// The lowest byte is red, so 0x00FFFF from the level colours is yellow (red and green full, blue
// zero) and 0x00A6FF is orange.
QColor FromRef(uint32_t c) {
    return QColor(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c));
}

gdi::TColorRef SchemeBackground() {
    const TColorManager* colors = ColorManager();
    return colors ? colors->Current()[crPageBackground] : gdi::MakeRgb(255, 255, 255);
}

// The limits and the step are converted from twips to the user's unit, because the box works in
// that unit and ControlChange converts its value back. A step is a tenth of an inch (1440 twips):
// if that inch converts to 100, the arrows move by 10. If the division gives 0 the step is 10, so
// that the arrows still move the value.
TUpDownEdit* IndentBox(QWidget* parent) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(GetUnitSuffix());
    edit->Min = TwipsToUnitValue(-kMaxListIndent);
    edit->Max = TwipsToUnitValue(kMaxListIndent);
    const int32_t step = TwipsToUnitValue(1440) / 10;
    edit->Increment = step > 0 ? step : 10;
    return edit;
}

// The row number is stored unchanged as the level's Follow value, so the order of the items is
// part of the data: 0 is a tab, 1 a space and 2 nothing.
QComboBox* FollowBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const char* item : {"Tab", "Space", "Nothing"})
        box->addItem(item);
    return box;
}

// Gives the sample for number n in one of the spelled-out styles, codes 5 to 7. Without a document
// the words come from fixed English tables of three entries, and n is clamped to them: code 6 with
// n 2 gives "Two", and 9 would give "Three".
std::u16string OrdinalSample(const TDoc* doc, int32_t code, int32_t n) {
    if (doc) return doc->FormatListNumber(-1, n, code);
    static const char16_t* const ordinals[] = {u"1st", u"2nd", u"3rd"};
    static const char16_t* const words[] = {u"One", u"Two", u"Three"};
    static const char16_t* const ordinalWords[] = {u"First", u"Second", u"Third"};
    const char16_t* const* table = code == 5 ? ordinals : code == 6 ? words : ordinalWords;
    return table[std::clamp(n - 1, 0, 2)];
}

// The corner of a preview from which its full-size picture is offered.
constexpr int32_t kFullPreviewCorner = 32;

} // namespace

// The controls are built before the two preview providers are bound, because the providers point
// at PreviewPntBx and at the viewport of LstBx, which don't exist until then.
TListForm::TListForm(TGenerateListPreviewOptions& options, uint8_t flags)
    : TStdDlgForm(584, 487), PreviewOptions(options), Flags(flags) {
    SetHelpTopic(15010);
    LoadListGallery(false);
    BuildControls();
    const std::pair<TRegisteredPreviewProvider*, QWidget*> providers[] = {
        {&boxPreview_, PreviewPntBx}, {&galleryPreview_, LstBx->viewport()}};
    for (const auto& [provider, source] : providers) {
        provider->Control = source;
        provider->HitTest = [this, source](const QPoint& screen, TPreviewItem& item) {
            return FullPreviewAt(source, screen, item);
        };
    }
}

TListForm::~TListForm() = default;

// Null means "no list" or a mixed selection, when Kind is -1, and also a kind without a working
// list. The form keeps ownership, so the pointer is good until that working list is replaced or
// moved out.
TAutoList* TListForm::CurrentList() const {
    return Kind >= 0 && Kind <= 2 ? Working[static_cast<size_t>(Kind)].get() : nullptr;
}

// Single-level lists use entry 0 whatever Level says; only an outline is indexed by Level.
TListLevel* TListForm::CurrentLevel() const {
    TAutoList* list = CurrentList();
    if (!list) return nullptr;
    return &list->Levels[static_cast<size_t>(list->IsSingleLevel() ? 0 : Level)];
}

std::string TListForm::StyleName() const {
    return PreviewOptions.Style ? PreviewOptions.Style->DisplayName : std::string();
}

// Creates the widgets and connects them, leaving the values to UpdateControls. The panels for
// bulleted levels, numbered levels and no list are all built here and later shown or hidden, so
// pointers such as NumStyleCmbBx are valid whichever panel is visible.
void TListForm::BuildControls() {
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* top = new QHBoxLayout;
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(new QLabel("Preview:", body));
    PreviewPntBx = new QLabel(body);
    PreviewPntBx->setFixedSize(kPreviewWidth, kPreviewHeight);
    previewColumn->addWidget(PreviewPntBx);
    previewColumn->addStretch();
    top->addLayout(previewColumn);

    auto* upper = new QVBoxLayout;
    auto* tabRow = new QHBoxLayout;
    TabCtrl1 = new QTabBar(body);
    TabCtrl1->addTab("   Simple bulleted   ");
    TabCtrl1->addTab("   Simple numbered   ");
    TabCtrl1->addTab("      Outline      ");
    tabRow->addWidget(TabCtrl1);
    tabRow->addStretch();
    auto* addButton = new QToolButton(body);
    addButton->setText("Add to List Gallery");
    addButton->setToolTip("Add to List Gallery");
    addButton->setIcon(ToolbarGlyph(cmAddToListGallery));
    // Gallery buttons are entered in this map by command id. The loop near the end connects them
    // to RunGalleryCommand through it, and UpdateGalleryCommands uses it to enable and show them,
    // so a button left out of the map would do nothing.
    GalleryButtons[cmAddToListGallery] = addButton;
    tabRow->addWidget(addButton);
    upper->addLayout(tabRow);

    auto* levelRow = new QHBoxLayout;
    auto* levelColumn = new QVBoxLayout;
    LvlLstBx = new QListWidget(body);
    for (int32_t i = 1; i <= 9; ++i)
        LvlLstBx->addItem(QString::number(i));
    LvlLstBx->setFixedWidth(40);
    levelColumn->addWidget(LvlLbl = BuddyLabel("&Level:", LvlLstBx, body));
    levelColumn->addWidget(LvlLstBx);
    levelRow->addLayout(levelColumn);

    auto* panels = new QVBoxLayout;
    LevelTypeRow = new QWidget(body);
    auto* typeLayout = new QHBoxLayout(LevelTypeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(new QLabel("Level type:", LevelTypeRow));
    BulLvlRadBtn = new QRadioButton("&bulleted", LevelTypeRow);
    NumLvlRadBtn = new QRadioButton("&numbered", LevelTypeRow);
    typeLayout->addWidget(BulLvlRadBtn);
    typeLayout->addWidget(NumLvlRadBtn);
    typeLayout->addStretch();
    panels->addWidget(LevelTypeRow);

    // Bulleted level.
    BulPanel = new QWidget(body);
    auto* bul = new QGridLayout(BulPanel);
    bul->setContentsMargins(0, 0, 0, 0);
    BulPntBx = new QLabel(BulPanel);
    BulPntBx->setFixedSize(48, 48);
    bul->addWidget(new QLabel("Bullet:", BulPanel), 0, 0);
    bul->addWidget(BulPntBx, 1, 0, 2, 1);
    SymbolBtn = new QPushButton("&Symbol...", BulPanel);
    BulFntBtn = new QPushButton("&Font Properties...", BulPanel);
    PictureBtn = new QPushButton("&Picture...", BulPanel);
    BulPicSizeBtn = new QPushButton("Picture Si&ze...", BulPanel);
    bul->addWidget(SymbolBtn, 1, 1);
    bul->addWidget(BulFntBtn, 1, 2);
    bul->addWidget(PictureBtn, 2, 1);
    bul->addWidget(BulPicSizeBtn, 2, 2);
    FollowBulCmbBx = FollowBox(BulPanel);
    IndentBulUpDnEdt = IndentBox(BulPanel);
    IndentTextUpDnEdt = IndentBox(BulPanel);
    bul->addWidget(BuddyLabel("Follo&w bullet with:", FollowBulCmbBx, BulPanel), 3, 0);
    bul->addWidget(FollowBulCmbBx, 3, 1);
    bul->addWidget(BuddyLabel("&Indent bullet at:", IndentBulUpDnEdt, BulPanel), 4, 0);
    bul->addLayout(WithRoomForArrows(IndentBulUpDnEdt), 4, 1);
    bul->addWidget(BuddyLabel("Indent te&xt at:", IndentTextUpDnEdt, BulPanel), 5, 0);
    bul->addLayout(WithRoomForArrows(IndentTextUpDnEdt), 5, 1);
    panels->addWidget(BulPanel);

    // Numbered level.
    NumPanel = new QWidget(body);
    auto* num = new QGridLayout(NumPanel);
    num->setContentsMargins(0, 0, 0, 0);
    NumStyleCmbBx = new QComboBox(NumPanel);
    for (const TNumberStyle& style : kNumberStyles) {
        QString text = style.Text;
        // These three styles hold a pattern in the table instead of a text; their samples are made
        // from the first three numbers, such as "1st, 2nd, 3rd, ..." for code 5.
        if (style.Code >= 5 && style.Code <= 7)
            text = QString("%1, %2, %3, ...")
                       .arg(W(OrdinalSample(Document, style.Code, 1)),
                            W(OrdinalSample(Document, style.Code, 2)),
                            W(OrdinalSample(Document, style.Code, 3)));
        NumStyleCmbBx->addItem(text, style.Code);
    }
    NumFntBtn = new QPushButton("&Font...", NumPanel);
    StartAtUpDnEdt = new TUpDownEdit(NumPanel);
    StartAtUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    StartAtUpDnEdt->Max = 0x7FFF;
    StartAtUpDnEdt->Increment = 1;
    LevelTextEdt = new TLevelTextEdit(NumPanel);
    LevelTextEdt->setFixedSize(150, 22);
    PrevLvlNumCmbBx = new QComboBox(NumPanel);
    PrevLvlNumLbl = BuddyLabel("Insert level numb&er:", PrevLvlNumCmbBx, NumPanel);
    FollowNumCmbBx = FollowBox(NumPanel);
    RestartChkBx = new QCheckBox("&Restart after higher level", NumPanel);
    LegalNumChkBx = new QCheckBox("Le&gal style numbering", NumPanel);
    NumAlignCmbBx = new QComboBox(NumPanel);
    for (const char* item :
         {"Number left-aligned at:", "Number center-aligned at:", "Number right-aligned at:"})
        NumAlignCmbBx->addItem(item);
    NumAlignUpDnEdt = IndentBox(NumPanel);
    IndentParTextUpDnEdt = IndentBox(NumPanel);
    num->addWidget(BuddyLabel("Number st&yle:", NumStyleCmbBx, NumPanel), 0, 0);
    num->addWidget(NumStyleCmbBx, 0, 1);
    num->addWidget(NumFntBtn, 0, 2);
    num->addWidget(BuddyLabel("&Start at:", StartAtUpDnEdt, NumPanel), 1, 0);
    num->addLayout(WithRoomForArrows(StartAtUpDnEdt), 1, 1);
    num->addWidget(BuddyLabel("&Text:", LevelTextEdt, NumPanel), 2, 0);
    num->addWidget(LevelTextEdt, 2, 1);
    num->addWidget(PrevLvlNumLbl, 3, 0);
    num->addWidget(PrevLvlNumCmbBx, 3, 1);
    num->addWidget(BuddyLabel("Follo&w text with:", FollowNumCmbBx, NumPanel), 4, 0);
    num->addWidget(FollowNumCmbBx, 4, 1);
    num->addWidget(RestartChkBx, 5, 0, 1, 2);
    num->addWidget(LegalNumChkBx, 6, 0, 1, 2);
    num->addWidget(NumAlignCmbBx, 7, 0);
    num->addLayout(WithRoomForArrows(NumAlignUpDnEdt), 7, 1);
    num->addWidget(BuddyLabel("Indent paragraph te&xt at:", IndentParTextUpDnEdt, NumPanel), 8, 0);
    num->addLayout(WithRoomForArrows(IndentParTextUpDnEdt), 8, 1);
    panels->addWidget(NumPanel);

    NoListPanel = new QLabel(body);
    NoListPanel->setWordWrap(true);
    panels->addWidget(NoListPanel);
    StyleHintLbl = new QLabel("Note: It is of paramount importance to specify which level of "
                              "the list format is to be associated with the current style "
                              "(use the Level box).",
                              body);
    StyleHintLbl->setWordWrap(true);
    panels->addWidget(StyleHintLbl);
    panels->addStretch();
    levelRow->addLayout(panels, 1);
    upper->addLayout(levelRow);
    top->addLayout(upper, 1);
    layout->addLayout(top);

    // The gallery part.
    GalleryPart = new QWidget(body);
    auto* gallery = new QVBoxLayout(GalleryPart);
    gallery->setContentsMargins(0, 0, 0, 0);
    TabCtrl2 = new QTabBar(GalleryPart);
    TabCtrl2->addTab("   List Gallery   ");
    TabCtrl2->addTab("   Style-controlled list formats  ");
    gallery->addWidget(TabCtrl2);
    auto* galleryRow = new QHBoxLayout;
    LstBx = new QListWidget(GalleryPart);
    LstBx->setViewMode(QListView::IconMode);
    LstBx->setMovement(QListView::Static);
    LstBx->setResizeMode(QListView::Adjust);
    LstBx->setIconSize(QSize(kPreviewWidth, kPreviewHeight));
    LstBx->setGridSize(QSize(kPreviewWidth + 8, kPreviewHeight + 8));
    LstBx->setFixedWidth(kGalleryColumns * (kPreviewWidth + 8) + 24);
    LstBx->setMinimumHeight(kPreviewHeight + 24);
    galleryRow->addWidget(LstBx);
    auto* commands = new QVBoxLayout;
    for (const TGalleryCommand& command : kGalleryCommands) {
        if (command.SeparatorBefore) commands->addSpacing(8);
        auto* button = new QToolButton(GalleryPart);
        button->setToolTip(command.Hint);
        const QIcon glyph = ToolbarGlyph(command.Id);
        if (glyph.isNull())
            button->setText(command.Hint);
        else
            button->setIcon(glyph);
        GalleryButtons[command.Id] = button;
        commands->addWidget(button);
    }
    const QString style = Q(StyleName());
    for (const auto& [id, hint] :
         {std::pair{cmAssociateStyleList, QString("Associate style \"%1\" with highlighted "
                                                  "list format")
                                              .arg(style)},
          std::pair{cmDissociateStyleList, QString("Dissociate style \"%1\" from its "
                                                   "associated list format")
                                               .arg(style)}}) {
        auto* button = new QToolButton(GalleryPart);
        button->setToolTip(hint);
        const QIcon glyph = ToolbarGlyph(id);
        if (glyph.isNull())
            button->setText(hint);
        else
            button->setIcon(glyph);
        GalleryButtons[id] = button;
        commands->addWidget(button);
    }
    commands->addStretch();
    galleryRow->addLayout(commands);
    gallery->addLayout(galleryRow);
    layout->addWidget(GalleryPart);

    auto* applyRow = new QHBoxLayout;
    ApplyCmbBx = new QComboBox(body);
    ApplyLbl = BuddyLabel("&Apply changes to:", ApplyCmbBx, body);
    applyRow->addWidget(ApplyLbl);
    applyRow->addWidget(ApplyCmbBx);
    applyRow->addStretch();
    layout->addLayout(applyRow);

    // Shows a placeholder as the number its level has in the current label: the label is built for
    // Level, and the entry whose level equals the code supplies the text. If none does, the
    // level's ordinal is shown, so code 2 gives "3". The colour index stops at 8, which keeps
    // codes from 9 to 31 inside the table.
    LevelTextEdt->PlaceholderProvider = [this](char16_t code) {
        QString text;
        if (const TAutoList* list = CurrentList(); list && Document && code < 9) {
            std::vector<std::pair<std::u16string, int32_t>> numbers;
            std::u16string label;
            Document->BuildListLabel(*list, Level, label, &numbers);
            for (const auto& [number, level] : numbers)
                if (level == code) text = W(number);
        }
        if (text.isEmpty()) text = QString::number(code + 1);
        return std::pair{text, FromRef(kLevelColours[std::min<int>(code, 8)])};
    };
    LevelTextEdt->OnChange = [this] { ControlChange(LevelTextEdt); };

    const auto change = [this](QObject* control) {
        return [this, control] { ControlChange(control); };
    };
    connect(LvlLstBx, &QListWidget::currentRowChanged, this, change(LvlLstBx));
    connect(BulLvlRadBtn, &QRadioButton::clicked, this, change(BulLvlRadBtn));
    connect(NumLvlRadBtn, &QRadioButton::clicked, this, change(NumLvlRadBtn));
    // Setting a box from code doesn't raise activated or clicked, unlike the row and tab index
    // signals connected around them. For those, updating_ is what stops the echo.
    for (QComboBox* box :
         {FollowBulCmbBx, FollowNumCmbBx, NumStyleCmbBx, PrevLvlNumCmbBx, NumAlignCmbBx})
        connect(box, &QComboBox::activated, this, change(box));
    for (QCheckBox* box : {RestartChkBx, LegalNumChkBx})
        connect(box, &QCheckBox::clicked, this, change(box));
    for (TUpDownEdit* edit : {IndentBulUpDnEdt, IndentTextUpDnEdt, NumAlignUpDnEdt,
                              IndentParTextUpDnEdt, StartAtUpDnEdt})
        edit->OnValueChanged = [this](TValidationEdit* sender) { ControlChange(sender); };
    // A click is needed here and not a change of tab: with no list chosen yet the first tab is
    // already current, and clicking it must still select its kind. A click beside the tabs reports
    // -1. The kind is read from the tab's data, as tabs may have been removed and position and
    // kind then differ.
    connect(TabCtrl1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (updating_ || index < 0) return;
        SelectKind(TabCtrl1->tabData(index).isValid() ? TabCtrl1->tabData(index).toInt() : index);
    });
    connect(TabCtrl2, &QTabBar::currentChanged, this, change(TabCtrl2));
    connect(LstBx, &QListWidget::currentRowChanged, this, [this] {
        if (!updating_) UpdateGalleryCommands();
    });
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this] {
        RunGalleryCommand(TabCtrl2->currentIndex() == 1 ? cmAssociateStyleList : cmLoadGalleryList);
    });
    for (const auto& [id, button] : GalleryButtons)
        connect(button, &QToolButton::clicked, this, [this, id = id] { RunGalleryCommand(id); });

    connect(SymbolBtn, &QPushButton::clicked, this, [this] {
        if (TListLevel* level = CurrentLevel(); level && PickBulletSymbol(*level)) UpdateControls();
    });
    connect(PictureBtn, &QPushButton::clicked, this, [this] {
        if (TListLevel* level = CurrentLevel();
            level && Document && PickPictureBullet(*level, *Document))
            UpdateControls();
    });
    connect(BulPicSizeBtn, &QPushButton::clicked, this, [this] {
        if (TAutoList* list = CurrentList();
            list && EditPictureBulletSize(*list, Level, Document, &PreviewOptions, 0)) {
            PaintPreview();
            PaintBulletSample();
        }
    });
    for (QPushButton* button : {BulFntBtn, NumFntBtn})
        connect(button, &QPushButton::clicked, this, [this] {
            TListLevel* level = CurrentLevel();
            if (!level) return;
            // The font dialog works on a copy, which the level takes over only if EditFontFormat
            // returns true.
            TCharFormat format = level->CharFormat;
            if (EditFontFormat(format, 5, 9000)) {
                level->CharFormat = format;
                UpdateControls();
            }
        });
}

// Changes to another kind by pointing Kind at that working list; nothing is copied, so edits made
// under one tab are still there on returning to it. A kind without a working list is ignored. A
// single-level list sends Level to 0, and it stays there when an outline is chosen next.
void TListForm::SelectKind(int32_t kind) {
    if (kind < 0 || kind > 2 || !Working[static_cast<size_t>(kind)]) return;
    Kind = kind;
    Mixed = false;
    if (CurrentList()->IsSingleLevel()) Level = 0;
    UpdateControls();
}

// Collects style names with their levels for GenerateListPreview. Pairs are added only if the list
// is the one being edited, so the pictures of gallery lists are drawn without names.
void TListForm::FillStyleNames(const TAutoList* list) {
    PreviewOptions.StyleNames.clear();
    if (!list) return;
    // Takes the styles whose list handle matches, with the level each one uses: 0 for a
    // single-level list or where the style leaves its level unset. The style at position skip is
    // passed over.
    const auto add = [&](const TStyleList& styles, THandle handle, int32_t skip) {
        for (int32_t i = 0; i < styles.Count(); ++i) {
            const TStyle* style = styles.Get(i);
            if (i == skip || !style->HasList() ||
                static_cast<THandle>(style->ParFormat[paList]) != handle)
                continue;
            const int32_t level = list->IsSingleLevel() ? 0 : style->ParFormat[paListLevel];
            PreviewOptions.StyleNames.emplace_back(style->DisplayName, IsSet(level) ? level : 0);
        }
    };
    // For an edited style the other styles come from its own style list, without itself; it is
    // added afterwards with the Level chosen in the form, which its stored format doesn't reflect
    // while the form is open.
    if (const TStyle* edited = PreviewOptions.Style) {
        if (edited->Owner && list == CurrentList()) {
            if (Associated) add(*edited->Owner, Associated->Handle(), PreviewOptions.StyleIndex);
            if (PreviewOptions.List != NO_HANDLE)
                add(*edited->Owner, PreviewOptions.List, PreviewOptions.StyleIndex);
        }
        if (list == CurrentList())
            PreviewOptions.StyleNames.emplace_back(edited->DisplayName,
                                                   list->IsSingleLevel() ? 0 : Level);
    } else if (Document && Document->Styles && list == CurrentList() &&
               PreviewOptions.List != NO_HANDLE) {
        add(*Document->Styles, PreviewOptions.List, -1);
    }
}

// Draws a list, or the empty or mixed state for null, into a new image and returns it. Style names
// are filled for this one drawing and cleared afterwards, and PreviewOptions.List is put back, so
// that one picture's settings don't leak into the next.
QPixmap TListForm::ListPicture(const TAutoList* list, int32_t width, int32_t height, int32_t level,
                               uint32_t flags, TListPreviewMetrics* metrics) {
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    const gdi::TColorRef background = SchemeBackground();
    canvas->FillRect({0, 0, width, height}, background);
    FillStyleNames(list);
    const bool mixed = !list && Mixed && list == CurrentList();
    // The options name the document's list only while it is the one drawn.
    const THandle saved = PreviewOptions.List;
    if (list != CurrentList()) PreviewOptions.List = NO_HANDLE;
    TListPreviewMetrics drawn;
    GenerateListPreview({list, mixed}, level, Document, background, &drawn, &PreviewOptions, flags,
                        kFittingLevels, {1, 1, width - 1, height - 1}, *canvas);
    if (metrics) *metrics = drawn;
    PreviewOptions.List = saved;
    PreviewOptions.StyleNames.clear();
    return CanvasToPixmap(*canvas);
}

// Redraws the list at its natural size as measured by an earlier drawing. The 2 makes up for the
// one-pixel margin ListPicture keeps on each side, and 40 is the smallest size inside it: a full
// width of 30 gives an image 42 wide, one of 300 gives 302. FullPreviewAt computes the same size
// for its rectangle, so both have to change together.
QPixmap TListForm::FullListPicture(const TAutoList* list, int32_t level, uint32_t flags,
                                   const TListPreviewMetrics& metrics) {
    const int32_t w = std::max(metrics.FullWidth, 40) + 2, h = std::max(metrics.FullHeight, 40) + 2;
    return ListPicture(list, w, h, level, flags);
}

// Decides whether a screen point lies on a picture that was too small for its list, and if so
// describes where the button and the full picture go and how to paint it. The answer is false for
// the mixed or empty state, for a row without metrics, and for a point in the cell but outside its
// picture.
bool TListForm::FullPreviewAt(QWidget* source, const QPoint& screen, TPreviewItem& item) {
    const QPoint point = source->mapFromGlobal(screen);
    const TAutoList* list = nullptr;
    const TListPreviewMetrics* metrics = nullptr;
    int32_t level = kNoChosenLevel;
    uint32_t flags = 0;
    QRect rect;
    if (source == PreviewPntBx) {
        list = CurrentList();
        metrics = &previewMetrics_;
        level = list && !list->IsSingleLevel() ? Level : kNoChosenLevel;
        rect = PreviewPntBx->rect();
    } else if (source == LstBx->viewport()) {
        const int32_t row = LstBx->indexAt(point).row();
        if (row >= 0 && row < static_cast<int32_t>(entries_.size()) &&
            row < static_cast<int32_t>(entryMetrics_.size())) {
            list = entries_[static_cast<size_t>(row)];
            metrics = &entryMetrics_[static_cast<size_t>(row)];
            // Repeats the flag FillGalleryList used, so that the full picture carries the same
            // default mark as the small one.
            flags = list && TabCtrl2->currentIndex() == 0 && IsListGalleryDefault(list)
                        ? uint32_t{lpDefaultMark}
                        : 0u;
            // The picture stands centred at the top of the entry's cell.
            const QRect cell = LstBx->visualRect(LstBx->model()->index(row, 0));
            rect = QRect(cell.center().x() - kPreviewWidth / 2, cell.top(), kPreviewWidth,
                         kPreviewHeight) &
                   cell;
        }
    }
    if (!list || !metrics || !metrics->NeedsFullPreview || !rect.contains(point)) return false;
    // QRect's bottom right is the last pixel inside, hence the added 1. For a preview of 120 by
    // 170 at the origin the corner is 119, 169, the edge 120, 170, and the button starts at 88,
    // 138.
    item.Button = source->mapToGlobal(rect.bottomRight() + QPoint(1, 1) -
                                      QPoint(kFullPreviewCorner, kFullPreviewCorner));
    item.Preview =
        QRect(source->mapToGlobal(rect.topLeft()),
              QSize(std::max(metrics->FullWidth, 40) + 2, std::max(metrics->FullHeight, 40) + 2));
    // The callback can outlive the form, so it holds the form through a QPointer and paints
    // nothing once the form has gone. Level, flags and metrics are captured by value and stay as
    // they were at the hit.
    item.Paint = [form = QPointer<TListForm>(this), list, level, flags,
                  drawn = *metrics](QPainter& painter, const QRect& area) {
        if (form)
            painter.drawPixmap(area.topLeft(), form->FullListPicture(list, level, flags, drawn));
    };
    return true;
}

// Also refreshes previewMetrics_, from which FullPreviewAt tells whether to offer the full
// picture.
void TListForm::PaintPreview() {
    const TAutoList* list = CurrentList();
    QPixmap picture =
        ListPicture(list, kPreviewWidth, kPreviewHeight,
                    list && !list->IsSingleLevel() ? Level : kNoChosenLevel, 0, &previewMetrics_);
    QPainter painter(&picture);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(0, 0, kPreviewWidth - 1, kPreviewHeight - 1);
    painter.end();
    PreviewPntBx->setPixmap(picture);
}

void TListForm::PaintBulletSample() {
    TAutoList* list = CurrentList();
    if (!list) return;
    const int32_t w = BulPntBx->width(), h = BulPntBx->height();
    auto canvas = gdi::TCanvas::CreateImage(w, h);
    const gdi::TColorRef background = SchemeBackground();
    canvas->FillRect({0, 0, w, h}, background);
    GenerateListPreview({list, false}, Level, Document, background, nullptr, &PreviewOptions,
                        lpCentredLabel, 1, {1, 1, w - 1, h - 1}, *canvas);
    QPixmap picture = CanvasToPixmap(*canvas);
    QPainter painter(&picture);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.end();
    BulPntBx->setPixmap(picture);
}

// Brings the whole form in line with Kind, Level and the working list. updating_ stays set to the
// end, because many of the setters used here raise signals that would otherwise reach
// ControlChange and write half-loaded values into the level.
void TListForm::UpdateControls() {
    updating_ = true;
    TAutoList* list = CurrentList();
    const bool outline = list && !list->IsSingleLevel();
    TListLevel* level = CurrentLevel();
    const bool bulleted = level && IsBulletListFormat(level->NumberFormat);
    if (list) {
        LvlLstBx->setCurrentRow(Level);
        BulLvlRadBtn->setChecked(bulleted);
        NumLvlRadBtn->setChecked(!bulleted);
        if (!bulleted) {
            int32_t entry = 0;
            for (int32_t i = 0; i < NumStyleCmbBx->count(); ++i)
                if (NumStyleCmbBx->itemData(i).toInt() == level->NumberFormat) entry = i;
            NumStyleCmbBx->setCurrentIndex(entry);
            NumStyleCmbBx->setEnabled(!(outline && level->Legal));
            // The minimum depends on the number style, so it is set before the value. The number
            // shown is also written back into the level, so merely displaying a level may alter
            // its StartNumber.
            StartAtUpDnEdt->Min = MinimumStartNumber(level->NumberFormat);
            level->StartNumber = ShownStartNumber(*level);
            StartAtUpDnEdt->SetValue(level->StartNumber);
            StartAtUpDnEdt->setEnabled(level->NumberFormat != kNoNumberStyle);
            LevelTextEdt->SetLevelText(level->LevelText);
            // Placeholder codes count levels from 0, so the level's own placeholder is the
            // character whose value is Level: code 2 on level 3. If the text doesn't hold it, the
            // caret starts at 0.
            const size_t own = level->LevelText.find(static_cast<char16_t>(Level));
            LevelTextEdt->SetCaretIndex(own == std::u16string::npos ? 0
                                                                    : static_cast<int32_t>(own));
            LevelTextEdt->Remeasure(0);
            PrevLvlNumCmbBx->clear();
            // Offers level 1 up to the current one and no deeper ones: with Level 2 there are
            // three entries. Each is painted in the colour its placeholder has in the text box.
            // The index of -1 afterwards leaves the box blank, as it is used to insert a
            // placeholder and not to show a setting.
            for (int32_t i = 1; i <= Level + 1; ++i) {
                PrevLvlNumCmbBx->addItem(QString("Level %1").arg(i));
                PrevLvlNumCmbBx->setItemData(i - 1, FromRef(kLevelColours[i - 1]),
                                             Qt::BackgroundRole);
            }
            PrevLvlNumCmbBx->setCurrentIndex(-1);
            FollowNumCmbBx->setCurrentIndex(std::min<int>(level->Follow, 2));
            RestartChkBx->setChecked(!level->NoRestart);
            LegalNumChkBx->setChecked(level->Legal != 0);
            // Only the low byte holds the alignment shown here; ControlChange replaces that byte
            // and keeps the rest.
            NumAlignCmbBx->setCurrentIndex(std::clamp(level->Alignment & 0xFF, 0, 2));
            IndentParTextUpDnEdt->SetValue(TwipsToUnitValue(LevelIndent(*level, paLeftIndent)));
            NumAlignUpDnEdt->SetValue(TwipsToUnitValue(LevelLabelPosition(*level)));
        } else {
            PaintBulletSample();
            BulFntBtn->setEnabled(!level->PictureBullet);
            BulPicSizeBtn->setEnabled(level->PictureBullet != nullptr);
            FollowBulCmbBx->setCurrentIndex(std::min<int>(level->Follow, 2));
            IndentTextUpDnEdt->SetValue(TwipsToUnitValue(LevelIndent(*level, paLeftIndent)));
            IndentBulUpDnEdt->SetValue(TwipsToUnitValue(LevelLabelPosition(*level)));
        }
        StyleHintLbl->setVisible(outline && PreviewOptions.Style &&
                                 PreviewOptions.List == NO_HANDLE);
    } else {
        StyleHintLbl->setVisible(false);
        int32_t text = Mixed ? 1 : 0;
        if (PreviewOptions.Style) text = StyleLists.empty() ? 2 : 3;
        NoListPanel->setText(kNoListTexts[text]);
    }
    NoListPanel->setVisible(!list);
    LvlLstBx->setVisible(outline);
    LvlLbl->setVisible(outline);
    LevelTypeRow->setVisible(outline);
    BulPanel->setVisible(list && bulleted);
    NumPanel->setVisible(list && !bulleted);
    PrevLvlNumCmbBx->setVisible(outline);
    PrevLvlNumLbl->setVisible(outline);
    LegalNumChkBx->setVisible(outline);
    RestartChkBx->setVisible(outline && Level > 0);

    if (Flags & lfShowGallery) {
        GalleryButtons[cmAddToListGallery]->setVisible(list && TabCtrl2->currentIndex() == 0);
        // Loading an entry sets keepGalleryList_, since a refill would narrow a gallery showing
        // all kinds to the loaded kind and move entries under the user's highlight.
        if (!keepGalleryList_) FillGalleryList();
        UpdateGalleryCommands();
    } else {
        GalleryButtons[cmAddToListGallery]->setVisible(false);
        // Without the gallery and without a list there is nothing to confirm, so OK is off, unless
        // the form is restricted to the current kind.
        if (DlgButtons && DlgButtons->Buttons[bkOK])
            DlgButtons->Buttons[bkOK]->setEnabled((Flags & lfOnlyCurrentKind) || list);
    }
    // Finds the tab by its stored kind, because removed tabs shift positions. With Kind at -1 no
    // tab matches and the current one stays.
    for (int i = 0; i < TabCtrl1->count(); ++i) {
        const int32_t kind = TabCtrl1->tabData(i).isValid() ? TabCtrl1->tabData(i).toInt() : i;
        if (kind == Kind) TabCtrl1->setCurrentIndex(i);
    }
    PaintPreview();
    updating_ = false;
}

// Rebuilds entries_ and its pictures from the gallery or from StyleLists. Row numbers in the box,
// entries_ and entryMetrics_ must agree, as highlighting and previews look entries up by row. The
// entries are pointers to the gallery's own lists, so this has to run again after the gallery
// changes.
void TListForm::FillGalleryList() {
    entries_.clear();
    const bool styleTab = TabCtrl2->currentIndex() == 1;
    if (styleTab) {
        entries_ = StyleLists;
    } else {
        // The null entry stands for "no list" and takes row 0, which shifts the lists by one;
        // IsGalleryCommandEnabled allows for this with e.
        if (Flags & lfNoListEntry) entries_.push_back(nullptr);
        for (int32_t kind = 0; kind < 3; ++kind)
            if (!CurrentList() || kind == Kind)
                for (const TAutoList* entry : ListGalleryKind(kind))
                    entries_.push_back(entry);
    }
    // Read before clear, which resets the current row to -1.
    const int32_t keep = LstBx->currentRow();
    LstBx->clear();
    entryMetrics_.assign(entries_.size(), TListPreviewMetrics());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TAutoList* entry = entries_[i];
        const uint32_t flags =
            entry && !styleTab && IsListGalleryDefault(entry) ? uint32_t{lpDefaultMark} : 0u;
        auto* item =
            new QListWidgetItem(QIcon(ListPicture(entry, kPreviewWidth, kPreviewHeight,
                                                  kNoChosenLevel, flags, &entryMetrics_[i])),
                                QString(), LstBx);
        item->setSizeHint(QSize(kPreviewWidth + 8, kPreviewHeight + 8));
    }
    if (styleTab) {
        // On the style tab the highlight follows the associated list and not the earlier row; with
        // none associated nothing is highlighted.
        const auto found = std::find(entries_.begin(), entries_.end(), Associated);
        LstBx->setCurrentRow(found == entries_.end() ? -1
                                                     : static_cast<int>(found - entries_.begin()));
    } else if (keep >= 0 && keep < LstBx->count()) {
        LstBx->setCurrentRow(keep);
    }
}

// Null has two meanings: no row is highlighted, or the "no list" entry is. Callers that must tell
// them apart look at HighlightedRow too.
const TAutoList* TListForm::HighlightedEntry() const {
    const int32_t row = HighlightedRow();
    return row >= 0 && row < static_cast<int32_t>(entries_.size())
               ? entries_[static_cast<size_t>(row)]
               : nullptr;
}

int32_t TListForm::HighlightedRow() const {
    return LstBx->currentRow();
}

// Says which commands make sense at the moment. Both the buttons and RunGalleryCommand ask it, so
// the command code can rely on these conditions, such as a non-null entry for deleting or moving;
// loosening one here means checking there.
bool TListForm::IsGalleryCommandEnabled(int32_t command) const {
    const bool galleryTab = (Flags & lfShowGallery) && TabCtrl2->currentIndex() == 0;
    const int32_t i = HighlightedRow();
    const int32_t e = (Flags & lfNoListEntry) ? 1 : 0;
    const TAutoList* entry = HighlightedEntry();
    // Tells whether the entry is the first or last of its own kind. The box may show several kinds
    // in a row, so its first and last rows would be the wrong test.
    const auto kindPlace = [&](bool first) {
        if (!entry) return false;
        const std::vector<const TAutoList*>& lists = ListGalleryKind(entry->GetKind());
        return !lists.empty() && (first ? lists.front() : lists.back()) == entry;
    };
    switch (command) {
    case cmAddToListGallery:
    case cmAddNewGalleryList:
        return galleryTab;
    case cmLoadGalleryList:
        // The "no list" entry can be loaded only if there is a list to remove, and a real entry
        // only if there is no working list or it differs from it, since loading would otherwise
        // change nothing.
        if (!galleryTab || i < 0) return false;
        if (!entry) return CurrentList() != nullptr;
        return !CurrentList() || !entry->SameAs(*CurrentList(), 0);
    case cmEditGalleryList:
    case cmDeleteGalleryList:
        return galleryTab && i >= e && entry;
    case cmMoveGalleryListLeft:
        return galleryTab && i >= e && entry && !kindPlace(true);
    case cmMoveGalleryListRight:
        return galleryTab && i >= e && entry && !kindPlace(false);
    case cmSetGalleryDefault:
        return galleryTab && i >= e && entry && !IsListGalleryDefault(entry);
    case cmRestoreListGallery:
        return ListGalleryModified() || GalleryChanged;
    case cmAssociateStyleList:
        return i >= 0 && entry && entry != Associated;
    default:
        return Associated != nullptr;
    }
}

void TListForm::UpdateGalleryCommands() {
    for (const auto& [id, button] : GalleryButtons)
        button->setEnabled(IsGalleryCommandEnabled(id));
    const bool styleTab = TabCtrl2->currentIndex() == 1;
    // Style commands and gallery commands share the column and swap with the tab. The add button
    // stands beside the upper tabs and gets its visibility from UpdateControls, so it is left out
    // here.
    for (const auto& [id, button] : GalleryButtons) {
        const bool styleCommand = id == cmAssociateStyleList || id == cmDissociateStyleList;
        if (id != cmAddToListGallery) button->setVisible(styleCommand == styleTab);
    }
    QToolButton* setDefault = GalleryButtons[cmSetGalleryDefault];
    const TAutoList* entry = HighlightedEntry();
    setDefault->setToolTip(
        entry ? QString("Set as default %1 list format").arg(kKindNames[entry->GetKind()])
              : QString("Set highlighted list format as default"));
}

// Gallery changes stay in force even if the form is cancelled, and the button then reads "Close"
// to match.
void TListForm::MarkGalleryChanged() {
    GalleryChanged = true;
    if (DlgButtons && DlgButtons->Buttons[bkCancel])
        DlgButtons->Buttons[bkCancel]->setText("Close");
}

// Makes a gallery or style list the one being edited by filling the form's working list of that
// kind from it, so later edits don't touch the entry itself. For null, only Kind and Mixed change:
// the working lists stay, and clicking a tab brings one back.
void TListForm::LoadEntry(const TAutoList* entry) {
    if (!entry) {
        Kind = -1;
        Mixed = false;
        return;
    }
    const int32_t kind = entry->GetKind();
    auto& working = Working[static_cast<size_t>(kind)];
    if (!working) working = std::make_unique<TAutoList>(Document);
    if (Document)
        working->AssignToDoc(*entry, *Document);
    else
        working->Assign(*entry);
    Remembered.RememberOutline(*working);
    Kind = kind;
    Mixed = false;
    if (working->IsSingleLevel()) Level = 0;
}

void TListForm::RunGalleryCommand(int32_t command) {
    // Needed although the buttons are disabled, because a double-click in the gallery also arrives
    // here.
    if (!IsGalleryCommandEnabled(command)) return;
    const TAutoList* entry = HighlightedEntry();
    switch (command) {
    case cmAddToListGallery: {
        // The inputs are checked first, since an invalid value hasn't reached the level and the
        // list added would differ from what is on screen.
        if (!ValidateLevelInputs() || !CurrentList()) return;
        // An identical list is highlighted before the question, if the box shows it, so the user
        // can look at it; Yes still adds a duplicate.
        if (const TAutoList* same = FindInListGallery(*CurrentList())) {
            const auto found = std::find(entries_.begin(), entries_.end(), same);
            if (found != entries_.end()) {
                LstBx->setCurrentRow(static_cast<int>(found - entries_.begin()));
                LstBx->scrollToItem(LstBx->currentItem());
            }
            if (ShowMessageBox("The List Gallery already contains a list with identical "
                               "formatting. Adding this list would create a duplicate entry "
                               "in the List Gallery. Do you still want to add this list to the "
                               "List Gallery?",
                               mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrNo)
                return;
        }
        const TAutoList* added = AddToListGallery(*CurrentList());
        MarkGalleryChanged();
        FillGalleryList();
        const auto found = std::find(entries_.begin(), entries_.end(), added);
        if (found != entries_.end())
            LstBx->setCurrentRow(static_cast<int>(found - entries_.begin()));
        UpdateGalleryCommands();
        return;
    }
    case cmLoadGalleryList:
        LoadEntry(entry);
        keepGalleryList_ = true;
        UpdateControls();
        keepGalleryList_ = false;
        return;
    case cmAddNewGalleryList:
    case cmEditGalleryList: {
        const bool adding = command == cmAddNewGalleryList;
        // A new format starts from the gallery default of the kind being edited, or of kind 0 if
        // there is no current list.
        const TAutoList* pattern = adding ? ListGalleryDefault(CurrentList() ? Kind : 0) : entry;
        if (!pattern) return;
        TGenerateListPreviewOptions options;
        TListFormatResult result;
        // Opens this same dialog a second time, without the lfShowGallery flag and so without a
        // gallery inside. A new format may be of any kind only if no list is being edited;
        // otherwise the kind is fixed.
        const uint8_t flags = adding && !CurrentList() ? 0 : lfOnlyCurrentKind;
        if (!EditListFormat(pattern, false, 0, ListGalleryDocument(),
                            adding ? "New List Format" : "Edit List Format", options, flags,
                            result) ||
            !result.List)
            return;
        if (adding)
            AddToListGallery(*result.List);
        else
            ReplaceInListGallery(entry, *result.List);
        MarkGalleryChanged();
        FillGalleryList();
        UpdateGalleryCommands();
        return;
    }
    case cmDeleteGalleryList: {
        if (IsListGalleryDefault(entry)) {
            ShowInfoMessage(std::string("The selected list cannot be deleted because it is the "
                                        "default ") +
                            kKindNames[entry->GetKind()] + " list in the List Gallery.");
            return;
        }
        if (ShowMessageBox("Are you sure that you want to delete the selected list from the "
                           "List Gallery?",
                           mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return;
        // Taken before the deletion, so the highlight moves to the entry that slips into the same
        // row, or to the new last one: deleting row 4 of five entries gives 3.
        const int32_t row = HighlightedRow();
        if (!DeleteFromListGallery(entry)) return;
        MarkGalleryChanged();
        FillGalleryList();
        LstBx->setCurrentRow(std::min(row, LstBx->count() - 1));
        UpdateGalleryCommands();
        return;
    }
    case cmMoveGalleryListLeft:
    case cmMoveGalleryListRight: {
        if (!MoveInListGallery(entry, command == cmMoveGalleryListLeft ? -1 : 1)) return;
        MarkGalleryChanged();
        FillGalleryList();
        // The entry has a new row after the move, and highlighting it lets the same button be
        // pressed again.
        const auto found = std::find(entries_.begin(), entries_.end(), entry);
        if (found != entries_.end())
            LstBx->setCurrentRow(static_cast<int>(found - entries_.begin()));
        UpdateGalleryCommands();
        return;
    }
    case cmSetGalleryDefault:
        SetListGalleryDefault(entry);
        MarkGalleryChanged();
        {
            // The order doesn't change, so the row number still names the same entry. The braces
            // around these lines keep row local; without them the later case labels would jump
            // past its initialisation, which C++ forbids.
            const int32_t row = HighlightedRow();
            FillGalleryList();
            LstBx->setCurrentRow(row);
        }
        UpdateGalleryCommands();
        return;
    case cmRestoreListGallery:
        if (ShowMessageBox("Are you sure that you want to restore the default List Gallery?",
                           mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return;
        RestoreListGallery();
        // MarkGalleryChanged is called just for its "Close" caption; the flag is cleared after it,
        // because a restore leaves none of this form's changes in place, and the Restore command
        // then depends on ListGalleryModified alone.
        GalleryChanged = false;
        MarkGalleryChanged();
        GalleryChanged = false;
        UpdateControls();
        return;
    case cmAssociateStyleList: {
        // The association is kept as a pointer to the shared list, while the form edits a working
        // list filled from it. EditListFormat returns both, in StyleList and List.
        Associated = entry;
        LoadEntry(entry);
        const std::string text =
            "A word of caution. You have associated the \"" + StyleName() +
            "\" style with the highlighted list format. From now on, the list-formatting "
            "properties of the target style will automatically be used in combination with "
            "those of any other style(s) already associated with the chosen list format.\n\nOf "
            "course, you can use the top panel in this dialog to make changes to any level "
            "belonging to this list format. But be aware that such changes might affect other "
            "styles already associated with this list format.\n\nIf you want to adjust the "
            "list formatting options of the target style without affecting other related "
            "styles, you must first dissociate the target style from the highlighted list "
            "format. Use the dedicated buttons on the right (bottom half of this dialog).";
        ShowOptionalMessage(text, mtInformation, 35);
        UpdateControls();
        return;
    }
    case cmDissociateStyleList:
        // Drops just the link; the working list keeps its settings and stays the one being edited.
        Associated = nullptr;
        TabCtrl2->setCurrentIndex(0);
        UpdateControls();
        return;
    default:
        return;
    }
}

// Writes the sender's value into the current level. Changes that affect other controls set
// everything and end in a full UpdateControls; the rest repaint the preview and leave the other
// boxes mostly alone.
void TListForm::ControlChange(QObject* sender) {
    if (updating_) return;
    TListLevel* level = CurrentLevel();
    bool everything = false;
    if (sender == TabCtrl2) {
        UpdateControls();
        return;
    }
    if (!level) return;
    // A half-typed or empty box isn't an error here: the level keeps its last good value, and
    // ValidateLevelInputs reports the box when the form is confirmed.
    const auto valid = [](TUpDownEdit* edit) {
        return edit->IsValueValid() && !edit->text().isEmpty();
    };
    if (sender == LvlLstBx) {
        Level = std::clamp(LvlLstBx->currentRow(), 0, 8);
        everything = true;
    } else if (sender == BulLvlRadBtn || sender == NumLvlRadBtn) {
        Remembered.SwitchType(*level, Level, sender == BulLvlRadBtn);
        everything = true;
    } else if (sender == FollowBulCmbBx || sender == FollowNumCmbBx) {
        level->Follow = static_cast<uint8_t>(static_cast<QComboBox*>(sender)->currentIndex());
    } else if (sender == IndentTextUpDnEdt || sender == IndentParTextUpDnEdt) {
        auto* edit = static_cast<TUpDownEdit*>(sender);
        if (!valid(edit)) return;
        MoveLevelTextIndent(*level, UnitValueToTwips(edit->Value()));
        // The label's own box shows where it stands now, clamped as the edits accept it.
        updating_ = true;
        TUpDownEdit* label = sender == IndentTextUpDnEdt ? IndentBulUpDnEdt : NumAlignUpDnEdt;
        label->SetValue(TwipsToUnitValue(LevelLabelPosition(*level)));
        updating_ = false;
    } else if (sender == IndentBulUpDnEdt || sender == NumAlignUpDnEdt) {
        auto* edit = static_cast<TUpDownEdit*>(sender);
        if (!valid(edit)) return;
        MoveLevelLabel(*level, UnitValueToTwips(edit->Value()));
    } else if (sender == NumStyleCmbBx) {
        SetLevelNumberStyle(*level, Level, NumStyleCmbBx->currentData().toInt());
        everything = true;
    } else if (sender == StartAtUpDnEdt) {
        if (!valid(StartAtUpDnEdt)) return;
        level->StartNumber = StartAtUpDnEdt->Value();
        everything = true;
    } else if (sender == LevelTextEdt) {
        level->LevelText = LevelTextEdt->LevelText();
        // On a true result the style box goes to its first entry, "(None)", and the start number
        // is switched off. This is done by hand because a full UpdateControls would move the caret
        // to the level's placeholder while the user is typing.
        if (CheckLevelPlaceholder(*level, Level)) {
            updating_ = true;
            NumStyleCmbBx->setCurrentIndex(0);
            StartAtUpDnEdt->setEnabled(false);
            updating_ = false;
        }
    } else if (sender == PrevLvlNumCmbBx) {
        const int32_t chosen = PrevLvlNumCmbBx->currentIndex();
        if (chosen < 0) return;
        // Read before the insertion, which can give the level a number style again; the boxes
        // below are then brought in line with it.
        const bool wasNone = level->NumberFormat == kNoNumberStyle;
        const int32_t after =
            InsertLevelPlaceholder(*level, Level, chosen, LevelTextEdt->CaretIndex());
        // Only the text box is reloaded, with the caret where the insertion says it should go, so
        // that further placeholders can be added from there.
        updating_ = true;
        LevelTextEdt->SetLevelText(level->LevelText);
        LevelTextEdt->SetCaretIndex(after);
        LevelTextEdt->Remeasure(LevelTextEdt->FirstVisible());
        PrevLvlNumCmbBx->setCurrentIndex(-1);
        if (wasNone && level->NumberFormat != kNoNumberStyle) {
            for (int32_t i = 0; i < NumStyleCmbBx->count(); ++i)
                if (NumStyleCmbBx->itemData(i).toInt() == level->NumberFormat)
                    NumStyleCmbBx->setCurrentIndex(i);
            StartAtUpDnEdt->setEnabled(true);
        }
        updating_ = false;
    } else if (sender == RestartChkBx) {
        level->NoRestart = RestartChkBx->isChecked() ? 0 : 1;
        level->RestartLimit = 0; // after every level above it, or never
    } else if (sender == LegalNumChkBx) {
        level->Legal = LegalNumChkBx->isChecked() ? 1 : 0;
    } else if (sender == NumAlignCmbBx) {
        // Replaces the low byte only, so other bits survive: 0x0102 with index 0 becomes 0x0100.
        level->Alignment = (level->Alignment & ~0xFF) | NumAlignCmbBx->currentIndex();
    }
    if (everything) {
        UpdateControls();
        return;
    }
    PaintPreview();
    if (TabCtrl2->currentIndex() == 1) FillGalleryList();
}

// Checks just the boxes that belong to the level's type, since those of the hidden panel may hold
// leftovers of another level. The first bad one is reported and ends the check. With no list there
// is nothing to check.
bool TListForm::ValidateLevelInputs() {
    const TListLevel* level = CurrentLevel();
    if (!level) return true;
    std::vector<TUpDownEdit*> edits;
    if (IsBulletListFormat(level->NumberFormat))
        edits = {IndentBulUpDnEdt, IndentTextUpDnEdt};
    else
        edits = {StartAtUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt};
    for (TUpDownEdit* edit : edits)
        if (!edit->IsValueValid() || edit->text().isEmpty()) {
            edit->ReportInvalidValue();
            return false;
        }
    return true;
}

// Cancel isn't checked, so an invalid box can't hold the user in the dialog. For other buttons a
// failed check sets the modal result to 0 and skips the base class, so the form stays open.
void TListForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) != bkCancel && !ValidateLevelInputs()) {
        SetModalResult(0);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// Returns false with result untouched unless the form is confirmed. On success result.List owns
// the edited list and is null if "no list" was chosen; the list passed in isn't edited, as the
// form works on a list of its own.
bool EditListFormat(const TAutoList* list, bool mixed, int32_t level, TDoc* doc,
                    const std::string& caption, TGenerateListPreviewOptions& options, uint8_t flags,
                    TListFormatResult& result) {
    LoadListGallery(false);
    TListForm form(options, flags);
    form.setWindowTitle(Q(caption));
    form.Document = doc;
    form.Level = form.StartLevel = std::clamp(level, 0, 8);
    if (!list) {
        form.Mixed = mixed;
        // With no list there is no scope to choose. The flags were already given to the form, so
        // its copy is set too.
        flags &= static_cast<uint8_t>(~lfApplyScope);
        form.Flags = flags;
    }

    // The lists other styles of the edited style's list control.
    if (const TStyle* edited = options.Style; edited && edited->Owner) {
        for (int32_t i = 0; i < edited->Owner->Count(); ++i) {
            const TStyle* style = edited->Owner->Get(i);
            // The edited style is left out, so a list used by it alone doesn't count as shared.
            if (i == options.StyleIndex || !style->HasList()) continue;
            const TAutoList* controlled =
                TAutoList::FromHandle(static_cast<THandle>(style->ParFormat[paList]));
            if (controlled && std::find(form.StyleLists.begin(), form.StyleLists.end(),
                                        controlled) == form.StyleLists.end())
                form.StyleLists.push_back(controlled);
        }
        const THandle own =
            edited->HasList() ? static_cast<THandle>(edited->ParFormat[paList]) : NO_HANDLE;
        for (const TAutoList* controlled : form.StyleLists)
            if (controlled->Handle() == own) form.Associated = controlled;
    }
    // With tab 1 removed, currentIndex can't be 1, which switches off the branches for the style
    // tab.
    if (form.StyleLists.empty())
        form.TabCtrl2->removeTab(1);
    else if (form.Associated)
        form.TabCtrl2->setCurrentIndex(1);
    form.GalleryPart->setVisible(flags & lfShowGallery);

    // Working lists: the current list's copy for its kind, the gallery defaults for the others.
    const int32_t currentKind = list ? list->GetKind() : -1;
    for (int32_t kind = 0; kind < 3; ++kind) {
        auto working = std::make_unique<TAutoList>(doc);
        const TAutoList* source = kind == currentKind ? list : ListGalleryDefault(kind);
        // A kind without a source gets no working list, and SelectKind then ignores its tab.
        if (!source) continue;
        // Pictures of another document's list (the gallery's) become this document's.
        if (doc && kind != 1 && source->OwnerDocument() != doc)
            working->AssignToDoc(*source, *doc);
        else
            working->Assign(*source);
        form.Working[static_cast<size_t>(kind)] = std::move(working);
    }
    form.Kind = currentKind;
    // Removed from the last tab down, so that each index still names the right kind. For kind 1,
    // tabs 2 and 0 go and the numbered tab ends at index 0.
    if (flags & lfOnlyCurrentKind)
        for (int32_t kind = 2; kind >= 0; --kind)
            if (kind != currentKind && currentKind >= 0) form.TabCtrl1->removeTab(kind);
    // Stores the kind with each tab: a single tab left by the loop above has index 0, but its data
    // is the current kind.
    for (int i = 0; i < form.TabCtrl1->count(); ++i)
        form.TabCtrl1->setTabData(i, currentKind >= 0 && form.TabCtrl1->count() == 1 ? currentKind
                                                                                     : i);

    // Each level type's settings to fall back on when a level switches type.
    GetBuiltInLevelDefaults(form.Remembered.Bulleted, form.Remembered.Numbered);
    // Comes after the built-in defaults, so that the list's own settings can take their place.
    if (list) form.Remembered.RememberOutline(*list);

    // "Apply changes to:".
    const bool scope = (flags & lfApplyScope) != 0;
    form.ApplyLbl->setVisible(scope);
    form.ApplyCmbBx->setVisible(scope);
    if (scope && doc) {
        const bool selection = doc->HasSelection();
        form.ApplyCmbBx->addItem(selection ? "selected paragraphs" : "current paragraph");
        form.ApplyCmbBx->addItem("whole list");
        // Fixes or suggests the scope. If a style uses the list, the first entry is locked in;
        // otherwise, if the whole list is selected, "whole list" is. In the remaining cases the
        // user may choose, starting from the selection if there is one and from the whole list if
        // not.
        bool styled = false;
        if (doc->Styles)
            for (int32_t i = 0; i < doc->Styles->Count() && !styled; ++i)
                styled =
                    options.List != NO_HANDLE &&
                    static_cast<THandle>(doc->Styles->Get(i)->ParFormat[paList]) == options.List;
        if (styled) {
            form.ApplyCmbBx->setCurrentIndex(0);
            form.ApplyCmbBx->setEnabled(false);
        } else if (const TAutoList* shown = TAutoList::FromHandle(options.List);
                   shown && IsListWhollySelected(*doc, *shown, UNDEFINED_VALUE)) {
            form.ApplyCmbBx->setCurrentIndex(1);
            form.ApplyCmbBx->setEnabled(false);
        } else {
            form.ApplyCmbBx->setCurrentIndex(selection ? 0 : 1);
        }
    }

    // Has to come after Kind, Working, the tabs and Remembered are set, as it shows what they
    // hold.
    form.UpdateControls();
    if (form.ShowModal() != 1) return false;

    TAutoList* chosen = form.CurrentList();
    // The level is read before the list is moved out of the form; after the move CurrentList would
    // return null for this kind, though chosen still points at the object.
    result.Level = chosen && !chosen->IsSingleLevel() ? form.Level : 0;
    result.List = chosen ? std::move(form.Working[static_cast<size_t>(form.Kind)]) : nullptr;
    result.StyleList = result.List ? form.Associated : nullptr;
    result.ApplyScope = scope ? std::max(0, form.ApplyCmbBx->currentIndex()) : 0;
    return true;
}

// Offers the symbol picker with the level's font and first character, and stores the chosen
// character and font. False, with the level unchanged, if the picker returns 0.
bool PickBulletSymbol(TListLevel& level) {
    const TFontManager* fonts = FontManager();
    const TRegFont* font = fonts && IsSet(level.CharFormat[cfFont])
                               ? fonts->GetRegFont(level.CharFormat[cfFont])
                               : nullptr;
    std::string name = font ? font->GetName() : "Arial";
    const int32_t initial = level.LevelText.empty() ? 32 : level.LevelText[0];
    const int32_t code = PickSymbol(name, initial, nullptr, psmChooseFont);
    if (code == 0) return false;
    level.LevelText = std::u16string(1, static_cast<char16_t>(code));
    if (TFontManager* manager = FontManager()) {
        const int32_t index = manager->IndexOfFont(name);
        // If the font manager doesn't know the chosen name, the level keeps its old font and takes
        // just the character.
        if (index >= 0) level.CharFormat[cfFont] = index;
    }
    // The controls treat a level with a picture set as a picture bullet and switch off its font
    // button, so the picture has to go when a symbol is chosen.
    level.PictureBullet = nullptr;
    return true;
}

// Lets the user open one image file and makes it the level's bullet through the document. The
// level changes only if the file was loaded; the path is remembered even if loading fails.
bool PickPictureBullet(TListLevel& level, TDoc& doc) {
    namespace fs = std::filesystem;
    TOpenPictureDialog dialog;
    dialog.Title = "Open Picture";
    dialog.Filter = "Pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff;*.wmf;*.emf|All "
                    "files|*.*";
    std::string& last = Options().Internal.LastBulPic;
    std::error_code error;
    // The overloads with an error code report a missing or unreadable path as false instead of
    // throwing.
    if (!last.empty() && !fs::is_regular_file(last, error)) last.clear();
    dialog.FileName = last;
    if (last.empty()) {
        const fs::path bullets =
            fs::path(Options().ClipLib.ClipLibraryFolder) / "Images" / "Bullets";
        // The library folder is tested for being empty because the joined path would otherwise be
        // relative and be looked up in the working directory. An empty or missing Bullets folder
        // leads to the user's pictures folder, created if need be.
        if (!Options().ClipLib.ClipLibraryFolder.empty() && fs::is_directory(bullets, error) &&
            !fs::is_empty(bullets, error)) {
            dialog.SetInitialDir(bullets.string());
        } else {
            const QString pictures =
                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            fs::create_directories(pictures.toStdString(), error);
            dialog.SetInitialDir(pictures.toStdString());
        }
    }
    dialog.Options &= ~static_cast<uint32_t>(ofAllowMultiSelect);
    if (!dialog.Execute() || dialog.FileName.empty()) return false;
    last = dialog.FileName;
    // The file's content tells its kind (10); a file that is no picture says so itself.
    TDocPicture* picture = doc.LoadPictureFile(dialog.FileName, 10, 0);
    if (!picture) return false;
    level.PictureBullet = picture;
    return true;
}

} // namespace vel
