/*
 * Paints and edits one line of text held as tokens, in which a code below 32 appears as a coloured
 * placeholder. Keys, mouse clicks and pasting change Tokens or caret_ and then go through
 * Remeasure, which rebuilds widths_, corrects the caret and picks first_, the leftmost token
 * shown. Painting, caret placement and hit testing read widths_ by token index, so whoever changes
 * Tokens has to call Remeasure before the widget is next painted or clicked.
 */
#include "dialogs/gui/LevelTextEdit.h"

#include "panels/ClipboardManager.h"
#include "ui/DrawingHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace vel {

namespace {

QString TokenString(const std::u16string& token) {
    return QString::fromStdU16String(token);
}

gdi::TColorRef ToColorRef(const QColor& c) {
    return gdi::MakeRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                        static_cast<uint8_t>(c.blue()));
}

QColor FromColorRef(gdi::TColorRef c) {
    return QColor(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c));
}

} // namespace

TLevelTextEdit::TLevelTextEdit(QWidget* parent) : QWidget(parent) {
    QFont face(QFontDatabase::hasFamily(QStringLiteral("Arial Unicode MS"))
                   ? QStringLiteral("Arial Unicode MS")
                   : QStringLiteral("Arial"));
    face.setPointSize(9);
    setFont(face);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    Beep = [] { QApplication::beep(); };
}

// Keeps the caret within the new text but leaves widths_ as it was, so a Remeasure has to follow.
void TLevelTextEdit::SetLevelText(std::u16string_view text) {
    Tokens.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate directly followed by a low one becomes a single token, so the units
        // D83D DE00 give one token of two units. An unpaired surrogate falls through and is a
        // token by itself.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            Tokens.push_back(std::u16string(text.substr(i, 2)));
            ++i;
        } else {
            Tokens.push_back(std::u16string(1, c));
        }
    }
    caret_ = std::min<int32_t>(caret_, static_cast<int32_t>(Tokens.size()));
}

std::u16string TLevelTextEdit::LevelText() const {
    std::u16string text;
    for (const std::u16string& token : Tokens)
        text += token;
    return text;
}

int32_t TLevelTextEdit::Units() const {
    int32_t units = 0;
    for (const std::u16string& token : Tokens)
        units += static_cast<int32_t>(token.size());
    return units;
}

int32_t TLevelTextEdit::SpanWidth(int32_t from, int32_t to) const {
    int32_t sum = 0;
    for (int32_t i = std::max(0, from); i < to && i < static_cast<int32_t>(widths_.size()); ++i)
        sum += widths_[static_cast<size_t>(i)];
    return sum;
}

// Adds widths until the next one would pass the room inside the box. In a box 150 pixels wide the
// room is 144, so three tokens of 60 give 2; a first token wider than the room still counts as 1.
int32_t TLevelTextEdit::FittingCount(int32_t from) const {
    const int32_t count = static_cast<int32_t>(widths_.size());
    int32_t sum = 0, fitting = 0;
    for (int32_t i = from; i < count; ++i) {
        sum += widths_[static_cast<size_t>(i)];
        // The 6 is a margin of 3 pixels on either side; CaretX, the painting and the hit test
        // start at the same 3.
        if (sum > width() - 6) break;
        ++fitting;
    }
    return from < count ? std::max(1, fitting) : 0;
}

void TLevelTextEdit::Remeasure(int32_t firstVisible) {
    const QFontMetrics metrics(font());
    widths_.clear();
    for (const std::u16string& token : Tokens) {
        int32_t w = 0;
        // Placeholders are measured by the text that the provider gives for them, which can change
        // with the list, so stored widths can go stale without an edit. Without a provider they
        // take no room.
        if (token.size() == 1 && token[0] < 32) {
            const QString shown =
                PlaceholderProvider ? PlaceholderProvider(token[0]).first : QString();
            w = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
        } else {
            w = metrics.horizontalAdvance(TokenString(token));
        }
        widths_.push_back(w);
    }
    const int32_t count = static_cast<int32_t>(Tokens.size());
    caret_ = std::clamp(caret_, 0, count);
    int32_t first = std::clamp(firstVisible, 0, count);
    // No empty room at the end while earlier tokens are hidden.
    while (first > 0 && SpanWidth(first - 1, count) <= width() - 6)
        --first;
    // Scrolls only as far as the caret demands: left to the caret if it lies before the first
    // token, otherwise right until the span up to it fits. With four tokens of 50 in a room of 144
    // and the caret at the end, 200 and 150 are too wide and 100 fits, so first ends at 2.
    if (caret_ < first) first = caret_;
    while (first < caret_ && SpanWidth(first, caret_) > width() - 6)
        ++first;
    first_ = first;
    update();
}

void TLevelTextEdit::SetCaretIndex(int32_t index) {
    caret_ = std::clamp(index, 0, static_cast<int32_t>(Tokens.size()));
    Remeasure(first_);
}

int32_t TLevelTextEdit::CaretX() const {
    return 3 + SpanWidth(first_, caret_);
}

bool TLevelTextEdit::InsertText(std::u16string_view text) {
    bool inserted = false;
    int32_t units = Units();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Stops at a control character and keeps what came before it: text with a line break after
        // "ab" inserts just "ab". Typed or pasted text therefore can't create a placeholder, whose
        // codes lie in that range.
        if (c < 32) break;
        std::u16string token(1, c);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            token += text[++i];
        // The limit is in UTF-16 units and not in tokens: at 254 units a surrogate pair would make
        // 256 and is refused whole.
        if (units + static_cast<int32_t>(token.size()) > kMaxUnits) break;
        Tokens.insert(Tokens.begin() + caret_, token);
        units += static_cast<int32_t>(token.size());
        ++caret_;
        inserted = true;
    }
    return inserted;
}

