// Numbers at the ends of the 32-bit range, as damaged or hostile files give them, carried
// through the reader, the page layout and the writer: every sum and product stays in range,
// and what comes out is clamped, never wrapped round.

#include "engine/layout/Box.h"
#include "engine/model/Section.h"
#include "tests/engine/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace vel;

namespace {

class HugeValues : public test::SaveTest {};

// An EMF header alone: its frame spans the whole 32-bit range each way.
std::string EmfWithHugeFrame() {
    std::string header(88, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            header[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    put(0, 1);  // the header record
    put(4, 88); // its size
    put(16, 100);
    put(20, 100);
    put(24, 0x80000000u); // frame, hundredths of a millimetre
    put(28, 0x80000000u);
    put(32, 0x7FFFFFFFu);
    put(36, 0x7FFFFFFFu);
    put(40, 0x464D4520u); // " EMF"
    put(48, 88);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : header) {
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    return hex;
}

const char* const kHuge = "2147483647";
const char* const kLeast = "-2147483648";

} // namespace

TEST_F(HugeValues, ReadLaidOutAndWrittenWithoutWrapping) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}";
    // A page setup and columns of any size: each setting at one end of the range.
    rtf += std::string("\\paperw") + kHuge + "\\paperh" + kHuge + "\\margl" + kHuge + "\\margr" +
           kHuge + "\\margt" + kLeast + "\\margb" + kHuge + "\\sectd\\cols3\\colsx" + kHuge +
           "\\colno1\\colw" + kHuge + "\\colsr" + kLeast + "\\colno2\\colw" + kHuge + "\\colsr" +
           kHuge + "\\colno3\\colw" + kHuge + "\\headery" + kHuge + "\\footery" + kLeast +
           "{\\header\\pard head\\par}{\\footer\\pard foot\\par}\n";
    // Character spacing and a raised position at the ends of the range.
    rtf += std::string("\\pard\\plain\\f0\\fs24{\\expndtw") + kHuge + " wide}{\\up" + kLeast +
           " low} text\\par\n";
    // A table whose row claims every size.
    rtf += std::string("\\trowd\\trleft") + kLeast + "\\trrh" + kHuge + "\\trgaph" + kHuge +
           "\\clbrdrb\\brdrs\\brdrw" + kHuge + "\\cellx" + kHuge + "\\cellx" + kLeast +
           "\\pard\\intbl a\\cell b\\cell\\row\n";
    // A metafile whose frame is larger than any twips count.
    rtf += "\\pard{\\pict\\emfblip " + EmfWithHugeFrame() + "}\\par}";

    TLoadError error;
    const auto doc = Read(rtf, &error);
    ASSERT_TRUE(error.Ok());

    // The picture keeps the largest size a goal can hold instead of a wrapped one.
    ASSERT_EQ(doc->Objects.size(), 1u);
    EXPECT_EQ(doc->Objects.front()->Params.GoalWidth, INT32_MAX);
    EXPECT_EQ(doc->Objects.front()->Params.GoalHeight, INT32_MAX);

    // Columns lie within the widest page, in order.
    doc->UpdatePixelMetrics();
    const TSection& section = *doc->Sections.front();
    int32_t right = 0;
    for (int32_t c = 0; c < 3; ++c) {
        int32_t g[5];
        section.GetColumnGeometry(c, g);
        EXPECT_GE(g[clX], right) << c;
        EXPECT_GE(g[clWidth], 0) << c;
        EXPECT_GE(g[clGap], 0) << c;
        EXPECT_LE(g[clRightBoundary], 3 * 2 * 31680) << c;
        right = g[clX] + g[clWidth];
    }

    // Laid out on pages and shown at the largest zoom: every box keeps its size in range.
    doc->PaginateAll();
    EXPECT_TRUE(doc->Pagination.Complete);
    ASSERT_FALSE(doc->Pages.empty());
    doc->SetZoom(500);
    for (TPage* page : doc->Pages) {
        EXPECT_GE(page->Width(), 0);
        EXPECT_GE(page->HeightTwips(), 0);
        page->ComputePixelRects();
    }

    // What is written is the stored value or its largest form, never a wrapped one.
    uint8_t result = 1;
    const std::string out = SaveToMemory(*doc, 0, 0, nullptr, &result);
    ASSERT_EQ(result, 0);
    EXPECT_NE(out.find("\\expndtw2147483647"), std::string::npos);
    EXPECT_NE(out.find("\\expnd429496729"), std::string::npos);
    EXPECT_FALSE(std::regex_search(out, std::regex("\\\\(up|dn|expnd)-")));
}

TEST_F(HugeValues, TextWidthOfAPageWiderThanTheRangeIsKeptInRange) {
    // The page's width less margins that lie at the far ends of the range: the difference is
    // wider than 32 bits can hold and must not wrap round to a narrow or negative width.
    const auto doc = Read(std::string("{\\rtf1\\ansi\\paperw") + kHuge + "\\margl" + kLeast +
                          "\\margr0 text\\par}");
    EXPECT_EQ(doc->Sections.front()->PageSetup[psTextWidth], INT32_MAX);
}
