#pragma once
// The "Overused Words" tool window: a floating window over the main window with three
// pages on the command document. " Repetitions " walks from one repeated word (or form, or
// homophone) to the next, " Frequencies " lists how often each word and phrase occurs and
// selects its occurrences, "Overlong Sentences" walks from one long sentence to the next.
// The options live in the options record's "OverusedWords" section: bits 0..6 of its flags
// byte (inflected forms, homophones, alphabetical order, unwanted words on top, grouped
// forms, numerals, phrases), the repetition distance and the sentence size.

#include "core/HookSlots.h"
#include "language/WordRepetition.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace vel {

class TDoc;
class TUpDownEdit;

// What the window asks of the program around it. Members left empty answer as a program
// without those parts: the find window's command document, that document alone, no status
// bar, messages always shown, pending events let through by Qt.
struct TOverusedWordsHost {
    std::function<TDoc*()> Document;
    // Every document whose word statistics a change of the unwanted words touches (the
    // open documents and the clipboard history's).
    std::function<std::vector<TDoc*>()> Documents;
    std::function<void(const std::string&)> ShowStatusText;
    // The command manager's message suppression.
    std::function<bool()> MessagesSuppressed;
};
VEL_HOOK_SLOTS(TOverusedWordsHost, Document, Documents, ShowStatusText, MessagesSuppressed)
void SetOverusedWordsHost(TOverusedWordsHost host);

// Option bits of Options().OverusedWordsFlags.
enum : uint8_t {
    owInflectedForms = 0x01,
    owHomophones = 0x02,
    owAlphabetical = 0x04,
    owUnwantedToTop = 0x08,
    owGroupInflected = 0x10,
    owNumerals = 0x20,
    owPhrases = 0x40,
};

class TOverusedWordsForm : public TFloatingNonModalForm {
public:
    explicit TOverusedWordsForm(QWidget* parent = nullptr);
    ~TOverusedWordsForm() override;

    enum TPage { pgRepetitions = 0, pgFrequencies = 1, pgSentences = 2 };

    // Rebuilds the frequency list when the Frequencies page shows, a document is active and
    // the last count was not cancelled; keepCounts only sorts and shows the list again.
    // Without keepCounts nothing is counted while the document, its serials and the list's
    // options are those of the last count.
    void Refresh(bool keepCounts);
    void UpdateControls();
    // Called while the document counts: lets pending events through; Esc cancels.
    void KeepResponsive();

    void InflectChkBxClick();
    void HomophoneChkBxClick();
    // Edits a word list: 0 words to ignore, 1 custom inflected forms, 2 custom homophones,
    // 3 unwanted words.
    void WordlistBtnClick(int32_t tag);
    void FindWordBtnClick(bool next);
    void IgnoreBtnClick();
    void WordLstBxClick();
    void SendToClipboardMenuItemClick();
    void ResumeBtnClick();
    void FindWordBtn2Click(bool next);
    void SelAllBtnClick();
    void UnwantedBtnClick();
    void AddRmvUnwantedBtnClick(bool add);
    void FindSentBtnClick(bool next);
    void CloseBtnClick();
    // The six tool buttons above the list, 1..6.
    void ToolButtonClick(int32_t button);

    // A line of a word-set editor: no "," at its end, no empty item, at least two words
    // (exactly two for the words to ignore).
    static bool ValidateWordSet(const std::string& line, bool pair);
    // Outer spaces and spaces around commas removed, empty items dropped, lines of fewer
    // than two words deleted.
    static void TidyWordSets(std::vector<std::string>& lines);

    const std::vector<TFrequencyEntry>& Entries() const { return entries_; }
    bool Interrupted() const { return interrupted_; }
    bool RepetitionShown() const;
    int32_t CountsMade() const { return countsMade_; }
    // The text the list shows for an entry: its text, a tab and its count as drawn.
    static std::string EntryLine(const TFrequencyEntry& entry);

    QTabWidget* PgCtrl = nullptr;
    QCheckBox* InflectChkBx = nullptr;
    QCheckBox* HomophoneChkBx = nullptr;
    QPushButton* InflectCustomBtn = nullptr;
    QPushButton* HomophoneCustomBtn = nullptr;
    TUpDownEdit* DistanceEdt = nullptr;
    QPushButton* PrevWordBtn = nullptr;
    QPushButton* NextWordBtn = nullptr;
    QPushButton* IgnoreBtn = nullptr;
    QPushButton* IgnoreListBtn = nullptr;
    QListWidget* WordLstBx = nullptr;
    QWidget* AbortedPnl = nullptr;
    QPushButton* ResumeBtn = nullptr;
    QPushButton* PrevOccurBtn = nullptr;
    QPushButton* NextOccurBtn = nullptr;
    QPushButton* SelAllBtn = nullptr;
    QPushButton* UnwantedBtn = nullptr;
    QPushButton* AddUnwantedBtn = nullptr;
    QPushButton* RmvUnwantedBtn = nullptr;
    QToolButton* ToolBtns[6] = {};
    TUpDownEdit* SentSizeEdt = nullptr;
    QPushButton* PrevSentBtn = nullptr;
    QPushButton* NextSentBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildRepetitionsPage();
    QWidget* BuildFrequenciesPage();
    QWidget* BuildSentencesPage();
    void FillList(const std::string& selectName, int32_t rowFromTop);
    void SortEntries();
    const TFrequencyEntry* SelectedEntry() const;
    // The language of the shown repetition, else the document's.
    int32_t CurrentLanguage(TDoc* doc) const;
    void SelectRanges(TDoc& doc, const std::vector<TDocRange>& ranges, int32_t caretRange);
    void MarkUnwantedInDocuments(const std::string& name, bool unwanted);

    std::vector<TFrequencyEntry> entries_;
    bool interrupted_ = false, refreshing_ = false, counting_ = false, cancel_ = false;
    bool settingControls_ = false;
    int32_t countsMade_ = 0;
    // The last count: its document, the document's serials and option bits 3..6.
    TDoc* countedDoc_ = nullptr;
    uint32_t countedSerials_[2] = {0, 0};
    uint8_t countedBits_ = 0;
    int32_t language_ = 0x0409; // of the last count
    // The repetition shown: its document, ranges and language, while the document's
    // selection is still those two ranges.
    TDoc* repetitionDoc_ = nullptr;
    TDocRange repetition_[2] = {};
    int32_t repetitionLanguage_ = 0;
};

// Makes the window once (caption "Overused Words") with its remembered place, the edits
// from the options, and shows it floating.
void ShowOverusedWordsWindow(int32_t page = -1);
TOverusedWordsForm* OverusedWordsForm(); // nullptr before the first use
void FreeOverusedWordsForm();

} // namespace vel
