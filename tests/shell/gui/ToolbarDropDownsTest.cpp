// The toolbar buttons' drop-downs in the running program (offscreen platform): what each one
// offers on a real document, and what a choice in it does to the document, undone again.

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListGallery.h"
#include "panels/ClipboardManager.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "shell/ClipCommands.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/CustomizeToolbars.h"
#include "shell/gui/FloatingToolbar.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/DocumentDump.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include <filesystem>

#include <sys/stat.h>
#include <utime.h>

namespace vel {
namespace {

using namespace vel::test;

// Starts the whole program on a one-line text file and works the toolbar's menus, colour pickers
// and customise window from a hook that runs before the main loop. A test hands its check to Run,
// which finds the document and the command band, sizes the window, updates the buttons, calls the
// check and queues the closing. Menus are popped up without waiting in them, so a check can
// trigger an item, read the document and take the change back with command 3840. Managers,
// start-up flags and the parsed command line are program-wide, which is why TearDown resets them.
class ToolbarDropDownsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Instances = Home.Root + "instances/";
        mkdir(Instances.c_str(), 0700);
        SetInstanceFolder(Instances);
        SetMessageBoxService(&Box);
        InstallToolbarManager();
        // A recording device takes the place of real sound, and the fixed screen size keeps the
        // layout the same whatever machine the tests run on.
        Setup.SoundDevice = [] { return std::make_unique<TRecordingSoundDevice>(); };
        Setup.Screen = [] { return QRect(0, 0, 1920, 1080); };
        File = Home.Root + "note.txt";
        // The tests count on these offsets in paragraph 0: "Hello" is 0 to 5 and "world" is 6 to
        // 11.
        WriteFileAtomic(File, "Hello world\r\n");
    }
    void TearDown() override {
        // A check that sets the highlight mode can be left early by a failed ASSERT, so the mode
        // is reset here as well as in the test.
        GetCommandManager().MainFormMode = mmNormal;
        ShellManagers() = TShellManagers();
        SetInstanceFolder("");
        SetMessageBoxService(nullptr);
        // The next test starts the program again in this same process and must not find the ending
        // of this run still flagged.
        Terminated = TerminatedBySignal = StartupFlag = false;
        ParseCommandLine({});
        OptionsHolder().Switches = TStorageSwitches();
    }
    void Run(std::function<void(TMainForm&, TCommandBarBand&, TDoc&)> check) {
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            TDoc* doc = GetActiveDocument();
            TCommandBarBand* band = GetCommandBand();
            // An EXPECT and not an ASSERT: an ASSERT would return from the callback here, before
            // the close is queued, and the program would go on running.
            EXPECT_TRUE(doc && band);
            if (doc && band) {
                // Wide enough for the long bars. The events are processed so that the new size has
                // taken effect, and UpdateUI then brings the buttons in line with the document
                // before the check looks at them.
                form.setWindowState(Qt::WindowNoState);
                form.resize(1900, 700);
                QApplication::processEvents();
                form.UpdateUI();
                check(form, *band, *doc);
            }
            if (TColorPalForm* picker = ColorDropDownForm()) picker->hide();
            // A failed check must not leave the customise window holding the program open.
            if (TCustomizeToolbarsForm* customize = TCustomizeToolbarsForm::Instance())
                customize->reject();
            // Queued, since the main loop that ends with the window has not started yet.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        const std::vector<std::string> args = {File};
        InitializeUtils(ExecutableFile(), args);
        EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
    }
    TScratchHome Home;
    std::string Instances, File;
    TRecordingMessageBox Box;
    TProgramSetup Setup;
};

