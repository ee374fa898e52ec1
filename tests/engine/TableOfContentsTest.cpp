// The table of contents' look: its title, right-aligned page numbers with a leader, the TOC
// styles taken from another document or made from the defaults, and an update that keeps
// what the user formatted in the old table.

#include "engine/ops/TableOfContents.h"
#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/readers/LoadServices.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class TableOfContents : public test::RtfReaderTest {
protected:
    // Typed tabs go through the text-input table.
    static void SetUpTestSuite() {
        RtfReaderTest::SetUpTestSuite();
        BuildCharacterTables();
    }
    static constexpr const char* kSheet =
        "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}";
    // 12240 twips wide less two margins of 1440: page numbers stand at 9360.
    std::unique_ptr<TDoc> Headings() {
        auto doc =
            Read(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}") + kSheet +
                 "\\paperw12240\\paperh15840\\margl1440\\margr1440\n"
                 "\\pard Body\\par\\pard\\s1 Intro\\par\\pard\\s2 Part\\par}");
        doc->SetFlag(flHidden, false);
        doc->ViewMode = 0;
        doc->Caret = {1, 0, 0, 0};
        return doc;
    }
    static std::string Text(const TDoc& doc, int32_t paragraph) {
        std::string out;
        if (const TPar* p = doc.GetParagraph(paragraph))
            for (uint8_t c : p->Companion.View())
                out += c >= 32 ? static_cast<char>(c) : c == 9 ? '|' : '\0';
        out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
        return out;
    }
    static const TStyle* StyleOf(const TDoc& doc, int32_t paragraph) {
        return doc.Styles->Get(doc.GetParagraph(paragraph)->Format[paStyle]);
    }
    static const TStyle* BuiltIn(const TDoc& doc, int32_t id) {
        return doc.Styles->Get(doc.Styles->IndexOfBuiltIn(id));
    }
    // The one tab stop of a paragraph as "position/alignment/leader", or "none".
    static std::string OnlyTab(const TDoc& doc, int32_t paragraph) {
        const TTabTable* table = TabManager()->Table(doc.GetParagraph(paragraph)->Format[paTabs]);
        if (!table || table->Count() != 1) return table ? "several" : "none";
        int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop((*table)[0], position, alignment, leader);
        return std::to_string(position) + "/" + std::to_string(alignment) + "/" +
               std::to_string(leader);
    }
    static TField* Toc(TDoc& doc) {
        doc.RebuildFieldIndex();
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkField && f->Type == ftTOC) return f;
        return nullptr;
    }
};

TEST_F(TableOfContents, TitleStylesAndRightAlignedNumbersWithALeader) {
    auto doc = Headings();
    const int32_t stylesBefore = doc->Styles->Count();
    const int32_t paragraphsBefore = doc->ParagraphCount();
    TTocOptions options;
    options.RightAligned = 1;
    options.Leader = tlDots;
    options.ShowTitle = 1;
    options.Title = u"Con\"tents";
    ASSERT_EQ(PerformTableOfContents(*doc, options, false), 3) << "the title counts";

    EXPECT_EQ(Text(*doc, 1), "Con\"tents");
    ASSERT_NE(StyleOf(*doc, 1), nullptr);
    EXPECT_EQ(StyleOf(*doc, 1)->BuiltInId, 91);
    EXPECT_EQ(Text(*doc, 2), "Intro|1");
    EXPECT_EQ(Text(*doc, 3), "Part|1");
    EXPECT_EQ(StyleOf(*doc, 2)->Name, "TOC 1");
    EXPECT_EQ(StyleOf(*doc, 3)->Name, "TOC 2");
    for (int32_t entry : {2, 3})
        EXPECT_EQ(OnlyTab(*doc, entry), "9360/2/1");

    // Styles the document lacked come from the defaults, each level 240 twips further in;
    // a title and three levels.
    EXPECT_EQ(doc->Styles->Count(), stylesBefore + 4);
    ASSERT_NE(BuiltIn(*doc, 20), nullptr);
    EXPECT_EQ(BuiltIn(*doc, 20)->ParFormat[paLeftIndent],
              BuiltIn(*doc, 19)->ParFormat[paLeftIndent] + 240);
    EXPECT_EQ(BuiltIn(*doc, 91)->CharFormat[cfBold], 1);

    ASSERT_NE(Toc(*doc), nullptr);
    EXPECT_EQ(Toc(*doc)->Instruction, u"TOC \\h \\o \"1-3\" \\r2 \\e \"Con\\\"tents\"");

    // One undo takes the table, its styles and its page numbers.
    doc->Undo(true);
    EXPECT_EQ(doc->Styles->Count(), stylesBefore);
    EXPECT_EQ(doc->ParagraphCount(), paragraphsBefore);
    EXPECT_EQ(Text(*doc, 1), "Intro");
}

