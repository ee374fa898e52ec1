#pragma once
// The find and replace commands without their window: checking and compiling the texts,
// the search scope, Find Next with its wrap-around question, Find & Select All, Replace,
// Replace All, the repeat commands and the return to where the run began. The window
// (dialogs/gui/FindReplaceForm) owns the texts and options through this object and
// implements TFindHost; without a window the defaults answer as a hidden window would.

#include "dialogs/find/FindMatcher.h"
#include "dialogs/find/FindPattern.h"
#include "engine/model/Formats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// What the commands ask of the window.
class TFindHost {
public:
    virtual ~TFindHost() = default;
    virtual bool IsWindowVisible() { return false; }
    // Shows the window on its current page with the focus in the find box (0) or the
    // replacement box (1).
    virtual void ShowWindow(int focus) { (void)focus; }
    virtual void HideWindow() {}
    // Processes pending input during a long search; true when the user pressed Esc.
    virtual bool PumpMessages() { return false; }
    // A search starts or ends: the other windows are disabled meanwhile.
    virtual void SearchStarted() {}
    virtual void SearchEnded() {}
    virtual void PlayFoundSound() {}
    virtual void ScopeChanged() {}
    // The "Search:" radio buttons: -1 hidden, 0 whole document, 1 selection.
    virtual int ScopeChoice() { return -1; }
    // The clipboard's text, for "^c".
    virtual std::u16string ClipboardText() { return {}; }
};

enum TLastAction : uint8_t { laFindNext = 0, laReplace = 1, laReplaceAll = 3, laNone = 4 };

inline constexpr int32_t MAX_SELECTED_FINDS = 32767;
inline constexpr int32_t MAX_WRAP_ANSWERS = 16;

class TFindEngine {
public:
    TFindEngine();
    ~TFindEngine();
    TFindEngine(const TFindEngine&) = delete;
    TFindEngine& operator=(const TFindEngine&) = delete;

    void SetHost(TFindHost* host) { host_ = host ? host : &defaultHost_; }
    TFindHost& Host() { return *host_; }

    // ---- the commands ----
    bool CompileFindPattern(TDoc& doc, bool silent);
    bool CompileReplacePattern(TDoc& doc);
    // browse: started by the previous/next occurrence commands (silent at the ends).
    bool FindNext(TDoc& doc, bool browse = false);
    // Find & Select All (replace false) or Replace All; the number of occurrences.
    int32_t RunAll(TDoc& doc, bool replace);
    void ReplaceNext(TDoc& doc);
    // 0 find next, 1 replace next, 2 the last action again, 3 replace all next.
    void Repeat(TDoc& doc, int32_t kind);
    void ReturnToSearchStart(TDoc& doc);

    // ---- scope ----
    uint8_t GetSelectionScope(TDoc& doc);
    void SetUpScope(TDoc& doc);
    // "Searching selection", "Searching document remainder" or "".
    std::string ScopeLabel(const TDoc& doc) const;
    // The "Search:" radio buttons are offered for the selection.
    bool OffersScopeChoice(TDoc& doc);

    // ---- one replacement (inside an open undo unit) ----
    bool Replace(TDoc& doc, const TFindResult& found);

    // What "Find word at cursor" puts in the find box: the selection when it is a single
    // range inside one paragraph of at most 64 characters, the word at the caret when
    // nothing is selected, special characters as "^" codes; empty: the box stays as it is.
    static std::u16string TextAtCursor(const TDoc& doc);

    // ---- history ----
    // An empty text is not stored; a text already there moves to the top (compared
    // without case unless exact match is on); the list keeps at most `keep` entries.
    void AddToHistory(std::vector<std::u16string>& list, const std::u16string& text) const;

    TPatternSettings Settings() const;

    // The window's state.
    std::u16string FindText, ReplaceText;
    std::vector<std::u16string> FindHistory, ReplaceHistory;
    int32_t HistoryLimit = 30;
    uint8_t Options = 0;
    bool Replacing = false; // the Replace page is active
    bool FindFormatOn = false, ReplaceFormatOn = false;
    TFindFormat FindFormat, ReplaceFormat;
    bool Expanded = false;
    uint8_t LastAction = laNone;
    int32_t WrapCount = 0;
    bool FindDone = false, ReplaceDone = false;
    bool Busy = false;
    bool Cancelled = false; // Esc ended the last search
    int64_t StepBudget = DEFAULT_STEP_BUDGET;
    TFindPatterns Patterns;

private:
    struct TRun;
    TSearchEnd Search(TDoc& doc, const TDocPosition& from, const TDocPosition& limit,
                      TFindResult& found);
    bool AskToContinue(TDoc& doc, bool browse, int32_t& yesAnswers);
    void SelectFound(TDoc& doc, const TFindResult& found);
    bool FindCriteriaInUse() const { return FindFormatOn && !FindFormat.IsEmpty(); }
    bool RefusedReplacement(TDoc& doc, const TDocRange& range, bool tell);
    bool ReplaceAllPass(TDoc& doc, TRun& run, TDocPosition from, const TDocPosition* stopAt);
    void ReportTooComplex();
    // The status-bar progress of a Replace All or Find & Select All pass over a long scope.
    void BeginRunProgress(TDoc& doc);
    void EndRunProgress();

    TFindHost defaultHost_;
    TFindHost* host_ = &defaultHost_;
    TSearchEnd lastEnd_ = TSearchEnd::Finished;
    bool progressShown_ = false;
    int32_t progressFirst_ = 0, progressTotal_ = 0;
};

// The find window's engine, one for the program.
TFindEngine& FindEngine();

} // namespace vel
