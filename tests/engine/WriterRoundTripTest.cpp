// A document read from RTF, saved by each writer (RTF, Word 97-2003, DOCX) and read again
// keeps what each format can hold: one table of cases per writer, each case a small RTF
// document and what must come back.

#include "tests/engine/RoundTripChecks.h"
#include "tests/engine/SaveTestSupport.h"

#include "core/ConstTables.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/readers/Load.h"
#include "ui/FontManager.h"

#include <regex>
#include <span>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

struct TWriter {
    int32_t Format;
    const char* Name;
};
constexpr TWriter kWriters[] = {{dfRTF, "RTF"}, {dfDOC, "Word 97-2003"}, {dfDOCX, "DOCX"}};

class WriterRoundTrip : public SaveTest {
protected:
    void TearDown() override {
        FieldClock() = {};
        SaveTest::TearDown();
    }
    // A file of the format read through the loading door, as Open does.
    static std::unique_ptr<TDoc> Open(std::string_view file, int32_t format = dfRTF) {
        auto doc = std::make_unique<TDoc>(true);
        doc->PushFlagOn(flNoQuestions);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = format;
        options.Data = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        EXPECT_TRUE(doc->Load(options));
        return doc;
    }
    // Saved in the format and read again.
    std::unique_ptr<TDoc> Reopen(TDoc& doc, int32_t format) {
        return Open(SaveToMemory(doc, format), format);
    }
    static std::string Text(const TDoc& doc, int32_t paragraph) {
        std::string out;
        for (uint8_t c : doc.GetParagraph(paragraph)->Companion.View())
            if (c >= 32) out += static_cast<char>(c);
        return out;
    }
    static const TField* FirstField(const TDoc& doc) {
        for (const auto& f : doc.Fields)
            if (f->Kind == fkField) return f.get();
        return nullptr;
    }
};

} // namespace

// A locked field keeps its lock in every format that has one, and an update leaves its
// result as it is; the same field unlocked shows today's date after the update.
TEST_F(WriterRoundTrip, ALockedFieldStaysLocked) {
    TDateTime today = 0;
    EncodeDateTime(2026, 3, 14, 12, 0, 0, today);
    FieldClock() = [today] { return today; };
    for (const TWriter& w : kWriters)
        for (const bool locked : {true, false}) {
            SCOPED_TRACE(std::string(w.Name) + (locked ? " locked" : " unlocked"));
            auto first = Open(std::string("{\\rtf1\\ansi{\\field") + (locked ? "\\fldlock" : "") +
                              "{\\*\\fldinst DATE \\\\@ \"yyyy\"}{\\fldrslt 1999}}\\par}");
            ASSERT_NE(FirstField(*first), nullptr);
            EXPECT_EQ(FirstField(*first)->IsLocked(), locked);
            auto second = Reopen(*first, w.Format);
            ASSERT_NE(FirstField(*second), nullptr);
            EXPECT_EQ(FirstField(*second)->IsLocked(), locked);
            second->SetFlag(flHidden, false);
            UpdateAutomaticFields(*second, nullptr, nullptr);
            EXPECT_EQ(Text(*second, 0), locked ? "1999" : "2026");
        }
}

// Characters that XML holds no text for (U+FFFE, U+FFFF, a lone half of a pair) come back
// as they were from every format, beside a whole pair.
TEST_F(WriterRoundTrip, EveryCharacterComesBack) {
    const char* bodies[] = {
        "a\\u-1?b\\u-2?c\\par",              // U+FFFF, U+FFFE
        "a\\u-10240?b\\u-9216?c\\par",       // a lone first half, a lone second half
        "\\u-10179?\\u-8704?\\u-9216?\\par", // a pair (U+1F600), then a lone second half
        "{\\f1 x\\u-1?y}\\par",              // in a font of its own
    };
    for (const TWriter& w : kWriters)
        for (const char* body : bodies) {
            SCOPED_TRACE(std::string(w.Name) + " " + body);
            auto first = Open(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier "
                                          "New;}}\\f0 ") +
                              body + "}");
            auto second = Reopen(*first, w.Format);
            EXPECT_EQ(DumpWideText(*second), DumpWideText(*first));
        }
}

