// Keys and typing in the document window. A key goes first to what the window decides itself
// (Tab in tables, list levels), then to the hot keys, then to the caret keys; a key nothing
// took types its character. Qt asks the window before any shortcut (ShortcutOverride), so the
// keys the window types or moves the caret with are never taken from it.

#include "docwindow/gui/DocForm.h"

#include "core/Encrypt.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/gui/ClipNamePopup.h"
#include "docwindow/gui/VozezAdidPopup.h"
#include "engine/model/Document.h"
#include "engine/readers/PictureDownloads.h"
#include "ui/gui/VirtualKeys.h"

#include <QDateTime>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace vel {

namespace {

// Shift+Ctrl+Alt as the hot keys store them, from a key event; AltGr types characters.
bool TypesText(uint8_t modifiers) {
    const bool ctrl = (modifiers & kmCtrl) != 0, alt = (modifiers & kmAlt) != 0;
    return ctrl == alt; // neither, or both (AltGr)
}

bool IsModifierKey(uint8_t virtualKey) {
    return virtualKey == VkShift || virtualKey == VkControl || virtualKey == VkMenu;
}

bool Printable(const QString& text) {
    return !text.isEmpty() && text.front().unicode() >= 32 && text.front().unicode() != 127;
}

// The entropy pool takes the keys and the low byte of the time between them.
void AddKeyEntropy(uint8_t virtualKey) {
    static int64_t lastTick = 0;
    TEncryptionManager& pool = GetEncryptionManager();
    pool.AddEntropy(virtualKey);
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now != lastTick) {
        pool.AddEntropy(static_cast<uint8_t>(now - lastTick));
        lastTick = now;
    }
}

} // namespace

bool TDocViewArea::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride &&
        form_.ViewShortcutOverride(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

QVariant TDocViewArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QVariant answer = form_.ViewInputMethodQuery(query);
    return answer.isValid() ? answer : QWidget::inputMethodQuery(query);
}

bool TDocForm::ViewShortcutOverride(const QKeyEvent* event) const {
    if (!FDoc || !IsViewReady()) return false;
    const uint8_t key = VirtualKeyOf(*event);
    const uint8_t modifiers = HotKeyModifiersFromQt(event->modifiers());
    if (IsCaretKey(key)) return (modifiers & kmAlt) == 0;
    // Ctrl+Tab belongs to the document area (the next window).
    if (key == VkTab) return modifiers == 0 || modifiers == kmShift;
    if (key == VkReturn || key == VkBack || key == VkEscape) return (modifiers & kmAlt) == 0;
    return TypesText(modifiers) && Printable(event->text());
}

