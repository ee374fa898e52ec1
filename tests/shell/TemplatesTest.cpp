// Document templates in a scratch user data folder: the built-in templates seeded byte for
// byte, missing templates replaced (silently for the built-in ones), the list, the chooser's
// refusal of files outside the folder, and new documents made from the configured template.

#include "shell/Templates.h"

#include "core/ConstTables.h"
#include "core/Memory.h"
#include "core/ProgramData.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "shell/DocDisp.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/LayoutFixture.h"
#include "ui/MessageBox.h"

#include <cctype>

namespace vel::test {
namespace {

// Checks how templates are found, replaced, listed, picked and turned into new documents, using
// real files below a scratch folder. The two strings are the expected bytes of the built-in
// templates, and the seeding test compares the written files with them. Tests put files in place
// with Touch, or leave them out so that the built-in text has to stand in, and then look at the
// opened document and at the messages recorded in boxes. The last test follows a template through
// a new document and back out as saved RTF.
const std::string NormalRtf =
    R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0\fprq0 Arial;}}{\stylesheet{\s0\snext0\f0\fs22\nowidctlpar\widctlpar Normal;}{\s1\sbasedon0\snext0\fs28\b\kerning28\keepn\sb240\sa60 Heading 1;}{\s2\sbasedon0\snext0\fs24\b\i\keepn\sb240\sa60 Heading 2;}{\s3\sbasedon0\snext0\fs22\b\keepn\sb240\sa60 Heading 3;}}\margl1440\margr1440\endnhere\widowctrl\plain\pard\f0\fs22\par})";
const std::string PlainRtf =
    R"({\rtf1\ansi{\fonttbl{\f0 Courier New;}}{\stylesheet{\s0\f0\fs22\nowidctlpar Normal;}}\margl1440\margr1440\endnhere\nowidowctrl\f0\fs22\par})";

class TemplatesTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // Messages are recorded in boxes instead of being shown, which lets a test count them;
        // TearDown must unregister the box before the fixture, which owns it, is destroyed.
        SetMessageBoxService(&boxes);
        // The path ends with its separator, so tests append file names directly. It is read here,
        // after the scratch home member has been constructed.
        folder = GetTemplatesFolder();
    }
    void TearDown() override { SetMessageBoxService(nullptr); }

    // Joins the text of the paragraphs without separators, which is enough for searching a phrase
    // that lies within one paragraph.
    static std::string Text(const TDoc& d) {
        std::string text;
        for (int32_t i = 0; i < d.ParagraphCount(); ++i)
            text += d.GetParagraph(i)->Companion.View();
        return text;
    }

    TScratchHome home;
    TRecordingMessageBox boxes;
    std::string folder;
};

TEST_F(TemplatesTest, SeedingWritesTheBuiltInTemplatesByteForByteAndKeepsTheUsersOwn) {
    // The lengths guard the expected strings themselves: an accidental edit to a literal fails
    // here, before any file is compared.
    ASSERT_EQ(NormalRtf.size(), 363u);
    ASSERT_EQ(PlainRtf.size(), 139u);
    // A file that already has a built-in name must survive seeding; only after it is removed below
    // does the next seeding write the built-in text.
    Touch(folder + "Plain.rtf", "{\\rtf1 mine\\par}");
    SeedTemplates();
    EXPECT_EQ(ReadWholeFile(folder + "Normal.rtf"), NormalRtf);
    EXPECT_EQ(ReadWholeFile(folder + "Davevu Vode.rtf"), NormalRtf);
    EXPECT_EQ(ReadWholeFile(folder + "Plain.rtf"), "{\\rtf1 mine\\par}");
    std::filesystem::remove(folder + "Plain.rtf");
    SeedTemplates();
    EXPECT_EQ(ReadWholeFile(folder + "Plain.rtf"), PlainRtf);
}

TEST_F(TemplatesTest, MissingTemplatesAreReplacedByTheBuiltInOnes) {
    // A built-in template that is not in the folder comes from the program, without a word.
    TTemplateDocument plain = OpenTemplate(nullptr, "Plain.rtf");
    ASSERT_TRUE(plain.Document);
    EXPECT_TRUE(plain.Owned);
    // The document carries the path it would have in the folder, although no such file exists
    // there.
    EXPECT_EQ(plain.Document->FileName, folder + "Plain.rtf");
    EXPECT_TRUE(boxes.Asked.empty());

    // Any other missing template is reported once and Normal stands in.
    TTemplateDocument letter = OpenTemplate(nullptr, "Letters/Formal.rtf");
    ASSERT_TRUE(letter.Document);
    // Normal is missing from the folder as well, but its built-in text steps in silently, so the
    // single message is about the requested file.
    EXPECT_EQ(letter.Document->FileName, folder + "Normal.rtf");
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, "Cannot open file \"" + folder + "Letters/Formal.rtf\".");

    // Once the file is there, it is read from its sub-folder.
    Touch(folder + "Letters/Formal.rtf", "{\\rtf1\\ansi Dear Sir\\par}");
    letter = OpenTemplate(nullptr, "Letters/Formal.rtf");
    ASSERT_TRUE(letter.Document);
    EXPECT_NE(Text(*letter.Document).find("Dear Sir"), std::string::npos);
    EXPECT_EQ(boxes.Asked.size(), 1u);
}

TEST_F(TemplatesTest, TheListEndsWithTheBuiltInTemplatesWhenTheFolderLacksThem) {
    Touch(folder + "Letters/a.rtf");
    Touch(folder + "b.txt");
    Touch(folder + "notes.pdf");
    std::vector<std::string> list;
    ListTemplates(list);
    // The built-in names come last although neither file exists, and the PDF is left out. The
    // paths are full ones, and the order is part of the comparison.
    const std::vector<std::string> expected = {folder + "Letters/a.rtf", folder + "b.txt",
                                               folder + "Normal.rtf", folder + "Plain.rtf"};
    EXPECT_EQ(list, expected);
}

