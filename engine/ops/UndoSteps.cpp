// Undo steps of paragraph and character formatting, lists, styles, text replaced in place,
// sorting and moving paragraphs, pictures and the default language.

#include "engine/ops/UndoSteps.h"

#include "engine/layout/DocView.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/InsDelOperation.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

// The copy through memcpy is needed because logs are packed without padding. In the character
// format log a value follows a one-byte code, so 32-bit numbers can start at odd offsets, where a
// direct read through an int32_t pointer is not allowed.
int32_t ReadInt32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Overwrites four bytes in place and leaves the log's size as it is, which lets an exchange put
// the document's old value into the slot the new one was read from.
void WriteInt32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

void AppendInt32(TMemory& m, int32_t v) {
    m.AppendDWord(static_cast<uint32_t>(v));
}

bool IsActiveDocument(const TDoc&) {
    // The main window's active document; every document counts as active until the main
    // window exists to say otherwise.
    return true;
}

} // namespace

// ---- page and view requests ----

void TNullOperation::Undo() {
    // The step holds nothing to exchange, so undo and redo make the same request.
    TPostActions& actions = Document->GetPostActions();
    actions.FirstPageToLayOut = Page;
    actions.RepaintRange = {};
}

void TDeactivate_OvertypeMulSelection_Operation::Undo() {
    Document->SetFlag(flOvertypeMultiple, false);
}

void TChangeDocPropsOperation::Undo() {
    TDocProps& p = Document->Props;
    // The fields are exchanged one by one because swapping the whole structure would also take
    // along those that must not go back. After the exchange Props holds the values for the next
    // run in the other direction.
    std::swap(p.Title, Props.Title);
    std::swap(p.Subject, Props.Subject);
    std::swap(p.Author, Props.Author);
    std::swap(p.Keywords, Props.Keywords);
    std::swap(p.Comments, Props.Comments);
    std::swap(p.Created, Props.Created);
    // Who saved last, when it was saved and printed and the file size stay as they are.
    Document->SetFlag(flRefreshLayoutFields, true);
}

// ---- paragraph formats ----

bool TFormatParsOperation::AddParagraph(int32_t paragraph, const TParFormat& format) {
    // The words are compared with the paragraph as it is now, so this has to run before the step's
    // first Redo. Nothing is written to the log until at least one pair is known, so a false
    // return leaves no empty block behind.
    const TPar* p = Document->GetParagraph(paragraph);
    if (!p) return false;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (format[w] != UNDEFINED_VALUE && format[w] != p->Format[w])
            pairs.emplace_back(w, format[w]);
    if (pairs.empty()) return false;
    // One block is 8 bytes of header and 8 bytes for each pair. Paragraph 5 with two differing
    // words gives 5, 2, word, value, word, value, which is 24 bytes.
    AppendInt32(Log, paragraph);
    AppendInt32(Log, static_cast<int32_t>(pairs.size()));
    for (const auto& [word, value] : pairs) {
        AppendInt32(Log, word);
        AppendInt32(Log, value);
    }
    return true;
}

// Walks the log from front to back and exchanges each logged value with the paragraph's word. The
// log keeps its size and layout and afterwards holds the values just replaced, so the same walk
// serves undo and redo.
void TFormatParsOperation::Undo() {
    TDoc& doc = *Document;
    uint8_t* b = Log.Bytes();
    bool lists = false;
    for (int32_t o = 0; o + 8 <= Log.Size;) {
        const int32_t paragraph = ReadInt32(b + o);
        const int32_t count = ReadInt32(b + o + 4);
        o += 8;
        TPar* p = doc.GetParagraph(paragraph);
        if (p) doc.RequestRelayout(paragraph);
        // The offset moves on in the loop header, so pairs of a missing paragraph or with a word
        // out of range are still stepped over. Otherwise the next block's header would be read
        // from the middle of this one.
        for (int32_t i = 0; i < count && o + 8 <= Log.Size; ++i, o += 8) {
            const int32_t word = ReadInt32(b + o);
            if (!p || word < 0 || word >= PAR_FORMAT_WORDS) continue;
            const int32_t value = ReadInt32(b + o + 4);
            // The old value goes into the log before the word is overwritten. With 720 in the log
            // and 0 in the paragraph, the paragraph ends with 720 and the log with 0.
            WriteInt32(b + o + 4, p->Format[word]);
            p->Format[word] = value;
            // Renumbering is requested only when an indent, the tabs, the list or the list level
            // was among the words. Once set by one paragraph, the mark stays set for the whole
            // step.
            lists = lists || word == paFirstIndent || word == paLeftIndent || word == paTabs ||
                    word == paList || word == paListLevel;
        }
        if (p) p->RebuildLines(false, 0);
    }
    if (lists) doc.SetFlag(flRenumberLists, true);
    doc.SetFlag(flOutlineChanged, true);
    doc.ClearTableCache();
}

