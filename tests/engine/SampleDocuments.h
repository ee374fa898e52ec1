/*
 * BuildSample fills a document with one of the named contents, using DocBuilder for each step. The
 * pattern is the same throughout: create the field, list, row or picture in the document first,
 * then add paragraphs whose runs or formats name it by handle. DocBuilder::Add is the one place
 * where paragraphs enter the document, and it keeps the story counts in step with the paragraph
 * list. The document owns what is created, and the pointers handed back are for further setup
 * only.
 */
#pragma once
// Documents built in code for the saving tests, the interop tests and the benchmarks:
// paragraphs, fields, notes, lists, tables, sections, headers and pictures put into the model
// the way the readers put them (every story paragraph ends with its mark, the main text with
// an open empty paragraph, a table row with a paragraph of its own for the row end).

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "tests/engine/RunBuilder.h"
#include "ui/FontManager.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vel::test {

// Holds a reference, so the document must outlive the builder. Sections are not created at the
// start: Break works from the document's last section, which must already exist.
class DocBuilder {
public:
    // Starts the document over with no paragraphs.
    explicit DocBuilder(TDoc& doc) : doc_(doc) {
        // The vector holds plain pointers, so the paragraphs are handed back before it is cleared.
        for (TPar* p : doc_.Paragraphs)
            TPar::Recycle(p);
        doc_.Paragraphs.clear();
        // Add computes its insert position from these counts, so they must agree with the now
        // empty paragraph list.
        for (int32_t& count : doc_.StoryCounts)
            count = 0;
        doc_.SetFlag(flSectionRangesStale, true);
        // what a reader takes when a file names no default language
        doc_.Settings.RtfDefaultLanguage = DefaultCharFormat[cfLanguage];
    }

    TDoc& Doc() { return doc_; }

    // Without a font manager each name gives index 0, so samples can still be built in programs
    // that have none.
    int32_t Font(const char* name) {
        TFontManager* fonts = FontManager();
        return fonts ? fonts->FindOrAddFont(name, 0, false) : 0;
    }

    // A paragraph at the end of a story, its run as given.
    TPar* Add(const RunBuilder& run, int32_t story = 0, const TParFormat* format = nullptr) {
        // The stories share one paragraph list, and the position just past a story's last
        // paragraph is its first index plus its count. A main text paragraph added after a
        // footnote therefore still lands in the main text and not at the end of the list.
        const int32_t at = doc_.GetStoryFirstParagraph(story) + doc_.StoryCounts[story];
        TPar* p = TPar::Allocate(&doc_);
        p->Format = format ? *format : DefaultParFormat;
        p->RunBuffer.SetData(run.Memory().Data, run.Memory().Size);
        // The companion is derived from the run, so it can only be built once the run is in place.
        p->RebuildCompanion();
        doc_.Paragraphs.insert(doc_.Paragraphs.begin() + at, p);
        ++doc_.StoryCounts[story];
        // The insert shifts the index of every paragraph behind it, so section ranges and the
        // field index have to be worked out anew.
        doc_.SetFlag(flSectionRangesStale, true);
        doc_.FieldIndex.Dirty = true;
        return p;
    }
    TPar* Para(std::string_view text, const TParFormat* format = nullptr) {
        return Add(RunBuilder().Text(text).ParMark(), 0, format);
    }
    // The open paragraph the main text ends with.
    void Finish() { Add(RunBuilder()); }

    TField* Field(uint8_t kind, uint8_t type, std::u16string instruction = {}) {
        auto field = std::make_unique<TField>(kind, type, &doc_);
        field->Instruction = std::move(instruction);
        return doc_.AddField(std::move(field));
    }

    // A reference mark in the text (its run goes where the caller puts it) and the note's
    // one paragraph in the footnote or endnote story.
    TField* Note(std::string_view text, bool endnote) {
        TField* reference = Field(fkNoteReference, 0);
        reference->Flags = FIELD_AUTO_NUMBERED;
        TField* note = Field(fkNote, 0);
        // The reference and the note point at each other, so either can be reached from the other.
        // The note also records which kind it is, matching the story its paragraph goes to: 1 for
        // a footnote, 2 for an endnote.
        note->Reference = reference;
        note->Endnote = endnote ? 1 : 0;
        reference->Note = note;
        // The note's start opens the paragraph and its end follows the paragraph mark, so the
        // field encloses the whole paragraph. The raised position covers just the number and is
        // set back to 0 before the text.
        Add(RunBuilder()
                .Start(note->Handle())
                .Attr(cfVertPos, 1)
                .Special(scNoteNumber)
                .Attr(cfVertPos, 0)
                .Text(" ")
                .Text(text)
                .ParMark()
                .End(note->Handle()),
            endnote ? 2 : 1);
        return reference;
    }

