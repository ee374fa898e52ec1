// TDoc::Perform: the one write path. Every change runs as one operation: the type's command
// records its steps into a TOperation on the open-operation stack, the post actions are
// applied, and the operation is committed to the undo list, with the follow-ups that undo
// together with it.

#include "engine/ops/Perform.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Envelope.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/FormattingCommands.h"
#include "engine/ops/IndexCommands.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/ManualHyphenation.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/Operation.h"
#include "engine/ops/ParagraphOps.h"
#include "engine/ops/Paste.h"
#include "engine/ops/SectionCommands.h"
#include "engine/ops/SectionScope.h"
#include "engine/ops/TableFormat.h"
#include "engine/ops/TableOfContents.h"
#include "engine/ops/TableOps.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

// How a row of the table names its operation.
enum : uint8_t {
    rfKeepsView = 1,  // post actions keep the view; undo and redo keep it too
    rfNoName = 2,     // the operation keeps name code 0 unless overridden
    rfNameFromP2 = 4, // the name follows the byte of p2
};

struct TOperationRow {
    TOperationType Type;
    uint8_t NameCode;
    uint8_t Flags;
    TOperationCommand Command; // nullptr: a higher layer installs it (SetOperationCommand)
};

// ---- the commands of this engine ----

void TypeRunsCommand(TDoc& doc, const TOpParams& p) {
    if (const TMemory* runs = p.Get<TMemory>(0))
        doc.TypeRuns(*runs, static_cast<int32_t>(p.Int(1, 0)), static_cast<int32_t>(p.Int(2, 0)));
}

void TypeTextCommand(TDoc& doc, const TOpParams& p) {
    if (const TMemory* text = p.Get<TMemory>(0))
        doc.TypeText(*text, static_cast<int32_t>(p.Int(1, 0)));
}

void DeleteTextCommand(TDoc& doc, const TOpParams& p) {
    const TCompoundFragment* fragments = p.Get<TCompoundFragment>(0);
    const TDocPosition* start = p.Get<TDocPosition>(1);
    const TDocPosition* end = p.Get<TDocPosition>(2);
    if (!fragments && (!start || !end)) return;
    doc.PushFlagOn(flDeleteCellBlocks);
    doc.DeleteText(fragments, start ? *start : TDocPosition{}, end ? *end : TDocPosition{},
                   static_cast<uint16_t>(p.Int(3, 0)));
    doc.PopFlag();
}

void ReplaceTextCommand(TDoc& doc, const TOpParams& p) {
    const TDocPosition* start = p.Get<TDocPosition>(0);
    const TDocPosition* end = p.Get<TDocPosition>(1);
    const TMemory* text = p.Get<TMemory>(2);
    if (start && end && text)
        doc.ReplaceRangeWithText(*start, *end, *text, static_cast<int32_t>(p.Int(3, 0)));
}

void BeginOvertypeCommand(TDoc& doc, const TOpParams&) {
    doc.BeginOvertypeMulSelection();
}

void FormatParagraphsCommand(TDoc& doc, const TOpParams& p) {
    if (const TParFormat* format = p.Get<TParFormat>(2))
        doc.FormatParagraphs(p.Get<TCompoundFragment>(0), p.Get<TDocRange>(1), *format);
}

void ChangePageSettingsCommand(TDoc& doc, const TOpParams& p) {
    const TPageSetup* request = p.Get<TPageSetup>(0);
    const TDocRange* range = p.Get<TDocRange>(1);
    if (request && range) doc.ChangePageSettings(*request, *range);
}

void FormatSectionsCommand(TDoc& doc, const TOpParams& p) {
    const TDocRange* range = p.Get<TDocRange>(0);
    const TSectionFormat* format = p.Get<TSectionFormat>(1);
    if (range && format) doc.FormatSections(*range, *format);
}

// The document's title, subject, author, keywords, comments and creation time take those of
// the record; undo puts the old ones back.
void ChangeDocumentPropertiesCommand(TDoc& doc, const TOpParams& p) {
    const TDocProps* props = p.Get<TDocProps>(0);
    if (!props) return;
    auto step = std::make_unique<TChangeDocPropsOperation>(&doc, *props);
    step->Redo();
    doc.AddSubOperation(std::move(step));
}

