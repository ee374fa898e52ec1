// Reading OpenDocument text: paragraphs, spans and their styles, the white-space rules,
// the containers that hold paragraphs, and the document's properties.

#include "engine/readers/odt/OdtReader.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "tests/engine/OdtTestSupport.h"

using namespace vel;
using namespace vel::test;

namespace {

// Adds nothing to the shared fixture; the name groups the tests of this reader.
class OdtReader : public OdtTest {};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lengths come out in twips, 1440 to the inch and 20 to the point. Text that is no number gives 0,
// and a colour that cannot be read gives the same value as "transparent".
TEST_F(OdtReader, LengthsAndColours) {
    // 10 mm is 566.93 twips and rounds to 567. A bare number is taken as twips, and a half goes to
    // the even neighbour: 2.5 gives 2, 3.5 gives 4. A percentage keeps its number for the caller
    // to apply. Values beyond 32 bits stop at the type's ends. The lowest one is written as a
    // subtraction because 2147483648 does not fit an int.
    const struct {
        const char* Text;
        int32_t Twips;
    } lengths[] = {
        {"1in", 1440},
        {"2.54cm", 1440},
        {"12pt", 240},
        {"0.5pt", 10},
        {"-0.25in", -360},
        {"10mm", 567},
        {"2.5", 2},
        {"3.5", 4},
        {"150%", 150},
        {"abc", 0},
        {"99999999999", 2147483647},
        {"-99999999999in", -2147483647 - 1},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(ParseOdtLength(c.Text), c.Twips) << c.Text;
    // The bytes are stored in reverse order, with red lowest: red FF, green 80 and blue 00 become
    // 0x0080FF.
    EXPECT_EQ(ParseOdtColor("#FF8000"), 0x0080FF);
    EXPECT_EQ(ParseOdtColor("#GG0000"), static_cast<int32_t>(0xFF000000u));
    EXPECT_EQ(ParseOdtColor("transparent"), static_cast<int32_t>(0xFF000000u));
}

// Each way of giving the height of a paragraph's lines, as line spacing and its mode.
TEST_F(OdtReader, LineHeightsBecomeLineSpacing) {
    // With Multiple 1 the spacing counts 240ths of a line, so 115% is 276. With Multiple 0 it is
    // in twips: a negative value is an exact height, a positive one the least height. Extra
    // spacing between lines is added to a line of 240, so 0.1 in, or 144, gives 384, and 0 gives
    // plain 240.
    const struct {
        const char* Property;
        int32_t Spacing;
        int32_t Multiple;
    } cases[] = {
        {"fo:line-height=\"115%\"", 276, 1},
        {"fo:line-height=\"0.5in\"", -720, 0},
        {"style:line-height-at-least=\"12pt\"", 240, 0},
        {"style:line-spacing=\"0.1in\"", 384, 0},
        {"style:line-spacing=\"0cm\"", 240, 0},
    };
    for (const auto& c : cases) {
        // The property is the only one in the style, so both values checked below come from it
        // alone.
        auto doc = OpenBody("<text:p text:style-name=\"P1\">a</text:p>",
                            "<style:style style:name=\"P1\" style:family=\"paragraph\">"
                            "<style:paragraph-properties " +
                                std::string(c.Property) + "/></style:style>");
        EXPECT_EQ(doc->Paragraphs[0]->Format[paLineSpacing], c.Spacing) << c.Property;
        EXPECT_EQ(doc->Paragraphs[0]->Format[paLineSpacingMultiple], c.Multiple) << c.Property;
    }
}

// Runs of white space in the markup shrink to one space, and those at a paragraph's start and end
// vanish, while spaces asked for with text:s stay as many as they are.
TEST_F(OdtReader, ParagraphsSpansAndWhiteSpace) {
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\">"
        "<style:paragraph-properties fo:text-align=\"center\" fo:margin-left=\"1in\" "
        "style:contextual-spacing=\"true\"/></style:style>"
        "<style:style style:name=\"T1\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"14pt\"/></style:style>";
    // In the second paragraph the three spaces between "d" and "e" come from three places: one
    // before the text:s, the text:s itself, and one after it. The white space on either side of a
    // text:s is thus not merged across it.
    auto doc = OpenBody("<text:p text:style-name=\"P1\">  one \n  <text:span "
                        "text:style-name=\"T1\">two</text:span>  three  </text:p>"
                        "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d "
                        "<text:s/> e</text:p><text:p/>",
                        automatic);
    // Sizes are dumped in half points: 14 pt is 28, and after the span the size returns to 24. The
    // line break and the blanks after "one" become a single space before the bold text begins. The
    // empty paragraph still gives its own "[par]".
    EXPECT_EQ(Text(*doc), "\"one \" <fs=28> <b=1> \"two\" <fs=24> <b=0> \" three\" [par]\n"
                          "\"a   b\" [tab] \"c\" [line] \"d   e\" [par]\n[par]\n");
    EXPECT_EQ(doc->Paragraphs[0]->Format[paAlignment], 1);
    EXPECT_EQ(doc->Paragraphs[0]->Format[paLeftIndent], 1440);
    // The second and third checks on paragraph 1 look for leaks: it names no style, so nothing of
    // P1 may carry over to it.
    EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 0);
    EXPECT_EQ(doc->Paragraphs[0]->Format[paContextualSpacing], 1);
    EXPECT_EQ(doc->Paragraphs[1]->Format[paContextualSpacing], 0);
}

TEST_F(OdtReader, StylesResolveThroughTheirParents) {
    // A percentage size is taken of the parent's; a parent loop is cut; the automatic style
    // of styles.xml named like one of content.xml does not replace it.
    const std::string common =
        "<style:default-style style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"10pt\"/></style:default-style>"
        "<style:style style:name=\"Big\" style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"200%\" fo:font-style=\"italic\"/></style:style>"
        "<style:style style:name=\"Loop\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Loop2\"/><style:style style:name=\"Loop2\" "
        "style:family=\"paragraph\" style:parent-style-name=\"Loop\"><style:paragraph-properties "
        "fo:text-align=\"end\"/></style:style>";
    // This style has the same name, P1, as the one in content.xml but a different alignment, so
    // the alignment of the first paragraph shows which of the two was used.
    const std::string stylesAutomatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:text-align=\"justify\"/></style:style>";
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Big\"><style:text-properties fo:font-weight=\"bold\"/>"
        "</style:style>";
    // The three paragraphs take a parent's size, a loop of parents, and no named style at all. The
    // heading without a style still gets the default size.
    auto doc = OpenBody("<text:p text:style-name=\"P1\">x</text:p>"
                        "<text:p text:style-name=\"Loop\">y</text:p>"
                        "<text:h text:outline-level=\"2\">z</text:h>",
                        automatic, {{"styles.xml", OdtStyles(common, stylesAutomatic)}});
    // The default is 10 pt, and 200% of it is 20 pt, dumped as 40 half points. The other two lines
    // show the default itself, 20. The paragraph mark goes back to 24, so the size belongs to the
    // text and not to the mark.
    EXPECT_EQ(Text(*doc), "<fs=40> <b=1> <i=1> \"x\" <fs=24> <b=0> <i=0> [par]\n"
                          "<fs=20> \"y\" <fs=24> [par]\n<fs=20> \"z\" <fs=24> [par]\n")
        << Text(*doc);
    // "Big" sets no alignment, so 0 means that the "justify" of the other P1 stayed out.
    EXPECT_EQ(doc->Paragraphs[0]->Format[paAlignment], 0);
    // The loop is cut only after Loop2 has been visited, so its "end" still reaches the paragraph.
    EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 2);
    // Outline levels are stored from 0, so level 2 of the markup is 1 here.
    EXPECT_EQ(doc->Paragraphs[2]->Format[paOutlineLevel], 1);
}

