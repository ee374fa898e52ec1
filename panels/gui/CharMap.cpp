/*
 * Draws a font's characters, or a strip of favourite symbols, as a grid of cells, and turns keys,
 * mouse and wheel into a current cell and a scroll position. The grid starts empty: RecreateFonts
 * fills Codes from the font, or SetFavourites fills Codes and CellFonts in step. Key, press and
 * drag handling ends in SetCurrent, which finds the cell, scrolls it into view, informs the owner
 * through its callbacks and places the enlarged preview. TopRow is the shared scroll state, and
 * mutedScroll_ keeps the scroll bar's signal from answering changes made in code.
 */
#include "panels/gui/CharMap.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "engine/model/Formats.h"
#include "platform/gdi/Font.h"
#include "ui/FontFiles.h"
#include "ui/FontManager.h"
#include "ui/WindowMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

constexpr int32_t kCharMapHexCodes = 1 << 20; // InsSymbol_Hex
// Both sizes are in half points, as CharMapFont takes them: 16 pt for a cell, 27 pt for the
// enlarged glyph.
constexpr int32_t kCharMapSmallSize = 32, kCharMapLargeSize = 54;

// Leaves out the controls below 32, the range 128 to 160, the soft hyphen 173 and the surrogate
// halves, which are no characters by themselves. The limit of 0xFFFF matters because a cell paints
// its code as a single 16-bit QChar.
bool CharMapShows(int32_t code) {
    return code >= 32 && code <= 0xFFFF && !(code >= 128 && code <= 160) && code != 173 &&
           !(code >= 0xD800 && code < 0xE000);
}

// A half point is 1/144 inch, so halfPoints * ppi / 144 gives pixels: at 96 ppi, 32 becomes 21 and
// 54 becomes 36.
QFont CharMapFont(const std::string& name, int32_t halfPoints, const QWidget& widget) {
    QFont font(QString::fromStdString(TCharMap::UsableFontName(name)));
    const int32_t ppi = widget.logicalDpiY() > 0 ? widget.logicalDpiY() : 96;
    font.setPixelSize(std::max(1, halfPoints * ppi / 144));
    // Without this Qt would borrow missing glyphs from other fonts, and the grid would show
    // characters that the font lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace

// ---- the enlarged glyph ----

TSymbolLargePreviewForm::TSymbolLargePreviewForm(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus) {
    setObjectName("SymbolLargePreview");
    // The grid has to keep the focus while this window is up: losing it runs
    // TCharMap::focusOutEvent, which ends the drag and hides the preview.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// Makes the window five thirds of the cell in each direction and moves it up and left by a third,
// so that it overhangs evenly: a 30 by 32 cell gives 50 by 53, shifted by 10 both ways.
void TSymbolLargePreviewForm::ShowAt(const QRect& cell, char16_t character, const QFont& font) {
    Character = character;
    GlyphFont = font;
    const int32_t w = cell.width() + cell.width() * 2 / 3;
    const int32_t h = cell.height() + cell.height() * 2 / 3;
    setGeometry(cell.left() - cell.width() / 3, cell.top() - cell.height() / 3, w, h);
    if (!isVisible()) show();
    // When the window is already up, a new character is painted only because of this call.
    update();
}

void TSymbolLargePreviewForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = QApplication::palette();
    painter.fillRect(rect(), colours.color(QPalette::Highlight));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.setFont(GlyphFont);
    painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter, QString(QChar(Character)));
}

// Its mouse goes to the grid under it, as if the grid had been pressed there.
void TSymbolLargePreviewForm::mousePressEvent(QMouseEvent* event) {
    if (!Grid) return;
    const QPoint at = Grid->mapFromGlobal(event->globalPosition().toPoint());
    // The event keeps its type, so Qt delivers it to the grid's matching handler. The release and
    // move overrides rely on this, and so does a double click, because QWidget's default
    // double-click handler calls mousePressEvent.
    QMouseEvent forwarded(event->type(), QPointF(at), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
    QApplication::sendEvent(Grid, &forwarded);
}

void TSymbolLargePreviewForm::mouseReleaseEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TSymbolLargePreviewForm::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) mousePressEvent(event);
}

