// The hypertext layout measured with fixed widths: lines broken as the box breaks them, the
// markup state carried from line to line, links found in the text and under the mouse, and
// the pieces a line is painted from.

#include "panels/HyperText.h"

#include "panels/HyperMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// Regular characters 6 pixels, bold 7, a space 3, any multi-byte character 10.
class TFixedWidths final : public THyperMeasure {
public:
    int32_t CharWidth(std::string_view character, bool bold) override {
        if (character == " ") return 3;
        if (character.size() > 1) return 10;
        return bold ? 7 : 6;
    }
};

constexpr uint32_t kBox = 0xF0E0D0;
constexpr int32_t kLineHeight = 10;
const THyperMetrics kMetrics; // margin 8, top margin 4, glyph room 16, group box room 13

THyperLayout Layout(std::string_view text, int32_t width) {
    TFixedWidths widths;
    THyperLayout layout;
    layout.Build(text, width, kBox, kMetrics, widths);
    return layout;
}

std::vector<std::string> LineTexts(const THyperLayout& layout) {
    std::vector<std::string> lines;
    for (const THyperLine& line : layout.Lines())
        lines.push_back(layout.Text().substr(static_cast<size_t>(line.Start),
                                             static_cast<size_t>(line.Length)));
    return lines;
}

struct THit {
    int32_t X, Y, Link;
};

struct TLayoutCase {
    const char* Name;
    std::string Text;
    int32_t Width;
    std::vector<std::string> Lines;
    std::vector<THit> Hits; // with every line shown, none scrolled off
};

// Hits: line n is y = 4 + 10n .. 13 + 10n; text starts at x = 8.
const std::vector<TLayoutCase> kLayoutCases = {
    {"empty text is one empty line", "", 100, {""}, {{8, 5, -1}}},
    {"breaks after the last space that fits", "aaa bbb", 30, {"aaa ", "bbb"}, {}},
    {"a word wider than the box breaks at the character that no longer fits",
     "abcdefgh",
     20,
     {"abc", "def", "gh"},
     {}},
    {"a separator mid-line stands on a line of its own",
     "ab\x10"
     "cd",
     100,
     {"ab", "\x10", "cd"},
     {}},
    {"the written separator form", "ab\r\x10\rcd", 100, {"ab\r", "\x10", "\r", "cd"}, {}},
    {"a 1-pixel box takes one character a line", "ab c", 1, {"a", "b ", "c"}, {}},
    {"a 1-pixel box keeps multi-byte characters whole",
     "\xC3\xA9\xE2\x82\xAC"
     "a",
     1,
     {"\xC3\xA9", "\xE2\x82\xAC", "a"},
     {}},
    {"a 1-pixel box takes a glyph and its number together",
     "\x11"
     "12\x11\x12"
     "255\x12",
     1,
     {"\x11"
      "12\x11",
      "\x12"
      "255\x12"},
     {}},
    {"zero-room bytes before an overflowing character stay on its line",
     "\x0B\x0C"
     "255\x0C"
     "ab",
     1,
     {"\x0B\x0C"
      "255\x0C"
      "a",
      "b"},
     {}},
    {"a no-break space is never a break and never split",
     "aa\xC2\xA0"
     "bb cc",
     40,
     {"aa\xC2\xA0"
      "bb ",
      "cc"},
     {}},
    {"a no-break space that overflows moves whole to the next line",
     "aaa\xC2\xA0"
     "b",
     19,
     {"aaa", "\xC2\xA0"
             "b"},
     {}},
    {"an unclosed colour span ends at the text's end",
     "a\x0C"
     "12",
     100,
     {"a\x0C"
      "12"},
     {}},
    {"an unclosed hidden span ends at the text's end",
     "\x01\x02"
     "3\x03\x04"
     "hint",
     100,
     {"\x01\x02"
      "3\x03\x04"
      "hint"},
     {}},
    {"an unclosed header ends at the text's end",
     "\x01\x02"
     "5",
     100,
     {"\x01\x02"
      "5"},
     {}},
    {"an unclosed link ends at the text's end",
     "x\x01\x02"
     "7\x03"
     "abc",
     100,
     {"x\x01\x02"
      "7\x03"
      "abc"},
     {{8, 5, -1}, {14, 5, 0}, {31, 13, 0}, {32, 5, -1}, {8, 3, -1}, {8, 14, -1}}},
    {"links are hit on their visible bytes only",
     "\x01\x02"
     "1\x03"
     "go\x01 \x05\x02"
     "2\x03"
     "x\x05",
     100,
     {"\x01\x02"
      "1\x03"
      "go\x01 \x05\x02"
      "2\x03"
      "x\x05"},
     {{7, 5, -1}, {8, 5, 0}, {19, 5, 0}, {20, 5, -1}, {23, 5, 1}, {28, 5, 1}, {29, 5, -1}}},
    {"a wrapped link is hit on both lines",
     "\x01\x02"
     "1\x03"
     "aaa bbb\x01",
     30,
     {"\x01\x02"
      "1\x03"
      "aaa ",
      "bbb\x01"},
     {{8, 5, 0}, {8, 15, 0}, {26, 15, -1}}},
};

