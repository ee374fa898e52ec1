// TDoc: formats read out of the run buffers (at a position, common to a selection), the
// formats prepared for the next typed character, and the ranges of the stories.

#include "engine/model/Document.h"

#include "core/Languages.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TypingContext.h"
#include "platform/text/Locale.h"
#include "ui/FontManager.h"

#include <algorithm>

namespace vel {

namespace {

// One instance serves all documents. ComputeInsertionFormat applies it as its last step, so a tool
// left here changes the typing format of whichever document asks next.
TPendingMouseTool pendingTool;
// 0 means no language has been set, and KeyboardLanguage() then answers with the user default.
int32_t keyboardLanguage = 0;

// Replays the attribute records between two byte offsets of the run buffer into the format.
void ReplayAttributes(const TPar& par, int32_t from, int32_t to, TCharFormat& format) {
    const uint8_t* b = par.RunBuffer.Bytes();
    to = std::min(to, par.RunBuffer.Size);
    for (int32_t o = std::max(0, from); o < to;) {
        if (b[o] != 0) {
            // Text bytes are non-zero and a zero byte opens a record, so a whole run can be
            // skipped without looking at its characters.
            o += TextRunLength(b + o, to - o);
            continue;
        }
        // A record cut off by the end of the buffer ends the walk, because its value bytes would
        // lie outside.
        if (o + RECORD_SIZE > par.RunBuffer.Size) break;
        // A later record overwrites the value of an earlier one, so the format ends as it stands
        // at byte to. Words without a record keep what the caller put in.
        if (IsAttributeCode(RecordCode(b + o))) format[RecordCode(b + o)] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
}

// The format of the character before the offset as the buffer states it: the attribute
// records before that character's byte, found in one walk (text runs are skipped as far as
// the character only, however long they are).
void RawFormat(const TPar& par, int32_t offset, TCharFormat& out) {
    out = DefaultCharFormat;
    const uint8_t* b = par.RunBuffer.Bytes();
    const int32_t length = par.RunBuffer.Size;
    // Offsets 0 and 1 both mean the first character, offset 5 the one with index 4. In an empty
    // paragraph the index is 0 and is never reached, so all its attribute records are applied.
    const int32_t index = std::clamp(offset - 1, 0, std::max(0, par.CharCount() - 1));
    int32_t i = 0; // characters before byte o
    for (int32_t o = 0; o < length;) {
        if (b[o] != 0) {
            const int32_t wanted = index - i;
            // The scan is capped at one byte past the wanted distance, enough to tell whether the
            // character lies in this run. Take "abc", a bold record, "def" and offset 5: index 4
            // is not in the first run (4 >= 3), bold is read, then 1 < 2 ends the walk with bold
            // on. Offset 3 ends inside "abc", before the bold record.
            const int32_t run = TextRunLength(b + o, std::min(length - o, wanted + 1));
            if (wanted < run) return;
            i += run;
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > length) return;
        const uint8_t code = RecordCode(b + o);
        // Some records count as a character themselves. The count goes up whether or not this is
        // the wanted one, which keeps i in step with character offsets.
        if (OccupiesPosition(code) && i++ == index) return;
        if (IsAttributeCode(code)) out[code] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
}

// Equal ranges enclose each other, so a field also encloses itself; the search for neighbouring
// fields in GetParagraphCharFormat relies on that.
bool Encloses(const TDocRange& outer, const TDocRange& inner) {
    return ComparePositions(outer.Start, inner.Start) <= 0 &&
           ComparePositions(outer.End, inner.End) >= 0;
}

// Byte offset just after the item (text byte or record) at byte o.
int32_t AfterItem(const TPar& par, int32_t o) {
    // At the end of the buffer there is no item to step over and the offset comes back unchanged.
    if (o >= par.RunBuffer.Size) return o;
    return par.RunBuffer.Bytes()[o] != 0 ? o + 1 : o + RECORD_SIZE;
}

} // namespace

// Hands out the shared object itself, so callers set or clear the tool by writing through the
// reference.
TPendingMouseTool& PendingMouseTool() {
    return pendingTool;
}

int32_t KeyboardLanguage() {
    return keyboardLanguage != 0 ? keyboardLanguage : static_cast<int32_t>(UserDefaultLangId());
}

// Passing 0 goes back to the user default language.
void SetKeyboardLanguage(int32_t language) {
    keyboardLanguage = language;
}

// ---- positions ----

int32_t TDoc::IndexOfParagraph(const TPar& paragraph) const {
    // The stored index is trusted only when the list really holds this paragraph at that place,
    // which also proves that it belongs to this document. Otherwise a linear search finds the
    // place, and -1 means the paragraph is not in the list.
    if (GetParagraph(paragraph.Index) == &paragraph) return paragraph.Index;
    if (paragraph.Document != this || paragraph.HasFlag(pfListLabel)) return -1;
    auto it = std::find(Paragraphs.begin(), Paragraphs.end(), &paragraph);
    if (it == Paragraphs.end()) return -1;
    // The stored index is derived data that edits leave behind; the next question is quick.
    const_cast<TPar&>(paragraph).Index = static_cast<int32_t>(it - Paragraphs.begin());
    return paragraph.Index;
}

// The offset may equal the character count, the place after the last character. A huge offset such
// as INT32_MAX therefore means the paragraph's end, and an empty document gives {0, 0}.
TDocPosition TDoc::ClampPosition(const TDocPosition& position) const {
    TDocPosition p = position;
    p.Par = std::clamp(p.Par, 0, std::max(0, ParagraphCount() - 1));
    const TPar* par = GetParagraph(p.Par);
    p.Offset = std::clamp(p.Offset, 0, par ? par->CharCount() : 0);
    return p;
}

// ---- formats at a position ----

void TDoc::GetParagraphCharFormat(int32_t paragraph, int32_t offset, TCharFormat& out) const {
    // Takes the raw format of the character before the offset, then, at the edge of certain
    // fields, replaces the words that come from the field itself. Text typed next to a hyperlink
    // thus does not take over its underline and colour. An unknown paragraph gives the default
    // format.
    const TPar* par = GetParagraph(paragraph);
    if (!par) {
        out = DefaultCharFormat;
        return;
    }
    const int32_t length = par->CharCount();
    offset = std::clamp(offset, 0, length);
    RawFormat(*par, offset, out);
    // Callers that need the buffer's own words push flRawFormats around the call and so skip the
    // field step.
    if (Flags[flRawFormats] || Fields.empty()) return;

    // At the edge of a field, words the field sets come from the text outside it.
    TDocRange field;
    // Looks up the field of the same character RawFormat used: the one before the offset, or the
    // first one at offset 0.
    const TField* f = FindFieldAt({paragraph, std::max(0, offset - 1)}, &field, nullptr, 255, 255);
    if (!f) return;
    // With a field over offsets 3 to 8, offset 8 is an edge because the field ends there, while
    // offset 5 is inside and keeps the raw format. At offset 0 the edge is the field's start, and
    // the field must end in this paragraph.
    const bool atEdge = offset == 0 ? field.Start.Par == paragraph && field.Start.Offset == 0 &&
                                          field.End.Par == paragraph
                                    : field.End.Par == paragraph && field.End.Offset == offset;
    if (!atEdge) return;
    // -1 marks an unused slot, skipped when the words are copied at the end.
    int32_t words[2] = {-1, -1};
    if (f->Kind == fkNoteReference || f->Kind == fkNoteNumberMark)
        words[0] = cfVertPos;
    else if (f->Kind == fkField && f->Type == ftSymbol)
        words[0] = cfFont;
    else if (f->Kind == fkField && f->Type == ftHyperlink)
        words[0] = cfUnderline, words[1] = cfColor;
    else
        return;

    // The nearest character outside fields that touch this one: first backwards, then on
    // from its end. A field that encloses this one does not count as touching it.
    auto holder = [&](int32_t at, TDocRange& range) {
        const TField* h = FindFieldAt({paragraph, at}, &range, nullptr, 255, 255);
        return h && !Encloses(range, field) ? h : nullptr;
    };
    TCharFormat outside;
    bool found = false;
    if (offset > 0 && field.Start.Par == paragraph) {
        // Steps over fields standing directly before this one. With this field at 5 to 8 and
        // another at 3 to 5, at goes from 5 to 3; character 2 is in no field, and RawFormat at
        // offset 3 reads exactly that character.
        for (int32_t at = field.Start.Offset; at > 0;) {
            TDocRange range;
            if (!holder(at - 1, range)) {
                RawFormat(*par, at, outside);
                found = true;
                break;
            }
            // A neighbour that began in an earlier paragraph leaves no plain text to find here.
            // The second test makes sure that at shrinks on each pass, so the loop ends.
            if (range.Start.Par != paragraph || range.Start.Offset >= at) break;
            at = range.Start.Offset;
        }
    }
    if (!found) {
        for (int32_t at = field.End.Offset; at < length;) {
            TDocRange range;
            if (!holder(at, range)) {
                // RawFormat describes the character before its offset, so at + 1 is needed to read
                // the character at at.
                RawFormat(*par, at + 1, outside);
                found = true;
                break;
            }
            if (range.End.Par != paragraph || range.End.Offset <= at) break;
            at = range.End.Offset;
        }
    }
    // When fields fill the whole paragraph there is no outside text to borrow from, and the raw
    // format stands.
    if (!found) return;
    for (int32_t w : words)
        if (w >= 0) out[w] = outside[w];
}

void TDoc::GetParagraphCharFormat(const TPar& paragraph, int32_t offset, TCharFormat& out) const {
    // The index route is preferred because the field lookup works with paragraph numbers.
    const int32_t index = IndexOfParagraph(paragraph);
    if (index >= 0) {
        GetParagraphCharFormat(index, offset, out);
        return;
    }
    // A paragraph outside the list (a list label) holds no fields.
    RawFormat(paragraph, std::clamp(offset, 0, paragraph.CharCount()), out);
}

void TDoc::GetCharFormatAt(const TDocPosition& position, TCharFormat& out) const {
    GetParagraphCharFormat(position.Par, position.Offset, out);
}

int32_t TDoc::GetLanguageAt(int32_t paragraph, int32_t offset) const {
    TCharFormat format;
    GetParagraphCharFormat(paragraph, offset, format);
    return format[cfLanguage];
}

int32_t TDoc::GetLanguageAt(const TPar& paragraph, int32_t offset) const {
    TCharFormat format;
    GetParagraphCharFormat(paragraph, offset, format);
    return format[cfLanguage];
}

// ---- formats common to a selection ----

void TDoc::GetCommonParFormat(const TCompoundFragment* fragment, const TDocRange& range,
                              TParFormat& out) const {
    // This default is also the answer when no paragraph qualifies, for instance when the range
    // holds nothing but row ends.
    out = DefaultParFormat;
    bool first = true;
    auto visit = [&](const TDocRange& r) {
        const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
        // Paragraphs count by number alone, offsets are ignored. A range ending at offset 0 of a
        // paragraph still includes that paragraph, unlike in GetCommonCharFormat.
        for (int32_t p = std::max(0, r.Start.Par); p <= last; ++p) {
            if (IsRowEndParagraph(p)) continue;
            const TParFormat& format = Paragraphs[static_cast<size_t>(p)]->Format;
            if (first) {
                out = format;
                first = false;
                continue;
            }
            // A word that has become undefined stays so: any defined value differs from it and
            // sets it to undefined again.
            for (int32_t w = 0; w < PAR_FORMAT_WORDS; ++w)
                if (out[w] != format[w]) out[w] = UNDEFINED_VALUE;
        }
    };
    // A fragment, when given, replaces the range altogether.
    if (!fragment) {
        visit(range);
        return;
    }
    for (int32_t i = 0; i < fragment->GetCount(); ++i)
        visit(fragment->GetItem(i));
}

// Each paragraph starts with the format of its first covered character, and later attribute
// records that differ turn their words undefined. The paragraph results are then merged. If the
// selection covers no character, the default format is returned.
void TDoc::GetCommonCharFormat(const TCompoundFragment* fragment, const TDocRange& range,
                               TCharFormat& out) const {
    out = DefaultCharFormat;
    bool first = true;
    auto visit = [&](const TDocRange& r) {
        const int32_t startPar = std::max(0, r.Start.Par);
        const int32_t endPar = std::min(r.End.Par, ParagraphCount() - 1);
        for (int32_t p = startPar; p <= endPar; ++p) {
            TPar& par = *Paragraphs[static_cast<size_t>(p)];
            const int32_t length = par.CharCount();
            if (length == 0 || IsRowEndParagraph(p)) continue;
            // A range that goes on to offset 0 of a paragraph covers nothing of it.
            if (p == endPar && p != startPar && r.End.Offset <= 0) continue;
            // Has to come before the byte offsets and the buffer pointer are taken, so that they
            // refer to the normalized buffer.
            par.NormalizeControls(); // derived form: no trailing records
            // A start at the very end of the paragraph falls back to its last character, since
            // BufferOffset is asked for an existing one here.
            const int32_t startChar = p == startPar ? std::clamp(r.Start.Offset, 0, length - 1) : 0;
            const int32_t from = par.BufferOffset(startChar);
            // Stops at the byte of the last covered character, so records after it do not count.
            // For offsets 2 to 5 the walk runs from character 2 to character 4. An empty range
            // collapses to its start character and compares nothing.
            const int32_t to = p == endPar ? par.BufferOffset(std::max(startChar, r.End.Offset - 1))
                                           : par.RunBuffer.Size;
            TCharFormat format = DefaultCharFormat;
            ReplayAttributes(par, 0, from, format);
            // Every attribute record inside the range that changes a word leaves it mixed.
            const uint8_t* b = par.RunBuffer.Bytes();
            for (int32_t o = from; o < to;) {
                if (b[o] != 0) {
                    o += TextRunLength(b + o, to - o);
                    continue;
                }
                const uint8_t code = RecordCode(b + o);
                const int32_t value = RecordValue(b + o);
                o += RECORD_SIZE;
                // Once mixed, a word is not looked at again. With bold off, on, off the second
                // value already makes it undefined, and the return to the first value must not
                // hide that.
                if (!IsAttributeCode(code) || format[code] == UNDEFINED_VALUE) continue;
                const bool same =
                    code == cfFont ? SameFontFace(format[code], value) : format[code] == value;
                if (!same) format[code] = UNDEFINED_VALUE;
            }
            if (first) {
                out = format;
                first = false;
            } else {
                MergeCharFormats(out, format);
            }
        }
    };
    if (!fragment) {
        visit(range);
        return;
    }
    for (int32_t i = 0; i < fragment->GetCount(); ++i)
        visit(fragment->GetItem(i));
}

// ---- the insertion format ----

void TDoc::ChooseTypingLanguage(int32_t font, int32_t& language, int32_t& typingFont) const {
    // The font is passed by value, so a caller may hand in the same word as input and as
    // typingFont. This assignment comes first so that each early return leaves a usable font.
    typingFont = font;
    if (Flags[flKeepTypingLanguage]) return;
    int32_t chosen = 0;
    // The flags are tried in a fixed order, and the first one set decides; the selection and the
    // keyboard count only when none of them is.
    if (Flags[flPastedTextLanguage]) {
        chosen = PastedTextLanguage;
    } else if (Flags[flProgramLanguage]) {
        chosen = static_cast<int32_t>(UserDefaultLangId());
    } else if (Flags[flStoredLanguage]) {
        chosen = Settings.DefaultLanguage;
    } else {
        const int32_t selected = SelectionCharFormat[cfLanguage];
        const int32_t keyboard = KeyboardLanguage();
        // Text typed inside Western text keeps that text's language as long as the keyboard
        // types the same script.
        const bool western = selected != UNDEFINED_VALUE && !Flags[flIgnoreSelectionLanguage] &&
                             GetLangCodePage(static_cast<uint32_t>(selected)) == 1252 &&
                             GetLangCodePage(static_cast<uint32_t>(keyboard)) == 1252;
        chosen = western ? selected : keyboard;
    }
    language = ForcedLanguage != 0 ? ForcedLanguage : (chosen & 0xFFFF);
    TFontManager* fonts = FontManager();
    const TRegFont* regFont = fonts ? fonts->GetRegFont(font) : nullptr;
    if (!regFont) return;
    // The font moves to the variant of the same face that covers the language's character set. A
    // negative answer means there is none, and the font stays as passed in.
    const int32_t charset = GetLangCharset(static_cast<uint32_t>(chosen & 0xFFFF), true);
    const int32_t variant = fonts->GetCharsetVariant(regFont->FontId, charset);
    if (variant >= 0) typingFont = variant;
}

// Fills TypingFormat for the next typed character, and FormatBefore and FormatAfter for the text
// on either side. A selection, a position away from the caret (or a forced call) and the caret
// itself are handled in separate branches; the pending mouse tool is applied on top of whichever
// ran.
void TDoc::ComputeInsertionFormat(const TDocPosition& position, bool forced) {
    TDocPosition at = position;
    // The paragraph number just past the list stands for the end of the document: INT32_MAX is
    // clamped to the last paragraph's length.
    if (at.Par == ParagraphCount() && at.Par > 0) at = {at.Par - 1, INT32_MAX};
    at = ClampPosition(at);
    const TPar* par = GetParagraph(at.Par);
    if (!par) return;
    const int32_t length = par->CharCount();
    // Reads the buffer's own words without the replacement at field edges. The flag must be popped
    // straight after, or later reads would stay raw too.
    auto raw = [&](int32_t paragraph, int32_t offset, TCharFormat& out) {
        PushFlagOn(flRawFormats);
        GetParagraphCharFormat(paragraph, offset, out);
        PopFlag();
    };
    const TDocPosition caret = ClampPosition(Caret);

    if (!forced && HasSelection()) {
        const TDocRange& first = Selection->GetItem(0);
        TDocPosition place = first.Start;
        if (Flags[flTypeAtParagraphEnd]) {
            const TPar* endPar = GetParagraph(first.End.Par);
            place = {first.End.Par, endPar ? endPar->CharCount() : 0};
        }
        GetCharFormatAt(place, TypingFormat);
        // Nothing in the paragraph stands before a selection that begins at offset 0, so the
        // default format is used.
        FormatBefore = first.Start.Offset != 0 ? TypingFormat : DefaultCharFormat;
        TDocPosition after = ClampPosition(first.End);
        const TPar* afterPar = GetParagraph(after.Par);
        // A selection that reaches the paragraph's end is followed by the next paragraph's first
        // character, except at the end of story 0, where the next paragraph belongs to another
        // story.
        if (afterPar && after.Offset >= afterPar->CharCount() &&
            after.Par != GetStoryLastParagraph(0) && after.Par + 1 < ParagraphCount()) {
            after = {after.Par + 1, 0};
            afterPar = GetParagraph(after.Par);
        }
        // An offset names the character before it, so one more is needed to read the one after the
        // selection. A selection ending at 5 is read at 6, which is character 5.
        if (afterPar && after.Offset < afterPar->CharCount()) ++after.Offset;
        GetCharFormatAt(after, FormatAfter);
        const int32_t highlight = SelectionCharFormat[cfHighlight];
        // A selection with mixed highlighting gives unhighlighted typing, because an undefined
        // word cannot be typed with.
        TypingFormat[cfHighlight] = highlight == UNDEFINED_VALUE ? AUTOMATIC_COLOR : highlight;
    } else if (forced || at.Par != caret.Par || at.Offset != caret.Offset) {
        raw(at.Par, at.Offset, FormatBefore);
        FormatAfter = FormatBefore;
        GetCharFormatAt(at, TypingFormat);
        // Highlighting comes from the character after the position, so typing at the end of a
        // highlighted stretch does not extend it.
        if (at.Offset < length) {
            TCharFormat next;
            GetParagraphCharFormat(at.Par, at.Offset + 1, next);
            TypingFormat[cfHighlight] = next[cfHighlight];
        }
    } else {
        if (Flags[flTypeAtParagraphEnd]) {
            GetParagraphCharFormat(at.Par, length, TypingFormat);
        } else {
            TypingFormat = SelectionCharFormat;
            ChooseTypingLanguage(TypingFormat[cfFont], TypingFormat[cfLanguage],
                                 TypingFormat[cfFont]);
        }
        const uint8_t* b = par->RunBuffer.Bytes();
        const int32_t size = par->RunBuffer.Size;
        const int32_t caretByte = at.Offset < length ? par->BufferOffset(at.Offset) : size;
        // Marks and attribute records lie between the end of the previous item and caretByte. At
        // offset 0 there is no previous character and the first item is stepped over, which is why
        // byte 0 is tested separately below.
        const int32_t afterPrevious =
            at.Offset > 0 ? AfterItem(*par, par->BufferOffset(at.Offset - 1)) : AfterItem(*par, 0);
        // Between the character before the caret and the caret: only field marks, one of them
        // the end of a field, note reference or note number?
        bool onlyMarks = at.Offset > 0, closesField = false;
        for (int32_t o = afterPrevious; onlyMarks && o + RECORD_SIZE <= caretByte;
             o += RECORD_SIZE) {
            const uint8_t code = b[o] == 0 ? RecordCode(b + o) : 0xFF;
            if (!IsMarkCode(code)) {
                onlyMarks = false;
                break;
            }
            if (code != ccMarkEnd) continue;
            const TField* f =
                TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), this).Own();
            // A handle that resolves to no field is passed over like a mark of another kind.
            if (f &&
                (f->Kind == fkField || f->Kind == fkNoteReference || f->Kind == fkNoteNumberMark))
                closesField = true;
        }
        auto startMarkAt = [&](int32_t o) {
            return o + RECORD_SIZE <= size && b[o] == 0 && RecordCode(b + o) == ccMarkStart;
        };
        // Marks stand before attribute records, so at a paragraph's start a field's start
        // mark may be the buffer's very first entry.
        const bool fieldStartsHere =
            startMarkAt(afterPrevious) || (at.Offset == 0 && startMarkAt(0));
        // Directly behind a field both neighbours are read raw, so FormatBefore keeps the field's
        // own words, such as a link's colour, that GetCharFormatAt could replace.
        if (onlyMarks && closesField) {
            raw(at.Par, at.Offset, FormatBefore);
            raw(at.Par, at.Offset + 1, FormatAfter);
        } else if (fieldStartsHere) {
            // Reads the field's first character. At offset 0 nothing stands before it, so both
            // sides get the same format.
            raw(at.Par, at.Offset + 1, FormatAfter);
            if (at.Offset > 0)
                GetParagraphCharFormat(at.Par, at.Offset - 1, FormatBefore);
            else
                FormatBefore = FormatAfter;
        } else if (Flags[flTypingFormatPending]) {
            GetCharFormatAt(at, FormatBefore);
            FormatAfter = FormatBefore;
        } else {
            FormatBefore = SelectionCharFormat;
            GetCharFormatAt(at, FormatAfter);
        }
        // Highlighting goes on only into text that is highlighted already.
        const int32_t highlight = TypingFormat[cfHighlight];
        if (highlight != UNDEFINED_VALUE && highlight != AUTOMATIC_COLOR) {
            if (at.Offset < length - 1) {
                TCharFormat next;
                GetParagraphCharFormat(at.Par, at.Offset + 1, next);
                TypingFormat[cfHighlight] = next[cfHighlight];
            } else {
                TypingFormat[cfHighlight] = AUTOMATIC_COLOR;
            }
        }
    }

