// The table of contents: one entry paragraph per heading of the main text, each a hyperlink
// to a bookmark on its heading with a PAGEREF field as page number, all inside a TOC field.
// Entries take a heading's text and the character formats of its words only: its notes,
// bookmarks, index entries and fields stay behind, so that a table never copies a footnote,
// a bookmark name or a TOC into itself.

#include "engine/ops/TableOfContents.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/readers/LoadServices.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Builds, rebuilds and removes a table of contents. PerformTableOfContents runs the generating
// operation, which drops an old table at the caret, scans on for headings, types an entry above
// them for each one taken, and wraps the result in a TOC field and a bookmark. Helpers address
// text by paragraph number, so whatever is typed above a heading moves it down and the scan has to
// follow. Page numbers are typed as question marks and filled in by a second operation once the
// table stands. Removal has its own pair: an operation for the fields and a question about the
// bookmarks they pointed to.
constexpr int32_t kWideText = 0x0800;
constexpr uint8_t kUndoNameTableOfContents = 46;
// Stands in for a leader in TTocOptions::Leader and means that a paragraph keeps the leader of its
// own last tab stop; SetPageNumberTabs resolves it before a stop is packed.
constexpr uint8_t kOwnLeader = 255;
constexpr uint8_t kUndoNameRemoveFields = 48;
constexpr uint8_t kRemoveTocBookmarksMessage = 16;
constexpr const char* kNoHeadingsMessage =
    "Velmoran found no paragraph associated with \"Heading\" styles in this document.\rThe "
    "Table Of Contents for this document could not be created.\r\rNote: Velmoran scans for "
    "\"Heading\" styles starting from current cursor position\rdown to end of documents, or "
    "till another Table Of Contents is encountered.\rYou might need to re-position the cursor "
    "to a proper location,\ror create \"Heading\" style associations for this document.";

// Gives the heading's level, or 0 for a paragraph that is no heading or has no style, which the
// scan skips because it is below 1.
int32_t HeadingLevel(const TDoc& doc, const TPar& p) {
    const TStyle* style = doc.Styles ? doc.Styles->Get(p.Format[paStyle]) : nullptr;
    if (!style) return 0;
    if (style->IsHeading()) return style->BuiltInId;
    // A style sheet read without its built-in ids: the stored name tells.
    std::string name = style->Name;
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for letters outside ASCII.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "heading " has eight characters, so a name of nine leaves one digit: "Heading 3" gives 3,
    // while "Heading 10" and "heading 0" fall through to 0.
    if (name.size() == 9 && name.starts_with("heading ") && name[8] >= '1' && name[8] <= '9')
        return name[8] - '0';
    return 0;
}

TField* TocFieldAt(TDoc& doc, TDocPosition at) {
    // Looks one character back, so that a caret just behind a table's last character in a
    // paragraph still finds that table. At offset 0 the position is used as it is.
    if (at.Offset > 0) --at.Offset;
    return doc.FindFieldAt(at, nullptr, nullptr, ftTOC, fkField);
}

// The last paragraph the scan may reach: the main text's last, or the one before the next
// table of contents.
int32_t ScanEnd(TDoc& doc, int32_t from) {
    int32_t last = doc.StoryCounts[0] - 1;
    doc.RebuildFieldIndex();
    // Each hit lowers the limit and the next must start at or before it, so the nearest table wins
    // in whatever order the index lists them. From paragraph 4 with tables at 30 and 12, the limit
    // goes to 29 and then 11; met the other way round, 30 is already out of reach. A table
    // starting in the first scanned paragraph gives from - 1, an empty scan.
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC && f->Start.Par >= from && f->Start.Par <= last)
            last = f->Start.Par - 1;
    return last;
}

// The heading's text as one line: breaks and tabs become spaces, at most 256 characters.
// Each character of the heading's own text comes with the character format it has there
// (the list label, typed before it, has none of its own).
struct TEntryText {
    // The three members are filled and cut together: index i in each speaks of the same character,
    // and CopyCharacterFormats relies on their equal length.
    std::u16string Text;
    std::vector<TCharFormat> Formats; // per character of Text
    std::vector<bool> Copied;         // the character came from the heading's text
};

