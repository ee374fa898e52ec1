// Undo steps of sections, page setup, notes, page numbering, hyphenation, field marks and
// field properties, section breaks and table rows.

#include "engine/ops/UndoSteps.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/InsDelOperation.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vel {

namespace {

// Each operation here holds the state that the document does not have at the moment, and Undo()
// puts that state in and keeps what it displaced. One method thus serves for undoing and redoing,
// mostly by std::swap, and where a constructor only prepares the held values the first Undo() call
// applies the request. TAssignSectOperation is different, with a Redo() that has to run before its
// Undo(). Steps that carry a range look their sections up again on each run and pair them with the
// held values by index, so both lists must keep the same order. After the exchange a step marks
// what depends on it, such as layout, section ranges, the field index or the table cache.
std::vector<TSection*> SectionsOf(TDoc& doc, const TDocRange& range) {
    return doc.GetSectionsOfRange(range.Start.Par, range.End.Par);
}

} // namespace

// ---- page setup ----

TChangePageParamsOperation::TChangePageParamsOperation(TDoc* document, const TDocRange& range,
                                                       int32_t kind, const TPageSetup& request)
    : TSubOperation(document), Range(range), Kind(kind) {
    // Holds one setup per section without touching the section itself. Kinds 0 to 5 replace a
    // single slot, counted from psLeft, so kind 2 takes over request[psLeft + 2] only. Kind 7
    // takes the whole request, and other kinds hold the section's present setup.
    for (TSection* s : SectionsOf(*document, range)) {
        TPageSetup held = s->PageSetup;
        if (kind >= 0 && kind <= 5)
            held[psLeft + kind] = request[psLeft + kind];
        else if (kind == 7)
            held = request;
        Setups.push_back(held);
    }
}

// Exchanges only what Kind covers, so with kinds 0 to 5 later changes to other slots of the
// section survive an undo.
void TChangePageParamsOperation::Undo() {
    TDoc& doc = *Document;
    const std::vector<TSection*> sections = SectionsOf(doc, Range);
    // Leaves before any flag is pushed, which keeps the pushes and PopFlags(3) balanced, and
    // front() below needs at least one element.
    if (Setups.empty()) return;
    // Copied by value because the loop swaps the held setups away. Afterwards Setups.front() is
    // the displaced setup, while the flag bytes spread at the end must come from the one just
    // applied.
    const TPageSetup firstHeld = Setups.front();
    doc.PushFlagOff(flRulersFollow);
    doc.PushFlagOn(flNoRepaint);
    doc.PushFlagOn(flNoWindowYet);
    const size_t n = std::min(sections.size(), Setups.size());
    // Testing before decrementing lets the unsigned index count down to 0 without wrapping: n = 3
    // visits 2, 1, 0, and n = 0 visits nothing.
    for (size_t k = n; k-- > 0;) {
        TPageSetup& section = sections[k]->PageSetup;
        TPageSetup& held = Setups[k];
        if (Kind >= 0 && Kind <= 5) {
            std::swap(section[psLeft + Kind], held[psLeft + Kind]);
        } else if (Kind == 6) {
            // Turning the page is no swap. Undoing copies the held setup back, and every other run
            // first records the present setup, then turns the page.
            if (doc.Flag(flUndoing)) {
                section = held;
            } else {
                held = section;
                const bool portrait = (section[psLandscape] & 0xFF) == 0;
                // Width and height change places only when they agree with the orientation flag. A
                // portrait page of 600 by 800 becomes 800 by 600 with the flag set to 1. A square
                // page, or one already wider than high though marked portrait, stays as it is.
                if ((portrait && section[psWidth] < section[psHeight]) ||
                    (!portrait && section[psHeight] < section[psWidth])) {
                    std::swap(section[psWidth], section[psHeight]);
                    section[psLandscape] = portrait ? 1 : 0;
                    ClampPageSetup(section);
                }
            }
        } else {
            std::swap(section, held);
        }
    }
    doc.ResetPageLayout();
    doc.SetZoomMode(doc.ZoomMode);
    // Takes back the three flags pushed above, so the count must follow any change in the number
    // of pushes.
    doc.PopFlags(3);
    doc.SetFlag(flSectionRangesStale, true);
    doc.SetFlag(flFitColumnWidths, true);
    // The two flag bytes are kept alike in all sections of the document, including those outside
    // the range, so a whole setup carries its values to each of them.
    if (Kind == 7)
        for (const auto& s : doc.Sections) {
            s->PageSetup.SetFlagByte(0, firstHeld.MirrorMargins());
            s->PageSetup.SetFlagByte(1, firstHeld.DifferentOddEven());
        }
    TPostActions& actions = doc.GetPostActions();
    actions.FirstPageToLayOut = 0;
    actions.Selection->Assign(*doc.Selection);
}

