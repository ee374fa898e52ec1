// Typing and replacing text: typed characters and run buffers (otTypeText, otTypeRuns), a
// range replaced by text or runs (otReplaceText and its run-buffer twin), typing over every
// fragment of a multiple selection (otBeginOvertype), the typing language and font, and
// going back to the last edit.

#include "core/Languages.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "platform/text/Locale.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t ifWholeParagraphs = 0x0080;
constexpr int32_t ifSmartSpacing = 0x0020;
constexpr int32_t ifWide = 0x0800;

bool HoldsCR(const TMemory& text, bool wide) {
    if (!wide) return text.View().find('\r') != std::string_view::npos;
    const auto* u = reinterpret_cast<const char16_t*>(text.Bytes());
    return std::find(u, u + text.Size / 2, u'\r') != u + text.Size / 2;
}

// The overtype mark of fragment n: a hidden, empty bookmark "\001" + n.
constexpr int32_t FIELD_OVERTYPE_MARK = 0x4;

// The hyperlink whose range is exactly [start, end], if any.
TField* HyperlinkSpanning(TDoc& doc, const TDocPosition& start, const TDocPosition& end) {
    if (ComparePositions(start, end) >= 0) return nullptr;
    std::vector<TField*> fields;
    doc.CollectFieldsInRange({start, end}, fields);
    for (TField* f : fields)
        if (f->Kind == fkField && f->Type == ftHyperlink &&
            ComparePositions(f->Start, start) == 0 && ComparePositions(f->End, end) == 0)
            return f;
    return nullptr;
}

} // namespace

void TDoc::PrepareSelectionForTyping() {
    if (!HasSelection()) return;
    const TDocRange first = Selection->GetItem(0);
    auto caretAt = [&](const TDocPosition& p) {
        ClearSelection(ssNoUIUpdate);
        Caret.Par = p.Par;
        // A range of whole cells ends after a cell mark: the caret goes before that mark,
        // never behind a paragraph's last character, where typed text would follow it.
        const TPar* paragraph = GetParagraph(p.Par);
        const int32_t last = paragraph ? std::max(0, paragraph->CharCount() - 1) : 0;
        Caret.Offset = std::min(p.Offset, last);
    };
    if (Selection->GetCount() > 1 || RangeIncludesNoteEnd(first)) {
        caretAt(first.End);
        return;
    }
    if (!RangeCrossesTableRow(first) || Flag(flNormalizingTable)) return;
    TDocRange cell;
    if (GetCellRange(first.Start.Par, cell) && SameFragments(cell, first)) {
        // Exactly one cell: its text is replaced, its cell mark stays.
        TDocPosition end = {first.End.Par, first.End.Offset - 1, 0, 0};
        if (end.Offset <= 0 && end.Par > first.Start.Par) {
            const TPar* before = GetParagraph(end.Par - 1);
            end = {end.Par - 1, before ? before->CharCount() : 0, 0, 0};
        }
        if (ComparePositions(end, first.Start) <= 0)
            ClearSelection(ssNoUIUpdate);
        else
            Selection->SetSingle(first.Start.Par, first.Start.Offset, end.Par, end.Offset);
        return;
    }
    caretAt(first.End);
}

void TDoc::TypeText(const TMemory& text, int32_t flags) {
    PrepareSelectionForTyping();
    if (HasSelection()) {
        const TDocRange range = Selection->GetItem(0);
        ReplaceRangeWithText(range.Start, range.End, text, flags);
        return;
    }
    SkipRowEndAtCaret();
    ComputeInsertionFormat(Caret, false);
    int32_t language = 0, font = 0;
    AdaptTypingFont(TypingFormat[cfFont], language, font);
    TypingFormat[cfLanguage] = language;
    TypingFormat[cfFont] = font;
    InsertPlainText(text, Caret, flags);
    // Overtype replaces the character after the caret, never the paragraph mark.
    const uint8_t typed = text.Size > 0 ? text.Bytes()[0] : 0;
    const TPar* p = GetParagraph(Caret.Par);
    if (EditorHost().OvertypeMode() && text.Size == 1 && (typed == 9 || typed >= 32) &&
        !Flag(flPastingClipBank) && p && Caret.Offset < p->CharCount() - 1)
        DeleteText(nullptr, Caret, {Caret.Par, Caret.Offset + 1, 0, 0}, 0);
    // Enter at a paragraph's end: the new paragraph takes the next style of the paragraph's
    // style; Enter at the end of an empty list item ends the list there.
    const TPar* now = GetParagraph(Caret.Par);
    if (text.Size == 1 && typed == 13 && now && Caret.Offset == now->CharCount() - 1 && Styles) {
        const TStyle* style = Styles->Get(now->Format[paStyle]);
        if (style && style->NextStyle >= 0 && style->NextStyle != now->Format[paStyle] &&
            Styles->Get(style->NextStyle)) {
            const TDocRange paragraph{Caret, Caret};
            ApplyStyle(nullptr, &paragraph, style->NextStyle, true);
            // Typing goes on in the new style's format: the look of the paragraph Enter
            // left (a heading's size and weight) must not carry over into the body text.
            SetFlag(flKeepTypingFormat, false);
            SetFlag(flTypingFormatPending, false);
            GetCharFormatAt(Caret, TypingFormat);
            SelectionCharFormat = TypingFormat;
        }
        const TPar* before = Caret.Par > 0 ? GetParagraph(Caret.Par - 1) : nullptr;
        now = GetParagraph(Caret.Par);
        if (before && now && before->CharCount() == 1 && now->CharCount() == 1 &&
            before->Format[paList] != 0 && before->Format[paList] != UNDEFINED_VALUE &&
            GetStoryOfParagraph(Caret.Par - 1) == GetStoryOfParagraph(Caret.Par)) {
            RemoveListFormatAt(*this, Caret.Par - 1, Caret.Par);
            ClearSelection(ssNoUIUpdate);
        }
    }
}