TEntryText EntryText(TDoc& doc, int32_t paragraph) {
    TEntryText out;
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return out;
    // Breaks and tabs before the first kept character are dropped, so an entry does not start with
    // a space made from one. Other characters below 32 are left out altogether, in all three
    // members at once.
    auto add = [&](char16_t c, const TCharFormat& format, bool copied) {
        if (c == u'\t' || c == u'\v' || c == u'\n' || c == u'\r' || c == 12 || c == 14) {
            if (out.Text.empty()) return;
            c = u' ';
        } else if (c < 32) {
            return;
        }
        out.Text += c;
        out.Formats.push_back(format);
        out.Copied.push_back(copied);
    };
    if (p->IsNumbered())
        for (char16_t c : p->GetListLabelText())
            add(c, UndefinedCharFormat, false);
    // Stops before the paragraph mark and reads one character at a time, so that whatever text a
    // position yields gets that position's format. The format of the character at offset is asked
    // for at offset + 1, the position behind it.
    for (int32_t offset = 0; offset < p->CharCount() - 1 && out.Text.size() < 256; ++offset) {
        TCharFormat format;
        doc.GetParagraphCharFormat(*p, offset + 1, format);
        for (char16_t c :
             doc.GetRangeTextW({{paragraph, offset, 0, 0}, {paragraph, offset + 1, 0, 0}}, 0))
            add(c, format, true);
    }
    // The loop's limit is tested between positions only, and the list label is added without a
    // limit, so the text can still be too long here.
    if (out.Text.size() > 256) {
        out.Text.resize(256);
        out.Formats.resize(256);
        out.Copied.resize(256);
    }
    return out;
}

// The heading's character formats over the entry's copy of its text, run by run.
void CopyCharacterFormats(TDoc& doc, int32_t entry, const TEntryText& text) {
    const size_t length = text.Text.size();
    // An index into the text serves as an offset in the entry, which holds because the entry's
    // paragraph begins with this text. A run ends where the format or the Copied mark changes: a
    // label "1. " before a heading in one format makes two runs, and the label's is passed over
    // since its format is undefined.
    for (size_t from = 0; from < length;) {
        size_t to = from + 1;
        while (to < length && text.Copied[to] == text.Copied[from] &&
               text.Formats[to] == text.Formats[from])
            ++to;
        if (text.Copied[from]) {
            const TDocRange run{{entry, static_cast<int32_t>(from), 0, 0},
                                {entry, static_cast<int32_t>(to), 0, 0}};
            doc.FormatFont(nullptr, &run, text.Formats[from], 0);
        }
        from = to;
    }
}

std::u16string HeadingBookmark(TDoc& doc, int32_t paragraph) {
    doc.RebuildFieldIndex();
    // A bookmark that already starts in the heading is reused, so building the table again does
    // not add another one to the same heading.
    for (const TBookmarkName& b : doc.FieldIndex.BookmarkNames)
        if (b.Field->Start.Par == paragraph) return b.Name;
    const TPar* p = doc.GetParagraph(paragraph);
    // The range leaves out the paragraph mark; max keeps its end from going below 0.
    const TDocRange text{{paragraph, 0, 0, 0}, {paragraph, std::max(0, p->CharCount() - 1), 0, 0}};
    std::u16string name = MakeBookmarkName(doc, text);
    AddFieldWithMarks(doc, fkBookmark, 0, name, text.Start, text.End, 0, INT32_MAX);
    doc.RebuildFieldIndex();
    return name;
}

// Whatever is selected is deselected first, so the text is inserted and replaces nothing. The
// caret is left where typing ends, and a text ending in a paragraph break pushes the paragraph at
// this position down by one.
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
    // Levels 1 to 9 map to the built-in ids 19 to 27, the same ids that RestyleFromOldTable and
    // ReadOldLook look for.
    const int32_t style = doc.Styles ? doc.Styles->IndexOfBuiltIn(18 + level) : -1;
    TParFormat format;
    // Fields left at UNDEFINED_VALUE are not set by the call, so only the style, and in the
    // fallback the left indent, is given. Level 3 without a style of its own gets 2 * 240 = 480.
    format.W.fill(UNDEFINED_VALUE);
    if (style >= 0) {
        format[paStyle] = style;
    } else {
        format[paStyle] = 0;
        format[paLeftIndent] = (level - 1) * 240;
    }
    doc.FormatParagraphs(nullptr, &range, format);
}