// The section's columns, the rows and each paragraph's own format come back from every
// format.
TEST_F(WriterRoundTrip, ColumnsRowsAndParagraphFormatsComeBack) {
    // The section and row dumps and the first line of each paragraph's (its story and format).
    auto formats = [](const TDoc& doc) {
        std::string out;
        std::istringstream lines(DumpDocument(doc, dpSections | dpRows | dpParagraphs));
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("    ") &&
                (!line.starts_with("  ") || line.starts_with("  columns=") ||
                 line.starts_with("  cell ")))
                out += line + "\n";
        // the mark a section written whole is given says how a file was written
        return std::regex_replace(out, std::regex(" fullysaved"), "");
    };
    const char* bodies[] = {
        // columns of their own
        "\\sectd\\cols2\\colno1\\colw2000\\colsr300\\colno2\\colw3000\\pard A\\par",
        // columns of their own, some of them of no width given
        "\\sectd\\cols3\\colno2\\colw3000\\colsr200\\pard A\\par",
        // widow control off where the document's default has it on
        "\\widowctrl\\pard\\nowidctlpar A\\par\\pard B\\par",
        // a table half the text wide
        "\\trowd\\trftsWidth2\\trwWidth2500\\cellx3000\\pard\\intbl A\\cell\\row\\pard B\\par",
        // a paragraph with its style's tab stops, and one with a stop less
        "{\\stylesheet{Normal;}{\\s1\\tqc\\tx4680\\tqr\\tx9360 Header;}}\\pard\\s1\\tqc\\tx4680"
        "\\tqr\\tx9360 A\\par\\pard\\s1\\tqc\\tx4680 B\\par",
    };
    for (const TWriter& w : kWriters)
        for (const char* body : bodies) {
            SCOPED_TRACE(std::string(w.Name) + " " + body);
            auto first =
                Open(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + body + "}");
            auto second = Reopen(*first, w.Format);
            EXPECT_EQ(formats(*second), formats(*first));
        }
}

// Each run keeps its font's face and character set: a face used in two sets (Greek letters
// in Times New Roman beside Latin ones), a face named with its set's word ("Times New
// Roman Cyr", Times New Roman's Cyrillic set) and faces of double-byte sets beside the
// default one.
TEST_F(WriterRoundTrip, RunsKeepTheirFontsCharacterSets) {
    // Each font record of the main text as the face it shows and its set.
    auto fonts = [](const TDoc& doc) {
        std::string out;
        const TFontManager* manager = FontManager();
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            const TPar& p = *doc.GetParagraph(i);
            const uint8_t* b = p.RunBuffer.Bytes();
            for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size;) {
                if (b[o] != 0) {
                    out += static_cast<char>(b[o++]);
                    continue;
                }
                if (RecordCode(b + o) == cfFont)
                    if (const TRegFont* font = manager->GetRegFont(RecordValue(b + o)))
                        out +=
                            "<" + font->GetName() + "/" + std::to_string(font->CharacterSet) + ">";
                o += RECORD_SIZE;
            }
            out += "\n";
        }
        return out;
    };
    const std::string fontTable = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Times New Roman;}"
                                  "{\\f1\\fcharset204 Times New Roman Cyr;}}";
    const std::pair<const char*, std::string> documents[] = {
        {"Greek beside Latin", fontTable + "\\f0 Latin \\u945? more\\par}"},
        {"Cyrillic face", fontTable + "\\f1 cyr:\\'c6\\f0  latin\\par}"},
        // Japanese and Chinese sets, each face with quotes of the default set beside them
        {"codepages.rtf", ReadFileBytes(VELMORAN_TEST_DATA "/rtf/codepages.rtf")},
    };
    for (const TWriter& w : kWriters)
        for (const auto& [what, rtf] : documents) {
            SCOPED_TRACE(std::string(w.Name) + " " + what);
            auto first = Open(rtf);
            auto second = Reopen(*first, w.Format);
            EXPECT_EQ(fonts(*second), fonts(*first));
        }
}

