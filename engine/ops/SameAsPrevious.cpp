// "Same as Previous" for the header or footer being edited: a section's own text is deleted
// and the section shows the earlier section's again, or an inherited text becomes the
// section's own copy (through RTF and a scratch document, so that fields, pictures and
// formats come along). One undoable operation either way.

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/SectionCommands.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "ui/MessageBox.h"

#include <set>

namespace vel {

namespace {

// Which text is being edited changes with the slots: undo and redo give it back.
class TEditedHeaderFooterStep : public TSubOperation {
public:
    TEditedHeaderFooterStep(TDoc* document, TField* other)
        : TSubOperation(document), Other(other) {}
    void Undo() override { std::swap(Document->EditedHeaderFooter, Other); }
    TField* Other;
};

void SetEdited(TDoc& doc, TField* holder) {
    auto step = std::make_unique<TEditedHeaderFooterStep>(&doc, holder);
    step->Redo();
    doc.AddSubOperation(std::move(step));
}

int32_t SlotHolding(const TSection& section, const TField* holder) {
    for (size_t k = 0; k < section.HeaderFooter.size(); ++k)
        if (section.HeaderFooter[k] == holder) return static_cast<int32_t>(k);
    return -1;
}

// The group start before a section: the first section of the group holding the paragraph
// before it; nullptr for the first section. Each section is visited once, so a damaged
// order cannot loop.
TSection* EarlierGroupStart(TDoc& doc, const TSection& section, std::set<const TSection*>& seen) {
    if (section.FirstParagraph <= 0) return nullptr;
    TSection* earlier = doc.GetSectionGroupStart(section.FirstParagraph - 1);
    if (!earlier || !seen.insert(earlier).second) return nullptr;
    return earlier;
}

// The offset of the last paragraph end (byte 29) of held text; -1 when there is none.
int32_t LastParagraphEnd(const TMemory& held) {
    const uint8_t* b = held.Bytes();
    int32_t last = -1;
    for (int32_t o = 0; o < held.Size;) {
        if (b[o] == 0) {
            o += RECORD_SIZE;
        } else if (b[o] == HELD_PARAGRAPH_END) {
            last = o++;
        } else if (b[o] == HELD_PARAGRAPH_FORMAT) {
            o += 1 + HELD_FORMAT_BYTES;
        } else {
            ++o;
        }
    }
    return last;
}

void PlaceCaretInEdited(TDoc& doc) {
    TDocRange range;
    TDocPosition caret = doc.Caret;
    if (doc.EditedHeaderFooter && doc.GetFieldRange(doc.EditedHeaderFooter, range))
        caret = {range.Start.Par, 0, 0, 0};
    doc.Caret = caret;
    doc.Selection->Clear();
    TPostActions& post = doc.GetPostActions();
    post.Caret = caret;
    post.Selection->Clear();
    doc.RequestRelayout(0);
}

// The section's own text goes; the nearest earlier section's shows again.
void LinkToPrevious(TDoc& doc, TSection& section, int32_t slot) {
    std::set<const TSection*> seen{&section};
    TField* inherited = nullptr;
    for (TSection* s = EarlierGroupStart(doc, section, seen); s && !inherited;
         s = EarlierGroupStart(doc, *s, seen))
        inherited = s->HeaderFooter[static_cast<size_t>(slot)];
    if (!inherited) {
        ShowInfoMessage("No earlier section has a header or footer to share.");
        return;
    }
    TField* own = doc.EditedHeaderFooter;
    std::array<TField*, HEADER_FOOTER_SLOTS> slots = section.HeaderFooter;
    slots[static_cast<size_t>(slot)] = nullptr;
    doc.SetSectionHeaders(&section, slots);
    TDocRange range;
    if (doc.GetFieldRange(own, range))
        doc.DeleteText(nullptr, {range.Start.Par, 0, 0, 0}, {range.End.Par + 1, 0, 0, 0}, 0);
    SetEdited(doc, inherited);
}

// The inherited text becomes the section's own copy.
void CopyFromPrevious(TDoc& doc, TSection& section, int32_t slot) {
    TDocRange range;
    if (!doc.GetFieldRange(doc.EditedHeaderFooter, range)) return;
    TMemory runs;
    THeldObjects held;
    int32_t pars = 0, end = -1;
    if (!doc.ReadRangeAsHeldRuns(range, runs, held, pars, end)) return;
    auto holder = std::make_unique<TField>(fkHeaderFooter, 0, &doc);
    TField* field = holder.get();
    const int32_t handle = static_cast<int32_t>(field->Handle());
    TMemory marked;
    AppendControlRecord(marked, ccMarkStart, handle);
    marked.Append(runs.Bytes(), end);
    AppendControlRecord(marked, ccMarkEnd, handle);
    marked.Append(runs.Bytes() + end, runs.Size - end);
    held.Fields.emplace_back(-1, std::move(holder));
    doc.PushFlagOn(flDetachAllStarts);
    doc.InsertRunBuffer(marked, {doc.GetStoryFirstParagraph(3), 0, 0, 0}, pars, 3, 0x0001, &held);
    doc.PopFlag();
    std::array<TField*, HEADER_FOOTER_SLOTS> slots = section.HeaderFooter;
    slots[static_cast<size_t>(slot)] = field;
    doc.SetSectionHeaders(&section, slots);
    SetEdited(doc, field);
}

} // namespace

void ToggleSameAsPreviousCommand(TDoc& doc, const TOpParams&) {
    if (!doc.EditedHeaderFooter) return;
    doc.UpdateSectionRanges();
    TSection* section = doc.GetSectionOfPage(doc.EditedPage >= 0 ? doc.EditedPage : doc.Caret.Page);
    if (!section) return;
    // Which slot is edited: this section's own, or the one it inherits along the groups.
    int32_t slot = SlotHolding(*section, doc.EditedHeaderFooter);
    const bool own = slot >= 0;
    std::set<const TSection*> seen{section};
    for (TSection* s = section; slot < 0;) {
        s = EarlierGroupStart(doc, *s, seen);
        if (!s) break;
        slot = SlotHolding(*s, doc.EditedHeaderFooter);
    }
    if (slot < 0) {
        ShowInfoMessage("The header or footer being edited belongs to no section.");
        return;
    }
    if (own)
        LinkToPrevious(doc, *section, slot);
    else
        CopyFromPrevious(doc, *section, slot);
    PlaceCaretInEdited(doc);
}

bool TDoc::ReadRangeAsHeldRuns(const TDocRange& range, TMemory& runs, THeldObjects& held,
                               int32_t& paragraphs, int32_t& lastEnd) {
    TMemory rtf;
    TDocSavingOptions save;
    save.ToMemory = true;
    save.Memory = &rtf;
    save.Range = range;
    save.Format = 0;
    const TDocProps props = Props; // writing stamps the writer's name
    const int32_t saved = Save(save);
    Props = props;
    if (saved != 0) return false;
    TDoc scratch(true);
    scratch.SetFlag(flReadIntoNote, true);
    TDocOpeningOptions open;
    open.Source = 1;
    open.Format = dfRTF;
    open.Data = {rtf.Bytes(), static_cast<size_t>(rtf.Size)};
    if (!scratch.Load(open)) return false;
    paragraphs = scratch.StoryCounts[0];
    if (!ImportDocumentRuns(scratch, paragraphs, runs, &held)) return false;
    lastEnd = LastParagraphEnd(runs);
    return lastEnd >= 0;
}

} // namespace vel
