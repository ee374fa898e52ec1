#include "core/ConstTables.h"
#include "core/Encrypt.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"
#include "ui/FontManager.h"

#include <algorithm>

using namespace vel;
using namespace vel::test;

// Every fixture of the reader keeps what it holds through a save and a second reading: in
// memory, and through a file (raw 8-bit text there). The program's own words are written
// where the program reads them: a safe copy of a clip carries them all.
TEST_F(SaveTest, FixturesRoundTripThroughTheWriter) {
    SetCompactSaving(true);
    const std::filesystem::path fixtures = VELMORAN_TEST_DATA "/rtf";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".rtf") continue;
        for (bool toFile : {false, true}) {
            auto original = Read(ReadFileBytes(entry.path()));
            TMemory memory;
            TDocSavingOptions options;
            options.ToMemory = !toFile;
            options.Memory = &memory;
            options.Range = original->GetMainTextRange();
            if (entry.path().filename() == "program.rtf") {
                original->File.WritingSafeCopy = original->File.ClipDocument = true;
                // a clipboard copy (a clip saved to a file would add a closing paragraph)
                SaveEnvironment().Copying = true;
                SaveEnvironment().SavedTableSelectionKind = original->Settings.TableSelectionType;
                options.OwnFileName = original->FileName;
            }
            const std::string file = (folder_ / entry.path().filename()).string();
            if (toFile) original->FileName = file;
            ASSERT_EQ(original->Save(options), 0) << entry.path();
            SaveEnvironment() = TSaveEnvironment{};
            const std::string rtf = toFile ? ReadFileBytes(file) : std::string(memory.View());
            if (toFile) original->FileName = options.OwnFileName;
            const std::string expected = ContentDump(*original);
            auto again = Read(rtf);
            EXPECT_EQ(ContentDump(*again), expected)
                << entry.path() << (toFile ? " file\n" : "\n") << rtf;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Documents built in code come back the same, in the default and the compact mode.
TEST_F(SaveTest, BuiltDocumentsRoundTrip) {
    for (bool compact : {false, true}) {
        SetCompactSaving(compact);
        for (const char* name : SampleNames) {
            TDoc doc(true);
            BuildSample(doc, name);
            ASSERT_EQ(CheckRunBuffers(doc), "") << name;
            const std::string rtf = SaveToMemory(doc);
            auto again = Read(rtf);
            EXPECT_EQ(ContentDump(*again), ContentDump(doc)) << name << "\n" << rtf;
        }
    }
}
// Small documents are written exactly as the references kept beside the tests. A changed
// output is written to the test output folder for review.
TEST_F(SaveTest, SmallDocumentsMatchTheirReferenceRtf) {
    // a font manager of its own: font numbers do not depend on what other tests registered
    TFontManager fonts;
    TFontManager* shared = FontManager();
    SetFontManager(&fonts);
    const std::filesystem::path references = VELMORAN_TEST_DATA "/rtf-out";
    const std::filesystem::path output = VELMORAN_TEST_OUTPUT "/rtf-out";
    std::filesystem::create_directories(output);
    for (const char* name : {"formatting", "lists", "tables", "notes", "fields", "sections"}) {
        TDoc doc(true);
        BuildSample(doc, name);
        const std::string rtf = SaveToMemory(doc);
        const std::string file = std::string(name) + ".rtf";
        WriteFileBytes(output / file, rtf);
        EXPECT_EQ(rtf, ReadFileBytes(references / file)) << name;
    }
    SetFontManager(shared);
}

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

// What the writer emits for the cases other programs and the program itself rely on.
TEST_F(SaveTest, WriterOutputForTheCasesThatMatter) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(
        RunBuilder().Text("a ").Attr(cfBold, 1).Text("word").Attr(cfBold, 0).Text(" b").ParMark());
    TParFormat keep = DefaultParFormat;
    keep[paKeepWithNext] = 1;
    keep[paLeftIndent] = 360;
    keep[paRightIndent] = 360;
    keep[paFirstIndent] = 100;
    b.Para("kept", &keep);
    TParFormat released = keep;
    released[paKeepWithNext] = 0;
    b.Para("released", &released);
    b.Finish();
    const std::string rtf = SaveToMemory(doc);
    // a bold word inside plain text is a group, not a pair of switches
    EXPECT_TRUE(Contains(rtf, "a {\\b word} b")) << rtf;
    // removing "keep with next" needs \pard and the differences from the default
    EXPECT_TRUE(Contains(rtf, "\\pard\\fi100\\li360\\ri360 released")) << rtf;
    // only the automatic colour: an empty table
    EXPECT_TRUE(Contains(rtf, "{\\colortbl;}")) << rtf;

    // a style sheet of one style: no \s0, the character styles numbered after it
    doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get()));
    doc.Styles->Get(0)->Name = "Normal";
    const std::string styled = SaveToMemory(doc);
    EXPECT_FALSE(Contains(styled, "\\s0")) << styled;
    for (const char* cs : {"{\\*\\cs1\\additive Default", "{\\*\\cs2\\additive\\sbasedon1",
                           "{\\*\\cs3\\additive\\sbasedon1"})
        EXPECT_TRUE(Contains(styled, cs)) << cs;
}

