// What loading does after the reader: old paragraph numbering merged into lists, equal
// bullet lists joined, tables made whole, linked pictures fetched only from the document's
// own folder, note reference styles, and no file character-style number left in the text.

#include "engine/readers/LoadFixups.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/SampleDocuments.h"

using namespace vel;
using namespace vel::test;

namespace {

using LoadFixups = LoadTest;

// Each paragraph's list as its place in the document's lists, "-" for none.
std::string ListsOf(const TDoc& doc) {
    std::string out;
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        const int32_t handle = doc.GetParagraph(i)->Format[paList];
        std::string place = "-";
        for (size_t k = 0; k < doc.Lists.size(); ++k)
            if (handle != 0 && static_cast<THandle>(handle) == doc.Lists[k]->Handle())
                place = std::to_string(k);
        out += place + " ";
    }
    return out;
}

constexpr std::string_view kNumbered = "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}";
constexpr std::string_view kBullet = "{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb *}}";

TEST_F(LoadFixups, OldParagraphNumberingBecomesOneList) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    auto par = [&](std::string_view pn, const char* text) {
        rtf += "\\pard" + std::string(pn) + " " + text + "\\par\n";
    };
    par(kNumbered, "one");
    par(kBullet, "bullet between");
    par(kNumbered, "two");
    par(kNumbered, "three");
    par("", "plain");
    par(kNumbered, "again");
    rtf += "}";
    auto doc = LoadMemory(rtf, dfRTF);
    // A bulleted paragraph does not end the run; a paragraph without numbering does
    EXPECT_EQ(ListsOf(*doc), "0 1 0 0 - 2 ");
    ASSERT_EQ(doc->Lists.size(), 3u);
    EXPECT_EQ(doc->Lists[0]->Levels[0].LevelText, std::u16string(1, u'\0') + u".");
    doc->RenumberLists();
    EXPECT_EQ(doc->GetParagraph(3)->ListNumber, 3);
    EXPECT_EQ(doc->GetParagraph(5)->ListNumber, 1);
}

TEST_F(LoadFixups, EqualBulletListsAreJoined) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard" + std::string(kBullet) +
                      " a\\par\\pard b\\par\\pard" + std::string(kBullet) + " c\\par}";
    auto doc = LoadMemory(rtf, dfRTF);
    EXPECT_EQ(ListsOf(*doc), "0 - 0 ");
    EXPECT_EQ(doc->Lists.size(), 1u);
}

// A shown document's tables are whole rows: a row whose row end the text never reached gets
// it after its last cell, and a table whose last paragraph is no row end is read as ordinary
// paragraphs, its complete rows with it.
TEST_F(LoadFixups, AShownDocumentsTablesAreWholeRows) {
    const struct {
        const char* Body;
        const char* InTable; // each paragraph's table mark
    } cases[] = {
        // two rows; the second has its cells but no \row before the text ends
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell",
         "1111110"}, // (and a paragraph after the table that ends the text)
        // a table paragraph that no cell end closes ends the text
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\intbl c\\par d", "00000"},
    };
    for (const auto& c : cases) {
        const std::string rtf = std::string("{\\rtf1\\ansi") + c.Body + "}";
        auto shown = std::make_unique<TDoc>(true);
        shown->PushFlagOn(flHasWindow);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = dfRTF;
        options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        ASSERT_TRUE(shown->Load(options));
        std::string marks;
        for (int32_t i = 0; i < shown->ParagraphCount(); ++i)
            marks += shown->GetParagraph(i)->Format[paInTable] == 1 ? '1' : '0';
        EXPECT_EQ(marks, c.InTable) << c.Body;
        EXPECT_EQ(CheckRunBuffers(*shown), "") << DumpDocument(*shown, dpParagraphs);
    }
}

