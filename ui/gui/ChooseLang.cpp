/*
 * Shows a modal list of languages and hands back the user's pick. ChooseLanguage builds the form,
 * whose constructor fills the list in groups and records where the recent group ends; the item
 * delegate reads that count back to paint the double line after it. A language id travels as the
 * item's UserRole data, from AddItem to painting, preselection and DlgButtonClick. The remaining
 * functions fit fonts to a language or a family name and set a control's cursor.
 */
#include "ui/gui/ChooseLang.h"

#include "core/Languages.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/SharedGlyph.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vel {

namespace {

constexpr int kSpellingGlyph = 17;

class TLangItemDelegate : public QStyledItemDelegate {
public:
    explicit TLangItemDelegate(TChooseLangForm& form) : QStyledItemDelegate(&form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        // The last recent row carries the double line: with 3 recent languages that is row 2, as 2
        // + 1 == 3. With none, no row matches, since row + 1 is at least 1.
        DrawLangItem(*painter, index.data(Qt::UserRole).toUInt(), option.rect,
                     index.row() + 1 == form_.RecentCount(),
                     selected ? palette.highlight().color() : palette.base().color(),
                     selected ? palette.highlightedText().color() : palette.text().color());
    }

private:
    TChooseLangForm& form_;
};

// Asking whether a checker exists may start one, which could want to tell the user about a
// failure: no message box opens while a list paints.
bool HasSpellchecker(uint32_t language) {
    const TLangSpellcheckers& checkers = LangSpellcheckers();
    if (!checkers.IsSupported) return false;
    ++MessageBoxesSuppressed;
    const bool supported = checkers.IsSupported(language);
    --MessageBoxesSuppressed;
    return supported;
}

// The writing system a Windows character set stands for.
QFontDatabase::WritingSystem WritingSystemOfCharset(int32_t charset) {
    switch (charset) {
    case 128:
        return QFontDatabase::Japanese;
    case 129:
    case 130:
        return QFontDatabase::Korean;
    case 134:
        return QFontDatabase::SimplifiedChinese;
    case 136:
        return QFontDatabase::TraditionalChinese;
    case 161:
        return QFontDatabase::Greek;
    case 163:
        return QFontDatabase::Vietnamese;
    case 177:
        return QFontDatabase::Hebrew;
    case 178:
        return QFontDatabase::Arabic;
    case 204:
        return QFontDatabase::Cyrillic;
    case 222:
        return QFontDatabase::Thai;
    default: // Western, Central European, Turkish, Baltic: Latin letters
        return QFontDatabase::Latin;
    }
}

} // namespace

QIcon LanguageItemIcon(uint32_t language, const QColor& background) {
    if (!HasSpellchecker(language)) return {};
    return QIcon(QPixmap::fromImage(SharedGlyphImage(kSpellingGlyph, background)));
}

void DrawLangItem(QPainter& painter, uint32_t language, const QRect& rect, bool underline,
                  const QColor& background, const QColor& text) {
    painter.fillRect(rect, background);
    int x = rect.left() + 3;
    if (HasSpellchecker(language)) {
        const QImage glyph = SharedGlyphImage(kSpellingGlyph, background);
        painter.drawImage(x, rect.top() + (rect.height() - glyph.height()) / 2, glyph);
        x += glyph.width() + 3;
    }
    painter.setPen(text);
    const QRect textRect(x, rect.top(), rect.right() - x, rect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(GetLangManager().GetLangName(language)));
    if (underline) {
        // For a row from y 0 to 19 the lines lie at y 16 and 18, with one free pixel between them
        // and one below.
        painter.fillRect(rect.left(), rect.bottom() - 3, rect.width(), 1, text);
        painter.fillRect(rect.left(), rect.bottom() - 1, rect.width(), 1, text);
    }
}