// ---- section formats ----

TFormatSectOperation::TFormatSectOperation(TDoc* document, const TDocRange& range,
                                           const TSectionFormat& request)
    : TSubOperation(document), Range(range) {
    for (TSection* s : SectionsOf(*document, range)) {
        // A request with a column count replaces the format as a whole. Without one the section's
        // own format is the base, so its columns are not overwritten by undefined values.
        TSectionFormat held = request[sfColumnCount] != UNDEFINED_VALUE ? request : s->Format;
        TPageSetup setup;
        // Column widths are worked out from the page setup of the section that starts the group,
        // and the section's own setup serves only when no group start is found.
        if (TSection* group = document->GetSectionGroupStart(s->FirstParagraph))
            setup = group->PageSetup;
        else
            setup = s->PageSetup;
        auto ownWidths = [&](TSectionFormat& f) {
            // Equal columns written out as widths of their own.
            TSectionFormat equal = f;
            // The geometry is asked of a copy marked as equal, so it yields equal columns whatever
            // f says. f itself receives the widths and gaps and is then marked as having its own.
            equal[sfEqualColumns] = 1;
            // Keeps the loop within the columns a format can hold, with at least one column
            // written even for a count of 0.
            const int32_t columns = std::clamp(f[sfColumnCount], 1, MAX_COLUMNS);
            for (int32_t c = 0; c < columns; ++c) {
                int32_t out[5] = {};
                GetColumnGeometry(equal, setup, c, out);
                f.Column(c, clWidth) = out[clWidth];
                f.Column(c, clGap) = out[clGap];
            }
            f[sfEqualColumns] = 0;
        };
        // Three cases: an undefined value keeps the section's setting, -1 lets the section decide,
        // and any other value is taken as given.
        const int32_t requestEqual = request[sfEqualColumns];
        if (requestEqual == UNDEFINED_VALUE) {
            held[sfEqualColumns] = s->Format[sfEqualColumns];
        } else if (requestEqual == -1) {
            // With a request for 3 columns and -1, a section whose columns are equal gets 3 equal
            // ones. A section with widths of its own gets 3 explicit widths, computed as if equal,
            // and the flag 0. A single column is written out as well.
            if (held[sfColumnCount] > 1 && s->Format[sfEqualColumns])
                held[sfEqualColumns] = 1;
            else
                ownWidths(held);
        } else {
            held[sfEqualColumns] = requestEqual;
            // Switching equal columns off without naming a count keeps the present columns, so
            // their widths are written out first. When a count is given, the widths in the request
            // stand.
            if (request[sfColumnCount] == UNDEFINED_VALUE && requestEqual == 0 &&
                s->Format[sfEqualColumns])
                ownWidths(held);
        }
        held[sfLineBetween] =
            request[sfLineBetween] != UNDEFINED_VALUE ? request[sfLineBetween] : s->Format[sfLineBetween];
        // Undefined, or 255 in the low byte, means that the break type is to stay. Without this a
        // format copied whole from the request would carry that marker into the section.
        if (request[sfBreakType] == UNDEFINED_VALUE || (request[sfBreakType] & 0xFF) == 255)
            held[sfBreakType] = s->Format[sfBreakType];
        Formats.push_back(held);
    }
}

void TFormatSectOperation::Undo() {
    TDoc& doc = *Document;
    const std::vector<TSection*> sections = SectionsOf(doc, Range);
    for (size_t k = 0; k < sections.size() && k < Formats.size(); ++k)
        std::swap(sections[k]->Format, Formats[k]);
    // The formats of later sections lie behind the first one, so a single request from its first
    // paragraph covers them. The test guards front() on an empty range.
    if (!sections.empty()) doc.RequestRelayout(sections.front()->FirstParagraph);
    doc.SetFlag(flFitColumnWidths, true);
    EditorHost().RefreshSectionDisplay();
}

