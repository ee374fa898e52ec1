// Text of every script painted with its own letters, joined and in its own direction: a
// paragraph stored as the readers store it (bytes of a code page in a font of that page's
// character set where one holds the text, characters otherwise) or as typing stores it,
// painted, and compared with the same text drawn straight with the same face.

#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/readers/docx/TextPieces.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/PaintFixture.h"

#include <string>
#include <vector>

using namespace vel;

namespace {

struct TScriptCase {
    const char* Name;
    std::u16string Text;
    bool RightToLeft;
};

const TScriptCase kScripts[] = {
    {"Greek", u"Ελληνικά", false},   {"Cyrillic", u"Русский", false}, {"Hebrew", u"עברית", true},
    {"Arabic", u"العربية", true},    {"Thai", u"ภาษาไทย", false},     {"CJK", u"中文字", false},
    {"Devanagari", u"हिन्दी", false},
};

class ScriptPaint : public test::PaintTest {
protected:
    static int32_t Face() {
        return FontManager()->FindOrAddFont("DejaVu Sans", ANSI_CHARSET, false);
    }

    // As the DOCX and OpenDocument readers store text.
    static test::RunBuilder AsRead(std::u16string_view text) {
        test::RunBuilder b = In(Face());
        int32_t current = Face();
        size_t start = 0;
        for (const TTextPiece& piece :
             SplitTextByCodePage(text, FontCodePage(FontManager(), Face()))) {
            const std::u16string_view units = text.substr(start, piece.End - start);
            start = piece.End;
            const int32_t font = FontForPiece(FontManager(), Face(), piece);
            if (font == -1) {
                for (char16_t unit : units)
                    b.Rec(ccWideChar, unit);
                continue;
            }
            if (font != current) b.Attr(cfFont, current = font);
            b.Text(piece.Bytes);
        }
        if (current != Face()) b.Attr(cfFont, Face());
        return b.ParMark();
    }

    // The dark pixels of a rectangle as rows of '#' and '.', cut to the smallest rectangle
    // that holds them.
    static std::vector<std::string> InkPicture(gdi::TCanvas& canvas, const gdi::TRect& r) {
        int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                if (Dark(canvas.GetPixel(x, y))) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        std::vector<std::string> rows;
        for (int32_t y = top; y < bottom; ++y) {
            std::string row;
            for (int32_t x = left; x < right; ++x)
                row += Dark(canvas.GetPixel(x, y)) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    // The text drawn straight with the face at the paragraph's size, each character as wide
    // as the line made it (the layout places characters at fractions of a pixel).
    std::vector<std::string> Reference(const TScriptCase& c, const TLine& line) {
        auto canvas = gdi::TCanvas::CreateImage(kViewWidth, kViewHeight);
        gdi::TLogFont request;
        request.Height = doc.FontSizeToHeight(24);
        request.FaceName = "DejaVu Sans";
        canvas->SetFont(gdi::CreateFontIndirect(request));
        canvas->SetTextBaseline(true);
        std::vector<int32_t> widths(line.ZoomWidths, line.ZoomWidths + c.Text.size());
        canvas->TextOut(20, 100, c.Text, widths, c.RightToLeft ? gdi::kEtoRtlReading : 0);
        return InkPicture(*canvas, {0, 0, kViewWidth, kViewHeight});
    }

    static int32_t Differences(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
        int32_t n = 0;
        for (size_t y = 0; y < std::max(a.size(), b.size()); ++y)
            for (size_t x = 0; x < 400; ++x) {
                const bool inA = y < a.size() && x < a[y].size() && a[y][x] == '#';
                const bool inB = y < b.size() && x < b[y].size() && b[y][x] == '#';
                n += inA != inB;
            }
        return n;
    }

    static std::string Show(const std::vector<std::string>& rows) {
        std::string out;
        for (const std::string& row : rows)
            out += row + "\n";
        return out;
    }
};

TEST_F(ScriptPaint, EveryScriptIsPaintedWithItsOwnLetters) {
    for (const TScriptCase& c : kScripts) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (typed ? " typed" : " read"));
            Fresh();
            if (typed) {
                Add(In(Face()).ParMark());
                doc.SetCaret(0, 0);
                TMemory text;
                text.AppendWideString(c.Text);
                const int32_t flags = 0x0800;
                doc.Perform(otTypeText, {&text, &flags});
            } else {
                Add(AsRead(c.Text));
            }
            PaintAll();
            const std::vector<std::string> painted =
                InkPicture(Surface(), LineRect(doc.GetParagraph(0)));
            const TLine& line = *doc.GetParagraph(0)->Lines[0];
            ASSERT_TRUE(line.ZoomWidths);
            ASSERT_EQ(line.CharCount, static_cast<int32_t>(c.Text.size()) + 1);
            const std::vector<std::string> expected = Reference(c, line);
            ASSERT_FALSE(expected.empty());
            EXPECT_LE(Differences(painted, expected), 4) << "painted:\n"
                                                         << Show(painted) << "expected:\n"
                                                         << Show(expected);
        }
    }
}