// Presses and releases the left button in the middle of the widget. sendEvent delivers directly,
// so whatever the click does within its handlers is done when this returns. The release reports no
// button held, as the left one is up by then.
void Click(QWidget& widget) {
    const QPoint at(widget.width() / 2, widget.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// The part of a toolbar control that drops its menu down: a split button's arrow, or the
// button itself.
TCommandBarButton* DropDownPart(TCommandBarBand& band, int32_t command) {
    // A control may sit on a bar's overflow bar instead of the bar itself, so both are searched;
    // either may be null. The result is null when the command is on no bar or its control is not a
    // button.
    for (TCommandBar* bar : band.Bars) {
        if (!bar) continue;
        for (TCommandBar* b : {bar, bar->OverflowBar()}) {
            if (!b) continue;
            auto* button = dynamic_cast<TCommandBarButton*>(b->FindControl(command));
            if (!button) continue;
            return button->SplitPartner ? button->SplitPartner : button;
        }
    }
    return nullptr;
}

// Opens the drop-down's menu (filled as it shows) without waiting in it.
QMenu* Drop(TCommandBarBand& band, int32_t command) {
    TCommandBarButton* part = DropDownPart(band, command);
    // Null also stands for a button that has no menu, such as one that opens something else. The
    // caller hides the menu it gets.
    if (!part || !part->DropDownMenu) return nullptr;
    part->DropDownMenu->popup(QPoint(0, 0));
    return part->DropDownMenu;
}

// Reads one word of the character format in paragraph 0. The tests use offset 1 for a place inside
// "Hello" and 7 for one inside "world", to see that a change reached the selection and stopped
// there.
int32_t FormatAt(TDoc& doc, int32_t offset, int32_t word) {
    TCharFormat format;
    doc.GetCharFormatAt({0, offset, 0, 0}, format);
    return format[word];
}

TEST_F(ToolbarDropDownsTest, MenusOfferTheirItemsOrSayTheyAreEmpty) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc&) {
        struct Case {
            int32_t Command;
            int32_t Items;    // how many items (separators too)
            int32_t FirstTag; // the first item's command or value
            const char* Only; // the single disabled item, or nullptr
        };
        // Loaded before the table below, whose expected counts are worked out from the gallery's
        // sizes.
        LoadListGallery(false);
        // The two gallery menus hold one item more than their gallery: the leading entry for no
        // list, which carries the tag -1.
        const Case cases[] = {
            {12160, 18, 0, nullptr},
            {9320, static_cast<int32_t>(ListGalleryKind(0).size()) + 1, -1, nullptr},
            {9321, static_cast<int32_t>(ListGalleryKind(1).size()) + 1, -1, nullptr},
            {4040, 5, 3980, nullptr},
            {15640, 9, 15650, nullptr},
            {3620, 1, 0, "(No history)"},
            {702, 22, 0, nullptr}, // the Format Palette's items, the first at 0
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Command);
            QMenu* menu = Drop(band, c.Command);
            ASSERT_NE(menu, nullptr);
            const QList<QAction*> items = menu->actions();
            // An ASSERT, because the lines below read the first item and need it to exist.
            ASSERT_EQ(items.size(), c.Items);
            if (c.Only) {
                EXPECT_EQ(items[0]->text().toStdString(), c.Only);
                EXPECT_FALSE(items[0]->isEnabled());
            } else {
                EXPECT_EQ(MenuItemTag(items[0]), c.FirstTag);
            }
            menu->hide();
        }
        // The items that show pictures: the column presets' pages, the gallery entries and
        // the cell alignments' glyphs.
        for (const int32_t command : {15600, 9320, 9322, 16170}) {
            SCOPED_TRACE(command);
            QMenu* menu = Drop(band, command);
            ASSERT_NE(menu, nullptr);
            int32_t pictures = 0;
            for (QAction* item : menu->actions()) {
                // Adds 1 for an item with a picture and 0 for one without, then does the same one
                // level down, for menus that keep their pictures in submenus.
                pictures += !item->icon().isNull();
                if (item->menu())
                    for (QAction* inner : item->menu()->actions())
                        pictures += !inner->icon().isNull();
            }
            // Menu 15600 has eight column presets, each of which should show its page; for the
            // others two pictures are enough.
            EXPECT_GE(pictures, command == 15600 ? 8 : 2);
            menu->hide();
        }
        // Languages: the recent ones first (Tag minus the language), then the history items.
        // The recent languages are the program's, which an earlier test may have cleared
        // (Clear Language History): this one sets its own and gives the old ones back.
        TLangManager& recent = GetLangManager();
        const std::vector<uint32_t> saved = recent.RecentLangs();
        recent.ClearRecentLangs();
        recent.AddRecentLang(0x040C);
        recent.AddRecentLang(0x0409);
        QMenu* languages = Drop(band, 12440);
        // The menu was filled when it popped up, so the program's own list can go back before the
        // first ASSERT, which might otherwise skip this.
        recent.ClearRecentLangs();
        // The language added last comes first, so the saved list is added from its end: for A, B
        // it adds B and then A, which gives A, B again.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            recent.AddRecentLang(*it);
        ASSERT_NE(languages, nullptr);
        ASSERT_EQ(languages->actions().size(), 6);
        // 0x0409 was added last and therefore leads. Its tag is negative, which keeps languages
        // apart from the positive command numbers such as 12445.
        EXPECT_EQ(MenuItemTag(languages->actions().first()), -0x0409);
        EXPECT_EQ(MenuItemTag(languages->actions().last()), 12445);
        languages->hide();
    });
}

TEST_F(ToolbarDropDownsTest, AnUnderlineKindGoesToTheSelectionAndIsCheckedNextTime) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        // Selects "Hello" and leaves "world" out.
        doc.SetSelection(0, 0, 0, 5, 0);
        QMenu* menu = Drop(band, 12160);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->actions()[0]->isChecked()); // no underline yet
        // Every sample shows at its full width, not shrunk to an icon.
        for (QAction* item : menu->actions()) {
            auto* shown = qobject_cast<QWidgetAction*>(item);
            ASSERT_NE(shown, nullptr);
            EXPECT_GE(shown->defaultWidget()->sizeHint().width(), 100);
        }
        // The items are tagged with the underline kind, so 4 is both the item looked for and the
        // value expected in the text's format.
        QAction* dotted = FindMenuItemByCommand(*menu, 4);
        ASSERT_NE(dotted, nullptr);
        dotted->trigger();
        menu->hide();
        EXPECT_EQ(FormatAt(doc, 1, cfUnderline), 4);
        EXPECT_EQ(FormatAt(doc, 7, cfUnderline), 0);
        // Brings the interface up to date with the new format before the menu opens again and sets
        // its check marks.
        form.UpdateUI();
        menu = Drop(band, 12160);
        EXPECT_TRUE(FindMenuItemByCommand(*menu, 4)->isChecked());
        EXPECT_FALSE(menu->actions()[0]->isChecked());
        menu->hide();
        GetCommandManager().Execute(3840);
        EXPECT_EQ(FormatAt(doc, 1, cfUnderline), 0);
    });
}

TEST_F(ToolbarDropDownsTest, AGalleryEntryReplacesTheListAndNoneRemovesIt) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        LoadListGallery(false);
        const std::vector<const TAutoList*>& bullets = ListGalleryKind(0);
        ASSERT_GE(bullets.size(), 2u);
        doc.SetCaret(0, 2);
        QMenu* menu = Drop(band, 9320);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions()[0]->isChecked()); // the caret's paragraph has no list
        menu->actions()[2]->trigger();                // the gallery's second entry
        menu->hide();
        const TAutoList* list = ListOfFormat(doc, doc.SelectionParFormat);
        ASSERT_NE(list, nullptr);
        // Item 0 of the menu means no list, so item n shows gallery entry n - 1: item 2 is
        // bullets[1].
        EXPECT_TRUE(list->SameAs(*bullets[1], 0));
        // Picking the entry it already has keeps it (no toggling off, as the button does).
        form.UpdateUI();
        menu = Drop(band, 9320);
        EXPECT_TRUE(menu->actions()[2]->isChecked());
        menu->actions()[2]->trigger();
        menu->hide();
        EXPECT_NE(ListOfFormat(doc, doc.SelectionParFormat), nullptr);
        menu = Drop(band, 9320);
        menu->actions()[0]->trigger();
        menu->hide();
        EXPECT_EQ(ListOfFormat(doc, doc.SelectionParFormat), nullptr);
        // Undoes the removal alone, so the paragraph is expected to have its list again.
        GetCommandManager().Execute(3840);
        EXPECT_NE(ListOfFormat(doc, doc.SelectionParFormat), nullptr);
    });
}

