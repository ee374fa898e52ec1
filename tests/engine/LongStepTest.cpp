// The long parts of a step that a user may stop (a batch conversion's huge file) report how
// far they are, so that Esc is answered while they run; a huge document goes a slice at a
// time.

#include "core/StepProgress.h"
#include "engine/model/ObjectPool.h"
#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vel {
namespace {

using namespace vel::test;

class LongStep : public PageTest {
protected:
    static void AddParagraphs(TDoc& document, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            AddTo(document, In(Times()).Text("nnnn").ParMark(), DefaultParFormat);
    }
};

TEST_F(LongStep, EachLongPartStopsWhenTheUserAsks) {
    AddParagraphs(doc, 30);
    const struct {
        const char* Part;
        std::function<void()> Run;
    } parts[] = {
        {"numbering the lists", [&] { doc.RenumberLists(); }},
        {"indexing the fields",
         [&] {
             doc.FieldIndex.Dirty = true;
             doc.RebuildFieldIndex();
         }},
        {"laying out the pages", [&] { doc.PaginateAll(); }},
    };
    for (const auto& part : parts) {
        int asked = 0;
        TStepProgressScope stop([&](int64_t position, int64_t maximum) {
            ++asked;
            EXPECT_LE(position, maximum) << part.Part;
            return false;
        });
        EXPECT_THROW(part.Run(), TStepStopped) << part.Part;
        EXPECT_EQ(asked, 1) << part.Part;
    }
    EXPECT_EQ(SensitiveDocument(), nullptr) << "a stopped layout leaves no operation open";
    // Without a hook the same parts run to their end.
    doc.RenumberLists();
    doc.PaginateAll();
    EXPECT_TRUE(doc.Pagination.Complete);
}

TEST_F(LongStep, AHugeDocumentIsFreedASliceAtATimeAfterAStopToo) {
    constexpr int32_t Count = 10000;
    auto huge = std::make_unique<TDoc>(true);
    AddParagraphs(*huge, Count);
    huge->PaginateAll();
    ASSERT_GT(huge->Pages.size(), 1u);
    const size_t pooled = TObjectPool<TPar>::Instance().PooledCount();
    int asked = 0;
    {
        TStepProgressScope stop([&](int64_t position, int64_t maximum) {
            ++asked;
            EXPECT_GT(position, 0);
            EXPECT_LE(position, maximum);
            return false;
        });
        EXPECT_NO_THROW(DiscardInSlices(std::move(huge)));
    }
    EXPECT_EQ(huge, nullptr);
    EXPECT_GE(asked, 1) << "the window is answered while the document goes";
    EXPECT_GE(TObjectPool<TPar>::Instance().PooledCount(), pooled + Count)
        << "every paragraph is back in the pool";
}

} // namespace
} // namespace vel
