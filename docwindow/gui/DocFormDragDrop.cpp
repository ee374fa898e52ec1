// Drag and drop between the document window and other windows and programs: the window as
// a drop target, and a text drag of the window's own carried on by the desktop once the
// pointer leaves the window.
//
// Every drop becomes an ordinary command (paste, insert clip, insert files) on the dropped
// data, which the clipboard manager reads in place of the clipboard while the command runs;
// so a drop is one undoable operation like any paste.

#include "docwindow/gui/DocForm.h"

#include "docwindow/DocFormServices.h"
#include "docwindow/DropDecisions.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "panels/ClipboardManager.h"
#include "panels/gui/QtClipboard.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace vel {

namespace {

// The drag out of a window that is running, process-wide as the desktop's drag is: the
// document dragged from, and the paste a window of this program made of the drop, so that
// the deletion of moved text and that paste undo together.
struct TSystemDrag {
    TDoc* Source = nullptr;
    TDoc* DropDocument = nullptr;
    TOperation* DropOperation = nullptr;
    uint32_t DropSerial = 0;
    bool CameBack = false; // ended because the pointer came back over its window
};
TSystemDrag systemDrag;

uint8_t AllowedEffects(Qt::DropActions actions) {
    uint8_t allowed = 0;
    if (actions & Qt::CopyAction) allowed |= kAllowCopy;
    if (actions & Qt::MoveAction) allowed |= kAllowMove;
    return allowed;
}

Qt::DropAction ActionOf(uint8_t effect) {
    return effect == deCopy ? Qt::CopyAction : effect == deMove ? Qt::MoveAction : Qt::IgnoreAction;
}

// The dragged data stands in for the clipboard while a drop's command runs.
class TDraggedDataScope {
public:
    TDraggedDataScope(TClipboardManager& manager, const TClipboardSource& data)
        : manager_(manager), before_(manager.DraggedData) {
        manager_.DraggedData = &data;
    }
    ~TDraggedDataScope() { manager_.DraggedData = before_; }
    TDraggedDataScope(const TDraggedDataScope&) = delete;
    TDraggedDataScope& operator=(const TDraggedDataScope&) = delete;

private:
    TClipboardManager& manager_;
    const TClipboardSource* before_;
};

// The data of a drag out of a window: the formats are offered at once, each rendered from
// the window's selection only when a receiver asks for it.
class TDragMimeData : public QMimeData {
public:
    TDragMimeData(TDocForm& form, const std::vector<std::string>& formats) : form_(&form) {
        for (const std::string& f : formats)
            formats_.append(QString::fromStdString(f));
    }
    QStringList formats() const override { return formats_; }
    bool hasFormat(const QString& mimeType) const override { return formats_.contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        TClipboardManager* manager = ClipboardManager();
        if (!form_ || !form_->FDoc || !manager || !formats_.contains(mimeType)) return {};
        std::string out;
        if (!manager->CopySelection(*form_->FDoc, mimeType.toStdString(), &out)) return {};
        return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
    }

private:
    QPointer<TDocForm> form_;
    QStringList formats_;
};

} // namespace

// ---- the view area hands drags to the window ----

void TDocViewArea::dragEnterEvent(QDragEnterEvent* e) {
    form_.ViewDragEnter(e);
}
void TDocViewArea::dragMoveEvent(QDragMoveEvent* e) {
    form_.ViewDragMove(e);
}
void TDocViewArea::dragLeaveEvent(QDragLeaveEvent*) {
    form_.ViewDragLeave();
}
void TDocViewArea::dropEvent(QDropEvent* e) {
    form_.ViewDrop(e);
}

// ---- the window as a drop target ----

void TDocForm::ReportDropEffect(QDropEvent* event) {
    const Qt::KeyboardModifiers keys = event->modifiers();
    dropEffect_ = ChooseDropEffect(dropAccepted_, dropAllowed_, keys & Qt::ControlModifier,
                                   keys & Qt::ShiftModifier);
    if (dropEffect_ == deNone) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(dropEffect_));
    event->accept();
}