// ---- lists ----

void TFormatListLevelOperation::Undo() {
    // Level indexes the list's level array directly, so a level outside 0 to LEVEL_COUNT - 1 makes
    // the step do nothing, on undo and redo alike.
    if (Level < 0 || Level >= TAutoList::LEVEL_COUNT) return;
    std::swap(List->Levels[static_cast<size_t>(Level)].CharFormat, Format);
    Document->SetFlag(flRenumberLists, true);
}

TFormatAutoListOperation::TFormatAutoListOperation(TDoc* document, TAutoList* list,
                                                   std::unique_ptr<TAutoList> other)
    : TSubOperation(document), List(list), Other(std::move(other)) {}

TFormatAutoListOperation::~TFormatAutoListOperation() = default;

// The contents are exchanged through a temporary and the two objects stay where they are. List is
// a plain pointer into the document's lists, and whatever else points at that object must go on
// finding the list there.
void TFormatAutoListOperation::Undo() {
    TAutoList temporary;
    temporary.Assign(*List);
    List->Assign(*Other);
    Other->Assign(temporary);
    Document->SetFlag(flRenumberLists, true);
    Document->SetFlag(flOutlineChanged, true);
}

// ---- style sheet ----

TFormatStyleListInfo::TFormatStyleListInfo() = default;
TFormatStyleListInfo::~TFormatStyleListInfo() = default;

TFormatStyleListOperation::TFormatStyleListOperation(TDoc* document,
                                                     std::unique_ptr<TFormatStyleListInfo> request)
    : TSubOperation(document), Inner(std::make_unique<TOperation>(document, 8)),
      Request(std::move(request)) {}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

namespace {

// The paragraphs of replaced and changed styles take their new style's formats again: a
// changed style only the words that differ from its old definition (so that what the
// paragraphs have on their own stays), a replaced one its whole format. Runs of
// consecutive paragraphs of one style are applied together.
void ReapplyChangedStyles(TDoc& doc, const TStyleList& oldStyles, const std::vector<int32_t>& kind,
                          const std::vector<int32_t>& target) {
    // The new sheet's indexes are mapped back to the old styles, because the paragraphs already
    // carry new indexes when this runs. Kept styles stay at -1 in the map, so their paragraphs are
    // passed over below.
    const int32_t count = oldStyles.Count();
    std::vector<int32_t> reverse(static_cast<size_t>(doc.Styles->Count()), -1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = target[static_cast<size_t>(i)];
        if (kind[static_cast<size_t>(i)] >= 0 && t >= 0 && t < static_cast<int32_t>(reverse.size()))
            reverse[static_cast<size_t>(t)] = i;
    }
    for (int32_t i = 0; i < doc.ParagraphCount();) {
        const int32_t style = doc.GetParagraph(i)->Format[paStyle];
        int32_t last = i;
        while (last + 1 < doc.ParagraphCount() &&
               doc.GetParagraph(last + 1)->Format[paStyle] == style)
            ++last;
        const TDocRange run{{i, 0, 0, 0}, {last, doc.GetParagraph(last)->CharCount(), 0, 0}};
        // The index moves past the run before any of the checks can continue the loop, so each
        // round makes progress, also for runs that are skipped.
        i = last + 1;
        if (style < 0 || style >= static_cast<int32_t>(reverse.size())) continue;
        const int32_t old = reverse[static_cast<size_t>(style)];
        const TStyle* newStyle = doc.Styles->Get(style);
        const TStyle* oldStyle = old >= 0 ? oldStyles.Get(old) : nullptr;
        if (!newStyle || !oldStyle) continue;
        if (kind[static_cast<size_t>(old)] == 0) {
            doc.ApplyStyle(nullptr, &run, style, true);
            continue;
        }
        TCharFormat newChar = DefaultCharFormat, oldChar = DefaultCharFormat;
        TParFormat newPar = DefaultParFormat, oldPar = DefaultParFormat;
        // Both definitions are resolved from the default formats with the same flags, so the
        // comparison covers what a style takes from its bases as well as its own words. A change
        // in a base style therefore reaches paragraphs of the styles built on it if those are
        // marked as changed.
        newStyle->ResolveFormat(&newChar, &newPar, rfListIndents);
        oldStyle->ResolveFormat(&oldChar, &oldPar, rfListIndents);
        TCharFormat charChange = newChar;
        TParFormat parChange = newPar;
        // A word with the same value in both definitions becomes undefined and is left alone. If
        // the old style resolves a word to 10 and the new one to 12, the change holds 12; if both
        // resolve to 10, a paragraph's own 14 survives.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (newChar[w] == oldChar[w]) charChange[w] = UNDEFINED_VALUE;
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            if (newPar[w] == oldPar[w]) parChange[w] = UNDEFINED_VALUE;
        // When the old style had a list, both indents are given even if the two definitions agree
        // on them, so the comparison above cannot hold them back.
        if (oldStyle->HasList()) {
            parChange[paFirstIndent] = newPar[paFirstIndent];
            parChange[paLeftIndent] = newPar[paLeftIndent];
        }
        doc.ApplyStyle(nullptr, &run, style, true, &charChange, &parChange);
    }
}

} // namespace