// Style names are kept in UTF-8: characters of the code page are written as bytes, others as
// \u, and both read back as they were.
TEST_F(SaveTest, StyleNamesKeepEveryCharacter) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("text");
    b.Finish();
    doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get()));
    doc.Styles->Get(0)->Name = "Normal";
    auto named = std::make_unique<TStyle>(doc.Styles.get());
    named->Name = named->DisplayName = "\xC3\x89t\xC3\xA9 \xD0\x97\xD0\xB2";
    doc.Styles->Add(std::move(named));
    const std::string rtf = SaveToMemory(doc);
    EXPECT_TRUE(Contains(rtf, "\\'c9t\\'e9 \\u1047?\\u1074?;")) << rtf;
    auto read = Read(rtf);
    EXPECT_GE(read->Styles->IndexOfName("\xC3\x89t\xC3\xA9 \xD0\x97\xD0\xB2"), 1);
}

// Texts of the information group: plain when ASCII, the \upr / \ud pair with signed \u values
// otherwise, control characters escaped; all read back as they were.
TEST_F(SaveTest, InformationTextsAreEscapedAndSigned) {
    TDoc doc(true);
    DocBuilder(doc).Finish();
    doc.Props.Title = u"Report";
    doc.Props.Subject = u"\u0414ata \uFB01le";  // a Cyrillic letter, a ligature above 32767
    doc.Props.Comments = u"line one\nline two"; // a line break in a comment
    const std::string rtf = SaveToMemory(doc);
    EXPECT_TRUE(Contains(rtf, "{\\title Report}")) << rtf;
    EXPECT_TRUE(
        Contains(rtf, "{\\upr{\\subject ?ata ?le}{\\*\\ud{\\subject\\u1044?ata \\u-1279?le}}}"))
        << rtf;
    EXPECT_TRUE(Contains(rtf, "line one\\'0aline two")) << rtf;
    auto again = Read(rtf);
    EXPECT_EQ(again->Props.Subject, doc.Props.Subject);
    EXPECT_EQ(again->Props.Comments, doc.Props.Comments);
}

// Cell padding goes out the way other programs read it: the top padding as \clpadl, the left
// as \clpadt. A range from the second cell shifts the edges; a range inside one row writes no
// row definition at all.
TEST_F(SaveTest, TableRowsAsRangesCut) {
    TDoc doc(true);
    BuildSample(doc, "tables");
    EXPECT_TRUE(Contains(SaveToMemory(doc), "\\clpadl30\\clpadt40\\clpadb60\\clpadr50"));
    // paragraphs 1..3 are the first row's cells, 4 its row end
    TDocRange fromSecond{};
    MakeFragment(2, 0, 4, 1, fromSecond);
    const std::string cut = SaveToMemory(doc, 0, 0, &fromSecond);
    EXPECT_TRUE(Contains(cut, "\\trowd")) << cut;
    // shifted left by the first cell's width: 3600 - (1800 - -108), 5400 - 1908
    EXPECT_TRUE(Contains(cut, "\\cellx1692")) << cut;
    EXPECT_TRUE(Contains(cut, "\\cellx3492")) << cut;
    EXPECT_FALSE(Contains(cut, "\\cellx1800")) << cut;
    TDocRange inside{};
    MakeFragment(1, 0, 2, 3, inside);
    const std::string text = SaveToMemory(doc, 0, 0, &inside);
    EXPECT_FALSE(Contains(text, "\\trowd")) << text;
    EXPECT_FALSE(Contains(text, "\\intbl")) << text;
}

