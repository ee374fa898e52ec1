// The operation engine and the undo list: what Perform records and refuses, how undo and
// redo group typing, joined and linked operations, the markers, and an operation that fails.

#include "tests/engine/EditFixture.h"

#include "engine/ops/UndoSteps.h"

#include <stdexcept>

namespace vel::test {
namespace {

// Drives one document through Perform, Undo and Redo and checks the text, the undo list, its
// markers and the state flags after each step. Tests that must show an exact restore take a
// ModelDump first and compare it again after the undo, the refusal or the failure. Where a test
// needs a command that fails, is missing or makes many steps, it swaps one in with
// SetOperationCommand, runs it and then puts the previous command back. The setup makes an empty
// paragraph 0 with the caret in it, so text added later with Para starts at paragraph 1.
class OperationTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        Para("");
        doc.SetCaret(0, 0);
    }
};

TEST_F(OperationTest, ATypeWhoseCommandIsNotSuppliedChangesNothing) {
    Para("text");
    const std::string before = ModelDump(doc);
    // The Davevu Vode's paste comes with the clipboard manager, which supplies it.
    const TOperationCommand supplied = SetOperationCommand(otPasteClipBank, nullptr);
    EXPECT_FALSE(IsOperationBuilt(otPasteClipBank));
    EXPECT_EQ(doc.Perform(otPasteClipBank), TPerformResult::Nothing);
    // The command table is not tied to this document, so the command goes back before the checks;
    // otherwise the type would stay unbuilt for whatever runs next.
    SetOperationCommand(otPasteClipBank, supplied);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_FALSE(doc.Flag(flPerforming));
    EXPECT_EQ(SensitiveOperationDepth(), 0);
}

TEST_F(OperationTest, PageSettingsKeepEachMarginInsideThePage) {
    TPageSetup& page = doc.Sections.front()->PageSetup;
    page[psWidth] = 12240;
    page[psHeight] = 15840;
    page[psLeft] = page[psRight] = page[psTop] = page[psBottom] = 1440;
    doc.UpdatePixelMetrics();
    const TDocRange all{{0, 0, 0, 0}, {0, 0, 0, 0}};
    // An oversized margin is cut so that 180 twips remain between it and the opposite margin: left
    // 20000 becomes 12240 - 1440 - 180 = 10620, and bottom 15000 becomes 14220. The header
    // distance is held to 40 percent of the page height, here 6336. A top of 720 is within its
    // limit and passes unchanged.
    struct {
        int32_t Word, Requested, Result;
    } cases[] = {{psLeft, 20000, 12240 - 1440 - 180},
                 {psBottom, 15000, 15840 - 1440 - 180},
                 {psHeaderDistance, 9000, 15840 * 40 / 100},
                 {psTop, 720, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        TPageSetup request;
        // Only the word under test gets a value; an undefined word in the request leaves the
        // page's own setting alone.
        request.W.fill(UNDEFINED_VALUE);
        request[c.Word] = c.Requested;
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(otChangePageSettings, {&request, &all}), TPerformResult::Done);
        EXPECT_EQ(page[c.Word], c.Result);
        // Checks a margin the request did not name: the word after psLeft when the left margin was
        // changed, psLeft itself otherwise.
        EXPECT_EQ(page[psLeft + (c.Word == psLeft ? 1 : 0)], 1440);
        // The limits depend on the opposite margin, so each row has to start again from margins of
        // 1440.
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }
}

