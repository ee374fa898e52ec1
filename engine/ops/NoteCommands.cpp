// Inserting a footnote or endnote and turning notes into notes of the other kind. A note is
// a reference field around its mark in the main text, linked both ways with a note-text
// field that encloses the note's paragraphs in the footnotes or endnotes story; the note
// text begins with a number-mark field that repeats the mark, then a space. The notes
// stories are kept in the order of their references.

#include "engine/ops/NoteCommands.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

// The format words that are set in `overlay` replace those of `base`.
TCharFormat Overlaid(TCharFormat base, const TCharFormat& overlay) {
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (overlay[w] != UNDEFINED_VALUE) base[w] = overlay[w];
    return base;
}

// The font a symbol mark is shown in: registered under the symbol character set when the
// installed face is a symbol font, else under the character set of the note's language.
int32_t SymbolMarkFont(const TInsertNote_Options& options) {
    TFontManager* fonts = FontManager();
    if (!fonts || options.SymbolFont.empty()) return UNDEFINED_VALUE;
    const int32_t family = fonts->IndexOfFamily(options.SymbolFont);
    const bool symbol = family >= 0 && fonts->Family(family).CharacterSet == SYMBOL_CHARSET;
    const int32_t charset =
        symbol ? SYMBOL_CHARSET
               : GetLangCharset(static_cast<uint32_t>(std::max(options.Language, 0)), true);
    return fonts->FindOrAddFont(options.SymbolFont, charset, false);
}

void AppendMarkCharacters(TMemory& runs, std::u16string_view mark) {
    for (char16_t c : mark) {
        if (c > 127 || c < 32) {
            AppendControlRecord(runs, ccWideChar, c);
        } else {
            runs.AppendByte(static_cast<uint8_t>(c));
        }
    }
}

// The mark as it stands in the reference and again at the start of the note text: the
// automatic number, the custom text, or the custom text in a SYMBOL field in its font.
// `format` is the format around the mark, which the text after a symbol goes back to.
// New fields go to `held`, to enter the document with the text.
void AppendMark(TDoc& doc, TMemory& runs, const TInsertNote_Options& options, int32_t symbolFont,
                const TCharFormat& format, THeldObjects& held) {
    if (options.CustomMark.empty()) {
        AppendControlRecord(runs, ccSpecialChar, scNoteNumber);
        return;
    }
    if (symbolFont == UNDEFINED_VALUE) {
        AppendMarkCharacters(runs, options.CustomMark);
        return;
    }
    auto field = std::make_unique<TField>(fkField, ftSymbol, &doc);
    field->Instruction =
        BuildSymbolField(options.CustomMark.front(), Utf8ToWide(options.SymbolFont));
    const int32_t handle = static_cast<int32_t>(field->Handle());
    held.Fields.emplace_back(-1, std::move(field));
    AppendControlRecord(runs, ccMarkStart, handle);
    AppendControlRecord(runs, cfFont, symbolFont);
    AppendMarkCharacters(runs, options.CustomMark);
    AppendControlRecord(runs, cfFont, format[cfFont]);
    AppendControlRecord(runs, ccMarkEnd, handle);
}

bool IsReplacedResult(const TField* field) {
    return field->Kind == fkField && (field->Type == ftTOC || field->Type == ftIndex);
}

// Puts the note's paragraph in at the start of its notes story. A story without
// paragraphs has no marks of its own at its start: those there belong to the next story.
void InsertNoteText(TDoc& doc, const TMemory& runs, uint8_t story, THeldObjects& held) {
    const bool empty = doc.StoryCounts[story] == 0;
    const TDocPosition at{doc.GetStoryFirstParagraph(story), 0, 0, 0};
    doc.PushFlagOn(flDetachAllStarts);
    doc.PushFlagOn(flDetachBookmarks);
    if (empty)
        doc.PushFlagOn(flInsertionKeepsMarks);
    else
        doc.PushFlagOff(flInsertionKeepsMarks);
    doc.InsertRunBuffer(runs, at, 1, story, 0x0001, &held);
    doc.PopFlags(3);
}

} // namespace

int32_t EnsureBuiltInStyle(TDoc& doc, int32_t builtInId) {
    if (!doc.Styles) return -1;
    const int32_t own = doc.Styles->IndexOfBuiltIn(builtInId);
    if (own >= 0) return own;
    const TStyleManager* manager = StyleManager();
    if (!manager || builtInId < 0 || builtInId >= BUILT_IN_STYLE_COUNT) return -1;
    const int32_t source = manager->BuiltIn.IndexOfName(BuiltInStyleNames[builtInId]);
    if (source < 0) return -1;
    // A copy of the style sheet with the style imported replaces it as one undo step.
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(&doc);
    info->NewStyles->Assign(*doc.Styles);
    TImportStylesInfo import;
    import.Source = &manager->BuiltIn;
    import.Selected.push_back(source);
    if (!info->NewStyles->ImportStyles(import, false)) return -1;
    const int32_t added = info->NewStyles->IndexOfBuiltIn(builtInId);
    if (added < 0) return -1;
    // The import appends: every style keeps its index and no paragraph changes.
    info->NoReapply = 1;
    doc.FormatStyleList(nullptr, nullptr, std::move(info));
    return doc.Styles->IndexOfBuiltIn(builtInId);
}

