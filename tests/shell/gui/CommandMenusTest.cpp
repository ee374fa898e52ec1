/*
 * Exercises menus built from entry lists or from a resource: whether their items mirror the state
 * of their commands, and whether choosing an item runs the command. Typically a menu is filled,
 * bound to the shell services and then updated, after which a test reads the resulting QAction
 * state or triggers the action. The command manager decides the outcome through its handlers,
 * enabling rules and state flags. Settings, the active document, the document dispatcher and the
 * shell services are reached through global functions, so the fixtures and tests put them back
 * when they finish.
 */
#include "shell/gui/CommandMenus.h"

#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/SharedManagers.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace vel {
namespace {

// The search goes down into sub-menus, so a menu bar can be passed to reach an item of one of its
// menus. Callers mostly dereference the result unchecked, so the command must be in the menu.
QAction* Item(QWidget& menu, int32_t command) {
    return FindMenuItemByCommand(menu, command);
}

// Commands 3000 to 3999 are recorded in the order they run, and 6000 to 6999 are accepted without
// effect. A command outside both ranges, such as 180, has no handler unless a test registers one.
class CommandMenusTest : public ::testing::Test {
protected:
    // The settings are copied before a test body can change them. The manager is declared ahead of
    // the services because they are constructed from it.
    CommandMenusTest() : saved(Options()), services(manager) {
        PushCommandDocument(&doc);
        manager.RegisterHandler({3000,
                                 3999,
                                 [this](int32_t id) {
                                     ran.push_back(id);
                                     // The flag has to be sampled here, while the command runs,
                                     // because it is clear again by the time trigger() returns.
                                     fromPopup = (manager.StateFlags & sfFromPopupMenu) != 0;
                                 },
                                 {}});
        manager.RegisterHandler({6000, 6999, [](int32_t) {}, {}});
    }
    // The document is popped while it still exists, since members are destroyed only after this
    // body. Restoring the settings keeps one test's changes out of the next.
    ~CommandMenusTest() override {
        PopCommandDocument();
        Options() = saved;
    }

    TOptions saved;
    TCommandManager manager;
    TCommandShellServices services;
    TDoc doc;
    std::vector<int32_t> ran;
    bool fromPopup = false;
};

TEST_F(CommandMenusTest, ItemsShowWhetherTheirCommandsMayRunAndRunThem) {
    Options().View.ViewFlags = 0x40; // special symbols shown
    QMenu menu;
    // An entry is a text, a command number and its sub-entries. The text "-" makes a separator,
    // which may still carry a number, as 1300 does here, so that it can be found later.
    AppendMenuEntries(menu, {{"&Copy", 3340, {}},
                             {"&Save", 180, {}},
                             {"Special &Symbols", 6000, {}},
                             {"-", 1300, {}},
                             {"&More", 0, {{"Paste", 3360, {}}}}});
    services.BindMenu(menu);
    services.BindMenu(menu); // binding again adds no second handler
    services.UpdateMenu(menu);

    EXPECT_TRUE(Item(menu, 3340)->isEnabled());
    EXPECT_FALSE(Item(menu, 180)->isEnabled()) << "no handler for saving yet";
    EXPECT_TRUE(Item(menu, 6000)->isChecked());
    EXPECT_FALSE(Item(menu, 1300)->isVisible()) << "the recent documents' placeholder";
    EXPECT_TRUE(Item(menu, 3360)->isEnabled());

    Item(menu, 3340)->trigger();
    Item(menu, 3360)->trigger();
    Item(menu, 180)->trigger(); // disabled: Qt does not even deliver it
    // One record per choice also shows that the double binding did not run a command twice.
    EXPECT_EQ(ran, (std::vector<int32_t>{3340, 3360}));
    EXPECT_TRUE(fromPopup);
    EXPECT_EQ(manager.StateFlags & sfFromPopupMenu, 0u);

    // Customizing greys even a command that has a handler, but the item shows this only after the
    // next update.
    manager.Customizing = true;
    services.UpdateMenu(menu);
    EXPECT_FALSE(Item(menu, 3340)->isEnabled());
}

// A hovered item's hint stays on the status bar only while its menu is open.
TEST_F(CommandMenusTest, AClosedMenuTakesItsHintOffTheStatusBar) {
    std::vector<std::string> shown;
    manager.Environment.ShowStatusMessage = [&](const std::string& text) { shown.push_back(text); };
    QMenu menu;
    AppendMenuEntries(menu, {{"&Copy", 3340, {}}, {"&More", 0, {{"Paste", 3360, {}}}}});
    services.BindMenu(menu);
    // hover() emits the action's signal directly, so no menu has to be open and no pointer moved.
    // The item sits in a sub-menu, yet closing the outer menu must clear its hint.
    Item(menu, 3360)->hover();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown.back().empty());
    menu.show();
    menu.hide();
    EXPECT_EQ(shown.back(), "");
}

