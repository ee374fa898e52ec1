// The two rulers of a real document window on the offscreen platform, used with the mouse
// as a person uses them: each drag changes the document in one undo step, the guide line
// shows over the view only while the drag lasts, and a caret move that changes nothing on
// a ruler paints nothing.

#include "docwindow/gui/RulerControl.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/Load.h"
#include "tests/docwindow/WindowlessFormServices.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace vel {
namespace {

// Stands in for the program's services behind the window. It logs commands, sounds and status
// texts in call order, and the tests set Runs and Highlight to choose its answers.
struct TRulerRecordingServices : test::TWindowlessFormServices {
    uint32_t PersonalizeHighlight() const override { return Highlight; }
    uint32_t Highlight = 0;
    bool ExecuteCommand(int32_t id) override {
        // The id is logged before the answer is given, so a refused command still appears in
        // Commands.
        Commands.push_back(id);
        return Runs;
    }
    // The text is built from the id, so a test can predict the exact status message for a command.
    std::string CommandStatusText(int32_t id) override { return "reason of " + std::to_string(id); }
    void ShowStatusMessage(const std::string& text) override { Status.push_back(text); }
    void PlaySoundEvent(int32_t event) override { Sounds.push_back(event); }
    bool Runs = true;
    std::vector<int32_t> Commands, Sounds;
    std::vector<std::string> Status;
};

class RulerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    // Each test calls this first. It loads the RTF from memory into a fresh document and shows a
    // real window on it, with both rulers switched on and painted once, so a later Refresh
    // compares against a known state.
    void Open(std::string_view rtf) {
        // The whole options object is copied before the first change. TearDown takes a non-null
        // saved_ as the sign that there is something to restore.
        saved_ = std::make_unique<TOptions>(Options());
        Options().General.Measurements = muInch; // a grid of 1/16 in = 90 twips
        Options().NormalView.Ruler = Options().NormalView.VerRuler = true;
        SetMessageBoxService(&box_);
        SetDocFormServices(&services_);
        // The tab type is a global that outlives a test: the centre-tab test leaves it at
        // taCenter. Without this reset the result of the tab tests would depend on their order.
        FTabType = 0;
        doc_ = std::make_unique<TDoc>(false);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = dfRTF;
        // The span only views the caller's characters, so the text must stay alive until Load
        // returns.
        options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        ASSERT_TRUE(doc_->Load(options));
        form_ = std::make_unique<TDocForm>(*doc_);
        form_->resize(640, 420);
        form_->show();
        // Pending show and resize events have to be handled before the layout is updated, because
        // the tests work out mouse positions from the rulers' final geometry.
        QApplication::processEvents();
        form_->UpdateLayout();
        ASSERT_TRUE(form_->Ruler->isVisible());
        ASSERT_TRUE(form_->VerRuler->isVisible());
        form_->Ruler->repaint();
        form_->VerRuler->repaint();
    }
    void TearDown() override {
        // The form goes first because it was built on a reference to the document. Both go before
        // the services are unregistered, so neither outlives the services while closing.
        form_.reset();
        doc_.reset();
        SetDocFormServices(nullptr);
        SetMessageBoxService(nullptr);
        if (saved_) Options() = *saved_;
    }

