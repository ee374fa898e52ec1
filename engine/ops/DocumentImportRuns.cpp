// Another document's text as this document's (TDoc::ImportDocumentRuns).
//
// The source is a hidden scratch document that a reader has just filled: a clipboard clip, a
// file being inserted, text being moved. Its paragraphs become held text for InsertRunBuffer;
// what that text refers to comes along: styles by name (imported when this document lacks
// them), lists, pictures, and the rows, fields and sections of its records, which the
// insertion step registers and undo takes out again.

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/AddedObjects.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace vel {

namespace {

// The plain-text byte of a companion byte (a special character of the source's text).
uint8_t PlainTextByte(uint8_t c) {
    switch (c) {
    case scColumnBreak:
        return 15;
    case scPageBreak:
        return 12;
    case scLineBreak:
        return 11;
    case scTab:
        return 9;
    case scNonBreakingSpace:
        return 160;
    case scNonBreakingHyphen:
        return 16;
    case scEmDash:
        return 151;
    case scEnDash:
        return 150;
    case scOptionalHyphen:
        return 31;
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace:
        return 32;
    default:
        return c;
    }
}

// Moves the object with the handle from one list to the held list of new objects.
template <class T>
void TakeToHeld(std::vector<std::unique_ptr<T>>& list, THandle handle, TDoc* owner,
                std::vector<std::pair<int32_t, std::unique_ptr<T>>>& held) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& o) { return o && o->Handle() == handle; });
    if (it == list.end()) return;
    (*it)->SetOwnerDocument(owner);
    held.emplace_back(-1, std::move(*it));
    list.erase(it);
}

// The paragraph's runs with its character-style records mapped to this document's styles.
void CopyRuns(const TPar& p, const std::vector<int32_t>& styleMap, const std::set<THandle>& fields,
              TMemory& out) {
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    int32_t o = 0;
    while (o < size) {
        if (b[o] != 0) {
            const int32_t n = TextRunLength(b + o, size - o);
            out.Append(b + o, n);
            o += n;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        int32_t value = RecordValue(b + o);
        if (code == cfCharStyle && value >= 0 && value < static_cast<int32_t>(styleMap.size()))
            value = styleMap[static_cast<size_t>(value)];
        if (!IsMarkCode(code) || fields.count(static_cast<THandle>(value)))
            AppendControlRecord(out, code, value);
        o += RECORD_SIZE;
    }
}

// Moves a list of the source into the target, when the source still has it.
void MoveList(TDoc& source, TDoc& target, THandle handle, TAddedObjectsStep& step) {
    auto it = std::find_if(source.Lists.begin(), source.Lists.end(),
                           [&](const auto& l) { return l && l->Handle() == handle; });
    if (it == source.Lists.end()) return;
    std::unique_ptr<TAutoList> list = std::move(*it);
    source.Lists.erase(it);
    TAutoList* added = target.AddList(std::move(list));
    step.Lists.push_back(added);
    if (target.PastedLists) target.PastedLists->push_back(added);
}

// Drops the paragraph-ending record of runs copied from a paragraph (the marks after it
// stay): the text then continues the paragraph it is inserted into.
void DropParagraphEnd(TMemory& runs, int32_t from) {
    uint8_t* b = runs.Bytes();
    int32_t last = -1;
    for (int32_t o = from; o < runs.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, runs.Size - o);
            continue;
        }
        if (o + RECORD_SIZE > runs.Size) break;
        if (OccupiesPosition(RecordCode(b + o))) last = o;
        o += RECORD_SIZE;
    }
    if (last >= 0 && IsParagraphEndCode(RecordCode(b + last), RecordValue(b + last)))
        runs.Delete(last, RECORD_SIZE);
}

// Collects the handles that records of the paragraph carry, by code.
void CollectHandles(const TPar& p, std::set<THandle>& rows, std::set<THandle>& fields,
                    std::set<THandle>& sections) {
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const auto handle = static_cast<THandle>(RecordValue(b + o));
        switch (RecordCode(b + o)) {
        case ccRowEnd:
            rows.insert(handle);
            break;
        case ccMarkStart:
            fields.insert(handle);
            break;
        case ccSectionBreak:
            sections.insert(handle);
            break;
        default:
            break;
        }
        o += RECORD_SIZE;
    }
}

