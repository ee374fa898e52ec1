// A style-sheet change and the hot keys the style dialog took: a key leaves its holder only
// when the document took the change.

#include "dialogs/DialogServices.h"

#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

class TakeoverServices : public TWindowlessDialogServices {
public:
    TakeoverServices() { SetDialogServices(this); }
    ~TakeoverServices() override { SetDialogServices(nullptr); }
    void TakeHotKey(const THotKeyTakeover& takeover) override { Taken.push_back(takeover); }
    std::vector<THotKeyTakeover> Taken;
};

TEST(StyleListChange, AKeyLeavesItsCommandOnlyWhenTheChangeIsMade) {
    TDoc document;
    if (!document.Styles) document.Styles = std::make_unique<TStyleList>(&document);
    auto normal = std::make_unique<TStyle>(document.Styles.get());
    normal->Name = normal->DisplayName = "Normal";
    document.Styles->Add(std::move(normal));
    TakeoverServices services;
    const THotKeyTakeover bold{0x4204, {hhCommand, 300, -1, "Bold"}};

    // A request that changes nothing is no change: the command keeps its key.
    auto empty = std::make_unique<TFormatStyleListInfo>();
    const TPerformResult none = PerformStyleListChange(document, std::move(empty), {bold});
    EXPECT_EQ(static_cast<int>(none), static_cast<int>(TPerformResult::Nothing));
    EXPECT_TRUE(services.Taken.empty());

    auto request = std::make_unique<TFormatStyleListInfo>();
    request->NewStyles = std::make_unique<TStyleList>(&document);
    request->NewStyles->Assign(*document.Styles);
    request->NewStyles->Get(0)->HotKey = bold.Key;
    services.Taken.clear();
    const TPerformResult made = PerformStyleListChange(document, std::move(request), {bold});
    ASSERT_TRUE(made == TPerformResult::Done || made == TPerformResult::NotRecorded);
    EXPECT_EQ(document.Styles->Get(0)->HotKey, bold.Key);
    EXPECT_EQ(services.Taken, std::vector<THotKeyTakeover>{bold});
}

} // namespace
} // namespace vel
