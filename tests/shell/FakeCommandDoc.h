/*
 * Answers the queries of TCommandDocQueries from public fields, so that a rule can be put before
 * any state without a real document. A test assigns fields, hands the object to the code under
 * test, and may change a field between two queries, since the overrides are const and keep
 * nothing. No field is worked out from another: a test that wants a consistent state has to set
 * every field the rule reads, and contradictory states are possible. Most overrides return their
 * field as it is; those with arguments or a reason to fill in have small rules of their own.
 */
#pragma once
// A command document whose answers are plain fields, for the enabling rules and the menu
// captions: a test sets what it needs and leaves the rest as an empty new document.

#include "engine/model/Formats.h"
#include "shell/EnablingRules.h"

namespace vel {

// The virtual functions keep this from being an aggregate, so a test creates it with the defaults
// and then assigns the fields it needs.
struct TFakeCommandDoc : TCommandDocQueries {
    // OnDisk starts true, so a test about a document without a file has to clear it.
    bool Saving = false, DavevuVode = false, OnDisk = true, Preview = false;
    int32_t View = 0, Zoom = 0;
    bool Narrow = false; // the view is narrower than the widest page
    // Paginated starts true with Pages at 1, a finished one-page document; clear it to test a page
    // count that is still incomplete.
    bool HeaderFooter = false, Spotlight = false, Paginated = true;
    int32_t Pages = 1, Sections = 1;
    // Does not follow Sections: with Sections set to 3 the current page still counts as being in
    // the first one.
    bool FirstSection = true;
    // Single starts true and is not cleared by setting Selection or Spans; a selection of several
    // fragments needs it set to false as well.
    bool Selection = false, RowEnds = false, AtRowEnd = false, Single = true, Spans = false;
    int32_t Table = 0;
    // SameNote starts true even though NoteStory is false, so a test with the two ends in
    // different notes has to change both.
    bool DifferentCells = false, NoteStory = false, SameNote = true, NoteEnd = false;
    bool ComplexFields = false, Breaks = false, InTable = false, OneTable = false;
    int32_t Language = 1033;
    bool OffScreen = false;
    int32_t Footnotes = 0, Endnotes = 0, Hyperlinks = 0, Tocs = 0, Indexes = 0;
    bool PageRefs = false, OtherText = false, Back = false, Forward = false;
    // Locked and Unlocked are not opposites, as a selection can hold both kinds. Setting Locked
    // alone describes a mixed selection; a wholly locked one also needs Unlocked = false.
    bool Bookmarks = false, IndexEntries = false, Locked = false, Unlocked = true;
    bool Undo = false, Redo = false;
    std::string UndoText, RedoText;
    int32_t Pictures = 0, Lines = 0;
    // As wide as the query's result, so a count such as 4294967296, which int32_t cannot hold,
    // passes through whole.
    int64_t Colours = 0;
    int32_t SectionBreak = -1;
    bool Lists = false, MoveLevel = false;
    // Zero here means "leave the caller's reason alone", unlike TableReason, which is written even
    // when it is zero.
    uint8_t MoveReason = 0;
    bool List = false, Level = false, StyleList = false, Bullet = false, PictureBullet = false;
    bool RestartResume = false, Resize = false;
    int32_t TableKind = 0;
    bool Merge = false, Rows = false, Columns = false;
    // Shared by the merge, row and column queries, so the three cannot give different reasons at
    // the same time.
    uint8_t TableReason = 0;
    bool CellContent = false, HeaderRows = false;
    int32_t MergedCells = 0;
    int32_t Before = 0, After = 0, Story = 0;
    bool SingleLevel = true;
    TFieldSummary Fields;
    int32_t Vertical = -1, Horizontal = -1;

