#pragma once
// The AutoCorrect prompt of a pass over existing text: "Suggested correction:", the rule's
// text and the text it acted on, and the six answers. The window is modeless and stays up
// for the whole pass; each answer goes to the callback, so that the pass goes on from the
// event loop. Closing the window (Esc) answers Cancel.
//
// While a prompt waits, the text as it was blinks over the change: of every seven beats of
// 200 ms the change shows for six and the old text for one. The form asks its blink callback
// to show or hide the old text (the shell draws it over the document's view), so that the
// document itself is never changed by the blinking.
//
// Between an answer and the next question the form stays up, waiting: only "Cancel" works
// then, and it ends the pass. The form first shows centred at the bottom of the main window,
// above its status bar.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace vel {

class TAutocorrectForm : public QDialog {
    Q_OBJECT
public:
    // Answers 1 "&Accept", 2 "Accept A&ll", 3 "A&utoCorrect All", 4 "&Reject",
    // 5 "R&eject All", 6 "Cancel".
    using TAnswerFn = std::function<void(int answer)>;
    // true: show the old text over the change; false: show the document as it is.
    using TBlinkFn = std::function<void(bool showOld)>;
    static constexpr int kBlinkBeatMs = 200;
    static constexpr int kBlinkBeats = 7;

    explicit TAutocorrectForm(QWidget* parent, TAnswerFn onAnswer);

    // Shows the change and waits for an answer (ShowAutocorrectPrompt). With a word, the
    // first small button offers to add it to the exceptions.
    void ShowPrompt(const std::u16string& description, const std::u16string& text,
                    const std::u16string& word = {});
    // The pass is busy after an answer: every control but "Cancel" is off and the small
    // buttons are hidden until the next question.
    void ShowWaiting();
    bool Waiting() const { return waiting_; }
    QPushButton* AnswerButton(int answer) const;
    QString Description() const;

    void SetBlink(TBlinkFn blink) { blink_ = std::move(blink); }

    // The two small buttons: "Add "%s" to the exceptions" (the word goes to the exceptions
    // and the change is rejected) and the AutoCorrect options.
    QToolButton* AddExceptionBtn = nullptr;
    QToolButton* OptionsBtn = nullptr;
    std::function<void(const std::u16string& word)> OnAddException;
    std::function<void()> OnOpenOptions;
    // One beat of the blink (the timer's; tests call it too). The old text shows on the
    // seventh beat and goes on the next.
    void BlinkTick();
    bool Blinking() const;
    bool ShowingOld() const { return showingOld_; }

protected:
    void reject() override;
    void hideEvent(QHideEvent* event) override;
    // A new title ("AutoCorrect: " and the language) widens the window to show it whole.
    void changeEvent(QEvent* event) override;

private:
    void Answer(int answer);
    void StopBlinking();
    QLabel* description_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* buttons_[6] = {};
    TAnswerFn onAnswer_;
    TBlinkFn blink_;
    QTimer* blinkTimer_ = nullptr;
    bool showingOld_ = false;
    int beat_ = 0;
    std::u16string word_;
    bool answering_ = false;
    bool waiting_ = false;
    bool placed_ = false;
};

} // namespace vel
