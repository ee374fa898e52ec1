/*
 * Checks the XML reader and writer from input bytes to tree and back, along with lookups, prefix
 * resolving, memory pooling, error reporting and the element census. ParseXmlDocument builds a
 * tree of TXML nodes with UTF-16 text, which tests inspect through Child, FindChild and
 * GetAttribute, and WriteXmlDocument turns a tree into UTF-8. Four process-wide switches change
 * how whitespace, text runs and line breaks are handled, so they have to be set before the parse
 * or write they are meant for. A parsed tree has to be freed through its root, either with
 * FreeXmlTree or by a TXmlTree that owns it. Failed lookups answer one shared empty node instead
 * of null, which is why calls can be chained without checks.
 */
#include "core/Xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vel {
namespace {

using namespace std::string_literals;

class XmlTest : public ::testing::Test {
protected:
    // The switches outlive a test, so they are cleared before and after it; otherwise one test's
    // whitespace rules would apply to the next.
    void SetUp() override { Reset(); }
    void TearDown() override {
        for (TXML* root : Roots)
            FreeXmlTree(root);
        Reset();
    }
    static void Reset() {
        XmlTrimUnlessPreserved = XmlOdfWhitespace = XmlTextNodes = XmlLineBreaks = 0;
    }
    TXML* Parse(std::string text) {
        TXML* root = ParseXmlDocument(std::move(text));
        // The empty node is shared by failed lookups and belongs to no tree, so it must not be
        // collected for freeing.
        if (root != XmlEmptyNode()) Roots.push_back(root);
        return root;
    }
    std::vector<TXML*> Roots;
};

std::u16string Attribute(const TXML* node, std::string_view name) {
    std::u16string value = u"<none>";
    node->GetAttribute(name, value);
    return value;
}

TEST_F(XmlTest, SingleAndDoubleQuotedAttributesAreBothRead) {
    // "bare" has no value and is dropped without upsetting the attribute after it, and blanks
    // around the equals sign are allowed.
    TXML* root = Parse("<a one='1 &amp; 2' two=\"x'y\" bare three = \"3\"/>");
    EXPECT_EQ(root->Tag, "a");
    EXPECT_EQ(Attribute(root, "one"), u"1 & 2");
    EXPECT_EQ(Attribute(root, "two"), u"x'y");
    EXPECT_EQ(Attribute(root, "bare"), u"<none>");
    EXPECT_EQ(Attribute(root, "three"), u"3");
}

TEST_F(XmlTest, TextDecoding) {
    // Input goes between <t> and </t>. U+1F600 shows the three routes to one result: the
    // reference, the four-byte UTF-8 form, and the two halves D83D and DE00 encoded in three bytes
    // each all give the same surrogate pair. What cannot be decoded, such as the lone byte 80, is
    // left out and the text around it is kept.
    struct Case {
        std::string input;
        std::u16string text;
    } cases[] = {
        {"a\nb\r\nc", u"abc"},          // line breaks vanish, no spaces appear
        {"a&#10;b&#9;c\td", u"abc\td"}, // only a literal tab stays
        {"&#x41;&#X41;&#65;", u"AA"},   // upper-case X is no reference
        {"&lt;&gt;&amp;&apos;&quot;&nbsp;", u"<>&'\""},
        {"&#x110000;&#xZZ;&#;&#0;", u""},      // out of range or not numbers
        {"&#x1F600;", u"\U0001F600"},          // beyond the BMP: a surrogate pair
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"}, // the same as UTF-8
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"}, // each half in three bytes
        // Long runs go sixteen bytes at a time: every kind of byte inside such blocks.
        {"0123456789abcdefghijklmnopqrstuvwxyz\n0123456789\xC3\xA9"
         "0123456789abcdef&lt;x",
         u"0123456789abcdefghijklmnopqrstuvwxyz0123456789\u00E90123456789abcdef<x"},
        {std::string(40, 'a') + "\t" + std::string(20, 'b') + "\x80" + std::string(17, 'c'),
         std::u16string(40, u'a') + u"\t" + std::u16string(20, u'b') + std::u16string(17, u'c')},
    };
    for (const Case& c : cases) {
        TXML* root = Parse("<t>" + c.input + "</t>");
        EXPECT_EQ(root->Text, c.text) << c.input;
    }
}

TEST_F(XmlTest, StrayQuotesInATagKeepItsContent) {
    // Unescaped quotes inside a value leave stray text in the tag; a slash in it is no "/>".
    const std::string cases[] = {
        R"(<d><f i=" HYPERLINK "http://x/y" "><r>link</r></f><p>after</p></d>)",
        R"(<d><f i="a"/b"c"><r>link</r></f><p>after</p></d>)",
        R"(<d><f i="a" / ><r>link</r></f><p>after</p></d>)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TXML* root = Parse(text);
        // Had the stray slash ended the tag, f would be empty and r would become a child of d,
        // making three children instead of two.
        ASSERT_EQ(root->Count(), 2);
        EXPECT_EQ(root->Child(0)->Tag, "f");
        EXPECT_EQ(root->Child(0)->FindChild("r")->Text, u"link");
        EXPECT_EQ(root->Child(1)->Text, u"after");
    }
    // The counterpart: a real "/>" ends the element, with or without a blank before it, so p stays
    // a sibling and not a child.
    TXML* empty = Parse("<d><e a='1'/><e b='2' /><p>after</p></d>");
    ASSERT_EQ(empty->Count(), 3);
    EXPECT_EQ(empty->Child(1)->Count(), 0);
    EXPECT_EQ(Attribute(empty->Child(1), "b"), u"2");
}

TEST_F(XmlTest, StrayHighBytesNeverSwallowMarkup) {
    // A cut two-byte sequence, a stray continuation byte and a lone four-byte lead, each
    // right before markup.
    TXML* root = Parse("<p>a\xC3<b/>c\x80<i>d</i>\xF0<u/>e</p>");
    // A lead byte announces more bytes than follow: C3 one, F0 three. Skipping the announced
    // length would eat "<" or "<u/" and lose the element.
    ASSERT_EQ(root->Count(), 3);
    EXPECT_EQ(root->Child(0)->Tag, "b");
    EXPECT_EQ(root->Child(1)->Text, u"d");
    EXPECT_EQ(root->Child(2)->Tag, "u");
    EXPECT_EQ(root->Text, u"ace");
}

TEST_F(XmlTest, TextRunsJoinOrBecomeTextNodes) {
    // Joined text no longer tells where the child stood: "x" and "y" end up in one string beside
    // b.
    TXML* joined = Parse("<p>x<b/>y</p>");
    EXPECT_EQ(joined->Text, u"xy");
    ASSERT_EQ(joined->Count(), 1);
    EXPECT_EQ(joined->Child(0)->Tag, "b");

    // From here on runs become children of their own, so their order among the elements is kept
    // and the parent's own text stays empty.
    XmlTextNodes = 1;
    TXML* nodes = Parse("<p>x<b/>y</p>");
    EXPECT_EQ(nodes->Text, u"");
    ASSERT_EQ(nodes->Count(), 3);
    EXPECT_EQ(nodes->Child(0)->Tag, XmlTextNodeTag);
    EXPECT_EQ(nodes->Child(0)->Text, u"x");
    EXPECT_EQ(nodes->Child(1)->Tag, "b");
    EXPECT_EQ(nodes->Child(2)->Text, u"y");
}

TEST_F(XmlTest, WordprocessingTrimUnlessPreserved) {
    // Without trimming, indentation keeps its spaces but not its line breaks.
    EXPECT_EQ(Parse("<r>\n  <c/>\n</r>")->Text, u"  ");

    XmlTrimUnlessPreserved = 1;
    EXPECT_EQ(Parse("<w:t> a </w:t>")->Text, u"a");
    EXPECT_EQ(Parse("<w:t xml:space=\"preserve\"> a </w:t>")->Text, u" a ");
    // "preserve" is inherited by child elements until a nearer xml:space says otherwise, so the
    // first w:t keeps its blanks and the second is trimmed.
    TXML* inherited = Parse("<w:r xml:space='preserve'><w:t> b </w:t>"
                            "<w:t xml:space='default'> c </w:t></w:r>");
    EXPECT_EQ(inherited->FindChild("w:t")->Text, u" b ");
    EXPECT_EQ(inherited->Child(1)->Text, u"c");
    // The attribute is stored like any other.
    EXPECT_EQ(Attribute(inherited, "xml:space"), u"preserve");
}

TEST_F(XmlTest, OdfWhitespaceFollowsTheTag) {
    XmlOdfWhitespace = 1;
    // Under this switch the tag decides and xml:space does not: office:text is trimmed although it
    // asks for "preserve". The prefix "text:" is not the test either, for text:p, text:span and
    // text:bookmark-start keep their blanks while text:list-item loses them.
    TXML* root = Parse("<office:text xml:space='preserve'> t <text:p> p </text:p>"
                       "<text:span> s </text:span><text:list-item> l </text:list-item>"
                       "<text:bookmark-start> b </text:bookmark-start></office:text>");
    EXPECT_EQ(root->Text, u"t");
    EXPECT_EQ(root->FindChild("text:p")->Text, u" p ");
    EXPECT_EQ(root->FindChild("text:span")->Text, u" s ");
    EXPECT_EQ(root->FindChild("text:list-item")->Text, u"l");
    EXPECT_EQ(root->FindChild("text:bookmark-start")->Text, u" b ");

    XmlTextNodes = 1;
    TXML* nodes = Parse("<office:text>\n  <text:p/>\n  <text:p/>\n</office:text>");
    // Indentation trimmed to nothing still leaves its text nodes, so the two paragraphs sit at 1
    // and 3, not at 0 and 1. Code that goes by child index has to allow for this.
    ASSERT_EQ(nodes->Count(), 5);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(nodes->Child(i)->Tag, XmlTextNodeTag);
        EXPECT_EQ(nodes->Child(i)->Text, u"");
    }
}

