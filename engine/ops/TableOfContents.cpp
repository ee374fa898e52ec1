// The table of contents: one entry paragraph per heading of the main text, each a hyperlink
// to a bookmark on its heading with a PAGEREF field as page number, all inside a TOC field.
// Entries take a heading's text only: its notes, bookmarks, index entries and fields stay
// behind, so that a table never copies a footnote, a bookmark name or a TOC into itself.

#include "engine/ops/TableOfContents.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kWideText = 0x0800;
constexpr uint8_t kUndoNameTableOfContents = 46;

int32_t HeadingLevel(const TDoc& doc, const TPar& p) {
    const TStyle* style = doc.Styles ? doc.Styles->Get(p.Format[paStyle]) : nullptr;
    if (!style) return 0;
    if (style->IsHeading()) return style->BuiltInId;
    // A style sheet read without its built-in ids: the stored name tells.
    std::string name = style->Name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.size() == 9 && name.starts_with("heading ") && name[8] >= '1' && name[8] <= '9')
        return name[8] - '0';
    return 0;
}

TField* TocFieldAt(TDoc& doc, TDocPosition at) {
    if (at.Offset > 0) --at.Offset;
    return doc.FindFieldAt(at, nullptr, nullptr, ftTOC, fkField);
}

// The last paragraph the scan may reach: the main text's last, or the one before the next
// table of contents.
int32_t ScanEnd(TDoc& doc, int32_t from) {
    int32_t last = doc.StoryCounts[0] - 1;
    doc.RebuildFieldIndex();
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC && f->Start.Par >= from && f->Start.Par <= last)
            last = f->Start.Par - 1;
    return last;
}

// The heading's text as one line: breaks and tabs become spaces, at most 256 characters.
std::u16string EntryText(TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return {};
    std::u16string text;
    if (p->IsNumbered()) text = p->GetListLabelText();
    std::u16string body = doc.GetRangeTextW(
        {{paragraph, 0, 0, 0}, {paragraph, std::max(0, p->CharCount() - 1), 0, 0}}, 0);
    text += body;
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\t' || c == u'\v' || c == u'\n' || c == u'\r' || c == 12 || c == 14)
            out += out.empty() ? std::u16string() : u" ";
        else if (c >= 32)
            out += c;
    }
    if (out.size() > 256) out.resize(256);
    return out;
}

std::u16string HeadingBookmark(TDoc& doc, int32_t paragraph) {
    doc.RebuildFieldIndex();
    for (const TBookmarkName& b : doc.FieldIndex.BookmarkNames)
        if (b.Field->Start.Par == paragraph) return b.Name;
    const TPar* p = doc.GetParagraph(paragraph);
    const TDocRange text{{paragraph, 0, 0, 0}, {paragraph, std::max(0, p->CharCount() - 1), 0, 0}};
    std::u16string name = MakeBookmarkName(doc, text);
    AddFieldWithMarks(doc, fkBookmark, 0, name, text.Start, text.End, 0, INT32_MAX);
    doc.RebuildFieldIndex();
    return name;
}

void TypeAt(TDoc& doc, const TDocPosition& at, std::u16string_view text) {
    doc.ClearSelection(0);
    doc.Caret = at;
    TMemory memory;
    memory.AppendWideString(text);
    doc.PushFlagOn(flKeepTypingLanguage);
    doc.TypeText(memory, kWideText);
    doc.PopFlag();
}

// TOC n where the document has it, else Normal indented as TOC n would be.
void FormatEntry(TDoc& doc, int32_t paragraph, int32_t level) {
    const TDocRange range{{paragraph, 0, 0, 0}, {paragraph, 0, 0, 0}};
    const int32_t style = doc.Styles ? doc.Styles->IndexOfBuiltIn(18 + level) : -1;
    TParFormat format;
    format.W.fill(UNDEFINED_VALUE);
    if (style >= 0) {
        format[paStyle] = style;
    } else {
        format[paStyle] = 0;
        format[paLeftIndent] = (level - 1) * 240;
    }
    doc.FormatParagraphs(nullptr, &range, format);
}

void BuildEntry(TDoc& doc, int32_t heading, int32_t entry, int32_t level,
                const TTocOptions& options) {
    const std::u16string bookmark = HeadingBookmark(doc, heading);
    std::u16string text = EntryText(doc, heading);
    const int32_t textLength = static_cast<int32_t>(text.size());
    if (options.PageNumbers) text += options.RightAligned ? u"\t?" : u" ?";
    TypeAt(doc, {entry, 0, 0, 0}, text + u"\r");
    const int32_t length = static_cast<int32_t>(text.size());
    if (options.PageNumbers)
        AddFieldWithMarks(doc, fkField, ftPageRef, u"PAGEREF " + bookmark + u" \\h",
                          {entry, length - 1, 0, 0}, {entry, length, 0, 0}, INT32_MAX, 0);
    (void)textLength;
    AddFieldWithMarks(doc, fkField, ftHyperlink, BuildHyperlinkField(u"", bookmark, u""),
                      {entry, 0, 0, 0}, {entry, length, 0, 0}, 0, INT32_MAX);
    FormatEntry(doc, entry, level);
}

std::u16string TocBookmarkName(TDoc& doc) {
    const std::u16string base = u"_Table_Of_Contents";
    if (!doc.BookmarkNameExists(base)) return base;
    for (int32_t n = 2;; ++n) {
        std::u16string name = base + u"_" + Utf8ToWide(std::to_string(n));
        if (!doc.BookmarkNameExists(name)) return name;
    }
}

} // namespace

