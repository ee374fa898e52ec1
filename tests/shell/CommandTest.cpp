/*
 * Checks how the command manager finds, allows and runs commands. A command passes through the
 * same stations each time: its block, its handler, the enabling rule with its reason for a
 * refusal, then the handler call and the time stamp. The fixture replaces the clock and the
 * handlers by fakes, so a test can see what ran and when, and it pushes its own document to act as
 * the active one. Further tests cover the watch on a document, the shell's command slots, the
 * stack of command documents and the clean-up of menu separators.
 */
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/DocDisp.h"

#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "shell/ShellManagers.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/MenuResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vel {
namespace {

// A manager with a fake clock and fake handlers that record what they ran.
class CommandManagerTest : public ::testing::Test {
protected:
    // The clock moves by one at each reading, so the first activity is stamped 1001 and the stamp
    // also tells how often the clock was read.
    CommandManagerTest() {
        manager.Ticks = [this] { return ++clock; };
    }
    ~CommandManagerTest() override {
        // Pops as many documents as were pushed, before the member they point to is destroyed.
        while (pushed-- > 0)
            PopCommandDocument();
    }

    void WithDocument() {
        PushCommandDocument(&doc);
        ++pushed;
    }
    // Registers one recording handler for a range. Both forms write to the same list, so a test
    // tells plain from parameterised runs by the call it makes. The assertion ends this helper
    // alone; the test itself goes on.
    void Handle(int32_t first, int32_t last) {
        ASSERT_TRUE(
            manager.RegisterHandler({first, last, [this](int32_t id) { ran.push_back(id); },
                                     [this](int32_t id, const std::any&) { ran.push_back(id); }}));
    }