// A picture keeps its shape type, its zoom to fit the page and its free aspect ratio.
TEST_F(WriterRoundTrip, APictureKeepsItsShapeAndFit) {
    std::string hex;
    for (const char c :
         ReadFileBytes(std::string(VELMORAN_TEST_DATA) + "/pictures/seed-palette.png")) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    for (const TWriter& w : kWriters)
        for (const bool fit : {true, false}) {
            SCOPED_TRACE(std::string(w.Name) + (fit ? " fit" : ""));
            auto first =
                Open("{\\rtf1\\ansi A{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn "
                     "fLockAspectRatio}{\\sv 0}}}\\pngblip\\picwgoal1500\\pichgoal1500" +
                     std::string(fit ? "\\zoomtofitpage " : " ") + hex + "}B\\par}");
            ASSERT_EQ(first->Objects.size(), 1u);
            auto second = Reopen(*first, w.Format);
            ASSERT_EQ(second->Objects.size(), 1u);
            const TDocObjFormatParams& params = second->Objects[0]->Params;
            EXPECT_EQ(params.FitToPage, fit ? 1 : 0);
            EXPECT_EQ(params.GetProperty(spShapeType), 75);
            EXPECT_EQ(params.GetProperty(spFLockAspectRatio), 0);
        }
}

// Styles keep their own formatting, their base (also a base that comes later in the sheet),
// the style that follows them, their indents (a left indent of their own under a base's
// hanging first line too), their own list with no tab stop of its level's and the indents
// they show (not their level's), and no list level they never had (nor one a style of no list
// names: \ls2047\ilvl11 is none).
TEST_F(WriterRoundTrip, StylesKeepTheirFormatsAndBases) {
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\fs20 Normal;}{\\s1\\sbasedon0"
        "\\snext0\\b\\fs28 heading 1;}{\\s2\\sbasedon0\\snext0\\i\\fs24\\sb240 heading 2;}{\\s3"
        "\\sbasedon4\\qc First;}{\\s4\\sbasedon0\\ul Second;}{\\s5\\sbasedon0\\ls1\\ilvl1 Listed;}"
        "{\\s6\\sbasedon0\\ls2047\\ilvl11\\sb120 Annexe;}{\\s7\\sbasedon0\\fi-360\\li720 Hanging;}"
        "{\\s8\\sbasedon7\\fi-360\\li1440 Deeper;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li1440\\jclisttab\\tx1440}\\listid5}}"
        "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
        "\\pard\\s2 A\\par\\pard\\s3 B\\par\\pard\\s5\\ls1\\ilvl1 C\\par\\pard\\s6 D\\par}";
    auto name = [](const TDoc& doc, int32_t index) {
        const TStyle* style = doc.Styles->Get(index);
        return style ? style->Name : std::string("(none)");
    };
    for (const TWriter& w : kWriters) {
        SCOPED_TRACE(w.Name);
        auto first = Open(rtf);
        auto second = Reopen(*first, w.Format);
        for (int32_t i = 0; i < first->Styles->Count(); ++i) {
            const TStyle& before = *first->Styles->Get(i);
            SCOPED_TRACE(before.Name);
            const TStyle* after = second->Styles->Get(second->Styles->IndexOfName(before.Name));
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(name(*second, after->BaseStyle), name(*first, before.BaseStyle));
            EXPECT_EQ(name(*second, after->NextStyle), name(*first, before.NextStyle));
            for (const int word : {cfSize, cfBold, cfItalic, cfUnderline})
                EXPECT_EQ(after->CharFormat[word], before.CharFormat[word]) << word;
            for (const int word :
                 {paAlignment, paSpaceBefore, paListLevel, paTabs, paLeftIndent, paFirstIndent})
                EXPECT_EQ(after->ParFormat[word], before.ParFormat[word]) << word;
            EXPECT_EQ(after->HasList(), before.HasList());
        }
    }
}

// The safe copy of the clip bank's document says what it is, in RTF as in DOCX.
TEST_F(WriterRoundTrip, TheClipBanksSafeCopyKeepsItsMark) {
    for (const TWriter& w : kWriters) {
        if (w.Format == dfDOC) continue; // the Word 97-2003 format has no place for it
        SCOPED_TRACE(w.Name);
        auto first = Open("{\\rtf1\\ansi A\\par}");
        first->File.ClipDocument = true;
        first->File.WritingSafeCopy = true;
        auto second = Reopen(*first, w.Format);
        EXPECT_EQ(second->Settings.DavevuVode, 1);
    }
}