std::string NoteRefusal(TDoc& doc, const TDocPosition& position) {
    if (doc.EditedHeaderFooter || doc.GetStoryOfParagraph(position.Par) != 0)
        return "Footnotes and endnotes can only be inserted in the main text of the document.";
    std::vector<TField*> fields;
    doc.CollectFieldsInRange({position, position}, fields);
    for (const TField* f : fields) {
        if (!IsReplacedResult(f)) continue;
        if (ComparePositions(f->Start, position) < 0 && ComparePositions(position, f->End) < 0)
            return "A footnote or endnote cannot be inserted into a table of contents or an "
                   "index: the next update would delete it.";
    }
    return {};
}

namespace {

// The reference: the field around the mark in the format at the position, the document's
// reference format of the note kind laid over it.
TMemory BuildReferenceRuns(TDoc& doc, const TInsertNote_Options& options, TField* reference,
                           const TCharFormat& here, int32_t symbolFont, THeldObjects& held) {
    const TCharFormat referenceFormat =
        Overlaid(here, doc.NoteReferenceFormats[options.Kind == 1 ? 0 : 1]);
    const int32_t handle = static_cast<int32_t>(reference->Handle());
    TMemory runs;
    AppendControlRecord(runs, ccMarkStart, handle);
    AppendFormatRecords(runs, referenceFormat);
    AppendMark(doc, runs, options, symbolFont, referenceFormat, held);
    AppendControlRecord(runs, ccMarkEnd, handle);
    AppendFormatRecords(runs, here);
    return runs;
}

// The note text: one paragraph of the mark field, a space and the paragraph mark, all in
// the note-text format, inside the note-text field.
TMemory BuildNoteRuns(TDoc& doc, const TInsertNote_Options& options, TField* body,
                      const TCharFormat& textFormat, int32_t symbolFont, THeldObjects& held) {
    auto mark = std::make_unique<TField>(fkNoteNumberMark, 0, &doc);
    const int32_t markHandle = static_cast<int32_t>(mark->Handle());
    held.Fields.emplace_back(-1, std::move(mark));
    const int32_t bodyHandle = static_cast<int32_t>(body->Handle());
    const TCharFormat markFormat =
        Overlaid(textFormat, doc.NoteReferenceFormats[options.Kind == 1 ? 0 : 1]);
    TMemory runs;
    AppendControlRecord(runs, ccMarkStart, bodyHandle);
    AppendControlRecord(runs, ccMarkStart, markHandle);
    AppendFormatRecords(runs, markFormat);
    AppendMark(doc, runs, options, symbolFont, markFormat, held);
    AppendControlRecord(runs, ccMarkEnd, markHandle);
    AppendFormatRecords(runs, textFormat);
    runs.AppendByte(' ');
    AppendControlRecord(runs, ccSpecialChar, scParagraphMark);
    AppendControlRecord(runs, ccMarkEnd, bodyHandle);
    runs.AppendByte(HELD_PARAGRAPH_END);
    runs.AppendByte(HELD_PARAGRAPH_FORMAT);
    DefaultParFormat.WriteTo(runs);
    return runs;
}

// The note text's character format: the resolved format of its style.
TCharFormat NoteTextFormat(TDoc& doc, int32_t style) {
    TCharFormat format = DefaultCharFormat;
    if (const TStyle* s = doc.Styles ? doc.Styles->Get(style) : nullptr)
        s->ResolveFormat(&format, nullptr, 0);
    return format;
}

} // namespace

