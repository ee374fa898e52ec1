// The RTF reader's fields, bookmarks, index entries, footnotes and endnotes, headers and
// footers, shape text and Unicode alternatives.

#include "core/Languages.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/rtf/RtfReaderImpl.h"
#include "platform/text/CodePage.h"
#include "platform/text/Hex.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// The byte offset of the last record of a code that carries the object; -1 when the
// paragraph has none.
int32_t FindRecord(const TPar& paragraph, uint8_t code, THandle handle) {
    const uint8_t* bytes = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    int32_t found = -1;
    for (int32_t at = 0; at < size;) {
        if (bytes[at] != 0) {
            ++at;
            continue;
        }
        if (at + RECORD_SIZE <= size && RecordCode(bytes + at) == code &&
            static_cast<THandle>(RecordValue(bytes + at)) == handle)
            found = at;
        at += RECORD_SIZE;
    }
    return found;
}

// Nothing that takes a place follows the byte offset: the field that starts there has no
// result. Text read before its instruction stands before its start, outside it.
bool NothingAfter(const TPar& paragraph, int32_t at) {
    const uint8_t* bytes = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    for (; at < size; at += RECORD_SIZE)
        if (bytes[at] != 0 || at + RECORD_SIZE > size || OccupiesPosition(RecordCode(bytes + at)))
            return false;
    return true;
}

// Nothing but the paragraph's mark takes a place after the byte offset.
bool OnlyMarkAfter(const TPar& paragraph, int32_t at) {
    const uint8_t* bytes = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    bool mark = false;
    for (; at < size; at += RECORD_SIZE) {
        if (bytes[at] != 0 || at + RECORD_SIZE > size) return false;
        const uint8_t code = RecordCode(bytes + at);
        if (!OccupiesPosition(code)) continue;
        if (mark || code != ccSpecialChar || RecordValue(bytes + at) != scParagraphMark)
            return false;
        mark = true;
    }
    return mark;
}

void EraseField(TDoc& doc, const TField* field) {
    auto it = std::find_if(doc.Fields.begin(), doc.Fields.end(),
                           [&](const auto& f) { return f.get() == field; });
    if (it != doc.Fields.end()) doc.Fields.erase(it);
}

std::u16string QuotedArgument(std::u16string_view text) {
    return u"\"" + EscapeFieldText(text) + u"\"";
}

} // namespace

// ---- fields ----

void TRtfReader::ReadField() {
    TField* const outer = field_;
    const uint16_t outerToc = flags_ & sfTocResult;
    field_ = nullptr;
    const int32_t outerStoryDepth = std::exchange(fieldStoryDepth_, storyDepth_);
    const bool outerLocked = std::exchange(fieldLocked_, false);
    ReadGroup(true);
    fieldStoryDepth_ = outerStoryDepth;
    TField* field = field_;
    if (field && field->Kind == fkField && std::exchange(fieldLocked_, outerLocked))
        field->Flags |= FIELD_LOCKED;
    fieldLocked_ = outerLocked;
    if (field) {
        int32_t start = FindRecord(*st_.CurPar, ccMarkStart, field->Handle());
        // A field whose group held no result but a paragraph's end ("{\field{\*\fldinst
        // ...}\par}") holds none: it stands after that end, in the paragraph that follows.
        // (No other format ends a field after the mark of the text's last paragraph.)
        if (start < 0 && st_.CurPar->CharCount() == 0 && doc_.Paragraphs.size() > 1) {
            TPar& before = *doc_.Paragraphs[doc_.Paragraphs.size() - 2];
            const int32_t there = FindRecord(before, ccMarkStart, field->Handle());
            if (there >= 0 && OnlyMarkAfter(before, there + RECORD_SIZE)) {
                before.RunBuffer.Delete(there, RECORD_SIZE);
                AppendRecord(ccMarkStart, static_cast<int32_t>(field->Handle()));
                start = FindRecord(*st_.CurPar, ccMarkStart, field->Handle());
            }
        }
        const bool empty = start >= 0 && NothingAfter(*st_.CurPar, start + RECORD_SIZE);
        bool removed = false;
        if (empty) {
            removed =
                field->Type == 77 || (field->Type == ftHyperlink && !AdoptPictureIntoLink(field));
            if (!removed) FinishEmptyField(field);
        }
        RemoveOpenField(field, removed);
        if (!removed) WriteFieldEnd(field, field->IsXE());
    }
    flags_ = static_cast<uint16_t>((flags_ & ~sfTocResult) | outerToc);
    field_ = outer;
}

