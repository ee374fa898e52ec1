/*
 * Turns a document into plain text that tests can compare, and checks its run buffers.
 * DumpDocument maps handles to list positions once and then lets the chosen parts append to one
 * string, so two documents with different handles can still give the same text. Paragraph content
 * comes from the run buffer, in which a nonzero byte is text and a zero byte starts a record of
 * RECORD_SIZE bytes. The dumping functions leave the document as it is, but CanonicalizeParagraph
 * rewrites a paragraph and RoundTripDump does so for the whole document. RoundTripDump also
 * removes details from the text that its comparison is not meant to cover.
 */
#include "tests/engine/DocumentDump.h"

#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <vector>

namespace vel::test {

namespace {

// Indexed by character format word, so the order must follow the word constants. A word added
// without a name here would leave a null pointer, from which CharWord would build a string.
const char* const CharWordNames[CHAR_FORMAT_WORDS] = {
    "f",  "fs",    "b",     "i",    "strike", "dstrike", "ul",   "ulc",
    "cs", "scaps", "caps",  "shad", "outl",   "embo",    "impr", "cf",
    "hl", "vpos",  "scale", "spc",  "pos",    "kern",    "lang"};

// The same rule for paragraph format words, which ParWord looks up.
const char* const ParWordNames[PAR_FORMAT_WORDS] = {
    "fi",     "li", "sl", "slmult", "ri",    "q",       "keepn", "keep", "pagebb", "widctl",
    "nohyph", "sb", "sa", "ctxsp",  "style", "outline", "tabs",  "list", "lvl",    "intbl"};

// Null means that the code has no name. The callers then print the number, so an unexpected code
// still shows in the dump.
const char* SpecialName(int code) {
    switch (code) {
    case scParagraphMark:
        return "par";
    case scColumnBreak:
        return "column";
    case scLineBreak:
        return "line";
    case scPageBreak:
        return "page";
    case scTab:
        return "tab";
    case scNonBreakingSpace:
        return "nbsp";
    case scNonBreakingHyphen:
        return "nbhyphen";
    case scEmDash:
        return "emdash";
    case scEnDash:
        return "endash";
    case scOptionalHyphen:
        return "opthyphen";
    case scNoteNumber:
        return "note";
    case scEnSpace:
        return "enspace";
    case scEmSpace:
        return "emspace";
    case scQuarterEmSpace:
        return "qmspace";
    default:
        return nullptr;
    }
}

std::string Format(const char* pattern, long long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// For values that may be unset. A plain to_string would print the marker as if it were a real
// number.
std::string Number(int32_t v) {
    return v == UNDEFINED_VALUE ? std::string("undef") : std::to_string(v);
}

std::string Color(int32_t v) {
    // Both markers are tested before the bytes are taken apart, or they would come out as ordinary
    // colours.
    if (v == UNDEFINED_VALUE) return "undef";
    if (v == AUTOMATIC_COLOR) return "auto";
    const uint32_t c = static_cast<uint32_t>(v);
    char buffer[16];
    // Red is in the low byte and is printed first, so 0x123456 becomes 563412.
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                  (c >> 16) & 0xFF);
    return buffer;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, a byte above 127 would be negative and fail the range test below
        // for the wrong reason, so it is read as unsigned.
        const uint8_t c = static_cast<uint8_t>(ch);
        // Quotes and backslashes are escaped so that the end of a quoted text can be found again,
        // which the patterns in RoundTripDump rely on.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 32 && c < 127) {
            out += ch;
        } else {
            out += Format("\\x%02X", c);
        }
    }
    return out + "\"";
}

// Works on single UTF-16 units: a character outside the basic plane shows as two escapes, one for
// each half of its surrogate pair.
std::string Quoted(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else if (c < 256) {
            out += Format("\\x%02X", c);
        } else {
            out += Format("\\u%04X", c);
        }
    }
    return out + "\"";
}

