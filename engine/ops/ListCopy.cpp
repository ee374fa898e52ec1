// Copying a list with the formats its paragraphs share, turning list labels into text, and
// the list queries of the lists interface and layout.

#include "core/HookSlots.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/Operation.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// The test for 0 keeps a paragraph without a list from matching, whatever handle the list has.
bool OfList(const TDoc& doc, int32_t paragraph, const TAutoList& list) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && static_cast<THandle>(p->Format[paList]) == list.Handle() && p->Format[paList] != 0;
}

// The result indexes arrays of nine levels, so a stored level outside 0 to 8 is clamped: 12 counts
// as 8.
int32_t LevelOf(const TAutoList& list, const TParFormat& format) {
    return list.IsSingleLevel() ? 0 : std::clamp(format[paListLevel], 0, 8);
}

// First and last paragraph of the stories a scope names.
std::pair<int32_t, int32_t> ScopeParagraphs(const TDoc& doc, int32_t scope) {
    // Story 3 runs to the document's last paragraph, and scope 0 is what stands before it. Any
    // other scope, such as the 255 passed when labels become text, takes in both.
    if (scope == 3) return {doc.GetStoryFirstParagraph(3), doc.ParagraphCount() - 1};
    if (scope == 0) return {0, doc.GetStoryFirstParagraph(3) - 1};
    return {0, doc.ParagraphCount() - 1};
}

// A list that joins the document with the operation and leaves it again on undo.
class TAddListOperation : public TSubOperation {
public:
    TAddListOperation(TDoc* document, std::unique_ptr<TAutoList> list)
        : TSubOperation(document), Held(std::move(list)), List(Held.get()) {}
    // Works as a toggle on Held: a held list goes into the document, an empty Held fetches it
    // back. The first Redo and later undos and redos thus share this code.
    void Undo() override {
        auto& lists = Document->Lists;
        if (Held) {
            // Taking the list out leaves its owner as it was, so a list that returns is put
            // straight into the vector. It comes back at the end, not at the place it had.
            if (Held->OwnerDocument() != Document)
                Document->AddList(std::move(Held));
            else
                lists.push_back(std::move(Held));
            return;
        }
        // List still points at the object while the document owns it, so the search goes by
        // address. If the list is no longer there, the step stays as it is.
        auto it = std::find_if(lists.begin(), lists.end(),
                               [this](const auto& own) { return own.get() == List; });
        if (it == lists.end()) return;
        Held = std::move(*it);
        lists.erase(it);
    }
    // Must stay declared before List, whose initialiser reads the pointer after the list has moved
    // in here.
    std::unique_ptr<TAutoList> Held; // the list while it is out of the document
    TAutoList* List;
};

// Without a selection the caret's paragraph counts as selected. A range may run backwards, hence
// the min and max, and a paragraph it merely touches counts in full.
bool InSelection(const TDoc& doc, int32_t paragraph) {
    if (!doc.HasSelection()) return doc.ClampPosition(doc.Caret).Par == paragraph;
    for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
        const TDocRange r = doc.Selection->GetItem(i);
        const int32_t first = std::min(r.Start.Par, r.End.Par);
        const int32_t last = std::max(r.Start.Par, r.End.Par);
        if (paragraph >= first && paragraph <= last) return true;
    }
    return false;
}

} // namespace

// The pointer is read before Redo, which moves the list out of the step and into the document.
TAutoList* AddListInOperation(TDoc& doc, std::unique_ptr<TAutoList> list) {
    auto add = std::make_unique<TAddListOperation>(&doc, std::move(list));
    TAutoList* added = add->List;
    add->Redo();
    doc.AddSubOperation(std::move(add));
    return added;
}

// Adds one whole-paragraph range per list paragraph, in document order: a list on paragraphs 4 and
// 6 gives two ranges. Callers may take Start.Par of an item as its paragraph. With no paragraph
// found, out stays cleared.
void GetListParagraphs(const TDoc& doc, const TAutoList& list, int32_t scope,
                       TCompoundFragment& out) {
    out.Clear();
    const auto [first, last] = ScopeParagraphs(doc, scope);
    bool any = false;
    for (int32_t p = first; p <= last; ++p) {
        if (!OfList(doc, p, list)) continue;
        const int32_t end = doc.GetParagraph(p)->CharCount();
        if (any)
            out.Insert(out.GetCount(), {{p, 0, 0, 0}, {p, end, 0, 0}});
        else
            out.SetSingle(p, 0, p, end);
        any = true;
    }
}