TEST_F(TableOfContents, AnUpdateKeepsWhatTheUserFormattedInTheOldTable) {
    auto doc = Headings();
    TTocOptions options;
    options.RightAligned = 1;
    options.Leader = tlDots;
    ASSERT_EQ(PerformTableOfContents(*doc, options, false), 2);
    const int32_t paragraphs = doc->ParagraphCount();

    // The user makes the first entry bold and gives both entries an underlined leader.
    doc->SetSelection(1, 0, 1, 3, 0);
    TCharFormat bold = UndefinedCharFormat;
    bold[cfBold] = 1;
    uint8_t flags = 0;
    ASSERT_EQ(doc->Perform(otFormatFont, {nullptr, nullptr, &flags, &bold}), TPerformResult::Done);
    TTabTable underline;
    underline.AddTab(PackTabStop(9000, taRight, tlUnderline));
    doc->SetSelection(1, 0, 2, 1, 0);
    int32_t interval = doc->DefaultTab, tabs = TabManager()->RegisterTable(underline);
    ASSERT_EQ(doc->Perform(otFormatTabs, {&interval, &tabs}), TPerformResult::Done);

    doc->ClearSelection(0);
    doc->Caret = {2, 1, 0, 0};
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), true), 2);
    EXPECT_EQ(doc->ParagraphCount(), paragraphs) << "the table is replaced, not added";
    EXPECT_EQ(Text(*doc, 1), "Intro|1");
    EXPECT_EQ(Text(*doc, 2), "Part|1");
    EXPECT_EQ(Text(*doc, 3), "");
    EXPECT_EQ(Text(*doc, 4), "Intro");
    EXPECT_EQ(BuiltIn(*doc, 19)->CharFormat[cfBold], 1) << "TOC 1 took the entry's bold";
    EXPECT_NE(BuiltIn(*doc, 20)->CharFormat[cfBold], 1);
    // The old table's leader wins over the default options; its stop at 9000 already stands
    // before the right margin and stays.
    EXPECT_EQ(OnlyTab(*doc, 1), "9000/2/3");
    ASSERT_NE(Toc(*doc), nullptr);
    EXPECT_EQ(Toc(*doc)->Instruction, u"TOC \\h \\o \"1-3\" \\r2") << "the old instruction";
}

TEST_F(TableOfContents, ATableAnotherProgramWroteKeepsItsPageNumbersOnUpdate) {
    // Its entries are plain text: no PAGEREF tells that they had page numbers, the
    // instruction does.
    auto doc = Read(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}") + kSheet +
                    "\\pard{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt Old\\tab 9}}"
                    "\\par\\pard\\s1 Intro\\par}");
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->Caret = {0, 1, 0, 0};
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), true), 1);
    EXPECT_EQ(Text(*doc, 0), "Intro 1");
    ASSERT_NE(Toc(*doc), nullptr);
    EXPECT_EQ(Toc(*doc)->Instruction, u"TOC \\o \"1-3\" \\h");
}

TEST_F(TableOfContents, RemovingOffersTheTablesBookmarks) {
    auto doc = Headings();
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), false), 2);
    doc->RebuildFieldIndex();
    const std::vector<std::u16string> made = TableOfContentsBookmarks(*doc, Toc(*doc));
    EXPECT_EQ(made.size(), 3u) << "two headings and the table's own";
    const size_t bookmarks = doc->FieldIndex.BookmarkNames.size();

    for (uint16_t answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        box.Answers = {answer};
        doc->Caret = {1, 1, 0, 0};
        ASSERT_EQ(PerformRemoveTableOfContents(*doc), TPerformResult::Done);
        EXPECT_EQ(Toc(*doc), nullptr);
        EXPECT_EQ(Text(*doc, 1), "Intro 1") << "the text stays";
        doc->RebuildFieldIndex();
        EXPECT_EQ(doc->FieldIndex.BookmarkNames.size(),
                  answer == mrYes ? bookmarks - 3 : bookmarks);
        // One undo brings the table and its bookmarks back.
        doc->Undo(true);
        ASSERT_NE(Toc(*doc), nullptr);
        EXPECT_EQ(doc->FieldIndex.BookmarkNames.size(), bookmarks);
    }
    SetMessageBoxService(nullptr);
    ASSERT_EQ(box.Asked.size(), 2u);
    EXPECT_NE(box.Asked[0].Text.find("corresponding bookmarks"), std::string::npos);
}

