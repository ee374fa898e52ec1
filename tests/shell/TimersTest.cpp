#include "shell/Timers.h"

#include "core/TempFiles.h"
#include "engine/layout/DocView.h"
#include "engine/model/Document.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/readers/Load.h"
#include "engine/readers/PictureDownloads.h"
#include "tests/engine/PageFixture.h"
#include "tests/platform/DownloadTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {
namespace {

// A clock the test moves by hand; optionally each reading moves it on by a step, standing for
// the time the work between two readings took.
struct TFakeClock {
    int64_t Now = 1'000'000;
    int64_t StepPerRead = 0;
    int64_t Idle = 1'000'000;
    int64_t Read() {
        const int64_t t = Now;
        Now += StepPerRead;
        return t;
    }
};

TTimerEnvironment Environment(TFakeClock& clock) {
    TTimerEnvironment env;
    env.Clock = [&clock] { return clock.Read(); };
    env.IdleTime = [&clock] { return clock.Idle; };
    return env;
}

class TimersPaginationTest : public test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        PageOfLines(Doc().Sections.front().get(), 1); // one line a page: a page a paragraph
    }
    void Lines(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Para(1);
    }
};

TEST_F(TimersPaginationTest, ChunksOfFivePagesStopAtTheBudget) {
    Lines(60);
    TFakeClock clock;
    clock.StepPerRead = 20; // every chunk seems to take 20 ms
    int32_t updates = 0;
    TTimerEnvironment env = Environment(clock);
    env.ActiveDocument = [this] { return &Doc(); };
    env.RequestUIUpdate = [&] { ++updates; };
    TMainTimers timers(env);

    timers.Tick(tmPagination);
    // The clock reads 0 at the start, 20 after the first chunk, 40 after the second: a third
    // chunk of 20 ms would end past the 50 ms budget. Two chunks of five pages.
    EXPECT_EQ(Doc().Pages.size(), 10u);
    EXPECT_FALSE(Doc().Pagination.Complete);
    EXPECT_GT(updates, 0);

    // Not while the user types (less than 300 ms without input), nor during start-up.
    clock.Idle = 299;
    timers.Tick(tmPagination);
    EXPECT_EQ(Doc().Pages.size(), 10u);
    clock.Idle = 300;
    timers.Environment().Starting = [] { return true; };
    timers.Tick(tmPagination);
    EXPECT_EQ(Doc().Pages.size(), 10u);
    timers.Environment().Starting = nullptr;

    // A busy window (a mouse operation) is left alone.
    timers.Environment().DocumentBusy = [](TDoc&) { return true; };
    timers.Tick(tmPagination);
    EXPECT_EQ(Doc().Pages.size(), 10u);
    timers.Environment().DocumentBusy = nullptr;

    clock.StepPerRead = 0; // fast chunks: the rest in one tick
    timers.Tick(tmPagination);
    EXPECT_TRUE(Doc().Pagination.Complete);
    EXPECT_GE(Doc().Pages.size(), 60u);
}

TEST_F(TimersPaginationTest, PagesThatComeIntoViewArePaintedAtOnce) {
    Lines(12);
    // A view tall enough for every page: what background pagination adds is in view.
    TRecordingDocView view{1000, 100000};
    Doc().View = &view;
    Doc().ClientSize[0] = view.Width;
    Doc().ClientSize[1] = view.Height;
    Doc().Paginate(0, 0);
    ASSERT_FALSE(Doc().Pagination.Complete);
    view.Log.clear();
    TFakeClock clock;
    TTimerEnvironment env = Environment(clock);
    env.ActiveDocument = [this] { return &Doc(); };
    TMainTimers timers(env);
    timers.Tick(tmPagination);
    ASSERT_TRUE(Doc().Pagination.Complete);
    const bool painted = std::any_of(view.Log.begin(), view.Log.end(), [](const std::string& e) {
        return e.rfind("present", 0) == 0 || e.rfind("invalidate", 0) == 0;
    });
    EXPECT_TRUE(painted) << "the new pages wait for the next repaint";
}

