// The Lists page as a real widget: its tile columns, tile titles, hovering and double-clicking
// a tile, and selecting a list that has no reachable paragraph.

#include "panels/gui/ListManager.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace vel::test {
namespace list_manager_test {

// Runs a real lists page over one small RTF document with three lists and drives it with
// synthesized mouse events. The fixture reads the document, gives the page callbacks that return
// it and record commands, then lays out and refreshes the page, so a test starts with its tiles in
// place. Tests change the filter, size or selection, call Refresh or LayoutControls themselves,
// and read tiles, highlight and selection back. The filter and the message box service outlive the
// page, so TearDown restores the one and clears the other.
class ListManagerTest : public RtfReaderTest {
protected:
    void SetUp() override {
        // The filter is reached through a static accessor, so a value left behind would change
        // later tests. With 3 all three lists get a tile; with 1 the bulleted one drops out.
        filter_ = TListManager::Filter();
        TListManager::Filter() = 3;
        SetMessageBoxService(&box_);
        // List 1 numbered on "a", "b" and a table cell's last paragraph; list 2 bulleted on
        // "d"; list 3 only in the header.
        doc_ = Read(
            R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Symbol;}}{\*\listtable)"
            R"({\list\listsimple{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}}\listid1})"
            R"({\list\listsimple{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}\f1}\listid2})"
            R"({\list\listsimple{\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'00);}}\listid3}})"
            R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1})"
            R"({\listoverride\listid2\listoverridecount0\ls2}{\listoverride\listid3\listoverridecount0\ls3}})"
            R"({\header\pard\ls3 head\par})"
            R"(\pard\ls1 a\par\pard\ls1 b\par\pard\ls2 d\par)"
            R"(\trowd\cellx3000\pard\intbl plain\par\pard\intbl\ls1 c\cell\row\pard end\par})");
        doc_->SetFlag(flHidden, false);
        doc_->ViewMode = 0;
        TListPageServices services;
        // The callbacks capture the fixture, not the document or page, so they read doc_ and page_
        // when called. That is why RunCommand may use page_ although the page is made after it.
        services.ActiveDocument = [this] { return doc_.get(); };
        services.HoverPreviews = [] { return true; };
        services.RunCommand = [this](int32_t command) {
            ran_.push_back(command);
            if (command == 9330) page_->SelectListParagraphs();
        };
        page_.reset(CreateListsPage(nullptr, services));
        page_->resize(300, 400);
        // Qt holds back the resize event of a hidden widget until it is shown, so the layout is
        // asked for directly.
        page_->LayoutControls(300, 400);
        // The last paragraph follows a \pard and belongs to no list, so at the start no tile
        // stands for the caret's list. The format is updated before Refresh so that the page sees
        // the new caret.
        doc_->SetCaret(doc_->ParagraphCount() - 1, 0);
        doc_->UpdateSelectionFormat();
        page_->Refresh();
    }
    void TearDown() override {
        // The page goes first, while everything its callbacks reach is still alive; ran_ is
        // declared after page_ and would otherwise be destroyed before it.
        page_.reset();
        SetMessageBoxService(nullptr);
        TListManager::Filter() = filter_;
    }
    // Compares the list handle in the paragraph's paList format with the handle of each tile's
    // list, so tests need not assume an order of tiles. Tiles without a list are passed over, and
    // -1 means that no tile matches.
    int32_t TileOf(int32_t paragraph) {
        const THandle handle = static_cast<THandle>(doc_->GetParagraph(paragraph)->Format[paList]);
        for (int32_t i = 0; i < page_->TileCount(); ++i)
            if (page_->TileList(i) && page_->TileList(i)->Handle() == handle) return i;
        return -1;
    }
    // Sends the event straight to the viewport, where item views take their mouse input, at the
    // middle of the tile. A move carries no button, as in plain hovering; other types carry the
    // left one. sendEvent returns after delivery, so effects can be checked at once. The tile must
    // be an existing row, or there is no rectangle to aim at.
    void MouseAt(int32_t tile, QEvent::Type type) {
        QListWidget& tiles = *page_->Tiles;
        const QPoint at = tiles.visualItemRect(tiles.item(tile)).center();
        QMouseEvent event(type, QPointF(at), tiles.viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(tiles.viewport(), &event);
    }
    // The paragraph of the body's text with this text.
    int32_t Paragraph(std::string_view text) {
        // A paragraph's mark counts as its last character, so the range stops one short: "a" has a
        // CharCount() of 2 and is compared over offsets 0 to 1. The first exact match wins, and -1
        // means there is none.
        for (int32_t i = 0; i < doc_->ParagraphCount(); ++i) {
            const TPar* p = doc_->GetParagraph(i);
            if (doc_->GetRangeTextAnsi({{i, 0, 0, 0}, {i, p->CharCount() - 1, 0, 0}}) == text)
                return i;
        }
        return -1;
    }

    TRecordingMessageBox box_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TListManager> page_;
    std::vector<int32_t> ran_;
    int32_t filter_ = 3;
};