// Needs no held copy: exchanging the two sections a second time brings the first state back.
// FirstParagraph is left out, so the sections keep their places and only their properties cross
// over.
void TExchangeSectFormattingOperation::Undo() {
    std::swap(A->Format, B->Format);
    std::swap(A->PageSetup, B->PageSetup);
    std::swap(A->HeaderFooter, B->HeaderFooter);
    std::swap(A->PageNumberFormat, B->PageNumberFormat);
    std::swap(A->FirstPageNumber, B->FirstPageNumber);
    std::swap(A->Footnotes, B->Footnotes);
    std::swap(A->Endnotes, B->Endnotes);
    Document->SetFlag(flSectionRangesStale, true);
    Document->RequestRelayout(0);
}

// ---- notes ----

TFormatNotesOperation::TFormatNotesOperation(TDoc* document, const TDocRange& range,
                                             const TNoteSettings& footnotes,
                                             const TNoteSettings& endnotes,
                                             const TCharFormat referenceFormats[2])
    : TSubOperation(document), Range(range) {
    // All sections of the range get the same settings, but one copy is stored for each, since
    // Undo() fills the copies with the sections' former settings, which may differ.
    const size_t n = SectionsOf(*document, range).size();
    Footnotes.assign(n, footnotes);
    Endnotes.assign(n, endnotes);
    ReferenceFormats[0] = referenceFormats[0];
    ReferenceFormats[1] = referenceFormats[1];
}

void TFormatNotesOperation::Undo() {
    TDoc& doc = *Document;
    const std::vector<TSection*> sections = SectionsOf(doc, Range);
    TSection* lastChanged = nullptr;
    for (size_t k = 0; k < sections.size() && k < Footnotes.size(); ++k) {
        TSection& s = *sections[k];
        // Sections that already match are passed over, so Changed and the relayout depend on a
        // real difference. Their held copy equals their own settings, so the next run finds them
        // matching too.
        if (s.Footnotes == Footnotes[k] && s.Endnotes == Endnotes[k]) continue;
        std::swap(s.Footnotes, Footnotes[k]);
        std::swap(s.Endnotes, Endnotes[k]);
        lastChanged = &s;
    }
    // Set anew on every run, and tells whether any section's note settings differed.
    Changed = lastChanged != nullptr;
    if (lastChanged) {
        doc.RequestRelayout(0);
        // Where endnotes go is one setting of the whole document.
        for (const auto& s : doc.Sections)
            s->Endnotes.Position = lastChanged->Endnotes.Position;
    }
    for (int k = 0; k < 2; ++k)
        if (!(doc.NoteReferenceFormats[k] == ReferenceFormats[k]))
            std::swap(doc.NoteReferenceFormats[k], ReferenceFormats[k]);
    EditorHost().RefreshSectionDisplay();
}

// Flipping is its own inverse, so the list of notes is all the state there is.
void TConvertNotesOperation::Undo() {
    TDoc& doc = *Document;
    doc.RequestRelayout(0);
    for (auto it = Notes.rbegin(); it != Notes.rend(); ++it) {
        TField* note = *it;
        // Any nonzero value counts as an endnote and becomes 0, and 0 becomes 1. A note without a
        // range in the text is still flipped, only without lines to rebuild.
        note->Endnote = note->Endnote ? 0 : 1;
        TDocRange range;
        if (doc.GetFieldRange(note, range))
            if (TPar* p = doc.GetParagraph(range.Start.Par)) p->RebuildLines(false, 0);
    }
    // Flipping notes renumbers both sequences: every reference mark and note number may show
    // another number now, so their lines are laid out again.
    for (const auto& field : doc.Fields) {
        if (field->Kind != fkNoteReference && field->Kind != fkNoteNumberMark) continue;
        TDocRange range;
        if (!doc.GetFieldRange(field.get(), range)) continue;
        // A field's range may cover several paragraphs, and each one is rebuilt, not just the
        // first.
        for (int32_t par = range.Start.Par; par <= range.End.Par; ++par)
            if (TPar* p = doc.GetParagraph(par)) p->RebuildLines(false, 0);
    }
}

