// View Side by Side over hidden documents, with a window host that keeps each window's
// placement as the document area would.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/DocLoad.h"
#include "shell/MenuBinding.h"
#include "shell/SideBySideCommands.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <map>

namespace vel {
namespace {

using namespace vel::test;

constexpr uint32_t kTestSyncScroll = 0x1000, kTestStacked = 0x80000;

// Windows as the document area keeps them: a state and a normal rectangle each.
class TPairAreaHost : public TDocWindowHost {
public:
    std::map<const TDoc*, TWindowPlacement> Windows;
    TWindowRect Area{0, 0, 1004, 704};
    std::vector<TDoc*> Activated, Fronted;
    std::vector<std::pair<TDoc*, int32_t>> Scrolled;

    void ActivateWindow(TDoc& doc) override {
        Activated.push_back(&doc);
        SetActiveDocument(&doc);
    }
    bool IsActiveWindow(const TDoc& doc) const override { return GetActiveDocument() == &doc; }
    TWindowPlacement GetPlacement(const TDoc& doc) const override { return Windows.at(&doc); }
    void SetPlacement(TDoc& doc, const TWindowPlacement& p) override {
        TWindowPlacement& w = Windows[&doc];
        w.State = p.State;
        if (!p.Normal.Empty()) w.Normal = p.Normal;
    }
    TWindowRect DocumentAreaSize() const override { return Area; }
    void BringToFront(TDoc& doc) override { Fronted.push_back(&doc); }
    void ScrollVertically(TDoc& doc, int32_t y) override {
        Scrolled.emplace_back(&doc, y);
        doc.ScrollPos[1] = y;
    }
};

class SideBySideTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
    }
    SideBySideTest() : saved_(Options()) {
        OptionsHolder().SetDefaults(Options());
        SetMessageBoxService(&Box);
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        auto host = std::make_unique<TPairAreaHost>();
        Host = host.get();
        D().SetWindowHost(std::move(host));
        Options().Internal.SideBySide_Zoom = 100;
        Options().Internal.SideBySide_ZoomKind = 0;
    }
    ~SideBySideTest() override {
        SetDocDispatcher(nullptr);
        SetActiveDocument(nullptr);
        SetMessageBoxService(nullptr);
        Options() = saved_;
    }
    TDocDispatcher& D() { return *GetDocDispatcher(); }
    // Opens a document whose window has the placement and the zoom.
    TDoc* Open(const std::string& name, TWindowPlacement placement, int32_t zoom) {
        const std::string path = Home.Root + "docs/" + name;
        Touch(path, "{\\rtf1\\ansi Hello\\par}");
        EXPECT_TRUE(D().OpenPath(path));
        TDoc* doc = D().FindDocument(path, true);
        Host->Windows[doc] = placement;
        doc->Zoom = zoom;
        doc->ZoomMode = 0;
        SetActiveDocument(doc);
        return doc;
    }
    const TWindowPlacement& Window(TDoc* doc) { return Host->Windows.at(doc); }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TPairAreaHost* Host = nullptr;

private:
    TOptions saved_;
};

TEST(SideBySideRects, HalvesOfTheAreaLessFourPixels) {
    const struct {
        int32_t W, H;
        bool Stacked;
        TWindowRect First, Second;
    } cases[] = {
        {1004, 704, false, {0, 0, 500, 700}, {500, 0, 500, 700}},
        {1004, 704, true, {0, 0, 1000, 350}, {0, 350, 1000, 350}},
        {1005, 705, false, {0, 0, 500, 701}, {500, 0, 500, 701}}, // odd: integer halves
        {1005, 705, true, {0, 0, 1001, 350}, {0, 350, 1001, 350}},
        {3, 3, false, {0, 0, 0, 0}, {0, 0, 0, 0}}, // no room: nothing negative
    };
    for (const auto& c : cases) {
        const auto rects = SideBySideRects(c.W, c.H, c.Stacked);
        EXPECT_EQ(rects[0], c.First) << c.W << "x" << c.H << " stacked " << c.Stacked;
        EXPECT_EQ(rects[1], c.Second) << c.W << "x" << c.H << " stacked " << c.Stacked;
    }
}