// Handles to places in the document's lists.
class TIndex {
public:
    // The positions are taken once. After objects, fields or rows are added or removed a new index
    // is needed, or the numbers shown no longer fit the lists.
    explicit TIndex(const TDoc& doc) {
        for (size_t i = 0; i < doc.Fields.size(); ++i)
            fields_[doc.Fields[i]->Handle()] = static_cast<int32_t>(i);
        for (size_t i = 0; i < doc.Objects.size(); ++i)
            objects_[doc.Objects[i]->Handle()] = static_cast<int32_t>(i);
        for (size_t i = 0; i < doc.Rows.size(); ++i)
            rows_[doc.Rows[i]->Handle()] = static_cast<int32_t>(i);
        for (size_t i = 0; i < doc.Sections.size(); ++i)
            sections_[doc.Sections[i]->Handle()] = static_cast<int32_t>(i);
        for (size_t i = 0; i < doc.Lists.size(); ++i)
            lists_[doc.Lists[i]->Handle()] = static_cast<int32_t>(i);
    }
    std::string Field(uint32_t h) const { return Name(fields_, h); }
    // A null pointer reads "none", while a handle that is not in the list reads "?" with its
    // number.
    std::string Field(const TField* f) const { return f ? Field(f->Handle()) : "none"; }
    std::string Object(uint32_t h) const { return Name(objects_, h); }
    std::string Object(const TDocObject* o) const { return o ? Object(o->Handle()) : "none"; }
    std::string Row(uint32_t h) const { return Name(rows_, h); }
    std::string Section(uint32_t h) const { return Name(sections_, h); }
    std::string List(uint32_t h) const { return Name(lists_, h); }

private:
    static std::string Name(const std::map<uint32_t, int32_t>& map, uint32_t h) {
        auto it = map.find(h);
        // A handle that leads nowhere is printed and not treated as an error: 0x1f gives "?1f",
        // and a known one gives its place, such as "#3".
        return it == map.end() ? Format("?%llx", h) : "#" + std::to_string(it->second);
    }
    std::map<uint32_t, int32_t> fields_, objects_, rows_, sections_, lists_;
};

// Font indexes depend on the order in which fonts were registered, so name and character set are
// shown. Without a font manager or a matching font the bare index is all there is.
std::string FontName(int32_t index) {
    const TFontManager* fonts = FontManager();
    const TRegFont* font = fonts ? fonts->GetRegFont(index) : nullptr;
    if (!font) return Number(index);
    return font->Name + "/" + std::to_string(font->CharacterSet);
}

// The word must be a valid index into the names. RunText passes record codes here after
// IsAttributeCode has accepted them, so an attribute's code is also its format word.
std::string CharWord(int word, int32_t v) {
    std::string value;
    if (v == UNDEFINED_VALUE)
        value = "undef";
    else if (word == cfFont)
        value = FontName(v);
    else if (word == cfColor || word == cfHighlight || word == cfUnderlineColor)
        value = Color(v);
    else
        value = std::to_string(v);
    return std::string(CharWordNames[word]) + "=" + value;
}

// Table numbers, like font indexes, say little by themselves, so the stops are written out. A left
// stop at 720 and a right stop at 1440 with leader 1 give "[720l,1440r.1]".
std::string TabStops(int32_t table) {
    const TTabManager* tabs = TabManager();
    const TTabTable* t = tabs ? tabs->Table(table) : nullptr;
    if (!t) return std::to_string(table);
    static const char aligns[] = "lcrdb?6";
    std::string out = "[";
    for (int32_t i = 0; i < t->Count(); ++i) {
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop((*t)[i], position, alignment, leader);
        if (i) out += ",";
        // Alignments above 6 share the last letter, which keeps the index inside the string.
        out += std::to_string(position) + aligns[std::min(alignment, 6)];
        if (leader) out += "." + std::to_string(leader);
    }
    return out + "]";
}

std::string ParWord(const TIndex& index, int word, int32_t v) {
    std::string value;
    if (v == UNDEFINED_VALUE)
        value = "undef";
    else if (word == paTabs)
        value = TabStops(v);
    else if (word == paList)
        value = v == 0 ? "none" : index.List(static_cast<uint32_t>(v));
    else
        value = std::to_string(v);
    return std::string(ParWordNames[word]) + "=" + value;
}

// Words that differ from the base (all set words when base is null).
std::string CharFormatText(const TCharFormat& f, const TCharFormat* base) {
    std::string out;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
        // With a base, equal words are skipped, and a word that is unset here but set in the base
        // still shows as "undef". Without a base, unset words are skipped.
        if (base ? f[w] == (*base)[w] : f[w] == UNDEFINED_VALUE) continue;
        if (!out.empty()) out += ' ';
        out += CharWord(w, f[w]);
    }
    return out;
}

// Works as CharFormatText does, but needs the index because a paragraph's list is stored as a
// handle.
std::string ParFormatText(const TIndex& index, const TParFormat& f, const TParFormat* base) {
    std::string out;
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w) {
        if (base ? f[w] == (*base)[w] : f[w] == UNDEFINED_VALUE) continue;
        if (!out.empty()) out += ' ';
        out += ParWord(index, w, f[w]);
    }
    return out;
}

