/*
 * Tests the page settings dialog's rules on plain page records, with sizes in twips. The first
 * tests cover paper matching, orientation and the room that margins must leave. The others run
 * CheckPageSettingsOnOk, which can refuse margins that do not fit, ask about the printer's minimum
 * margins, and ask whether to include the sections joined to the chosen one. The printer and the
 * message box are replaced by recorders, and the queued answers are used up one question at a
 * time.
 */
#include "dialogs/PageSettings.h"

#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RunBuilder.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace vel {
namespace {

// InitPageSetup supplies the remaining values, including the margins of 1440 that later tests
// expect to find unchanged.
TPageSetup Page(int32_t width, int32_t height) {
    TPageSetup setup;
    InitPageSetup(setup);
    setup[psWidth] = width;
    setup[psHeight] = height;
    return setup;
}

TEST(PageSettings, PaperMatchesWithinTwentyTwipsEitherWayRound) {
    // The limit counts for each side: 11925 x 16818 is 20 off in both and still matches, while
    // 11926 is 21 off in the width alone and becomes 35, custom.
    const struct {
        int32_t Width, Height, Index;
    } cases[] = {
        {11905, 16838, 9},  {11925, 16818, 9},  {16838, 11905, 9}, // A4, near, turned
        {11926, 16838, 35}, {12000, 15840, 35},                    // 21 twips off; custom
        {12240, 15840, 0},  {6236, 12472, 31},  {6236, 13039, 34},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchPaperFormat(Page(c.Width, c.Height)), c.Index) << c.Width << "x" << c.Height;
    EXPECT_EQ(PaperFormatName(9), "A4 Sheet, 210 x 297 mm");
    EXPECT_EQ(PaperFormatName(35), "custom");
}

TEST(PageSettings, OrientationTurnsThePageAndThePaperFollows) {
    TPageSetup setup = Page(11905, 16838);
    SetPageOrientation(setup, true);
    EXPECT_EQ(setup[psWidth], 16838);
    EXPECT_EQ(setup[psHeight], 11905);
    EXPECT_EQ(setup[psLandscape], 1);
    EXPECT_EQ(MatchPaperFormat(setup), 9) << "still A4";
    SetPageOrientation(setup, true);
    EXPECT_EQ(setup[psWidth], 16838) << "no change when the orientation is the same";
    // Paper 0 is 12240 x 15840 upright; the page is landscape, so the two sides are exchanged.
    ChoosePaperFormat(setup, 0);
    EXPECT_EQ(setup[psWidth], 15840) << "a paper chosen for a landscape page is turned";
    EXPECT_EQ(setup[psHeight], 12240);
    ChoosePaperFormat(setup, 35);
    EXPECT_EQ(setup[psWidth], 15840) << "custom is no paper to choose";

    // A page already wider than high keeps its shape when it becomes landscape.
    TPageSetup wide = Page(16000, 9000);
    SetPageOrientation(wide, true);
    EXPECT_EQ(wide[psWidth], 16000);
    // The largest margin is the page side less 180 twips of text room: 16000 - 180 = 15820, and
    // 9000 - 180 = 8820 for the height.
    EXPECT_EQ(MaxHorizontalMargin(wide), 15820);
    EXPECT_EQ(MaxVerticalMargin(wide), 8820);
}

TEST(PageSettings, MarginsMustLeaveTextRoom) {
    TPageSetup setup = Page(12240, 15840);
    // 6000 + 6100 + 180 = 12280, which is 40 more than the page width.
    setup[psLeft] = 6000;
    setup[psRight] = 6100;
    EXPECT_EQ(CheckMarginsFitPage(setup),
              "The left/right margins are too large for the page width.");
    setup[psRight] = 6060; // 12240 = 6000 + 6060 + 180
    EXPECT_EQ(CheckMarginsFitPage(setup), "");
    // In 32 bits the two would add up to -1296, and the margins would seem to fit.
    setup[psTop] = 2147483000;
    setup[psBottom] = 2147483000;
    EXPECT_EQ(CheckMarginsFitPage(setup),
              "The top/bottom margins are too large for the page height.")
        << "sums do not wrap";
}

// Printer minima injected for a test, restored afterwards; message boxes recorded.
class PageOk : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&boxes);
        // The lambda stands in for the printer: it records the page it is asked about and returns
        // the minima. It refers to the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        SetPrinterMinMarginsSource([this](const std::string* printer, const void*, int32_t width,
                                          int32_t height, uint8_t orientation) {
            EXPECT_EQ(printer, nullptr) << "the default printer";
            asked = {width, height, orientation};
            return minima;
        });
        setup = Page(11905, 16838);
    }
    void TearDown() override {
        SetPrinterMinMarginsSource({});
        SetMessageBoxService(nullptr);
    }
    // setup and scope are members that the check may change, so a second call within a test starts
    // from what the first one left behind.
    TPageOkResult Ok(TDoc* document = nullptr, int32_t applyTo = 0, uint32_t flags = 0) {
        TPageOkRequest request;
        request.Document = document;
        request.ApplyTo = applyTo;
        request.CommandFlags = flags;
        return CheckPageSettingsOnOk(request, setup, scope);
    }
    TRecordingMessageBox boxes;
    TPrinterMinMargins minima{250, 250, 250, 250};
    std::array<int32_t, 3> asked{};
    TPageSetup setup;
    TDocRange scope;
};