std::u16string PageRefTo(const std::u16string& bookmark) {
    TRefFieldInfo reference;
    reference.Bookmark = bookmark;
    reference.Hyperlink = true;
    return BuildPageRefField(reference);
}

void BuildEntry(TDoc& doc, int32_t heading, int32_t entry, int32_t level,
                const TTocOptions& options) {
    // The bookmark and the heading's text are taken before anything is typed: the entry's
    // paragraph goes in above the heading, and after that the number in heading no longer points
    // to it.
    const std::u16string bookmark = HeadingBookmark(doc, heading);
    const TEntryText headingText = EntryText(doc, heading);
    std::u16string text = headingText.Text;
    // The question mark holds the place of the page number. "Intro" with a right-aligned number
    // becomes "Intro", a tab and "?", seven characters, so the PAGEREF field below covers offsets
    // 6 to 7, and the hyperlink then spans the whole entry from 0 to 7.
    if (options.PageNumbers) text += options.RightAligned ? u"\t?" : u" ?";
    TypeAt(doc, {entry, 0, 0, 0}, text + u"\r");
    CopyCharacterFormats(doc, entry, headingText);
    const int32_t length = static_cast<int32_t>(text.size());
    if (options.PageNumbers)
        AddFieldWithMarks(doc, fkField, ftPageRef, PageRefTo(bookmark), {entry, length - 1, 0, 0},
                          {entry, length, 0, 0}, INT32_MAX, 0);
    AddFieldWithMarks(doc, fkField, ftHyperlink, BuildHyperlinkField(u"", bookmark, u""),
                      {entry, 0, 0, 0}, {entry, length, 0, 0}, 0, INT32_MAX);
    FormatEntry(doc, entry, level);
}

std::u16string TocBookmarkName(TDoc& doc) {
    const std::u16string base = u"_Table_Of_Contents";
    if (!doc.BookmarkNameExists(base)) return base;
    // The first name taken leads to a suffix of _2, then _3 and so on until one is free, so
    // several tables in a document get different bookmarks.
    for (int32_t n = 2;; ++n) {
        std::u16string name = base + u"_" + Utf8ToWide(std::to_string(n));
        if (!doc.BookmarkNameExists(name)) return name;
    }
}

// ---- the old table's look, kept on update ----

int32_t StyleOfParagraph(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    const TStyle* style = p && doc.Styles ? doc.Styles->Get(p->Format[paStyle]) : nullptr;
    return style ? style->BuiltInId : -1;
}

// Each TOC style is redefined from the first paragraph of the old table that has it: the
// user's formatting of the table becomes the styles' and so survives the update.
void RestyleFromOldTable(TDoc& doc, int32_t first, int32_t last) {
    // The styles are redefined through the document's own selection and caret, so both are saved
    // here and put back after each style; the selection's format is then read once more at the end
    // to match them.
    const TCompoundFragment savedSelection(*doc.Selection);
    const TDocPosition savedCaret = doc.Caret;
    for (int32_t id : {kTocTitleId, 19, 20, 21, 22, 23, 24, 25, 26, 27}) {
        for (int32_t i = first; i <= last; ++i) {
            if (StyleOfParagraph(doc, i) != id) continue;
            const TPar* p = doc.GetParagraph(i);
            doc.PushFlagOn(flHideSelectionChanges);
            // One character is selected to show the style's look, or just the caret is placed for
            // the title and for a paragraph that holds only its mark.
            const int32_t to = id == kTocTitleId ? 0 : std::min(1, p->CharCount() - 1);
            doc.ClearSelection(0);
            doc.Caret = {i, 0, 0, 0};
            if (to > 0) doc.SetSelection(i, 0, i, to, 0);
            doc.UpdateSelectionFormat();
            doc.UpdateStyleFromSelection(p->Format[paStyle]);
            doc.Selection->Assign(savedSelection);
            doc.Caret = savedCaret;
            doc.PopFlag();
            break;
        }
    }
    doc.UpdateSelectionFormat();
}

