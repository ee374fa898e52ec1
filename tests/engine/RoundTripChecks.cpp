// The round trips of the fuzz targets and of the tests that replay their inputs.
//
// RTF: a document read from the input, saved as RTF and read again must hold the same text,
// compared as the characters it shows, and the same model. RTF holds all of the model.
//
// DOCX and Word 97-2003: a document read from RTF input is saved in the format, the file read
// again, saved again and read a third time. A save that fails, a file our reader refuses or an
// invalid model is a fault, and so is every later read that differs from the first in what
// the format holds:
//
// - The text, as the characters it shows, must come back whole. XML (DOCX) holds no control
//   character but tab, LF and CR: the writer puts U+FFFD in place of each, one for one, so
//   the text keeps its length and every other character; the first read is compared with
//   those replaced. U+FFFE, U+FFFF and lone surrogates come back (the DOCX writer keeps them
//   as symbols of their code).
// - The content model (every story's paragraphs with their text, special characters, note
//   references, objects and field marks, and the fields themselves) must come back whole.
//   A Word 97-2003 file's text ends with its last paragraph mark: the empty paragraphs after
//   the last one with text are left out, their marks at the end of that one.
// - The formats the format holds come back from the first save: the style sheet (each style
//   by name), each paragraph's format, the character format in effect at each character
//   and the table rows. What a format may say otherwise is listed where the formats are
//   made comparable (SettleCharFormats, DropStrayTableMarks, StyleSheet, WithoutLastFormat);
//   the definitions of lists are left out (the paragraphs' list words are compared), as a
//   file may number them otherwise. The whole model of the second read, formats with it,
//   must come back from the third; from a Word 97-2003 file, which gives a cell's borders
//   one of sixteen colours, the content alone.

