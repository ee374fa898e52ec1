// The clip commands: the check of a new clip name, and the Davevu Vode's commands run through
// the command manager (append, cut, paste, clear, the collect switches).

#include "shell/ClipCommands.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRequest.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "panels/DavevuVode.h"
#include "panels/PasteClipboard.h"
#include "shell/Command.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/EditFixture.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder, an in-memory clipboard with its manager, and a document
// on the command stack. The options, the current clipboard manager, the paste command and the
// message box service are shared by the whole process, so SetUp keeps what it must put back and
// TearDown restores it.
class ClipCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetMessageBoxService(&boxes);
        // The process id and the test name keep test runs at the same time out of each other's
        // folders.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / "clipcommands" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        saved_ = Options();
        // The call returns the command that was set before, which TearDown hands back. It comes
        // ahead of RegisterClipCommands, so the previous command is the one that gets saved.
        savedCommand_ = SetOperationCommand(otPasteClipBank, nullptr);
        clipboardManager_ = std::make_unique<TClipboardManager>(clipboard_);
        clipboardManager_->DavevuVodeFile = (folder_ / "Davevu Vode.rtf").string();
        previous_ = ClipboardManager();
        SetClipboardManager(clipboardManager_.get());
        // The function reads controlHeld_ when it is called, so a test can press or release Ctrl
        // long after the commands are registered.
        RegisterClipCommands(manager, [this] { return controlHeld_; });
        DavevuVodeServices().OpenTemplate = nullptr; // an empty document, no template store
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        // The previous manager goes back in place before this one is destroyed; the other way
        // round, the global pointer would refer to a deleted object for a while.
        SetClipboardManager(previous_);
        clipboardManager_.reset();
        SetOperationCommand(otPasteClipBank, savedCommand_);
        DavevuVodeServices() = TDavevuVodeServices{};
        Options() = saved_;
        SetMessageBoxService(nullptr);
        fs::remove_all(folder_);
        EditTest::TearDown();
    }
    // The name check looks at the names in the folder, so one byte of content is enough.
    void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
    TDoc& Vode() { return *clipboardManager_->GetDavevuVode()->ClipDoc; }

    TRecordingMessageBox boxes;
    bool controlHeld_ = false;
    TCommandManager manager;
    TMemoryClipboard clipboard_;
    std::unique_ptr<TClipboardManager> clipboardManager_;
    fs::path folder_;

private:
    TOptions saved_;
    TClipboardManager* previous_ = nullptr;
    TOperationCommand savedCommand_ = nullptr;
};