void TDocForm::ViewDragEnter(QDragEnterEvent* event) {
    FGesturePoint = {-1, -1};
    dropAllowed_ = AllowedEffects(event->possibleActions());
    dropAccepted_ = false;
    dropFromClipLibrary_ = false;
    TClipboardManager* manager = ClipboardManager();
    // A drag of this very window that comes back ends: its own text drag takes over.
    const bool ownDrag = (FState & dfDragSource) != 0;
    if (ownDrag) {
        systemDrag.CameBack = true;
        QDrag::cancel();
    }
    if (IsViewReady() && manager && !ownDrag && event->mimeData() && DragDropEditingOn()) {
        const TQtDraggedData data(*event->mimeData());
        const TDropOffer offer = ExamineDrop(*manager, data);
        dropFromClipLibrary_ = offer.FromClipLibrary;
        dropAccepted_ = AcceptsDrop(offer, dropAllowed_, true);
    }
    if (dropAccepted_) {
        dropCaretHome_ = FDoc->Caret;
        EditorHost().ActivateDocument(FDoc);
        FState = (FState | dfTextDrag | dfOleDrag) & ~uint32_t{dfDragSoundPlayed};
        const QPoint at = event->position().toPoint();
        FGestureKeys = event->modifiers();
        MoveDropCaret({at.x() + FViewRect.Left, at.y() + FViewRect.Top});
    }
    ReportDropEffect(event);
    if (dropAccepted_) ShowDragStatus();
}