TEST_F(ListManagerTest, TilesTakeTwoColumnsFrom280Pixels) {
    // frameWidth() is the width of one side. Adding both sides to the page leaves the tested
    // figure as the room inside the list: 280 holds two columns of 140, 279 only one, and 420
    // three.
    const int32_t frame = page_->Tiles->frameWidth() * 2;
    for (const auto& [client, columns] :
         {std::pair{280, 2}, std::pair{279, 1}, std::pair{420, 3}}) {
        page_->resize(client + frame, 400);
        page_->LayoutControls(client + frame, 400);
        EXPECT_EQ(page_->Columns(), columns) << client;
    }
}

TEST_F(ListManagerTest, TilesShowTheDocumentsListsWithTheirKinds) {
    ASSERT_EQ(page_->TileCount(), 3);
    const int32_t bulleted = TileOf(Paragraph("d"));
    ASSERT_GE(bulleted, 0);
    // Titles count from 1 while tile indexes count from 0.
    EXPECT_EQ(page_->TileTitle(bulleted), QString("List %1 (simple bulleted)").arg(bulleted + 1));
    const QPixmap picture = page_->TilePicture(bulleted, QSize(140, 150), false);
    EXPECT_FALSE(picture.isNull());
    // Only the numbered lists when the page shows those.
    TListManager::Filter() = 1;
    page_->Refresh();
    // The list used only in the header still has its tile here: having no paragraph in the body
    // does not remove a list from the page.
    EXPECT_EQ(page_->TileCount(), 2);
    EXPECT_EQ(page_->TileTitle(0), "List 1");
}

TEST_F(ListManagerTest, HoverHighlightsAListUnlessItIsTheSelection) {
    page_->show();
    page_->activateWindow();
    QApplication::setActiveWindow(page_.get());
    QApplication::processEvents();
    // Activation arrives through the event queue, hence processEvents above. Asserting it first
    // tells a window that never became active from a hover that failed.
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    const int32_t bulleted = TileOf(Paragraph("d"));
    MouseAt(bulleted, QEvent::MouseMove);
    EXPECT_NE(doc_->TempHighlight.State, 0);
    EXPECT_EQ(page_->HoverTile(), bulleted);
    page_->EndHover();
    EXPECT_EQ(doc_->TempHighlight.State, 0);
    // With the list's paragraph selected already, hovering shows nothing more.
    const int32_t d = Paragraph("d");
    // Offsets 0 to CharCount() take in the paragraph mark too, so the whole of the list's only
    // paragraph is selected.
    doc_->SetSelection(d, 0, d, doc_->GetParagraph(d)->CharCount(), 0);
    doc_->UpdateSelectionFormat();
    page_->Refresh();
    MouseAt(bulleted, QEvent::MouseMove);
    EXPECT_EQ(doc_->TempHighlight.State, 0);
    // The page must not remember the tile as hovered either, or it would hold a hover with no
    // highlight behind it.
    EXPECT_EQ(page_->HoverTile(), -1);
}

TEST_F(ListManagerTest, DoubleClickSelectsTheListWithoutTheCellMark) {
    page_->show();
    const int32_t numbered = TileOf(Paragraph("a"));
    // The double click is sent without the press that would normally make the tile current, and
    // SelectListParagraphs takes no tile argument, so the row is set first.
    page_->Tiles->setCurrentRow(numbered);
    MouseAt(numbered, QEvent::MouseButtonDblClick);
    // The page does not select on its own: it asks for command 9330 exactly once, and the
    // fixture's callback then calls SelectListParagraphs.
    ASSERT_EQ(ran_, std::vector<int32_t>{9330});
    ASSERT_TRUE(doc_->Selection);
    const int32_t c = Paragraph("c");
    ASSERT_GE(c, 0);
    bool cellTaken = false, cTaken = false;
    for (int32_t i = 0; i < doc_->Selection->GetCount(); ++i) {
        const TDocRange& r = doc_->Selection->GetItem(i);
        if (r.End.Par == c) {
            cTaken = true;
            // "c" and its cell mark give a CharCount() of 2, so an end offset of 1 leaves the mark
            // out and 2 takes it in. The mark closes the whole cell, which also holds the unlisted
            // "plain".
            cellTaken = r.End.Offset >= doc_->GetParagraph(c)->CharCount();
        }
    }
    EXPECT_TRUE(cTaken);
    EXPECT_FALSE(cellTaken) << "the cell holds an unlisted paragraph too";
    EXPECT_EQ(doc_->Selection->GetItem(0).Start.Par, Paragraph("a"));
}