    // Takes a position in the widget's own coordinates and delivers the event synchronously, so
    // its effects can be checked on the next line. "buttons" is what is held down during the event
    // and "button" what caused it: a move has no causing button, and a release no longer holds
    // one. The position may lie outside the widget, as during a captured drag.
    void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
              Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    void Click(QWidget* w, QPoint at) {
        Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Press, two steps of the pointer and the release, as a hand drags.
    void Drag(QWidget* w, QPoint from, QPoint to) {
        Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, Qt::NoButton);
        Send(w, QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton);
        // Sampled while the button is still down, since the release hides the guide line.
        // ExpectOneUndoStep reads this value later.
        guidesDuringDrag_ = form_->FRulerGuides.Shown;
        Send(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    TRuler& Horizontal() { return form_->Ruler->Control(); }
    // Tests give horizontal positions as this left edge of the text plus Px of a distance in
    // twips, so they don't depend on the window's layout or the screen's resolution.
    int32_t TextLeft() { return Horizontal().Geometry.TextZone.Left; }
    int32_t Px(int32_t twips) { return RulerPix(Horizontal().Snapshot, twips); }
    const TParFormat& Format(int32_t paragraph) { return doc_->GetParagraph(paragraph)->Format; }
    // One undo step was recorded, and undoing it gives the value back.
    template <class Read> void ExpectOneUndoStep(size_t before, Read read, int32_t original) {
        // Call this after a Drag, with the undo count taken before it. It undoes the change, so
        // checks of the new value must come first; "read" is a callable so that the value is
        // fetched again after the undo.
        EXPECT_EQ(doc_->UndoList.size(), before + 1);
        EXPECT_TRUE(guidesDuringDrag_) << "the guide line showed during the drag";
        EXPECT_FALSE(form_->FRulerGuides.Shown) << "and went with the release";
        doc_->Undo(true);
        EXPECT_EQ(read(), original);
    }

    TRecordingMessageBox box_;
    TRulerRecordingServices services_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
    std::unique_ptr<TOptions> saved_;
    bool guidesDuringDrag_ = false;
};

// The first paragraph has a tab stop at 1440 twips (one inch) and no indent, the second an indent
// of 1440 and no tab. The difference shows which paragraph a drag changed and gives a caret move
// something to change on the ruler.
constexpr std::string_view kTwoParagraphs = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\pard\tx1440 first paragraph\par\pard\li1440 second paragraph\par})";

TEST_F(RulerControlTest, LeftIndentDragMovesBothMarkers) {
    Open(kTwoParagraphs);
    const TRulerMetrics& m = RulerMetrics();
    const size_t before = doc_->UndoList.size();
    // Pressing just below BandEnd takes the marker that moves both indents; the hanging test
    // presses just above it. The target of 720 twips is 8 grid steps of 90, so snapping absorbs
    // the rounding to pixels and the result can be compared exactly.
    Drag(form_->Ruler, {TextLeft(), m.BandEnd + 2}, {TextLeft() + Px(720), m.BandEnd + 2});
    EXPECT_EQ(Format(0)[paLeftIndent], 720);
    EXPECT_EQ(Format(0)[paFirstIndent], 0);
    EXPECT_EQ(Format(1)[paLeftIndent], 1440) << "only the caret's paragraph";
    EXPECT_EQ(Horizontal().Snapshot.CaretFormat[paLeftIndent], 720) << "the ruler follows";
    ExpectOneUndoStep(
        before, [&] { return Format(0)[paLeftIndent]; }, 0);
}

TEST_F(RulerControlTest, HangingMarkerDragKeepsTheFirstLine) {
    Open(kTwoParagraphs);
    const TRulerMetrics& m = RulerMetrics();
    const size_t before = doc_->UndoList.size();
    Drag(form_->Ruler, {TextLeft(), m.BandEnd - 2}, {TextLeft() + Px(720), m.BandEnd - 2});
    EXPECT_EQ(Format(0)[paLeftIndent], 720);
    // The first-line indent is relative to the left indent, so 720 - 720 = 0 leaves the first line
    // where it was.
    EXPECT_EQ(Format(0)[paFirstIndent], -720);
    ExpectOneUndoStep(
        before, [&] { return Format(0)[paFirstIndent]; }, 0);
}