// A header that counts the pages was painted while two pages existed: once background
// pagination has made the rest, the count is refreshed and the view painted again, while the
// user still moves about (less than five seconds without input).
TEST_F(TimersPaginationTest, APageCountInAHeaderIsShownWhenThePagesAreAllMade) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                      "{\\header\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
                      "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}";
    for (int32_t page = 0; page < 19; ++page)
        rtf += "\\pard Text\\page\n";
    rtf += "\\pard End\\par}";
    TDoc doc(true);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    ASSERT_TRUE(doc.Load(options));
    doc.SetFlag(flHidden, false);
    doc.ViewMode = 0;
    TRecordingDocView view{1000, 800};
    doc.View = &view;
    doc.ClientSize[0] = view.Width;
    doc.ClientSize[1] = view.Height;
    doc.Paginate(0, 1);
    doc.PaintView(nullptr, nullptr);
    ASSERT_FALSE(doc.Pagination.Complete);
    view.Log.clear();

    TFakeClock clock;
    clock.Idle = 400;
    TTimerEnvironment env = Environment(clock);
    env.ActiveDocument = [&doc] { return &doc; };
    env.RefreshLayoutDependentFields = [](TDoc& d) { RefreshLayoutDependentFields(d); };
    TMainTimers timers(env);
    timers.Tick(tmPagination);
    ASSERT_TRUE(doc.Pagination.Complete);
    ASSERT_EQ(doc.Pages.size(), 20u);
    EXPECT_EQ(doc.FieldIndex.CachedPageCount, 20);
    const bool painted = std::any_of(view.Log.begin(), view.Log.end(), [](const std::string& e) {
        return e.rfind("present", 0) == 0 || e.rfind("invalidate", 0) == 0;
    });
    EXPECT_TRUE(painted) << "the first page keeps the count of two pages";
    doc.View = nullptr;
}

TEST_F(TimersPaginationTest, BackgroundPaginationStopsAtAThousandPages) {
    Lines(1004);
    TFakeClock clock;
    TTimerEnvironment env = Environment(clock);
    TMainTimers timers(env);
    for (int32_t tick = 0; tick < 3; ++tick)
        timers.PaginationStep(Doc());
    EXPECT_EQ(Doc().Pages.size(), 1000u);
    EXPECT_TRUE(Doc().Pagination.PageLimitReached);
    EXPECT_FALSE(Doc().Pagination.Complete);
}

// A timer with nothing to do says so, so that it can rest: an idle program does not wake
// every few milliseconds for it. The clocks of backups and safe copies never rest.
TEST_F(TimersPaginationTest, TimersWithoutWorkAskToRest) {
    Lines(12);
    TFakeClock clock;
    TTimerEnvironment env = Environment(clock);
    TMainTimers timers(env);
    for (int32_t timer : {tmPagination, tmSpelling, tmIconCounter, tmCallback})
        EXPECT_FALSE(timers.Tick(timer)) << "without a document, timer " << timer;
    for (int32_t timer : {tmFontCache, tmHousekeeping})
        EXPECT_TRUE(timers.Tick(timer)) << "timer " << timer;

    timers.Environment().ActiveDocument = [this] { return &Doc(); };
    bool spellingBusy = true, popupShown = true;
    timers.Environment().SpellingStep = [&] { return spellingBusy; };
    timers.Environment().TimerCallback = [&] { return popupShown; };
    timers.Environment().SpellingInProgress = [&](TDoc&) { return spellingBusy; };
    clock.Idle = 0; // the user types: pagination waits, but its work is still there
    EXPECT_TRUE(timers.Tick(tmPagination));
    for (int32_t timer : {tmSpelling, tmIconCounter, tmCallback})
        EXPECT_TRUE(timers.Tick(timer)) << "busy, timer " << timer;
    clock.Idle = 1'000'000;
    EXPECT_FALSE(timers.Tick(tmPagination)) << "the pages are all made";
    spellingBusy = popupShown = false;
    for (int32_t timer : {tmSpelling, tmIconCounter, tmCallback})
        EXPECT_FALSE(timers.Tick(timer)) << "done, timer " << timer;
    // A gated tick did nothing yet: it comes again.
    timers.Environment().Starting = [] { return true; };
    EXPECT_TRUE(timers.Tick(tmSpelling));
}

// Open documents and what was written of them.
struct TDocs {
    std::vector<std::unique_ptr<TDoc>> Docs;
    std::vector<TDoc*> List() const {
        std::vector<TDoc*> out;
        for (const auto& d : Docs)
            out.push_back(d.get());
        return out;
    }
    TDoc& Add(bool modified) {
        Docs.push_back(std::make_unique<TDoc>());
        Docs.back()->Modified = modified ? 1 : 0;
        return *Docs.back();
    }
};

