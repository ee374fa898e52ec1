/*
 * Checks which commands are enabled for a given state of the document and program, and which
 * reason code a refusal gives. The fixture installs the rules on a command manager and feeds them
 * from a fake document, a set of environment callbacks and a fake clipboard. Most cases are table
 * rows: Run resets the document and environment, applies the row's setup, asks the manager and
 * compares the answer and the reason. Program options, the clipboard and the manager's state flags
 * are not reset between rows, so a change to them lasts for the rest of the test.
 */
#include "shell/EnablingRules.h"

#include "core/Settings.h"
#include "shell/Command.h"
#include "shell/NavigationCommands.h"
#include "tests/shell/FakeCommandDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vel {
namespace {

// A fake clipboard: whether it can be opened, what it holds, and how often it was read.
struct TFakeClipboard : TPasteProbe {
    // Opens set to false plays a clipboard held by another program. Other answers
    // PastingOtherData, which is a separate question and does not count as a read.
    bool Opens = true, HasData = false, Other = false;
    uint8_t Kind = 255;
    int Probes = 0;
    // Counts the attempt even when it fails. On failure neither output is written, so a caller can
    // keep the answer it had before.
    bool Probe(bool& hasData, uint8_t& tableKind) override {
        ++Probes;
        if (!Opens) return false;
        hasData = HasData;
        tableKind = Kind;
        return true;
    }
    bool PastingOtherData() const override { return Other; }
};

using TSetup = std::function<void(TFakeCommandDoc&, TEnablingEnvironment&, TCommandManager&)>;
// One question to the manager: the state to build, the command to ask about and the expected
// answer. Setup runs after the reset, so it states only what differs from an empty document and an
// empty environment.
struct TCase {
    const char* What;
    int32_t Id;
    TSetup Setup;
    bool Enabled;
    uint8_t Reason = 0; // checked when refused
};

// For rows that test the bare default state. Run calls each Setup without checking it, and an
// empty std::function would throw when called.
const TSetup Nothing = [](TFakeCommandDoc&, TEnablingEnvironment&, TCommandManager&) {};

class EnablingRulesTest : public ::testing::Test {
protected:
    EnablingRulesTest() : saved(Options()), rules(manager) {
        // Covers the command blocks with handlers that do nothing, since the tests only ask
        // whether a command is enabled and never run one.
        for (const TCommandBlockRange& block : CommandBlockRanges)
            manager.RegisterHandler({block.First, block.Last, [](int32_t) {}, {}});
        // Looked up through a callback, so a test can take the document away after Install just by
        // clearing hasDoc.
        rules.Document = [this]() -> TCommandDocQueries* { return hasDoc ? &doc : nullptr; };
        rules.Clipboard = &clipboard;
        rules.RequestUIUpdate = [this] { ++updatesRequested; };
        rules.Install();
    }
    // The options belong to the whole process, so the values saved by the constructor are put back
    // here, whatever the rows changed.
    ~EnablingRulesTest() override { Options() = saved; }

    // Each case starts from a new empty document and an empty environment.
    void Run(const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            // Assigns into the same object, so the pointer handed out by the Document callback
            // stays valid from row to row.
            doc = TFakeCommandDoc();
            // Also drops the callbacks the previous row installed, which would otherwise go on
            // answering for this one.
            rules.Environment = {};
            manager.MainFormMode = mmNormal;
            c.Setup(doc, rules.Environment, manager);
            // No row expects 255, so a refusal that writes no reason fails the check instead of
            // passing on the reason of an earlier row. It also tells a written reason of 0 from
            // none at all.
            manager.UnavailableReason[0] = 255;
            EXPECT_EQ(manager.IsEnabled(c.Id), c.Enabled) << c.Id << ": " << c.What;
            if (!c.Enabled) {
                EXPECT_EQ(manager.UnavailableReason[0], c.Reason) << c.Id << ": " << c.What;
            }
        }
    }

