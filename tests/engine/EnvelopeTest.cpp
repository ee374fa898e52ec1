// Envelopes added to a document: a section of the envelope's size at the end of the text, with
// the return address and the address in the envelope styles, as one undoable operation.

#include "engine/ops/Envelope.h"

#include "core/Settings.h"
#include "engine/model/StyleSheet.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Pins the envelope options to known sizes so that the positions can be worked out by hand, and
// starts every test with one body paragraph and the caret at its end. The options are global and
// are restored afterwards.
class EnvelopeTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        saved_ = Options().Internal.Envelopes;
        TEnvelopeOptions& e = Options().Internal.Envelopes;
        e.Width = 9360;
        e.Height = 5220;
        // Block positions are in hundredths of a percent of the envelope: 4000 of the width 9360
        // is 9360 x 4000 / 10000 = 3744.
        e.DA_Left = 4000;
        e.DA_Top = 5000;
        e.RA_Left = 1000;
        e.RA_Top = 1000;
        e.AddrFont.clear();
        // A document's sheet starts with Normal, which the body text is in.
        if (doc.Styles->Count() == 0) {
            TStyle* normal = doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get()));
            normal->Name = normal->DisplayName = "Normal";
        }
        Para("Body text");
        doc.GetParagraph(0)->Index = 0;
        AtEnd();
    }
    void TearDown() override {
        Options().Internal.Envelopes = saved_;
        EditTest::TearDown();
    }
    // The character count includes the paragraph mark, so one less puts the caret just before it:
    // offset 9 in "Body text".
    void AtEnd() {
        const int32_t last = doc.StoryCounts[0] - 1;
        doc.Selection->Clear();
        doc.Caret = {last, doc.GetParagraph(last)->CharCount() - 1, 0, 0};
    }
    // The main text's paragraphs with their envelope style (A, R or -), joined by '|'.
    std::string Blocks() {
        std::string out;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            const TPar* p = doc.GetParagraph(i);
            const TStyle* style = doc.Styles->Get(p->Format[paStyle]);
            const int32_t id = style ? style->BuiltInId : -1;
            if (i) out += '|';
            // Paragraphs in any other style, or with none found, get no prefix.
            out += id == EnvelopeAddressStyleId ? "A:" : id == EnvelopeReturnStyleId ? "R:" : "";
            // Codes below 32, such as the paragraph mark, are dropped; the rest are copied byte by
            // byte, so accented letters appear in their single-byte form.
            for (uint8_t c : p->Companion.View())
                if (c >= 32) out += static_cast<char>(c);
        }
        return out;
    }
    TEnvelopeOptions saved_;
};

// The second argument decides the ending: true leaves exactly one line end however many there
// were, false leaves none. Line ends inside the text stay.
TEST_F(EnvelopeTest, BlockTextsLoseTrailingLineEnds) {
    EXPECT_EQ(EnvelopeBlockText(u"Bob\r\n1 High St\r\n\r\n\r\n", false), u"Bob\r\n1 High St");
    EXPECT_EQ(EnvelopeBlockText(u"Ann", true), u"Ann\r\n");
    EXPECT_EQ(EnvelopeBlockText(u"Ann\r\n\r\n", true), u"Ann\r\n");
    EXPECT_EQ(EnvelopeBlockText(u"A\r\n", false), u"A");
}