TEST_F(OperationTest, ParagraphIndentsKeepTheLeftmostEdge) {
    // Old indents: left 720, first line -360 (hanging): the leftmost edge is at 360.
    struct {
        // A first-line indent given alone moves the left indent so that the leftmost edge stays at
        // 360: -720 needs a left of 1080, while 360 is not hanging, so the left itself becomes
        // 360. A left indent given alone is taken as the new leftmost edge: 1440 with the kept
        // first line of -360 gives 1800. When both are given, they are used as they are.
        int32_t First, Left, ResultFirst, ResultLeft;
    } cases[] = {{-720, UNDEFINED_VALUE, -720, 1080},
                 {360, UNDEFINED_VALUE, 360, 360},
                 {UNDEFINED_VALUE, 1440, -360, 1800},
                 {0, 100, 0, 100}};
    TParFormat hanging = DefaultParFormat;
    hanging[paLeftIndent] = 720;
    hanging[paFirstIndent] = -360;
    Para("hanging", hanging);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " " << c.Left);
        TParFormat request = UndefinedParFormat;
        request[paFirstIndent] = c.First;
        request[paLeftIndent] = c.Left;
        // The range is empty, yet it still names its paragraph, and the whole paragraph is
        // formatted.
        const TDocRange range{{1, 0, 0, 0}, {1, 0, 0, 0}};
        const std::string before = ModelDump(doc);
        ASSERT_EQ(doc.Perform(otFormatParagraphs, {nullptr, &range, &request}),
                  TPerformResult::Done);
        EXPECT_EQ(doc.GetParagraph(1)->Format[paFirstIndent], c.ResultFirst);
        EXPECT_EQ(doc.GetParagraph(1)->Format[paLeftIndent], c.ResultLeft);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }
    // A request that changes nothing records nothing.
    const TParFormat same = hanging;
    const TDocRange range{{1, 0, 0, 0}, {1, 0, 0, 0}};
    EXPECT_EQ(doc.Perform(otFormatParagraphs, {nullptr, &range, &same}), TPerformResult::Nothing);
}

TEST_F(OperationTest, EmptyOperationsLeaveNoUndoEntry) {
    EXPECT_EQ(doc.Perform(200), TPerformResult::Nothing); // no such type
    TMemory nothing;
    EXPECT_EQ(doc.Perform(otTypeText, {&nothing}), TPerformResult::Nothing);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_FALSE(doc.Modified);
    EXPECT_FALSE(doc.Flag(flPerforming) || doc.Flag(flDeferPainting));
    EXPECT_TRUE(doc.OpenOperations.empty());
}

TEST_F(OperationTest, HiddenDocumentChangesButKeepsNoUndo) {
    doc.SetFlag(flHidden, true);
    // NotRecorded is not the same as Nothing: the text did change, but there is no entry to undo
    // it with.
    EXPECT_EQ(Type("abc"), TPerformResult::NotRecorded);
    EXPECT_EQ(Story(), "abc");
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_FALSE(doc.Modified);
}

TEST_F(OperationTest, CommittedOperationIsNamedAndMarksTheDocument) {
    // Set beforehand so that the check below can show that the commit clears it.
    doc.SetFlag(flIgnoreSelectionLanguage, true);
    EXPECT_EQ(Type("a"), TPerformResult::Done);
    ASSERT_EQ(doc.UndoList.size(), 1u);
    EXPECT_STREQ(UndoName(doc.UndoList[0]->NameCode), "text input");
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(doc.Flag(flChangedSinceSafeCopy));
    EXPECT_FALSE(doc.Flag(flIgnoreSelectionLanguage));
    EXPECT_TRUE(doc.Flag(flCommitted));
    EXPECT_GT(doc.GetLastOperationSerial(), 0u);
    // Zero means that there is nothing to redo.
    EXPECT_EQ(doc.GetNextRedoSerial(), 0u);
    doc.Undo(true);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(doc.GetNextRedoSerial(), doc.GetLastOperationSerial());
}

// Each row types a sequence (a character per entry, '<' for Backspace) and then undoes or
// redoes step by step ('u', 'r'), giving the main text after each step.
struct TGroupingCase {
    const char* Name;
    bool GroupUndo;
    const char* Typed;
    const char* Steps;
    // One text per step, including a step that finds nothing to undo, such as the third 'u' of the
    // deletions row.
    std::vector<std::string> Texts;
};