void SetNoteSeparatorCommand(TDoc& doc, const TOpParams& p) {
    doc.SetNoteSeparator(static_cast<uint8_t>(p.Int(0, 0)));
}

void PasteCommand(TDoc& doc, const TOpParams& p) {
    if (const TPasteData* request = p.Get<TPasteData>(0)) doc.Paste(*request);
}

// The editing option "FmtWithoutSel": formatting without a selection takes the word at the
// caret.
constexpr uint32_t kFormatWordAtCaret = 0x0080;

// A symbol goes in as a paste of one character, so that it takes its font (and, for a
// private-use code point, its SYMBOL field) the way the paste gives them.
// p0 the character code, p1 the font name (empty: the typing font), p2 1 for a byte of code
// page 1252, 2 for a UTF-16 code unit.
void InsertSymbolCommand(TDoc& doc, const TOpParams& p) {
    TPasteData request;
    request.Kind = pkCharacter;
    request.Command = pmPaste;
    request.Char = static_cast<int32_t>(p.Int(0, 0));
    if (const std::string* font = p.Get<std::string>(1)) request.FontName = *font;
    request.CharKind = static_cast<uint8_t>(p.Int(2, 2));
    doc.PushFlagOn(flInsertingSymbol);
    doc.Paste(request);
    doc.PopFlag();
}

// What is typed after a symbol keeps the format typed before it, not the symbol's font: the
// format goes back to the caret alone (never to the word there), joined to the symbol.
void RestoreTypingFormatAfterSymbol(TDoc& doc, const TCharFormat& typing) {
    uint32_t& flags = Options().Edit.EditFlags;
    const uint32_t saved = flags;
    flags &= ~kFormatWordAtCaret;
    TCharFormat request = typing;
    uint8_t fontFlags = 0;
    try {
        PerformJoined(doc, otFormatFont, {nullptr, nullptr, &fontFlags, &request}, unInsertSymbol);
    } catch (...) {
        flags = saved;
        throw;
    }
    flags = saved;
}
void MoveOrCopyTextCommand(TDoc& doc, const TOpParams& p) {
    const TCompoundFragment* fragments = p.Get<TCompoundFragment>(0);
    const TDocPosition* start = p.Get<TDocPosition>(1);
    const TDocPosition* end = p.Get<TDocPosition>(2);
    const TDocPosition* dest = p.Get<TDocPosition>(3);
    if (!dest || (!fragments && (!start || !end))) return;
    doc.MoveOrCopyText(fragments, start ? *start : TDocPosition{}, end ? *end : TDocPosition{},
                       *dest, static_cast<uint16_t>(p.Int(4, 0)));
}
// Tab in a table: the caret or selection goes on to the next cell. From the last cell the
// table grows by a row like the caret's, put in as text so that undo takes it out again,
// and the caret goes to the new row's first cell.
void MoveToNextCellCommand(TDoc& doc, const TOpParams&) {
    const int32_t paragraph = doc.Caret.Par;
    if (doc.MoveToNextCell(paragraph) != TCellMove::RowNotAdded) return;
    TDocRange table;
    if (!doc.GetTableRange(paragraph, table)) return;
    const uint8_t story = static_cast<uint8_t>(doc.GetStoryOfParagraph(paragraph));
    // Only a damaged story ends with a row end: there is no paragraph to put the row before.
    const int32_t after = table.End.Par + 1;
    if (after > doc.GetStoryLastParagraph(story)) return;
    TMemory runs;
    std::unique_ptr<TTableRow> row;
    const int32_t parMarks = doc.BuildNewRowRuns(paragraph, runs, row);
    if (parMarks == 0 || !row) return;
    THeldObjects held;
    held.Rows.emplace_back(-1, std::move(row));
    const TDocPosition at{after, 0, 0, 0};
    doc.InsertRunBuffer(runs, at, parMarks, story, 0x0001, &held);
    doc.Caret = at;
    doc.GetPostActions().Caret = at;
}

