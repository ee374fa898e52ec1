// Hooks listed by name: every member of a listed struct in its order, and every process-wide
// slot with whether it holds a hook. (A struct member left out of its list does not compile;
// that is checked by the build itself.)

#include "core/HookSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vel {
namespace {

// Two kinds of hook with plain data between them. ForEachSlot visits all three members, while the
// process-wide listing leaves Flag out.
struct TTwoHooksAndAFlag {
    std::function<void()> First;
    bool Flag = false;
    void (*Second)(int) = nullptr;
};
VEL_HOOK_SLOTS(TTwoHooksAndAFlag, First, Flag, Second)

// Each member's name and whether it holds something.
struct TListing {
    std::vector<std::pair<std::string, bool>> Seen;
    // One template serves every member type because each converts to bool explicitly: an empty
    // std::function and a null function pointer give false, and a flag gives its own value.
    template <class T> void operator()(const char* name, const T& member) {
        Seen.emplace_back(name, static_cast<bool>(member));
    }
};

TEST(HookSlots, AStructsListingVisitsEveryMemberInItsOrderByName) {
    TTwoHooksAndAFlag hooks;
    hooks.Second = [](int) {};
    TListing listing;
    ForEachSlot(hooks, listing);
    EXPECT_EQ(listing.Seen, (std::vector<std::pair<std::string, bool>>{
                                {"First", false}, {"Flag", false}, {"Second", true}}));
}

// Both slots live as long as the process and are found by the name given here, so a test that
// fills one empties it again before it ends.
THookSlot<std::function<int(int)>> TestDoubling("SetTestDoubling");
THookSlot<TTwoHooksAndAFlag> TestServices("SetTestServices");

// Returns false both for an empty slot and for an unknown name; found tells the two apart and is
// reset on each call, so callers can reuse one variable.
bool SuppliedSlot(const std::string& name, bool& found) {
    bool supplied = false;
    found = false;
    ForEachHookSlot([&](const std::string& slot, bool isSupplied) {
        if (name != slot) return;
        found = true;
        supplied = isSupplied;
    });
    return supplied;
}

TEST(HookSlots, AProcessWideSlotIsListedFromTheStartAndSaysWhenItHoldsAHook) {
    bool found = false;
    EXPECT_FALSE(SuppliedSlot("SetTestDoubling", found));
    EXPECT_TRUE(found);
    TestDoubling = [](int value) { return 2 * value; };
    EXPECT_TRUE(SuppliedSlot("SetTestDoubling", found));
    EXPECT_EQ(TestDoubling(21), 42);
    TestDoubling = nullptr;
    EXPECT_FALSE(SuppliedSlot("SetTestDoubling", found));
}

TEST(HookSlots, ASlotHoldingAListedStructReportsEachHookButNotItsData) {
    // Get() gives access to the struct inside the slot, so one hook can be set alone. Its members
    // are listed as the slot's name, a dot and the member's name.
    TestServices.Get().First = [] {};
    bool found = false;
    EXPECT_TRUE(SuppliedSlot("SetTestServices.First", found));
    EXPECT_FALSE(SuppliedSlot("SetTestServices.Second", found));
    EXPECT_TRUE(found);
    SuppliedSlot("SetTestServices.Flag", found);
    EXPECT_FALSE(found);
    TestServices = {};
}

class TGreeter {
public:
    virtual ~TGreeter() = default;
    virtual std::string Greeting() const { return {}; }
    virtual void Wave(int) {}
};
VEL_HOOK_SERVICES(TGreeter, Greeting, Wave)

TEST(HookSlots, AServicesListingNamesEachFunctionWithItsMemberPointer) {
    std::vector<std::string> names;
    bool greetingFound = false;
    ForEachService(TGreeter{}, [&](const char* name, auto function) {
        names.push_back(name);
        // The lambda is instantiated once per function type. Wave has another type, so the
        // comparison with Greeting, which would not compile for it, is discarded there.
        if constexpr (std::is_same_v<decltype(function), std::string (TGreeter::*)() const>)
            greetingFound = function == &TGreeter::Greeting;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Greeting", "Wave"}));
    EXPECT_TRUE(greetingFound);
}

} // namespace
} // namespace vel