// Takes the parts of Redo back in reverse order. The recorded paragraph changes go first, while
// the sheet they were made under is still in place, and then the sheets change places.
void TFormatStyleListOperation::Undo() {
    Inner->Undo();
    if (Request->NewStyles) std::swap(Document->Styles, Request->NewStyles);
    if (IsActiveDocument(*Document)) EditorHost().RefreshStyleDisplays();
}

// The first run works out the paragraph changes and records them into Inner; later runs only
// replay Inner. The sheet is exchanged before either, since the paragraphs' new style indexes
// refer to the new sheet. A request without a new sheet changes nothing.
void TFormatStyleListOperation::Redo() {
    TDoc& doc = *Document;
    if (!Request->NewStyles) return;
    std::swap(doc.Styles, Request->NewStyles);
    if (CarriedOut) {
        Inner->Redo();
    } else {
        // After the swap the request's NewStyles holds the document's former sheet, and doc.Styles
        // the new one. It stays there until Undo exchanges them again.
        const TStyleList& oldStyles = *Request->NewStyles;
        const TStyleList& newStyles = *doc.Styles;
        const int32_t count = oldStyles.Count();
        // Each old style's kind (0 replaced, 1 changed, -1 kept) and its index in the new
        // sheet.
        std::vector<int32_t> kind(static_cast<size_t>(count), -1),
            target(static_cast<size_t>(count));
        // Indexes outside the old sheet are ignored. Replaced styles are marked first and changed
        // ones fill only unmarked places, so a style in both lists counts as replaced.
        for (int32_t i : Request->ReplacedStyles)
            if (i >= 0 && i < count) kind[static_cast<size_t>(i)] = 0;
        for (int32_t i : Request->ChangedStyles)
            if (i >= 0 && i < count && kind[static_cast<size_t>(i)] < 0)
                kind[static_cast<size_t>(i)] = 1;
        for (int32_t i = 0; i < count; ++i)
            target[static_cast<size_t>(i)] = i;
        // A replaced style is taken to leave its place, and the styles behind it move up by one.
        // With A, B, C, D and B replaced, C goes from 2 to 1 and D from 3 to 2. B's own paragraphs
        // go to the new style with its display name, else to the first style in its base chain
        // that is not replaced, else to style 0.
        for (int32_t i = 0; i < count; ++i) {
            if (kind[static_cast<size_t>(i)] != 0) continue;
            for (int32_t j = i + 1; j < count; ++j)
                --target[static_cast<size_t>(j)];
            int32_t index = newStyles.IndexOfDisplayName(oldStyles.Get(i)->DisplayName);
            if (index < 0) {
                std::vector<int32_t> bases;
                oldStyles.GetBaseChain(i, bases);
                for (int32_t base : bases)
                    if (base >= 0 && base < count && kind[static_cast<size_t>(base)] != 0) {
                        index = target[static_cast<size_t>(base)];
                        break;
                    }
            }
            target[static_cast<size_t>(i)] = std::max(0, index);
        }
        // The paragraphs follow their styles to their new indexes. Re-applying the changed
        // styles' formats is the style command's work; it records into this operation too.
        doc.BeginOperation(Inner.get());
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
            const int32_t style = doc.GetParagraph(i)->Format[paStyle];
            if (style < 0 || style >= count) continue;
            const int32_t index = target[static_cast<size_t>(style)];
            if (index == style) continue;
            auto step = std::make_unique<TFormatParsOperation>(&doc);
            TParFormat change = UndefinedParFormat;
            change[paStyle] = index;
            // The step is executed before it is handed over, as the operation stores steps that
            // have been carried out. It is dropped when nothing differs.
            if (step->AddParagraph(i, change)) {
                step->Redo();
                doc.AddSubOperation(std::move(step));
            }
        }
        // This must follow the loop above, because it looks up each paragraph's style by its index
        // in the new sheet.
        if (!Request->NoReapply) ReapplyChangedStyles(doc, oldStyles, kind, target);
        if (Request->UpdateThatStyle && Request->UpdateStyle >= 0) {
            doc.SelectionParFormat[paStyle] = Request->UpdateStyle;
            doc.UpdateStyleFromSelection(-1);
        }
        doc.EndOperation();
        CarriedOut = 1;
    }
    if (IsActiveDocument(doc)) EditorHost().RefreshStyleDisplays();
}

// ---- character formats ----