void TRtfReader::ReadPageNumberSymbol() {
    if (SkippingText() || (flags_ & sfFieldInstruction)) return;
    static constexpr uint8_t firstPage = '1'; // the result until pages are counted
    // In the result of a PAGE field the symbol is that field's number, not a second field.
    if (field_ && field_->Type == ftPage) return AppendText(&firstPage, 1);
    Charge(sizeof(TField) + 8);
    TField* field = st_.StartField(u"PAGE", ftPage, (flags_ & sfHeaderFooter) != 0);
    if (!field) return;
    AppendText(&firstPage, 1);
    RemoveOpenField(field, false);
    WriteFieldEnd(field, true);
}

void TRtfReader::ReadFieldInstruction() {
    // one instruction per field, and only in a field's own group
    if (field_ || fieldStoryDepth_ != storyDepth_) return SkipGroup();
    std::u16string text;
    const uint16_t saved = flags_;
    flags_ |= sfFieldInstruction;
    PushState();
    ReadGroupText(&text, nullptr);
    PopState();
    flags_ = static_cast<uint16_t>((flags_ & ~sfFieldInstruction) | (saved & sfFieldInstruction));
    Charge(sizeof(TField) + text.size() * 2);
    field_ = st_.StartField(text, 255, (flags_ & sfHeaderFooter) != 0);
    if (field_ && field_->Type == ftTOC) flags_ |= sfTocResult;
}

bool TRtfReader::AdoptPictureIntoLink(TField* field) {
    // A picture right before an empty hyperlink becomes the link's result, unless another
    // link already ended after it.
    TPar& p = *st_.CurPar;
    const int32_t count = p.CharCount();
    if (count == 0) return false;
    const uint8_t last = p.Companion.Bytes()[count - 1];
    if (last != scObject && last != scOleObject) return false;
    const uint8_t* bytes = p.RunBuffer.Bytes();
    const int32_t objectAt = p.BufferOffset(count - 1);
    int32_t at = objectAt + RECORD_SIZE;
    while (at < p.RunBuffer.Size) {
        if (bytes[at] != 0) return false;
        if (RecordCode(bytes + at) == ccMarkEnd) {
            const TField* other = TField::FromHandle(static_cast<THandle>(RecordValue(bytes + at)));
            if (other && other->Kind == fkField && other->Type == ftHyperlink) return false;
        }
        at += RECORD_SIZE;
    }
    const int32_t startAt = FindRecord(p, ccMarkStart, field->Handle());
    if (startAt < objectAt) return false;
    uint8_t record[RECORD_SIZE];
    std::copy(bytes + objectAt, bytes + objectAt + RECORD_SIZE, record);
    p.RunBuffer.Delete(objectAt, RECORD_SIZE);
    p.RunBuffer.Insert(record, startAt, RECORD_SIZE); // behind the start record
    return true;
}

void TRtfReader::FinishEmptyField(TField* field) {
    switch (field->Type) {
    case ftXE:
    case ftHyperlink:
        return;
    case ftSymbol: {
        std::u16string font;
        const int32_t code = std::max(32, ParseSymbolField(field->Instruction, font));
        TFontManager* fonts = FontManager();
        const int32_t index = fonts && !font.empty()
                                  ? fonts->FindOrAddFont(WideToUtf8(font), DefaultCharset, false)
                                  : -1;
        if (index >= 0) AppendRecord(cfFont, index);
        if (code >= 256) {
            AppendWideChar(static_cast<char16_t>(code & 0xFFFF));
        } else {
            const uint8_t byte = static_cast<uint8_t>(code);
            AppendText(&byte, 1);
        }
        if (index >= 0) AppendRecord(cfFont, cf_[cfFont]);
        return;
    }
    case ftIncludePicture: {
        // A stand-in until the linked picture is fetched after loading.
        Charge(sizeof(TDocPicture));
        auto picture = std::make_unique<TDocPicture>(&doc_);
        picture->MakeSolidImage(0xFFFFFF);
        picture->Params.GoalWidth = picture->Params.GoalHeight = 1440;
        const THandle handle = picture->Handle();
        doc_.AddObject(std::move(picture));
        AppendCharacterRecord(ccObject, static_cast<int32_t>(handle), scObject);
        return;
    }
    default: {
        const uint8_t mark = '?';
        AppendText(&mark, 1);
        return;
    }
    }
}

