#pragma once
// The Control Board's Format Palette page: the palette's items as formatted samples, the
// "Popup descriptions" hints, the two move buttons and the page's commands (add, edit,
// delete, restore, apply, load onto the Format Brush). One page exists at a time; the
// commands reach it through FormatPalettePage().
//
// Item pictures are drawn through the palette's scratch document and kept until the
// palette changes (its version), the list's width changes or the brush's item changes.

#include "core/HookSlots.h"
#include "engine/model/Formats.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <tuple>

class QCheckBox;
class QLabel;
class QToolButton;

namespace vel {

class TDoc;
class TFormatPalManager;

struct TFormatPalPageServices {
    std::function<TDoc*()> ActiveDocument;
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> FocusDocument;
    std::function<void()> RequestUpdate;
    std::function<void()> RepaintFormatControls;
    // The Format Brush is on.
    std::function<bool()> BrushOn;
    // Applies the Format Brush's formats to the active document's selection as the palette
    // does (command 15550, the caret left where the brush puts it).
    std::function<void()> ApplyBrushToSelection;
    // The toolbar glyph of a command id (the move buttons' arrows).
    std::function<QImage(int32_t id)> CommandGlyph;
};
VEL_HOOK_SLOTS(TFormatPalPageServices, ActiveDocument, RunCommand, FocusDocument, RequestUpdate,
               RepaintFormatControls, BrushOn, ApplyBrushToSelection, CommandGlyph)

class TFormatPalListBox : public QListWidget {
public:
    explicit TFormatPalListBox(TFormatPalManager& page);

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TFormatPalManager& page_;
};

class TFormatPalManager : public QWidget {
public:
    explicit TFormatPalManager(TFormatPalPageServices services, QWidget* parent = nullptr);
    ~TFormatPalManager() override;

    QLabel* CaptionLabel = nullptr;
    TFormatPalListBox* List = nullptr;
    QCheckBox* DescriptionsBox = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

    // 15800 with none; the document window's format picking with the clicked format.
    void AddFormat(const TCharFormat* format);
    // 15811 font, 15812 paragraph, 15813 name, 15814 hot key of the highlighted item.
    void EditItem(int32_t command);
    void DeleteItem();
    void RestoreDefaults();
    // Applies the item to the active document's selection as one undo step.
    void ApplyItem(int32_t item);
    // -1 up, +1 down.
    void MoveItem(int32_t delta);
    void RefreshList();
    // The board's refresh on every interface update: the list is filled again only when the
    // palette changed, repainted when the Format Brush's item changed; the move buttons
    // follow the highlighted item.
    void RefreshIfChanged();

    int32_t HighlightedItem() const;
    // An item clicked (the Format Brush takes it when on) and double-clicked.
    void ItemClicked(int32_t item);
    void ItemDoubleClicked(int32_t item);
    // The hint over an item: its description (and key), "" when descriptions are off.
    QString ItemHint(int32_t item) const;
    // The item's picture as the list draws it.
    const QPixmap& ItemPicture(int32_t item, QSize size, bool selected);
    int32_t PictureDrawCount() const { return pictureDraws_; }
    void LayoutControls(int32_t width, int32_t height);
    bool ItemsOverflow() const { return overflow_; }

    const TFormatPalPageServices& Services() const { return services_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Changed(int32_t select);
    void FocusDocument();

    TFormatPalPageServices services_;
    void UpdateMoveButtons();

    int32_t remembered_ = 0;
    uint32_t listedVersion_ = UINT32_MAX;
    std::string brushShown_;
    bool overflow_ = false;
    uint32_t picturesVersion_ = 0;
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, QPixmap> pictures_;
    int32_t pictureDraws_ = 0;
};

// The page once the board made it.
TFormatPalManager* FormatPalettePage();
TFormatPalManager* CreateFormatPalettePage(QWidget* parent, TFormatPalPageServices services);
void RefreshFormatPalettePage(TFormatPalManager& page);

// Loads the item onto the Format Brush's formats (both halves, named after the item)
// without switching the brush on.
void CopyPaletteItemToBrush(int32_t item);

} // namespace vel
