/*
 * Checks handles that stand in for object pointers: each resolves to its object while that lives
 * and to null afterwards. A handle keeps its slot in the low 24 bits and a generation above them,
 * so a reused slot gives a different handle. The tests go from handles that objects carry
 * themselves, through registries driven directly, to lookups that also weigh which document owns
 * the object.
 */
#include "engine/model/ObjectHandles.h"

#include "engine/model/Document.h"
#include "engine/model/Formats.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

    // Read before the reset, since the object that knows its handle is gone afterwards.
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

// A slot is reused until its generation would wrap, then retired: a handle kept from its
// first use never names a later object, however often the slot is reused.
TEST(ObjectHandles, StaleHandlesNeverAliasAfterManyReuses) {
    vel::THandleRegistry<TThing> registry;
    TThing one, two;
    const vel::THandle first = registry.Register(&one);
    std::vector<vel::THandle> seen{first};
    registry.Unregister(first);
    // With the first registration this makes 301, more than one slot's generations cover, so one
    // slot retires and a second takes over.
    for (int i = 0; i < 300; ++i) {
        const vel::THandle h = registry.Register(&two);
        EXPECT_EQ(registry.Resolve(first), nullptr) << "reuse " << i;
        seen.push_back(h);
        registry.Unregister(h);
    }
    // Sorting puts equal handles side by side, where adjacent_find sees them.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no handle twice";
    EXPECT_EQ(registry.RetiredCount(), 1u);
    EXPECT_EQ(registry.LiveCount(), 0u);
}

TEST(ObjectHandles, RegistrationStopsAtTheSlotLimit) {
    vel::THandleRegistry<TThing> registry(3);
    TThing thing;
    std::vector<vel::THandle> handles;
    // Slots are used per registration, not per object: the same thing registered three times fills
    // all three.
    for (int i = 0; i < 3; ++i)
        handles.push_back(registry.Register(&thing));
    EXPECT_THROW(registry.Register(&thing), vel::THandleTableFull);
    registry.Unregister(handles[1]);
    EXPECT_NE(registry.Register(&thing), vel::NO_HANDLE) << "a freed slot serves again";
    // The refused registration took nothing: 3 - 1 + 1 = 3.
    EXPECT_EQ(registry.LiveCount(), 3u);
}

TEST(ObjectHandles, ResolvingForADocumentTellsOwnFromForeign) {
    vel::EngineUnitInit(0x0409);
    vel::TDoc a, b;
    TThing owned;
    owned.SetOwnerDocument(&a);
    // Own() gives the object only to its owner; for another document it is null while Object is
    // still set.
    EXPECT_EQ(TThing::ResolveFor(owned.Handle(), &a).Own(), &owned);
    const auto elsewhere = TThing::ResolveFor(owned.Handle(), &b);
    EXPECT_TRUE(elsewhere.Foreign);
    EXPECT_EQ(elsewhere.Object, &owned) << "the caller may clone it";
    EXPECT_EQ(elsewhere.Own(), nullptr);
    const auto none = TThing::ResolveFor(vel::NO_HANDLE, &a);
    EXPECT_EQ(none.Object, nullptr);
    EXPECT_FALSE(none.Foreign);
    TThing copy = owned;
    EXPECT_EQ(copy.OwnerDocument(), nullptr) << "a copy belongs to no document until taken";
}