// Gathers, level by level, what the list's paragraphs have in common. A level without paragraphs
// keeps the undefined formats set at the start.
void GetListLevelFormats(TDoc& doc, const TAutoList& list, TParFormat (&pars)[9],
                         TCharFormat (&chars)[9]) {
    bool seen[9] = {};
    for (int32_t l = 0; l < 9; ++l) {
        pars[l] = UndefinedParFormat;
        chars[l] = UndefinedCharFormat;
    }
    for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
        if (!OfList(doc, p, list)) continue;
        const TPar& par = *doc.GetParagraph(p);
        const int32_t level = LevelOf(list, par.Format);
        TParFormat format = par.Format;
        // ApplyListCopyCommand puts these formats on paragraphs of the copy; a style, list or
        // level left in here would carry over from the source.
        format[paStyle] = format[paList] = format[paListLevel] = UNDEFINED_VALUE;
        // The mark's format, kept only where it differs from a uniform text.
        TCharFormat mark;
        doc.GetParagraphCharFormat(p, par.CharCount(), mark);
        // The last character is the paragraph's mark, so a count of 1 means there is no text to
        // compare with and the mark's format is kept whole.
        if (par.CharCount() > 1) {
            TCharFormat text;
            doc.GetCommonCharFormat(nullptr, {{p, 0, 0, 0}, {p, par.CharCount() - 1, 0, 0}}, text);
            // With text all black and a red mark, the red stays. With text partly bold, the bold
            // word is dropped whatever the mark has.
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (text[w] == UNDEFINED_VALUE || text[w] == mark[w]) mark[w] = UNDEFINED_VALUE;
        }
        // The first paragraph is copied, not merged, because the start values are undefined and
        // say nothing about a common format.
        if (!seen[level]) {
            pars[level] = format;
            chars[level] = mark;
            seen[level] = true;
        } else {
            MergeParFormats(pars[level], format);
            MergeCharFormats(chars[level], mark);
        }
    }
}

// One unselected paragraph of the level is enough for false, and so is a list with no paragraph at
// that level. An undefined level asks about the whole list.
bool IsListWhollySelected(const TDoc& doc, const TAutoList& list, int32_t level) {
    const bool anyLevel = level == UNDEFINED_VALUE || list.IsSingleLevel();
    bool any = false;
    for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
        if (!OfList(doc, p, list)) continue;
        if (!anyLevel && doc.GetParagraph(p)->Format[paListLevel] != level) continue;
        if (!InSelection(doc, p)) return false;
        any = true;
    }
    return any;
}

bool IsListUsedByStyle(const TDoc& doc, const TAutoList& list) {
    if (!doc.Styles) return false;
    for (int32_t i = 0; i < doc.Styles->Count(); ++i)
        if (static_cast<THandle>(doc.Styles->Get(i)->ParFormat[paList]) == list.Handle() &&
            doc.Styles->Get(i)->HasList())
            return true;
    return false;
}

// Two paragraphs without a list, or with an undefined one, do not count as sharing a list.
bool IsSameList(const TDoc& doc, int32_t a, int32_t b) {
    const TPar* pa = doc.GetParagraph(a);
    const TPar* pb = doc.GetParagraph(b);
    if (!pa || !pb) return false;
    const int32_t list = pa->Format[paList];
    return list != 0 && list != UNDEFINED_VALUE && pb->Format[paList] == list;
}

