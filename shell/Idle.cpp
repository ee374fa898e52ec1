#include "shell/Idle.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentStatistics.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "panels/ClipboardManager.h"
#include "shell/MainWindow.h"
#include "shell/Timers.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int64_t SliceMs = 10;
constexpr int64_t CountPauseMs = 50;
constexpr int64_t CaptureIdleMs = 50;

bool Call(const std::function<bool()>& f) {
    return f && f();
}
void Call(const std::function<void()>& f) {
    if (f) f();
}

// The last paragraph of the text stories (main text, footnotes, endnotes).
int32_t LastTextParagraph(const TDoc& doc) {
    return doc.ParagraphCount() - doc.StoryCounts[3] - 1;
}

TTextCounts CachedCounts(TDoc& doc, int32_t index, TPar& paragraph) {
    if (paragraph.CountCache[0] == 0) {
        const TTextCounts counts = CountParagraphText(doc, index, 0, paragraph.CharCount());
        paragraph.CountCache[0] = counts[0] + 1;
        paragraph.CountCache[1] = counts[1];
        paragraph.CountCache[2] = counts[2];
    }
    return {paragraph.CountCache[0] - 1, paragraph.CountCache[1], paragraph.CountCache[2]};
}

void Add(TTextCounts& sum, const TTextCounts& more) {
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] += more[i];
}

} // namespace

TTextCounts CountParagraphText(TDoc& doc, int32_t paragraph, int32_t first, int32_t last) {
    const TPar* par = doc.GetParagraph(paragraph);
    if (!par) return {};
    first = std::max(0, first);
    last = std::min(last, par->CharCount());
    if (first >= last) return {};
    // The words-only count: the same words and characters as the statistics command, without
    // the pagination and sentence analysis a background count cannot afford.
    TPooledFragment range;
    range->SetSingle(paragraph, first, paragraph, last);
    const TDocStatistics counts = CountInLightMode(doc, *range, flWordsOnlyStatistics);
    return {counts.CharsWithoutSpaces, counts.CharsWithSpaces, counts.Words};
}

TIdleWork::TIdleWork(TMainFormFlags& flags, TIdleEnvironment environment)
    : flags_(flags), env_(std::move(environment)) {}

int64_t TIdleWork::Now() const {
    return env_.Clock ? env_.Clock() : SteadyClockMs();
}

int64_t TIdleWork::Idle() const {
    return env_.IdleTime ? env_.IdleTime() : 0;
}