#include "tests/engine/RoundTripChecks.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/RoundTripModel.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vel::fuzz {
namespace {

std::optional<std::string> Save(vel::TDoc& doc, int32_t format) {
    vel::TMemory memory;
    vel::TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = format;
    if (doc.Save(options) != 0) return std::nullopt;
    return std::string(memory.View());
}

// A file read through the loading door, with the fix-ups Open makes.
bool Open(vel::TDoc& doc, std::string_view file, int32_t format) {
    doc.PushFlagOn(vel::flNoQuestions);
    vel::TDocOpeningOptions options;
    options.Source = 1;
    options.Format = format;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    return doc.Load(options);
}

// A saved file read as Open reads it: what is wrong with it, or nothing.
std::string Read(vel::TDoc& doc, const std::string& file, int32_t format) {
    if (!Open(doc, file, format)) return "the saved file cannot be read\n";
    if (const std::string fault = vel::test::CheckRunBuffers(doc); !fault.empty())
        return "invalid model: " + fault + "\n";
    return {};
}

// A Word file always ends its text with a paragraph mark and keeps no empty paragraph after
// the last one with text: the end of the text is compared without its empty lines.
std::string Ends(std::string text, int32_t format) {
    if (format == vel::dfDOC)
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
    return text;
}

// Neither writer keeps an OLE object's data: the object comes back as its picture.
std::string OlesAsPictures(std::string dump) {
    dump = std::regex_replace(dump, std::regex("\\[11\\]"), "[10]");
    dump = std::regex_replace(dump, std::regex("\\[ole "), "[object ");
    return std::regex_replace(dump, std::regex("(\nobject #[0-9]+) ole "), "$1 picture ");
}

// The text as the format can hold it.
std::u16string Holdable(std::u16string text, int32_t format) {
    if (format != vel::dfDOCX) return text;
    for (char16_t& c : text)
        if (c < 32 && c != 9 && c != 10 && c != 13) c = 0xFFFD;
    return text;
}

// The content model without the formats: paragraph format words, attribute records, rows and
// cells go. What a DOCX file says otherwise and may: the main text's last paragraph, which
// RTF may leave open, ends with a mark; a character of the ANSI code page's upper half may
// come back as the Unicode character it shows (the text itself is compared as UTF-16).
std::string Content(const std::string& model, int32_t format, bool formats = false) {
    std::string out = "\n";
    bool inRow = false;
    for (size_t at = 0; at < model.size();) {
        size_t end = model.find('\n', at);
        if (end == std::string::npos) end = model.size();
        const std::string line = model.substr(at, end - at);
        at = end + 1;
        if (line.starts_with("row #"))
            inRow = !formats;
        else if (!line.starts_with(" "))
            inRow = false;
        if (!inRow) out += line + "\n";
    }
    static const std::regex records(" ?<[^<>\n]*>| \\{[^}\n]*\\}");
    if (!formats) {
        out = std::regex_replace(out, std::regex("(\nparagraph[^{\n]*) \\{[^}\n]*\\}"), "$1");
        out = std::regex_replace(out, records, "");
    } else {
        // a paragraph's format goes to the head of its text, which the changes below move
        // and cut as they do the character formats
        out = std::regex_replace(out, std::regex("\n(paragraph [^{\n]*) (\\{[^}\n]*\\})\n"),
                                 "\n$1\n $2");
    }
    // noncharacters, which XML cannot hold, leave instructions
    for (size_t at = out.find("\nfield #"); at != std::string::npos;
         at = out.find("\nfield #", at + 1)) {
        const size_t end = out.find('\n', at + 1);
        std::string line = out.substr(at, end == std::string::npos ? end : end - at);
        const std::string kept = std::regex_replace(line, std::regex("\\\\uFFF[EF]"), "");
        out.replace(at, line.size(), kept);
    }
    // white space before an instruction says nothing, and the DOCX reader trims it
    out = std::regex_replace(out,
                             std::regex("(\nfield #[0-9]+ kind=[0-9]+ type=[0-9]+ \")"
                                        "(\\\\x0[9AD]| )+"),
                             "$1");
    if (format == vel::dfDOC) {
        // nor empty paragraphs after the last one with text, as in the text: the marks of
        // such a paragraph stand at the end of the one before, before its mark
        static const std::regex onlyMarks("(( \\[(start|end) #[0-9]+\\])*)( \\[par\\])?");
        for (size_t last; (last = out.rfind("\nparagraph story 0\n")) != std::string::npos;) {
            const size_t text = last + 19, lineEnd = out.find('\n', text);
            // (the formats of such a paragraph go with it)
            const std::string line =
                std::regex_replace(out.substr(text, lineEnd - text), records, "");
            std::smatch m;
            if (!std::regex_match(line, m, onlyMarks)) break;
            const std::string marks = m[1].str();
            out.erase(last, lineEnd == std::string::npos ? std::string::npos : lineEnd - last);
            if (marks.empty()) continue;
            const size_t before = out.rfind("\nparagraph story 0\n");
            if (before == std::string::npos || before >= last) break;
            size_t end = out.find('\n', before + 19);
            if (end == std::string::npos) end = out.size();
            const bool ended = end >= before + 25 && out.compare(end - 6, 6, " [par]") == 0;
            out.insert(ended ? end - 6 : end, marks);
        }
    }
    // (and so does one whose mark only the ends of fields follow)
    if (const size_t last = out.rfind("\nparagraph story 0\n"); last != std::string::npos) {
        const size_t text = last + 19;
        size_t lineEnd = out.find('\n', text);
        if (lineEnd == std::string::npos) lineEnd = out.size();
        static const std::regex markLast("(.*) \\[par\\]((?: \\[end #[0-9]+\\])*)");
        std::smatch m;
        const std::string line = out.substr(text, lineEnd - text);
        // (the formats its mark had go with it)
        static const std::regex formatsAtEnd("( <[^<>\n]*>)+$");
        if (std::regex_match(line, m, markLast))
            out.replace(text, lineEnd - text,
                        std::regex_replace(m[1].str(), formatsAtEnd, "") + m[2].str());
    }
    static constexpr char16_t upperHalf[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        if (upperHalf[i] == 0) continue;
        char wide[16], narrow[16];
        std::snprintf(wide, sizeof wide, "[u+%04X]", static_cast<unsigned>(upperHalf[i]));
        std::snprintf(narrow, sizeof narrow, "\"\\x%02X\"", 0x80 + i);
        for (size_t at; (at = out.find(wide)) != std::string::npos;)
            out.replace(at, std::strlen(wide), narrow);
    }
    // text that attribute records or the change above split is one text
    return std::regex_replace(out, std::regex("\" \""), "");
}

// Objects with no picture to show (none) show nothing, and the DOCX reader keeps none of
// them: the first read is compared without them. (Picture data no decoder reads is kept.)
void DropObjectsWithoutPicture(vel::TDoc& doc) {
    for (vel::TPar* p : doc.Paragraphs) {
        bool dropped = false;
        for (int32_t o = 0; o + vel::RECORD_SIZE <= p->RunBuffer.Size;) {
            const uint8_t* r = p->RunBuffer.Bytes() + o;
            if (r[0] != 0) {
                ++o;
                continue;
            }
            const uint8_t code = vel::RecordCode(r);
            if (code == vel::ccObject || code == vel::ccOleObject) {
                vel::TDocObject* object = vel::TDocObject::ResolveFor(
                                              static_cast<vel::THandle>(vel::RecordValue(r)), &doc)
                                              .Own();
                const bool shows = !object || object->IsHorizontalLine() ||
                                   object->Image.Kind == vel::ikMetafile || object->Image.HasData();
                if (!shows) {
                    // a field result it alone made is read as the one space an empty result
                    // is given
                    const uint8_t* b = p->RunBuffer.Bytes();
                    const int32_t after = o + vel::RECORD_SIZE;
                    const bool onlyResult =
                        o >= vel::RECORD_SIZE && b[o - vel::RECORD_SIZE] == 0 &&
                        vel::RecordCode(b + o - vel::RECORD_SIZE) == vel::ccMarkStart &&
                        after + vel::RECORD_SIZE <= p->RunBuffer.Size && b[after] == 0 &&
                        vel::RecordCode(b + after) == vel::ccMarkEnd;
                    p->RunBuffer.Delete(o, vel::RECORD_SIZE);
                    if (onlyResult) p->RunBuffer.Insert(" ", o, 1);
                    dropped = true;
                    continue;
                }
            }
            o += vel::RECORD_SIZE;
        }
        if (dropped) p->RebuildCompanion();
    }
}

// ---- formats ----

// The character format in effect at each character, written where it changes: records that
// change nothing, their order and where the writer closes a run say nothing. A font of no
// character set (RTF names none) is the default set's, whose code page its bytes are in:
// neither format can leave a font's set undefined. What DOCX says otherwise: it names a
// run's font by face alone, and a face of another set ("Arial CE" of Arial) is written as
// the face, so text of ASCII, which every set reads alike, comes back in the set the face
// reads in: such text, and characters kept as themselves, is compared in the default set of
// its font.
void SettleCharFormats(vel::TDoc& doc, int32_t format) {
    vel::TFontManager* fonts = vel::FontManager();
    auto settled = [&](int32_t font, bool ascii) {
        const vel::TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
        if (!reg) return font;
        if (reg->CharacterSet == vel::UNDEFINED_VALUE)
            return fonts->FindOrAddFont(reg->Name, vel::DefaultCharset, false);
        if (ascii && format == vel::dfDOCX && reg->CharacterSet != vel::SYMBOL_CHARSET &&
            reg->CharacterSet != vel::DefaultCharset) {
            return fonts->FindOrAddFont(reg->GetName(), vel::DefaultCharset, false);
        }
        return font;
    };
    for (vel::TPar* p : doc.Paragraphs) {
        const uint8_t* b = p->RunBuffer.Bytes();
        const int32_t size = p->RunBuffer.Size;
        vel::TCharFormat written = vel::DefaultCharFormat, current = vel::DefaultCharFormat;
        vel::TMemory out;
        auto flush = [&](bool ascii) {
            vel::TCharFormat wanted = current;
            if (vel::IsSet(wanted[vel::cfFont]))
                wanted[vel::cfFont] = settled(wanted[vel::cfFont], ascii);
            for (int w = 0; w < vel::CHAR_FORMAT_WORDS; ++w)
                if (wanted[w] != written[w]) {
                    vel::AppendControlRecord(out, static_cast<uint8_t>(w), wanted[w]);
                    written[w] = wanted[w];
                }
        };
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                flush(b[o] < 0x80);
                out.AppendByte(b[o++]);
                continue;
            }
            if (o + vel::RECORD_SIZE > size) break;
            const uint8_t code = vel::RecordCode(b + o);
            if (vel::IsAttributeCode(code)) {
                current[code] = vel::RecordValue(b + o);
            } else {
                // (a character kept as itself shows the same in every set, as ASCII does)
                if (vel::OccupiesPosition(code)) flush(code == vel::ccWideChar);
                out.Append(b + o, vel::RECORD_SIZE);
            }
            o += vel::RECORD_SIZE;
        }
        p->RunBuffer.SetData(out.Bytes(), out.Size);
        p->RebuildCompanion();
    }
}

