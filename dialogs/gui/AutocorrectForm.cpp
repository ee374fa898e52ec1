/*
 * Shows one suggested correction at a time and hands the user's answer to a callback. ShowPrompt
 * fills the labels, enables the buttons and starts the blink timer; Answer puts the form into its
 * waiting state and only then calls back. The callback may call ShowPrompt again at once, or later
 * from the event loop. The old text is drawn through the blink callback, and each way out of a
 * prompt goes through StopBlinking so that it does not stay on screen.
 */
#include "dialogs/gui/AutocorrectForm.h"

#include "ui/gui/ShellServices.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vel {

namespace {

// Carriage returns become line feeds, which a label shows as line breaks: "a\rb" gives two lines.
QString AcWide(const std::u16string& text) {
    QString out = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QChar('\r'), QChar('\n'));
    return out;
}

} // namespace

TAutocorrectForm::TAutocorrectForm(QWidget* parent, TAnswerFn onAnswer)
    : QDialog(parent, Qt::Tool), onAnswer_(std::move(onAnswer)) {
    setWindowTitle("AutoCorrect");
    setObjectName("AutocorrectForm");
    // The document keeps the keyboard: the prompt is answered with the mouse or its keys.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Suggested correction:", this));
    description_ = new QLabel(this);
    description_->setObjectName("Description");
    layout->addWidget(description_);
    text_ = new QLabel(this);
    text_->setObjectName("ActedText");
    layout->addWidget(text_);
    auto* grid = new QGridLayout;
    static const char* const kCaptions[6] = {"&Accept", "Accept A&ll", "A&utoCorrect All",
                                             "&Reject", "R&eject All", "Cancel"};
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = new QPushButton(kCaptions[i], this);
        buttons_[i]->setObjectName(QString("Answer%1").arg(i + 1));
        grid->addWidget(buttons_[i], i / 3, i % 3);
        // Buttons count from 0 and answers from 1: index 3, the first button of the second row,
        // gives answer 4, Reject.
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { Answer(i + 1); });
    }
    layout->addLayout(grid);
    auto* small = new QHBoxLayout;
    small->addStretch();
    small->addWidget(AddExceptionBtn = new QToolButton(this));
    small->addWidget(OptionsBtn = new QToolButton(this));
    AddExceptionBtn->setObjectName("AddException");
    AddExceptionBtn->setText("+");
    OptionsBtn->setObjectName("Options");
    OptionsBtn->setText("...");
    OptionsBtn->setToolTip("AutoCorrect Options");
    layout->addLayout(small);
    connect(AddExceptionBtn, &QToolButton::clicked, this, [this] {
        // OnAddException runs before Answer can set its guard, so the state is tested here first.
        // Index 3 is Reject, which is off while the form waits; the word is then not added a
        // second time.
        if (answering_ || !buttons_[3]->isEnabled()) return;
        if (OnAddException) OnAddException(word_);
        Answer(4);
    });
    connect(OptionsBtn, &QToolButton::clicked, this, [this] {
        if (OnOpenOptions) OnOpenOptions();
    });
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setInterval(kBlinkBeatMs);
    connect(blinkTimer_, &QTimer::timeout, this, [this] { BlinkTick(); });
}

void TAutocorrectForm::ShowPrompt(const std::u16string& description, const std::u16string& text,
                                  const std::u16string& word) {
    description_->setText(AcWide(description));
    text_->setText(AcWide(text));
    word_ = word;
    AddExceptionBtn->setVisible(!word.empty());
    AddExceptionBtn->setToolTip(QString("Add \"%1\" to the exceptions").arg(AcWide(word)));
    waiting_ = false;
    for (QPushButton* b : buttons_)
        b->setEnabled(true);
    OptionsBtn->setVisible(true);
    // Starts the new prompt at beat 0, so its change is seen for the full six beats first.
    StopBlinking();
    // Placed once; where the user moves it, it stays for the rest of the pass.
    if (!placed_) placed_ = ShellServices().PlaceFormAtBottom(*this, true);
    show();
    blinkTimer_->start();
}

void TAutocorrectForm::ShowWaiting() {
    waiting_ = true;
    StopBlinking();
    for (QPushButton* b : buttons_)
        b->setEnabled(b == buttons_[5]);
    AddExceptionBtn->setVisible(false);
    OptionsBtn->setVisible(false);
}

// The beat runs from 0 to 6 and the old text belongs to beat 6. From a fresh start the sixth tick,
// after 1200 ms, shows it and the seventh takes it off. The callback is called on these two
// changes only, not on every tick.
void TAutocorrectForm::BlinkTick() {
    beat_ = (beat_ + 1) % kBlinkBeats;
    const bool old = beat_ == kBlinkBeats - 1;
    if (old == showingOld_) return;
    showingOld_ = old;
    if (blink_) blink_(showingOld_);
}

bool TAutocorrectForm::Blinking() const {
    return blinkTimer_->isActive();
}

void TAutocorrectForm::StopBlinking() {
    blinkTimer_->stop();
    beat_ = 0;
    // If the old text is on screen now, the callback is told to remove it, as no further tick
    // will.
    if (showingOld_) {
        showingOld_ = false;
        if (blink_) blink_(false);
    }
}

void TAutocorrectForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange) return;
    // The title bar's bold caption, its close button and margins.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    setMinimumWidth(metrics.horizontalAdvance(windowTitle()) + 4 * metrics.height());
}

// However the window gets hidden, the timer must not go on drawing over the document.
void TAutocorrectForm::hideEvent(QHideEvent* event) {
    StopBlinking();
    QDialog::hideEvent(event);
}

QPushButton* TAutocorrectForm::AnswerButton(int answer) const {
    return answer >= 1 && answer <= 6 ? buttons_[answer - 1] : nullptr;
}

QString TAutocorrectForm::Description() const {
    return description_->text();
}

// The base class is not called: Answer hides the window itself and reports the cancel to the pass.
void TAutocorrectForm::reject() {
    Answer(6);
}

void TAutocorrectForm::Answer(int answer) {
    // A second click while the pass takes the first answer is dropped.
    if (answering_) return;
    answering_ = true;
    // The answer is taken on the document as it is, never over the blinking text; until the
    // next question only Cancel can be pressed.
    ShowWaiting();
    if (answer == 6) hide();
    // The form must outlive this call, since answering_ is cleared after it. A prompt shown from
    // inside the callback can be answered once the callback has returned.
    if (onAnswer_) onAnswer_(answer);
    answering_ = false;
}

} // namespace vel
