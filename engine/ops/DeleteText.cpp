// DeleteText: the one way text leaves a document. Each range becomes one text step, with
// the repairs a deletion needs: joined paragraphs keep the first one's format, the headers
// and footers of a deleted section break go to the next section, notes whose reference
// went are deleted, hyperlinks whose text was their address follow it, and ranges that
// would join text with a table, take a cell mark or a story's last paragraph mark are
// shrunk or ignored.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

namespace {

constexpr uint16_t dfKeepObjects = 0x0004;
constexpr uint16_t dfKeepLastFormat = 0x0008;
constexpr uint16_t dfNested = 0x0010;
constexpr uint16_t dfSmartSpacing = 0x0020;
constexpr uint16_t dfSmartPerRange = 0x0040;
constexpr uint16_t dfWholeParagraphs = 0x0080;
constexpr uint16_t dfEndAsGiven = 0x0100;
constexpr uint16_t dfListFormat = 0x0400;
constexpr uint16_t dfKeepSections = 0x1000;

bool InTable(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paInTable];
}

bool InList(const TPar& p) {
    return p.Format[paList] != 0 && p.Format[paList] != UNDEFINED_VALUE;
}

bool EndsWithCellEnd(const TPar& p) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == scCellEnd;
}

// Per call: the tables whose boundary a deletion crossed, and what was deleted.
struct TDeletion {
    uint16_t Flags = 0;
    std::vector<int32_t> Tables;
    int32_t Deleted = 0;
    TCompoundFragment* Pending = nullptr;
};

void DeleteRange(TDoc& doc, TDocPosition s, TDocPosition e, TDeletion& call);

// The cells of a block, last first, lose their contents; the cell marks stay.
void DeleteCellBlock(TDoc& doc, const TDocPosition& s, const TDocPosition& e, TDeletion& call) {
    std::vector<TDocRange> cells;
    for (int32_t i = s.Par; i <= e.Par && i < doc.ParagraphCount();) {
        TDocRange cell;
        if (!doc.GetCellRange(i, cell)) break;
        if (!doc.IsRowEndParagraph(i)) cells.push_back(cell);
        i = cell.End.Par + 1;
    }
    doc.PushFlagOff(flDeleteCellBlocks);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const TPar* last = doc.GetParagraph(it->End.Par);
        DeleteRange(doc, it->Start, {it->End.Par, std::max(0, last->CharCount() - 1), 0, 0}, call);
    }
    doc.PopFlag();
}

