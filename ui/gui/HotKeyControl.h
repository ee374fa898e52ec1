#pragma once
// The edit-like control in which the user presses a key combination to assign it, with
// two-stroke combinations (Ctrl+K, B) where the hot-key manager lists the first stroke.

#include <QLineEdit>

#include <cstdint>
#include <string>

namespace vel {

class THotKey : public QLineEdit {
public:
    explicit THotKey(QWidget* parent = nullptr);

    uint8_t ChordStarted = 0; // the first stroke of a two-stroke combination is taken
    int32_t HotKey = 0;       // the hot-key code (ui/KeyNames.h)
    bool SupportsComplexHotKeys = true;
    std::string NoneText = "(None)";

    // Caps Lock, Esc, Num Lock and Scroll Lock are no hot keys: they set 0.
    void SetHotKey(int32_t code);

    // The key handling on virtual keys and hot-key modifiers; `typed` is the text the key
    // types. The Qt key events come here.
    void KeyDown(uint8_t key, uint8_t modifiers, const QString& typed);
    void KeyUp(uint8_t key, uint8_t modifiers);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ShowText(const std::string& text);
};

} // namespace vel