TEST_F(ToolbarDropDownsTest, ADateFormatFromTheDropDownIsTyped) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        doc.SetCaret(0, 0);
        QMenu* menu = Drop(band, 3540);
        ASSERT_NE(menu, nullptr);
        ASSERT_GE(menu->actions().size(), 2);
        ASSERT_NE(menu->defaultAction(), nullptr);
        EXPECT_TRUE(menu->defaultAction()->font().bold());
        QAction* second = menu->actions()[1];
        // The tags start at 4260 and go on with the format's number, so the second item gives 4261
        // - 4260 = 1.
        EXPECT_EQ(MenuItemTag(second) - 4260, 1);
        // Kept before the trigger: the caption is the very text the command should type, and its
        // length tells how much to read back from the start of the paragraph.
        const QString shown = second->text();
        second->trigger();
        menu->hide();
        EXPECT_EQ(QString::fromStdU16String(doc.GetRangeTextW(
                      {{0, 0, 0, 0}, {0, static_cast<int32_t>(shown.size()), 0, 0}}, 0)),
                  shown);
        // The time drop-down offers other formats.
        menu = Drop(band, 3560);
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_GE(MenuItemTag(menu->actions()[0]), 4260);
        menu->hide();
    });
}

TEST_F(ToolbarDropDownsTest, AColumnPresetGoesToTheSectionInPrintLayout) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        // Reads the format afresh at each call, so the same check serves after the choice and
        // after the undo.
        auto columns = [&doc] {
            TSectionFormat format;
            doc.GetSelectionSectionFormat(format);
            return format[sfColumnCount];
        };
        doc.SetCaret(0, 2);
        QMenu* menu = Drop(band, 15600);
        ASSERT_NE(menu, nullptr);
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        // The captions come in the order of the menu's actions, odd counts first, which is why the
        // test finds "2 columns" by its tag and not by its place.
        EXPECT_EQ(captions.join(','), "1 column,3 columns,5 columns,Left,2 columns,4 columns,"
                                      "6 columns,Right");
        FindMenuItemByCommand(*menu, 1)->trigger(); // "2 columns"
        menu->hide();
        EXPECT_EQ(columns(), 2);
        // Applying columns should leave the document in view mode 0, the print layout.
        EXPECT_EQ(doc.ViewMode, 0);
        GetCommandManager().Execute(3840);
        EXPECT_EQ(columns(), 1);
    });
}

TEST_F(ToolbarDropDownsTest, QuickTablesShowPreviewsMadeOnceAndInsertTheChosenTable) {
    // The folder is filled before the program starts: two tables, one of them in a subfolder, and
    // files that should get no preview or no item at all.
    const std::string tables = Home.Root + "clips/Tables/";
    std::filesystem::create_directories(tables + "More");
    std::filesystem::copy_file(std::string(VELMORAN_TEST_DATA) + "/rtf/tables.rtf",
                               tables + "Grid.rtf");
    std::filesystem::copy_file(std::string(VELMORAN_TEST_DATA) + "/rtf/tables.rtf",
                               tables + "More/Nested.rtf");
    // Wants a password: no preview, and no question.
    std::filesystem::copy_file(std::string(VELMORAN_TEST_DATA) + "/seeds/encrypted/hello.cod",
                               tables + "Secret.doc");
    WriteFileAtomic(tables + "notes.txt", "not a table\r\n"); // not offered
    // Past the preview limit: its item stays, without a picture.
    WriteFileAtomic(tables + "Huge.rtf",
                    "{\\rtf1 " + std::string(kQuickTablePreviewMaxBytes, 'a') + "}");
    // Starts from an empty cache, so that previews of an earlier test are not reused and Builds
    // counts from zero.
    QuickTablePreviews() = TQuickTablePreviews();
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        // Set before the menu opens, since the menu reads the folder as it fills.
        Options().ClipLib.ClipLibraryFolder = Home.Root + "clips";
        // Compared again after the menu has been filled: making the previews must not have put up
        // a message box, not even for the file that wants a password.
        const size_t asked = Box.Asked.size();
        QMenu* menu = Drop(band, 15900);
        ASSERT_NE(menu, nullptr);
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        // Under the size grid.
        EXPECT_EQ(captions.join(','), "Insert Table,,Grid,Huge,Nested,Secret,Edit Quick Tables...");
        EXPECT_EQ(menu->defaultAction(), menu->actions().last());
        const TQuickTablePreviews& cache = QuickTablePreviews();
        // The images follow the order of the names: 0 Grid, 1 Huge, 2 Nested, 3 Secret. In the
        // menu "Insert Table" and a separator come before them, so image 0 belongs to item 2 and
        // image 3 to item 5.
        ASSERT_EQ(cache.Images.size(), 4u);
        EXPECT_EQ(cache.Images[0].size(), QSize(250, 100));
        EXPECT_TRUE(cache.Images[1].isNull());
        EXPECT_FALSE(cache.Images[2].isNull());
        EXPECT_TRUE(cache.Images[3].isNull());
        EXPECT_FALSE(menu->actions()[2]->icon().isNull());
        EXPECT_TRUE(menu->actions()[5]->icon().isNull());
        EXPECT_EQ(Box.Asked.size(), asked);
        menu->hide();
        // An unchanged folder reuses the previews; a touched file has them all made again.
        Drop(band, 15900)->hide();
        EXPECT_EQ(cache.Builds, 1);
        // The time set lies in the past, so the cache has to notice a different time and not just
        // a newer one.
        utimbuf times{1000000000, 1000000000};
        utime((tables + "Grid.rtf").c_str(), &times);
        menu = Drop(band, 15900);
        EXPECT_EQ(cache.Builds, 2);

        doc.SetCaret(0, 0);
        const std::string before = DumpDocument(doc);
        // Uses the menu opened after the file was touched, so the item belongs to the rebuilt
        // previews.
        menu->actions()[2]->trigger(); // "Grid"
        menu->hide();
        EXPECT_FALSE(doc.Rows.empty());
        EXPECT_NE(DumpDocument(doc), before);
        EXPECT_TRUE(ClipNameToInsert().empty()); // named only for the command
        GetCommandManager().Execute(3840);
        EXPECT_EQ(DumpDocument(doc), before);
        // "Edit Quick Tables..." tells where they are kept.
        EXPECT_TRUE(GetCommandManager().Execute(5260));
        ASSERT_FALSE(Box.Asked.empty());
        EXPECT_EQ(Box.Asked.back().Text, QuickTablesInfo);
        form.UpdateUI();
        // Put back by hand, because the option outlives this run and the scratch folder it names
        // does not.
        Options().ClipLib.ClipLibraryFolder.clear();
    });
}