// Documents made in the tests need the engine's tables and managers.
class TimersTest : public test::LayoutTest {};

TEST_F(TimersTest, BackupsEachDocumentAtItsIntervalOneFailurePerTick) {
    TFakeClock clock;
    TDocs docs;
    TDoc& a = docs.Add(true);
    TDoc& b = docs.Add(true);
    docs.Add(false); // unmodified: never backed up
    std::vector<TDoc*> written;
    bool fail = false;
    TTimerEnvironment env = Environment(clock);
    env.BackupEnabled = true;
    env.BackupIntervalIndex = 2; // 5 minutes
    env.OpenDocuments = [&] { return docs.List(); };
    env.MakeBackup = [&](TDoc& d) {
        written.push_back(&d);
        return !fail;
    };
    TMainTimers timers(env);
    timers.Tick(tmHousekeeping); // documents are met: their interval starts now
    EXPECT_TRUE(written.empty());

    clock.Now += 5 * 60 * 1000; // exactly the interval: not yet
    timers.Tick(tmHousekeeping);
    EXPECT_TRUE(written.empty());

    clock.Now += 1000;
    fail = true;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(written, (std::vector<TDoc*>{&a})); // the failure ends this tick's run
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(written, (std::vector<TDoc*>{&a, &b})); // a waits; b's turn
    fail = false;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(written.size(), 2u);

    clock.Now += 5 * 60 * 1000 + 1;
    timers.Tick(tmHousekeeping);
    ASSERT_EQ(written.size(), 4u);
    // Unchanged since the backup: not again.
    clock.Now += 5 * 60 * 1000 + 1;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(written.size(), 4u);
    a.UndoIndex = 3; // an edit
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(written.size(), 5u);
}

TEST_F(TimersTest, SafeCopyFailedRunIsRetriedNextIntervalAndToldOnce) {
    TFakeClock clock;
    TDocs docs;
    docs.Add(true);
    int32_t writes = 0, reports = 0;
    bool fail = true;
    TTimerEnvironment env = Environment(clock);
    env.SafeguardMinutes = [] { return 3; };
    env.OpenDocuments = [&] { return docs.List(); };
    env.WriteSafeCopy = [&](TDoc&) {
        ++writes;
        return !fail;
    };
    env.ReportSafeCopyFailure = [&] { ++reports; };
    TMainTimers timers(env);

    clock.Now += 3 * 60000 - 1;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(writes, 0);
    clock.Now += 1;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reports, 1);
    timers.Tick(tmHousekeeping); // not at once again
    EXPECT_EQ(writes, 1);
    clock.Now += 3 * 60000;
    timers.Tick(tmHousekeeping); // retried, still failing: told only once
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(reports, 1);
    fail = false;
    clock.Now += 3 * 60000;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(writes, 3);
    EXPECT_FALSE(timers.SafeCopyFailureReported);

    // No writer at all is a failure too, never a silent success.
    timers.Environment().WriteSafeCopy = nullptr;
    clock.Now += 3 * 60000;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(reports, 2);
}

TEST_F(TimersTest, SafeCopiesOfLongDocumentsWaitForTenSecondsOfRest) {
    TFakeClock clock;
    TDocs docs;
    TDoc& longDoc = docs.Add(true);
    for (int32_t i = 1; i < LONG_DOCUMENT_PARAGRAPHS; ++i)
        longDoc.InsertParagraph(-1);
    ASSERT_EQ(longDoc.ParagraphCount(), LONG_DOCUMENT_PARAGRAPHS);
    int32_t writes = 0;
    TTimerEnvironment env = Environment(clock);
    env.SafeguardMinutes = [] { return 1; };
    env.OpenDocuments = [&] { return docs.List(); };
    env.WriteSafeCopy = [&](TDoc&) { return ++writes > 0; };
    TMainTimers timers(env);
    clock.Idle = 9999;
    clock.Now += 60000;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(writes, 0);
    longDoc.DeleteParagraph(0); // 16383 paragraphs
    clock.Now += 60000;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(writes, 1);
}

