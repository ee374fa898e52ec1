/*
 * Shows the Format Palette as a list of drawn samples and passes the user's choices on to the
 * palette and the format brush. The palette is shared by the program, so the page keeps only a
 * row, cached pictures and the version it last listed, and RefreshIfChanged compares that version
 * to catch up. Edits made here change the palette first and then go through Changed, which selects
 * the row, refreshes the list and asks the host for an update. The callbacks in services_ are
 * optional and are tested before each use.
 */
#include "panels/gui/FormatPalManager.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "panels/FormatPalette.h"
#include "panels/PanelServices.h"
#include "platform/gdi/Canvas.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ItemHintTip.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kPaletteDescriptionsBit = 0x400; // FmtPal_ShowDesc
constexpr int32_t kPaletteApplyCommand = 15835, kPaletteLoadCommand = 15830;
constexpr int32_t kPaletteItemHeight = 28;

// A QPointer becomes null when the page is destroyed, for example by its parent, so
// FormatPalettePage never returns a dangling pointer.
QPointer<TFormatPalManager>& PalettePageInstance() {
    static QPointer<TFormatPalManager> page;
    return page;
}

gdi::TColorRef PaletteColorRef(const QColor& c) {
    return gdi::MakeRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                        static_cast<uint8_t>(c.blue()));
}

// Draws each entry from the palette; the entries carry no text.
class TPaletteItemDelegate final : public QStyledItemDelegate {
public:
    // The page is the delegate's parent because setItemDelegate does not take ownership.
    explicit TPaletteItemDelegate(TFormatPalManager& page)
        : QStyledItemDelegate(&page), page_(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->drawPixmap(option.rect.topLeft(),
                            page_.ItemPicture(index.row(), option.rect.size(), selected));
    }
    // LayoutControls and RefreshList multiply the same scaled height to find out whether the list
    // overflows, so the three must change together.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, ScaleByUIFont(kPaletteItemHeight)};
    }

private:
    TFormatPalManager& page_;
};

} // namespace

TFormatPalListBox::TFormatPalListBox(TFormatPalManager& page) : QListWidget(&page), page_(page) {
    setObjectName("FormatPalList");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Holds because sizeHint ignores the index; rows of different heights would be laid out
    // wrongly with this on.
    setUniformItemSizes(true);
    setMouseTracking(true);
}

// Tooltip events arrive at the viewport, so the position is already in the coordinates itemAt
// expects. Away from the entries an empty hint is passed on.
bool TFormatPalListBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QListWidgetItem* item = itemAt(help->pos());
        ShowItemHintTip(*this, *help, item ? page_.ItemHint(row(item)) : QString());
        return true;
    }
    return QListWidget::viewportEvent(event);
}

// The base class is not called, so its own double-click signals are not sent. A point below the
// entries is reported as row -1.
void TFormatPalListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidgetItem* item = itemAt(event->position().toPoint());
    page_.ItemDoubleClicked(item ? row(item) : -1);
    event->accept();
}

// ---- the page ----