// A list paragraph keeps its own tab stops beside its level's, a list whose paragraphs stand
// at its second level keeps that level, and a bullet keeps its character, in every format.
TEST_F(WriterRoundTrip, ListsKeepTheirLevelsAndTabs) {
    // The lists' first two levels and the first line of each paragraph (its story and format).
    // Whether a level's text came from the levels before it, and the older kind's texts
    // before and after the number that made it, the formats do not say.
    auto lists = [](const TDoc& doc) {
        std::string out;
        std::istringstream lines(DumpDocument(doc, dpLists | dpParagraphs));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("paragraph ") || line.starts_with("list #") ||
                line.starts_with("  level 0 ") || line.starts_with("  level 1 "))
                out +=
                    std::regex_replace(
                        line,
                        std::regex(" id=-?[0-9]+| numbers=\\S*| prev| (before|after)=\"[^\"]*\""),
                        "") +
                    "\n";
        return out;
    };
    const char* bodies[] = {
        // levels with tab stops of their own; the paragraphs have none
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0"
        "\\levelstartat1{\\leveltext\\'01\\u-3913 "
        "?;}{\\levelnumbers;}\\f1\\fi-360\\li720\\jclisttab"
        "\\tx720}{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'"
        "01"
        ".;}{\\levelnumbers\\'01;}\\fi-360\\li1440\\jclisttab\\tx1440}\\listid5}}{\\*"
        "\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\pard\\ls1\\ilvl0 A"
        "\\par\\pard\\ls1\\ilvl1\\tx2880 B\\par",
        // paragraph numbers of the older kind at the second level
        "\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}\\fi-360\\li720\\tx720 A\\par"
        "\\pard{\\*\\pn\\pnlvl2\\pndec\\pnstart1\\pnindent720{\\pntxta .}}\\fi-360\\li1440 B\\par",
        // a bullet of the symbol fonts' private characters in a level of no font of its own
        "{\\*\\listtable{\\list\\listtemplateid1\\listsimple1{\\listlevel\\levelnfc23"
        "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid5}}{\\*"
        "\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\pard\\ls1 A\\par",
    };
    for (const TWriter& w : kWriters)
        for (const char* body : bodies) {
            SCOPED_TRACE(std::string(w.Name) + " " + body);
            auto first = Open(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 "
                                          "Symbol;}}\\f0 ") +
                              body + "}");
            auto second = Reopen(*first, w.Format);
            EXPECT_EQ(lists(*second), lists(*first));
        }
}

// Columns of their own none of which has a width share the text width equally, as they are
// read, laid out and saved in every format.
TEST_F(WriterRoundTrip, ColumnsWithoutWidthsAreEqualColumns) {
    auto widths = [](const TDoc& doc) {
        const TSection& s = *doc.Sections[0];
        std::string out = std::to_string(s.Format[sfColumnCount]) + ":";
        for (int32_t c = 0; c < s.Format[sfColumnCount]; ++c) {
            int32_t geometry[5] = {};
            out += " " + std::to_string(GetColumnGeometry(s.Format, s.PageSetup, c, geometry));
        }
        return out;
    };
    for (const char* columns :
         {"\\colno1\\colw0\\colno2\\colw0\\colno3\\colw0", "\\colno1\\colsr0\\colno2\\colsr0"}) {
        auto first =
            Open(std::string("{\\rtf1\\ansi\\sectd\\cols3\\colsx360") + columns + "\\pard A\\par}");
        // 8640 twips of text less two gaps of 360
        EXPECT_EQ(widths(*first), "3: 2640 2640 2640") << columns;
        for (const TWriter& w : kWriters) {
            SCOPED_TRACE(std::string(w.Name) + " " + columns);
            EXPECT_EQ(widths(*Reopen(*first, w.Format)), "3: 2640 2640 2640");
        }
    }
}