    // A header or footer story of paragraphs of text.
    TField* HeaderFooter(std::initializer_list<std::string_view> lines) {
        // One holder spans all the lines: its start goes before the first line's text and its end
        // after the last line's paragraph mark. With a single line both marks are in the same run.
        // The holder is not tied to a section here; the caller puts it in a section's HeaderFooter
        // slot.
        TField* holder = Field(fkHeaderFooter, 0);
        size_t i = 0;
        for (std::string_view line : lines) {
            RunBuilder run;
            if (i == 0) run.Start(holder->Handle());
            run.Text(line).ParMark();
            if (++i == lines.size()) run.End(holder->Handle());
            Add(run, 3);
        }
        return holder;
    }

    TAutoList* NumberedList() {
        auto list = std::make_unique<TAutoList>(&doc_);
        list->KindByte = 1;
        TListLevel& level = list->Levels[0];
        level.NumberFormat = 0;
        // The level text is a zero unit followed by a full stop. The zero is made with a count
        // because a plain literal would end at it.
        level.LevelText = std::u16string(1, u'\0') + u".";
        // The negative first indent makes a hanging indent: the first line starts at 720 - 360 =
        // 360 and the following lines at 720.
        level.ParFormat[paFirstIndent] = -360;
        level.ParFormat[paLeftIndent] = 720;
        return doc_.AddList(std::move(list));
    }

    TAutoList* BulletList() {
        auto list = std::make_unique<TAutoList>(&doc_);
        list->KindByte = 1;
        TListLevel& level = list->Levels[0];
        level.NumberFormat = 23;
        level.LevelText.assign(1, u'\u2022');
        level.ParFormat[paFirstIndent] = -360;
        level.ParFormat[paLeftIndent] = 720;
        return doc_.AddList(std::move(list));
    }

    // The values are right edges, not widths, and must ascend. With 1800, 3600 and 5400 and the
    // left edge at -108, the first cell is 1908 wide and the other two 1800 each.
    TTableRow* Row(std::initializer_list<int32_t> rightEdges) {
        auto row = std::make_unique<TTableRow>(&doc_);
        TRowFormat& f = row->Format;
        f.CellPadding = {108, 0, 108, 0};
        f.LeftEdge = -108;
        f.Shading = AUTOMATIC_COLOR;
        f.Further = {UNDEFINED_VALUE, UNDEFINED_VALUE};
        for (TBorderRec& b : f.TableBorders)
            b.Color = AUTOMATIC_COLOR;
        for (int32_t edge : rightEdges) {
            // CellCount is both the index of the new cell and the running total, so there may be
            // no more edges than Cells has room for.
            TCellRecord& cell = f.Cells[static_cast<size_t>(f.CellCount++)];
            cell.RightEdge = edge;
            cell.Further = {UNDEFINED_VALUE, UNDEFINED_VALUE, 1, 0};
            for (TBorderRec& b : cell.Borders) {
                b = {10, 1, AUTOMATIC_COLOR};
            }
        }
        // Taken before the move, which leaves the unique_ptr empty.
        TTableRow* added = row.get();
        doc_.Rows.push_back(std::move(row));
        return added;
    }