// The whole paragraphs of a note's text or of a header or footer: from the paragraph of the
// holder's start mark to the paragraph of its end mark.
struct TStoryText {
    TField* Holder = nullptr;
    int32_t First = 0, Last = 0;
};

// The paragraphs of every mark outside the main text, by handle: first the start mark's,
// then the end mark's.
std::map<THandle, std::pair<int32_t, int32_t>> MarksOutsideMainText(const TDoc& doc) {
    std::map<THandle, std::pair<int32_t, int32_t>> marks;
    for (int32_t i = doc.StoryCounts[0]; i < doc.ParagraphCount(); ++i) {
        const TPar& p = *doc.GetParagraph(i);
        const uint8_t* b = p.RunBuffer.Bytes();
        for (int32_t o = 0; o < p.RunBuffer.Size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, p.RunBuffer.Size - o);
                continue;
            }
            if (o + RECORD_SIZE > p.RunBuffer.Size) break;
            const uint8_t code = RecordCode(b + o);
            const auto handle = static_cast<THandle>(RecordValue(b + o));
            if (code == ccMarkStart)
                marks.try_emplace(handle, i, -1);
            else if (code == ccMarkEnd)
                if (auto it = marks.find(handle); it != marks.end() && it->second.second < 0)
                    it->second.second = i;
            o += RECORD_SIZE;
        }
    }
    return marks;
}

// The pointer names a field of the document (a pointer of another document's object is
// never followed).
bool OwnsField(const TDoc& doc, const TField* field) {
    return field && std::any_of(doc.Fields.begin(), doc.Fields.end(),
                                [&](const auto& f) { return f.get() == field; });
}

TField* FindField(const TDoc& doc, THandle handle) {
    for (const auto& f : doc.Fields)
        if (f && f->Handle() == handle) return f.get();
    return nullptr;
}

// One import of paragraphs of a scratch document into a target: the held text of the
// paragraphs, and the texts of the notes they refer to and of the headers and footers of
// the sections they bring, put into the target's note and header stories.
class TRunImport {
public:
    TRunImport(TDoc& target, TDoc& source) : target_(target), source_(source) {}

    bool Run(int32_t firstPar, int32_t count, bool tail, bool takeLastHeaders, TMemory& out,
             THeldObjects* held);

private:
    void CollectStoryTexts(bool takeLastHeaders);
    void ImportStyles();
    TParFormat MapParagraph(TPar& p);
    void InsertStoryTexts(uint8_t story, std::vector<TStoryText>& texts);
    void TakeLastHeaders();

    TDoc& target_;
    TDoc& source_;
    int32_t first_ = 0, count_ = 0, walked_ = 0;
    std::unique_ptr<TAddedObjectsStep> imported_;
    std::vector<int32_t> styleMap_;
    std::set<THandle> rows_, fields_, sections_, available_;
    // Footnotes, endnotes, headers and footers, each in the order of the source's stories.
    std::vector<TStoryText> texts_[3];
    const TSection* lastSection_ = nullptr;
    // The mapped formats of the paragraphs of those texts.
    std::map<int32_t, TParFormat> storyFormats_;
};

void TRunImport::CollectStoryTexts(bool takeLastHeaders) {
    if (source_.ParagraphCount() <= source_.StoryCounts[0]) return;
    const auto marks = MarksOutsideMainText(source_);
    auto add = [&](TField* holder, int32_t group) {
        if (!holder) return;
        const auto it = marks.find(holder->Handle());
        if (it == marks.end() || it->second.second < it->second.first) return;
        auto& list = texts_[group];
        if (std::any_of(list.begin(), list.end(),
                        [&](const TStoryText& t) { return t.Holder == holder; }))
            return;
        list.push_back({holder, it->second.first, it->second.second});
    };
    // Notes whose reference marks come with the text; a note given away by an earlier copy
    // went with its reference.
    for (THandle h : available_) {
        const TField* reference = FindField(source_, h);
        if (!reference || reference->Kind != fkNoteReference || !reference->Note) continue;
        TField* note = reference->Note;
        if (OwnsField(source_, note) && note->Kind == fkNote) add(note, note->Endnote ? 1 : 0);
    }
    // Headers and footers of the sections whose breaks come with the text, and of the last
    // section when this document takes its settings.
    auto addHeaders = [&](const TSection& section) {
        for (TField* holder : section.HeaderFooter)
            if (OwnsField(source_, holder) && holder->Kind == fkHeaderFooter) add(holder, 2);
    };
    for (const auto& section : source_.Sections)
        if (section && sections_.count(section->Handle())) addHeaders(*section);
    if (takeLastHeaders && !source_.Sections.empty() && source_.Sections.back()) {
        lastSection_ = source_.Sections.back().get();
        addHeaders(*lastSection_);
    }
    for (auto& list : texts_)
        std::sort(list.begin(), list.end(),
                  [](const TStoryText& a, const TStoryText& b) { return a.First < b.First; });
}