void TIdleWork::Run() {
    if (Call(env_.Terminating) || Call(env_.Starting) || Call(env_.FailureBeingHandled)) return;
    TDoc* active = env_.ActiveDocument ? env_.ActiveDocument() : nullptr;

    // 1. The clipboard changed: its content goes to the history and the Davevu Vode.
    ClipboardCapture();

    // 2. Qt tells every clipboard change itself: there is no viewer chain to repair.

    // 3. The documents' deferred window work, the last document first.
    if (env_.DeferredDocumentWork && env_.OpenDocuments) {
        std::vector<TDoc*> documents = env_.OpenDocuments();
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (*it) env_.DeferredDocumentWork(**it, *it == active);
    }

    // 4. The interface update. The command bars that need a rebuild and the auto-hidden
    // band ask for it themselves.
    if (!Call(env_.PrintJobPreparing) && flags_.UIUpdateRequested) Call(env_.UpdateUI);

    // 5., 7. and 8. One-shot requests, each cleared before its work. (6.: the side-by-side
    // check runs from the document area's own queue.)
    if (Requests.CursorRefresh) {
        Requests.CursorRefresh = false;
        Call(env_.RefreshCursor);
    }
    if (Requests.StartupDavevuVode) {
        Requests.StartupDavevuVode = false;
        Call(env_.ExecuteCommand6400);
        Call(env_.ActivateDocumentAfterStart);
    }
    if (Requests.ClipLibraryRefresh) {
        Requests.ClipLibraryRefresh = false;
        // A page without its folder tree reads the library when it makes the tree; the
        // request waits for it.
        if (!Call(env_.RefreshClipLibrary)) Requests.ClipLibraryRefresh = true;
    }

    // 9. Deferred messages, one at a time: a box's own loop comes back here meanwhile.
    if (!messageShowing_ && env_.ShowNextDeferredMessage) {
        TUnderWay marker(messageShowing_);
        env_.ShowNextDeferredMessage();
    }

    // 10. and 11.
    if (Requests.Relayout) {
        Requests.Relayout = false;
        Call(env_.RelayoutAllDocuments);
    }
    if (!env_.MainWindowEnabled || env_.MainWindowEnabled()) Requests.ProgressActive = false;

    // 12. The full-list preview button.
    Call(env_.FullListPreview);

    // 13. The next spelling problem, once the check had 10 ms to go on; asked again while
    // the check has not reached one yet.
    if (Requests.ShowNextSpellingProblem && Idle() >= 10) {
        Requests.ShowNextSpellingProblem = false;
        if (Call(env_.ShowNextSpellingProblem)) Requests.ShowNextSpellingProblem = true;
    }

    // 14. Counts and the writing target.
    if (active) CountSlice(*active);

    // 15. The document to activate.
    if (TDoc* doc = Requests.DocumentToActivate) {
        Requests.DocumentToActivate = nullptr;
        if (env_.OpenDocuments && env_.ActivateDocument) {
            const std::vector<TDoc*> open = env_.OpenDocuments();
            if (std::find(open.begin(), open.end(), doc) != open.end()) env_.ActivateDocument(*doc);
        }
    }

    // 16., 17. and 20.: the document bar and the Control Board's pages follow the pointer and
    // their selections through their own events; a drop on a document button is answered by
    // the bar itself.

    // 18. The overused-words data, once the program has rested for 5 s.
    if (!overusedLoaded_ && env_.LoadOverusedWords && Idle() >= 5000) {
        overusedLoaded_ = true;
        env_.LoadOverusedWords();
    }

    // 19.
    Call(env_.RefreshCustomizeToolbars);

    // 21. and 22. The active document's instance counting and the Spotlight's recentre.
    if (active && active->InstanceState >= 0 && env_.CountInstancesStep)
        CountInstancesSlice(*active);
    if (active) SpotlightStep(*active);
}

void TIdleWork::SpotlightStep(TDoc& doc) {
    TCaretState& caret = doc.CaretState;
    if (!caret.DelayedSpotlightRecentre) return;
    // The clock's milliseconds as the document window stamps its clicks (wrapping alike).
    const auto now = static_cast<uint32_t>(Now());
    if (now - caret.SpotlightTime <= SPOTLIGHT_RECENTRE_DELAY_MS) return;
    caret.DelayedSpotlightRecentre = 0;
    doc.RequestSpotlightRecentre(); // only a Spotlight kept centred asks for it
    if (doc.Flag(flSpotlightRecentre)) doc.Repaint();
}

void TIdleWork::CountInstancesSlice(TDoc& document) {
    const int64_t start = Now();
    if (document.InstanceSteps == INT32_MIN) {
        document.InstanceSteps = 0;
        document.InstanceStepTime = start;
    }
    for (;;) {
        const int32_t before = document.InstanceState;
        env_.CountInstancesStep(document);
        if (document.InstanceState < 0 || document.InstanceState == before ||
            Now() - start >= InstanceSliceMs)
            break;
    }
    if (document.InstanceState < 0) {
        flags_.UIUpdateRequested = true;
    } else if (Now() - document.InstanceStepTime > InstanceStepMs) {
        document.InstanceStepTime = Now();
        ++document.InstanceSteps;
        flags_.UIUpdateRequested = true;
    }
}