TEST_F(XmlTest, PrologCommentsAndPrivateComments) {
    // The quoted "<x>" inside the DOCTYPE holds a ">" that must not end the declaration. After the
    // root closes, the rest of the input is ignored, so <after/> appears nowhere.
    TXML* root = Parse("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
                       "<!DOCTYPE d [<!ENTITY e \"<x>\">]><!-- top -->"
                       "<d>a<!-- vlm:caret=12 \xC3\xA9 --><!--plain > comment-->b"
                       "<!-- other=1 --></d><after/>");
    EXPECT_EQ(root->Tag, "d");
    EXPECT_EQ(root->Text, u"ab");
    // Of the three comments inside d only the one starting with "vlm:" becomes a node; the others
    // vanish, and the text around them joins up.
    ASSERT_EQ(root->Count(), 1);
    TXML* comment = root->Child(0);
    EXPECT_EQ(comment->Tag, "vlm:caret");
    EXPECT_EQ(comment->Text, u"12 \u00E9");
    // The node is written as a comment again, but after the text: it was read between "a" and "b"
    // and comes out behind "ab".
    EXPECT_EQ(WriteXmlDocument(root, ""), "<d>ab<!-- vlm:caret=12 \xC3\xA9 --></d>");
}

TEST_F(XmlTest, LookupsOnMissingNodesAnswerTheEmptyNode) {
    TXML* root = Parse("<a><b k='1'/><b k='2' w:val='\xC3\xA9'/></a>");
    TXML* empty = XmlEmptyNode();
    EXPECT_EQ(root->FindChild("c"), empty);
    EXPECT_EQ(root->FindChild("B"), empty);
    // Two misses in a row still give a node, so a chain of lookups needs only one check at its
    // end.
    EXPECT_EQ(empty->FindChild("b")->FindChild("x"), empty);
    std::u16string value = u"kept";
    EXPECT_FALSE(empty->GetAttribute("k", value));
    EXPECT_EQ(value, u"kept");
    EXPECT_EQ(root->FindChildByAttribute("b", "k", u"2"), root->Child(1));
    EXPECT_EQ(root->FindChildByAttribute("b", "k", u"3"), empty);

    // GetWmlAttribute adds the prefix "w:" itself and answers in single-byte text, here E9 for
    // U+00E9. Unlike GetAttribute it clears the output when the name is missing.
    std::string ansi = "x";
    EXPECT_TRUE(root->Child(1)->GetWmlAttribute("val", ansi));
    EXPECT_EQ(ansi, "\xE9");
    EXPECT_FALSE(root->Child(0)->GetWmlAttribute("val", ansi));
    EXPECT_EQ(ansi, "");
    // Writes through a failed lookup never change the shared node.
    empty->AddChild("x")->AddAttribute("k", "v");
    EXPECT_EQ(empty->Count(), 0);
    // -1 stands for a node without attributes.
    EXPECT_EQ(empty->FirstAttribute, -1);
}