// A field that spans a section break tells the section it ends in again; a SYMBOL field
// writes its code and none of its result; a footnote group follows its reference character.
TEST_F(SaveTest, FieldsAndNotesAsOtherReadersNeedThem) {
    TDoc doc(true);
    DocBuilder b(doc);
    TField* across = b.Field(fkField, ftHyperlink, u"HYPERLINK \"http://example.com/\"");
    b.Add(RunBuilder()
              .Start(across->Handle())
              .Text("before the break")
              .Rec(ccSectionBreak, static_cast<int32_t>(doc.Sections.back()->Handle())));
    doc.AddSection()->Format[sfColumnCount] = 2;
    const int32_t symbolFont = b.Font("Symbol");
    TField* symbol = b.Field(fkField, ftSymbol, u"SYMBOL 183 \\f \"Symbol\"");
    b.Add(RunBuilder()
              .Text("after")
              .End(across->Handle())
              .Start(symbol->Handle())
              .Attr(cfFont, symbolFont)
              .Text("\xB7")
              .Attr(cfFont, 0)
              .End(symbol->Handle())
              .ParMark());
    b.Finish();
    const std::string rtf = SaveToMemory(doc);
    EXPECT_TRUE(Contains(rtf, "after}}}}\\sectd")) << rtf;
    EXPECT_TRUE(Contains(rtf, "SYMBOL 183")) << rtf;
    EXPECT_FALSE(Contains(rtf, "\\'b7")) << rtf;
    EXPECT_EQ(ContentDump(*Read(rtf)), ContentDump(doc));

    TDoc notes(true);
    BuildSample(notes, "notes");
    EXPECT_TRUE(Contains(SaveToMemory(notes), "\\chftn{\\footnote"));
}

// Notes are written only when the range holds their references.
TEST_F(SaveTest, ARangeWithoutNoteReferencesWritesNoNotes) {
    TDoc doc(true);
    BuildSample(doc, "notes");
    TDocRange second{};
    MakeFragment(1, 0, 1, 5, second);
    const std::string rtf = SaveToMemory(doc, 0, 0, &second);
    EXPECT_TRUE(Contains(rtf, "\\fet0")) << rtf;
    EXPECT_FALSE(Contains(rtf, "footnote")) << rtf;
    EXPECT_FALSE(Contains(rtf, "ftnsep")) << rtf;
    const std::string whole = SaveToMemory(doc);
    EXPECT_TRUE(Contains(whole, "{\\*\\ftnsep")) << whole;
}

// Pictures are written as the data they hold, PNG and JPEG as they are, in the default and
// the compact mode alike.
TEST_F(SaveTest, PicturesKeepTheirOwnDataInEveryKindOfSave) {
    TDoc doc(true);
    DocBuilder b(doc);
    TDocObject* jpeg = b.Picture(VELMORAN_TEST_DATA "/pictures/seed.jpg", 600, 400, ikJpeg);
    TDocObject* png = b.Picture(VELMORAN_TEST_DATA "/pictures/seed-rgb.png", 600, 400);
    b.Add(RunBuilder()
              .Rec(ccObject, static_cast<int32_t>(jpeg->Handle()))
              .Rec(ccObject, static_cast<int32_t>(png->Handle()))
              .ParMark());
    b.Finish();
    for (bool compact : {false, true}) {
        SetCompactSaving(compact);
        const std::string rtf = SaveToMemory(doc);
        EXPECT_TRUE(Contains(rtf, "\\jpegblip")) << rtf;
        EXPECT_TRUE(Contains(rtf, "\\pngblip")) << rtf;
        EXPECT_FALSE(Contains(rtf, "\\wmetafile")) << rtf;
        auto again = Read(rtf);
        ASSERT_EQ(again->Objects.size(), 2u);
        EXPECT_EQ(again->Objects[0]->Image.Kind, ikJpeg);
        EXPECT_EQ(again->Objects[0]->Image.ReadData(), jpeg->Image.ReadData());
        EXPECT_EQ(again->Objects[1]->Image.Kind, ikPng);
        EXPECT_EQ(again->Objects[1]->Image.ReadData(), png->Image.ReadData());
        EXPECT_EQ(ContentDump(*again), ContentDump(doc));
    }
}