// The source's styles that the text uses, found here by name or display name, imported
// where this document has neither.
void TRunImport::ImportStyles() {
    if (!source_.Styles || !target_.Styles) return;
    const TStyleList& from = *source_.Styles;
    std::set<int32_t> used;
    auto use = [&](const TPar& p, bool paragraphStyle) {
        if (paragraphStyle) used.insert(p.Format[paStyle]);
        const uint8_t* b = p.RunBuffer.Bytes();
        for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, p.RunBuffer.Size - o);
                continue;
            }
            if (RecordCode(b + o) == cfCharStyle && RecordValue(b + o) >= 0)
                used.insert(RecordValue(b + o));
            o += RECORD_SIZE;
        }
    };
    const bool countStyles = count_ > 0 || source_.StoryCounts[0] > 1;
    for (int32_t i = first_; i < first_ + walked_; ++i)
        use(*source_.GetParagraph(i), countStyles && !(count_ == 0 && i == first_));
    for (const auto& list : texts_)
        for (const TStoryText& text : list)
            for (int32_t i = text.First; i <= text.Last; ++i)
                use(*source_.GetParagraph(i), true);
    auto find = [&](const TStyle& s) {
        int32_t d = target_.Styles->IndexOfName(s.Name);
        if (d < 0) d = target_.Styles->IndexOfDisplayName(s.DisplayName);
        return d;
    };
    TImportStylesInfo info;
    info.Source = &from;
    info.SelectedOnly = 1;
    for (int32_t s : used)
        if (const TStyle* style = from.Get(s); style && find(*style) < 0)
            info.Selected.push_back(s);
    if (!info.Selected.empty()) {
        auto request = std::make_unique<TFormatStyleListInfo>();
        request->NewStyles = std::make_unique<TStyleList>(&target_);
        request->NewStyles->Assign(*target_.Styles);
        request->NewStyles->ImportStyles(info, false);
        // Lists that the new styles name come over from the source.
        for (int32_t d : info.Added)
            if (const TStyle* style = request->NewStyles->Get(d); style && style->HasList())
                MoveList(source_, target_, static_cast<THandle>(style->ParFormat[paList]),
                         *imported_);
        auto step = std::make_unique<TFormatStyleListOperation>(&target_, std::move(request));
        step->Redo();
        target_.AddSubOperation(std::move(step));
    }
    styleMap_.assign(static_cast<size_t>(from.Count()), 0);
    for (int32_t s = 0; s < from.Count(); ++s)
        styleMap_[static_cast<size_t>(s)] = std::max(0, find(*from.Get(s)));
}

// The paragraph's format with its style mapped and its list brought along.
TParFormat TRunImport::MapParagraph(TPar& p) {
    TParFormat format = p.Format;
    const int32_t style = format[paStyle];
    if (style >= 0 && style < static_cast<int32_t>(styleMap_.size()))
        format[paStyle] = styleMap_[static_cast<size_t>(style)];
    const TStyle* mapped = target_.Styles ? target_.Styles->Get(format[paStyle]) : nullptr;
    if (mapped && mapped->HasList() && format[paList] != 0)
        format[paList] = mapped->ParFormat[paList];
    else if (format[paList] != 0 && format[paList] != UNDEFINED_VALUE)
        MoveList(source_, target_, static_cast<THandle>(format[paList]), *imported_);
    p.Flags |= pfNormalized;
    return format;
}

