/*
 * Gives Qt's line edit, memo, combo box, list and label a UTF-16 interface: ToQt and FromQt
 * convert at the boundary, so callers handle only std::u16string. The text setters first compare
 * with what is shown, so writing back an equal text raises no change signal and no OnChange. Combo
 * box and list rows carry an integer object in their item data under one shared role.
 */
#include "ui/gui/ControlsW.h"

namespace vel {

namespace {

QString ToQt(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQt(const QString& text) {
    return text.toStdU16String();
}

// Writers and readers of the item object must use this same role; under another one
// value<qintptr>() would give 0.
constexpr int kObjectRole = Qt::UserRole;

} // namespace

TEditW::TEditW(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

std::u16string TEditW::GetWideText() const {
    return FromQt(text());
}

void TEditW::SetWideText(const std::u16string& value) {
    const QString text = ToQt(value);
    if (text != this->text()) setText(text); // textChanged fires OnChange
}

void TEditW::ReplaceSelection(const std::u16string& text) {
    // Setting the whole text leaves nothing to undo.
    const QString inserted = ToQt(text);
    // With "cd" selected in "abcdef" and "X" to insert, start is 2 and length 2, the text becomes
    // "abXef" and the caret lands at 3. Without a selection length is 0, a plain insertion at the
    // caret.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    QString all = this->text();
    all.replace(start, length, inserted);
    setText(all);
    // setText leaves the caret at the end of the text, so it is put back just behind the inserted
    // part.
    setCursorPosition(start + static_cast<int>(inserted.size()));
}

TMemoW::TMemoW(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

std::u16string TMemoW::GetWideText() const {
    return FromQt(toPlainText());
}

void TMemoW::SetWideText(const std::u16string& value) {
    const QString text = ToQt(value);
    if (text != toPlainText()) setPlainText(text);
}

TComboBoxW::TComboBoxW(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

std::u16string TComboBoxW::GetWideText() const {
    return FromQt(currentText());
}

void TComboBoxW::SetWideText(const std::u16string& value) {
    const QString text = ToQt(value);
    if (text == currentText()) return;
    if (isEditable()) {
        setEditText(text);
    } else {
        // A fixed list can only show one of its items: a text that matches none gives -1, which
        // clears the choice.
        setCurrentIndex(findText(text, Qt::MatchExactly));
    }
}

void TComboBoxW::GetWideItems(TWideItems& items) const {
    items.clear();
    for (int i = 0; i < count(); ++i)
        items.push_back({FromQt(itemText(i)), itemData(i, kObjectRole).value<qintptr>()});
}

void TComboBoxW::SetWideItems(const TWideItems& items) {
    // Clearing and refilling change the current text on the way, which would fire OnChange several
    // times. The earlier blocking state is restored at the end, so a caller that had already
    // blocked the signals keeps them blocked.
    const bool blocked = blockSignals(true);
    const QString text = currentText();
    clear();
    for (const TWideItem& item : items)
        addItem(ToQt(item.Text), QVariant::fromValue<qintptr>(item.Object));
    // clear() also empties the edit part, so the typed text saved above is put back, whether or
    // not it is among the new items.
    if (isEditable()) setEditText(text);
    blockSignals(blocked);
}

void TListBoxW::SetWideItems(const TWideItems& items) {
    setUpdatesEnabled(false);
    clear();
    for (const TWideItem& item : items) {
        // Constructing the row with the list as parent appends it and makes the list its owner.
        auto* row = new QListWidgetItem(ToQt(item.Text), this);
        row->setData(kObjectRole, QVariant::fromValue<qintptr>(item.Object));
    }
    setUpdatesEnabled(true);
}

intptr_t TListBoxW::ItemObject(int index) const {
    // item() gives null for an index out of range, so such a call returns 0, the same as a row
    // stored with object 0.
    const QListWidgetItem* row = item(index);
    return row ? row->data(kObjectRole).value<qintptr>() : 0;
}

TLabelW::TLabelW(QWidget* parent) : QLabel(parent) {
    // Fixed to plain text so that Qt does not take a text with tags in it for rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

std::u16string TLabelW::GetWideText() const {
    return FromQt(text());
}

void TLabelW::SetWideText(const std::u16string& value) {
    const QString text = ToQt(value);
    if (text != this->text()) setText(text);
}

} // namespace vel