// As written, an alignment names the side of the page, also in a paragraph that reads from
// the right: LibreOffice shows "end" at the right and "start" at the left.
TEST_F(OdtReader, RightToLeftParagraphsStandOnTheSideTheStyleNames) {
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
    // The last row holds Latin text in a paragraph whose style reads from the right, so the
    // direction comes from the style and not from the letters. An empty Align stands for a style
    // that names no side.
    const struct {
        const char* Align;
        std::string Text;
        int32_t OnPage; // 0 left, 1 centre, 2 right
    } cases[] = {
        {"end", hebrew, 2}, {"right", hebrew, 2},  {"start", hebrew, 0},
        {"", hebrew, 0},    {"center", hebrew, 1}, {"end", "Latin", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Align) + " " + c.Text);
        // For an empty Align the attribute is left out altogether, which is a different input from
        // an attribute with an empty value.
        const std::string align =
            *c.Align ? " fo:text-align=\"" + std::string(c.Align) + "\"" : std::string();
        auto doc =
            OpenBody("<text:p text:style-name=\"P1\">" + c.Text + "</text:p><text:p>next</text:p>",
                     "<style:style style:name=\"P1\" style:family=\"paragraph\">"
                     "<style:paragraph-properties style:writing-mode=\"rl-tb\"" +
                         align + "/></style:style>");
        TPar& p = *doc->Paragraphs[0];
        // The side is compared after combining the stored alignment with the paragraph's
        // direction. The stored number alone does not say where the text stands on the page.
        EXPECT_EQ(PageSideAlignment(p.Format[paAlignment], IsRightToLeftParagraph(p)), c.OnPage);
        EXPECT_EQ(doc->Paragraphs[1]->Format[paAlignment], 0);
    }
}

