/*
 * Checks what menus show for the current document and program state: captions, check marks,
 * visibility and access keys, along with the lists generated for favourites, recent documents and
 * windows. In the binding tests a fake document answers the queries of both the enabling rules and
 * the binder, so a test changes its fields and asks the binder for an item's update. In that
 * update an unset caption, check mark or visibility means the binder has nothing to say about it,
 * which is different from false. The generated lists are built from plain inputs and need no
 * document.
 */
#include "shell/MenuBinding.h"

#include "core/PortableMode.h"
#include "core/Settings.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"
#include "tests/shell/FakeCommandDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace vel {
namespace {

// Wires a command manager, its enabling rules and the binder to one fake document. The rules and
// the binder are constructed from manager, so manager must stay declared before them.
class MenuBindingTest : public ::testing::Test {
protected:
    MenuBindingTest() : saved(Options()), rules(manager), binder(manager) {
        // Gives every command block a handler that does nothing, so that commands are registered
        // and their enabled state is left to the rules.
        for (const TCommandBlockRange& block : CommandBlockRanges)
            manager.RegisterHandler({block.First, block.Last, [](int32_t) {}, {}});
        // Both callbacks hand out the address of the member, so a test may assign a whole new
        // value to doc and the next update sees it.
        rules.Document = [this]() -> TCommandDocQueries* { return &doc; };
        binder.Document = [this]() -> TCommandDocQueries* { return &doc; };
        rules.Install();
    }
    ~MenuBindingTest() override { Options() = saved; }

    // The caption an item gets in the main menu, which is what the last argument true stands for.
    // "<unchanged>" marks an update that carries no caption, so it cannot be confused with an
    // empty one.
    std::string Caption(int32_t id, std::string_view resource = {}) {
        const TMenuItemUpdate update = binder.Update(id, resource, true);
        return update.Caption.value_or("<unchanged>");
    }