// Looks for a list equal to the pattern, first backwards from the topmost range to the start of
// the current story, then forwards to its end. Paragraphs inside the ranges are skipped, and the
// first acceptable list wins; null means none was found. The ranges come from the fragment or,
// without one, from the selection or caret paragraph.
TAutoList* FindListToContinue(TDoc& doc, const TAutoList& pattern,
                              const TCompoundFragment* fragment) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    {
        TPooledFragment own(doc.CopySelectionOrCaretParagraph());
        const TCompoundFragment& source = fragment ? *fragment : *own;
        for (int32_t i = 0; i < source.GetCount(); ++i) {
            const TDocRange r = source.GetItem(i);
            ranges.emplace_back(std::min(r.Start.Par, r.End.Par), std::max(r.Start.Par, r.End.Par));
        }
    }
    if (ranges.empty()) return nullptr;
    // Sorting puts the range with the topmost start in front, and both searches set out from that
    // one.
    std::sort(ranges.begin(), ranges.end());
    const auto inRanges = [&](int32_t p) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [p](const auto& r) { return p >= r.first && p <= r.second; });
    };
    TDocRange story;
    doc.GetCurrentStoryRange(story);
    const bool headerFooter = doc.EditedHeaderFooter != nullptr;

    // Decides whether a list lies close enough to continue. A paragraph inside a range or directly
    // next to it is enough; otherwise the distance allowed depends on how widely the list is
    // scattered.
    const auto near = [&](const TAutoList& list) {
        std::vector<int32_t> own;
        const int32_t textEnd = doc.GetStoryFirstParagraph(3) - 1;
        for (int32_t p = 0; p <= textEnd; ++p)
            if (OfList(doc, p, list)) own.push_back(p);
        for (int32_t p : own)
            for (const auto& [first, last] : ranges)
                if (p >= first - 1 && p <= last + 1) return true;
        // A list of one paragraph has no spacing to measure, so a fixed reach of 10 paragraphs
        // from either end of a range applies.
        if (own.size() == 1) {
            for (const auto& [first, last] : ranges)
                if (std::abs(own[0] - first) <= 10 || std::abs(own[0] - last) <= 10) return true;
            return false;
        }
        // A list without gaps, such as paragraphs 5, 6 and 7, qualifies by direct contact alone,
        // which was tested above.
        if (own.size() < 2 || own.back() - own.front() + 1 == static_cast<int32_t>(own.size()))
            return false;
        // The reach is twice the average spacing. Paragraphs 10, 14 and 20 average 5, so the reach
        // is 10: a range starting at 30 is still near, one starting at 31 is not.
        const double average =
            static_cast<double>(own.back() - own.front()) / static_cast<double>(own.size() - 1);
        const int32_t reach = static_cast<int32_t>(std::lround(2 * average));
        for (int32_t p : own)
            for (const auto& [first, last] : ranges)
                if (std::abs(p - first) <= reach || std::abs(p - last) <= reach) return true;
        return false;
    };
    // A list used by a style is refused. Distance does not matter for bullets, nor while a header
    // or footer is edited, since near looks only at paragraphs before story 3.
    const auto acceptable = [&](int32_t p) -> TAutoList* {
        TAutoList* list = ListOfFormat(doc, doc.GetParagraph(p)->Format);
        if (!list || !list->SameAs(pattern, 0) || IsListUsedByStyle(doc, *list)) return nullptr;
        return list->IsBulletList() || headerFooter || near(*list) ? list : nullptr;
    };
    for (int32_t p = ranges.front().first - 1; p >= story.Start.Par && p >= 0; --p)
        if (!inRanges(p))
            if (TAutoList* list = acceptable(p)) return list;
    // Starts behind the first range, not the last, so paragraphs between separate ranges are
    // searched too.
    for (int32_t p = ranges.front().second + 1; p <= story.End.Par && p < doc.ParagraphCount(); ++p)
        if (!inRanges(p))
            if (TAutoList* list = acceptable(p)) return list;
    return nullptr;
}