void TRtfReader::RemoveOpenField(TField* field, bool removeStart) {
    auto& open = st_.OpenFields;
    open.erase(std::remove(open.begin(), open.end(), field), open.end());
    if (!removeStart) return;
    const int32_t at = FindRecord(*st_.CurPar, ccMarkStart, field->Handle());
    if (at >= 0) st_.CurPar->RunBuffer.Delete(at, RECORD_SIZE);
    EraseField(doc_, field);
}

void TRtfReader::WriteFieldEnd(TField* field, bool forceCurrent) {
    TPar* target = st_.CurPar;
    if (!forceCurrent && target->CharCount() == 0 && doc_.Paragraphs.size() > 1)
        target = doc_.Paragraphs[doc_.Paragraphs.size() - 2];
    AppendControlRecord(target->RunBuffer, ccMarkEnd, static_cast<int32_t>(field->Handle()));
}

// ---- bookmarks ----

void TRtfReader::ReadBookmarkStart() {
    std::u16string name;
    ReadInfoText(name);
    if ((flags_ & sfHeaderFooter) || doc_.BookmarkNameExists(name, &st_.ExtraBookmarkNames)) return;
    Charge(sizeof(TField) + name.size() * 2);
    auto bookmark = std::make_unique<TField>(fkBookmark);
    bookmark->Instruction = name;
    bookmark->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
    TField* added = doc_.AddField(std::move(bookmark));
    st_.OpenFields.push_back(added);
    AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
    doc_.AddBookmarkName(name, added);
}

void TRtfReader::ReadBookmarkEnd() {
    std::u16string name;
    ReadInfoText(name);
    if (SkippingText()) return;
    auto& open = st_.OpenFields;
    for (auto it = open.rbegin(); it != open.rend() - static_cast<ptrdiff_t>(storyOpenFields_);
         ++it) {
        TField* f = *it;
        if (f->Kind != fkBookmark || f->Instruction != name) continue;
        // A bookmark that ends where a paragraph starts ends after the previous one, unless
        // it also started there.
        const bool here = st_.CurPar->CharCount() > 0 || st_.IsFieldOpenAtParStart(f);
        WriteFieldEnd(f, here);
        open.erase(std::next(it).base());
        return;
    }
}

// ---- index entries ----

void TRtfReader::ReadIndexEntry() {
    std::u16string entry, reading, bookmark, crossReference;
    bool bold = false, italic = false, inReading = false;
    // Text bytes wait until something else comes: a double-byte character may arrive as two
    // hex escapes, and only the pair names it in the font's code page.
    std::string bytes;
    uint32_t bytesCodePage = 0;
    auto flush = [&] {
        if (bytes.empty()) return;
        std::u16string& target = inReading ? reading : entry;
        for (char16_t unit : AnsiToWide(bytesCodePage, bytes))
            if (unit >= 32) target += unit;
        bytes.clear();
    };
    auto addByte = [&](char byte) {
        const uint32_t codePage = InputCodePage();
        if (codePage != bytesCodePage) flush();
        bytesCodePage = codePage;
        bytes += byte;
    };
    auto add = [&](char16_t unit) {
        flush();
        if (unit >= 32) (inReading ? reading : entry) += unit;
    };
    PushState();
    int32_t nested = 0; // ordinary groups inside the entry, whose text is the entry's too
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            notes_.Truncated = true;
            break;
        }
        Skip();
        if (c == '{' || c == '}' || (c == '\\' && Peek() != '\'')) flush();
        if (c == '}') {
            if (nested == 0) break;
            --nested;
            --depth_;
            PopState();
            continue;
        }
        if (c == '{') {
            TGroupStart start;
            if (!BeginGroup(start)) continue;
            if (start.Index == rwRxe || start.Index == rwTxe) {
                TDepth depth(*this);
                std::u16string text;
                ReadInfoText(text);
                (start.Index == rwRxe ? bookmark : crossReference) = text;
            } else if (start.Ignorable || IsDestinationWord(start.Index, start.Token)) {
                TDepth depth(*this);
                SkipGroup();
            } else {
                ++depth_;
                ++nested;
                PushState();
                if (start.HasWord) HandleControlWord(start.Token, start.Index, CurrentTargets());
            }
            continue;
        }
        if (c == '\\') {
            const int next = Peek();
            if (RtfIsLetter(next)) {
                TRtfToken token;
                int32_t index = -1;
                if (!ReadWord(token, index)) continue;
                if (index == rwBxe) {
                    bold = true;
                } else if (index == rwIxe) {
                    italic = true;
                } else if (index == rwYxe) {
                    inReading = true;
                } else if (index == rwU) {
                    add(static_cast<char16_t>(static_cast<uint32_t>(token.Value) & 0xFFFF));
                    SkipUnicodeFallback(ucSkip_);
                } else {
                    HandleControlWord(token, index, CurrentTargets());
                }
            } else if (next == '\'') {
                if (const int value = TakeHexEscape(); value >= 0)
                    addByte(static_cast<char>(value));
            } else if (next == ':' || next == '\\' || next == '{' || next == '}') {
                Skip();
                add(static_cast<char16_t>(next));
            } else if (next >= 0) {
                Skip();
            }
            continue;
        }
        if (c < 32) continue;
        addByte(static_cast<char>(c));
    }
    flush();
    while (nested-- > 0) {
        --depth_;
        PopState();
    }
    PopState();
    if (entry.empty()) return;
    std::u16string instruction = u"XE " + QuotedArgument(entry);
    if (!bookmark.empty()) instruction += u" \\r " + QuotedArgument(bookmark);
    if (!crossReference.empty()) instruction += u" \\t " + QuotedArgument(crossReference);
    if (inReading) instruction += u" \\y " + QuotedArgument(reading);
    if (bold) instruction += u" \\b";
    if (italic) instruction += u" \\i";
    Charge(sizeof(TField) + instruction.size() * 2);
    auto field = std::make_unique<TField>(fkField, ftXE);
    field->Instruction = std::move(instruction);
    field->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
    const int32_t handle = static_cast<int32_t>(doc_.AddField(std::move(field))->Handle());
    AppendRecord(ccMarkStart, handle);
    AppendRecord(ccMarkEnd, handle);
}

