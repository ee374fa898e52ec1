// The comparison of two recorded fragments: how the formatting of each differs from the
// other's, with the offer to give one the other's formatting.

#include "engine/model/Document.h"
#include "engine/model/FormatDescription.h"
#include "engine/model/StyleSheet.h"
#include "panels/HyperMarkup.h"
#include "panels/RevealBuild.h"

namespace vel {

namespace {

// Words a comparison leaves out: the character style and language, and the paragraph's list
// and table membership, which say where the text is rather than how it looks.
void LeaveOutUncompared(TCharFormat& c, TParFormat& p) {
    c[cfCharStyle] = c[cfLanguage] = UNDEFINED_VALUE;
    p[paList] = p[paListLevel] = p[paInTable] = UNDEFINED_VALUE;
}

std::string FragmentNumberLink(int32_t target, int32_t number) {
    return reveal::Link(rlSelectFragment, target,
                        "fragment" + std::string(hmNoBreakSpace) + hmBold + "#" +
                            std::to_string(number) + hmBold);
}

} // namespace

void AppendRevealComparison(TDoc& doc, const TRevealDocState& state, TRevealPage& page) {
    std::string& out = page.Text;
    TCharFormat chars[2];
    TParFormat pars[2];
    int32_t targets[2];
    for (int32_t i = 0; i < 2; ++i) {
        const TCompoundFragment& f = state.Compared[i];
        doc.GetCommonCharFormat(&f, f.GetItem(0), chars[i]);
        doc.GetCommonParFormat(&f, f.GetItem(0), pars[i]);
        LeaveOutUncompared(chars[i], pars[i]);
        targets[i] = page.Targets.AddFragment(f);
    }
    if (CharFormatsEqual(chars[0], chars[1]) && pars[0] == pars[1]) {
        for (int32_t i = 0; i < 2; ++i) {
            page.CompareCharFormat[i] = UndefinedCharFormat;
            page.CompareParFormat[i] = UndefinedParFormat;
        }
        out += "\rThe selected " + FragmentNumberLink(targets[0], 1) + " and " +
               FragmentNumberLink(targets[1], 2) + " are identically formatted.";
    } else {
        out += "\r\x0B"
               "Formatting differences:\x0B";
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t j = 1 - i;
            TCharFormat& c = page.CompareCharFormat[i];
            TParFormat& p = page.CompareParFormat[i];
            c = chars[i];
            SubtractCharFormat(c, chars[j]);
            p = pars[i];
            SubtractParFormat(p, pars[j]);
            const std::string font = reveal::SafeDescription(DescribeFormatting(
                c, UndefinedParFormat, ", ", dfOffStates | dfColorSwatch | dfNoBreakSpaces));
            TParFormat withoutStyle = p;
            withoutStyle[paStyle] = UNDEFINED_VALUE;
            const std::string paragraph = reveal::SafeDescription(
                DescribeFormatting(UndefinedCharFormat, withoutStyle, ", ",
                                   dfOffStates | dfColorSwatch | dfNoBreakSpaces));
            const TStyle* style =
                doc.Styles && p[paStyle] != UNDEFINED_VALUE ? doc.Styles->Get(p[paStyle]) : nullptr;
            if (font.empty() && paragraph.empty() && !style) continue;
            out += "\r\rThe " +
                   reveal::Link(rlSelectFragment, targets[i],
                                "fragment \x0B#" + std::to_string(i + 1) + "\x0B") +
                   " is formatted with ";
            std::string items;
            auto add = [&](const std::string& item) {
                if (!items.empty()) items += ", ";
                items += item;
            };
            if (!font.empty()) add(reveal::Link(rlFragmentFont, targets[i], font));
            if (!paragraph.empty()) add(reveal::Link(rlFragmentPar, targets[i], paragraph));
            if (style)
                add(reveal::Link(rlChooseStyle, targets[i],
                                 "the \"" + MarkupSafe(style->DisplayName) + "\" style"));
            out += items + ".\x14\r\r" +
                   reveal::Link(rlCompareApply, i + 1,
                                "\x0B"
                                "Apply the above formatting to the fragment #" +
                                    std::to_string(j + 1) + ".\x0B") +
                   "\x14";
        }
    }
    const bool mixed[2] = {CharFormatHasMixed(chars[0]) || ParFormatHasMixed(pars[0]),
                           CharFormatHasMixed(chars[1]) || ParFormatHasMixed(pars[1])};
    if (mixed[0] && mixed[1]) {
        out += "\r\rNote that both selected fragments include differently formatted subfragments.";
    } else if (mixed[0] || mixed[1]) {
        const int32_t k = mixed[0] ? 0 : 1;
        out += "\r\rNote that the selected " + FragmentNumberLink(targets[k], k + 1) +
               " includes differently formatted subfragments.";
    }
    out += "\x15\r\r\r\r\x0B" + reveal::Link(rlCompareCancel, "[  Close  ]") + "\x0B\x15\r\r";
}

} // namespace vel