void TNoteSeparatorOperation::Undo() {
    Document->RequestRelayout(0);
    std::swap(Document->NoteSeparators, Separators);
}

// ---- whole section states, headers and footers, page numbers ----

void TSectionState::Take(const TSection& s) {
    // Take() and Give() must list the same members, or an undo would leave part of the section
    // behind. FirstParagraph is not among them, so giving a state to a section does not move it. A
    // property added here belongs in TExchangeSectFormattingOperation too.
    Format = s.Format;
    PageSetup = s.PageSetup;
    HeaderFooter = s.HeaderFooter;
    PageNumberFormat = s.PageNumberFormat;
    FirstPageNumber = s.FirstPageNumber;
    Footnotes = s.Footnotes;
    Endnotes = s.Endnotes;
}

void TSectionState::Give(TSection& s) const {
    s.Format = Format;
    s.PageSetup = PageSetup;
    s.HeaderFooter = HeaderFooter;
    s.PageNumberFormat = PageNumberFormat;
    s.FirstPageNumber = FirstPageNumber;
    s.Footnotes = Footnotes;
    s.Endnotes = Endnotes;
}

void TAssignSectOperation::Redo() {
    // Starts at whichever of the two sections comes first in the text.
    Document->RequestRelayout(std::min(Target->FirstParagraph, Source->FirstParagraph));
    // Must come before Give(), which overwrites the target. Each Redo() saves afresh, so Undo()
    // returns the state from just before the latest one.
    Saved.Take(*Target);
    TSectionState source;
    source.Take(*Source);
    source.Give(*Target);
    Document->SetFlag(flSectionRangesStale, true);
}

void TAssignSectOperation::Undo() {
    Document->RequestRelayout(std::min(Target->FirstParagraph, Source->FirstParagraph));
    // Restores the saved copy without taking the present state, because Redo() reads the source
    // section again instead of relying on a held value.
    Saved.Give(*Target);
    Document->SetFlag(flSectionRangesStale, true);
}

void TChangeSectHeadersOperation::Undo() {
    std::swap(Section->HeaderFooter, Slots);
    Document->SetFlag(flSectionRangesStale, true);
    // The section ranges are brought up to date at once, before the next line reads
    // FirstParagraph.
    Document->UpdateSectionRanges();
    Document->RequestRelayout(Section->FirstParagraph);
    EditorHost().RefreshSectionDisplay();
}

void TFormatPageNumberOperation::Undo() {
    TDoc& doc = *Document;
    const std::vector<TSection*> sections = SectionsOf(doc, Range);
    if (!sections.empty()) doc.RequestRelayout(sections.front()->FirstParagraph);
    for (size_t k = 0; k < sections.size() && k < Settings.size(); ++k) {
        std::swap(sections[k]->PageNumberFormat, Settings[k].first);
        std::swap(sections[k]->FirstPageNumber, Settings[k].second);
    }
    EditorHost().RefreshSectionDisplay();
}

void TChangeHyphOptionsOperation::Undo() {
    Document->RequestRelayout(0);
    std::swap(Document->Hyphenation, Options);
    // Hyphenation can move line breaks anywhere in the text, so no paragraph keeps its lines.
    Document->InvalidateAllLines();
}

// ---- field marks ----

TInsDelFieldOperation::TInsDelFieldOperation(TDoc* document, bool present, TField* field)
    : TSubOperation(document), Present(present ? 1 : 0), Field(field) {}

TInsDelFieldOperation::~TInsDelFieldOperation() = default;

void TInsDelFieldOperation::Adopt(std::unique_ptr<TField> field) {
    // For a field that is not in the document yet. Undo() passes the ownership on to doc.Fields
    // when it inserts both marks.
    owned_ = std::move(field);
}

