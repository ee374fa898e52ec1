// A column border of a table dragged in a real document window: the drag shows its line over
// the pages, the release changes every row's edge in one undo step, and Esc (cancel mode)
// ends the drag with the table as it was.

#include "docwindow/gui/DocForm.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/Operation.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace vel {
namespace {

// Drags the border between the first two columns of a two-row table and checks the cell edges, the
// undo list and the pixels shown. The fixture loads this RTF into a shown window and keeps
// pointers to both rows, through which each test reads the edges before and after. FirstBorder
// finds the place to press and its hit record. Two tests hand these to the window's drag methods
// in the order begin, track, end or cancel; the last sends mouse events and leaves that order to
// the window. Both rows start with the same edges, 1440, 2880 and 4320 twips, so a change to one
// row alone would show.
constexpr std::string_view kTwoRowTable = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
\pard before\par
\trowd\cellx1440\cellx2880\cellx4320
\pard\intbl a\cell b\cell c\cell\row
\trowd\cellx1440\cellx2880\cellx4320
\pard\intbl d\cell e\cell f\cell\row
\pard after\par})";

class DocFormDrags : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    void SetUp() override {
        // The options are shared by the whole test program and the next lines change them, so
        // TearDown puts this copy back.
        saved_ = std::make_unique<TOptions>(Options());
        Options().General.Measurements = 1; // inches: a grid of 90 twips
        SetMessageBoxService(&box_);
        doc_ = std::make_unique<TDoc>(false);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = dfRTF;
        options.Data =
            std::span(reinterpret_cast<const uint8_t*>(kTwoRowTable.data()), kTwoRowTable.size());
        ASSERT_TRUE(doc_->Load(options));
        form_ = std::make_unique<TDocForm>(*doc_);
        form_->resize(520, 420);
        form_->show();
        QApplication::processEvents();
        form_->UpdateLayout();
        form_->View()->repaint();
        TDocRange range;
        // Paragraph 0 is "before", so paragraph 1 is the first one inside the table.
        const std::vector<TTableRow*>* rows = doc_->GetTableRows(1, range);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 2u);
        // Copies the pointers, not the rows, which stay the document's. FirstBorders reads through
        // them after a drag and after its undo, so the edit has to change these same row objects.
        rows_ = *rows;
    }
    void TearDown() override {
        // The window refers to the document and so is destroyed first.
        form_.reset();
        doc_.reset();
        SetMessageBoxService(nullptr);
        Options() = *saved_;
    }

    // The client point on the border right of the first row's first cell, and its hit.
    gdi::TPoint FirstBorder(TDocHitInfo& hit) {
        const TBox* cell = nullptr;
        // Searches the box tree depth first. Found is a reference to the local pointer, so the
        // first match is seen at every level of the recursion and is not overwritten by a later
        // one.
        struct TFind {
            const TTableRow* Row;
            const TBox*& Found;
            void Visit(const TBox& box) {
                for (const TBox* child : box.Children) {
                    // The kind is tested before the casts, which are valid only for cell boxes.
                    if (!Found && child->Kind == bkCell && child->IsRealCell() &&
                        static_cast<const TCellBox*>(child)->Row == Row &&
                        static_cast<const TCellBox*>(child)->CellIndex == 0)
                        Found = child;
                    Visit(*child);
                }
            }
        } find{rows_.front(), cell};
        for (const TPage* page : doc_->Pages)
            find.Visit(*page);
        // Not an ASSERT, because gtest's fatal checks return without a value and cannot be used in
        // a function that returns one.
        EXPECT_NE(cell, nullptr);
        const gdi::TPoint at = cell->LocalToGlobal({0, 0});
        // Halfway down the cell's right edge, clear of the corners where row borders meet the
        // column's.
        const gdi::TPoint client = form_->DocToClient(
            {at.X + cell->PixelBounds.Width(), at.Y + cell->PixelBounds.Height() / 2});
        form_->HitTest(client.X, client.Y, hit);
        EXPECT_TRUE(hit.BorderKind == 4 || hit.BorderKind == 5);
        return client;
    }
    std::vector<int32_t> FirstBorders() const {
        return {rows_[0]->Format.Cells[0].RightEdge, rows_[1]->Format.Cells[0].RightEdge};
    }
    // The view as shown, the drag's feedback included, at a client point.
    QRgb ShownPixel(gdi::TPoint client) {
        // grab() paints the view into a picture whose origin is the view's corner, so the view's
        // offset within the client area is subtracted. The mask drops the alpha byte, which leaves
        // white paper as 0xFFFFFF.
        const QImage shown = form_->View()->grab().toImage();
        return shown.pixel(client.X - form_->FViewRect.Left, client.Y - form_->FViewRect.Top) &
               0xFFFFFF;
    }

    TRecordingMessageBox box_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
    std::unique_ptr<TOptions> saved_;
    std::vector<TTableRow*> rows_;
};

