// The enabling rules' questions answered from a TDoc: the command document of the running
// program.

#include "core/Languages.h"
#include "engine/layout/CommandQueries.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/TableRow.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/Operation.h"
#include "shell/EnablingRules.h"

#include <algorithm>

namespace vel {

namespace {

// Nothing is cached here: each answer is read from the document when it is asked for. Although the
// methods are const, the document is held by a plain reference, so some of them (HasBookmarks,
// HasIndexEntries and those built on Selected) first make the document refresh its own indexes and
// can do real work.
class TDocQueries final : public TCommandDocQueries {
public:
    explicit TDocQueries(TDoc& doc) : doc_(doc) {}

    bool NeedsSaving() const override { return doc_.IsSaveNeeded(); }
    bool IsDavevuVode() const override { return doc_.Settings.DavevuVode != 0; }
    // Looks at the document's flag and name only, not at the disk. A name alone is not enough: a
    // document still flagged as never saved answers false even when FileName is set.
    bool HasFileOnDisk() const override {
        return !doc_.Flags[flNeverSaved] && !doc_.FileName.empty();
    }
    bool PrintPreview() const override { return doc_.PrintPreview != 0; }
    int32_t ViewMode() const override { return doc_.ViewMode; }
    int32_t ZoomMode() const override { return doc_.ZoomMode; }
    // The 20 added to the zoomed width is an allowance around the page. With a largest page 800
    // wide, a client width of 819 answers true and 820 answers false.
    bool ViewNarrowerThanPage() const override {
        TLargestPage largest;
        doc_.GetMaxPageSize(largest);
        return doc_.ClientSize[0] < largest.ZoomedWidth + 20;
    }
    bool EditingHeaderFooter() const override { return doc_.EditedHeaderFooter != nullptr; }
    bool SpotlightActive() const override { return doc_.IsSpotlightActive(); }
    bool PaginationComplete() const override { return doc_.Pagination.Complete; }
    int32_t PageCount() const override { return static_cast<int32_t>(doc_.Pages.size()); }
    // A page without a section, or a document whose sections are not yet listed by position,
    // counts as being in the first section. The empty test must stay ahead of front(), which is
    // undefined on an empty vector.
    bool CurrentPageInFirstSection() const override {
        const TSection* section = doc_.GetSectionOfPage(doc_.Caret.Page);
        return !section || doc_.SectionsByPosition.empty() ||
               section == doc_.SectionsByPosition.front();
    }
    int32_t SectionCount() const override { return static_cast<int32_t>(doc_.Sections.size()); }

    bool HasSelection() const override { return doc_.HasSelection(); }
    bool OnlyRowEndsSelected() const override { return doc_.IsOnlyRowEndsSelected(); }
    bool AtTableRowEnd() const override { return doc_.IsAtTableRowEnd(); }
    // A mere caret counts as one fragment. The HasSelection test comes first so that Selection is
    // only read when there is a selection.
    bool SingleFragment() const override {
        return !doc_.HasSelection() || doc_.Selection->GetCount() == 1;
    }
    bool SpansParagraphs() const override { return vel::SelectionSpansParagraphs(doc_); }
    int32_t TableWord() const override { return doc_.SelectionParFormat[paInTable]; }
    bool StartAndEndInDifferentCells() const override {
        return vel::SelectionEndsInDifferentCells(doc_);
    }
    bool InNoteStory() const override {
        const uint8_t story = doc_.GetSelectionStory();
        return story == 1 || story == 2;
    }
    bool StartAndEndInSameNote() const override { return vel::SelectionInOneNote(doc_); }
    bool IncludesNoteEnd() const override { return doc_.SelectionIncludesNoteEnd(); }
    bool HasComplexFieldsOrBookmarks() const override {
        return vel::SelectedParagraphsCrossFields(doc_);
    }
    bool HasBreaks() const override { return vel::SelectedParagraphsHaveHardBreaks(doc_); }
    bool CaretInTable() const override {
        return doc_.GetTableRow(doc_.ClampPosition(doc_.Caret).Par) != nullptr;
    }
    bool SelectionInOneTable() const override { return doc_.IsSelectionInOneTable(); }
    int32_t SelectionLanguage() const override { return doc_.SelectionCharFormat[cfLanguage]; }
    bool SelectionOffScreen() const override { return doc_.IsSelectionOffScreen(); }

