/*
 * Pins constant tables at chosen positions, so that an entry inserted, dropped or moved shows up
 * as a wrong neighbour. The string tables share one list of spot checks, while record tables are
 * read directly. The lookup functions turn names into positions in such tables, which makes the
 * order of the entries part of their result. The tests need no setup and do not depend on one
 * another.
 */
#include "core/ConstTables.h"

#include <gtest/gtest.h>
#include <iterator>

#include "tests/core/TableSpotCheck.h"

namespace vel {
namespace {

TEST(ConstTables, EveryStringTableKeepsItsOrder) {
    // Each row holds a label, the table and its length, then the expected first entry, an index
    // with the entry expected there, and the expected last entry. The length is measured on the
    // array itself, so an entry added at the end changes what counts as last. A null pointer is an
    // expected value too: FieldTypeNames has entries without a name.
    const TSpotCheck checks[] = {
        {"BuiltInStyleNames", BuiltInStyleNames, std::size(BuiltInStyleNames), "Normal", 46,
         "TOA Heading", "TOC Title"},
        {"FrenchStyleNames", FrenchStyleNames, std::size(FrenchStyleNames), "Normal", 46,
         "Titre de table de références", "Titre TM"},
        {"FieldKeywords", FieldKeywords, std::size(FieldKeywords), "?", 46, "DDEAUTO", "?"},
        {"FieldTypeNames", FieldTypeNames, std::size(FieldTypeNames), nullptr, 46, nullptr,
         nullptr},
        {"UndoNames", UndoNames, std::size(UndoNames), "operation", 33, "change case (heading)",
         "horizontal line"},
        {"DisabledReasons", DisabledReasons, std::size(DisabledReasons),
         "there is no active document", 52, "only one row selected", "no horizontal line selected"},
        {"CommandCategories", CommandCategories, std::size(CommandCategories), "File", 15,
         "Header &\rFooter", "Highlight Colors"},
        {"DocumentFormatNames", DocumentFormatNames, std::size(DocumentFormatNames),
         "Rich Text Format", 3, "OpenDocument ODF", "Plain Text"},
        {"DocumentFormatFilters", DocumentFormatFilters, std::size(DocumentFormatFilters),
         "Rich Text Format (*.rtf)|*.rtf", 3, "OpenDocument ODF (*.odt)|*.odt",
         "Text Files (*.txt)|*.txt"},
        {"InterfaceColorItems", InterfaceColorItems, std::size(InterfaceColorItems), "Auto Text", 7,
         "Ruler Background", "Ruler New Tab Position"},
        {"MeasurementUnitNames", MeasurementUnitNames, std::size(MeasurementUnitNames),
         "Centimeters", 2, "Points", "Millimeters"},
        {"UnderlineNames", UnderlineNames, std::size(UnderlineNames), "not underline", 9,
         "wave underline", "thick long dash underline"},
        {"TabStopDescriptions", TabStopDescriptions, std::size(TabStopDescriptions), "%s", 2,
         "%s right", "%s bar"},
        {"HeaderFooterKindNames", HeaderFooterKindNames, std::size(HeaderFooterKindNames),
         "Even Page Header", 3, "Odd Page Footer", "First Page Footer"},
        {"BreakNames", BreakNames, std::size(BreakNames), "Page Break", 3,
         "Section Break (Next Page)", "Section Break (Odd Page)"},
        {"ZoomKindNames", ZoomKindNames, std::size(ZoomKindNames), "Page Width", 2, "Whole Pages",
         "Two Pages"},
        {"PasteSpecialFormats", PasteSpecialFormats, std::size(PasteSpecialFormats), "Plain Text",
         3, "Metafile", "Files"},
        {"RegionalDateFormatNames", RegionalDateFormatNames, std::size(RegionalDateFormatNames),
         "\"Short Date\" format from the Windows Regional Settings", 1,
         "\"Long Date\" format from the Windows Regional Settings",
         "\"Long Date\" format from the Windows Regional Settings"},
        {"FileTypeDescriptions", FileTypeDescriptions, std::size(FileTypeDescriptions),
         "Velmoran Document", 2, "Velmoran Document Project", "Velmoran Sound Scheme"},
        {"DefaultTemplateNames", DefaultTemplateNames, std::size(DefaultTemplateNames),
         "Normal.rtf", 1, "Plain.rtf", "Plain.rtf"},
        {"PictureFileExtensions", PictureFileExtensions, std::size(PictureFileExtensions), "bmp", 5,
         "png", "tga"},
        {"WebAddressSchemes", WebAddressSchemes, std::size(WebAddressSchemes), "ftp", 5, "news",
         "prospero"},
    };
    for (const TSpotCheck& c : checks)
        CheckSpots(c);
}

TEST(ConstTables, PredefinedColoursAreCssColoursOrderedByValue) {
    // Stops the test on a wrong length, because the fixed positions further down go up to 138, the
    // last of 139 entries.
    ASSERT_EQ(std::size(PredefinedColors), 139u);
    // The comparison is strict, so the table is sorted and no colour value occurs twice; two names
    // for the same colour would fail here. It starts at 1 because each entry is compared with the
    // one before.
    for (size_t i = 1; i < std::size(PredefinedColors); ++i)
        EXPECT_LT(PredefinedColors[i - 1].Color, PredefinedColors[i].Color) << i;
    // Searches by exact name. The answer for a missing name has its top byte set, which none of
    // the expected colours has, so it cannot pass for a match.
    auto colorOf = [](std::string_view name) -> uint32_t {
        for (const TPredefinedColor& c : PredefinedColors)
            if (name == c.Name) return c.Color;
        return 0xFFFFFFFF;
    };
    // Red sits in the low byte and blue in the third, the reverse of the CSS notation: Rebecca
    // Purple, 663399 in CSS, is 0x993366 here.
    EXPECT_EQ(colorOf("Red"), 0x0000FFu);
    EXPECT_EQ(colorOf("Blue"), 0xFF0000u);
    EXPECT_EQ(colorOf("Rebecca Purple"), 0x993366u);
    EXPECT_EQ(colorOf("Orange"), 0x00A5FFu);
    EXPECT_STREQ(PredefinedColors[0].Name, "Black");
    EXPECT_STREQ(PredefinedColors[56].Name, "Tan");
    EXPECT_EQ(PredefinedColors[56].Color, 0x8CB4D2u);
    EXPECT_STREQ(PredefinedColors[138].Name, "White");
}

TEST(ConstTables, RecordTables) {
    // Sizes are in twips, 1440 to the inch, so 8 1/2 inches give 12240.
    EXPECT_EQ(PaperSizes[0].Width, 12240);
    EXPECT_STREQ(PaperSizes[0].Name, "US Letter, ^8 1/2^ x ^11^ in");
    EXPECT_EQ(PaperSizes[9].Width, 11905);
    EXPECT_EQ(PaperSizes[9].Height, 16838);
    EXPECT_EQ(PaperSizes[9].PaperCode, 9);
    // The paper code is not the position in the table: entry 9 happens to have code 9, but entry
    // 18 has code 38.
    EXPECT_EQ(PaperSizes[18].PaperCode, 38);
    // The custom entry has no fixed size and carries -1 as its width, so code that computes with
    // Width has to treat this entry apart.
    EXPECT_EQ(PaperSizes[35].Width, -1);
    EXPECT_STREQ(PaperSizes[35].Name, "custom");

    EXPECT_EQ(InsertableFields[0].FieldType, 15);
    EXPECT_STREQ(InsertableFields[7].Switch, "\\p");
    EXPECT_STREQ(InsertableFields[12].Caption, "");
    EXPECT_EQ(InsertableFields[12].Options, 4);
    EXPECT_EQ(InsertableFields[24].FieldType, 72);
    EXPECT_STREQ(InsertableFields[24].Description, "Number of a footnote or endnote");

    // Fixes the length before entry 119, the last one, is read below.
    ASSERT_EQ(std::size(UnicodeBlocks), 120u);
    EXPECT_EQ(UnicodeBlocks[0].First, 0x0020);
    EXPECT_STREQ(UnicodeBlocks[1].Name, "Latin-1");
    EXPECT_STREQ(UnicodeBlocks[59].Name, "Number Forms");
    EXPECT_EQ(UnicodeBlocks[59].First, 0x2150);
    EXPECT_EQ(UnicodeBlocks[119].Last, 0xFFEF);
    // Each block must begin after the end of the previous one, which keeps the ranges sorted and
    // free of overlap. Gaps between blocks are allowed.
    for (size_t i = 1; i < std::size(UnicodeBlocks); ++i)
        EXPECT_GT(UnicodeBlocks[i].First, UnicodeBlocks[i - 1].Last) << i;

    // The second index selects the language of the spelling: column 0 holds the English
    // ROMANUPPER, column 2 the German SATZANFANGGROSS.
    EXPECT_STREQ(FieldFormatSwitches[0][3], "ALFAB\u00C9TICO");
    EXPECT_STREQ(FieldFormatSwitches[6][2], "SATZANFANGGROSS");
    EXPECT_STREQ(FieldFormatSwitches[11][0], "ROMANUPPER");

    EXPECT_STREQ(ColorSchemePresets[0].Colors, "");
    EXPECT_STREQ(ColorSchemePresets[7].Name, "Velmoran Twilight");
    EXPECT_STREQ(ColorSchemePresets[16].Name, "Plum Aroma");
    EXPECT_STREQ(
        ColorSchemePresets[10].Colors,
        "00455EA5FFFFFFFF001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5");
}

TEST(ConstTables, StyleAndFieldLookups) {
    // The flag selects the French names. The first heading style has index 1 in both languages,
    // but its English name is not found among the French ones and gives -1.
    EXPECT_EQ(BuiltInStyleIndex("Titre 1", true), 1);
    EXPECT_EQ(BuiltInStyleIndex("Heading 1", false), 1);
    EXPECT_EQ(BuiltInStyleIndex("Heading 1", true), -1);
    EXPECT_EQ(BuiltInStyleIndex("TOC Title", false), 91);
    EXPECT_STREQ(FieldKeywords[88], "HYPERLINK");
    EXPECT_EQ(FieldKeywordIndex("HYPERLINK"), 88);
    // Two spellings can lead to one index, as EX and E do. "?" is the first and the last entry of
    // FieldKeywords, yet looking it up gives -1, so it does not count as a keyword.
    EXPECT_EQ(FieldKeywordIndex("EX"), 4);
    EXPECT_EQ(FieldKeywordIndex("E"), 4);
    EXPECT_EQ(FieldKeywordIndex("?"), -1);
    EXPECT_EQ(FieldKeywordIndex("NOSUCH"), -1);
    EXPECT_EQ(FieldTypeNames[0], nullptr);
    EXPECT_STREQ(FieldTypeNames[90], "List Element");
    EXPECT_STREQ(DisabledReasons[103], "the Spotlight mode is off");
    EXPECT_EQ(DrawingPropertyDefault(385), 0xFFFFFF);
    // INT32_MIN is the answer where there is no default to give, which keeps 0 and -1 usable as
    // real values.
    EXPECT_EQ(DrawingPropertyDefault(1), INT32_MIN);
    const TLangOptionCaptions* fr = FindLangOptionCaptions(
        AutocorrectLangOptionCaptions, std::size(AutocorrectLangOptionCaptions), 12);
    // Guards the reads through the pointer, since a language that is not found gives null. Count
    // is 3, so index 2 is the last caption.
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->Count, 3);
    EXPECT_STREQ(fr->Captions[2], "Accept unaccented UPPERCASE characters (EDITION)");
    // The length passed is 1, so the search is limited to the first entry, and language 10 is not
    // found there.
    EXPECT_EQ(FindLangOptionCaptions(SpellerLangOptionCaptions, 1, 10), nullptr);
}

TEST(ConstTables, FileKindsByExtension) {
    EXPECT_EQ(FormatIndexOfName("RTF"), 0);
    EXPECT_EQ(FormatIndexOfName("TXT"), 6);
    // Format names are compared with their case, and a miss gives INT32_MIN, not the -1 of the
    // style and keyword lookups.
    EXPECT_EQ(FormatIndexOfName("rtf"), INT32_MIN);
    EXPECT_FALSE(IsFormatWritable(dfODT));
    EXPECT_FALSE(IsFormatWritable(dfWRI));
    EXPECT_TRUE(IsFormatWritable(dfDOCX));
    // File names are matched without regard to case, and the extension is taken from the last path
    // component: in /home/a.rtf/notes the dot belongs to a folder, so there is no extension.
    EXPECT_TRUE(IsDocumentFileName("/home/a/Letter.DOCX"));
    EXPECT_FALSE(IsDocumentFileName("/home/a.rtf/notes"));
    EXPECT_FALSE(IsDocumentFileName("readme"));
    EXPECT_TRUE(IsDocumentProjectFile("book.VDPR"));
    EXPECT_EQ(GetPictureTypeOfFile("a.JPEG"), 3);
    EXPECT_EQ(GetPictureTypeOfFile("a.tiff"), 6);
    EXPECT_EQ(GetPictureTypeOfFile("a.tga"), 9);
    // 255 stands for a file that is no known picture type.
    EXPECT_EQ(GetPictureTypeOfFile("a.svg"), 255);
    EXPECT_TRUE(IsSafeLinkTarget("http://x/page.PHP"));
    EXPECT_FALSE(IsSafeLinkTarget("setup.exe"));
}

} // namespace
} // namespace vel