// ---- the grid ----

TCharMap::TCharMap(bool favourites, TCharMapOwner owner, QWidget* parent)
    : QWidget(parent), Favourites(favourites), Owner(std::move(owner)) {
    setObjectName(favourites ? "FavCharMap" : "CharMap");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    VisibleRows = TotalRows = favourites ? 1 : 5;
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    // Answers moves of the bar that the code did not make itself. Setting the value back emits
    // valueChanged again, hence the mute around it. The current cell stays the same, even out of
    // view, but its enlargement goes because its place on the screen has changed.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (mutedScroll_) return;
        const int32_t top = std::min(value, std::max(0, TotalRows - VisibleRows));
        if (top != value) {
            mutedScroll_ = true;
            ScrollBar->setValue(top);
            mutedScroll_ = false;
        }
        TopRow = top;
        Enlarged = false;
        // Preview does not exist yet when this connection is made.
        if (Preview) Preview->hide();
        update();
    });
    Preview = new TSymbolLargePreviewForm(this);
    Preview->Grid = this;
    AutoScrollTimer.setInterval(kAutoScrollInterval);
    connect(&AutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    // FontName is still empty here, so both fonts start as the default one until RecreateFonts
    // runs.
    small_ = CharMapFont(FontName, kCharMapSmallSize, *this);
    large_ = CharMapFont(FontName, kCharMapLargeSize, *this);
    UpdateScrollRange();
    LayoutGrid();
}

TCharMap::~TCharMap() = default;

// Tries the name in the font manager, then in Qt's font database. Failing both, it takes the font
// of the default character format, and the application's font if there is no manager or no such
// font.
std::string TCharMap::UsableFontName(const std::string& name) {
    if (!name.empty()) {
        if (const TFontManager* fonts = FontManager(); fonts && fonts->IndexOfFamily(name) >= 0)
            return name;
        if (QFontDatabase::hasFamily(QString::fromStdString(name))) return name;
    }
    const TFontManager* fonts = FontManager();
    const TRegFont* reg = fonts ? fonts->GetRegFont(DefaultCharFormat[cfFont]) : nullptr;
    return reg ? reg->GetName() : QApplication::font().family().toStdString();
}

int32_t TCharMap::CellWidth() const {
    return ScaleByUIFont(30);
}

int32_t TCharMap::CellHeight() const {
    return ScaleByUIFont(32);
}

// Client coordinates counted from TopRow, so a row scrolled off the top gets a negative y. With
// TopRow 2, index 35 is column 3 of row 2 and lies at the top edge.
QRect TCharMap::CellRect(int32_t index) const {
    const int32_t column = index % kColumns, row = index / kColumns;
    return {column * CellWidth(), (row - TopRow) * CellHeight(), CellWidth(), CellHeight()};
}

QString TCharMap::CodeText(int32_t code) {
    if ((Options().Internal.InternalFlags & kCharMapHexCodes) != 0) return QString::number(code, 16);
    return QString::number(code);
}

// Compares a code's block only with the last subset added, so the codes must be ascending;
// otherwise a block could be listed twice. Codes outside the known blocks are gathered into one
// entry at the end.
std::vector<std::pair<std::string, int32_t>> TCharMap::SubsetsOf(const std::vector<int32_t>& codes) {
    std::vector<std::pair<std::string, int32_t>> subsets;
    bool special = false;
    for (int32_t code : codes) {
        const int32_t range = FindUnicodeRange(UnicodeBlocks, static_cast<uint32_t>(code));
        if (range == kNone) {
            special = true;
            continue;
        }
        if (subsets.empty() || subsets.back().second != range)
            subsets.emplace_back(UnicodeBlocks[range].Name, range);
    }
    if (special) subsets.emplace_back("Specials", kNone);
    return subsets;
}