bool HasRecord(const vel::TPar& p, uint8_t wanted) {
    const uint8_t* b = p.RunBuffer.Bytes();
    for (int32_t o = 0; o + vel::RECORD_SIZE <= p.RunBuffer.Size;)
        if (b[o] != 0) {
            ++o;
        } else {
            if (vel::RecordCode(b + o) == wanted) return true;
            o += vel::RECORD_SIZE;
        }
    return false;
}

// DOCX puts a paragraph in a table by where it stands: one marked as in a table that no
// cell end follows (RTF's \intbl alone) stands outside any.
void DropStrayTableMarks(vel::TDoc& doc) {
    bool inRow = false;
    int32_t story = -1;
    for (int32_t i = doc.ParagraphCount() - 1; i >= 0; --i) {
        vel::TPar& p = *doc.GetParagraph(i);
        if (doc.GetStoryOfParagraph(i) != story) inRow = false;
        story = doc.GetStoryOfParagraph(i);
        if (HasRecord(p, vel::ccCellEnd) || HasRecord(p, vel::ccRowEnd))
            inRow = true;
        else if (p.Format[vel::paInTable] != 1)
            inRow = false;
        else if (!inRow)
            p.Format[vel::paInTable] = vel::DefaultParFormat[vel::paInTable];
    }
}

