// The hypertext box as a real widget on the offscreen platform: what it paints, the hot and
// the pressed link following the mouse, clicks reported once and after the mouse event, and
// the scroll position kept in the owner's cell.

#include "panels/gui/HyperBox.h"

#include "panels/HyperMarkup.h"
#include "ui/gui/SclBar95.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

constexpr uint32_t kBox = 0xF0F0F0;

// A box of `lines` visible lines, 200 pixels wide, laid out with the text.
std::unique_ptr<THyperBox> Box(std::string text, int32_t lines = 3, int32_t* cell = nullptr) {
    auto box = std::make_unique<THyperBox>();
    box->Color = kBox;
    box->VisibleLines = lines;
    box->resize(200, lines * box->LineHeight() + 8);
    box->Text = std::move(text);
    box->LayoutText(0, cell);
    return box;
}

void Mouse(THyperBox& box, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), box.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&box, &event);
}

void Click(THyperBox& box, QPoint at) {
    Mouse(box, QEvent::MouseMove, at);
    Mouse(box, QEvent::MouseButtonPress, at);
    Mouse(box, QEvent::MouseButtonRelease, at);
}

// The way a platform sends a double click: press, release, double click, release.
void DoubleClick(THyperBox& box, QPoint at) {
    Click(box, at);
    Mouse(box, QEvent::MouseButtonDblClick, at);
    Mouse(box, QEvent::MouseButtonRelease, at);
}

// A point on the first visible character of line `line`.
QPoint OnLine(const THyperBox& box, int32_t line, int32_t x = 10) {
    return {x, 4 + line * box.LineHeight() + box.LineHeight() / 2};
}

// Pixels of a strong red or blue inside a line's band.
int CountInLine(const QImage& image, const THyperBox& box, int32_t line, QColor want) {
    int count = 0;
    for (int y = 4 + line * box.LineHeight(); y < 4 + (line + 1) * box.LineHeight(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                std::abs(c.blue() - want.blue()) < 40)
                ++count;
        }
    return count;
}

