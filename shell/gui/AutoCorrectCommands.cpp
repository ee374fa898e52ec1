#include "shell/gui/AutoCorrectCommands.h"

#include "core/Languages.h"
#include "dialogs/gui/AutocorrectForm.h"
#include "dialogs/gui/AutocorrectOptionsForm.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RangeOverlay.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/AutoCorrectNow.h"
#include "language/AutocorrectLookupImpl.h"
#include "shell/Command.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>

namespace vel {

namespace {

QPointer<QWidget> acDialogParent;
TCommandManager* acCommands = nullptr;
uint64_t acRuns = 0; // runs started, numbering them
// How long the pass works between two turns of the event loop.
constexpr std::chrono::milliseconds kSlice{25};

// Esc anywhere in the program while the pass runs ends it, as Cancel does; a dialog opened
// over it keeps its own Esc.
class TAcEscFilter : public QObject {
public:
    explicit TAcEscFilter(std::function<void()> onEsc) : onEsc_(std::move(onEsc)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            !QApplication::activeModalWidget()) {
            onEsc_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEsc_;
};

// One pass and its prompt; the pass goes on a step at a time from the event loop.
class TAutoCorrectRun {
public:
    explicit TAutoCorrectRun(TDoc& doc) : doc_(&doc), pass_(doc) {
        form_ = new TAutocorrectForm(acDialogParent, [this](int answer) { OnAnswer(answer); });
        form_->SetBlink([this](bool showOld) { Blink(showOld); });
        form_->OnAddException = [this](const std::u16string& word) {
            AddAutocorrectException(language_, word);
        };
        form_->OnOpenOptions = [this] { ShowAutocorrectOptions(acDialogParent, language_, {}); };
        if (acCommands)
            form_->OptionsBtn->setToolTip(QString::fromStdString(
                acCommands->GetHint(AutoCorrectOptionsCommand, false, true, false)));
    }
    ~TAutoCorrectRun() {
        // A run still going when the program ends outlives the application object.
        if (qApp) qApp->removeEventFilter(&escFilter_);
        if (form_) form_->deleteLater();
    }
    void Start() {
        qApp->installEventFilter(&escFilter_);
        Schedule();
    }
    const uint64_t Number = ++acRuns;
    TAutocorrectForm* Form() const { return form_; }
    void End() {
        if (DocumentGone())
            pass_.Abandon();
        else
            pass_.Cancel();
        Finish();
    }

private:
    bool DocumentGone() const { return GetCommandDocument() != doc_; }
    // The text as it was, over the change in the document's window; the document stays as
    // the change left it.
    void Blink(bool showOld) {
        if (DocumentGone()) return;
        auto* window = dynamic_cast<TDocForm*>(doc_->View);
        if (!window) return;
        const TAutoCorrectPrompt& prompt = pass_.Prompt();
        if (showOld && pass_.Status() == TPassStatus::NeedsAnswer)
            ShowRangeOverlay(*window, prompt.Changed, prompt.Text);
        else
            HideRangeOverlay(*window);
    }
    void Schedule() {
        QTimer::singleShot(0, form_, [this] { Pump(); });
    }
    void Pump() {
        if (DocumentGone()) {
            pass_.Abandon();
            Finish();
            return;
        }
        // Paragraphs for a slice of time, then the window's events (Esc, painting the
        // progress): a turn of the event loop for each paragraph would cost more than the pass.
        const auto until = std::chrono::steady_clock::now() + kSlice;
        TPassStatus status = pass_.Step();
        while (status == TPassStatus::Running && std::chrono::steady_clock::now() < until)
            status = pass_.Step();
        Handle(status);
    }
    void OnAnswer(int answer) {
        if (DocumentGone()) {
            pass_.Abandon();
            Finish();
            return;
        }
        // Cancel while the pass works on between two questions ends it there.
        if (answer == acaCancel && pass_.Status() == TPassStatus::Running) {
            pass_.Cancel();
            Handle(pass_.Status());
            return;
        }
        Handle(pass_.Answer(static_cast<TAutoCorrectAnswer>(answer)));
    }
    void Handle(TPassStatus status) {
        switch (status) {
        case TPassStatus::Running:
            Schedule();
            break;
        case TPassStatus::NeedsAnswer: {
            const TAutoCorrectPrompt& prompt = pass_.Prompt();
            const TDocRange& r = prompt.Changed;
            doc_->SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset, 0);
            doc_->ScrollToCaret(0);
            doc_->Repaint();
            const int32_t language = doc_->GetLanguageAt(r.Start.Par, r.Start.Offset);
            language_ = language > 0 ? language : 0x409;
            form_->setWindowTitle(QString::fromStdString(
                "AutoCorrect: " + GetLocaleLangName(static_cast<uint32_t>(language_))));
            // A word can go to the exceptions; a quote or a space cannot.
            const bool word = std::any_of(prompt.Text.begin(), prompt.Text.end(), [](char16_t c) {
                return c >= 0x80 || std::isalnum(static_cast<unsigned char>(c));
            });
            form_->ShowPrompt(prompt.Description, prompt.Text, word ? prompt.Text : u"");
            break;
        }
        case TPassStatus::Finished: {
            const std::string message = pass_.CompletionMessage();
            doc_->Repaint();
            Finish();
            ShowInfoMessage(message);
            break;
        }
        case TPassStatus::Cancelled:
            doc_->Repaint();
            Finish();
            break;
        }
    }
    void Finish();

