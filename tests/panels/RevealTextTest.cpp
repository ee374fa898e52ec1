// The reveal-formatting text: its markup for the caret, a selection and the whole document,
// the comparison of two fragments, the links' targets after an edit, and when a refresh
// builds the text again.

#include "panels/RevealText.h"

#include "core/Settings.h"
#include "engine/model/Section.h"
#include "panels/HyperMarkup.h"
#include "tests/engine/FormattingFixture.h"
#include "ui/LangManager.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// The markup with its control bytes as readable tokens: [id:id2|text] a link, {hint} hidden
// text, «» an inert link, * bold, ~ grey, <c n> and <bg n> colours, <g n> a glyph, (-) (+)
// group boxes, <off> <on> check boxes, <i1> <i2> <ctr> indents and centring, ---- a
// separator, _ a non-breaking space, | a line end.
std::string Shown(std::string_view markup) {
    // The loop reads one byte per pass. A span that carries a value, such as a link id or a
    // colour, is taken whole by number(), which moves i itself, so the passes and the bytes do not
    // match one to one.
    std::string out;
    bool inLink = false;
    for (size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        // A span left open shows "?" and runs to the end.
        auto number = [&](char closer) {
            // The search starts after the opening byte, so one byte value can both open and close
            // a span. For a colour written as 0C, 224, 0C the result is "224" and i stops on the
            // second 0C, which the loop's ++i then passes.
            const size_t end = markup.find(closer, i + 1);
            std::string n(markup.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            // Moving i onto the closer keeps the span's contents from being printed a second time
            // as plain text. With no closer i becomes markup.size(), which ends the loop after
            // this token.
            i = end == std::string_view::npos ? markup.size() : end;
            return end == std::string_view::npos ? n + "?" : n;
        };
        switch (c) {
        case '\x01':
        case '\x05':
            // One flag serves live and inert links, so the reading relies on the two kinds not
            // nesting: a 05 byte inside an open 01 link would print as a closing mark.
            out += inLink ? (c == '\x01' ? "]" : "»") : (c == '\x01' ? "[" : "«");
            inLink = !inLink;
            break;
        case '\x02':
            // The id sits between 02 and 03, right after the byte that opened the link, so the
            // bytes 01, 02, "50", 03 read as "[50|".
            out += number('\x03') + "|";
            break;
        case '\x04':
            // Hidden text is decoded by a nested call, so control bytes inside a hint become
            // tokens too instead of reaching a failure message raw.
            out += "{" + Shown(number('\x04')) + "}";
            break;
        case '\x06':
            out += "(-)";
            break;
        case '\x07':
            out += "(+)";
            break;
        case '\x08':
            out += "<off>";
            break;
        case '\x09':
            out += "<on>";
            break;
        case '\x0B':
            out += "*";
            break;
        case '\x0C':
            // Two 0C bytes with nothing between them give an empty number and print as "<c>". The
            // 0F, 11 and 12 spans are read in the same way.
            out += "<c" + number('\x0C') + ">";
            break;
        case '\x0D':
            out += "|";
            break;
        case '\x0E':
            out += "~";
            break;
        case '\x0F':
            out += "<bg" + number('\x0F') + ">";
            break;
        case '\x10':
            out += "----";
            break;
        case '\x11':
            out += "<g" + number('\x11') + ">";
            break;
        case '\x12':
            out += "<s" + number('\x12') + ">";
            break;
        case '\x13':
            out += "<i1>";
            break;
        case '\x14':
            out += "<i2>";
            break;
        case '\x15':
            out += "<ctr>";
            break;
        default:
            // The space is two bytes long, so the second one is skipped here. At the last byte
            // substr returns a single byte, which cannot match, and the byte is copied as it is.
            if (markup.substr(i, 2) == hmNoBreakSpace) {
                out += "_";
                ++i;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The document comes from FormattingTest. A test fills it, places the caret or a selection and
// calls Build, which leaves the page in the fixture so that its targets and lists can be checked
// after the text. The options changed here outlive a test, so they are saved and put back.
class RevealTextTest : public FormattingTest {
protected:
    void SetUp() override {
        FormattingTest::SetUp();
        savedFlags_ = Options().Internal.InternalFlags;
        savedCategories_ = Options().Internal.RevealCategories;
        // Bit 0x20 makes the report cover the whole document and bit 0x40 limits it to direct
        // formatting. Both start cleared, so a test that does not call SetOptions reports the
        // caret or the selection in full.
        Options().Internal.InternalFlags &= ~(0x20 | 0x40);
        // 255 sets the eight low bits, which opens the groups; the expected texts therefore show
        // (-) in front of their headings.
        Options().Internal.RevealCategories = 255;
    }
    void TearDown() override {
        Options().Internal.InternalFlags = savedFlags_;
        Options().Internal.RevealCategories = savedCategories_;
        FormattingTest::TearDown();
    }
    // Replaces just the two report bits and leaves the other flags as they are. SetOptions(true,
    // false) sets 0x20 and clears 0x40.
    void SetOptions(bool forDoc, bool direct) {
        int32_t& flags = Options().Internal.InternalFlags;
        flags = (flags & ~(0x20 | 0x40)) | (forDoc ? 0x20 : 0) | (direct ? 0x40 : 0);
    }
    // The selection and the caret are separate state and must name the same place. The selection's
    // format is worked out last, when both are set, because a report on the caret depends on it.
    void Caret(int32_t par, int32_t offset) {
        doc.Selection->SetSingle(par, offset, par, offset);
        doc.Caret = {par, offset, 0, 0};
        doc.UpdateSelectionFormat();
    }
    // Rebuilds the member page from the document's present state and returns its readable form.
    // Pointers taken from page.Targets before a call should not be used after it.
    std::string Build() {
        TRevealRequest request;
        request.Scope = RevealScopeOf(doc);
        // Red, green and blue from the low byte up: 100 + 200 * 256 + 50 * 65536 = 3328100, the
        // number in the <bg3328100> tokens. The other background, 3195489, splits into 97, 194 and
        // 48, about three percent darker in each channel.
        request.PanelColor = 100 | 200 << 8 | 50 << 16;
        request.State = &state;
        BuildRevealPageText(doc, request, page);
        return Shown(page.Text);
    }
    // A paragraph of the odd footer of the first section.
    void FooterPara(std::string_view text, const TParFormat& format) {
        // The field ties the paragraph to the section. Its handle opens and closes the run buffer
        // below, and the same field goes into the section's odd footer slot.
        TField* holder = doc.AddField(std::make_unique<TField>(fkHeaderFooter, 0, &doc));
        TPar* p = TPar::Allocate(&doc);
        p->Format = format;
        p->RunBuffer =
            In(Times()).Start(holder->Handle()).Text(text).ParMark().End(holder->Handle()).Memory();
        p->RebuildCompanion();
        // The first paragraph of story 3 plus that story's count is the place just past its end,
        // so the new paragraph becomes the last one of the story.
        const int32_t at = doc.GetStoryFirstParagraph(3) + doc.StoryCounts[3];
        doc.Paragraphs.insert(doc.Paragraphs.begin() + at, p);
        // The count has to grow with the insertion, since it marks where this story ends. The
        // paragraphs behind the new one have moved by one place, so the loop below numbers them
        // again.
        ++doc.StoryCounts[3];
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            doc.GetParagraph(i)->Index = i;
        // A slot holds one field, so a second call would put its own field here in place of the
        // first. One call per test gives one footer paragraph.
        doc.Sections.front()->HeaderFooter[hfOddFooter] = holder;
        // The field was added and the paragraph inserted by hand, not by an edit, so the field
        // index and the section ranges are marked out of date here.
        doc.FieldIndex.Dirty = true;
        doc.SetFlag(flSectionRangesStale, true);
    }

    // Holds the opened entries and the state of a comparison. It is kept between calls to Build,
    // so a test can open an entry and build the text again.
    TRevealDocState state;
    TRevealPage page;
    int32_t savedFlags_ = 0, savedCategories_ = 0;
};

// The caret lies inside the bold word, so one description with "bold" covers both characters next
// to it and no "includes" list appears. The full text also fixes the order of the groups and their
// link ids.
TEST_F(RevealTextTest, CaretInAWordReportsTheCharactersAroundIt) {
    PartlyBold();
    Para("second");
    Caret(0, 8);
    EXPECT_EQ(Build(),
              "|[50|<off>]Report only direct formatting (i.e. the formatting that doesn't match "
              "the formatting of the corresponding paragraph styles)"
              "||----|[0|(-)]*«0|Font formatting:*»|"
              "|The text at current cursor position is formatted with "
              "[4900|font: Times_New_Roman, font size: 12_pt, bold].<bg>"
              "||----|[1|(-)]*«1|Paragraph formatting:*»|"
              "|The text at current cursor position is formatted with "
              "[6250|single line spacing, left alignment].<bg>"
              "||----|[2|(-)]*«2|Styles:*»|"
              "|The text at the current cursor position is formatted with the *[60:0|Normal]* "
              "style."
              "||----|[3|(-)]*«3|Language:*»|"
              "|The text at current cursor position is marked as belonging to the "
              "[11000|English_(United_States)] language."
              "||----|[4|(-)]*«4|Objects and special characters:*»|"
              "~|The text at current cursor position contains no objects or special "
              "characters.~||");

    // Mid-word the scope is the character on each side; at a paragraph's start only the
    // one after the caret.
    struct TCase {
        // Offset is the caret; Start and End bound the expected scope with End exclusive. For a
        // caret at 8, 7 to 9 covers two characters, while at 0 there is nothing before the caret
        // and 0 to 1 covers one.
        int32_t Offset, Start, End;
    } cases[] = {{8, 7, 9}, {0, 0, 1}, {15, 14, 16}};
    for (const TCase& c : cases) {
        Caret(0, c.Offset);
        TCompoundFragment scope;
        // The scope is taken from the document's selection, so Caret has to run before it. A fresh
        // fragment for each case keeps the previous range out of item 0.
        GetRevealScopeFragment(doc, rsCursor, scope);
        EXPECT_EQ(scope.GetItem(0).Start.Offset, c.Start) << c.Offset;
        EXPECT_EQ(scope.GetItem(0).End.Offset, c.End) << c.Offset;
    }
}

// What the whole selection shares is named first, and what varies follows as a list. Bold varies
// here, so it is missing from the first sentence and appears as two entries, "not bold" and
// "bold".
TEST_F(RevealTextTest, SelectionListsWhatOnlyPartOfItHas) {
    PartlyBold();
    Para(In(Times()).Text("a").Special(scTab).Text("b").ParMark());
    // Starts inside the first paragraph and ends after the "b" of the second, before its paragraph
    // mark. The plain text on both sides of the bold word makes two "not bold" ranges, the second
    // of which crosses into the next paragraph.
    Select(0, 2, 1, 3);
    EXPECT_EQ(Build(),
              "|[50|<off>]Report only direct formatting (i.e. the formatting that doesn't match "
              "the formatting of the corresponding paragraph styles)"
              "||----|[0|(-)]*«0|Font formatting:*»|"
              "|The selection is formatted with [4900|font: Times_New_Roman, font size: 12_pt]."
              "|"
              "|The selection includes:|"
              "|<bg3195489>|"
              "|[200:0|{font/not bold/}*2* fragments] formatted with [5000:0|not bold]"
              "_[7000|{font/not bold/}<g23>]|"
              "|[200:1|{font/bold/}*1* fragment] formatted with [5000:1|bold]<bg>"
              "||----|[1|(-)]*«1|Paragraph formatting:*»|"
              "|The selection is formatted with [6250|single line spacing, left alignment].<bg>"
              "||----|[2|(-)]*«2|Styles:*»|"
              "|The selection includes:|"
              "|[200:2|{style/0}*1* fragment] formatted with the [70:2|*Normal*] style"
              "||----|[3|(-)]*«3|Language:*»|"
              "|The selection is marked as belonging to the [11000|English_(United_States)] "
              "language."
              "||----|[4|(-)]*«4|Objects and special characters:*»|"
              "|   [1004|tab characters: *1*]||");
    // Opened, an entry lists its ranges, each with its own target.
    state.Expanded = {"font/not bold/"};
    // The key put into Expanded is the hidden text carried by the entry's own link. Opening the
    // entry turns link 7000 into 7001, changes its glyph from 23 to 24 and adds one line per
    // range.
    EXPECT_NE(Build().find("[200:0|{font/not bold/}*2* fragments] formatted with "
                           "[5000:0|not bold]_[7001|{font/not bold/}<g24>]:|"
                           "|      [8000:1|#*1*]_[9000:1|{}<g20>]"
                           "|      [8000:2|#*2*]_[9000:2|{}<g20>]"),
              std::string::npos)
        << Build();
    // The argument is the number after "8000:" in the text. Range 2 begins where the bold word
    // ends, at offset 10, and runs to offset 3 of the next paragraph.
    const TDocRange* second = page.Targets.Range(doc, 2);
    // A null result has to stop the test here, because the next lines read through the pointer.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Start.Offset, 10);
    EXPECT_EQ(second->End.Par, 1);
    EXPECT_EQ(second->End.Offset, 3);
}

TEST_F(RevealTextTest, WholeDocumentReportsFormattingOrOnlyWhatDiffersFromTheStyles) {
    // The styles resolve to the default font, Arial here.
    ASSERT_EQ(DefaultCharFormat[cfFont], Arial());
    // The style sets no character attributes of its own, so the Times of "Title" counts as direct
    // formatting, while the Arial of the other paragraphs matches what their style resolves to.
    const int32_t heading = AddStyle("Heading", UndefinedCharFormat);
    Para(In(Times()).Text("Title").ParMark(), Styled(heading));
    Para(In(Arial()).Text("plain ").Attr(cfItalic, 1).Text("slanted").ParMark());
    Para(In(Arial()).Text("more").ParMark());
    Caret(1, 0);
    SetOptions(true, false);
    // Adjacent text with the same value is one fragment even across paragraphs. "Title" and "plain
    // " together are not italic and "more" is the second such piece, hence 2 fragments; the Arial
    // paragraphs touch, hence 1.
    const std::string all = Build();
    for (const char* part :
         {"|The document includes:|"
          "|<bg3195489>|"
          "|[200:0|{font/font: Arial/}*1* fragment] formatted with [5000:0|font: Arial]|"
          "|[200:1|{font/font: Times_New_Roman/}*1* fragment] formatted with "
          "[5000:1|font: Times_New_Roman]|"
          "<bg3328100>|"
          "|[200:2|{font/not italic/}*2* fragments] formatted with [5000:2|not italic]"
          "_[7000|{font/not italic/}<g23>]|"
          "|[200:3|{font/italic/}*1* fragment] formatted with [5000:3|italic]<bg>",
          "|The document includes:|"
          "|[200:1|{style/1}*1* fragment] formatted with the [70:1|*Heading*] style|"
          "|[200:0|{style/0}*1* fragment] formatted with the [70:0|*Normal*] style"}) {
        // Each part is looked for on its own, so the order of the parts in the report is not
        // checked, while the order inside a part is.
        EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
    }

    SetOptions(true, true);
    // Now the report is grouped by paragraph style. Heading text is Times throughout, so it is
    // "entirely formatted"; under Normal only "slanted" differs, and Arial, being the style's own
    // font, is not listed.
    const std::string direct = Build();
    for (const char* part :
         {"[0|(-)]*«0|Font formatting:*»|<bg3195489>|"
          "|The *[62:1|Heading]* [10500:0|paragraphs] are <c224>entirely formatted<c> with the "
          "following direct formatting:|<bg3328100><i1>|"
          "|[5100:0|font: Times_New_Roman]_[6000:0|{}<g19>]_[6200:0|{}<g22>]<i1>"
          "|<bg3195489>|"
          "|The *[62:0|Normal]* [10500:1|paragraphs] include fragments with direct "
          "formatting:|<bg3328100>|<i1>"
          "|[200:2|{font/italic/Normal}*1* fragment] formatted with [5000:2|italic]"
          "_[6000:2|{}<g19>]_[6200:2|{}<g22>]<i1><bg>",
          "~|No direct paragraph formatting. The paragraph formatting of the document "
          "completely corresponds to the paragraph formatting of the associated paragraph "
          "style(s).~<bg>"}) {
        EXPECT_NE(direct.find(part), std::string::npos) << part << "\n" << direct;
    }
}

// The text is "one deux link" with French on "deux", offsets 4 to 8. English therefore has two
// fragments, before and after it, the second running on into the next paragraph.
TEST_F(RevealTextTest, LanguagesObjectsAndFieldsOfASelection) {
    Para(In(Times())
             .Text("one ")
             .Attr(cfLanguage, 0x040C)
             .Text("deux")
             .Attr(cfLanguage, 0x0409)
             .Text(" link")
             .ParMark());
    Hyperlink(0, 9, 13, u"HYPERLINK \"https://example.org\"");
    // This local hides the fixture's member of the same name inside the test. Build is a member
    // function and still fills the member.
    TField* page = doc.AddField(std::make_unique<TField>(fkField, ftPage, &doc));
    page->Instruction = u"PAGE";
    InsertMarks(0, 0, 3, page);
    TField* odd = doc.AddField(std::make_unique<TField>(fkField, 200, &doc));
    // The literal is split because a hex escape takes in all hex digits after it: "\x021" would be
    // one character. The three control characters come out as spaces, giving "ODD  1 X" in the
    // report.
    odd->Instruction = u"ODD\x01\x02"
                       u"1\x03X";
    // Offsets 4 to 8 cover "deux". The field's type, 200, shows up in its link id, 3200.
    InsertMarks(0, 4, 8, odd);
    FootnotePara("noted", "the note");
    // The checker accepts only 0x0409, so the English entry carries glyph 18 and the French one
    // does not.
    SetLangSpellcheckers({{}, [](uint32_t language) { return language == 0x0409; }});
    Select(0, 0, 1, 7); // over the note's reference mark
    const std::string text = Build();
    // Reset right after the build, because the checker is not part of the fixture: the other tests
    // expect the English entry without a glyph.
    SetLangSpellcheckers({});
    EXPECT_NE(text.find("|The selection includes:|"
                        "|[200:1|{lang/English_(United_States)}*2* fragments] associated with the "
                        "[12000:1|<g18>_English_(United_States)] language_[7000|{lang/English_"
                        "(United_States)}<g23>]|"
                        "|[200:2|{lang/French_(France)}*1* fragment] associated with the "
                        "[12000:2|French_(France)] language"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("«4|Objects and special characters:*»|"
                        "|   [1016|footnote references: *1*]"
                        "|   [3088|hyperlinks: *1*]|"
                        "|   [5|(-)]*«5|Fields:*»|<i2>"
                        "|[3033|Current Page Number: *1*]"
                        "|[3200|ODD  1 X: *1*]<i2>||"),
              std::string::npos)
        << text;
}

TEST_F(RevealTextTest, MissingFontNote) {
    // The name is split so that the escapes do not take in the "1" or the "F", both of which are
    // hex digits. With a space for each control byte it reads "Gone   1 Font".
    const int32_t missing = FontManager()->FindOrAddFont("Gone \x01\x02"
                                                         "1\x03"
                                                         "Font",
                                                         0, false);
    ASSERT_FALSE(FontManager()->GetRegFont(missing)->Installed);
    // Starting from the undefined format leaves the font as the one attribute set. That case gets
    // the short note; as soon as bold is added the note has to say which font it means.
    TCharFormat alone = UndefinedCharFormat;
    alone[cfFont] = missing;
    TCharFormat withBold = alone;
    withBold[cfBold] = 1;
    TCharFormat installed = withBold;
    installed[cfFont] = Arial();
    struct TCase {
        const char* Name;
        TCharFormat Format;
        const char* Note;
    } cases[] = {
        {"only the font", alone, " <c224>(unavailable on this system)<c>"},
        // A control byte in the stored name must not open a link in the note.
        {"with more", withBold,
         " <c224>(the \"Gone   1 Font\" font is unavailable on this system)<c>"},
        {"installed", installed, ""},
        {"no font", UndefinedCharFormat, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Shown(DescribeMissingFont(c.Format)), c.Note) << c.Name;

    Para(In(missing).Text("ghost").ParMark());
    // Real text has a size as well as a font, so the report uses the long note with the font's
    // name in quotes.
    Caret(0, 2);
    EXPECT_NE(Build().find("formatted with [4900|font: Gone"), std::string::npos) << Build();
    EXPECT_NE(Build().find("12_pt] <c224>(the \"Gone   1 Font\" font is unavailable on this "
                           "system)<c>.<bg>"),
              std::string::npos)
        << Build();
}

TEST_F(RevealTextTest, UnusedStylesCountEveryStory) {
    const int32_t footer = AddStyle("Footer text", UndefinedCharFormat);
    const int32_t lonely = AddStyle("Lonely", UndefinedCharFormat);
    const int32_t base = AddStyle("Base", UndefinedCharFormat);
    const int32_t derived = AddStyle("Derived", UndefinedCharFormat);
    // "Derived" is used by a paragraph and "Base" only through it. Without this link "Base" would
    // be listed beside "Lonely".
    doc.Styles->Get(derived)->BaseStyle = base;
    Para("body");
    Para("quote", Styled(derived));
    // Uses the style in the footer story alone, so a count that stopped at the body text would
    // list it as unused.
    FooterPara("page", Styled(footer));
    Caret(0, 1);
    const std::string text = Build();
    // The footer's style is in use, and Base stays because Derived, based on it, is used.
    EXPECT_NE(text.find("||   [6|(-)]*«6|Unused styles:*»|<i2>"
                        "|*[61:" +
                        std::to_string(lonely) + "|Lonely]*_[65:" + std::to_string(lonely) +
                        "|{}<g21>]||[66|Delete all unused styles]<i2>"),
              std::string::npos)
        << text;
    // The page keeps the names and style numbers apart from the markup, and the list must agree
    // with the links shown.
    EXPECT_EQ(page.UnusedStyles,
              (std::vector<std::pair<std::string, int32_t>>{{"Lonely", lonely}}));

    // Style 0 alone: listed without a delete icon and without "Delete all".
    doc.Styles->Get(lonely)->DisplayName = "Lonely";
    // The first paragraph moves from style 0 to "Lonely", which swaps the two: "Lonely" is in use
    // now and Normal is not.
    TParFormat f = Styled(lonely);
    doc.GetParagraph(0)->Format = f;
    // Writing Format directly is not an edit, so the counter is moved by hand. Work kept for the
    // old counter value would otherwise pass as current.
    doc.ChangeCounter++;
    EXPECT_NE(Build().find("<i2>|*[61:0|Normal]*<i2>"), std::string::npos) << Build();
}

TEST_F(RevealTextTest, NamesFromTheDocumentCannotOpenLinks) {
    // The bytes 01, 02, "9", 03 are what a real link to id 9 starts with. Written as spaces they
    // leave "Odd  9 name".
    const int32_t odd = AddStyle("Odd\x01\x02"
                                 "9\x03name",
                                 UndefinedCharFormat);
    // No paragraph uses this style, so its name reaches the text by another way, the list of
    // unused styles.
    AddStyle("Spare\x05\x04", UndefinedCharFormat);
    Para("text", Styled(odd));
    Caret(0, 1);
    const std::string text = Build();
    EXPECT_NE(text.find("the *[60:" + std::to_string(odd) + "|Odd  9 name]* style."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("|Spare  ]*"), std::string::npos) << text;
    // Every link closes: opening and closing bytes pair up.
    EXPECT_EQ(std::count(page.Text.begin(), page.Text.end(), hmLink) % 2, 0);
}

// Targets belong to one document in one state. A number outside the list or another document gives
// null, or -1 for a style, since 0 is a valid style number.
TEST_F(RevealTextTest, LinkTargetsGoStaleWithAnEdit) {
    PartlyBold();
    Para("second");
    Select(0, 2, 1, 3);
    Build();
    ASSERT_NE(page.Targets.Fragment(doc, 0), nullptr);
    EXPECT_EQ(page.Targets.Fragment(doc, 99), nullptr);
    EXPECT_EQ(page.Targets.Fragment(doc, -1), nullptr);
    EXPECT_EQ(page.Targets.Style(doc, 0), 0);
    EXPECT_EQ(page.Targets.Style(doc, 42), -1);
    TDoc other;
    EXPECT_EQ(page.Targets.Fragment(other, 0), nullptr);

    // The typing is in the second paragraph, yet the targets are dropped together, including those
    // whose text did not change.
    Caret(1, 0);
    ASSERT_EQ(Type("x"), TPerformResult::Done);
    EXPECT_EQ(page.Targets.Fragment(doc, 0), nullptr);
    EXPECT_EQ(page.Targets.Range(doc, 0), nullptr);
    EXPECT_EQ(page.Targets.Style(doc, 0), -1);
}

TEST_F(RevealTextTest, ChangeCounterFollowsEditsUndoAndRedo) {
    Para("text");
    Caret(0, 1);
    uint32_t last = doc.ChangeCounter;
    // Each call compares with the counter at the previous call and then stores the new value, so a
    // check covers just the step before it. The test is for inequality, so the counter may go
    // either way.
    auto bumped = [&] {
        const bool moved = doc.ChangeCounter != last;
        last = doc.ChangeCounter;
        return moved;
    };
    ASSERT_EQ(Type("a"), TPerformResult::Done);
    EXPECT_TRUE(bumped()) << "typing";
    doc.Undo(true);
    EXPECT_TRUE(bumped()) << "undo";
    doc.Redo();
    EXPECT_TRUE(bumped()) << "redo";
    Type("");
    EXPECT_FALSE(bumped()) << "nothing typed";
}

TEST_F(RevealTextTest, CensusOfTheSameScopeIsTakenAgainAfterAnEdit) {
    Para("text");
    SetOptions(true, false);
    Build();
    TCompoundFragment scope;
    GetRevealScopeFragment(doc, rsDocument, scope);
    // The same scope without an edit keeps the census it has.
    doc.Census.Tables[ctCharacter].Clear();
    doc.CollectFormatting(scope);
    EXPECT_TRUE(doc.Census.Tables[ctCharacter].IsEmpty());
    // An edit that leaves the scope's positions where they were (and the selection's
    // format as it was) still changes its text.
    TPar& par = *doc.GetParagraph(0);
    // The same four letters, now bold, keep the scope's offsets equal. Only the counter tells the
    // next call that the census is out of date.
    par.RunBuffer = In(Times()).Attr(cfBold, 1).Text("text").ParMark().Memory();
    par.RebuildCompanion();
    doc.ChangeCounter++;
    doc.CollectFormatting(scope);
    EXPECT_NE(doc.Census.Tables[ctCharacter].First(cfBold, 1), nullptr);
}

TEST_F(RevealTextTest, RefreshBuildsTheWholeDocumentAgainOnlyWhenAsked) {
    Para("text");
    Para("more");
    Caret(0, 1);
    TRevealRequest request;
    // The request points at the live state, so a key must hold its own record of what is opened.
    // If it kept just the pointer, the keys before and after "entry opened" would be equal.
    request.State = &state;
    struct TCase {
        const char* Name;
        int32_t Scope;
        std::function<void()> Change;
        bool Asked;
        TRevealRefresh Want;
    } cases[] = {
        {"nothing changed", rsCursor, [] {}, false, TRevealRefresh::Keep},
        {"caret moved", rsCursor, [&] { Caret(1, 2); }, false, TRevealRefresh::Rebuild},
        {"typed at the caret", rsCursor, [&] { Type("x"); }, false, TRevealRefresh::Rebuild},
        {"caret moved, whole document", rsDocument, [&] { Caret(1, 1); }, false,
         TRevealRefresh::Keep},
        {"typed, whole document", rsDocument, [&] { Type("x"); }, false, TRevealRefresh::Later},
        {"typing paused, whole document", rsDocument, [&] { Type("x"); }, true,
         TRevealRefresh::Rebuild},
        {"group closed", rsDocument, [] { Options().Internal.RevealCategories = 3; }, false,
         TRevealRefresh::Rebuild},
        {"entry opened", rsDocument, [&] { state.Expanded.push_back("k"); }, false,
         TRevealRefresh::Rebuild},
    };
    // The cases run in order on one document and their changes add up. The key is taken anew
    // before each change, so a case is judged by its own step alone.
    for (TCase& c : cases) {
        request.Scope = c.Scope;
        const TRevealRefreshKey shown = RevealRefreshKeyOf(doc, request);
        c.Change();
        EXPECT_EQ(DecideRevealRefresh(shown, RevealRefreshKeyOf(doc, request), c.Asked), c.Want)
            << c.Name;
    }
}

TEST_F(RevealTextTest, CutsKeepCharactersWhole) {
    struct TCase {
        std::string Text;
        // The limit counts UTF-16 units, not bytes or characters. The four-byte character needs
        // two: after "ab" a limit of 3 leaves one, so it is dropped, and a limit of 4 lets it in.
        int32_t Units;
        std::string Want;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab\xC3\xA9"
         "cd",
         3, "ab\xC3\xA9"}, // é is one unit, two bytes
        {"a\xE2\x82\xAC"
         "b",
         2, "a\xE2\x82\xAC"}, // € three bytes
        // A character outside the basic plane takes two units: it goes whole or not at all.
        {"ab\xF0\x9F\x98\x80"
         "c",
         3, "ab"},
        {"ab\xF0\x9F\x98\x80"
         "c",
         4, "ab\xF0\x9F\x98\x80"},
        {"ab\xF0\x9F\x98", 9, "ab"}, // a character cut short by the text's end
        {std::string(150, 'x'), 100, std::string(100, 'x')},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CutUtf8ToUnits(c.Text, c.Units), c.Want) << c.Text;
}

TEST_F(RevealTextTest, ComparisonOfTwoFragments) {
    PartlyBold();
    Para(In(Times()).Attr(cfLanguage, 0x040C).Text("Plain").ParMark());
    // State 3 compares the two recorded fragments. States 1 and 2, used further down, are the
    // steps in which a fragment is still being chosen.
    state.CompareState = 3;
    // Different languages alone do not make a difference.
    state.Compared[0].SetSingle(0, 0, 0, 5);
    state.Compared[1].SetSingle(1, 0, 1, 5);
    EXPECT_EQ(Build(), "|The selected [200:0|fragment_*#1*] and [200:1|fragment_*#2*] are "
                       "identically formatted.<ctr>||||*[20001|[  Close  ]]*<ctr>||");

    // Now the second fragment is the bold word of the first paragraph. Each side lists just the
    // attribute that differs, and its link applies that formatting to the other fragment.
    state.Compared[1].SetSingle(0, 6, 0, 10);
    EXPECT_EQ(Build(), "|*Formatting differences:*"
                       "||The [200:0|fragment *#1*] is formatted with [5000:0|not bold]."
                       "<i2>||[20005:1|*Apply the above formatting to the fragment #2.*]<i2>"
                       "||The [200:1|fragment *#2*] is formatted with [5000:1|bold]."
                       "<i2>||[20005:2|*Apply the above formatting to the fragment #1.*]<i2>"
                       "<ctr>||||*[20001|[  Close  ]]*<ctr>||");
    // Index 1 is the fragment shown as #2. The page keeps the difference as a format, besides the
    // text that describes it.
    EXPECT_EQ(page.CompareCharFormat[1][cfBold], 1);

    // A fragment of bold and plain text is mixed.
    state.Compared[1].SetSingle(0, 3, 0, 8);
    // Offsets 3 to 8 take in three plain characters and two bold ones, as the bold begins at 6.
    EXPECT_NE(Build().find("||Note that the selected [200:1|fragment_*#2*] includes "
                           "differently formatted subfragments."),
              std::string::npos)
        << Build();

    // Waiting for a fragment: the OK link only while text is selected.
    state.CompareState = 1;
    Caret(0, 1);
    EXPECT_NE(Build().find("<ctr>|*~[    OK    ]~       [20001|[  Cancel  ]]<ctr>*||"),
              std::string::npos)
        << Build();
    state.CompareState = 2;
    // With text selected OK becomes link 20000; with the bare caret above it was grey text without
    // an id.
    Select(0, 0, 0, 3);
    const std::string waiting = Build();
    // rfind from position 0 can match only at the start, so this checks that the text begins with
    // the sentence.
    EXPECT_EQ(waiting.rfind("|The [200:0|first selection fragment] has been recorded.", 0), 0u)
        << waiting;
    EXPECT_NE(waiting.find("[20000|[    OK    ]]       [20001|[  Cancel  ]]"), std::string::npos)
        << waiting;
}

TEST_F(RevealTextTest, RowEndMarksAloneHaveNoReport) {
    Para("before");
    Row({"a", "b"});
    // "before" is paragraph 0, the cells are 1 and 2, and the row's end mark is 3, so the scope
    // holds nothing but that mark.
    Caret(3, 0);
    EXPECT_EQ(Build(), "~The formatting information is unavailable because the selected fragment "
                       "in the active document contains only \"end of row\" characters.");
    // The whole document also holds ordinary text, so the same caret now gets a report, with the
    // row counted as one table.
    SetOptions(true, false);
    EXPECT_NE(Build().find("[1015|tables: *1*]"), std::string::npos) << Build();
}

} // namespace
} // namespace vel::test