// A save shows a message box; its event loop delivers timer ticks again.
TEST_F(TimersTest, TickInsideASaveStartsNoSecondRun) {
    TFakeClock clock;
    TDocs docs;
    docs.Add(true);
    docs.Add(true);
    int32_t safeCopies = 0, backups = 0;
    TMainTimers* self = nullptr;
    TTimerEnvironment env = Environment(clock);
    env.SafeguardMinutes = [] { return 1; };
    env.BackupEnabled = true;
    env.BackupIntervalIndex = 0;
    env.OpenDocuments = [&] { return docs.List(); };
    auto nestedLoop = [&] {
        clock.Now += 1000; // the box stays open a while
        for (int32_t i = 0; i < 3; ++i)
            self->Tick(tmHousekeeping);
    };
    env.WriteSafeCopy = [&](TDoc&) {
        ++safeCopies;
        nestedLoop();
        return true;
    };
    env.MakeBackup = [&](TDoc&) {
        ++backups;
        nestedLoop();
        return true;
    };
    TMainTimers timers(env);
    self = &timers;
    timers.Tick(tmHousekeeping); // documents met
    clock.Now += 61000;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(backups, 2);    // one per document, none from the nested ticks
    EXPECT_EQ(safeCopies, 2); // the nested ticks' safe-copy runs were refused
    EXPECT_FALSE(timers.BackupUnderWay());
    EXPECT_FALSE(timers.SafeCopyUnderWay());
}

TEST_F(TimersTest, NoTickDuringStartUpOrACancellableCommand) {
    TFakeClock clock;
    TTimerEnvironment env = Environment(clock);
    env.ActiveDocument = [&] { return &doc; };
    bool starting = true, cancellable = false;
    env.Starting = [&] { return starting; };
    env.CancellableCommandRunning = [&] { return cancellable; };
    TMainTimers timers(env);
    timers.Tick(tmIconCounter);
    EXPECT_EQ(timers.IconCounter, 0);
    starting = false;
    cancellable = true;
    timers.Tick(tmIconCounter);
    EXPECT_EQ(timers.IconCounter, 0);
    cancellable = false;
    for (int32_t i = 0; i < 7; ++i)
        timers.Tick(tmIconCounter);
    EXPECT_EQ(timers.IconCounter, 1); // 0..5 and round again
}

TEST_F(TimersTest, LinkedPicturesArriveInOpenDocumentsUntilTheirDeadline) {
    test::TSilentServer silent;
    ASSERT_TRUE(silent.Port() > 0);
    int64_t now = 0;
    SetPictureDownloadClock([&] { return now; });
    TDocs docs;
    TDoc& shown = docs.Add(false);
    auto set = std::make_unique<TPictureDownloads>(
        std::vector<TPictureDownloads::TLink>{{silent.Url("p.png"), MakeTempFileNameOfKind(0)}},
        1 << 20, 1000);
    set->Start();
    shown.PictureDownloads = std::move(set);

    TFakeClock clock;
    TTimerEnvironment env = Environment(clock);
    env.ActiveDocument = [&] { return &shown; };
    env.OpenDocuments = [&] { return docs.List(); };
    bool busy = true;
    env.DocumentBusy = [&](TDoc&) { return busy; };
    std::vector<std::string> said;
    env.ShowPictureDownloadMessage = [&](const std::string& text) { said.push_back(text); };
    TMainTimers timers(env);
    EXPECT_TRUE(timers.Tick(tmPictureDownloads));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Retrieving \"127.0.0.1:" + std::to_string(silent.Port()) + "/p.png\" ...");
    // Past the deadline, but a mouse gesture holds the document: nothing changes under it.
    now = 1000;
    EXPECT_TRUE(timers.Tick(tmPictureDownloads));
    EXPECT_TRUE(PictureDownloadsPending(shown));
    busy = false;
    const bool ticking = timers.Tick(tmPictureDownloads);
    EXPECT_FALSE(PictureDownloadsPending(shown));
    EXPECT_EQ(said.back(), "") << "the message goes";
    // The timer rests once the stopped download's thread is joined.
    EXPECT_TRUE(JoinEndedPictureDownloads(5000));
    EXPECT_TRUE(!ticking || !timers.Tick(tmPictureDownloads));
    SetPictureDownloadClock({});
}

} // namespace
} // namespace vel
