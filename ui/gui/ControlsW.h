#pragma once
// Text controls that show and take text in any script. Qt's controls are Unicode already;
// these give the program's dialogs the small wide-text interface they use: UTF-16 texts and
// item lists with an object per item.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// A text and the object (a number or a pointer) a list keeps with it.
struct TWideItem {
    std::u16string Text;
    intptr_t Object = 0;
    bool operator==(const TWideItem&) const = default;
};
using TWideItems = std::vector<TWideItem>;

class TEditW : public QLineEdit {
public:
    explicit TEditW(QWidget* parent = nullptr);
    std::u16string GetWideText() const;
    // Sets the text and fires OnChange, only when the text differs.
    void SetWideText(const std::u16string& text);
    // Replaces the selection (or inserts at the caret), not undoable.
    void ReplaceSelection(const std::u16string& text);
    std::function<void()> OnChange; // the text changed, by the user or the program
};

class TMemoW : public QPlainTextEdit {
public:
    explicit TMemoW(QWidget* parent = nullptr);
    std::u16string GetWideText() const;
    void SetWideText(const std::u16string& text);
    std::function<void()> OnChange;
};

class TComboBoxW : public QComboBox {
public:
    explicit TComboBoxW(QWidget* parent = nullptr);
    std::u16string GetWideText() const; // the edit part's text, or the chosen item's
    void SetWideText(const std::u16string& text);
    void GetWideItems(TWideItems& items) const;
    void SetWideItems(const TWideItems& items);
    std::function<void()> OnChange;
};

class TListBoxW : public QListWidget {
public:
    explicit TListBoxW(QWidget* parent = nullptr) : QListWidget(parent) {}
    void SetWideItems(const TWideItems& items);
    intptr_t ItemObject(int index) const;
};

// A label whose "&" marks the accelerator of its buddy control ("&&" shows one "&").
class TLabelW : public QLabel {
public:
    explicit TLabelW(QWidget* parent = nullptr);
    std::u16string GetWideText() const;
    void SetWideText(const std::u16string& text);
};

} // namespace vel
