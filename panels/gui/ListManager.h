#pragma once
// The Control Board's Lists page: the active document's lists as tiles with a preview each,
// filtered by kind ("Show"). Hovering a tile shows its paragraphs as a temporary selection;
// a double click (command 9330) selects them. A tile too small for its list offers a
// full-size preview.
//
// Tiles keep list handles, never pointers: a list that undo took away resolves to nothing and
// its tile is simply not drawn until the next refresh. Previews draw from copies of the lists
// (with the indents their paragraphs really have), so painting never writes into the model.
// The tiles' paragraphs, pictures and metrics are gathered once per refresh that found the
// document changed; a caret move that changes nothing costs a comparison.

#include "core/HookSlots.h"
#include "engine/model/ObjectHandles.h"
#include "engine/ops/StyleRequests.h"
#include "panels/ListPreview.h"
#include "ui/gui/PreviewProviders.h"

#include <QListWidget>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;

namespace vel {

class TAutoList;
class TCompoundFragment;
class TDoc;
class TListManager;

struct TListPageServices {
    std::function<TDoc*()> ActiveDocument;
    std::function<bool()> HoverPreviews;
    std::function<void(int32_t command)> RunCommand;
    std::function<void()> FocusDocument;
    std::function<void()> RequestUpdate;
};
VEL_HOOK_SLOTS(TListPageServices, ActiveDocument, HoverPreviews, RunCommand, FocusDocument,
               RequestUpdate)

class TListManListBox : public QListWidget {
public:
    explicit TListManListBox(TListManager& page);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    TListManager& page_;
};

class TListManager : public QWidget {
public:
    explicit TListManager(TListPageServices services, QWidget* parent = nullptr);
    ~TListManager() override;

    const TListPageServices& Services() const { return services_; }

    QLabel* ShowLbl = nullptr;
    QComboBox* ShowCmbBx = nullptr;
    TListManListBox* Tiles = nullptr;

    // The "Show" choice: 0 bulleted, 1 numbered, 2 outline, 3 all (kept for the process).
    static int32_t& Filter();

    // Brings the page up to date with the active document.
    void Refresh();
    void LayoutControls(int32_t width, int32_t height);
    int32_t Columns() const { return columns_; }
    int32_t ItemHeight() const { return itemHeight_; }
    int32_t TileCount() const { return static_cast<int32_t>(handles_.size()); }
    // The list of a tile (nullptr when it is gone) and the highlighted one.
    const TAutoList* TileList(int32_t tile) const;
    int32_t HighlightedTile() const;
    const TAutoList* HighlightedList() const { return TileList(HighlightedTile()); }
    // The ranges of the tile's list's paragraphs (gathered at the last refresh).
    bool CollectListParagraphs(int32_t tile, TCompoundFragment& out) const;
    // Command 9330: the highlighted list's paragraphs become the selection; a list without
    // reachable paragraphs says so. True when selected.
    bool SelectListParagraphs();
    // The tile's title and picture.
    QString TileTitle(int32_t tile) const;
    QPixmap TilePicture(int32_t tile, QSize size, bool selected);
    const TListPreviewMetrics& TileMetrics(int32_t tile) const;
    // The whole list at its full size, for the full-size preview.
    QPixmap FullPicture(int32_t tile);
    // The full-size preview's item at a screen point: a tile that cannot show its whole list,
    // with the button at its lower right corner (tiles' preview provider).
    bool FullPreviewAt(const QPoint& screen, TPreviewItem& item);

    void HoverAt(QPoint point);
    void EndHover();
    // The paragraphs that hovering the tile would highlight, or none (tests).
    int32_t HoverTile() const { return hoverTile_; }
    void TileDoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TDoc* ActiveDocument() const;
    void Rebuild(TDoc& doc);
    void ShowChoiceChanged(int32_t choice);

    TListPageServices services_;
    TRegisteredPreviewProvider fullPreview_;
    TListsPageShown shown_;
    // Per tile: the list's handle, the copy previews draw, its paragraphs, its metrics.
    std::vector<THandle> handles_;
    std::vector<std::unique_ptr<TAutoList>> copies_;
    std::vector<std::vector<std::pair<std::string, int32_t>>> styleNames_;
    std::vector<std::vector<TDocRange>> ranges_;
    std::vector<TListPreviewMetrics> metrics_;
    std::map<int32_t, QPixmap> pictures_; // by tile, at the current item size
    QSize pictureSize_;
    // What the last refresh saw.
    struct TStamp {
        int32_t Serial = -1;
        uint32_t Change = 0;
        int32_t Filter = -1;
        int32_t SelectionList = 0;
        int32_t Lists = -1;
        THandle Highlighted = NO_HANDLE;
    } stamp_;
    // Per document (by serial): the top tile (the highlighted list is the document's,
    // TDoc::PanelItems, as a selection change forgets it).
    struct TDocState {
        int32_t Top = 0;
    };
    std::map<int32_t, TDocState> states_;
    int32_t columns_ = 1;
    int32_t itemHeight_ = 150;
    int32_t hoverTile_ = -1;
    bool updating_ = false;
    bool initialised_ = false;
    bool layoutPending_ = true; // laid out at the first refresh with a document
};

TListManager* CreateListsPage(QWidget* parent, TListPageServices services);
void RefreshListsPage(TListManager& page);

} // namespace vel