// Memory saves reserve room by what the range holds, not a fixed amount per picture.
TEST_F(SaveTest, MemorySavesReserveByTheData) {
    TDoc doc(true);
    DocBuilder b(doc);
    TDocObject* png = b.Picture(VELMORAN_TEST_DATA "/pictures/seed-rgb.png", 60, 40);
    RunBuilder run;
    for (int i = 0; i < 64; ++i)
        run.Rec(ccObject, static_cast<int32_t>(png->Handle()));
    b.Add(run.ParMark());
    b.Finish();
    SetCompactSaving(true);
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    ASSERT_EQ(doc.Save(options), 0);
    // 64 pictures of 1268 bytes, in hex 162 KB: far below 64 x 65536 bytes
    EXPECT_LT(memory.Capacity, 1 << 20);
    EXPECT_GE(memory.Capacity, memory.Size);
}

// In raw 8-bit text the document's high bytes go out as they are; font names keep escapes.
TEST_F(SaveTest, EightBitModeKeepsFontNamesEscaped) {
    SetCompactSaving(true);
    TDoc doc(true);
    DocBuilder b(doc);
    const int32_t font = b.Font("\xC3\x89tude Serif"); // names are kept in UTF-8
    b.Add(RunBuilder().Attr(cfFont, font).Text("caf\xE9").ParMark());
    b.Finish();
    const std::string file = (folder_ / "eight.rtf").string();
    ASSERT_EQ(SaveToFile(doc, file), 0);
    const std::string rtf = ReadFileBytes(file);
    EXPECT_TRUE(Contains(rtf, "\\'c9tude Serif;")) << rtf;
    EXPECT_TRUE(Contains(rtf, "caf\xE9\\\r")) << rtf;
    doc.FileName.clear(); // where it lies is no content
    EXPECT_EQ(ContentDump(*Read(rtf)), ContentDump(doc));
}

// The encrypted format: the 42-byte header in plain, then the RTF and the check block
// enciphered as one stream; it opens with the password and gives the same document.
TEST_F(SaveTest, EncryptedDocumentsOpenWithTheirPassword) {
    TDoc doc(true);
    BuildSample(doc, "formatting");
    doc.File.Password = GetEncryptionManager().EncryptMemoryText("secret");
    const std::string file = (folder_ / "locked.cod").string();
    ASSERT_EQ(SaveToFile(doc, file, dfCOD), 0);
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes.substr(0, EncryptedDocSignature.size()), EncryptedDocSignature);
    EXPECT_FALSE(Contains(bytes, "rtf1"));
    std::string body;
    EXPECT_FALSE(DecryptDocument(bytes, "wrong", body).Ok());
    ASSERT_TRUE(DecryptDocument(bytes, "secret", body).Ok());
    EXPECT_EQ(body.substr(0, 6), "{\\rtf1");
    EXPECT_EQ(doc.FormatCode, dfCOD);
    doc.FileName.clear();
    EXPECT_EQ(ContentDump(*Read(body)), ContentDump(doc));
}

TEST_F(SaveTest, ARangeInsideOneTextRunEndsWhereTheRangeEnds) {
    auto doc = Read("{\\rtf1\\ansi The brown fox\\par over\\par}");
    struct Case {
        TDocRange range;
        const char* text;
    } cases[] = {{{{0, 4}, {0, 9}}, "brown"}, {{{0, 6}, {1, 2}}, "own fox\r\nov"}};
    for (const Case& c : cases) {
        auto back = Read(SaveToMemory(*doc, 0, 0, &c.range));
        const TDocRange all = back->GetMainTextRange();
        EXPECT_EQ(SaveToMemory(*back, 6, 0, &all), c.text);
    }
}