TFormatPalManager::TFormatPalManager(TFormatPalPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("FormatPalettePage");
    // Set before the children are made, because the caption's bold font below is a copy of the one
    // it inherits from the page.
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
    CaptionLabel = new QLabel(QStringLiteral("Formats:"), this);
    QFont bold = CaptionLabel->font();
    bold.setBold(true);
    CaptionLabel->setFont(bold);
    List = new TFormatPalListBox(*this);
    List->setItemDelegate(new TPaletteItemDelegate(*this));
    DescriptionsBox = new QCheckBox(QStringLiteral("Popup descriptions"), this);
    // Set before toggled is connected, so that showing the stored option does not run the handler
    // that writes it back.
    DescriptionsBox->setChecked((Options().Internal.InternalFlags & kPaletteDescriptionsBit) != 0);
    const auto button = [this](int32_t glyph, const char* hint, int32_t delta) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(hint));
        if (services_.CommandGlyph) {
            const QImage image = services_.CommandGlyph(glyph);
            if (!image.isNull()) b->setIcon(QIcon(QPixmap::fromImage(image)));
        }
        // The arrow stands in when the host supplies no glyph or a null image.
        if (b->icon().isNull()) b->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
        connect(b, &QToolButton::clicked, this, [this, delta] { MoveItem(delta); });
        return b;
    };
    UpButton = button(1000000027, "Move highlighted format up", -1);
    DownButton = button(1000000028, "Move highlighted format down", +1);
    connect(List, &QListWidget::currentRowChanged, this, [this](int32_t row) {
        // Row -1, no current entry, is ignored so that the last real position is kept.
        if (row >= 0) remembered_ = row;
        UpdateMoveButtons();
    });
    connect(List, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ItemClicked(List->row(item)); });
    connect(DescriptionsBox, &QCheckBox::toggled, this, [this](bool on) {
        int32_t& flags = Options().Internal.InternalFlags;
        // Only this bit changes: 0x401 becomes 0x001 when switched off.
        flags = on ? flags | kPaletteDescriptionsBit : flags & ~kPaletteDescriptionsBit;
        LayoutControls(width(), height());
        List->viewport()->update();
    });
    PalettePageInstance() = this;
    // Comes last because it also updates the move buttons, which must exist by then.
    RefreshList();
}

TFormatPalManager::~TFormatPalManager() = default;

void TFormatPalManager::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    TFormatPalette& palette = FormatPalette();
    if (!palette.DamagedStoredText.empty() && !palette.DamageReported) {
        // Marked before the message is queued, so a second show event cannot queue another. The
        // zero timer lets the show event finish first, and having the page as context drops the
        // call if the page is destroyed meanwhile.
        palette.DamageReported = true;
        QTimer::singleShot(0, this, [] { ShowInfoMessage(DamagedFormatPaletteText()); });
    }
}

void TFormatPalManager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(width(), height());
}

// Places the bottom row first and gives the list what remains. Unscaled, at 200x300 the list runs
// from 17 to 270, the check box starts at 276, and the buttons stand at x 152 and 176.
void TFormatPalManager::LayoutControls(int32_t w, int32_t h) {
    const int32_t button = ScaleByUIFont(22);
    const int32_t box = ScaleByUIFont(17);
    CaptionLabel->setGeometry(ScaleByUIFont(2), 0, w - ScaleByUIFont(4), ScaleByUIFont(16));
    const int32_t listTop = ScaleByUIFont(17);
    // In a very low page the list shrinks to height 0 instead of a negative one.
    const int32_t listBottom = std::max(listTop, h - ScaleByUIFont(8) - button);
    List->setGeometry(ScaleByUIFont(2), listTop, std::max(0, w - ScaleByUIFont(4)),
                      listBottom - listTop);
    const int32_t boxTop = listBottom + ScaleByUIFont(6);
    const int32_t boxWidth =
        DescriptionsBox->fontMetrics().horizontalAdvance(DescriptionsBox->text()) + 2 * box;
    DescriptionsBox->setGeometry(ScaleByUIFont(2), boxTop, boxWidth, box);
    // Centres the taller buttons on the check box: (17 - 22) / 2 is -2, so they start 2 pixels
    // above it.
    const int32_t buttonTop = boxTop + (box - button) / 2;
    UpButton->setGeometry(w - 2 * (ScaleByUIFont(2) + button), buttonTop, button, button);
    DownButton->setGeometry(w - button - ScaleByUIFont(2), buttonTop, button, button);
    // Uses the height just set. For a list 253 high the limit is 249: eight entries of 28 make 224
    // and fit, nine make 252 and overflow.
    overflow_ = List->count() * ScaleByUIFont(kPaletteItemHeight) >= List->height() - 4;
}