// ---- notes, headers and footers ----

namespace {

// While a note or a header is read, the document's paragraph list is a fresh one; the guard
// puts the document's own list back when reading stops early, dropping the story's
// paragraphs.
struct TStoryGuard {
    TDocLoadState& State;
    std::vector<TPar*> Saved;
    bool Active = true;
    ~TStoryGuard() {
        if (!Active) return;
        for (TPar* p : State.Doc.Paragraphs)
            TPar::Recycle(p);
        State.Doc.Paragraphs = std::move(Saved);
        State.CurPar = State.Doc.Paragraphs.back();
    }
};

// A note reference ends after the paragraph's last character.
bool EndsNoteReference(const TPar& paragraph) {
    const uint8_t* bytes = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    int32_t at = paragraph.BufferOffset(paragraph.CharCount() - 1);
    at += bytes[at] != 0 ? 1 : RECORD_SIZE;
    for (; at + RECORD_SIZE <= size && bytes[at] == 0; at += RECORD_SIZE) {
        if (RecordCode(bytes + at) != ccMarkEnd) continue;
        const TField* f = TField::FromHandle(static_cast<THandle>(RecordValue(bytes + at)));
        if (f && f->Kind == fkNoteReference) return true;
    }
    return false;
}

// A header or footer read again for the same place replaces the one read before: its
// paragraphs go, and the fields that stand in them, so no story stays that no section shows
// (a save would leave it out).
void DropStory(TDocLoadState& state, std::vector<TPar*>& stories, const TField* holder) {
    const THandle handle = holder->Handle();
    auto first = std::find_if(stories.begin(), stories.end(), [&](const TPar* p) {
        return FindRecord(*p, ccMarkStart, handle) >= 0;
    });
    auto last = std::find_if(first, stories.end(),
                             [&](const TPar* p) { return FindRecord(*p, ccMarkEnd, handle) >= 0; });
    if (last != stories.end()) ++last;
    std::vector<const TField*> inside{holder};
    for (auto it = first; it != last; ++it) {
        const uint8_t* bytes = (*it)->RunBuffer.Bytes();
        const int32_t size = (*it)->RunBuffer.Size;
        for (int32_t at = 0; at < size;) {
            if (bytes[at] != 0) {
                ++at;
                continue;
            }
            if (at + RECORD_SIZE <= size && RecordCode(bytes + at) == ccMarkStart)
                if (const TField* f =
                        TField::FromHandle(static_cast<THandle>(RecordValue(bytes + at))))
                    inside.push_back(f);
            at += RECORD_SIZE;
        }
    }
    for (const TField* f : inside) {
        std::erase(state.OpenFields, f);
        EraseField(state.Doc, f);
    }
    for (auto it = first; it != last; ++it)
        TPar::Recycle(*it);
    stories.erase(first, last);
}

} // namespace

