// DeleteText: the one way text leaves a document. Each range becomes one text step, with
// the repairs a deletion needs: joined paragraphs keep the first one's format, the headers
// and footers of a deleted section break go to the next section, notes whose reference
// went are deleted, hyperlinks whose text was their address follow it, and ranges that
// would join text with a table, take a cell mark or a story's last paragraph mark are
// shrunk or ignored.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <functional>

namespace vel {

namespace {

constexpr uint16_t dfKeepObjects = 0x0004;
constexpr uint16_t dfKeepLastFormat = 0x0008;
constexpr uint16_t dfNested = 0x0010;
constexpr uint16_t dfSmartSpacing = 0x0020;
constexpr uint16_t dfSmartPerRange = 0x0040;
constexpr uint16_t dfWholeParagraphs = 0x0080;
constexpr uint16_t dfEndAsGiven = TDoc::DeleteEndAsGiven;
constexpr uint16_t dfListFormat = 0x0400;
constexpr uint16_t dfKeepSections = 0x1000;

bool InList(const TPar& p) {
    return p.Format[paList] != 0 && p.Format[paList] != UNDEFINED_VALUE;
}

bool EndsWithCellEnd(const TPar& p) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == scCellEnd;
}

// Between rows, or outside any table.
bool AtRowBoundary(const TDoc& doc, const TDocPosition& at) {
    if (!InTable(doc, at.Par)) return true;
    TDocRange row;
    return at.Offset == 0 && doc.GetRowRange(at.Par, row) && row.Start.Par == at.Par;
}

// A range that takes a cell's or a row's end mark takes whole rows; anything less would
// leave a cell without its end or cells without their row, which no table can be laid out
// from.
bool TakesPartOfARow(const TDoc& doc, const TDocPosition& s, const TDocPosition& e) {
    for (int32_t i = s.Par; i <= e.Par; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p || !p->Format[paInTable]) continue;
        const bool markGoes = i < e.Par || e.Offset >= p->CharCount();
        if (markGoes && (EndsWithCellEnd(*p) || doc.IsRowEndParagraph(i)))
            return !AtRowBoundary(doc, s) || !AtRowBoundary(doc, e);
    }
    return false;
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

// What the steps of one range's deletion share: the range as it is settled, and where it
// stands in its story.
struct TRangeDeletion {
    TRangeDeletion(TDoc& doc, TDeletion& call, TDocPosition s, TDocPosition e);