TFormatFontOperation::TFormatFontOperation(TDoc* document, const TDocRange& range,
                                           const TCharFormat& request)
    : TSubOperation(document), Range(range), Request(request) {
    // The format at the range's end is read here, before any Redo has touched the runs. Undo
    // writes these values back, so the step must be built while the document still has its old
    // formatting.
    const TPar* last = document->GetParagraph(range.End.Par);
    if (last) FormatAtByte(*last, ByteOfChar(*last, range.End.Offset), AtEnd);
}

// Shared first half of Undo and Redo. The normalized flag is dropped because both go on to edit
// the run buffers, after which it would no longer describe them.
void TFormatFontOperation::Prepare() {
    TDoc& doc = *Document;
    doc.RequestRelayout(Range.Start.Par);
    for (int32_t i = Range.Start.Par; i <= Range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p) break;
        p->RebuildLines(false, 0);
        p->NormalizeControls();
        p->Flags &= static_cast<uint16_t>(~pfNormalized);
        ResetParagraphStamps(*p);
    }
}

// Rebuilds each paragraph's run buffer with the requested words set over the range. The old
// records of those words inside the range go to the log, new ones are written before the first
// character, and the former values are written after the last. The log is made anew on each run,
// so unlike most steps here Undo is not the same exchange.
void TFormatFontOperation::Redo() {
    TDoc& doc = *Document;
    Prepare();
    Log.Clear();
    auto setsWord = [&](int w) { return Request[w] != UNDEFINED_VALUE; };
    for (int32_t i = Range.Start.Par; i <= Range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p || doc.IsRowEndParagraph(i)) continue;
        // The end offset is exclusive, and paragraphs between the first and last are taken whole.
        // From paragraph 2, offset 4 to paragraph 4, offset 3 this covers paragraph 2 from
        // character 4, all of paragraph 3 and characters 0 to 2 of paragraph 4. Empty parts are
        // skipped, in Undo too.
        const int32_t from = i == Range.Start.Par ? Range.Start.Offset : 0;
        const int32_t to = i == Range.End.Par ? Range.End.Offset : p->CharCount();
        if (from >= to) continue;
        p->NormalizeControls();
        const uint8_t* b = p->RunBuffer.Bytes();
        const int32_t size = p->RunBuffer.Size;
        TMemory out, groups;
        // Follows the values the text had without the request, including those of records taken
        // out of the range. The start needs it for the font's charset and the end for the values
        // to return to.
        TCharFormat running = DefaultCharFormat;
        int32_t character = 0, groupOffset = -1, groupCount = 0, groupCountAt = 0;
        bool startWritten = false, endWritten = false;
        auto writeStart = [&] {
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (setsWord(w))
                    AppendControlRecord(
                        out, static_cast<uint8_t>(w),
                        w == cfFont ? FontVariant(Request[w], FontCharsetOf(running[cfFont]))
                                    : Request[w]);
            startWritten = true;
        };
        // Without these records the requested values would run on past the range, since an
        // attribute holds until the next record of its word. They are not needed when the range
        // ends with the paragraph.
        auto writeEnd = [&] {
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (setsWord(w)) AppendControlRecord(out, static_cast<uint8_t>(w), running[w]);
            endWritten = true;
        };
        auto beforeCharacter = [&] {
            if (character == from && !startWritten) writeStart();
            if (character == to && !endWritten && to < p->CharCount()) writeEnd();
        };
        for (int32_t o = 0; o < size;) {
            // A zero byte opens a control record of RECORD_SIZE bytes and other bytes are text,
            // one per character. Some records occupy a character position themselves and so count
            // like text.
            if (b[o] != 0) {
                const int32_t run = TextRunLength(b + o, size - o);
                for (int32_t k = 0; k < run; ++k) {
                    beforeCharacter();
                    out.AppendByte(b[o + k]);
                    ++character;
                }
                o += run;
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            const int32_t value = RecordValue(b + o);
            // Suppose a word is 10, a record sets 12 at character 6, and the request is 14 for
            // characters 4 to 7. 14 is written before character 4, the record at 6 is logged and
            // left out, and 12 is written before character 8. The attribute test comes first
            // because the code is then used as an index into the request.
            if (IsAttributeCode(code) && setsWord(code) && character >= from && character < to) {
                // Records at one character share a group, whose count byte is written as 0 and
                // raised with each entry. A group with two entries takes 4 + 1 + 2 * 5 = 15 bytes.
                if (groupOffset != character) {
                    groupOffset = character;
                    AppendInt32(groups, character);
                    groupCountAt = groups.Size;
                    groups.AppendByte(0);
                    groupCount = 0;
                }
                groups.AppendByte(code);
                AppendInt32(groups, value);
                groups.Bytes()[groupCountAt] = static_cast<uint8_t>(++groupCount);
                running[code] = value;
                // A font record inside the range is replaced and not just dropped: the requested
                // font is written in the variant for the charset that record's font had, so a
                // change of charset within the range is kept.
                if (code == cfFont)
                    AppendControlRecord(out, code,
                                        FontVariant(Request[cfFont], FontCharsetOf(value)));
                o += RECORD_SIZE;
                continue;
            }
            if (IsAttributeCode(code)) running[code] = value;
            // The start and end records must stand before the character they apply to, also when
            // that character is a control record and not a text byte.
            if (OccupiesPosition(code)) beforeCharacter();
            out.Append(b + o, RECORD_SIZE);
            if (OccupiesPosition(code)) ++character;
            o += RECORD_SIZE;
        }
        if (!startWritten && from < p->CharCount()) writeStart();
        p->RunBuffer = std::move(out);
        p->Flags &= static_cast<uint16_t>(~pfNormalized);
        if (groups.Size) {
            AppendInt32(Log, i);
            AppendInt32(Log, groups.Size);
            Log.AppendMemory(groups);
        }
    }
    doc.SetFlag(flRenumberLists, true);
    doc.SetFlag(flOutlineChanged, true);
}