TEST_F(OperationTest, UndoGroupsTypedWordsAndSpaces) {
    // Undo takes a word together with the space before it, redo brings a word back with the space
    // after it: "abc def" goes back to "abc" and then to nothing, but forward to "abc " first. A
    // second space is a group of its own, so undoing "abc  " leaves "abc ".
    const TGroupingCase cases[] = {
        {"word, space, word", true, "abc def", "uurr", {"abc", "", "abc ", "abc def"}},
        {"two spaces after a word", true, "abc  ", "uu", {"abc ", ""}},
        {"deletions group apart from typing", true, "abcd<<", "uuu", {"abcd", "", ""}},
        {"without grouping", false, "ab c", "uuuurr", {"ab ", "ab", "a", "", "a", "ab"}},
    };
    for (const TGroupingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Empties the text and both directions of the history, so that no step of this row can
        // reach an operation of the row before.
        while (doc.CanUndo())
            doc.Undo(true);
        doc.ClearRedoHistory();
        Options().Edit.EditFlags = c.GroupUndo ? kDefaultEditFlags : kDefaultEditFlags & ~0x0002u;
        doc.SetCaret(0, 0);
        for (const char* t = c.Typed; *t; ++t)
            *t == '<' ? Backspace() : TypeChar(*t);
        std::vector<std::string> texts;
        for (const char* s = c.Steps; *s; ++s) {
            *s == 'u' ? doc.Undo(true) : doc.Redo();
            texts.push_back(Story());
        }
        EXPECT_EQ(texts, c.Texts);
    }
}

TEST_F(OperationTest, TypingInTwoPlacesDoesNotGroup) {
    Para("xyz");
    TypeChar('a'); // paragraph 0
    // The end of "xyz" is not where the last typing stopped, so 'b' starts a new group although
    // nothing was recorded in between.
    doc.SetCaret(1, 3);
    TypeChar('b');
    doc.Undo(true);
    EXPECT_EQ(Story(), "a|xyz");
    doc.Undo(true);
    EXPECT_EQ(Story(), "|xyz");
}

TEST_F(OperationTest, JoinedFollowUpUndoesAndRedoesWithItsOperation) {
    Options().Edit.EditFlags = kDefaultEditFlags & ~0x0002u; // joining works without grouping
    Type("a");
    TMemory b;
    b.AppendString("b");
    PerformJoined(doc, otTypeText, {&b}, unInsertSymbol);
    // The follow-up keeps an entry and a name of its own; the joined mark, not a merge, is what
    // makes one Undo or Redo cover both.
    ASSERT_EQ(doc.UndoList.size(), 2u);
    EXPECT_EQ(doc.UndoList[1]->NameCode, unInsertSymbol);
    EXPECT_TRUE(doc.UndoList[1]->JoinedWithPrevious);
    doc.Undo(true);
    EXPECT_EQ(Story(), "");
    doc.Redo();
    EXPECT_EQ(Story(), "ab");
}

TEST_F(OperationTest, UndoNameOverrideNamesOneOperationOnly) {
    Para("one two");
    doc.Selection->SetSingle(1, 0, 1, 3);
    doc.UndoNameOverride = unTextInput;
    EXPECT_EQ(doc.Perform(otBeginOvertype), TPerformResult::Done);
    EXPECT_EQ(doc.UndoList.back()->NameCode, unTextInput);
    // 255 stands for no override; the commit has used the name up.
    EXPECT_EQ(doc.UndoNameOverride, 255);
    // An override whose operation changed nothing is not left for the next one.
    doc.UndoNameOverride = unTextInput;
    // Without a selection the overtype has nothing to replace, so it records nothing that could
    // take the name.
    doc.ClearSelection(0);
    EXPECT_EQ(doc.Perform(otBeginOvertype), TPerformResult::Nothing);
    Type("x");
    EXPECT_EQ(doc.UndoList.back()->NameCode, unTextInput);
    Delete({1, 0, 0, 0}, {1, 1, 0, 0});
    EXPECT_EQ(doc.UndoList.back()->NameCode, unDeleteText);
}

TEST_F(OperationTest, CommitAfterUndoDropsTheRedoTailAndItsSavedMarker) {
    Type("a");
    Type("b");
    doc.SavedIndex = doc.UndoIndex; // saved after "b"
    doc.Undo(true);
    EXPECT_TRUE(doc.Modified);
    // "c" takes over index 1 from "b". If the saved marker stayed at 1, the document would count
    // as saved while holding "ac" instead of "ab".
    Type("c");
    EXPECT_EQ(doc.UndoList.size(), 2u);
    EXPECT_EQ(doc.SavedIndex, UNDEFINED_VALUE);
    doc.Undo(true);
    EXPECT_TRUE(doc.Modified); // no state of the list is the saved one any more
}