// Measures first, so that an OnChange handler finds caret, widths and first token matching the
// edited text.
void TLevelTextEdit::Edited() {
    Remeasure(first_);
    if (OnChange) OnChange();
}

void TLevelTextEdit::Paste() {
    std::u16string text;
    if (TClipboardManager* clipboard = ClipboardManager()) {
        if (!clipboard->Open(10000)) return;
        std::string format(CF_UNICODETEXT), data;
        if (clipboard->GetDataAnyFormat(format, data) &&
            (format == CF_UNICODETEXT || format == CF_TEXT))
            text = QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()))
                       .toStdU16String();
        clipboard->Close();
    } else if (const QClipboard* system = QApplication::clipboard()) {
        text = system->text().toStdU16String();
    }
    if (text.size() > static_cast<size_t>(kMaxUnits)) text.resize(kMaxUnits);
    InsertText(text);
    Edited();
}

void TLevelTextEdit::keyPressEvent(QKeyEvent* event) {
    const int32_t count = static_cast<int32_t>(Tokens.size());
    // The keypad flag is dropped so that the exact comparisons with Shift and Control below also
    // match keys on the numeric keypad.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (count > 0 && caret_ > 0) {
            // The caret moves back first, so the erased token is the one that stood before it.
            Tokens.erase(Tokens.begin() + --caret_);
            Edited();
        } else if (Beep) {
            Beep();
        }
        return;
    case Qt::Key_Delete:
        if (count > 0 && caret_ < count) {
            Tokens.erase(Tokens.begin() + caret_);
            Edited();
        } else if (Beep) {
            Beep();
        }
        return;
    case Qt::Key_Home:
        if (caret_ != 0) SetCaretIndex(0);
        return;
    case Qt::Key_End:
        if (caret_ != count) SetCaretIndex(count);
        return;
    case Qt::Key_Left:
        if (caret_ > 0) SetCaretIndex(caret_ - 1);
        return;
    case Qt::Key_Right:
        if (caret_ < count) SetCaretIndex(caret_ + 1);
        return;
    case Qt::Key_Insert:
        if (mods == Qt::ShiftModifier) Paste();
        return;
    case Qt::Key_V:
        if (mods == Qt::ControlModifier) {
            Paste();
            return;
        }
        break;
    default:
        break;
    }
    // Qt delivers typed characters as Unicode already; no code page is involved.
    const std::u16string typed = event->text().toStdU16String();
    // Keys without printable text and combinations with Control or Alt insert nothing and go to
    // the base class.
    if (typed.empty() || typed[0] < 32 || (mods & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (InsertText(typed))
        Edited();
    else if (Beep)
        Beep();
}

void TLevelTextEdit::mousePressEvent(QMouseEvent* event) {
    const int32_t x = static_cast<int32_t>(event->position().x());
    const int32_t last = first_ + FittingCount(first_);
    int32_t left = 3, index = last;
    for (int32_t i = first_; i < last; ++i) {
        const int32_t w = widths_[static_cast<size_t>(i)];
        // The caret goes before a token when the click falls left of its middle. For a token 10
        // wide starting at 3 the middle is 8, so a click at 7 lands before it and one at 9 after
        // it.
        if (left + w / 2 > x) {
            index = i;
            break;
        }
        left += w;
    }
    caret_ = index;
    setFocus(Qt::MouseFocusReason);
    Remeasure(first_);
}

void TLevelTextEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TLevelTextEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TLevelTextEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Remeasure(first_);
}

void TLevelTextEdit::paintEvent(QPaintEvent*) {
    QPixmap picture(size());
    const QColor window = palette().color(QPalette::Base);
    picture.fill(window);
    QPainter painter(&picture);
    painter.setFont(font());
    // A sunken two-colour frame.
    const int32_t w = width(), h = height();
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(window);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawLine(1, 1, w - 2, 1);
    painter.drawLine(1, 1, 1, h - 2);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(w - 2, 1, w - 2, h - 2);
    painter.drawLine(1, h - 2, w - 2, h - 2);

    const QFontMetrics metrics(font());
    const int32_t textTop = (h - metrics.height()) / 2;
    const QColor text = palette().color(QPalette::Text);
    int32_t x = 3;
    for (int32_t i = first_; i < static_cast<int32_t>(Tokens.size()); ++i) {
        const int32_t tokenWidth = widths_[static_cast<size_t>(i)];
        if (x + tokenWidth > w - 3) break;
        const std::u16string& token = Tokens[static_cast<size_t>(i)];
        QString shown = TokenString(token);
        if (token.size() == 1 && token[0] < 32 && PlaceholderProvider) {
            const auto [placeholder, colour] = PlaceholderProvider(token[0]);
            shown = placeholder;
            const QColor back =
                FromColorRef(AdjustColorForBackground(ToColorRef(colour), ToColorRef(window)));
            painter.fillRect(x, textTop, tokenWidth, metrics.height(), back);
        }
        painter.setPen(text);
        painter.drawText(x, textTop + metrics.ascent(), shown);
        x += tokenWidth;
    }
    // Drawn after the tokens, so that a placeholder's background doesn't cover the caret.
    if (hasFocus()) painter.fillRect(CaretX(), textTop, 1, metrics.height(), text);
    painter.end();
    QPainter(this).drawPixmap(0, 0, picture);
}

} // namespace vel
