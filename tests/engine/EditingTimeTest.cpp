// The editing time: ticks of typing add the time between them up to 30 seconds, a longer
// pause (or a clock that went back) one second; the per-file record keeps whole seconds.

#include "engine/model/EditingTime.h"
#include "core/DateTime.h"
#include "core/Settings.h"
#include "engine/model/Document.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vel;

namespace {

// Each expectation begins with 1000 because the first tick has no earlier one to measure from and
// counts as one second. The 30-second limit is inclusive: a gap of 30000 ms is added whole, while
// 30001 ms adds only 1000.
TEST(EditingTime, TicksAddTheTimeBetweenThemUpToThirtySeconds) {
    struct Case {
        const char* name;
        std::vector<int64_t> ticks; // steady-clock milliseconds
        double editing;             // milliseconds after them
    };
    // The two ticks around this value are 500 ms apart, and a difference of exactly 500 shows that
    // ticks are compared at their full 64-bit width.
    constexpr int64_t wrap = int64_t{1} << 31; // where a 31-bit tick count wraps to 0
    const Case cases[] = {
        {"the first tick", {5000}, 1000},
        {"30,000 ms apart", {5000, 35000}, 1000 + 30000},
        {"30,001 ms apart", {5000, 35001}, 1000 + 1000},
        {"a few keys", {100, 350, 600, 1000}, 1000 + 250 + 250 + 400},
        {"past the 31-bit wrap of the old tick count", {wrap - 100, wrap + 400}, 1000 + 500},
        {"a clock that went back", {wrap - 100, 50}, 1000 + 1000},
        {"the same instant twice", {7000, 7000}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case is needed, since both the total and the memory of the previous
        // tick carry over between calls.
        TDoc doc(true);
        for (int64_t tick : c.ticks)
            doc.TickEditingTime(tick);
        EXPECT_DOUBLE_EQ(doc.EditingTime, c.editing);
    }
}

TEST(EditingTime, TheSteadyClockTicks) {
    TDoc doc(true);
    doc.TickEditingTime();
    doc.TickEditingTime();
    // The second tick may fall in the same millisecond and add nothing, so 1000 itself is allowed.
    EXPECT_GE(doc.EditingTime, 1000.0);
    EXPECT_LT(doc.EditingTime, 1000.0 + 30000.0);
}

// Records live in the process-wide options, so the whole list is put back after each test.
class EditingRecord : public ::testing::Test {
protected:
    void SetUp() override { saved = Options().WritingData; }
    void TearDown() override { Options().WritingData = saved; }
    std::vector<TWritingDataEntry> saved;
};

TEST_F(EditingRecord, RecordsWholeSecondsTiesToEven) {
    struct Case {
        double ms;
        int32_t seconds;
    };
    // Halves go to the even second: 1500 ms is 1.5 and gives 2, 2500 ms is 2.5 and also gives 2,
    // 3500 ms gives 4.
    const Case cases[] = {{0, 0}, {1499.9, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {59999, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        TDoc doc(true);
        doc.FileName = "/tmp/velmoran-editing/novel.rtf";
        doc.EditingTime = c.ms;
        doc.TypedCharacters = 321;
        doc.RecordEditingTime();
        const auto record = FindEditingRecord(doc.FileName);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Seconds, c.seconds);
        EXPECT_EQ(record->TypedChars, 321);
        EXPECT_EQ(record->Day, DateToDayNumber(DocumentTimeNow()));
    }
}

TEST_F(EditingRecord, OneRecordPerNameKeptSorted) {
    TDoc a(true), b(true), clips(true);
    a.FileName = "/d/b.rtf";
    b.FileName = "/d/a.rtf";
    // This flag makes the document record under the fixed name "Davevu Vode" instead of its path,
    // as the expected names show.
    clips.Settings.DavevuVode = 1;
    clips.FileName = "/somewhere/Davevu Vode.rtf";
    a.EditingTime = 5000;
    for (TDoc* d : {&a, &b, &clips, &a})
        d->RecordEditingTime();
    // Recording again replaces the stored time: the record ends at 9 seconds, not 5 + 9.
    a.EditingTime = 9000;
    a.RecordEditingTime();
    std::vector<std::string> names;
    // The options may already hold other records, so only the names written here are compared.
    // Their order is by character code, with '/' before 'D'.
    for (const TWritingDataEntry& e : Options().WritingData)
        if (e.Name == "/d/a.rtf" || e.Name == "/d/b.rtf" || e.Name == "Davevu Vode")
            names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"/d/a.rtf", "/d/b.rtf", "Davevu Vode"}));
    EXPECT_EQ(FindEditingRecord("/d/b.rtf")->Seconds, 9);

    TDoc untitled(true);
    const size_t before = Options().WritingData.size();
    untitled.RecordEditingTime();
    EXPECT_EQ(Options().WritingData.size(), before) << "a document without a name has no record";
}

} // namespace