    TOptions saved;
    // Declared before the rules because they are constructed with a reference to it; members are
    // built in this order and destroyed in reverse.
    TCommandManager manager;
    TEnablingRules rules;
    TFakeCommandDoc doc;
    TFakeClipboard clipboard;
    // Run does not set this back, so a test that clears it should do so after its last table.
    bool hasDoc = true;
    int updatesRequested = 0;
};

TEST_F(EnablingRulesTest, FilesAndSpellingCommands) {
    // The German row has no thesaurus installed either, yet expects 30 and not 31: the language is
    // checked before the installation. The row for command 828 clears an option bit, which stays
    // cleared for the rows below it.
    Run({
        {"save, nothing changed", 180, Nothing, false, 1},
        {"save, changed", 180, [](auto& d, auto&, auto&) { d.Saving = true; }, true},
        {"save all, nothing to save", 220, Nothing, false, 2},
        {"save all, the Davevu Vode changed", 220,
         [](auto&, auto& e, auto&) {
             // The document itself has nothing to save here, so these two answers alone turn the
             // refusal with reason 2 into an enabled command.
             e.DavevuVodeLoaded = [] { return true; };
             e.DavevuVodeNeedsSaving = [] { return true; };
         },
         true},
        {"pick format under the brush", 706,
         [](auto&, auto&, auto& m) { m.MainFormMode = mmFormatBrush; }, false, 23},
        {"spelling menu caption", 811, Nothing, false, 0},
        {"underline misspellings, not checking as you type", 828,
         [](auto&, auto&, auto&) { Options().SpellcheckFlags2 &= ~0x80; }, false, 114},
        {"add to dictionary, word not misspelt", 816, Nothing, false, 79},
        {"add to dictionary, caret word misspelt", 816,
         [](auto&, auto& e, auto&) { e.CaretWordMisspelt = [] { return true; }; }, true},
        {"Vozez Adid without selection", 864, Nothing, false, 7},
        {"Vozez Adid over mixed languages", 864,
         [](auto& d, auto&, auto&) {
             // The selection is needed to get past reason 7, which the row above expects; only
             // then does the undefined language count, with reason 80.
             d.Selection = true;
             d.Language = UNDEFINED_VALUE;
         },
         false, 80},
        {"thesaurus for German text", 880, [](auto& d, auto&, auto&) { d.Language = 1031; }, false,
         30},
        {"thesaurus not installed", 880, Nothing, false, 31},
        {"thesaurus, English UK", 880,
         [](auto& d, auto& e, auto&) {
             // The language alone is not enough: with nothing reported as installed, the command
             // would still be refused with 31.
             d.Language = 2057;
             e.ThesaurusFound = [] { return true; };
         },
         true},
        {"favourite of the Davevu Vode", 1260, [](auto& d, auto&, auto&) { d.DavevuVode = true; },
         false, 19},
        {"favourite of a new document", 1260, [](auto& d, auto&, auto&) { d.OnDisk = false; },
         false, 77},
        {"favourite while a project is open", 1260,
         [](auto& d, auto& e, auto&) {
             // The same unsaved document was refused with 77 in the row above; an open project
             // lifts that refusal.
             d.OnDisk = false;
             e.ProjectOpen = [] { return true; };
         },
         true},
        {"project command without a project", 1314, Nothing, false, 110},
        {"new document needs nothing", 100, Nothing, true},
    });
    // Taken away after the table, since its rows need a document. Opening a file stays enabled,
    // while saving is refused with reason 0.
    hasDoc = false;
    EXPECT_TRUE(manager.IsEnabled(120)) << "open needs no document";
    EXPECT_FALSE(manager.IsEnabled(180));
    EXPECT_EQ(manager.UnavailableReason[0], 0);
}