namespace {

// Removes the mark of the field with the code standing at a character offset; returns how
// many field marks stood before it there (-1: not found).
int32_t RemoveMark(TPar& p, int32_t offset, uint8_t code, const TField* field) {
    // Normalizing comes first, so the byte pointer and size below describe the buffer as it leaves
    // it.
    p.NormalizeControls();
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    int32_t passed = 0;
    // Control records start with a 0 byte and have a fixed length, so the walk goes record by
    // record and ends at the first byte of text or at an incomplete record.
    for (int32_t o = ByteAfterCharBefore(p, offset); o + RECORD_SIZE <= size && b[o] == 0;
         o += RECORD_SIZE) {
        const uint8_t c = RecordCode(b + o);
        // A record that occupies a position counts as a character, so the marks belonging to this
        // offset end before it.
        if (OccupiesPosition(c)) break;
        if (!IsMarkCode(c)) continue;
        // Both code and field must match, as the start and end marks of one field can stand at the
        // same offset.
        if (c == code && TField::FromHandle(static_cast<THandle>(RecordValue(b + o))) == field) {
            p.RunBuffer.Delete(o, RECORD_SIZE);
            // The buffer has changed, so the next NormalizeControls() must not take the paragraph
            // for normalized. Returning right away also keeps the old pointer from being used
            // after the deletion.
            p.Flags &= static_cast<uint16_t>(~pfNormalized);
            return passed;
        }
        ++passed;
    }
    return -1;
}

// Inserts a mark after at most `skip` of the field marks standing at a character offset.
void InsertMark(TPar& p, int32_t offset, uint8_t code, const TField* field, int32_t skip) {
    p.NormalizeControls();
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    int32_t o = ByteAfterCharBefore(p, offset);
    // With skip 1 and two marks standing here, the new one goes between them. With fewer marks
    // than skip, it goes after the last.
    for (int32_t n = 0; n < skip && o + RECORD_SIZE <= size && b[o] == 0 &&
                        IsMarkCode(RecordCode(b + o));
         ++n)
        o += RECORD_SIZE;
    // The record stores the field's handle, which is what RemoveMark() later compares.
    InsertControlRecord(p.RunBuffer, o, code, static_cast<int32_t>(field->Handle()));
    p.Flags &= static_cast<uint16_t>(~pfNormalized);
}

} // namespace

// Present says whether the marks are in the text now, and each run turns it round. In Marks, bit 1
// stands for the start mark and bit 2 for the end mark. With both set, the field object itself
// also moves between doc.Fields and owned_.
void TInsDelFieldOperation::Undo() {
    TDoc& doc = *Document;
    // One mark taken out or put back (a mark moved along an insertion) changes positions in
    // one paragraph only: an index that was up to date needs only that paragraph scanned.
    const bool singleMark = Marks != 3 && !doc.FieldIndex.Dirty;
    doc.RequestRelayout((Marks & 1) ? Start.Par : End.Par);
    TPar* startPar = doc.GetParagraph(Start.Par);
    TPar* endPar = doc.GetParagraph(End.Par);
    if (Present) {
        // The end mark goes out first and comes back last, so that the skips fit. For an empty
        // field with both marks at one offset, the end mark is found behind the start mark and
        // EndSkip becomes 1, then StartSkip becomes 0. Putting the start back at 0 and the end at
        // 1 restores the order.
        if ((Marks & 2) && endPar) {
            // A mark that was not found gives -1, which is stored as 0.
            EndSkip = std::max(0, RemoveMark(*endPar, End.Offset, ccMarkEnd, Field));
            endPar->RebuildLines(false, 0);
        }
        if ((Marks & 1) && startPar) {
            StartSkip = std::max(0, RemoveMark(*startPar, Start.Offset, ccMarkStart, Field));
            startPar->RebuildLines(false, 0);
        }
        if (Marks == 3) {
            auto& fields = doc.Fields;
            auto it = std::find_if(fields.begin(), fields.end(),
                                   [&](const auto& f) { return f.get() == Field; });
            if (it != fields.end()) {
                // Remembers the place in the list so that the field returns there instead of at
                // the end.
                listIndex_ = static_cast<int32_t>(it - fields.begin());
                owned_ = std::move(*it);
                fields.erase(it);
            }
        }
        Present = 0;
    } else {
        if ((Marks & 1) && startPar) {
            InsertMark(*startPar, Start.Offset, ccMarkStart, Field, StartSkip);
            startPar->RebuildLines(false, 0);
        }
        if ((Marks & 2) && endPar) {
            InsertMark(*endPar, End.Offset, ccMarkEnd, Field, EndSkip);
            endPar->RebuildLines(false, 0);
        }
        // The field rejoins the list only if the step owns it, so the list never receives an empty
        // pointer from here.
        if (Marks == 3 && owned_) {
            owned_->SetOwnerDocument(&doc);
            // The list may have become shorter meanwhile: index 5 in a list of 3 inserts at the
            // end. A negative index means no place was remembered and also appends.
            const size_t at = listIndex_ >= 0 ? std::min(static_cast<size_t>(listIndex_), doc.Fields.size())
                                              : doc.Fields.size();
            doc.Fields.insert(doc.Fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned_));
        }
        Present = 1;
    }
    // With a single mark both ends name that mark's paragraph, and with two marks the loop covers
    // everything from start to end.
    const int32_t first = (Marks & 1) ? Start.Par : End.Par;
    const int32_t last = (Marks & 2) ? End.Par : Start.Par;
    for (int32_t i = std::min(first, last); i <= std::max(first, last); ++i)
        if (TPar* p = doc.GetParagraph(i)) ResetParagraphStamps(*p);
    doc.FieldIndex.Dirty = true;
    if (singleMark) {
        // Narrows the rebuild to the one paragraph for this call only. Resetting PartialFirst
        // afterwards keeps the limit from applying to later rebuilds.
        doc.FieldIndex.PartialFirst = doc.FieldIndex.PartialLast = first;
        doc.RebuildFieldIndex();
        doc.FieldIndex.PartialFirst = UNDEFINED_VALUE;
    }
    // Copies whatever state the index is in now, dirty or already rebuilt, so flag and index
    // agree.
    doc.SetFlag(flFieldIndexDirty, doc.FieldIndex.Dirty);
    doc.FieldTimeStamp = TickCount();
}