// The favourites strip gets only new common fonts and a fresh range, since its codes come from
// SetFavourites. The main grid rebuilds its codes, hands over the subsets and then makes a cell
// current, in this order, so that SelectSubset comes after the list it refers to.
void TCharMap::RecreateFonts() {
    small_ = CharMapFont(FontName, kCharMapSmallSize, *this);
    large_ = CharMapFont(FontName, kCharMapLargeSize, *this);
    ++fontsMade_;
    if (Favourites) {
        UpdateScrollRange();
        update();
        return;
    }
    Codes.clear();
    if (!Restriction.empty()) {
        // These codes go in as they come, so Restriction must already be ascending: IndexOf and
        // the check further down use binary searches on Codes.
        for (int32_t code : Restriction)
            if (code >= 32 && code <= 0xFFFF) Codes.push_back(code);
        HasUnicodeTable = true;
    } else {
        gdi::TLogFont request;
        request.FaceName = UsableFontName(FontName);
        request.Height = -16;
        std::vector<int32_t> listed;
        bool hasTable = false;
        if (auto font = gdi::TGdiFont::Create(request)) ListFontCharacters(*font, listed, hasTable);
        HasUnicodeTable = hasTable;
        // With no character table or no characters listed, the codes 32 to 255 stand in.
        // CharMapShows leaves 190 of them: 32 to 127, and 161 to 255 without 173.
        if (!hasTable || listed.empty()) {
            listed.clear();
            for (int32_t code = 32; code <= 255; ++code)
                listed.push_back(code);
        }
        // IndexOf needs the codes sorted, and SubsetsOf needs each block in one run.
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        for (int32_t code : listed)
            if (CharMapShows(code)) Codes.push_back(code);
    }
    UpdateScrollRange();
    if (Owner.FillSubsets) Owner.FillSubsets(HasUnicodeTable ? SubsetsOf(Codes) : decltype(SubsetsOf(Codes)){});
    // SetCurrent does nothing on an empty grid, so the current cell is reset by hand and the owner
    // gets an empty code text.
    if (Codes.empty()) {
        CurrentCode = 0;
        CurrentIndex = 0;
        ShowCodeInOwner();
        update();
        return;
    }
    // The current code survives a change of font if the new font has it; otherwise the first code
    // is taken.
    const bool present = std::binary_search(Codes.begin(), Codes.end(), CurrentCode);
    const int32_t code = present ? CurrentCode : Codes.front();
    CurrentCode = -1; // made current again, refreshed
    SetCurrent(code, FontName, kNone, false);
    update();
}

// Codes and CellFonts must keep the same length, because one index is used for both.
void TCharMap::SetFavourites(const std::vector<std::pair<int32_t, std::string>>& cells) {
    Codes.clear();
    CellFonts.clear();
    for (const auto& [code, font] : cells) {
        Codes.push_back(code);
        CellFonts.push_back(font);
    }
    UpdateScrollRange();
    if (!Codes.empty()) {
        const int32_t index = std::max(0, IndexOf(CurrentCode, CurrentFontName));
        // No character has the code -1, so SetCurrent sees a change and informs the owner even
        // when the same symbol stays current.
        CurrentCode = -1;
        SetCurrent(Codes[static_cast<size_t>(index)], CellFonts[static_cast<size_t>(index)], kNone,
                   false);
    }
    update();
}

// Has to run after a change of Codes. Rows are rounded up, so 17 codes need 2 rows, and TotalRows
// is never below VisibleRows, which keeps the upper bound of the clamp from going negative.
void TCharMap::UpdateScrollRange() {
    const auto count = static_cast<int32_t>(Codes.size());
    TotalRows = std::max(VisibleRows, (count + kColumns - 1) / kColumns);
    TopRow = std::clamp(TopRow, 0, TotalRows - VisibleRows);
    // setRange can change the bar's value by itself, which would otherwise run the handler from
    // the constructor.
    mutedScroll_ = true;
    if (TotalRows > VisibleRows) {
        ScrollBar->setRange(0, TotalRows - VisibleRows);
        ScrollBar->setPageStep(VisibleRows);
        ScrollBar->setSingleStep(1);
        ScrollBar->setValue(TopRow);
        ScrollBar->setEnabled(true);
    } else {
        ScrollBar->setRange(0, 0);
        ScrollBar->setEnabled(false);
    }
    mutedScroll_ = false;
}

