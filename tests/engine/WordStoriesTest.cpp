// The stories of Word documents beside the main text: footnotes, endnotes, headers and
// footers, read from a file LibreOffice wrote from a flat-ODT fixture of ours.

#include "core/Compression.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/WordFileBuilder.h"

#include <fstream>
#include <iterator>

namespace vel::test {
namespace {

std::string WordFixture(const std::string& name) {
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/word/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string StoryText(const TDoc& doc, int32_t story) {
    std::string text;
    for (int32_t i = doc.GetStoryFirstParagraph(story); i <= doc.GetStoryLastParagraph(story); ++i)
        text += DumpRunBuffer(doc, *doc.GetParagraph(i)) + "\n";
    return text;
}

class WordStories : public LoadTest {};

TEST_F(WordStories, NotesHeadersAndFootersReachTheirStories) {
    bool ok = false;
    auto doc = LoadFile(Write("notes.doc", WordFixture("notes.doc")), dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(doc->StoryCounts[1], 3) << StoryText(*doc, 1);
    EXPECT_EQ(doc->StoryCounts[2], 1) << StoryText(*doc, 2);
    // LibreOffice writes empty first-page headers and footers: one paragraph each
    EXPECT_EQ(doc->StoryCounts[3], 4) << StoryText(*doc, 3);
    const std::string main = StoryText(*doc, 0);
    const std::string footnotes = StoryText(*doc, 1);
    const std::string endnotes = StoryText(*doc, 2);
    const std::string headers = StoryText(*doc, 3);
    EXPECT_NE(
        main.find("\"First paragraph\" [start #0] <vpos=1> [note] [end #0] <vpos=0> \" goes on.\""),
        std::string::npos)
        << main;
    EXPECT_NE(footnotes.find("The footnote text."), std::string::npos) << footnotes;
    EXPECT_NE(footnotes.find("of two paragraphs."), std::string::npos) << footnotes;
    EXPECT_NE(endnotes.find("The endnote."), std::string::npos) << endnotes;
    EXPECT_NE(headers.find("Running head"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Page foot"), std::string::npos) << headers;
    // Every reference knows its note and the other way round.
    int32_t references = 0, notes = 0;
    for (const auto& f : doc->Fields) {
        if (f->Kind == fkNoteReference) {
            ++references;
            ASSERT_NE(f->Note, nullptr);
            EXPECT_EQ(f->Note->Reference, f.get());
            EXPECT_TRUE(f->IsAutoNumbered());
        }
        if (f->Kind == fkNote) ++notes;
    }
    EXPECT_EQ(references, 3);
    EXPECT_EQ(notes, 3);
    const TSection& section = *doc->Sections[0];
    EXPECT_NE(section.HeaderFooter[hfOddHeader], nullptr);
    EXPECT_NE(section.HeaderFooter[hfOddFooter], nullptr);
    // no even pages: those slots are empty and take nothing
    EXPECT_EQ(section.HeaderFooter[hfEvenHeader], nullptr);
    EXPECT_EQ(section.HeaderFooter[hfEvenFooter], nullptr);
    EXPECT_EQ(doc->NoteSeparators, 3); // both separator lines shown
}

TEST_F(WordStories, PicturesTextBoxesAndListsOfALibreOfficeFile) {
    bool ok = false;
    auto doc = LoadFile(Write("objects.doc", WordFixture("objects.doc")), dfDetect, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    const std::string main = StoryText(*doc, 0);
    // The inline picture stands in its paragraph; the floating text box's paragraph is placed
    // at its anchor, once; the list's three paragraphs are in one list at their levels.
    EXPECT_NE(main.find("\"A picture: \" [object #0] \" inline.\""), std::string::npos) << main;
    EXPECT_EQ(DumpText(*doc), "A picture: [10] inline.\nBoxed text\nBefore the box.\nOne\n"
                              "One point one\nTwo\nThe end.\n");
    ASSERT_EQ(doc->Objects.size(), 1u);
    const TDocObject& picture = *doc->Objects.front();
    EXPECT_EQ(picture.Image.Kind, ikPng);
    EXPECT_TRUE(picture.Image.HasData());
    // one inch by half an inch, as the picture's own size scaled
    EXPECT_EQ(picture.Params.GoalWidth * picture.Params.ScaleX / 100, 1440);
    EXPECT_EQ(picture.Params.GoalHeight * picture.Params.ScaleY / 100, 720);
    const TPar& one = *doc->GetParagraph(3);
    const TPar& nested = *doc->GetParagraph(4);
    const TPar& two = *doc->GetParagraph(5);
    EXPECT_NE(one.Format[paList], 0);
    EXPECT_EQ(nested.Format[paList], one.Format[paList]);
    EXPECT_EQ(two.Format[paList], one.Format[paList]);
    EXPECT_EQ(one.Format[paListLevel], 0);
    EXPECT_EQ(nested.Format[paListLevel], 1);
    EXPECT_GT(nested.Format[paLeftIndent], one.Format[paLeftIndent]);
    EXPECT_EQ(doc->GetParagraph(6)->Format[paList], 0);
}

std::vector<uint8_t> ArtRecord(uint16_t instance, uint16_t type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> r;
    Put16(r, 0, static_cast<uint32_t>(instance << 4));
    Put16(r, 2, type);
    Put32(r, 4, static_cast<uint32_t>(body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// An inline picture whose Office Art BSE holds the blip record.
std::string BlipPictureFile(const std::vector<uint8_t>& blipRecord,
                            const std::vector<uint8_t>& moreChpx = {}) {
    std::vector<uint8_t> fbse(36, 0);
    Put32(fbse, 20, static_cast<uint32_t>(blipRecord.size()));
    fbse.insert(fbse.end(), blipRecord.begin(), blipRecord.end());
    const std::vector<uint8_t> bse = ArtRecord(2, 0xF007, fbse);
    std::vector<uint8_t> data(68, 0);
    Put16(data, 4, 68);    // cbHeader
    Put16(data, 6, 0x64);  // Office Art
    Put16(data, 28, 1440); // goal size
    Put16(data, 30, 720);
    Put16(data, 32, 500);   // 50 %
    Put16(data, 34, 20000); // 2000 %: at most 1000
    data.insert(data.end(), bse.begin(), bse.end());
    Put32(data, 0, static_cast<uint32_t>(data.size()));
    // the picture character: special, at data offset 0
    std::vector<uint8_t> chpx = {0x55, 0x08, 1, 0x03, 0x6A, 0, 0, 0, 0};
    chpx.insert(chpx.end(), moreChpx.begin(), moreChpx.end());
    return BuildWordFile({.Text = u"\x01\r", .Chpx = chpx, .Data = data});
}

// An EMF blip, stored or deflated.
std::string EmfPictureFile(const std::string& emf, bool deflate,
                           const std::vector<uint8_t>& moreChpx = {}) {
    const std::string stored = deflate ? Deflate(emf) : emf;
    std::vector<uint8_t> blip(16 + 34, 0); // the UID, then the metafile header
    Put32(blip, 16, static_cast<uint32_t>(emf.size()));
    Put32(blip, 16 + 28, static_cast<uint32_t>(stored.size()));
    blip[16 + 32] = deflate ? 0 : 0xFE;
    blip.insert(blip.end(), stored.begin(), stored.end());
    return BlipPictureFile(ArtRecord(0x3D4, 0xF01A, blip), moreChpx);
}

TEST_F(WordStories, MetafileBlipsAreStoredOrInflated) {
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/metafiles/scene.emf", std::ios::binary);
    const std::string emf{std::istreambuf_iterator<char>(in), {}};
    for (const bool deflate : {false, true}) {
        SCOPED_TRACE(deflate);
        bool ok = false;
        auto doc = LoadMemory(EmfPictureFile(emf, deflate), dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        ASSERT_EQ(doc->Objects.size(), 1u);
        const TDocObject& picture = *doc->Objects.front();
        EXPECT_EQ(picture.Image.Kind, ikMetafile);
        const std::vector<uint8_t> data = picture.Image.ReadData();
        EXPECT_EQ(std::string(data.begin(), data.end()), emf);
        EXPECT_EQ(picture.Params.GoalWidth, 1440);
        EXPECT_EQ(picture.Params.ScaleX, 50);
        EXPECT_EQ(picture.Params.ScaleY, 1000);
    }
    // The run's picture scale (200 %, 50 %) replaces the header's.
    bool ok = false;
    auto scaled = LoadMemory(EmfPictureFile(emf, false, {0x01, 0xCE, 4, 0xD0, 0x07, 0xF4, 0x01}),
                             dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    ASSERT_EQ(scaled->Objects.size(), 1u);
    EXPECT_EQ(scaled->Objects.front()->Params.ScaleX, 200);
    EXPECT_EQ(scaled->Objects.front()->Params.ScaleY, 50);
    // Bytes that are no metafile give no picture; the text stays.
    ok = false;
    auto doc = LoadMemory(EmfPictureFile(emf.substr(0, 40), false), dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_TRUE(doc->Objects.empty());
}

// Endnotes of both layouts: their tables lie at different places of the file's header.
TEST_F(WordStories, EndnotesOfBothLayoutsReachTheirStory) {
    auto plc = [](std::vector<uint32_t> cps, size_t dataSize) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i < cps.size(); ++i)
            Put32(b, 4 * i, cps[i]);
        b.resize(b.size() + dataSize * (cps.size() - 1), 1);
        return b;
    };
    const struct {
        bool word97;
        size_t refs, texts;
    } layouts[] = {{true, 0x20A, 0x212}, {false, 0x1D2, 0x1DA}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.word97);
        // main text "Hello\r" with its reference on "o"; the endnote story after it
        const std::string file =
            BuildWordFile({.Word97 = l.word97,
                           .Text = u"Hello\rThe endnote.\r\r",
                           .Tables = {{l.refs, plc({4, 5}, 2)}, {l.texts, plc({0, 13, 14}, 0)}},
                           .StoryLengths = {6, 0, 0, 0, 14}});
        bool ok = false;
        auto doc = LoadMemory(file, dfDOC, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        const std::string main = StoryText(*doc, 0);
        const std::string endnotes = StoryText(*doc, 2);
        EXPECT_EQ(main.find("endnote"), std::string::npos) << main;
        EXPECT_NE(endnotes.find("The endnote."), std::string::npos) << endnotes;
        int32_t linked = 0;
        for (const auto& f : doc->Fields)
            if (f->Kind == fkNote && f->Endnote && f->Reference) ++linked;
        EXPECT_EQ(linked, 1);
    }
}

// Each story has a field table of its own; its types decide fields stored without result.
TEST_F(WordStories, FieldTablesOfEachStoryGiveTheFieldTypes) {
    const std::u16string main = u"A\x13 SYMBOL 74 \\f \"Wingdings\" \x15"
                                u"B\x13 PAGE \x15\r";
    const std::u16string note = u"N\x13 SYMBOL 65 \x15\r\r";
    // the field characters of a story, each with a type byte (the begin's) after its own
    auto fieldTable = [](const std::u16string& text, std::vector<uint8_t> types) {
        std::vector<uint32_t> cps;
        std::vector<uint8_t> flds;
        for (size_t i = 0, t = 0; i < text.size(); ++i)
            if (text[i] == 19 || text[i] == 21) {
                cps.push_back(static_cast<uint32_t>(i));
                flds.push_back(static_cast<uint8_t>(text[i]));
                flds.push_back(text[i] == 19 ? types[t++] : 0x40);
            }
        cps.push_back(static_cast<uint32_t>(text.size()));
        std::vector<uint8_t> b;
        for (size_t i = 0; i < cps.size(); ++i)
            Put32(b, 4 * i, cps[i]);
        b.insert(b.end(), flds.begin(), flds.end());
        return b;
    };
    auto plc = [](std::vector<uint32_t> cps, size_t dataSize) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i < cps.size(); ++i)
            Put32(b, 4 * i, cps[i]);
        b.resize(b.size() + dataSize * (cps.size() - 1), 1);
        return b;
    };
    const auto noteLength = static_cast<uint32_t>(note.size());
    bool ok = false;
    auto doc = LoadMemory(
        BuildWordFile({.Text = main + note,
                       .Tables = {{0x11A, fieldTable(main, {57, 33})},
                                  {0x12A, fieldTable(note, {57})},
                                  {0xAA, plc({0, 1}, 2)},
                                  {0xB2, plc({0, noteLength - 1, noteLength}, 0)}},
                       .StoryLengths = {static_cast<uint32_t>(main.size()), noteLength}}),
        dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    // the symbols show their characters, the page number a space until it is updated
    EXPECT_EQ(DumpText(*doc).substr(0, 5), "AJB \n") << DumpText(*doc);
    EXPECT_NE(StoryText(*doc, 1).find("\"N\" [start #4] \"A\" [end #4]"), std::string::npos)
        << StoryText(*doc, 1);
    std::vector<int32_t> types;
    for (const auto& f : doc->Fields)
        if (f->Kind == fkField) types.push_back(f->Type);
    EXPECT_EQ(types, (std::vector<int32_t>{ftSymbol, ftPage, ftSymbol}));
}

// The header story opens with the note separators; an empty one draws no line.
TEST_F(WordStories, AnEmptyNoteSeparatorHidesItsLine) {
    std::vector<uint8_t> hdd;
    const uint32_t cps[] = {0, 2, 5, 5, 5, 5, 5};
    for (size_t i = 0; i < std::size(cps); ++i)
        Put32(hdd, 4 * i, cps[i]);
    bool ok = false;
    // footnote separator "\r\r" (empty), endnote separator "\x03\r\r" (the line)
    auto doc = LoadMemory(
        BuildWordFile(
            {.Text = u"Hello\r\r\r\x03\r\r\r", .Tables = {{0xF2, hdd}}, .StoryLengths = {6, 0, 6}}),
        dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(doc->NoteSeparators, 2);
    EXPECT_EQ(DumpText(*doc), "Hello\n");
}

TEST_F(WordStories, BitmapBlipsBecomePng) {
    // a packed 2 x 1 bitmap of 24 bits: red, then blue
    std::vector<uint8_t> dib(40, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, 2);
    Put32(dib, 8, 1);
    Put16(dib, 12, 1);
    Put16(dib, 14, 24);
    for (uint8_t b : {0, 0, 255, 255, 0, 0, 0, 0})
        dib.push_back(b);
    auto blip = [&](const std::vector<uint8_t>& bits) {
        std::vector<uint8_t> body(17, 0); // the UID and the tag byte
        body.insert(body.end(), bits.begin(), bits.end());
        return ArtRecord(0x7A8, 0xF01F, body);
    };
    bool ok = false;
    auto doc = LoadMemory(BlipPictureFile(blip(dib)), dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    ASSERT_EQ(doc->Objects.size(), 1u);
    const TDocObjectImage& image = doc->Objects.front()->Image;
    EXPECT_EQ(image.Kind, ikPng);
    const std::vector<uint8_t> png = image.ReadData();
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // a header of no known depth: no picture, the text stays
    Put16(dib, 14, 7);
    ok = false;
    doc = LoadMemory(BlipPictureFile(blip(dib)), dfDOC, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_TRUE(doc->Objects.empty());
}

} // namespace
} // namespace vel::test