// Text bytes gather until a record arrives, so neighbouring characters form one quoted piece. The
// letters ab, a bold record and the letter c give "ab" <b=1> "c".
std::string RunText(const TIndex& index, const TPar& p) {
    std::string out, text;
    auto flush = [&] {
        if (text.empty()) return;
        if (!out.empty()) out += ' ';
        out += Quoted(text);
        text.clear();
    };
    // Pending text goes out first, or it would appear after the record that follows it.
    auto item = [&](const std::string& s) {
        flush();
        if (!out.empty()) out += ' ';
        out += s;
    };
    const uint8_t* bytes = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t at = 0; at < size;) {
        if (bytes[at] != 0) {
            text += static_cast<char>(bytes[at++]);
            continue;
        }
        // Too few bytes are left for a record. Stopping here keeps the code and value from being
        // read past the end of the buffer.
        if (size - at < RECORD_SIZE) {
            item("<cut>");
            break;
        }
        const uint8_t code = RecordCode(bytes + at);
        const int32_t value = RecordValue(bytes + at);
        const uint32_t handle = static_cast<uint32_t>(value);
        // Moved on before the record is looked at, so that each way out of the loop body below
        // continues at the next one.
        at += RECORD_SIZE;
        // Attribute records are formatted as key and value in angle brackets, while the other
        // records below stand for something in the text and get square brackets.
        if (IsAttributeCode(code)) {
            item("<" + CharWord(code, value) + ">");
            continue;
        }
        switch (code) {
        case ccSpecialChar:
            // The low byte selects the name, but when there is none the whole value is printed.
            if (const char* name = SpecialName(value & 0xFF))
                item(std::string("[") + name + "]");
            else
                item("[special " + std::to_string(value) + "]");
            break;
        case ccWideChar:
            item(Format("[u+%04llX]", static_cast<uint16_t>(value)));
            break;
        case ccSectionBreak:
            item("[sect " + index.Section(handle) + "]");
            break;
        case ccCellEnd:
            item("[cell]");
            break;
        case ccRowEnd:
            item("[row " + index.Row(handle) + "]");
            break;
        case ccObject:
            item("[object " + index.Object(handle) + "]");
            break;
        case ccOleObject:
            item("[ole " + index.Object(handle) + "]");
            break;
        case ccMarkStart:
            item("[start " + index.Field(handle) + "]");
            break;
        case ccMarkEnd:
            item("[end " + index.Field(handle) + "]");
            break;
        default:
            // An unknown code is shown by number, so that damaged or new records do not vanish
            // from the dump.
            item("[code " + std::to_string(code) + "]");
            break;
        }
    }
    // Text after the last record has nothing behind it to push it out.
    flush();
    return out;
}

void DumpParagraphs(std::string& out, const TDoc& doc, const TIndex& index) {
    // Only words that differ from the default format are shown, so a plain paragraph has no braces
    // at all.
    TParFormat base = DefaultParFormat;
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
        const TPar& p = *doc.GetParagraph(i);
        out += "paragraph " + std::to_string(i) + " story " +
               std::to_string(doc.GetStoryOfParagraph(i));
        const std::string format = ParFormatText(index, p.Format, &base);
        if (!format.empty()) out += " {" + format + "}";
        out += "\n  " + RunText(index, p) + "\n";
    }
}

std::string Border(const TBorderRec& b) {
    return std::to_string(b.Style) + "/" + std::to_string(b.Width) + "/" + Color(b.Color);
}

// The names array needs at least count entries. Table rows pass six borders and cells four, both
// with the same names, so the first four must mean the same side in both.
void DumpBorders(std::string& out, const TBorderRec* borders, int count, const char* const* names) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const TBorderRec& b = borders[i];
        // A border without style, width or colour of its own is left out, and if that holds for
        // the whole set, so is the word "borders".
        if (b.Style == 0 && b.Width == 0 && b.Color == AUTOMATIC_COLOR) continue;
        text += std::string(" ") + names[i] + "=" + Border(b);
    }
    if (!text.empty()) out += " borders" + text;
}

