#pragma once
// The Control Board's Sections page: the list of the active document's sections and the
// description of the highlighted one, whose links change the section's properties, open the
// dialogs that edit them, or make, show and delete its headers and footers. Hovering a list
// item previews its section in the document; a double click goes there.
//
// The page keeps no document: it asks for the active one whenever it refreshes or acts, and
// keeps each document's highlighted section, list position and description scroll by the
// document's serial, the section by handle (panels/SectionPage.h).

#include "core/HookSlots.h"
#include "panels/SectionPage.h"

#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;

namespace vel {

class TDoc;
class THyperBox;
struct THyperLink;

struct TSectionPageServices {
    // The document the page lists; nullptr when none is open.
    std::function<TDoc*()> ActiveDocument;
    // The board's mouse-hover previews are on.
    std::function<bool()> HoverPreviews;
    TSectionPageActions Actions;
};
VEL_HOOK_SLOTS(TSectionPageServices, ActiveDocument, HoverPreviews, Actions)

class TSectionPanel;

class TSectionListBox : public QListWidget {
public:
    explicit TSectionListBox(TSectionPanel& panel);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TSectionPanel& panel_;
};

class TSectionPanel : public QWidget {
public:
    explicit TSectionPanel(TSectionPageServices services, QWidget* parent = nullptr);
    ~TSectionPanel() override;

    QLabel* SectionsLabel = nullptr;
    TSectionListBox* List = nullptr;
    QLabel* PropertiesLabel = nullptr;
    THyperBox* Description = nullptr;

    // Brings the page up to date with the active document.
    void Refresh();
    void LayoutControls(int32_t width, int32_t height);
    // The link's action; runs after the click's mouse event has returned.
    void LinkClick(const THyperLink& link, QPoint point);
    void HoverAt(int32_t y);
    void EndHover();
    // The next refresh builds the description again (a new width, new options).
    void ForgetText();

    // The position of the highlighted section in the active document's list; -1 for none.
    int32_t HighlightedIndex();
    // The active document's state on this page.
    TSectionPageState* StateOf(TDoc& doc);
    const TSectionPageServices& Services() const { return services_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TDoc* ActiveDocument() const;
    void ListSelectionChanged();
    int32_t VisibleRows() const;

    TSectionPageServices services_;
    std::map<int32_t, TSectionPageState> states_; // by document serial
    TSectionPageStamp stamp_;
    bool built_ = false;
    bool layoutPending_ = false;
    bool filling_ = false;
    std::vector<THandle> items_;
};

// The page as the board makes it.
TSectionPanel* CreateSectionsPage(QWidget* parent, TSectionPageServices services);
void RefreshSectionsPage(TSectionPanel& page);

} // namespace vel