// The extra pixels leave room for the last grid lines, since a cell's outline reaches one pixel
// past the cell.
void TCharMap::LayoutGrid() {
    const int32_t bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int32_t w = kColumns * CellWidth() + bar + 3;
    const int32_t h = VisibleRows * CellHeight() + 1;
    setFixedSize(w, h);
    ScrollBar->setGeometry(w - bar - 1, 0, bar, h);
}

// Favourites are searched from the end, so of two equal cells the later one wins. The main grid
// ignores the font and relies on its codes being sorted.
int32_t TCharMap::IndexOf(int32_t code, const std::string& font) const {
    if (Favourites) {
        for (size_t i = Codes.size(); i-- > 0;)
            if (Codes[i] == code && CellFonts[i] == font) return static_cast<int32_t>(i);
        return -1;
    }
    const auto at = std::lower_bound(Codes.begin(), Codes.end(), code);
    return at != Codes.end() && *at == code ? static_cast<int32_t>(at - Codes.begin()) : -1;
}

// The cell chosen may differ from the request: a favourite missing in the given font is looked up
// by code alone, and a code that is not in the grid becomes the first cell. The main grid ignores
// the font passed in and uses FontName.
void TCharMap::SetCurrent(int32_t code, const std::string& font, int32_t hint, bool enlarged) {
    if (Codes.empty()) return;
    std::string cellFont = Favourites ? font : FontName;
    int32_t index = IndexOf(code, cellFont);
    if (index < 0 && !Favourites) index = -1;
    if (index < 0 && Favourites) {
        // The code in another font: its last cell in any font.
        for (size_t i = Codes.size(); i-- > 0 && index < 0;)
            if (Codes[i] == code) index = static_cast<int32_t>(i);
    }
    if (index < 0) {
        index = 0;
        code = Codes.front();
        if (Favourites) cellFont = CellFonts.front();
    } else if (Favourites) {
        cellFont = CellFonts[static_cast<size_t>(index)];
    }
    // Drag moves within one cell end here. A call with a hint goes on, since the view may have to
    // move even for the same cell.
    if (code == CurrentCode && cellFont == CurrentFontName && enlarged == Enlarged && hint == kNone)
        return;
    const bool changed = code != CurrentCode || cellFont != CurrentFontName;
    CurrentCode = code;
    CurrentFontName = cellFont;
    CurrentIndex = index;
    int32_t top = TopRow;
    // The hint is brought into view first and the cell itself second, so the cell wins when both
    // do not fit. The view moves no further than needed: with five rows from row 0, row 7 gives a
    // top of 7 - 5 + 1 = 3.
    if (hint != kNone) {
        const int32_t row = hint / kColumns;
        if (row < top) top = row;
        else if (row >= top + VisibleRows) top = row - VisibleRows + 1;
    }
    const int32_t row = index / kColumns;
    if (row < top) top = row;
    else if (row >= top + VisibleRows) top = row - VisibleRows + 1;
    top = std::clamp(top, 0, std::max(0, TotalRows - VisibleRows));
    if (top != TopRow) ScrollTo(top);
    Enlarged = enlarged;
    if (changed) ShowCodeInOwner();
    if (Owner.RefreshControls) Owner.RefreshControls();
    update();
    // Comes last because the preview's place depends on CurrentIndex, TopRow and Enlarged.
    ShowEnlarged();
}

// Moves the view without the bar's handler, which would clear Enlarged and hide the preview. The
// caller keeps top in range and repaints.
void TCharMap::ScrollTo(int32_t top) {
    TopRow = top;
    mutedScroll_ = true;
    ScrollBar->setValue(top);
    mutedScroll_ = false;
}

// The favourites strip reports only its code, as the subsets belong to the main grid. For a code
// in no block the range is kNone, the value that SubsetsOf gives to "Specials".
void TCharMap::ShowCodeInOwner() {
    if (Owner.ShowCode) Owner.ShowCode(*this, Codes.empty() ? QString() : CodeText(CurrentCode));
    if (!Favourites && Owner.SelectSubset && !Codes.empty())
        Owner.SelectSubset(FindUnicodeRange(UnicodeBlocks, static_cast<uint32_t>(CurrentCode)));
}

