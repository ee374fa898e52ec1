/*
 * Fills a toolbar button's drop-down menu according to its command number and opens the colour
 * picker that the colour buttons share. FillToolbarDropDown empties the menu and takes one branch:
 * a menu resource with extra items put in, or a list built here from galleries, palettes, files or
 * layouts. Picture items and the table size grid are widgets inside a QWidgetAction, so they close
 * the menu themselves on a click. Handlers capture plain values and look up the active document
 * when they run. Quick table previews and the colour form outlive a single opening and are reused
 * by the next.
 */
#include "shell/gui/ToolbarDropDownMenus.h"

#include "core/DisplayText.h"
#include "core/Settings.h"
#include "dialogs/gui/FontFrmt.h"
#include "docwindow/gui/DocPreview.h"
#include "engine/model/AutoList.h"
#include "engine/model/ColumnLayouts.h"
#include "engine/model/Document.h"
#include "engine/model/PageSetupPreview.h"
#include "engine/ops/ListGallery.h"
#include "engine/writers/Save.h"
#include "panels/ClipboardManager.h"
#include "panels/FormatPalette.h"
#include "panels/ListPreview.h"
#include "platform/gdi/Canvas.h"
#include "shell/ClipCommands.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/Sounds.h"
#include "shell/TableCommands.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandMenus.h"
#include "shell/gui/FormatPaletteCommands.h"
#include "shell/gui/LanguageCommands.h"
#include "shell/gui/MainForm.h"
#include "ui/ColorManager.h"
#include "ui/DrawingHelpers.h"
#include "ui/LangManager.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidgetAction>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vel {

