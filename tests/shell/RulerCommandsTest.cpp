// The ruler commands show and hide a ruler in the view settings of the command document's
// mode: normal editing and Print Preview keep their own.

#include "shell/RulerCommands.h"

#include "core/Settings.h"
#include "docwindow/Ruler.h"
#include "shell/Command.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

// The fixture registers the ruler commands with its own manager and pushes its document as the
// command document, whose PrintPreview field decides which view settings a command toggles. Those
// settings outlive a test, so they are copied before it and put back afterwards, and the pushed
// document is popped again.
class RulerCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        normal_ = Options().NormalView;
        preview_ = OptionsHolder().PreviewViewFlags;
        RegisterRulerCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        Options().NormalView = normal_;
        OptionsHolder().PreviewViewFlags = preview_;
        EditTest::TearDown();
    }
    TCommandManager manager;
    TViewRecord normal_, preview_;
};

TEST_F(RulerCommandsTest, EachModeKeepsItsOwnRulers) {
    // The commands toggle, so the checks need a known start with the rulers off.
    Options().NormalView.Ruler = Options().NormalView.VerRuler = false;
    OptionsHolder().PreviewViewFlags.Ruler = false;
    ASSERT_TRUE(manager.Execute(HorizontalRulerCommand));
    EXPECT_TRUE(Options().NormalView.Ruler);
    EXPECT_FALSE(Options().NormalView.VerRuler);
    ASSERT_TRUE(manager.Execute(VerticalRulerCommand));
    EXPECT_TRUE(Options().NormalView.VerRuler);
    doc.PrintPreview = 1;
    ASSERT_TRUE(manager.Execute(HorizontalRulerCommand));
    EXPECT_TRUE(OptionsHolder().PreviewViewFlags.Ruler);
    EXPECT_TRUE(Options().NormalView.Ruler) << "the normal set is left alone";
    doc.PrintPreview = 0;
    // Back in normal mode the horizontal ruler is still on from the first command, so this toggle
    // turns it off.
    ASSERT_TRUE(manager.Execute(HorizontalRulerCommand));
    EXPECT_FALSE(Options().NormalView.Ruler);
}

TEST_F(RulerCommandsTest, TheMenusAndBarsShowTheRulerChangeAtOnce) {
    // Updates are counted from here, as setup may have caused some.
    const int32_t before = host.UIUpdates;
    ASSERT_TRUE(manager.Execute(HorizontalRulerCommand));
    EXPECT_EQ(host.UIUpdates, before + 1);
    manager.Execute(HorizontalRulerCommand);
}

} // namespace
} // namespace vel::test