std::vector<TPar*> TRtfReader::BeginStory() {
    std::vector<TPar*> saved = std::move(doc_.Paragraphs);
    doc_.Paragraphs.clear();
    Charge(sizeof(TPar) + sizeof(TField) + 256);
    TPar* first = TPar::Allocate(&doc_);
    first->Format = DefaultParFormat;
    first->Format[paWidowControl] = doc_.Settings.DefaultWidowControl;
    doc_.Paragraphs.push_back(first);
    st_.CurPar = first;
    // the running formats hold in the story's first paragraph too
    StartParagraphFormats();
    return saved;
}

std::vector<TPar*> TRtfReader::EndStory(std::vector<TPar*> saved) {
    std::vector<TPar*> story = std::move(doc_.Paragraphs);
    doc_.Paragraphs = std::move(saved);
    st_.CurPar = doc_.Paragraphs.back();
    return story;
}

void TRtfReader::ReadNote() {
    doc_.PushFlagOff(flTablesAsText);
    PushState();
    TRowScope rows(*this);

    TPar& par = *st_.CurPar;
    // A note's reference encloses the character before it; one that an earlier note's
    // reference already encloses gets a number mark of its own, as one mark stands for one note.
    if (par.CharCount() == 0 || EndsNoteReference(par)) AppendSpecial(scNoteNumber);
    auto reference = std::make_unique<TField>(fkNoteReference);
    if (par.Companion.Bytes()[par.CharCount() - 1] == scNoteNumber)
        reference->Flags |= FIELD_AUTO_NUMBERED;
    // The reference encloses the mark: the paragraph's last character.
    InsertControlRecord(par.RunBuffer, par.BufferOffset(par.CharCount() - 1), ccMarkStart,
                        static_cast<int32_t>(reference->Handle()));
    AppendControlRecord(par.RunBuffer, ccMarkEnd, static_cast<int32_t>(reference->Handle()));
    TField* ref = doc_.AddField(std::move(reference));

    TStoryGuard guard{st_, BeginStory()};
    auto note = std::make_unique<TField>(fkNote);
    note->Reference = ref;
    ref->Note = note.get();
    AppendRecord(ccMarkStart, static_cast<int32_t>(note->Handle()));
    TField* noteField = doc_.AddField(std::move(note));
    const uint16_t savedFlags = flags_;
    flags_ &= ~sfEndnote;
    const TStoryKind outerStory = story_;
    story_ = skNote;
    ++storyDepth_;
    const size_t outerOpenFields = storyOpenFields_;
    storyOpenFields_ = st_.OpenFields.size();
    ReadGroup(false);
    EndOpenRow();
    // A bookmark the note's text left open ends with the text: no other story holds its end.
    while (st_.OpenFields.size() > storyOpenFields_) {
        TField* open = st_.OpenFields.back();
        st_.OpenFields.pop_back();
        WriteFieldEnd(open, st_.CurPar->CharCount() > 0 || st_.IsFieldOpenAtParStart(open));
    }
    storyOpenFields_ = outerOpenFields;
    --storyDepth_;
    story_ = outerStory;
    const bool endnote = (flags_ & sfEndnote) != 0;
    flags_ = static_cast<uint16_t>((flags_ & ~sfEndnote) | (savedFlags & sfEndnote));

    TPar& last = *st_.CurPar;
    last.Format[paInTable] = 0;
    // the tab stops of the last paragraph, which the note's end ends, are its own
    RegisterTabs(last.Format);
    AppendSpecial(scParagraphMark);
    AppendRecord(ccMarkEnd, static_cast<int32_t>(noteField->Handle()));
    guard.Active = false;
    std::vector<TPar*> story = EndStory(std::move(guard.Saved));
    noteField->Endnote = endnote ? 1 : 0;
    auto& target = st_.StoryPars[endnote ? 1 : 0];
    target.insert(target.end(), story.begin(), story.end());

    PopState();
    doc_.PopFlag();
}