void TDocForm::ViewKeyPress(QKeyEvent* event) {
    TDocFormServices& services = DocFormServices();
    // The keys of a long operation's message pumping are dropped; only Esc, a system hot
    // key, reaches the operation.
    if (services.LongOperationRunning()) {
        event->accept();
        return;
    }
    const uint8_t key = VirtualKeyOf(*event);
    const uint8_t modifiers = HotKeyModifiersFromQt(event->modifiers());
    if (services.Customizing()) {
        // F1 over a command's extended tooltip opens its help topic.
        if (key == VkF1 && services.ProcessHotKey(key, modifiers)) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (!FDoc || !IsViewReady()) {
        event->ignore();
        return;
    }
    // The key was offered to the hot keys here: it must not reach them again through the
    // main window.
    RouteKeyDown(event, key, modifiers);
    event->accept();
}

bool TDocForm::RouteKeyDown(QKeyEvent* event, uint8_t key, uint8_t modifiers) {
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    const bool modifierKey = IsModifierKey(key);
    const bool movement = IsCaretKey(key);
    if (movement) doc.EndOvertypeMulSelection();
    if (!modifierKey) ++keyboard_.KeyDowns;
    AddKeyEntropy(key);
    // A key in the document starts the next run of finding from where the caret then is,
    // and ends a passage a panel shows for a moment (Shift, Ctrl and Alt alone keep it).
    doc.ResetSearchStart();
    if (!modifierKey && doc.TempHighlight.State != 0) doc.EndTemporaryHighlight();
    keyboard_.LastChar = key;

    // The clip-name popup takes its keys first; it never has the focus itself.
    bool handled =
        modifiers == 0 && IsClipNameCompletionShown() && ClipNameCompletionKey(*this, doc, key);
    if (!handled && movement) HideClipNameCompletion();
    // So does the word-completion popup.
    if (!handled)
        handled = modifiers == 0 && IsVozezAdidPopupShown() && VozezAdidPopupKey(doc, key);
    if (!handled && (movement || key == VkBack || key == 0x2E /* Delete */)) HideVozezAdidPopup();
    if (!handled) handled = (modifiers & kmAlt) == 0 && HandleDocumentKey(doc, key, modifiers);
    if (!handled) handled = services.ProcessHotKey(key, modifiers);
    if (!handled && movement) {
        const TCaretKeyEnvironment environment{
            [](int32_t command) { return DocFormServices().ExecuteCommand(command); }};
        handled = HandleCaretKey(doc, caretKeys_, key, modifiers, environment);
    } else if (!modifierKey) {
        // Any other key forgets the goal column and the page keys' rectangle; Shift, Ctrl
        // and Alt alone keep them.
        caretKeys_.Forget();
    }
    if ((key == VkCapital || key == VkNumLock) && !event->isAutoRepeat()) {
        if (services.TypingSoundEnabled())
            services.PlaySoundEvent(key == VkCapital ? tsCapsLock : tsNumLock);
        (key == VkCapital ? keyboard_.CapsLockDown : keyboard_.NumLockDown) = true;
    }
    if (!handled && TypesText(modifiers) && Printable(event->text())) {
        // A keypad key typed with Alt held gives a character of its code, not its own.
        if (!services.TakeAltNumPadKey()) {
            handled = TypeCharacters(doc, event->text().toStdU16String(), keyboard_);
            // "*name" typed: the popup shows, follows or goes.
            if (handled && !ShowClipNameCompletion(*this))
                ShowVozezAdidPopup(*this);
            else if (handled)
                HideVozezAdidPopup();
        }
    }
    keyboard_.LastChar = 0;
    if (!handled && key == VkEscape) {
        EscapeChain();
        handled = true;
    }
    if (key == VkControl) DragControlKey(true);
    if (movement || handled) services.NoteUserActivity();
    return handled;
}

void TDocForm::ViewKeyRelease(QKeyEvent* event) {
    TDocFormServices& services = DocFormServices();
    keyboard_.KeyDowns = 0;
    if (services.LongOperationRunning() || !FDoc) {
        event->ignore();
        return;
    }
    const uint8_t key = VirtualKeyOf(*event);
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    services.HotKeyUp(key);
    if (key == VkControl) DragControlKey(false);
    event->accept();
}

void TDocForm::EscapeChain() {
    TDocFormServices& services = DocFormServices();
    // The main window's Esc hot key may just have ended a gesture of this window: that Esc
    // does nothing more.
    if (!(FState & dfEscapeHandled)) {
        if ((FState & kMouseOperationBits) || RulerDragging())
            WMCancelMode();
        else if (FDoc && PictureDownloadsPending(*FDoc))
            CancelPictureDownloads(*FDoc); // what is still on its way keeps the file's result
        else if (services.PointerMode() != 0)
            services.ExecuteCommand(NormalPointerCommand);
        else if (services.FullScreen())
            services.ExecuteCommand(FullScreenCommand);
        else if (FDoc && services.InPrintPreview(*FDoc))
            services.ExecuteCommand(PrintPreviewCommand);
    }
    if (FDoc) FDoc->EndOvertypeMulSelection();
    NoteCaretVisibility();
    FState &= ~dfEscapeHandled;
}

void TDocForm::DragControlKey(bool down) {
    // Only a text drag under way (its drop caret drawn) changes between moving and copying.
    if (!(FState & dfTextDrag)) return;
    if (down && (FState & dfDropCaret))
        FState |= dfDragCopies;
    else if (!down)
        FState &= ~dfDragCopies;
}

void TDocForm::ViewInputMethod(QInputMethodEvent* event) {
    TDocFormServices& services = DocFormServices();
    if (!FDoc || !IsViewReady() || services.Customizing() || services.LongOperationRunning()) {
        event->ignore();
        return;
    }
    // The commit string comes whole: a character outside the Basic Multilingual Plane is
    // one operation, never two halves.
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        keyboard_.LastChar = 0;
        TypeCharacters(*FDoc, commit.toStdU16String(), keyboard_);
        services.NoteUserActivity();
    }
    event->accept();
}

QVariant TDocForm::ViewInputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return FDoc != nullptr;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        const gdi::TRect caret = CaretRect();
        return QRect(caret.Left, caret.Top, caret.Width(), caret.Height());
    }
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return {};
    }
}

} // namespace vel
