/*
 * Turns a hit-test record into the tooltip for the place under the pointer. BuildDocHint tries
 * links first, then notes, then the gap between pages, and gets its text from LinkHint or
 * NoteHintText. LinkHint turns to BookmarkHintText when a link names a place in this document and
 * has neither tooltip nor address. Offsets are counted within one paragraph, and its closing mark
 * is left out. Looking up a bookmark also rebuilds the document's field index, so asking for a
 * hint is not a pure read.
 */
#include "docwindow/Hints.h"

#include "core/Settings.h"
#include "engine/layout/Painter.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <algorithm>

namespace vel {

namespace {

constexpr uint32_t kCtrlClickFollowsLinks = 0x8000; // edit option "CtrlClkToFollowHLink"
constexpr int32_t kLinkReshowMs = 50;
constexpr int32_t kPageGapReshowMs = 200;

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\x00A0';
}

std::u16string Trim(std::u16string text) {
    // Text made of spaces alone moves start to the end, so the result is empty.
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    size_t end = text.size();
    while (end > start && IsSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::u16string Widen(std::string_view text) {
    return {text.begin(), text.end()};
}

// The last offset of a paragraph's text, before its mark.
int32_t TextEnd(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p ? std::max(0, p->CharCount() - 1) : 0;
}

std::u16string TextOf(const TDoc& doc, int32_t paragraph, int32_t from, int32_t to) {
    return to > from ? doc.GetSpanTextW({{paragraph, from}, to - from}, 0) : std::u16string();
}

// The sentence at the position, to its paragraph's end when that lies near its start.
TDocRange HintSentence(const TDoc& doc, const TDocPosition& at) {
    TDocRange r;
    doc.GetSentenceRange(at, r);
    const int32_t end = TextEnd(doc, r.Start.Par);
    r.End.Par = r.Start.Par;
    r.End.Offset = std::min(r.End.Offset, end);
    // In a paragraph with 300 characters of text, a sentence from 0 to 30 stays as it is, while
    // one that starts at 200 is stretched to 300, because the remaining 100 fit in
    // kLinkHintLength.
    if (end - r.Start.Offset <= kLinkHintLength) r.End.Offset = end;
    return r;
}

std::u16string LinkHint(TDoc& doc, const TField& link) {
    THyperlinkInfo info;
    if (link.Type == ftHyperlink) {
        ParseHyperlinkField(link.Instruction, info);
    } else {
        TRefFieldInfo ref;
        ParsePageRefField(link.Instruction, ref);
        info.Location = ref.Bookmark;
    }
    std::u16string text = info.Tooltip;
    // The field's own tooltip wins. An address and a location are joined with "#", and a location
    // alone is looked up as a bookmark. With none of them the text stays empty and gets no
    // Ctrl+Click line.
    if (text.empty()) {
        if (info.Location.empty())
            text = info.Address;
        else if (!info.Address.empty())
            text = info.Address + u"#" + info.Location;
        else
            text = BookmarkHintText(doc, info.Location);
    }
    if (!text.empty() && (Options().Edit.EditFlags & kCtrlClickFollowsLinks)) {
        std::u16string hint = Widen(kFollowHyperlinkHint);
        // kFollowHyperlinkHint must contain the placeholder: replace throws when find returns
        // npos.
        hint.replace(hint.find(u"%s"), 2, text);
        text = std::move(hint);
    }
    return text;
}

} // namespace

std::u16string BookmarkHintText(TDoc& doc, const std::u16string& name) {
    // Setting Dirty makes the index count as stale, so the bookmark is looked up in the document
    // as it stands now.
    doc.FieldIndex.Dirty = true;
    doc.RebuildFieldIndex();
    const TField* mark = doc.FindBookmark(name);
    if (!mark) return u"#" + name;
    TDocRange r = HintSentence(doc, mark->Start);
    std::u16string text = TextOf(doc, r.Start.Par, r.Start.Offset, r.End.Offset);
    const int32_t length = r.End.Offset - r.Start.Offset;
    if (length > 1) {
        // The last character is left off for the test, so a range holding "1. " is tested as "1.".
        const TSpan lead{r.Start, length - 1};
        if (doc.IsEnumeratorAt(lead, doc.GetSpanTextAnsi(lead))) {
            // "1." or "b)" alone: the sentence after it says where the link leads.
            TDocPosition next = r.End;
            while (next.Offset < TextEnd(doc, next.Par) &&
                   IsSpace(doc.GetCharAt(next.Par, next.Offset)))
                ++next.Offset;
            r = HintSentence(doc, next);
            text = TextOf(doc, r.Start.Par, r.Start.Offset, r.End.Offset);
        }
    }
    if (r.Start.Offset == 0) {
        if (const TPar* p = doc.GetParagraph(r.Start.Par)) {
            // The label goes in before the trim and the cut, so it counts towards kLinkHintLength.
            // A label "2." becomes "2. " in front of the text.
            std::u16string label = p->GetListLabelText();
            std::replace(label.begin(), label.end(), u'\t', u' ');
            if (!label.empty() && !IsSpace(label.back())) label += u' ';
            text = label + text;
        }
    }
    text = Trim(std::move(text));
    if (text.size() > static_cast<size_t>(kLinkHintLength)) text.resize(kLinkHintLength);
    return text.empty() ? u"#" + name : text;
}

std::u16string NoteHintText(TDoc& doc, const TField& note) {
    TDocRange range;
    if (!doc.GetFieldRange(&note, range) || range.Start.Par < 0) return {};
    std::u16string text;
    int32_t from = range.Start.Offset;
    const TPar* first = doc.GetParagraph(range.Start.Par);
    // The offset is checked against CharCount before the byte at it is read; the number mark is
    // one character, so one step passes it.
    if (first && from < first->CharCount() && first->Companion.Bytes()[from] == scNoteNumber)
        ++from;
    // A note that runs from paragraph 40 to 70 is read up to 56: the first and 16 more.
    const int32_t last = std::min(range.End.Par, range.Start.Par + kNoteHintMoreParagraphs);
    for (int32_t p = range.Start.Par; p <= last; ++p) {
        const int32_t start = p == range.Start.Par ? from : 0;
        // The note can end inside its last paragraph, so there the nearer of the note's end and
        // the text's end counts.
        const int32_t end =
            p == range.End.Par ? std::min(range.End.Offset, TextEnd(doc, p)) : TextEnd(doc, p);
        if (p != range.Start.Par) text += u'\r';
        text += TextOf(doc, p, start, end);
    }
    text = Trim(std::move(text));
    // The dots come on top of the limit, so the longest result has 1027 characters.
    if (text.size() > static_cast<size_t>(kNoteHintLength)) {
        text.resize(kNoteHintLength);
        text += u"...";
    }
    return text;
}

TDocHint BuildDocHint(TDoc& doc, const TDocHitInfo& hit) {
    TDocHint hint;
    // Over a dimmed paragraph both the link and the note are passed over.
    if (hit.Pos.Par != kNoPosition && !doc.IsParagraphDimmed(hit.Pos.Par)) {
        const TField* field = hit.Field;
        const bool linkField = field && field->HasHyperlinkSwitch();
        if (hit.Hyperlink || (linkField && field->Type != ftNoteRef)) {
            // While something is selected a link gives an empty hint, and the note test below is
            // not reached.
            if (doc.HasSelection()) return hint;
            const TField* link = hit.Hyperlink ? hit.Hyperlink : field;
            hint.Owner = link;
            hint.Text = LinkHint(doc, *link);
            hint.ReshowMs = hint.Text.empty() ? 0 : kLinkReshowMs;
            return hint;
        }
        // A note reference under the pointer gives its note directly. A cross-reference to a note
        // first has to find that reference, which can fail and leave note null.
        const TField* note = nullptr;
        if (hit.NoteRef)
            note = hit.NoteRef->Note;
        else if (linkField && field->Type == ftNoteRef)
            if (const TField* ref = field->FindReferencedNote(doc)) note = ref->Note;
        if (note) {
            hint.Owner = note;
            hint.Text = NoteHintText(doc, *note);
            hint.ReshowMs = hint.Text.empty() ? 0 : kLinkReshowMs;
            return hint;
        }
    }
    if (!hit.Box && hit.InPageGap) {
        // The text names what a double click would do next, so hidden white space gets the hint
        // for showing it.
        hint.Text =
            Widen((ViewFlags() & kViewHideWhiteSpace) ? kShowWhiteSpaceHint : kHideWhiteSpaceHint);
        hint.ReshowMs = kPageGapReshowMs;
    }
    return hint;
}

} // namespace vel
