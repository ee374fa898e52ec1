#include "engine/model/ObjectHandles.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
struct TThing : vel::THandled<TThing> {
    int value = 0;
};
} // namespace

TEST(ObjectHandles, ResolveLiveObjectsAndRefuseStaleOnes) {
    auto a = std::make_unique<TThing>();
    auto b = std::make_unique<TThing>();
    EXPECT_NE(a->Handle(), vel::NO_HANDLE);
    EXPECT_NE(a->Handle(), b->Handle());
    EXPECT_EQ(TThing::FromHandle(a->Handle()), a.get());
    EXPECT_EQ(TThing::FromHandle(vel::NO_HANDLE), nullptr);
    EXPECT_EQ(TThing::FromHandle(0x00FFFFFF), nullptr) << "slot out of range";

    vel::THandle old = a->Handle();
    a.reset();
    EXPECT_EQ(TThing::FromHandle(old), nullptr);
    auto c = std::make_unique<TThing>(); // reuses the freed slot
    EXPECT_EQ(c->Handle() & 0x00FFFFFF, old & 0x00FFFFFF);
    EXPECT_NE(c->Handle(), old);
    EXPECT_EQ(TThing::FromHandle(old), nullptr) << "a stale handle never names the new object";
    EXPECT_EQ(TThing::FromHandle(c->Handle()), c.get());

    TThing copy = *c;
    EXPECT_NE(copy.Handle(), c->Handle()) << "a copy is an object of its own";
}