TEST_F(EnablingRulesTest, EditingCommandsRefuseWithTheFirstFailingReason) {
    // Rows about the later rules need both fields: a selection without Spans is refused as lying
    // inside one paragraph, with reason 12, before those rules are reached.
    const auto selected = [](TFakeCommandDoc& d) {
        d.Selection = true;
        d.Spans = true;
    };
    Run({
        {"copy without selection", 3340, Nothing, false, 7},
        {"copy of row ends", 3340,
         [](auto& d, auto&, auto&) {
             d.Selection = true;
             d.RowEnds = true;
         },
         false, 8},
        {"page break in a header", 3080, [](auto& d, auto&, auto&) { d.HeaderFooter = true; },
         false, 24},
        {"page break over notes", 3080, [](auto& d, auto&, auto&) { d.Footnotes = 1; }, false, 25},
        {"select page in draft", 3805, [](auto& d, auto&, auto&) { d.View = 1; }, false, 3},
        {"undo with nothing done", 3840, Nothing, false, 5},
        {"redo with nothing undone", 3860, Nothing, false, 6},
        {"undo", 3840, [](auto& d, auto&, auto&) { d.Undo = true; }, true},
        {"join inside one paragraph", 3920, [](auto& d, auto&, auto&) { d.Selection = true; },
         false, 12},
        {"join over a multiple selection", 3920,
         [](auto& d, auto&, auto&) {
             // Spans is left off, so reason 12 would fit as well. The expected 11 shows that the
             // multiple selection is tested first.
             d.Selection = true;
             d.Single = false;
         },
         false, 11},
        {"join across cells", 3920,
         [selected](auto& d, auto&, auto&) {
             selected(d);
             d.Table = 1;
             d.DifferentCells = true;
         },
         false, 13},
        {"join across notes", 3920,
         [selected](auto& d, auto&, auto&) {
             // Both fields matter: the selection is in the notes and does not stay within one of
             // them. The sort row below needs only NoteStory to be refused, and with another
             // reason, 14.
             selected(d);
             d.NoteStory = true;
             d.SameNote = false;
         },
         false, 15},
        {"join", 3920, [selected](auto& d, auto&, auto&) { selected(d); }, true},
        {"sort in notes", 3930,
         [selected](auto& d, auto&, auto&) {
             selected(d);
             d.NoteStory = true;
         },
         false, 14},
        {"sort over breaks", 3930,
         [selected](auto& d, auto&, auto&) {
             selected(d);
             d.Breaks = true;
         },
         false, 18},
        {"duplicate with the note's end", 3500,
         [](auto& d, auto&, auto&) {
             d.Selection = true;
             d.NoteEnd = true;
         },
         false, 16},
        {"paste from the Davevu Vode inside it", 3480,
         [](auto& d, auto&, auto&) { d.DavevuVode = true; }, false, 19},
        {"paste from an empty Davevu Vode", 3480, Nothing, false, 20},
        {"next bookmark, none", 4511, Nothing, false, 64},
        {"rename bookmark, two highlighted", 4530,
         [](auto& d, auto& e, auto&) {
             // Gives 2 for whichever page is asked about. The next row leaves the callback out and
             // expects 102, so none and too many have different reasons.
             d.Bookmarks = true;
             e.Highlighted = [](TBoardPage) { return 2; };
         },
         false, 94},
        {"rename bookmark, none highlighted", 4530,
         [](auto& d, auto&, auto&) { d.Bookmarks = true; }, false, 102},
        {"edit hyperlink, two selected", 4541, [](auto& d, auto&, auto&) { d.Hyperlinks = 2; },
         false, 34},
        {"hyperlink back, no history", 4546, Nothing, false, 32},
        {"update page numbers of a TOC without PAGEREF", 4630,
         [](auto& d, auto&, auto&) { d.Tocs = 1; }, false, 58},
        {"TOC command without a TOC", 4620, Nothing, false, 97},
        {"convert endnote with a footnote too", 5057,
         [](auto& d, auto&, auto&) {
             // One note of each kind: the footnote in the selection is what makes converting the
             // endnote fail.
             d.Endnotes = 1;
             d.Footnotes = 1;
         },
         false, 82},
        {"go to footnote, none", 5075, Nothing, false, 81},
        {"go to footnote, several", 5075, [](auto& d, auto&, auto&) { d.Footnotes = 2; }, false,
         36},
        {"edit index entry, none", 5305, Nothing, false, 95},
        {"edit index entry, two highlighted", 5305,
         [](auto& d, auto& e, auto&) {
             d.IndexEntries = true;
             e.Highlighted = [](TBoardPage) { return 2; };
         },
         false, 96},
        {"sort index alphabetically", 5316, [](auto& d, auto&, auto&) { d.IndexEntries = true; },
         true},
        {"lock, nothing to lock", 5350, Nothing, false, 7},
        {"lock again what is locked", 5351,
         [](auto& d, auto&, auto&) {
             // A selection is there, so the missing selection is not the cause; the refusal with
             // 101 comes from there being nothing unlocked left in it.
             d.Locked = true;
             d.Selection = true;
             d.Unlocked = false;
         },
         false, 101},
        {"new bookmark on a row end", 4531, [](auto& d, auto&, auto&) { d.AtRowEnd = true; }, false,
         8},
        {"paste formatting, nothing copied", 3511, Nothing, false, 78},
        {"Davevu Vode options need no document", 3486, Nothing, true},
    });
}