// Lets pasted lists continue equal lists already near them. ApplyListFormat takes its paragraphs
// from the selection, so the selection is borrowed for each merge; it, the caret and the
// post-action selection are put back.
void MergePastedLists(TDoc& doc, std::vector<TAutoList*>& pasted) {
    TCompoundFragment savedSelection(*doc.Selection);
    const TDocPosition savedCaret = doc.Caret;
    TCompoundFragment savedPost(*doc.GetPostActions().Selection);
    const int32_t scope = doc.EditedHeaderFooter ? 3 : 0;
    for (TAutoList* list : pasted) {
        if (!list || list->OwnerDocument() != &doc) continue;
        TCompoundFragment paragraphs;
        GetListParagraphs(doc, *list, scope, paragraphs);
        if (paragraphs.IsEmpty()) continue;
        TAutoList* found = FindListToContinue(doc, *list, &paragraphs);
        // Another pasted list is no target: pasted lists join what was there before, not one
        // another.
        if (!found || std::find(pasted.begin(), pasted.end(), found) != pasted.end()) continue;
        doc.Selection->Assign(paragraphs);
        ApplyListFormat(doc, *found);
        doc.Selection->Assign(savedSelection);
        doc.Caret = savedCaret;
    }
    doc.GetPostActions().Selection->Assign(savedPost);
    // Emptied so that a second call does not merge the same lists again.
    pasted.clear();
}