TEST_F(TemplatesTest, TheChooserInsistsOnTheTemplatesFolder) {
    Touch(folder + "Letters/a.rtf");
    // The first pick lies outside the templates folder and must be refused, the second is
    // accepted. The dialog is therefore shown twice, with one message in between.
    std::vector<std::string> answers = {home.Root + "elsewhere.rtf", folder + "Letters/a.rtf"};
    std::vector<std::string> shownFolders;
    size_t next = 0;
    std::string name = "missing.rtf";
    const bool chosen = ChooseTemplateFile(name, "Template",
                                           [&](const std::string& start, const std::string& file,
                                               const std::string&, std::string& picked) {
                                               EXPECT_TRUE(file.empty())
                                                   << "a preset that does not exist is cleared";
                                               shownFolders.push_back(start);
                                               // Running out of answers counts as Cancel, so a
                                               // chooser that keeps refusing ends with a failed
                                               // test and not in an endless loop.
                                               if (next >= answers.size()) return false;
                                               picked = answers[next++];
                                               return true;
                                           });
    EXPECT_TRUE(chosen);
    // The name comes back relative to the templates folder, with its sub-folder, the form
    // OpenTemplate takes.
    EXPECT_EQ(name, "Letters/a.rtf");
    EXPECT_EQ(shownFolders, (std::vector<std::string>{folder, folder}));
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_NE(boxes.Asked[0].Text.find(folder), std::string::npos);
}

TEST_F(TemplatesTest, FilesCountAsTemplatesAnywhereBelowTheFolder) {
    EXPECT_TRUE(IsInTemplatesFolder(folder + "a.rtf"));
    EXPECT_TRUE(IsInTemplatesFolder(folder + "x/y/a.rtf"));
    EXPECT_FALSE(IsInTemplatesFolder(home.Root + "a.rtf"));
    // Cutting the final separator and adding "2/" names a sibling folder that shares the whole
    // prefix. A comparison that ignored the separator would wrongly accept it.
    EXPECT_FALSE(IsInTemplatesFolder(folder.substr(0, folder.size() - 1) + "2/a.rtf"));
    EXPECT_TRUE(IsBuiltInTemplatePath(folder + "Plain.rtf"));
    // A built-in name counts only directly in the folder, not in a sub-folder.
    EXPECT_FALSE(IsBuiltInTemplatePath(folder + "x/Plain.rtf"));
}

TEST_F(TemplatesTest, NewDocumentsAreCopiesOfTheConfiguredTemplate) {
    // The user's own Normal takes precedence over the built-in one, and its text shows which of
    // the two was used.
    Touch(folder + "Normal.rtf", "{\\rtf1\\ansi Letterhead\\par}");
    TDocDispatcher dispatcher;
    ASSERT_TRUE(dispatcher.NewDocument(std::string(), 0, 0));
    ASSERT_EQ(dispatcher.DocumentCount(), 1);
    EXPECT_NE(Text(*dispatcher.GetDocument(0)).find("Letterhead"), std::string::npos);
    // Filling the new document from the template must not count as an edit.
    EXPECT_FALSE(dispatcher.GetDocument(0)->Modified);
    // Plain text documents take Plain, built in here.
    ASSERT_TRUE(dispatcher.NewDocument(std::string(), 6, 0));
    EXPECT_EQ(Text(*dispatcher.GetDocument(1)).find("Letterhead"), std::string::npos);
    EXPECT_TRUE(boxes.Asked.empty());
}

TEST_F(TemplatesTest, ABlankDocumentIsOneParagraphInTheTemplatesNormalFont) {
    // Both the built-in Normal and the same file seeded into the folder.
    for (const bool seeded : {false, true}) {
        if (seeded) SeedTemplates();
        TDocDispatcher dispatcher;
        ASSERT_TRUE(dispatcher.NewDocument(std::string(), dfRTF, 0));
        TDoc& doc = *dispatcher.GetDocument(0);
        ASSERT_EQ(doc.ParagraphCount(), 1) << "seeded " << seeded;
        EXPECT_EQ(doc.StoryCounts[0], 1);
        TCharFormat format;
        doc.GetCharFormatAt({}, format);
        EXPECT_EQ(format[cfFont], Arial());
        // RTF gives \fs in half-points, so the template's \fs22 is 11 pt, and the format keeps the
        // same unit.
        EXPECT_EQ(format[cfSize], 22);

        // Saved, it holds that one paragraph and no other.
        TMemory memory;
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &memory;
        options.Range = doc.GetMainTextRange();
        options.Format = dfRTF;
        ASSERT_EQ(doc.Save(options), 0);
        const std::string rtf(memory.View());
        // Only the text after the last such mark is searched, which keeps the paragraph properties
        // of the header and style sheet out of the count.
        const std::string body = rtf.substr(rtf.rfind("\\sectfullsaved"));
        int32_t marks = 0;
        // A hit counts only if no letter follows, because \par is also the start of longer words
        // such as \pard. In "\pard x\par}" the first hit is followed by d and skipped, the second
        // by a brace and counted.
        for (size_t at = body.find("\\par"); at != std::string::npos;
             at = body.find("\\par", at + 1))
            if (at + 4 == body.size() || !std::isalpha(static_cast<unsigned char>(body[at + 4])))
                ++marks;
        EXPECT_EQ(marks, 1) << body;
    }
}

} // namespace
} // namespace vel::test