// Works in three passes that depend on their order: Redo's start records are removed, the logged
// records are put back, and the former values are written at the range's end. Putting the logged
// records back first would let the removal take those at the start as well.
void TFormatFontOperation::Undo() {
    TDoc& doc = *Document;
    Prepare();
    auto setsWord = [&](int w) { return Request[w] != UNDEFINED_VALUE; };
    // The records written at the start of each part go.
    for (int32_t i = Range.Start.Par; i <= Range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p || doc.IsRowEndParagraph(i)) continue;
        const int32_t from = i == Range.Start.Par ? Range.Start.Offset : 0;
        const int32_t to = i == Range.End.Par ? Range.End.Offset : p->CharCount();
        if (from >= to) continue;
        // Redo took every record of a set word away from the part's start and put its own
        // there, so each such record among the attribute records before the first character
        // is one of them, whatever order the records were brought into since.
        int32_t at = ByteOfChar(*p, from);
        const uint8_t* b = p->RunBuffer.Bytes();
        while (at >= RECORD_SIZE && b[at - 1] == 1 && b[at - RECORD_SIZE] == 0 &&
               IsAttributeCode(RecordCode(b + at - RECORD_SIZE))) {
            at -= RECORD_SIZE;
            if (setsWord(RecordCode(b + at))) {
                p->RunBuffer.Delete(at, RECORD_SIZE);
                b = p->RunBuffer.Bytes();
            }
        }
    }
    // The logged records come back where they stood.
    const uint8_t* l = Log.Bytes();
    for (int32_t o = 0; o + 8 <= Log.Size;) {
        const int32_t paragraph = ReadInt32(l + o);
        const int32_t length = ReadInt32(l + o + 4);
        o += 8;
        // The block's end is kept within the log, and the offset is set to it afterwards, so a
        // block whose paragraph is missing is skipped as a whole.
        const int32_t end = std::min(Log.Size, o + length);
        TPar* p = doc.GetParagraph(paragraph);
        while (p && o + 5 <= end) {
            const int32_t character = ReadInt32(l + o);
            const int32_t count = l[o + 4];
            o += 5;
            // Each record goes in directly before its character and so behind the one inserted
            // just before it, which keeps the logged order. The byte offset is looked up anew each
            // time because every insertion moves the character.
            for (int32_t k = 0; k < count && o + 5 <= end; ++k, o += 5)
                InsertControlRecord(p->RunBuffer, ByteOfChar(*p, character), l[o],
                                    ReadInt32(l + o + 1));
        }
        o = end;
    }
    // The set words at the range's end have the values they had there.
    if (TPar* last = doc.GetParagraph(Range.End.Par);
        last && Range.End.Offset < last->CharCount()) {
        TMemory records;
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (setsWord(w)) AppendControlRecord(records, static_cast<uint8_t>(w), AtEnd[w]);
        // Inserted directly before the character at the range's end, these come after Redo's
        // records there and so decide the values from that character on.
        last->RunBuffer.Insert(records.Data, ByteOfChar(*last, Range.End.Offset), records.Size);
    }
    doc.SetFlag(flRenumberLists, true);
    doc.SetFlag(flOutlineChanged, true);
}

// ---- tabs ----

TFormatTabsOperation::TFormatTabsOperation(TDoc* document, int32_t defaultTab, int32_t tabs,
                                           const TCompoundFragment& paragraphs)
    : TSubOperation(document), DefaultTab(defaultTab), Tabs(tabs),
      Paragraphs(TCompoundFragment::Allocate()) {
    // The step keeps its own copy of the ranges, taken from Allocate and given back with Recycle
    // in the destructor, so the caller's fragment may change or go away.
    Paragraphs->Assign(paragraphs);
}

TFormatTabsOperation::~TFormatTabsOperation() {
    TCompoundFragment::Recycle(Paragraphs);
}