// The table drop-down opens on a grid: moving over it picks rows x columns, and a click
// inserts that table at the caret, one undo step.
TEST_F(ToolbarDropDownsTest, TheTableGridInsertsTheSizePickedOnIt) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        doc.SetCaret(0, 0);
        const std::string before = DumpDocument(doc);
        QMenu* menu = Drop(band, 15900);
        ASSERT_NE(menu, nullptr);
        auto* grid = menu->findChild<QWidget*>(QStringLiteral("tableSizeGrid"));
        ASSERT_NE(grid, nullptr);
        EXPECT_GE(grid->sizeHint().width(), kTableGridColumns * kTableGridCell);
        // The third row, fourth column.
        const QPoint at(kTableGridMargin + 3 * kTableGridCell + kTableGridCell / 2,
                        kTableGridMargin + 2 * kTableGridCell + kTableGridCell / 2);
        // The move picks the size and the release inserts the table. No press is sent; the release
        // alone is enough, as when the mouse has come from the button that opened the menu.
        for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), grid->mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &event);
        }
        EXPECT_FALSE(menu->isVisible());
        // The point lies in column 3 and row 2 counted from zero, which makes a table of 3 rows
        // with 4 cells each. The options keep that size as well.
        ASSERT_EQ(doc.Rows.size(), 3u);
        EXPECT_EQ(doc.Rows[0]->CellCountClamped(), 4);
        EXPECT_EQ(Options().Internal.InsTableRows, 3);
        EXPECT_EQ(Options().Internal.InsTableCols, 4);
        GetCommandManager().Execute(3840);
        EXPECT_EQ(DumpDocument(doc), before);
    });
}

// Insert picture and Insert file offer the recent ones first; a file inserted through a
// paste joins its list, a clip does not.
TEST_F(ToolbarDropDownsTest, RecentPicturesAndFilesComeFirstAndGoInAtTheCaret) {
    const std::string picture = std::string(VELMORAN_TEST_DATA) + "/pictures/seed-rgb.png";
    const std::string text = std::string(VELMORAN_TEST_DATA) + "/rtf/formatting.rtf";
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        // The lists belong to the program's options and may hold entries from before, so both
        // start empty here.
        Options().RecentLists[fhPictureFiles].Items.clear();
        Options().RecentLists[fhInsertDocFiles].Items.clear();
        doc.SetCaret(0, 0);
        doc.InsertFile(picture, 7);
        EXPECT_EQ(Options().RecentLists[fhPictureFiles].Items, std::vector<std::string>{picture});
        doc.InsertFile(text, 7);
        EXPECT_EQ(Options().RecentLists[fhInsertDocFiles].Items, std::vector<std::string>{text});
        // The same file goes in as a clip, and the list must still hold its one entry from the
        // ordinary insertion.
        ASSERT_TRUE(InsertClipFile(GetCommandManager(), text));
        EXPECT_EQ(Options().RecentLists[fhInsertDocFiles].Items.size(), 1u);
        // One undo for each of the three insertions above, so the document is clean of them before
        // the menus are tried.
        for (int i = 0; i < 3; ++i)
            GetCommandManager().Execute(3840);

        QMenu* pictures = Drop(band, 3600);
        ASSERT_NE(pictures, nullptr);
        ASSERT_GE(pictures->actions().size(), 2);
        // The list stores the full path, but the menu shows the file name alone.
        EXPECT_EQ(pictures->actions()[0]->text(), QStringLiteral("seed-rgb.png"));
        const std::string before = DumpDocument(doc);
        pictures->actions()[0]->trigger();
        pictures->hide();
        EXPECT_NE(DumpDocument(doc), before);
        GetCommandManager().Execute(3840);
        EXPECT_EQ(DumpDocument(doc), before);

        QMenu* files = Drop(band, 3620);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->actions()[0]->text(), QStringLiteral("formatting.rtf"));
        EXPECT_TRUE(files->actions()[0]->isEnabled());
        files->hide();
        Options().RecentLists[fhInsertDocFiles].Items.clear();
        // Opening the menu fills it anew, so the emptied list shows at once as the single
        // placeholder line.
        files = Drop(band, 3620);
        ASSERT_EQ(files->actions().size(), 1);
        EXPECT_EQ(files->actions()[0]->text(), QStringLiteral("(No history)"));
        files->hide();
    });
}