// True means that direct list formatting may go ahead. False comes back whatever the user answers,
// even after the style was edited, so the caller must drop its own change. A selection with an
// undefined style passes.
bool CheckListNotStyleControlled(TDoc& doc) {
    const int32_t index = doc.SelectionParFormat[paStyle];
    const TStyle* style = doc.Styles && index != UNDEFINED_VALUE ? doc.Styles->Get(index) : nullptr;
    if (!style || !style->HasList()) return true;
    const std::string name = style->DisplayName.empty() ? style->Name : style->DisplayName;
    const std::string text =
        "The list format of the selected paragraphs is style-controlled. Direct formatting "
        "cannot be used to override style-controlled list formatting.\r\rIf you want to change "
        "the list formatting characteristics of the selected paragraphs, please open the "
        "\"Format | Style...\" dialog, select the associated \"" +
        name +
        "\" style, click \"Modify > List\", and adjust the list formatting characteristics of "
        "this style to your liking.\r\rWould you like to adjust the list formatting "
        "characteristics of the \"" +
        name + "\" style right now?";
    if (ShowMessageBox(text, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes)
        EditStyleListFormat(doc, index);
    return false;
}

// While no editor is set, EditStyleListFormat falls back to a message.
static THookSlot<std::function<bool(TDoc& doc, int32_t style)>>
    styleListFormatEditor("StyleListFormatEditor");

THookSlot<std::function<bool(TDoc& doc, int32_t style)>>& StyleListFormatEditor() {
    return styleListFormatEditor;
}

bool EditStyleListFormat(TDoc& doc, int32_t style) {
    if (!doc.Styles || !doc.Styles->Get(style)) return false;
    if (const auto& editor = StyleListFormatEditor()) return editor(doc, style);
    // A process without windows has no list dialog: nothing changes, and the user learns why.
    ShowInfoMessage("The list format of a style cannot be edited in this version.");
    return false;
}

// Gives the selection a copy of the list, then puts the formats shared at each level of the source
// on the marks of the copy's paragraphs. A list of another document is ignored.
void ApplyListCopyCommand(TDoc& doc, const TOpParams& params) {
    const TAutoList* source = params.Get<TAutoList>(0);
    if (!source || source->OwnerDocument() != &doc) return;
    TParFormat pars[9];
    TCharFormat chars[9];
    // Must come before ApplyListFormat, which can take paragraphs away from the source and so
    // change what they have in common.
    GetListLevelFormats(doc, *source, pars, chars);
    auto copy = std::make_unique<TAutoList>();
    copy->Assign(*source);
    auto add = std::make_unique<TAddListOperation>(&doc, std::move(copy));
    TAutoList* list = add->List;
    add->Redo();
    doc.AddSubOperation(std::move(add));
    TPostActions& post = doc.GetPostActions();
    post.Caret = doc.Caret;
    post.Selection->Assign(*doc.Selection);
    ApplyListFormat(doc, *list);
    const int32_t textEnd = doc.GetStoryFirstParagraph(3) - 1;
    for (int32_t level = 0; level < list->UsedLevelCount(); ++level) {
        for (int32_t p = 0; p <= textEnd; ++p) {
            if (!OfList(doc, p, *list)) continue;
            const TPar& par = *doc.GetParagraph(p);
            if (!list->IsSingleLevel() && par.Format[paListLevel] != level) continue;
            // Covers the paragraph's mark alone: with 6 characters it runs from 5 to 6, so the
            // character format below leaves the text as it is.
            const TDocRange mark{{p, par.CharCount() - 1, 0, 0}, {p, par.CharCount(), 0, 0}};
            doc.FormatParagraphs(nullptr, &mark, pars[level]);
            doc.FormatFont(nullptr, &mark, chars[level], 0);
        }
    }
    doc.SetFlag(flRenumberLists, true);
}

// Writes each label into its paragraph as ordinary text and then deletes the list. The order
// matters: the labels are read from the paragraphs while the list still exists.
void ConvertListNumbersToTextCommand(TDoc& doc, const TOpParams& params) {
    TAutoList* list = params.Get<TAutoList>(0);
    if (!list || list->OwnerDocument() != &doc) return;
    // The labels as they stand now.
    doc.RenumberLists();
    TDocPosition caret = doc.ClampPosition(doc.Caret);
    TCompoundFragment paragraphs;
    GetListParagraphs(doc, *list, 255, paragraphs);
    const int32_t count = paragraphs.IsEmpty() ? 0 : paragraphs.GetCount();
    // Goes from last to first, so an insertion lies behind the paragraphs still to be handled.
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t p = paragraphs.GetItem(i).Start.Par;
        const TPar& par = *doc.GetParagraph(p);
        // A cell that continues a vertical merge shows no label.
        if (!par.Label || par.Label->RunBuffer.Size == 0) continue;
        TMemory runs;
        // The label's runs start from the default format, so the format of the surrounding text
        // does not show through.
        AppendFormatRecords(runs, DefaultCharFormat);
        const uint8_t* b = par.Label->RunBuffer.Bytes();
        const int32_t size = par.Label->RunBuffer.Size;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                runs.AppendByte(b[o++]);
                continue;
            }
            // A record cut short at the buffer's end stops the copying; what was gathered so far
            // is still inserted.
            if (o + RECORD_SIZE > size) break;
            uint8_t code = RecordCode(b + o);
            int32_t value = RecordValue(b + o);
            if (code == ccObject) {
                // The picture bullet becomes a picture of the text: a copy of its own.
                TDocObject* bullet = TDocObject::FromHandle(static_cast<THandle>(value));
                // A bullet that cannot be found in this document is left out, and the rest of the
                // label is kept.
                if (!bullet || bullet->OwnerDocument() != &doc) {
                    o += RECORD_SIZE;
                    continue;
                }
                // It keeps the size the label drew it at: the label's scale, both ways.
                TDocObject* copy = doc.CloneObject(*bullet);
                if (const int32_t scale = par.Label->LabelMetrics[0]; scale > 0) {
                    copy->Params.ScaleX = copy->Params.ScaleY = scale;
                    copy->Params.FitToPage = 0;
                }
                value = static_cast<int32_t>(copy->Handle());
            }
            AppendControlRecord(runs, code, value);
            o += RECORD_SIZE;
        }
        TCharFormat text;
        // Read before the insertion and appended behind the label, so the paragraph's text goes on
        // in its own format instead of the label's.
        doc.GetParagraphCharFormat(p, 0, text);
        AppendFormatRecords(runs, text);
        const int32_t length = par.Label->CharCount();
        doc.InsertRunBuffer(runs, {p, 0, 0, 0}, 0, static_cast<uint8_t>(doc.GetStoryOfParagraph(p)),
                            0x0001);
        // Keeps the caret at the same character: offset 2 behind a label of 3 characters becomes
        // 5. At offset 0 it ends up after the label.
        if (caret.Par == p) caret.Offset += length;
    }
    // The flag is up just while the list is deleted, and PopFlag restores the earlier state.
    doc.PushFlagOn(flConvertingListNumbers);
    DeleteList(doc, *list);
    doc.PopFlag();
    TPostActions& post = doc.GetPostActions();
    post.Selection->Clear();
    post.Caret = caret;
}

} // namespace vel
