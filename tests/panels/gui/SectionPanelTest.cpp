// The Sections page as a real widget: its layout, its list of sections, the grey line it
// shows when the cursor concerns no single section, and its links acting on the section
// picked in the list.

#include "panels/gui/SectionPanel.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "panels/HyperText.h"
#include "panels/PanelServices.h"
#include "panels/SectionDescription.h"
#include "panels/gui/HyperBox.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace vel::test {
namespace section_panel_test {

// Exercises a real sections page over three sections of one paragraph each, covering its list,
// description, links and hover previews. The page reaches the document and the preview switch
// through callbacks that read fixture members, so a test can swap doc_ or change open_ and
// previews_ under a living page. The row picked in the list decides which section the links act
// on; with nothing remembered for a document, its caret decides. Open property groups are bits of
// a program-wide option, saved in SetUp and restored in TearDown.
class SectionPanelTest : public RtfReaderTest {
protected:
    void SetUp() override {
        groups_ = Options().Internal.SectMan_PropCategories;
        SetMessageBoxService(&box_);
        SetPanelServices(&services_);
        // Each \sect ends a section, so paragraphs 0, 1 and 2 are the whole of sections 0, 1 and
        // 2; the caret positions in the tests rely on this.
        doc_ = Read(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard One\sect\sectd)"
                    R"(\pard Two\sect\sectd\pard Three\par})");
        doc_->SetFlag(flHidden, false);
        doc_->ViewMode = 0;
        doc_->UpdateSectionRanges();
        TSectionPageServices services;
        services.ActiveDocument = [this] { return open_ ? doc_.get() : nullptr; };
        services.HoverPreviews = [this] { return previews_; };
        services.Actions.RunCommand = [this](int32_t command) { ran_.push_back(command); };
        services.Actions.RequestUpdate = [this] { ++updates_; };
        page_.reset(CreateSectionsPage(nullptr, services));
    }
    void TearDown() override {
        // The page is destroyed while the panel services and message box are still installed, and
        // these are taken away before the members they point to end.
        page_.reset();
        SetPanelServices(nullptr);
        SetMessageBoxService(nullptr);
        Options().Internal.SectMan_PropCategories = groups_;
    }
    // Hands the page a link that carries only an id, going round the description box and its mouse
    // handling, so the action has run when this returns. Group headings and property switches both
    // go this way; the point is arbitrary.
    void Click(int32_t id) {
        THyperLink link;
        link.Id = id;
        page_->LinkClick(link, QPoint(3, 3));
    }

    TRecordingMessageBox box_;
    TRecordingPanelServices services_;
    std::unique_ptr<TDoc> doc_;
    uint8_t groups_ = 0;
    bool open_ = true;
    bool previews_ = false;
    int32_t updates_ = 0;
    std::vector<int32_t> ran_;
    std::unique_ptr<TSectionPanel> page_;
};

TEST_F(SectionPanelTest, TheListTakesFortyPercentOfTheHeightButNoMoreThanAHundredPixels) {
    // Forty percent of 200 is 80, under the limit; of 400 it is 160, which is cut to 100.
    for (const auto& [height, expected] : {std::pair{200, 80}, std::pair{400, 100}}) {
        page_->resize(240, height);
        page_->LayoutControls(240, height);
        EXPECT_EQ(page_->List->height(), expected) << height;
        EXPECT_EQ(page_->List->x(), ScaleByUIFont(2));
        EXPECT_EQ(page_->PropertiesLabel->y(), page_->List->y() + expected + ScaleByUIFont(2));
        const int32_t line = page_->Description->LineHeight();
        // The box is 8 pixels taller than its lines, so what remains must divide evenly or the
        // last line would be cut.
        EXPECT_EQ((page_->Description->height() - 8) % line, 0) << "whole lines";
        EXPECT_LE(page_->Description->y() + page_->Description->height(), height);
    }
    EXPECT_TRUE(page_->SectionsLabel->font().bold());
    EXPECT_EQ(page_->SectionsLabel->text().toStdString(), "Sections:");
}