void DeleteRange(TDoc& doc, TDocPosition s, TDocPosition e, TDeletion& call) {
    uint16_t flags = call.Flags;
    if (s.Par < 0 || s.Par >= doc.ParagraphCount()) return;
    if (ComparePositions(e, s) < 0) std::swap(s, e);
    const int32_t story = doc.GetStoryOfParagraph(s.Par);
    const int32_t storyFirst = doc.GetStoryFirstParagraph(story);
    const int32_t storyLast = doc.GetStoryLastParagraph(story);
    // Whole paragraphs up to the end of the story, marks included, as the caller gave them.
    const bool toStoryEnd = (flags & dfEndAsGiven) && e.Par == storyLast + 1 && e.Offset == 0;
    if (!toStoryEnd && e.Par >= doc.ParagraphCount()) {
        e.Par = doc.ParagraphCount() - 1;
        e.Offset = doc.GetParagraph(e.Par)->CharCount();
    }
    // Whether the range as requested takes the text up to the story's end.
    const TPar* storyEnd = doc.GetParagraph(storyLast);
    const bool requestedToEnd = e.Par > storyLast || (storyEnd && e.Par == storyLast &&
                                                      e.Offset >= storyEnd->CharCount() - 1);
    // Text before a table cannot go together with part of the table.
    if (s.Offset >= 1 && !InTable(doc, s.Par) && e.Par > s.Par && InTable(doc, e.Par)) return;

    if (!toStoryEnd && doc.Flag(flDeleteCellBlocks) && InTable(doc, s.Par) && InTable(doc, e.Par)) {
        TDocRange table, startCell, endCell;
        if (doc.GetTableRange(s.Par, table) && e.Par <= table.End.Par &&
            doc.GetCellRange(s.Par, startCell) && doc.GetCellRange(e.Par, endCell) &&
            s.Par == startCell.Start.Par && s.Offset == 0 && e.Par == endCell.End.Par &&
            e.Offset >= endCell.End.Offset - 1) {
            DeleteCellBlock(doc, s, e, call);
            return;
        }
    }

    if (!toStoryEnd && e.Offset >= doc.GetParagraph(e.Par)->CharCount() &&
        !(flags & dfEndAsGiven)) {
        const TPar* endPar = doc.GetParagraph(e.Par);
        const TPar* next = doc.GetParagraph(e.Par + 1);
        auto beforeMark = [&] { e.Offset = std::max(0, endPar->CharCount() - 1); };
        if (s.Offset > 0 && !endPar->Format[paInTable] && next && next->Format[paInTable] &&
            e.Par < storyLast) {
            beforeMark(); // a paragraph cannot join a table
        } else if (e.Par >= storyLast) {
            bool keepMark = !(flags & dfWholeParagraphs) || story != 0;
            if (!keepMark) {
                TDocRange table;
                const TSection* section = doc.GetSectionOf(s.Par);
                keepMark = s.Par == storyFirst || s.Offset > 0 ||
                           (InTable(doc, s.Par) && doc.GetTableRange(s.Par, table) &&
                            table.Start.Par < s.Par) ||
                           InTable(doc, s.Par - 1) ||
                           (doc.Sections.size() > 1 && section && section->FirstParagraph == s.Par);
            }
            if (keepMark)
                beforeMark(); // a story's last paragraph mark stays
            else
                e = {e.Par + 1, 0, 0, 0};
        } else {
            e = {e.Par + 1, 0, 0, 0};
        }
    }
    // The range would take a cell's end mark.
    if (const TPar* first = doc.GetParagraph(s.Par);
        first && EndsWithCellEnd(*first) && e.Par == s.Par + 1 && e.Offset == 0)
        return;

    const TDocPosition endClamped{std::min(e.Par, storyLast), e.Offset, 0, 0};
    TDocRange startTable, endTable;
    const bool startInTable = doc.GetTableRange(s.Par, startTable);
    const bool endInTable = doc.GetTableRange(endClamped.Par, endTable);
    const bool crossesTable =
        s.Par != endClamped.Par && (startInTable != endInTable ||
                                    (startInTable && startTable.Start.Par != endTable.Start.Par));

    // Joined paragraphs keep the format of the first one.
    if (!(flags & dfKeepLastFormat) && e.Par != s.Par && e.Par <= storyLast && !toStoryEnd) {
        const TPar& first = *doc.GetParagraph(s.Par);
        if (s.Offset > 0 || ((flags & dfListFormat) && InList(first))) {
            auto step = std::make_unique<TFormatParsOperation>(&doc);
            if (step->AddParagraph(e.Par, first.Format)) {
                step->Redo();
                doc.AddSubOperation(std::move(step));
            }
            if (InList(first) && first.CharCount() > 0) {
                TCharFormat markFormat;
                doc.GetCharFormatAt({s.Par, first.CharCount(), 0, 0}, markFormat);
                const TPar& last = *doc.GetParagraph(e.Par);
                if (last.CharCount() > 0) {
                    auto font = std::make_unique<TFormatFontOperation>(
                        &doc,
                        TDocRange{{e.Par, last.CharCount() - 1, 0, 0},
                                  {e.Par, last.CharCount(), 0, 0}},
                        markFormat);
                    font->Redo();
                    doc.AddSubOperation(std::move(font));
                }
            }
        }
    }

    if (ComparePositions(s, e) == 0) {
        doc.GetCharFormatAt({s.Par, s.Offset + 1, 0, 0}, doc.RangeStartFormat);
        doc.RangeEndFormat = doc.RangeStartFormat;
        return;
    }

    const std::vector<TField*> links = CollectFollowingHyperlinks(doc, {s, e});
    std::vector<TField*> references;
    if (!(flags & dfNested) && story == 0) {
        doc.RebuildFieldIndex();
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkNoteReference && f->Note && ComparePositions(f->Start, s) >= 0 &&
                ComparePositions(f->End, e) <= 0)
                references.push_back(f);
    }
    // The section whose break goes hands its own headers and footers to the next one.
    if (story == 0 && !(flags & dfKeepSections)) {
        TSection* a = doc.GetSectionOfParagraph(s.Par);
        TSection* b = doc.GetSectionOfParagraph(endClamped.Par);
        if (a && b && a != b) {
            std::array<TField*, HEADER_FOOTER_SLOTS> aSlots = a->HeaderFooter,
                                                     bSlots = b->HeaderFooter;
            bool handed = false;
            for (size_t k = 0; k < aSlots.size(); ++k)
                if (aSlots[k] && !bSlots[k]) {
                    bSlots[k] = aSlots[k];
                    aSlots[k] = nullptr;
                    handed = true;
                }
            if (handed) {
                doc.SetSectionHeaders(a, aSlots);
                doc.SetSectionHeaders(b, bSlots);
            }
        }
    }
    const bool holdsMarks = doc.Flag(flDeletionKeepsMarks);
    if (!holdsMarks) doc.DetachFieldMarks(s, e, false);
    std::vector<TSection*> sectionsBefore;
    for (const auto& section : doc.Sections)
        sectionsBefore.push_back(section.get());
    // The first section, as it was: the text left after a deletion to the end from inside it
    // takes its format and page setup.
    TSectionFormat firstFormat;
    TPageSetup firstPageSetup;
    int32_t firstLast = -1;
    if (story == 0 && sectionsBefore.size() > 1) {
        if (const TSection* first = doc.GetSectionOfParagraph(storyFirst)) {
            firstFormat = first->Format;
            firstPageSetup = first->PageSetup;
            firstLast = first->LastParagraph;
        }
    }

    const TPar* endNow = doc.GetParagraph(e.Par);
    const bool wholeParagraphs =
        s.Offset == 0 && (e.Offset == 0 || !endNow || e.Offset >= endNow->CharCount());
    auto step = std::make_unique<TInsDelOperation>(&doc, 1);
    step->StartPar = s.Par;
    step->StartOffset = s.Offset;
    step->EndPar = e.Par;
    step->EndOffset = e.Offset;
    step->ParCount = e.Par - s.Par;
    step->Story = static_cast<uint8_t>(story);
    step->Structure = (flags & dfKeepObjects) ? 0 : 1;
    ++doc.EditCounter;
    step->Redo();
    TDocPosition caret = s;
    bool movedBack = false;
    if (s.Par > doc.GetStoryLastParagraph(story)) {
        const TPar* before = doc.GetParagraph(s.Par - 1);
        caret = {s.Par - 1, before ? std::max(0, before->CharCount() - 1) : 0, 0, 0};
        movedBack = true;
    }
    doc.Caret.Par = caret.Par;
    doc.Caret.Offset = caret.Offset;
    doc.AddSubOperation(std::move(step));
    if (!holdsMarks) doc.ReattachFieldMarks(s, caret);
    if (call.Pending) call.Pending->AdjustForEdit({s, e}, {s, s});

    if (requestedToEnd && !(flags & dfKeepSections) && firstLast >= s.Par &&
        doc.Sections.size() > 0) {
        const int32_t last = doc.GetStoryLastParagraph(0);
        const TPar* lastPar = doc.GetParagraph(last);
        const TDocRange all{{0, 0, 0, 0},
                            {last, lastPar ? std::max(0, lastPar->CharCount() - 1) : 0, 0, 0}};
        doc.FormatSections(all, firstFormat);
        doc.ChangePageSettings(firstPageSetup, all);
        doc.Caret.Par = caret.Par;
        doc.Caret.Offset = caret.Offset;
    }
    if ((flags & dfSmartSpacing) && !movedBack && !wholeParagraphs) {
        TSpacingFix fix;
        doc.FixSpacingAtJunction(s, fix);
    }
    if (!(flags & dfNested) && story == 0) {
        // Notes whose reference went, and the header and footer texts of sections that went
        // and were not handed on, are deleted too.
        doc.PushFlagOff(flDeletionKeepsMarks);
        auto kept = std::move(doc.DetachedMarks);
        doc.DetachedMarks.clear();
        TDeletion nested;
        nested.Flags = dfNested | dfEndAsGiven;
        auto deleteHolder = [&](TField* holder) {
            TDocRange range;
            if (!doc.GetFieldRange(holder, range)) return;
            const TDocPosition saved = doc.Caret;
            DeleteRange(doc, {range.Start.Par, 0, 0, 0}, {range.End.Par + 1, 0, 0, 0}, nested);
            doc.Caret = saved;
        };
        for (TField* reference : references)
            deleteHolder(reference->Note);
        for (TSection* gone : sectionsBefore) {
            if (std::any_of(doc.Sections.begin(), doc.Sections.end(),
                            [&](const auto& own) { return own.get() == gone; }))
                continue;
            for (TField* holder : gone->HeaderFooter) {
                const bool used =
                    std::any_of(doc.Sections.begin(), doc.Sections.end(), [&](const auto& own) {
                        return std::find(own->HeaderFooter.begin(), own->HeaderFooter.end(),
                                         holder) != own->HeaderFooter.end();
                    });
                if (holder && !used) deleteHolder(holder);
            }
        }
        doc.DetachedMarks = std::move(kept);
        doc.PopFlag();
    }
    FollowHyperlinkTexts(doc, links);
    doc.GetPostActions().Caret = doc.Caret;
    ++call.Deleted;
    if (crossesTable) call.Tables.push_back(startInTable ? s.Par : std::max(0, s.Par - 1));
}

} // namespace