TEST_F(ScriptPaint, RightToLeftParagraphsStartAtTheRight) {
    // Left alignment is the start of the paragraph's direction; right alignment its end.
    const struct {
        std::u16string Text;
        int32_t Alignment;
        bool AtRight;
    } cases[] = {
        {u"العربية", 0, true}, {u"עברית", 0, true}, {u"العربية", 2, false},
        {u"Latin", 0, false},  {u"Latin", 2, true}, {u"123 עברית", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Alignment == 0 ? "left " : "right ") +
                     std::to_string(c.Text.size()));
        Fresh();
        TParFormat format = DefaultParFormat;
        format[paAlignment] = c.Alignment;
        TPar* p = Add(AsRead(c.Text), format);
        PaintAll();
        const gdi::TRect ink = DarkBounds({0, 0, kViewWidth, kViewHeight});
        // The text area: 288 pixels wide from the left margin of 48.
        const int32_t left = LineRect(p).Left - p->Lines[0]->CharX(0);
        if (c.AtRight)
            EXPECT_GT(ink.Left, left + 150);
        else
            EXPECT_LT(ink.Right, left + 150);
    }
}

TEST_F(ScriptPaint, EveryLineOfARightToLeftParagraphStartsAtTheRightAtEveryZoom) {
    // Short lines ended by line breaks: the direction is the paragraph's, decided once for
    // all its lines, and kept when the lines are measured again at another zoom.
    test::RunBuilder b = In(Face());
    for (int line = 0; line < 4; ++line) {
        for (const char16_t c : std::u16string_view(u"עברית"))
            b.Rec(ccWideChar, c);
        if (line < 3) b.Special(scLineBreak);
    }
    TPar* p = Add(b.ParMark());
    for (const int32_t zoom : {100, 75}) {
        doc.SetZoom(zoom);
        PaintAll();
        ASSERT_EQ(p->LineCount(), 4);
        for (int32_t i = 0; i < p->LineCount(); ++i) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", line " + std::to_string(i));
            const gdi::TRect line = LineRect(p, i);
            // The text area: 288 pixels wide at 100 % from where the line's boundaries start.
            const int32_t left =
                line.Left - doc.ApplyZoomX(p->Lines[static_cast<size_t>(i)]->CharX(0));
            const gdi::TRect ink = DarkBounds({0, line.Top, kViewWidth, line.Bottom});
            EXPECT_GT(ink.Left, left + 144 * zoom / 100);
        }
    }
}