TEST_F(SectionPanelTest, TheCursorsSectionIsHighlightedAndASelectionOverTwoShowsNone) {
    page_->resize(240, 400);
    page_->Refresh();
    ASSERT_EQ(page_->List->count(), 3);
    EXPECT_EQ(page_->List->item(2)->text().toStdString(), "Section 3");
    EXPECT_EQ(page_->List->currentRow(), 0) << "the caret's section";
    // Once shown, the section stays highlighted where the caret goes.
    doc_->SetCaret(2, 1);
    page_->Refresh();
    EXPECT_EQ(page_->HighlightedIndex(), 0);

    // Another document with a selection over two sections and nothing remembered.
    auto other =
        Read(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard One\sect\sectd\pard Two\par})");
    // A serial of its own keeps this document from being taken for the first one, whose remembered
    // section must not carry over.
    other->Serial = doc_->Serial + 1000;
    other->Selection->SetSingle(0, 1, 1, 1);
    // The callback returns whatever doc_ holds, so the swap changes the active document at the
    // next Refresh, while other keeps the first one alive for the way back.
    std::swap(doc_, other);
    page_->Refresh();
    EXPECT_EQ(page_->List->count(), 2);
    EXPECT_EQ(page_->List->currentRow(), -1);
    // The hex escape ends at "<", which is no hex digit, so the text starts with the single
    // character 0x0E.
    EXPECT_EQ(page_->Description->Text, "\x0E<No section selected>");
    // The selection collapses into the second section: that one is highlighted.
    doc_->Selection->Clear();
    doc_->SetCaret(1, 1);
    page_->Refresh();
    EXPECT_EQ(page_->List->currentRow(), 1);
    // Back to the first document: its own highlighted section again.
    std::swap(doc_, other);
    // This document's caret still stands in its third section, so row 0 shows that the remembered
    // section wins over the caret.
    page_->Refresh();
    EXPECT_EQ(page_->List->count(), 3);
    EXPECT_EQ(page_->List->currentRow(), 0);
}

TEST_F(SectionPanelTest, ASectionPickedWhileAHoverPreviewShowsIsDescribedAtOnce) {
    Options().Internal.SectMan_PropCategories = 0xFF; // every group open
    page_->resize(240, 400);
    page_->Refresh();
    ASSERT_EQ(page_->HighlightedIndex(), 0);
    const std::string first = page_->Description->Text;
    // The mouse rests on the list: its item's section is previewed in the document, and a
    // click there picks it.
    const TSection& third = *doc_->SectionsByPosition[2];
    // The highlight is started by hand, since previews_ is off and the page would start none
    // itself.
    doc_->StartTemporaryHighlight(nullptr, {{third.FirstParagraph, 0, 0, 0},
                                            {third.LastParagraph, 0, 0, 0}}, true);
    ASSERT_NE(doc_->TempHighlight.State, 0);
    // Picking a row must reach the description even though a temporary highlight is on; a refresh
    // that put off its work during a preview would leave the first section's text.
    page_->List->setCurrentRow(2);
    page_->Refresh();
    EXPECT_EQ(page_->HighlightedIndex(), 2);
    EXPECT_NE(page_->Description->Text, first) << "the picked section is described";
    doc_->EndTemporaryHighlight();
}

TEST_F(SectionPanelTest, AClosedDocumentLeavesNothingOfItsOwnOnThePage) {
    // 63 sets bits 0 to 5 and so opens those groups, which gives the description links whose
    // removal can be checked below.
    Options().Internal.SectMan_PropCategories = 63;
    page_->resize(240, 400);
    page_->Refresh();
    ASSERT_EQ(page_->List->count(), 3);
    ASSERT_FALSE(page_->Description->Layout().Links().empty());
    open_ = false;
    // Closing is played by the callback returning null; doc_ itself lives on, so anything left on
    // the page would come from what the page kept.
    page_->Refresh();
    EXPECT_EQ(page_->List->count(), 0);
    EXPECT_EQ(page_->HighlightedIndex(), -1);
    EXPECT_TRUE(page_->Description->Layout().Links().empty());
    // The search is case-sensitive, so a line such as "<No section selected>" would not count as a
    // leftover, while a name like "Section 1" would.
    EXPECT_EQ(page_->Description->Text.find("Section"), std::string::npos);
    // The next document is shown from scratch.
    open_ = true;
    // It is the same document with the same serial and no edit, so the page must have dropped its
    // record of it to fill the list again.
    page_->Refresh();
    EXPECT_EQ(page_->List->count(), 3);
}