void TCharMap::ShowEnlarged() {
    if (!Enlarged || Codes.empty() || !isVisible()) {
        Preview->hide();
        return;
    }
    const QRect cell = CellRect(CurrentIndex);
    const QRect screen(mapToGlobal(cell.topLeft()), cell.size());
    Preview->ShowAt(screen, static_cast<char16_t>(CurrentCode), LargeFont(CurrentIndex));
}

// Makes a favourite's font on first use and keeps it by name. The reference stays valid when more
// fonts are added, since a std::map does not move its entries.
const QFont& TCharMap::CellFont(int32_t index) {
    if (!Favourites || index < 0 || index >= static_cast<int32_t>(CellFonts.size())) return small_;
    const std::string& name = CellFonts[static_cast<size_t>(index)];
    auto found = cellFonts_.find(name);
    if (found == cellFonts_.end()) {
        found = cellFonts_.emplace(name, CharMapFont(name, kCharMapSmallSize, *this)).first;
        ++fontsMade_;
    }
    return found->second;
}

const QFont& TCharMap::LargeFont(int32_t index) {
    if (!Favourites || index < 0 || index >= static_cast<int32_t>(CellFonts.size())) return large_;
    const std::string& name = CellFonts[static_cast<size_t>(index)];
    auto found = largeCellFonts_.find(name);
    if (found == largeCellFonts_.end()) {
        found = largeCellFonts_.emplace(name, CharMapFont(name, kCharMapLargeSize, *this)).first;
        ++fontsMade_;
    }
    return found->second;
}

// The point is clamped into the grid first, so a drag outside it still picks a cell along the
// edge.
int32_t TCharMap::CellAt(QPoint point, bool nearest) const {
    const int32_t gridWidth = kColumns * CellWidth();
    const int32_t x = std::clamp(point.x(), 0, gridWidth - 1);
    const int32_t y = std::clamp(point.y(), 0, VisibleRows * CellHeight() - 1);
    const int32_t column = std::min(x / CellWidth(), kColumns - 1);
    const int32_t row = y / CellHeight() + TopRow;
    const int32_t index = row * kColumns + column;
    const auto count = static_cast<int32_t>(Codes.size());
    if (index < count) return index;
    if (!nearest) return kNone;
    // Takes the visible cell with the fewest steps across and down; on a tie the earlier one
    // stays. With 20 codes and a click on column 10 of row 1, cell 19 is 7 steps away and cell 10
    // only one, so 10 is taken.
    int32_t best = kNone, bestDistance = INT32_MAX;
    for (int32_t r = TopRow; r < TopRow + VisibleRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const int32_t i = r * kColumns + c;
            if (i >= count) continue;
            const int32_t distance = std::abs(c - column) + std::abs(r - row);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    return best;
}

// Works out a target index and leaves the rest to SetCurrent. Left on the first cell still
// enlarges it, because SetCurrent is reached with the index unchanged.
bool TCharMap::MoveByKey(int key) {
    if (Codes.empty()) return false;
    const auto count = static_cast<int32_t>(Codes.size());
    // A page is one row short of the view, so that one row stays visible as a link; the one-row
    // strip still moves by one.
    const int32_t page = std::max(1, VisibleRows - 1);
    int32_t index = CurrentIndex;
    int32_t hint = kNone;
    switch (key) {
    case Qt::Key_PageUp:
        // Goes to the first cell of the new top row: from TopRow 10 with five rows shown, that is
        // row 6, index 96.
        index = std::max(0, (TopRow - page) * kColumns);
        hint = index;
        break;
    case Qt::Key_PageDown: {
        if (TopRow + VisibleRows >= TotalRows) return true;
        const int32_t row = std::min(std::max(0, TotalRows - VisibleRows), TopRow + page);
        index = std::min(count - 1, row * kColumns);
        // The view is moved here because SetCurrent scrolls only as far as needed. From row 0 with
        // five rows the target is row 4, which is already visible, so without this the page would
        // not turn.
        ScrollTo(row);
        hint = index;
        break;
    }
    case Qt::Key_End:
        index = count - 1;
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    case Qt::Key_Left:
        index = std::max(0, index - 1);
        break;
    case Qt::Key_Right:
        index = std::min(count - 1, index + 1);
        break;
    case Qt::Key_Up:
        if (index >= kColumns) index -= kColumns;
        break;
    case Qt::Key_Down:
        // Moves only if a row follows, and stops at the last code when that row is short: with 40
        // codes, Down from 30 goes to 39, not 46.
        if (index / kColumns < (count - 1) / kColumns) index = std::min(count - 1, index + kColumns);
        break;
    default:
        return false;
    }
    SetCurrent(Codes[static_cast<size_t>(index)],
               Favourites ? CellFonts[static_cast<size_t>(index)] : FontName, hint, true);
    return true;
}

// A page is the upper limit, so one notch does not skip rows unseen.
int32_t TCharMap::WheelStep(bool shiftAlone) const {
    const int32_t page = std::max(1, VisibleRows - 1);
    const int32_t lines = QApplication::wheelScrollLines();
    if (shiftAlone || lines <= 0 || lines >= page) return page;
    return lines;
}

void TCharMap::Wheel(int32_t delta, bool shiftAlone) {
    // Fine wheels send less than 120 at a time, so the rest is carried over: three events of 50
    // make one notch and leave 30. The division rounds toward zero, so negative turns add up in
    // the same way.
    wheelRest_ += delta;
    const int32_t notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches == 0 || TotalRows <= VisibleRows) return;
    const int32_t top =
        std::clamp(TopRow - notches * WheelStep(shiftAlone), 0, TotalRows - VisibleRows);
    if (top == TopRow) return;
    ScrollTo(top);
    Enlarged = false;
    Preview->hide();
    update();
}