namespace {

// A role's colour with red in the low byte, as the unpacking in paintEvent expects; the mask drops
// the top byte. Without a colour manager the answer is white for any role.
uint32_t SchemeColor(TColorRole role) {
    return ColorManager() ? static_cast<uint32_t>(ColorManager()->Current()[role]) & 0xFFFFFF
                          : 0xFFFFFFu;
}

// An owner-drawn item of a picture menu: the picture on the window colour, an optional bold
// caption in a strip under it, a 2-pixel frame that is blue while the pointer is over the
// item and silver otherwise, and a cyan frame inside it for the item that is current. A
// click triggers the item's action and closes the menu.
class TPictureMenuItem : public QWidget {
public:
    // A captionHeight of 0 means no strip is drawn, though the action still has its text. The
    // action owns this widget once it is its default widget, so the reference stays valid for the
    // widget's life.
    TPictureMenuItem(QWidgetAction& action, QPixmap picture, QString caption, int captionHeight,
                     bool current)
        : action_(action), picture_(std::move(picture)), caption_(std::move(caption)),
          captionHeight_(captionHeight), current_(current) {
        setMouseTracking(true);
        // Makes Qt send the HoverEnter and HoverLeave events that event() turns into repaints.
        setAttribute(Qt::WA_Hover);
    }
    // The 4 extra pixels are the 2-pixel frame on both sides: a 70 x 50 picture without caption
    // gives 74 x 54. The size is taken in device-independent pixels, so a high-density pixmap does
    // not enlarge the item. An item without a picture gets a blank area 20 pixels high.
    QSize sizeHint() const override {
        const QSize p = picture_.isNull() ? QSize(kQuickTablePreviewWidth, 20)
                                          : picture_.deviceIndependentSize().toSize();
        return {p.width() + 4, p.height() + captionHeight_ + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const uint32_t window = SchemeColor(crPageBackground), text = SchemeColor(crAutoText);
        painter.fillRect(rect(),
                         QColor(window & 0xFF, (window >> 8) & 0xFF, (window >> 16) & 0xFF));
        if (!picture_.isNull()) painter.drawPixmap(2, 2, picture_);
        if (captionHeight_ > 0) {
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(QColor(text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF));
            painter.drawText(QRect(2, height() - captionHeight_ - 2, width() - 4, captionHeight_),
                             Qt::AlignCenter, caption_);
        }
        // The second test covers the keyboard: an item reached with the arrow keys is the menu's
        // active action without the pointer being over it.
        const bool hot = underMouse() || (Menu() && Menu()->activeAction() == &action_);
        QPen frame(hot ? QColor(0, 0, 255) : QColor(0xC0, 0xC0, 0xC0), 2);
        frame.setJoinStyle(Qt::MiterJoin);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on its path, so the path runs 1 pixel inside the edge; on the
        // edge itself half of the frame would be clipped.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (current_) {
            // Setting a plain colour also brings the pen back to 1 pixel. Qt draws an integer
            // rectangle one pixel beyond its width and height, hence -4 against 3: the cyan line
            // lies 3 pixels in from all four edges.
            painter.setPen(QColor(0, 0xFF, 0xFF));
            painter.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
        return QWidget::event(e);
    }
    // Releasing outside the item does nothing, so a press can be taken back by dragging away. The
    // menu closes before the action triggers, so the handler runs without the popup in front.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!rect().contains(e->position().toPoint())) return;
        if (QMenu* menu = Menu()) menu->close();
        action_.trigger();
    }

private:
    // QMenu becomes the widget's parent when the action is added to it. Before that the result may
    // be null, which is why the callers test it.
    QMenu* Menu() const { return qobject_cast<QMenu*>(parentWidget()); }
    QWidgetAction& action_;
    QPixmap picture_;
    QString caption_;
    int captionHeight_;
    bool current_;
};

// Adds an owner-drawn picture item; the action keeps the caption and the picture as its
// text and icon.
QAction* AddPictureItem(QMenu& menu, const QString& caption, const QPixmap& picture,
                        int captionHeight, bool current) {
    // Parented to the menu, so the item goes when the menu is cleared or destroyed.
    auto* action = new QWidgetAction(&menu);
    action->setText(caption);
    if (!picture.isNull()) action->setIcon(QIcon(picture));
    // Has to come before addAction: the menu asks the action for its widget at the moment it is
    // added.
    action->setDefaultWidget(
        new TPictureMenuItem(*action, picture, caption, captionHeight, current));
    menu.addAction(action);
    return action;
}

void FillUnderlines(QMenu& menu) {
    const int32_t current = CurrentUnderlineKind(GetCommandManager());
    const int height = menu.fontMetrics().height() + 6;
    // Each kind is its sample drawn across the item at its own size (a menu icon would shrink
    // it to a few pixels); the two kinds without a line of their own are named.
    for (int32_t kind : UnderlineKinds) {
        // Kinds 0 and 2 both start from the sample of kind 0 and get their caption painted over
        // it.
        const bool named = kind == 0 || kind == 2;
        QPixmap sample = UnderlinePixmap(named ? 0 : kind, 100, height);
        const QString caption = kind == 0   ? QStringLiteral("(None)")
                                : kind == 2 ? QStringLiteral("Words only")
                                            : QString();
        // The words go into the pixmap because the item is made with a caption height of 0. The
        // inner scope ends the painter before the pixmap is copied into the item.
        if (named) {
            QPainter painter(&sample);
            painter.setPen(Qt::black);
            painter.drawText(sample.rect(), Qt::AlignCenter, caption);
        }
        QAction* item = AddPictureItem(menu, caption, sample, 0, kind == current);
        SetMenuItemTag(item, kind);
        item->setCheckable(true);
        item->setChecked(kind == current);
        QObject::connect(item, &QAction::triggered, [kind] {
            GetCommandManager().ExecuteWithParam(cmUnderlineKind, TUnderlineKindParam{kind});
        });
    }
}

QString GalleryCaption(const TAutoList& list) {
    return QString::fromStdU16String(ListGalleryCaption(list, GetActiveDocument()));
}

QPixmap CanvasPixmap(gdi::TCanvas& canvas);

// A gallery entry's picture on the window colour, the kind's default marked. Sizes by kind:
// bullets 70 x 50, numbering 90 x 120, outline lists 120 x 200.
QPixmap GalleryPicture(const TAutoList* list, int32_t kind) {
    static constexpr gdi::TRect Sizes[3] = {{0, 0, 70, 50}, {0, 0, 90, 120}, {0, 0, 120, 200}};
    // The clamp keeps the index inside the three sizes whatever kind is passed.
    const gdi::TRect rect = Sizes[std::clamp(kind, 0, 2)];
    auto canvas = gdi::TCanvas::CreateImage(rect.Width(), rect.Height());
    // The test for a list comes first so that the "(None)" entry, whose list is null, cannot match
    // a missing default and be marked.
    const uint32_t flags = list && list == ListGalleryDefault(kind) ? uint32_t{lpDefaultMark} : 0u;
    GenerateListPreview({list, false}, kNoChosenLevel, GetActiveDocument(),
                        SchemeColor(crPageBackground), nullptr, nullptr, flags, kFittingLevels,
                        rect, *canvas);
    return CanvasPixmap(*canvas);
}

void FillGallery(QMenu& menu, int32_t command) {
    LoadListGallery(false);
    const int32_t current = CurrentGalleryEntry(command);
    // The gallery commands are numbered in the order of the kinds: 9320 gives 0, 9321 gives 1 and
    // 9322 gives 2, the same index GalleryPicture uses for its sizes.
    const int32_t kind = command - 9320;
    const std::vector<const TAutoList*>& entries = ListGalleryKind(kind);
    // Starts at -1 for the "(None)" item. The size is cast to a signed type because -1 compared
    // with an unsigned size would turn into a huge number and the loop would not run at all.
    for (int32_t i = -1; i < static_cast<int32_t>(entries.size()); ++i) {
        const TAutoList* list = i < 0 ? nullptr : entries[static_cast<size_t>(i)];
        const QString caption = i < 0 ? QStringLiteral("(None)") : GalleryCaption(*list);
        QAction* item = AddPictureItem(menu, caption.isEmpty() ? QStringLiteral(" ") : caption,
                                       GalleryPicture(list, kind), 0, i == current);
        SetMenuItemTag(item, i);
        item->setCheckable(true);
        item->setChecked(i == current);
        QObject::connect(item, &QAction::triggered,
                         [command, i] { ChooseGalleryEntry(GetCommandManager(), command, i); });
    }
}

// Owned by the main window, so that it goes (without a choice) when the window closes.
QPointer<TColorPalForm>& ColorForm() {
    // The QPointer becomes null by itself when the main window destroys the form, and
    // OpenColorDropDown then makes a new one.
    static QPointer<TColorPalForm> form;
    return form;
}

// The clipboard history after the paste options: one item per entry, newest first, that
// pastes it, then "Cl&ear Clipboard History".
void AddClipboardHistory(QMenu& menu) {
    TClipboardManager* clipboard = ClipboardManager();
    if (!clipboard || clipboard->History.empty()) return;
    if (!menu.actions().isEmpty()) menu.addSeparator();
    for (size_t i = 0; i < clipboard->History.size(); ++i) {
        // Escaped so that an "&" in the copied text shows as a character instead of marking an
        // access key.
        QAction* item = menu.addAction(
            QString::fromStdString(EscapeAmpersands(clipboard->History[i]->Caption)));
        // Keeps the entry's index and asks for the manager again on the click, so no pointer into
        // the history is held while the menu is open.
        QObject::connect(item, &QAction::triggered, [i] {
            if (TClipboardManager* c = ClipboardManager())
                c->PasteHistoryItem(i, [] { return GetCommandManager().Execute(3360); });
        });
    }
    menu.addSeparator();
    QAction* clear = menu.addAction(QStringLiteral("Cl&ear Clipboard History"));
    SetMenuItemTag(clear, 355);
    QObject::connect(clear, &QAction::triggered, [] { GetCommandManager().Execute(355); });
}

// The position among the menu's own items, separators included and sub-menus not searched; -1 when
// no item has the tag. FillToolbarDropDown adds 1 to it to insert right after the item.
int IndexOfTag(const QMenu& menu, int32_t tag) {
    const QList<QAction*> items = menu.actions();
    for (int i = 0; i < items.size(); ++i)
        if (MenuItemTag(items[i]) == tag) return i;
    return -1;
}

// The history's files at the top of the menu, each named by its file (shortened to the
// menu's width, "&" kept as itself); choosing one inserts it into the active document.
void InsertRecentFiles(QMenu& menu, TFileHistory which) {
    const std::vector<std::string> files = Options().RecentLists[which].Items;
    if (files.empty()) return;
    // The item that was on top before. Each file is inserted in front of it, which keeps the files
    // in list order; in an empty menu it is null and insertAction appends instead.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    const QFontMetrics metrics(menu.font());
    const TTextMeasure measure = [metrics](std::string_view text) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    for (const std::string& file : files) {
        // Shortened first and escaped afterwards, so a doubled "&" does not count towards the
        // width. The limit is 50 average characters: 350 pixels for a font averaging 7.
        const std::string caption =
            EscapeAmpersands(ShortenPathToWidth(file, measure, metrics.averageCharWidth() * 50));
        auto* item = new QAction(QString::fromStdString(caption), &menu);
        menu.insertAction(first, item);
        // The full path is captured, as the item's text may be shortened and cannot be used to
        // find the file.
        QObject::connect(item, &QAction::triggered, [file] {
            TDoc* doc = GetActiveDocument();
            if (!doc) return;
            doc->InsertFile(file, 7); // a picture file goes in as a picture
            RequestInterfaceUpdate();
        });
    }
    // Only a menu that already had items needs a line between them and the files.
    if (first) menu.insertSeparator(first);
}

// A cell alignment's picture where the toolbar strip has none: a cell with three lines of
// text placed by the command's vertical ((id - 16120) div 3) and paragraph ((id - 16120)
// mod 3) alignment.
QPixmap CellAlignmentPicture(int32_t id) {
    // For 16125 the offset is 5, so vertical is 1 and horizontal is 2: the middle row, right
    // aligned. The lines then lie at y 9, 11 and 13, and their left ends at x 6, 10 and 6.
    const int32_t vertical = (id - 16120) / 3, horizontal = (id - 16120) % 3;
    QPixmap pixmap(23, 23);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(1, 1, 20, 20);
    const int32_t widths[3] = {13, 9, 13};
    const int32_t top = 4 + vertical * 5;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t w = widths[k];
        // Left starts at 4, centre splits what is left of the 23 pixels, and right ends just
        // before 19, so the lines keep clear of the cell's border.
        const int32_t x = horizontal == 0 ? 4 : horizontal == 1 ? (23 - w) / 2 : 19 - w;
        painter.fillRect(x, top + 2 * k, w, 1, Qt::black);
    }
    return pixmap;
}