TEST_F(EnvelopeTest, TwoEnvelopesMakeTwoEnvelopePagesUndoneOneByOne) {
    // The blank lines after the address must not become empty address paragraphs.
    ASSERT_EQ(InsertEnvelope(doc, "Bob Smith\r\n1 High St\r\n\r\n\r\n", "Ann", false),
              TPerformResult::Done);
    EXPECT_EQ(Blocks(), "Body text|R:Ann|A:Bob Smith|A:1 High St");
    // The caret is set to the end of the text again, so that the second envelope follows the
    // first.
    AtEnd();
    // The address goes in as UTF-8, where the first letter is the two bytes C3 89, and is stored
    // as the single byte C9. An empty return address adds no paragraph.
    ASSERT_EQ(InsertEnvelope(doc, "\xC3\x89ve\r\nRue", "", false), TPerformResult::Done);
    EXPECT_EQ(Blocks(), "Body text|R:Ann|A:Bob Smith|A:1 High St|A:\xC9ve|A:Rue");
    EXPECT_EQ(doc.Sections.size(), 3u);
    // Envelope pages are counted on laid-out pages, so pagination comes first.
    doc.PaginateAll();
    EXPECT_EQ(doc.CountEnvelopePages(), 2);

    // The last paragraph belongs to the newest envelope, so its section must have the envelope's
    // size and no left, top or header distance; the blocks are placed by paragraph indents and
    // spacing instead.
    const TSection* envelope = doc.GetSectionOf(doc.StoryCounts[0] - 1);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->PageSetup[psWidth], 9360);
    EXPECT_EQ(envelope->PageSetup[psHeight], 5220);
    EXPECT_EQ(envelope->PageSetup[psLeft] + envelope->PageSetup[psTop] +
                  envelope->PageSetup[psHeaderDistance],
              0);
    for (const TField* slot : envelope->HeaderFooter)
        EXPECT_NE(slot, nullptr);

    // Each insertion is one operation: the first undo takes away only the second envelope, the
    // next one removes the other together with its section.
    doc.Undo(true);
    EXPECT_EQ(Blocks(), "Body text|R:Ann|A:Bob Smith|A:1 High St");
    doc.Undo(true);
    EXPECT_EQ(Blocks(), "Body text");
    EXPECT_EQ(doc.Sections.size(), 1u);
}

TEST_F(EnvelopeTest, BlocksStandAtTheirFractionsOfTheEnvelope) {
    ASSERT_EQ(InsertEnvelope(doc, "Bob\r\nLeeds", "Ann\r\nYork", false), TPerformResult::Done);
    // Paragraph 0 is the body text, 1 and 2 hold the return address, 3 and 4 the address.
    const int32_t ret = 1, address = 3;
    const TPar* r = doc.GetParagraph(ret);
    const TPar* a = doc.GetParagraph(address);
    EXPECT_EQ(r->Format[paLeftIndent], 936);  // 9360 x 10 %
    EXPECT_EQ(r->Format[paSpaceBefore], 522); // 5220 x 10 %
    EXPECT_EQ(a->Format[paLeftIndent], 3744); // 9360 x 40 %
    EXPECT_EQ(doc.GetParagraph(address + 1)->Format[paLeftIndent], 3744);
    // 5220 x 50 % less what the return address took: its space and its two lines.
    const int32_t space = a->Format[paSpaceBefore];
    // The address should start 2610 down the envelope, and the return address already used 522 of
    // space plus two lines. Line height depends on the font, so only the limits are checked: above
    // 0 and below 2088.
    EXPECT_GT(space, 0);
    EXPECT_LT(space, 2610 - 522);
}

TEST_F(EnvelopeTest, SeveralAddressesAreOneUndoStep) {
    // Every address gets its own page with the return address repeated, yet a single undo must
    // remove all three.
    ASSERT_EQ(InsertEnvelopes(doc, {"Bob", "Eve", "Joe"}, "Ann", false), TPerformResult::Done);
    EXPECT_EQ(Blocks(), "Body text|R:Ann|A:Bob|R:Ann|A:Eve|R:Ann|A:Joe");
    doc.PaginateAll();
    EXPECT_EQ(doc.CountEnvelopePages(), 3);
    doc.Undo(true);
    EXPECT_EQ(Blocks(), "Body text");
}

TEST_F(EnvelopeTest, ScratchDocumentTakesTheEnvelopeInItsFirstParagraph) {
    // The body text is exchanged for one empty paragraph, the state in which a scratch document
    // receives its envelope.
    doc.DeleteParagraph(0);
    Para("");
    doc.GetParagraph(0)->Index = 0;
    AtEnd();
    // With the last argument true no section is added: the existing one takes the envelope's size
    // and the empty paragraph becomes the address.
    ASSERT_EQ(InsertEnvelope(doc, "Bob", "", true), TPerformResult::Done);
    EXPECT_EQ(doc.Sections.size(), 1u);
    EXPECT_EQ(Blocks(), "A:Bob");
    EXPECT_EQ(doc.Sections.front()->PageSetup[psWidth], 9360);
}

} // namespace
} // namespace vel::test