int32_t TFormatPalManager::HighlightedItem() const {
    const int32_t row = List->currentRow();
    // Checked against the palette, not the list, because the palette can shrink before the list is
    // refreshed.
    return row >= 0 && row < FormatPalette().Count() ? row : -1;
}

void TFormatPalManager::RefreshList() {
    TFormatPalette& palette = FormatPalette();
    const int32_t count = palette.Count();
    // Filling and selecting must not run the currentRowChanged handler, which would overwrite
    // remembered_ halfway. The move buttons are therefore updated by hand at the end.
    const QSignalBlocker blocker(List);
    List->setUpdatesEnabled(false);
    const int32_t top = List->verticalScrollBar()->value();
    // The entries hold no data of their own, so with an equal count a repaint is enough even if
    // formats were swapped or edited.
    if (List->count() != count) {
        List->clear();
        for (int32_t i = 0; i < count; ++i)
            List->addItem(new QListWidgetItem());
    }
    if (count > 0) {
        // Needs count > 0, since clamp with an upper bound of -1 is undefined. A remembered row 5
        // in a palette of 4 becomes 3.
        remembered_ = std::clamp(remembered_, 0, count - 1);
        List->setCurrentRow(remembered_);
        // The old scroll position is restored first; scrollToItem then moves the list only if the
        // selected entry is out of view.
        List->verticalScrollBar()->setValue(top);
        List->scrollToItem(List->item(remembered_));
    }
    List->setUpdatesEnabled(true);
    overflow_ = count * ScaleByUIFont(kPaletteItemHeight) >= List->height() - 4;
    listedVersion_ = palette.Version;
    List->viewport()->update();
    UpdateMoveButtons();
}

void TFormatPalManager::UpdateMoveButtons() {
    const int32_t item = HighlightedItem();
    // The first entry cannot go up nor the last one down; with a single entry, or none
    // highlighted, both buttons are off.
    UpButton->setEnabled(item > 0);
    DownButton->setEnabled(item >= 0 && item < FormatPalette().Count() - 1);
}

void TFormatPalManager::RefreshIfChanged() {
    TFormatPalette& palette = FormatPalette();
    if (palette.Version != listedVersion_ || List->count() != palette.Count()) {
        RefreshList();
        // Stops the toggled handler, which would write the option back and lay the page out again.
        const QSignalBlocker blocker(DescriptionsBox);
        DescriptionsBox->setChecked((Options().Internal.InternalFlags & kPaletteDescriptionsBit) != 0);
        return;
    }
    const bool brushOn = services_.BrushOn && services_.BrushOn();
    // The leading digit keeps a brush that is on with an empty name ("1") apart from a brush that
    // is off ("0").
    const std::string brush = brushOn ? "1" + FormatBrushState().PaletteItemName : "0";
    if (brush != brushShown_) {
        brushShown_ = brush;
        List->viewport()->update();
    }
    UpdateMoveButtons();
}

void TFormatPalManager::Changed(int32_t select) {
    // Must be set before RefreshList, which selects this row and clamps it to the palette's range.
    remembered_ = select;
    RefreshList();
    if (services_.RequestUpdate) services_.RequestUpdate();
}

void TFormatPalManager::FocusDocument() {
    if (services_.FocusDocument) services_.FocusDocument();
}

void TFormatPalManager::AddFormat(const TCharFormat* format) {
    const int32_t item = FormatPalette().AddItem(format);
    Changed(item);
}