// The cell alignments (16120 to 16128, in the menu or a sub-menu of it) show their toolbar
// glyphs.
void ShowCellAlignmentGlyphs(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        // Sub-menus are handled first, and the item that opens one is still checked for its own
        // tag below.
        if (QMenu* sub = item->menu()) ShowCellAlignmentGlyphs(*sub);
        const int32_t id = MenuItemTag(item);
        if (id < 16120 || id > 16128) continue;
        const QImage glyph = DrawCommandGlyph(id);
        item->setIcon(QIcon(glyph.isNull() ? CellAlignmentPicture(id) : QPixmap::fromImage(glyph)));
    }
}

QPixmap CanvasPixmap(gdi::TCanvas& canvas) {
    canvas.BeginDirectAccess();
    // This image only wraps the canvas memory, with a line length of StrideWords() * 4 bytes. The
    // deep copy below must be taken before EndDirectAccess, so that the pixmap does not depend on
    // the canvas, which the callers destroy soon after.
    const QImage image(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.Width(),
                       canvas.Height(), canvas.StrideWords() * 4, QImage::Format_RGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    canvas.EndDirectAccess();
    return pixmap;
}

// The page at the caret with the preset's columns, the section's line between columns and
// the default scope, its longer side 72 pixels.
QPixmap ColumnPresetPicture(const TPageSetup& setup, int32_t preset, int32_t lineBetween) {
    // At least 1 each, because both are used as divisors below.
    const int32_t w = std::max(1, setup[psWidth]), h = std::max(1, setup[psHeight]);
    const int32_t longer = 72;
    // The shorter side is scaled in proportion but kept at 8 or more, so a very narrow page stays
    // visible. A page of 210 x 297 gives 72 * 210 / 297 = 50 by 72, and with the 16 added pixels a
    // canvas of 66 x 88.
    const int32_t pw = w >= h ? longer : std::max(8, longer * w / h);
    const int32_t ph = h >= w ? longer : std::max(8, longer * h / w);
    auto canvas = gdi::TCanvas::CreateImage(pw + 16, ph + 16);
    if (!canvas) return {};
    const gdi::TColorRef window = SchemeColor(crPageBackground);
    canvas->FillRect({0, 0, canvas->Width(), canvas->Height()}, window);
    canvas->SetBrush({false, window});
    // A copy, so setting the line below leaves the shared preset table alone. An undefined
    // lineBetween keeps the preset's own value.
    TSectionFormat format = ColumnPresets()[static_cast<size_t>(preset)];
    if (lineBetween != UNDEFINED_VALUE) format[sfLineBetween] = lineBetween;
    DrawPageSetupPreview(*canvas, {0, 0, canvas->Width(), canvas->Height()}, setup, 0, 0, nullptr,
                         &format);
    return CanvasPixmap(*canvas);
}

void FillColumnPresets(QMenu& menu) {
    TDoc* doc = GetActiveDocument();
    TPageSetup setup;
    int32_t lineBetween = UNDEFINED_VALUE;
    // The presets must be computed before the loop below, since ColumnPresetPicture reads the
    // table they are stored in. Without a document the items appear with captions only and the
    // empty setup is not drawn.
    if (doc) {
        doc->GetCaretPageSetup(setup);
        // "Left" and "Right" follow the text width at the caret.
        ComputeColumnPresets(setup);
        TSectionFormat current;
        doc->GetSelectionSectionFormat(current);
        lineBetween = current[sfLineBetween];
    }
    QFont bold = menu.font();
    bold.setBold(true);
    for (const TColumnPresetItem& preset : ColumnPresetItems) {
        QAction* item = AddPictureItem(
            menu, QString::fromUtf8(preset.Caption),
            doc ? ColumnPresetPicture(setup, preset.Preset, lineBetween) : QPixmap(), 30, false);
        SetMenuItemTag(item, preset.Preset);
        item->setFont(bold);
        // Copied into a local so that the handler holds the number and not a reference to the
        // loop's item.
        const int32_t index = preset.Preset;
        QObject::connect(item, &QAction::triggered, [index] { ApplyColumnPreset(index); });
    }
}

// A quick table's picture: its first page painted at the text width into a strip as high as
// the screen, the content from its top line copied 6 pixels below the top of a 250 x 100
// image (from its left edge), its bottom 40 rows fading into the window colour. Null when the file
// gives none.
QPixmap MakeQuickTablePreview(const std::string& file, gdi::TColorRef window,
                              int32_t screenHeight) {
    struct stat info {};
    // A missing or oversized file is turned down here, before the cost of loading it into a
    // previewer.
    if (stat(file.c_str(), &info) != 0 || info.st_size > kQuickTablePreviewMaxBytes) return {};
    TDocPreviewer previewer;
    if (!previewer.LoadFile(file, 7)) return {};
    std::unique_ptr<gdi::TCanvas> page =
        gdi::TCanvas::CreateImage(kQuickTablePreviewWidth, std::max(200, screenHeight));
    if (!page) return {};
    page->FillRect({0, 0, page->Width(), page->Height()}, window);
    previewer.DrawToBitmap(page, true);
    // The content is searched against the same colour the page was filled with; another colour
    // here would make the blank page count as content.
    const gdi::TRect content = GetBitmapContentRect(*page, window);
    QImage image(kQuickTablePreviewWidth, kQuickTablePreviewHeight, QImage::Format_RGB32);
    const QColor back(gdi::RedOf(window), gdi::GreenOf(window), gdi::BlueOf(window));
    image.fill(back);
    // A page without content leaves the image plain. The painter's scope ends before the rows are
    // changed directly below.
    if (!content.IsEmpty()) {
        const QPixmap whole = CanvasPixmap(*page);
        QPainter painter(&image);
        painter.drawPixmap(QPoint(0, 6), whole,
                           QRect(content.Left, content.Top, kQuickTablePreviewWidth,
                                 kQuickTablePreviewHeight - 6));
    }
    // Runs over the last 40 rows, y 60 to 99 in an image 100 high.
    for (int32_t k = 0; k < 40; ++k) {
        const int32_t y = kQuickTablePreviewHeight - 40 + k;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Grows from 6 of 256 in the first row to 256 in the last, which is therefore exactly the
        // window colour. Half way, at k = 19, it is 128: a black pixel on a white window becomes
        // 255 * 128 / 256 = 127.
        const int32_t weight = (k + 1) * 256 / 40; // of the window colour
        for (int32_t x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            auto mix = [weight](int from, int to) { return from + (to - from) * weight / 256; };
            row[x] = qRgb(mix(qRed(c), back.red()), mix(qGreen(c), back.green()),
                          mix(qBlue(c), back.blue()));
        }
    }
    return QPixmap::fromImage(image);
}

// Rows x columns picked by moving over the cells; the caption under them says the size.
class TTableSizeGrid : public QWidget {
public:
    explicit TTableSizeGrid(QWidgetAction& action) : action_(action) {
        setObjectName(QStringLiteral("tableSizeGrid"));
        // Without tracking, move events would arrive only while a button is held, and the pick
        // could not follow a free pointer.
        setMouseTracking(true);
    }
    QSize sizeHint() const override {
        return {2 * kTableGridMargin + kTableGridColumns * kTableGridCell,
                2 * kTableGridMargin + kTableGridRows * kTableGridCell + CaptionHeight()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        for (int32_t r = 0; r < kTableGridRows; ++r)
            for (int32_t c = 0; c < kTableGridColumns; ++c) {
                // Starts 1 pixel into its square and is 3 smaller. The outline adds one pixel to
                // the right and the bottom, so one pixel stays free on all sides and neighbouring
                // cells are 2 apart.
                const QRect cell(kTableGridMargin + c * kTableGridCell + 1,
                                 kTableGridMargin + r * kTableGridCell + 1, kTableGridCell - 3,
                                 kTableGridCell - 3);
                // The pick is the block from the top left cell to the one under the pointer.
                const bool picked = r < rows_ && c < columns_;
                painter.fillRect(cell, picked ? QColor(200, 223, 247) : QColor(Qt::white));
                painter.setPen(picked ? QColor(52, 101, 164) : QColor(160, 160, 160));
                painter.drawRect(cell);
            }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(
            QRect(0, height() - CaptionHeight() - kTableGridMargin, width(), CaptionHeight()),
            Qt::AlignCenter, Caption());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint() - QPoint(kTableGridMargin, kTableGridMargin);
        // The negative side needs its own test: integer division rounds towards zero, so a point
        // just left of the grid would otherwise count as column 1.
        const bool inside = at.x() >= 0 && at.y() >= 0 &&
                            at.x() < kTableGridColumns * kTableGridCell &&
                            at.y() < kTableGridRows * kTableGridCell;
        // Counts from 1, with 0 for nothing picked. With cells of 20 pixels, x = 45 gives 45 / 20
        // + 1 = 3 columns. Rows and columns become 0 together, which Caption() relies on.
        const int32_t columns = inside ? at.x() / kTableGridCell + 1 : 0;
        const int32_t rows = inside ? at.y() / kTableGridCell + 1 : 0;
        // Movement inside the same cell causes no repaint.
        if (rows == rows_ && columns == columns_) return;
        rows_ = rows;
        columns_ = columns;
        update();
    }
    void leaveEvent(QEvent*) override {
        rows_ = columns_ = 0;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Brings the pick up to the release point first, so letting go on the margin or the
        // caption gives 0 and inserts nothing.
        mouseMoveEvent(e);
        if (rows_ == 0 || columns_ == 0) return;
        // Copied before the menu closes, because closing can bring a leaveEvent that sets both
        // members back to 0.
        const int32_t rows = rows_, columns = columns_;
        if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
        TDoc* doc = GetActiveDocument();
        // Checked at the click, as the document or the command's state may differ from when the
        // menu was filled.
        if (!doc || !GetCommandManager().IsEnabled(15900)) return;
        InsertTableOfSize(*doc, rows, columns);
    }

private:
    int32_t CaptionHeight() const { return fontMetrics().height() + 4; }
    // Rows come first: 3 rows and 4 columns read "3 x 4 Table". With nothing picked the action's
    // text, "Insert Table", is shown.
    QString Caption() const {
        if (rows_ == 0) return action_.text();
        return QStringLiteral("%1 x %2 Table").arg(rows_).arg(columns_);
    }
    QWidgetAction& action_;
    int32_t rows_ = 0, columns_ = 0;
};

void AddTableSizeGrid(QMenu& menu) {
    auto* action = new QWidgetAction(&menu);
    action->setText(QStringLiteral("Insert Table"));
    action->setDefaultWidget(new TTableSizeGrid(*action));
    menu.addAction(action);
}

// The Format Brush's drop-down: every Format Palette item as its sample with its hot key.
// Choosing one applies it to the selection while the brush is off, else loads it onto the
// brush.
void FillFormatPaletteItems(QMenu& menu) {
    TFormatPalette& palette = FormatPalette();
    const bool brushOn = GetCommandManager().MainFormMode == mmFormatBrush;
    const int32_t height = 28;
    TFormatPalette::TDrawOptions options;
    options.ShowHotKey = true;
    const QColor window = menu.palette().base().color();
    options.Background = gdi::MakeRgb(static_cast<uint8_t>(window.red()),
                                      static_cast<uint8_t>(window.green()),
                                      static_cast<uint8_t>(window.blue()));
    // A first pass without a canvas only measures, so that all the samples share one width: the
    // widest plus 10, no less than 100 and no more than 600. A widest sample of 180 gives 190.
    int32_t width = 100;
    for (int32_t i = 0; i < palette.Count(); ++i)
        width = std::max(width, palette.DrawItem(i, nullptr, {0, 0, 600, height}, options) + 10);
    width = std::min(width, 600);
    for (int32_t i = 0; i < palette.Count(); ++i) {
        options.BrushItem = brushOn && palette.IsInFormatBrush(i);
        std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(width, height);
        // A sample that gets no canvas is left out; the others keep their palette index as tag, so
        // choosing them still finds the right item.
        if (!canvas) continue;
        palette.DrawItem(i, canvas.get(), {0, 0, width, height}, options);
        const QString caption = QString::fromStdString(palette.SampleText(i, true));
        QAction* item = AddPictureItem(menu, caption, CanvasPixmap(*canvas), 0, false);
        SetMenuItemTag(item, i);
        QObject::connect(item, &QAction::triggered, [i] {
            // The brush mode is read again here rather than taken from brushOn, so the choice
            // follows the state at the click.
            const TDoc* doc = GetActiveDocument();
            if (doc && doc->HasSelection() && GetCommandManager().MainFormMode != mmFormatBrush)
                ApplyFormatPaletteItemToSelection(i);
            else
                LoadFormatBrushFromPalette(i);
        });
    }
}

void FillQuickTables(QMenu& menu) {
    TQuickTablePreviews& cache = QuickTablePreviews();
    std::vector<TQuickTableFile> files = QuickTableList(GetClipLibraryFolder());
    // With no files the cache is emptied too, so files that turn up later are previewed afresh.
    // The edit items are not added in this case.
    if (files.empty()) {
        cache.Files.clear();
        cache.Images.clear();
        return; // "(Empty)"
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The 34 are the 30-pixel caption strip passed to AddPictureItem and the 4 of the frame in
    // sizeHint(); a change to either has to be made here as well.
    const int32_t itemHeight = kQuickTablePreviewHeight + 34;
    // The menu drops from the toolbars at the top of the work area.
    const TDropDownColumns columns = ComputeDropDownColumns(static_cast<int32_t>(files.size()) + 1,
                                                            itemHeight, area.height() - 100, 0);
    bool more = false;
    // Limits the list to what the columns can hold; more decides below whether the "More..." item
    // is added.
    const int32_t shown = QuickTablesShown(static_cast<int32_t>(files.size()), columns.Rows,
                                           area.width(), kQuickTablePreviewWidth, more);
    // Cut before the comparison, so the cache describes just the shown files and Images[i] always
    // belongs to files[i]. A different number of shown files also rebuilds it.
    files.resize(static_cast<size_t>(shown));
    // Previews only for what the menu shows, made again when a name or a time changed.
    if (files != cache.Files) {
        cache.Files = files;
        cache.Images.clear();
        const gdi::TColorRef window = SchemeColor(crPageBackground);
        // One image is stored for each file, a null one on failure, which keeps the two lists in
        // step.
        for (const TQuickTableFile& file : files)
            cache.Images.push_back(MakeQuickTablePreview(file.Name, window, area.height()));
        ++cache.Builds;
    }
    if (!menu.actions().isEmpty()) menu.addSeparator(); // under the size grid
    for (size_t i = 0; i < files.size(); ++i) {
        const QFileInfo info(QString::fromStdString(files[i].Name));
        QPixmap picture = cache.Images[i];
        QAction* item = AddPictureItem(menu, info.completeBaseName(), picture, 30, false);
        if (picture.isNull()) item->setIcon(QIcon());
        QObject::connect(item, &QAction::triggered,
                         [name = files[i].Name] { InsertClipFile(GetCommandManager(), name); });
    }
    for (const char* caption : {"Edit Quick Tables...", "More..."}) {
        // Ends the loop at "More..." unless it is wanted, so that caption has to stay last. Both
        // items run the same command, and the last one added ends up as the menu's default.
        if (caption[0] == 'M' && !more) break;
        QAction* edit = menu.addAction(QString::fromUtf8(caption));
        SetMenuItemTag(edit, 5260);
        menu.setDefaultAction(edit);
        QObject::connect(edit, &QAction::triggered, [] { GetCommandManager().Execute(5260); });
    }
}

} // namespace

// Lives until the program ends, so reopening the menu with unchanged files loads no documents.
TQuickTablePreviews& QuickTablePreviews() {
    static TQuickTablePreviews cache;
    return cache;
}

void FillToolbarDropDown(QMenu& menu, int32_t command) {
    PlaySoundEvent(400);
    // Menus are refilled at each opening: the old items and their handlers go first, or the
    // entries would pile up.
    menu.clear();
    menu.setStyleSheet(QString());
    if (const char* resource = DropDownMenuResource(command)) {
        // Loaded, bound and updated in this order before further items are put in; those added
        // below connect their own handlers.
        LoadMenuFromResource(menu, resource);
        ShellServices().BindMenu(menu);
        ShellServices().UpdateMenu(menu);
        // Null when other shell services are installed; the recent documents and favourites are
        // then left out and the rest of the menu still works.
        auto* shell = dynamic_cast<TCommandShellServices*>(&ShellServices());
        if (command == 120 && shell) {
            // The recent documents after "Open recent" (its item stays first).
            const int at = IndexOfTag(menu, 1300);
            if (at >= 0) shell->BuildRecentDocumentsItems(menu, at + 1);
        } else if (command == 1260 && shell) {
            const int at = IndexOfTag(menu, 1250);
            if (at >= 0) shell->BuildFavoritesItems(menu, at + 1);
            RemoveRedundantSeparators(menu);
        } else if (command == 3600) {
            InsertRecentFiles(menu, fhPictureFiles);
        }
        if (command == 3360) AddClipboardHistory(menu);
    } else if (command == 3620) {
        // The recent inserted files, then the insertion menu; nothing without a recent file.
        if (!Options().RecentLists[fhInsertDocFiles].Items.empty()) {
            LoadMenuFromResource(menu, "INSFILE");
            ShellServices().BindMenu(menu);
            ShellServices().UpdateMenu(menu);
            InsertRecentFiles(menu, fhInsertDocFiles);
        }
    } else if (command == 12160) {
        FillUnderlines(menu);
    } else if (IsGalleryCommand(command)) {
        FillGallery(menu, command);
    } else if (command == 3960) {
        TLayoutManager& layouts = GetLayoutManager();
        // Refreshed before the pairs are built, so that they come from the current keyboard
        // layouts.
        layouts.Refresh();
        for (const TLayoutPairItem& pair : KeyboardLayoutPairs(layouts)) {
            if (pair.StartsGroup && !menu.actions().isEmpty()) menu.addSeparator();
            QAction* item = menu.addAction(QString::fromStdString(pair.Caption));
            // Packs both layouts into one number, the target in the low byte: source 2 and target
            // 1 give 2 * 256 + 1 = 513.
            SetMenuItemTag(item, pair.Target + 256 * pair.Source);
            if (pair.Default) menu.setDefaultAction(item);
            const TLayoutConversionParam param{2, static_cast<uint8_t>(pair.Source),
                                               static_cast<uint8_t>(pair.Target)};
            QObject::connect(item, &QAction::triggered, [param] {
                GetCommandManager().ExecuteWithParam(cmConvertKeyboardLayout, param);
            });
        }
    } else if (command == 15900) {
        // Selected text is converted by the button itself: the grid inserts a new table.
        const TDoc* doc = GetActiveDocument();
        // The grid comes first because FillQuickTables puts a separator only under items already
        // there. With a selection the menu starts with the quick tables.
        if (doc && !doc->HasSelection()) AddTableSizeGrid(menu);
        FillQuickTables(menu);
    } else if (command == 12440) {
        BuildLanguageMenu(menu, GetCommandManager()); // nothing without recent languages
    } else if (command == 3540 || command == 3560) {
        for (const TDateTimeItem& format : DateTimeDropDownItems(command)) {
            QAction* item = menu.addAction(QString::fromStdString(format.Caption));
            SetMenuItemTag(item, format.Command);
            if (format.Default) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                menu.setDefaultAction(item);
            }
            const int32_t id = format.Command;
            QObject::connect(item, &QAction::triggered, [id] { GetCommandManager().Execute(id); });
        }
    } else if (command == 15600) {
        FillColumnPresets(menu);
    } else if (command == 702) {
        FillFormatPaletteItems(menu);
    }
    // Done last, since it sets icons on items that must already be loaded, including those in
    // sub-menus.
    if (command == 16170) ShowCellAlignmentGlyphs(menu);
    // The other drop-downs (recent files, the clipboard history) offer nothing in this
    // version.
    if (menu.actions().isEmpty())
        menu.addAction(command == 3620 ? QStringLiteral("(No history)") : QStringLiteral("(Empty)"))
            ->setEnabled(false);
}

// Null until a colour drop-down has first been opened, and again after the form is destroyed; it
// may also be hidden.
TColorPalForm* ColorDropDownForm() {
    return ColorForm().data();
}

void OpenColorDropDown(QWidget& button, int32_t command) {
    if (!IsColorDropDownCommand(command)) return;
    QPointer<TColorPalForm>& form = ColorForm();
    if (!form) {
        form = new TColorPalForm();
        // The flags are passed along because setParent without them would reset them and turn the
        // popup into a child drawn inside the main window.
        if (QWidget* main = GetMainForm()) form->setParent(main, form->windowFlags());
    }
    TColorPal& pal = *form->Palette;
    const TColorDropDownSetup setup = ColorDropDownSetup(command);
    // The one form serves all colour commands, so everything that depends on the command is set
    // again at each opening.
    pal.HasSpecial1 = true;
    pal.HasSpecial2 = false;
    pal.SpecialValues[0] = kAutomaticColor;
    pal.SpecialCaptions[0] = setup.Caption;
    pal.SpecialSwatches[0] = SchemeColor(setup.WindowSwatch ? crPageBackground : crAutoText);
    pal.SelectedColor = setup.Selected;
    pal.Context = command;
    // The choice belongs to the document the picker opened over; once another one is
    // active (or none) it does nothing.
    TDoc* document = GetActiveDocument();
    // Replaces the handler of the previous opening. The document pointer is only compared and not
    // followed, so it does no harm if that document has been closed meanwhile.
    pal.OnSelect = [command, document, f = form.data()] {
        const uint32_t color = f->Palette->SelectedColor;
        f->hide();
        if (GetActiveDocument() != document) return;
        ColorChosen(GetCommandManager(), command, static_cast<int32_t>(color));
    };
    // Called after the special entry and the selection are set and before the form takes over the
    // palette's size.
    pal.BuildColorButtons();
    form->resize(pal.size());
    QPoint at = button.mapToGlobal(QPoint(0, button.height()));
    if (const QScreen* screen = button.screen()) {
        const QRect area = screen->availableGeometry();
        // Moves above the button when there is no room below. With a button at y 1000, 24 high, a
        // form of 200 and a work area ending at 1039, 1224 is too low and the form goes to 800.
        if (at.y() + form->height() > area.bottom())
            at.setY(button.mapToGlobal(QPoint(0, 0)).y() - form->height());
        if (at.x() + form->width() > area.right()) at.setX(area.right() - form->width());
        // Applied after the right edge, so a form wider than the screen keeps its left side
        // visible.
        at.setX(std::max(at.x(), area.left()));
    }
    form->move(at);
    form->show();
    form->raise();
}

} // namespace vel