TEST_F(DocFormDrags, ColumnBorderDragIsOneUndoStepForEveryRow) {
    ASSERT_EQ(FirstBorders(), (std::vector<int32_t>{1440, 1440}));
    TDocHitInfo hit;
    const gdi::TPoint press = FirstBorder(hit);
    ASSERT_TRUE(form_->BeginTableDrag(hit, press, Qt::NoModifier));
    EXPECT_TRUE(form_->FState & dfBorderDrag);

    // 24 pixels at 100 % are 360 twips; the dotted line stands at the new x, over blank
    // paper below the table.
    const gdi::TPoint to{press.X + 24, press.Y};
    // No button or key is involved: the drag state set by BeginTableDrag is what this call moves
    // along.
    form_->TrackBorderDrag(to, Qt::NoModifier);
    EXPECT_TRUE(form_->FBorderDrag.FeedbackShown);
    // Current.X is in document pixels. Taking off the scroll position and adding the view's left
    // edge gives the client x that ShownPixel expects.
    const int32_t lineX = form_->FBorderDrag.Current.X - doc_->ScrollPos[0] + form_->FViewRect.Left;
    // Every pixel at offsets 0, 2 and 4 of each 8 of the view's height is inverted.
    const int32_t below = press.Y + 120 - form_->FViewRect.Top;
    // Rounds down to a multiple of 8, where the dotted line has a dot: 203 - 203 % 8 = 200. An
    // offset of 1 or 3 would hit a gap and read as blank paper.
    const gdi::TPoint blank{lineX, form_->FViewRect.Top + below - below % 8};
    EXPECT_NE(ShownPixel(blank), 0xFFFFFFu) << "the line inverts the paper";

    // Counted after tracking and before the release, so the one step found below is the release's.
    const size_t steps = doc_->UndoList.size();
    form_->EndTableDrag(to, Qt::NoModifier);
    EXPECT_FALSE(form_->FState & dfBorderDrag);
    EXPECT_EQ(ShownPixel(blank), 0xFFFFFFu) << "the line is gone";
    // 1440 + 360 = 1800, in the second row too, although the press was on the first.
    EXPECT_EQ(FirstBorders(), (std::vector<int32_t>{1800, 1800}));
    // Fatal if it fails, since the next line reads the last entry of the list.
    ASSERT_EQ(doc_->UndoList.size(), steps + 1);
    EXPECT_STREQ(UndoName(doc_->UndoList.back()->NameCode), "format table");
    doc_->Undo(true);
    EXPECT_EQ(FirstBorders(), (std::vector<int32_t>{1440, 1440}));
}

TEST_F(DocFormDrags, EscapeEndsTheDragWithoutAChange) {
    TDocHitInfo hit;
    const gdi::TPoint press = FirstBorder(hit);
    ASSERT_TRUE(form_->BeginTableDrag(hit, press, Qt::NoModifier));
    const gdi::TPoint to{press.X + 24, press.Y};
    form_->TrackBorderDrag(to, Qt::NoModifier);
    ASSERT_TRUE(form_->FBorderDrag.FeedbackShown);
    // Counted while the line is showing, so a step added by the cancel or by the late release
    // would be noticed.
    const size_t steps = doc_->UndoList.size();

    form_->WMCancelMode();
    EXPECT_FALSE(form_->FState & dfBorderDrag);
    EXPECT_FALSE(form_->FBorderDrag.FeedbackShown);
    // The button's release after the cancel finds no drag.
    form_->EndTableDrag(to, Qt::NoModifier);
    EXPECT_EQ(FirstBorders(), (std::vector<int32_t>{1440, 1440}));
    EXPECT_EQ(doc_->UndoList.size(), steps);
}

TEST_F(DocFormDrags, TheMouseDragsAColumnBorder) {
    TDocHitInfo hit;
    const gdi::TPoint press = FirstBorder(hit);
    const size_t steps = doc_->UndoList.size();
    // Takes client points like the other helpers and turns them into the view's own coordinates,
    // since the events go to the view widget.
    auto send = [&](QEvent::Type type, gdi::TPoint at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        const QPointF local(at.X - form_->FViewRect.Left, at.Y - form_->FViewRect.Top);
        QMouseEvent event(type, local, form_->View()->mapToGlobal(local), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(form_->View(), &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // A move names no button of its own but reports the left one as held; the release does the
    // reverse, as Qt's own events do.
    send(QEvent::MouseMove, {press.X + 12, press.Y}, Qt::NoButton, Qt::LeftButton);
    // Both moves are measured from the press. Were their distances added up, 12 + 24 = 36 pixels
    // would put the edge at 1440 + 540 = 1980 instead of 1800.
    send(QEvent::MouseMove, {press.X + 24, press.Y}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {press.X + 24, press.Y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(FirstBorders(), (std::vector<int32_t>{1800, 1800}));
    EXPECT_EQ(doc_->UndoList.size(), steps + 1);
    EXPECT_FALSE(doc_->HasSelection()) << "a border drag selects nothing";
}

} // namespace
} // namespace vel