    TOptions saved;
    TCommandManager manager;
    TEnablingRules rules;
    TMenuBinder binder;
    TFakeCommandDoc doc;
};

TEST_F(MenuBindingTest, UndoAndRedoCarryTheUndoNameWhileEnabled) {
    // With nothing to undo the caption is the bare word and the item is disabled.
    EXPECT_EQ(Caption(3840), "&Undo");
    EXPECT_FALSE(binder.Update(3840, {}, true).Enabled);
    doc.Undo = true;
    doc.UndoText = "text input";
    EXPECT_EQ(Caption(3840), "&Undo text input");
    doc.Redo = true;
    doc.RedoText = "cut & paste"; // a literal ampersand stays one
    EXPECT_EQ(Caption(3860), "&Redo cut && paste");
}

TEST_F(MenuBindingTest, CaptionsFollowTheSelection) {
    // What labels a failure, Setup puts a blank fake document into the state under test, and
    // Caption is the whole expected text, access key included.
    struct TCase {
        const char* What;
        int32_t Id;
        std::function<void(TFakeCommandDoc&)> Setup;
        std::string Caption;
    };
    const std::vector<TCase> cases = {
        {"one footnote", 5063, [](auto& d) { d.Footnotes = 1; }, "&Delete Footnote"},
        {"two footnotes", 5063, [](auto& d) { d.Footnotes = 2; }, "&Delete Footnotes"},
        {"convert counts endnotes", 5057, [](auto& d) { d.Endnotes = 1; }, "&Convert To Footnote"},
        {"caret in the footnotes", 5075, [](auto& d) { d.Story = 1; }, "&Go To Footnote Reference"},
        {"caret in the text", 5075, [](auto&) {}, "&Go To Footnote"},
        {"space before set", 9240, [](auto& d) { d.Before = 240; }, "Remove Spacing &Before"},
        {"space after not set", 9243, [](auto&) {}, "Add Spacing &After"},
        {"both spacings set", 9246, [](auto& d) { d.Before = d.After = 240; },
         "Remove &Spacing Before && After"},
        {"whole rows selected", 16150, [](auto& d) { d.TableKind = 2; }, "Delete Rows"},
        {"text selected outside tables", 16150, [](auto& d) { d.Selection = true; },
         "Convert Text to Table"},
        {"caret in a cell", 16150,
         [](auto& d) {
             d.InTable = true;
             d.Table = 1;
         },
         "Delete Cells..."},
        {"two pictures", 150200, [](auto& d) { d.Pictures = 2; }, "Pic&tures (2)"},
        {"one horizontal line", 150201, [](auto& d) { d.Lines = 1; }, "Horizon&tal Line"},
        {"outline list", 150211, [](auto& d) { d.SingleLevel = false; }, "Numbered Outline &List"},
        {"one PAGEREF field", 150220,
         [](auto& d) {
             // The values are the number of fields, the type, its name and an argument. One field
             // with an argument shows both, name first and argument in quotes.
             d.Fields = {1, 37, "PAGEREF", "Intro"};
         },
         "&Field (PAGEREF - \"Intro\")"},
        {"three fields", 150220,
         [](auto& d) {
             // With several fields the caption turns plural and the count follows the name.
             d.Fields = {3, 33, "PAGE", ""};
         },
         "&Fields (PAGE) (3)"},
        {"notes of both kinds", 150226,
         [](auto& d) {
             // Each kind carries its own count, and the doubled ampersand between them displays as
             // a single one.
             d.Footnotes = 2;
             d.Endnotes = 1;
         },
         "&Footnotes (2) && Endnotes (1)"},
    };
    for (const TCase& c : cases) {
        // Starts each row from a blank document, so nothing set by one row reaches the next.
        doc = TFakeCommandDoc();
        c.Setup(doc);
        EXPECT_EQ(Caption(c.Id), c.Caption) << c.What;
    }
    // Here the caption comes from the resource text: %s is filled with an empty language name,
    // which leaves two blanks, and the tab with what follows it is cut off.
    EXPECT_EQ(Caption(811, "< no spellchecker for %s >\tignored"), "< no spellchecker for  >");
    // The install command offers what the running copy can make: a portable copy installs
    // to the PC.
    EXPECT_EQ(Caption(660), "Install to Removable Drive...");
    // Portable mode is global and not part of the saved options, so each switch to true is undone
    // by hand.
    SetPortableMode(true);
    EXPECT_EQ(Caption(660), "Install to PC...");
    SetPortableMode(false);
    // A caption made at run time keeps the access key its menu resource gives, where it
    // holds that letter.
    EXPECT_EQ(Caption(660, "Install to Removable &Drive..."), "Install to Removable &Drive...");
    EXPECT_EQ(Caption(90400, "View &Side by Side"), "View &Side by Side With ...");
    SetPortableMode(true);
    // The resource's access key is D. "Install to Removable Drive..." contains that letter and
    // keeps it, but "Install to PC..." has no D, so the caption goes without an access key.
    EXPECT_EQ(Caption(660, "Install to Removable &Drive..."), "Install to PC...");
    SetPortableMode(false);
}

TEST_F(MenuBindingTest, StatesOfTheTables) {
    // Pop-up menus offer to hide a window element: never checked there.
    Options().NormalView.Ruler = true;
    // The fallback passed to value_or is the value that fails the check, here false and true for
    // the unchecked grid cell further down. An unset state therefore cannot pass for the expected
    // one.
    EXPECT_TRUE(binder.Update(6060, {}, true).Checked.value_or(false));
    EXPECT_FALSE(binder.Update(6060, {}, false).Checked.has_value());
    // Placeholders of the generated items are hidden.
    EXPECT_EQ(binder.Update(1300, {}, true).Visible, std::optional<bool>(false));
    // Bookmark navigation shows only with bookmarks.
    EXPECT_EQ(binder.Update(4510, {}, true).Visible, std::optional<bool>(false));
    doc.Bookmarks = true;
    EXPECT_EQ(binder.Update(4510, {}, true).Visible, std::optional<bool>(true));
    // Update field shows for the field types whose results can be updated.
    doc.Fields = {1, 33, "PAGE", ""};
    EXPECT_EQ(binder.Update(4900, {}, true).Visible, std::optional<bool>(true));
    doc.Fields = {1, 88, "HYPERLINK", ""};
    EXPECT_EQ(binder.Update(4900, {}, true).Visible, std::optional<bool>(false));
    // Outside tables the main menu's own Insert Table item stands for the cells item.
    doc.Selection = true;
    // The main menu hides the item outright, while a pop-up menu gets no word on visibility and so
    // leaves the item as it is.
    EXPECT_EQ(binder.Update(16150, {}, true).Visible, std::optional<bool>(false));
    EXPECT_FALSE(binder.Update(16150, {}, false).Visible.has_value());
    doc.Selection = false;
    doc.InTable = true;
    // InTable and Table are set together to describe a caret in a cell, and both are taken back
    // below before the language checks.
    doc.Table = 1;
    EXPECT_EQ(binder.Update(16150, {}, true).Visible, std::optional<bool>(true));
    doc.InTable = false;
    doc.Table = 0;
    // The thesaurus for text it cannot look up: greyed in the main menu, left out (with its
    // separator) of the spelling menus.
    doc.Language = 1031;
    EXPECT_FALSE(binder.Update(880, {}, true).Enabled);
    EXPECT_FALSE(binder.Update(880, {}, true).Visible.has_value());
    EXPECT_EQ(binder.Update(880, {}, false).Visible, std::optional<bool>(false));
    EXPECT_EQ(binder.Update(150330, {}, false).Visible, std::optional<bool>(false));
    // The cell-alignment grid checks the cell whose two alignments match.
    doc.OneTable = true;
    doc.Vertical = 1;
    doc.Horizontal = 2;
    EXPECT_TRUE(binder.Update(16125, {}, true).Checked.value_or(false));
    EXPECT_FALSE(binder.Update(16124, {}, true).Checked.value_or(true));
    // BreakBefore belongs to the layout of the grid and does not depend on which cell is checked.
    EXPECT_TRUE(binder.Update(16121, {}, true).BreakBefore);
}

// Check marks and items that follow the program's state rather than the document's.
TEST_F(MenuBindingTest, InsertModeAndTheDocumentBarsPlaceShowInTheMenus) {
    // The two rows differ in both settings at once, but each item follows only one: the insert
    // mark is the opposite of overtype, and the customize item with its separator shows only while
    // the document bar is in the toolbars.
    struct TCase {
        bool Overtype;
        uint8_t DocBarPlace; // 0 in the toolbars, 1 top
        bool InsertChecked, CustomizeShown;
    } cases[] = {
        {false, 0, true, true},
        {true, 1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Overtype ? "overtype" : "insert");
        SetOvertypeMode(c.Overtype);
        Options().View.DocBarAlign = c.DocBarPlace;
        EXPECT_EQ(binder.Update(3720, {}, true).Checked, c.InsertChecked);
        EXPECT_EQ(binder.Update(646, {}, false).Visible, c.CustomizeShown);
        EXPECT_EQ(binder.Update(150333, {}, false).Visible, c.CustomizeShown) << "its separator";
    }
    // Overtype mode lies outside the options that the destructor restores, so it is reset here.
    SetOvertypeMode(false);
}

TEST_F(MenuBindingTest, BoundCaptionsLoseWhatFollowsATab) {
    // The shortcut text in a resource caption follows a tab; the caption is kept only up to it,
    // with its access key untouched.
    EXPECT_EQ(binder.BoundCaption(3340, "&Copy\tCtrl+C"), "&Copy");
    EXPECT_EQ(binder.BoundCaption(90105, "&1 Doc\tx"), "&1 Doc");
}

TEST_F(MenuBindingTest, DuplicateAcceleratorsGetAFreeLetter) {
    const std::vector<std::string> captions = {"&File",         "&Format", "-",
                                               "F&ind\tCtrl+F", "Fo&rm",   "&&Fun"};
    // "&File" comes first and keeps F, so "&Format" moves on to o, its next letter that no caption
    // claims. The separator and "&&Fun" have no access key and pass through unchanged, as do the
    // captions whose letters are unique.
    EXPECT_EQ(
        RepairAccelerators(captions),
        (std::vector<std::string>{"&File", "F&ormat", "-", "F&ind\tCtrl+F", "Fo&rm", "&&Fun"}));
    // Every letter taken: the caption keeps no accelerator rather than a wrong one.
    EXPECT_EQ(RepairAccelerators({"&A", "&AB", "&B"}),
              (std::vector<std::string>{"&A", "AB", "&B"}));
    // The doubled ampersand is skipped as literal text, and the letter is returned as a capital.
    EXPECT_EQ(AcceleratorOf("Save && &close"), U'C');
}

// Gives each test a folder of its own, named after the test. It is emptied at the start rather
// than at the end, so links left by an earlier run cannot show up in the lists.
class DynamicMenusTest : public ::testing::Test {
protected:
    DynamicMenusTest() {
        root = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "favourites-menu" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    // Makes the folders in name as needed, so "Work/report" also creates Work. The target is only
    // stored in the link and need not exist.
    void Link(const std::string& name, const std::string& target) {
        std::filesystem::create_directories((root / name).parent_path());
        std::filesystem::create_symlink(target, root / name);
    }
    std::filesystem::path root;
};

// Collects the captions of one level only; children have to be passed in separately.
std::vector<std::string> Captions(const std::vector<TGeneratedItem>& items) {
    std::vector<std::string> out;
    for (const TGeneratedItem& item : items)
        out.push_back(item.Caption);
    return out;
}

TEST_F(DynamicMenusTest, FavouritesAreLinksSortedFoldersFirst) {
    Link("b", "/docs/Zeta & Co.rtf");
    Link("a", "/docs/alpha.rtf");
    Link("Work/report", "/docs/report.odt");
    std::filesystem::create_directories(root / "Old");
    std::ofstream(root / "note.txt") << "not a link";

    const std::string folder = root.string() + "/";
    const std::vector<std::string> list = ListFavoriteFiles(folder);
    // The four entries are the three links and the empty folder Old. Work has no entry of its own
    // and appears in the menu through the link inside it.
    ASSERT_EQ(list.size(), 4u) << "regular files are no favourites";
    const std::vector<TGeneratedItem> items = BuildFavoritesItems(list, folder);
    // Captions come from the target's file name, not the link's: link b shows as "Zeta && Co.rtf",
    // its ampersand doubled for the menu.
    EXPECT_EQ(Captions(items),
              (std::vector<std::string>{"Old", "Work", "alpha.rtf", "Zeta && Co.rtf"}));
    ASSERT_EQ(items[0].Children.size(), 1u);
    EXPECT_EQ(items[0].Children[0].Caption, "(Empty)");
    EXPECT_FALSE(items[0].Children[0].Enabled);
    EXPECT_EQ(items[1].Children[0].Caption, "report.odt");
    // A shortcut's tag leads back to its list entry.
    const TGeneratedItem& alpha = items[2];
    // The tag is the negated index into the list, so negating it again finds the entry. This holds
    // only for the list the items were built from.
    EXPECT_EQ(ResolveShortcut(list[static_cast<size_t>(-alpha.Tag)]), "/docs/alpha.rtf");

    // Deleting the last favourite of a sub-folder leaves it empty.
    std::filesystem::remove(root / "Work" / "report");
    // The folder is read again, because the earlier list still contains the removed link. Work now
    // gets the same placeholder as Old.
    const std::vector<TGeneratedItem> after =
        BuildFavoritesItems(ListFavoriteFiles(folder), folder);
    EXPECT_EQ(after[1].Caption, "Work");
    EXPECT_EQ(Captions(after[1].Children), (std::vector<std::string>{"(Empty)"}));
}

TEST(DynamicMenus, RecentDocumentsEndWithTheirCleanUpItems) {
    // Counts each byte as one unit of width, so these short names stay well under the limit of 100
    // and are not shortened.
    const TTextMeasure measure = [](std::string_view text) {
        return static_cast<int32_t>(text.size());
    };
    // No documents means no items at all, not even separators or the clean-up commands.
    EXPECT_TRUE(BuildRecentDocumentsItems({}, measure, 100).empty());
    const std::vector<TGeneratedItem> items =
        BuildRecentDocumentsItems({"/a/one.rtf", "/a/R&D.rtf"}, measure, 100);
    EXPECT_EQ(Captions(items), (std::vector<std::string>{"-", "one.rtf", "R&&D.rtf", "-",
                                                         "Remove Obsolete", "Remove All", "-"}));
    // Documents carry negated indexes as tags, so the second one has -1. "Remove All" has a
    // positive tag instead, which keeps it apart from them.
    EXPECT_EQ(items[2].Tag, -1);
    EXPECT_EQ(items[5].Tag, 343);
}

TEST(DynamicMenus, WindowListShowsNineAndOther) {
    std::vector<std::string> captions;
    for (int i = 1; i <= 10; ++i)
        captions.push_back("Doc" + std::to_string(i) + ".rtf");
    // The active window is given as an index from 0, so 9 means the tenth document.
    std::vector<TGeneratedItem> items = BuildWindowListItems(captions, 9, {}, 0);
    // One item stands before the nine documents and one after "Other", which makes 1 + 9 + 1 + 1 =
    // 12. Document n is therefore at index n.
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[1].Caption, "&1 Doc1.rtf");
    EXPECT_EQ(items[9].Tag, 90113);
    EXPECT_FALSE(items[9].Checked);
    EXPECT_EQ(items[10].Caption, "O&ther...");
    EXPECT_TRUE(items[10].Checked) << "the tenth document is active";
    // Index 2 is the third document, which has an item of its own, so the check mark moves there
    // and "Other" loses it.
    items = BuildWindowListItems(captions, 2, {}, 0);
    EXPECT_TRUE(items[3].Checked);
    EXPECT_FALSE(items[10].Checked);
}

} // namespace
} // namespace vel