TEST(HyperBox, PaintsBandsFrameAndTextWithoutChangingItself) {
    // A red background from the second line on, and a bold word on the first.
    auto box = Box("\x0B"
                   "Note\x0B\x0F"
                   "255\x0F\r"
                   "red band\r");
    const QImage first = box->grab().toImage();
    EXPECT_EQ(first.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(first.pixelColor(1, 1), QColor(64, 64, 64));
    EXPECT_EQ(first.pixelColor(first.width() - 1, first.height() - 1), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(first.pixelColor(first.width() - 2, first.height() - 2), QColor(192, 192, 192));
    const int32_t lh = box->LineHeight();
    EXPECT_EQ(first.pixelColor(first.width() - 4, 4 + 1), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(first.pixelColor(first.width() - 4, 4 + lh + 1), QColor(255, 0, 0));
    EXPECT_GT(CountInLine(first, *box, 0, Qt::black), 5) << "the bold word is drawn";
    // Painting again gives the same picture: nothing of the box moved while painting.
    EXPECT_EQ(box->grab().toImage(), first);
    EXPECT_EQ(box->LineCount(), 2);
    EXPECT_EQ(box->ScrollPos(), 0);
}

TEST(HyperBox, TheHotLinkFollowsTheMouse) {
    auto box = Box("\x01\x02"
                   "1\x03"
                   "WWWW\x01 plain\r\x05\x02"
                   "2\x03"
                   "WWWW\x05");
    int changes = 0;
    box->OnHotLinkChange = [&] { ++changes; };
    box->OnGetCursor = [](int32_t id) {
        return id == 1 ? Qt::PointingHandCursor : Qt::IBeamCursor;
    };
    EXPECT_GT(CountInLine(box->grab().toImage(), *box, 0, Qt::blue), 5);

    Mouse(*box, QEvent::MouseMove, OnLine(*box, 0));
    ASSERT_TRUE(box->HotLink());
    EXPECT_EQ(box->HotLink()->Id, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    const QImage hot = box->grab().toImage();
    EXPECT_GT(CountInLine(hot, *box, 0, Qt::red), 5);
    EXPECT_EQ(CountInLine(hot, *box, 0, Qt::blue), 0);

    Mouse(*box, QEvent::MouseMove, OnLine(*box, 0, 11));
    EXPECT_EQ(changes, 1) << "the same link is no change";
    // An inert link is hot but plain, and shows the arrow.
    Mouse(*box, QEvent::MouseMove, OnLine(*box, 1));
    ASSERT_TRUE(box->HotLink());
    EXPECT_TRUE(box->HotLink()->Inert);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(CountInLine(box->grab().toImage(), *box, 1, Qt::red), 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box.get(), &leave);
    EXPECT_FALSE(box->HotLink());
    EXPECT_EQ(changes, 3);

    // Pressed and dragged away, the link stays red with its cursor.
    Mouse(*box, QEvent::MouseMove, OnLine(*box, 0));
    Mouse(*box, QEvent::MouseButtonPress, OnLine(*box, 0));
    Mouse(*box, QEvent::MouseMove, OnLine(*box, 2));
    EXPECT_FALSE(box->HotLink());
    ASSERT_TRUE(box->PressedLink());
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(CountInLine(box->grab().toImage(), *box, 0, Qt::red), 5);
    Mouse(*box, QEvent::MouseButtonRelease, OnLine(*box, 2));
    EXPECT_FALSE(box->PressedLink());
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
}

TEST(HyperBox, AGroupBoxUnderTheMouseGetsADoubleFrame) {
    auto box = Box("\x01\x02"
                   "1\x03\x07\x01 x");
    const THyperPiece plus = box->Layout().Pieces(0).at(0);
    ASSERT_EQ(plus.Kind, THyperPiece::TKind::PlusBox);
    // The square's left edge is at the margin; the second frame one pixel outside it.
    const QPoint outside(8 + plus.X - 1, 4 + box->LineHeight() / 2);
    const QPoint bar(8 + plus.X + 9 / 2, 4 + box->LineHeight() / 2 - 2);
    const QImage plain = box->grab().toImage();
    EXPECT_EQ(plain.pixelColor(outside), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(plain.pixelColor(bar), QColor(Qt::black)) << "the plus box's upright bar";
    Mouse(*box, QEvent::MouseMove, QPoint(8 + plus.X + 3, 4 + box->LineHeight() / 2));
    ASSERT_TRUE(box->HotLink());
    EXPECT_EQ(box->grab().toImage().pixelColor(outside), QColor(Qt::black));
}

TEST(HyperBox, ClicksAreReportedOnceAfterTheMouseEvent) {
    // Two active links on the first line, an inert one on the second.
    const std::string text = "\x01\x02"
                             "7:-2\x03\x04"
                             "key\x04"
                             "WWWW\x01 \x01\x02"
                             "8\x03"
                             "WWWW\x01\r"
                             "\x05\x02"
                             "9\x03"
                             "WWWW\x05";
    auto box = Box(text);
    std::vector<THyperLink> clicks;
    box->OnLinkClick = [&](const THyperLink& link, QPoint) {
        clicks.push_back(link);
        // The owner rebuilds the text from its handler, as the panels do.
        box->Text = "gone";
        box->LayoutText();
    };
    const auto run = [&](auto&& act) {
        box->Text = text;
        box->LayoutText();
        clicks.clear();
        act();
        const size_t during = clicks.size();
        QCoreApplication::processEvents();
        EXPECT_EQ(during, 0u) << "reported inside the mouse handler";
        return clicks;
    };
    const int32_t second = box->Layout().LinkSpanOnLine(0, 1).first + 2;

    std::vector<THyperLink> got = run([&] { Click(*box, OnLine(*box, 0)); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (THyperLink{false, 0, 16, 7, -2, "key"}));

    got = run([&] { DoubleClick(*box, OnLine(*box, 0)); });
    EXPECT_EQ(got.size(), 1u) << "a double click on an active link is one click";

    got = run([&] { Click(*box, OnLine(*box, 1)); });
    EXPECT_TRUE(got.empty()) << "an inert link answers double clicks only";
    got = run([&] { DoubleClick(*box, OnLine(*box, 1)); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Id, 9);

    got = run([&] {
        Mouse(*box, QEvent::MouseMove, OnLine(*box, 0));
        Mouse(*box, QEvent::MouseButtonPress, OnLine(*box, 0));
        Mouse(*box, QEvent::MouseMove, OnLine(*box, 0, second));
        ASSERT_EQ(box->HotLink()->Id, 8);
        Mouse(*box, QEvent::MouseButtonRelease, OnLine(*box, 0, second));
    });
    EXPECT_TRUE(got.empty()) << "released over another link";
}

TEST(HyperBox, ADoubleClickCountsOnceWhenTheTextIsBuiltAgainBetweenItsClicks) {
    const std::string text = "\x01\x02"
                             "7\x03"
                             "WWWW\x01";
    auto box = Box(text);
    int32_t clicks = 0;
    box->OnLinkClick = [&](const THyperLink&, QPoint) {
        ++clicks;
        // The owner builds the same text again from its handler.
        box->Text = text;
        box->LayoutText();
    };
    // The first click's action runs before the platform sends the double click.
    Click(*box, OnLine(*box, 0));
    QCoreApplication::processEvents();
    Mouse(*box, QEvent::MouseButtonDblClick, OnLine(*box, 0));
    Mouse(*box, QEvent::MouseButtonRelease, OnLine(*box, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST(HyperBox, HintsAreAskedForActiveLinksOnly) {
    auto box = Box("\x01\x02"
                   "3:4\x03"
                   "WWWW\x01\r\x05\x02"
                   "5\x03"
                   "WWWW\x05");
    std::vector<std::pair<int32_t, int32_t>> asked;
    int updates = 0;
    box->OnBeforeHint = [&] { ++updates; };
    box->OnGetHint = [&](THyperHint& hint, int32_t id, int32_t id2) {
        asked.emplace_back(id, id2);
        hint.Text = "Go there";
    };
    for (int32_t line : {0, 1}) {
        QHelpEvent help(QEvent::ToolTip, OnLine(*box, line), box->mapToGlobal(OnLine(*box, line)));
        QApplication::sendEvent(box.get(), &help);
    }
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));
    EXPECT_EQ(updates, 2);
}

// The box font's advance of a text, a character at a time as the box measures it; the
// no-break space takes a space's room.
int32_t BoxAdvance(const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setKerning(false);
    const QFontMetrics metrics(font);
    int32_t width = 0;
    for (QChar c : text)
        width += metrics.horizontalAdvance(c == QChar(0xA0) ? QChar(' ') : c);
    return width;
}

std::vector<std::string> BoxLines(const THyperBox& box) {
    std::vector<std::string> lines;
    for (const THyperLine& line : box.Layout().Lines())
        lines.push_back(
            box.Text.substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Length)));
    return lines;
}

TEST(HyperBox, LaysTextOutOnTheBoxFontAndFindsItsLinks) {
    const int32_t nbspWord = BoxAdvance(QString::fromUtf8("aa\xC2\xA0"
                                                          "bb"));
    struct Case {
        const char* Name;
        std::string Text;
        int32_t Room; // pixels between the margins
        std::vector<std::string> Lines;
    } cases[] = {
        {"empty text", "", 100, {""}},
        {"a separator mid-line",
         "ab\x10"
         "cd",
         100,
         {"ab", "\x10", "cd"}},
        {"a 1-pixel box", "ab c\xC3\xA9", 1, {"a", "b ", "c", "\xC3\xA9"}},
        {"a no-break space joins its words",
         "aa\xC2\xA0"
         "bb",
         nbspWord - 1,
         {"aa\xC2\xA0"
          "b",
          "b"}},
        {"an unclosed colour span",
         "a\x0C"
         "12",
         100,
         {"a\x0C"
          "12"}},
        {"a word wider than the box",
         std::string(40, 'm'),
         BoxAdvance(QString(10, 'm')),
         {std::string(10, 'm'), std::string(10, 'm'), std::string(10, 'm'), std::string(10, 'm')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        THyperBox box;
        box.VisibleLines = 20;
        box.resize(c.Room + 16, 20 * box.LineHeight() + 8);
        box.Text = c.Text;
        box.LayoutText();
        EXPECT_EQ(BoxLines(box), c.Lines);
        // No line is wider than the room unless it holds a single character; a space at
        // the line's end keeps its room beyond it.
        for (const THyperLine& line : box.Layout().Lines()) {
            int32_t characters = 0, width = line.Width;
            for (int32_t i = 0; i < line.Length; ++i) {
                const bool trailingSpace =
                    i == line.Length - 1 && box.Text[static_cast<size_t>(line.Start + i)] == ' ';
                if (trailingSpace)
                    width -= line.Widths[static_cast<size_t>(i)];
                else
                    characters += line.Widths[static_cast<size_t>(i)] > 0;
            }
            if (characters > 1) {
                EXPECT_LE(width, c.Room);
            }
        }
        EXPECT_EQ(box.LinkAt(9, 5), nullptr);
    }

    // Grey on red switches to grey and back to black, whatever the font.
    THyperBox grey;
    grey.resize(200, 3 * grey.LineHeight() + 8);
    grey.VisibleLines = 3;
    grey.Text = "\x0C"
                "255\x0C"
                "r\x0Eg\x0E"
                "b";
    grey.LayoutText();
    const std::vector<THyperPiece> runs = grey.Layout().Pieces(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].State.TextColor, 255u);
    EXPECT_EQ(runs[1].State.TextColor, hmGreyText);
    EXPECT_EQ(runs[2].State.TextColor, 0u);
    EXPECT_EQ(runs[2].X, BoxAdvance(QStringLiteral("rg")));

    // An unclosed link runs to the text's end and is hit on its visible characters only;
    // a link wrapped over two lines is hit on both.
    auto open = Box("x\x01\x02"
                    "7\x03"
                    "abc");
    const int32_t x = 8 + BoxAdvance(QStringLiteral("x"));
    ASSERT_EQ(open->Layout().Links().size(), 1u);
    EXPECT_EQ(open->LinkAt(x - 2, OnLine(*open, 0).y()), nullptr);
    ASSERT_NE(open->LinkAt(x + 2, OnLine(*open, 0).y()), nullptr);
    EXPECT_EQ(open->LinkAt(x + 2, OnLine(*open, 0).y())->Id, 7);
    EXPECT_EQ(open->LinkAt(x + BoxAdvance(QStringLiteral("abc")) + 2, OnLine(*open, 0).y()),
              nullptr);
    auto wrapped = Box("\x01\x02"
                       "9\x03" +
                       std::string(60, 'w') + "\x01");
    ASSERT_GE(wrapped->LineCount(), 2);
    ASSERT_NE(wrapped->LinkAt(10, OnLine(*wrapped, 1).y()), nullptr);
    EXPECT_EQ(wrapped->LinkAt(10, OnLine(*wrapped, 1).y())->Id, 9);
}

TEST(HyperBox, EachFontKeepsItsOwnLineHeight) {
    THyperBox small, large;
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(20);
    large.setFont(big);
    const int32_t smallHeight = small.LineHeight();
    EXPECT_EQ(large.LineHeight(), QFontMetrics(big, &large).height());
    EXPECT_GT(large.LineHeight(), smallHeight);
    EXPECT_EQ(small.LineHeight(), smallHeight) << "not the height measured last";
}

TEST(HyperBox, LongHintsAreBrokenIntoLinesOfTheGivenWidth) {
    const QFontMetrics metrics(QApplication::font());
    const int32_t wide = metrics.horizontalAdvance(QStringLiteral("Default formatting"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
    struct Case {
        const char* name;
        QString text;
        int32_t maxWidth;
    } cases[] = {
        {"words", QStringLiteral("Default formatting of the Heading 1 style: Arial, 16 pt, bold"),
         wide},
        {"blank lines stay", QStringLiteral("Name\n\nClick to edit the style's formatting"), wide},
        {"a word wider than the limit", QStringLiteral("Supercalifragilistic expialidocious"),
         wide / 3},
        {"a 1-pixel limit keeps pairs whole", emoji + QStringLiteral("ab"), 1},
    };
    for (const Case& c : cases) {
        const QString fitted = FitHintToWidth(c.text, metrics, c.maxWidth);
        const QStringList lines = fitted.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            ASSERT_FALSE(line.isEmpty() && c.maxWidth == 1) << c.name;
            const bool oneCharacter =
                line.size() == 1 || (line.size() == 2 && line.at(0).isHighSurrogate());
            if (!oneCharacter) {
                EXPECT_LE(metrics.horizontalAdvance(line), c.maxWidth) << c.name;
            }
            if (!line.isEmpty()) {
                EXPECT_FALSE(line.back().isHighSurrogate()) << c.name;
                EXPECT_FALSE(line.front().isLowSurrogate()) << c.name;
            }
        }
        // Only line breaks are added: at a space, or inside a word that is too wide.
        EXPECT_EQ(QString(fitted).replace(QLatin1Char('\n'), QString()).remove(QLatin1Char(' ')),
                  QString(c.text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')))
            << c.name;
        EXPECT_GT(lines.size(), c.text.count(QLatin1Char('\n')) + 1) << c.name << ": wrapped";
    }
    EXPECT_EQ(FitHintToWidth(emoji + QStringLiteral("ab"), metrics, 1),
              emoji.left(2) + '\n' + emoji.mid(2) + QStringLiteral("\na\nb"));
    EXPECT_EQ(FitHintToWidth(QStringLiteral("Short"), metrics, wide), QStringLiteral("Short"));

    // The box shows a hint that asks for a limit broken into such lines.
    auto box = Box("\x01\x02"
                   "60:1\x03"
                   "Heading\x01");
    const QString text = QStringLiteral("Default formatting of the Heading style: Arial, 16 pt");
    box->OnGetHint = [&](THyperHint& hint, int32_t, int32_t) {
        hint.Text = text;
        hint.MaxWidth = 80;
    };
    QHelpEvent help(QEvent::ToolTip, OnLine(*box, 0), box->mapToGlobal(OnLine(*box, 0)));
    QApplication::sendEvent(box.get(), &help);
    EXPECT_EQ(QToolTip::text(), FitHintToWidth(text, QFontMetrics(QToolTip::font()), 80));
    EXPECT_TRUE(QToolTip::text().contains(QLatin1Char('\n')));
    QToolTip::hideText();
}

TEST(HyperBox, ScrollingKeepsTheOwnersCell) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "line " + std::to_string(i) + "\r";
    int32_t cell = 4;
    auto box = Box(text, 3, &cell);
    EXPECT_EQ(box->LineCount(), 10);
    ASSERT_FALSE(box->ScrollBar()->isHidden());
    EXPECT_EQ(box->ScrollBar()->value(), 4);
    EXPECT_EQ(cell, 4);

    box->ScrollBar()->setValue(6);
    EXPECT_EQ(cell, 6);
    EXPECT_EQ(box->ScrollPos(), 6);

    // Another document's cell keeps its own position; coming back finds this one.
    int32_t other = 0;
    box->LayoutText(0, &other);
    box->ScrollBar()->setValue(2);
    EXPECT_EQ(other, 2);
    box->LayoutText(0, &cell);
    EXPECT_EQ(box->ScrollBar()->value(), 6);

    // A stored position that no longer fits is clamped; a short text drops the bar.
    cell = 100;
    box->LayoutText(0, &cell);
    EXPECT_EQ(cell, 10 - 3);
    // Measuring under PaintLocked leaves the bar as it was.
    box->PaintLocked = true;
    box->Text = "one\rtwo";
    box->LayoutText(0, &cell);
    EXPECT_FALSE(box->ScrollBar()->isHidden());
    box->PaintLocked = false;
    box->LayoutText(0, &cell);
    EXPECT_TRUE(box->ScrollBar()->isHidden());
    EXPECT_EQ(cell, 0);
}

TEST(HyperBox, TheWheelScrollsTheText) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\r";
    int32_t cell = 0;
    auto box = Box(text, 3, &cell);
    ASSERT_FALSE(box->ScrollBar()->isHidden());
    const auto turn = [&box](int32_t delta) {
        const QPointF at(20, 10);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box.get(), &wheel);
    };
    turn(-120); // one notch towards the user: down the text
    EXPECT_GT(box->ScrollPos(), 0);
    EXPECT_EQ(cell, box->ScrollPos());
    turn(120);
    turn(120);
    EXPECT_EQ(box->ScrollPos(), 0);
}

} // namespace
} // namespace vel