    // This count and the four after it go through Selected(), so the lists are brought up to date
    // before their size is taken.
    int32_t SelectedFootnotes() const override { return Count(Selected().Footnotes); }
    int32_t SelectedEndnotes() const override { return Count(Selected().Endnotes); }
    int32_t SelectedHyperlinks() const override { return Count(Selected().Hyperlinks); }
    int32_t SelectedTocs() const override { return Count(Selected().Tocs); }
    int32_t SelectedIndexes() const override { return Count(Selected().Indexes); }
    bool TocHasPageRefs() const override { return vel::SelectedTocHasPageRefs(doc_); }
    bool SomeHyperlinkShowsOtherText() const override {
        // The vel:: is needed where a method shares its name with the engine function, as here:
        // unqualified, the name would find the method itself, which takes no arguments.
        return vel::SomeHyperlinkShowsOtherText(doc_);
    }
    bool HyperlinkBackAvailable() const override {
        return vel::HyperlinkHistoryAvailable(doc_, false);
    }
    bool HyperlinkForwardAvailable() const override {
        return vel::HyperlinkHistoryAvailable(doc_, true);
    }
    bool HasBookmarks() const override {
        // The index must be rebuilt before the names are read, or bookmarks added or removed since
        // the last rebuild could be answered wrongly. HasIndexEntries keeps the same order with
        // its own list.
        doc_.RebuildFieldIndex();
        return !doc_.FieldIndex.BookmarkNames.empty();
    }
    bool HasIndexEntries() const override {
        doc_.UpdateIndexEntryList();
        return !doc_.FieldIndex.IndexEntries.empty();
    }
    bool HasLockedSelections() const override { return doc_.HasLockedSelection(); }
    bool SelectionHasUnlockedFragment() const override {
        return vel::SelectionHasUnlockedFragment(doc_);
    }

    bool CanUndo() const override { return doc_.CanUndo(); }
    bool CanRedo() const override { return doc_.CanRedo(); }

    // Both output pointers are null because only the returned count is wanted. The last argument
    // chooses the kind of object: 1 here, 2 in SelectedHorizontalLines.
    int32_t SelectedPictures() const override {
        return doc_.CollectSelectedObjects(nullptr, nullptr, 1);
    }
    int64_t MostColoursOfSelectedPictures() const override {
        return vel::MostColoursOfSelectedPictures(doc_);
    }
    int32_t CaretSectionBreak() const override { return vel::GetCaretSectionBreakType(doc_); }

    bool HasLists() const override { return !doc_.Lists.empty(); }
    bool CanMoveListLevel(bool promote, uint8_t& reason) const override {
        return vel::CanMoveListLevel(doc_, promote, reason);
    }
    bool ListDefined() const override { return List() != nullptr; }
    bool ListLevelDefined() const override {
        return doc_.SelectionParFormat[paListLevel] != UNDEFINED_VALUE;
    }
    // One level in use with a linked style is enough to make the whole list style controlled,
    // whichever level the selection is on. Without a list the answer is false.
    bool ListStyleControlled() const override {
        const TAutoList* list = List();
        if (!list) return false;
        for (int32_t level = 0; level < list->UsedLevelCount(); ++level)
            if (list->UsedLevel(level).LinkedStyle) return true;
        return false;
    }
    bool IsBulletLevel() const override {
        const TAutoList* list = List();
        return list && list->IsBulletLevel(doc_.SelectionParFormat[paListLevel]);
    }
    bool HasPictureBullet() const override {
        const TAutoList* list = List();
        return list && list->UsedLevel(doc_.SelectionParFormat[paListLevel]).PictureBullet;
    }
    bool CanRestartOrResumeList(bool resume, uint8_t& /*reason*/) const override {
        return vel::CanRestartOrResumeList(doc_, resume);
    }
    // The label size commands of bullets and of numbers: the level at hand is of that kind
    // and a size would move (the command tried without changing anything).
    bool CanResizeListMarker(bool number, bool grow) const override {
        const TAutoList* list = List();
        // Rejects a level of the wrong kind. For the number commands (number true) a bullet level
        // gives true == true and stops here; for the bullet commands a numbered level gives false
        // == false and stops too. Only a matching kind reaches the trial resize.
        if (!list || list->IsBulletLevel(doc_.SelectionParFormat[paListLevel]) == number)
            return false;
        return ResizeListLabels(doc_, grow, false);
    }