TEST_F(RulerControlTest, TabDraggedOffTheRulerIsRemoved) {
    Open(kTwoParagraphs);
    const size_t before = doc_->UndoList.size();
    const int32_t y = Horizontal().Geometry.TextZone.Bottom - 2;
    Drag(form_->Ruler, {TextLeft() + Px(1440) + 1, y}, {TextLeft() + Px(1440), 60});
    // paTabs is a table number that TabManager resolves, and -1 means no table: the paragraph's
    // single stop is gone.
    EXPECT_EQ(Format(0)[paTabs], -1);
    EXPECT_FALSE(form_->FRulerGuides.Shown);
    EXPECT_EQ(doc_->UndoList.size(), before + 1);
    doc_->Undo(true);
    const TTabTable* table = TabManager()->Table(Format(0)[paTabs]);
    ASSERT_TRUE(table);
    EXPECT_EQ(TabPosition((*table)[0]), 1440);
}

TEST_F(RulerControlTest, ClickAddsACentreTab) {
    Open(kTwoParagraphs);
    Click(form_->Ruler, {10, 10}); // the tab-type button: left becomes centre
    ASSERT_EQ(FTabType, taCenter);
    // Counted after the click on the type button, so the one new step belongs to the tab stop
    // alone.
    const size_t before = doc_->UndoList.size();
    Click(form_->Ruler, {TextLeft() + Px(2880), 8});
    ASSERT_EQ(doc_->UndoList.size(), before + 1);
    const TTabTable* table = TabManager()->Table(Format(0)[paTabs]);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Count(), 2);
    // The existing stop at 1440 keeps index 0 and the new one follows it. 2880 is 32 grid steps of
    // 90, so the position is exact.
    EXPECT_EQ(TabPosition((*table)[1]), 2880);
    EXPECT_EQ(TabAlignment((*table)[1]), taCenter);
    doc_->Undo(true);
    EXPECT_EQ(TabManager()->Table(Format(0)[paTabs])->Count(), 1);
}

TEST_F(RulerControlTest, TabTypeButtonCyclesThroughFiveTypes) {
    Open(kTwoParagraphs);
    for (int32_t k = 1; k <= 5; ++k) {
        Click(form_->Ruler, {10, 10});
        // Starting from 0, the five clicks give 1, 2, 3, 4 and then 0 again.
        EXPECT_EQ(FTabType, k % 5);
    }
    EXPECT_EQ(services_.Sounds, std::vector<int32_t>(5, seRulerTabSwitch));
}

TEST_F(RulerControlTest, MarginDragStopsAtItsLimit) {
    Open(kTwoParagraphs);
    const size_t before = doc_->UndoList.size();
    auto left = [&] { return doc_->Sections.front()->PageSetup[psLeft]; };
    const int32_t original = left();
    const int32_t right = doc_->Sections.front()->PageSetup[psRight];
    const int32_t width = doc_->Sections.front()->PageSetup[psWidth];
    // The press one pixel left of the text takes the margin's edge. The 2000 pixels to the right
    // go far beyond what the page allows, so the limit decides the result, not the pointer.
    Drag(form_->Ruler, {TextLeft() - 1, 10}, {TextLeft() + 2000, 10});
    // The left margin may grow until the text between the margins is kRulerMinTextWidth wide; the
    // right margin stays as it was.
    EXPECT_EQ(left(), width - right - kRulerMinTextWidth);
    ExpectOneUndoStep(before, left, original);
}

TEST_F(RulerControlTest, ColumnGripMovesTheBoundary) {
    Open(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\cols2\colno1\colw4000\colsr720\colno2\colw4640\pard one\par})");
    TSection& section = *doc_->Sections.front();
    // The drag below needs two columns with widths of their own, so the test stops here if the RTF
    // was not read that way.
    ASSERT_EQ(section.Format[sfColumnCount], 2);
    ASSERT_EQ(section.Format[sfEqualColumns], 0);
    const int32_t first = section.Format.Column(0, clWidth);
    const int32_t second = section.Format.Column(1, clWidth);
    const int32_t gap = section.Format.Column(0, clGap);
    const size_t before = doc_->UndoList.size();
    // The grip is in the middle of the gap: 4000 + 720 / 2 = 4360 twips from the text's left edge.
    const int32_t centre = TextLeft() + Px(first + gap / 2);
    // The first column goes from 4000 to about 4720. These widths are not multiples of the 90-twip
    // grid, so snapping may shift the result by half a step, hence the tolerance of 45.
    Drag(form_->Ruler, {centre, 10}, {centre + Px(720), 10});
    // 720 twips to the right, to the grid of 1/16 in.
    EXPECT_NEAR(section.Format.Column(0, clWidth), first + 720, 45);
    // What one column gains the other loses: the sum stays 4000 + 4640 = 8640.
    EXPECT_EQ(section.Format.Column(0, clWidth) + section.Format.Column(1, clWidth),
              first + second);
    ExpectOneUndoStep(
        before, [&] { return section.Format.Column(0, clWidth); }, first);
}