TEST_F(SectionPanelTest, LinksActOnTheSectionPickedInTheList) {
    page_->resize(240, 400);
    page_->Refresh();
    // Picking a row takes effect without a Refresh, and the links below depend on that.
    page_->List->setCurrentRow(2);
    EXPECT_EQ(page_->HighlightedIndex(), 2);
    Click(slDifferentFirstPage);
    EXPECT_TRUE(doc_->SectionsByPosition[2]->PageSetup.DifferentFirstPage());
    EXPECT_FALSE(doc_->SectionsByPosition[0]->PageSetup.DifferentFirstPage());
    Click(slPageNumbering);
    EXPECT_EQ(ran_, std::vector<int32_t>{15700});
    // The command is only a number and cannot name a section, so the page moves the caret into the
    // picked one before running it.
    EXPECT_EQ(doc_->Caret.Par, doc_->SectionsByPosition[2]->FirstParagraph)
        << "the caret went to the section first";
    // A group heading opens and closes its group.
    const uint8_t groups = Options().Internal.SectMan_PropCategories;
    Click(sgColumns);
    // A heading's id is also its bit number in the option byte: one click flips that bit alone and
    // the second flips it back.
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, groups ^ (1 << sgColumns));
    Click(sgColumns);
    EXPECT_EQ(Options().Internal.SectMan_PropCategories, groups);
    // With the document gone a link does nothing.
    open_ = false;
    // No Refresh comes between, so the link has to ask for the active document at the moment of
    // the click.
    Click(slMirrorMargins);
    EXPECT_FALSE(doc_->SectionsByPosition[2]->PageSetup.MirrorMargins());
}