// Has two independent parts, the document's default tab and the paragraphs' tab stops. The default
// tab is a plain exchange; an undefined or equal value leaves it and the layout alone.
void TFormatTabsOperation::Undo() {
    TDoc& doc = *Document;
    if (doc.DefaultTab != DefaultTab && DefaultTab != UNDEFINED_VALUE) {
        doc.RequestRelayout(0);
        std::swap(doc.DefaultTab, DefaultTab);
        doc.InvalidateAllLines();
        doc.SetFlag(flRenumberLists, true);
    }
    if (CarriedOut) {
        // Redo is right in both directions here, because the only step Inner can hold is a
        // paragraph format step whose undo and redo are the same exchange. CarriedOut is set only
        // after Inner was created, so the pointer is valid.
        Inner->Redo();
        return;
    }
    if (Tabs == UNDEFINED_VALUE) return;
    // First execution: the paragraphs take the tab stops, recorded in the step's own
    // operation, which later exchanges replay.
    Inner = std::make_unique<TOperation>(&doc, 0);
    doc.BeginOperation(Inner.get());
    auto step = std::make_unique<TFormatParsOperation>(&doc);
    TParFormat change = UndefinedParFormat;
    change[paTabs] = Tabs;
    bool any = false;
    for (int32_t r = 0; r < Paragraphs->GetCount(); ++r) {
        const TDocRange& range = Paragraphs->GetItem(r);
        // All paragraphs are logged into one step before it is carried out. AddParagraph stands on
        // the left of the || so that it still runs once a difference has been found.
        for (int32_t i = range.Start.Par; i <= range.End.Par; ++i)
            any = step->AddParagraph(i, change) || any;
    }
    if (any) {
        step->Redo();
        doc.AddSubOperation(std::move(step));
    }
    doc.EndOperation();
    CarriedOut = 1;
}

// ---- text replaced in place ----

void TFastReplaceTextOperation::Undo() {
    TDoc& doc = *Document;
    TPar* p = doc.GetParagraph(Paragraph);
    if (!p) return;
    p->NormalizeControls();
    uint8_t* b = p->RunBuffer.Bytes();
    uint8_t* c = p->Companion.Bytes();
    int32_t character = Offset;
    size_t i = 0;
    for (int32_t o = ByteOfChar(*p, Offset); o < p->RunBuffer.Size && i < Text.size();) {
        if (b[o] == 0) {
            // Records are stepped over, but one that occupies a position still moves the character
            // index. With Offset 3, two bytes of text and such a record at character 4, the text
            // goes to characters 3 and 5, and the companion bytes are kept in step at the same
            // indexes.
            if (OccupiesPosition(RecordCode(b + o))) ++character;
            o += RECORD_SIZE;
            continue;
        }
        std::swap(b[o], reinterpret_cast<uint8_t&>(Text[i++]));
        if (character < p->CharCount()) c[character] = b[o];
        ++character;
        ++o;
    }
    p->Flags &= static_cast<uint16_t>(~(pfNormalized | pfWideTextValid | pfWordListValid));
    doc.RelayoutParagraph(Paragraph);
}

void TFastReplaceTextOperation2::Undo() {
    TDoc& doc = *Document;
    TPar* p = doc.GetParagraph(Paragraph);
    if (!p || Offset < 0 || Offset >= p->CharCount()) return;
    p->NormalizeControls();
    // Code takes the character's former companion byte, ready for the opposite direction. The run
    // buffer holds no copy of its own to save: its record is written again from the companion byte
    // now in place.
    std::swap(p->Companion.Bytes()[Offset], Code);
    const uint8_t now = p->Companion.Bytes()[Offset];
    const int32_t at = ByteOfChar(*p, Offset);
    // Only a character that is a control record is rewritten. A cell end has its own record code,
    // while the marks and breaks share one code and differ in the value. The record's size is the
    // same in each case, so no later byte moves.
    if (at + RECORD_SIZE <= p->RunBuffer.Size && p->RunBuffer.Bytes()[at] == 0) {
        if (now == scParagraphMark || now == scColumnBreak || now == scLineBreak ||
            now == scPageBreak)
            WriteRecord(p->RunBuffer.Bytes() + at, ccSpecialChar, now);
        else if (now == scCellEnd)
            WriteRecord(p->RunBuffer.Bytes() + at, ccCellEnd, 0);
    }
    p->Flags &= static_cast<uint16_t>(~(pfNormalized | pfWideTextValid | pfWordListValid));
    doc.RelayoutParagraph(Paragraph);
    doc.ClearTableCache();
}

// ---- sorting and moving paragraphs ----

namespace {

bool EndsWithCellEnd(const TPar& p) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == scCellEnd;
}