    bool NeedsSaving() const override { return Saving; }
    bool IsDavevuVode() const override { return DavevuVode; }
    bool HasFileOnDisk() const override { return OnDisk; }
    bool PrintPreview() const override { return Preview; }
    int32_t ViewMode() const override { return View; }
    int32_t ZoomMode() const override { return Zoom; }
    bool ViewNarrowerThanPage() const override { return Narrow; }
    bool EditingHeaderFooter() const override { return HeaderFooter; }
    bool SpotlightActive() const override { return Spotlight; }
    bool PaginationComplete() const override { return Paginated; }
    int32_t PageCount() const override { return Pages; }
    bool CurrentPageInFirstSection() const override { return FirstSection; }
    int32_t SectionCount() const override { return Sections; }
    bool HasSelection() const override { return Selection; }
    bool OnlyRowEndsSelected() const override { return RowEnds; }
    bool AtTableRowEnd() const override { return AtRowEnd; }
    bool SingleFragment() const override { return Single; }
    bool SpansParagraphs() const override { return Spans; }
    int32_t TableWord() const override { return Table; }
    bool StartAndEndInDifferentCells() const override { return DifferentCells; }
    bool InNoteStory() const override { return NoteStory; }
    bool StartAndEndInSameNote() const override { return SameNote; }
    bool IncludesNoteEnd() const override { return NoteEnd; }
    bool HasComplexFieldsOrBookmarks() const override { return ComplexFields; }
    bool HasBreaks() const override { return Breaks; }
    bool CaretInTable() const override { return InTable; }
    bool SelectionInOneTable() const override { return OneTable; }
    int32_t SelectionLanguage() const override { return Language; }
    bool SelectionOffScreen() const override { return OffScreen; }
    int32_t SelectedFootnotes() const override { return Footnotes; }
    int32_t SelectedEndnotes() const override { return Endnotes; }
    int32_t SelectedHyperlinks() const override { return Hyperlinks; }
    int32_t SelectedTocs() const override { return Tocs; }
    int32_t SelectedIndexes() const override { return Indexes; }
    bool TocHasPageRefs() const override { return PageRefs; }
    bool SomeHyperlinkShowsOtherText() const override { return OtherText; }
    bool HyperlinkBackAvailable() const override { return Back; }
    bool HyperlinkForwardAvailable() const override { return Forward; }
    bool HasBookmarks() const override { return Bookmarks; }
    bool HasIndexEntries() const override { return IndexEntries; }
    bool HasLockedSelections() const override { return Locked; }
    bool SelectionHasUnlockedFragment() const override { return Unlocked; }
    bool CanUndo() const override { return Undo; }
    bool CanRedo() const override { return Redo; }
    int32_t SelectedPictures() const override { return Pictures; }
    int64_t MostColoursOfSelectedPictures() const override { return Colours; }
    int32_t CaretSectionBreak() const override { return SectionBreak; }
    bool HasLists() const override { return Lists; }
    // The direction is ignored, so both ways get the same answer. A caller whose reason starts at
    // 5 keeps 5 while MoveReason is 0 and gets 3 when it is 3, whether the move is allowed or not.
    bool CanMoveListLevel(bool, uint8_t& reason) const override {
        if (MoveReason) reason = MoveReason;
        return MoveLevel;
    }
    bool ListDefined() const override { return List; }
    bool ListLevelDefined() const override { return Level; }
    bool ListStyleControlled() const override { return StyleList; }
    bool IsBulletLevel() const override { return Bullet; }
    bool HasPictureBullet() const override { return PictureBullet; }
    // Leaves the reason untouched even when it answers false, so a caller sees the value it
    // started with.
    bool CanRestartOrResumeList(bool, uint8_t&) const override { return RestartResume; }
    bool CanResizeListMarker(bool, bool) const override { return Resize; }
    int32_t TableSelectionKind() const override { return TableKind; }
    // The reason is written even when the answer is true; a caller has to look at the result
    // first.
    bool CanMergeCells(uint8_t& reason) const override {
        reason = TableReason;
        return Merge;
    }
    bool CanDistributeRows(uint8_t& reason) const override {
        reason = TableReason;
        return Rows;
    }
    bool CanDistributeColumns(uint8_t& reason) const override {
        reason = TableReason;
        return Columns;
    }
    bool HasCellContentFragment() const override { return CellContent; }
    bool HeaderRowsPossible() const override { return HeaderRows; }
    int32_t CaretRowMergedCells() const override { return MergedCells; }
    // The name comes back whether or not Undo or Redo is set, and is empty until a test fills it
    // in.
    std::string UndoName(bool redo) const override { return redo ? RedoText : UndoText; }
    int32_t SpaceBefore() const override { return Before; }
    int32_t SpaceAfter() const override { return After; }
    int32_t CaretStory() const override { return Story; }
    int32_t SelectedHorizontalLines() const override { return Lines; }
    bool ListSingleLevel() const override { return SingleLevel; }
    TFieldSummary SelectedFields() const override { return Fields; }
    int32_t CellsVerticalAlignment() const override { return Vertical; }
    int32_t CellsParagraphAlignment() const override { return Horizontal; }
};

} // namespace vel