TEST_F(XmlTest, WritingEscapesAndMarksOuterSpaces) {
    TXML root("r");
    EXPECT_EQ(WriteXmlDocument(&root, "<?xml?>\r"), "<?xml?>\r<r/>");

    TXML* child = root.AddWmlChild("t");
    child->Text = u" x";
    // Narrow attribute text is single-byte on the way in, the reverse of GetWmlAttribute, and
    // becomes UTF-8 when written.
    child->AddAttribute("a", "\xE9\"'<&");
    child->AddAttributeW("b", u"\U0001F600");
    // Text and attributes are escaped differently: quotes stay as they are in text but are escaped
    // in attributes. The control characters 01 and 1F and the code FFFF are dropped, the tab
    // stays, and the lone surrogate is replaced by U+FFFD, written EF BF BD.
    std::u16string control = u"q\"'<>&\x01\x1F\t?z\uFFFF";
    control[9] = 0xD800; // a lone surrogate
    root.AddChild("u")->Text = control;
    EXPECT_EQ(WriteXmlDocument(&root, ""),
              "<r><w:t a=\"\xC3\xA9&quot;&apos;&lt;&amp;\" b=\"\xF0\x9F\x98\x80\"> x</w:t>"
              "<u>q\"'&lt;&gt;&amp;\t\xEF\xBF\xBDz</u></r>");
    // Preserve on the root reaches the child, whose text starts with a blank, and adds the
    // xml:space attribute there. The match is expected at 3, right after "<r>".
    root.Preserve = 1;
    EXPECT_EQ(WriteXmlDocument(&root, "").find("<w:t a=\"\xC3\xA9&quot;&apos;&lt;&amp;\" b=\""
                                               "\xF0\x9F\x98\x80\" xml:space=\"preserve\"> x"),
              3u);

    XmlLineBreaks = 1;
    root.Preserve = 0;
    TXML small("s");
    small.AddChild("c");
    // A node marked as a comment is written as "tag=text" between comment signs, even when the
    // text is empty.
    small.AddChild("d")->Comment = 1;
    EXPECT_EQ(WriteXmlDocument(&small, "H"), "H\r\n<s>\r\n<c/>\r\n<!-- d= -->\r\n</s>");
}

