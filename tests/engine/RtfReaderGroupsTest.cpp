#include "tests/engine/RtfTestSupport.h"

#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

using namespace vel;
using namespace vel::test;

namespace {

// A suite of its own: the fonts these tests register stay out of the font list of the other
// reader tests.
class RtfGroupsTest : public RtfReaderTest {};

// The text of a story (0 main text, 1 footnotes, 3 headers and footers), paragraph marks as
// line ends.
std::u16string StoryText(const TDoc& doc, int32_t story) {
    std::u16string text;
    const int32_t first = doc.GetStoryFirstParagraph(story);
    if (first < 0) return text;
    for (int32_t i = first; i <= doc.GetStoryLastParagraph(story); ++i)
        text += doc.GetSpanTextW({{i, 0}, doc.GetParagraph(i)->CharCount()}, 0);
    return text;
}

int32_t CountFields(const TDoc& doc, TFieldKind kind) {
    int32_t n = 0;
    for (const auto& field : doc.Fields)
        n += field->Kind == kind;
    return n;
}

// Runs fn on a thread whose stack is `size` bytes, above a guard page that ends the program
// on overflow, and returns how many bytes of that stack it touched.
size_t StackUsedBy(size_t size, std::function<void()> fn) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block =
        mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return SIZE_MAX;
    mprotect(block, page, PROT_NONE);
    uint8_t* stack = static_cast<uint8_t*>(block) + page;
    std::memset(stack, 0xA5, size); // the stack grows down: what stays 0xA5 was never used
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    pthread_t thread;
    const bool started = pthread_create(
                             &thread, &attributes,
                             [](void* f) -> void* {
                                 (*static_cast<std::function<void()>*>(f))();
                                 return nullptr;
                             },
                             &fn) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    size_t untouched = 0;
    while (untouched < size && stack[untouched] == 0xA5)
        ++untouched;
    munmap(block, size + page);
    return started ? size - untouched : SIZE_MAX;
}

std::string Nested(const std::string& open, int32_t levels) {
    std::string rtf = "{\\rtf1 ";
    for (int32_t i = 0; i < levels; ++i)
        rtf += open;
    rtf += "x";
    rtf.append(static_cast<size_t>(levels) * 4, '}'); // enough for every brace opened
    return rtf;
}

} // namespace

// Groups of destinations that the reader does not read hold no text of the document, with
// or without "\*" (or its star without the backslash, as some writers leave it), and a line
// break between "{" and the word changes nothing.
TEST_F(RtfGroupsTest, DestinationsTheReaderDoesNotReadAreSkippedWhole) {
    const char* cases[] = {
        "{\\rtf1{\\info{\\title T}{\\manager M}{\\category C}{\\hlinkbase http://h/}{\\vern1}}x}",
        "{\\rtf1{\\themedata 504b030414}{\\colorschememapping 3c3f786d6c}{\\datastore 0105}x}",
        "{\\rtf1{\\xmlnstbl{\\xmlns1 http://schemas.example/}}"
        "{\\latentstyles\\lsdstimax376{\\lsdlockedexcept\\lsdqformat1 Normal;}}x}",
        "{\\rtf1{\\*\\themedata 504b}{\\*\\unknownword text}x}",
        "{\\rtf1{\n\\fonttbl{\\f0 Arial;}}{\r\n\\colortbl;\\red255\\green0\\blue0;}x}",
        "{\\rtf1{\n\\*\\generator Writer 1.0;}{\n\\themedata 504b}x}",
        "{\\rtf1{*\\xmlnstbl {\\xmlns1 http://schemas.example/}}{*\\themedata 504b0304}"
        "{*\\unknownword text}{\\fonttbl{*\\panose 0}{\\f0 Arial;}}x}",
        // a group that opens with a word of no destination is text
        "{\\rtf1{\\unknownword x}}",
        "{\\rtf1{\n\\b x}}",
    };
    for (const char* rtf : cases) {
        auto doc = Read(rtf);
        EXPECT_EQ(DumpText(*doc), "x\n") << rtf;
    }
    // before a word that formats text, a star is text
    EXPECT_EQ(DumpText(*Read("{\\rtf1{*\\b x}}")), "*x\n");
    auto doc = Read(cases[0]);
    EXPECT_EQ(doc->Props.Title, u"T");
    // "{\panose ...}" in a font entry is no part of the name
    EXPECT_EQ(Runs("{\\rtf1{\\fonttbl{\\f0{\\panose 020b0604020202020204}Arial;}}x}"),
              "<f=Arial/0> \"x\"\n");
}

