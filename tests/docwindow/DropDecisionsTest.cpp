// What a drop onto a document window does for the data a drag carries, the keys held and
// what the drag's source allows; and the status text of a text drag.

#include "docwindow/DropDecisions.h"

#include "core/Settings.h"
#include "engine/ops/Operation.h"
#include "panels/ClipboardManager.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Covers what happens to a drag over a document window, from its data to the final effect.
// ExamineDrop turns the dragged data into an offer; AcceptsDrop, ChooseDropEffect and
// ChooseDropAction then decide from that offer, the effects the source allows and the keys held.
// The later tests follow a text drag further: the status text shown during it, and the link
// between the paste in one document and the deletion in the other, which lets a single undo or
// redo act on both.
TEST(DropDecisions, EffectAndActionFollowDataKeysAndSource) {
    const std::string cliplib = ClipLibraryDragFormat();
    const uint8_t both = kAllowCopy | kAllowMove;
    struct {
        const char* Name;
        std::vector<TClipItem> Data;
        // Limits the effect before the keys are considered: a source that allows only a move gets
        // deMove even with Ctrl held.
        uint8_t Allowed;
        // With both effects allowed, Ctrl alone turns the move into a copy, and adding Shift turns
        // it back into a move.
        bool Ctrl, Shift;
        bool Accepted;
        TDropEffect Effect;
        // Chosen from the offer and Ctrl alone, so a refused drop can still name an action: the
        // last case has deNone together with daPaste.
        TDropAction Action;
    } cases[] = {
        {"text moves", {{"text/plain", "word"}}, both, false, false, true, deMove, daPaste},
        {"Ctrl copies", {{"text/plain", "word"}}, both, true, false, true, deCopy, daPaste},
        {"Ctrl+Shift moves", {{"text/plain", "word"}}, both, true, true, true, deMove, daPaste},
        {"a copy-only source",
         {{"text/rtf", "{\\rtf1 x}"}},
         kAllowCopy,
         false,
         false,
         true,
         deCopy,
         daPaste},
        {"a move-only source is never told copy",
         {{"text/rtf", "{\\rtf1 x}"}},
         kAllowMove,
         true,
         false,
         true,
         deMove,
         daPaste},
        {"a picture", {{"image/png", "\x89PNG"}}, both, false, false, true, deMove, daPaste},
        {"files",
         {{"text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.rtf\r\n"}},
         both,
         false,
         false,
         true,
         deMove,
         daInsertFiles},
        {"files with Ctrl become links",
         {{"text/uri-list", "file:///tmp/a.txt\r\n"}},
         both,
         true,
         false,
         true,
         deCopy,
         daLinkFiles},
        {"addresses are no files",
         {{"text/uri-list", "https://example.org/\r\n"}},
         both,
         false,
         false,
         false,
         deNone,
         daNone},
        {"a clip-library item", {{cliplib, "1"}}, both, false, false, true, deMove, daInsertClip},
        {"unknown data",
         {{"application/octet-stream", "x"}},
         both,
         false,
         false,
         false,
         deNone,
         daNone},
        {"a source that allows nothing",
         {{"text/plain", "word"}},
         0,
         false,
         false,
         false,
         deNone,
         daPaste},
    };
    TMemoryClipboard clipboard;
    // Text on the manager's own clipboard exposes a mix-up: if it were read instead of the drag's
    // data, the unknown data would be accepted as text.
    clipboard.Items = {{"text/plain", "on the clipboard"}};
    TClipboardManager manager(clipboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryClipboard dragged;
        dragged.Items = c.Data;
        const TDropOffer offer = ExamineDrop(manager, dragged);
        const bool accepted = AcceptsDrop(offer, c.Allowed, true);
        EXPECT_EQ(accepted, c.Accepted);
        EXPECT_EQ(ChooseDropEffect(accepted, c.Allowed, c.Ctrl, c.Shift), c.Effect);
        EXPECT_EQ(ChooseDropAction(offer, c.Ctrl), c.Action);
        // Only accepted cases test the switch here; for a refused one the condition is false
        // already.
        EXPECT_FALSE(accepted && AcceptsDrop(offer, c.Allowed, false))
            << "drag-and-drop editing switched off takes nothing";
        // the manager lets go of the drag's data: the clipboard is its own again
        EXPECT_EQ(manager.DraggedData, nullptr);
        EXPECT_FALSE(manager.IsOpen());
    }
}

