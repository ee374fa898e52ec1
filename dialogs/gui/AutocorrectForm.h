#pragma once
// The AutoCorrect prompt of a pass over existing text: "Suggested correction:", the rule's
// text and the text it acted on, and the six answers. The window is modeless and stays up
// for the whole pass; each answer goes to the callback, so that the pass goes on from the
// event loop. Closing the window (Esc) answers Cancel.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace vel {

class TAutocorrectForm : public QDialog {
    Q_OBJECT
public:
    // Answers 1 "&Accept", 2 "Accept A&ll", 3 "A&utoCorrect All", 4 "&Reject",
    // 5 "R&eject All", 6 "Cancel".
    using TAnswerFn = std::function<void(int answer)>;

    explicit TAutocorrectForm(QWidget* parent, TAnswerFn onAnswer);

    // Shows the change and waits for an answer (ShowAutocorrectPrompt).
    void ShowPrompt(const std::u16string& description, const std::u16string& text);
    QPushButton* AnswerButton(int answer) const;
    QString Description() const;

protected:
    void reject() override;

private:
    void Answer(int answer);
    QLabel* description_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* buttons_[6] = {};
    TAnswerFn onAnswer_;
    bool answering_ = false;
};

} // namespace vel
