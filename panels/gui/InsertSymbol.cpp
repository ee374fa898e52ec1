/*
 * Runs a window for choosing a symbol from a character map, a strip of favourites or a list of
 * special characters, and inserts it, copies it or saves it as a clip. One window instance serves
 * two uses: with Mode 0 it stays open and inserts into the active document, and PickSymbol borrows
 * it as a modal picker, then puts it back. The number in the code box decides what is chosen:
 * actions go ahead only when it matches the current symbol of the grid that ChosenGrid returns.
 * The muted_ flag keeps changes made by code from running the handlers meant for the user's
 * changes.
 */
#include "panels/gui/InsertSymbol.h"

#include "core/ConstTables.h"
#include "core/HookSlots.h"
#include "core/Memory.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/OpParams.h"
#include "engine/ops/Operation.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "platform/system/Files.h"
#include "ui/FontFiles.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace vel {

namespace {

constexpr int32_t kSymbolHelpTopic = 7000;
constexpr int32_t kSymbolHexFlag = 1 << 20; // InsSymbol_Hex
constexpr int32_t kCopyCommand = 3340;

// Returns the holder by reference, so that callers can create, test and reset the one window
// through it. It is null until InsertSymbolForm is first called and again after the window is
// freed.
std::unique_ptr<TInsertSymbolForm>& SymbolFormInstance() {
    static std::unique_ptr<TInsertSymbolForm> form;
    return form;
}

// Read from the options at each call, so parsing follows the new base from the moment BaseClicked
// changes the flag.
bool HexCodes() {
    return (Options().Internal.InternalFlags & kSymbolHexFlag) != 0;
}

std::string NoCharacterText(const std::string& code) {
    return "Sorry but the selected font has no character with code " + code + ".";
}

// The favourites' arrows, drawn here so that no symbol font is needed: down into the strip
// to add the map's symbol, up out of it to delete the strip's.
QIcon FavouriteGlyph(bool add) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPolygon down({QPoint(3, 5), QPoint(13, 5), QPoint(8, 11)});
    const QPolygon up({QPoint(3, 11), QPoint(13, 11), QPoint(8, 5)});
    painter.drawPolygon(add ? down : up);
    return QIcon(pixmap);
}

QLabel* SymbolLabel(const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    if (buddy) label->setBuddy(buddy);
    return label;
}

} // namespace