TEST_F(TableOfContents, HostileHeadingsGiveCleanEntries) {
    // A heading holding an index entry, a bookmark with quotes and spaces in its name, and a
    // table of contents inside a heading (a damaged file).
    auto doc = Read(
        std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}") + kSheet +
        "\\pard Body\\par"
        "\\pard\\s1 Fruit{\\field{\\*\\fldinst XE \"Apples\"}{\\fldrslt }} and more\\par"
        "\\pard\\s1 {\\*\\bkmkstart say \"hi\" \\\\x}Quoted{\\*\\bkmkend say \"hi\" \\\\x}\\par"
        "\\pard\\s1 Odd{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt x}}\\par}");
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->Caret = {1, 0, 0, 0};
    // The scan stops before the heading that holds the other table.
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), false), 2);
    EXPECT_EQ(Text(*doc, 1), "Fruit and more 1") << "the index entry stays behind";
    EXPECT_EQ(Text(*doc, 2), "Quoted 1");
    EXPECT_EQ(Text(*doc, 3), "");
    // The quoted bookmark is the entry's target, its name intact in the PAGEREF.
    doc->RebuildFieldIndex();
    int32_t pageRefs = 0;
    for (const TField* f : doc->FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftPageRef) {
            TRefFieldInfo reference;
            ParsePageRefField(f->Instruction, reference);
            EXPECT_NE(doc->FindBookmark(reference.Bookmark), nullptr) << WideToUtf8(f->Instruction);
            ++pageRefs;
        }
    EXPECT_EQ(pageRefs, 2);

    // Generating again with the caret in the table gives the same table.
    const std::string table = Text(*doc, 1) + "|" + Text(*doc, 2) + "|" + Text(*doc, 3);
    const int32_t paragraphs = doc->ParagraphCount();
    doc->Caret = {2, 1, 0, 0};
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), true), 2);
    EXPECT_EQ(Text(*doc, 1) + "|" + Text(*doc, 2) + "|" + Text(*doc, 3), table);
    EXPECT_EQ(doc->ParagraphCount(), paragraphs);
}

TEST_F(TableOfContents, HeadingLevelsFollowTheParagraphsStyles) {
    auto doc = Read(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                                "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
                                "{\\s5\\outlinelevel0 Chapter 1;}{\\s6\\outlinelevel3 Chapter 4;}"
                                "{\\s7\\outlinelevel0 Part 1;}}") +
                    "\\pard\\s1 Head\\par\\pard\\s5\\outlinelevel0 Chap\\par"
                    "\\pard\\s7\\outlinelevel0 Part\\par\\pard Body\\par}");
    auto level = [&](int32_t paragraph, int32_t value) {
        TOperation op(doc.get(), 0);
        doc->BeginOperation(&op);
        SetHeadingLevel(*doc, paragraph, paragraph, value);
        doc->EndOperation();
    };
    struct Case {
        int32_t Paragraph, Level;
        const char* Style;
        int32_t Outline;
    } cases[] = {
        {0, 1, "Heading 2", 1}, // a heading takes the heading of the level, brought in
        {1, 3, "Chapter 4", 3}, // a numbered user style goes to its sibling of the level
        {2, 3, "Part 1", 3},    // no sibling: only the outline level changes
        {3, 0, "Heading 1", 0}, // body text in Normal stays as it is: outline level only
        {0, 9, "Normal", 9},    // body text again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        if (c.Paragraph == 3) {
            level(3, c.Level);
            EXPECT_EQ(StyleOf(*doc, 3)->Name, "Normal");
            EXPECT_EQ(doc->GetParagraph(3)->Format[paOutlineLevel], c.Outline);
            continue;
        }
        level(c.Paragraph, c.Level);
        EXPECT_EQ(StyleOf(*doc, c.Paragraph)->Name, c.Style);
        EXPECT_EQ(doc->GetParagraph(c.Paragraph)->Format[paOutlineLevel], c.Outline);
    }
}