    TDoc* doc_;
    int32_t language_ = 0x409;
    TAutoCorrectPass pass_;
    QPointer<TAutocorrectForm> form_;
    TAcEscFilter escFilter_{[this] {
        if (pass_.Status() == TPassStatus::Running || pass_.Status() == TPassStatus::NeedsAnswer)
            OnAnswer(acaCancel);
    }};
};

std::unique_ptr<TAutoCorrectRun> acRunning;

void TAutoCorrectRun::Finish() {
    if (qApp) qApp->removeEventFilter(&escFilter_);
    if (form_) form_->hide();
    // The run is freed once the event that ended it is over, unless a new run has taken its
    // place by then.
    if (acRunning.get() == this)
        QTimer::singleShot(0, [number = Number] {
            if (acRunning && acRunning->Number == number) acRunning.reset();
        });
}

void StartAutoCorrectNow() {
    TDoc* doc = GetCommandDocument();
    if (!doc || acRunning) return;
    acRunning = std::make_unique<TAutoCorrectRun>(*doc);
    acRunning->Start();
}

} // namespace

void RegisterAutoCorrectCommands(TCommandManager& manager, QWidget* dialogParent) {
    acDialogParent = dialogParent;
    acCommands = &manager;
    manager.RegisterHandler(
        {AutoCorrectNowCommand, AutoCorrectNowCommand, [](int32_t) { StartAutoCorrectNow(); }, {}});
    manager.RegisterHandler({AutoCorrectOptionsCommand,
                             AutoCorrectOptionsCommand,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 const int32_t language = doc ? doc->GetTypingLanguage() : 0;
                                 ShowAutocorrectOptions(acDialogParent, language ? language : 0x409,
                                                        {});
                             },
                             {}});
    // 819 "Add to AutoCorrect...": the options dialog with the word at the caret to replace.
    manager.RegisterHandler({AddToAutoCorrectCommand,
                             AddToAutoCorrectCommand,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 if (!doc) return;
                                 const TSpan word = doc->GetWordAt(doc->Caret);
                                 const int32_t language =
                                     doc->GetLanguageAt(word.Position.Par, word.Position.Offset);
                                 ShowAutocorrectOptions(acDialogParent, language ? language : 0x409,
                                                        doc->GetSpanTextW(word, 0));
                             },
                             {}});
}

TAutocorrectForm* RunningAutocorrectPrompt() {
    return acRunning ? acRunning->Form() : nullptr;
}

void EndAutoCorrectPass() {
    if (acRunning) acRunning->End();
    acRunning.reset();
}

} // namespace vel