// Each case edits a copy and stores it only when the dialog reports a change, so cancelling leaves
// the item as it was. The palette is marked and the page refreshed only after a real change; an
// unknown command or no highlighted item does nothing.
void TFormatPalManager::EditItem(int32_t command) {
    TFormatPalette& palette = FormatPalette();
    const int32_t item = HighlightedItem();
    TStyle* style = palette.Item(item);
    if (!style) return;
    bool changed = false;
    switch (command) {
    case 15811: {
        TCharFormat format = style->CharFormat;
        changed = PanelServices().EditPaletteFont(format);
        if (changed) style->CharFormat = format;
        break;
    }
    case 15812: {
        TParFormat format = style->ParFormat;
        // The dialog gets a zeroed page setup when the palette's document has no section at 0.
        TPageSetup setup{};
        if (const TSection* section = palette.Document().GetSectionOf(0))
            setup = section->PageSetup;
        changed = PanelServices().EditPaletteParagraph(format, setup);
        if (changed) {
            // Written after the dialog, whatever it returned: item 0 gets style 1, item 1 gets
            // style 2.
            format[paStyle] = item + 1;
            style->ParFormat = format;
        }
        break;
    }
    case 15813: {
        std::string name = style->Name;
        const auto check = [&palette, item](const std::string& text) {
            return palette.CheckItemName(item, text);
        };
        // The name is checked again after the dialog, where an empty answer means it is accepted.
        // Confirming the old name is no change.
        changed = PanelServices().EditPaletteName(name, "Format Name", check) &&
                  check(name).empty() && name != style->Name;
        if (changed) style->SetNames(name, name);
        break;
    }
    case 15814: {
        int32_t code = style->HotKey;
        char caption[320];
        // A long name is cut to fit the buffer; snprintf still ends the text with a zero.
        std::snprintf(caption, sizeof caption, "Format Palette item (%s)", style->Name.c_str());
        changed = PanelServices().EditPaletteHotKey(code, caption) && code != style->HotKey;
        // The dialog may have taken the key from another owner, this palette's items too.
        if (changed) style = palette.Item(item);
        if (changed && style) style->HotKey = code;
        break;
    }
    default:
        return;
    }
    if (!changed) return;
    palette.MarkChanged();
    Changed(item);
}