    TCommandManager manager;
    TDoc doc;
    std::vector<int32_t> ran;
    uint32_t clock = 1000;
    // Counts the pushes still to be undone; a test that pops by itself must lower it too.
    int pushed = 0;
};

TEST_F(CommandManagerTest, IdsRunThroughTheHandlerOfTheirBlock) {
    WithDocument();
    for (const TCommandBlockRange& block : CommandBlockRanges)
        Handle(block.First, block.Last);
    struct TCase {
        int32_t Id;
        bool Plain; // run by Execute, else by ExecuteWithParam
        bool Runs;
    };
    // The ids stand at the edges of the blocks and in the gaps between them. The last column also
    // covers a call of the wrong form: 206100 has a handler but is refused by Execute, and 6000 by
    // ExecuteWithParam.
    const TCase cases[] = {
        {100, true, true},      {2999, true, true},
        {3000, true, true},     {17999, true, true},
        {18000, true, false},   {89999, true, false},
        {90000, true, true},    {92999, true, true},
        {100000, true, true},   {102999, true, true},
        {103000, true, false},  {150200, true, false},
        {206100, true, false}, // a parameterised id does not run through Execute
        {200600, false, true},  {218000, false, false},
        {215100, false, false}, // cell shading needs a table at the caret
        {6000, false, false},   // nor a plain one through ExecuteWithParam
    };
    // Each parameterised id with its own record.
    auto record = [](int32_t id) -> std::any {
        if (id == 200600) return TFavoriteParam{};
        // The right type of record is passed, so that 215100 is refused for the missing table and
        // not for its parameter.
        if (id == 215100) return TColorParam{};
        return {};
    };
    for (const TCase& c : cases) {
        // Emptied for each case, so the list shows at most this command.
        ran.clear();
        const bool result =
            c.Plain ? manager.Execute(c.Id) : manager.ExecuteWithParam(c.Id, record(c.Id));
        EXPECT_EQ(result, c.Runs) << c.Id;
        // A refused command must leave no trace, besides returning false.
        EXPECT_EQ(ran, c.Runs ? std::vector<int32_t>{c.Id} : std::vector<int32_t>{}) << c.Id;
    }
}

TEST_F(CommandManagerTest, HandlersServeTheirIdsAndTheLatestRegistrationWins) {
    WithDocument();
    // 2900 to 3100 would reach from the Files block into Editing, whose rules differ.
    EXPECT_FALSE(manager.RegisterHandler({2900, 3100, [](int32_t) {}, {}}))
        << "a handler stays inside one block";
    // 18000 lies in the gap after the last plain block before Windows, where no handler can be
    // registered.
    EXPECT_FALSE(manager.RegisterHandler({18000, 18001, [](int32_t) {}, {}}));
    // The range is reversed: its first id is greater than its last.
    EXPECT_FALSE(manager.RegisterHandler({200, 100, [](int32_t) {}, {}}));

    std::vector<std::string> who;
    manager.RegisterHandler({100, 999, [&](int32_t) { who.push_back("files"); }, {}});
    // Both ranges contain 640, and the later one takes it; 120 is still served by the first.
    manager.RegisterHandler({600, 699, [&](int32_t) { who.push_back("settings"); }, {}});
    manager.Execute(120);
    manager.Execute(640);
    manager.Execute(1000); // no handler for it yet
    EXPECT_EQ(who, (std::vector<std::string>{"files", "settings"}));
}

TEST_F(CommandManagerTest, CommandsWithoutHandlersAreUnavailableAndNeverRun) {
    WithDocument();
    // Collects what would be shown to the user, to prove that a refusal stays silent.
    std::vector<std::string> shown;
    manager.Environment.ShowStatusMessage = [&](const std::string& text) { shown.push_back(text); };
    // An id that nothing serves is unknown: no reason, no name.
    EXPECT_FALSE(manager.IsEnabled(180));
    EXPECT_EQ(manager.UnavailableReason[0], urUnknownCommand) << "never blames a missing document";
    EXPECT_EQ(manager.GetUnavailableMessage(180), "Unknown command");
    EXPECT_EQ(manager.GetCommandRichHint(180).Text.find("unavailable"), std::string::npos);
    EXPECT_FALSE(manager.Execute(180));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(shown.empty()) << "a refused command runs nothing and reports nothing";

    // Paste Options and Cell Alignment have no handler: they only open their sub-menus, which
    // stay open to the user.
    for (int32_t id : {kPasteOptionsCommand, kCellAlignmentCommand})
        EXPECT_TRUE(manager.IsEnabled(id)) << id;

    // Ids outside every block are enabled and run nothing; the toolbar's layout items never.
    EXPECT_TRUE(manager.IsEnabled(150200));
    // 50 lies below the first block and 150200 in a gap between blocks.
    EXPECT_TRUE(manager.IsEnabled(50));
    EXPECT_FALSE(manager.IsEnabled(cmToolbarSeparator));
    EXPECT_FALSE(manager.IsEnabled(cmToolbarRowBreak));
}

TEST_F(CommandManagerTest, BlocksWithoutRulesAskForADocumentAndACaretOutsideRowEnds) {
    for (const TCommandBlockRange& block : CommandBlockRanges)
        Handle(block.First, block.Last);
    // Builds one paragraph followed by a table row, to have a caret position in text and one at a
    // row end.
    test::DocBuilder b(doc);
    b.Para("text");
    TTableRow* row = b.Row({1000, 2000});
    b.Cells(row, {"a", "b"}); // paragraphs 1 and 2, the row end 3
    b.Finish();
    enum TWhere { NoDocument, InText, AtRowEnd };
    struct TCase {
        int32_t Id;
        TWhere Where;
        bool Enabled;
        uint8_t Reason;
    };
    // The last number is compared for refused commands only. Reason 0 is the missing document and
    // 8 the row end, so 9080 fails with 8 while 9600 of the same block is allowed there.
    const TCase cases[] = {
        {100, NoDocument, true, 0},    {640, NoDocument, true, 0},
        {100000, NoDocument, true, 0}, {7000, NoDocument, true, 0},
        {180, NoDocument, false, 0},   {9000, NoDocument, false, 0},
        {90000, NoDocument, false, 0}, {206100, NoDocument, false, 0},
        {810, InText, false, 0},       {180, InText, true, 0},
        {9000, InText, true, 0},       {180, AtRowEnd, true, 0},
        {9080, AtRowEnd, false, 8},    {9600, AtRowEnd, true, 0},
        {12120, AtRowEnd, false, 8},   {15000, AtRowEnd, true, 0},
        {206100, AtRowEnd, false, 8},  {212100, AtRowEnd, true, 0},
    };
    for (const TCase& c : cases) {
        // The document of the case before is taken away first, or a NoDocument case would still
        // find it.
        while (pushed > 0) {
            PopCommandDocument();
            --pushed;
        }
        if (c.Where != NoDocument) WithDocument();
        // Paragraph 3 is the row end and paragraph 0 the ordinary text.
        doc.Caret = {c.Where == AtRowEnd ? 3 : 0, 0, 0, 0};
        // The caret was assigned directly, so the formats at it are refreshed before the check.
        doc.UpdateSelectionFormat();
        // 99 is a value none of the cases expects, so a refusal that forgets to write its reason
        // is caught.
        manager.UnavailableReason[0] = 99;
        EXPECT_EQ(manager.IsEnabled(c.Id), c.Enabled) << c.Id << " at " << c.Where;
        if (!c.Enabled) {
            EXPECT_EQ(manager.UnavailableReason[0], c.Reason) << c.Id;
        }
    }
}

TEST_F(CommandManagerTest, NestedChecksKeepTheReasonOfEachLevel) {
    WithDocument();
    Handle(6000, 8999);
    // 6075 asks about 6071 first; 6071 is refused for Full Screen.
    manager.SetEnablingRule(cbView, [this](int32_t id) {
        // Refuse stores the code at the current nesting level and gives false, which the rule
        // passes on.
        if (id == 6071) return manager.Refuse(27);
        if (id == 6075) {
            // This inner check runs at level 1. It is refused with 27, the condition holds and
            // 6075 is allowed; Refuse(3) would be reached only if 6071 were enabled.
            if (!manager.IsEnabled(6071)) return true;
            return manager.Refuse(3);
        }
        return manager.Refuse(5);
    });
    EXPECT_TRUE(manager.IsEnabled(6075));
    EXPECT_EQ(manager.UnavailableReason[0], 0) << "the inner refusal leaves level 0 alone";
    EXPECT_EQ(manager.UnavailableReason[1], 27);
    // The depth is -1 while no check runs, so the outermost check has level 0.
    EXPECT_EQ(manager.NestingDepth, -1);

    EXPECT_FALSE(manager.IsEnabled(6000));
    // A later check at level 0 writes its own reason there.
    EXPECT_EQ(manager.UnavailableReason[0], 5);
}

TEST_F(CommandManagerTest, ChecksNestedDeeperThanTheReasonBytesAreRefused) {
    WithDocument();
    Handle(3000, 5999);
    int calls = 0;
    // A rule that asks about its own command again and again.
    manager.SetEnablingRule(cbEditing, [&](int32_t id) {
        // The count shows where the manager cuts the recursion off; the rule itself has no end.
        ++calls;
        return manager.IsEnabled(id);
    });
    // The check beyond the last level is refused before its rule runs, and that false travels back
    // through every level.
    EXPECT_FALSE(manager.IsEnabled(3000));
    EXPECT_EQ(calls, REASON_LEVELS) << "one rule run for each level that has a reason byte";
    EXPECT_EQ(manager.NestingDepth, -1);
    // The deepest byte still names the missing document, since no rule here called Refuse.
    EXPECT_EQ(manager.UnavailableReason[REASON_LEVELS - 1], urNoDocument);
}

TEST_F(CommandManagerTest, AThrowingRuleLeavesTheNestingDepthAsItWas) {
    WithDocument();
    Handle(9000, 11999);
    manager.SetEnablingRule(cbParagraph, [this](int32_t id) {
        if (id == 9000) throw std::runtime_error("broken rule");
        // The exception is thrown at level 1 and passes through the check at level 0, so both
        // levels have to be undone.
        if (id == 9020) return manager.IsEnabled(9000);
        return manager.Refuse(22);
    });
    EXPECT_THROW(manager.IsEnabled(9020), std::runtime_error);
    EXPECT_EQ(manager.NestingDepth, -1);
    // Were the depth left too high, the reason would land in another byte and the line below would
    // not find 22.
    EXPECT_FALSE(manager.IsEnabled(9040));
    EXPECT_EQ(manager.UnavailableReason[0], 22) << "the next check runs at level 0 again";
}

TEST_F(CommandManagerTest, CustomizingTheToolbarsDisablesEverything) {
    WithDocument();
    Handle(100, 2999);
    // A mark that the check must leave untouched.
    manager.UnavailableReason[0] = 42;
    manager.Customizing = true;
    EXPECT_FALSE(manager.IsEnabled(120));
    // Even an id outside the blocks is refused, though such ids are otherwise enabled.
    EXPECT_FALSE(manager.IsEnabled(150200));
    EXPECT_EQ(manager.UnavailableReason[0], 42) << "no reason is written";
    EXPECT_EQ(manager.NestingDepth, -1);
    EXPECT_FALSE(manager.Execute(120));
    EXPECT_TRUE(ran.empty());
    manager.Customizing = false;
    // The same command runs as soon as the customizing ends, so nothing else had blocked it.
    EXPECT_TRUE(manager.Execute(120));
}

TEST_F(CommandManagerTest, ParameterisedIdsFollowTheirOwnConditions) {
    // Handlers are registered without a document, so that the missing document is the sole ground
    // for the refusals below.
    Handle(200000, 202999);
    Handle(206000, 208999);
    Handle(209000, 211999);
    Handle(212000, 214999);
    Handle(215000, 217999);
    for (int32_t id : {200600, 206100, 209050, 212100, 215100}) {
        // A value other than urNoDocument, to show that each check writes its reason anew.
        manager.UnavailableReason[0] = 99;
        EXPECT_FALSE(manager.IsEnabled(id)) << id;
        EXPECT_EQ(manager.UnavailableReason[0], urNoDocument) << id;
    }
    EXPECT_TRUE(manager.IsEnabled(300000)) << "beyond the blocks";

    WithDocument();
    EXPECT_TRUE(manager.IsEnabled(209150));
    manager.MainFormMode = mmFormatBrush;
    // The record has the type this command takes, and 209150 was enabled just before; the refusal
    // therefore comes from the Format Brush mode.
    EXPECT_FALSE(manager.ExecuteWithParam(209150, TOutlineLevelParam{2}));
    EXPECT_EQ(manager.UnavailableReason[0], urFormatBrushOn);
    EXPECT_TRUE(manager.IsEnabled(209050)) << "only the outline level is the brush's";
    EXPECT_TRUE(ran.empty());
}

TEST_F(CommandManagerTest, TheParameterRecordReachesTheHandler) {
    WithDocument();
    int32_t seen = 0, calls = 0;
    // The plain form is left empty, as parameterised ids do not run through Execute.
    manager.RegisterHandler({206000, 208999, {}, [&](int32_t, const std::any& param) {
                                 ++calls;
                                 // The cast throws when the record has another type, so the
                                 // manager must compare types before it calls a handler.
                                 seen = std::any_cast<const TZoomParam&>(param).Percent;
                             }});
    EXPECT_TRUE(manager.ExecuteWithParam(206100, TZoomParam{150, 0}));
    EXPECT_EQ(seen, 150);
    EXPECT_FALSE(manager.Execute(206100));
    // A record of another type, as a bare number from the status bar once was, is refused
    // before the handler could misread it.
    EXPECT_FALSE(manager.ExecuteWithParam(206100, int32_t{150}));
    EXPECT_FALSE(manager.ExecuteWithParam(206100, TFontSizeParam{150}));
    EXPECT_FALSE(manager.ExecuteWithParam(206100, std::any()));
    // Of the five attempts only the first reached the handler.
    EXPECT_EQ(calls, 1);
}

TEST_F(CommandManagerTest, EveryCommandRecordsTheTimeOfTheLastActivity) {
    WithDocument();
    int hidden = 0;
    // Counts the calls, to compare them with the number of commands tried.
    manager.Environment.HideCompletionPopups = [&] { ++hidden; };
    manager.RegisterHandler({3000,
                             3099,
                             [](int32_t id) {
                                 if (id == 3001) throw std::runtime_error("handler failed");
                             },
                             {}});
    manager.Execute(3000);
    EXPECT_EQ(manager.LastActivityTick, 1001u);
    // 3500 is in the block but has no handler, so nothing runs and the clock is still read.
    manager.Execute(3500); // disabled: still an activity
    EXPECT_EQ(manager.LastActivityTick, 1002u);
    // The stamp is taken after the handler returns; the exception skips it and 1002 stays.
    EXPECT_THROW(manager.Execute(3001), std::runtime_error);
    EXPECT_EQ(manager.LastActivityTick, 1002u) << "not after a handler that threw";
    // The enabling check was finished before the handler threw, so no nesting level is left over.
    EXPECT_EQ(manager.NestingDepth, -1);
    EXPECT_EQ(hidden, 3) << "the completion lists close before every command";
}

TEST_F(CommandManagerTest, HandlersMayRunOtherCommands) {
    WithDocument();
    // 700 is looked up when 7000 runs, so its handler may be registered afterwards.
    manager.RegisterHandler({7000, 7000, [this](int32_t) { manager.Execute(700); }, {}});
    manager.RegisterHandler({700, 706, [this](int32_t id) { ran.push_back(id); }, {}});
    EXPECT_TRUE(manager.Execute(7000));
    EXPECT_EQ(ran, std::vector<int32_t>{700});
}

// A command waiting on its dialog lets keys typed ahead through the dialog's event loop: its
// own key must not start it again inside itself, while other commands and later runs go.
TEST_F(CommandManagerTest, ACommandIsNotStartedAgainWhileItRuns) {
    WithDocument();
    // The first counts the runs now in progress and the second keeps their highest number; a
    // nested start would make it 2.
    int32_t depth = 0, deepest = 0;
    std::vector<bool> inner;
    manager.RegisterHandler({280,
                             280,
                             [&](int32_t) {
                                 deepest = std::max(deepest, ++depth);
                                 // The command asks for itself while running and gets false; the
                                 // different command on the next line gets true.
                                 inner.push_back(manager.Execute(280));
                                 inner.push_back(manager.Execute(700));
                                 --depth;
                             },
                             {}});
    manager.RegisterHandler({700, 700, [this](int32_t id) { ran.push_back(id); }, {}});
    // The same guard has to hold for commands with a record.
    manager.RegisterHandler({206100, 206100, {}, [&](int32_t, const std::any&) {
                                 inner.push_back(manager.ExecuteWithParam(206100, TZoomParam{}));
                             }});
    EXPECT_TRUE(manager.Execute(280));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(inner, (std::vector<bool>{false, true}));
    EXPECT_EQ(ran, std::vector<int32_t>{700});
    EXPECT_TRUE(manager.Execute(280)) << "once it returned it runs again";
    // The second run of 280 added two more results, which must go before the next comparison.
    inner.clear();
    EXPECT_TRUE(manager.ExecuteWithParam(206100, TZoomParam{}));
    EXPECT_EQ(inner, std::vector<bool>{false});
    // A handler that throws is no longer running afterwards.
    manager.RegisterHandler({701, 701, [](int32_t) { throw std::runtime_error("failed"); }, {}});
    EXPECT_THROW(manager.Execute(701), std::runtime_error);
    // The new handler replaces the throwing one. Had 701 stayed marked as running, the call below
    // would be refused.
    manager.RegisterHandler({701, 701, [this](int32_t id) { ran.push_back(id); }, {}});
    EXPECT_TRUE(manager.Execute(701));
}

// A command that asked the user goes on only with its document still open and as it was.
TEST(DocumentWatch, TellsAClosedOrChangedDocumentFromOneLeftAlone) {
    // The watches ask the dispatcher whether a document is still open, so one has to be installed
    // first.
    SetDocDispatcher(std::make_unique<TDocDispatcher>());
    TDocDispatcher& dispatcher = *GetDocDispatcher();
    TDoc* kept = dispatcher.AddDocument(std::make_unique<TDoc>());
    TDoc* closed = dispatcher.AddDocument(std::make_unique<TDoc>());
    // A watch remembers the state of its document at this moment; where each one is created
    // decides which change it sees.
    const TDocumentWatch keptWatch(*kept), closedWatch(*closed);
    TDocumentWatch editedWatch(*kept);
    // Comes after editedWatch and before viewWatch, so the first sees a changed content and the
    // second only the new view mode.
    ++kept->ChangeCounter;
    const TDocumentWatch viewWatch(*kept);
    kept->ViewMode = 1;
    // From here on the closed document is reached through its watch alone, not through the
    // pointer.
    dispatcher.CloseDocument(closed, true);
    EXPECT_FALSE(closedWatch.Open());
    EXPECT_FALSE(closedWatch.Unchanged());
    // Open and unchanged are separate questions: this document was altered since the watch began,
    // yet it is still open.
    EXPECT_TRUE(keptWatch.Open());
    EXPECT_FALSE(editedWatch.Unchanged());
    EXPECT_FALSE(viewWatch.Unchanged());
    // A new watch starts from the present state, so the earlier changes do not count against it.
    const TDocumentWatch unchanged(*kept);
    EXPECT_TRUE(unchanged.Unchanged());
    TDoc unlisted; // a hidden clip document: its owner closes it, never the dispatcher
    EXPECT_TRUE(TDocumentWatch(unlisted).Unchanged());
    // Takes the dispatcher away, so later tests do not find this one.
    SetDocDispatcher(nullptr);
}

TEST_F(CommandManagerTest, ClipboardMessagesRunTheirCommands) {
    WithDocument();
    Handle(3000, 5999);
    // The four Windows clipboard messages and the commands that stand for them; Paste comes out as
    // plain 3360 here because the clipboard holds no table.
    const std::pair<uint32_t, int32_t> cases[] = {
        {WM_CUT, 3420}, {WM_COPY, 3340}, {WM_PASTE, 3360}, {WM_CLEAR, 3200}};
    for (const auto& [message, command] : cases) {
        ran.clear();
        EXPECT_TRUE(manager.HandleClipboardMessage(message));
        EXPECT_EQ(ran, std::vector<int32_t>{command});
    }
    ran.clear();
    // A message without a command gives false, so the caller can tell that it was not handled.
    EXPECT_FALSE(manager.HandleClipboardMessage(0x0304));
    EXPECT_TRUE(ran.empty());
}

TEST_F(CommandManagerTest, PasteRunsTheKindOfPasteTheClipboardHolds) {
    WithDocument();
    Handle(3000, 5999);
    bool cellsAllowed = true, columnsAllowed = true;
    // The two flags switch single commands off while everything else stays allowed, so each step
    // below changes one condition.
    manager.SetEnablingRule(cbEditing, [&](int32_t id) {
        if (id == 3383) return cellsAllowed;
        if (id == 3382) return columnsAllowed;
        return true;
    });
    // For this kind the cells come first, with plain Paste 3360 if they are refused.
    manager.ClipboardTableKind = 255;
    EXPECT_EQ(manager.GetPasteCommand(), 3383);
    cellsAllowed = false;
    EXPECT_EQ(manager.GetPasteCommand(), 3360);
    cellsAllowed = true;
    // Kind 1 tries new columns first and falls back to cells, which were allowed again just above.
    manager.ClipboardTableKind = 1;
    EXPECT_EQ(manager.GetPasteCommand(), 3382);
    columnsAllowed = false;
    EXPECT_EQ(manager.GetPasteCommand(), 3383);
    manager.ClipboardTableKind = 2; // whole rows, the caret in ordinary text
    EXPECT_EQ(manager.GetPasteCommand(), 3381);
}

// A passage a panel shows under the pointer is not the selection a command acts on: the
// document's own caret and selection are back before the handler runs.
TEST_F(CommandManagerTest, ACommandEndsTheTemporaryHighlightOfItsDocumentFirst) {
    WithDocument();
    // -1 is no state of the highlight, so the test also notices a handler that never ran.
    int32_t stateInHandler = -1;
    manager.RegisterHandler(
        {3340, 3340, [&](int32_t) { stateInHandler = doc.TempHighlight.State; }, {}});
    doc.StartTemporaryHighlight(nullptr, {{0, 0, 0, 0}, {0, 0, 0, 0}}, false);
    // Without a highlight in place the 0 seen by the handler would prove nothing.
    ASSERT_NE(doc.TempHighlight.State, 0);
    EXPECT_TRUE(manager.Execute(3340));
    EXPECT_EQ(stateInHandler, 0);
    EXPECT_EQ(doc.TempHighlight.State, 0);
}

TEST_F(CommandManagerTest, ChangingTheFormatBrushDropsThePaletteItemItCarried) {
    // The brush belongs to the whole program, so it is copied here and put back at the end.
    const TFormatBrushState saved = FormatBrushState();
    int repaints = 0;
    manager.Environment.RepaintFormatControls = [&] { ++repaints; };
    TFormatBrushState& brush = FormatBrushState();

    // Starts from a brush with no format defined, whatever earlier tests left in it.
    brush = TFormatBrushState();
    brush.PaletteItemName = "Emphasis";
    manager.ForgetFormatBrushName();
    EXPECT_EQ(brush.PaletteItemName, "Emphasis") << "a brush with nothing defined keeps it";
    EXPECT_EQ(repaints, 0);

    // One defined attribute is enough for the brush to count as changed: the name goes and the
    // controls are repainted once.
    brush.CharFormat[cfBold] = 1;
    manager.ForgetFormatBrushName();
    EXPECT_EQ(brush.PaletteItemName, "");
    EXPECT_EQ(repaints, 1);
    manager.ForgetFormatBrushName();
    EXPECT_EQ(repaints, 1) << "no name, nothing to repaint";
    FormatBrushState() = saved;
}

TEST(CommandManagerInstall, TheShellsCommandSlotsReachTheProgramsManager) {
    // The slots and the manager are shared by the program, so what this test alters in them is
    // saved first.
    const TShellManagers saved = ShellManagers();
    TCommandManager& manager = GetCommandManager();
    const uint32_t flags = manager.StateFlags;
    InstallCommandManager();
    TShellManagers& slots = ShellManagers();

    // Running a command, even one that does nothing, is the manager's activity.
    const auto ticks = manager.Ticks;
    manager.Ticks = [] { return 4242u; };
    // False here means that nothing ran, although IsEnabled gives true for the same id.
    EXPECT_FALSE(slots.Execute(50)) << "outside every block: nothing runs";
    EXPECT_EQ(manager.LastActivityTick, 4242u);
    manager.Ticks = ticks;

    // The flags are set by hand to pretend that a cancellable command is running or not.
    manager.StateFlags = 0;
    EXPECT_FALSE(slots.CancellableCommandRunning());
    manager.StateFlags = sfCancellable;
    EXPECT_TRUE(slots.CancellableCommandRunning());
    slots.RequestCommandCancel();
    EXPECT_TRUE(manager.CancelRequested);
    slots.ClipboardChanged();
    // The slot only marks the clipboard for reading; the test looks for the flag, not for a read.
    EXPECT_NE(manager.StateFlags & sfReadClipboard, 0u);
    slots.ApplicationActivated();
    EXPECT_TRUE(manager.ApplicationActivated);

    manager.StateFlags = flags;
    // Both marks were set through the slots above and would otherwise stay on in the shared
    // manager.
    manager.CancelRequested = manager.ApplicationActivated = false;
    ShellManagers() = saved;
}

TEST(CommandDocument, PushedDocumentsStandInForTheActiveOne) {
    TDoc active, clip, other;
    SetActiveDocument(&active);
    EXPECT_EQ(GetCommandDocument(), &active);
    PushCommandDocument(&clip);
    EXPECT_EQ(GetCommandDocument(), &clip);
    // The null pointer takes a place on the stack of its own and needs its own pop, which is the
    // first one below.
    PushCommandDocument(nullptr); // pushing none falls back to the active document
    EXPECT_EQ(GetCommandDocument(), &active);
    {
        // The scope pushes here and pops at the closing brace.
        TCommandDocumentScope scope(&other);
        EXPECT_EQ(GetCommandDocument(), &other);
    }
    PopCommandDocument();
    EXPECT_EQ(GetCommandDocument(), &clip);
    try {
        // The scope must also pop while an exception unwinds, or other would remain the command
        // document after its work failed.
        TCommandDocumentScope scope(&other);
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetCommandDocument(), &clip);
    PopCommandDocument();
    // A pop too many does nothing, and the active document shows through again.
    PopCommandDocument(); // nothing left to pop
    EXPECT_EQ(GetCommandDocument(), &active);
    // The active document is a local of this test, so the pointer is cleared before it goes.
    SetActiveDocument(nullptr);
    EXPECT_EQ(GetCommandDocument(), nullptr);
}

TEST(RedundantSeparators, SeparatorsWithoutContentOnOneSideOrTwiceInARowGo) {
    // The three values are whether the item is a separator, its command id and whether it is
    // visible.
    const TMenuItemState sep{true, 0, true};
    const TMenuItemState item{false, 100, true};
    const TMenuItemState hiddenItem{false, 120, false};
    // The ids 1300 and 1301 mark places for a list of recent files; 1300 is itself a separator but
    // is not one of those to be freed.
    const TMenuItemState recent{true, 1300, false}; // hidden placeholder
    const TMenuItemState recentEnd{false, 1301, false};
    const TMenuItemState shownRecent{true, 1300, true};
    struct TCase {
        const char* Name;
        std::vector<TMenuItemState> Items;
        // Indexes run from the highest down, so a caller can delete them in turn without moving
        // the ones still to come.
        std::vector<size_t> Freed; // the last first
    };
    // The first separator of a run is kept and the later ones go: with separators at 1, 2 and 3
    // the result is 3, 2. Placeholders do not count as content, even when visible, so the
    // separator at 3 goes after shownRecent at 2, while a hidden ordinary command does count.
    const TCase cases[] = {
        {"only hidden placeholders after it", {item, sep, recent, recentEnd}, {1}},
        {"a hidden ordinary command after it counts", {item, sep, hiddenItem}, {}},
        {"first in the menu", {sep, item}, {0}},
        {"last in the menu", {item, sep}, {1}},
        {"after hidden placeholders only", {recent, sep, item}, {1}},
        {"two in a row", {item, sep, sep, item}, {2}},
        {"placeholders between two", {item, sep, shownRecent, sep, item}, {3}},
        {"three in a row", {item, sep, sep, sep, item}, {3, 2}},
        {"all separators", {sep, sep}, {1, 0}},
        {"content on both sides", {item, sep, item, sep, item}, {}},
        {"placeholders are never freed", {recent, item}, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RedundantSeparators(c.Items), c.Freed) << c.Name;
}

} // namespace
} // namespace vel