void TRtfReader::ReadHeaderFooter(int32_t slot) {
    if (doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks)) return SkipGroup();
    doc_.PushFlagOff(flTablesAsText);
    const uint16_t savedFlags = flags_;
    flags_ |= sfHeaderFooter;
    PushState();
    TRowScope rows(*this);

    TStoryGuard guard{st_, BeginStory()};
    auto holder = std::make_unique<TField>(fkHeaderFooter);
    AppendRecord(ccMarkStart, static_cast<int32_t>(holder->Handle()));
    const TStoryKind outerStory = story_;
    story_ = skHeaderFooter;
    ++storyDepth_;
    ReadGroup(false);
    EndOpenRow();
    --storyDepth_;
    story_ = outerStory;

    std::vector<TPar*>& pars = doc_.Paragraphs;
    // The paragraph after the final paragraph mark goes: the header's text ended there. A
    // last paragraph with characters (text without a final \par) stays, and so does the one
    // after a table's last row, which holds the paragraph end the header needs.
    auto lastKind = [](const TPar* p) {
        const int32_t n = p->CharCount();
        return n > 0 ? p->Companion.Bytes()[n - 1] : uint8_t{0};
    };
    if (pars.size() >= 2 && pars[pars.size() - 2]->Format[paInTable] != 1 &&
        lastKind(pars[pars.size() - 2]) == scParagraphMark && pars.back()->CharCount() == 0) {
        TPar::Recycle(pars.back());
        pars.pop_back();
        st_.CurPar = pars.back();
    }
    TPar& last = *st_.CurPar;
    last.Format[paInTable] = 0;
    if (lastKind(&last) != scParagraphMark) {
        RegisterTabs(last.Format);
        AppendSpecial(scParagraphMark);
    }
    st_.ReaderTabs.Clear(); // those of a paragraph that went are nobody's
    AppendRecord(ccMarkEnd, static_cast<int32_t>(holder->Handle()));
    TField*& place = section_->HeaderFooter[static_cast<size_t>(slot)];
    const TField* replaced = place;
    place = doc_.AddField(std::move(holder));
    guard.Active = false;
    std::vector<TPar*> story = EndStory(std::move(guard.Saved));
    if (replaced) DropStory(st_, st_.StoryPars[2], replaced);
    st_.StoryPars[2].insert(st_.StoryPars[2].end(), story.begin(), story.end());

    PopState();
    flags_ = static_cast<uint16_t>((flags_ & ~sfHeaderFooter) | (savedFlags & sfHeaderFooter));
    doc_.PopFlag();
}

void TRtfReader::ReadShapeText() {
    shapePictureRead_ = false;
    shape_ = {};
    doc_.PushFlagOn(flTablesAsText);
    PushState();
    TRowScope rows(*this);
    const int32_t inTable = st_.CurPar->Format[paInTable];
    const size_t first = doc_.Paragraphs.size();
    const TStoryKind outerStory = story_;
    story_ = skTextBox;
    ReadGroup(false);
    story_ = outerStory;
    for (size_t i = first; i < doc_.Paragraphs.size(); ++i)
        doc_.Paragraphs[i]->Format[paInTable] = inTable;
    PopState();
    doc_.PopFlag();
}

void TRtfReader::CheckSeparator(bool endnote) {
    // The separator line is drawn only when its group holds the separator character.
    bool found = false;
    ScanForSeparator(found);
    if (!found) doc_.NoteSeparators &= static_cast<uint8_t>(endnote ? ~2 : ~1);
}

void TRtfReader::ScanForSeparator(bool& found) {
    // The words count at any depth; nested groups are followed by their braces alone.
    for (int32_t level = 1; level > 0;) {
        const int c = Peek();
        if (c < 0) {
            notes_.Truncated = true;
            return;
        }
        Skip();
        if (c == '{') {
            ++level;
        } else if (c == '}') {
            --level;
        } else if (c == '\\') {
            if (RtfIsLetter(Peek())) {
                TRtfToken token;
                int32_t index = -1;
                if (ReadWord(token, index) && (index == rwChftnsep || index == rwChftnsepc))
                    found = true;
            } else if (Peek() >= 0) {
                Skip();
            }
        }
    }
}

// ---- Unicode alternatives ----

void TRtfReader::ReadUnicodeAlternative() {
    // {\upr{ANSI form}{\*\ud{Unicode form}}}: the first group is skipped, the second read.
    bool skippedFirst = false;
    WalkGroup([](const TRtfToken&, int32_t) {},
              [&] {
                  if (skippedFirst) return ReadNestedDestination();
                  skippedFirst = true;
                  SkipGroup();
              },
              [](int) {});
}

void TRtfReader::ReadUnicodeGroup() {
    PushState();
    ReadWordGroup([&](const TRtfToken& token, int32_t index) {
        HandleControlWord(token, index, CurrentTargets());
    });
    PopState();
}

} // namespace vel