void TIdleWork::ClipboardCapture() {
    if (!flags_.ClipboardChanged || capturing_ || Idle() < CaptureIdleMs) return;
    TClipboardManager* clipboard = env_.Clipboard ? env_.Clipboard() : nullptr;
    if (!clipboard || !clipboard->Open(0)) return;
    TUnderWay marker(capturing_);
    flags_.ClipboardChanged = false;
    struct TClose {
        TClipboardManager& c;
        ~TClose() { c.Close(); }
    } close{*clipboard};
    if (clipboard->HasContent()) {
        // A failure to keep a history item must not stop the capture.
        try {
            if (env_.AddHistoryItem) env_.AddHistoryItem(*clipboard);
        } catch (...) {
        }
        if (Call(env_.MainWindowEnabled) && env_.CaptureIntoDavevuVode)
            env_.CaptureIntoDavevuVode(*clipboard);
    }
    flags_.UIUpdateRequested = true;
}

void TIdleWork::CountSlice(TDoc& doc) {
    const TDocSettings& settings = doc.Settings;
    const bool targetOpen = settings.WritingTarget > 0 && !doc.WritingTargetReached;
    if (!targetOpen && !Call(env_.CountsShown)) return;
    if (doc.IdleCountPosition < 0) return;
    const int64_t start = Now();
    if (start - lastCountSlice_ <= CountPauseMs) return;
    lastCountSlice_ = start;

    const int32_t lastText = LastTextParagraph(doc);
    if (doc.IdleCountPosition == INT32_MAX) doc.IdleCountPosition = lastText;
    doc.IdleCountPosition = std::min(doc.IdleCountPosition, lastText);
    while (doc.IdleCountPosition >= 0) {
        if (TPar* p = doc.GetParagraph(doc.IdleCountPosition))
            CachedCounts(doc, doc.IdleCountPosition, *p);
        --doc.IdleCountPosition;
        if (Now() - start >= SliceMs) break;
    }
    if (doc.IdleCountPosition >= 0) return;

    TTextCounts whole{};
    for (int32_t i = 0; i <= lastText; ++i)
        if (TPar* p = doc.GetParagraph(i)) Add(whole, CachedCounts(doc, i, *p));
    TTextCounts totals = whole;
    if (doc.HasSelection() && doc.Selection) {
        totals = {};
        const TCompoundFragment& selection = *doc.Selection;
        for (int32_t r = 0; r < selection.GetCount(); ++r) {
            const TDocRange& range = selection.GetItem(r);
            for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
                TPar* p = doc.GetParagraph(i);
                if (!p) continue;
                const int32_t from = i == range.Start.Par ? range.Start.Offset : 0;
                const int32_t to = i == range.End.Par ? range.End.Offset : p->CharCount();
                if (from <= 0 && to >= p->CharCount())
                    Add(totals, CachedCounts(doc, i, *p));
                else
                    Add(totals, CountParagraphText(doc, i, from, to));
            }
        }
    }
    for (size_t i = 0; i < totals.size(); ++i)
        doc.StatisticsTotals[i] = totals[i];

    if (targetOpen) {
        // The target counts the whole document, whatever is selected.
        const int32_t unit = std::clamp(settings.WritingTargetUnit, 0, 2);
        // The base comes from the file: any 32-bit value, so the difference is taken wide.
        const int64_t progress =
            int64_t{whole[static_cast<size_t>(unit)]} - int64_t{settings.WritingTargetBase};
        doc.WritingTargetProgress =
            static_cast<int32_t>(std::clamp<int64_t>(progress, INT32_MIN, INT32_MAX));
        if (doc.WritingTargetProgress >= settings.WritingTarget) {
            doc.WritingTargetReached = true;
            if (env_.PlaySoundEvent) env_.PlaySoundEvent(TARGET_REACHED_SOUND);
        }
    }
    flags_.UIUpdateRequested = true;
}

} // namespace vel