void TDocForm::ViewDragMove(QDragMoveEvent* event) {
    if (!dropAccepted_ || !IsViewReady()) {
        ReportDropEffect(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const gdi::TPoint client{at.x() + FViewRect.Left, at.y() + FViewRect.Top};
    // a pointer resting over the window does not count as moving: auto-scrolling waits
    const bool moved = client != FGesturePoint;
    const int64_t time = FGestureTime;
    CheckAutoScroll(client, event->modifiers());
    if (!moved) FGestureTime = time;
    MoveDropCaret(client);
    ReportDropEffect(event);
    ShowDragStatus();
}

void TDocForm::ViewDragLeave() {
    const bool wasOver = dropAccepted_ && (FState & dfDropCaret);
    WMCancelMode();
    dropAccepted_ = false;
    // a drag that only passed over the window leaves the caret where it was
    if (wasOver && IsViewReady()) {
        FDoc->SetCaretPosition(dropCaretHome_, 0);
        UpdateCaret();
    }
}

void TDocForm::MoveDropCaret(gdi::TPoint client) {
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    TDocHitInfo hit;
    HitTest(client.X, client.Y, hit);
    if (hit.Pos.Par == kNoPosition) return;
    const TDocPosition before = doc.Caret;
    if (hit.Pos.Par != before.Par || hit.Pos.Offset != before.Offset || !(FState & dfDropCaret)) {
        EndFeedback();
        HideCaret();
        doc.SetCaretPosition(hit.Pos, 0);
        doc.ScrollToCaret(0);
        // the drop caret stands still where the caret would be, focused or not
        doc.UpdateCaretShape();
        doc.CreateSystemCaret();
        doc.UpdateCaretCoordinates();
        doc.PlaceSystemCaret();
        FState |= dfDropCaret;
        view_->update();
    }
}

void TDocForm::ViewDrop(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    const gdi::TPoint client{at.x() + FViewRect.Left, at.y() + FViewRect.Top};
    WMCancelMode();
    dropAccepted_ = false;
    TClipboardManager* manager = ClipboardManager();
    if ((FState & dfDragSource) || !IsViewReady() || !manager || !event->mimeData() ||
        !DragDropEditingOn()) {
        event->ignore();
        return;
    }
    const TQtDraggedData data(*event->mimeData());
    const TDropOffer offer = ExamineDrop(*manager, data);
    const uint8_t allowed = AllowedEffects(event->possibleActions());
    const Qt::KeyboardModifiers keys = event->modifiers();
    const bool ctrl = keys & Qt::ControlModifier;
    const bool shift = keys & Qt::ShiftModifier;
    if (!AcceptsDrop(offer, allowed, true)) {
        event->ignore();
        return;
    }
    TDoc& doc = *FDoc;
    TDocHitInfo hit;
    HitTest(client.X, client.Y, hit);
    if (hit.Pos.Par != kNoPosition) {
        doc.PushFlagOn(flKeepView);
        doc.SetCaretPosition(hit.Pos, TDoc::cpClearSelection);
        doc.PopFlag();
    }
    TDocFormServices& services = DocFormServices();
    const TDropAction action = ChooseDropAction(offer, ctrl);
    const uint32_t serialBefore = doc.GetLastOperationSerial();
    bool ran = false;
    {
        const TDraggedDataScope scope(*manager, data);
        switch (action) {
        case daPaste:
            ran = services.PasteDroppedData(doc);
            break;
        case daInsertClip:
            ran = services.InsertDroppedClip(doc);
            break;
        case daInsertFiles:
        case daLinkFiles:
            ran = services.HandleDroppedFiles(doc, offer.Files, DroppedFilesMode(action));
            break;
        case daNone:
            break;
        }
    }
    // Only a drop that inserted something reports an effect: told "moved", the source would
    // delete its text.
    if (doc.GetLastOperationSerial() == serialBefore) {
        // a command that ran has said why it inserted nothing
        if (!ran) services.ShowStatusMessage("The dropped data could not be inserted.");
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // A drag out of another window of this program: its deletion of moved text joins this.
    if (action == daPaste && systemDrag.Source && systemDrag.Source != &doc) {
        systemDrag.DropDocument = &doc;
        systemDrag.DropOperation = doc.GetNewestOperation();
        systemDrag.DropSerial = systemDrag.DropOperation ? systemDrag.DropOperation->Serial : 0;
    }
    services.PlaySoundEvent(seDragDrop);
    event->setDropAction(ActionOf(ChooseDropEffect(true, allowed, ctrl, shift)));
    event->accept();
}

// ---- the status of a text drag ----

void TDocForm::ShowDragStatus() {
    TDocFormServices& services = DocFormServices();
    const bool system = (FState & dfOleDrag) != 0;
    if (!(FState & dfDragSoundPlayed)) {
        if (!system) services.PlaySoundEvent(seDragStart);
        FState |= dfDragSoundPlayed;
    }
    const bool copies = system ? dropEffect_ == deCopy : (FState & dfDragCopies) != 0;
    services.ShowStatusMessage(DragStatusText(system, copies, dropFromClipLibrary_));
}

// ---- the window as a drag source ----

QMimeData* TDocForm::MakeDragData() {
    const bool oneObject = FDoc && FDoc->IsObjectSelected();
    return new TDragMimeData(*this, DragFormats(oneObject));
}

bool TDocForm::StartSystemDrag(gdi::TPoint) {
    // a drag that came from outside stays the desktop's
    if (!IsViewReady() || (FState & (dfOleDrag | dfDragSource)) || !FDoc->HasSelection())
        return false;
    TDoc& doc = *FDoc;
    if (FState & dfAutoScrollTimer) {
        autoScroll_.stop();
        FState &= ~dfAutoScrollTimer;
    }
    EndFeedback();
    FState |= dfDragSource;
    TDocFormServices& services = DocFormServices();
    services.ClearStatusMessage();

    QPointer<TDocForm> self(this);
    auto* drag = new QDrag(view_);
    drag->setMimeData(MakeDragData());
    systemDrag = TSystemDrag{};
    systemDrag.Source = &doc;
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    const TSystemDrag finished = systemDrag;
    systemDrag = TSystemDrag{};
    if (!self) return true; // the window went while the desktop ran the drag

    if (result == Qt::MoveAction) {
        const uint32_t before = doc.GetLastOperationSerial();
        if (services.DeleteDraggedText(doc) && doc.GetLastOperationSerial() != before &&
            finished.DropDocument)
            LinkMovedText(doc, doc.GetNewestOperation(), *finished.DropDocument,
                          finished.DropOperation, finished.DropSerial);
    }
    FState &= ~dfDragSource;
    if (finished.CameBack && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // back over this window with the button held: the window's own drag goes on
        view_->grabMouse();
    } else {
        WMCancelMode();
    }
    return true;
}

} // namespace vel