TEST_F(XmlTest, WrittenTreesReadBackTheSame) {
    TXML root("doc");
    root.AddAttributeW("lang", u"\u00E9\U0001F600 \"&'");
    root.AddChild("p")->Text = u"a < b & c > \u20AC \U0001F600";
    TXML* comment = root.AddChild("vlm:x");
    // Runs of two and three hyphens, one of them at the very end, are the hard case: the writer
    // has to break them up, and the reader has to restore them exactly.
    comment->Text = u"v--w---";
    comment->Comment = 1;
    const std::string written = WriteXmlDocument(&root, "<?xml version=\"1.0\"?>\r");
    // A comment holding "--" is not XML: strict readers would refuse the whole file.
    EXPECT_EQ(written.find("--", written.find("<!--") + 4), written.find(" -->") + 1);
    TXML* back = Parse(written);
    EXPECT_EQ(Attribute(back, "lang"), u"\u00E9\U0001F600 \"&'");
    EXPECT_EQ(back->FindChild("p")->Text, u"a < b & c > \u20AC \U0001F600");
    EXPECT_EQ(back->FindChild("vlm:x")->Text, u"v--w---");
}

// Builders add to parsed trees too (the reader renames, writers insert): children and text
// grow in the tree's own memory, and a text may be appended to or cut from itself.
TEST_F(XmlTest, BuildersGrowParsedNodes) {
    TXML* root = Parse("<a><b/><c/><d/></a>");
    for (char tag = 'e'; tag <= 'n'; ++tag)
        root->AddChild(std::string(1, tag));
    root->InsertChild(0, "first");
    // The index counts "first", which has already moved the others up by one, so "fifth" lands
    // behind e.
    root->InsertChild(5, "fifth");
    std::string tags;
    for (const TXML* child : root->Children())
        tags += std::string(child->Tag.View()) + ' ';
    EXPECT_EQ(tags, "first b c d e fifth f g h i j k l m n ");

    TXmlText& text = root->FindChild("c")->Text;
    text = u"ab";
    // The source of the append is the string that is growing, so it must still be readable when
    // the text moves to larger memory. Two characters doubled five times make 64.
    for (int i = 0; i < 5; ++i)
        text += text;
    EXPECT_EQ(text.size(), 64u);
    // The view points into the text being replaced. Characters 61 to 63 of the repeated "ab" are
    // "bab".
    text = std::u16string_view(text).substr(61);
    EXPECT_EQ(text, u"bab");
    text += u'!';
    EXPECT_EQ(text, u"bab!");
    EXPECT_EQ(root->FindChild("b")->Text, u""); // its neighbours untouched

    // Writes to the shared node are dropped; kept text would show up in later failed lookups.
    XmlEmptyNode()->Text = u"never";
    XmlEmptyNode()->Text += u"never";
    EXPECT_EQ(XmlEmptyNode()->Text, u"");
}