// Qt sends no hover for a disabled item: the pointer resting on one still says why.
TEST_F(CommandMenusTest, ADisabledItemUnderThePointerSaysWhyItIsDisabled) {
    std::vector<std::string> shown;
    manager.Environment.ShowStatusMessage = [&](const std::string& text) { shown.push_back(text); };
    // Save and Paste Options are refused with a reason of their own.
    manager.RegisterHandler({180, 180, [](int32_t) {}, {}});
    // A rule is set for a command's whole block, so it must let the other commands through. For
    // 180 and 3370 the result of Refuse becomes the rule's answer.
    for (int32_t id : {180, 3370})
        manager.SetEnablingRule(CommandBlockOf(id), [this](int32_t command) {
            return (command != 180 && command != 3370) || manager.Refuse(1);
        });
    QMenuBar bar;
    AppendMenuEntries(bar, {{"&File",
                             0,
                             {{"&Copy", 3340, {}},
                              {"&Save", 180, {}},
                              {"Pa&ste Options", 3370, {{"Paste &Special...", 3400, {}}}}}}});
    services.BindMenu(bar);
    // The action's parent is the menu that holds it, which gives access to the File menu without a
    // separate pointer to it.
    auto* file = qobject_cast<QMenu*>(Item(bar, 180)->parent());
    ASSERT_NE(file, nullptr);
    services.UpdateMenu(*file);
    ASSERT_FALSE(Item(bar, 180)->isEnabled());
    file->popup(QPoint(50, 50));
    // Item geometry is in the menu's own coordinates, so the centre is also mapped to global ones
    // for the event. sendEvent delivers at once, so the status text can be checked right after the
    // call.
    auto moveTo = [&](int32_t command) {
        const QPoint at = file->actionGeometry(Item(bar, command)).center();
        QMouseEvent move(QEvent::MouseMove, at, file->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(file, &move);
    };
    moveTo(180);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), manager.MenuItemStatusText(180));
    EXPECT_NE(shown.back().find("unavailable"), std::string::npos) << shown.back();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), shown.back());
    // A greyed sub-menu head with a command of its own says why too.
    ASSERT_FALSE(Item(bar, 3370)->isEnabled());
    moveTo(3370);
    EXPECT_EQ(shown.back(), manager.MenuItemStatusText(3370));
    EXPECT_NE(shown.back().find("unavailable"), std::string::npos) << shown.back();

    file->hide();
}

