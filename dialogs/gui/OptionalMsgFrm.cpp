/*
 * Lists the optional messages with check boxes and lets the user set the answer assumed for those
 * switched off. The form edits its own copy of the answers string: a changed check box or answer
 * is written there at once, and ShowAnswer then shows or hides the answer box for the current row.
 * The caller's string is replaced only when the dialog is accepted.
 */
#include "dialogs/gui/OptionalMsgFrm.h"

#include "dialogs/OptionalMsgs.h"
#include "dialogs/gui/DialogBase.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace vel {

TOptionalMsgForm::TOptionalMsgForm(const std::string& answers)
    : TStdDlgForm(483, 232), Answers(answers) {
    setWindowTitle("Optional Messages");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ChkLstBx = new QListWidget(body);
    auto* label = BuddyLabel("The following &messages are optional. Uncheck boxes for the "
                             "options that you do not want to be asked about:",
                             ChkLstBx, body);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(ChkLstBx);
    Lbl2 = new QLabel("The highlighted message will not be shown. Velmoran will assume that your "
                      "default answer is:",
                      body);
    Lbl2->setWordWrap(true);
    AnswerCmbBx = new QComboBox(body);
    layout->addWidget(Lbl2);
    layout->addWidget(AnswerCmbBx);

    // Rows that do not fit are cut with "..." and show their whole text as a hint.
    const QFontMetrics metrics(ChkLstBx->font());
    // Worked out from the form's width, as the list has no final size yet. With a font height of
    // 16 and a scroll bar of 17, it is 459 - 16 - 17 - 10 = 416 pixels.
    const int width = std::max(100, 483 - 24) - metrics.height() -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 10;
    filling_ = true;
    for (uint8_t index : ListedOptionalMessages()) {
        const std::string text = OptionalMessageRowText(index);
        const std::string row = ShortenToWidth(text, width, [&](const std::string& t) {
            return metrics.horizontalAdvance(Q(t));
        });
        auto* item = new QListWidgetItem(Q(row), ChkLstBx);
        // The row keeps its message's index, since row numbers and message indexes need not agree.
        item->setData(Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(OptionalMessageShown(Answers, index) ? Qt::Checked : Qt::Unchecked);
        Shortened.push_back(row != text);
        if (row != text) item->setToolTip(Q(OptionalMessageHintText(index)));
    }
    filling_ = false;
    connect(ChkLstBx, &QListWidget::currentRowChanged, this, [this] { ShowAnswer(); });
    connect(ChkLstBx, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        const auto index = static_cast<uint8_t>(item->data(Qt::UserRole).toInt());
        SetOptionalMessageShown(Answers, index, item->checkState() == Qt::Checked);
        // Ticking a box need not make its row current, and ShowAnswer goes by the current row. It
        // is called directly as well, because no row signal comes when the row was already
        // current.
        ChkLstBx->setCurrentItem(item);
        ShowAnswer();
    });
    // activated fires on the user's choice, not when ShowAnswer refills the box, so refilling does
    // not write to Answers.
    connect(AnswerCmbBx, &QComboBox::activated, this, [this](int i) {
        const int row = ChkLstBx->currentRow();
        if (row < 0 || i < 0) return;
        SetOptionalMessageAnswer(Answers, MessageOfRow(row),
                                 static_cast<uint8_t>(AnswerCmbBx->itemData(i).toInt()));
    });
    ChkLstBx->setCurrentRow(0);
    ShowAnswer();
}

uint8_t TOptionalMsgForm::MessageOfRow(int row) const {
    const QListWidgetItem* item = ChkLstBx->item(row);
    return item ? static_cast<uint8_t>(item->data(Qt::UserRole).toInt()) : 0;
}

// The answer matters only for an unchecked message; for a checked one, or with no current row,
// both controls are hidden.
void TOptionalMsgForm::ShowAnswer() {
    const int row = ChkLstBx->currentRow();
    const bool off = row >= 0 && !OptionalMessageShown(Answers, MessageOfRow(row));
    Lbl2->setVisible(off);
    AnswerCmbBx->setVisible(off);
    if (!off) return;
    const uint8_t index = MessageOfRow(row);
    AnswerCmbBx->clear();
    for (uint8_t button : AnswerButtons(index)) AnswerCmbBx->addItem(Q(AnswerCaption(button)), button);
    // A stored answer that is not among the message's buttons leaves the box without a selection.
    AnswerCmbBx->setCurrentIndex(AnswerCmbBx->findData(OptionalMessageAnswerOf(Answers, index)));
}

bool ShowOptionalMessagesDialog(std::string& answers) {
    TOptionalMsgForm form(answers);
    if (form.ShowModal() != 1) return false;
    answers = form.Answers;
    return true;
}

} // namespace vel
