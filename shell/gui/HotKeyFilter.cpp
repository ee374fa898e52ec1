/*
 * Turns key presses seen by the whole application into command ids. Register and Unregister
 * maintain one map from id to key; eventFilter looks key presses up there, hands a match to the
 * fired callback and swallows the event. InstallHotKeyFilter ties this to the hot-key manager,
 * which must exist by then because its environment hooks are set in that one call. The colour-name
 * hook only reads the manager's lists and needs no filter.
 */
#include "shell/gui/HotKeyFilter.h"

#include "shell/HotKeys.h"
#include "shell/gui/MainForm.h"
#include "ui/KeyNames.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vel {

THotKeyFilter::THotKeyFilter(std::function<void(int32_t id)> fired, QObject* parent)
    : QObject(parent), fired_(std::move(fired)) {}

bool THotKeyFilter::Register(int32_t id, uint8_t modifiers, uint8_t virtualKey) {
    const int32_t owner = FindId(modifiers, virtualKey);
    // An id may register its own key again, and a new key for an id replaces its old one. Ids must
    // not be negative, because FindId answers -1 for a free key.
    if (owner >= 0 && owner != id) return false;
    keys_[id] = {modifiers, virtualKey};
    return true;
}

void THotKeyFilter::Unregister(int32_t id) {
    keys_.erase(id);
}

int32_t THotKeyFilter::FindId(uint8_t modifiers, uint8_t virtualKey) const {
    for (const auto& [id, key] : keys_)
        if (key.first == modifiers && key.second == virtualKey) return id;
    return -1;
}

bool THotKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (delivering_ || keys_.empty() ||
        (type != QEvent::KeyPress && type != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int32_t id = FindId(HotKeyModifiersFromQt(key->modifiers()), VirtualKeyOf(*key));
    if (id < 0) return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claimed before any shortcut of the focused widget can take it; the key press
        // that follows runs the command.
        event->accept();
        return false;
    }
    delivering_ = true;
    if (fired_) fired_(id);
    delivering_ = false;
    return true;
}

void InstallHotKeyFilter(QObject& application) {
    auto* filter = new THotKeyFilter(
        [](int32_t id) {
            if (TMainForm* form = GetMainForm()) form->HotKey(id);
        },
        &application);
    application.installEventFilter(filter);
    THotKeyManager* manager = GetHotKeyManager();
    if (!manager) return;
    // The hooks can stay in the manager after the application has deleted the filter, so they hold
    // a guarded pointer: once it is null, Register answers false and Unregister does nothing.
    QPointer<THotKeyFilter> guard(filter);
    manager->Environment.RegisterHotKey = [guard](int32_t id, uint8_t modifiers, uint8_t key) {
        return guard && guard->Register(id, modifiers, key);
    };
    manager->Environment.UnregisterHotKey = [guard](int32_t id) {
        if (guard) guard->Unregister(id);
    };
    manager->Environment.RightAltDown = [] {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::GroupSwitchModifier);
    };
}

void InstallColorHotKeyNames() {
    ColorHotKeyName = [](int32_t context, uint32_t color) {
        // The pickers of the commands 705 (Font color) and 704 (Highlight).
        constexpr int32_t FontColorList = 2, HighlightList = 3;
        const THotKeyManager* keys = GetHotKeyManager();
        if (!keys) return std::string();
        // A context other than 705 is looked up in the highlight list. The colour is passed in the
        // same signed form that the Hot Keys dialog keeps in its colour items.
        const int32_t key = keys->FindComplexHotKey(context == 705 ? FontColorList : HighlightList,
                                                    {}, static_cast<int32_t>(color));
        return key != 0 ? HotKeyCodeToText(key) : std::string();
    };
}

} // namespace vel
