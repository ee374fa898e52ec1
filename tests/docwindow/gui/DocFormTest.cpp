// The document window as a real widget on Qt's offscreen platform: a document read from an
// RTF file paints its first page, scrolls with its scroll bar, hit-tests points of its view
// and sizes its parts by the options.

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "core/CharTables.h"
#include "engine/ops/ConvertText.h"
#include "engine/ops/Operation.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/LangManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

namespace vel {
namespace {

// Records what the window asks of the program.
class TRecordingServices : public test::TWindowlessFormServices {
public:
    std::vector<int32_t> Commands, Sounds;
    std::vector<TDoc*> Closed, Saved;
    bool SaveSucceeds = false;
    bool ExecuteCommandWithParam(int32_t id, const std::any& param) override {
        Commands.push_back(id);
        if (const auto* step = std::any_cast<TZoomStepParam>(&param); step && Doc)
            ApplyZoomStep(*Doc, *step);
        return true;
    }
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }
    bool SaveDocument(TDoc& doc) override {
        Saved.push_back(&doc);
        return SaveSucceeds;
    }
    void CloseDocument(TDoc& doc) override { Closed.push_back(&doc); }
    TDoc* Doc = nullptr;
};

class DocFormTest : public test::DocWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", services_));
        services_.Doc = doc_.get();
    }

    // The view's pixel at a document point.
    QRgb PixelAt(gdi::TPoint document) {
        const QImage& image = form_->ViewImage();
        return image.pixel(document.X - doc_->ScrollPos[0], document.Y - doc_->ScrollPos[1]);
    }
    // Dark pixels of the view inside a rectangle of document pixels.
    int32_t InkIn(const gdi::TRect& r) {
        const QImage& image = form_->ViewImage();
        int32_t n = 0;
        for (int32_t y = std::max(0, r.Top - doc_->ScrollPos[1]);
             y < std::min(image.height(), r.Bottom - doc_->ScrollPos[1]); ++y)
            for (int32_t x = std::max(0, r.Left - doc_->ScrollPos[0]);
                 x < std::min(image.width(), r.Right - doc_->ScrollPos[0]); ++x)
                n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    }
    TRecordingServices services_;
};