TEST_F(ListManagerTest, AListWithNoReachableParagraphSaysSo) {
    int32_t headerOnly = -1;
    for (int32_t i = 0; i < page_->TileCount(); ++i) {
        TCompoundFragment ranges;
        // CollectListParagraphs returns false for a list with nothing to select, which singles out
        // the header's list without relying on tile order.
        if (!page_->CollectListParagraphs(i, ranges)) headerOnly = i;
    }
    ASSERT_GE(headerOnly, 0);
    page_->Tiles->setCurrentRow(headerOnly);
    EXPECT_FALSE(page_->SelectListParagraphs());
    ASSERT_FALSE(box_.Asked.empty());
    EXPECT_EQ(box_.Asked.back().Text,
              "Sorry but this list actually includes no paragraphs, or such paragraphs are "
              "part of currently unavailable portions of this document.");
}

} // namespace list_manager_test
} // namespace vel::test

namespace vel::test::list_manager_test {

// Shown at the usual widths of the page, each tile lies inside the list with its frame whole
// (its right border drawn at its right edge), and below the last tile there is only the
// page's own background.
TEST_F(ListManagerTest, TilesFitThePageWithTheirFrameWhole) {
    struct TCase {
        int32_t Width, Height;
    } cases[] = {{250, 400}, {250, 700}, {279, 400}, {300, 400}, {300, 700}, {420, 700}};
    // Tiles are filled either before or after the page is first shown. A scroll bar that comes or
    // goes changes the viewport's width, so both orders have to end in the same fit.
    for (const bool shownFirst : {false, true})
    for (const TCase& c : cases) {
        TListPageServices services;
        services.ActiveDocument = [this] { return doc_.get(); };
        page_.reset(CreateListsPage(nullptr, services));
        if (!shownFirst) page_->Refresh();
        page_->resize(c.Width, c.Height);
        page_->show();
        if (shownFirst) page_->Refresh();
        QApplication::processEvents();
        QListWidget& tiles = *page_->Tiles;
        // Only the viewport is grabbed, so at a device pixel ratio of 1 the image shares its
        // coordinates with visualItemRect.
        const QImage shot = tiles.viewport()->grab().toImage();
        const QColor face = page_->palette().color(QPalette::Button);
        const QColor window = page_->palette().color(QPalette::Window);
        ASSERT_EQ(tiles.count(), 3);
        int32_t lowest = 0;
        for (int32_t i = 0; i < tiles.count(); ++i) {
            const QRect rect = tiles.visualItemRect(tiles.item(i));
            if (!rect.intersects(shot.rect())) continue; // scrolled out of sight
            // QRect::right() is the last column inside the rectangle, so in an image 250 wide the
            // limit is 249.
            EXPECT_LE(rect.right(), shot.width() - 1) << shownFirst << " " << c.Width << "x" << c.Height << " " << i;
            // Past the edge there is no pixel to read, and the failure is already reported.
            if (rect.right() >= shot.width()) continue;
            // The viewport's bottom may cut a tile, so the border is sampled in the middle of the
            // part that shows. The current tile and strips of four rows or fewer are left out of
            // the colour check.
            const QRect seen = rect & shot.rect();
            if (tiles.currentRow() != i && seen.height() > 4)
                EXPECT_EQ(shot.pixelColor(rect.right(), seen.center().y()), face)
                    << shownFirst << " " << c.Width << "x" << c.Height << " tile " << i;
            lowest = std::max(lowest, rect.bottom() + 1);
        }
        // At least three free rows are needed under the last tile; the sample is taken halfway
        // down them, for example at 350 when the tiles end at 300 and the image at 400.
        if (lowest < shot.height() - 2)
            EXPECT_EQ(shot.pixelColor(shot.width() / 2, (lowest + shot.height()) / 2), window)
                << shownFirst << " " << c.Width << "x" << c.Height;
    }
}

} // namespace vel::test::list_manager_test
