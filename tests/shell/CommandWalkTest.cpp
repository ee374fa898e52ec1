// A walk with a fixed seed over the main menu's commands on rich documents (styles, lists,
// tables, fields, notes, sections, pictures): at each step a random selection or caret, then
// a random command the rules enable, run as the menu runs it, with every question and file
// dialog cancelled. After each step the tables and run buffers keep their invariants, the
// caret lies in the text, the rows the pages show are alive, and a committed step is undone
// to the document as it was before it and redone to the document it made.

#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/readers/rtf/RtfReader.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/FileCommandDialogs.h"
#include "shell/FontCommands.h"
#include "shell/ModeCommands.h"
#include "shell/NavigationCommands.h"
#include "shell/ObjectCommands.h"
#include "shell/ParagraphCommands.h"
#include "shell/PasteCommands.h"
#include "shell/TableCommands.h"
#include "shell/ViewCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/engine/TableTestSupport.h"
#include "ui/MenuResource.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vel::test {
namespace {

constexpr int32_t kStepsPerDocument = 120;

void CollectCommands(const std::vector<TMenuEntry>& entries, std::vector<int32_t>& out) {
    for (const TMenuEntry& entry : entries) {
        if (entry.Command > 0) out.push_back(entry.Command);
        CollectCommands(entry.Children, out);
    }
}

// The table rows the pages show, each with its handle (read while the row is alive).
std::map<const TTableRow*, THandle> RowsOnPages(const TDoc& doc) {
    std::map<const TTableRow*, THandle> rows;
    std::function<void(const TBox&)> visit = [&](const TBox& box) {
        if (box.Kind == bkCell)
            if (const TTableRow* row = static_cast<const TCellBox&>(box).Row)
                rows.emplace(row, NO_HANDLE);
        for (const TBox* child : box.Children)
            visit(*child);
    };
    for (const TPage* page : doc.Pages)
        visit(*page);
    return rows;
}

class CommandWalkTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        for (auto reg : {RegisterEditCommands, RegisterFontCommands, RegisterParagraphCommands,
                         RegisterViewCommands, RegisterModeCommands, RegisterNavigationCommands,
                         RegisterObjectCommands, RegisterPasteCommands, RegisterTableCommands})
            reg(manager);
        SetMessageBoxService(&boxes);
        CollectCommands(LoadMenuEntries("MAIN"), commands);
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        DefaultFileDialogs().Answers.clear();
        DefaultFileDialogs().Asked.clear();
        EditTest::TearDown();
    }

    // A random caret, or a random range of up to `spread` paragraphs.
    static void RandomSelection(TDoc& d, std::minstd_rand& random, uint32_t spread) {
        const int32_t count = d.StoryCounts[0];
        const int32_t par = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        const int32_t chars = std::max(1, d.GetParagraph(par)->CharCount());
        const int32_t offset = static_cast<int32_t>(random() % static_cast<uint32_t>(chars));
        if (random() % 3 == 0) {
            d.ClearSelection(0);
            d.SetCaret(par, offset);
            return;
        }
        const int32_t endPar = std::min(count - 1, par + static_cast<int32_t>(random() % spread));
        const int32_t endChars = std::max(1, d.GetParagraph(endPar)->CharCount());
        const int32_t endOffset = static_cast<int32_t>(random() % static_cast<uint32_t>(endChars));
        if (endPar == par && endOffset <= offset) {
            d.SetCaret(par, offset);
            return;
        }
        d.SetSelection(par, offset, endPar, endOffset, 0);
    }

    void Walk(const std::string& fixture, uint32_t seed, uint32_t spread,
              int32_t steps = kStepsPerDocument) {
        SCOPED_TRACE(fixture);
        TDoc walked;
        ASSERT_EQ(LoadRtfFromMemory(
                      walked, ReadWholeFile(std::string(VELMORAN_TEST_DATA) + "/rtf/" + fixture))
                      .Status,
                  TLoadStatus::Ok);
        // Header and footer editing brings the Header and Footer styles in for good, outside
        // undo; bringing them in first keeps the walk's undo check to what undo restores.
        walked.EnsureHeaderFooterStyles();
        walked.SetFlag(flHidden, false);
        walked.UpdatePixelMetrics();
        walked.PaginateAll();
        PushCommandDocument(&walked);
        std::minstd_rand random(seed);
        for (int32_t step = 0; step < steps && !HasFatalFailure(); ++step) {
            RandomSelection(walked, random, spread);
            const int32_t id = commands[random() % commands.size()];
            if (!manager.IsEnabled(id)) continue;
            SCOPED_TRACE("step " + std::to_string(step) + ", command " + std::to_string(id));
            const std::string before = ModelDump(walked);
            const uint32_t serial = walked.GetLastOperationSerial();
            const int32_t undoIndex = walked.UndoIndex;
            std::map<const TTableRow*, THandle> shown = RowsOnPages(walked);
            for (auto& [row, handle] : shown)
                handle = row->Handle();
            manager.Execute(id);
            ASSERT_EQ(CheckTableInvariants(walked), "");
            // A row the pages still show is alive: its handle still names it.
            for (const auto& [row, handle] : RowsOnPages(walked)) {
                if (const auto before = shown.find(row); before != shown.end()) {
                    ASSERT_EQ(TTableRow::FromHandle(before->second), row)
                        << "a page shows a freed row";
                }
            }
            ASSERT_LT(walked.Caret.Par, walked.ParagraphCount());
            // Only a new step is checked: undo and redo themselves commit none.
            if (walked.GetLastOperationSerial() == serial || walked.UndoIndex <= undoIndex)
                continue;
            const std::string after = ModelDump(walked);
            while (walked.UndoIndex > undoIndex)
                walked.Undo(true);
            // A deleted or typed character grouped with the step before is undone with it:
            // the document before the group is not dumped, so only the redo is checked.
            if (walked.UndoIndex == undoIndex) {
                ASSERT_EQ(ModelDump(walked), before) << "undo";
            }
            while (walked.CanRedo())
                walked.Redo();
            ASSERT_EQ(ModelDump(walked), after) << "redo";
        }
        PopCommandDocument();
    }

    TCommandManager manager;
    TRecordingMessageBox boxes;
    std::vector<int32_t> commands;
};