// The Paste button's menu offers the clipboard history after the paste options; an entry
// pastes its own content and comes first; "Clear Clipboard History" empties it.
TEST_F(ToolbarDropDownsTest, TheClipboardHistoryIsOfferedPastedAndCleared) {
    InstallClipboardManager(); // start-up makes it over the application's clipboard
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        TClipboardManager* clipboard = ClipboardManager();
        ASSERT_NE(clipboard, nullptr);
        for (const char* text : {"alpha", "beta"}) {
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            // An entry is taken from what is on the clipboard between Open and Close, so the text
            // is set first. "beta" comes second and is therefore the newest.
            ASSERT_TRUE(clipboard->Open(0));
            clipboard->AddHistoryItem(10);
            clipboard->Close();
        }
        ASSERT_EQ(clipboard->History.size(), 2u);
        QMenu* menu = Drop(band, 3360);
        ASSERT_NE(menu, nullptr);
        QStringList captions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) captions << a->text();
        // The paste options come first and their number does not matter here; the check needs
        // three captions at the end, two entries and the command that clears them.
        ASSERT_GE(captions.size(), 3);
        EXPECT_EQ(captions.mid(captions.size() - 3).join(','),
                  "\"beta\",\"alpha\",Cl&ear Clipboard History");
        EXPECT_EQ(MenuItemTag(menu->actions().last()), 355);

        doc.SetCaret(0, 0);
        const std::string before = DumpDocument(doc);
        QAction* alpha = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "\"alpha\"") alpha = a;
        ASSERT_NE(alpha, nullptr);
        alpha->trigger();
        menu->hide();
        EXPECT_EQ(QString::fromStdU16String(doc.GetRangeTextW({{0, 0, 0, 0}, {0, 5, 0, 0}}, 0)),
                  QStringLiteral("alpha"));
        // "beta" was on top before. Pasting an older entry moves it to the front of the history.
        EXPECT_EQ(clipboard->History[0]->Caption, "\"alpha\"");
        GetCommandManager().Execute(3840);
        EXPECT_EQ(DumpDocument(doc), before);

        EXPECT_TRUE(GetCommandManager().Execute(355));
        EXPECT_TRUE(clipboard->History.empty());
        // With the history empty, the command that clears it must be gone from the menu too.
        menu = Drop(band, 3360);
        for (QAction* a : menu->actions())
            EXPECT_NE(MenuItemTag(a), 355);
        menu->hide();
    });
}

TEST_F(ToolbarDropDownsTest, AColourPickedInThePickerColoursTheSelection) {
    Run([&](TMainForm& form, TCommandBarBand& band, TDoc& doc) {
        doc.SetSelection(0, 0, 0, 5, 0);
        TCommandBarButton* arrow = DropDownPart(band, 705);
        ASSERT_NE(arrow, nullptr);
        // This arrow opens the colour picker's own window and not a menu, so it is clicked instead
        // of being popped up with Drop.
        Click(*arrow);
        TColorPalForm* picker = ColorDropDownForm();
        ASSERT_TRUE(picker && picker->isVisible());
        TColorPal& pal = *picker->Palette;
        ASSERT_EQ(pal.SpecialButtons.size(), 1u);
        EXPECT_EQ(pal.SpecialButtons[0]->text().toStdString(), "Auto");
        ASSERT_GE(pal.ColorButtons.size(), 2u);
        // The picked value is read from the button, so the test holds whatever colours the palette
        // has. It is expected both in the text and in the options, which remember it for the
        // button.
        const int32_t red = static_cast<int32_t>(pal.ColorButtons[1]->Value);
        pal.ColorButtons[1]->click();
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(FormatAt(doc, 1, cfColor), red);
        EXPECT_EQ(Options().Internal.FontCol, red);
        EXPECT_NE(FormatAt(doc, 7, cfColor), red);

        // Highlighting on already: a picked colour recolours the selection, the mode stays.
        GetCommandManager().Execute(3840);
        form.UpdateUI();
        // The mode is set directly, as if highlighting had been switched on before the selection
        // was made.
        GetCommandManager().MainFormMode = mmHighlight;
        doc.SetSelection(0, 6, 0, 11, 0);
        Click(*DropDownPart(band, 704));
        const int32_t colour = static_cast<int32_t>(pal.ColorButtons[2]->Value);
        // pal still refers to the palette fetched for the font colour: the highlight button shows
        // the same picker.
        pal.ColorButtons[2]->click();
        EXPECT_EQ(GetCommandManager().MainFormMode, mmHighlight);
        EXPECT_EQ(FormatAt(doc, 7, cfHighlight), colour);
        // "Hello" was not selected this time and keeps the automatic highlight.
        EXPECT_EQ(FormatAt(doc, 1, cfHighlight), AUTOMATIC_COLOR);
        GetCommandManager().MainFormMode = mmNormal;
    });
}

// A font colour picked with nothing selected is the colour of what is typed next at the
// caret; no mode starts that would recolour the words clicked later.
TEST_F(ToolbarDropDownsTest, AFontColourForTheCaretColoursWhatIsTypedNext) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        doc.SetCaret(0, 5);
        Click(*DropDownPart(band, 705));
        TColorPalForm* picker = ColorDropDownForm();
        ASSERT_TRUE(picker && picker->isVisible());
        const int32_t colour = static_cast<int32_t>(picker->Palette->ColorButtons[1]->Value);
        picker->Palette->ColorButtons[1]->click();
        EXPECT_EQ(GetCommandManager().MainFormMode, mmNormal);
        // With a bare caret the colour goes into the format waiting for the next typed character;
        // the text already there keeps its own, as the next lines check.
        EXPECT_EQ(doc.SelectionCharFormat[cfColor], colour);
        EXPECT_EQ(FormatAt(doc, 1, cfColor), AUTOMATIC_COLOR);
        // The button itself, with the colour already picked, does the same.
        doc.SetCaret(0, 2);
        // Runs the command as the button's main part does, without the picker. It takes the colour
        // remembered from the pick, and the caret has moved in between, so the format there was
        // not already set.
        ASSERT_TRUE(GetCommandManager().Execute(705));
        EXPECT_EQ(GetCommandManager().MainFormMode, mmNormal);
        EXPECT_EQ(doc.SelectionCharFormat[cfColor], colour);
    });
}

