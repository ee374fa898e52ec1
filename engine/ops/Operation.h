#pragma once
// Undo records. A TSubOperation is one self-inverse change of a document: it holds the
// state that is not in the document, and Undo exchanges the two; Redo is the same exchange
// unless a class says otherwise. A TOperation is one user action: the steps its command
// recorded in order, its name, the selection and caret before and after it, and the marks
// that decide how undo groups it with its neighbours (UndoGrouping.h). The document's undo
// list owns the committed operations (TDoc::CommitOperation, Undo, Redo in Operation.cpp).
//
// Records are plain: steps refer to paragraphs by index and to objects by the object they
// hold, never to lines or boxes, and rely on later steps having been undone first.

#include "engine/model/Formats.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TField;
class TCompoundFragment;

class TSubOperation {
public:
    explicit TSubOperation(TDoc* document) : Document(document) {}
    virtual ~TSubOperation() = default;
    TSubOperation(const TSubOperation&) = delete;
    TSubOperation& operator=(const TSubOperation&) = delete;

    // Exchanges the held state with the document's.
    virtual void Undo() = 0;
    // Carries the step out: on first execution and on every redo.
    virtual void Redo() { Undo(); }

    TDoc* Document;
};

// The result text of one automatically updated field of an edited header or footer.
struct TFieldResult {
    TField* Field = nullptr;
    std::u16string Text;
};

class TOperation {
public:
    // Takes the next serial and the document's selection and caret as the before-state;
    // while a header or footer is edited, snapshots its field results.
    TOperation(TDoc* document, uint8_t nameCode);
    // Unlinks a linked operation, frees the steps last first.
    ~TOperation();
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

    bool IsEmpty() const { return Steps.empty(); }
    bool IsLarge() const { return Steps.size() > 49; }
    // Undoes the steps last to first and leaves the before-state in the post actions.
    void Undo();
    void Redo();
    void SaveFieldResultsAfter();
    // The after-state becomes the document's current selection and caret.
    void TakeAfterState();

    std::vector<TFieldResult> BeforeResults, AfterResults;
    TField* BeforeOwner = nullptr;
    TField* AfterOwner = nullptr;
    uint32_t Serial = 0;
    // The grouping marks: set and read only by UndoGrouping.cpp.
    uint8_t WordTyping = 0, SpaceTyping = 0, Deletion = 0;
    uint8_t JoinedWithPrevious = 0;
    std::vector<std::unique_ptr<TSubOperation>> Steps;
    TDoc* Document;
    uint8_t NameCode = 0;
    TCompoundFragment* SelectionBefore = nullptr; // from the fragment pool
    TCompoundFragment* SelectionAfter = nullptr;
    TDocPosition CaretBefore, CaretAfter;
    uint8_t RestoreView = 1;
    TOperation* Linked = nullptr; // the other half of a move between documents
    TDoc* ActivateAfterUndo = nullptr;
    TDoc* ActivateAfterRedo = nullptr;
};

// The field types whose results follow the document by themselves (STYLEREF, TITLE ...
// NOTEREF); a 96-bit set, three words.
bool IsAutoUpdatedFieldType(int32_t type);
// The edited header or footer's automatic field results, with each field.
void SnapshotFieldResults(TDoc& doc, std::vector<TFieldResult>& list);
// Puts them back and, without recording, updates the automatic fields of the owner.
void RestoreFieldResults(TDoc& doc, const std::vector<TFieldResult>& list, TField* owner);