// A chain of parent styles thousands deep: the foot's style takes the root's formats.
TEST_F(OdtReader, DeepParentChainsResolveToTheirRoot) {
    // Deep enough that a limit on the steps up the chain, or a resolver that gives up early, would
    // lose the root's formats.
    constexpr int32_t kDepth = 3000;
    std::string common;
    // S0 alone carries formats. Every later style is an empty element that names the one before
    // it, so whatever the foot shows has come through all 2999 links.
    for (int32_t i = 0; i < kDepth; ++i) {
        common +=
            "<style:style style:name=\"S" + std::to_string(i) + "\" style:family=\"paragraph\"";
        if (i > 0) common += " style:parent-style-name=\"S" + std::to_string(i - 1) + "\"";
        common += i == 0 ? "><style:paragraph-properties fo:text-align=\"center\"/>"
                           "<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"14pt\"/>"
                           "</style:style>"
                         : "/>";
    }
    auto doc =
        OpenBody("<text:p text:style-name=\"S" + std::to_string(kDepth - 1) + "\">foot</text:p>",
                 "", {{"styles.xml", OdtStyles(common)}});
    EXPECT_EQ(Text(*doc), "<fs=28> <b=1> \"foot\" <fs=24> <b=0> [par]\n") << Text(*doc);
    EXPECT_EQ(doc->Paragraphs[0]->Format[paAlignment], 1);
    // These are common styles from styles.xml, so they enter the style sheet, and the paragraph's
    // style number leads to S2999 itself.
    const TStyle& foot = *doc->Styles->Get(doc->Paragraphs[0]->Format[paStyle]);
    EXPECT_EQ(foot.Name, "S" + std::to_string(kDepth - 1));
    TCharFormat resolved;
    // Resolving through the style sheet is a second way up the chain, apart from the formats
    // already put on the text, and must reach the same root: bold and 28 half points.
    foot.ResolveFormat(&resolved, nullptr, 0);
    EXPECT_EQ(resolved[cfBold], 1);
    EXPECT_EQ(resolved[cfSize], 28);
}