void TEditFieldOperation::Undo() {
    std::swap(Field->Instruction, Instruction);
    Document->FieldIndex.Dirty = true;
    Document->SetFlag(flFieldIndexDirty, true);
}

void TChangeFieldPropsOperation::Undo() {
    std::swap(Field->Type, Type);
    std::swap(Field->Instruction, Instruction);
}

void TChangeSectBreakOperation::Undo() {
    TDoc& doc = *Document;
    TPar* p = doc.GetParagraph(Paragraph);
    TSection* section = p ? p->GetSectionBreak() : nullptr;
    // If the paragraph is gone or carries no section break, nothing is exchanged and BreakType
    // keeps its value for another run.
    if (!section) return;
    const int32_t old = section->Format[sfBreakType];
    section->Format[sfBreakType] = BreakType;
    BreakType = static_cast<uint8_t>(old);
    doc.SetFlag(flSectionRangesStale, true);
    // Between two nonzero types, layout from the break's paragraph on is enough. When the old or
    // new type is 0, it starts at the first paragraph of the section that holds the break.
    if (old != 0 && section->Format[sfBreakType] != 0) {
        doc.RequestRelayout(Paragraph);
    } else if (TSection* own = doc.GetSectionOfParagraph(Paragraph)) {
        doc.RequestRelayout(own->FirstParagraph);
    }
    EditorHost().RefreshSectionDisplay();
}

// ---- table rows ----

namespace {

// Word() and SetWord() read and write the format as raw bytes, which the language allows only for
// trivially copyable types.
static_assert(std::is_trivially_copyable_v<TRowFormat>);
constexpr int32_t ROW_WORDS = static_cast<int32_t>(sizeof(TRowFormat) / 4);

int32_t Word(const TRowFormat& f, int32_t i) {
    int32_t v;
    // Copying through memcpy reads the word without breaking the aliasing rules, whatever the type
    // of the member lying there.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&f) + 4 * i, 4);
    return v;
}

void SetWord(TRowFormat& f, int32_t i, int32_t v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&f) + 4 * i, &v, 4);
}

} // namespace