// The document's fields come back in the same order, each of the same kind and type: a page
// number in a header or footer, a footnote's reference and text, a field in the text and one in
// a note, whichever story a file gives first.
TEST_F(WriterRoundTrip, FieldsComeBackInTheirOrder) {
    auto fields = [](const TDoc& doc) {
        std::string out;
        for (const auto& f : doc.Fields)
            out += std::to_string(f->Kind) + "/" + std::to_string(f->Type) + " " +
                   WideToUtf8(f->Instruction) + "\n";
        return out;
    };
    const char* bodies[] = {
        "{\\header\\pard\\qr\\chpgn\\par}\\pard A\\chftn{\\footnote\\pard\\plain\\chftn B}\\par",
        "\\pard A\\chftn{\\footnote\\pard\\plain\\chftn B{\\field{\\*\\fldinst TIME}{\\fldrslt t}}}"
        "{\\field{\\*\\fldinst DATE}{\\fldrslt d}}\\par{\\footer\\pard{\\field{\\*\\fldinst PAGE}"
        "{\\fldrslt 1}}\\par}\\pard C\\chftn{\\footnote\\ftnalt\\pard\\plain\\chftn E}\\par",
    };
    for (const TWriter& w : kWriters)
        for (const char* body : bodies) {
            SCOPED_TRACE(std::string(w.Name) + " " + body);
            const std::string rtf = std::string("{\\rtf1\\ansi ") + body + "}";
            auto first = Open(rtf);
            auto second = Reopen(*first, w.Format);
            EXPECT_EQ(fields(*second), fields(*first));
            // and what the fields hold comes back with them
            EXPECT_EQ(w.Format == dfRTF ? fuzz::RtfRoundTripFault(rtf)
                                        : fuzz::WriterRoundTripFault(rtf, w.Format),
                      "");
        }
}

// A font named in its font's code page keeps the name it shows in every format: a Latin name
// of the ANSI page, Japanese and Chinese names of double-byte pages, a Central European name,
// and a name that gives a character as \u.
TEST_F(WriterRoundTrip, FontNamesKeepTheirCharacters) {
    struct TCase {
        const char* Entry; // of the font table
        const char* Name;  // in UTF-8
    };
    const TCase cases[] = {
        {"{\\f0 Caf\\'e9 Sans;}", "Caf\xC3\xA9 Sans"},
        {"{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}",
         "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D"},                     // MS Mincho
        {"{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}", "\xE5\xAE\x8B\xE4\xBD\x93"}, // SimSun
        {"{\\f0\\fcharset238 \\'8eivot;}", "\xC5\xBDivot"},
        {"{\\f0 Euro \\u8364?;}", "Euro \xE2\x82\xAC"},
    };
    auto fontOfText = [](const TDoc& doc) {
        const TPar& p = *doc.GetParagraph(0);
        std::string name;
        for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size;) {
            const uint8_t* r = p.RunBuffer.Bytes() + o;
            if (r[0] != 0) break;
            if (RecordCode(r) == cfFont)
                if (const TRegFont* font = FontManager()->GetRegFont(RecordValue(r)))
                    name = font->Name;
            o += RECORD_SIZE;
        }
        return name;
    };
    for (const TCase& c : cases) {
        auto first = Open(std::string("{\\rtf1\\ansi{\\fonttbl") + c.Entry + "}\\f0 x\\par}");
        EXPECT_EQ(fontOfText(*first), c.Name) << c.Entry;
        for (const TWriter& w : kWriters) {
            SCOPED_TRACE(std::string(w.Name) + " " + c.Entry);
            EXPECT_EQ(fontOfText(*Reopen(*first, w.Format)), c.Name);
        }
    }
}

