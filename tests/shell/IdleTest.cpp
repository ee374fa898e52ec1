#include "shell/Idle.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "panels/ClipboardManager.h"
#include "shell/MainWindow.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vel {
namespace {

class IdleTest : public test::LayoutTest {
protected:
    // Paragraphs of plain text, each ending with its mark.
    void Text(std::initializer_list<const char*> paragraphs) {
        for (const char* text : paragraphs)
            Add(In(Times()).Text(text).ParMark());
    }
    TIdleEnvironment Environment() {
        TIdleEnvironment env;
        env.Clock = [this] { return now; };
        env.IdleTime = [this] { return idle; };
        env.ActiveDocument = [this] { return &doc; };
        env.OpenDocuments = [this] { return std::vector<TDoc*>{&doc}; };
        env.CountsShown = [] { return true; };
        env.UpdateUI = [this] {
            ++updates;
            flags.UIUpdateRequested = false;
        };
        env.PlaySoundEvent = [this](int32_t event) { sounds.push_back(event); };
        return env;
    }
    // Idle steps until the counting is done (its slices are 50 ms apart).
    void CountAll(TIdleWork& idleWork) {
        for (int32_t i = 0; i < 100 && doc.IdleCountPosition >= 0; ++i) {
            now += 51;
            idleWork.Run();
        }
    }

