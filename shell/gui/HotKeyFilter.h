#pragma once
// System hot keys: keys that run their command wherever the focus is in the program, as
// long as the program is the active application. One application-wide event filter gives
// exactly that on every desktop (X11 and Wayland alike), since the application sees key
// events only while one of its windows is active; nothing is grabbed from other programs.
// The hot-key manager registers its keys here (and Esc, id 50, while a long operation runs).

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace vel {

class THotKeyFilter : public QObject {
public:
    // fired gets the id of a registered key that was pressed.
    explicit THotKeyFilter(std::function<void(int32_t id)> fired, QObject* parent = nullptr);

    // False when another id holds the same key (the key keeps its first owner).
    bool Register(int32_t id, uint8_t modifiers, uint8_t virtualKey);
    void Unregister(int32_t id);
    bool IsRegistered(int32_t id) const { return keys_.count(id) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t FindId(uint8_t modifiers, uint8_t virtualKey) const;

    std::function<void(int32_t)> fired_;
    std::map<int32_t, std::pair<uint8_t, uint8_t>> keys_; // id -> modifiers, virtual key
    // The command a key runs may send key events of its own (Esc passes the key on to the
    // focus): those are not hot keys again.
    bool delivering_ = false;
};

// Puts the filter on the application and connects it, and the keyboard's state, to the
// program's hot-key manager; the main window gets the ids of the keys pressed.
void InstallHotKeyFilter(QObject& application);

// The font-colour and highlight pickers name the hot key the program's hot-key manager holds
// for a colour (its font-colour and highlight-colour lists).
void InstallColorHotKeyNames();

} // namespace vel