TChooseLangForm::TChooseLangForm(uint32_t language, int32_t helpTopic, uint8_t options)
    : TStdDlgForm(320, 199), Language(language), Options(options) {
    SetHelpTopic(helpTopic);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    LangLstBx = new QListWidget(this);
    LangLstBx->setObjectName("LangLstBx");
    LangLstBx->setGeometry(ScaleByUIFont(9), ScaleByUIFont(10), ScaleByUIFont(300),
                           ScaleByUIFont(148));
    // The view does not take ownership of a delegate; the form, its parent, deletes it.
    LangLstBx->setItemDelegate(new TLangItemDelegate(*this));
    LangLstBx->setUniformItemSizes(true);

    TLangManager& manager = GetLangManager();
    for (uint32_t recent : manager.RecentLangs())
        AddItem(recent);
    // Counted before any other entry goes in: the delegate takes this many rows as the recent
    // group.
    recentCount_ = LangLstBx->count();
    if (options & kOfferNoLanguage) AddItem(kLangNone);
    for (const TLangManager::TEntry& entry : manager.Names())
        AddItem(entry.Id);
    bool listed = false;
    for (int i = 0; i < LangLstBx->count() && !listed; ++i)
        listed = LangLstBx->item(i)->data(Qt::UserRole).toUInt() == language;
    // A language in neither group is appended, so that it can still be preselected.
    if (language != kLangUndefined && !listed) AddItem(language);
    for (int i = 0; i < LangLstBx->count(); ++i) {
        // The search stops at the topmost match, so a language that is both recent and in the full
        // list is selected in the recent group.
        if (LangLstBx->item(i)->data(Qt::UserRole).toUInt() == language) {
            LangLstBx->setCurrentRow(i);
            break;
        }
    }
    connect(LangLstBx, &QListWidget::itemDoubleClicked, this,
            [this] { DlgButtonClick(LangLstBx); });
}

// Typing a language's first letters finds it at once.
void TChooseLangForm::showEvent(QShowEvent* event) {
    TStdDlgForm::showEvent(event);
    LangLstBx->setFocus();
}

// The item enters the list through its parent argument, and the list owns it.
void TChooseLangForm::AddItem(uint32_t language) {
    auto* item = new QListWidgetItem(QString::fromStdString(GetLangManager().GetLangName(language)),
                                     LangLstBx);
    item->setData(Qt::UserRole, language);
}

// Any button stores the selected language, but only OK or a double-click, which passes the list
// itself as sender, adds it to the recent ones. The base class gets the click last, when Language
// is already set.
void TChooseLangForm::DlgButtonClick(QObject* sender) {
    const QListWidgetItem* item = LangLstBx->currentItem();
    // A Qt list can have a current item that is not selected; that counts as no choice.
    if (!item || !item->isSelected()) {
        Language = kLangUndefined;
    } else {
        Language = item->data(Qt::UserRole).toUInt();
        if (sender == LangLstBx || TDlgButtons::KindOf(sender) == bkOK)
            GetLangManager().AddRecentLang(Language);
    }
    TStdDlgForm::DlgButtonClick(sender);
}

bool ChooseLanguage(uint32_t& language, uint8_t options, const std::string& caption,
                    int32_t helpTopic) {
    TChooseLangForm form(language, helpTopic, options);
    form.setWindowTitle(QString::fromStdString(caption));
    if (form.ShowModal() != mrOK) return false;
    if (form.Language == language && !(options & kReportUnchanged)) return false;
    language = form.Language;
    return true;
}

void SetFontCharsetForLanguage(int32_t& charset, uint32_t language) {
    charset = GetLangCharset(language, false);
}

void SetFontCharsetForLanguage(QFont& font, uint32_t language) {
    const QFontDatabase::WritingSystem system =
        WritingSystemOfCharset(GetLangCharset(language, false));
    // QFontInfo names the family really in use, which can differ from the one the font asks for.
    const QString family = QFontInfo(font).family();
    if (QFontDatabase::writingSystems(family).contains(system)) return;
    const QStringList covering = QFontDatabase::families(system);
    if (covering.isEmpty()) return;
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    // Removing the family first avoids a second entry: A, B, C with C covering becomes A, C, B.
    // Position 1 keeps the font's own family in front.
    families.removeAll(covering.front());
    families.insert(1, covering.front());
    font.setFamilies(families);
}

// Direct children are visited, and the walk goes deeper only through custom ones. A custom child
// first gets Arial, then the nested call replaces it with the name.
void SetControlTreeFontName(QWidget& control, const QString& fontName) {
    QFont font = control.font();
    font.setFamily(fontName);
    control.setFont(font);
    for (QObject* child : control.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) continue;
        QFont arial = widget->font();
        arial.setFamily("Arial");
        widget->setFont(arial);
        // A custom control (marked "custom") paints itself: it shows the name it is given.
        if (widget->property("custom").toBool()) SetControlTreeFontName(*widget, fontName);
    }
}

void SetControlCursor(QWidget& control, const QCursor& cursor) {
    control.setCursor(cursor);
    // An application override cursor hides the control's own, so it is changed as well; when none
    // is set, Qt ignores this call.
    if (control.underMouse()) QApplication::changeOverrideCursor(cursor);
}

} // namespace vel