    TDoc& Doc;
    TDeletion& Call;
    const uint16_t Flags;
    TDocPosition S;
    TDocPosition E;
    int32_t Story = 0;
    int32_t StoryFirst = 0;
    int32_t StoryLast = 0;
    // Whole paragraphs up to the end of the story, marks included, as the caller gave them.
    bool ToStoryEnd = false;
    // The range as requested takes the text up to the story's end.
    bool RequestedToEnd = false;
    // The range's end within its story, and whether the range crosses a table's boundary.
    TDocPosition EndClamped{};
    bool StartInTable = false;
    bool CrossesTable = false;
    // Where the caret went once the text did.
    TDocPosition Caret{};
    bool MovedBack = false;       // the start's paragraph left the story: the caret went back
    bool WholeParagraphs = false; // the range took whole paragraphs
};

// What is noted before the text goes, to be put right after it went.
struct TBeforeDeletion {
    std::vector<TField*> Links;      // hyperlinks whose text follows their address
    std::vector<TField*> References; // note references inside the range
    bool HoldsMarks = false;         // field marks stay where they are
    std::vector<TSection*> SectionsBefore;
    // The first section, as it was: the text left after a deletion to the end from inside it
    // takes its format and page setup.
    TSectionFormat FirstFormat;
    TPageSetup FirstPageSetup;
    int32_t FirstLast = -1;
};

// The range within its story; an end past the last paragraph stops at the document's end
// unless the caller gave whole paragraphs to the story's end.
TRangeDeletion::TRangeDeletion(TDoc& doc, TDeletion& call, TDocPosition s, TDocPosition e)
    : Doc(doc), Call(call), Flags(call.Flags), S(s), E(e) {
    Story = doc.GetStoryOfParagraph(S.Par);
    StoryFirst = doc.GetStoryFirstParagraph(Story);
    StoryLast = doc.GetStoryLastParagraph(Story);
    ToStoryEnd = (Flags & dfEndAsGiven) && E.Par == StoryLast + 1 && E.Offset == 0;
    // Each note's text is edited on its own: in the note stories a range ends with its note.
    if (!(Flags & dfNested) && (Story == 1 || Story == 2)) {
        doc.RebuildFieldIndex();
        for (const TField* f : doc.FieldIndex.Fields) {
            TDocRange note;
            if (f->Kind == fkNote && doc.GetFieldRange(f, note) && note.Start.Par <= S.Par &&
                S.Par <= note.End.Par) {
                StoryLast = std::min(StoryLast, note.End.Par);
                break;
            }
        }
    }
    // A selection never spans two stories: an end in a later story (a note's text after the
    // main text, or past the document's end) stops at the end of the start's story.
    if (!ToStoryEnd && E.Par > StoryLast) {
        E.Par = StoryLast;
        E.Offset = doc.GetParagraph(E.Par)->CharCount();
    }
    for (TDocPosition* at : {&S, &E})
        if (const TPar* p = doc.GetParagraph(at->Par))
            at->Offset = std::clamp(at->Offset, 0, p->CharCount());
    const TPar* storyEnd = doc.GetParagraph(StoryLast);
    RequestedToEnd = E.Par > StoryLast ||
                     (storyEnd && E.Par == StoryLast && E.Offset >= storyEnd->CharCount() - 1);
}

// With cell blocks on, a range from the start of a cell to the end of a cell of the same
// table empties the cells of the block and keeps their marks. True when it did.
bool DeletesCellBlock(TRangeDeletion& d) {
    TDoc& doc = d.Doc;
    const TDocPosition& s = d.S;
    const TDocPosition& e = d.E;
    if (d.ToStoryEnd || !doc.Flag(flDeleteCellBlocks) || !InTable(doc, s.Par) ||
        !InTable(doc, e.Par))
        return false;
    TDocRange table, startCell, endCell;
    if (doc.GetTableRange(s.Par, table) && e.Par <= table.End.Par &&
        doc.GetCellRange(s.Par, startCell) && doc.GetCellRange(e.Par, endCell) &&
        s.Par == startCell.Start.Par && s.Offset == 0 && e.Par == endCell.End.Par &&
        e.Offset >= endCell.End.Offset - 1) {
        DeleteCellBlock(doc, s, e, d.Call);
        return true;
    }
    return false;
}

// A range that ends at a paragraph's end takes its mark, unless that would join a paragraph
// with a table or take a story's last paragraph mark; the range then ends before the mark.
void SettleEndAtMark(TRangeDeletion& d) {
    TDoc& doc = d.Doc;
    const TDocPosition& s = d.S;
    TDocPosition& e = d.E;
    if (d.ToStoryEnd || e.Offset < doc.GetParagraph(e.Par)->CharCount() || (d.Flags & dfEndAsGiven))
        return;
    const TPar* endPar = doc.GetParagraph(e.Par);
    const TPar* next = doc.GetParagraph(e.Par + 1);
    auto beforeMark = [&] { e.Offset = std::max(0, endPar->CharCount() - 1); };
    if (s.Offset > 0 && !endPar->Format[paInTable] && next && next->Format[paInTable] &&
        e.Par < d.StoryLast) {
        beforeMark(); // a paragraph cannot join a table
    } else if (e.Par >= d.StoryLast) {
        bool keepMark = !(d.Flags & dfWholeParagraphs) || d.Story != 0;
        if (!keepMark) {
            TDocRange table;
            const TSection* section = doc.GetSectionOf(s.Par);
            keepMark = s.Par == d.StoryFirst || s.Offset > 0 ||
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

// Whether the settled range crosses a table's boundary; the call lists such tables.
void NoteTableCrossing(TRangeDeletion& d) {
    d.EndClamped = {std::min(d.E.Par, d.StoryLast), d.E.Offset, 0, 0};
    TDocRange startTable, endTable;
    d.StartInTable = d.Doc.GetTableRange(d.S.Par, startTable);
    const bool endInTable = d.Doc.GetTableRange(d.EndClamped.Par, endTable);
    d.CrossesTable = d.S.Par != d.EndClamped.Par &&
                     (d.StartInTable != endInTable ||
                      (d.StartInTable && startTable.Start.Par != endTable.Start.Par));
    // Whole rows taken from inside a table leave the rows around them to be put right too:
    // a merge that began in a row that went, a header row that now follows a body row.
    for (int32_t i = d.S.Par; !d.CrossesTable && d.StartInTable && i < d.E.Par; ++i)
        d.CrossesTable = d.Doc.IsRowEndParagraph(i);
}

// Joined paragraphs keep the format of the first one; joined to a list item, the mark keeps
// the character format of the item's mark.
void KeepJoinedFormat(TRangeDeletion& d) {
    TDoc& doc = d.Doc;
    const TDocPosition& s = d.S;
    const TDocPosition& e = d.E;
    if ((d.Flags & dfKeepLastFormat) || e.Par == s.Par || e.Par > d.StoryLast || d.ToStoryEnd)
        return;
    const TPar& first = *doc.GetParagraph(s.Par);
    if (s.Offset <= 0 && !((d.Flags & dfListFormat) && InList(first))) return;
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
                TDocRange{{e.Par, last.CharCount() - 1, 0, 0}, {e.Par, last.CharCount(), 0, 0}},
                markFormat);
            font->Redo();
            doc.AddSubOperation(std::move(font));
        }
    }
}

// The section whose break goes hands its own headers and footers to the next one, where
// that one has none of the kind.
void HandOnHeadersAndFooters(TRangeDeletion& d) {
    TDoc& doc = d.Doc;
    TSection* a = doc.GetSectionOfParagraph(d.S.Par);
    TSection* b = doc.GetSectionOfParagraph(d.EndClamped.Par);
    if (!a || !b || a == b) return;
    std::array<TField*, HEADER_FOOTER_SLOTS> aSlots = a->HeaderFooter, bSlots = b->HeaderFooter;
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

// Before the text goes: the hyperlinks and note references it holds, the headers and footers
// of a section break it takes, its field marks (detached to be put back after), and the
// sections and first section as they were.
void NoteBeforeDeleting(TRangeDeletion& d, TBeforeDeletion& before) {
    TDoc& doc = d.Doc;
    before.Links = CollectFollowingHyperlinks(doc, {d.S, d.E});
    if (!(d.Flags & dfNested) && d.Story == 0) {
        doc.RebuildFieldIndex();
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkNoteReference && f->Note && ComparePositions(f->Start, d.S) >= 0 &&
                ComparePositions(f->End, d.E) <= 0)
                before.References.push_back(f);
    }
    if (d.Story == 0 && !(d.Flags & dfKeepSections)) HandOnHeadersAndFooters(d);
    before.HoldsMarks = doc.Flag(flDeletionKeepsMarks);
    if (!before.HoldsMarks) doc.DetachFieldMarks(d.S, d.E, false);
    for (const auto& section : doc.Sections)
        before.SectionsBefore.push_back(section.get());
    if (d.Story == 0 && before.SectionsBefore.size() > 1) {
        if (const TSection* first = doc.GetSectionOfParagraph(d.StoryFirst)) {
            before.FirstFormat = first->Format;
            before.FirstPageSetup = first->PageSetup;
            before.FirstLast = first->LastParagraph;
        }
    }
}

// The text goes in one step. The caret stays at the range's start, or goes back to the end of
// the paragraph before when the start's paragraph left the story; the field marks and the
// ranges still to delete follow the edit.
void RemoveText(TRangeDeletion& d, const TBeforeDeletion& before) {
    TDoc& doc = d.Doc;
    const TDocPosition& s = d.S;
    const TDocPosition& e = d.E;
    const TPar* endNow = doc.GetParagraph(e.Par);
    d.WholeParagraphs =
        s.Offset == 0 && (e.Offset == 0 || !endNow || e.Offset >= endNow->CharCount());
    auto step = std::make_unique<TInsDelOperation>(&doc, 1);
    step->StartPar = s.Par;
    step->StartOffset = s.Offset;
    step->EndPar = e.Par;
    step->EndOffset = e.Offset;
    step->ParCount = e.Par - s.Par;
    step->Story = static_cast<uint8_t>(d.Story);
    step->Structure = (d.Flags & dfKeepObjects) ? 0 : 1;
    ++doc.EditCounter;
    step->Redo();
    d.Caret = s;
    if (s.Par > doc.GetStoryLastParagraph(d.Story)) {
        const TPar* previous = doc.GetParagraph(s.Par - 1);
        d.Caret = {s.Par - 1, previous ? std::max(0, previous->CharCount() - 1) : 0, 0, 0};
        d.MovedBack = true;
    }
    doc.Caret.Par = d.Caret.Par;
    doc.Caret.Offset = d.Caret.Offset;
    doc.AddSubOperation(std::move(step));
    if (!before.HoldsMarks) doc.ReattachFieldMarks(s, d.Caret);
    if (d.Call.Pending) d.Call.Pending->AdjustForEdit({s, e}, {s, s});
}

// After a deletion to the end from inside the first section, the text left takes that
// section's format and page setup.
void KeepFirstSectionFormat(TRangeDeletion& d, const TBeforeDeletion& before) {
    TDoc& doc = d.Doc;
    const int32_t last = doc.GetStoryLastParagraph(0);
    const TPar* lastPar = doc.GetParagraph(last);
    const TDocRange all{{0, 0, 0, 0},
                        {last, lastPar ? std::max(0, lastPar->CharCount() - 1) : 0, 0, 0}};
    doc.FormatSections(all, before.FirstFormat);
    doc.ChangePageSettings(before.FirstPageSetup, all);
    doc.Caret.Par = d.Caret.Par;
    doc.Caret.Offset = d.Caret.Offset;
}

// Notes whose reference went, and the header and footer texts of sections that went and
// were not handed on, are deleted too.
// The headers and footers of sections the deletion took that no section left uses.
template <typename F>
void DeleteOrphanedHeaders(TDoc& doc, const TBeforeDeletion& before, F& deleteHolder) {
    for (TSection* gone : before.SectionsBefore) {
        if (std::any_of(doc.Sections.begin(), doc.Sections.end(),
                        [&](const auto& own) { return own.get() == gone; }))
            continue;
        for (TField* holder : gone->HeaderFooter) {
            const bool used =
                std::any_of(doc.Sections.begin(), doc.Sections.end(), [&](const auto& own) {
                    return std::find(own->HeaderFooter.begin(), own->HeaderFooter.end(), holder) !=
                           own->HeaderFooter.end();
                });
            if (holder && !used) deleteHolder(holder);
        }
    }
}

// Runs the deletions of holder texts (notes, headers, footers) with the marks of the
// deletion that orphaned them kept aside, and the formats at its range's edges too: text
// typed over the range takes them, never those of a note's text.
template <typename F> void DeletingHolders(TDoc& doc, F&& run) {
    doc.PushFlagOff(flDeletionKeepsMarks);
    const TCharFormat rangeStart = doc.RangeStartFormat, rangeEnd = doc.RangeEndFormat;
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
    run(deleteHolder);
    doc.DetachedMarks = std::move(kept);
    doc.RangeStartFormat = rangeStart;
    doc.RangeEndFormat = rangeEnd;
    doc.PopFlag();
}

void DeleteOrphanedTexts(TRangeDeletion& d, const TBeforeDeletion& before) {
    TDoc& doc = d.Doc;
    DeletingHolders(doc, [&](auto& deleteHolder) {
        for (TField* reference : before.References)
            deleteHolder(reference->Note);
        DeleteOrphanedHeaders(doc, before, deleteHolder);
    });
}

void DeleteRange(TDoc& doc, TDocPosition s, TDocPosition e, TDeletion& call) {
    if (s.Par < 0 || s.Par >= doc.ParagraphCount()) return;
    if (ComparePositions(e, s) < 0) std::swap(s, e);
    TRangeDeletion d(doc, call, s, e);
    // Until text goes, the formats at the range's edges are those at its start: text typed
    // over a range that stays goes in before it and must leave its format alone.
    doc.GetCharFormatAt({d.S.Par, d.S.Offset + 1, 0, 0}, doc.RangeStartFormat);
    doc.RangeEndFormat = doc.RangeStartFormat;
    // Text before a table cannot go together with part of the table.
    if (d.S.Offset >= 1 && !InTable(doc, d.S.Par) && d.E.Par > d.S.Par && InTable(doc, d.E.Par))
        return;
    if (DeletesCellBlock(d)) return;
    SettleEndAtMark(d);
    if (TakesPartOfARow(doc, d.S, d.E)) return;
    NoteTableCrossing(d);
    KeepJoinedFormat(d);
    if (ComparePositions(d.S, d.E) == 0) return;

    TBeforeDeletion before;
    NoteBeforeDeleting(d, before);
    RemoveText(d, before);
    if (d.RequestedToEnd && !(d.Flags & dfKeepSections) && before.FirstLast >= d.S.Par &&
        doc.Sections.size() > 0)
        KeepFirstSectionFormat(d, before);
    if ((d.Flags & dfSmartSpacing) && !d.MovedBack && !d.WholeParagraphs) {
        TSpacingFix fix;
        doc.FixSpacingAtJunction(d.S, fix);
    }
    if (!(d.Flags & dfNested) && d.Story == 0) DeleteOrphanedTexts(d, before);
    FollowHyperlinkTexts(doc, before.Links);
    doc.GetPostActions().Caret = doc.Caret;
    ++call.Deleted;
    // The table whose rows the range took from its end lies just before the start; one
    // whose rows it took from the start now begins there.
    if (d.CrossesTable) {
        if (d.S.Par > 0) call.Tables.push_back(d.S.Par - 1);
        call.Tables.push_back(d.S.Par);
    }
}

} // namespace