TEST_F(EnablingRulesTest, PasteReadsTheClipboardOnlyWhenAsked) {
    // The first question reads the clipboard without the test setting the flag. The answer is then
    // kept, so the second question leaves the count at 1.
    EXPECT_FALSE(manager.IsEnabled(3360));
    EXPECT_EQ(manager.UnavailableReason[0], 9);
    EXPECT_EQ(clipboard.Probes, 1);
    EXPECT_FALSE(manager.IsEnabled(3360));
    EXPECT_EQ(clipboard.Probes, 1) << "read again only after the clipboard changed";

    clipboard.HasData = true;
    // Without this flag the new content would go unnoticed and the kept answer, nothing to paste,
    // would stand.
    manager.StateFlags |= sfReadClipboard;
    EXPECT_TRUE(manager.IsEnabled(3360));

    // Held by another program: the old answer stands, and an update is asked for.
    clipboard.Opens = false;
    // Emptied as well, so that the enabled answer below can only be the kept one and not a fresh
    // read.
    clipboard.HasData = false;
    manager.StateFlags |= sfReadClipboard;
    EXPECT_TRUE(manager.IsEnabled(3360));
    EXPECT_EQ(updatesRequested, 1);
    // The flag has to survive a failed read, or the rules would never try again. Once the
    // clipboard opens, the next question reads it, finds nothing and clears the flag.
    EXPECT_NE(manager.StateFlags & sfReadClipboard, 0u);
    clipboard.Opens = true;
    EXPECT_FALSE(manager.IsEnabled(3360));
    EXPECT_EQ(manager.StateFlags & sfReadClipboard, 0u);

    clipboard.Other = true; // a drag is examined
    // The last read found nothing to paste and no new one is due, so this answer comes from
    // PastingOtherData.
    EXPECT_TRUE(manager.IsEnabled(3400));
}

TEST_F(EnablingRulesTest, TablePastesNeedATableCopyAndTheCaretInATable) {
    clipboard.HasData = true;
    // The copy's kind and the caret's place, then the expected answers for command 3381, paste as
    // rows, and 3382, paste as columns. Kind 1 allows both, while kind 2 allows only the first.
    struct TRow {
        uint8_t Kind;
        bool InTable, Selection;
        int32_t Merged;
        bool Rows, Columns;
    };
    const TRow rows[] = {
        {255, true, false, 0, false, false}, // no table copy
        {2, false, false, 0, false, false},  // caret outside tables
        {2, true, true, 0, false, false},    // a selection
        {2, true, false, 0, true, false},    // rows: not as columns
        {1, true, false, 0, true, true},     // whole columns
        {3, true, false, 1, true, false},    // a merged cell in the caret's row
    };
    for (const TRow& r : rows) {
        clipboard.Kind = r.Kind;
        // Forces a new read for each row; otherwise the kind read for the first row, 255, would
        // answer for all of them.
        manager.StateFlags |= sfReadClipboard;
        doc.InTable = r.InTable;
        doc.Selection = r.Selection;
        doc.MergedCells = r.Merged;
        // The cast prints the kind as a number; streamed as uint8_t it would come out as a
        // character.
        EXPECT_EQ(manager.IsEnabled(3381), r.Rows) << int(r.Kind);
        EXPECT_EQ(manager.IsEnabled(3382), r.Columns) << int(r.Kind);
    }
}