TEST_F(PageOk, MarginsInsideThePrintersBorderAskFirst) {
    setup[psLeft] = 100;
    // The first call takes Cancel and the second Yes. A left margin of 100 is below the minimum of
    // 250, so both calls ask.
    boxes.Answers = {mrCancel, mrYes};
    EXPECT_EQ(Ok(), TPageOkResult::StayOpen);
    EXPECT_EQ(setup[psLeft], 100) << "Cancel changes nothing";
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].OptionalIndex, 23);
    EXPECT_EQ(asked, (std::array<int32_t, 3>{11905, 16838, 0}));

    EXPECT_EQ(Ok(), TPageOkResult::MarginsRaised);
    EXPECT_EQ(setup[psLeft], 250);
    EXPECT_EQ(setup[psTop], 1440) << "margins above the minimum stay";

    setup[psLeft] = 100;
    boxes.Answers = {mrNo};
    EXPECT_EQ(Ok(), TPageOkResult::Close) << "No keeps the margins and closes";
    EXPECT_EQ(setup[psLeft], 100);
    // An undefined start paragraph means that the check has not widened the scope.
    EXPECT_EQ(scope.Start.Par, kUndefinedWord);
}

TEST_F(PageOk, HeaderDistancesCountOnlyWhenTheDocumentHasHeaders) {
    TDoc document;
    // A distance of 0 is below the minimum of 250 as well, but without a header in the document it
    // raises no question.
    setup[psHeaderDistance] = 0;
    EXPECT_EQ(Ok(&document), TPageOkResult::Close);
    EXPECT_TRUE(boxes.Asked.empty());

    TField holder(fkHeaderFooter);
    document.Sections[0]->HeaderFooter[hfOddHeader] = &holder;
    boxes.Answers = {mrYes};
    EXPECT_EQ(Ok(&document), TPageOkResult::MarginsRaised);
    EXPECT_EQ(setup[psHeaderDistance], 250);
    // holder is declared after document and therefore destroyed first; the section must not keep a
    // pointer to it.
    document.Sections[0]->HeaderFooter[hfOddHeader] = nullptr;
}

TEST_F(PageOk, NoPrinterMeansNoMinima) {
    // An empty source stands for a missing printer, so even a margin of 0 passes without a
    // question.
    SetPrinterMinMarginsSource({});
    setup[psLeft] = 0;
    EXPECT_EQ(Ok(), TPageOkResult::Close);
    EXPECT_TRUE(boxes.Asked.empty());
}

