/*
 * Lets the user pick a date or time format for a language, together with a letter case and an
 * automatic-update flag, and edit the format pictures behind the list. The main dialog works on
 * Catalogue, its copy of Options().DateTime, and writes it back only when it is closed by
 * something other than Cancel. Refresh is the hub: selection, case, language, edit and restore all
 * end there, and it rebuilds the samples and the button states from the current language's entry.
 * A second small dialog edits one picture with a live preview and hands it back to EditClick,
 * which stores it as an override.
 */
#include "dialogs/gui/DateTimeDlgs.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/DateTimeText.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ChooseLang.h"
#include "ui/gui/SharedGlyph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// Each row carries its format index under this role; code that needs the format reads the role and
// does not assume that the row number equals the index.
constexpr int kIndexRole = Qt::UserRole;
const char* const RestoreQuestion =
    "Do you want to restore the original date/time formats for the selected language?";

// The case style is the row number of CaseLstBx, so 0, "Original case", returns the formatted text
// untouched. The other styles go through wide text and back to UTF-8, and take the language
// because case rules depend on it.
std::string Sample(const std::string& picture, uint32_t language, TDateTime time, uint8_t style) {
    const std::string text = FormatDateTimeWithLocale(picture, language, time);
    if (style == 0) return text;
    return WideToUtf8(ApplyDateCaseStyle(Utf8ToWide(text), style, language));
}

constexpr int kDesktopFormatGlyph = 8; // the small screen of the shared glyphs
constexpr int kDesktopFormatGlyphSide = 11;

// The list's rows: "D" or "T" beside the defaults, the marker of the desktop's own formats
// (indexes 0 and 1) and the sample.
class TFormatRowDelegate : public QStyledItemDelegate {
public:
    // The form is also the QObject parent and deletes the delegate; setItemDelegate does not take
    // ownership.
    explicit TFormatRowDelegate(TDateTimeForm& form) : QStyledItemDelegate(&form), form_(form) {}