void TDoc::TypeRuns(const TMemory& runs, int32_t parMarks, int32_t flags,
                    THeldObjects* newObjects) {
    PrepareSelectionForTyping();
    if (HasSelection()) {
        const TDocRange range = Selection->GetItem(0);
        ReplaceRangeWithRuns(range.Start, range.End, runs, parMarks, flags, newObjects);
        return;
    }
    SkipRowEndAtCaret();
    ComputeInsertionFormat(Caret, false);
    InsertRunBuffer(runs, Caret, parMarks, static_cast<uint8_t>(GetStoryOfParagraph(Caret.Par)),
                    flags, newObjects);
    const TPar* p = GetParagraph(Caret.Par);
    if (EditorHost().OvertypeMode() && !Flag(flPastingClipBank) && Flag(flTypedSymbol) && p &&
        Caret.Offset < p->CharCount() - 1)
        DeleteText(nullptr, Caret, {Caret.Par, Caret.Offset + 1, 0, 0}, 0);
}

namespace {

// The replacement shared by text and runs; insert puts the new content at the start.
template <class TInsert>
void ReplaceRange(TDoc& doc, TDocPosition start, TDocPosition end, int32_t flags, bool plain,
                  bool textHoldsCR, TInsert insert) {
    const int32_t story = doc.GetStoryOfParagraph(start.Par);
    const int32_t storyLast = doc.GetStoryLastParagraph(story);
    if (const TPar* last = doc.GetParagraph(end.Par);
        last && end.Par >= storyLast && end.Offset >= last->CharCount()) {
        const TSection* section = doc.GetSectionOf(start.Par);
        const bool wholeParagraphs =
            (flags & ifWholeParagraphs) && start.Offset == 0 &&
            start.Par > doc.GetStoryFirstParagraph(story) &&
            !(doc.Sections.size() > 1 && section && section->FirstParagraph == start.Par);
        if (!wholeParagraphs) end.Offset = std::max(0, last->CharCount() - 1);
    }
    // Find and replace keeps the formats of the paragraphs it replaces.
    std::vector<std::pair<TParFormat, TCharFormat>> saved;
    if (plain && doc.Flag(flKeepParFormatsOnReplace) && end.Par > start.Par && textHoldsCR)
        for (int32_t i = start.Par; i <= end.Par; ++i) {
            const TPar& p = *doc.GetParagraph(i);
            TCharFormat mark;
            doc.GetCharFormatAt({i, p.CharCount(), 0, 0}, mark);
            saved.emplace_back(p.Format, mark);
        }
    // Text typed over exactly a hyperlink replaces the link too: it would otherwise keep the
    // link's marks and its look.
    if (plain && !doc.Flag(flKeepReplacedHyperlink))
        if (TField* link = HyperlinkSpanning(doc, start, end)) RemoveHyperlink(doc, link);

    doc.PushFlagOn(flDeletionKeepsMarks);
    const bool callerHoldsMarks = doc.Flag(flCallerHoldsMarks);
    if (!callerHoldsMarks) doc.DetachFieldMarks(start, end, false);
    doc.DeleteText(nullptr, start, end, static_cast<uint16_t>(flags & ~ifSmartSpacing));

    doc.FormatAfter = doc.RangeEndFormat;
    if (start.Offset == 0) doc.FormatBefore = doc.RangeEndFormat;
    if (plain && !doc.Flag(flTypeAtParagraphEnd)) {
        const int32_t highlight = doc.TypingFormat[cfHighlight];
        doc.TypingFormat = doc.RangeStartFormat;
        doc.TypingFormat[cfHighlight] = highlight;
        int32_t language = 0, font = 0;
        doc.AdaptTypingFont(doc.TypingFormat[cfFont], language, font);
        doc.TypingFormat[cfLanguage] = language;
        doc.TypingFormat[cfFont] = font;
    }
    doc.PushFlagOn(flInsertionKeepsMarks);
    insert(start);
    doc.PopFlag();
    doc.PopFlag(); // flDeletionKeepsMarks
    if (!callerHoldsMarks) doc.ReattachFieldMarks(start, doc.Caret);

    for (size_t k = 0; k < saved.size(); ++k) {
        auto step = std::make_unique<TFormatParsOperation>(&doc);
        if (step->AddParagraph(start.Par + static_cast<int32_t>(k), saved[k].first)) {
            step->Redo();
            doc.AddSubOperation(std::move(step));
        }
    }
    doc.GetPostActions().Selection->Clear();
}

} // namespace