void TFormatPalManager::DeleteItem() {
    TFormatPalette& palette = FormatPalette();
    const int32_t item = HighlightedItem();
    if (item < 0) return;
    if (ShowMessageBox("Are you sure that you want to delete the highlighted format?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    palette.DeleteItem(item);
    // The entry that moves into the gap is selected, or the new last one: deleting item 4 of 5
    // selects 3. An emptied palette gives 0, not -1.
    Changed(std::max(0, std::min(item, palette.Count() - 1)));
}

void TFormatPalManager::RestoreDefaults() {
    if (ShowMessageBox("Are you sure that you want to restore the default Format Palette?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    FormatPalette().LoadDefaults();
    Changed(0);
}

// The brush is loaded first because the host then applies what the brush holds; its former
// contents are replaced.
void TFormatPalManager::ApplyItem(int32_t item) {
    if (!FormatPalette().Item(item)) return;
    CopyPaletteItemToBrush(item);
    if (services_.ApplyBrushToSelection) services_.ApplyBrushToSelection();
    FocusDocument();
}

void TFormatPalManager::MoveItem(int32_t delta) {
    const int32_t item = HighlightedItem();
    // With nothing highlighted the item is -1, and the palette's answer decides whether to go on.
    // After a move the selection follows the format: item 3 moved up is selected as 2.
    if (!FormatPalette().MoveItem(item, delta)) return;
    Changed(item + delta);
    List->setFocus();
}

void TFormatPalManager::ItemClicked(int32_t item) {
    // A click loads the item only while the brush is on; otherwise it merely selects the row.
    if (item < 0 || !services_.BrushOn || !services_.BrushOn()) return;
    CopyPaletteItemToBrush(item);
    if (services_.RequestUpdate) services_.RequestUpdate();
    if (services_.RepaintFormatControls) services_.RepaintFormatControls();
    // The palette's version has not changed, but the mark of the brush's item has moved, so the
    // rows must be repainted here.
    List->viewport()->update();
    FocusDocument();
}

void TFormatPalManager::ItemDoubleClicked(int32_t item) {
    if (item < 0) {
        FocusDocument();
        return;
    }
    // With the brush on, the first click of the pair has already loaded the item through
    // ItemClicked.
    if (services_.BrushOn && services_.BrushOn()) return;
    TDoc* doc = services_.ActiveDocument ? services_.ActiveDocument() : nullptr;
    // With a selection the format is applied to it; without one, or without a document, it is
    // loaded into the brush.
    const int32_t command = doc && doc->HasSelection() ? kPaletteApplyCommand : kPaletteLoadCommand;
    if (services_.RunCommand) services_.RunCommand(command);
}

QString TFormatPalManager::ItemHint(int32_t item) const {
    if ((Options().Internal.InternalFlags & kPaletteDescriptionsBit) == 0) return {};
    const TStyle* style = FormatPalette().Item(item);
    if (!style) return {};
    QString text = QString::fromStdString(style->GetDescription(false));
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (style->HotKey != 0)
        text = QStringLiteral("%1 (%2)").arg(text, QString::fromStdString(HotKeyCodeToText(style->HotKey)));
    return text;
}

// Pictures are kept by item, state and size, and all are dropped when the palette's version
// changes. The returned reference lasts only until that happens, so it is for immediate drawing.
const QPixmap& TFormatPalManager::ItemPicture(int32_t item, QSize size, bool selected) {
    TFormatPalette& pal = FormatPalette();
    if (picturesVersion_ != pal.Version) {
        pictures_.clear();
        picturesVersion_ = pal.Version;
    }
    const bool brushMode = services_.BrushOn && services_.BrushOn();
    const bool brushItem = brushMode && pal.IsInFormatBrush(item);
    // Bit 1 is the brush's item, bit 2 the selected row. Selection is left out while the brush is
    // on, so the two are never set together.
    const int32_t state = (brushItem ? 1 : 0) | (!brushMode && selected ? 2 : 0);
    const auto key = std::make_tuple(item, state, size.width(), size.height());
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    QPixmap& pixmap = pictures_[key];
    std::unique_ptr<gdi::TCanvas> canvas =
        gdi::TCanvas::CreateImage(std::max(1, size.width()), std::max(1, size.height()));
    if (!canvas) return pixmap = QPixmap(size);
    TFormatPalette::TDrawOptions options;
    options.SelectionInset = 1;
    options.BrushItem = brushItem;
    options.Selected = (state & 2) != 0;
    // palette() is the widget's colour palette, which is why the local variable for the formats is
    // named pal.
    options.Background = PaletteColorRef(palette().base().color());
    pal.DrawItem(item, canvas.get(), {0, 0, size.width(), size.height()}, options);
    ++pictureDraws_;
    canvas->BeginDirectAccess();
    // This image only wraps the canvas's memory, with the stride turned from 32-bit words into
    // bytes. The copy below must be made before direct access ends and the canvas is destroyed.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), size.width(),
                       size.height(), canvas->StrideWords() * 4,
                       QImage::Format_RGB32);
    pixmap = QPixmap::fromImage(image.copy());
    canvas->EndDirectAccess();
    return pixmap;
}

// ---- the page as the board makes it ----

TFormatPalManager* FormatPalettePage() {
    return PalettePageInstance();
}

TFormatPalManager* CreateFormatPalettePage(QWidget* parent, TFormatPalPageServices services) {
    return new TFormatPalManager(std::move(services), parent);
}

void RefreshFormatPalettePage(TFormatPalManager& page) {
    page.RefreshIfChanged();
}

// Replaces the brush's character and paragraph formats together and records the item's name. The
// style name and rows left by an earlier source are cleared, so they do not mix with this item; an
// invalid index leaves the brush untouched.
void CopyPaletteItemToBrush(int32_t item) {
    const TStyle* style = FormatPalette().Item(item);
    if (!style) return;
    CharFormatClipboard() = style->CharFormat;
    SetParFormatClipboard(style->ParFormat, "");
    TFormatBrushState& brush = FormatBrushState();
    brush.PaletteItemName = style->Name;
    brush.StyleName.clear();
    brush.Rows.clear();
}

} // namespace vel