void DumpSections(std::string& out, const TDoc& doc, const TIndex& index) {
    // The order must match the header and footer slots of a section, since the slot number picks
    // the name.
    static const char* const slotNames[] = {"evenheader", "header",      "evenfooter",
                                            "footer",     "firstheader", "firstfooter"};
    for (size_t i = 0; i < doc.Sections.size(); ++i) {
        const TSection& s = *doc.Sections[i];
        const TPageSetup& p = s.PageSetup;
        out += "section #" + std::to_string(i) + " break=" + std::to_string(s.Format[sfBreakType]) +
               " page=" + std::to_string(p[psWidth]) + "x" + std::to_string(p[psHeight]) +
               " margins=" + std::to_string(p[psLeft]) + "," + std::to_string(p[psRight]) + "," +
               std::to_string(p[psTop]) + "," + std::to_string(p[psBottom]) +
               " hf=" + std::to_string(p[psHeaderDistance]) + "," +
               std::to_string(p[psFooterDistance]) + " text=" + std::to_string(p[psTextWidth]);
        if (p[psLandscape]) out += " landscape";
        if (p.MirrorMargins()) out += " mirror";
        if (p.DifferentOddEven()) out += " facing";
        if (p.DifferentFirstPage()) out += " titlepg";
        if (p.NoEndnotesHere()) out += " noendnotes";
        if (s.FullySaved) out += " fullysaved";
        out += "\n  columns=" + std::to_string(s.Format[sfColumnCount]) +
               (s.Format[sfEqualColumns] ? " equal" : " own") +
               " gap=" + std::to_string(s.Format[sfColumnGap]);
        // Own widths matter only when the columns are not equal. The count is held between 1 and
        // MAX_COLUMNS, so a wrong count in a file cannot lead past the column table.
        if (!s.Format[sfEqualColumns])
            for (int32_t c = 0; c < std::clamp(s.Format[sfColumnCount], 1, MAX_COLUMNS); ++c)
                out += " " + std::to_string(s.Format.Column(c, clWidth)) + "+" +
                       std::to_string(s.Format.Column(c, clGap));
        if (s.Format[sfLineBetween] == 1) out += " linebetween";
        out += " pagenumbers=" + std::to_string(s.FirstPageNumber) + "/" +
               std::to_string(s.PageNumberFormat);
        // Position, number format, start number and restart rule, in this order, for both kinds of
        // notes.
        auto notes = [](const TNoteSettings& n) {
            return std::to_string(n.Position) + "/" + std::to_string(n.NumberFormat) + "/" +
                   std::to_string(n.StartNumber) + "/" + std::to_string(n.Restart);
        };
        out += "\n  footnotes=" + notes(s.Footnotes) + " endnotes=" + notes(s.Endnotes);
        for (int slot = 0; slot < HEADER_FOOTER_SLOTS; ++slot)
            if (s.HeaderFooter[static_cast<size_t>(slot)])
                out += std::string(" ") + slotNames[slot] + "=" +
                       index.Field(s.HeaderFooter[static_cast<size_t>(slot)]);
        out += "\n";
    }
}

void DumpRows(std::string& out, const TDoc& doc) {
    static const char* const rowBorders[] = {"l", "t", "r", "b", "h", "v"};
    for (size_t i = 0; i < doc.Rows.size(); ++i) {
        const TRowFormat& f = doc.Rows[i]->Format;
        out += "row #" + std::to_string(i) + " left=" + std::to_string(f.LeftEdge) +
               " height=" + std::to_string(f.RowHeight) + " align=" + std::to_string(f.Alignment) +
               " padding=" + std::to_string(f.CellPadding[0]) + "," +
               std::to_string(f.CellPadding[1]) + "," + std::to_string(f.CellPadding[2]) + "," +
               std::to_string(f.CellPadding[3]) + " width=" + std::to_string(f.PreferredWidth);
        if (f.CantSplit) out += " cantsplit";
        if (f.HeadingRow) out += " heading";
        out += " shading=" + Color(f.Shading) + "/" + Color(f.Further[fwPatternColor]) + "/" +
               Number(f.Further[fwShadingPercent]);
        DumpBorders(out, f.TableBorders.data(), 6, rowBorders);
        out += "\n";
        // The second limit guards the fixed array of cells against a count that is larger than the
        // array.
        for (int32_t c = 0; c < f.CellCount && c < MAX_ROW_CELLS; ++c) {
            const TCellRecord& cell = f.Cells[c];
            // The right edge and the paddings go through Number because a cell may leave them
            // unset.
            out += "  cell " + std::to_string(c) + " right=" + Number(cell.RightEdge) +
                   " padding=" + Number(cell.Padding[0]) + "," + Number(cell.Padding[1]) + "," +
                   Number(cell.Padding[2]) + "," + Number(cell.Padding[3]) +
                   " valign=" + std::to_string(cell.VerticalAlignment);
            if (cell.MergeFirst) out += " mergefirst";
            if (cell.Merged) out += " merged";
            if (cell.RelativeWidth) out += " relative";
            out += " shading=" + Color(cell.Shading) + "/" + Color(cell.Further[fwPatternColor]) +
                   "/" + Number(cell.Further[fwShadingPercent]);
            DumpBorders(out, cell.Borders.data(), 4, rowBorders);
            out += "\n";
        }
    }
}