TEST_F(DocFormTest, OpensShowingItsFirstPagePainted) {
    ASSERT_GE(doc_->Pages.size(), 1u);
    EXPECT_EQ(doc_->View, form_.get());
    EXPECT_FALSE(doc_->Flag(flHidden)) << "a document with a window records its edits";
    const QImage& image = form_->ViewImage();
    ASSERT_EQ(image.size(), QSize(form_->FViewWidth, form_->FViewHeight));
    const gdi::TRect page = doc_->GetPageRect(0);
    EXPECT_EQ(page.Width(), 384); // 4 inches at 96 dpi
    // White paper with the first line's text on it, grey around the page.
    EXPECT_EQ(PixelAt({page.Left + 5, page.Top + 5}) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(InkIn({page.Left + 48, page.Top + 48, page.Right - 48, page.Top + 70}), 20);
    EXPECT_NE(PixelAt({page.Left - 3, page.Top + 20}) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DocFormTest, VerticalScrollBarBringsPageThreeIntoView) {
    doc_->PaginateAll();
    doc_->ArrangePages();
    ASSERT_GE(doc_->Pages.size(), 3u);
    QScrollBar& bar = *form_->VerScrlBar95;
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.maximum(), doc_->ViewSize[1] - form_->FViewHeight);
    const gdi::TRect third = doc_->GetPageRect(2);
    bar.setValue(third.Top);
    EXPECT_EQ(doc_->ScrollPos[1], std::min(third.Top, bar.maximum()));
    EXPECT_EQ(doc_->GetLastVisiblePage(), 2);
    form_->View()->repaint();
    // The third page's first line is painted at the view's top.
    EXPECT_GT(InkIn({third.Left + 48, third.Top + 48, third.Right - 48, third.Top + 70}), 20);
    // A click beside the thumb moves by nine tenths of the view, not by a whole view.
    bar.setValue(0);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(doc_->ScrollPos[1], form_->FViewHeight * 90 / 100);
}

TEST_F(DocFormTest, ScrollingMovesThePaintedPixelsToWhereAFreshPaintPutsThem) {
    doc_->PaginateAll();
    doc_->ArrangePages();
    QScrollBar& bar = *form_->VerScrlBar95;
    const auto freshPaint = [&] {
        doc_->Repaint();
        form_->View()->repaint();
        return form_->ViewImage().copy();
    };
    // Short moves both ways, one longer than the view, and a move while a change waits to be
    // painted: what moved and the strip painted anew equal a paint of the whole view.
    for (int to : {37, 150, 101, 101 + form_->FViewHeight, 60, 240}) {
        if (to == 240) {
            const TDocRange first{{0, 0, 0, 0}, {0, 3, 0, 0}};
            doc_->Selection->SetSingle(0, 0, 0, 3);
            doc_->RepaintFragment(&first, nullptr);
        }
        bar.setValue(to);
        form_->View()->repaint();
        const QImage moved = form_->ViewImage().copy();
        EXPECT_TRUE(moved == freshPaint()) << "scrolled to " << to;
    }
}

// Page Down moves the caret a screen down and the window with it: the scroll bar and the
// painted pixels follow the document's new position.
TEST_F(DocFormTest, PageDownScrollsTheWindowWithTheCaret) {
    doc_->PaginateAll();
    doc_->ArrangePages();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(form_->View(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(form_->View(), &release);
    QApplication::processEvents();
    ASSERT_GT(doc_->ScrollPos[1], 0);
    EXPECT_EQ(form_->VerScrlBar95->value(), doc_->ScrollPos[1]);
    form_->View()->repaint();
    const QImage shown = form_->ViewImage().copy();
    doc_->Repaint();
    form_->View()->repaint();
    EXPECT_TRUE(shown == form_->ViewImage()) << "the window shows where the document stands";
}

TEST_F(DocFormTest, ThumbDragShowsThePageTipThatNeverNarrows) {
    doc_->PaginateAll();
    doc_->ArrangePages();
    form_->ShowPageTip(doc_->GetPageRect(2).Top);
    QLabel* tip = form_->PageTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), "Page 3");
    const int width = tip->width();
    form_->ShowPageTip(0);
    EXPECT_EQ(tip->text(), "Page 1");
    EXPECT_GE(tip->width(), width);
    // The scroll position moves only when the thumb is released.
    EXPECT_EQ(doc_->ScrollPos[1], 0);
    form_->HidePageTip();
    EXPECT_EQ(form_->PageTipWindow(), nullptr);
}

TEST_F(DocFormTest, ACaretPlacedWhileHiddenComesIntoViewOnceShown) {
    doc_->PaginateAll();
    doc_->ArrangePages();
    form_->hide();
    const int32_t par = doc_->StoryCounts[0] - 1;
    TDocPosition last{par, doc_->GetParagraph(par)->CharCount() - 1};
    doc_->LocatePosition(last, false);
    ASSERT_EQ(last.Page, 2);
    doc_->PushFlagOn(flKeepView);
    doc_->SetCaretPosition(last, 0);
    doc_->PopFlag();
    form_->ScrollToCaretWhenShown();
    EXPECT_TRUE(form_->CaretScrollPending());
    EXPECT_EQ(doc_->ScrollPos[1], 0) << "nothing scrolls for a window without its size";
    form_->show();
    QApplication::processEvents();
    EXPECT_FALSE(form_->CaretScrollPending());
    EXPECT_GT(doc_->ScrollPos[1], 0);
    EXPECT_TRUE(doc_->IsCaretVisible());
    EXPECT_EQ(form_->VerScrlBar95->value(), doc_->ScrollPos[1]);

    // A scroll by the user before the window shows wins over the caret.
    form_->hide();
    form_->ScrollToCaretWhenShown();
    form_->VerScrlBar95->setValue(0);
    form_->show();
    QApplication::processEvents();
    EXPECT_EQ(doc_->ScrollPos[1], 0);
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int32_t Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// A window whose caret does not blink (the desktop's wish).
class SteadyCaretDocFormTest : public DocFormTest {
protected:
    void SetUp() override {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        DocFormTest::SetUp();
    }
    void TearDown() override {
        DocFormTest::TearDown();
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }
    const int flashTime_ = QApplication::cursorFlashTime();
};

// A focused window with its caret lit and nothing to do paints nothing while the event loop
// idles (a second in all): painting the view hides and shows the caret, which must not ask for
// the next paint. With the blink stopped, no paint at all is due.
TEST_F(SteadyCaretDocFormTest, AnIdleWindowPaintsNothing) {
    form_->activateWindow();
    form_->View()->setFocus();
    form_->UpdateCaret();
    QApplication::processEvents();
    ASSERT_TRUE(form_->HasFocus());
    for (const bool afterAnEdit : {false, true}) {
        if (afterAnEdit) {
            doc_->SetCaret(0, 3);
            form_->UpdateCaret();
            doc_->Repaint();
        }
        // What the open or the edit asked for is painted first.
        form_->View()->repaint();
        TPaintCounter counter(*form_->View());
        QEventLoop idle;
        QTimer::singleShot(500, &idle, &QEventLoop::quit);
        idle.exec();
        EXPECT_EQ(counter.Paints, 0) << (afterAnEdit ? "after an edit" : "after opening");
    }
}

TEST_F(DocFormTest, HitTestFindsTheCharacterUnderAClick) {
    // "First page: the quick brown fox": character 6 is the "p" of "page".
    for (int32_t i : {0, 6, 12}) {
        const gdi::TPoint at = CharCentre(0, i);
        TDocHitInfo info;
        EXPECT_FALSE(form_->HitTest(at.X, at.Y, info));
        EXPECT_EQ(info.CharPos.Par, 0) << i;
        EXPECT_EQ(info.CharPos.Offset, i) << i;
        EXPECT_TRUE(info.InText && info.InLine) << i;
        EXPECT_EQ(info.Pos.Page, 0);
    }
    // After scrolling the same client point lies elsewhere in the document.
    form_->ScrollView(0, 40);
    const gdi::TPoint moved = CharCentre(0, 6);
    TDocHitInfo info;
    form_->HitTest(moved.X, moved.Y, info);
    EXPECT_EQ(info.CharPos.Offset, 6);
}

TEST_F(DocFormTest, MagnifierZoomsAroundThePointThroughTheZoomCommand) {
    const gdi::TPoint at = CharCentre(0, 6);
    form_->ZoomAtPoint(at.X, at.Y, true, Qt::NoModifier);
    ASSERT_EQ(services_.Commands, std::vector<int32_t>{ZoomStepCommand});
    EXPECT_EQ(doc_->Zoom, 125);
    EXPECT_EQ(services_.Sounds.back(), seMagnifierEnlarge);
    // The line stays under the pointer (the page, narrower than the view, stays centred).
    TDocHitInfo info;
    form_->HitTest(at.X, at.Y, info);
    EXPECT_EQ(info.CharPos.Par, 0);
    EXPECT_TRUE(info.InLine);
    form_->ZoomAtPoint(at.X, at.Y, false, Qt::ControlModifier);
    EXPECT_EQ(doc_->Zoom, 115);
}

TEST_F(DocFormTest, CloseAsksAboutAModifiedDocument) {
    QCloseEvent unmodified;
    QApplication::sendEvent(form_.get(), &unmodified);
    EXPECT_EQ(services_.Closed.size(), 1u);
    EXPECT_TRUE(box_.Asked.empty());
    doc_->Modified = 1;
    struct Case {
        uint16_t Answer;
        bool SaveSucceeds;
        bool Closes;
    } cases[] = {
        {mrCancel, false, false}, {mrYes, false, false}, {mrYes, true, true}, {mrNo, false, true}};
    for (const Case& c : cases) {
        services_.Closed.clear();
        services_.Sounds.clear();
        box_.Answers = {c.Answer};
        services_.SaveSucceeds = c.SaveSucceeds;
        QCloseEvent event;
        QApplication::sendEvent(form_.get(), &event);
        EXPECT_EQ(services_.Closed.size(), c.Closes ? 1u : 0u) << c.Answer;
        EXPECT_EQ(services_.Sounds,
                  c.Closes ? std::vector<int32_t>{seDocumentClosed} : std::vector<int32_t>{})
            << c.Answer;
    }
}

TEST_F(DocFormTest, ScrollBarOptionDecidesTheBars) {
    Options().NormalView.ScrollBars = 1; // horizontal only
    form_->UpdateLayout();
    EXPECT_FALSE(form_->VerScrlBar95->isVisible());
    EXPECT_FALSE(form_->NavPanel->isVisible());
    Options().NormalView.ScrollBars = 3;
    form_->UpdateLayout();
    EXPECT_TRUE(form_->VerScrlBar95->isVisible());
    EXPECT_TRUE(form_->NavPanel->isVisible());
    EXPECT_EQ(form_->FViewWidth, form_->ClientRect().Width() - form_->VerScrlBar95->width());
}

// Text retyped on the Russian layout takes the Cyrillic variant of its font and the Russian
// language; the window goes on painting the page and its text after that, and after undo.
TEST_F(DocFormTest, PaintsThePageAfterAKeyboardLayoutConversion) {
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru"}; }, [] { return 0; }});
    SetConversionLayoutManager(&layouts);
    const gdi::TRect page = doc_->GetPageRect(0);
    const gdi::TRect firstLine{page.Left + 48, page.Top + 48, page.Right - 48, page.Top + 70};
    ASSERT_GT(InkIn(firstLine), 20);
    doc_->Selection->SetSingle(0, 0, 0, 6);
    doc_->Caret = {0, 6, 0, 0};
    doc_->UpdateSelectionFormat();
    TConvertTextRequest request;
    request.LayoutMode = 2;
    request.SourceLayout = 0;
    request.TargetLayout = 1;
    uint8_t kind = ckKeyboardLayout;
    uint16_t flags = kConvertRestoreSelection;
    const TPerformResult result =
        doc_->Perform(otConvertText, {doc_->Selection, nullptr, &kind, &flags, &request});
    SetConversionLayoutManager(nullptr);
    ASSERT_EQ(result, TPerformResult::Done);
    for (bool undone : {false, true}) {
        if (undone) doc_->Undo(true);
        QApplication::processEvents();
        form_->View()->repaint();
        EXPECT_FALSE(doc_->Flag(flNoRepaint)) << undone;
        EXPECT_FALSE(doc_->Flag(flDeferPainting)) << undone;
        EXPECT_GE(doc_->Pages.size(), 1u) << undone;
        EXPECT_EQ(PixelAt({page.Left + 5, page.Top + 5}) & 0xFFFFFF, 0xFFFFFFu) << undone;
        EXPECT_NE(PixelAt({page.Left - 3, page.Top + 20}) & 0xFFFFFF, 0xFFFFFFu) << undone;
        EXPECT_GT(InkIn(firstLine), 20) << undone;
    }
}

} // namespace
} // namespace vel