// Page numbers and their tab as the old table shows them. A table another program wrote
// holds its page numbers as plain text, without PAGEREF or HYPERLINK fields: its
// instruction says whether it has them, and its first entry with a tab shows the tab.
void ReadOldLook(TDoc& doc, const TField& old, const TDocRange& range, int32_t last,
                 TTocOptions& options) {
    // The instruction comes first and the fields found in the table then overrule it. Among them,
    // PAGEREF fields decide on page numbers, and RightAligned is cleared until a right tab is
    // seen.
    ParseTocField(old.Instruction, options);
    bool pageRefs = false, links = false;
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && ComparePositions(f->Start, range.Start) >= 0 &&
            ComparePositions(f->Start, range.End) < 0) {
            pageRefs = pageRefs || f->Type == ftPageRef;
            links = links || f->Type == ftHyperlink;
        }
    const bool ours = pageRefs || links;
    if (ours) {
        options.PageNumbers = pageRefs ? 1 : 0;
        options.RightAligned = 0;
    }
    const TTabManager* tabs = TabManager();
    for (int32_t i = range.Start.Par; i <= last; ++i) {
        const int32_t id = StyleOfParagraph(doc, i);
        const TPar* p = doc.GetParagraph(i);
        bool hasTab = false;
        for (uint8_t c : p->Companion.View())
            hasTab = hasTab || c == scTab;
        // Picks the one paragraph to judge by, as the loop ends after the first that gets past
        // this line: in a table with our fields the first in a TOC 1 to 9 style, otherwise the
        // first that contains a tab. Its first right-aligned stop gives the leader; without one,
        // the options stay as they are.
        if (ours ? (id < 19 || id > 27) : !hasTab) continue;
        const TTabTable* table = tabs ? tabs->Table(p->Format[paTabs]) : nullptr;
        if (table && hasTab)
            for (int32_t s = 0; s < table->Count(); ++s) {
                int32_t position = 0, alignment = 0, leader = 0;
                UnpackTabStop((*table)[s], position, alignment, leader);
                if (alignment != taRight) continue;
                options.RightAligned = 1;
                options.Leader = static_cast<uint8_t>(leader);
                break;
            }
        break;
    }
}

// ---- the new table's styles and tabs ----

// The styles from the sources, the FormatsFrom document and the template of the
// document's format; documents opened here are closed again.
void BringInTocStyles(TDoc& doc, const TTocOptions& options, bool updateExisting,
                      const TTocStyleSources& sources) {
    TLoadServices& services = LoadServices();
    // Closes the document when the function ends unless OpenTemplate set Open, in which case it is
    // not this function's to delete. The import below therefore still has both documents at hand.
    struct TOpened {
        TDoc* Document = nullptr;
        bool Open = false;
        ~TOpened() {
            if (!Open) delete Document;
        }
    } formatsFrom, formatTemplate;
    const TDoc* formatsFromDocument = nullptr;
    // An update takes no styles from a FormatsFrom source, so the look just read from the old
    // table is not replaced by it. Otherwise a document handed over directly goes before one given
    // by name.
    if (!updateExisting && sources.FormatsFromDocument) {
        formatsFromDocument = sources.FormatsFromDocument;
    } else if (!updateExisting && !sources.FormatsFrom.empty()) {
        formatsFrom.Document = services.OpenTemplate(sources.FormatsFrom, formatsFrom.Open);
        formatsFromDocument = formatsFrom.Document;
    }
    // A saved document that lies in the templates folder itself gets no styles from the template
    // of its format.
    if (doc.Flag(flNeverSaved) || !services.IsInTemplatesFolder(doc.FileName)) {
        const std::string name = services.TemplateNameForFormat(doc.FormatCode);
        if (!name.empty())
            formatTemplate.Document = services.OpenTemplate(name, formatTemplate.Open);
    }
    ImportTocStyles(doc, sources.StyleSource, formatsFromDocument, formatTemplate.Document,
                    options.Levels, updateExisting);
}