TEST_F(ClipCommandsTest, ANewClipNameIsRefusedWithItsReason) {
    Touch("Letter.rtf");
    Touch("Other.rtf");
    // Shares its base name with Other.rtf, yet the refusal names the .rtf file: the name is
    // compared together with the extension of the clip being named.
    Touch("Other.png");
    const std::string clip = (folder_ / "Letter.rtf").string();
    const char* const ControlCharacterRefusal =
        "The clip name cannot contain a line break, a tab or another control character.";
    // The euro sign takes 3 bytes in UTF-8, so 128 of them make 384 bytes, and ".rtf" brings the
    // name to 388.
    std::string Euros;
    for (int i = 0; i < 128; ++i)
        Euros += "\xE2\x82\xAC";
    struct Case {
        const char* Name;
        const char* Message; // nullptr: accepted
    } cases[] = {
        {"", "Please specify a non-blank clip name."},
        {"   ", "Please specify a non-blank clip name."},
        {"a:b", "The clip name contains invalid character: \":\""},
        {"say \xE2\x80\x9Chi", "The clip name contains invalid character: \"\xE2\x80\x9C\""},
        {".Letter", "A clip name cannot begin with a period: the clip would be hidden."},
        {"Other", "A clip with same name (\"Other.rtf\") is already present in the current clip "
                  "folder. Please choose a different name."},
        {"Letter", nullptr}, // its own name
        {"letter", nullptr}, // another file here: names differ in letter case
        {"Caf\xC3\xA9 menu", nullptr},
        {"two\nlines", ControlCharacterRefusal},
        {"a\tb", ControlCharacterRefusal},
        {"a\x01", ControlCharacterRefusal},
        {"a\x7F", ControlCharacterRefusal},
        {"a\xC2\x85", ControlCharacterRefusal}, // next line, U+0085
        // 128 characters but 384 bytes and the extension: more than the file system allows.
        {Euros.c_str(), "The clip name is too long: the file system allows 255 bytes for a file "
                        "name with its extension, and this name takes 388."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below belongs to this name alone.
        boxes.Asked.clear();
        EXPECT_EQ(ValidateClipName(c.Name, clip), c.Message == nullptr) << c.Name;
        if (c.Message) {
            ASSERT_EQ(boxes.Asked.size(), 1u) << c.Name;
            EXPECT_EQ(boxes.Asked[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Asked.empty()) << c.Name;
        }
    }
    // 128 characters (not bytes) are the most; these take 251 bytes, 255 with the extension.
    std::string longest;
    // 123 two-byte letters and 5 one-byte letters make 128 characters and 246 + 5 = 251 bytes. One
    // more "e" breaks both limits at once, with 129 characters and 256 bytes including the
    // extension.
    for (int i = 0; i < 123; ++i)
        longest += "\xC3\xA9";
    longest += "eeeee";
    EXPECT_TRUE(ValidateClipName(longest, clip));
    EXPECT_FALSE(ValidateClipName(longest + "e", clip));
}

// A clip takes the size and the font of the text it goes into; with Ctrl held it keeps its
// own look, and a clip of the "Symbols" folder keeps its font and takes no smart spacing.
TEST_F(ClipCommandsTest, AClipTakesTheLookOfItsPlaceUnlessCtrlIsHeldOrItIsASymbol) {
    // The "Symbols" folder is created below the clip library, so the library has to point at the
    // scratch folder.
    Options().ClipLib.ClipLibraryFolder = folder_.string();
    // The clip's own look differs from the document's in both font and size: \fs40 is 40
    // half-points, or 20 points, against the 24 half-points expected from the place of insertion.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\f0\\fs40 Clip}";
    for (const char* folder : {"Texts", "Symbols"}) {
        fs::create_directories(folder_ / folder);
        std::ofstream(folder_ / folder / "Clip.rtf") << rtf;
    }
    // Texts without Ctrl takes size and font from the place, and with Ctrl it keeps both. A symbol
    // takes the size, 24, but keeps Courier New. "aClipb" in the two symbol cases with smart cut
    // and paste on shows that no spaces are put around it, even when a typing format is waiting.
    struct TCase {
        const char* Folder;
        bool Ctrl, SmartCutAndPaste;
        bool BoldAtCaret; // a typing format waits at the caret, as after Ctrl+B there
        const char* Text;
        int32_t Size; // half-points
        const char* Font;
    } cases[] = {
        {"Texts", false, false, false, "aClipb", 24, "Times New Roman"},
        {"Texts", true, false, false, "aClipb", 40, "Courier New"},
        {"Symbols", false, true, false, "aClipb", 24, "Courier New"},
        {"Symbols", false, true, true, "aClipb", 24, "Courier New"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Folder) + (c.Ctrl ? " with Ctrl" : "") +
                     (c.SmartCutAndPaste ? ", smart cut and paste" : "") +
                     (c.BoldAtCaret ? ", bold waiting at the caret" : ""));
        // The cases share one document, so the text of the previous case is removed first.
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para("ab");
        doc.SetCaret(0, 1);
        // A pending format left from an earlier case would otherwise take part in this paste.
        doc.SetFlag(flTypingFormatPending, false);
        if (c.BoldAtCaret) {
            // The format at the caret is read first and bold is set on top of it; in the other
            // order the refresh could replace the bold again.
            doc.UpdateSelectionFormat();
            doc.SelectionCharFormat[cfBold] = 1;
            doc.SetFlag(flTypingFormatPending, true);
        }
        controlHeld_ = c.Ctrl;
        // Bit 0x20 is the smart cut and paste switch. The cases without it clear that bit and
        // leave the other default flags alone.
        const uint32_t flags = c.SmartCutAndPaste ? kDefaultEditFlags : kDefaultEditFlags & ~0x20u;
        Options().Edit.EditFlags = flags;
        ASSERT_TRUE(InsertClipFile(manager, (folder_ / c.Folder / "Clip.rtf").string()));
        EXPECT_EQ(Text(0).substr(0, std::string(c.Text).size()), c.Text);
        TCharFormat format; // of the clip's "l"
        // In "aClipb" the "l" has index 2, so the position asked for is 3, just behind it. The
        // format found there is that of the "l", which lies inside the clip and is not touched by
        // the text on either side.
        doc.GetCharFormatAt({0, static_cast<int32_t>(std::string(c.Text).find('l')) + 1, 0, 0},
                            format);
        EXPECT_EQ(format[cfSize], c.Size);
        const TRegFont* font = FontManager()->GetRegFont(format[cfFont]);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Name, c.Font);
        // Inserting a symbol works without smart spacing, but the user's setting must be the same
        // afterwards. The same goes for the paste environment below: a flag left on would change
        // the next ordinary paste.
        EXPECT_EQ(Options().Edit.EditFlags, flags) << "smart cut and paste is back";
        EXPECT_FALSE(PasteEnvironment().CtrlHeld || PasteEnvironment().KeepClipFonts);
    }
}

