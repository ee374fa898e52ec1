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
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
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

// The lists and objects an import brought into the document: undo takes them out again and
// keeps them, redo gives them back.
class TImportedObjectsStep : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    void Undo() override {
        TDoc& doc = *Document;
        if (present_) {
            for (TAutoList* list : lists_)
                TakeOut(doc.Lists, list, heldLists_);
            for (TDocObject* object : objects_)
                TakeOut(doc.Objects, object, heldObjects_);
        } else {
            for (auto& list : heldLists_)
                doc.Lists.push_back(std::move(list));
            for (auto& object : heldObjects_)
                doc.Objects.push_back(std::move(object));
            heldLists_.clear();
            heldObjects_.clear();
        }
        present_ = !present_;
    }
    void Redo() override {
        if (!present_) Undo();
    }
    bool Empty() const { return lists_.empty() && objects_.empty(); }

    std::vector<TAutoList*> lists_;
    std::vector<TDocObject*> objects_;

private:
    template <class T>
    static void TakeOut(std::vector<std::unique_ptr<T>>& list, T* object,
                        std::vector<std::unique_ptr<T>>& held) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const auto& o) { return o.get() == object; });
        if (it == list.end()) return;
        held.push_back(std::move(*it));
        list.erase(it);
    }

    bool present_ = true;
    std::vector<std::unique_ptr<TAutoList>> heldLists_;
    std::vector<std::unique_ptr<TDocObject>> heldObjects_;
};

// Moves a list of the source into the target, when the source still has it.
void MoveList(TDoc& source, TDoc& target, THandle handle, TImportedObjectsStep& step) {
    auto it = std::find_if(source.Lists.begin(), source.Lists.end(),
                           [&](const auto& l) { return l && l->Handle() == handle; });
    if (it == source.Lists.end()) return;
    std::unique_ptr<TAutoList> list = std::move(*it);
    source.Lists.erase(it);
    step.lists_.push_back(target.AddList(std::move(list)));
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

    // An empty main text takes the page setup and section format of the source's last
    // section when its file gave them in full.
    const TSection* lastSection = source.Sections.empty() ? nullptr : source.Sections.back().get();
    if (!EditedHeaderFooter && StoryCounts[0] == 1 && GetParagraph(0)->CharCount() <= 1 &&
        lastSection && lastSection->FullySaved) {
        const TDocRange main = GetMainTextRange();
        FormatSections(main, lastSection->Format);
        ChangePageSettings(lastSection->PageSetup, main);
    }
    return ImportParagraphRuns(*this, source, 0, pars, withTail, out, held);
}

bool ImportParagraphRuns(TDoc& target, TDoc& source, int32_t firstPar, int32_t count, bool tail,
                         TMemory& out, THeldObjects* held) {
    const int32_t walked = count + (tail ? 1 : 0);
    if (firstPar < 0 || walked <= 0 || firstPar + walked > source.ParagraphCount()) return false;
    target.BeginSensitiveOperation();
    auto imported = std::make_unique<TImportedObjectsStep>(&target);

    // Styles: the source's styles that the text uses, found here by name or display name,
    // imported where this document has neither.
    std::vector<int32_t> styleMap;
    if (source.Styles && target.Styles) {
        const TStyleList& from = *source.Styles;
        std::set<int32_t> used;
        const bool countStyles = count > 0 || source.StoryCounts[0] > 1;
        for (int32_t i = firstPar; i < firstPar + walked; ++i) {
            const TPar& p = *source.GetParagraph(i);
            if (countStyles && !(count == 0 && i == firstPar)) used.insert(p.Format[paStyle]);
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
        }
        auto find = [&](const TStyle& s) {
            int32_t d = target.Styles->IndexOfName(s.Name);
            if (d < 0) d = target.Styles->IndexOfDisplayName(s.DisplayName);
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
            request->NewStyles = std::make_unique<TStyleList>(&target);
            request->NewStyles->Assign(*target.Styles);
            request->NewStyles->ImportStyles(info, false);
            // Lists that the new styles name come over from the source.
            for (int32_t d : info.Added)
                if (const TStyle* style = request->NewStyles->Get(d); style && style->HasList())
                    MoveList(source, target, static_cast<THandle>(style->ParFormat[paList]),
                             *imported);
            auto step = std::make_unique<TFormatStyleListOperation>(&target, std::move(request));
            step->Redo();
            target.AddSubOperation(std::move(step));
        }
        styleMap.assign(static_cast<size_t>(from.Count()), 0);
        for (int32_t s = 0; s < from.Count(); ++s)
            styleMap[static_cast<size_t>(s)] = std::max(0, find(*from.Get(s)));
    }

    // Pictures and objects come over whole; the records keep their handles.
    for (auto& object : source.Objects) {
        if (!object) continue;
        imported->objects_.push_back(object.get());
        target.AddObject(std::move(object));
    }
    source.Objects.clear();

    // Paragraph formats: styles mapped, lists brought along.
    std::vector<TParFormat> formats;
    std::set<THandle> rows, fields, sections;
    for (int32_t i = firstPar; i < firstPar + walked; ++i) {
        TPar& p = *source.GetParagraph(i);
        TParFormat format = p.Format;
        const int32_t style = format[paStyle];
        if (style >= 0 && style < static_cast<int32_t>(styleMap.size()))
            format[paStyle] = styleMap[static_cast<size_t>(style)];
        const TStyle* mapped = target.Styles ? target.Styles->Get(format[paStyle]) : nullptr;
        if (mapped && mapped->HasList() && format[paList] != 0)
            format[paList] = mapped->ParFormat[paList];
        else if (format[paList] != 0 && format[paList] != UNDEFINED_VALUE)
            MoveList(source, target, static_cast<THandle>(format[paList]), *imported);
        formats.push_back(format);
        p.Flags |= pfNormalized;
        CollectHandles(p, rows, fields, sections);
    }
    // Fields already given away by an earlier copy of the same paragraphs are left out.
    std::set<THandle> available;
    for (THandle h : fields)
        if (std::any_of(source.Fields.begin(), source.Fields.end(),
                        [&](const auto& f) { return f && f->Handle() == h; }))
            available.insert(h);

    // The held text.
    AppendFormatRecords(out, DefaultCharFormat);
    TParFormat previous = UndefinedParFormat;
    for (int32_t k = 0; k < count; ++k) {
        CopyRuns(*source.GetParagraph(firstPar + k), styleMap, available, out);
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
        CopyRuns(*source.GetParagraph(firstPar + count), styleMap, available, out);
        DropParagraphEnd(out, from);
    }

    if (!imported->Empty()) target.AddSubOperation(std::move(imported));
    // What the records refer to goes with the text.
    if (held) {
        for (THandle h : rows)
            TakeToHeld(source.Rows, h, &target, held->Rows);
        for (THandle h : available)
            TakeToHeld(source.Fields, h, &target, held->Fields);
        for (THandle h : sections)
            TakeToHeld(source.Sections, h, &target, held->Sections);
    }
    target.EndSensitiveOperation();
    return true;
}

} // namespace vel