TEST_F(EnablingRulesTest, ViewCommands) {
    // Shared by the rows that differ only in the command. They capture it by value and apply it to
    // the environment Run has just emptied.
    const auto fullScreen = [](TEnablingEnvironment& e) { e.FullScreen = [] { return true; }; };
    Run({
        {"special symbols in preview", 6000, [](auto& d, auto&, auto&) { d.Preview = true; }, false,
         26},
        {"margin borders in draft", 6020, [](auto& d, auto&, auto&) { d.View = 1; }, false, 3},
        {"ruler in wrapped draft", 6060, [](auto& d, auto&, auto&) { d.View = 2; }, false, 28},
        {"ruler in full screen", 6060, [fullScreen](auto&, auto& e, auto&) { fullScreen(e); },
         false, 27},
        {"vertical ruler in draft", 6065, [](auto& d, auto&, auto&) { d.View = 1; }, false, 3},
        {"toolbars in full screen", 6070, [fullScreen](auto&, auto& e, auto&) { fullScreen(e); },
         false, 27},
        {"toolbar position without bands", 6075, Nothing, false, 116},
        {"toolbar position in full screen", 6076,
         [fullScreen](auto&, auto& e, auto&) { fullScreen(e); }, false, 27},
        {"toolbar style", 6078, Nothing, true},
        {"toolbar style with the toolbars hidden", 6079,
         [](auto&, auto& e, auto&) { e.ToolbarsHidden = [] { return true; }; }, false, 115},
        {"horizontal scroll bar at page width", 6080, [](auto& d, auto&, auto&) { d.Zoom = 1; },
         false, 107},
        {"whole page in draft", 6172, [](auto& d, auto&, auto&) { d.View = 1; }, false, 3},
        {"Control Board in full screen", 6500,
         [fullScreen](auto&, auto& e, auto&) { fullScreen(e); }, false, 27},
        {"document map not open", 6571, Nothing, false, 104},
        {"document map without headings, two levels", 6570,
         [](auto&, auto& e, auto&) {
             // The map has to be ready, or the refusal would be that it is not open. With two
             // levels asked for and no headings in the document, the reason is 60.
             e.DocumentMapReady = [] { return true; };
             e.DocumentMapLevels = [] { return 2; };
         },
         false, 60},
        {"header command outside headers", 7310, Nothing, false, 92},
        {"same as previous in the first section", 7340,
         [](auto& d, auto&, auto&) { d.HeaderFooter = true; }, false, 33},
        {"show more selections, all visible", 8050,
         [](auto& d, auto&, auto&) { d.Selection = true; }, false, 10},
        {"close Spotlight, off", 8122, Nothing, false, 103},
        {"Full Screen needs nothing", 7000, Nothing, true},
    });
    // Set after the table, because Run would leave it on for the rows that expect a refusal.
    // Command 6060 was refused with 27 in full screen above; with this bit on it is enabled there.
    Options().View.FS_GUI = 1 << 2; // rulers stay in full screen
    rules.Environment.FullScreen = [] { return true; };
    EXPECT_TRUE(manager.IsEnabled(6060));
}