// The operation table, one row per type in type order: undo name code, naming and keep-view
// flags, and the command. The commands of later parts of the program take their rows'
// places as they are built.
constexpr std::array<TOperationRow, OPERATION_TYPE_COUNT> kBuiltOperations = {{
    {otChangePageSettings, 1, rfKeepsView, ChangePageSettingsCommand},
    {otFormatParagraphs, 5, 0, FormatParagraphsCommand},
    {otFormatFont, 9, 0, FormatFontCommand},
    {otChangeCharAttribute, 9, 0, ChangeCharAttributeCommand},
    {otApplyFormatBrush, 10, 0, ApplyFormatBrushCommand},
    {otShrinkPageCount, 4, rfKeepsView, ShrinkPageCountCommand},
    {otFormatTabs, 6, 0, FormatTabsCommand},
    {otResetFormatToStyle, 5, rfNameFromP2, ResetToStyleCommand},
    {otChangeParagraphs, 5, rfNameFromP2, ChangeParagraphsCommand},
    {otApplyStyle, 7, 0, ApplyStyleCommand},
    {otFormatStyleList, 7, 0, FormatStyleListCommand},
    {otUpdateStyle, 27, rfKeepsView, UpdateStyleCommand},
    {otTypeRuns, 15, 0, TypeRunsCommand},
    {otTypeText, 15, 0, TypeTextCommand},
    {otPaste, 13, 0, PasteCommand},
    {otPasteClipBank, 13, 0, nullptr},
    {otDeleteText, 20, 0, DeleteTextCommand},
    {otReplaceText, 15, 0, ReplaceTextCommand},
    {otMoveOrCopyText, 13, 0, MoveOrCopyTextCommand},
    {otJoinParagraphs, 24, 0, JoinParagraphsCommand},
    {otSplitParagraphs, 25, 0, SplitParagraphsCommand},
    {otSortParagraphs, 26, 0, SortParagraphsCommand},
    {otMoveParagraphs, 59, 0, MoveParagraphsCommand},
    {otFormatObjects, 36, 0, FormatObjectsCommand},
    {otConvertText, 28, rfNameFromP2, ConvertTextCommand},
    {otChangeDefaultLanguage, 40, 0, ChangeDefaultLanguageCommand},
    {otAutoCorrectAfterTyping, 41, 0, AutoCorrectAfterTypingCommand},
    {otAutoCorrectRule, 41, 0, AutoCorrectRuleCommand},
    {otFormatSections, 42, 0, FormatSectionsCommand},
    {otInsertBookmarks, 43, 0, InsertBookmarksCommand},
    {otRemoveBookmark, 43, 0, RemoveBookmarkCommand},
    {otMarkIndexEntry, 64, 0, MarkIndexEntryCommand},
    {otMarkAllIndexEntries, 64, 0, MarkAllIndexEntriesCommand},
    {otEditFieldCode, 0, rfNoName, EditFieldCodeCommand},
    {otRemoveHyperlink, 44, 0, RemoveHyperlinkCommand},
    {otDeactivateHyperlinks, 45, 0, DeactivateHyperlinksCommand},
    {otInsertHyperlink, 44, 0, InsertHyperlinkCommand},
    {otShowHyperlinkAddresses, 44, 0, ShowHyperlinkAddressesCommand},
    {otGenerateTableOfContents, 46, 0, GenerateTableOfContentsCommand},
    {otRemoveTableOfContents, 48, 0, RemoveTableOfContentsCommand},
    {otInsertFieldObject, 47, 0, InsertFieldObjectCommand},
    {otInsertFieldOfType, 47, 0, InsertFieldOfTypeCommand},
    {otUpdateFields, 49, 0, UpdateFieldsCommand},
    {otRemoveFields, 48, 0, RemoveFieldsCommand},
    {otChangeSectionBreak, 50, 0, ChangeSectionBreakCommand},
    {otToggleSameAsPrevious, 52, 0, ToggleSameAsPreviousCommand},
    {otMergeSections, 42, 0, MergeSectionsCommand},
    {otInsertSymbol, 16, 0, InsertSymbolCommand},
    {otFormatPageNumbers, 53, 0, FormatPageNumbersCommand},
    {otInsertEnvelope, 54, 0, InsertEnvelopeCommand},
    {otChangeHyphenationOptions, 57, 0, ChangeHyphenationOptionsCommand},
    {otChangeFieldProperties, 49, 0, ChangeFieldPropertiesCommand},
    {otApplyListFormat, 58, 0, ApplyListFormatCommand},
    {otRemoveListFormat, 58, 0, RemoveListFormatCommand},
    {otDeleteList, 58, 0, DeleteListCommand},
    {otApplyListCopy, 58, 0, ApplyListCopyCommand},
    {otConvertListNumbersToText, 58, 0, ConvertListNumbersToTextCommand},
    {otReduceImageColors, 36, 0, ReduceImageColorsCommand},
    {otResizeListLabels, 58, 0, ResizeListLabelsCommand},
    {otChangeListDefinition, 58, 0, ChangeListDefinitionCommand},
    {otInsertNote, 60, 0, InsertNoteCommand},
    {otConvertNotes, 60, 0, ConvertNotesCommand},
    {otInsertTable, 62, 0, InsertTableCommand},
    {otMoveToNextCell, 62, 0, MoveToNextCellCommand},
    {otFormatRows, 62, 0, FormatRowsCommand},
    {otMergeCells, 62, 0, MergeCellsCommand},
    {otSplitCells, 62, 0, SplitCellsCommand},
    {otSplitTable, 62, 0, SplitTableCommand},
    {otDeleteTableCells, 62, 0, DeleteTableCellsCommand},
    {otEqualizeRowHeights, 62, 0, EqualizeRowHeightsCommand},
    {otEqualizeColumnWidths, 62, 0, EqualizeColumnWidthsCommand},
    {otInsertRowOrColumn, 62, 0, InsertRowOrColumnCommand},
    {otInsertRowsAbove, 62, 0, InsertRowsAboveCommand},
    {otInsertRowsBelow, 62, 0, InsertRowsBelowCommand},
    {otInsertColumnsLeft, 62, 0, InsertColumnsLeftCommand},
    {otInsertColumnsRight, 62, 0, InsertColumnsRightCommand},
    {otInsertCells, 62, 0, InsertCellsCommand},
    {otAlignTableWithPrevious, 41, 0, AlignTableWithPreviousCommand},
    {otConvertTableToText, 62, 0, ConvertTableToTextCommand},
    {otConvertTextToTable, 62, 0, ConvertTextToTableCommand},
    {otChangeDocumentProperties, 63, 0, ChangeDocumentPropertiesCommand},
    {otIndexGenerate, 64, 0, GenerateIndexCommand},
    {otLockSelection, 65, 0, LockSelectionCommand},
    {otSetNoteSeparator, 42, 0, SetNoteSeparatorCommand},
    {otBeginOvertype, 0, rfNoName, BeginOvertypeCommand},
    {otApplySectionSettings, 42, rfKeepsView, ApplySectionScopeCommand},
    {otCreateHeaderFooters, 51, 0, CreateHeaderFootersCommand},
    {otSetOutlineLevels, unFormatParagraph, 0, SetOutlineLevelsCommand},
}};