TEST_F(OdtReader, ContainersGiveTheirParagraphsAndHiddenPartsStayHidden) {
    // The deleted text, the comment and the note without a class must leave nothing in the dump.
    // The list, the section and the header rows only hold paragraphs, and these come out in
    // document order. The point bookmark at the end has its start and end marks side by side.
    auto doc = OpenBody(
        "<text:tracked-changes><text:changed-region><text:deletion><text:p>deleted</text:p>"
        "</text:deletion></text:changed-region></text:tracked-changes>"
        "<text:list><text:list-item><text:p>item</text:p><text:list><text:list-item>"
        "<text:p>inner</text:p></text:list-item></text:list></text:list-item></text:list>"
        "<text:section text:name=\"S\"><table:table><table:table-header-rows><table:table-row>"
        "<table:table-cell><text:p>head</text:p></table:table-cell></table:table-row>"
        "</table:table-header-rows><table:table-row><table:table-cell><text:p>c1</text:p>"
        "</table:table-cell><table:table-cell><text:p>c2</text:p></table:table-cell>"
        "</table:table-row></table:table></text:section>"
        "<text:p>a<text:note><text:note-citation>1</text:note-citation><text:note-body>"
        "<text:p>note</text:p></text:note-body></text:note><office:annotation><text:p>comment"
        "</text:p></office:annotation><text:a xlink:href=\"http://x\">link</text:a>"
        "<text:page-number>7</text:page-number><text:bookmark text:name=\"b\"/></text:p>");
    // A note without a class is no note; the link, the field and the bookmark are marks.
    EXPECT_EQ(Text(*doc),
              "\"item\" [par]\n\"inner\" [par]\n\"head\" [cell]\n[row #0]\n"
              "\"c1\" [cell]\n\"c2\" [cell]\n[row #1]\n\"a\" [start #0] <ul=1> "
              "<cf=000080> \"link\" [end #0] [start #1] <ul=0> <cf=auto> \"7\" [end #1] "
              "[start #2] [end #2] [par]\n");
}

TEST_F(OdtReader, PropertiesComeFromMeta) {
    auto doc = OpenBody("<text:p>x</text:p>", "",
                        {{"meta.xml", "<office:document-meta><office:meta><dc:title>T\u00EDtulo"
                                      "</dc:title><meta:initial-creator>Ann</meta:initial-creator>"
                                      "<meta:keyword>a</meta:keyword><meta:keyword>b"
                                      "</meta:keyword></office:meta></office:document-meta>"}});
    EXPECT_EQ(doc->Props.Title, u"T\u00EDtulo");
    EXPECT_EQ(doc->Props.Author, u"Ann");
    // Each keyword has an element of its own, and they are joined with a comma and a space.
    EXPECT_EQ(doc->Props.Keywords, u"a, b");
}

// Bullets of a list in the Symbol and Wingdings faces are the characters they stand for; a
// code the face has no character for stays as it is.
TEST_F(OdtReader, SymbolBulletsOfListsReadAsTheirCharacters) {
    // The three levels hold a code with a counterpart in Wingdings, one with a counterpart in
    // Symbol, and a Wingdings code without any.
    auto doc = OpenBody(
        "<text:list text:style-name=\"L\"><text:list-item><text:p>a</text:p></text:list-item>"
        "</text:list>",
        "<text:list-style style:name=\"L\">"
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"\uF095\">"
        "<style:text-properties style:font-name=\"Wingdings\"/></text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"\uF0B7\">"
        "<style:text-properties style:font-name=\"Symbol\"/></text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"3\" text:bullet-char=\"\uF033\">"
        "<style:text-properties style:font-name=\"Wingdings\"/></text:list-level-style-bullet>"
        "</text:list-style>");
    ASSERT_EQ(doc->Lists.size(), 1u);
    const TAutoList& list = *doc->Lists[0];
    // Level 1 of the markup is index 0 here. The face decides the meaning of a code, so it must be
    // known before the bullet is translated.
    EXPECT_EQ(list.Levels[0].LevelText, u"\u277F");
    EXPECT_EQ(list.Levels[1].LevelText, u"\u2022");
    EXPECT_EQ(list.Levels[2].LevelText, u"\uF033");
}

// Text in the Symbol face keeps the face's private-use codes (which the font draws as the
// characters they stand for), not Greek letters in the face, which would be its codes again.
TEST_F(OdtReader, SymbolTextKeepsTheFacesCodes) {
    auto doc =
        OpenBody("<text:p><text:span text:style-name=\"S\">\uF0B7\uF053</text:span></text:p>",
                 "<style:style style:name=\"S\" style:family=\"text\"><style:text-properties "
                 "style:font-name=\"Symbol\"/></style:style>");
    // The dump writes such codes as numbers. The same code, F0B7 in Symbol, becomes U+2022 as a
    // list bullet but has to stay as it is in running text.
    EXPECT_TRUE(Contains(Text(*doc), "[u+F0B7] [u+F053]")) << Text(*doc);
}

} // namespace