    int32_t TableSelectionKind() const override { return doc_.GetTableSelectionKind(); }
    bool CanMergeCells(uint8_t& reason) const override { return vel::CanMergeCells(doc_, reason); }
    bool CanDistributeRows(uint8_t& reason) const override {
        return vel::CanDistributeRows(doc_, reason);
    }
    bool CanDistributeColumns(uint8_t& reason) const override {
        return vel::CanDistributeColumns(doc_, reason);
    }
    bool HasCellContentFragment() const override { return vel::SelectionHasCellContent(doc_); }
    bool HeaderRowsPossible() const override { return vel::CanRepeatHeaderRows(doc_); }
    int32_t CaretRowMergedCells() const override {
        return vel::CountMergedCellsOfRow(doc_, doc_.ClampPosition(doc_.Caret).Par);
    }

    std::string UndoName(bool redo) const override {
        // UndoIndex is the entry that undo would take back, and redo takes the one after it. With
        // five entries and UndoIndex 2, undo names entry 2 and redo entry 3. At -1 undo has no
        // name but redo names entry 0; at 4 redo would need entry 5 and gets an empty name.
        const int32_t index = redo ? doc_.UndoIndex + 1 : doc_.UndoIndex;
        if (index < 0 || index >= static_cast<int32_t>(doc_.UndoList.size())) return {};
        return vel::UndoName(doc_.UndoList[static_cast<size_t>(index)]->NameCode);
    }
    // Passed on as stored, as is SpaceAfter, so a caller can receive UNDEFINED_VALUE;
    // CellsParagraphAlignment, by contrast, turns that into -1.
    int32_t SpaceBefore() const override { return doc_.SelectionParFormat[paSpaceBefore]; }
    int32_t SpaceAfter() const override { return doc_.SelectionParFormat[paSpaceAfter]; }
    int32_t CaretStory() const override {
        return doc_.GetStoryOfParagraph(doc_.ClampPosition(doc_.Caret).Par);
    }
    int32_t SelectedHorizontalLines() const override {
        return doc_.CollectSelectedObjects(nullptr, nullptr, 2);
    }
    // True without a list, unlike the other list questions here, which answer false when List() is
    // null.
    bool ListSingleLevel() const override {
        const TAutoList* list = List();
        return !list || list->IsSingleLevel();
    }
    // With a selection, gathers the fields of all its ranges; without one, takes the field at the
    // caret, if there is one. The count covers them all, but the type, name and argument describe
    // only the first one collected.
    TFieldSummary SelectedFields() const override {
        std::vector<TField*> fields;
        if (doc_.HasSelection()) {
            std::vector<TField*> inRange;
            for (int32_t i = 0; i < doc_.Selection->GetCount(); ++i) {
                doc_.CollectFieldsInRange(doc_.Selection->GetItem(i), inRange);
                // Keeps only fields of kind fkField and adds each pointer once, so a field met in
                // two ranges counts as one. The order of first meeting is kept, which decides the
                // field that the summary describes.
                for (TField* f : inRange)
                    if (f->Kind == fkField &&
                        std::find(fields.begin(), fields.end(), f) == fields.end())
                        fields.push_back(f);
            }
        } else if (TField* f = doc_.FindFieldAt(doc_.ClampPosition(doc_.Caret), nullptr, nullptr,
                                                255, fkField)) {
            fields.push_back(f);
        }
        TFieldSummary summary;
        summary.Count = static_cast<int32_t>(fields.size());
        // Leaves before front() is called on an empty vector; the summary then has a count of 0
        // and its other members as constructed.
        if (fields.empty()) return summary;
        const TField& first = *fields.front();
        summary.FirstType = first.Type;
        summary.FirstTypeName = first.GetTypeName();
        // The argument is extracted for these two types only; for others FirstArgument stays as
        // constructed.
        if (first.Type == ftStyleRef || first.Type == ftPageRef)
            summary.FirstArgument = FirstArgument(first.Instruction);
        return summary;
    }
    // Gives the alignment shared by the selected cells, or -1 when they differ or no cell could be
    // examined. Alignments 1, 1 give 1, while 0, 0, 1 give -1 at the third cell.
    int32_t CellsVerticalAlignment() const override {
        // -2 means that no cell has been seen yet. It must differ from -1, the answer for mixed
        // cells, and from the alignment values that cells store.
        int32_t common = -2;
        for (int32_t p : SelectedCellParagraphs()) {
            const TTableRow* row = doc_.GetTableRow(p);
            const int32_t cell = doc_.GetCellIndex(p);
            // Paragraphs without a row, or whose cell index lies outside the row's clamped count,
            // are passed over. The check also guards the index into Format.Cells below.
            if (!row || cell < 0 || cell >= row->CellCountClamped()) continue;
            const int32_t v = row->Format.Cells[static_cast<size_t>(cell)].VerticalAlignment;
            if (common != -2 && common != v) return -1;
            common = v;
        }
        return common == -2 ? -1 : common;
    }
    int32_t CellsParagraphAlignment() const override {
        const int32_t align = doc_.SelectionParFormat[paAlignment];
        return align == UNDEFINED_VALUE ? -1 : align;
    }

private:
    static int32_t Count(const std::vector<TField*>& list) {
        return static_cast<int32_t>(list.size());
    }
    // The selected-field lists, collected again when the caret or selection moved.
    const TSelectedFields& Selected() const {
        // Called before each access, so no caller has to refresh the lists itself. The returned
        // reference points into the document's own index, so use it at once rather than keep it
        // across another collection.
        doc_.CollectSelectedFields(255);
        return doc_.FieldIndex.Selected;
    }
    // Resolves the list handle in the selection's paragraph format. The result is null for handle
    // 0, for UNDEFINED_VALUE, for a handle that gives no list and for a list owned by another
    // document, so callers must test it before use.
    const TAutoList* List() const {
        const int32_t handle = doc_.SelectionParFormat[paList];
        if (handle == 0 || handle == UNDEFINED_VALUE) return nullptr;
        const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(handle));
        return list && list->OwnerDocument() == &doc_ ? list : nullptr;
    }

