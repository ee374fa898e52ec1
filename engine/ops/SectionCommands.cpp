// The section and note commands: thin operation wrappers that record a section format, the
// header and footer slots of a section or the note separators as one undo step inside the
// current operation. The spelling glue comes with its own commands.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/UndoSteps.h"

namespace vel {

namespace {

// Caret and selection stay as they are after the operation.
void KeepCaretAndSelection(TDoc& doc) {
    TPostActions& actions = doc.GetPostActions();
    actions.Caret = doc.Caret;
    actions.Selection->Assign(*doc.Selection);
}

} // namespace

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

} // namespace vel