// What the rules read of the program itself: the browse object, the width of the document's
// view against its pages, the Document Bar's place in Full Screen.
TEST_F(EnablingRulesTest, BrowsingTheHorizontalBarAndTheDocumentBarFollowTheProgram) {
    // Builds a setup from its arguments and captures them by value, since the returned function
    // runs long after this call has ended. The browse object is an option that Run does not reset,
    // so each browsing row states its own.
    const auto browse = [](int32_t view, uint8_t object) {
        return [view, object](TFakeCommandDoc& d, TEnablingEnvironment&, TCommandManager&) {
            d.View = view;
            Options().Internal.NavObjType = object;
        };
    };
    const auto zoomed = [](bool narrow) {
        return [narrow](TFakeCommandDoc& d, TEnablingEnvironment&, TCommandManager&) {
            // With an explicit zoom the answer follows the width: a view narrower than the page
            // enables the bar, and a view that shows the whole page refuses it.
            d.Zoom = 0; // an explicit zoom factor
            d.Narrow = narrow;
        };
    };
    const auto docBarInFullScreen = [](uint8_t place) {
        return [place](TFakeCommandDoc&, TEnablingEnvironment& e, TCommandManager&) {
            e.FullScreen = [] { return true; };
            // Both option fields are cleared so that nothing else can keep the bar available. Only
            // its place then decides: 0, in the toolbars, is enabled and 1, at the top, is
            // refused.
            Options().View.FS_GUI = 0; // nothing kept in Full Screen
            Options().View.ViewFlags = 0;
            Options().View.DocBarAlign = place;
        };
    };
    constexpr int32_t printLayout = 0, draft = 1;
    // The view matters only for some browse objects: in Draft, going to the next page is refused
    // while going to the next heading is enabled, through the same command 4226.
    Run({
        {"next page in Draft view", 4226, browse(draft, boPage), false, erNotPrintLayout},
        {"previous page in Print Layout", 4225, browse(printLayout, boPage), true},
        {"next heading in Draft view", 4226, browse(draft, boHeading), true},
        {"horizontal bar, the page wider than the view", 6080, zoomed(true), true},
        {"horizontal bar, the whole page in view", 6080, zoomed(false), false, erPageWidthVisible},
        {"Document Bar in the toolbars in Full Screen", 6100, docBarInFullScreen(0), true},
        {"Document Bar at the top in Full Screen", 6100, docBarInFullScreen(1), false,
         erFullScreen},
    });
}

TEST_F(EnablingRulesTest, ParagraphAndFontCommands) {
    // A caret on a row end refuses alignment with reason 8 but leaves the new style command
    // enabled, so that check belongs to single commands and not to the whole block.
    Run({
        {"alignment on a row end", 9080, [](auto& d, auto&, auto&) { d.AtRowEnd = true; }, false,
         8},
        {"new style on a row end", 9600, [](auto& d, auto&, auto&) { d.AtRowEnd = true; }, true},
        {"indent under the brush", 9100,
         [](auto&, auto&, auto& m) { m.MainFormMode = mmFormatBrush; }, false, 23},
        {"paste paragraph format, nothing copied", 9040, Nothing, false, 22},
        {"promote without lists", 9340, Nothing, false, 42},
        {"demote without a style for the level", 9341,
         [](auto& d, auto&, auto&) {
             // The reason comes from the document: the rule passes on the 44 given here. Lists
             // must be set too, or the refusal would be the 42 of the row above.
             d.Lists = true;
             d.MoveReason = 44;
         },
         false, 44},
        {"restart a style-controlled list", 9350,
         [](auto& d, auto&, auto&) {
             // StyleList is what brings reason 46: the list is there, but a style controls it. The
             // next row has a plain list and fails with 48, for want of an earlier one.
             d.List = true;
             d.StyleList = true;
         },
         false, 46},
        {"resume without an earlier list", 9351, [](auto& d, auto&, auto&) { d.List = true; },
         false, 48},
        {"number size, largest", 9373, Nothing, false, 41},
        {"picture bullet missing", 9532,
         [](auto& d, auto&, auto&) { d.List = d.Level = d.Bullet = true; }, false, 45},
        {"select level of mixed levels", 9564, [](auto& d, auto&, auto&) { d.List = true; }, false,
         37},
        {"delete the default style", 9610,
         [](auto&, auto& e, auto&) {
             // Exactly one style is highlighted, so the number of highlighted styles is not the
             // cause; being the default style is, with reason 70.
             e.Highlighted = [](TBoardPage) { return 1; };
             e.HighlightedStyleIsDefault = [] { return true; };
         },
         false, 70},
        {"list page command, nothing highlighted", 9330, Nothing, false, 71},
        {"bold on a row end", 12120, [](auto& d, auto&, auto&) { d.AtRowEnd = true; }, false, 8},
        {"paste font format, nothing copied", 12040, Nothing, false, 21},
        {"shrink a one-page document", 12310, Nothing, false, 4},
        {"shrink in draft", 12310, [](auto& d, auto&, auto&) { d.View = 1; }, false, 3},
        {"recent languages need nothing", 12600, Nothing, true},
    });
}