// Two paragraphs change places; cell marks stay where they were, so only the content moves.
void SwapParagraphs(TDoc& doc, int32_t i, int32_t j) {
    // When either paragraph ends a cell, the closing records and companion bytes are exchanged
    // first, and the exchange of the two pointers then brings them back to their places. Given "x"
    // with a cell mark at i and "y" with a paragraph mark at j, i ends as "y" with the cell mark
    // and j as "x" with the paragraph mark.
    TPar* a = doc.Paragraphs[static_cast<size_t>(i)];
    TPar* b = doc.Paragraphs[static_cast<size_t>(j)];
    if ((EndsWithCellEnd(*a) || EndsWithCellEnd(*b)) && a->RunBuffer.Size >= RECORD_SIZE &&
        b->RunBuffer.Size >= RECORD_SIZE && a->CharCount() > 0 && b->CharCount() > 0) {
        uint8_t* ra = a->RunBuffer.Bytes() + a->RunBuffer.Size - RECORD_SIZE;
        uint8_t* rb = b->RunBuffer.Bytes() + b->RunBuffer.Size - RECORD_SIZE;
        std::swap_ranges(ra + 1, ra + 7, rb + 1);
        std::swap(a->Companion.Bytes()[a->CharCount() - 1],
                  b->Companion.Bytes()[b->CharCount() - 1]);
        a->RebuildLines(false, 0);
        b->RebuildLines(false, 0);
    }
    std::swap(doc.Paragraphs[static_cast<size_t>(i)], doc.Paragraphs[static_cast<size_t>(j)]);
}

std::u16string SortKey(TPar& p) {
    p.BuildWideText();
    const auto* w = reinterpret_cast<const char16_t*>(p.WideText.Bytes());
    return std::u16string(w, w + p.CharCount());
}

} // namespace

void TSortParsOperation::Undo() {
    TDoc& doc = *Document;
    if (First < 0 || Last >= doc.ParagraphCount() || First >= Last) return;
    TPar* smallest = doc.GetParagraph(First);
    if (!CarriedOut) {
        // Keys and original places; equal keys keep their order (the original place decides).
        std::vector<std::u16string> keys;
        std::vector<int32_t> tags;
        for (int32_t i = First; i <= Last; ++i) {
            keys.push_back(SortKey(*doc.GetParagraph(i)));
            tags.push_back(i);
        }
        // Descending turns round only the comparison of the keys, not the tie-break, so paragraphs
        // with equal keys stay in their original order either way.
        auto less = [&](int32_t x, int32_t y) {
            int c = LocaleCompare(LOCALE_USER_DEFAULT, keys[static_cast<size_t>(x)],
                                  keys[static_cast<size_t>(y)], false);
            if (Descending) c = -c;
            if (c != 0) return c < 0;
            return tags[static_cast<size_t>(x)] < tags[static_cast<size_t>(y)];
        };
        // Keys, tags and paragraphs must move together, as the comparison looks them up by place.
        // Keys and tags count from 0 and the recorded pairs are document indexes, so a replay
        // needs neither.
        auto swapAt = [&](int32_t x, int32_t y) {
            if (x == y) return;
            std::swap(keys[static_cast<size_t>(x)], keys[static_cast<size_t>(y)]);
            std::swap(tags[static_cast<size_t>(x)], tags[static_cast<size_t>(y)]);
            SwapParagraphs(doc, First + x, First + y);
            Swaps.emplace_back(First + x, First + y);
        };
        // A quicksort whose exchanges are recorded, so later executions replay them.
        std::vector<std::pair<int32_t, int32_t>> stack{{0, Last - First}};
        while (!stack.empty()) {
            auto [lo, hi] = stack.back();
            stack.pop_back();
            if (lo >= hi) continue;
            // The middle entry becomes the pivot and waits at the end while smaller ones gather at
            // the front. For c, a, b the pivot a goes last, giving c, b, a; nothing is smaller, so
            // it changes places with the first and the pass ends with a, b, c. An explicit stack
            // takes the place of recursion.
            swapAt((lo + hi) / 2, hi);
            int32_t store = lo;
            for (int32_t k = lo; k < hi; ++k)
                if (less(k, hi)) swapAt(k, store++);
            swapAt(store, hi);
            stack.emplace_back(lo, store - 1);
            stack.emplace_back(store + 1, hi);
        }
        CarriedOut = 1;
    } else {
        for (const auto& [x, y] : Swaps)
            SwapParagraphs(doc, x, y);
    }
    if (Swaps.empty()) return;
    // Turning the list round makes the next run take back the last exchange first. If (1,2) and
    // then (0,2) led from c, a, b to a, b, c, then (0,2) followed by (1,2) leads back. It is
    // turned on each run, so redo again finds the original order.
    std::reverse(Swaps.begin(), Swaps.end());
    const auto at = std::find(doc.Paragraphs.begin(), doc.Paragraphs.end(), smallest);
    doc.RequestRelayout(static_cast<int32_t>(at - doc.Paragraphs.begin()));
    for (int32_t i = First; i <= Last; ++i) {
        // SwapParagraphs moves only the pointers, so each paragraph's stored index has to be set
        // to its new place here.
        doc.GetParagraph(i)->Index = i;
        doc.GetParagraph(i)->RebuildLines(false, 0);
    }
    doc.SetFlag(flRenumberLists, true);
    doc.SetFlag(flOutlineChanged, true);
    doc.SetFlag(flSectionRangesStale, true);
    doc.FieldIndex.Dirty = true;
    doc.ClearTableCache();
}