TEST(HyperText, LinesAndHitsFollowTheMarkup) {
    for (const TLayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.Name);
        const THyperLayout layout = Layout(c.Text, c.Width);
        EXPECT_EQ(LineTexts(layout), c.Lines);
        size_t next = 0;
        for (const THyperLine& line : layout.Lines()) {
            // Lines tile the text, each takes a byte, none starts inside a character.
            EXPECT_EQ(static_cast<size_t>(line.Start), next);
            EXPECT_EQ(line.Widths.size(), static_cast<size_t>(line.Length));
            if (!c.Text.empty()) {
                EXPECT_GT(line.Length, 0);
            }
            if (line.Start < std::ssize(c.Text)) {
                EXPECT_NE(static_cast<unsigned char>(c.Text[line.Start]) & 0xC0, 0x80);
            }
            next += static_cast<size_t>(line.Length);
        }
        EXPECT_EQ(next, c.Text.size());
        for (const THit& hit : c.Hits)
            EXPECT_EQ(layout.LinkAt(hit.X, hit.Y, 0, 10, kLineHeight), hit.Link)
                << "at " << hit.X << ", " << hit.Y;
    }
}

TEST(HyperText, LinksCarryTheirHeaderAndHint) {
    const THyperLayout layout = Layout("\x01\x02"
                                       "12:-3\x03\x04"
                                       "k1\x04"
                                       "go\x01 "
                                       "\x05\x02"
                                       "9\x03"
                                       "x\x05 \x01\x02"
                                       "2147483648\x03"
                                       "y\x01",
                                       200);
    const std::vector<THyperLink> expected = {
        {false, 0, 14, 12, -3, "k1"},
        {true, 16, 21, 9, 0, ""},
        {false, 23, 37, 2147483647, 0, ""}, // an id too large saturates
    };
    EXPECT_EQ(layout.Links(), expected);
    // Opening and closing alternate, whichever link byte each is.
    const THyperLayout mixed = Layout("\x01\x02"
                                      "4\x03"
                                      "a\x05"
                                      "b\x05\x02"
                                      "5\x03"
                                      "c",
                                      200);
    ASSERT_EQ(mixed.Links().size(), 2u);
    EXPECT_FALSE(mixed.Links()[0].Inert);
    EXPECT_EQ(mixed.Links()[0].EndPos, 5);
    EXPECT_TRUE(mixed.Links()[1].Inert);
    EXPECT_EQ(mixed.Links()[1].Id, 5);
    EXPECT_EQ(mixed.Links()[1].EndPos, 12) << "an unclosed link ends at the text's end";
}

TEST(HyperText, TheStateCarriesOverLinesAndCutsBackWithTheLine) {
    // Bold from the first line stays on; the cut after the space restores the bold width.
    const THyperLayout bold = Layout("\x0B"
                                     "aaa bbb\x0B"
                                     "c",
                                     30);
    ASSERT_EQ(bold.Lines().size(), 2u);
    EXPECT_EQ(bold.Lines()[0].Width, 7 * 3 + 3);
    EXPECT_TRUE(bold.Lines()[1].StartState.Bold);
    EXPECT_EQ(bold.Lines()[1].Width, 7 * 3 + 6);
    // A colour switched after the last space belongs to the next line.
    const THyperLayout cut = Layout("aaa \x0C"
                                    "255\x0C"
                                    "bbb",
                                    30);
    ASSERT_EQ(cut.Lines().size(), 2u);
    EXPECT_EQ(cut.Lines()[1].StartState.TextColor, 0u);
    EXPECT_EQ(cut.Pieces(1).at(0).State.TextColor, 255u);
    // A background acts from the next line on; an empty number is the box's colour again.
    const THyperLayout band = Layout("\x0F"
                                     "255\x0F\r"
                                     "a\r\x0F\x0F\r"
                                     "b",
                                     100);
    ASSERT_EQ(band.Lines().size(), 4u);
    EXPECT_EQ(band.Lines()[0].StartState.Background, kBox);
    EXPECT_EQ(band.Lines()[1].StartState.Background, 255u);
    EXPECT_EQ(band.Lines()[2].StartState.Background, 255u);
    EXPECT_EQ(band.Lines()[3].StartState.Background, kBox);
    // Indents and centring move the line's start from the next line on.
    const THyperLayout moved = Layout("\x13\r"
                                      "a\r\x13\x14\r"
                                      "b\r\x14\x15\r"
                                      "cd",
                                      100);
    ASSERT_EQ(moved.Lines().size(), 6u);
    EXPECT_EQ(moved.Lines()[0].Width, 0);
    EXPECT_EQ(moved.Lines()[1].Width, 12 + 6);
    EXPECT_EQ(moved.LineOffset(moved.Lines()[1]), 12);
    EXPECT_EQ(moved.LineOffset(moved.Lines()[3]), 22);
    EXPECT_EQ(moved.LineOffset(moved.Lines()[5]), (100 - 12) / 2);
    EXPECT_EQ(moved.LinkAt(8 + 44, 4 + 50, 0, 10, kLineHeight), -1);
}