    TMainFormFlags flags;
    int64_t now = 1000, idle = 0;
    int32_t updates = 0;
    std::vector<int32_t> sounds;
};

TEST_F(IdleTest, CountsTextAndSelectionAndCachesParagraphs) {
    struct Case {
        const char* Text;
        int32_t Without, With, Words;
    } cases[] = {
        {"", 0, 0, 0},         {"one", 3, 3, 1}, {"two  words ", 8, 11, 2},
        {"a-b c", 4, 5, 3},    // a hyphen parts words, as in the statistics command
        {"one\ttwo", 6, 6, 2}, // as the statistics count: a tab is no character
    };
    for (const Case& c : cases) {
        TPar* p = Add(In(Times()).Text(c.Text).ParMark());
        const TTextCounts counts =
            CountParagraphText(doc, doc.IndexOfParagraph(*p), 0, p->CharCount());
        EXPECT_EQ(counts, (TTextCounts{c.Without, c.With, c.Words})) << '"' << c.Text << '"';
    }
    for (int32_t i = doc.ParagraphCount() - 1; i >= 0; --i)
        doc.DeleteParagraph(i);

    Text({"The quick brown fox", "jumps over", "the lazy dog"});
    TIdleWork idleWork(flags, Environment());
    CountAll(idleWork);
    EXPECT_EQ(doc.StatisticsTotals[2], 9);
    EXPECT_EQ(doc.StatisticsTotals[1], 19 + 10 + 12);
    EXPECT_TRUE(flags.UIUpdateRequested || updates > 0);

    // A selection counts its fully selected paragraphs from the cache and the rest directly.
    doc.SetSelection(0, 10, 1, 10, TDoc::ssNoUIUpdate); // "brown fox" and "jumps over"
    ASSERT_TRUE(doc.HasSelection());
    CountAll(idleWork);
    EXPECT_EQ(doc.StatisticsTotals[2], 4);
    EXPECT_EQ(doc.StatisticsTotals[0], 8 + 9);

    // An edited paragraph is counted again.
    TPar* first = doc.GetParagraph(2);
    first->RunBuffer = In(Times()).Text("the lazy old dog").ParMark().Memory();
    first->RebuildCompanion();
    doc.ClearSelection(TDoc::ssNoUIUpdate);
    CountAll(idleWork);
    EXPECT_EQ(doc.StatisticsTotals[2], 10);
}

TEST_F(IdleTest, WritingTargetReachedOnceAndCountsTheWholeDocument) {
    Text({"one two", "three"});
    doc.Settings.WritingTarget = 4;
    doc.Settings.WritingTargetUnit = 2; // words
    doc.Settings.WritingTargetBase = 1;
    TIdleWork idleWork(flags, Environment());
    idleWork.Environment().CountsShown = [] { return false; }; // the target alone counts
    CountAll(idleWork);
    EXPECT_EQ(doc.WritingTargetProgress, 2);
    EXPECT_FALSE(doc.WritingTargetReached);

    // With a selection the target still counts the whole document.
    TPar* p = doc.GetParagraph(1);
    p->RunBuffer = In(Times()).Text("three four five").ParMark().Memory();
    p->RebuildCompanion();
    doc.SetSelection(0, 0, 0, 3, TDoc::ssNoUIUpdate);
    CountAll(idleWork);
    EXPECT_EQ(doc.WritingTargetProgress, 4);
    EXPECT_TRUE(doc.WritingTargetReached);
    EXPECT_EQ(sounds, (std::vector<int32_t>{TARGET_REACHED_SOUND}));

    // Reached stays reached: no recount for the target alone, no second sound.
    doc.IdleCountPosition = INT32_MAX;
    CountAll(idleWork);
    EXPECT_EQ(sounds.size(), 1u);
}

// The base is read from the document's file as any 32-bit number.
TEST_F(IdleTest, WritingTargetBaseAtTheEndsOfItsRangeGivesAProgressWithoutOverflow) {
    Text({"one two three"});
    doc.Settings.WritingTarget = 5;
    doc.Settings.WritingTargetUnit = 2; // words
    struct Case {
        int32_t Base, Progress;
        bool Reached;
    } cases[] = {{INT32_MIN, INT32_MAX, true},
                 {INT32_MAX, 3 - INT32_MAX, false},
                 {INT32_MIN + 3, INT32_MAX, true}};
    for (const Case& c : cases) {
        doc.Settings.WritingTargetBase = c.Base;
        doc.WritingTargetReached = false;
        doc.IdleCountPosition = INT32_MAX;
        TIdleWork idleWork(flags, Environment());
        idleWork.Environment().CountsShown = [] { return false; };
        CountAll(idleWork);
        EXPECT_EQ(doc.WritingTargetProgress, c.Progress) << c.Base;
        EXPECT_EQ(doc.WritingTargetReached, c.Reached) << c.Base;
    }
}

TEST_F(IdleTest, TwoRequestsMakeOneUpdateAndNothingRunsDuringStartUp) {
    Text({"x"});
    TIdleWork idleWork(flags, Environment());
    bool starting = true;
    idleWork.Environment().Starting = [&] { return starting; };
    idleWork.Environment().CountsShown = [] { return false; };
    flags.UIUpdateRequested = true;
    idleWork.Run();
    EXPECT_EQ(updates, 0);
    starting = false;
    flags.UIUpdateRequested = true;
    flags.UIUpdateRequested = true;
    idleWork.Run();
    idleWork.Run();
    EXPECT_EQ(updates, 1);
}

// The instances are counted 10 ms at a time; every 300 ms of counting is a progress step, and
// each step and the end of the count ask for an interface update (the status bar's panel).
TEST_F(IdleTest, InstanceCountingSlicesCountStepsAndAskForUpdates) {
    Text({"x"});
    TIdleWork idleWork(flags, Environment());
    idleWork.Environment().CountsShown = [] { return false; };
    int32_t calls = 0;
    // A paragraph a call, each taking 4 ms; 200 paragraphs in all.
    idleWork.Environment().CountInstancesStep = [&](TDoc& d) {
        ++calls;
        now += 4;
        d.InstanceState = d.InstanceState + 1 < 200 ? d.InstanceState + 1 : -2;
    };
    doc.InstanceState = 0;
    doc.InstanceSteps = INT32_MIN;
    idleWork.Run();
    EXPECT_EQ(calls, 3) << "the slice stops once 10 ms have passed";
    EXPECT_EQ(doc.InstanceSteps, 0);
    EXPECT_FALSE(flags.UIUpdateRequested);
    // Slices until 300 ms have gone since the count started: one step, one update.
    const int64_t started = doc.InstanceStepTime;
    while (now - started <= 300) {
        ASSERT_EQ(doc.InstanceSteps, 0);
        idleWork.Run();
    }
    EXPECT_EQ(doc.InstanceSteps, 1);
    EXPECT_TRUE(flags.UIUpdateRequested);
    idleWork.Run(); // carries out the update
    EXPECT_FALSE(flags.UIUpdateRequested);
    while (doc.InstanceState >= 0)
        idleWork.Run();
    EXPECT_EQ(doc.InstanceState, -2);
    EXPECT_EQ(calls, 200);
    EXPECT_TRUE(flags.UIUpdateRequested) << "the finished count shows";
}

// A deferred message box runs its own event loop, which runs the idle work again: the boxes
// come one after another, never two at once.
TEST_F(IdleTest, DeferredMessagesShowOneAtATimeInsideNestedLoops) {
    std::deque<std::string> queue{"first", "second", "third"};
    std::vector<std::string> shown;
    int32_t open = 0, mostOpen = 0;
    TIdleWork* self = nullptr;
    TIdleEnvironment env = Environment();
    env.ShowNextDeferredMessage = [&] {
        if (queue.empty()) return false;
        const std::string text = queue.front();
        queue.pop_front();
        shown.push_back(text);
        mostOpen = std::max(mostOpen, ++open);
        // The box's loop: idle steps while it is open, and a new message queued meanwhile.
        if (text == "first") queue.push_back("queued inside");
        for (int32_t i = 0; i < 3; ++i)
            self->Run();
        --open;
        return true;
    };
    TIdleWork idleWork(flags, env);
    self = &idleWork;
    for (int32_t i = 0; i < 6; ++i)
        idleWork.Run();
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third", "queued inside"}));
    EXPECT_EQ(mostOpen, 1);
}

// The clipboard as the clipboard manager sees it, with one text on it.
class TFakeClipboard : public TSystemClipboard {
public:
    std::vector<std::string> Formats() const override { return {std::string(CF_TEXT)}; }
    bool GetData(std::string_view, std::string& out) const override {
        out = "copied";
        return true;
    }
    bool SetData(const std::vector<TClipItem>&) override { return true; }
    bool OwnedByProgram() const override { return false; }
};

TEST_F(IdleTest, ClipboardCaptureWaitsForRestAndRunsOnce) {
    TFakeClipboard system;
    TClipboardManager clipboard(system);
    int32_t history = 0, captured = 0;
    TIdleEnvironment env = Environment();
    env.Clipboard = [&] { return &clipboard; };
    env.MainWindowEnabled = [] { return true; };
    env.AddHistoryItem = [&](TClipboardManager& c) {
        EXPECT_TRUE(c.IsOpen());
        ++history;
        throw std::runtime_error("history full"); // ignored: the capture goes on
    };
    TIdleWork* self = nullptr;
    env.CaptureIntoDavevuVode = [&](TClipboardManager&) {
        ++captured;
        self->Run(); // a question box's loop
    };
    TIdleWork idleWork(flags, env);
    self = &idleWork;
    flags.ClipboardChanged = true;
    idle = 49;
    idleWork.Run();
    EXPECT_EQ(history, 0);
    idle = 50;
    idleWork.Run();
    EXPECT_EQ(history, 1);
    EXPECT_EQ(captured, 1);
    EXPECT_FALSE(flags.ClipboardChanged);
    EXPECT_FALSE(clipboard.IsOpen());
    idleWork.Run();
    EXPECT_EQ(history, 1);
}

// Two requests wait for what their work needs: the clip library's page for its folder tree,
// the next misspelling for the background check to reach one. Each is asked once a step.
TEST_F(IdleTest, RequestsWaitUntilTheirWorkCanBeDone) {
    struct Case {
        const char* Request;
        bool TIdleRequests::*Flag;
    } cases[] = {
        {"clip library", &TIdleRequests::ClipLibraryRefresh},
        {"next misspelling", &TIdleRequests::ShowNextSpellingProblem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Request);
        bool ready = false;
        int32_t asked = 0;
        TIdleEnvironment env = Environment();
        env.RefreshClipLibrary = [&] {
            ++asked;
            return ready; // the page made its tree
        };
        env.ShowNextSpellingProblem = [&] {
            ++asked;
            return !ready; // nothing found while the check runs on
        };
        idle = 10;
        TIdleWork idleWork(flags, env);
        idleWork.Requests.*c.Flag = true;
        idleWork.Run();
        idleWork.Run();
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(idleWork.Requests.*c.Flag) << "waits";
        ready = true;
        idleWork.Run();
        EXPECT_EQ(asked, 3);
        EXPECT_FALSE(idleWork.Requests.*c.Flag) << "done";
        idleWork.Run();
        EXPECT_EQ(asked, 3);
    }
}

// A click or typing in a Spotlight kept centred leaves its recentre waiting; the idle work
// makes it half a second after the last click, and only while the Spotlight is still on and
// centred.
TEST_F(IdleTest, SpotlightRecentreWaitsForThePointerToRest) {
    Text({"one", "two"});
    const uint16_t savedSpotlight = Options().View.Spotlight;
    struct Case {
        const char* Name;
        bool SpotlightOn;
        uint16_t Options;
        int64_t SinceClick;
        bool MarkKept, Recentred;
    } cases[] = {
        {"centred, pointer still moving", true, 0x44, 500, true, false},
        {"centred, pointer at rest", true, 0x44, 501, false, true},
        {"not centred", true, 0x04, 501, false, false},
        {"Spotlight switched off", false, 0x44, 501, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Options().View.Spotlight = c.Options;
        doc.SpotlightView = c.SpotlightOn ? 1 : 0;
        doc.SetFlag(flSpotlightRecentre, false);
        // The clock wraps at 32 bits where the window stamps its clicks.
        doc.CaretState.SpotlightTime = 0xFFFFFF00u;
        now = int64_t{0xFFFFFF00} + c.SinceClick;
        doc.CaretState.DelayedSpotlightRecentre = 1;
        TIdleWork idleWork(flags, Environment());
        idleWork.Run();
        EXPECT_EQ(doc.CaretState.DelayedSpotlightRecentre != 0, c.MarkKept);
        EXPECT_EQ(doc.Flag(flSpotlightRecentre) != 0, c.Recentred);
    }
    doc.SpotlightView = 0;
    Options().View.Spotlight = savedSpotlight;
}

} // namespace
} // namespace vel
