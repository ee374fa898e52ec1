/*
 * Checks that menus built from the built-in resources carry the expected captions, commands and
 * access keys, and that lookup, command states, merging and key tracking behave. The resource
 * tests load a menu by name, then find items by command number or walk the whole tree. Two tests
 * build small menus by hand, so that search order and merging can be traced item by item. The
 * loaded menus live on each test's stack, while the merged popup belongs to the menu code and
 * lasts until the next merge.
 */
#include "ui/gui/Menus.h"

#include "GuiTestTools.h"
#include "ui/Resources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string_view>

namespace vel {
namespace {

// The item's path of captions ("&File/P&roperties...").
std::string Path(QAction* item) {
    // Walks up the parent chain, so it depends on items and sub-menus being owned by the menu that
    // holds them. A menu bar or an untitled popup adds nothing; Save under File gives
    // "&File/&Save".
    std::string path = item->text().toStdString();
    for (QObject* up = item->parent(); up; up = up->parent())
        if (auto* menu = qobject_cast<QMenu*>(up); menu && !menu->title().isEmpty())
            path = menu->title().toStdString() + "/" + path;
    return path;
}

TEST(Menus, MainMenuFromResources) {
    QMenuBar bar;
    LoadMenuFromResource(bar, "MAIN");
    QStringList heads;
    for (QAction* head : bar.actions())
        heads << head->text();
    EXPECT_EQ(heads, (QStringList{"&File", "&Edit", "&View", "&Insert", "F&ormat", "Ta&ble",
                                  "&Tools", "F&avorites", "&Window", "&Help"}));
    struct Case {
        int32_t command;
        const char* path;
    } cases[] = {
        {240, "&File/P&roperties..."},
        {180, "&File/&Save"},
        {200, "&File/Save &As..."},
        {1000, "&File/New Doc&ument/&RTF Document"},
        {600, "&Tools/&Word Count..."},
        {640, "&Tools/O&ptions..."},
        {641, "&Tools/So&unds..."},
        {620, "&Tools/&Quick Personalization..."},
        {9300, "F&ormat/&Style..."},
        {9000, "F&ormat/&Paragraph..."},
        {16000, "Ta&ble/Table P&roperties..."},
        {101210, "&Help/Check for &Updates"},
        {7200, "&View/Header and &Footer"},
        // The paste options item takes its caption and children from their own resource.
        {3383, "&Edit/Pa&ste Options/Paste Ce&lls"},
    };
    for (const Case& c : cases) {
        QAction* item = FindMenuItemByCommand(bar, c.command);
        ASSERT_NE(item, nullptr) << c.command;
        EXPECT_EQ(Path(item), c.path);
    }
    // Generated items go where the separators 1300 and 90300 stand.
    ASSERT_NE(FindMenuItemByCommand(bar, 1300), nullptr);
    EXPECT_TRUE(FindMenuItemByCommand(bar, 1300)->isSeparator());
    EXPECT_NE(FindMenuItemByCommand(bar, 90300), nullptr);
}

// The letter after a single "&", upper case; 0 without one.
QChar AccessKey(const QString& caption) {
    // Ends one short of the last character, so a trailing "&" never leads to a read past the end.
    // A doubled "&" is a literal one and both are skipped: "F&ormat" gives O, "A && &b" gives B.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

// Within one menu no two items answer the same access key, or the key would only move
// between them instead of choosing one.
void ExpectUniqueAccessKeys(const QWidget& menu, const std::string& where) {
    // Fresh for each call, so the same key may serve again in a sub-menu or a sibling menu.
    std::map<QChar, QString> taken;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        const QString caption = item->text().section('\t', 0, 0);
        if (const QChar key = AccessKey(caption); !key.isNull()) {
            // emplace keeps the earlier entry when the key is taken, so the message can name both
            // captions.
            const auto [at, fresh] = taken.emplace(key, caption);
            EXPECT_TRUE(fresh) << where << ": \"" << caption.toStdString() << "\" and \""
                               << at->second.toStdString() << "\" share "
                               << QString(key).toStdString();
        }
        if (QMenu* sub = item->menu())
            ExpectUniqueAccessKeys(*sub, where + "/" + caption.toStdString());
    }
}

TEST(Menus, EveryMenuGivesEachAccessKeyOnce) {
    // Guards against an empty walk: with no menu resource found, the loop would pass without
    // checking anything.
    size_t walked = 0;
    for (const TBuiltInResource& resource : BuiltInResources()) {
        if (std::string_view(resource.Type) != "_MENU") continue;
        ++walked;
        // The main menu goes into a bar, so its heads are compared with each other as one level.
        if (std::string_view(resource.Name) == "MAIN") {
            QMenuBar bar;
            LoadMenuFromResource(bar, resource.Name);
            ExpectUniqueAccessKeys(bar, resource.Name);
        } else {
            QMenu menu;
            LoadMenuFromResource(menu, resource.Name);
            ExpectUniqueAccessKeys(menu, resource.Name);
        }
    }
    EXPECT_GT(walked, 10u);
}

TEST(Menus, EveryNamedPopupLoads) {
    for (const char* name : {"TBAR",
                             "DOCBAR",
                             "STATBAR",
                             "STATBAR_SPLCHCK",
                             "STATBAR_WRITINGDATA",
                             "SELINSTANCES",
                             "RULER",
                             "VERRULER",
                             "HSCRLBAR",
                             "VSCRLBAR",
                             "FIELD",
                             "HLINK",
                             "TOC",
                             "INDEX",
                             "FOOTNOTE",
                             "ENDNOTE",
                             "FOOTENDNOTE",
                             "BLIST",
                             "NLIST",
                             "HYPERBOX",
                             "CBOARD",
                             "DOCMAP",
                             "DBLDWRD",
                             "MSPLTWRD",
                             "MSPLTWRD_NOSUGG",
                             "NOSPELLCHECKER",
                             "CLIPBRD",
                             "TXTFMT",
                             "TABLE",
                             "OBJ",
                             "HR",
                             "LNGHIST",
                             "PASTEOPTIONS",
                             "CELLALIGN"}) {
        QMenu menu;
        LoadMenuFromResource(menu, name);
        EXPECT_FALSE(menu.actions().isEmpty()) << name;
    }
    QMenu docbar;
    LoadMenuFromResource(docbar, "DOCBAR");
    QAction* left = FindMenuItemByCommand(docbar, 6123);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(Path(left), "Document Bar &Position/&Left");
    EXPECT_TRUE(FindMenuItemByCommand(docbar, 150333)->isSeparator());
}

TEST(Menus, CommandsWithoutHandlersShowDisabled) {
    QMenuBar bar;
    LoadMenuFromResource(bar, "MAIN");
    // The bar is bound before the update. This test installs no recording shell, so the states
    // come from what ShellServices() gives without one.
    ShellServices().BindMenu(bar);
    QMenu* file = bar.actions().front()->menu();
    ShellServices().UpdateMenu(*file);
    EXPECT_FALSE(FindMenuItemByCommand(*file, 180)->isEnabled());
    QAction* newDocument = FindMenuItemByCommand(*file, 1000);
    // Command 1000 sits inside the New Document sub-menu, so the disabled state has to reach below
    // the menu that was updated.
    EXPECT_FALSE(newDocument->isEnabled());
    // Sub-menu heads stay open to browse.
    for (QAction* item : file->actions()) {
        if (item->menu()) {
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    }
}

TEST(Menus, FindsTheFirstOccurrenceInSearchOrder) {
    // Children from the last to the first, a child's sub-menu before the child itself.
    QMenu menu;
    AppendMenuEntries(menu, {{"a", 5, {}}, {"b", 0, {{"b1", 5, {}}, {"b2", 6, {}}}}, {"c", 6, {}}});
    // For 5 the search passes c, then looks inside b at b2 and b1, and stops before it gets to a.
    // For 6 it stops at once on c, before b2.
    EXPECT_EQ(FindMenuItemByCommand(menu, 5)->text(), "b1");
    EXPECT_EQ(FindMenuItemByCommand(menu, 6)->text(), "c");
    EXPECT_EQ(FindMenuItemByCommand(menu, 7), nullptr);
}

TEST(Menus, MergedPopupMenuSections) {
    QMenu a, b;
    AppendMenuEntries(a, {{"a1", 1, {}}, {"a2", 2, {}}});
    AppendMenuEntries(b, {{"b1", 3, {{"b11", 4, {}}}}});
    int shown = 0, chosen = 0;
    QObject::connect(&a, &QMenu::aboutToShow, [&] { ++shown; });
    QObject::connect(FindMenuItemByCommand(a, 2), &QAction::triggered, [&] { ++chosen; });
    // Null entries are dropped and each remaining section starts with a separator: separator, a1,
    // a2, separator, b1. The call returns without waiting for a choice, so the test can inspect
    // the menu and hide it itself.
    QMenu* merged = ShowMergedPopupMenu(10, 10, {nullptr, &a, nullptr, &b, nullptr, nullptr});
    ASSERT_EQ(merged, MergedPopupMenu());
    const QList<QAction*> items = merged->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0]->isSeparator());
    EXPECT_EQ(MenuItemTag(items[1]), 1);
    EXPECT_EQ(MenuItemTag(items[2]), 2);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(MenuItemTag(FindMenuItemByCommand(*merged, 4)), 4);
    EXPECT_EQ(shown, 1) << "each section brings itself up to date first";
    EXPECT_FALSE(items[1]->isEnabled()) << "the command manager set the states";
    // Enabled by hand, so that the trigger gets through whatever state the update left on a
    // command without a handler.
    items[2]->setEnabled(true);
    items[2]->trigger();
    EXPECT_EQ(chosen, 1) << "a copy runs the section item's handler";
    merged->hide();
    // The next merge frees this one.
    QPointer<QMenu> old(merged);
    ShowMergedPopupMenu(0, 0, {&b})->hide();
    EXPECT_TRUE(old.isNull());
}

TEST(Menus, KeyboardState) {
    EXPECT_FALSE(IsKeyDown('Q'));
    QWidget target;
    // Sent to a plain widget, so the key state has to be picked up from the application's events
    // and not by a special control. The release is a separate event so the state can be read in
    // between, and it leaves Q up for later tests.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(&target, &press);
    EXPECT_TRUE(IsKeyDown('Q'));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(&target, &release);
    EXPECT_FALSE(IsKeyDown('Q'));
    EXPECT_EQ(GetAsyncShiftState() & ssAlt, 0) << "Alt is never reported";
}

} // namespace
} // namespace vel
