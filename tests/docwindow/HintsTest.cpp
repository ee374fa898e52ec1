// The hints over links, note references and the gap between pages, from the hit test on a
// laid-out document.

#include "docwindow/Hints.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "tests/docwindow/LaidOutRtf.h"

#include <string>

namespace vel {
namespace {

// Paragraph 0 holds four links: with a tooltip (0..3), to an address and a location
// (4..8), to the bookmark "target" (9..14) and to a missing bookmark (15..19). Paragraph 1
// has a footnote reference after "note"; paragraph 2 is the bookmark's numbered paragraph.
constexpr const char* kDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs24"
    "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\" \\\\o \"Example & co\"}"
    "{\\fldrslt tipp}} "
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\" \\\\l \"part\"}{\\fldrslt addre}} "
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt inner}} "
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"missing\"}{\\fldrslt gone}}\\par"
    "\\pard note{\\super\\chftn{\\footnote\\pard{\\super\\chftn}  First line.\\par "
    "Second line.}}\\par"
    "\\pard {\\*\\bkmkstart target}Target sentence here. More text follows."
    "{\\*\\bkmkend target}\\par"
    "\\pard plain\\par}";

class Hints : public test::LaidOutRtfTest {
protected:
    void SetUp() override {
        saved_ = Options().Edit.EditFlags;
        Read(kDocument);
        auto numbers = std::make_unique<TAutoList>(doc_.get());
        numbers->Levels[0].NumberFormat = 0;
        numbers->Levels[0].LevelText = std::u16string(u"\0.", 2);
        const TAutoList* list = doc_->AddList(std::move(numbers));
        TPar& target = *doc_->GetParagraph(2);
        target.Format[paList] = static_cast<int32_t>(list->Handle());
        target.Format[paListLevel] = 0;
        doc_->RenumberLists();
        Layout();
    }
    void TearDown() override {
        Options().Edit.EditFlags = saved_;
        LaidOutRtfTest::TearDown();
    }
    std::u16string HintAt(int32_t paragraph, int32_t i) {
        return BuildDocHint(*doc_, Hit(CharCentre(paragraph, i))).Text;
    }

    uint32_t saved_ = 0;
};

TEST_F(Hints, LinksTellWhereTheyLead) {
    Options().Edit.EditFlags &= ~0x8000u;
    struct Case {
        const char* Name;
        int32_t Char;
        std::u16string Expected;
    };
    const Case cases[] = {
        {"the tooltip switch wins", 1, u"Example & co"},
        {"address and location", 6, u"http://example.com/#part"},
        {"a bookmark: its list label and sentence", 11,
         u"1. Target sentence here. More text follows."},
        {"a missing bookmark", 17, u"#missing"},
    };
    for (const Case& c : cases) {
        const TDocHint hint = BuildDocHint(*doc_, Hit(CharCentre(0, c.Char)));
        EXPECT_EQ(hint.Text, c.Expected) << c.Name;
        EXPECT_EQ(hint.ReshowMs, 50) << c.Name;
        EXPECT_NE(hint.Owner, nullptr) << c.Name;
    }
    // With Ctrl+click to follow links the hint says so.
    Options().Edit.EditFlags |= 0x8000u;
    EXPECT_EQ(HintAt(0, 17), u"#missing\r\rUse Ctrl+Click to follow hyperlink");
    // Over a selection a link shows nothing.
    doc_->SetSelection(3, 0, 3, 3, 0);
    EXPECT_EQ(HintAt(0, 1), u"");
}

TEST_F(Hints, NoteReferenceShowsTheNoteText) {
    const TDocHint hint = BuildDocHint(*doc_, Hit(CharCentre(1, 4)));
    EXPECT_EQ(hint.Text, u"First line.\rSecond line.");
    EXPECT_EQ(hint.ReshowMs, 50);
    EXPECT_EQ(HintAt(3, 2), u"") << "plain text has no hint";
}

TEST_F(Hints, PageGapTellsHowToShowOrHideWhiteSpace) {
    TDocHitInfo gap;
    gap.InPageGap = true;
    const uint16_t saved = Options().View.ViewFlags;
    Options().View.ViewFlags = 0;
    EXPECT_EQ(BuildDocHint(*doc_, gap).Text, u"Double-click to hide white space");
    Options().View.ViewFlags = 0x08;
    EXPECT_EQ(BuildDocHint(*doc_, gap).Text, u"Double-click to show white space");
    EXPECT_EQ(BuildDocHint(*doc_, gap).ReshowMs, 200);
    Options().View.ViewFlags = saved;
}

} // namespace
} // namespace vel
