#include "engine/model/ObjectPool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vel;

namespace {

// A class of its own, so that the test has a pool no engine code touches.
struct TPooledThing {
    int Number = 0;
};

} // namespace

// The pool hands back the most recently pooled object first, across the blocks its growth
// adds, and doubles its slot count (plus one) whenever every slot is full.
TEST(ObjectPool, GrowsByDoublingAndReturnsTheLastPooledFirst) {
    TObjectPool<TPooledThing>& pool = TObjectPool<TPooledThing>::Instance();
    ASSERT_EQ(pool.PooledCount(), 0u);
    EXPECT_EQ(pool.Take(), nullptr);
    pool.Create(3);
    EXPECT_EQ(pool.SlotCount(), 3u);

    std::vector<TPooledThing*> things;
    for (int i = 0; i < 100; ++i)
        things.push_back(new TPooledThing{i});
    const std::vector<size_t> slotsAfter = {3, 3, 3, 7, 7, 7, 7, 15};
    for (size_t i = 0; i < slotsAfter.size(); ++i) {
        pool.Put(things[i]);
        EXPECT_EQ(pool.SlotCount(), slotsAfter[i]) << "after putting " << i + 1;
    }
    // taken and put again at the edge of a block
    EXPECT_EQ(pool.Take(), things[7]);
    EXPECT_EQ(pool.Take(), things[6]);
    EXPECT_EQ(pool.Take(), things[5]);
    EXPECT_EQ(pool.Take(), things[4]);
    EXPECT_EQ(pool.Take(), things[3]);
    EXPECT_EQ(pool.Take(), things[2]);
    pool.Put(things[2]);
    for (size_t i = 3; i < things.size(); ++i)
        pool.Put(things[i]);
    EXPECT_EQ(pool.PooledCount(), 100u);
    EXPECT_EQ(pool.SlotCount(), 127u);

    for (int i = 99; i >= 0; --i) {
        TPooledThing* thing = pool.Take();
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing->Number, i);
        delete thing;
    }
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_EQ(pool.PooledCount(), 0u);
    EXPECT_EQ(pool.SlotCount(), 127u) << "slots stay for the next objects";
}