void TDoc::DeleteText(const TCompoundFragment* fragments, TDocPosition start, TDocPosition end,
                      uint16_t flags) {
    TDeletion call;
    call.Flags = flags;
    PushFlagOn(flNoTableNormalize);
    if (fragments) {
        call.Pending = TCompoundFragment::Allocate();
        call.Pending->Assign(*fragments);
        call.Pending->Normalize();
        for (int32_t r = call.Pending->GetCount() - 1; r >= 0; --r) {
            if (r >= call.Pending->GetCount()) continue;
            TDocRange range = call.Pending->GetItem(r);
            if (call.Deleted > 0) {
                if (ComparePositions(range.Start, Caret) > 0) range.Start = Caret;
                if (ComparePositions(range.End, Caret) > 0) range.End = Caret;
            }
            if (IsFragmentEmpty(range)) continue;
            call.Flags = flags;
            if (flags & dfSmartPerRange) {
                if (IsWholeWordRange(range))
                    call.Flags |= dfSmartSpacing;
                else
                    call.Flags &= static_cast<uint16_t>(~dfSmartSpacing);
            }
            DeleteRange(*this, range.Start, range.End, call);
        }
        TCompoundFragment::Recycle(call.Pending);
        call.Pending = nullptr;
    } else {
        DeleteRange(*this, start, end, call);
    }
    PopFlag();
    // Tables whose boundary a deletion crossed are put right by the table commands; until
    // they exist the rows stay as the deletion left them.
    if ((call.Deleted > 0 || Flag(flWholeStorySelected)) && !Flag(flKeepPostSelection))
        GetPostActions().Selection->Clear();
}

} // namespace vel