// Runs on the timer from press to release. A pointer held still outside the grid sends no move
// events, so its position is read from the cursor. Past an edge, view and selection move one row
// together, and the index is held within the codes.
void TCharMap::AutoScrollStep() {
    if (!Captured || Codes.empty()) {
        AutoScrollTimer.stop();
        return;
    }
    const QPoint at = mapFromGlobal(QCursor::pos());
    const auto count = static_cast<int32_t>(Codes.size());
    if (at.y() < 0 && TopRow > 0) {
        const int32_t index = std::max(0, CurrentIndex - kColumns);
        ScrollTo(TopRow - 1);
        SetCurrent(Codes[static_cast<size_t>(index)],
                   Favourites ? CellFonts[static_cast<size_t>(index)] : FontName, index, true);
    } else if (at.y() >= VisibleRows * CellHeight() && TopRow + VisibleRows < TotalRows) {
        const int32_t index = std::min(count - 1, CurrentIndex + kColumns);
        ScrollTo(TopRow + 1);
        SetCurrent(Codes[static_cast<size_t>(index)],
                   Favourites ? CellFonts[static_cast<size_t>(index)] : FontName, index, true);
    }
}

// ---- events ----

void TCharMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    // WA_OpaquePaintEvent means that Qt does not clear the widget first, so this fill has to cover
    // the margin beside the cells.
    painter.fillRect(rect(), colours.color(QPalette::Window));
    const bool active = Owner.IsActive ? Owner.IsActive(*this) : hasFocus();
    const bool holds = Owner.CodeBoxHoldsCurrent ? Owner.CodeBoxHoldsCurrent(*this) : true;
    const auto count = static_cast<int32_t>(Codes.size());
    for (int32_t row = TopRow; row < TopRow + VisibleRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            const int32_t index = row * kColumns + column;
            const QRect cell = CellRect(index);
            // CurrentIndex is 0 in an empty grid too, hence the check against count.
            const bool current = index == CurrentIndex && index < count;
            QColor back = colours.color(QPalette::Base), text = colours.color(QPalette::Text);
            if (current && active && holds) {
                back = colours.color(QPalette::Highlight);
                text = colours.color(QPalette::HighlightedText);
            } else if (current) {
                back = colours.color(QPalette::Inactive, QPalette::Highlight).lighter(130);
                text = colours.color(QPalette::Inactive, QPalette::HighlightedText);
            }
            painter.fillRect(cell, back);
            if (index < count) {
                painter.setFont(CellFont(index));
                painter.setPen(text);
                painter.drawText(cell.adjusted(1, 1, -1, -1), Qt::AlignCenter,
                                 QString(QChar(static_cast<char16_t>(Codes[static_cast<size_t>(index)]))));
            }
            painter.setPen(Qt::black);
            // Qt draws this outline one pixel past the cell's right and bottom, so neighbouring
            // cells share their lines.
            painter.drawRect(cell.adjusted(0, 0, 0, 0));
            if (current && !Enlarged && hasFocus() && !QWidget::mouseGrabber()) {
                painter.setPen(QPen(text, 1, Qt::DotLine));
                painter.drawRect(cell.adjusted(2, 2, -2, -2));
            }
        }
}