    const TPendingMouseTool& tool = PendingMouseTool();
    if (tool.Tool == mtFormatBrush) {
        // Words the brush leaves undefined keep the value worked out above, so a brush holding
        // just bold changes nothing else.
        for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (tool.BrushFormat[w] != UNDEFINED_VALUE) TypingFormat[w] = tool.BrushFormat[w];
        // The brush may have brought in another font or language, so both are chosen again.
        ChooseTypingLanguage(TypingFormat[cfFont], TypingFormat[cfLanguage], TypingFormat[cfFont]);
    } else if (tool.Tool == mtHighlighter) {
        TypingFormat[cfHighlight] = tool.Color;
    } else if (tool.Tool == mtFontColorPen) {
        TypingFormat[cfColor] = tool.Color;
    }
}

void TDoc::StoreRangeEdgeFormats(const TDocRange& range) {
    PushFlagOn(flRawFormats);
    // The extra 1 selects the character after each edge: the first one inside the range and the
    // one following it. At a paragraph's end the offset is clamped and the last character is read
    // instead.
    GetParagraphCharFormat(range.Start.Par, range.Start.Offset + 1, RangeStartFormat);
    GetParagraphCharFormat(range.End.Par, range.End.Offset + 1, RangeEndFormat);
    PopFlag();
}

// ---- story and range helpers ----

TCompoundFragment* TDoc::CopySelectionOrCaretParagraph() const {
    // The result is newly allocated and handed to the caller; nothing here keeps a pointer to it.
    // Without a selection it is an empty range at the start of the caret's paragraph, which still
    // names that paragraph.
    TCompoundFragment* copy = TCompoundFragment::Allocate();
    if (HasSelection()) {
        copy->Assign(*Selection);
    } else {
        const int32_t p = ClampPosition(Caret).Par;
        copy->SetSingle(p, 0, p, 0);
    }
    return copy;
}

int32_t TDoc::GetFirstSelectedParagraph() const {
    return HasSelection() ? Selection->GetItem(0).Start.Par : ClampPosition(Caret).Par;
}

// Runs through all stories, whereas GetMainTextRange stops at the end of story 0.
void TDoc::GetWholeDocumentRange(TDocRange& out) const {
    const int32_t last = std::max(0, ParagraphCount() - 1);
    const TPar* p = GetParagraph(last);
    MakeFragment(0, 0, last, p ? p->CharCount() : 0, out);
}

void TDoc::GetMainTextRange(TDocRange& out) const {
    const int32_t last = std::max(0, GetStoryLastParagraph(0));
    const TPar* p = GetParagraph(last);
    MakeFragment(0, 0, last, p ? p->CharCount() : 0, out);
}

bool TDoc::GetEditedHeaderFooterRange(TDocRange& out) const {
    // The range is cleared first, so it does not keep old values when the answer is false.
    out = {};
    return EditedHeaderFooter && GetFieldRange(EditedHeaderFooter, out);
}

void TDoc::GetCurrentStoryRange(TDocRange& out) const {
    // An open header or footer takes precedence over the caret's story.
    if (GetEditedHeaderFooterRange(out)) return;
    const int32_t story = GetStoryOfParagraph(ClampPosition(Caret).Par);
    const int32_t first = GetStoryFirstParagraph(story);
    // Keeps the end from falling before the start when the story reports a smaller last paragraph.
    const int32_t last = std::max(first, GetStoryLastParagraph(story));
    const TPar* p = GetParagraph(last);
    MakeFragment(first, 0, last, p ? p->CharCount() : 0, out);
}

void TDoc::GetTextStoriesRange(TDocRange& out) const {
    if (GetEditedHeaderFooterRange(out)) return;
    // Covers stories 0 to 2 as one continuous range; GetTextStoriesFragment gives a separate range
    // for each of them.
    const int32_t last = std::max(0, GetStoryLastParagraph(2));
    const TPar* p = GetParagraph(last);
    MakeFragment(0, 0, last, p ? p->CharCount() : 0, out);
}

void TDoc::GetTextStoriesFragment(TCompoundFragment& fragment) const {
    TDocRange range;
    if (GetEditedHeaderFooterRange(range)) {
        // Overwrites the last item and leaves earlier ones alone.
        fragment.GetItem(fragment.GetCount() - 1) = range;
        return;
    }
    for (int32_t story = 0; story < 3; ++story) {
        if (StoryCounts[story] <= 0) continue;
        const int32_t last = GetStoryLastParagraph(story);
        const TPar* p = GetParagraph(last);
        MakeFragment(GetStoryFirstParagraph(story), 0, last, p ? p->CharCount() : 0, range);
        // An empty fragment takes the first range in its existing item 0; inserting instead would
        // leave the empty item in front.
        if (fragment.IsEmpty())
            fragment.GetItem(0) = range;
        else
            fragment.Insert(fragment.GetCount(), range);
    }
}

} // namespace vel