TEST_F(RulerControlTest, DoubleClickOnTheVerticalRulerOpensPageSettings) {
    Open(kTwoParagraphs);
    Send(form_->VerRuler, QEvent::MouseButtonDblClick, {12, 200}, Qt::LeftButton);
    EXPECT_EQ(services_.Commands, std::vector<int32_t>{PageSettingsCommand});
    EXPECT_TRUE(services_.Status.empty());
    // A command that cannot run now says why, as its greyed menu item does.
    services_.Runs = false;
    Send(form_->VerRuler, QEvent::MouseButtonDblClick, {12, 200}, Qt::LeftButton);
    EXPECT_EQ(services_.Status,
              std::vector<std::string>{"reason of " + std::to_string(PageSettingsCommand)});
}

TEST_F(RulerControlTest, DoubleClickOnACellBoundaryOpensTableProperties) {
    Open(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\pard before\par
\trowd\trgaph108\cellx2880\cellx5760\cellx8640
\pard\intbl a\cell b\cell c\cell\row
\pard after\par})");
    // Each cell is a paragraph of its own: 0 is "before", 1 is "a" and 2 is "b". The caret must be
    // in the table for the ruler to show its cells.
    doc_->SetCaret(2, 0, -1, TDoc::cpClearSelection); // "b"
    // Refresh takes up the new caret position and repaint draws it at once, so the geometry read
    // below belongs to the table.
    form_->Ruler->Refresh();
    form_->Ruler->repaint();
    const TRuler& ruler = form_->Ruler->Control();
    ASSERT_GE(ruler.Geometry.CellRectCount, 2);
    const gdi::TRect block = ruler.Geometry.CellRects[1];
    const QPoint at((block.Left + block.Right) / 2, (block.Top + block.Bottom) / 2);
    // Confirms that the middle of the block really hits a cell boundary, so a failure further down
    // concerns the double click and not the aim.
    ASSERT_EQ(ruler.HitTest({at.x(), at.y()}).Hit, rhCellBoundary);
    Send(form_->Ruler, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(services_.Commands, std::vector<int32_t>{TablePropertiesCommand});
}

TEST_F(RulerControlTest, CaretMoveRepaintsOnlyWhatChanged) {
    Open(kTwoParagraphs);
    // Refresh tells whether something has to be painted. Open has already painted both rulers, so
    // even the first call finds no change.
    EXPECT_FALSE(form_->Ruler->Refresh());
    EXPECT_FALSE(form_->Ruler->Refresh()) << "same paragraph, nothing to paint";
    EXPECT_FALSE(form_->VerRuler->Refresh());
    doc_->SetCaret(1, 2, -1, TDoc::cpClearSelection);
    EXPECT_TRUE(form_->Ruler->Refresh()) << "other indents";
    EXPECT_FALSE(form_->VerRuler->Refresh()) << "the vertical ruler shows nothing of them";
}