// Outline level over a multiple selection: runs of one style and level change together,
// runs already at the level stay, and the whole change is one undo step; nothing to change
// records nothing.
TEST_F(TableOfContents, OutlineLevelOfASelectionIsOneStepOverRunsOfStyleAndLevel) {
    auto doc = Read(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                                "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}"
                                "{\\s3 heading 3;}}") +
                    "\\pard\\s1 Head\\par\\pard A\\par\\pard B\\par\\pard\\s2 Sub\\par"
                    "\\pard\\outlinelevel2 C\\par\\pard D\\par}");
    doc->SetFlag(flHidden, false);
    const std::string before = test::DumpDocument(*doc);
    TCompoundFragment selection;
    selection.SetSingle(0, 0, 2, 1);
    selection.Insert(1, {{4, 0, 0, 0}, {5, 1, 0, 0}});
    int32_t level = 2;
    ASSERT_EQ(doc->Perform(otSetOutlineLevels, {&selection, &level}), TPerformResult::Done);
    EXPECT_EQ(StyleOf(*doc, 0)->Name, "heading 3") << "a heading takes the level's heading";
    for (int32_t p : {1, 2, 4, 5}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(StyleOf(*doc, p)->Name, "Normal");
        EXPECT_EQ(doc->GetParagraph(p)->Format[paOutlineLevel], 2);
    }
    EXPECT_EQ(StyleOf(*doc, 3)->Name, "heading 2") << "outside the selection";
    const size_t undo = doc->UndoList.size();
    doc->Undo(true);
    EXPECT_EQ(test::DumpDocument(*doc), before);
    doc->Redo();

    // Everything is at that level already: no operation is kept.
    ASSERT_NE(doc->Perform(otSetOutlineLevels, {&selection, &level}), TPerformResult::Done);
    EXPECT_EQ(doc->UndoList.size(), undo);
    // Without a selection the caret's paragraph is meant.
    doc->Caret = {3, 0, 0, 0};
    int32_t body = 9;
    ASSERT_EQ(doc->Perform(otSetOutlineLevels, {nullptr, &body}), TPerformResult::Done);
    EXPECT_EQ(StyleOf(*doc, 3)->Name, "Normal");
}

// A template service that hands out one document for one name.
class OneTemplate : public TRecordingLoadServices {
public:
    TDoc* OpenTemplate(const std::string& name, bool& open) override {
        open = true;
        Asked.push_back(name);
        return name == "Formats.rtf" ? Source : nullptr;
    }
    TDoc* Source = nullptr;
    std::vector<std::string> Asked;
};

TEST_F(TableOfContents, StylesComeFromTheFormatsDocumentUnlessUpdating) {
    auto source = Read("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s5 toc 1\\fs40\\i;}"
                       "{\\s6 Chapter\\fs60;}}\\pard x\\par}");
    OneTemplate services;
    services.Source = source.get();
    SetLoadServices(&services);
    auto doc = Headings();
    TTocStyleSources sources;
    sources.FormatsFrom = "Formats.rtf";
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), false, sources), 2);
    EXPECT_EQ(services.Asked.front(), "Formats.rtf");
    ASSERT_NE(BuiltIn(*doc, 19), nullptr);
    EXPECT_EQ(BuiltIn(*doc, 19)->CharFormat[cfSize], 40);
    EXPECT_EQ(BuiltIn(*doc, 19)->CharFormat[cfItalic], 1);
    EXPECT_LT(doc->Styles->IndexOfName("Chapter"), 0) << "only the TOC styles come over";
    EXPECT_EQ(StyleOf(*doc, 1), BuiltIn(*doc, 19));

    // An update keeps the table's own styles: the formats document is not asked again.
    services.Asked.clear();
    doc->Caret = {1, 1, 0, 0};
    ASSERT_EQ(PerformTableOfContents(*doc, TTocOptions(), true, sources), 2);
    SetLoadServices(nullptr);
    EXPECT_EQ(std::count(services.Asked.begin(), services.Asked.end(), "Formats.rtf"), 0);
    EXPECT_EQ(BuiltIn(*doc, 19)->CharFormat[cfSize], 40);
}

} // namespace