void DumpFields(std::string& out, const TDoc& doc, const TIndex& index) {
    for (size_t i = 0; i < doc.Fields.size(); ++i) {
        const TField& f = *doc.Fields[i];
        out += "field #" + std::to_string(i) + " kind=" + std::to_string(f.Kind) +
               " type=" + std::to_string(f.Type) + " " + Quoted(f.Instruction);
        if (f.Flags) out += " flags=" + std::to_string(f.Flags);
        // These links are handles and 0 means none. The others are printed as places in this same
        // list, so "#2" is the field on the line "field #2".
        if (f.Reference) out += " reference=" + index.Field(f.Reference);
        if (f.Note) out += " note=" + index.Field(f.Note);
        if (f.Endnote) out += " endnote";
        out += "\n";
    }
}

void DumpObjects(std::string& out, const TDoc& doc) {
    // The image kind is the index here, so the order must match ikMetafile, ikPng and ikJpeg.
    // Kinds from 3 up are printed as "?".
    static const char* const kinds[] = {"metafile", "png", "jpeg"};
    for (size_t i = 0; i < doc.Objects.size(); ++i) {
        const TDocObject& o = *doc.Objects[i];
        // The class decides between "ole" and "picture", and the same pointer later tells whether
        // there are OLE values to print.
        const auto* ole = dynamic_cast<const TDocOLEObject*>(&o);
        const TDocObjFormatParams& p = o.Params;
        out += "object #" + std::to_string(i) + (ole ? " ole" : " picture");
        // Just the length is printed: two pictures of the same kind and length look alike in the
        // dump even if their bytes differ.
        const std::vector<uint8_t> data = o.Image.ReadData();
        out += std::string(" ") + (o.Image.Kind < 3 ? kinds[o.Image.Kind] : "?") +
               " data=" + std::to_string(data.size());
        if (o.Image.Kind == ikMetafile)
            out += " wmf=" + std::to_string(o.Image.MetafileFlag) +
                   " mode=" + std::to_string(o.Image.MappingMode) +
                   " size=" + std::to_string(o.Image.MetafileWidth) + "x" +
                   std::to_string(o.Image.MetafileHeight);
        out += " goal=" + std::to_string(p.GoalWidth) + "x" + std::to_string(p.GoalHeight) +
               " scale=" + std::to_string(p.ScaleX) + "x" + std::to_string(p.ScaleY);
        if (p.FitToPage) out += " fit";
        // Properties are written as "p", id, "=" and value. One pattern in RoundTripDump looks for
        // this form, so the two have to change together.
        for (const auto& [id, value] : p.Properties)
            out += " p" + std::to_string(id) + "=" + std::to_string(value);
        if (ole)
            out += " kind=" + std::to_string(ole->Kind) + " size=" + std::to_string(ole->Width) +
                   "x" + std::to_string(ole->Height) + " class=" + Quoted(ole->ClassName) +
                   " name=" + Quoted(ole->ObjectName) +
                   " objdata=" + std::to_string(ole->Data.size());
        out += "\n";
    }
}