TEST_F(ToolbarDropDownsTest, AnUnderlineColourForTheCaretBringsASingleUnderline) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        doc.SetCaret(0, 5);
        TCommandBarButton* button = DropDownPart(band, 12150);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        ASSERT_NE(button->DropDownMenu, nullptr);
        Click(*button);
        TColorPalForm* picker = ColorDropDownForm();
        ASSERT_TRUE(picker && picker->isVisible());
        const int32_t colour = static_cast<int32_t>(picker->Palette->ColorButtons[1]->Value);
        picker->Palette->ColorButtons[1]->click();
        EXPECT_EQ(doc.SelectionCharFormat[cfUnderlineColor], colour);
        // The text had no underline, and a colour without a line would not show, so kind 1 is
        // switched on along with it.
        EXPECT_EQ(doc.SelectionCharFormat[cfUnderline], 1);
    });
}

TEST_F(ToolbarDropDownsTest, AChoiceAfterTheDocumentWentAwayDoesNothing) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc& doc) {
        doc.SetSelection(0, 0, 0, 5, 0);
        // The remembered font colour must survive as well, or the next use of the button would
        // apply a colour from a choice that was dropped.
        const int32_t before = Options().Internal.FontCol;
        Click(*DropDownPart(band, 705));
        TColorPalForm* picker = ColorDropDownForm();
        ASSERT_TRUE(picker && picker->isVisible());
        // Another document is active by the time the colour is picked.
        GetCommandManager().Execute(100);
        ASSERT_NE(GetActiveDocument(), &doc);
        // The picker was opened for a document that is no longer the active one. The click closes
        // it and must change neither that document nor the options.
        picker->Palette->ColorButtons[1]->click();
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(Options().Internal.FontCol, before);
        EXPECT_EQ(FormatAt(doc, 1, cfColor), AUTOMATIC_COLOR);
    });
}

TEST_F(ToolbarDropDownsTest, TheSelectObjectToolbarHasTwoRowsStaysPutAndClosesOnAChoiceOrKey) {
    Run([&](TMainForm&, TCommandBarBand&, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(4227));
        TFloatingToolbar* toolbar = FloatingToolbar(false);
        ASSERT_TRUE(toolbar && toolbar->isVisible());
        EXPECT_EQ(toolbar->windowTitle().toStdString(), "Select object");
        // Buttons are grouped by their vertical position. The map is sorted by it, so begin() is
        // the upper row with 7 buttons and rbegin() the lower one with 6.
        std::map<int, std::vector<int32_t>> rows;
        for (TCommandBarButton* b : toolbar->Bar->findChildren<TCommandBarButton*>())
            rows[b->y()].push_back(b->Command);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.begin()->second.size(), 7u);
        EXPECT_EQ(rows.rbegin()->second.size(), 6u);
        // A button's geometry is relative to the bar, so it is shifted by the bar's position
        // before it is compared with the toolbar's rectangle.
        for (TCommandBarButton* b : toolbar->Bar->findChildren<TCommandBarButton*>())
            EXPECT_TRUE(toolbar->rect().contains(b->geometry().translated(toolbar->Bar->pos())))
                << b->Command;

        // Moved away while a document is open: it goes back.
        const QPoint kept = toolbar->pos();
        toolbar->move(kept + QPoint(80, 40));
        // Lets events queued by the move be handled before the position is read.
        QApplication::processEvents();
        EXPECT_EQ(toolbar->pos(), kept);

        // A key closes it; a button chooses the browse object and closes it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(toolbar, &key);
        EXPECT_FALSE(toolbar->isVisible());
        // Opened a second time because the key has just closed it. The pointer from before is
        // still used: closing hides the toolbar and keeps the object.
        ASSERT_TRUE(GetCommandManager().Execute(4227));
        auto* hyperlink = dynamic_cast<TCommandBarButton*>(toolbar->Bar->FindControl(4236));
        ASSERT_NE(hyperlink, nullptr);
        Click(*hyperlink);
        EXPECT_EQ(Options().Internal.NavObjType, 6);
        EXPECT_FALSE(toolbar->isVisible());
    });
}

// Both styles' stored forms and the options the window touches.
std::string StoredToolbars() {
    // Two results are equal when the settings of both toolbar styles and the three view options
    // are, so the tests compare one string from before with one from after. The toolbar manager
    // must be installed.
    TToolbarManager& m = *GetToolbarManager();
    return m.Settings[0].WriteToBytes() + "|" + m.Settings[1].WriteToBytes() + "|" +
           std::to_string(Options().View.ToolbarStyle) + std::to_string(Options().View.DocBar) +
           std::to_string(Options().View.DocBarAlign);
}