TEST_F(PageOk, TheMarginsMessageComesBeforeThePrinter) {
    // 6000 + 6000 is already more than the page width of 11905, so the OK ends with this one
    // message.
    setup[psLeft] = 6000;
    setup[psRight] = 6000;
    EXPECT_EQ(Ok(), TPageOkResult::StayOpen);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text, "The left/right margins are too large for the page width.");
    EXPECT_EQ(boxes.Asked[0].MsgType, mtInformation);
}

// Five sections; 1, 2 and 3 joined by continuous breaks (1 and 2 end in continuous breaks).
class ContinuousSections : public PageOk {
protected:
    void SetUp() override {
        PageOk::SetUp();
        EngineUnitInit(0x0409);
        document = std::make_unique<TDoc>();
        // A new document comes with a paragraph of its own; removing it makes the paragraph
        // numbers equal the section numbers, 0 to 4.
        document->DeleteParagraph(0);
        const int breaks[] = {2, 1, 1, 2, 0}; // break type + 1; 0 none
        for (int b : breaks) {
            TPar* p = document->InsertParagraph(-1);
            test::RunBuilder r;
            r.Text("text");
            if (b > 0) {
                // The break type belongs to the section that ends here, so it is set before
                // AddSection makes a new section the last one. Four breaks turn the first section
                // into five.
                TSection* s = document->Sections.back().get();
                s->Format[sfBreakType] = b - 1;
                r.Rec(ccSectionBreak, static_cast<int32_t>(s->Handle()));
                document->AddSection();
            } else {
                r.ParMark();
            }
            p->RunBuffer = r.Memory();
            // The run buffer was replaced directly, so what is derived from it has to be built
            // anew.
            p->RebuildCompanion();
        }
        document->StoryCounts[0] = 5;
        // The sections were put together by hand, so their paragraph ranges are marked for
        // recalculation; the check depends on them.
        document->SetFlag(flSectionRangesStale, true);
    }
    std::unique_ptr<TDoc> document;
};

TEST_F(ContinuousSections, ThisSectionInARunAsksAndWidensOnYes) {
    // The caret is in the middle section of the joined run 1 to 3, so widening has to reach both
    // backwards and forwards.
    document->Caret = {2, 1};
    boxes.Answers = {mrCancel, mrNo, mrYes};
    EXPECT_EQ(Ok(document.get(), asThisSection), TPageOkResult::StayOpen);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].OptionalIndex, 7);
    EXPECT_NE(boxes.Asked[0].Text.find("(3 sections will be affected)"), std::string::npos);

    EXPECT_EQ(Ok(document.get(), asThisSection), TPageOkResult::Close);
    EXPECT_EQ(scope.Start.Par, kUndefinedWord) << "No: the chosen section alone";

    // The third answer, Yes, widens the scope to the whole run. With one paragraph in each
    // section, it covers paragraphs 1 to 3.
    EXPECT_EQ(Ok(document.get(), asThisSection), TPageOkResult::Close);
    EXPECT_EQ(scope.Start.Par, 1);
    EXPECT_EQ(scope.End.Par, 3);

    boxes.Asked.clear();
    EXPECT_EQ(Ok(document.get(), asWholeDocument), TPageOkResult::Close);
    EXPECT_EQ(Ok(document.get(), asThisSection, cfNoContinuousSectionCheck), TPageOkResult::Close);
    // Section 4 follows a break that is not continuous and has no section after it, so it is
    // joined to none.
    document->Caret = {4, 0};
    EXPECT_EQ(Ok(document.get(), asThisSection), TPageOkResult::Close);
    EXPECT_TRUE(boxes.Asked.empty()) << "other scopes, the flag and a lone section ask nothing";
}

} // namespace
} // namespace vel