// Moves the mouse over the list's row (its middle), or to `y` in the list when row < 0.
void HoverSectionRow(QListWidget& list, int32_t row, int32_t y = 0) {
    const QPoint at = row >= 0 ? list.visualItemRect(list.item(row)).center() : QPoint(5, y);
    QMouseEvent event(QEvent::MouseMove, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Delivery is synchronous, so the preview's state can be read as soon as this returns.
    QApplication::sendEvent(list.viewport(), &event);
}

TEST_F(SectionPanelTest, HoveringAnItemPreviewsItsSectionUnlessTheCursorIsInIt) {
    page_->resize(240, 400);
    page_->show();
    page_->activateWindow();
    QApplication::setActiveWindow(page_.get());
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    doc_->SetCaret(0, 1);
    page_->Refresh();
    ASSERT_EQ(page_->List->count(), 3);
    // A reference, not a copy, so each check below reads the document's present state.
    const TTemporaryHighlight& preview = doc_->TempHighlight;

    HoverSectionRow(*page_->List, 1);
    EXPECT_EQ(preview.State, 0) << "hover previews are off";

    previews_ = true;
    HoverSectionRow(*page_->List, 1);
    ASSERT_NE(preview.State, 0);
    ASSERT_EQ(preview.Request.GetCount(), 1);
    const TSection& second = *doc_->SectionsByPosition[1];
    const TDocRange shown = preview.Request.GetItem(0);
    EXPECT_EQ(shown.Start.Par, second.FirstParagraph);
    EXPECT_EQ(shown.Start.Offset, 0);
    EXPECT_EQ(shown.End.Par, second.LastParagraph);
    // "Two" and its break make a CharCount() of 4, so the preview ends at offset 3, before the
    // break.
    EXPECT_EQ(shown.End.Offset, doc_->GetParagraph(second.LastParagraph)->CharCount() - 1)
        << "up to the section's break";
    EXPECT_TRUE(preview.SymbolsRequested) << "the section breaks show meanwhile";

    // The caret's own section shows nothing, nor does the room under the last item.
    HoverSectionRow(*page_->List, 0);
    EXPECT_EQ(preview.State, 0);
    // A preview is started again first, so that the next move has something to end.
    HoverSectionRow(*page_->List, 2);
    EXPECT_NE(preview.State, 0);
    // Three rows do not fill the list, so two pixels above its bottom edge there is no item.
    HoverSectionRow(*page_->List, -1, page_->List->viewport()->height() - 2);
    EXPECT_EQ(preview.State, 0);
    // Leaving the list ends the preview.
    HoverSectionRow(*page_->List, 2);
    ASSERT_NE(preview.State, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page_->List, &leave);
    EXPECT_EQ(preview.State, 0);
    // After an edit the list is stale until refreshed: no preview of what it names.
    doc_->ChangeCounter++;
    HoverSectionRow(*page_->List, 1);
    EXPECT_EQ(preview.State, 0);
}

// The point inside the link of `id` in the description box; (-1, -1) when it is not shown.
QPoint SectionLinkPoint(const THyperBox& box, int32_t id) {
    // Probes every second pixel from the top, which finds a link at least two pixels wide and
    // high; with a repeated id the topmost one wins. Inert links are passed over because a click
    // on them would do nothing.
    for (int32_t y = 1; y < box.height(); y += 2)
        for (int32_t x = 1; x < box.width(); x += 2)
            if (const THyperLink* link = box.LinkAt(x, y); link && link->Id == id && !link->Inert)
                return {x, y};
    return {-1, -1};
}

void SendSectionMouse(QWidget& widget, QEvent::Type type, QPoint at) {
    // In Qt, buttons() on a release no longer includes the button let go, while button() still
    // names it.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(SectionPanelTest, AClickOnTheBoxActsOnceTheMouseEventIsOverAndADoubleClickOnce) {
    Options().Internal.SectMan_PropCategories = 63;
    // The height leaves room for the open groups, so the wanted link can be found without
    // scrolling.
    page_->resize(300, 2000);
    page_->show();
    page_->Refresh();
    page_->List->setCurrentRow(1);
    // The box has to describe the picked section before the link's position is looked up in it.
    page_->Refresh();
    THyperBox& box = *page_->Description;
    const QPoint at = SectionLinkPoint(box, slDifferentFirstPage);
    ASSERT_GE(at.x(), 0) << "the switch is shown";
    SendSectionMouse(box, QEvent::MouseMove, at);
    SendSectionMouse(box, QEvent::MouseButtonPress, at);
    SendSectionMouse(box, QEvent::MouseButtonRelease, at);
    EXPECT_FALSE(doc_->SectionsByPosition[1]->PageSetup.DifferentFirstPage())
        << "not while the mouse event runs";
    // The link's action is queued until the mouse event is over, and running the event loop
    // carries it out.
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc_->SectionsByPosition[1]->PageSetup.DifferentFirstPage());

    // The second click of a double click does not switch it back.
    const QPoint again = SectionLinkPoint(box, slDifferentFirstPage);
    ASSERT_GE(again.x(), 0);
    SendSectionMouse(box, QEvent::MouseMove, again);
    SendSectionMouse(box, QEvent::MouseButtonPress, again);
    SendSectionMouse(box, QEvent::MouseButtonRelease, again);
    // Qt reports a double click as press, release, double click, release. The property is on
    // before this: one switch turns it off, while two would leave it on and fail the check.
    SendSectionMouse(box, QEvent::MouseButtonDblClick, again);
    SendSectionMouse(box, QEvent::MouseButtonRelease, again);
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc_->SectionsByPosition[1]->PageSetup.DifferentFirstPage())
        << "one switch for the double click";
}

} // namespace section_panel_test
} // namespace vel::test