TEST_F(ToolbarDropDownsTest, CustomizeToolbarsEditsLiveAndCancelPutsEverythingBack) {
    Run([&](TMainForm& main, TCommandBarBand&, TDoc&) {
        // Taken before the window opens, so that it holds the state Cancel has to restore.
        const std::string before = StoredToolbars();
        ASSERT_TRUE(GetCommandManager().Execute(645));
        TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
        ASSERT_TRUE(form && form->isVisible());
        EXPECT_TRUE(GetCommandManager().Customizing);
        EXPECT_FALSE(main.close()) << "the program stays while the toolbars are customised";
        // The help lines read as sentences, with a single "&" between the two actions.
        EXPECT_EQ(form->InfoLbl2->text().toStdString(),
                  "To resize the toolbar, grab & drag its red border.");
        EXPECT_EQ(form->InfoLbl3->text().toStdString(),
                  "Use drag & drop to reorder icons on the toolbar.");

        // Live edits in the tool-band style, then a switch to classic and more edits there.
        form->CompactChkBx->click();
        // Changes go straight to the live settings, without waiting for OK. Here they land in
        // Settings[0]; after the switch to classic they land in Settings[1].
        EXPECT_EQ(GetToolbarManager()->Settings[0].CompactSpacing, form->CompactChkBx->isChecked());
        EXPECT_TRUE(GetToolbarManager()->Settings[0].Customized);
        EXPECT_TRUE(form->DefBtn->isEnabled());
        form->EnabledListBox->item(1)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(GetToolbarManager()->Settings[0].IsBarHidden(
            form->EnabledListBox->item(1)->data(Qt::UserRole).toInt()));
        form->ClassicBtn->click();
        EXPECT_EQ(Options().View.ToolbarStyle, 1);
        ASSERT_EQ(form->EnabledListBox->count(), 2);
        EXPECT_EQ(form->EnabledListBox->item(0)->text().toStdString(), "Classic toolbars");
        EXPECT_EQ(form->EnabledListBox->item(0)->checkState(), Qt::Checked);
        // The first classic entry is checked and cannot be changed, so the user cannot hide that
        // bar.
        EXPECT_FALSE(form->EnabledListBox->item(0)->flags() & Qt::ItemIsEnabled);
        form->BtnSizeCmbBx->setCurrentIndex(2);
        EXPECT_EQ(GetToolbarManager()->Settings[1].ButtonSize, 2);
        EXPECT_NE(StoredToolbars(), before);

        // Cancel has to undo edits in both styles and the switch of style itself, not just the
        // ones in the style shown last.
        form->CancelBtn->click();
        EXPECT_EQ(TCustomizeToolbarsForm::Instance(), nullptr);
        EXPECT_FALSE(GetCommandManager().Customizing);
        EXPECT_EQ(StoredToolbars(), before);
    });
}

TEST_F(ToolbarDropDownsTest, ACommandFromTheAvailableListDroppedOnTheEditedBarLeavesTheList) {
    Run([&](TMainForm&, TCommandBarBand& band, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(645));
        TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
        ASSERT_NE(form, nullptr);
        form->SelectToolbar(2);
        EXPECT_EQ(form->CustomizedToolbar, 2);
        EXPECT_EQ(GetToolbarManager()->CustomizingCategory, 2);
        ASSERT_FALSE(form->AvailableCommandsBar->isHidden());
        TToolbarSettings& settings = GetToolbarManager()->GetActiveSettings();
        // A copy and not a reference, because it is compared again after the bar has been changed
        // and the change cancelled.
        const std::vector<int32_t> onBar = settings.BarCommandList(2);
        int32_t offered = 0;
        for (TCommandBarButton* b :
             form->AvailableCommandsBar->findChildren<TCommandBarButton*>()) {
            EXPECT_EQ(std::count(onBar.begin(), onBar.end(), b->Command), 0) << b->Command;
            // Takes the first real command. Separators and row breaks are passed over, since the
            // test drops a command and expects that one to leave the list.
            if (!offered && b->Command != TOOLBAR_SEPARATOR && b->Command != TOOLBAR_ROW_BREAK)
                offered = b->Command;
        }
        ASSERT_NE(offered, 0);
        ASSERT_TRUE(DropOnBar(*band.Bars[2], {-1, -1, offered, true}, DROP_AT_END));
        EXPECT_EQ(settings.BarCommandList(2).back(), offered);
        // The window renews its list of available commands later, at idle time. Calling this does
        // it now, so the result can be checked at once.
        form->ProcessPending();
        EXPECT_EQ(form->AvailableCommandsBar->FindControl(offered), nullptr);
        EXPECT_TRUE(form->DefBtn->isEnabled());
        form->CancelBtn->click();
        // The settings are fetched again after Cancel, and the bar is back to the commands it had
        // before the drop.
        EXPECT_EQ(GetToolbarManager()->GetActiveSettings().BarCommandList(2), onBar);
        // The rebuilt bar shows the selection's format at once, not at the next key or click.
        auto* size = dynamic_cast<TCommandBarComboBox*>(band.Bars[2]->FindControl(SIZE_COMBO));
        ASSERT_TRUE(size);
        EXPECT_TRUE(size->isEnabled());
        EXPECT_FALSE(size->currentText().isEmpty());
    });
}

TEST_F(ToolbarDropDownsTest, RestoreDefaultAsksAndOkKeepsTheChanges) {
    Run([&](TMainForm&, TCommandBarBand&, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(646));
        TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
        ASSERT_NE(form, nullptr);
        form->CatNamesChkBx->click();
        // Read after the click, so this is the changed value. Restoring the defaults must turn it
        // round.
        const bool banners = GetToolbarManager()->Settings[0].Banners;
        const std::string changed = StoredToolbars();

        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        Box.Answers.push_back(mrNo);
        form->DefBtn->click();
        ASSERT_FALSE(Box.Asked.empty());
        EXPECT_EQ(Box.Asked.back().Text,
                  "Do you want to restore the original toolbar settings of Velmoran?");
        EXPECT_EQ(StoredToolbars(), changed);

        Box.Answers.push_back(mrYes);
        form->DefBtn->click();
        EXPECT_NE(GetToolbarManager()->Settings[0].Banners, banners);
        EXPECT_FALSE(GetToolbarManager()->Settings[0].Customized);
        EXPECT_FALSE(form->DefBtn->isEnabled());

        // The defaults are back, so one more change is made to give OK something to keep.
        form->CatNamesChkBx->click();
        const std::string kept = StoredToolbars();
        form->OkBtn->click();
        EXPECT_EQ(TCustomizeToolbarsForm::Instance(), nullptr);
        EXPECT_EQ(StoredToolbars(), kept);
    });
}