TEST_F(LoadFixups, ATableThatEndsANoteGetsAParagraphAfterIt) {
    const std::string rtf =
        "{\\rtf1\\ansi text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note\\par"
        "\\trowd\\cellx1000\\intbl cell\\cell\\row}\\par}";
    auto doc = LoadMemory(rtf, dfRTF);
    ASSERT_EQ(doc->StoryCounts[1], 4) << DumpDocument(*doc, dpParagraphs);
    const TPar& last = *doc->GetParagraph(doc->StoryCounts[0] + 3);
    EXPECT_EQ(last.Format[paInTable], 0);
    EXPECT_EQ(CheckRunBuffers(*doc), "");
}

TEST_F(LoadFixups, LinkedPicturesComeOnlyFromTheDocumentsFolder) {
    std::filesystem::create_directories(folder_ / "doc" / "pictures");
    std::filesystem::copy_file(SamplePicturePath(), folder_ / "doc" / "pictures" / "p.png");
    std::filesystem::copy_file(SamplePicturePath(), folder_ / "outside.png");
    auto link = [](const std::string& target) {
        return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + target +
               "\" \\\\d}{\\fldrslt placeholder}}\\par ";
    };
    const std::string rtf = "{\\rtf1\\ansi " + link("pictures/p.png") + link("../outside.png") +
                            link((folder_ / "outside.png").string()) + link("/dev/zero") +
                            link("http://example.invalid/x.png") + "}";
    const std::string path = (folder_ / "doc" / "links.rtf").string();
    std::ofstream(path, std::ios::binary) << rtf;
    bool ok = false;
    auto doc = LoadFile(path, dfRTF, &ok);
    ASSERT_TRUE(ok) << Asked();
    // The picture below the document's folder replaced its field; the others keep theirs
    EXPECT_EQ(doc->Objects.size(), 1u);
    int32_t fields = 0;
    for (const auto& f : doc->Fields)
        if (f->Kind == fkField && f->Type == ftIncludePicture) ++fields;
    EXPECT_EQ(fields, 4);
    EXPECT_EQ(DumpRunBuffer(*doc, *doc->GetParagraph(0)).find("[start"), std::string::npos);
    EXPECT_TRUE(box_.Asked.empty()) << Asked();
}

TEST_F(LoadFixups, NoteReferenceStylesAndNoFileStyleNumbersInTheText) {
    const std::string rtf =
        "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\*\\cs15\\super\\b footnote reference;}"
        "{\\*\\cs16\\i Emphasis;}}"
        "\\pard text{\\cs15\\super\\chftn}{\\footnote\\pard{\\cs15\\super\\chftn} note\\par}"
        " {\\cs16\\i styled}\\par}";
    bool ok = false;
    const std::string path = Write("notes.rtf", rtf);
    auto doc = LoadFile(path, dfRTF, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->NoteReferenceFormats[0][cfBold], 1);
    EXPECT_EQ(doc->NoteReferenceFormats[0][cfVertPos], 1);
    // Word 8 holds an index into the document's (paragraph) styles: no file number of a
    // character style stays in the text
    const std::string dump = DumpDocument(*doc, dpParagraphs);
    EXPECT_EQ(dump.find("<cs="), std::string::npos) << dump;
    EXPECT_NE(dump.find("<i=1> \"styled\""), std::string::npos) << dump;
}

TEST_F(LoadFixups, HexEscapesContinueAFontName) {
    auto doc = LoadMemory("{\\rtf1\\ansi{\\fonttbl{\\f0 Caf\\'e9 Sans;}{\\f1 \\'c9cole;}}"
                          "\\f0 a\\f1 b\\par}",
                          dfRTF);
    const std::string dump = DumpRunBuffer(*doc, *doc->GetParagraph(0));
    // (the names in UTF-8, as the file's code page gives them)
    EXPECT_NE(dump.find("<f=Caf\xC3\xA9 Sans/"), std::string::npos) << dump;
    EXPECT_NE(dump.find("<f=\xC3\x89"
                        "cole/"),
              std::string::npos)
        << dump;
}

} // namespace