// Input that breaks off in the middle of a tag, value, comment or instruction must still give a
// node to work with, never null.
TEST_F(XmlTest, HostileInputEndsQuietly) {
    for (std::string input : {std::string(), std::string("no element"), std::string("<"),
                              std::string("<a b=\"unterminated"), std::string("<!-- open"),
                              std::string("<a><b>text"), std::string("<?pi")}) {
        TXML* root = Parse(input);
        EXPECT_NE(root, nullptr);
    }
    EXPECT_EQ(Parse("<a><b>text")->FindChild("b")->Text, u"text");
    EXPECT_EQ(Parse("<t>x&lt")->Text, u"x<"); // a reference cut by the end of the text
    // A zero byte ends the document, so the b after it is not read. The s suffix matters: a plain
    // literal would be cut at the zero before it reached the parser.
    EXPECT_EQ(Parse("<a>x\0<b/>"s)->Count(), 0);
    EXPECT_EQ(Parse("<a>" + std::string(40, 'x') + "\0"s + std::string(40, 'y') + "<b/></a>")->Text,
              std::u16string(40, u'x'));

    // Nesting far beyond any real document: the deep part is dropped, the rest is kept.
    std::string deep;
    // Opens 200000 elements without closing them, which a parser using the call stack for depth
    // might not survive.
    for (int i = 0; i < 200000; ++i)
        deep += "<n>";
    TXML* root = Parse("<top>" + deep + "x" + "</top>");
    EXPECT_EQ(root->Tag, "top");
    std::string closed = "<top>";
    // The ">" inside the quoted value makes skipping harder: counting brackets alone would lose
    // track of the depth.
    for (int i = 0; i < 5000; ++i)
        closed += "<n a='>'>";
    for (int i = 0; i < 5000; ++i)
        closed += "</n>";
    root = Parse(closed + "<last/></top>");
    // Finding "last" directly below top shows that the end tags of the dropped levels were still
    // matched against their start tags.
    EXPECT_EQ(root->FindChild("last")->Tag, "last");
}

TEST_F(XmlTest, TreesOwnTheirAttributes) {
    TXML* first = Parse("<a x='1' y='2'><b z='3'/></a>");
    TXML* second = Parse("<c x='9'/>");
    // Each tree counts its attributes from 0: nothing is shared or kept between parses.
    EXPECT_EQ(second->FirstAttribute, 0);
    EXPECT_EQ(Attribute(first->FindChild("b"), "z"), u"3");
    FreeXmlTree(first);
    // Roots is filled in parse order, so the first entry is the tree just freed; leaving it there
    // would free it again in TearDown.
    Roots.erase(Roots.begin());
    EXPECT_EQ(Attribute(second, "x"), u"9");
    EXPECT_EQ(second->AttributeCount(), 1);
    EXPECT_EQ(second->AttributeName(0), "x");

    // A node given attributes after another node keeps only its own.
    TXML root("r");
    TXML* one = root.AddChild("one");
    TXML* two = root.AddChild("two");
    one->AddAttribute("a", "1");
    two->AddAttribute("b", "2");
    // Returns to the first node after the second has got an attribute. The first must then hold a
    // and c without picking up b, which was added in between.
    one->AddAttribute("c", "3");
    EXPECT_EQ(one->AttributeCount(), 2);
    EXPECT_EQ(Attribute(one, "b"), u"<none>");
    EXPECT_EQ(Attribute(one, "c"), u"3");
    EXPECT_EQ(Attribute(two, "b"), u"2");
    EXPECT_EQ(WriteXmlDocument(&root, ""), "<r><one a=\"1\" c=\"3\"/><two b=\"2\"/></r>");
}