// Styles by name, and paragraphs' styles too, as the order of a sheet says how a file
// listed them; list numbers go as in the content model.
std::string StyleNames(const std::string& model, const vel::TDoc& doc) {
    auto name = [&](int32_t index) {
        const vel::TStyle* style = doc.Styles ? doc.Styles->Get(index) : nullptr;
        return style ? vel::test::QuotedText(style->Name) : std::string("-");
    };
    static const std::regex reference("(style|base|next)=(-?[0-9]+)");
    std::string out;
    auto last = model.cbegin();
    for (std::sregex_iterator m(model.begin(), model.end(), reference), stop; m != stop; ++m) {
        out.append(last, (*m)[0].first);
        out += (*m)[1].str() + "=" + name(std::stoi((*m)[2].str()));
        last = (*m)[0].second;
    }
    return out.append(last, model.cend());
}

// The style sheet, each style by name. What a format may say otherwise:
// - a style followed by itself is one followed by no other: both formats say "none" so;
// - a Word 97-2003 file keeps a style's shortcut key in its template, not in the file;
// - the Word 97-2003 writer gives a style with no base its font always, as readers take
//   a font the style leaves out from different places: an RTF style may leave it out;
// - DOCX names a style's font by face, and its font table gives each face one character
//   set: a face used in two sets comes back in one of them.
std::string StyleSheet(vel::TDoc& doc, int32_t format) {
    std::vector<std::string> styles;
    std::istringstream lines(vel::test::DumpDocument(doc, vel::test::dpStyles));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        static const std::regex head(
            "style ([0-9]+) (\"(?:[^\"\\\\]|\\\\.)*\") id=-?[0-9]+ builtin=-?[0-9]+ (.*)");
        if (!std::regex_match(line, m, head)) continue;
        std::string rest = StyleNames(m[3].str(), doc);
        const std::string self = m[2].str();
        rest = std::regex_replace(
            rest,
            std::regex("next=" +
                       std::regex_replace(self, std::regex("[\\\\^$.|?*+()\\[\\]{}]"), "\\$&")),
            "next=-");
        rest = std::regex_replace(rest, std::regex("list=#[0-9]+"), "list=");
        // a font of no character set is the default set's, as in the text
        static const std::regex unset("(\\{| )(f=[^}]*?)/-2147483648");
        rest = std::regex_replace(rest, unset, "$1$2/" + std::to_string(vel::DefaultCharset));
        static const std::regex charset("(\\{| )(f=[^}]*?)/-?[0-9]+");
        if (format == vel::dfDOCX) rest = std::regex_replace(rest, charset, "$1$2");
        if (format == vel::dfDOC) {
            rest = std::regex_replace(rest, std::regex(" hotkey=[0-9A-F]+"), "");
            if (rest.starts_with("base=- "))
                rest = std::regex_replace(rest, std::regex("(char\\{)f=[^}]*?/-?[0-9]+ ?"), "$1");
            rest = std::regex_replace(rest, std::regex(" char\\{\\}"), "");
        }
        styles.push_back("style " + self + " " + rest);
    }
    std::sort(styles.begin(), styles.end());
    std::string out;
    for (const std::string& style : styles)
        out += style + "\n";
    return out;
}