TFormatRowsOperation::TFormatRowsOperation(TDoc* document, std::vector<TTableRow*> rows,
                                           const std::vector<TRowFormat>& formats,
                                           int32_t tableParagraph)
    : TSubOperation(document), Rows(std::move(rows)), TableParagraph(tableParagraph) {
    // The log is written back to front because Undo() reads it from its end. If words 3 and 7 of
    // row 0 differ, it receives value 7, 28, value 3, 12, then the count 2 and the row 0. Reading
    // backwards gives the row, the count, word 3 and word 7. Rows without a counterpart in the
    // other list are left out.
    for (int32_t r = static_cast<int32_t>(std::min(Rows.size(), formats.size())) - 1; r >= 0; --r) {
        const TRowFormat& current = Rows[static_cast<size_t>(r)]->Format;
        const TRowFormat& wanted = formats[static_cast<size_t>(r)];
        int32_t count = 0;
        for (int32_t w = ROW_WORDS - 1; w >= 0; --w) {
            if (Word(current, w) == Word(wanted, w)) continue;
            Log.AppendDWord(static_cast<uint32_t>(Word(wanted, w)));
            Log.AppendDWord(static_cast<uint32_t>(4 * w));
            ++count;
        }
        // A row that already matches leaves no entry, so the log holds only real differences.
        if (count) {
            Log.AppendDWord(static_cast<uint32_t>(count));
            Log.AppendDWord(static_cast<uint32_t>(r));
        }
    }
}

void TFormatRowsOperation::Undo() {
    TDoc& doc = *Document;
    doc.RequestRelayout(TableParagraph);
    uint8_t* b = Log.Bytes();
    auto read = [&](int32_t at) {
        int32_t v;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    // Walks the log from the end, with o just behind the next pair to read. No bytes are appended
    // meanwhile, so b stays valid.
    for (int32_t o = Log.Size; o >= 8;) {
        const int32_t row = read(o - 4);
        const int32_t count = read(o - 8);
        o -= 8;
        // Without a valid row the entries before it cannot be assigned, so the walk ends here.
        if (row < 0 || row >= static_cast<int32_t>(Rows.size())) break;
        TRowFormat& format = Rows[static_cast<size_t>(row)]->Format;
        for (int32_t k = 0; k < count && o >= 8; ++k, o -= 8) {
            const int32_t word = read(o - 4) / 4;
            // An entry outside the format is passed over, and the loop step still moves o past it.
            if (word < 0 || word >= ROW_WORDS) continue;
            const int32_t value = read(o - 8);
            const int32_t old = Word(format, word);
            SetWord(format, word, value);
            // The displaced value takes the place of the new one in the log. Offsets, counts and
            // row numbers stay, so the next run reads the same log and reverses the change.
            std::memcpy(b + o - 8, &old, 4);
        }
    }
    // Rows sized in percent follow the table's width.
    if (!Rows.empty()) {
        // Taken after the log is applied, because the edges may have just changed. If no row has
        // cells, right stays at INT32_MIN and the test below fails.
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (const TTableRow* r : Rows) {
            left = std::min(left, r->Format.LeftEdge);
            const int32_t cells = r->CellCountClamped();
            if (cells > 0) right = std::max(right, r->Format.Cells[static_cast<size_t>(cells - 1)].RightEdge);
        }
        const int32_t available = Rows.front()->LayoutWidth;
        // A zero width would divide by zero. With edges 0 and 3000 and 6000 available, the
        // preferred width becomes 3000 * 5000 / 6000 = 2500. The product is formed in 64 bits
        // because edges 500000 apart would already exceed 32. Rows with a preferred width of 0
        // keep it.
        if (available != 0 && right > left)
            for (TTableRow* r : Rows)
                if (r->Format.PreferredWidth != 0)
                    r->Format.PreferredWidth = static_cast<int32_t>(
                        static_cast<int64_t>(right - left) * 5000 / available);
    }
    // Marks all rows, not only those in the log, since the width step above can change the others
    // too.
    for (TTableRow* r : Rows)
        r->Dirty = 1;
    TPostActions& actions = doc.GetPostActions();
    // The same run serves both directions, so flUndoing decides which of the two stored scroll
    // positions belongs to the resulting state.
    const int32_t* point = doc.Flag(flUndoing) ? ScrollBefore : ScrollAfter;
    actions.ScrollX = point[0];
    actions.ScrollY = point[1];
    actions.ScrollPosition = ScrollPosition;
    doc.ClearTableCache();
    doc.SetFlag(flRenumberLists, true);
}

} // namespace vel