    // Draws the whole row without the base class, so the selection background and text colour have
    // to be set here. Marks, glyph and text have fixed columns at 2, 13 and 27 scaled units, and
    // HintAt relies on the same columns to tell what the mouse is over.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const int32_t formatIndex = index.data(kIndexRole).toInt();
        // The defaults are looked up at paint time, so after a change of default a repaint of the
        // viewport is enough to move the "D" or "T".
        TLangDateTimeFormatInfo& info = form_.LangInfo();
        QRect rect = option.rect;
        const char* mark = formatIndex == info.DefDateFmt   ? "D"
                           : formatIndex == info.DefTimeFmt ? "T"
                                                            : nullptr;
        if (mark) {
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->drawText(rect.adjusted(ScaleByUIFont(2), 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, mark);
        }
        if (formatIndex <= 1) {
            // The desktop's own formats carry the shared screen glyph, 11 pixels square at
            // 96 dots per inch.
            const int side = std::max(1, kDesktopFormatGlyphSide * ScreenPixelsPerInch / 96);
            const QRect glyph(rect.left() + ScaleByUIFont(13), rect.center().y() - side / 2, side,
                              side);
            // The glyph is requested for the row's own background, so it matches both selected and
            // plain rows.
            const QColor background =
                selected ? palette.highlight().color() : palette.base().color();
            painter->drawImage(
                glyph, SharedGlyphImage(kDesktopFormatGlyph, background)
                           .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        // Undoes the bold font that a "D" or "T" mark may have left on the painter.
        painter->setFont(option.font);
        // The text starts at the same offset with or without a mark or glyph, which keeps the
        // samples aligned.
        painter->drawText(rect.adjusted(ScaleByUIFont(2 + 25), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }

private:
    TDateTimeForm& form_;
};

} // namespace

// ---- "Date & Time" ----

TDateTimeForm::TDateTimeForm() : TStdDlgForm(457, 317) {
    setWindowTitle("Date & Time");
    SetHelpTopic(8000);
    Catalogue = Options().DateTime;
    SampleTime = DocumentTimeNow();

    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    FmtLstBx = new QListWidget(body);
    FmtLstBx->setItemDelegate(new TFormatRowDelegate(*this));
    FmtLstBx->viewport()->installEventFilter(this);
    FmtLstBx->setMouseTracking(true);
    QFont arial("Arial");
    FmtLstBx->setFont(arial);
    left->addWidget(BuddyLabel("Available &formats:", FmtLstBx, body));
    left->addWidget(FmtLstBx, 1);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    LangCmbBx = new QComboBox(body);
    right->addWidget(BuddyLabel("&Language:", LangCmbBx, body));
    right->addWidget(LangCmbBx);
    CaseLstBx = new QListWidget(body);
    for (const char* row :
         {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"})
        CaseLstBx->addItem(row);
    right->addWidget(BuddyLabel("F&ormatting:", CaseLstBx, body));
    right->addWidget(CaseLstBx);
    AutoUpdateChkBx = new QCheckBox("&Update automatically", body);
    right->addWidget(AutoUpdateChkBx);
    auto* buttons = new QGridLayout;
    DefDateBtn = new QPushButton("Default &Date", body);
    DefTimeBtn = new QPushButton("Default &Time", body);
    EditBtn = new QPushButton("&Edit...", body);
    RestoreBtn = new QPushButton("&Restore...", body);
    buttons->addWidget(DefDateBtn, 0, 0);
    buttons->addWidget(DefTimeBtn, 0, 1);
    buttons->addWidget(EditBtn, 1, 0);
    buttons->addWidget(RestoreBtn, 1, 1);
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right, 2);

    // The languages of the language manager; the document's typing language first choice.
    const auto& names = GetLangManager().Names();
    for (const TLangManager::TEntry& entry : names)
        LangCmbBx->addItem(Q(entry.Name), QVariant::fromValue<uint>(entry.Id));
    // Falls back in steps: the document's typing language, then the system default, then the first
    // entry. With an empty list pick stays -1, and Language() answers with the system default.
    int pick = -1;
    if (TDoc* doc = DialogServices().CommandDocument())
        pick = LangCmbBx->findData(
            QVariant::fromValue<uint>(static_cast<uint32_t>(doc->GetTypingLanguage())));
    if (pick < 0) pick = LangCmbBx->findData(QVariant::fromValue<uint>(SystemDefaultLanguage()));
    if (pick < 0 && LangCmbBx->count() > 0) pick = 0;
    LangCmbBx->setCurrentIndex(pick);
    // The five rows are 0 to 4, so a larger stored value selects the last one.
    CaseLstBx->setCurrentRow(std::min<int>(Catalogue.LastUsedDateTimeCaseFormat, 4));
    AutoUpdateChkBx->setChecked(Catalogue.UpdDtTm);

    // The order matters: the first Refresh creates the rows, SelectFormat can then find the last
    // used format among them, and the second Refresh sets the buttons for that row. The signals
    // are connected only afterwards, so nothing does this automatically yet.
    Refresh();
    SelectFormat(LangInfo().LastDateFmt);
    Refresh();

    connect(FmtLstBx, &QListWidget::itemClicked, this, [this] { Refresh(); });
    connect(FmtLstBx, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
    // A double click takes the same path as the dialog's buttons, with the list as the sender.
    connect(FmtLstBx, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonClick(FmtLstBx); });
    connect(CaseLstBx, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
    connect(LangCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing the selection makes Refresh fall back to the first row of the new language
        // instead of keeping the old row number. The explicit Refresh is still needed, because no
        // signal comes if no row was current.
        FmtLstBx->setCurrentRow(-1);
        Refresh();
        FmtLstBx->setFocus();
    });
    connect(DefDateBtn, &QPushButton::clicked, this, [this] {
        // The button is enabled only for a current row that is not a time format, so
        // SelectedIndex() is not -1 here. The change stays in Catalogue until the dialog is
        // accepted.
        LangInfo().DefDateFmt = SelectedIndex();
        LangInfo().Stored = true;
        FmtLstBx->viewport()->update();
    });
    connect(DefTimeBtn, &QPushButton::clicked, this, [this] {
        LangInfo().DefTimeFmt = SelectedIndex();
        LangInfo().Stored = true;
        FmtLstBx->viewport()->update();
    });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreClick(); });
}

uint32_t TDateTimeForm::Language() const {
    const QVariant data = LangCmbBx->currentData();
    return data.isValid() ? data.toUInt() : SystemDefaultLanguage();
}

// Returns a reference into Catalogue, so writes through it change the working copy at once. It
// follows the language box: after a language change, call it again.
TLangDateTimeFormatInfo& TDateTimeForm::LangInfo() {
    return Catalogue.GetLangInfo(Language());
}

int32_t TDateTimeForm::SelectedIndex() const {
    const QListWidgetItem* item = FmtLstBx->currentItem();
    return item ? item->data(kIndexRole).toInt() : -1;
}

// Searches by format index, not by row. If no row has that index the selection stays as it was,
// which after the constructor's first Refresh is the first row.
void TDateTimeForm::SelectFormat(int32_t index) {
    for (int row = 0; row < FmtLstBx->count(); ++row)
        if (FmtLstBx->item(row)->data(kIndexRole).toInt() == index) {
            FmtLstBx->setCurrentRow(row);
            return;
        }
}

// Brings rows, samples and buttons in line with the language, the case style and the selected row.
// Existing items are reused and only changed texts are set, so the current row survives a refresh.
void TDateTimeForm::Refresh() {
    const uint32_t language = Language();
    QFont font = FmtLstBx->font();
    SetFontCharsetForLanguage(font, language);
    FmtLstBx->setFont(font);
    TLangDateTimeFormatInfo& info = LangInfo();
    const std::vector<TFormatListItem> list = info.GetFormatList(3);
    const auto style = static_cast<uint8_t>(std::max(0, CaseLstBx->currentRow()));
    // Without the blocker, the selection changes made below would emit currentRowChanged and enter
    // Refresh again.
    const QSignalBlocker blocker(FmtLstBx);
    int row = 0;
    timeRows_ = 0;
    for (const TFormatListItem& entry : list) {
        const QString text = Q(Sample(entry.Text, language, SampleTime, style));
        QListWidgetItem* item = FmtLstBx->item(row);
        if (!item) {
            item = new QListWidgetItem(FmtLstBx);
        }
        if (item->text() != text) item->setText(text);
        // A new item has no data, and toInt() then gives 0, which would look like a match for
        // format 0. The isValid() test makes sure that index is stored as well.
        if (item->data(kIndexRole).toInt() != entry.Index || !item->data(kIndexRole).isValid())
            item->setData(kIndexRole, entry.Index);
        if (entry.Index >= info.DateFormatCount()) ++timeRows_;
        ++row;
    }
    // takeItem passes ownership to the caller, so the surplus rows must be deleted here.
    while (FmtLstBx->count() > row)
        delete FmtLstBx->takeItem(row);
    FitListToRows();
    if (FmtLstBx->currentRow() < 0 && FmtLstBx->count() > 0) FmtLstBx->setCurrentRow(0);

    const int current = FmtLstBx->currentRow();
    // Relies on the time formats standing at the end of the list. With 12 rows, 4 of them time
    // formats, rows 8 to 11 count as time and rows 0 to 7 as dates.
    TimeSelected = current >= 0 && current >= FmtLstBx->count() - timeRows_;
    DefDateBtn->setEnabled(current >= 0 && !TimeSelected);
    DefTimeBtn->setEnabled(current >= 0 && TimeSelected);
    // Indexes 0 and 1 are the desktop's own formats and cannot be edited; EditClick repeats this
    // test.
    EditBtn->setEnabled(SelectedIndex() > 1);
    bool overridden = false;
    // An empty override means that the built-in picture is in use. Each listed index is also a
    // subscript into Overrides and must lie within it.
    for (const TFormatListItem& entry : list)
        overridden = overridden || !info.Overrides[static_cast<size_t>(entry.Index)].empty();
    RestoreBtn->setEnabled(overridden);
    FmtLstBx->viewport()->update();
}

// Widens the list so that the longest sample fits, as far as the screen allows. It does not narrow
// the list again when a later language or case style has shorter samples.
void TDateTimeForm::FitListToRows() {
    // The dialog's parts stand where its layout put them only once it is shown.
    if (!isVisible()) return;
    const QFontMetrics metrics(FmtLstBx->font());
    int widest = 0;
    for (int i = 0; i < FmtLstBx->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(FmtLstBx->item(i)->text()));
    // The rows' text starts after the marks and the glyph; the frame and a vertical bar
    // take their share too.
    const int wanted = widest + ScaleByUIFont(2 + 25 + 4) + 2 * FmtLstBx->frameWidth() +
                       FmtLstBx->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The rest of the dialog, with the window's frame, keeps its room on the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The width of everything except the list. If the framed window is 470 wide and the list 250,
    // others is 220, and a screen with 1920 available lets the list grow to at most 1700.
    const int others = frameGeometry().width() - FmtLstBx->width();
    const int width =
        std::min(wanted, screen ? screen->availableGeometry().width() - others : wanted);
    if (width <= FmtLstBx->width()) return;
    // The minimum holds the width against the layout, which otherwise shares the space 3 to 2 with
    // the right column.
    FmtLstBx->setMinimumWidth(width);
    resize(this->width() + width - FmtLstBx->width(), height());
}

void TDateTimeForm::showEvent(QShowEvent* event) {
    TStdDlgForm::showEvent(event);
    // Refresh has already run in the constructor, but its fitting did nothing while the dialog was
    // hidden, so it is made up for here.
    FitListToRows();
}

// Takes viewport coordinates and follows the columns of the row painting: below 13 scaled units
// the default mark, from 13 to 25 the desktop glyph. Rows without that mark or glyph, and points
// over the text, give an empty hint.
std::string TDateTimeForm::HintAt(int32_t x, int32_t y) {
    const QListWidgetItem* item = FmtLstBx->itemAt(x, y);
    if (!item) return {};
    const int32_t index = item->data(kIndexRole).toInt();
    TLangDateTimeFormatInfo& info = LangInfo();
    if (x < ScaleByUIFont(13)) {
        if (index == info.DefDateFmt) return "Default date format for the selected language";
        if (index == info.DefTimeFmt) return "Default time format for the selected language";
    } else if (x < ScaleByUIFont(25)) {
        if (index == 0) return "\"Short Date\" format from the Windows Regional Settings";
        if (index == 1) return "\"Long Date\" format from the Windows Regional Settings";
    }
    return {};
}

bool TDateTimeForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the viewport, so the event's position is already in the coordinates that
    // itemAt expects. Returning true stops the default tooltip handling.
    if (watched == FmtLstBx->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string hint = HintAt(help->pos().x(), help->pos().y());
        if (hint.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Q(hint), FmtLstBx->viewport());
        return true;
    }
    return TStdDlgForm::eventFilter(watched, event);
}

void TDateTimeForm::EditClick() {
    const int32_t index = SelectedIndex();
    if (index <= 1) return;
    TLangDateTimeFormatInfo& info = LangInfo();
    // A reference into the entry, so the assignment below stores the new picture directly. Editing
    // starts from the override if there is one, else from the built-in picture.
    std::string& over = info.Overrides[static_cast<size_t>(index)];
    const std::string before = over.empty() ? std::string(info.BuiltInFormat(index)) : over;
    std::string picture = before;
    // Cancelling or leaving the picture unchanged stores nothing, so a built-in format does not
    // turn into an override of itself.
    if (!EditDateTimeFormat(picture, TimeSelected, info.Lang) || picture == before) return;
    over = picture;
    info.Stored = true;
    Refresh();
}

void TDateTimeForm::RestoreClick() {
    if (ShowMessageBox(RestoreQuestion, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) !=
        mrYes)
        return;
    TLangDateTimeFormatInfo& info = LangInfo();
    // Clears the overrides of the selected language only; the default and last used formats keep
    // their indexes. Cancelling the dialog afterwards still discards this, since only Catalogue is
    // changed.
    for (std::string& over : info.Overrides)
        over.clear();
    info.Stored = true;
    Refresh();
}

void TDateTimeForm::DlgButtonClick(QObject* sender) {
    // Cancel leaves before anything is copied, so Options() keeps its former settings, including
    // after edits, restores and changed defaults.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    TLangDateTimeFormatInfo& info = LangInfo();
    if (SelectedIndex() >= 0) info.LastDateFmt = SelectedIndex();
    info.Stored = true;
    // With no current row the list returns -1, which is stored as 0, the original case.
    Catalogue.LastUsedDateTimeCaseFormat =
        static_cast<uint8_t>(std::clamp(CaseLstBx->currentRow(), 0, 4));
    Catalogue.UpdDtTm = AutoUpdateChkBx->isChecked();
    // The settings are committed before the base class handles the button, so they are in place
    // when ShowModal returns.
    Options().DateTime = Catalogue;
    TStdDlgForm::DlgButtonClick(sender);
}

// Only the language comes back through the parameter, and only on OK; the chosen format, case
// style and update flag are left in Options().DateTime.
bool ShowDateTimeDialog(uint32_t& language) {
    TDateTimeForm form;
    if (form.ShowModal() != mrOK) return false;
    language = form.Language();
    return true;
}

// ---- "Edit Date/Time Format" ----

TEditDateFmtForm::TEditDateFmtForm(const std::string& picture, bool timeOnly, uint32_t language)
    : TStdDlgForm(335, 322), language_(language), time_(DocumentTimeNow()) {
    setWindowTitle("Edit Date/Time Format");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    FormatEdt = new QLineEdit(body);
    // The limit applies to setText too: a longer picture passed in is cut to its first 100
    // characters.
    FormatEdt->setMaxLength(100);
    layout->addWidget(BuddyLabel("&Format:", FormatEdt, body));
    layout->addWidget(FormatEdt);
    PreviewEdt = new QLineEdit(body);
    PreviewEdt->setReadOnly(true);
    QFont arial("Arial");
    SetFontCharsetForLanguage(arial, language);
    PreviewEdt->setFont(arial);
    layout->addWidget(new QLabel("Preview:", body));
    layout->addWidget(PreviewEdt);
    LegendMemo = new QPlainTextEdit(body);
    LegendMemo->setReadOnly(true);
    LegendMemo->setPlainText(Q(DateTimeLegend(timeOnly)).replace("\r\n", "\n"));
    layout->addWidget(BuddyLabel(
        "Use the following &elements to construct a date/time format:", LegendMemo, body));
    layout->addWidget(LegendMemo, 1);
    connect(FormatEdt, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    // The signal is already connected, so this normally fills the preview by itself. The call
    // after it covers an empty picture, where the text does not change and no signal is sent.
    FormatEdt->setText(Q(picture));
    UpdatePreview();
}

// Runs at each change of the text. The time was taken once in the constructor, so only the picture
// alters the preview; an empty picture shows an empty preview without calling the formatter.
void TEditDateFmtForm::UpdatePreview() {
    const std::string picture = S(FormatEdt->text());
    PreviewEdt->setText(picture.empty() ? QString()
                                        : Q(FormatDateTimeWithLocale(picture, language_, time_)));
}

void TEditDateFmtForm::DlgButtonClick(QObject* sender) {
    // An empty picture would mean "no override" to the caller, so it is refused here. The zero
    // modal result and the early return keep the dialog open, with the focus back in the box;
    // Cancel is let through.
    if (TDlgButtons::KindOf(sender) != bkCancel && FormatEdt->text().isEmpty()) {
        SetModalResult(0);
        ShowErrorMessage("Please specify a non-blank format.");
        FormatEdt->setFocus();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// The picture serves as both input and result and is written only on OK, so after false the
// caller's text is unchanged.
bool EditDateTimeFormat(std::string& picture, bool timeOnly, uint32_t language) {
    TEditDateFmtForm form(picture, timeOnly, language);
    if (form.ShowModal() != mrOK) return false;
    picture = S(form.FormatEdt->text());
    return true;
}

} // namespace vel
