// Keys that add or take away a line in a real document window: the lines below only move, so
// the window moves their pixels and paints the changed lines and the rows uncovered, and what
// it then shows is what a paint of the whole view shows, pixel for pixel.

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "tests/docwindow/WindowlessFormServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QStyleHints>

#include <functional>

namespace vel {
namespace {

// Where a widget was painted.
class TPaintedRegion : public QObject {
public:
    QRegion Painted;
    int64_t Pixels() const {
        int64_t n = 0;
        for (const QRect& r : Painted)
            n += int64_t(r.width()) * r.height();
        return n;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

class DocFormEditPaintTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        // A steady caret: the window shows the same caret when it is painted again.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    void Open(const char* file) {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(std::string(VELMORAN_TEST_DATA "/docwindow/") + file, services_));
        form_->activateWindow();
        form_->View()->setFocus();
        doc_->PaginateAll();
        doc_->ArrangePages();
        QApplication::processEvents();
        form_->View()->installEventFilter(&painted_);
    }
    void TearDown() override {
        DocWindowTest::TearDown();
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }

    void Press(int key, const QString& text) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
        override.ignore();
        QApplication::sendEvent(form_->View(), &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(form_->View(), &release);
    }
    // The caret placed and its paint done: what is painted from here on is the key's.
    void CaretAt(int32_t paragraph, int32_t offset) {
        doc_->SetCaret(paragraph, offset, 0, TDoc::cpClearSelection);
        QApplication::processEvents();
        painted_.Painted = QRegion();
    }
    // Enter and Backspace are the main window's hot keys: what their commands perform.
    void Enter() {
        TMemory mark;
        mark.AppendString("\r");
        int32_t flags = 0;
        ASSERT_EQ(doc_->Perform(otTypeText, {&mark, &flags}), TPerformResult::Done);
    }
    void Backspace() {
        TDocPosition end = doc_->Caret, start = end;
        ASSERT_EQ(end.Offset, 0);
        start.Par = end.Par - 1;
        start.Offset = doc_->GetParagraph(start.Par)->CharCount() - 1;
        uint16_t flags = 0x480; // backwards, from the command
        ASSERT_EQ(doc_->Perform(otDeleteText, {nullptr, &start, &end, &flags}),
                  TPerformResult::Done);
    }
    // What the screen shows of the view: the window's pixels, caret and all.
    QImage Shown() {
        QWidget& view = *form_->View();
        const QPoint at = view.mapTo(view.window(), QPoint(0, 0));
        return view.screen()
            ->grabWindow(view.window()->winId(), at.x(), at.y(), view.width(), view.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    int32_t LineTop(int32_t paragraph, int32_t line) {
        const TLine& l = *doc_->GetParagraph(paragraph)->Lines[static_cast<size_t>(line)];
        return LineOrigin(*doc_, l).Y - doc_->ScrollPos[1];
    }
    // The first paragraph from the given one with three lines or more.
    int32_t LongParagraph(int32_t from) {
        while (from + 1 < doc_->ParagraphCount() && doc_->GetParagraph(from)->Lines.size() < 3)
            ++from;
        return from;
    }
    int32_t LastLineInView() {
        int32_t last = 0;
        for (int32_t i = 0; i < doc_->ParagraphCount(); ++i)
            for (size_t k = 0; k < doc_->GetParagraph(i)->Lines.size(); ++k)
                if (LineTop(i, static_cast<int32_t>(k)) + 40 < form_->FViewHeight) last = i;
        return last;
    }

    // What the window shows equals a paint of the whole view, in its image and on screen.
    void ExpectShownAsAFreshPaint(const char* name) {
        const QImage image = form_->ViewImage().copy();
        const QImage shown = Shown();
        doc_->Repaint();
        form_->View()->repaint();
        EXPECT_TRUE(image == form_->ViewImage()) << name << ": the window's image";
        EXPECT_TRUE(shown == Shown()) << name << ": the screen";
    }

    test::TWindowlessFormServices services_;
    TPaintedRegion painted_;
    const int flashTime_ = QApplication::cursorFlashTime();
};

// Enter in the middle of the view, at the start, in the middle and at the end of a paragraph of
// several lines and at the last paragraph in view, Backspace joining two paragraphs, and typing
// that wraps: the window shows what a fresh paint of the whole view shows, and for a key in the
// middle of the view it paints the rows of the lines whose text changed and of the new ones,
// not those of the lines above the caret that stay as they were nor the view down to its bottom.
TEST_F(DocFormEditPaintTest, AKeyThatAddsALinePaintsWhatChangedAndMovesTheRest) {
    const struct {
        const char* Name;
        std::function<void()> Key;
        int32_t AddsParagraphs;
        // The most pixel rows at 100 % it paints; 0: the lines below leave the view.
        int32_t Rows;
    } cases[] = {
        {"Enter in the middle of the view",
         [this] {
             CaretAt(1, 20);
             Enter();
         },
         1, 60},
        {"Enter at the start of a paragraph",
         [this] {
             CaretAt(2, 0);
             Enter();
         },
         1, 36},
        {"Enter in the middle of a paragraph's third line",
         [this] {
             const int32_t p = LongParagraph(2);
             CaretAt(p, doc_->GetParagraph(p)->Lines[2]->FirstChar + 5);
             Enter();
         },
         1, 80},
        {"Enter at the end of a paragraph of several lines",
         [this] {
             const int32_t p = LongParagraph(0);
             CaretAt(p, doc_->GetParagraph(p)->CharCount() - 1);
             Enter();
         },
         1, 36},
        {"typing in a paragraph's first line that rewraps the lines below it",
         [this] {
             const TPar& p = *doc_->GetParagraph(LongParagraph(4));
             CaretAt(p.Index, 10);
             const size_t lines = p.Lines.size();
             while (p.Lines.size() == lines)
                 Press(Qt::Key_W, "w");
         },
         0, 90},
        {"Backspace joining two paragraphs",
         [this] {
             CaretAt(2, 0);
             Backspace();
         },
         -1, 36},
        {"typing that wraps onto a new line",
         [this] {
             const TPar& p = *doc_->GetParagraph(1);
             CaretAt(1, p.CharCount() - 2);
             const size_t lines = p.Lines.size();
             // Every key is checked; the last is the one that wraps.
             while (p.Lines.size() == lines)
                 Press(Qt::Key_W, "w");
         },
         0, 56},
        {"Enter at the last paragraph in view",
         [this] {
             CaretAt(LastLineInView(), 3);
             Enter();
         },
         1, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Open("paragraphs.rtf"));
    const int64_t width = form_->FViewWidth;
    // At 150 % and scrolled a little the lines round to other pixels; at 50 % the page is
    // narrower than the view.
    for (const int32_t zoom : {100, 150, 50})
        for (const auto& c : cases) {
            if (zoom != doc_->Zoom) {
                doc_->SetZoom(zoom);
                doc_->ArrangePages();
                doc_->ScrollTo(40, 30);
                doc_->Repaint();
                form_->View()->repaint();
            }
            const int32_t scrolled = doc_->ScrollPos[1];
            const int32_t paragraphs = doc_->ParagraphCount();
            c.Key();
            ASSERT_EQ(doc_->ParagraphCount(), paragraphs + c.AddsParagraphs) << c.Name;
            QApplication::processEvents();
            const int64_t area = painted_.Pixels();
            const QRegion painted = painted_.Painted;
            ExpectShownAsAFreshPaint(c.Name);
            if (zoom == 50) {
                // Enter and Backspace in the middle of the view leave the space beside the page
                // alone: the page's frame a pixel outside it is all they paint there.
                const gdi::TRect& page = doc_->Pages.front()->PixelBounds;
                const QRect columns(page.Left - doc_->ScrollPos[0] - 1, 0, page.Width() + 2,
                                    form_->FViewHeight);
                if (c.AddsParagraphs != 0 && c.Rows > 0 && doc_->ScrollPos[1] == scrolled)
                    EXPECT_TRUE(painted.subtracted(columns).isEmpty()) << c.Name;
                continue;
            }
            // A caret low in the view takes the moved lines out of it.
            const TDocPosition caret = doc_->Caret;
            if (c.Rows > 0 && doc_->ScrollPos[1] == scrolled &&
                LineTop(caret.Par, 0) < form_->FViewHeight * 3 / 4)
                EXPECT_LT(area, width * c.Rows * zoom / 100) << c.Name << " at " << zoom << " %";
        }
}

// One edit that changes a paragraph's text keeping its lines, and then adds a line to another
// paragraph lower down (a replacement in each): the first paragraph's new text is painted too.
TEST_F(DocFormEditPaintTest, AnEditOfTwoParagraphsPaintsBoth) {
    ASSERT_NO_FATAL_FAILURE(Open("paragraphs.rtf"));
    CaretAt(3, 0);
    TOperation op(doc_.get(), 0);
    doc_->BeginOperation(&op);
    TMemory letter, mark;
    letter.AppendString("x");
    mark.AppendString("\r");
    doc_->InsertPlainText(letter, {0, 3, 0, 0}, 0);
    const int32_t paragraphs = doc_->ParagraphCount();
    doc_->InsertPlainText(mark, {3, 5, 0, 0}, 0);
    doc_->EndOperation();
    ASSERT_EQ(doc_->ParagraphCount(), paragraphs + 1);
    doc_->ApplyPostActions();
    QApplication::processEvents();
    ExpectShownAsAFreshPaint("a letter in one paragraph, a paragraph mark in another");
}

// A section's header taken away in one operation (its slot emptied and its text deleted),
// and given back by undo: the pages' header bands change outside the lines the edit moved,
// and the window shows what a fresh paint shows.
TEST_F(DocFormEditPaintTest, AHeaderTakenAwayOrGivenBackIsPaintedOnItsPages) {
    ASSERT_NO_FATAL_FAILURE(Open("header.rtf"));
    CaretAt(doc_->ParagraphCount() - 1, 0);
    TSection* section = doc_->SectionsByPosition.front();
    TField* header = section->HeaderFooter[hfOddHeader];
    ASSERT_NE(header, nullptr);
    TDocRange range;
    ASSERT_TRUE(doc_->GetFieldRange(header, range));
    auto op = std::make_unique<TOperation>(doc_.get(), 0);
    doc_->BeginOperation(op.get());
    std::array<TField*, HEADER_FOOTER_SLOTS> texts = section->HeaderFooter;
    texts[hfOddHeader] = nullptr;
    doc_->SetSectionHeaders(section, texts);
    doc_->DeleteText(nullptr, {range.Start.Par, 0, 0, 0}, {range.End.Par + 1, 0, 0, 0},
                     TDoc::DeleteEndAsGiven);
    doc_->RequestRelayout(0);
    doc_->EndOperation();
    doc_->ApplyPostActions();
    doc_->CommitOperation(std::move(op));
    QApplication::processEvents();
    ExpectShownAsAFreshPaint("the header taken away");
    doc_->Undo(true);
    QApplication::processEvents();
    ExpectShownAsAFreshPaint("the header given back");
}

// The view grows while pages painted for its old size still wait to be shown, as when Print
// Preview takes the rulers away: with a zoom that follows the window's width, the window then
// shows the pages as laid out for its new size, no strip nor part of them as they were.
TEST_F(DocFormEditPaintTest, AViewThatChangesSizeShowsNothingPaintedForTheOldSize) {
    ASSERT_NO_FATAL_FAILURE(Open("three-pages.rtf"));
    doc_->SetZoomAndMode(doc_->Zoom, 1); // the page's width
    QApplication::processEvents();
    const int32_t zoom = doc_->Zoom;
    doc_->Repaint(); // painted, not shown yet
    form_->resize(form_->width() + 160, form_->height());
    QApplication::processEvents();
    ASSERT_NE(doc_->Zoom, zoom) << "the zoom follows the window";
    ExpectShownAsAFreshPaint("a wider view");
}

// The print preview shows the pages as printed: no caret blinks over them; back in the
// document it is there again.
TEST_F(DocFormEditPaintTest, ThePrintPreviewShowsNoCaret) {
    ASSERT_NO_FATAL_FAILURE(Open("paragraphs.rtf"));
    CaretAt(0, 2);
    ASSERT_FALSE(Shown() == form_->ViewImage()) << "the caret is drawn over the pages";
    doc_->SetPrintPreview(true);
    form_->UpdateCaret();
    QApplication::processEvents();
    EXPECT_TRUE(Shown() == form_->ViewImage());
    doc_->SetPrintPreview(false);
    form_->UpdateCaret();
    QApplication::processEvents();
    EXPECT_FALSE(Shown() == form_->ViewImage());
}

// Enter in numbered, justified paragraphs, whose numbers below change and whose lines spread
// to the full width unless they end the paragraph, and undoing it: what the window shows is
// still a fresh paint's pixels.
TEST_F(DocFormEditPaintTest, EnterInANumberedOrJustifiedParagraphShowsWhatAFreshPaintShows) {
    ASSERT_NO_FATAL_FAILURE(Open("list-justified.rtf"));
    ASSERT_GE(doc_->GetParagraph(1)->Lines.size(), 3u);
    ASSERT_TRUE(doc_->GetParagraph(1)->Label && doc_->GetParagraph(2)->Label);
    ASSERT_GE(doc_->GetParagraph(5)->Lines.size(), 3u);
    const auto enter = [this](int32_t paragraph, int32_t line, int32_t offset) {
        const TPar& p = *doc_->GetParagraph(paragraph);
        CaretAt(paragraph, offset < 0 ? p.CharCount() - 1
                                      : p.Lines[static_cast<size_t>(line)]->FirstChar + offset);
        Enter();
    };
    const struct {
        const char* Name;
        std::function<void()> Key;
    } cases[] = {
        {"Enter at the start of a numbered paragraph", [&] { enter(1, 0, 0); }},
        {"Enter in a numbered paragraph's third line", [&] { enter(2, 2, 4); }},
        {"Enter at the end of a numbered paragraph", [&] { enter(4, 0, -1); }},
        {"Enter at the start of a justified paragraph", [&] { enter(7, 0, 0); }},
        {"Enter in a justified paragraph's second line", [&] { enter(8, 1, 6); }},
        {"undoing it",
         [this] {
             doc_->Undo(true);
             painted_.Painted = QRegion();
         }},
    };
    for (const auto& c : cases) {
        c.Key();
        QApplication::processEvents();
        ExpectShownAsAFreshPaint(c.Name);
    }
}

// Lines that move with a table below them, and lines in a section of two columns, whose rows
// hold the other column too: what the window shows is still a fresh paint's pixels.
TEST_F(DocFormEditPaintTest, LinesBesideATableOrAColumnArePaintedAsAFreshPaintShowsThem) {
    ASSERT_NO_FATAL_FAILURE(Open("table-columns.rtf"));
    // Six paragraphs in two columns, two across the page, the table's two cells and its row
    // end, and two paragraphs more.
    int32_t table = 0;
    while (table < doc_->ParagraphCount() && !doc_->GetParagraph(table)->Format[paInTable])
        ++table;
    ASSERT_GE(table, 8);
    ASSERT_FALSE(doc_->GetParagraph(table + 3)->Format[paInTable]);
    const struct {
        const char* Name;
        int32_t Paragraph, Offset;
    } cases[] = {{"Enter in the first column", 1, 5},
                 {"Enter above the table", table - 2, 10},
                 {"Enter in the table", table + 1, 4},
                 {"Enter below the table", table + 3, 6}};
    for (const auto& c : cases) {
        CaretAt(c.Paragraph, c.Offset);
        Enter();
        QApplication::processEvents();
        ExpectShownAsAFreshPaint(c.Name);
    }
}

} // namespace
} // namespace vel