void FormatTitle(TDoc& doc, int32_t paragraph) {
    const int32_t style = doc.Styles ? doc.Styles->IndexOfBuiltIn(kTocTitleId) : -1;
    if (style < 0) return;
    TParFormat format;
    format.W.fill(UNDEFINED_VALUE);
    format[paStyle] = style;
    const TDocRange range{{paragraph, 0, 0, 0}, {paragraph, 0, 0, 0}};
    doc.FormatParagraphs(nullptr, &range, format);
    doc.ClearSelection(0);
}

// Where right-aligned page numbers stand: the first column's width in a section of
// columns, else the text width of the page the caret is on.
int32_t PageNumberTabPosition(TDoc& doc, int32_t paragraph) {
    if (const TSection* section = doc.GetSectionOfParagraph(paragraph);
        section && section->Format[sfColumnCount] > 1) {
        int32_t column[5] = {};
        const int32_t width = section->GetColumnGeometry(0, column);
        if (width > 0) return width;
    }
    TPageSetup setup;
    doc.GetCaretPageSetup(setup);
    // A page 12240 wide with margins of 1800 on both sides puts the tab at 8640; margins that
    // leave next to nothing still give 180.
    return std::max(180, setup[psWidth] - setup[psLeft] - setup[psRight]);
}

void SetPageNumberTabs(TDoc& doc, int32_t first, int32_t last, uint8_t leader) {
    TTabManager* tabs = TabManager();
    if (!tabs) return;
    // Worked out before the loop, because it may depend on the caret, which the loop moves from
    // paragraph to paragraph.
    const int32_t position = PageNumberTabPosition(doc, first);
    const TCompoundFragment savedSelection(*doc.Selection);
    const TDocPosition savedCaret = doc.Caret;
    for (int32_t i = first; i <= last; ++i) {
        const TPar* p = doc.GetParagraph(i);
        const TTabTable* own = tabs->Table(p->Format[paTabs]);
        int32_t wanted = leader;
        // The leader is resolved for each paragraph separately, so entries of different levels can
        // keep different ones; a paragraph without tab stops gets dots.
        if (leader == kOwnLeader) {
            wanted = tlDots;
            if (own && own->Count() > 0) {
                int32_t at = 0, alignment = 0;
                UnpackTabStop((*own)[own->Count() - 1], at, alignment, wanted);
            }
        }
        // A paragraph whose single stop is already right-aligned with the wanted leader is left
        // alone if the stop is not beyond the text's edge. With the edge at 8640, a stop at 8000
        // stays and one at 9000 is replaced. Any other set of stops gives way to one new stop.
        if (own && own->Count() == 1) {
            int32_t at = 0, alignment = 0, ownLeader = 0;
            UnpackTabStop((*own)[0], at, alignment, ownLeader);
            if (alignment == taRight && ownLeader == wanted && at <= position) continue;
        }
        TTabTable table;
        table.AddTab(PackTabStop(position, taRight, wanted));
        doc.ClearSelection(0);
        doc.Caret = {i, 0, 0, 0};
        doc.FormatTabs(doc.DefaultTab, tabs->RegisterTable(table));
    }
    doc.Selection->Assign(savedSelection);
    doc.Caret = savedCaret;
}

} // namespace