TEST_F(XmlTest, NamesOfKnownNamespacesTakeTheirUsualPrefixes) {
    // Pairs the prefix that other code looks for with the namespace it stands for.
    static constexpr TXmlPrefix prefixes[] = {{"w", "urn:main"}, {"r", "urn:rel"}};
    struct Case {
        const char* Input;
        const char* Expected;
    } cases[] = {
        // the usual prefixes: left as they are
        {"<w:p xmlns:w='urn:main' w:a='1' b='2'/>",
         "<w:p xmlns:w=\"urn:main\" w:a=\"1\" b=\"2\"/>"},
        // another prefix, declared on the root and further down
        {"<ns0:p xmlns:ns0='urn:main' ns0:a='1' b='2'><ns0:r/></ns0:p>",
         "<w:p xmlns:ns0=\"urn:main\" w:a=\"1\" b=\"2\"><w:r/></w:p>"},
        {"<x><q:r xmlns:q='urn:rel' q:id='7'/><q:r/></x>",
         "<x><r:r xmlns:q=\"urn:rel\" r:id=\"7\"/><q:r/></x>"},
        // the default namespace names elements, never attributes
        {"<p xmlns='urn:main' a='1'><r/></p>", "<w:p xmlns=\"urn:main\" a=\"1\"><w:r/></w:p>"},
        // a usual prefix bound to another namespace is put out of reach
        {"<w:p xmlns:w='urn:other' w:a='1'/>", "<~w:p xmlns:w=\"urn:other\" ~w:a=\"1\"/>"},
        // an inner declaration hides an outer one
        {"<a:p xmlns:a='urn:main'><a:r xmlns:a='urn:else'/></a:p>",
         "<w:p xmlns:a=\"urn:main\"><a:r xmlns:a=\"urn:else\"/></w:p>"},
        // undeclared prefixes are taken as written
        {"<w:p><ns0:r/></w:p>", "<w:p><ns0:r/></w:p>"},
    };
    for (const Case& c : cases) {
        // Resolving renames tags and attributes in the parsed tree but leaves the xmlns
        // declarations as written. A declaration covers only its own element and what is inside:
        // in the q case the second q:r stands outside and keeps its name. A prefix from the table
        // that is bound to another namespace gets a "~" in front, so a lookup for "w:p" cannot
        // find it.
        TXML* root = Parse(c.Input);
        ResolveXmlPrefixes(root, prefixes);
        EXPECT_EQ(WriteXmlDocument(root, ""), c.Expected) << c.Input;
    }
}

TEST_F(XmlTest, FreedTreesReturnTheirMemoryToThePool) {
    std::string text = "<a>";
    for (int i = 0; i < 2000; ++i)
        text += "<p k='v'><r>text</r></p>";
    text += "</a>";
    // Frees at once a tree as large as those in the loop, so the pool already holds enough blocks
    // when the baseline is taken.
    FreeXmlTree(ParseXmlDocument(text)); // fill the pool once
    const int32_t pooled = XmlPooledBlocks();
    EXPECT_GE(pooled, 2);
    for (int i = 0; i < 20; ++i) {
        TXmlTree tree(ParseXmlDocument(text));
        // While the tree lives its blocks are missing from the pool; they return when the TXmlTree
        // goes out of scope at the end of the pass.
        EXPECT_LT(XmlPooledBlocks(), pooled);
        EXPECT_EQ(tree->Count(), 2000);
        EXPECT_EQ(tree->Child(1999)->FindChild("r")->Text, u"text");
    }
    // Ending on the baseline after twenty rounds shows both that nothing leaked and that the pool
    // did not grow.
    EXPECT_EQ(XmlPooledBlocks(), pooled);

    // Freeing a branch empties it in place; the root still frees the whole tree.
    TXmlTree tree(ParseXmlDocument("<a><b x='1'><c>deep</c></b><d/></a>"));
    TXML* branch = tree->Child(0);
    FreeXmlTree(branch);
    // The emptied branch keeps its place among the children, so the indexes of its siblings do not
    // shift.
    EXPECT_EQ(tree->Count(), 2);
    EXPECT_EQ(branch->Count(), 0);
    EXPECT_EQ(branch->AttributeCount(), 0);
    EXPECT_EQ(tree->FindChild("d")->Tag, "d");
}

