// The Sections page's description of a section, read as markup on small documents, and the
// links it writes as the page decodes them.

#include "panels/SectionDescription.h"

#include "core/Units.h"
#include "engine/model/Field.h"
#include "tests/engine/RtfTestSupport.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace section_text_test {

// The markup with its control bytes made visible: "\n" a line end, [id:text] a link,
// {id:text} an inert link, <-> <+> open and closed groups, <o> <x> check boxes, * bold,
// ~ grey, ---- a separator line, _ a non-breaking space.
std::string Readable(std::string_view markup) {
    std::string out;
    // Live and inert links have a flag each, so an inert link inside a live one would still print
    // the right brackets.
    bool inLink = false, inInert = false;
    for (size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        switch (c) {
        case '\x01':
        case '\x05': {
            // The reference selects the flag for this byte, and the line after the output flips
            // it, so the same byte opens a link the first time and closes it the second.
            bool& open = c == '\x01' ? inLink : inInert;
            out += open ? (c == '\x01' ? "]" : "}") : (c == '\x01' ? "[" : "{");
            open = !open;
            break;
        }
        // Dropped, because the id that follows is readable as it is. The 03 byte after the id
        // becomes ":", so 01, 02, "9", 03 prints as "[9:".
        case '\x02':
            break;
        case '\x03':
            out += ':';
            break;
        case '\x06':
            out += "<->";
            break;
        case '\x07':
            out += "<+>";
            break;
        case '\x08':
            out += "<o>";
            break;
        case '\x09':
            out += "<x>";
            break;
        case '\x0B':
            out += '*';
            break;
        case '\x0E':
            out += '~';
            break;
        case '\x10':
            out += "----";
            break;
        // Line ends are written as CR in the markup. Turning them into LF lets the expected texts
        // be raw strings with ordinary line breaks.
        case '\r':
            out += '\n';
            break;
        // C2 also leads other characters, such as the section sign C2 A7, so it counts as a
        // non-breaking space only together with A0. Otherwise it falls through and is copied.
        case '\xC2':
            if (i + 1 < markup.size() && markup[i + 1] == '\xA0') {
                out += '_';
                ++i;
                break;
            }
            [[fallthrough]];
        default:
            // Without the cast a signed char would make bytes from 80 up negative, and UTF-8 text
            // would print as control codes. A real control byte with no case above shows as its
            // number, so it cannot pass unseen in a comparison.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "<?" + std::to_string(static_cast<int>(c)) + ">";
            else
                out += c;
        }
    }
    return out;
}

// Documents are read from short RTF bodies, and a description is compared in its readable form,
// either whole or one group at a time. The measurement unit is shared with other tests, so it is
// kept and put back.
class SectionDescriptionTest : public RtfReaderTest {
protected:
    void SetUp() override {
        unit_ = MeasurementUnit();
        // The expected texts give margins and paper sizes in inches, so the unit must not depend
        // on what was set before the test.
        SetMeasurementUnit(muInch);
    }
    void TearDown() override { SetMeasurementUnit(unit_); }