int32_t GenerateTableOfContents(TDoc& doc, const TTocOptions& requested, bool updateExisting,
                                const TTocStyleSources& sources) {
    TTocOptions options = requested;
    std::u16string instruction;
    bool replaced = false;
    TDocPosition at = doc.HasSelection() ? doc.Selection->GetItem(0).Start : doc.Caret;
    doc.RebuildFieldIndex();
    if (TField* old = TocFieldAt(doc, at)) {
        TDocRange range;
        doc.GetFieldRange(old, range);
        // A range that ends at offset 0 takes nothing from its last paragraph: from 4:0 to 9:0,
        // the old table's last paragraph is 8. Without this the text after the table would be
        // deleted with it.
        const int32_t lastPar = range.End.Offset == 0 && range.End.Par > range.Start.Par
                                    ? range.End.Par - 1
                                    : range.End.Par;
        // Styles, instruction and look have to be read here, while the old field and its
        // paragraphs still exist; both go just below.
        if (updateExisting) {
            RestyleFromOldTable(doc, range.Start.Par, lastPar);
            instruction = old->Instruction;
            ReadOldLook(doc, *old, range, lastPar, options);
        }
        RemoveField(doc, old);
        const TPar* last = doc.GetParagraph(lastPar);
        doc.DeleteText(nullptr, {range.Start.Par, 0, 0, 0},
                       {lastPar, last ? last->CharCount() : 0, 0, 0}, 0);
        at = {range.Start.Par, 0, 0, 0};
        replaced = true;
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
        // A character count of 1 is the paragraph mark alone. Such a heading gets an entry only if
        // it is numbered, as its label then gives the entry some text.
        if (level < 1 || level > levels || (p->CharCount() <= 1 && !p->IsNumbered())) continue;
        // Styles are brought in and the table's paragraph is made at the first usable heading, so
        // a scan that finds none inserts nothing.
        if (count == 0) {
            BringInTocStyles(doc, options, updateExisting, sources);
            // An empty paragraph for the table, in Normal; the heading keeps its style.
            const int32_t style = doc.GetParagraph(i)->Format[paStyle];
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
            // Every paragraph put in above the scan moves both the heading and the limit down by
            // one. With the table and the first heading both at 4 and no title, the empty
            // paragraph moves the heading to 5 and the entry moves it to 6; the loop then goes on
            // at 7.
            ++i;
            ++last;
            if (options.ShowTitle) {
                TypeAt(doc, at, options.Title + u"\r");
                FormatTitle(doc, at.Par);
                ++count;
                ++i;
                ++last;
            }
        }
        // count is the number of the table's paragraphs so far, the title included, and so also
        // the distance from the table's start to the next entry. The empty paragraph made at the
        // start moves down with each entry and stays right below the last one.
        BuildEntry(doc, i, at.Par + count, level, options);
        ++count;
        ++i; // the entry went in before the heading
        ++last;
    }
    if (count == 0) return 0;
    const TDocPosition end{at.Par + count, 0, 0, 0};
    const TDocRange table{at, {end.Par - 1, doc.GetParagraph(end.Par - 1)->CharCount(), 0, 0}};
    // The entries take their look from the TOC styles and keep the language of their
    // headings' words; the format text typed at the caret would take has no part in them.
    doc.PushFlagOff(flTypingFormatPending);
    doc.ResetFormatToStyle(nullptr, &table, false);
    doc.ResetFormatToStyle(nullptr, &table, true);
    doc.PopFlag();
    if (options.PageNumbers && options.RightAligned)
        SetPageNumberTabs(doc, at.Par, end.Par - 1, options.Leader);
    // An updated table keeps its old instruction word for word, even where ReadOldLook changed the
    // options.
    AddFieldWithMarks(doc, fkField, ftTOC,
                      instruction.empty() ? BuildTocField(options) : instruction, at, end, 0, 0);
    if (replaced) {
        // The empty paragraph left where the old table stood.
        const TPar* rest = doc.GetParagraph(end.Par);
        // The paragraph goes only if it holds nothing but its mark and is not the last of the main
        // text.
        if (rest && rest->CharCount() <= 1 && end.Par + 1 < doc.StoryCounts[0])
            doc.DeleteText(nullptr, end, {end.Par, 1, 0, 0}, 0);
    }
    AddFieldWithMarks(doc, fkBookmark, 0, TocBookmarkName(doc), at, end, 0, INT32_MAX);
    doc.ClearSelection(0);
    const TPar* lastEntry = doc.GetParagraph(end.Par - 1);
    // Leaves the caret before the last entry's paragraph mark, inside the new field;
    // PerformTableOfContents finds the table by that caret.
    doc.GetPostActions().Caret = {end.Par - 1, lastEntry ? lastEntry->CharCount() - 1 : 0, 0, 0};
    doc.GetPostActions().Selection->Clear();
    return count;
}

void RemoveTableOfContents(TDoc& doc, TField* toc) {
    TDocRange range;
    if (!toc || !doc.GetFieldRange(toc, range)) return;
    // The inner fields are gathered before the first is removed, so the index is not walked while
    // it changes. They go from last to first and the TOC field after them; the text of the entries
    // stays in the document.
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
    // Parameters by position: 0 the options, 1 where the count is written, 2 the update flag, 3
    // the style sources. Missing options or sources fall back to default ones, and a missing 1
    // means the count is not reported.
    const TTocOptions* options = p.Get<TTocOptions>(0);
    const TTocStyleSources* sources = p.Get<TTocStyleSources>(3);
    const int32_t count =
        GenerateTableOfContents(doc, options ? *options : TTocOptions(), p.Int(2, 0) != 0,
                                sources ? *sources : TTocStyleSources());
    if (int32_t* out = p.Get<int32_t>(1)) *out = count;
}

