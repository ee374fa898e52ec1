#pragma once
// The one-line editor of a numbered list level's text in the list dialog. A level text mixes
// plain characters with placeholders (codes 0 to 8) that stand for the numbers of levels 1 to
// 9. The editor keeps the text as tokens of one character each (a character outside the
// Basic Multilingual Plane is one token of two UTF-16 units, never split), shows a
// placeholder as the text the dialog supplies for it on a coloured background, and edits
// token by token. The whole text holds at most 255 UTF-16 units.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TLevelTextEdit : public QWidget {
public:
    static constexpr int32_t kMaxUnits = 255;

    explicit TLevelTextEdit(QWidget* parent = nullptr);

    // The tokens in order; the dialog fills them and then calls Remeasure.
    std::vector<std::u16string> Tokens;
    // Given a placeholder code (below 32): the text shown for it and its background.
    std::function<std::pair<QString, QColor>(char16_t code)> PlaceholderProvider;
    // Called after every edit.
    std::function<void()> OnChange;
    std::function<void()> Beep;

    // The tokens from a level text, and back.
    void SetLevelText(std::u16string_view text);
    std::u16string LevelText() const;

    // Measures every token again and moves the first visible token so that the text fills
    // the box and the caret is in view; repaints.
    void Remeasure(int32_t firstVisible);

    int32_t CaretIndex() const { return caret_; }
    void SetCaretIndex(int32_t index);
    int32_t FirstVisible() const { return first_; }
    // The caret's left edge in the widget, pixels.
    int32_t CaretX() const;
    const std::vector<int32_t>& TokenWidths() const { return widths_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int32_t Units() const;
    // Tokens from `from` that fit in the box; at least one when there are any.
    int32_t FittingCount(int32_t from) const;
    int32_t SpanWidth(int32_t from, int32_t to) const;
    // Inserts the characters (each one token) until a control character or the limit; false
    // when nothing could be inserted because the text is full.
    bool InsertText(std::u16string_view text);
    void Paste();
    void Edited();

    std::vector<int32_t> widths_;
    int32_t first_ = 0;
    int32_t caret_ = 0;
};

} // namespace vel