TEST_F(OperationTest, ClearingHistoryKeepsMarkersThatStillMeanSomething) {
    Type("a");
    Type("b");
    Type("c");
    doc.Undo(true); // undo index 1
    // Clearing drops operations 0 and 1 and moves "c" from index 2 to 0. The marker at 2 moves
    // with it, while the markers at 1 and 0 named dropped operations and become undefined.
    doc.SavedIndex = 2;
    doc.SafeCopyIndex = 1;
    doc.AutoSaveIndex = 0;
    doc.ClearUndoHistory();
    EXPECT_EQ(doc.UndoIndex, -1);
    EXPECT_EQ(doc.UndoList.size(), 1u);
    EXPECT_EQ(doc.SavedIndex, 0); // the redo tail's first operation
    EXPECT_EQ(doc.SafeCopyIndex, UNDEFINED_VALUE);
    EXPECT_EQ(doc.AutoSaveIndex, UNDEFINED_VALUE);
    doc.Redo();
    EXPECT_EQ(Story(), "abc");
    // The redo brings the undo index to 0, which is the shifted saved marker, so the document
    // counts as saved again.
    EXPECT_FALSE(doc.Modified);
    // Undoing first puts "c" back into the redo tail, where clearing the redo history drops it and
    // the marker on it.
    doc.Undo(true);
    doc.ClearRedoHistory();
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_EQ(doc.SavedIndex, UNDEFINED_VALUE);
}

TEST_F(OperationTest, LinkedOperationsInTwoDocumentsFollowEachOther) {
    TDoc other;
    // A hidden document keeps no undo, and this one needs an entry to link to.
    other.SetFlag(flHidden, false);
    other.DeleteParagraph(0);
    AddTo(other, In(Times()).Text("source").ParMark(), DefaultParFormat);
    Type("moved");
    TOperation* target = doc.GetNewestOperation();
    const TDocPosition s{0, 0, 0, 0}, e{0, 6, 0, 0};
    uint16_t flags = 0;
    other.UndoNameOverride = unDragDrop;
    other.Perform(otDeleteText, {nullptr, &s, &e, &flags});
    TOperation* source = other.GetNewestOperation();
    // The links run both ways, so the pair can be undone from one document and redone from the
    // other, as below. The undo lists own both operations; these pointers only refer to them.
    source->Linked = target;
    source->ActivateAfterRedo = &doc;
    target->Linked = source;
    target->ActivateAfterUndo = &other;

    doc.Undo(true);
    EXPECT_EQ(Story(), "");
    EXPECT_EQ(std::string(other.GetParagraph(0)->Companion.View()), "source\x02");
    EXPECT_EQ(host.Activated, std::vector<TDoc*>{&other});
    other.Redo();
    EXPECT_EQ(Story(), "moved");
    EXPECT_EQ(std::string(other.GetParagraph(0)->Companion.View()), "\x02");
    EXPECT_FALSE(doc.Flag(flFollowingLink) || other.Flag(flFollowingLink));
    other.UndoList.clear(); // the survivor must not refer to a freed operation
    // Only the other document's list was cleared, so the target is still alive and can be looked
    // at here.
    EXPECT_EQ(target->Linked, nullptr);
}

TEST_F(OperationTest, FailedOperationIsTakenBackAndLeftMarkedForTheExceptionHandler) {
    Para("kept");
    const std::string before = ModelDump(doc);
    const int32_t depth = SensitiveOperationDepth();
    const TOperationCommand previous =
        SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams&) {
            TMemory text;
            text.AppendString("half");
            d.ComputeInsertionFormat({1, 0, 0, 0}, true);
            d.InsertPlainText(text, {1, 0, 0, 0}, 0);
            // Pushed and never popped by the command, so that taking the operation back has to
            // restore the flag too.
            d.PushFlagOn(flDeleteCellBlocks);
            throw std::runtime_error("disk on fire");
        });
    EXPECT_THROW(doc.Perform(kStandInType), std::runtime_error);
    SetOperationCommand(kStandInType, previous);

    // What the emergency copy would save is the document as it was.
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_TRUE(doc.OpenOperations.empty());
    // The handler closes the document: it is still marked as in a sensitive operation.
    EXPECT_TRUE(doc.Flag(flPerforming));
    EXPECT_TRUE(doc.Flag(flDeferPainting));
    EXPECT_FALSE(doc.Flag(flDeleteCellBlocks));
    EXPECT_EQ(SensitiveOperationDepth(), depth + 1);
    EXPECT_EQ(SensitiveDocument(), &doc);
    // Balances the level that the failed operation left open, which the exception handler would
    // otherwise deal with.
    doc.EndSensitiveOperation();
}