void TCharMap::keyPressEvent(QKeyEvent* event) {
    if (!MoveByKey(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TCharMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // This can run focusInEvent at once, which reports the old cell before the new one is chosen.
    // A grid that already has the focus gets no such event, so Activated is also called below.
    setFocus(Qt::MouseFocusReason);
    if (Codes.empty()) return;
    const int32_t index = CellAt(event->position().toPoint(), true);
    if (index == kNone) return;
    if (Owner.Activated) Owner.Activated(*this);
    Captured = true;
    SetCurrent(Codes[static_cast<size_t>(index)],
               Favourites ? CellFonts[static_cast<size_t>(index)] : FontName, index, true);
    AutoScrollTimer.start();
}

void TCharMap::mouseMoveEvent(QMouseEvent* event) {
    if (!Captured || Codes.empty()) return;
    const int32_t index = CellAt(event->position().toPoint(), true);
    if (index == kNone) return;
    // No hint here, so moves within one cell return early in SetCurrent instead of refreshing the
    // owner each time.
    SetCurrent(Codes[static_cast<size_t>(index)],
               Favourites ? CellFonts[static_cast<size_t>(index)] : FontName, kNone, true);
}

void TCharMap::mouseReleaseEvent(QMouseEvent*) {
    // Enlarged is left set, so the glyph stays up after the release until, for example, a scroll
    // or a loss of focus takes it down.
    Captured = false;
    AutoScrollTimer.stop();
}

void TCharMap::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Codes.empty()) return;
    // Drag and preview end before the callback, so the owner finds the grid at rest.
    Captured = false;
    AutoScrollTimer.stop();
    Enlarged = false;
    Preview->hide();
    update();
    if (Owner.DoubleClicked) Owner.DoubleClicked(*this);
}

void TCharMap::wheelEvent(QWheelEvent* event) {
    Wheel(event->angleDelta().y(), event->modifiers() == Qt::ShiftModifier);
    event->accept();
}

void TCharMap::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Activated goes first, so the owner knows its active grid when the code text arrives.
    if (!Codes.empty()) {
        if (Owner.Activated) Owner.Activated(*this);
        ShowCodeInOwner();
        if (Owner.RefreshControls) Owner.RefreshControls();
    }
    update();
}

void TCharMap::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    AutoScrollTimer.stop();
    Captured = false;
    Enlarged = false;
    Preview->hide();
    update();
}

bool TCharMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && Favourites) {
        auto* help = static_cast<QHelpEvent*>(event);
        // An exact lookup, so an empty place in the strip gets no tip instead of its neighbour's.
        const int32_t index = CellAt(help->pos(), false);
        if (index == kNone || index >= static_cast<int32_t>(CellFonts.size())) {
            QToolTip::hideText();
        } else {
            // Both values go into one arg call, so a percent sign in a font name is not taken for
            // a placeholder.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1 (%2)").arg(
                                   QString::fromStdString(CellFonts[static_cast<size_t>(index)]),
                                   CodeText(Codes[static_cast<size_t>(index)])),
                               this, {}, 300);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vel