// Operation types (the byte that TDoc::Perform takes). The undo name, naming rule and
// command of each are tabled in Perform.cpp, row by row in this order; callers name a type
// only by these names.
enum TOperationType : uint8_t {
    otChangePageSettings = 0,
    otFormatParagraphs = 1,
    otFormatFont = 2,
    otChangeCharAttribute = 3,
    otApplyFormatBrush = 4,
    otShrinkPageCount = 5,
    otFormatTabs = 6,
    otResetFormatToStyle = 7,
    otChangeParagraphs = 8,
    otApplyStyle = 9,
    otFormatStyleList = 10,
    otUpdateStyle = 11,
    otTypeRuns = 12,
    otTypeText = 13,
    otPaste = 14,
    otPasteClipBank = 15, // the clip bank
    otDeleteText = 16,
    otReplaceText = 17,
    otMoveOrCopyText = 18, // dragging or duplicating text
    otJoinParagraphs = 19,
    otSplitParagraphs = 20,
    otSortParagraphs = 21,
    otMoveParagraphs = 22,
    otFormatObjects = 23, // pictures and objects
    otConvertText = 24,
    otChangeDefaultLanguage = 25,
    otAutoCorrectAfterTyping = 26,
    otAutoCorrectRule = 27,
    otFormatSections = 28,
    otInsertBookmarks = 29,
    otRemoveBookmark = 30, // by name
    otMarkIndexEntry = 31,
    otMarkAllIndexEntries = 32,
    otEditFieldCode = 33,
    otRemoveHyperlink = 34,
    otDeactivateHyperlinks = 35,
    otInsertHyperlink = 36, // the hyperlinks at the caret replaced by a new one
    otShowHyperlinkAddresses = 37,
    otGenerateTableOfContents = 38,
    otRemoveTableOfContents = 39,
    otInsertFieldObject = 40,
    otInsertFieldOfType = 41,
    otUpdateFields = 42,
    otRemoveFields = 43,
    otChangeSectionBreak = 44,
    otToggleSameAsPrevious = 45,
    otMergeSections = 46,
    otInsertSymbol = 47,
    otFormatPageNumbers = 48,
    otInsertEnvelope = 49,
    otChangeHyphenationOptions = 50,
    otChangeFieldProperties = 51,
    otApplyListFormat = 52,
    otRemoveListFormat = 53,
    otDeleteList = 54,
    otApplyListCopy = 55,
    otConvertListNumbersToText = 56,
    otReduceImageColors = 57,
    otResizeListLabels = 58,
    otChangeListDefinition = 59,
    otInsertNote = 60,
    otConvertNotes = 61,
    otInsertTable = 62,
    otMoveToNextCell = 63,
    otFormatRows = 64, // new row records (table drags, the row dialog)
    otMergeCells = 65,
    otSplitCells = 66,
    otSplitTable = 67,
    otDeleteTableCells = 68,
    otEqualizeRowHeights = 69,
    otEqualizeColumnWidths = 70,
    otInsertRowOrColumn = 71, // at the table marker the window filled in
    otInsertRowsAbove = 72,
    otInsertRowsBelow = 73,
    otInsertColumnsLeft = 74,
    otInsertColumnsRight = 75,
    otInsertCells = 76,
    otAlignTableWithPrevious = 77,
    otConvertTableToText = 78,
    otConvertTextToTable = 79,
    otChangeDocumentProperties = 80,
    otIndexGenerate = 81, // GenerateIndex, built again while its entries move
    otLockSelection = 82,
    otSetNoteSeparator = 83,
    otBeginOvertype = 84,        // typing over every range of a multiple selection
    otApplySectionSettings = 85, // settings applied to an Apply-to scope
    otCreateHeaderFooters = 86,  // the missing header and footer texts
    otSetOutlineLevels = 87,     // the outline level of the selected paragraphs
    OPERATION_TYPE_COUNT = 88
};

// Undo name codes (an index into UndoName).
inline constexpr int32_t UNDO_NAME_COUNT = 67;
enum TUndoNameCode : uint8_t {
    unOperation = 0,
    unFormatParagraph = 5,
    unFontFormat = 9,
    unPaste = 13,
    unTextInput = 15,
    unInsertSymbol = 16,
    unDeleteText = 20,
    unDragDrop = 21,
    unReplaceText = 22,
    unFindReplace = 23,
    unConvertKeyboardLayout = 28, // the first of the seven names of text conversions
    unHeaderFooter = 51,
    unLists = 58,
    unFormatTable = 62,
    unIndex = 64,
};
// The name shown in the undo and redo menu items and progress texts; "operation" for a
// code out of range.
const char* UndoName(int32_t code);

} // namespace vel