TEST_F(CommandWalkTest, EnabledCommandsKeepRichDocumentsConsistentAndUndoExactly) {
    uint32_t seed = 20261215;
    for (const char* fixture : {"formatting.rtf", "styles.rtf", "lists.rtf", "tables.rtf",
                                "sections.rtf", "fields.rtf", "pictures.rtf", "notes.rtf"})
        Walk(fixture, seed++, 3);
}

// This walk inserts table rows, undoes them and then commits a new step, which discards the
// undone steps holding the rows while pages laid out before still show them.
TEST_F(CommandWalkTest, RowsThatLeaveTheTextForGoodOutliveThePagesShowingThem) {
    Walk("tables.rtf", 46, 3, 600);
}

// An en space typed over ranges of the notes document, right after an edit of a note's
// text in another font: each goes in as one step that undo takes back exactly, leaving no
// format of the note's text behind in the main text.
TEST_F(CommandWalkTest, AnEnSpaceTypedOverRangesNearNotesUndoesExactly) {
    TDoc notes;
    ASSERT_EQ(
        LoadRtfFromMemory(notes, ReadWholeFile(std::string(VELMORAN_TEST_DATA) + "/rtf/notes.rtf"))
            .Status,
        TLoadStatus::Ok);
    notes.SetFlag(flHidden, false);
    notes.UpdatePixelMetrics();
    PushCommandDocument(&notes);
    const std::string before = ModelDump(notes);
    // 1: the paragraph opening with a note; 3: the cell holding one; 4: its row's end.
    const TDocRange ranges[] = {
        {{1, 1, 0, 0}, {3, 0, 0, 0}}, // into the table: the range stays, the space goes before it
        {{3, 2, 0, 0}, {3, 5, 0, 0}}, // over the cell's note reference
        {{0, 2, 0, 0}, {1, 3, 0, 0}}, // over the end of one paragraph and a note reference
    };
    const int32_t note = notes.GetStoryFirstParagraph(1) + 1;
    for (const TDocRange& range : ranges) {
        SCOPED_TRACE(std::to_string(range.Start.Par) + ":" + std::to_string(range.Start.Offset));
        notes.SetSelection(note, 2, note, 4, 0);
        ASSERT_TRUE(manager.Execute(3026));
        notes.Undo(true);
        ASSERT_EQ(ModelDump(notes), before);
        notes.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset, 0);
        const int32_t undoIndex = notes.UndoIndex;
        ASSERT_TRUE(manager.Execute(3026));
        ASSERT_GT(notes.UndoIndex, undoIndex);
        const std::string after = ModelDump(notes);
        while (notes.UndoIndex > undoIndex)
            notes.Undo(true);
        EXPECT_EQ(ModelDump(notes), before);
        notes.Redo();
        EXPECT_EQ(ModelDump(notes), after);
        notes.Undo(true);
    }
    PopCommandDocument();
}

} // namespace
} // namespace vel::test