void DumpLists(std::string& out, const TDoc& doc, const TIndex& index) {
    for (size_t i = 0; i < doc.Lists.size(); ++i) {
        const TAutoList& l = *doc.Lists[i];
        out += "list #" + std::to_string(i) + " id=" + std::to_string(l.ListId) +
               (l.IsSingleLevel() ? " single" : " multi") + " numbers=[";
        for (size_t k = 0; k < l.SourceNumbers.size(); ++k)
            out += (k ? "," : "") + std::to_string(l.SourceNumbers[k]);
        out += "]\n";
        for (int32_t level = 0; level < TAutoList::LEVEL_COUNT; ++level) {
            const TListLevel& v = l.Levels[static_cast<size_t>(level)];
            // Both formats are set to wholly undefined, so that the comparison below finds levels
            // which set no format word at all.
            TListLevel fresh;
            fresh.CharFormat = UndefinedCharFormat;
            fresh.ParFormat = UndefinedParFormat;
            // A level that is at its defaults in these values is not printed. Alignment, follow,
            // legal numbering, the restart limit and the previous-levels mark are not asked about:
            // they appear only when something else makes the level show.
            const bool plain = v.StartNumber == 1 && v.NumberFormat == 0 && v.LevelText.empty() &&
                               v.CharFormat == fresh.CharFormat && v.ParFormat == fresh.ParFormat &&
                               !v.PictureBullet && v.PendingPicture < 0 && v.TextBefore.empty() &&
                               v.TextAfter.empty() && !v.NoRestart;
            if (plain) continue;
            out += "  level " + std::to_string(level) + " start=" + Number(v.StartNumber) +
                   " nfc=" + Number(v.NumberFormat) + " jc=" + Number(v.Alignment) +
                   " follow=" + std::to_string(v.Follow) + " text=" + Quoted(v.LevelText);
            if (v.Legal) out += " legal";
            if (v.NoRestart) out += " norestart";
            if (v.RestartLimit) out += " restartlimit=" + std::to_string(v.RestartLimit);
            if (v.PreviousLevels) out += " prev";
            if (!v.TextBefore.empty()) out += " before=" + Quoted(v.TextBefore);
            if (!v.TextAfter.empty()) out += " after=" + Quoted(v.TextAfter);
            if (v.PictureBullet) out += " picture=" + index.Object(v.PictureBullet);
            // Zero is a valid number here and a negative one means none, unlike the picture handle
            // above, where 0 means none.
            if (v.PendingPicture >= 0) out += " pending=" + std::to_string(v.PendingPicture);
            const std::string c = CharFormatText(v.CharFormat, nullptr);
            const std::string p = ParFormatText(index, v.ParFormat, nullptr);
            if (!c.empty()) out += " char{" + c + "}";
            if (!p.empty()) out += " par{" + p + "}";
            out += "\n";
        }
    }
}

void DumpStyles(std::string& out, const TDoc& doc, const TIndex& index) {
    if (!doc.Styles) return;
    for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
        const TStyle& s = *doc.Styles->Get(i);
        out += "style " + std::to_string(i) + " " + Quoted(s.Name) +
               " id=" + std::to_string(s.SourceId) + " builtin=" + std::to_string(s.BuiltInId) +
               " base=" + std::to_string(s.BaseStyle) + " next=" + std::to_string(s.NextStyle);
        if (s.HotKey) out += Format(" hotkey=%04llX", s.HotKey);
        // A copy, because two words are changed for printing and the document must stay as it is.
        TParFormat par = s.ParFormat;
        par[paStyle] = UNDEFINED_VALUE; // its own index, shown already
        // No list and an unset list are shown alike, so a style that says "no list" outright does
        // not count as a difference.
        if (par[paList] == 0) par[paList] = UNDEFINED_VALUE;
        const std::string c = CharFormatText(s.CharFormat, nullptr);
        const std::string p = ParFormatText(index, par, nullptr);
        if (!c.empty()) out += " char{" + c + "}";
        if (!p.empty()) out += " par{" + p + "}";
        out += "\n";
    }
}

void DumpSettings(std::string& out, const TDoc& doc) {
    const TDocSettings& s = doc.Settings;
    out += "document tab=" + std::to_string(doc.DefaultTab) +
           " lang=" + std::to_string(s.DefaultLanguage) +
           " rtflang=" + std::to_string(s.RtfDefaultLanguage) +
           " widow=" + std::to_string(s.DefaultWidowControl) +
           " hyphen=" + std::to_string(doc.Hyphenation.Automatic) + "/" +
           std::to_string(doc.Hyphenation.Capitals) + "/" +
           std::to_string(doc.Hyphenation.ConsecutiveLimit) + "/" +
           std::to_string(doc.Hyphenation.Zone) + " zoom=" + std::to_string(doc.Zoom) + "/" +
           std::to_string(doc.ZoomMode) + " separators=" + std::to_string(doc.NoteSeparators);
    if (s.DavevuVode) out += " davevuvode";
    if (s.TableSelectionType) out += " tablesel=" + std::to_string(s.TableSelectionType);
    // If one of the three is set, they are printed together, so the reader can tell which of them
    // is zero.
    if (s.WritingTarget || s.WritingTargetUnit || s.WritingTargetBase)
        out += " target=" + std::to_string(s.WritingTarget) + "/" +
               std::to_string(s.WritingTargetUnit) + "/" + std::to_string(s.WritingTargetBase);
    out += " stories=" + std::to_string(doc.StoryCounts[0]) + "," +
           std::to_string(doc.StoryCounts[1]) + "," + std::to_string(doc.StoryCounts[2]) + "," +
           std::to_string(doc.StoryCounts[3]);
    if (!doc.FileName.empty()) out += " file=" + Quoted(doc.FileName);
    out += "\n";
    const TDocProps& p = doc.Props;
    // Gathered apart from the output, so that a document without properties gets no line for them.
    std::string props;
    auto text = [&](const char* name, const std::u16string& value) {
        if (!value.empty()) props += std::string(" ") + name + "=" + Quoted(value);
    };
    text("title", p.Title);
    text("subject", p.Subject);
    text("author", p.Author);
    text("operator", p.LastModifiedBy);
    text("keywords", p.Keywords);
    text("comments", p.Comments);
    auto date = [&](const char* name, double value) {
        // A date of 0 means not set. Formatting it would print a date nobody entered.
        if (value != 0) props += std::string(" ") + name + "=" + DateTimeToIso8601(value);
    };
    date("created", p.Created);
    date("modified", p.Modified);
    date("printed", p.LastPrinted);
    if (!props.empty()) out += "properties" + props + "\n";
}

} // namespace

