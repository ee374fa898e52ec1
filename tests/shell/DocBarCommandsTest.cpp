/*
 * Applies each DocBar command id to the global options and compares the three view fields it may
 * touch, then checks that registration gives the same ids handlers.
 */
#include "shell/DocBarCommands.h"

#include "core/Settings.h"
#include "shell/Command.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

class DocBarCommandsTest : public ::testing::Test {
protected:
    // Options() outlives a single test, so the copy taken here goes back in the destructor, even
    // after a failed assertion.
    DocBarCommandsTest() : saved_(Options()) {}
    ~DocBarCommandsTest() override { Options() = saved_; }
    TOptions saved_;
};

// Each command changes its option and nothing else of the bar's.
TEST_F(DocBarCommandsTest, EachCommandChangesItsOption) {
    struct TBarState {
        bool Shown;
        int32_t Align;
        uint16_t Flags;
        bool operator==(const TBarState&) const = default;
    };
    // For 6120 to 6124 the position is the id less 6120: 6123 gives 3.
    const struct {
        int32_t Id;
        TBarState After;
    } cases[] = {
        {6100, {false, 2, 0}},   {6120, {true, 0, 0}},     {6121, {true, 1, 0}},
        {6122, {true, 2, 0}},    {6123, {true, 3, 0}},     {6124, {true, 4, 0}},
        {6131, {true, 2, 0x80}}, {6132, {true, 2, 0x400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        TViewOptions& view = Options().View;
        // Each row starts from the same state, so a field its command leaves alone must still read
        // true, 2 or 0.
        view.DocBar = true;
        view.DocBarAlign = 2;
        view.ViewFlags = 0;
        ASSERT_TRUE(ApplyDocBarCommand(c.Id));
        EXPECT_EQ((TBarState{view.DocBar, view.DocBarAlign, view.ViewFlags}), c.After);
    }
    // A hidden bar comes back with a position chosen; the toggles go back with a second run.
    Options().View.DocBar = false;
    ApplyDocBarCommand(6123);
    EXPECT_TRUE(Options().View.DocBar);
    Options().View.ViewFlags = 0;
    // The flags go from 0 to 0x400 and back to 0.
    ApplyDocBarCommand(6132);
    ApplyDocBarCommand(6132);
    EXPECT_EQ(Options().View.ViewFlags, 0);
    // One past the last position id: not a command here, so false.
    EXPECT_FALSE(ApplyDocBarCommand(6125));
}

TEST_F(DocBarCommandsTest, TheCommandsHaveHandlers) {
    TCommandManager manager;
    RegisterDocBarCommands(manager, {});
    for (int32_t id : {6100, 6120, 6121, 6122, 6123, 6124, 6131, 6132}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(manager.HasHandler(id));
    }
}

} // namespace
} // namespace vel