void RemoveTableOfContentsCommand(TDoc& doc, const TOpParams&) {
    doc.CollectSelectedFields(255);
    // A copy of the list, of which the first table alone is removed when several are selected.
    const std::vector<TField*> tocs = doc.FieldIndex.Selected.Tocs;
    if (!tocs.empty()) RemoveTableOfContents(doc, tocs.front());
}

int32_t PerformTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting,
                               const TTocStyleSources& sources) {
    int32_t count = 0;
    int32_t update = updateExisting ? 1 : 0;
    doc.Perform(otGenerateTableOfContents, {&options, &count, &update, &sources});
    if (count == 0) {
        ShowInfoMessage(kNoHeadingsMessage);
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
    // The update is limited to PAGEREF fields within the table's range, so other fields of the
    // document are left as they are.
    TFieldTypeSet types = FieldTypeSetOf(ftPageRef);
    PerformJoined(doc, otUpdateFields, {nullptr, &range, &types}, kUndoNameTableOfContents);
    return count;
}

} // namespace vel

namespace vel {

std::vector<std::u16string> TableOfContentsBookmarks(TDoc& doc, TField* toc) {
    std::vector<std::u16string> names;
    TDocRange range;
    if (!toc || !doc.GetFieldRange(toc, range)) return names;
    std::vector<TField*> met;
    // Accepts null, which a link to a bookmark that is not found gives, and lists a bookmark once
    // even if several entries lead to it.
    auto add = [&](TField* bookmark) {
        if (!bookmark || std::find(met.begin(), met.end(), bookmark) != met.end()) return;
        met.push_back(bookmark);
        names.push_back(bookmark->Instruction);
    };
    const std::vector<TField*> fields = doc.FieldIndex.Fields;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TField* f = *it;
        if (f->Kind == fkField && f->Type == ftHyperlink &&
            ComparePositions(f->Start, range.Start) >= 0 &&
            ComparePositions(f->Start, range.End) < 0) {
            THyperlinkInfo link;
            ParseHyperlinkField(f->Instruction, link);
            // A link with a location but no address points into this document; links to other
            // places name no bookmark to collect.
            if (link.Address.empty() && !link.Location.empty())
                add(doc.FindBookmark(link.Location));
        } else if (f->Kind == fkBookmark && !(f->Flags & FIELD_HIDDEN_BOOKMARK) &&
                   ComparePositions(f->Start, range.Start) == 0) {
            // A visible bookmark that starts exactly where the table does counts as the table's
            // own, such as the one GenerateTableOfContents puts around it.
            add(f);
        }
    }
    return names;
}

TPerformResult PerformRemoveTableOfContents(TDoc& doc) {
    doc.CollectSelectedFields(255);
    const std::vector<TField*> tocs = doc.FieldIndex.Selected.Tocs;
    // Collected as names before the removal: afterwards the hyperlinks that lead to the bookmarks
    // are gone, and names stay usable where field pointers might not.
    std::vector<std::u16string> bookmarks =
        tocs.empty() ? std::vector<std::u16string>() : TableOfContentsBookmarks(doc, tocs.front());
    const TPerformResult result = doc.Perform(otRemoveTableOfContents);
    if (result != TPerformResult::Done || bookmarks.empty()) return result;
    const TOptionalMessage& question = OptionalMessages[kRemoveTocBookmarksMessage];
    // Any answer but yes keeps the bookmarks; the table is removed by then, and the result reports
    // that removal in either case.
    if (ShowOptionalMessage(question.Text, mtConfirmation, kRemoveTocBookmarksMessage) != mrYes)
        return result;
    for (std::u16string& name : bookmarks)
        if (doc.FindBookmark(name))
            PerformJoined(doc, otRemoveBookmark, {&name}, kUndoNameRemoveFields);
    return result;
}

} // namespace vel