TEST_F(XmlTest, ParseResultSaysWhatWasPassedOver) {
    // Offset is a byte position: the end of the input when something is unclosed or no element was
    // found, and the zero byte itself when one cuts the document. In "<a>x" followed by a zero
    // that is 4. A zero byte after the root has closed does no harm, and the status stays Ok.
    struct Case {
        std::string Input;
        TXmlStatus Status;
        int64_t Offset;
    } cases[] = {
        {"<?xml version='1.0'?><a><b/>text</a>trailing", TXmlStatus::Ok, 0},
        {"", TXmlStatus::NoElement, 0},
        {"<!-- only a comment -->", TXmlStatus::NoElement, 23},
        {"<a><b>text", TXmlStatus::Unclosed, 10},
        {"<a b=\"open", TXmlStatus::Unclosed, 10},
        {"<a><!-- open", TXmlStatus::Unclosed, 12},
        {"<a/>\0after"s, TXmlStatus::Ok, 0},
        {"<a>x\0<b/></a>"s, TXmlStatus::ZeroByte, 4},
        {"\0<a/>"s, TXmlStatus::ZeroByte, 0},
    };
    for (const Case& c : cases) {
        TXmlParseResult result;
        TXmlTree tree(ParseXmlDocument(c.Input, &result));
        EXPECT_EQ(result.Status, c.Status) << c.Input;
        EXPECT_EQ(result.Offset, c.Offset) << c.Input;
    }
    std::string deep = "<top>";
    for (int i = 0; i < 2000; ++i)
        deep += "<n>";
    TXmlParseResult result;
    TXmlTree tree(ParseXmlDocument(deep, &result));
    EXPECT_EQ(result.Status, TXmlStatus::TooDeep);
    // "<top>" takes 5 bytes and each "<n>" 3. With top as the first level, 1023 more fit, so 1024
    // may be open at once, and the offset points at the first tag beyond that.
    EXPECT_EQ(result.Offset, 5 + 3 * 1023);
}

TEST_F(XmlTest, CensusCountsElementsWithoutParsing) {
    // A count that misses elements would let a package past its reader's limits
    constexpr std::string_view paragraphs[] = {"p", "h"};
    struct Case {
        const char* Text;
        int64_t Elements, Named;
    };
    // Names are matched without their prefix: w:p and text:h count as named, while pp and p:x do
    // not, the latter because its local name is x. A "<" followed by a blank, a slash or ">"
    // starts no element, but a tag cut short by the end of the text is counted.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><w:p><w:r/></w:p>", 2, 1},
        {"<p><ns0:p a='1'/><text:h\n/><pp/><p:x/></p>", 5, 3},
        {"<!-- <w:p/> --><a/>", 2, 1}, // comments count: an upper bound
        {"< p>x</ p><>", 0, 0},
        {"<a><b", 2, 0}, // cut short
        {"<p<p/>", 2, 2},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const TXmlCensus census = CountXmlElements(c.Text, paragraphs);
        EXPECT_EQ(census.Elements, c.Elements) << c.Text;
        EXPECT_EQ(census.Named, c.Named) << c.Text;
    }
}

TEST_F(XmlTest, FilesLoadAndSave) {
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / "xml" / "nested" / "folder";
    // Removes "nested" with everything in it, so saving has to create both missing folders again.
    std::filesystem::remove_all(folder.parent_path());
    const std::string name = (folder / "part.xml").string();

    std::vector<TXML*> roots;
    // A file that cannot be loaded gives the empty node and adds nothing to the list.
    EXPECT_EQ(LoadXmlFile(name, &roots), XmlEmptyNode());
    EXPECT_TRUE(roots.empty());

    TXML root("w:document");
    // SaveXmlFile takes no path; it writes to the name stored in the root, and loading stores that
    // name again.
    root.SetFileName(name);
    root.AddChild("w:body")->Text = u"\u00E9";
    SaveXmlFile(&root, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");

    TXML* loaded = LoadXmlFile(name, &roots);
    ASSERT_EQ(roots.size(), 1u);
    // The list passed to LoadXmlFile holds plain pointers and frees nothing, so the tree is handed
    // to the fixture for TearDown.
    Roots.push_back(loaded);
    EXPECT_EQ(loaded, roots[0]);
    EXPECT_EQ(loaded->FileName(), name);
    EXPECT_EQ(loaded->FindChild("w:body")->Text, u"\u00E9");
}

} // namespace
} // namespace vel