void TMoveParsOperation::Undo() {
    TDoc& doc = *Document;
    const int32_t lower = std::min(First, Destination);
    doc.RequestRelayout(lower);
    // Destination is the index before which the block goes, counted with the block still in the
    // list. First and First + Count both mean its present place, so the list is then left alone,
    // though the story counts below may still change.
    if (Destination != First + Count && Destination != First && Count > 0) {
        // The field marks are detached while the paragraphs are in their old order and attached
        // again only after the block is in its new place.
        if (FieldMarks) {
            doc.PushFlagOn(flDetachNoteMarks);
            doc.DetachFieldMarks({lower, 0, 0, 0}, {lower, 0, 0, 0}, false);
            doc.PopFlag();
        }
        auto& list = doc.Paragraphs;
        std::vector<TPar*> block(list.begin() + First, list.begin() + First + Count);
        list.erase(list.begin() + First, list.begin() + First + Count);
        // Removing the block lowers the indexes behind it by Count. With First 2, Count 3 and
        // Destination 8 the block goes in at 5 and then fills 5 to 7.
        const int32_t insertAt = Destination > First ? Destination - Count : Destination;
        list.insert(list.begin() + insertAt, block.begin(), block.end());
        for (TPar* p : block)
            p->RebuildLines(false, 0);
        // Sets the fields for the move back. Moving 3 paragraphs from 2 to before 8 leaves First 5
        // and Destination 2; the next run puts the block at 2 and sets First 2 and Destination 5 +
        // 3 = 8 again.
        if (Destination < First) {
            const int32_t first = First;
            First = Destination;
            Destination = first + Count;
        } else {
            const int32_t first = First;
            First = Destination - Count;
            Destination = first;
        }
        if (FieldMarks) doc.ReattachFieldMarks({lower, 0, 0, 0}, {lower, 0, 0, 0});
        for (int32_t i = lower; i < doc.ParagraphCount(); ++i)
            doc.GetParagraph(i)->Index = i;
        doc.RenumberParagraphs(lower);
    }
    // The counts move with the block and the two stories then change roles, so the next run gives
    // them back. This stands outside the check above because a block at the edge of two stories
    // can change its story without changing its index.
    if (StoryMove) {
        doc.StoryCounts[std::min<int32_t>(SourceStory, 3)] -= Count;
        doc.StoryCounts[std::min<int32_t>(TargetStory, 3)] += Count;
        std::swap(SourceStory, TargetStory);
    }
    doc.SetFlag(flRenumberLists, true);
    doc.SetFlag(flOutlineChanged, true);
    doc.SetFlag(flSectionRangesStale, true);
    doc.FieldIndex.Dirty = true;
    doc.ClearTableCache();
}

// ---- pictures ----

TFormatObjOperation::TFormatObjOperation(TDoc* document, TDocObject* picture,
                                         const TDocObjFormatParams& params, int32_t paragraph)
    : TSubOperation(document), Picture(picture),
      Params(std::make_unique<TDocObjFormatParams>(params)), Paragraph(paragraph) {}

TFormatObjOperation::~TFormatObjOperation() = default;

void TFormatObjOperation::Undo() {
    TDocObjFormatParams temporary;
    // The parameters are exchanged by value, so Picture must still exist whenever the step runs.
    // The step owns only its held copy.
    temporary.Assign(Picture->Params);
    Picture->Params.Assign(*Params);
    Params->Assign(temporary);
    Document->RelayoutParagraph(Paragraph);
    // The image of a horizontal line is made again after the exchange, so that it is built with
    // the parameters now in effect.
    if (Picture->IsHorizontalLine()) Picture->MakeHorizLineImage();
}

TChangeObjImageOperation::TChangeObjImageOperation(TDoc* document, TDocObject* picture,
                                                   std::unique_ptr<TDocObjectImage> image,
                                                   int32_t paragraph)
    : TSubOperation(document), Picture(picture), Image(std::move(image)), Paragraph(paragraph) {}

TChangeObjImageOperation::~TChangeObjImageOperation() = default;

void TChangeObjImageOperation::Undo() {
    // The picture drops its decoded forms; it is decoded again, and its memory counted
    // again, when it is next drawn.
    Picture->Image.SetUnloaded(true);
    TDocObjectImage temporary(nullptr);
    temporary = *Image;
    *Image = Picture->Image;
    Picture->Image = temporary;
    Document->RelayoutParagraph(Paragraph);
}

void TChangeDefLangOperation::Undo() {
    // Only the document's setting is exchanged. No paragraph is changed and no layout is
    // requested.
    std::swap(Document->Settings.DefaultLanguage, Language);
}

} // namespace vel