// Both orientations place the pair in the halves with the side-by-side zoom; ending gives
// each window its state, normal rectangle and zoom back.
TEST_F(SideBySideTest, PlacesThePairAndRestoresWindowsAndZooms) {
    const TWindowRect r1{10, 10, 300, 200}, r2{40, 40, 320, 240};
    const struct {
        const char* Name;
        int32_t State1, State2;
        bool Stacked;
        int32_t Restored2; // the second window's state afterwards
    } cases[] = {
        {"both maximised, beside", wsMaximised, wsMaximised, false, wsMaximised},
        {"both maximised, stacked", wsMaximised, wsMaximised, true, wsMaximised},
        {"first maximised: so is the second again", wsMaximised, wsNormal, false, wsMaximised},
        {"both normal", wsNormal, wsNormal, true, wsNormal},
        {"second minimised", wsNormal, wsMinimised, false, wsMinimised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Options().Internal.InternalFlags =
            c.Stacked ? kTestStacked : 0; // synchronised scrolling off
        TDoc* one = Open(std::string(c.Name) + "1.rtf", {c.State1, r1}, 150);
        TDoc* two = Open(std::string(c.Name) + "2.rtf", {c.State2, r2}, 80);
        two->ZoomMode = 0;
        D().ViewSideBySide(one, two);
        EXPECT_TRUE(D().State & dsSideBySide);
        const auto halves = SideBySideRects(Host->Area.Width, Host->Area.Height, c.Stacked);
        EXPECT_EQ(Window(one).State, wsNormal);
        EXPECT_EQ(Window(two).State, wsNormal);
        EXPECT_EQ(Window(one).Normal, halves[0]);
        EXPECT_EQ(Window(two).Normal, halves[1]);
        EXPECT_EQ(one->Zoom, 100);
        EXPECT_EQ(two->Zoom, 100);
        EXPECT_EQ(GetActiveDocument(), one) << "the first is activated";
        EXPECT_EQ(Host->Fronted.back(), two);

        D().ViewSideBySide(nullptr, nullptr);
        EXPECT_FALSE(D().State & dsSideBySide);
        EXPECT_EQ(D().SideBySideLeft(), nullptr);
        EXPECT_EQ(Window(one).State, c.State1);
        EXPECT_EQ(Window(two).State, c.Restored2);
        EXPECT_EQ(Window(one).Normal, r1);
        EXPECT_EQ(Window(two).Normal, r2);
        EXPECT_EQ(one->Zoom, 150);
        EXPECT_EQ(two->Zoom, 80);
        EXPECT_EQ(GetActiveDocument(), one) << "the active document stays active";
        D().CloseDocument(one, true);
        D().CloseDocument(two, true);
    }
}

// Re-arranging (another direction, Restore) keeps what the first start saved; swapping
// exchanges it with the places; closing one of the pair ends the arrangement first.
TEST_F(SideBySideTest, CommandsRearrangeSwapAndCloseKeepTheSavedWindows) {
    const TWindowRect r1{10, 10, 300, 200}, r2{40, 40, 320, 240};
    TDoc* one = Open("one.rtf", {wsNormal, r1}, 150);
    TDoc* two = Open("two.rtf", {wsNormal, r2}, 80);
    SetActiveDocument(one);
    int32_t chooserCalls = 0;
    const TChooseSideBySidePartner chooser = [&](TDoc*) {
        ++chooserCalls;
        return nullptr;
    };
    // With two documents open the command document is paired with the other one unasked.
    ASSERT_TRUE(RunSideBySideCommand(cmViewSideBySide, chooser));
    EXPECT_EQ(chooserCalls, 0);
    ASSERT_EQ(D().SideBySideLeft(), one);
    ASSERT_EQ(D().SideBySideRight(), two);

    ASSERT_TRUE(RunSideBySideCommand(cmTileStacked, chooser));
    EXPECT_EQ(Window(two).Normal, SideBySideRects(1004, 704, true)[1]);
    Host->Area = {0, 0, 804, 604};
    ASSERT_TRUE(RunSideBySideCommand(cmRestoreSideBySide, chooser));
    EXPECT_EQ(Window(one).Normal, SideBySideRects(804, 604, true)[0]);
    ASSERT_TRUE(RunSideBySideCommand(cmTileBeside, chooser));
    EXPECT_EQ(Window(one).Normal, SideBySideRects(804, 604, false)[0]);

    ASSERT_TRUE(RunSideBySideCommand(cmSwapSideBySide, chooser));
    EXPECT_EQ(D().SideBySideLeft(), two);
    EXPECT_EQ(Window(two).Normal, SideBySideRects(804, 604, false)[0]);
    EXPECT_EQ(GetActiveDocument(), two);

    // Closing a document of the pair gives the other its own window back.
    EXPECT_TRUE(D().CloseDocument(two, true));
    EXPECT_FALSE(D().State & dsSideBySide);
    EXPECT_EQ(Window(one).Normal, r1);
    EXPECT_EQ(one->Zoom, 150);
}

// With three documents the partner is asked for (the command document left out); a cancelled
// choice pairs nothing. The same command ends the arrangement.
TEST_F(SideBySideTest, WithMoreThanTwoDocumentsThePartnerIsAskedFor) {
    TDoc* one = Open("a.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    Open("b.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    TDoc* three = Open("c.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    SetActiveDocument(one);
    TDoc* excluded = nullptr;
    TDoc* answer = nullptr;
    const TChooseSideBySidePartner chooser = [&](TDoc* left) {
        excluded = left;
        return answer;
    };
    ASSERT_TRUE(RunSideBySideCommand(cmViewSideBySide, chooser));
    EXPECT_EQ(excluded, one);
    EXPECT_FALSE(D().State & dsSideBySide) << "cancelled";
    answer = three;
    ASSERT_TRUE(RunSideBySideCommand(cmViewSideBySide, chooser));
    EXPECT_EQ(D().SideBySideRight(), three);
    ASSERT_TRUE(RunSideBySideCommand(cmCloseSideBySide, chooser));
    EXPECT_FALSE(D().State & dsSideBySide);
}

// Synchronised scrolling: on the first start the second view goes to the first's position;
// the command keeps the distance the views have when it is switched.
TEST_F(SideBySideTest, SynchronisedScrollingAlignsAndKeepsTheDistance) {
    Options().Internal.InternalFlags = kTestSyncScroll;
    TDoc* one = Open("s1.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    TDoc* two = Open("s2.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    one->ScrollPos[1] = 120;
    one->ScrollPos[2] = two->ScrollPos[2] = 99; // reset at the start
    D().ViewSideBySide(one, two);
    ASSERT_EQ(Host->Scrolled.size(), 1u);
    EXPECT_EQ(Host->Scrolled[0], std::make_pair(two, one->ScrollPos[1]));
    EXPECT_EQ(one->ScrollPos[2], 0);
    D().ViewSideBySide(one, two); // re-arranging does not scroll again
    EXPECT_EQ(Host->Scrolled.size(), 1u);

    two->ScrollPos[1] = one->ScrollPos[1] + 50;
    ASSERT_TRUE(RunSideBySideCommand(cmSyncScrolling, {}));
    EXPECT_EQ(Options().Internal.InternalFlags & kTestSyncScroll, 0u);
    EXPECT_EQ(one->ScrollPos[2], 50);
    EXPECT_EQ(two->ScrollPos[2], -50);
}

// The side-by-side check: a minimised window of the pair comes back into its half with the
// second document still active; Full Screen's pair kept aside ends the arrangement and is
// shown again by the next check, but not once one of its documents has closed.
TEST_F(SideBySideTest, TheCheckRestoresAMinimisedWindowAndShowsAPairKeptAside) {
    SetSideBySideCheckRequester(nullptr); // the check runs at once
    const TWindowRect r1{10, 10, 300, 200}, r2{40, 40, 320, 240};
    TDoc* one = Open("k1.rtf", {wsMaximised, r1}, 150);
    TDoc* two = Open("k2.rtf", {wsMaximised, r2}, 80);
    const auto halves = SideBySideRects(Host->Area.Width, Host->Area.Height, false);
    D().ViewSideBySide(one, two);
    Host->ActivateWindow(*two);
    Host->Windows[two] = {wsMinimised, halves[1]};
    RequestSideBySideCheck();
    EXPECT_TRUE(D().State & dsSideBySide);
    EXPECT_EQ(Window(two).State, wsNormal);
    EXPECT_EQ(Window(two).Normal, halves[1]);
    EXPECT_EQ(GetActiveDocument(), two) << "the second stays active";

    EXPECT_TRUE(SetSideBySideAside());
    EXPECT_FALSE(D().State & dsSideBySide);
    EXPECT_EQ(Window(one).State, wsMaximised) << "the windows are given back meanwhile";
    EXPECT_EQ(one->Zoom, 150);
    EXPECT_FALSE(SetSideBySideAside()) << "nothing shown";
    CheckSideBySide();
    ASSERT_TRUE(D().State & dsSideBySide);
    EXPECT_EQ(D().SideBySideLeft(), one);
    EXPECT_EQ(D().SideBySideRight(), two);
    EXPECT_EQ(Window(one).Normal, halves[0]);
    EXPECT_EQ(one->Zoom, 100);
    D().EndSideBySide();
    CheckSideBySide();
    EXPECT_FALSE(D().State & dsSideBySide) << "the pair kept aside was forgotten";

    D().ViewSideBySide(one, two);

    ASSERT_TRUE(SetSideBySideAside());
    ASSERT_TRUE(D().CloseDocument(two, true));
    CheckSideBySide();
    EXPECT_FALSE(D().State & dsSideBySide);
    EXPECT_EQ(Window(one).State, wsMaximised);
}

// The menu caption names the other document while exactly two are open (ampersands doubled),
// and says "Close Side by Side" while the pair is shown.
TEST_F(SideBySideTest, TheMenuCaptionNamesTheOtherDocument) {
    TMenuBinder binder(GetCommandManager());
    // The command manager answers whether the pair is shown as the registered commands do.
    struct TSideBySideAnswer {
        std::function<bool()>& Hook;
        std::function<bool()> Saved = Hook;
        ~TSideBySideAnswer() { Hook = Saved; }
    } answer{GetCommandManager().Environment.SideBySide};
    answer.Hook = [this] { return (D().State & dsSideBySide) != 0; };
    auto caption = [&] { return binder.Update(cmViewSideBySide, {}, true).Caption.value_or(""); };
    TDoc* one = Open("one.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    EXPECT_EQ(caption().rfind("View Side by Side With ...", 0), 0u) << caption();
    TDoc* two = Open("R&D notes.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    {
        TCommandDocumentScope scope(one);
        EXPECT_EQ(caption().rfind("View Side by Side With \"R&&D notes.rtf\"", 0), 0u)
            << caption();
    }
    {
        TCommandDocumentScope scope(two);
        EXPECT_EQ(caption().rfind("View Side by Side With \"one.rtf\"", 0), 0u) << caption();
        D().ViewSideBySide(one, two);
        EXPECT_EQ(caption().rfind("Close Side by Side", 0), 0u) << caption();
        D().EndSideBySide();
    }
    Open("three.rtf", {wsNormal, {0, 0, 200, 200}}, 100);
    TCommandDocumentScope scope(one);
    EXPECT_EQ(caption().rfind("View Side by Side With ...", 0), 0u) << caption();
}

// The list's order is the bar's and the Window menu's: a document moves to any place.
TEST_F(SideBySideTest, MoveDocumentReordersTheList) {
    TDoc* a = Open("ma.rtf", {}, 100);
    TDoc* b = Open("mb.rtf", {}, 100);
    TDoc* c = Open("mc.rtf", {}, 100);
    auto order = [&] {
        std::vector<TDoc*> out;
        for (int32_t i = 0; i < D().DocumentCount(); ++i)
            out.push_back(D().GetDocument(i));
        return out;
    };
    GetCommandManager().StateFlags &= ~sfRebuildWindowList;
    EXPECT_TRUE(D().MoveDocument(a, 2));
    EXPECT_EQ(order(), (std::vector<TDoc*>{b, c, a}));
    EXPECT_TRUE(GetCommandManager().StateFlags & sfRebuildWindowList);
    EXPECT_TRUE(D().MoveDocument(a, 0));
    EXPECT_EQ(order(), (std::vector<TDoc*>{a, b, c}));
    EXPECT_TRUE(D().MoveDocument(c, 1));
    EXPECT_EQ(order(), (std::vector<TDoc*>{a, c, b}));
    EXPECT_FALSE(D().MoveDocument(a, 3));
    EXPECT_FALSE(D().MoveDocument(nullptr, 0));
    EXPECT_EQ(order(), (std::vector<TDoc*>{a, c, b}));
}

} // namespace
} // namespace vel