std::string QuotedText(std::string_view text) {
    return Quoted(text);
}

// Builds the index anew for each call, which takes time in step with the size of the document. For
// many paragraphs DumpDocument, with its single index, does less work.
std::string DumpRunBuffer(const TDoc& doc, const TPar& paragraph) {
    return RunText(TIndex(doc), paragraph);
}

std::string DumpText(const TDoc& doc) {
    std::string out;
    // Main text only: the first story count says how many paragraphs belong to it, and the second
    // limit covers a count that is larger than the list.
    for (int32_t i = 0; i < doc.StoryCounts[0] && i < doc.ParagraphCount(); ++i) {
        const TPar& p = *doc.GetParagraph(i);
        for (int32_t c = 0; c < p.CharCount(); ++c) {
            // The companion buffer has one byte for each character. Values from 32 up are text and
            // lower ones are special codes, so a, tab, b and the paragraph mark give "a[tab]b" and
            // a new line.
            const uint8_t b = p.Companion.Bytes()[c];
            if (b >= 32)
                out += static_cast<char>(b);
            else if (b == scParagraphMark)
                continue;
            else if (const char* name = SpecialName(b))
                out += std::string("[") + name + "]";
            else
                out += "[" + std::to_string(b) + "]";
        }
        out += "\n";
    }
    return out;
}

std::u16string DumpWideText(const TDoc& doc) {
    std::u16string out;
    TMemory wide;
    for (int32_t i = 0; i < doc.StoryCounts[0] && i < doc.ParagraphCount(); ++i) {
        const TPar& p = *doc.GetParagraph(i);
        // The buffer is shared by all rounds of the loop, but the pointer to its units is taken
        // again after each build, as a longer paragraph may move it.
        BuildWideTextUnits(p.RunBuffer.Bytes(), p.RunBuffer.Size, p.CharCount(), wide);
        const auto* units = reinterpret_cast<const char16_t*>(wide.Bytes());
        for (int32_t c = 0; c < p.CharCount(); ++c) {
            const uint8_t kind = p.Companion.Bytes()[c];
            // The companion byte says what kind of character stands at a place, and the wide
            // buffer holds the character at the same place. scWideChar is below 32 and would
            // otherwise be printed as a special code.
            if (kind >= 32 || kind == scWideChar) {
                out += units[c];
            } else if (kind != scParagraphMark) {
                const char* name = SpecialName(kind);
                const std::string text =
                    name ? std::string("[") + name + "]" : "[" + std::to_string(kind) + "]";
                out.append(text.begin(), text.end());
            }
        }
        out += u'\n';
    }
    return out;
}

// Returns an empty text when all paragraphs pass, otherwise a message about the first one that
// does not.
std::string CheckRunBuffers(const TDoc& doc) {
    const int32_t lastMain = doc.StoryCounts[0] - 1;
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
        const TPar& p = *doc.GetParagraph(i);
        const std::span<const uint8_t> bytes(p.RunBuffer.Bytes(),
                                             static_cast<size_t>(p.RunBuffer.Size));
        TRunBufferError error = ValidateRunBuffer(bytes, true, &doc);
        // Just the last paragraph of the main text gets a second try with the flag off. With an
        // empty main story lastMain is -1 and no paragraph qualifies.
        if (!error.Ok() && i == lastMain) error = ValidateRunBuffer(bytes, false, &doc);
        if (!error.Ok())
            return "paragraph " + std::to_string(i) + ": " + RunBufferStatusText(error.Status) +
                   " at " + std::to_string(error.Offset);
        TMemory companion;
        // The companion is built again from the run buffer and compared with the stored one. This
        // finds edits that changed the run buffer and left the companion behind.
        BuildCompanionBuffer(bytes.data(), p.RunBuffer.Size, companion);
        if (companion.View() != p.Companion.View())
            return "paragraph " + std::to_string(i) + ": the companion buffer does not match";
    }
    return {};
}