TEST_F(OperationTest, LargeOperationsShowUndoProgress) {
    const TOperationCommand previous =
        SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams&) {
            for (int i = 0; i < 50; ++i) {
                auto step = std::make_unique<TNullOperation>(&d, 0);
                // A command carries out its step itself and then hands it over, giving up
                // ownership.
                step->Redo();
                d.AddSubOperation(std::move(step));
            }
        });
    doc.Perform(kStandInType);
    SetOperationCommand(kStandInType, previous);
    doc.Undo(true);
    doc.Redo();
    EXPECT_EQ(host.Progress, (std::vector<std::string>{"Undoing join paragraphs ... / 50",
                                                       "Redoing join paragraphs ... / 50"}));
    EXPECT_FALSE(host.ProgressRunning());
}

TEST_F(OperationTest, IndexBuildsRepeatAtMostABoundedNumberOfTimes) {
    // A stand-in index command that adds an entry every time: the entries never stop moving.
    static int builds = 0;
    // A static keeps its value between runs of the test in one process, so it starts from zero
    // here.
    builds = 0;
    const TOperationCommand previous =
        SetOperationCommand(otIndexGenerate, [](TDoc& d, const TOpParams&) {
            ++builds;
            auto entry = std::make_unique<TField>(fkField, ftXE, &d);
            entry->Instruction = u"XE \"entry\"";
            d.InsertFieldMarks(d.AddField(std::move(entry)), {0, 0, 0, 0}, {0, 0, 0, 0});
        });
    std::u16string instruction = u"INDEX";
    EXPECT_EQ(doc.Perform(otIndexGenerate, {&instruction}), TPerformResult::Done);
    SetOperationCommand(otIndexGenerate, previous);
    // Every build moves the entries again, so the bound is the only thing that ends the repeats.
    EXPECT_EQ(builds, kMaxIndexBuilds);
    EXPECT_EQ(doc.Fields.size(), static_cast<size_t>(kMaxIndexBuilds));
    // All the builds form one undo.
    doc.Undo(true);
    EXPECT_TRUE(doc.Fields.empty());
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(OperationTest, NonRecordingFrameFreesStepsAndKeepsRequestsApart) {
    Para("text");
    // A frame opened with no operation has nowhere to record steps, so they take effect and are
    // then freed, and requests for later work collect in the scratch set until the frame ends.
    doc.BeginOperation(nullptr);
    EXPECT_EQ(doc.GetCurrentOperation(), nullptr);
    EXPECT_EQ(&doc.GetPostActions(), &doc.ScratchPostActions);
    auto step = std::make_unique<TNoteSeparatorOperation>(&doc, 0);
    step->Redo();
    doc.AddSubOperation(std::move(step));
    doc.EndOperation();
    EXPECT_EQ(doc.NoteSeparators, 0); // carried out, not recorded
    EXPECT_EQ(&doc.GetPostActions(), &doc.PostActions);
    EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(OperationTest, GoToLastEditPositionFollowsTheUndoIndex) {
    Para("second");
    doc.SetCaret(1, 6);
    Type("!");
    doc.SetCaret(0, 0);
    doc.GoToLastEditPosition();
    EXPECT_EQ(doc.Caret.Par, 1);
    // Just after the "!", which was typed at offset 6.
    EXPECT_EQ(doc.Caret.Offset, 7);
    doc.Undo(true);
    doc.SetCaret(0, 0);
    doc.GoToLastEditPosition(); // everything undone: where the first operation began
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 6);
}

} // namespace
} // namespace vel::test
