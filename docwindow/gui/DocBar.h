#pragma once
// The document bar: a strip of buttons, one per open document, along an edge of the main
// window. A click activates the document, the close glyph on the hovered button closes it,
// a drag along the bar reorders the buttons and a drag off the bar closes the document.

#include "core/HookSlots.h"
#include "docwindow/DocBar.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TDocBar;

// What the bar asks of the program around it.
struct TDocBarHost {
    // The open documents in the dispatcher's order, and the active one.
    std::function<std::vector<TDoc*>()> Documents;
    std::function<TDoc*()> Active;
    std::function<void(TDoc&)> Activate;
    // Activates the document and closes it the usual way (asking about unsaved changes).
    std::function<void(TDoc&)> Close;
    std::function<void(TDoc&)> Save;
    // Files dropped on the bar (they open).
    std::function<void(const std::vector<std::string>&)> OpenFiles;
    // The document moves to that place of the open list (the buttons follow the list).
    std::function<void(TDoc&, int32_t)> Move;
    // Runs a command ("More..." runs "Activate document").
    std::function<void(int32_t)> Execute;
};
VEL_HOOK_SLOTS(TDocBarHost, Documents, Active, Activate, Close, Save, OpenFiles, Move, Execute)

// The bar's measures inside the tool band, from the toolbar settings.
struct TEmbeddedDocBarPlace {
    int32_t Rows = 1;
    int32_t ToolButtonHeight = 22, Spacing = 2;
    bool ToolbarsOnTop = true;
};

class TDocBarButton : public QAbstractButton {
public:
    TDocBarButton(TDocBar& bar, TDoc* document, QString name, QString path);
    TDoc* Document() const { return document_; }
    const QString& DisplayName() const { return name_; }
    QString Caption() const { return text(); }
    void FitCaption(int32_t width);
    void RefreshIcon();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    TDocBar& bar_;
    TDoc* document_;
    QString name_, path_;
    QIcon icon_;
    QPoint pressPoint_;
    bool pressed_ = false, dragging_ = false;
};

class TDocBar : public QWidget {
public:
    explicit TDocBar(QWidget* parent);
    ~TDocBar() override;

    TDocBarHost Host;

    // Makes the buttons again from the open documents (sorted by name when the option asks),
    // keeping the order the user gave them by dragging.
    void Rebuild();
    // Places the buttons for the bar's position and size; with scrollToActive the active
    // button is brought into view.
    void Arrange(bool scrollToActive);
    void SetActiveDocument(TDoc* document, bool scrollToActive);
    // Activates the document's window and shows its button pressed.
    void ActivateDocument(TDoc& document);
    int32_t Position() const;
    int32_t Rows() const;
    bool Sorted() const;

    int32_t ButtonCount() const { return static_cast<int32_t>(buttons_.size()); }
    TDocBarButton* Button(int32_t i) const { return buttons_[static_cast<size_t>(i)]; }
    int32_t IndexOfDocument(const TDoc* document) const;
    // The document is still one of the open ones (a button may outlive its document until
    // the next rebuild).
    bool IsOpen(const TDoc* document) const;
    QAbstractButton* BackArrow() const { return back_; }
    QAbstractButton* ForwardArrow() const { return forward_; }
    QAbstractButton* CloseGlyph() const { return closeGlyph_; }
    int32_t FirstVisible() const { return firstVisible_; }
    void ScrollClick(int32_t tag);

    // ---- inside the tool band ----
    // The bar covers the tool band's slot (its border left free), shown while the slot shows
    // and `shown` asks for it, with the band's measures; the documents it has no room for go
    // to its overflow bar.
    void Embed(QWidget& slot, const TEmbeddedDocBarPlace& place, bool shown);
    // The bar leaves the tool band (the main window places it along an edge).
    void Unembed();
    // The overflow bar, in a window of its own below this bar; nullptr until needed.
    TDocBar* OverflowBar() const { return partner_; }
    bool IsOverflowBar() const { return overflow_; }
    // Shows or hides the overflow window (it opens when the pointer rests on the bar).
    void OpenOverflow();
    void CloseOverflow();
    bool OverflowOpen() const;
    // The overflow bar's "More..." button (hidden when every document has a button).
    QAbstractButton* MoreButton() const { return more_; }

    // The button drags (points in the bar's coordinates).
    void DragMoved(TDocBarButton& button, const QPoint& at);
    void DragEnded(TDocBarButton& button, const QPoint& at);
    void ButtonHovered(TDocBarButton& button);
    // Closes the document of the hovered button.
    void CloseHotDocument();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TDocBarLayoutInput LayoutInput() const;
    bool NearInnerEdge(int32_t y) const;
    TDoc* DocumentAt(const QPoint& at) const;
    // The partner bar under a point of this bar while it shows (the overflow bar, or the main
    // bar for the overflow bar), with the point in its coordinates; nullptr when the point lies
    // on this bar or on neither.
    TDocBar* PartnerAt(const QPoint& at, QPoint& there) const;
    // A button of the partner bar dragged over this bar (`at` in this bar's coordinates): marks
    // where it would go, or with `drop` moves its document there in the open list. The list
    // index of the dragged document is `from`; false when it cannot go there.
    bool PartnerDrag(TDoc& document, int32_t from, const QPoint& at, bool drop);
    void ClearDropMark();

    // Makes the buttons for the documents; `first` is the place of the first in the list.
    void MakeButtons(const std::vector<TDoc*>& documents, int32_t first);
    void RebuildEmbedded(const std::vector<TDoc*>& open);
    // The overflow bar's window, made on first need.
    TDocBar& Partner();
    void PlaceOverflowWindow();
    // Inside the tool band: over the slot, and shown with it.
    void FollowSlot();
    // The overflow window closes shortly after the pointer left the bar and the window.
    void CloseOverflowWhenLeft();

    std::vector<TDocBarButton*> buttons_;
    int32_t firstIndex_ = 0; // the place in the open list of this bar's first document
    // Inside the tool band: the slot, its measures, and the overflow bar with its window.
    QPointer<QWidget> slot_;
    bool embeddedShown_ = false;
    TEmbeddedDocBarPlace place_;
    int32_t perRow_ = 1;
    int32_t beyond_ = 0; // documents without a button in this bar or its partner
    bool overflow_ = false;
    TDocBar* partner_ = nullptr;
    QWidget* overflowWindow_ = nullptr;
    QToolButton* more_ = nullptr;
    QTimer* overflowTimer_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QToolButton* closeGlyph_ = nullptr;
    TDocBarButton* hot_ = nullptr;
    TDocBarLayout layout_;
    int32_t firstVisible_ = 0;
    int32_t activeIndex_ = -1;
    bool resizingRows_ = false;
    // Content dragged from elsewhere and held over a button activates its document after a
    // second.
    QTimer* dragOverTimer_ = nullptr;
    TDoc* dragOver_ = nullptr;
    QPoint mark_{-1, -1};
    bool markVertical_ = false;
};

} // namespace vel