// The texts of one group go in at the start of their story, ahead of what it holds: the
// marks standing there (the first note's or header's holder) stay after them, and the
// notes keep their order until the referring text is in. Caret and typing format stay.
void TRunImport::InsertStoryTexts(uint8_t story, std::vector<TStoryText>& texts) {
    if (texts.empty()) return;
    TMemory runs;
    THeldObjects held;
    std::set<THandle> rows, fields, sections;
    int32_t parMarks = 0;
    for (const TStoryText& text : texts)
        for (int32_t i = text.First; i <= text.Last; ++i)
            CollectHandles(*source_.GetParagraph(i), rows, fields, sections);
    std::set<THandle> present;
    for (THandle h : fields)
        if (FindField(source_, h)) present.insert(h);
    AppendFormatRecords(runs, DefaultCharFormat);
    TParFormat previous = UndefinedParFormat;
    for (const TStoryText& text : texts)
        for (int32_t i = text.First; i <= text.Last; ++i) {
            const TPar& p = *source_.GetParagraph(i);
            const TParFormat& format = storyFormats_[i];
            CopyRuns(p, styleMap_, present, runs);
            runs.AppendByte(HELD_PARAGRAPH_END);
            ++parMarks;
            if (!(format == previous)) {
                runs.AppendByte(HELD_PARAGRAPH_FORMAT);
                format.WriteTo(runs);
                previous = format;
            }
        }
    for (THandle h : rows)
        TakeToHeld(source_.Rows, h, &target_, held.Rows);
    for (THandle h : present)
        TakeToHeld(source_.Fields, h, &target_, held.Fields);

    TDoc& t = target_;
    const TDocPosition caret = t.Caret;
    const TCharFormat typing = t.TypingFormat, before = t.FormatBefore, after = t.FormatAfter;
    const TCharFormat selectionFormat = t.SelectionCharFormat;
    TPostActions& post = t.GetPostActions();
    const TDocPosition postCaret = post.Caret;
    TCompoundFragment postSelection;
    if (post.Selection) postSelection.Assign(*post.Selection);

    const TDocPosition at{t.GetStoryFirstParagraph(story), 0, 0, 0};
    const bool empty = t.StoryCounts[story] == 0;
    t.PushFlagOn(flDetachAllStarts);
    t.PushFlagOn(flNoNoteReorder);
    // An empty story has no marks of its own at its start: the paragraph there belongs to
    // the next story.
    if (empty)
        t.PushFlagOn(flInsertionKeepsMarks);
    else
        t.PushFlagOff(flInsertionKeepsMarks);
    if (!empty) t.ComputeInsertionFormat(at, false);
    t.InsertRunBuffer(runs, at, parMarks, story, empty ? 0x0001 : 0, &held);
    t.PopFlags(3);

    t.Caret = caret;
    t.TypingFormat = typing;
    t.FormatBefore = before;
    t.FormatAfter = after;
    t.SelectionCharFormat = selectionFormat;
    post.Caret = postCaret;
    if (post.Selection) post.Selection->Assign(postSelection);
}

// This document's section takes the header and footer texts that the source's last section
// fills; its slots the source leaves empty keep what they have.
void TRunImport::TakeLastHeaders() {
    if (!lastSection_) return;
    TSection* section = target_.GetSectionOf(0);
    if (!section) return;
    std::array<TField*, HEADER_FOOTER_SLOTS> slots = section->HeaderFooter;
    bool changed = false;
    for (size_t k = 0; k < slots.size(); ++k) {
        TField* holder = lastSection_->HeaderFooter[k];
        if (holder && holder->OwnerDocument() == &target_ && slots[k] != holder) {
            slots[k] = holder;
            changed = true;
        }
    }
    if (changed) target_.SetSectionHeaders(section, slots);
}