TEST(HyperText, EachLayoutStartsFromTheInitialState) {
    // A text that leaves bold, grey and an indent on does not lend them to the next layout.
    TFixedWidths widths;
    THyperLayout first, second;
    first.Build("\x0B\x0E\x13\r"
                "a",
                100, kBox, kMetrics, widths);
    second.Build("a", 100, 0x123456, kMetrics, widths);
    const THyperState initial{false, 0, 0x123456, false, false, false};
    EXPECT_EQ(second.Lines()[0].StartState, initial);
    EXPECT_EQ(second.Lines()[0].Width, 6);
    // Painting a line walks from the line's own state, however often it is done.
    EXPECT_TRUE(first.Pieces(1).at(0).State.Bold);
    EXPECT_TRUE(first.Pieces(1).at(0).State.Bold);
    EXPECT_EQ(first.Pieces(1).at(0).X, 12);
}

TEST(HyperText, PiecesAreWhatALineIsPaintedFrom) {
    using K = THyperPiece::TKind;
    // Grey switches a red text to grey and back to black, not to red.
    const THyperLayout grey = Layout("\x0C"
                                     "255\x0C"
                                     "r\x0Eg\x0E"
                                     "b",
                                     100);
    const std::vector<THyperPiece> runs = grey.Pieces(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].State.TextColor, 255u);
    EXPECT_EQ(runs[1].State.TextColor, hmGreyText);
    EXPECT_EQ(runs[2].State.TextColor, 0u);
    EXPECT_EQ(runs[2].X, 12);

    // Boxes, glyphs and swatches in a link; a no-break space drawn as a space; the trailing
    // space of the line is not drawn but keeps its room.
    const THyperLayout mixed = Layout("\xC2\xA0\x01\x02"
                                      "1\x03\x06\x11"
                                      "7\x11\x01"
                                      "\x09\x12"
                                      "255\x12 a\xC2\xA0"
                                      "b ",
                                      200);
    const std::vector<THyperPiece> pieces = mixed.Pieces(0);
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[0].Kind, K::Text);
    EXPECT_EQ(pieces[0].Text, " ");
    EXPECT_EQ(pieces[0].Link, -1);
    EXPECT_EQ(pieces[1].Kind, K::MinusBox);
    EXPECT_EQ(pieces[1].X, 3);
    EXPECT_EQ(pieces[1].Link, 0);
    EXPECT_EQ(pieces[2].Kind, K::Glyph);
    EXPECT_EQ(pieces[2].Number, 7u);
    EXPECT_EQ(pieces[2].X, 3 + 13);
    EXPECT_EQ(pieces[2].Link, 0);
    EXPECT_EQ(pieces[3].Kind, K::Checked);
    EXPECT_EQ(pieces[3].Link, -1);
    EXPECT_EQ(pieces[4].Kind, K::Swatch);
    EXPECT_EQ(pieces[4].Number, 255u);
    EXPECT_EQ(pieces[5].Kind, K::Text);
    EXPECT_EQ(pieces[5].Text, " a b");
    EXPECT_EQ(pieces[5].X, 3 + 13 + 16 + 16 + 16);
    EXPECT_EQ(pieces[5].Width, 3 + 6 + 3 + 6 + 3);

    // A separator spans the layout width; a wrapped link's second line is still the link.
    const THyperLayout rule = Layout("a\r\x10\r", 90);
    ASSERT_EQ(rule.Pieces(1).size(), 1u);
    EXPECT_EQ(rule.Pieces(1)[0].Kind, K::Separator);
    EXPECT_EQ(rule.Pieces(1)[0].Width, 90);
    const THyperLayout wrapped = Layout("\x01\x02"
                                        "1\x03"
                                        "aaa bbb\x01",
                                        30);
    EXPECT_EQ(wrapped.Pieces(1).at(0).Link, 0);
    EXPECT_EQ(wrapped.LinkSpanOnLine(1, 0), (std::pair<int32_t, int32_t>{8, 25}));
}

TEST(HyperText, HitsFollowTheScrollPosition) {
    const THyperLayout layout = Layout("a\r\x01\x02"
                                       "1\x03"
                                       "b\x01\r"
                                       "c\r\x01\x02"
                                       "2\x03"
                                       "d\x01",
                                       100);
    ASSERT_EQ(layout.Lines().size(), 4u);
    // Lines 1 and 2 shown: y 4..13 is line 1, 14..23 line 2, below that nothing.
    EXPECT_EQ(layout.LinkAt(8, 4, 1, 2, kLineHeight), 0);
    EXPECT_EQ(layout.LinkAt(8, 14, 1, 2, kLineHeight), -1);
    EXPECT_EQ(layout.LinkAt(8, 24, 1, 2, kLineHeight), -1);
    EXPECT_EQ(layout.LinkAt(8, 24, 1, 3, kLineHeight), 1);
}

} // namespace
} // namespace vel