constexpr bool RowsInTypeOrder(const std::array<TOperationRow, OPERATION_TYPE_COUNT>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Type != i) return false;
    return true;
}
static_assert(RowsInTypeOrder(kBuiltOperations), "each row of the table stands at its type");

// Stand-ins that tests install, and later commands, replace the built ones here.
constinit std::array<TOperationRow, OPERATION_TYPE_COUNT> OperationTable = kBuiltOperations;

// Index entries with the pages they start on, ordered by object.
struct TIndexSnapshot {
    std::vector<std::pair<TField*, int32_t>> Entries;
    bool operator==(const TIndexSnapshot&) const = default;
};

TIndexSnapshot TakeIndexSnapshot(TDoc& doc) {
    TIndexSnapshot snapshot;
    doc.PaginateAll();
    doc.RebuildFieldIndex();
    for (TField* f : doc.FieldIndex.Fields)
        if (f->IsXE()) snapshot.Entries.emplace_back(f, 0);
    std::sort(snapshot.Entries.begin(), snapshot.Entries.end());
    for (auto it = snapshot.Entries.rbegin(); it != snapshot.Entries.rend(); ++it) {
        TDocPosition start = it->first->Start;
        doc.LocatePosition(start, false);
        it->second = start.Page;
        it->first->ScratchPage = start.Page;
    }
    return snapshot;
}

} // namespace