TEST_F(ClipCommandsTest, CollectedPiecesArePastedBackAndTheCollectionCleared) {
    for (int32_t id : {3440, 3445, 3460, 3480, 3485, 3486})
        EXPECT_TRUE(manager.HasHandler(id)) << id;
    Para("one two three");
    doc.SetSelection(0, 0, 0, 3, 0);
    manager.Execute(3440);
    // Appending left the document as it was, so "two" is still at 4 to 7.
    doc.SetSelection(0, 4, 0, 7, 0);
    manager.Execute(3445); // cut: appended, then gone from the document
    EXPECT_EQ(DumpText(Vode()).substr(0, 8), "one\ntwo\n");
    EXPECT_EQ(DumpText(doc).substr(0, 10), "one three\n"); // with its space

    // The caret goes behind "one three", which is 9 characters long. The paste then adds a space
    // before the first piece, because neither the document nor the collection has one there.
    doc.SetSelection(0, 9, 0, 9, 0);
    doc.Caret = {0, 9, 0, 0};
    manager.Execute(3480);
    EXPECT_EQ(DumpText(doc).substr(0, 18), "one three one\ntwo\n");
    EXPECT_TRUE(boxes.Asked.empty());

    EXPECT_TRUE(manager.IsEnabled(3460));
    // Clearing empties the collection only; the document keeps what was pasted from it.
    manager.Execute(3460);
    EXPECT_TRUE(clipboardManager_->GetDavevuVode()->IsEmpty());
    const std::string before = DumpText(doc);
    manager.Execute(3480); // nothing to paste
    EXPECT_EQ(DumpText(doc), before);
}

TEST_F(ClipCommandsTest, TheCollectSwitchesFlip) {
    EXPECT_FALSE(clipboardManager_->DavevuVodeCollecting);
    manager.Execute(3485);
    EXPECT_TRUE(clipboardManager_->DavevuVodeCollecting);
    // The command environment has to report the same state as the manager.
    EXPECT_TRUE(manager.Environment.DavevuVodeCollecting());
    EXPECT_TRUE(clipboardManager_->IsDavevuVodeLoaded());

    // In the collect mode a change of the clipboard reaches the Davevu Vode.
    clipboard_.Items = {{std::string(CF_UNICODETEXT), "from elsewhere"}};
    // The adapter lives on the stack, so the global pointer to it is reset before the test ends.
    TManagerPasteClipboard adapter(*clipboardManager_);
    SetPasteClipboard(&adapter);
    // The capture reads the clipboard while it is open, so it stands between Open and Close.
    ASSERT_TRUE(clipboardManager_->Open(0));
    CaptureIntoDavevuVode(*clipboardManager_);
    clipboardManager_->Close();
    SetPasteClipboard(nullptr);
    EXPECT_EQ(DumpText(Vode()).substr(0, 15), "from elsewhere\n");

    const uint32_t flags = Options().Edit.EditFlags;
    manager.Execute(3486);
    // The command flips bit 0x200 whichever way it stood and changes no other edit flag.
    EXPECT_EQ(Options().Edit.EditFlags, flags ^ 0x200);
    manager.Execute(3485);
    EXPECT_FALSE(clipboardManager_->DavevuVodeCollecting);
}

} // namespace
} // namespace vel::test
