// The section and note commands: thin operation wrappers that record a section format, the
// header and footer slots of a section or the note separators as one undo step inside the
// current operation. The spelling glue comes with its own commands.

#include "engine/ops/SectionCommands.h"

#include "engine/ops/EditHelpers.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/TableEdit.h"
#include "engine/ops/UndoSteps.h"

namespace vel {

void TDoc::FormatSections(const TDocRange& range, const TSectionFormat& format) {
    auto step = std::make_unique<TFormatSectOperation>(this, range, format);
    step->Redo();
    AddSubOperation(std::move(step));
    RequestRelayout(Caret.Par);
    KeepCaretAndSelection(*this);
}

void TDoc::ChangeNoteSettings(const TDocRange& range, const TNoteSettings& footnotes,
                              const TNoteSettings& endnotes,
                              const TCharFormat referenceFormats[2]) {
    TCharFormat references[2];
    for (int k = 0; k < 2; ++k)
        references[k] = referenceFormats[k] == UndefinedCharFormat ? NoteReferenceFormats[k]
                                                                   : referenceFormats[k];
    auto step =
        std::make_unique<TFormatNotesOperation>(this, range, footnotes, endnotes, references);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

void TDoc::SetSectionBreakKind(TSection* section, int32_t kind) {
    if (!section || section->Format[sfBreakType] == kind) return;
    TSectionFormat format = section->Format;
    format[sfBreakType] = kind;
    const TDocRange own{{section->FirstParagraph, 0, 0, 0}, {section->FirstParagraph, 0, 0, 0}};
    FormatSections(own, format);
}

void TDoc::SetSectionHeaders(TSection* section,
                             const std::array<TField*, HEADER_FOOTER_SLOTS>& slots) {
    if (!section) return;
    auto step = std::make_unique<TChangeSectHeadersOperation>(this, section, slots);
    step->Redo();
    AddSubOperation(std::move(step));
}

void TDoc::SetNoteSeparator(uint8_t separators) {
    auto step = std::make_unique<TNoteSeparatorOperation>(this, separators);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

void MergeSections(TDoc& doc, TSection* target, TSection* source) {
    if (!target || !source || target == source || target->OwnerDocument() != &doc ||
        source->OwnerDocument() != &doc)
        return;
    doc.UpdateSectionRanges();
    TSection* earlier = source->FirstParagraph < target->FirstParagraph ? source : target;
    const TSection* later = earlier == source ? target : source;
    // Only neighbours merge: never across the sections between two others.
    if (later->FirstParagraph != earlier->LastParagraph + 1) return;
    const int32_t p = earlier->LastParagraph;
    const TPar* par = doc.GetParagraph(p);
    // Only a section whose break ends its last paragraph has a break to take away.
    if (!par || par->GetSectionBreak() != earlier || p + 1 >= doc.ParagraphCount()) return;
    auto step = std::make_unique<TAssignSectOperation>(&doc, target, source);
    step->Redo();
    doc.AddSubOperation(std::move(step));
    doc.PushFlagOn(flNoTableNormalize);
    // The break becomes a paragraph of its own, which then goes with the section it ends.
    InsertBreakAt(doc, p, par->CharCount() - 1, par->Format, false);
    const TPar* alone = doc.GetParagraph(p + 1);
    constexpr uint16_t keepNotesAndHeaders = 0x0010;
    doc.DeleteText(nullptr, {p + 1, 0, 0, 0}, {p + 1, alone->CharCount(), 0, 0},
                   keepNotesAndHeaders);
    doc.PopFlag();
}

void ChangeSectionBreakCommand(TDoc& doc, const TOpParams& params) {
    const int32_t paragraph = static_cast<int32_t>(params.Int(0, -1));
    const int64_t kind = params.Int(1, -1);
    if (paragraph < 0 || paragraph >= doc.ParagraphCount() || kind < 0 || kind > 3) return;
    doc.UpdateSectionRanges();
    doc.SetSectionBreakKind(doc.GetSectionOfParagraph(paragraph), static_cast<int32_t>(kind));
    TPostActions& post = doc.GetPostActions();
    post.Caret = doc.Caret;
    post.Selection->Clear();
}

void MergeSectionsCommand(TDoc& doc, const TOpParams& params) {
    TSection* target = params.Get<TSection>(0);
    TSection* source = params.Get<TSection>(1);
    MergeSections(doc, target, source);
    TPostActions& post = doc.GetPostActions();
    post.Caret = doc.ClampPosition(doc.Caret);
    post.Selection->Clear();
}

} // namespace vel