// Notes, headers and footers and text boxes hold no notes or headers, and notes and text
// boxes no text boxes: one opened there is text of the story it is in.
TEST_F(RtfGroupsTest, StoriesOpenedWhereTheyCannotBeAreTextOfTheirStory) {
    struct Case {
        const char* Rtf;
        int32_t Notes, Headers;
        std::u16string Main, Note, Header;
    };
    const Case cases[] = {
        {"{\\rtf1 a{\\footnote b{\\footnote c}d}e\\par}", 1, 0, u"ae\r\n", u"bcd\r\n", u""},
        {"{\\rtf1 a{\\footnote b{\\header c}d}\\par}", 1, 0, u"a\r\n", u"bcd\r\n", u""},
        {"{\\rtf1{\\header a{\\footnote b}c}x\\par}", 0, 1, u"x\r\n", u"", u"abc\r\n"},
        {"{\\rtf1{\\header a{\\footerf b}c}x\\par}", 0, 1, u"x\r\n", u"", u"abc\r\n"},
        {"{\\rtf1 a{\\footnote b{\\shp{\\*\\shpinst{\\shptxt c}}}d}\\par}", 1, 0, u"a\r\n",
         u"bcd\r\n", u""},
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt b{\\footnote c}}}}\\par}", 0, 0, u"abc\r\n", u"",
         u""},
        // a header holds text boxes
        {"{\\rtf1{\\header a{\\shp{\\*\\shpinst{\\shptxt b}}}}x\\par}", 0, 1, u"x\r\n", u"",
         u"ab\r\n"},
    };
    for (const Case& c : cases) {
        auto doc = Read(c.Rtf);
        EXPECT_EQ(CheckRunBuffers(*doc), "") << c.Rtf;
        EXPECT_EQ(CountFields(*doc, fkNote), c.Notes) << c.Rtf;
        EXPECT_EQ(CountFields(*doc, fkHeaderFooter), c.Headers) << c.Rtf;
        EXPECT_EQ(StoryText(*doc, 0), c.Main) << c.Rtf;
        EXPECT_EQ(StoryText(*doc, 1), c.Note) << c.Rtf;
        EXPECT_EQ(StoryText(*doc, 3), c.Header) << c.Rtf;
    }
}

// 5,000 notes inside each other are one note that holds the text of those within the depth
// bound.
TEST_F(RtfGroupsTest, NotesNestedThousandsDeepAreOneNote) {
    std::string rtf = "{\\rtf1 x";
    for (int i = 0; i < 5000; ++i)
        rtf += "{\\footnote n";
    rtf.append(5000, '}');
    rtf += "y\\par}";
    TRtfReadNotes notes;
    TLoadError error;
    auto doc = Read(rtf, &error, &notes);
    EXPECT_TRUE(error.Ok());
    EXPECT_TRUE(notes.DepthLimited);
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(CountFields(*doc, fkNote), 1);
    EXPECT_EQ(StoryText(*doc, 0), u"xy\r\n");
    const std::u16string note = StoryText(*doc, 1);
    EXPECT_EQ(note.find_first_not_of(u'n'), note.size() - 2); // then the paragraph mark
    EXPECT_EQ(note.size(), static_cast<size_t>(RTF_MAX_DEPTH - 1 + 2));
}

// Text in ordinary groups nested past the depth bound is kept, the groups read as part of
// the one around them; a destination that deep is still skipped whole.
TEST_F(RtfGroupsTest, TextNestedPastTheDepthBoundIsKept) {
    const std::string open(5000, '{'), close(5000, '}');
    struct TCase {
        std::string Rtf;
        std::u16string Main;
    } cases[] = {
        {"{\\rtf1 x" + open + "deep" + close + "y\\par}", u"xdeepy\r\n"},
        {"{\\rtf1 x" + open + "a{b}{\\*\\generator g}{\\info{\\title t}}c" + close + "y\\par}",
         u"xabcy\r\n"},
    };
    for (const TCase& c : cases) {
        TRtfReadNotes notes;
        auto doc = Read(c.Rtf, nullptr, &notes);
        EXPECT_TRUE(notes.DepthLimited);
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        EXPECT_EQ(StoryText(*doc, 0), c.Main);
    }
}

// The deepest files the reader takes (every kind of group it reads nested beyond its
// bounds) read on a thread with a 512 KB stack.
TEST_F(RtfGroupsTest, DeepestFilesReadWithinASmallStack) {
    const char* opens[] = {
        "{",
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt ",
        "{\\field ",
        "{\\footnote ",
        "{\\header ",
        "{\\shp{\\*\\shpinst{\\shptxt ",
        "{\\footnote{\\header{\\shp{\\*\\shpinst ",
        "{\\*\\shppict ",
        "{\\*\\ud ",
        "{\\upr{a}{\\*\\ud ",
        "{\\object{\\result ",
        "{\\*\\listtable{\\list{\\listlevel ",
        "{\\*\\listoverridetable{\\listoverride{\\lfolevel ",
        "{\\pn{\\pntxtb ",
        "{\\stylesheet{\\s1{\\*\\stloverrides ",
        "{\\info{\\creatim ",
        "{\\ftnsep{",
        "{\\pict{\\*\\picprop{\\sp{\\sv ",
    };
    constexpr size_t kStack = 512 * 1024;
    size_t most = 0;
    for (const char* open : opens) {
        const std::string rtf = Nested(open, 5000);
        TLoadError error;
        const size_t used = StackUsedBy(kStack, [&] { Read(rtf, &error); });
        EXPECT_LT(used, kStack) << open;
        EXPECT_TRUE(error.Ok()) << open;
        most = std::max(most, used);
    }
    RecordProperty("MostStackBytes", static_cast<int>(most));
}