TEST_F(CommandMenusTest, ElementsThatPopupsOfferToHideAreCheckedInTheMainMenuOnly) {
    // With the ruler on, the bar's item must be checked. The popup's "Hide" wording already tells
    // the state, so its item for the same command must not even be checkable.
    Options().NormalView.Ruler = true;
    QMenuBar bar;
    AppendMenuEntries(bar, {{"&View", 0, {{"&Ruler", 6060, {}}, {"&Copy", 3340, {}}}}});
    QMenu popup;
    AppendMenuEntries(popup, {{"Hide &Ruler", 6060, {}}});
    services.BindMenu(bar);
    services.BindMenu(popup);

    auto* view = qobject_cast<QMenu*>(Item(bar, 6060)->parent());
    ASSERT_NE(view, nullptr);
    services.UpdateMenu(*view);
    services.UpdateMenu(popup);
    EXPECT_TRUE(Item(bar, 6060)->isChecked());
    EXPECT_FALSE(Item(popup, 6060)->isCheckable());

    Item(bar, 3340)->trigger();
    EXPECT_FALSE(fromPopup) << "chosen in the main menu";
}

TEST_F(CommandMenusTest, RedundantSeparatorsAreFreed) {
    QMenu menu;
    AppendMenuEntries(menu, {{"-", 0, {}},
                             {"&Open", 120, {}},
                             {"-", 0, {}},
                             {"-", 0, {}},
                             {"&Close", 140, {}},
                             {"-", 0, {}},
                             {"-", 1300, {}}});
    // A hidden placeholder must survive the clean-up, because generated lists are later inserted
    // where it stands.
    Item(menu, 1300)->setVisible(false);
    RemoveRedundantSeparators(menu);
    std::vector<int32_t> left;
    // Separators are coded as minus the tag minus one, which keeps tag 0 distinct from a command:
    // 0 gives -1 and 1300 gives -1301. The leading separator goes, the pair between 120 and 140
    // shrinks to one, and at the end only the hidden placeholder is left.
    for (QAction* a : menu.actions())
        left.push_back(a->isSeparator() ? -MenuItemTag(a) - 1 : MenuItemTag(a));
    EXPECT_EQ(left, (std::vector<int32_t>{120, -1, 140, -1301}));
}