// The special characters' list draws its items' three tab-separated parts (the character,
// its name, its hot key) in columns, so the hot keys line up whatever the names' widths.
class TSpecialCharacterDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Finds the widest character and name over all rows, so it has to run after the list is
    // filled. A missing part counts as an empty string of width 0.
    void Measure(const QListWidget& list) {
        const QFontMetrics metrics = list.fontMetrics();
        int32_t glyphs = 0, names = 0;
        for (int row = 0; row < list.count(); ++row) {
            const QStringList parts = list.item(row)->text().split('\t');
            glyphs = std::max(glyphs, metrics.horizontalAdvance(parts.value(0)));
            names = std::max(names, metrics.horizontalAdvance(parts.value(1)));
        }
        const int32_t gap = 2 * metrics.averageCharWidth();
        // With glyphs 14, names 130 and an average character width of 6, the gap is 12 and the
        // columns start at 0, 26 and 168.
        columns_ = {0, glyphs + gap, glyphs + gap + names + gap};
    }
    // Where a part (0 the character, 1 the name, 2 the hot key) of an item stands.
    QRect PartRect(const QRect& item, int part) const {
        const int32_t margin = 4;
        // Only the left edge moves; the right one stays at the item's edge, so a part's rectangle
        // spans the columns after it too.
        return item.adjusted(margin + columns_[static_cast<size_t>(part)], 0, 0, 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QStringList parts = item.text.split('\t');
        // The text is emptied after it has been split, so the style draws the background,
        // selection and focus but not the raw string with its tabs; the parts are painted on top
        // below.
        item.text.clear();
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(
            (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // An item without a hot key has just two parts, and the bound also ignores anything past a
        // third.
        for (int part = 0; part < std::min<int>(3, static_cast<int>(parts.size())); ++part)
            painter->drawText(PartRect(option.rect, part),
                              Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[part]);
        painter->restore();
    }

private:
    std::array<int32_t, 3> columns_{};
};

// The position in this table is the row in the list, and InsertChosen and Export check rows
// against the literal 22, so a change in length must be made there too. Display is only what the
// list draws: several entries share one, such as the two hyphens, and Command tells them apart.
const TSpecialCharacterEntry SpecialCharacterEntries[22] = {
    {0x2014, "Long Dash", 3011},
    {0x2013, "Short Dash", 3012},
    {0x2D, "Nonbreaking Hyphen", 3008},
    {0x2D, "Optional Hyphen", 3009},
    {0x20, "Nonbreaking Space", 3007},
    {0x20, "Em Space", 3025},
    {0x20, "En Space", 3026},
    {0x20, "1/4 Em Space", 3027},
    {0xA9, "Copyright", 3004},
    {0xAE, "Registered", 3005},
    {0x2122, "Trademark", 3006},
    {0xA7, "Section", 3023},
    {0xB6, "Paragraph", 3024},
    {0x2026, "Dots", 3010},
    {0x2018, "Left Quote", 3014},
    {0x2019, "Right Quote", 3015},
    {0x201C, "Left Double Quote", 3016},
    {0x201D, "Right Double Quote", 3017},
    {0xAB, "Left French Quote", 3018},
    {0xBB, "Right French Quote", 3019},
    {0x201E, "Left German Quote", 3020},
    {0x201C, "Right German Quote", 3021},
};

// The services are supplied from outside and each may be unset, so the code here tests a service
// before calling it.
static THookSlot<TSymbolWindowServices> symbolWindowServices("SymbolWindowServices");

TSymbolWindowServices& SymbolWindowServices() {
    return symbolWindowServices.Get();
}

// ---- rules ----

int32_t ParseSymbolCode(const std::string& text, bool hex) {
    if (text.empty()) return TCharMap::kNone;
    if (hex) {
        // The hex parser's own failure value is turned into kNone, so callers have one failure
        // value to test in either base.
        const int32_t value = ParseHexNumber(text);
        return value == InvalidHexNumber ? TCharMap::kNone : value;
    }
    // The sum is wider than the result, and the limit is tested after each digit, so it cannot
    // overflow however long the text is: "2147483648" ends as kNone at its last digit, while "65"
    // goes through 6 to 65.
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return TCharMap::kNone;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return TCharMap::kNone;
    }
    return static_cast<int32_t>(value);
}

int32_t AddFavouriteSymbol(std::vector<std::pair<int32_t, std::string>>& favourites, int32_t code,
                           const std::string& font) {
    // Searches from the end, and the last favourite with this code decides: with the same font its
    // index is returned and nothing is added, with another font the pair is appended. Adding (65,
    // B) to a list holding only (65, A) returns index 1.
    for (size_t i = favourites.size(); i-- > 0;)
        if (favourites[i].first == code) {
            if (favourites[i].second == font) return static_cast<int32_t>(i);
            break;
        }
    favourites.emplace_back(code, font);
    return static_cast<int32_t>(favourites.size()) - 1;
}

std::vector<std::pair<int32_t, std::string>>
ParseFavouriteSymbols(const std::vector<std::string>& lines) {
    std::vector<std::pair<int32_t, std::string>> favourites;
    for (const std::string& line : lines) {
        const size_t tab = line.find('\t');
        // A line is a font name, a tab and a code, as StoreFavourites writes it. A line with no
        // tab or no font name is dropped, and so is one whose code is not a decimal number from 32
        // to 65535.
        if (tab == std::string::npos || tab == 0) continue;
        // Always decimal, whatever base the window shows, because the stored list must read the
        // same after the user switches the base.
        const int32_t code = ParseSymbolCode(line.substr(tab + 1), false);
        if (code < 32 || code > 65535) continue;
        favourites.emplace_back(code, line.substr(0, tab));
    }
    return favourites;
}

std::string SymbolClipFileName(const std::string& font, int32_t code) {
    std::string name;
    for (char c : font) {
        // The unsigned value keeps the bytes of non-ASCII UTF-8 letters, which would be negative
        // as signed chars and fail the test against 32.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) continue;
        name += c;
    }
    // Leading dots and blanks go after the filtering, since removing a character may bring one to
    // the front. Font ".A/B" with code 65 becomes ".AB", then "AB", and the file is "AB
    // (#00065).rtf".
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.erase(name.begin());
    if (name.empty()) name = "Symbol";
    char number[16];
    std::snprintf(number, sizeof number, "%05d", code);
    return name + " (#" + number + ").rtf";
}

std::string SpecialClipFileName(const std::string& name) {
    std::string file = name;
    // A slash would be taken as a folder separator: "1/4 Em Space" becomes "1_4 Em Space.rtf".
    std::replace(file.begin(), file.end(), '/', '_');
    return file + ".rtf";
}

// ---- the window ----

TInsertSymbolForm::TInsertSymbolForm() : TStdDlgForm(543, 381) {
    setObjectName("InsertSymbolForm");
    setWindowTitle(QStringLiteral("Symbols & Characters"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetHelpTopic(kSymbolHelpTopic);
    // Stays on until the controls are filled and connected, so that filling them does not run the
    // change handlers on a half-built window.
    muted_ = true;
    Body = new QWidget(this);
    PlaceBody();
    auto* outer = new QVBoxLayout(Body);
    Pages = new QTabWidget(Body);
    outer->addWidget(Pages);

    // The character map.
    auto* mapPage = new QWidget;
    auto* grid = new QGridLayout(mapPage);
    FontCmbBx = new QComboBox;
    FontCmbBx->setObjectName("FontCmbBx");
    FontCmbBx->setMaxVisibleItems(20);
    FontLbl = SymbolLabel("&Font:", FontCmbBx);
    SubsetCmbBx = new QComboBox;
    SubsetCmbBx->setObjectName("SubsetCmbBx");
    SubsetCmbBx->setMaxVisibleItems(20);
    SubsetLbl = SymbolLabel("&Subset:", SubsetCmbBx);
    grid->addWidget(FontLbl, 0, 0);
    grid->addWidget(FontCmbBx, 0, 1);
    grid->addWidget(SubsetLbl, 0, 2);
    grid->addWidget(SubsetCmbBx, 0, 3);

    // Both grids receive this same set of callbacks and are told apart by the map argument.
    TCharMapOwner owner;
    owner.ShowCode = [this](TCharMap& map, const QString& text) {
        // Only the active grid may write to the code box; before one is chosen, either may.
        if (&map != ActiveGrid && ActiveGrid) return;
        // The old value is put back rather than false, so a callback that runs inside a longer
        // muted stretch does not end that stretch early.
        const bool was = muted_;
        muted_ = true;
        CodeEdt->setText(text);
        muted_ = was;
    };
    owner.FillSubsets = [this](const std::vector<std::pair<std::string, int32_t>>& subsets) {
        const bool was = muted_;
        muted_ = true;
        SubsetCmbBx->clear();
        for (const auto& [name, range] : subsets)
            SubsetCmbBx->addItem(QString::fromStdString(name), range);
        muted_ = was;
    };
    owner.SelectSubset = [this](int32_t range) {
        const bool was = muted_;
        muted_ = true;
        const int index = SubsetCmbBx->findData(range);
        // A range that is not in the list leaves the box as it is.
        if (index >= 0) SubsetCmbBx->setCurrentIndex(index);
        muted_ = was;
    };
    owner.RefreshControls = [this] {
        if (!muted_) RefreshControls();
    };
    owner.Activated = [this](TCharMap& map) {
        if (ActiveGrid == &map) return;
        ActiveGrid = &map;
        // The pointers are tested because a grid can become active while the other is not yet
        // made.
        if (CharMap) CharMap->update();
        if (FavCharMap) FavCharMap->update();
    };
    owner.IsActive = [this](const TCharMap& map) { return ActiveGrid == &map; };
    owner.CodeBoxHoldsCurrent = [this](const TCharMap& map) {
        return !map.Codes.empty() && BoxValue() == map.CurrentCode;
    };
    owner.DoubleClicked = [this](TCharMap& map) {
        // The grid is made active first, because InsertChosen asks ChosenGrid, which considers the
        // favourites only while they are active.
        ActiveGrid = &map;
        InsertChosen();
    };
    CharMap = new TCharMap(false, owner);
    grid->addWidget(CharMap, 1, 0, 1, 4);

    FavLbl = new QLabel(QStringLiteral("Fa&vorite symbols:"));
    AddToFavBtn = new QToolButton;
    AddToFavBtn->setObjectName("AddToFavBtn");
    AddToFavBtn->setToolTip(QStringLiteral("Add to Favorite symbols"));
    AddToFavBtn->setIcon(FavouriteGlyph(true));
    DelFavBtn = new QToolButton;
    DelFavBtn->setObjectName("DelFavBtn");
    DelFavBtn->setToolTip(QStringLiteral("Delete Favorite symbol"));
    DelFavBtn->setIcon(FavouriteGlyph(false));
    auto* favRow = new QHBoxLayout;
    favRow->addWidget(FavLbl);
    favRow->addStretch(1);
    favRow->addWidget(AddToFavBtn);
    favRow->addWidget(DelFavBtn);
    grid->addLayout(favRow, 2, 0, 1, 4);
    FavCharMap = new TCharMap(true, owner);
    FavLbl->setBuddy(FavCharMap);
    grid->addWidget(FavCharMap, 3, 0, 1, 4);

    CodeEdt = new QLineEdit;
    CodeEdt->setObjectName("CodeEdt");
    CodeLbl = SymbolLabel("Symbol &code:", CodeEdt);
    DecRadBtn = new QRadioButton(QStringLiteral("&decimal"));
    HexRadBtn = new QRadioButton(QStringLiteral("&hexadecimal"));
    HotKeyEdt = new QLineEdit;
    HotKeyEdt->setReadOnly(true);
    HotKeyEdt->setObjectName("HotKeyEdt");
    HotKeyLbl = SymbolLabel("Hot key:", nullptr);
    HotKeyBtn = new QPushButton(QStringLiteral("Cha&nge..."));
    HotKeyBtn->setObjectName("HotKeyBtn");
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(CodeLbl);
    codeRow->addWidget(CodeEdt);
    codeRow->addWidget(DecRadBtn);
    codeRow->addWidget(HexRadBtn);
    codeRow->addSpacing(12);
    codeRow->addWidget(HotKeyLbl);
    codeRow->addWidget(HotKeyEdt);
    codeRow->addWidget(HotKeyBtn);
    grid->addLayout(codeRow, 4, 0, 1, 4);
    Pages->addTab(mapPage, QStringLiteral("Character Map"));

    // The special characters.
    auto* specialPage = new QWidget;
    auto* specialLayout = new QVBoxLayout(specialPage);
    SpecSymbLstBx = new QListWidget;
    SpecSymbLstBx->setObjectName("SpecSymbLstBx");
    specialLayout->addWidget(SpecSymbLstBx);
    Pages->addTab(specialPage, QStringLiteral("Special Characters"));

    ClipBtn = new QPushButton(QStringLiteral("Add to Clip Li&brary"), this);
    ClipBtn->setObjectName("ClipBtn");
    CopyBtn = new QPushButton(QStringLiteral("S&end to Clipboard"), this);
    CopyBtn->setObjectName("CopyBtn");
    DlgButtons->Buttons[bkOK]->setText(QStringLiteral("Insert"));
    DlgButtons->Buttons[bkCancel]->setText(QStringLiteral("Close"));
    // The two extra buttons are placed leftwards from Insert. With an unscaled gap of 6, a width
    // of 120 and Insert at x 300, Send to Clipboard lands at 174 and Add to Clip Library at 48.
    const auto placeButtons = [this] {
        const QRect ok = DlgButtons->Buttons[bkOK]->geometry();
        const int32_t gap = ScaleByUIFont(6);
        const int32_t w = ScaleByUIFont(120);
        CopyBtn->setGeometry(ok.left() - gap - w, ok.top(), w, ok.height());
        ClipBtn->setGeometry(ok.left() - 2 * (gap + w), ok.top(), w, ok.height());
    };
    placeButtons();

    // Favourites and the base.
    Favourites = ParseFavouriteSymbols(Options().FavSymbols);
    FavCharMap->SetFavourites(Favourites);
    (HexCodes() ? HexRadBtn : DecRadBtn)->setChecked(true);
    const TSymbolWindowServices& services = SymbolWindowServices();
    for (const TSpecialCharacterEntry& special : SpecialCharacterEntries) {
        QString text = QStringLiteral("%1\t%2").arg(QString(QChar(special.Display)),
                                                    QString::fromUtf8(special.Name));
        if (services.CommandKeyText) {
            const std::string key = services.CommandKeyText(special.Command);
            // The third part is added only when there is a key, so an item has two or three parts,
            // which the delegate allows for.
            if (!key.empty()) text += QStringLiteral("\t") + QString::fromStdString(key);
        }
        SpecSymbLstBx->addItem(text);
    }
    SpecSymbLstBx->setCurrentRow(0);
    // The list is the delegate's parent and so frees it; setItemDelegate does not take ownership.
    // Measuring comes after the last item is added, otherwise the columns could be too narrow.
    specialDelegate_ = new TSpecialCharacterDelegate(SpecSymbLstBx);
    specialDelegate_->Measure(*SpecSymbLstBx);
    SpecSymbLstBx->setItemDelegate(specialDelegate_);

    connect(FontCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        if (!muted_) FontChanged();
    });
    connect(SubsetCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        if (!muted_) SubsetChanged();
    });
    connect(CodeEdt, &QLineEdit::textChanged, this, [this] {
        if (!muted_) CodeTyped();
    });
    // The clicked signal comes from the user only, so checking a button from code, as done above,
    // does not run BaseClicked.
    connect(DecRadBtn, &QRadioButton::clicked, this, [this] { BaseClicked(); });
    connect(HexRadBtn, &QRadioButton::clicked, this, [this] { BaseClicked(); });
    connect(AddToFavBtn, &QToolButton::clicked, this, [this] { AddFavourite(); });
    connect(DelFavBtn, &QToolButton::clicked, this, [this] { DeleteFavourite(); });
    connect(HotKeyBtn, &QPushButton::clicked, this, [this] { ChangeHotKey(); });
    connect(ClipBtn, &QPushButton::clicked, this, [this] { Export(true); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { Export(false); });
    connect(SpecSymbLstBx, &QListWidget::itemDoubleClicked, this, [this] { InsertChosen(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] { RefreshControls(); });

    ActiveGrid = CharMap;
    const std::string stored = Options().Internal.InsSymbol_Font;
    ReloadFonts();
    const int32_t storedCode = Options().Internal.InsSymbol_Symbol;
    // Unmuted before the first selection, which does its own muting where needed and ends with a
    // RefreshControls that sets the state of every button.
    muted_ = false;
    // A stored code outside 32 to 65535, such as 0 when none was ever saved, starts the map at 32.
    SelectFontAndCode(stored.empty() ? "Symbol" : stored,
                      storedCode >= 32 && storedCode <= 65535 ? storedCode : 32);
}

TInsertSymbolForm::~TInsertSymbolForm() = default;

void TInsertSymbolForm::ReloadFonts() {
    const bool was = muted_;
    muted_ = true;
    // Read before clear() empties the box; it is the fallback when the map's font is not in the
    // new list.
    const QString current = FontCmbBx->currentText();
    FontCmbBx->clear();
    if (FontManager())
        for (const auto& [name, family] : FontManager()->GetFontNames(false))
            FontCmbBx->addItem(QString::fromStdString(name));
    // Reached with no font manager or when it gave no names; Qt's own list of families then fills
    // the box.
    if (FontCmbBx->count() == 0)
        for (const QString& family : QFontDatabase::families())
            FontCmbBx->addItem(family);
    const int index = FontCmbBx->findText(QString::fromStdString(CharMap->FontName));
    FontCmbBx->setCurrentIndex(index >= 0 ? index : FontCmbBx->findText(current));
    muted_ = was;
}

void TInsertSymbolForm::SelectFontAndCode(const std::string& font, int32_t code) {
    // A font the system lacks (the old default "Symbol" among them) shows the default font.
    CharMap->FontName = TCharMap::UsableFontName(font);
    // Muted so that choosing the font in the box does not run FontChanged, which would rebuild the
    // grid a second time. The old value is back before SetCurrent, whose callbacks may then act.
    const bool was = muted_;
    muted_ = true;
    const int index =
        FontCmbBx->findText(QString::fromStdString(CharMap->FontName), Qt::MatchFixedString);
    if (index >= 0) FontCmbBx->setCurrentIndex(index);
    ActiveGrid = CharMap;
    CharMap->RecreateFonts();
    muted_ = was;
    // A font can leave the grid with no codes at all, and then there is no cell to make current.
    if (!CharMap->Codes.empty())
        CharMap->SetCurrent(code, CharMap->FontName, TCharMap::kNone, false);
    Pages->setCurrentIndex(0);
    RefreshControls();
}

QRect TInsertSymbolForm::SpecialCharacterPart(int row, int part) const {
    return specialDelegate_->PartRect(SpecSymbLstBx->visualItemRect(SpecSymbLstBx->item(row)),
                                      part);
}

std::string TInsertSymbolForm::CurrentFont() const {
    return CharMap->FontName;
}

// Decides which grid an action refers to. The favourites win only while they are active, not empty
// and in agreement with the code box; in any other case it is the map, so a number that differs
// from the favourite's leads back to the map.
TCharMap& TInsertSymbolForm::ChosenGrid() const {
    if (ActiveGrid == FavCharMap && !FavCharMap->Codes.empty() &&
        FavCharMap->CurrentCode == BoxValue())
        return *FavCharMap;
    return *CharMap;
}

// Returns 0 when the chosen grid is empty; ChangeHotKey and PickSymbol treat 0 as no symbol.
int32_t TInsertSymbolForm::CurrentCode() const {
    const TCharMap& grid = ChosenGrid();
    return grid.Codes.empty() ? 0 : grid.CurrentCode;
}

std::string TInsertSymbolForm::ChosenFont() const {
    const TCharMap& grid = ChosenGrid();
    // Each favourite carries its own font, whereas the whole map is shown in one.
    return &grid == FavCharMap ? grid.CurrentFontName : grid.FontName;
}

int32_t TInsertSymbolForm::BoxValue() const {
    // Gives kNone for an empty or malformed box, which matches no symbol and so blocks the
    // actions.
    return ParseSymbolCode(CodeEdt->text().trimmed().toStdString(), HexCodes());
}

void TInsertSymbolForm::FontChanged() {
    CharMap->FontName = FontCmbBx->currentText().toStdString();
    ActiveGrid = CharMap;
    // The code is saved before the grid is rebuilt, so that the same character is selected again
    // in the new font.
    const int32_t code = CharMap->CurrentCode;
    CharMap->RecreateFonts();
    if (!CharMap->Codes.empty())
        CharMap->SetCurrent(code, CharMap->FontName, TCharMap::kNone, false);
    FavCharMap->update();
    RefreshControls();
}

void TInsertSymbolForm::SubsetChanged() {
    const int32_t range = SubsetCmbBx->currentData().toInt();
    int32_t first = -1, last = -1;
    // Finds the positions of the first and last character of the chosen Unicode block. The scan
    // covers all codes, and a block with no character in this font leaves the grid alone.
    for (size_t i = 0; i < CharMap->Codes.size(); ++i) {
        const int32_t own =
            FindUnicodeRange(UnicodeBlocks, static_cast<uint32_t>(CharMap->Codes[i]));
        if (own != range) continue;
        if (first < 0) first = static_cast<int32_t>(i);
        last = static_cast<int32_t>(i);
    }
    if (first < 0) return;
    ActiveGrid = CharMap;
    // Called twice, with the position of the block's last cell and then of its first. The second
    // call settles the current cell, so the order matters: for a block at 40 to 90, 90 goes first
    // and 40 last.
    CharMap->SetCurrent(CharMap->Codes[static_cast<size_t>(first)], CharMap->FontName, last, false);
    CharMap->SetCurrent(CharMap->Codes[static_cast<size_t>(first)], CharMap->FontName, first,
                        false);
    FavCharMap->update();
}

void TInsertSymbolForm::CodeTyped() {
    ActiveGrid = CharMap;
    const int32_t value = BoxValue();
    // The binary search needs Codes in ascending order. A number the font lacks leaves the current
    // cell where it is.
    if (value != TCharMap::kNone &&
        std::binary_search(CharMap->Codes.begin(), CharMap->Codes.end(), value)) {
        // Holds back the refresh that SetCurrent may ask for; the one below runs in either case,
        // and for an unknown code it disables the buttons, since the box no longer matches the
        // map.
        muted_ = true;
        CharMap->SetCurrent(value, CharMap->FontName, TCharMap::kNone, false);
        muted_ = false;
    }
    RefreshControls();
    CharMap->update();
    FavCharMap->update();
}

void TInsertSymbolForm::BaseClicked() {
    // Once the flag has changed, the same text means another number: "65" is 65 in decimal but
    // would be read as 101 in hexadecimal.
    const int32_t value = BoxValue(); // in the old base
    int32_t& flags = Options().Internal.InternalFlags;
    flags = HexRadBtn->isChecked() ? flags | kSymbolHexFlag : flags & ~kSymbolHexFlag;
    // Text that is no valid code stays as typed and is simply read in the new base from now on.
    if (value >= 32 && value <= 65535) {
        muted_ = true;
        CodeEdt->setText(TCharMap::CodeText(value));
        muted_ = false;
    }
    RefreshControls();
}

void TInsertSymbolForm::AddFavourite() {
    if (CharMap->Codes.empty()) return;
    // For a symbol that is already a favourite this may be the index of the existing entry, which
    // is then just selected in the strip.
    const int32_t index = AddFavouriteSymbol(Favourites, CharMap->CurrentCode, CharMap->FontName);
    StoreFavourites();
    FavCharMap->SetFavourites(Favourites);
    FavCharMap->SetCurrent(Favourites[static_cast<size_t>(index)].first,
                           Favourites[static_cast<size_t>(index)].second, index, false);
    RefreshControls();
}

void TInsertSymbolForm::DeleteFavourite() {
    if (Favourites.empty()) return;
    // The list is not empty here, so the upper bound is at least 0, as clamp requires.
    const int32_t index =
        std::clamp(FavCharMap->CurrentIndex, 0, static_cast<int32_t>(Favourites.size()) - 1);
    Favourites.erase(Favourites.begin() + index);
    StoreFavourites();
    FavCharMap->SetFavourites(Favourites);
    if (Favourites.empty()) {
        // With no favourites left the strip has no symbol to stand on, so its code is reset and
        // the keyboard goes back to the map.
        FavCharMap->CurrentCode = 0;
        CharMap->setFocus();
    } else {
        // The symbol that moved into the gap becomes current, or the new last one: deleting index
        // 4 of five leaves four, and the selection goes to 3.
        const size_t at = std::min(static_cast<size_t>(index), Favourites.size() - 1);
        FavCharMap->SetCurrent(Favourites[at].first, Favourites[at].second,
                               static_cast<int32_t>(at), false);
    }
    CharMap->update();
    RefreshControls();
}

// Rewrites the whole list in the options, in the form that ParseFavouriteSymbols reads. Each
// change to Favourites must be followed by this call, or the options keep the old list.
void TInsertSymbolForm::StoreFavourites() {
    std::vector<std::string> lines;
    for (const auto& [code, font] : Favourites)
        lines.push_back(font + "\t" + std::to_string(code));
    Options().FavSymbols = std::move(lines);
}

void TInsertSymbolForm::ChangeHotKey() {
    const TSymbolWindowServices& services = SymbolWindowServices();
    const int32_t code = CurrentCode();
    // The box must name the chosen symbol, otherwise the key would go to a character other than
    // the one the user reads there.
    if (code == 0 || code != BoxValue() || !services.EditHotKey) return;
    const std::string font = ChosenFont();
    int32_t key = services.SymbolHotKey ? services.SymbolHotKey(code, font) : 0;
    char caption[300];
    // A very long font name is cut to fit the buffer; this text is only a caption.
    std::snprintf(caption, sizeof caption, "'%s' symbol #%d", font.c_str(), code);
    if (!services.EditHotKey(key, caption)) return;
    if (services.SetSymbolHotKey) services.SetSymbolHotKey(code, font, key);
    RefreshControls();
}

// Sets the hot key text and the state of the controls from the code box, the chosen grid, the page
// and Mode. It changes no selection, so it can be called after any step.
void TInsertSymbolForm::RefreshControls() {
    const TSymbolWindowServices& services = SymbolWindowServices();
    const bool special = Pages->currentIndex() == 1;
    const int32_t value = BoxValue();
    const TCharMap& grid = ChosenGrid();
    // True only when the number in the box is the chosen symbol's; the hot key, clip and copy
    // controls depend on it.
    const bool named = !grid.Codes.empty() && value == grid.CurrentCode;
    if (named && services.SymbolHotKey) {
        const int32_t key = services.SymbolHotKey(grid.CurrentCode, ChosenFont());
        HotKeyEdt->setText(key ? QString::fromStdString(HotKeyCodeToText(key))
                               : QStringLiteral("(None)"));
    } else {
        HotKeyEdt->clear();
    }
    HotKeyBtn->setEnabled(named && services.EditHotKey);
    AddToFavBtn->setEnabled(!CharMap->Codes.empty());
    DelFavBtn->setEnabled(!Favourites.empty());
    // Subsets make sense only with more than one to choose from, a font with a Unicode table and a
    // map that is not restricted to the caller's codes.
    const bool subsets =
        SubsetCmbBx->count() > 1 && CharMap->HasUnicodeTable && CharMap->Restriction.empty();
    SubsetLbl->setVisible(subsets);
    SubsetCmbBx->setVisible(subsets);
    FontLbl->setVisible(Mode != psmFixedFont);
    FontCmbBx->setVisible(Mode != psmFixedFont);
    FontCmbBx->setEnabled(Mode != psmFixedFont);
    ClipBtn->setEnabled(special || named);
    CopyBtn->setEnabled(special || named);
}

// Returns true only when the code box already names the chosen symbol. When a search finds another
// font it still returns false: the symbol is shown in the map, and the user has to confirm it with
// a second command.
bool TInsertSymbolForm::ValidateChosen() {
    const TCharMap& grid = ChosenGrid();
    const int32_t value = BoxValue();
    if (!grid.Codes.empty() && grid.CurrentCode == value) return true;
    // Kept because changing the font and the current cell can rewrite the code box; the user's
    // text is put back at the end.
    const QString text = CodeEdt->text();
    if (value == TCharMap::kNone) {
        ShowInfoMessage("The specified number is invalid.");
        CodeEdt->setFocus();
        return false;
    }
    // With a fixed font there is no other font to offer, so the search is skipped.
    if (Mode == psmFixedFont) {
        ShowInfoMessage(NoCharacterText(text.toStdString()));
        return false;
    }
    if (ShowMessageBox(NoCharacterText(text.toStdString()) +
                           "\rWould you like Velmoran to search for a character with same code "
                           "in your installed fonts?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return false;
    TDoc* doc =
        SymbolWindowServices().ActiveDocument ? SymbolWindowServices().ActiveDocument() : nullptr;
    std::string found;
    // The limit guards the cast to char16_t below, which would cut a larger number down to a
    // different character.
    if (doc && value <= 0xFFFF) {
        doc->ComputeInsertionFormat(doc->Caret, false);
        found = doc->FindFontForCharacter(static_cast<char16_t>(value), doc->TypingFormat);
    }
    // A font that is not in the box cannot be selected, so it counts as not found.
    const int index =
        found.empty() ? -1
                      : FontCmbBx->findText(QString::fromStdString(found), Qt::MatchFixedString);
    if (index < 0) {
        ShowInfoMessage("Sorry but no font on your system has a character with code " +
                        text.toStdString() + ".");
        return false;
    }
    FontCmbBx->setCurrentIndex(index); // its change handler runs
    // No change signal comes when the index was already current, for instance when the map holds a
    // font name that the box shows under another one, so the handler is then run by hand.
    if (FontCmbBx->currentText().toStdString() != CharMap->FontName) FontChanged();
    CharMap->SetCurrent(value, CharMap->FontName, TCharMap::kNone, false);
    muted_ = true;
    CodeEdt->setText(text);
    muted_ = false;
    return false;
}

// Carries out the choice in one of three ways: a special character runs its command, the picker
// closes with mrOK, and otherwise the symbol is inserted into the active document. Returns false
// when nothing was done.
bool TInsertSymbolForm::InsertChosen() {
    const TSymbolWindowServices& services = SymbolWindowServices();
    if (Mode == 0 && Pages->currentIndex() == 1) {
        const int row = SpecSymbLstBx->currentRow();
        if (row < 0 || row >= 22) return false;
        return services.RunCommand && services.RunCommand(SpecialCharacterEntries[row].Command);
    }
    if (ChosenGrid().Codes.empty()) return false;
    if (!ValidateChosen()) return false;
    // The picker inserts nothing itself; PickSymbol reads the code and font once ShowModal has
    // returned.
    if (Mode != 0) {
        SetModalResult(mrOK);
        return true;
    }
    TDoc* doc = services.ActiveDocument ? services.ActiveDocument() : nullptr;
    if (!doc) return false;
    auto character = static_cast<uint16_t>(CurrentCode());
    std::string font = ChosenFont();
    uint8_t unicode = 2;
    doc->ComputeInsertionFormat(doc->Caret, false);
    // The operation gets pointers to these locals, so they must live until it returns. NotRecorded
    // also counts as success below.
    const TPerformResult result = doc->Perform(otInsertSymbol, {&character, &font, &unicode});
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

// Builds the symbol in a scratch document, so the user's document and its undo steps are not
// touched, then saves that as a clip or copies it.
void TInsertSymbolForm::Export(bool toClipLibrary) {
    const TSymbolWindowServices& services = SymbolWindowServices();
    std::string folder;
    if (toClipLibrary) {
        folder = GetClipLibraryFolder() + "Symbols/";
        QDir().mkpath(QString::fromStdString(folder));
    }
    TDoc scratch(true);
    scratch.InitAsNewDocument();
    std::string file;
    if (Pages->currentIndex() == 1) {
        const int row = SpecSymbLstBx->currentRow();
        // Special characters exist only as commands, so without a service to run them on the
        // scratch document there is nothing to export.
        if (row < 0 || row >= 22 || !services.RunCommandOn) return;
        services.RunCommandOn(scratch, SpecialCharacterEntries[row].Command);
        file = SpecialClipFileName(SpecialCharacterEntries[row].Name);
    } else {
        // As with inserting, a box that does not match the map ends here, even if the search has
        // just found a font.
        if (ChosenGrid().Codes.empty() || !ValidateChosen()) return;
        auto character = static_cast<uint16_t>(CurrentCode());
        std::string font = ChosenFont();
        uint8_t unicode = 2;
        scratch.ComputeInsertionFormat(scratch.Caret, false);
        scratch.Perform(otInsertSymbol, {&character, &font, &unicode});
        file = SymbolClipFileName(font, CurrentCode());
    }
    if (toClipLibrary) {
        // The clip is first written to memory, so a failed save leaves no file behind; ClipSaved
        // is called only after the file itself has been written.
        TMemory rtf;
        TDocSavingOptions save;
        save.ToMemory = true;
        save.Memory = &rtf;
        save.Range = scratch.GetWholeDocumentRange();
        save.Flags = sfCopy;
        if (scratch.Save(save) != 0) {
            ShowErrorMessage("The clip could not be written.");
            return;
        }
        try {
            WriteFileAtomic(folder + file,
                            std::string_view(reinterpret_cast<const char*>(rtf.Bytes()),
                                             static_cast<size_t>(rtf.Size)));
        } catch (const std::exception& error) {
            ShowErrorMessage(std::string("The clip could not be written: ") + error.what());
            return;
        }
        if (services.ClipSaved) services.ClipSaved(folder + file);
        return;
    }
    // The copy command works on a selection, so one is made over the scratch text first.
    scratch.SetSelection(0, 0, 0, 1, 0);
    if (services.RunCommandOn) services.RunCommandOn(scratch, kCopyCommand);
}

void TInsertSymbolForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        // The window is only hidden and keeps its state for the next show. In the picker the
        // button's modal result stands and ends the dialog.
        if (Mode == 0) hide();
        return;
    }
    // Insert, a double click routed here: the window stays open, the picker closes on a
    // character.
    InsertChosen();
    // The result is cleared unless the picker accepted a symbol, so the window stays open after
    // each insertion and the picker stays open after a refused code.
    if (Mode == 0 || ModalResult() != mrOK) SetModalResult(0);
}

// The pages fill the window above the buttons, whatever its height (the picker is lower).
void TInsertSymbolForm::PlaceBody() {
    Body->setGeometry(0, 0, width(), height() - ScaleByUIFont(8 + 22 + 8));
}

void TInsertSymbolForm::resizeEvent(QResizeEvent* event) {
    TStdDlgForm::resizeEvent(event);
    // A resize can arrive before the constructor has made Body.
    if (Body) PlaceBody();
}

void TInsertSymbolForm::moveEvent(QMoveEvent* event) {
    TStdDlgForm::moveEvent(event);
    // An enlarged preview would no longer match its cell once the window has moved, so the focused
    // grid's is closed.
    for (TCharMap* grid : {CharMap, FavCharMap})
        if (grid && grid->hasFocus() && grid->Enlarged) {
            grid->Enlarged = false;
            grid->Preview->hide();
        }
}

// ---- the picker ----

void TInsertSymbolForm::EnterPicker(int32_t mode, const std::string& font, int32_t initialCode,
                                    const std::vector<int32_t>* allowed, TPickerState& state) {
    hide();
    // The state is saved before anything is changed, because RestoreFromPicker rebuilds the window
    // from it alone.
    state.Geometry = geometry();
    state.StayOnTop = (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Mode = mode;
    state.Font = CharMap->FontName;
    state.Code = CharMap->CurrentCode;
    state.TopRow = CharMap->TopRow;
    // A picker opened without an initial code leaves its last symbol current in the window
    // afterwards; with one, the earlier code and top row come back.
    state.HadInitialCode = initialCode != 0;
    // An empty list means no restriction. It is set before RecreateFonts, after which the code
    // below reads Codes.
    CharMap->Restriction = allowed ? *allowed : std::vector<int32_t>();
    DlgButtons->Buttons[bkOK]->setText(QStringLiteral("OK"));
    DlgButtons->Buttons[bkCancel]->setText(QStringLiteral("Cancel"));
    // The caller's font as given, even one the system lacks: its codes are the caller's.
    // The font box names the face the grid is really drawn in.
    muted_ = true;
    CharMap->FontName = font.empty() ? state.Font : font;
    const int index = FontCmbBx->findText(
        QString::fromStdString(TCharMap::UsableFontName(CharMap->FontName)), Qt::MatchFixedString);
    if (index >= 0) FontCmbBx->setCurrentIndex(index);
    ActiveGrid = CharMap;
    CharMap->CurrentCode = initialCode;
    CharMap->RecreateFonts();
    muted_ = false;
    if (initialCode != 0 && !CharMap->Codes.empty()) {
        // An initial code that the map lacks empties the box, so OK is refused with a message
        // until the user picks a symbol, instead of returning a neighbour by accident.
        if (std::binary_search(CharMap->Codes.begin(), CharMap->Codes.end(), initialCode))
            CharMap->SetCurrent(initialCode, CharMap->FontName, TCharMap::kNone, false);
        else
            CodeEdt->clear();
    }
    // The caller's list is searched one by one, so it need not be sorted.
    if (allowed && !allowed->empty() && initialCode != 0 &&
        std::find(allowed->begin(), allowed->end(), initialCode) == allowed->end())
        CodeEdt->clear();
    // The first page is chosen before the second is hidden, so the picker never starts on the
    // special characters.
    Pages->setCurrentIndex(0);
    Pages->setTabVisible(1, false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{FavLbl, AddToFavBtn, DelFavBtn, FavCharMap, HotKeyLbl,
                                         HotKeyEdt, HotKeyBtn, ClipBtn, CopyBtn})
        w->hide();
    state.Shrink = ScaleByUIFont(mode == psmFixedFont && allowed && !allowed->empty() ? 70 : 55);
    // The favourites and hot key rows are hidden, so the window gets lower. This comes before the
    // move, which centres by the new size.
    resize(width(), height() - state.Shrink);
    DlgButtons->LayoutButtons();
    DlgButtons->Buttons[bkOK]->setText(QStringLiteral("OK"));
    DlgButtons->Buttons[bkCancel]->setText(QStringLiteral("Cancel"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    RefreshControls();
}

void TInsertSymbolForm::RestoreFromPicker(const TPickerState& state) {
    hide();
    Mode = 0;
    // Lifted before RecreateFonts below, so that the grid is rebuilt without the picker's
    // restriction.
    CharMap->Restriction.clear();
    setWindowFlag(Qt::WindowStaysOnTopHint, state.StayOnTop);
    resize(state.Geometry.size());
    DlgButtons->LayoutButtons();
    DlgButtons->Buttons[bkOK]->setText(QStringLiteral("Insert"));
    DlgButtons->Buttons[bkCancel]->setText(QStringLiteral("Close"));
    setGeometry(state.Geometry);
    muted_ = true;
    CharMap->FontName = state.Font;
    const int index = FontCmbBx->findText(QString::fromStdString(state.Font), Qt::MatchFixedString);
    if (index >= 0) FontCmbBx->setCurrentIndex(index);
    if (state.HadInitialCode) CharMap->CurrentCode = state.Code;
    CharMap->RecreateFonts();
    muted_ = false;
    if (state.HadInitialCode && !CharMap->Codes.empty()) {
        CharMap->SetCurrent(state.Code, CharMap->FontName, TCharMap::kNone, false);
        // The saved row is clamped to the rebuilt grid: with 20 rows and 8 visible, a saved 15
        // becomes 12. The inner max keeps the upper bound at 0 when all rows fit.
        CharMap->TopRow =
            std::clamp(state.TopRow, 0, std::max(0, CharMap->TotalRows - CharMap->VisibleRows));
        CharMap->UpdateScrollRange();
    }
    Pages->setTabVisible(1, true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{FavLbl, AddToFavBtn, DelFavBtn, FavCharMap, HotKeyLbl,
                                         HotKeyEdt, HotKeyBtn, ClipBtn, CopyBtn})
        w->show();
    ActiveGrid = CharMap;
    RefreshControls();
}

// ---- the window for the run ----

TInsertSymbolForm& InsertSymbolForm() {
    std::unique_ptr<TInsertSymbolForm>& form = SymbolFormInstance();
    // The window can be freed and made again during a run, but the static inside registers the
    // clean-up only once.
    if (!form) {
        form = std::make_unique<TInsertSymbolForm>();
        // The window goes with the application, not after it at the program's exit.
        static const bool freedWithTheApplication =
            (qAddPostRoutine([] { SymbolFormInstance().reset(); }), true);
        (void)freedWithTheApplication;
    }
    return *form;
}

// Lets a caller ask whether the window exists without creating it.
bool InsertSymbolFormMade() {
    return SymbolFormInstance() != nullptr;
}

void FreeInsertSymbolForm() {
    if (std::unique_ptr<TInsertSymbolForm>& form = SymbolFormInstance()) {
        // The font and code are saved before the window goes, and the constructor reads them when
        // it is next made. An empty map has no code worth keeping, so the earlier one stays.
        Options().Internal.InsSymbol_Font = form->CurrentFont();
        if (!form->CharMap->Codes.empty())
            Options().Internal.InsSymbol_Symbol = form->CharMap->CurrentCode;
        form.reset();
    }
}

void ShowInsertSymbolForm() {
    TInsertSymbolForm& form = InsertSymbolForm();
    if (form.isVisible()) {
        form.raise();
        form.activateWindow();
        return;
    }
    form.show();
    // Hot keys and options may have changed while the window was hidden, so the controls are read
    // afresh.
    form.RefreshControls();
}

int32_t PickSymbol(std::string& fontName, int32_t initialCode,
                   const std::vector<int32_t>* allowedCodes, int32_t mode) {
    TInsertSymbolForm& form = InsertSymbolForm();
    TInsertSymbolForm::TPickerState state;
    // Whatever ends the picker (OK, Cancel, an exception) puts the window back.
    struct TRestore {
        TInsertSymbolForm& Form;
        TInsertSymbolForm::TPickerState& State;
        ~TRestore() { Form.RestoreFromPicker(State); }
    } restore{form, state};
    std::string font = fontName;
    if (font.empty()) font = Options().Internal.InsSymbol_Font;
    // The mode must not be 0: with 0, InsertChosen would insert into the document instead of
    // ending the dialog.
    form.EnterPicker(mode, font, initialCode, allowedCodes, state);
    if (form.ShowModal() != mrOK) return 0;
    // Code and font are read before the function returns, because the restore on the way out puts
    // the window's earlier font back. On 0 the caller's fontName is left untouched.
    const int32_t code = form.CurrentCode();
    if (code == 0) return 0;
    fontName = form.ChosenFont();
    return code;
}

} // namespace vel