std::vector<TField*> NotesReferencedIn(TDoc& doc, const TDocPosition& s, const TDocPosition& e) {
    std::vector<TField*> notes;
    if (doc.GetStoryOfParagraph(s.Par) != 0) return notes;
    doc.RebuildFieldIndex();
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkNoteReference && f->Note && ComparePositions(f->Start, s) >= 0 &&
            ComparePositions(f->End, e) <= 0)
            notes.push_back(f->Note);
    return notes;
}

void DeleteNoteTexts(TDoc& doc, const std::vector<TField*>& notes) {
    if (notes.empty()) return;
    DeletingHolders(doc, [&](auto& deleteHolder) {
        for (TField* note : notes)
            deleteHolder(note);
    });
}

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
            const size_t noted = call.Tables.size();
            const int32_t count = ParagraphCount();
            DeleteRange(*this, range.Start, range.End, call);
            // Tables noted for later ranges stand after this one: they moved with the text.
            for (size_t t = 0; t < noted; ++t)
                if (call.Tables[t] > range.Start.Par) call.Tables[t] += ParagraphCount() - count;
        }
        TCompoundFragment::Recycle(call.Pending);
        call.Pending = nullptr;
    } else {
        DeleteRange(*this, start, end, call);
    }
    PopFlag();
    // Tables whose boundary a deletion crossed are put right, the last first so that a row
    // one of them loses does not move the others.
    std::sort(call.Tables.begin(), call.Tables.end(), std::greater<>());
    call.Tables.erase(std::unique(call.Tables.begin(), call.Tables.end()), call.Tables.end());
    for (int32_t table : call.Tables)
        if (InTable(*this, table)) NormalizeTable(table);
    if ((call.Deleted > 0 || Flag(flWholeStorySelected)) && !Flag(flKeepPostSelection)) {
        // A story whose whole text went starts over as a plain paragraph: in Normal in the
        // main text, else in its own style without formats of its own.
        if (Flag(flWholeStorySelected)) {
            const TPar* left = GetParagraph(Caret.Par);
            const TDocRange paragraph{Caret, Caret};
            if (left && (GetStoryOfParagraph(Caret.Par) != 0 || left->Format[paStyle] == 0))
                ResetFormatToStyle(nullptr, &paragraph, false);
            else if (left)
                ApplyStyle(nullptr, &paragraph, 0, true);
        }
        GetPostActions().Selection->Clear();
    }
}

} // namespace vel