// Lists what a user would see, in menu order, with hidden items left out and the mnemonic
// ampersands kept.
std::vector<std::string> Shown(QWidget& menu) {
    std::vector<std::string> out;
    for (QAction* a : menu.actions())
        if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

TEST_F(CommandMenusTest, GeneratedListsAreRebuiltAtTheirPlaceholders) {
    QMenuBar bar;
    AppendMenuEntries(bar, {{"&File", 0, {{"&Open", 120, {}}, {"-", 1300, {}}, {"E&xit", 360, {}}}},
                            {"&Window", 0, {{"&Cascade", 90010, {}}, {"-", 90300, {}}}}});
    services.BindMenu(bar);
    auto* file = qobject_cast<QMenu*>(Item(bar, 120)->parent());
    auto* window = qobject_cast<QMenu*>(Item(bar, 90010)->parent());
    ASSERT_TRUE(file && window);
    SetDocDispatcher(std::make_unique<TDocDispatcher>());
    TDocDispatcher& dispatcher = *GetDocDispatcher();

    Options().RecentLists[0].Items = {"/a/one.rtf", "/a/two.rtf"};
    // The flags mark the lists as out of date. Refreshing the recent documents clears its own
    // flag, so the test raises it again before the second rebuild.
    manager.StateFlags |= sfRebuildRecent | sfRebuildWindowList;
    services.RefreshRecentDocumentsMenu(bar);
    EXPECT_EQ(Shown(*file),
              (std::vector<std::string>{"&Open", "-", "one.rtf", "two.rtf", "-", "Remove Obsolete",
                                        "Remove All", "-", "E&xit"}));
    EXPECT_EQ(manager.StateFlags & sfRebuildRecent, 0u);
    // Rebuilding replaces the items of last time.
    Options().RecentLists[0].Items = {"/a/three.rtf"};
    manager.StateFlags |= sfRebuildRecent;
    services.RefreshRecentDocumentsMenu(bar);
    EXPECT_EQ(Shown(*file),
              (std::vector<std::string>{"&Open", "-", "three.rtf", "-", "Remove Obsolete",
                                        "Remove All", "-", "E&xit"}));

    // The dispatcher takes ownership; the raw pointers stay usable until it is replaced at the end
    // of the test.
    TDoc* first = dispatcher.AddDocument(std::make_unique<TDoc>());
    TDoc* second = dispatcher.AddDocument(std::make_unique<TDoc>());
    first->FileName = "/d/R&D.rtf";
    second->FileName = "/d/plan.rtf";
    SetActiveDocument(second);
    services.RefreshWindowMenu(bar);
    // An ampersand in a file name is doubled, so "R&D" becomes "R&&D"; Qt would otherwise take it
    // as a mnemonic mark. The single one before the number is meant as a mnemonic.
    EXPECT_EQ(Shown(*window),
              (std::vector<std::string>{"&Cascade", "-", "&1 R&&D.rtf", "&2 plan.rtf"}))
        << "a separator that ends the menu goes";
    // Window items are numbered from 90105 in list order, so the second document, the active one,
    // is 90106.
    EXPECT_TRUE(Item(bar, 90106)->isChecked());
    EXPECT_FALSE(Item(bar, 90105)->isChecked());
    // The active document is cleared first, so that nothing points to it when the dispatcher that
    // owns it is dropped.
    SetActiveDocument(nullptr);
    SetDocDispatcher(nullptr);
}

// The program's own Edit menu over a document that is typed in: the menu is updated the
// way Qt shows it, by its aboutToShow signal.
class UndoMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        CreateSharedManagers();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    UndoMenuTest() : rules(manager), services(manager) {
        rules.Install();
        // With a handler present for the whole range, a disabled Undo comes from the enabling
        // rules and not from a missing handler.
        manager.RegisterHandler({3000, 5999, [](int32_t) {}, {}});
        SetShellServices(&services);
        doc.InitAsNewDocument();
        doc.SetFlag(flHidden, false); // as a window shows it: hidden documents keep no undo
        SetActiveDocument(&doc);
        LoadMenuFromResource(bar, "MAIN");
        services.BindMenu(bar);
    }
    ~UndoMenuTest() override {
        SetActiveDocument(nullptr);
        SetShellServices(nullptr);
    }

    // Each call sends the signal again and so refreshes the menu before the item is read. The item
    // itself must exist, which the test asserts first.
    QAction* ShownUndo() {
        QAction* undo = Item(bar, 3840);
        auto* edit = qobject_cast<QMenu*>(undo->parent());
        if (edit) emit edit->aboutToShow();
        return undo;
    }

    // Members are destroyed in reverse order: the menu bar goes first, while the services it is
    // bound to and their manager still exist.
    TCommandManager manager;
    TEnablingRules rules;
    TCommandShellServices services;
    TDoc doc;
    QMenuBar bar;
};

TEST_F(UndoMenuTest, UndoCarriesTheUndoNameUntilEverythingIsUndone) {
    ASSERT_NE(Item(bar, 3840), nullptr) << "the Edit menu offers Undo";
    EXPECT_FALSE(ShownUndo()->isEnabled());
    // The text after the tab is the shortcut, so only the part before it is compared.
    EXPECT_EQ(ShownUndo()->text().section('\t', 0, 0), "&Undo");

    TMemory text;
    text.AppendString("Hello");
    const int32_t flags = 0;
    // The operation receives pointers to the text and the flags, so both locals must outlive the
    // call.
    doc.Perform(otTypeText, {&text, &flags});
    ASSERT_TRUE(doc.CanUndo());
    QAction* undo = ShownUndo();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().section('\t', 0, 0), "&Undo text input");

    doc.UndoAll();
    undo = ShownUndo();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text().section('\t', 0, 0), "&Undo");
    // Read without another signal: the update that ShownUndo has just caused is relied on here.
    EXPECT_TRUE(Item(bar, 3860)->isEnabled()) << "what was undone can be redone";
}

} // namespace
} // namespace vel