bool TRunImport::Run(int32_t firstPar, int32_t count, bool tail, bool takeLastHeaders, TMemory& out,
                     THeldObjects* held) {
    first_ = firstPar;
    count_ = count;
    walked_ = count + (tail ? 1 : 0);
    if (firstPar < 0 || walked_ <= 0 || firstPar + walked_ > source_.ParagraphCount()) return false;
    target_.BeginSensitiveOperation();
    imported_ = std::make_unique<TAddedObjectsStep>(&target_);

    for (int32_t i = firstPar; i < firstPar + walked_; ++i)
        CollectHandles(*source_.GetParagraph(i), rows_, fields_, sections_);
    // Fields already given away by an earlier copy of the same paragraphs are left out.
    for (THandle h : fields_)
        if (FindField(source_, h)) available_.insert(h);
    CollectStoryTexts(takeLastHeaders);
    ImportStyles();

    // Pictures and objects come over whole; the records keep their handles.
    for (auto& object : source_.Objects) {
        if (!object) continue;
        imported_->Objects.push_back(object.get());
        target_.AddObject(std::move(object));
    }
    source_.Objects.clear();

    // Paragraph formats: styles mapped, lists brought along.
    std::vector<TParFormat> formats;
    for (int32_t i = firstPar; i < firstPar + walked_; ++i)
        formats.push_back(MapParagraph(*source_.GetParagraph(i)));
    for (const auto& list : texts_)
        for (const TStoryText& text : list)
            for (int32_t i = text.First; i <= text.Last; ++i)
                storyFormats_[i] = MapParagraph(*source_.GetParagraph(i));

    // The held text.
    AppendFormatRecords(out, DefaultCharFormat);
    TParFormat previous = UndefinedParFormat;
    for (int32_t k = 0; k < count; ++k) {
        CopyRuns(*source_.GetParagraph(firstPar + k), styleMap_, available_, out);
        out.AppendByte(HELD_PARAGRAPH_END);
        const TParFormat& format = formats[static_cast<size_t>(k)];
        if (!(format == previous)) {
            out.AppendByte(HELD_PARAGRAPH_FORMAT);
            format.WriteTo(out);
            previous = format;
        }
    }
    if (tail) {
        const int32_t from = out.Size;
        CopyRuns(*source_.GetParagraph(firstPar + count), styleMap_, available_, out);
        DropParagraphEnd(out, from);
    }

    if (!imported_->Empty()) target_.AddSubOperation(std::move(imported_));
    if (held) {
        // The texts the held text refers to go into this document's stories now; what the
        // held text's records name goes with it.
        for (uint8_t story = 1; story <= 3; ++story)
            InsertStoryTexts(story, texts_[story - 1]);
        TakeLastHeaders();
        for (THandle h : rows_)
            TakeToHeld(source_.Rows, h, &target_, held->Rows);
        for (THandle h : available_)
            TakeToHeld(source_.Fields, h, &target_, held->Fields);
        for (THandle h : sections_)
            TakeToHeld(source_.Sections, h, &target_, held->Sections);
    }
    target_.EndSensitiveOperation();
    return true;
}

} // namespace

bool TDoc::ImportDocumentRuns(TDoc& source, int32_t pars, TMemory& out, THeldObjects* held) {
    const int32_t mainCount = source.StoryCounts[0];
    pars = std::clamp(pars, 0, mainCount);
    const TPar* first = source.GetParagraph(0);
    if (!first || mainCount == 0) return false;
    if (pars == 0 && first->CharCount() <= 1) return false;
    const bool withTail = pars < mainCount;

    // A plain-text source gives plain text, lines ended by CR LF.
    if (source.FormatCode >= 6) {
        for (int32_t i = 0; i < pars + (withTail ? 1 : 0); ++i) {
            const TPar& p = *source.GetParagraph(i);
            std::string_view text = p.Companion.View();
            if (!text.empty()) text.remove_suffix(1); // the paragraph mark
            for (uint8_t c : text) {
                const uint8_t plain = PlainTextByte(c);
                out.Append(&plain, 1);
            }
            if (i < pars) out.AppendString("\r\n");
        }
        return true;
    }

    // An empty main text takes the page setup, section format, headers, footers and note
    // settings of the source's last section when its file gave them in full.
    const TSection* lastSection = source.Sections.empty() ? nullptr : source.Sections.back().get();
    const bool takeSettings = !EditedHeaderFooter && StoryCounts[0] == 1 &&
                              GetParagraph(0)->CharCount() <= 1 && lastSection &&
                              lastSection->FullySaved;
    if (takeSettings) {
        const TDocRange main = GetMainTextRange();
        FormatSections(main, lastSection->Format);
        ChangePageSettings(lastSection->PageSetup, main);
        TCharFormat references[2];
        for (int k = 0; k < 2; ++k)
            references[k] = source.NoteReferenceFormats[k] == UndefinedCharFormat
                                ? NoteReferenceFormats[k]
                                : source.NoteReferenceFormats[k];
        auto notes = std::make_unique<TFormatNotesOperation>(this, main, lastSection->Footnotes,
                                                             lastSection->Endnotes, references);
        notes->Redo();
        AddSubOperation(std::move(notes));
    }
    return TRunImport(*this, source).Run(0, pars, withTail, takeSettings, out, held);
}

bool ImportParagraphRuns(TDoc& target, TDoc& source, int32_t firstPar, int32_t count, bool tail,
                         TMemory& out, THeldObjects* held) {
    return TRunImport(target, source).Run(firstPar, count, tail, false, out, held);
}

} // namespace vel