    // The cells' paragraphs and the row-end paragraph of a row.
    void Cells(TTableRow* row, std::initializer_list<std::string_view> texts) {
        // The same format marks the cell paragraphs and the row end as lying in a table. Each
        // cell's text closes with a cell end record in place of a paragraph mark, so three texts
        // give four paragraphs. Only the last one names the row, so pass as many texts as the row
        // has cells.
        TParFormat format = DefaultParFormat;
        format[paInTable] = 1;
        for (std::string_view text : texts)
            Add(RunBuilder().Text(text).Rec(ccCellEnd, 0), 0, &format);
        Add(RunBuilder().Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), 0, &format);
    }

    // A section break ending the current section; the new section follows with the format
    // given to it by the caller.
    TSection* Break(std::string_view text) {
        // Fetched before AddSection, since back() would then give the new section. The break
        // record carries the handle of the section it ends, not of the one that follows.
        TSection* ended = doc_.Sections.back().get();
        Add(RunBuilder().Text(text).Rec(ccSectionBreak, static_cast<int32_t>(ended->Handle())));
        TSection* next = doc_.AddSection();
        // The new section starts with the ended one's format, so a caller sets only what differs.
        next->AssignFormat(*ended);
        return next;
    }

    TDocObject* Picture(const std::string& file, int32_t width, int32_t height,
                        uint8_t kind = ikPng) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened raises no error here: the data is simply empty and the
        // picture object is still added, so the document keeps its structure.
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        auto picture = std::make_unique<TDocPicture>(&doc_);
        picture->Image.Kind = kind;
        picture->Image.StoreToTempFile(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
        picture->Params.GoalWidth = width;
        picture->Params.GoalHeight = height;
        TDocObject* added = picture.get();
        doc_.AddObject(std::move(picture));
        return added;
    }

private:
    TDoc& doc_;
};

// The picture the samples show (the tests' own files; programs without them show none).
inline std::string SamplePicturePath() {
#ifdef VELMORAN_TEST_DATA
    // Joined by the compiler, so the macro must be a string literal without a closing slash.
    return VELMORAN_TEST_DATA "/pictures/seed-rgb.png";
#else
    return {};
#endif
}

// The varied documents of the saving and interop tests, by name.
inline const char* const SampleNames[] = {"formatting", "lists",  "tables",  "sections",
                                          "notes",      "fields", "pictures"};

