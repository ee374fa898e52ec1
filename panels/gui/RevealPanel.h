#pragma once
// The Control Board's "Reveal formatting" page: a caption, the subject box (the caret or
// selection, or the whole document or the edited header or footer) and the hypertext box
// that shows how the subject is formatted, with links that select, format, clean up and
// compare. While comparing, a bold "Comparing formatting:" stands instead of the caption and
// the subject box.
//
// The page keeps no document: it asks for the active one whenever it refreshes or acts and
// remembers only the serial of the one its text was built for. A link acts only when that
// document is still the active one and unchanged since the text was built; otherwise the
// click just builds the text again. A click's action runs after the mouse event is over (the
// box hands over a copy of the link), and nothing is rebuilt while it runs, so a dialog's
// event loop cannot pull the text from under it. The whole-document text is not built for
// every keystroke: an edit leaves the last text showing and it is built again once typing
// pauses. Painting only reads what the last refresh built.

#include "core/HookSlots.h"
#include "panels/RevealText.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QTimer;

namespace vel {

class TDoc;
class THyperBox;
struct THyperHint;
struct THyperLink;

struct TRevealPanelServices {
    // The document the page reports on; nullptr when none is open.
    std::function<TDoc*()> ActiveDocument;
    // Whether a document of this serial is still open (the states of closed ones go).
    std::function<bool(int32_t serial)> IsOpen;
    // The board's mouse-hover previews are on.
    std::function<bool()> HoverPreviews;
    // Gives the keyboard back to the document window.
    std::function<void()> FocusDocument;
    // The hypertext box's popup menu ("HYPERBOX").
    QMenu* PopupMenu = nullptr;
};
VEL_HOOK_SLOTS(TRevealPanelServices, ActiveDocument, IsOpen, HoverPreviews, FocusDocument,
               PopupMenu)

// How long typing must pause before a stale whole-document text is built again: short enough
// that the report of a long document is current within 300 ms of the last key (its build takes
// about 50 ms for 300 pages), long enough that it is not built between the keys of a typist.
inline constexpr int32_t kRevealTypingPause = 200; // milliseconds

class TRevealPanel : public QWidget {
public:
    explicit TRevealPanel(TRevealPanelServices services, QWidget* parent = nullptr);
    ~TRevealPanel() override;
    const TRevealPanelServices& Services() const { return services_; }

    QLabel* Caption = nullptr;
    QComboBox* SubjectBox = nullptr;
    QLabel* ComparingLabel = nullptr;
    THyperBox* Box = nullptr;

    // Brings the page up to date with the active document.
    void Refresh();
    void Layout(int32_t width, int32_t height);
    // 0 main text, 1 header, 2 footer (the whole of it), 3 selection, 4 caret.
    int32_t GetSubject() const;
    // The next refresh builds the text even when nothing changed (a new width).
    void ForgetText();
    // Builds a stale whole-document text now, as the end of a typing pause does.
    void TypingPaused();

    void SubjectChange(int32_t index);
    void LinkClick(const THyperLink& link, bool ctrl);
    Qt::CursorShape GetLinkCursor(int32_t id) const;
    void GetLinkHint(THyperHint& hint, int32_t id, int32_t id2);
    void HotLinkChange();
    void PopupCommand(int32_t command);

    const TRevealPage& Page() const { return page_; }
    // The active document when the shown text was built for it; nullptr otherwise.
    TDoc* ShownDocument() const;
    bool LayoutPending() const { return layoutPending_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(TDoc* doc);
    void FillSubjectBox(const TDoc& doc);
    uint32_t PanelColor() const;

    TRevealPanelServices services_;
    TRevealPage page_;
    TRevealRefreshKey shown_;
    int32_t shownSerial_ = 0;
    bool built_ = false;
    bool wholeAsked_ = false;
    bool busy_ = false; // a link's action is running
    bool layoutPending_ = false;
    bool subjectLive_ = true;
    QTimer* pause_ = nullptr;
};

// The page as the board makes it.
TRevealPanel* CreateRevealPage(QWidget* parent, TRevealPanelServices services);
// The board's refresher of the page: brings it up to date with the active document.
void RefreshRevealPage(TRevealPanel& page);

} // namespace vel
