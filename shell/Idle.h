#pragma once
// The idle work: what the program does each time its event queue has run empty, before it
// waits for the next event. Other parts only leave requests (flags on the main window); the
// steps here carry them out in a fixed order: the clipboard capture, the documents' deferred
// window updates, the interface update, deferred message boxes, the word and character
// counts with the writing target's progress, and a few one-shot jobs. The longer loops stop
// after 10 ms.
//
// A message box shown by a step runs its own event loop, which comes back here: every step
// clears its request before its work starts, and the steps that can open a box carry an
// under-way marker, so a nested call never repeats the work.

#include "core/HookSlots.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TPar;
class TClipboardManager;
struct TMainFormFlags;

// Counts of a paragraph or a range: characters without spaces, with spaces, words.
using TTextCounts = std::array<int32_t, 3>;
// The counts of the characters first..last-1 of a paragraph, as the statistics count them
// in their words-only mode (marks, tabs and breaks are no characters).
TTextCounts CountParagraphText(TDoc& doc, int32_t paragraph, int32_t first, int32_t last);

// What the idle work reads and calls. Empty entries answer as a program without that part:
// nothing to do, nothing shown.
struct TIdleEnvironment {
    std::function<int64_t()> Clock;    // monotonic milliseconds
    std::function<int64_t()> IdleTime; // milliseconds since the last user input
    std::function<bool()> Terminating, Starting, FailureBeingHandled;
    std::function<bool()> MainWindowEnabled;

    std::function<TDoc*()> ActiveDocument;
    std::function<std::vector<TDoc*>()> OpenDocuments;
    std::function<TClipboardManager*()> Clipboard;

    // The clipboard history and the Davevu Vode take what the clipboard holds (the
    // clipboard is open meanwhile).
    std::function<void(TClipboardManager&)> AddHistoryItem;
    std::function<void(TClipboardManager&)> CaptureIntoDavevuVode;
    // A document's deferred window work: layout, scroll bars, scrolling the caret into view,
    // rulers, a pending temporary highlight. active: the document is the active one.
    std::function<void(TDoc&, bool active)> DeferredDocumentWork;
    // A print job is under way: the document is laid out for the printer meanwhile, so the
    // interface is not brought up to date from it.
    std::function<bool()> PrintJobPreparing;
    std::function<void()> UpdateUI;
    std::function<void()> RefreshCursor;
    std::function<void()> ExecuteCommand6400; // start-up Davevu Vode
    std::function<void()> ActivateDocumentAfterStart;
    // Re-reads the clip library into its page; false while the page has no folder tree yet
    // (the request then waits for it).
    std::function<bool()> RefreshClipLibrary;
    // Deferred message boxes: true when one was shown.
    std::function<bool()> ShowNextDeferredMessage;
    // Re-arranges, re-zooms and repaints every document window, then the interface.
    std::function<void()> RelayoutAllDocuments;
    std::function<void()> FullListPreview;
    // Moves to the next spelling problem and opens its menu; true when nothing was found
    // while the background check still runs, so that the search is tried again.
    std::function<bool()> ShowNextSpellingProblem;
    // The status bar shows one of the count sections, so counting is worth its time.
    std::function<bool()> CountsShown;
    std::function<void(int32_t event)> PlaySoundEvent;
    std::function<void(TDoc&)> ActivateDocument;
    std::function<void()> LoadOverusedWords;
    std::function<void()> RefreshCustomizeToolbars;
    std::function<void(TDoc&)> CountInstancesStep;
};
VEL_HOOK_SLOTS(TIdleEnvironment, Clock, IdleTime, Terminating, Starting, FailureBeingHandled,
               MainWindowEnabled, ActiveDocument, OpenDocuments, Clipboard, AddHistoryItem,
               CaptureIntoDavevuVode, DeferredDocumentWork, PrintJobPreparing, UpdateUI,
               RefreshCursor, ExecuteCommand6400, ActivateDocumentAfterStart, RefreshClipLibrary,
               ShowNextDeferredMessage, RelayoutAllDocuments, FullListPreview,
               ShowNextSpellingProblem, CountsShown, PlaySoundEvent, ActivateDocument,
               LoadOverusedWords, RefreshCustomizeToolbars, CountInstancesStep)

// Requests the idle work carries out, beside those of the main window's flags.
struct TIdleRequests {
    bool CursorRefresh = false;
    bool StartupDavevuVode = false;
    bool ClipLibraryRefresh = false;
    bool Relayout = false;
    bool ShowNextSpellingProblem = false;
    // A progress display runs (the status bar's); the idle work clears it while the main
    // window is enabled, in case its end was skipped.
    bool ProgressActive = false;
    TDoc* DocumentToActivate = nullptr;
};

inline constexpr int32_t TARGET_REACHED_SOUND = 15000;
// The Spotlight recentre that a click or typing left waiting is made once the pointer has
// rested this long after the last click (ms).
inline constexpr uint32_t SPOTLIGHT_RECENTRE_DELAY_MS = 500;

class TIdleWork {
public:
    TIdleWork(TMainFormFlags& flags, TIdleEnvironment environment);

    // The whole idle step.
    void Run();
    // Step 14: one slice of the word and character counts of the document, and the writing
    // target's progress once all paragraphs are counted.
    void CountSlice(TDoc& document);
    // Step 21: 10 ms of the search for the instances of the active document's selected word
    // (CountInstancesStep searches a few paragraphs at a time). A progress step is counted
    // every 300 ms and the end of the search, and each step asks for an interface update, so
    // that the status bar's panel shows the count.
    void CountInstancesSlice(TDoc& document);
    static constexpr int64_t InstanceSliceMs = 10, InstanceStepMs = 300;
    // Step 22: the Spotlight recentre left waiting by a click or by typing, made once
    // SPOTLIGHT_RECENTRE_DELAY_MS have passed since the last click: the band moves to the
    // caret and the document is painted again.
    void SpotlightStep(TDoc& document);

    TIdleRequests Requests;
    TIdleEnvironment& Environment() { return env_; }
    bool DeferredMessageShowing() const { return messageShowing_; }

private:
    int64_t Now() const;
    int64_t Idle() const;
    void ClipboardCapture();

    TMainFormFlags& flags_;
    TIdleEnvironment env_;
    bool messageShowing_ = false;
    bool capturing_ = false;
    int64_t lastCountSlice_ = INT64_MIN / 2;
    bool overusedLoaded_ = false;
};

} // namespace vel