// The name must match one of SampleNames exactly; with another name the document gets just its
// open last paragraph.
inline void BuildSample(TDoc& doc, std::string_view name) {
    DocBuilder b(doc);
    // All three fonts are looked up for every sample, also for those whose text does not use them.
    const int32_t times = b.Font("Times New Roman");
    const int32_t arial = b.Font("Arial");
    const int32_t courier = b.Font("Courier New");
    if (name == "formatting") {
        // An attribute holds until a later record changes it, so each one is set back before the
        // plain text goes on. The colour has red in its low byte, which makes 0x0000FF red.
        b.Add(RunBuilder()
                  .Attr(cfFont, times)
                  .Text("Plain text with a ")
                  .Attr(cfBold, 1)
                  .Text("bold")
                  .Attr(cfBold, 0)
                  .Text(" word, ")
                  .Attr(cfItalic, 1)
                  .Text("italic")
                  .Attr(cfItalic, 0)
                  .Text(" and ")
                  .Attr(cfUnderline, 1)
                  .Attr(cfColor, 0x0000FF)
                  .Text("red underlined")
                  .Attr(cfUnderline, 0)
                  .Attr(cfColor, AUTOMATIC_COLOR)
                  .Text(" text.")
                  .ParMark());
        TParFormat centred = DefaultParFormat;
        centred[paAlignment] = 1;
        centred[paSpaceAfter] = 240;
        b.Add(RunBuilder().Attr(cfFont, arial).Attr(cfSize, 32).Text("A centred heading").ParMark(),
              0, &centred);
        // Braces and backslash have a meaning of their own in RTF, so a writer has to escape them.
        // The byte E9 lies outside ASCII, so its character depends on the font's code page.
        b.Add(RunBuilder()
                  .Attr(cfFont, courier)
                  .Text("Tab")
                  .Special(scTab)
                  .Text("stop, a dash")
                  .Special(scEmDash)
                  .Text("and ")
                  .Attr(cfHighlight, 0x00FFFF)
                  .Text("highlighted")
                  .Attr(cfHighlight, AUTOMATIC_COLOR)
                  .Text(" braces {x} and \\ backslash, caf\xE9.")
                  .ParMark());
        b.Add(RunBuilder().Text("Line one").Special(scLineBreak).Text("line two").ParMark());
    } else if (name == "lists") {
        TAutoList* numbered = b.NumberedList();
        TAutoList* bullets = b.BulletList();
        b.Para("Shopping:");
        for (const char* item : {"Bread", "Milk", "Apples"}) {
            // A paragraph joins a list through the handle in its format; consecutive items share
            // one handle. The indents repeat those of the list's first level.
            TParFormat f = DefaultParFormat;
            f[paList] = static_cast<int32_t>(numbered->Handle());
            f[paFirstIndent] = -360;
            f[paLeftIndent] = 720;
            b.Para(item, &f);
        }
        for (const char* item : {"First point", "Second point"}) {
            TParFormat f = DefaultParFormat;
            f[paList] = static_cast<int32_t>(bullets->Handle());
            f[paFirstIndent] = -360;
            f[paLeftIndent] = 720;
            b.Para(item, &f);
        }
        b.Para("After the lists.");
    } else if (name == "tables") {
        b.Para("A table follows.");
        TTableRow* first = b.Row({1800, 3600, 5400});
        // The merge runs downwards: this cell begins it, and the first cell of the second row
        // continues it with Merged alone and an empty text.
        first->Format.Cells[0].MergeFirst = first->Format.Cells[0].Merged = 1;
        first->Format.Cells[1].Shading = 0xC0C0C0;
        first->Format.Cells[2].Padding = {40, 30, 50, 60};
        b.Cells(first, {"Merged", "Grey", "Padded"});
        TTableRow* second = b.Row({1800, 3600, 5400});
        second->Format.Cells[0].Merged = 1;
        b.Cells(second, {"", "Second row", "End"});
        b.Para("After the table.");
    } else if (name == "sections") {
        // Both are attached before Break is called, while the last section is still the first one.
        doc.Sections.back()->HeaderFooter[hfOddHeader] = b.HeaderFooter({"Running header"});
        doc.Sections.back()->HeaderFooter[hfOddFooter] = b.HeaderFooter({"Page footer"});
        b.Para("The first section has one column.");
        TSection* second = b.Break("End of the first section.");
        // Changes only the new section. The break paragraph's text still belongs to the first one,
        // which keeps its single column.
        second->Format[sfColumnCount] = 2;
        second->Format[sfColumnGap] = 360;
        second->Format[sfBreakType] = 1;
        b.Para("The second section has two columns.");
        b.Para("Its text flows from one column to the next.");
    } else if (name == "notes") {
        // Made before the sentence that refers to it, because the sentence's run needs the
        // reference's handle.
        TField* reference = b.Note("The footnote's text.", false);
        b.Add(RunBuilder()
                  .Text("A sentence with a note")
                  .Start(reference->Handle())
                  .Attr(cfVertPos, 1)
                  .Special(scNoteNumber)
                  .Attr(cfVertPos, 0)
                  .End(reference->Handle())
                  .Text(" and more text.")
                  .ParMark());
        b.Para("A second paragraph.");
    } else if (name == "fields") {
        TField* page = b.Field(fkField, ftPage, u"PAGE");
        TField* link = b.Field(fkField, ftHyperlink, u"HYPERLINK \"http://example.com/\"");
        // A bookmark uses the same Instruction member as the fields, here without any type.
        TField* mark = b.Field(fkBookmark, 0, u"place");
        b.Add(RunBuilder()
                  .Text("Page ")
                  .Start(page->Handle())
                  .Text("1")
                  .End(page->Handle())
                  .Text(" of the document.")
                  .ParMark());
        b.Add(RunBuilder()
                  .Text("Visit ")
                  .Start(link->Handle())
                  .Attr(cfUnderline, 1)
                  .Text("the site")
                  .Attr(cfUnderline, 0)
                  .End(link->Handle())
                  .Text(" and the ")
                  .Start(mark->Handle())
                  .Text("marked place")
                  .End(mark->Handle())
                  .Text(".")
                  .ParMark());
    } else if (name == "pictures") {
        TDocObject* picture = b.Picture(SamplePicturePath(), 1440, 960);
        b.Para("A picture follows.");
        // The picture's place in the text is set by this record and not by when the object was
        // created.
        b.Add(RunBuilder().Rec(ccObject, static_cast<int32_t>(picture->Handle())).ParMark());
        b.Para("A picture came before.");
    }
    b.Finish();
}

} // namespace vel::test