// The content model with the formats the format holds.
std::string FormatModel(vel::TDoc& doc, int32_t format) {
    SettleCharFormats(doc, format);
    if (format == vel::dfDOCX) DropStrayTableMarks(doc);
    return StyleSheet(doc, format) + StyleNames(ContentModel(doc), doc);
}

// The last paragraph of the main text without its format (in the form Content gives, the
// format at the head of its text): the first read's, which RTF gave no paragraph mark, has
// none to compare. It is cut after Content, which drops the empty paragraph a Word 97-2003
// save adds after a final table: the paragraph cut is then the same in both reads.
std::string WithoutLastFormat(std::string model) {
    const size_t last = model.rfind("\nparagraph story 0\n");
    if (last == std::string::npos) return model;
    const size_t text = last + 19;
    if (model.compare(text, 2, " {") != 0) return model;
    const size_t brace = model.find('}', text);
    if (brace == std::string::npos || model.find('\n', text) < brace) return model;
    return model.erase(text, brace + 1 - text);
}

} // namespace

std::string RtfRoundTripFault(std::string_view bytes) {
    vel::TDoc first(true);
    if (!Open(first, bytes, vel::dfRTF)) return {};
    const std::optional<std::string> rtf = Save(first, vel::dfRTF);
    if (!rtf) return "a document that was read could not be saved\n";
    vel::TDoc second(true);
    second.CreationTime = first.CreationTime;
    if (!Open(second, *rtf, vel::dfRTF))
        return "the saved document cannot be read:\n" + *rtf + "\n";
    // The text as the characters it shows: the same bytes in another code page are other
    // characters.
    const std::string text = Narrow(vel::test::DumpWideText(first)),
                      textAgain = Narrow(vel::test::DumpWideText(second));
    if (text != textAgain) return DifferenceReport("text", text, textAgain, *rtf);
    const std::string model = ContentModel(first), modelAgain = ContentModel(second);
    if (model != modelAgain) return DifferenceReport("model", model, modelAgain, *rtf);
    return {};
}

std::string WriterRoundTripFault(std::string_view bytes, int32_t format) {
    vel::TDoc first(true);
    if (!Open(first, bytes, vel::dfRTF)) return {};
    const std::optional<std::string> firstFile = Save(first, format);
    if (!firstFile) return "a document that was read could not be saved\n";
    vel::TDoc second(true);
    if (std::string fault = Read(second, *firstFile, format); !fault.empty()) return fault;
    const std::optional<std::string> secondFile = Save(second, format);
    if (!secondFile) return "a document that was read could not be saved\n";
    vel::TDoc third(true);
    if (std::string fault = Read(third, *secondFile, format); !fault.empty()) return fault;

    if (format == vel::dfDOCX) DropObjectsWithoutPicture(first);
    const std::string text =
        OlesAsPictures(Ends(Narrow(Holdable(vel::test::DumpWideText(first), format)), format));
    std::string fault;
    auto compare = [&](const char* what, const std::string& before, const std::string& after) {
        if (fault.empty() && before != after)
            fault = DifferenceReport(what, before, after, "(the input)");
    };
    compare("text of the first save", text, Ends(Narrow(vel::test::DumpWideText(second)), format));
    compare("text of the second save", text, Ends(Narrow(vel::test::DumpWideText(third)), format));
    const std::string model = ContentModel(second);
    const std::string modelAgain = ContentModel(third);
    const std::string firstModel = "\n" + ContentModel(first);
    const std::string content = OlesAsPictures(Content(firstModel.substr(1), format));
    compare("content of the first save", content, Content(model, format));
    compare("content of the second save", content, Content(modelAgain, format));
    // The formats of the first read, where the format holds them, come back in the second.
    const size_t lastMain = firstModel.rfind("\nparagraph story 0");
    const size_t textStart = firstModel.find('\n', lastMain + 1);
    const bool open = lastMain != std::string::npos && textStart != std::string::npos &&
                      firstModel.substr(textStart, firstModel.find('\n', textStart + 1) - textStart)
                              .find(" [par]") == std::string::npos;
    auto formats = [&](vel::TDoc& doc) {
        const std::string out = Content(FormatModel(doc, format), format, true);
        return OlesAsPictures(open ? WithoutLastFormat(out) : out);
    };
    compare("formats of the first save", formats(first), formats(second));
    // A Word 97-2003 file gives a cell's own borders one of its sixteen colours: its second
    // save is held to the content, as the first.
    if (format != vel::dfDOC) compare("model of the second save", model, modelAgain);
    return fault;
}

} // namespace vel::fuzz