// What real files of other programs hold comes back from every format, as the round-trip
// fuzz targets check it: a style with a level and no list, cell shadings of any percent
// (those between the steps the formats hold, none and a whole one too), plain text after a
// character its code page claims but does not hold, a Central European run, a face used in
// two character sets, a list style's level tab and indents, and a next style of a name
// beyond ASCII; two bookmarks starting at one place, in the order the text gives them, and
// the paragraph after a table of contents whose field ends after the last entry's mark (and
// a text that such a field ends).
TEST_F(WriterRoundTrip, WhatRealFilesHoldComesBack) {
    const char* const bodies[] = {
        "{\\stylesheet{Normal;}{\\s1\\ls2047\\ilvl11\\sb120 Annexe;}}\\pard\\s1 a\\par",
        "\\trowd\\clcbpat2\\clshdng9000\\cellx2000\\intbl a\\cell\\row\\pard b\\par",
        "\\trowd\\clcbpat1\\clcfpat2\\clshdng900\\cellx2000\\intbl a\\cell\\row\\pard b\\par",
        "\\trowd\\clcbpat1\\clcfpat2\\clshdng10000\\cellx2000\\intbl a\\cell\\row\\pard b\\par",
        "\\trowd\\clcbpat1\\clcfpat0\\clshdng0\\cellx2000\\intbl a\\cell\\row\\pard b\\par",
        "x\\u730\\'b0 plain text\\par",
        "{\\f1 \\'e8esk\\'fd text}\\f0  latin\\par",
        "{\\stylesheet{Normal;}{\\s1\\f2 Plain;}}\\pard\\s1 a{\\f3 \\'82\\'a0}\\par",
        "{\\stylesheet{Normal;}{\\s1\\ls1\\fi-360\\li360 Listed;}}{\\*\\listtable{\\list"
        "\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li360\\jclisttab\\tx360}\\listid5}}{\\*\\listoverridetable{\\listoverride"
        "\\listid5\\listoverridecount0\\ls1}}\\pard\\s1\\ls1 a\\par",
        "{\\stylesheet{\\s0 Standard;}{\\s2\\sbasedon0\\snext1 Heading;}{\\s1\\sbasedon0\\snext1 "
        "Textk\\'f6rper;}}\\pard\\s2 a\\par\\pard\\s1 b\\par",
        "{\\*\\bkmkstart b}{\\*\\bkmkstart a}x{\\*\\bkmkend a}y{\\*\\bkmkend b}\\par",
        "{\\stylesheet{Normal;}{\\s1\\sb120 TOC 1;}}\\pard\\s1 {\\field{\\*\\fldinst "
        "TOC}{\\fldrslt "
        "x\\par}}\\pard\\par\\pard y\\par",
        "{\\stylesheet{Normal;}{\\s1\\sb120 TOC 1;}}\\pard\\s1 {\\field{\\*\\fldinst "
        "TOC}{\\fldrslt "
        "x\\par}}",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string rtf =
            std::string("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial "
                        "CE;}{\\f2 MS Mincho;}{\\f3\\fcharset128 MS Mincho;}}{\\colortbl;\\red255"
                        "\\green0\\blue0;\\red0\\green0\\blue255;}\\f0 ") +
            body + "}";
        EXPECT_EQ(fuzz::RtfRoundTripFault(rtf), "") << "RTF";
        EXPECT_EQ(fuzz::WriterRoundTripFault(rtf, dfDOCX), "") << "DOCX";
        EXPECT_EQ(fuzz::WriterRoundTripFault(rtf, dfDOC), "") << "Word 97-2003";
    }
}

// Picture data no decoder reads (a JPEG cut short) stays in the document at its size through
// every format, as the file gave it.
TEST_F(WriterRoundTrip, PictureDataThatDoesNotDecodeIsKept) {
    for (const TWriter& w : kWriters) {
        SCOPED_TRACE(w.Name);
        auto first =
            Open("{\\rtf1\\ansi A{\\pict\\jpegblip\\picwgoal1500\\pichgoal1000 ffd8ffe0}B\\par}");
        ASSERT_EQ(first->Objects.size(), 1u);
        auto second = Reopen(*first, w.Format);
        ASSERT_EQ(second->Objects.size(), 1u);
        const TDocObject& object = *second->Objects[0];
        EXPECT_EQ(object.Image.Kind, ikJpeg);
        EXPECT_EQ(object.Image.ReadData(), first->Objects[0]->Image.ReadData());
        EXPECT_EQ(object.Params.GoalWidth * object.Params.ScaleX, 1500 * 100);
        EXPECT_EQ(object.Params.GoalHeight * object.Params.ScaleY, 1000 * 100);
    }
}
