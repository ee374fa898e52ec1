#pragma once
// The Control Board's selection page: a caption and the list of the active document's
// selected fragments, or of its locked fragments, each shown with its number and the start
// of its text. Hovering an item previews its fragment in the document, a double click puts
// the caret there, and the page's commands act on the locked fragments picked in the list.
//
// The page keeps no document: it asks for the active one whenever it refreshes or acts, and
// a refresh with nothing changed (the same document, change count and selection) leaves the
// list alone. Painting only reads the texts of the last refresh.

#include "core/HookSlots.h"
#include "panels/SelectionPage.h"

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace vel {

class TDoc;

struct TSelPageServices {
    // The document the page lists; nullptr when none is open.
    std::function<TDoc*()> ActiveDocument;
    // The board's mouse-hover previews are on.
    std::function<bool()> HoverPreviews;
    TSelPageActions Actions;
};
VEL_HOOK_SLOTS(TSelPageServices, ActiveDocument, HoverPreviews, Actions)

class TSelPanel;

class TSelListBox : public QListWidget {
public:
    explicit TSelListBox(TSelPanel& panel);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TSelPanel& panel_;
};

class TSelPanel : public QWidget {
public:
    explicit TSelPanel(TSelPageServices services, QWidget* parent = nullptr);
    ~TSelPanel() override;

    QLabel* Caption = nullptr;
    TSelListBox* List = nullptr;

    // Brings the page up to date with the active document.
    void Refresh();
    void LayoutControls(int32_t width, int32_t height);
    void DrawItem(QPainter& painter, const QRect& rect, int32_t index, bool selected) const;
    void ListClick();
    void ListDblClick(int32_t index);
    // The hover preview of the item at a height of the list's viewport, and its end.
    void HoverAt(int32_t y);
    void EndHover();

    const TSelPageContent& Content() const { return content_; }
    // The listed fragments whose items are selected.
    std::vector<TSelFragment> Picked() const;
    // The active document when it is the one the page lists; nullptr otherwise.
    TDoc* ListedDocument() const;
    const TSelPageServices& Services() const { return services_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(TSelPageContent content);
    int32_t ItemHeight() const;

    TSelPageServices services_;
    TSelPageContent content_;
    TSelPageStamp stamp_;
    bool built_ = false;
    bool ready_ = false;
};

// The page as the board makes it.
TSelPanel* CreateSelectionPage(QWidget* parent, TSelPageServices services);
void RefreshSelectionPage(TSelPanel& page);

// The page's commands 5352-5355: unlock, delete, copy or select the picked locked
// fragments. The page is refreshed first, so that a fragment an edit moved or removed since
// it was picked is not acted on.
bool SelectionPageCommandEnabled(TSelPanel& page, int32_t command);
// How many picked items are locked fragments the document still has.
int32_t SelectionPageHighlighted(TSelPanel& page);
void SelectionPageCommand(TSelPanel& page, int32_t command);

} // namespace vel