    std::unique_ptr<TDoc> Doc(std::string_view body) {
        // Supplies the RTF header with one font and the closing brace, so a test writes only its
        // sections and paragraphs.
        auto doc = Read(std::string(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})") +
                        std::string(body) + "}");
        // Brings the section ranges up to date after reading, before a test takes sections by
        // position or has one described.
        doc->UpdateSectionRanges();
        return doc;
    }
    // Bit g of open stands for group g, so 0xFF opens them all and 0 leaves just the headings.
    static std::string Describe(TDoc& doc, int32_t index, uint8_t open = 0xFF) {
        std::string out;
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded here and the text is still returned.
        EXPECT_TRUE(BuildSectionDescription(out, doc, index, open));
        return Readable(out);
    }

    // Group g of the description with only that group open: its heading and body, without
    // the separators around it.
    static std::string Group(TDoc& doc, int32_t index, int32_t g) {
        // For group 4 the mask is 0x10. The other groups are closed, so "[4:<->]" is the one open
        // heading in the text.
        const std::string text = Describe(doc, index, static_cast<uint8_t>(1 << g));
        const size_t start = text.find("[" + std::to_string(g) + ":<->]");
        // A group that is missing returns the whole description, so the failed comparison shows
        // what was written instead.
        if (start == std::string::npos) return text;
        // The line with dashes before the next heading ends the group. The last group has none
        // after it and runs to the end of the text.
        const size_t end = text.find("\n\n----", start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

private:
    int32_t unit_ = 0;
};

TEST_F(SectionDescriptionTest, OneSectionHasNoBreaksGroupAndDescribesEverythingElse) {
    auto doc = Doc(R"(\pard One\par)");
    // The raw bytes are needed here: the readable form would not show, for instance, that the line
    // ends are CR.
    std::string raw;
    ASSERT_TRUE(BuildSectionDescription(raw, *doc, 0, 0xFF));
    // The first heading follows a single line end, with no separator above it.
    const std::string heading = "\r\x01\x02"
                                "1\x03\x06\x01\x0B\x05\x02"
                                "1\x03Page Settings:\x0B\x05\r\r";
    EXPECT_EQ(raw.substr(0, heading.size()), heading);
    // With one section there is no break to describe, so the numbering of the groups begins at 1
    // and group 0 is absent.
    EXPECT_EQ(Readable(raw), R"(
[1:<->]*{1:Page Settings:*}

Paper format: US Letter, 8 1/2 x 11 in, portrait orientation. [9:Change...]

Margins: left 1.25", top 1", right 1.25", bottom 1", header 0.5", footer 0.5". [10:Change...]

[11:<o>]Mirror margins in all the document sections

----
[2:<->]*{2:Column Settings:*}

1 column. [8:Change...]

----
[3:<->]*{3:Page Numbering:*}

Default number format: 1, 2, 3, 4, 5, ...; numbering continues from previous section. [15:Change...]

----
[4:<->]*{4:Headers/Footers:*}

No own Odd Page header. [20:Create]

No own Odd Page footer. [28:Create]

No own Even Page header. [16:Create]

No own Even Page footer. [24:Create]

No own First Page header. [32:Create]

No own First Page footer. [36:Create]

[40:<o>]Different header and footer on the first page of Section 1

[41:<o>]Different headers/footers on odd and even pages in all the document sections

----
[5:<->]*{5:Footnotes/Endnotes:*}

Footnote location: bottom of page; number format: 1, 2, 3, 4, ...; footnote numbering starts at: 1; numbering continues from previous section. [42:Change...]

Endnote location: end of document; number format: i, ii, iii, iv, ...; endnote numbering starts at: i; numbering continues from previous section. [43:Change...]

[12:<x>]Suppress endnotes

[13:<x>]Footnote separators in all the document sections

[14:<x>]Endnote separators in all the document sections

)");
}

TEST_F(SectionDescriptionTest, AllGroupsClosedLeaveOnlyTheHeadings) {
    auto doc = Doc(R"(\pard One\sect\sectd\pard Two\par)");
    // The second of two sections has a break before it, so group 0 appears here. A closed heading
    // shows <+> and has no colon after its title, unlike an open one.
    EXPECT_EQ(Describe(*doc, 1, 0), R"(
[0:<+>]*{0:Breaks*}

----
[1:<+>]*{1:Page Settings*}

----
[2:<+>]*{2:Column Settings*}

----
[3:<+>]*{3:Page Numbering*}

----
[4:<+>]*{4:Headers/Footers*}

----
[5:<+>]*{5:Footnotes/Endnotes*}

)");
}

TEST_F(SectionDescriptionTest, BreaksNameTheBreakOnEachSideAndTheFootnotePageBreak) {
    // A break's type is stored with the section that follows it. The odd page break set on section
    // 2 is therefore "after" for section 1 and "before" for section 2.
    auto doc = Doc(R"(\pard One\sect\sectd\sbkodd\pard Two\sect\sectd\sbknone\pard Three\par)");
    // Pagination found footnotes at the foot of the first section's last page.
    doc->SectionsByPosition[0]->NewPageAfterBreak = 1;
    const std::string note = "*Note:* %s includes bottom-aligned footnotes on its last page. To "
                             "avoid mixing footnotes from different sections on the same page, "
                             "%s will start on a new page despite the fact that a continuous "
                             "section break precedes it.";
    // Fills the two places in order. The second search finds the second mark because the first has
    // already been replaced, and the names put in contain no mark of their own.
    auto fill = [&](std::string_view a, std::string_view b) {
        std::string text = note;
        text.replace(text.find("%s"), 2, a);
        text.replace(text.find("%s"), 2, b);
        return text;
    };
    const std::string heading = "[0:<->]*{0:Breaks:*}\n";
    // The section being described is plain text and its neighbour is a link. Section links start
    // at 44 for index 0, so Section 2 is 45.
    EXPECT_EQ(Group(*doc, 0, 0), heading + "\n[7:Odd page section break] after.\n\n" +
                                     fill("Section 1", "[45:Section 2]"));
    EXPECT_EQ(Group(*doc, 1, 0), heading + "\n[6:Odd page section break] before.\n\n" +
                                     fill("[44:Section 1]", "Section 2") +
                                     "\n\n[7:Continuous section break] after.");
    // The flag was set on the first section alone, so the note appears on both sides of the first
    // break and not at the second.
    EXPECT_EQ(Group(*doc, 2, 0), heading + "\n[6:Continuous section break] before.");
}

TEST_F(SectionDescriptionTest, ContinuousBreakShowsTheGoverningSectionAndOnlyUnusedOwnHeaders) {
    // Section 2 follows a continuous break and has a footer of its own, while the header belongs
    // to section 1.
    auto doc = Doc(R"({\header \pard Head A\par}\pard One\sect\sectd\sbknone)"
                   R"({\footer \pard Foot 2\par}\pard Two\sect\sectd\pard Three\par)");
    EXPECT_EQ(Group(*doc, 1, 1), R"([1:<->]*{1:Page Settings:*}

Paper format: US Letter, 8 1/2 x 11 in, portrait orientation. [9:Change...]

Margins: left 1.25", top 1", right 1.25", bottom 1", header 0.5", footer 0.5". [10:Change...]

*Note:* The above settings are those of Section 2. Even so, the pages of Section 2 currently display with the margins and page format of [44:Section 1]. This is because Section 2 is separated from [44:Section 1] by a *Continuous* Section Break. If you want the Section 2 pages to display with their own individual settings, you need to change the *type* of section break separating Section 2 from [44:Section 1].
[6:Click here to change break type.]

[11:<o>]Mirror margins in all the document sections)");
    // Just the footer that section 2 owns is listed, with links to view or delete it; the
    // first-page check box and the offers to create headers are left out.
    EXPECT_EQ(Group(*doc, 1, 4), R"([4:<->]*{4:Headers/Footers:*}

The document pages of Section 2 use headers and footers of previous section because Section 2 is separated from previous section by a *Continuous* Section Break. But Section 2 still has its own headers/footers that are not used by any of the document pages:

Odd Page footer. [29:View] or [31:Delete]

[41:<o>]Different headers/footers on odd and even pages in all the document sections)");
}

TEST_F(SectionDescriptionTest, ARunOfContinuousBreaksNamesItsFirstAndPreviousSections) {
    auto doc = Doc(R"(\pard One\sect\sectd\sbknone\pard Two\sect\sectd\sbknone\pard Three\par)");
    const std::string text = Group(*doc, 2, 1);
    // Two different sections are named: Section 1, before the run of breaks, gives the page its
    // margins, while the break to change is the one next to Section 3, so that link goes to
    // Section 2.
    EXPECT_NE(text.find("display with the margins and page format of [44:Section 1]. This is "
                        "because Section 3 is separated from [44:Section 1] by a series of "
                        "*Continuous* Section Breaks. If you want the Section 3 pages to display "
                        "with their own individual settings, you need to change the *type* of "
                        "section break separating Section 3 from [45:Section 2].\n"),
              std::string::npos)
        << text;
}

TEST_F(SectionDescriptionTest, HeadersComeFromTheNearestEarlierSectionThatHasThem) {
    // Section 1 has a blank odd footer, section 2 an odd header and a blank even footer.
    auto doc = Doc(R"({\footer \pard\par}\pard One\sect\sectd{\header \pard Head 2\par})"
                   R"({\footerl \pard\par}\pard Two\sect\sectd\pard Three\par)");
    // Sets the different first page for section 3, which is why box 40 is ticked in the text
    // below.
    doc->SectionsByPosition[2]->PageSetup.SetFlagByte(2, true);
    // Section 3 takes its even footer from section 2 even though that footer is blank. The blank
    // odd footer of section 1 is treated as if there were none, so only "Create" is offered for
    // it.
    EXPECT_EQ(Group(*doc, 2, 4), R"([4:<->]*{4:Headers/Footers:*}

Section 3 has no defined individual Odd Page header. The Odd pages of Section 3 are currently using the Odd Page header of [45:Section 2]. [22:Create own Odd Page header for Section 3].

No own Odd Page footer. [28:Create]

No own Even Page header. [16:Create]

Section 3 has no defined individual Even Page footer. The Even pages of Section 3 are currently using the Even Page footer of [45:Section 2]. [26:Create own Even Page footer for Section 3].

No own First Page header. [32:Create]

No own First Page footer. [36:Create]

[40:<x>]Different header and footer on the first page of Section 3

[41:<o>]Different headers/footers on odd and even pages in all the document sections)");
    // In a later section a blank footer of its own is reported as "Blank" and can be edited or
    // deleted, while the first section's blank one, checked next, reads as no footer.
    const std::string second = Group(*doc, 1, 4);
    EXPECT_NE(second.find("\n\nBlank Even Page footer. [25:View_/_Edit] or [27:Delete]\n"),
              std::string::npos)
        << second;
    const std::string first = Group(*doc, 0, 4);
    EXPECT_NE(first.find("\n\nNo own Odd Page footer. [28:Create]\n"), std::string::npos) << first;
}

TEST_F(SectionDescriptionTest, AHeaderNoPageShowsIsNotedOnlyOnceThePagesAreAllBuilt) {
    // Without different odd and even pages no page shows the even header.
    auto doc = Doc(R"({\header \pard Odd\par}{\headerl \pard Even\par}\pard One\par)");
    doc->ViewMode = 0;
    const std::string unused =
        "Even Page header. [17:View_/_Edit] or [19:Delete]\n~*Note:* currently, none of the "
        "document pages use this header.~\n";

    // Building the description lays nothing out: while pagination has not reached the end, a
    // page still to come might show the header, so nothing is claimed.
    std::string text = Group(*doc, 0, 4);
    // These two checks come after the description was built, so they show that building it started
    // no pagination.
    EXPECT_TRUE(doc->Pages.empty());
    EXPECT_FALSE(doc->Pagination.Complete);
    EXPECT_EQ(text.find("~*Note:*"), std::string::npos) << text;
    EXPECT_NE(text.find("Even Page header. [17:View_/_Edit] or [19:Delete]\n"), std::string::npos)
        << text;

    // With the pages complete it is known that the even header appears on none of them, so the
    // note can be written. The odd header is in use and gets no note.
    doc->PaginateAll();
    ASSERT_TRUE(doc->Pagination.Complete);
    text = Group(*doc, 0, 4);
    EXPECT_NE(text.find(unused), std::string::npos) << text;
    EXPECT_NE(text.find("Odd Page header. [21:View_/_Edit] or [23:Delete]\n\n"), std::string::npos)
        << "the odd header is on the page: " << text;

    // The draft view shows no headers, so it says nothing about them.
    doc->ViewMode = 1;
    text = Group(*doc, 0, 4);
    EXPECT_EQ(text.find("~*Note:*"), std::string::npos) << text;
}

TEST_F(SectionDescriptionTest, SettingsAreWrittenInTheUsersTermsAndNoteSymbolsAsUtf8) {
    auto doc = Doc(R"(\pard One\par)");
    TSection& s = *doc->SectionsByPosition[0];
    // Sizes are in twips, 1440 to the inch: 15840 is 11 inches and 12240 is 8 1/2. The paper is
    // still recognised as US Letter with its sides exchanged.
    s.PageSetup[psWidth] = 15840; // US Letter turned
    s.PageSetup[psHeight] = 12240;
    s.PageSetup[psLandscape] = 1;
    s.Format[sfColumnCount] = 3;
    s.Format[sfEqualColumns] = 0;
    s.Format[sfLineBetween] = 1;
    s.PageNumberFormat = 3; // i ii
    // The start is written in the chosen number format, so 4 appears as "iv".
    s.FirstPageNumber = 4;
    // There are four symbols, and after the fourth they repeat doubled. The fifth is two asterisks
    // and the sixth two daggers, the start expected below.
    s.Footnotes = {2, 9, 6, 2}; // beneath text, symbols from the sixth, per page
    // Letters repeat in the same way: 26 is "z" and 27 is "aa".
    s.Endnotes = {0, 4, 27, 1}; // end of section, a b c from the 27th, per section
    // With the value 2 the footnote separators' box, link 13, is empty and the endnote separators'
    // box, link 14, is ticked.
    doc->NoteSeparators = 2;
    const std::string text = Describe(*doc, 0);
    for (std::string_view part : {
             "Paper format: US Letter, 11 x 8 1/2 in, landscape orientation. [9:Change...]",
             "3 columns; columns can have different widths; line between columns. [8:Change...]",
             "Default number format: i, ii, iii, iv, v, ...; numbering starts at iv. "
             "[15:Change...]",
             "Footnote location: below text; number format: *, \xE2\x80\xA0, \xE2\x80\xA1, "
             "\xC2\xA7, ...; footnote numbering starts at: \xE2\x80\xA0\xE2\x80\xA0; numbering "
             "restarts on each new page. [42:Change...]",
             "Endnote location: end of section; number format: a, b, c, d, ...; endnote numbering "
             "starts at: aa; numbering restarts with each new section. [43:Change...]",
             "[13:<o>]Footnote separators",
             "[14:<x>]Endnote separators",
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;

    // 10000 / 1440 is 6.944, shown as 6.94, and 14400 / 1440 is exactly 10. The size matches no
    // named paper, so it is called custom and written with decimals instead of fractions.
    s.PageSetup[psWidth] = 10000;
    s.PageSetup[psHeight] = 14400;
    s.PageSetup[psLandscape] = 0;
    EXPECT_NE(Describe(*doc, 0).find("Paper format: custom, 6.94 x 10\", portrait orientation."),
              std::string::npos);
}

TEST_F(SectionDescriptionTest, ASectionTheDocumentLacksIsNotDescribed) {
    auto doc = Doc(R"(\pard One\sect\sectd\pard Two\par)");
    // The document has two sections, so 2 is the first index past the end.
    for (int32_t index : {-1, 2, 1000}) {
        // The old contents must be gone even when the call fails, so a caller that ignores the
        // result does not show the description of another section.
        std::string out = "old";
        EXPECT_FALSE(BuildSectionDescription(out, *doc, index, 0xFF)) << index;
        EXPECT_EQ(out, "") << index;
    }
}

TEST_F(SectionDescriptionTest, AKeptSectionHandleFindsItsSectionOrNothing) {
    auto doc = Doc(R"(\pard One\sect\sectd\pard Two\par)");
    auto other = Doc(R"(\pard Else\par)");
    const THandle first = doc->SectionsByPosition[0]->Handle();
    const THandle second = doc->SectionsByPosition[1]->Handle();
    const THandle foreign = other->SectionsByPosition[0]->Handle();
    // Gets its value from a document that is destroyed at the end of the block below, so the
    // handle outlives its section.
    THandle gone = NO_HANDLE;
    {
        auto closed = Doc(R"(\pard Closed\sect\sectd\pard Too\par)");
        gone = closed->SectionsByPosition[1]->Handle();
    }
    struct Case {
        THandle handle;
        int32_t index;
    };
    // A handle of a section in another open document gives -1 as well: finding the section is not
    // enough, it has to belong to this document.
    for (const Case& c : std::initializer_list<Case>{
             {first, 0}, {second, 1}, {foreign, -1}, {gone, -1}, {NO_HANDLE, -1}})
        EXPECT_EQ(SectionIndexOf(*doc, c.handle), c.index) << c.handle;
}

TEST(SectionLinkTest, MakeHyperLinkWrapsTheIdAndTheText) {
    struct Case {
        int32_t id;
        std::string_view text, markup;
    };
    // The id is written in decimal at whatever length it has, and the text is copied byte for
    // byte, as the 06 byte and the two-byte spaces show. The markup therefore depends on the
    // caller passing text fit for a link.
    for (const Case& c : std::initializer_list<Case>{
             {0, "\x06",
              "\x01\x02"
              "0\x03\x06\x01"},
             {44, "Section 1",
              "\x01\x02"
              "44\x03Section 1\x01"},
             {17,
              "View\xC2\xA0/\xC2\xA0"
              "Edit",
              "\x01\x02"
              "17\x03View\xC2\xA0/\xC2\xA0"
              "Edit\x01"},
             {1017, "x",
              "\x01\x02"
              "1017\x03x\x01"},
         })
        EXPECT_EQ(MakeHyperLink(c.id, c.text), c.markup) << c.id;
}

TEST(SectionLinkTest, LinksDecodeAgainstTheSectionListAsItIsNow) {
    using K = TSectionLinkKind;
    struct Case {
        // The id alone does not settle the result: section links are valid only up to the number
        // of sections the document has at that moment.
        int32_t id, sections;
        TSectionLink link;
    };
    auto kind = [](K k) { return TSectionLink{k}; };
    // Header and footer ids start at 16 with four per slot, in the order create, view, create own,
    // delete. Id 23 is the odd header's first id, 20, plus 3, so it means delete; 26 is the even
    // footer's 24 plus 2, create own.
    auto slot = [](int32_t s, int32_t a) { return TSectionLink{K::HeaderFooter, -1, s, a}; };
    // The index is the id less 44. With three sections 46 gives index 2, the last one, while 47
    // would give 3 and decodes to None.
    auto section = [](int32_t i) { return TSectionLink{K::Section, -1, -1, -1, i}; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 3, {K::Group, 0}},
             {5, 3, {K::Group, 5}},
             {6, 3, kind(K::BreakBefore)},
             {7, 3, kind(K::BreakAfter)},
             {10, 3, kind(K::Margins)},
             {14, 3, kind(K::EndnoteSeparators)},
             {15, 3, kind(K::PageNumbering)},
             {16, 3, slot(hfEvenHeader, hfaCreate)},
             {23, 3, slot(hfOddHeader, hfaDelete)},
             {26, 3, slot(hfEvenFooter, hfaCreateOwn)},
             {37, 3, slot(hfFirstFooter, hfaView)},
             {39, 3, slot(hfFirstFooter, hfaDelete)},
             {40, 3, kind(K::DifferentFirstPage)},
             {41, 3, kind(K::DifferentOddEven)},
             {42, 3, kind(K::FootnoteOptions)},
             {43, 3, kind(K::EndnoteOptions)},
             {44, 3, section(0)},
             {46, 3, section(2)},
             // A description written before sections were removed.
             {47, 3, kind(K::None)},
             {44, 0, kind(K::None)},
             {1000, 3, kind(K::None)},
             {1017, 3, kind(K::None)},
             {1018, 3, kind(K::None)},
             {2000, 3, kind(K::None)},
             {-1, 3, kind(K::None)},
         })
        EXPECT_EQ(DecodeSectionLink(c.id, c.sections), c.link) << c.id << " of " << c.sections;
}

} // namespace section_text_test
} // namespace vel::test
