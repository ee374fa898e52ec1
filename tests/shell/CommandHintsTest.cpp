/*
 * Checks the texts the command manager gives for a command: short hints, hot keys, reasons for
 * being unavailable, captions and the rich hints built from all of these. The fixture gives every
 * command block an empty handler, so a refusal comes from the command's own conditions and not
 * from a missing handler. What a hint says also depends on program-wide state, such as the
 * options, the Format Brush and the portable mode, so the fixture resets that state around each
 * test. Tests start without a document and call WithDocument when they need one.
 */
#include "shell/Command.h"

#include "core/PortableMode.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/ColorManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vel {
namespace {

// A packed string table as the resource compiler writes it (ids ascending).
std::vector<uint8_t> PackTable(const std::vector<std::pair<int32_t, std::string>>& entries) {
    // The layout is a count, then n ids, then n words, then the text bytes, so the texts start at
    // 4 + 8n. Each word holds the text's offset above its length in the low ten bits: for a single
    // entry of 5 characters the text starts at 12 and the word is 12 << 10 | 5 = 12293. A text
    // must stay below 1024 bytes or its length would run into the offset.
    const size_t n = entries.size();
    std::vector<uint8_t> bytes(4 + 8 * n);
    // The data pointer is fetched anew at each call because appending a text may move the buffer.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put(0, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        put(4 + 4 * i, static_cast<uint32_t>(entries[i].first));
        // The offset is the buffer's size before this text is appended, so the word must be
        // written before the insert.
        put(4 + 4 * n + 4 * i,
            static_cast<uint32_t>(bytes.size() << 10 | entries[i].second.size()));
        bytes.insert(bytes.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return bytes;
}

// Hot keys: Ctrl+N for 100, Ctrl+Shift+P for the print preview.
int32_t FakeHotKey(int32_t command) {
    // The low byte carries the modifiers and the next one the key; the shift binds tighter than
    // the or, giving 4 | (78 << 8) = 19972 for Ctrl+N.
    if (command == 100) return 4 | 'N' << 8;
    if (command == 290) return 5 | 'P' << 8;
    // Zero means that the command has no hot key, and its text is then empty.
    return 0;
}

// Holds a manager that can run nothing real but answers every question about its commands.
class CommandHintsTest : public ::testing::Test {
protected:
    // The options are copied before a test can change them, and the destructor writes the copy
    // back.
    CommandHintsTest() : saved(Options()) {
        // The Format Brush's formats are the program's: another test may have loaded it.
        FormatBrushState() = TFormatBrushState();
        manager.Environment.FirstHotKey = FakeHotKey;
        for (const TCommandBlockRange& block : CommandBlockRanges)
            manager.RegisterHandler(
                {block.First, block.Last, [](int32_t) {}, [](int32_t, const std::any&) {}});
    }
    ~CommandHintsTest() override {
        Options() = saved;
        FormatBrushState() = TFormatBrushState();
        // The document is a member and dies after this body, so it must be off the command stack
        // by then.
        if (pushed) PopCommandDocument();
        SetPortableMode(false);
    }
    // The flag lets the destructor pop just what was pushed, leaving entries of others alone.
    void WithDocument() {
        PushCommandDocument(&doc);
        pushed = true;
    }

    TOptions saved;
    TCommandManager manager;
    TDoc doc;
    bool pushed = false;
};

TEST_F(CommandHintsTest, ShortNamesWithHotKeysAndCategories) {
    struct TCase {
        int32_t Id;
        bool HotKey, Quiet, Category;
        const char* Hint;
    };
    // With Quiet set an id without a name gives an empty text instead of "Unknown command", as 700
    // and the second 99999 show. The extras come in a fixed order: name, hot key, category.
    const TCase cases[] = {
        {100, false, false, false, "Create a new document"},
        {100, true, false, false, "Create a new document (Ctrl+N)"},
        {100, true, false, true, "Create a new document (Ctrl+N) (Category: File)"},
        {4537, false, false, false, "New bookmark"}, // named as 4531
        {5301, false, false, false, "New index entry"},
        {3510, false, false, true, "Copy all formatting (Category: Font)"}, // the lower index
        {4620, false, false, true, "Update entire Table of Contents (Category: Table of Contents)"},
        {9520, false, false, false, "Associate style \"%s\" with highlighted list format"},
        {291, true, false, false, "Close Print Preview (Ctrl+Shift+P)"}, // 290's hot key
        {99999, false, false, false, "Unknown command"},
        {99999, true, true, true, ""},
        {700, false, true, false, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(manager.GetHint(c.Id, c.HotKey, c.Quiet, c.Category), c.Hint) << c.Id;
}

TEST_F(CommandHintsTest, NamesThatDependOnTheProgramsState) {
    SetPortableMode(false);
    EXPECT_EQ(manager.GetHint(660, false, false, false), "Install to removable drive");
    SetPortableMode(true);
    EXPECT_EQ(manager.GetHint(660, false, false, false), "Install to PC");

    // The kind of object being navigated supplies the noun after "Previous" or "Next". Kind 13 has
    // no noun, so the whole hint falls back to the unknown text.
    Options().Internal.NavObjType = 0;
    EXPECT_EQ(manager.GetHint(4225, false, false, false), "Previous find");
    Options().Internal.NavObjType = 11;
    EXPECT_EQ(manager.GetHint(4226, false, false, false), "Next overlong sentence");
    Options().Internal.NavObjType = 13;
    EXPECT_EQ(manager.GetHint(4226, false, false, false), "Unknown command");
}

TEST_F(CommandHintsTest, HotKeyTextsOfDropDownAndClosingCommands) {
    // 291 has no hot key of its own in FakeHotKey and shows that of 290.
    EXPECT_EQ(manager.GetCommandHotKeyText(291), "Ctrl+Shift+P");
    EXPECT_EQ(manager.GetCommandHotKeyText(120), "");
    manager.Environment.FirstHotKey = nullptr; // no hot-key manager
    EXPECT_EQ(manager.GetCommandHotKeyText(100), "");
}

TEST_F(CommandHintsTest, ReasonTexts) {
    // The option counts levels from 0, so 2 makes the range in reason 61 end at "Heading 3".
    Options().View.DocMap_Lvls = 2;
    manager.Environment.HighlightedStyleName = [] { return std::string("Quote"); };
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "there is no active document"},
        {61, "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading 3\" "
             "style"},
        {63, "some of the selected headings are of level 3, and can't be demoted even further"},
        {70, "the \"Quote\" style is the default style and cannot be deleted"},
        {103, "the Spotlight mode is off"},
        {104, "the Document Map is not open"},
        {114, "spelling is not checked as you type"},
        {117, ""},
    };
    for (const auto& [code, text] : cases) {
        // The text is made from the reason at level 0, the level of a check that no other check
        // started. A code without a text, such as 117, gives an empty string.
        manager.UnavailableReason[0] = code;
        EXPECT_EQ(manager.GetUnavailableReasonText(), text) << int(code);
    }
}

TEST_F(CommandHintsTest, CaptionsOfParameterisedAndClipboardCommands) {
    EXPECT_EQ(manager.GetParamCommandText(0, {"Arial", 0}), "Font (Arial)");
    // Sizes are in half points: 24 reads as 12 pt and 21 as 10.5 pt.
    EXPECT_EQ(manager.GetParamCommandText(1, {"", 24}), "Font size (12 pt)");
    EXPECT_EQ(manager.GetParamCommandText(1, {"", 21}), "Font size (10.5 pt)");
    EXPECT_EQ(manager.GetParamCommandText(2, {"", AUTOMATIC_COLOR}), "Font color (Auto)");
    // The automatic color is called Auto for text but (None) for a highlight, whose own brackets
    // come on top of the caption's.
    EXPECT_EQ(manager.GetParamCommandText(3, {"", AUTOMATIC_COLOR}), "Highlight color ((None))");
    // The expected name is asked of the color manager, so renaming a color does not break this
    // test.
    EXPECT_EQ(manager.GetParamCommandText(2, {"", 0x0000FF}),
              "Font color (" + TColorManager::GetColorName(0x0000FF) + ")");
    EXPECT_EQ(manager.GetParamCommandText(4, {"x", 1}), "");

    const std::pair<int32_t, const char*> captions[] = {{3200, "&Delete"},
                                                        {3340, "&Copy"},
                                                        {3381, "Paste As New Rows"},
                                                        {3382, "Paste As New Columns"},
                                                        {3383, "Paste Cells"},
                                                        {3420, "C&ut"},
                                                        {3360, "&Paste"},
                                                        {3384, "&Paste"}};
    for (const auto& [id, caption] : captions)
        EXPECT_EQ(TCommandManager::GetClipboardCommandCaption(id), caption) << id;
}

TEST_F(CommandHintsTest, CategoryCommandsJoinTheListOnce) {
    // 5330 is in the list beforehand and also belongs to the Index category; the count below would
    // be 9 if it were added again.
    std::vector<TIdString> list = {{"Modify index", 5330}};
    // Each bit of the mask is a category index, not a stored id: bit 13 is the category whose
    // stored id is 28.
    manager.AddCategoryCommands(list, 1u << 13 | 1u << 26); // Index, Spotlight
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[1], (TIdString{"Update index", 5331}));
    EXPECT_EQ(list[7], (TIdString{"Close spotlight", 8122}));

    list.clear();
    manager.AddCategoryCommands(list, 1u << 1 | 1u << 7); // Edit, the empty Custom 1
    // Edit brings its 65 slots and Custom 1 brings none.
    EXPECT_EQ(list.size(), 65u);
}

TEST_F(CommandHintsTest, RichHintsEndWithTheReasonOfAnUnavailableCommand) {
    // No document: 180 is refused for want of one.
    const TRichHint hint = manager.GetCommandRichHint(180);
    EXPECT_EQ(hint.Text, "^bSave document^d^p^pThis command is currently unavailable because "
                         "there is no active document.");
    EXPECT_EQ(hint.HelpContext, 0);
    EXPECT_EQ(manager.GetUnavailableMessage(180),
              "The \"Save document\" command is currently unavailable because there is no "
              "active document.");
    // The check has to fail first, so that the message below has a reason to report; without a
    // name the sentence starts with "This command".
    EXPECT_FALSE(manager.IsEnabled(4910));
    EXPECT_EQ(manager.GetUnavailableMessage(4910),
              "This command is currently unavailable because there is no active document.")
        << "a command without a name";

    EXPECT_EQ(manager.GetCommandRichHint(100).Text, "^bCreate a new document^d     ^b^CCtrl+N^d")
        << "an enabled command without a state note";

    // Customizing disables every command, which would otherwise give each button the same
    // pointless explanation.
    manager.Customizing = true;
    EXPECT_EQ(manager.GetCommandRichHint(180).Text, "^bSave document^d")
        << "no reason while the toolbars are customised";
    manager.Customizing = false;

    // Saving the clipboard collector's document says when it saves itself.
    doc.Settings.DavevuVode = 1;
    // The document is made the active one here instead of being pushed, so the fixture's
    // destructor would not take it away.
    SetActiveDocument(&doc);
    Options().LoadSave.AutoSave = 5;
    EXPECT_NE(manager.GetCommandRichHint(220).Text.find(
                  "^p^pThe Davevu Vode is automatically saved to file every 5 minute(s)"),
              std::string::npos);
    // This must come before the fixture's document is destroyed.
    SetActiveDocument(nullptr);
}

TEST_F(CommandHintsTest, LongDescriptionsGiveUpTheirHelpContext) {
    // One entry for each way a description can end: a marked number, none at all, a number too
    // long for 32 bits, and one with no mark before it. The last also has digits inside the text,
    // which must stay.
    const std::vector<uint8_t> ext = PackTable({
        {120, "Opens a ^bdocument^d.#21000"},
        {180, "Saves it."},
        {240, "Properties.#99999999999999999999"},
        {209050, "Applies a style.214200"},
        {212200, "Sizes such as 10%5 pt.#7"},
    });
    manager.LoadHintTables();
    // The test's table goes in after the load, so that the load cannot replace it.
    manager.ExtHintTable = ext;
    // With a document at hand 180 is available, and no reason is added to the exact texts below.
    WithDocument();

    TRichHint hint = manager.GetCommandRichHint(120);
    EXPECT_EQ(hint.HelpContext, 21000);
    // The line about F1 appears because the description gave a help context; 180, which has none,
    // goes without it.
    EXPECT_EQ(hint.Text,
              "^bOpen document^d^p^pOpens a ^bdocument^d.^p^pPress ^bF1^d for more details.");

    hint = manager.GetCommandRichHint(180);
    EXPECT_EQ(hint.HelpContext, 0);
    EXPECT_EQ(hint.Text, "^bSave document^d^p^pSaves it.");

    // The character before the digits goes whatever it is.
    hint = manager.GetCommandRichHint(209050);
    // The full stop before 214200 is taken for the mark, so the text ends in "style" without it.
    EXPECT_EQ(hint.HelpContext, 214200);
    EXPECT_NE(hint.Text.find("^p^pApplies a style^p^p"), std::string::npos) << hint.Text;

    hint = manager.GetCommandRichHint(240);
    EXPECT_EQ(hint.HelpContext, INT32_MAX) << "an overlong number saturates";

    hint = manager.GetCommandRichHint(212200);
    EXPECT_NE(hint.Text.find("Sizes such as 10.5 pt."), std::string::npos) << hint.Text;
}

TEST_F(CommandHintsTest, StateNotesFollowTheFormatBrushAndTheSelection) {
    WithDocument();

    // The Format Brush command describes what it would pick.
    EXPECT_NE(manager.GetCommandRichHint(702).Text.find("load the format at the current "
                                                        "document location"),
              std::string::npos);

    // Bold: no selection and no formatting without one.
    Options().Edit.EditFlags &= ~0x80u;
    std::string text = manager.GetCommandRichHint(12120).Text;
    EXPECT_NE(text.find("^p^pSince there is no selection in the active document"),
              std::string::npos);
    // Bit 0x80 lets formatting work without a selection, on the current word; with it cleared the
    // hint explained that there is no selection.
    Options().Edit.EditFlags |= 0x80u;
    text = manager.GetCommandRichHint(12120).Text;
    EXPECT_NE(text.find("Would be applied to the current word"), std::string::npos);

    // A paragraph command over paragraphs of mixed alignment.
    test::DocBuilder b(doc);
    // The copy differs from the default in its alignment alone, so that is the one attribute the
    // hint can report as mixed.
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    b.Para("left");
    b.Para("centred", &centred);
    b.Finish();
    // The selection runs from the start of paragraph 0 into paragraph 1 and so covers both
    // alignments.
    doc.Selection->SetSingle(0, 0, 1, 3);
    // The selection was set directly, so its combined format is brought up to date before the hint
    // is asked for.
    doc.UpdateSelectionFormat();
    text = manager.GetCommandRichHint(9081).Text;
    EXPECT_NE(text.find("^p^pWould be applied to the selected paragraphs.^p^pThe selected text "
                        "contains paragraphs with different align."),
              std::string::npos)
        << text;

    // In the Format Brush mode the brush's own format speaks.
    manager.MainFormMode = mmFormatBrush;
    // The fixture emptied the brush, hence the alignment is described as excluded from it. The
    // mixed selection no longer matters in this mode.
    text = manager.GetCommandRichHint(9081).Text;
    EXPECT_NE(text.find("^p^pSince the Format Brush mode is on, this command changes the "
                        "formatting borne by the Format Brush.^p^pThis formatting attribute is "
                        "currently excluded from the Format Brush."),
              std::string::npos)
        << text;
    text = manager.GetCommandRichHint(704).Text;
    EXPECT_NE(text.find("To include highlight in the Format Brush"), std::string::npos) << text;

    manager.MainFormMode = mmFontColor;
    text = manager.GetCommandRichHint(705).Text;
    EXPECT_NE(text.find("^p^pThe Font Color mode is on."), std::string::npos) << text;
}

} // namespace
} // namespace vel