int32_t GenerateTableOfContents(TDoc& doc, const TTocOptions& requested, bool updateExisting) {
    TTocOptions options = requested;
    TDocPosition at = doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.Caret;
    doc.RebuildFieldIndex();
    if (TField* old = TocFieldAt(doc, at)) {
        TDocRange range;
        doc.GetFieldRange(old, range);
        if (updateExisting) ParseTocField(old->Instruction, options);
        RemoveField(doc, old);
        const TPar* last = doc.GetParagraph(std::max(range.Start.Par, range.End.Par - 1));
        const int32_t lastPar = range.End.Offset == 0 && range.End.Par > range.Start.Par
                                    ? range.End.Par - 1
                                    : range.End.Par;
        last = doc.GetParagraph(lastPar);
        doc.DeleteText(nullptr, {range.Start.Par, 0, 0, 0},
                       {lastPar, last ? last->CharCount() : 0, 0, 0}, 0);
        at = {range.Start.Par, 0, 0, 0};
    }
    at.Offset = 0;
    doc.ClearSelection(0);
    int32_t last = ScanEnd(doc, at.Par);
    const int32_t levels = std::clamp(options.Levels, 1, 9);
    int32_t count = 0;
    for (int32_t i = at.Par; i <= last; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p) break;
        const int32_t level = HeadingLevel(doc, *p);
        if (level < 1 || level > levels || (p->CharCount() <= 1 && !p->IsNumbered())) continue;
        if (count == 0) {
            // An empty paragraph for the table, in Normal; the heading keeps its style.
            const int32_t style = p->Format[paStyle];
            TypeAt(doc, at, u"\r");
            TParFormat normal;
            normal.W.fill(UNDEFINED_VALUE);
            normal[paStyle] = 0;
            const TDocRange first{at, at};
            doc.FormatParagraphs(nullptr, &first, normal);
            if (doc.GetParagraph(i + 1)->Format[paStyle] != style) {
                TParFormat own = normal;
                own[paStyle] = style;
                const TDocRange heading{{i + 1, 0, 0, 0}, {i + 1, 0, 0, 0}};
                doc.FormatParagraphs(nullptr, &heading, own);
            }
            ++i;
            ++last;
        }
        BuildEntry(doc, i, at.Par + count, level, options);
        ++count;
        ++i; // the entry went in before the heading
        ++last;
    }
    if (count == 0) return 0;
    const TDocPosition end{at.Par + count, 0, 0, 0};
    AddFieldWithMarks(doc, fkField, ftTOC, BuildTocField(options), at, end, 0, 0);
    AddFieldWithMarks(doc, fkBookmark, 0, TocBookmarkName(doc), at, end, 0, INT32_MAX);
    const TPar* lastEntry = doc.GetParagraph(end.Par - 1);
    doc.GetPostActions().Caret = {end.Par - 1, lastEntry ? lastEntry->CharCount() - 1 : 0, 0, 0};
    doc.GetPostActions().Selection->Clear();
    return count;
}

void RemoveTableOfContents(TDoc& doc, TField* toc) {
    TDocRange range;
    if (!toc || !doc.GetFieldRange(toc, range)) return;
    std::vector<TField*> inside;
    for (TField* f : doc.FieldIndex.Fields)
        if (f != toc && f->Kind == fkField && (f->Type == ftPageRef || f->Type == ftHyperlink) &&
            ComparePositions(f->Start, range.Start) >= 0 &&
            ComparePositions(f->Start, range.End) < 0)
            inside.push_back(f);
    for (auto it = inside.rbegin(); it != inside.rend(); ++it)
        RemoveField(doc, *it);
    RemoveField(doc, toc);
}

void GenerateTableOfContentsCommand(TDoc& doc, const TOpParams& p) {
    const TTocOptions* options = p.Get<TTocOptions>(0);
    const int32_t count =
        GenerateTableOfContents(doc, options ? *options : TTocOptions(), p.Int(2, 0) != 0);
    if (int32_t* out = p.Get<int32_t>(1)) *out = count;
}

void RemoveTableOfContentsCommand(TDoc& doc, const TOpParams&) {
    doc.CollectSelectedFields(255);
    const std::vector<TField*> tocs = doc.FieldIndex.Selected.Tocs;
    if (!tocs.empty()) RemoveTableOfContents(doc, tocs.front());
}

int32_t PerformTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting) {
    int32_t count = 0;
    int32_t update = updateExisting ? 1 : 0;
    doc.Perform(otGenerateTableOfContents, {&options, &count, &update});
    if (count == 0) {
        EditorHost().ShowStatusMessage("No headings were found for the table of contents.");
        return 0;
    }
    doc.RebuildFieldIndex();
    TField* toc = nullptr;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC && ComparePositions(f->Start, doc.Caret) <= 0 &&
            ComparePositions(doc.Caret, f->End) <= 0)
            toc = f;
    TDocRange range;
    if (!toc || !doc.GetFieldRange(toc, range)) return count;
    TFieldTypeSet types = FieldTypeSetOf(ftPageRef);
    PerformJoined(doc, otUpdateFields, {nullptr, &range, &types}, kUndoNameTableOfContents);
    return count;
}

} // namespace vel