TEST_F(RulerControlTest, ADragPastTheRulersEndScrollsTheView) {
    Open(kTwoParagraphs);
    int64_t now = 1000;
    // The clock reads the local variable, so the test moves time by adding to it and calls the
    // tick itself instead of waiting for a timer.
    form_->Ruler->AutoScrollClock().Clock = [&] { return now; };
    const TRulerMetrics& m = RulerMetrics();
    const int32_t y = m.BandEnd + 2;
    const int32_t startScroll = doc_->ScrollPos[0];
    Send(form_->Ruler, QEvent::MouseButtonPress, {TextLeft(), y}, Qt::LeftButton);
    Send(form_->Ruler, QEvent::MouseMove, {TextLeft() + 20, y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(form_->Ruler->AutoScrolling()) << "inside the ruler nothing scrolls";
    Send(form_->Ruler, QEvent::MouseMove, {form_->Ruler->width() + 30, y}, Qt::LeftButton,
         Qt::NoButton);
    EXPECT_TRUE(form_->Ruler->AutoScrolling());
    now += 3 * TAutoScrollClock::kAutoScrollTickMs;
    form_->Ruler->AutoScrollTick();
    EXPECT_GT(doc_->ScrollPos[0], startScroll);
    EXPECT_EQ(Horizontal().Snapshot.ScrollPos[0], doc_->ScrollPos[0]) << "the ruler followed";
    // Counted after the scrolling and before the release, which shows that the release is what
    // records the single step.
    const size_t before = doc_->UndoList.size();
    Send(form_->Ruler, QEvent::MouseButtonRelease, {form_->Ruler->width() + 30, y}, Qt::NoButton);
    EXPECT_FALSE(form_->Ruler->AutoScrolling());
    EXPECT_EQ(doc_->UndoList.size(), before + 1);
    // The exact indent depends on how far the view scrolled, so the test asks only that it grew.
    EXPECT_GT(Format(0)[paLeftIndent], 0);
}

TEST_F(RulerControlTest, WhilePrintingTheRulersShowTheFrozenImage) {
    Open(kTwoParagraphs);
    QImage frozen(2000, 2000, QImage::Format_RGB32);
    frozen.fill(QColor(0, 0, 255));
    // The image's corner lies 5 pixels up and left of the ruler's, and its 2000 x 2000 pixels
    // cover the whole ruler. It is passed by pointer, so it must be unset before the local image
    // goes out of scope.
    SetFrozenMainWindowImage(&frozen, form_->Ruler->mapToGlobal(QPoint(0, 0)) - QPoint(5, 5));
    doc_->SetCaret(1, 2, -1, TDoc::cpClearSelection);
    EXPECT_FALSE(form_->Ruler->Refresh()) << "no snapshot while the image is frozen";
    const QImage shown = form_->Ruler->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(0, 0, 255));
    SetFrozenMainWindowImage(nullptr, {});
    // The refused Refresh did not take up the caret's move, so the change is still there to be
    // found once the image is gone.
    EXPECT_TRUE(form_->Ruler->Refresh()) << "the other paragraph's indents show afterwards";
    EXPECT_NE(form_->Ruler->grab().toImage().pixelColor(10, 10), QColor(0, 0, 255));
}

TEST_F(RulerControlTest, QuickPersonalizationFramesTheRulers) {
    Open(kTwoParagraphs);
    const QColor red(255, 0, 0);
    const int32_t middle = form_->Ruler->height() / 2;
    // Checks the plain ruler first, so that the red found later can come only from the highlight.
    EXPECT_NE(form_->Ruler->grab().toImage().pixelColor(1, middle), red);
    services_.Highlight = 8;
    for (QWidget* ruler :
         {static_cast<QWidget*>(form_->Ruler), static_cast<QWidget*>(form_->VerRuler)}) {
        const QImage framed = ruler->grab().toImage();
        EXPECT_EQ(framed.pixelColor(0, 0), red);
        EXPECT_EQ(framed.pixelColor(1, framed.height() / 2), red);
        // The pixels sampled at each side are one in from the edge, so a frame one pixel wide
        // would fail.
        EXPECT_EQ(framed.pixelColor(framed.width() - 2, framed.height() / 2), red);
    }
}

} // namespace
} // namespace vel