// Sends one step of a drag with the left button, so presses, moves and releases can be put
// together by the caller. The point is relative to the widget and may lie outside it, as when a
// border is pulled outwards: the event goes straight to the widget, whatever is under the point.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The edited bar's red border and a box's edge are dragged to new widths, and
// double-clicked back to their defaults; the hint tells the width in pixels.
TEST_F(ToolbarDropDownsTest, DraggedBordersAndBoxEdgesSetWidthsWhileCustomising) {
    EXPECT_EQ(FormatPixelsHint(120), "120 pixels");
    Run([&](TMainForm&, TCommandBarBand& band, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(645));
        TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->InfoLbl2->text(),
                  QStringLiteral("To resize the toolbar, grab & drag its red border."));
        int32_t toolbar = -1;
        // Stops at the first visible bar that holds the font box, because both the bar's border
        // and the box's edge are dragged below. toolbar stays -1 when there is none, and the
        // ASSERT then ends the test.
        for (int32_t t = 0; t < TOOLBAR_COUNT && toolbar < 0; ++t)
            if (band.Bars[t] && band.Bars[t]->isVisible() && band.Bars[t]->FindControl(FONT_COMBO))
                toolbar = t;
        ASSERT_GE(toolbar, 0);
        form->SelectToolbar(toolbar);
        ASSERT_EQ(form->CustomizedToolbar, toolbar);
        TToolbarSettings& s = GetToolbarManager()->GetActiveSettings();
        const TToolbarLayout layout = GetToolbarManager()->ActiveLayout();
        const int32_t standard = layout.GetBarDefaultWidth(toolbar);
        // Cleared so that the check after the drag shows that the drag itself marks the settings
        // as customised.
        s.Customized = false;

        TCommandBar& bar = *band.Bars[toolbar];
        const int32_t start = bar.width();
        // The last column of pixels on the right lies within the handle; the middle of the bar
        // does not.
        const QPoint edge(bar.width() - 1, bar.height() / 2);
        ASSERT_TRUE(bar.InWidthHandle(edge));
        EXPECT_FALSE(bar.InWidthHandle(QPoint(bar.width() / 2, bar.height() / 2)));
        SendMouse(bar, QEvent::MouseButtonPress, edge);
        SendMouse(bar, QEvent::MouseMove, edge + QPoint(60, 0));
        // While the button is down the new width is offered by the bar alone, here start + 60. It
        // is stored on release, after which -1 says that no drag is under way.
        EXPECT_EQ(bar.DraggedWidth(), start + 60);
        ASSERT_NE(bar.DragGuide(), nullptr);
        EXPECT_TRUE(bar.DragGuide()->isVisible());
        SendMouse(bar, QEvent::MouseButtonRelease, edge + QPoint(60, 0));
        EXPECT_EQ(bar.DraggedWidth(), -1);
        EXPECT_EQ(s.BarWidths[toolbar], start + 60);
        EXPECT_TRUE(s.Customized);
        EXPECT_TRUE(form->DefBtn->isEnabled());
        EXPECT_EQ(band.Bars[toolbar]->width(), start + 60); // built again at its width
        // Dragged back to exactly its default width: the default is stored, not the number.
        form->BarResized(toolbar, standard);
        // A stored 0 means the default width.
        EXPECT_EQ(s.BarWidths[toolbar], 0);
        // Gives the bar a width other than the default, so that the double click has something to
        // reset.
        form->BarResized(toolbar, standard + 30);
        const QPoint edge2(band.Bars[toolbar]->width() - 1, bar.height() / 2);
        SendMouse(*band.Bars[toolbar], QEvent::MouseButtonDblClick, edge2);
        EXPECT_EQ(s.BarWidths[toolbar], 0);

        // The font box's edge: the width is kept for the box and the bars follow at idle time.
        auto* font =
            dynamic_cast<TCommandBarComboBox*>(band.Bars[toolbar]->FindControl(FONT_COMBO));
        ASSERT_NE(font, nullptr);
        // Taken before the box has been resized, so it is also the width that the double click at
        // the end has to bring back.
        const int32_t boxWidth = font->width();
        const QPoint boxEdge(font->width() - 2, font->height() / 2);
        SendMouse(*font, QEvent::MouseButtonPress, boxEdge);
        SendMouse(*font, QEvent::MouseMove, boxEdge + QPoint(-30, 0));
        SendMouse(*font, QEvent::MouseButtonRelease, boxEdge + QPoint(-30, 0));
        // The layout knows the new width as soon as the button is released, while the box on the
        // bar gets it once the pending work is done. Pulling the edge 30 pixels to the left makes
        // the box 30 narrower.
        EXPECT_EQ(GetToolbarManager()->ActiveLayout().GetComboWidth(toolbar, FONT_COMBO),
                  boxWidth - 30);
        form->ProcessPending();
        // Fetched again, since the bars have been built anew and the earlier pointer belongs to
        // the old box.
        font = dynamic_cast<TCommandBarComboBox*>(band.Bars[toolbar]->FindControl(FONT_COMBO));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->width(), boxWidth - 30);
        SendMouse(*font, QEvent::MouseButtonDblClick, QPoint(font->width() - 2, 5));
        form->ProcessPending();
        EXPECT_EQ(GetToolbarManager()->ActiveLayout().GetComboWidth(toolbar, FONT_COMBO), boxWidth);
        form->CancelBtn->click();
    });
}

TEST_F(ToolbarDropDownsTest, LoggingOutClosesCustomizeToolbarsKeepingItsChanges) {
    Run([&](TMainForm& main, TCommandBarBand&, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(645));
        TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
        ASSERT_NE(form, nullptr);
        form->ExtHintsChkBx->click();
        const std::string changed = StoredToolbars();
        // Ending the session goes through although the window is open, where an ordinary close is
        // refused. It closes the window as OK would: the changed settings stay.
        EXPECT_TRUE(main.EndSession());
        EXPECT_EQ(TCustomizeToolbarsForm::Instance(), nullptr);
        EXPECT_EQ(StoredToolbars(), changed);
    });
}

} // namespace
} // namespace vel