    // The cell paragraphs of the selection, or the caret's.
    std::vector<int32_t> SelectedCellParagraphs() const {
        std::vector<int32_t> list;
        for (const TDocRange& r : vel::GetSelectionOrCaretRanges(doc_))
            for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc_.ParagraphCount(); ++p)
                if (!doc_.IsRowEndParagraph(p) && doc_.GetTableRow(p)) list.push_back(p);
        return list;
    }
    // The word after a field's keyword, without its quotation marks.
    static std::string FirstArgument(const std::u16string& instruction) {
        const std::string text = WideToUtf8(instruction);
        // Skips leading spaces, then the keyword, then the spaces after it. In ' PAGEREF "my
        // mark"' the keyword starts at 1, the space after it is at 8 and the argument starts at 9.
        // Text with nothing after the keyword gives an empty string.
        size_t at = text.find_first_not_of(' ');
        at = text.find(' ', at == std::string::npos ? 0 : at);
        if (at == std::string::npos) return {};
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) return {};
        if (text[at] == '"') {
            // A quoted argument may contain spaces. With quotation marks at 9 and 17 the length is
            // 17 - 9 - 1 = 7, giving "my mark". When the closing mark is absent, the rest of the
            // text is taken.
            const size_t end = text.find('"', at + 1);
            return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        }
        // When no space follows, find gives npos; npos - at is still longer than what remains, and
        // substr cuts it at the end of the text.
        return text.substr(at, text.find(' ', at) - at);
    }

    TDoc& doc_;
};

} // namespace

// The object keeps a reference to the document and does not own it, so the document must outlive
// it.
std::unique_ptr<TCommandDocQueries> MakeDocQueries(TDoc& document) {
    return std::make_unique<TDocQueries>(document);
}

} // namespace vel