std::string DumpDocument(const TDoc& doc, uint32_t parts) {
    // Built before the first part is written and shared by the parts that print handles.
    const TIndex index(doc);
    std::string out;
    // The bits choose the parts but not their order: the same parts come out in the same sequence
    // however the mask was put together.
    if (parts & dpDocument) DumpSettings(out, doc);
    if (parts & dpStyles) DumpStyles(out, doc, index);
    if (parts & dpLists) DumpLists(out, doc, index);
    if (parts & dpSections) DumpSections(out, doc, index);
    if (parts & dpRows) DumpRows(out, doc);
    if (parts & dpFields) DumpFields(out, doc, index);
    if (parts & dpObjects) DumpObjects(out, doc);
    if (parts & dpParagraphs) DumpParagraphs(out, doc, index);
    return out;
}

void CanonicalizeParagraph(TPar& p) {
    // The mark is taken off before the call, so a paragraph already marked as normalized goes
    // through it again.
    p.Flags &= static_cast<uint16_t>(~pfNormalized);
    p.NormalizeControls();
    // Taken after normalizing, which may change the buffer and its size.
    uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            ++o;
            continue;
        }
        int32_t end = o;
        // Finds the end of a row of attribute records with no text between them. The size test
        // comes first, so a record cut off at the end is not read.
        while (end + RECORD_SIZE <= size && b[end] == 0 && IsAttributeCode(RecordCode(b + end)))
            end += RECORD_SIZE;
        if (end == o) {
            // Another kind of record is stepped over whole, as its value bytes could otherwise be
            // mistaken for text or for the start of a record.
            o += RECORD_SIZE;
            continue;
        }
        // Copied out first, since writing them back in a new order would overwrite records that
        // are still to be moved. Their number and length stay the same, so the buffer keeps its
        // size.
        std::vector<std::string> records;
        for (int32_t r = o; r < end; r += RECORD_SIZE)
            records.emplace_back(reinterpret_cast<const char*>(b + r), RECORD_SIZE);
        // Sorts by the byte after the zero marker. Records with the same code keep their order, so
        // the last of them still takes effect, while size-then-bold and bold-then-size end up the
        // same.
        std::stable_sort(records.begin(), records.end(),
                         [](const std::string& x, const std::string& y) { return x[1] < y[1]; });
        for (size_t k = 0; k < records.size(); ++k)
            std::memcpy(b + o + k * RECORD_SIZE, records[k].data(), RECORD_SIZE);
        o = end;
    }
}

std::string RoundTripDump(TDoc& doc) {
    // This rewrites the paragraphs of the document passed in, so a caller that needs the original
    // attribute order has to look at it before.
    for (TPar* p : doc.Paragraphs)
        CanonicalizeParagraph(*p);
    std::string dump = DumpDocument(doc);
    // Replaces each match in the whole dump. Patterns with a group put it back through $1, to keep
    // the part that identifies the line.
    auto drop = [&](const std::string& pattern, const char* by = "") {
        dump = std::regex_replace(dump, std::regex(pattern), by);
    };
    // a quoted text, which may hold quotes of its own escaped
    const std::string quoted = "\"(?:[^\"\\\\]|\\\\.)*\"";
    drop(" file=" + quoted);
    drop(" davevuvode| tablesel=[0-9]+");
    // List and style ids may differ between two documents that are otherwise equal, so the number
    // goes and the place in the list stays.
    drop("(list #[0-9]+) id=-?[0-9]+", "$1");
    drop(" numbers=\\[[0-9,]*\\]");
    drop("(style [0-9]+ " + quoted + ") id=-?[0-9]+", "$1");
    drop(" (before|after)=" + quoted);
    drop(" fullysaved");
    // An object with this property set to 1 loses its goal size. The dot does not match a line
    // end, so the property must be on the same line as the size.
    drop("goal=[0-9]+x[0-9]+( .*p948=1)", "$1");
    std::string out;
    std::istringstream lines(dump);
    bool single = false;
    for (std::string line; std::getline(lines, line);) {
        // Remembers the kind of the latest list header for the level lines below it.
        if (line.rfind("list #", 0) == 0) single = line.find(" single") != std::string::npos;
        // A single-level list uses level 0 alone, so its lines for levels 1 and up are dropped.
        // The space after the 0 is part of the comparison.
        if (single && line.rfind("  level ", 0) == 0 && line.rfind("  level 0 ", 0) != 0) continue;
        out += line + "\n";
    }
    return out;
}

} // namespace vel::test