void TDoc::ReplaceRangeWithText(TDocPosition start, TDocPosition end, const TMemory& text,
                                int32_t flags) {
    ReplaceRange(*this, start, end, flags, true, HoldsCR(text, (flags & ifWide) != 0),
                 [&](const TDocPosition& at) { InsertPlainText(text, at, flags); });
}

void TDoc::ReplaceRangeWithRuns(TDocPosition start, TDocPosition end, const TMemory& runs,
                                int32_t parMarks, int32_t flags, THeldObjects* newObjects) {
    ReplaceRange(*this, start, end, flags, false, false, [&](const TDocPosition& at) {
        InsertRunBuffer(runs, at, parMarks, static_cast<uint8_t>(GetStoryOfParagraph(at.Par)),
                        flags, newObjects);
    });
}

void TDoc::AdaptTypingFont(int32_t font, int32_t& language, int32_t& typingFont) {
    language = TypingFormat[cfLanguage];
    typingFont = font;
    if (Flag(flKeepTypingLanguage)) return;
    uint32_t chosen = 0;
    // The clipboard's locale is the clipboard manager's to tell; none is known here.
    if (Flag(flProgramLanguage)) {
        chosen = UserDefaultLangId();
    } else if (Flag(flStoredLanguage)) {
        chosen = static_cast<uint32_t>(std::max(0, SelectionCharFormat[cfLanguage]));
    } else {
        chosen = EditorHost().KeyboardLanguage();
        const int32_t current = SelectionCharFormat[cfLanguage];
        if (current != UNDEFINED_VALUE && current > 0 && !Flag(flIgnoreSelectionLanguage) &&
            GetLangCodePage(static_cast<uint32_t>(current)) == 1252 &&
            GetLangCodePage(chosen) == 1252)
            chosen = static_cast<uint32_t>(current);
    }
    language =
        Settings.DefaultLanguage ? Settings.DefaultLanguage : static_cast<int32_t>(chosen & 0xFFFF);
    typingFont = FontVariant(font, GetLangCharset(chosen & 0xFFFF, true));
}

int32_t TDoc::GetTypingLanguage() const {
    const int32_t language = SelectionCharFormat[cfLanguage];
    if (language != UNDEFINED_VALUE) return language;
    TDocPosition at = HasSelection() ? Selection->GetItem(0).Start : Caret;
    ++at.Offset;
    TCharFormat format;
    GetCharFormatAt(at, format);
    return format[cfLanguage];
}

void TDoc::BeginOvertypeMulSelection() {
    TCompoundFragment* fragments = TCompoundFragment::Allocate();
    fragments->Assign(*Selection);
    fragments->Normalize();
    // Splitting a cell block at its rows and cells is the table model's; a block is deleted
    // cell by cell meanwhile.
    PushFlagOff(flDeleteCellBlocks);
    if (!fragments->IsEmpty()) {
        // Marks left by an earlier run go.
        RebuildFieldIndex();
        for (TField* f : std::vector<TField*>(FieldIndex.Fields)) {
            if (f->Kind != fkBookmark || !(f->Flags & FIELD_OVERTYPE_MARK)) continue;
            auto step = std::make_unique<TInsDelFieldOperation>(this, true, f);
            step->Marks = 3;
            step->Start = f->Start;
            step->End = f->End;
            step->Redo();
            AddSubOperation(std::move(step));
        }
        for (int32_t r = fragments->GetCount() - 1; r >= 0; --r) {
            const TDocPosition at = fragments->GetItem(r).Start;
            auto mark = std::make_unique<TField>(fkBookmark, 0, this);
            mark->Flags = FIELD_HIDDEN_BOOKMARK | FIELD_OVERTYPE_MARK;
            mark->Instruction = u"\001" + Utf8ToWide(std::to_string(r));
            InsertFieldMarks(AddField(std::move(mark)), at, at);
        }
        DeleteText(fragments, {}, {}, 0);
        auto step = std::make_unique<TDeactivate_OvertypeMulSelection_Operation>(this);
        step->Redo();
        AddSubOperation(std::move(step));
    }
    PopFlag();
    TCompoundFragment::Recycle(fragments);
}

void TDoc::EndOvertypeMulSelection() {
    SetFlag(flOvertypeMultiple, false);
    EditorHost().RequestUIUpdate();
}

void TDoc::GoToLastEditPosition() {
    TDocPosition target;
    if (UndoIndex < 0) {
        if (UndoList.empty()) {
            LocatePosition(Caret, false);
            return;
        }
        target = UndoList.front()->CaretBefore;
    } else {
        target = UndoList[static_cast<size_t>(UndoIndex)]->CaretAfter;
    }
    TDocRange story;
    GetCurrentStoryRange(story);
    if (target.Par < story.Start.Par || target.Par > story.End.Par) return;
    const int32_t line = target.Line;
    SetCaret(target.Par, target.Offset);
    Caret.Line = line;
}

} // namespace vel