void InsertNoteCommand(TDoc& doc, const TOpParams& params) {
    const TInsertNote_Options* options = params.Get<TInsertNote_Options>(0);
    if (!options || (options->Kind != 1 && options->Kind != 2)) return;
    TDocPosition at = doc.ClampPosition(doc.Caret);
    if (doc.HasSelection()) {
        const TDocRange first = doc.Selection->GetItem(0);
        at = ComparePositions(first.Start, first.End) <= 0 ? first.Start : first.End;
    }
    if (const std::string refusal = NoteRefusal(doc, at); !refusal.empty()) {
        ShowInfoMessage(refusal);
        return;
    }
    if (doc.HasSelection()) {
        const TDocRange first = doc.Selection->GetItem(0);
        doc.DeleteText(nullptr, first.Start, first.End, 0);
        at = doc.ClampPosition(at);
    }
    const uint8_t story = options->Kind;
    // The note-text style first: importing it must not move the text's fields around.
    const int32_t style =
        EnsureBuiltInStyle(doc, story == 1 ? kFootnoteTextStyleId : kEndnoteTextStyleId);

    auto referenceField = std::make_unique<TField>(fkNoteReference, 0, &doc);
    auto bodyField = std::make_unique<TField>(fkNote, 0, &doc);
    TField* reference = referenceField.get();
    TField* body = bodyField.get();
    reference->Flags = options->CustomMark.empty() ? FIELD_AUTO_NUMBERED : 0;
    reference->Note = body;
    body->Endnote = story == 1 ? 0 : 1;
    body->Reference = reference;

    TCharFormat here;
    doc.GetCharFormatAt(at, here);
    const int32_t symbolFont = SymbolMarkFont(*options);
    THeldObjects held;
    const TMemory referenceRuns =
        BuildReferenceRuns(doc, *options, reference, here, symbolFont, held);
    held.Fields.emplace_back(-1, std::move(referenceField));
    doc.PushFlagOn(flNoNoteReorder);
    doc.InsertRunBuffer(referenceRuns, at, 0, 0, 0x0001, &held);
    doc.PopFlag();

    const TCharFormat textFormat = NoteTextFormat(doc, style);
    // What follows a symbol mark goes back to the note text's font.
    doc.FormatAfter = textFormat;
    THeldObjects noteHeld;
    const TMemory noteRuns = BuildNoteRuns(doc, *options, body, textFormat, symbolFont, noteHeld);
    noteHeld.Fields.emplace_back(-1, std::move(bodyField));
    InsertNoteText(doc, noteRuns, story, noteHeld);

    TDocRange range;
    if (!doc.GetFieldRange(body, range)) return;
    doc.FormatParagraphs(nullptr, &range, DefaultParFormat);
    if (style >= 0) doc.ApplyStyle(nullptr, &range, style, true);
    const int32_t markLength =
        options->CustomMark.empty()
            ? 1
            : std::max<int32_t>(1, static_cast<int32_t>(options->CustomMark.size()));
    const TDocPosition caret{range.Start.Par, markLength + 1, 0, 0};
    doc.Selection->Clear();
    // What is typed next takes the format at the caret in the note: not a typing format
    // the note text's insertion kept from the paragraph it was put before.
    doc.SetFlag(flKeepTypingFormat, false);
    doc.SetCaret(caret.Par, caret.Offset);
    TPostActions& post = doc.GetPostActions();
    post.Caret = caret;
    post.Selection->Clear();
}

void ConvertNotesCommand(TDoc& doc, const TOpParams& params) {
    const std::vector<TField*>* given = params.Get<std::vector<TField*>>(0);
    if (!given) return;
    std::vector<TField*> notes;
    for (TField* f : *given)
        if (f && f->Kind == fkNote &&
            std::find_if(doc.Fields.begin(), doc.Fields.end(),
                         [f](const auto& own) { return own.get() == f; }) != doc.Fields.end())
            notes.push_back(f);
    if (notes.empty()) return;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        TField* note = *it;
        TDocRange range;
        if (!doc.GetFieldRange(note, range)) continue;
        const bool endnote = note->Endnote != 0;
        const int32_t style =
            EnsureBuiltInStyle(doc, endnote ? kFootnoteTextStyleId : kEndnoteTextStyleId);
        if (!doc.GetFieldRange(note, range)) continue;
        if (style >= 0) doc.ApplyStyle(nullptr, &range, style, true);
        const uint8_t source = endnote ? 2 : 1;
        const uint8_t target = endnote ? 1 : 2;
        auto step = std::make_unique<TMoveParsOperation>(&doc, range.Start.Par,
                                                         range.End.Par - range.Start.Par + 1,
                                                         doc.GetStoryFirstParagraph(target));
        step->StoryMove = 1;
        step->SourceStory = source;
        step->TargetStory = target;
        step->Redo();
        doc.AddSubOperation(std::move(step));
    }
    auto flip = std::make_unique<TConvertNotesOperation>(&doc, notes);
    flip->Redo();
    doc.AddSubOperation(std::move(flip));
    doc.ReorderNotes();
    TDocRange first;
    TDocPosition caret = doc.Caret;
    if (doc.GetFieldRange(notes.front(), first)) caret = first.Start;
    doc.Caret = caret;
    doc.Selection->Clear();
    TPostActions& post = doc.GetPostActions();
    post.Caret = caret;
    post.Selection->Clear();
}

} // namespace vel