TEST(DropDecisions, DroppedFilesAreLocalPathsInDropOrder) {
    TMemoryClipboard clipboard;
    TClipboardManager manager(clipboard);
    TMemoryClipboard dragged;
    // Tries each kind of line: a comment and a web address are skipped, %20 becomes a space, and
    // the last path counts although no line end follows it.
    dragged.Items = {{"text/uri-list", "# a comment\r\nfile:///tmp/one%20two.txt\r\n"
                                       "https://example.org/\r\nfile:///tmp/b.rtf"}};
    const TDropOffer offer = ExamineDrop(manager, dragged);
    EXPECT_EQ(offer.Files, (std::vector<std::string>{"/tmp/one two.txt", "/tmp/b.rtf"}));
    // Without Ctrl the files are inserted, mode 1; with Ctrl they are linked, mode 2.
    EXPECT_EQ(DroppedFilesMode(ChooseDropAction(offer, false)), 1);
    EXPECT_EQ(DroppedFilesMode(ChooseDropAction(offer, true)), 2);
}

TEST(DropDecisions, DragStatusTexts) {
    const std::string move = "Move to where?   Hold the Ctrl key down to copy.";
    struct {
        // ClipLibrary takes precedence over Copies, and in the rows without it System makes no
        // difference to the text.
        bool System, Copies, ClipLibrary;
        std::string Text;
    } cases[] = {
        {false, false, false, move},
        {false, true, false, "Copy to where?"},
        {true, false, false, move},
        {true, true, false, "Copy to where?"},
        {true, false, true, "Insert to where?"},
        {true, true, true, "Insert to where?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragStatusText(c.System, c.Copies, c.ClipLibrary), c.Text)
            << c.System << c.Copies << c.ClipLibrary;
}

// Text moved from another document into this one: the paste here and the deletion there.
class MovedTextBetweenDocuments : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        source_.SetFlag(flHidden, false);
        // Removes the paragraph a new document starts with, so that "source" becomes paragraph 0,
        // where DeleteInSource and SourceText expect it.
        source_.DeleteParagraph(0);
        AddTo(source_, In(Times()).Text("source").ParMark(), DefaultParFormat);
        Para("");
        doc.SetCaret(0, 0);
        // Typing stands in for the drop's paste: the tests need only an operation in the target
        // that is the newest one.
        Type("moved");
    }
    TOperation* DeleteInSource() {
        // Offsets 0 to 6 cover the six letters of "source" and leave the paragraph mark in place.
        const TDocPosition s{0, 0, 0, 0}, e{0, 6, 0, 0};
        uint16_t flags = 0;
        source_.Perform(otDeleteText, {nullptr, &s, &e, &flags});
        return source_.GetNewestOperation();
    }
    std::string SourceText() const {
        // The text includes the paragraph mark as \x02, so an emptied paragraph reads "\x02" and
        // not "".
        return std::string(source_.GetParagraph(0)->Companion.View());
    }
    TDoc source_;
};

TEST_F(MovedTextBetweenDocuments, UndoTakesBothHalvesBack) {
    TOperation* paste = doc.GetNewestOperation();
    // The serial is noted right after the paste and handed over with the pointer, because the
    // pointer alone cannot tell whether it still means the same operation.
    const uint32_t serial = paste->Serial;
    ASSERT_TRUE(LinkMovedText(source_, DeleteInSource(), doc, paste, serial));
    // Undo is called on the source and redo on the target, so the link is tested from both sides.
    source_.Undo(true);
    EXPECT_EQ(SourceText(), "source\x02");
    EXPECT_EQ(Story(), "") << "the drop's paste goes with the deletion";
    doc.Redo();
    EXPECT_EQ(Story(), "moved");
    EXPECT_EQ(SourceText(), "\x02");
}

TEST_F(MovedTextBetweenDocuments, ALaterStepInTheTargetIsNeverLinked) {
    TOperation* paste = doc.GetNewestOperation();
    const uint32_t serial = paste->Serial;
    // After this the target's newest step is no longer the one with the noted serial. Linking
    // would make an undo in the source also take back later typing.
    Type(" more");
    EXPECT_FALSE(LinkMovedText(source_, DeleteInSource(), doc, paste, serial));
    EXPECT_FALSE(
        LinkMovedText(source_, source_.GetNewestOperation(), doc, doc.GetNewestOperation(), serial))
        << "the same address with another serial is another operation";
    // The deletion itself was carried out, but a refused link must leave it an ordinary step of
    // the source alone.
    EXPECT_EQ(source_.GetNewestOperation()->Linked, nullptr);
}

} // namespace
} // namespace vel