TOperationCommand SetOperationCommand(uint8_t type, TOperationCommand command) {
    if (type >= OPERATION_TYPE_COUNT) return nullptr;
    TOperationCommand old = OperationTable[type].Command;
    OperationTable[type].Command = command;
    return old;
}

bool IsOperationBuilt(uint8_t type) {
    return type >= OPERATION_TYPE_COUNT || OperationTable[type].Command != nullptr;
}

TPerformResult PerformJoined(TDoc& doc, uint8_t type, const TOpParams& params, uint8_t nameCode) {
    doc.UndoNameOverride = nameCode;
    const TPerformResult result = doc.Perform(type, params);
    if (doc.Flag(flCommitted)) {
        JoinToPrevious(doc, doc.LastCommittedSerial);
    } else {
        doc.SetFlag(flCommitted, true);
    }
    return result;
}

int32_t& IndexBuildDepth() {
    static int32_t depth = 0;
    return depth;
}

TPerformResult TDoc::Perform(uint8_t type, const TOpParams& params) {
    const TOperationRow* row = type < OPERATION_TYPE_COUNT ? &OperationTable[type] : nullptr;
    // A type whose command a higher layer supplies changes nothing until it is supplied.
    if (row && !row->Command) return TPerformResult::Nothing;

    BeginSensitiveOperation();
    bool keepView = false;
    std::unique_ptr<TIndexSnapshot> indexSnapshot;
    bool tempViewMode = false;
    SetFlag(flPerforming, true);
    SetFlag(flDeferPainting, true);
    SetFlag(flCommitted, false);
    SetFlag(flRefreshCaret, false);
    if (!Flag(flKeepListLabelsSelected)) SetFlag(flListLabelsSelected, false);
    const int32_t flagDepth = FlagStackDepth();

    const TCharFormat typingBefore = TypingFormat; // for the follow-up of a symbol
    auto operation = std::make_unique<TOperation>(this, 0);
    BeginOperation(operation.get());
    try {
        if (row) {
            if (!(row->Flags & rfNoName)) {
                uint8_t name = row->NameCode;
                if (row->Flags & rfNameFromP2) {
                    const int64_t kind = params.Int(2, 0);
                    if (type == otResetFormatToStyle)
                        name = kind != 0 ? unFontFormat : unFormatParagraph;
                    if (type == otChangeParagraphs)
                        name = kind == 6 || kind == 7 ? unLists : unFormatParagraph;
                    if (type == otConvertText)
                        name = static_cast<uint8_t>(unConvertKeyboardLayout +
                                                    std::clamp<int64_t>(kind, 0, 6));
                }
                operation->NameCode = name;
            }
            keepView = (row->Flags & rfKeepsView) != 0;
            if (type == otConvertText) SetFlag(flDeferPainting, false);
            if (type == otTypeRuns || type == otTypeText) ComputeInsertionFormat(Caret, false);
            if (type == otIndexGenerate) {
                if (ViewMode != 0) {
                    BeginTempViewMode(0);
                    tempViewMode = true;
                }
                indexSnapshot = std::make_unique<TIndexSnapshot>(TakeIndexSnapshot(*this));
            }
            row->Command(*this, params);
        }
    } catch (...) {
        EndOperation();
        // The steps carried out so far are taken back before they are freed, so that the
        // emergency copy the handler offers is the document as it was before the operation.
        for (auto it = operation->Steps.rbegin(); it != operation->Steps.rend(); ++it) {
            try {
                (*it)->Undo();
            } catch (...) {
            }
        }
        operation.reset();
        PopFlags(FlagStackDepth() - flagDepth);
        if (tempViewMode) EndTempViewMode();
        // The sensitive operation stays marked: the application's exception handler, which
        // the exception reaches, offers the emergency copy and closes the document.
        throw;
    }
    EndOperation();
    if (!operation->IsEmpty()) ++ChangeCounter;

    if (Flag(flPaintRequested)) {
        if (View && View->RulersShown()) View->UpdateRulers(false);
        EditorHost().RelayoutAllDocuments();
    }
    TPerformResult result = TPerformResult::Nothing;
    uint32_t committedSerial = 0;
    if (!operation->IsEmpty() && Flag(flHidden)) result = TPerformResult::NotRecorded;
    if (operation->IsEmpty() || Flag(flHidden)) {
        operation.reset();
        // An override meant for this operation must not name a later one.
        if (OpenOperations.empty()) UndoNameOverride = 255;
    } else {
        operation->SaveFieldResultsAfter();
        if (keepView) PushFlagOn(flKeepView);
        ApplyPostActions();
        if (keepView) PopFlag();
        if (UndoNameOverride != 255) {
            operation->NameCode = UndoNameOverride;
            UndoNameOverride = 255;
        }
        committedSerial = operation->Serial;
        CommitOperation(std::move(operation));
        SetFlag(flCommitted, true);
        SetFlag(flIgnoreSelectionLanguage, false);
        result = TPerformResult::Done;
        // Follow-ups of the commands built later (spell checking after formatting, field
        // updates after tables of contents and fields, the typing format after a symbol,
        // page fields after page numbers) are joined here as those commands arrive.
        SetFlag(flCommitted, true);
    }

    EndSensitiveOperation();
    SetFlag(flPerforming, false);
    SetFlag(flPaintRequested, false);
    SetFlag(flDeferPainting, false);

    if (type == otSplitCells && result == TPerformResult::Done)
        PerformJoined(*this, otEqualizeRowHeights, {}, unFormatTable);
    if (type == otInsertSymbol && result == TPerformResult::Done)
        RestoreTypingFormatAfterSymbol(*this, typingBefore);
    if (indexSnapshot) {
        const TIndexSnapshot after = TakeIndexSnapshot(*this);
        bool moved = !(after == *indexSnapshot);
        if (tempViewMode) EndTempViewMode();
        ArrangePages();
        Repaint();
        // Pages can oscillate: an index that moves its own entries is built again a
        // bounded number of times.
        int32_t& depth = IndexBuildDepth();
        if (moved && result == TPerformResult::Done && depth + 1 < kMaxIndexBuilds) {
            const int32_t previous = std::max(0, Caret.Par - 1);
            if (const TPar* p = GetParagraph(previous))
                SetCaret(previous, std::max(0, p->CharCount() - 1));
            ++depth;
            PerformJoined(*this, otIndexGenerate, params, unIndex);
            --depth;
        }
    }
    if (Flag(flRefreshCaret)) SetFlag(flRefreshCaret, false);
    // Follow-ups performed above committed operations of their own: what the caller learns
    // is whether this call committed one, and which.
    SetFlag(flCommitted, result == TPerformResult::Done);
    LastCommittedSerial = committedSerial;
    return result;
}

void TDoc::BeginOperation(TOperation* operation) {
    OpenOperations.push_back(operation);
}

void TDoc::EndOperation() {
    if (!OpenOperations.empty()) OpenOperations.pop_back();
}

TOperation* TDoc::GetCurrentOperation() const {
    return OpenOperations.empty() ? nullptr : OpenOperations.back();
}

void TDoc::AddSubOperation(std::unique_ptr<TSubOperation> step) {
    if (TOperation* operation = GetCurrentOperation()) operation->Steps.push_back(std::move(step));
}

} // namespace vel