TEST_F(ScriptPaint, LinesOfEitherDirectionEndAtTheSameMargin) {
    // The paragraph mark and the spaces that end a line stand past its text in reading order:
    // left of the text in a right-to-left line, where they take no room from it. Right
    // aligned, every line's ink ends at the right margin; left aligned, it starts at the
    // left one.
    const struct {
        const char* Name;
        std::u16string Text;
        int32_t Alignment; // as stored: a right-to-left paragraph starts at the right
        bool AtRight;
    } cases[] = {
        {"Latin right", u"Latin text", 2, true},
        {"Hebrew start", u"שלום עולם", 0, true},
        {"Hebrew start, spaces before the mark", u"שלום עולם   ", 0, true},
        {"Arabic start", u"العربية", 0, true},
        {"Hebrew then Latin start", u"שלום abc", 0, true},
        {"Latin left", u"Latin text", 0, false},
        {"Hebrew end", u"שלום עולם", 2, false},
    };
    int32_t right = 0, left = 0; // where the Latin lines' ink ends and starts
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        TParFormat format = DefaultParFormat;
        format[paAlignment] = c.Alignment;
        TPar* p = Add(AsRead(c.Text), format);
        PaintAll();
        const gdi::TRect line = LineRect(p);
        const gdi::TRect ink = DarkBounds({0, line.Top, kViewWidth, line.Bottom});
        ASSERT_FALSE(ink.IsEmpty());
        // The text area: 288 pixels from where the line's boundaries start.
        const int32_t areaLeft = line.Left - p->Lines[0]->CharX(0);
        if (c.AtRight) {
            if (right == 0) right = ink.Right;
            EXPECT_NEAR(ink.Right, right, 1);
            EXPECT_LE(ink.Right, areaLeft + 288);
        } else {
            if (left == 0) left = ink.Left;
            EXPECT_NEAR(ink.Left, left, 1);
            EXPECT_GE(ink.Left, areaLeft);
        }
    }
}

TEST_F(ScriptPaint, EveryLineOfAWrappedRightToLeftParagraphEndsAtTheRightMargin) {
    // The lines a long paragraph wraps into end in a space; the last one in the mark.
    test::RunBuilder b = In(Face());
    for (int word = 0; word < 24; ++word)
        for (const char16_t c : std::u16string_view(word % 2 ? u"עולם " : u"שלום "))
            b.Rec(ccWideChar, c);
    TPar* p = Add(b.ParMark());
    PaintAll();
    ASSERT_GT(p->LineCount(), 2);
    const int32_t areaRight = LineRect(p).Left - p->Lines[0]->CharX(0) + 288;
    for (int32_t i = 0; i < p->LineCount(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const gdi::TRect line = LineRect(p, i);
        const gdi::TRect ink = DarkBounds({0, line.Top, kViewWidth, line.Bottom});
        EXPECT_LE(ink.Right, areaRight);
        EXPECT_GE(ink.Right, areaRight - 3);
    }
}

TEST_F(ScriptPaint, CaretStandsWhereTextOfItsDirectionStarts) {
    // In a right-to-left paragraph the caret before the first character is at the right
    // edge of the text, and moves left as the offset grows.
    TPar* p = Add(AsRead(u"שלום abc"));
    doc.PaginateAll();
    TLine& line = *p->Lines[0];
    std::vector<int32_t> lefts;
    line.VisualCharXs(lefts);
    std::vector<int32_t> xs;
    line.CharXs(xs);
    EXPECT_EQ(line.CaretX(0), lefts[0] + xs[1] - xs[0]);
    EXPECT_GT(line.CaretX(0), line.CaretX(1));
    EXPECT_GT(line.CaretX(3), line.CaretX(4)) << "the last Hebrew letter";
    // The Latin word reads left to right inside the paragraph, left of the Hebrew one.
    EXPECT_LT(line.CaretX(5), line.CaretX(6));
    EXPECT_LT(line.CaretX(7), line.CaretX(3));
    // A left-to-right paragraph is shown as stored.
    Fresh();
    TPar* latin = Add(AsRead(u"abc"));
    doc.PaginateAll();
    ASSERT_FALSE(latin->Lines.empty());
    std::vector<uint8_t> levels;
    EXPECT_FALSE(latin->Lines[0]->BidiLevels(levels));
    EXPECT_EQ(latin->Lines[0]->CaretX(1), latin->Lines[0]->CharX(1));
}

} // namespace