TEST_F(EnablingRulesTest, ObjectAndWindowCommands) {
    // Several table rows, such as 16110 with 50, expect the very number the fake document
    // supplies, so those rules pass the document's reason through. Rows that expect 0 still prove
    // that a reason was written, because Run puts 255 there first.
    Run({
        {"picture command without pictures", 15000, Nothing, false, 87},
        {"horizontal line format without a line", 15110, Nothing, false, 117},
        {"horizontal line format with a line", 15110, [](auto& d, auto&, auto&) { d.Lines = 1; },
         true},
        {"reduce to 16 colours a 16-colour picture", 15053,
         [](auto& d, auto&, auto&) {
             // This row and the next mark the limit: a picture with 16 colours has nothing to
             // reduce and is refused with 88, while 17 colours is enough to enable the command.
             d.Pictures = 1;
             d.Colours = 16;
         },
         false, 88},
        {"reduce to 16 colours a 17-colour picture", 15053,
         [](auto& d, auto&, auto&) {
             d.Pictures = 1;
             d.Colours = 17;
         },
         true},
        {"section break type without a break", 15651, Nothing, false, 89},
        {"merge sections, one section", 15662, Nothing, false, 65},
        {"merge the first section", 15662,
         [](auto& d, auto& e, auto&) {
             // Two sections get past reason 65, which the row above expects for a single one. What
             // is left is that the highlighted section is the first, with reason 67.
             d.Sections = 2;
             e.Highlighted = [](TBoardPage) { return 1; };
             e.SectionHighlightedIsFirst = [] { return true; };
         },
         false, 67},
        {"insert table inside a table", 15900, [](auto& d, auto&, auto&) { d.InTable = true; },
         false, 13},
        {"table command outside tables", 15910, Nothing, false, 86},
        {"merge cells takes the document's reason", 16110,
         [](auto& d, auto&, auto&) { d.TableReason = 50; }, false, 50},
        {"delete whole rows", 16150, [](auto& d, auto&, auto&) { d.TableKind = 2; }, true},
        {"split cells on a row end", 16111,
         [](auto& d, auto&, auto&) {
             // The table condition is met, so the refusal comes from the caret standing on a row
             // end.
             d.OneTable = true;
             d.AtRowEnd = true;
         },
         false, 8},
        {"distribute rows of one row", 16155,
         [](auto& d, auto&, auto&) {
             d.OneTable = true;
             d.TableReason = 53;
         },
         false, 53},
        {"repeat header rows from the middle", 16190,
         [](auto& d, auto&, auto&) { d.OneTable = true; }, false, 93},
        {"palette command, empty palette", 15830, Nothing, false, 74},
        {"add format under the brush", 15800,
         [](auto&, auto&, auto& m) { m.MainFormMode = mmFormatBrush; }, false, 23},
        {"minimise all, nothing to minimise", 90060, Nothing, false, 84},
        {"side by side with one document", 90400,
         [](auto&, auto& e, auto&) { e.OpenDocuments = [] { return 1; }; }, false, 29},
        {"maximise the maximised window", 90162,
         [](auto&, auto& e, auto&) { e.ActiveWindowState = [] { return 2; }; }, false, 0},
        {"check for updates without the library", 101210, Nothing, false, 0},
        {"about box", 101000, Nothing, true},
    });
    // Activate document n needs n documents.
    int32_t open = 8;
    // Captures the local count by reference, so the change from 8 to 9 is seen at the next
    // question without installing anything again. The two answers show that command 90113 stands
    // for the ninth document. The callback must not run after this test body has ended.
    rules.Environment.OpenDocuments = [&open] { return open; };
    EXPECT_FALSE(manager.IsEnabled(90113));
    open = 9;
    EXPECT_TRUE(manager.IsEnabled(90113));
}

} // namespace
} // namespace vel
