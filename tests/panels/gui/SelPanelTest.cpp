// The selection page as a real widget: its list follows the document's selection and locked
// fragments, forgets a document that closed, and its commands leave alone a picked item
// that an edit made stale.

#include "panels/gui/SelPanel.h"

#include "tests/engine/EditFixture.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace vel::test {
namespace sel_panel_test {

// Exercises a real selection page over an editable document. Its list shows the selected fragments
// or, once some are locked, the locked ones, and commands act on the items picked there. The
// fixture's callback really deletes the selection for command 3220, so a page command can be
// followed through to the text. The page learns of changes at Refresh, which lets a test edit in
// between and check that out-of-date items are left alone.
class SelPanelTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.ViewMode = 0;
        TSelPageServices services;
        services.ActiveDocument = [this] { return open_ ? &doc : nullptr; };
        services.HoverPreviews = [] { return false; };
        services.Actions.RunCommand = [this](int32_t command) {
            // Recorded before the check below, so ran_ also shows commands the fixture does not
            // carry out.
            ran_.push_back(command);
            if (command != 3220) return;
            uint16_t flags = 0;
            // This deletes whatever the document has selected, so the page must have turned the
            // picked fragments into the selection before it asks for the command.
            doc.Perform(otDeleteText, {doc.Selection, nullptr, nullptr, &flags});
        };
        page_.reset(CreateSelectionPage(nullptr, services));
        page_->resize(220, 300);
    }
    void TearDown() override {
        page_.reset();
        EditTest::TearDown();
    }
    void SelectRanges(const std::vector<TDocRange>& ranges) {
        // SetSingle replaces any earlier selection and the other ranges are appended in the order
        // given. The vector must not be empty, since its first range is read unchecked; the caret
        // ends up after the last one.
        doc.Selection->SetSingle(ranges[0].Start.Par, ranges[0].Start.Offset, ranges[0].End.Par,
                                 ranges[0].End.Offset);
        for (size_t i = 1; i < ranges.size(); ++i)
            doc.Selection->Insert(static_cast<int32_t>(i), ranges[i]);
        doc.Caret = ranges.back().End;
        doc.UpdateSelectionFormat();
    }
    static TDocRange R(int32_t from, int32_t to) { return {{0, from}, {0, to}}; }
    std::vector<std::string> Listed() const {
        std::vector<std::string> texts;
        for (const TSelFragment& f : page_->Content().Fragments)
            texts.push_back(f.Text);
        return texts;
    }
    std::string Caption() const { return page_->Caption->text().toStdString(); }

    bool open_ = true;
    std::vector<int32_t> ran_;
    std::unique_ptr<TSelPanel> page_;
};

using Texts = std::vector<std::string>;

TEST_F(SelPanelTest, TheListFollowsTheSelectionAndForgetsAClosedDocument) {
    Para("alpha beta gamma delta");
    // The words stand at 0 to 5, 6 to 10, 11 to 16 and 17 to 22, ends excluded, so "gamma" is the
    // one left out.
    SelectRanges({R(0, 5), R(6, 10), R(17, 22)});
    page_->Refresh();
    EXPECT_EQ(Caption(), "Selected fragments (3):");
    EXPECT_TRUE(page_->Caption->font().bold());
    EXPECT_EQ(page_->List->count(), 3);
    EXPECT_FALSE(page_->List->isHidden());
    EXPECT_EQ(Listed(), (Texts{"alpha", "beta", "delta"}));
    EXPECT_EQ(page_->List->selectionMode(), QAbstractItemView::SingleSelection);

    // Painting reads what the refresh built and changes none of it.
    const TSelPageContent before = page_->Content();
    page_->show();
    (void)page_->grab();
    EXPECT_EQ(page_->Content(), before);

    SelectRanges({R(11, 16)});
    page_->Refresh();
    EXPECT_EQ(Caption(), "Selected fragments (1):");
    EXPECT_EQ(page_->List->count(), 1);
    EXPECT_EQ(Listed(), (Texts{"gamma"}));

    doc.ClearSelection(0);
    page_->Refresh();
    EXPECT_EQ(Caption(), "<No selected fragments>");
    EXPECT_FALSE(page_->Caption->font().bold());
    EXPECT_TRUE(page_->List->isHidden());

    SelectRanges({R(0, 5), R(6, 10)});
    ASSERT_EQ(doc.Perform(otLockSelection), TPerformResult::Done);
    page_->Refresh();
    EXPECT_EQ(Caption(), "Locked fragments (2):");
    // Several locked fragments can be picked at once, while the list of selected ones allows a
    // single item.
    EXPECT_EQ(page_->List->selectionMode(), QAbstractItemView::ExtendedSelection);

    // The document keeps its two locked fragments, so the empty page comes from the callback's
    // null alone. The page must also let go of its document pointer.
    open_ = false;
    page_->Refresh();
    EXPECT_EQ(Caption(), "<No selected fragments>");
    EXPECT_TRUE(page_->Content().Fragments.empty());
    EXPECT_EQ(page_->List->count(), 0);
    EXPECT_EQ(page_->ListedDocument(), nullptr);
    EXPECT_EQ(SelectionPageHighlighted(*page_), 0);
}

TEST_F(SelPanelTest, AStaleItemAfterAnEditIsNotActedOn) {
    Para("alpha beta gamma delta");
    SelectRanges({R(0, 5), R(11, 16), R(17, 22)});
    ASSERT_EQ(doc.Perform(otLockSelection), TPerformResult::Done);
    // The locks outlive the selection, so all three fragments are still listed with nothing
    // selected.
    doc.ClearSelection(0);
    page_->Refresh();
    ASSERT_EQ(Listed(), (Texts{"alpha", "gamma", "delta"}));
    page_->List->item(1)->setSelected(true); // "gamma"
    EXPECT_EQ(SelectionPageHighlighted(*page_), 1);
    EXPECT_TRUE(SelectionPageCommandEnabled(*page_, cmDeletePickedFragments));

    // "alpha " goes with its lock before the page refreshes: the second item would now be
    // "delta", and the picked "gamma" stands elsewhere.
    Delete({0, 0}, {0, 6});
    // Asked before any refresh: the row is still marked in the widget, but it must no longer count
    // as picked.
    EXPECT_EQ(SelectionPageHighlighted(*page_), 0);
    EXPECT_FALSE(SelectionPageCommandEnabled(*page_, cmDeletePickedFragments));
    // On an out-of-date list the command runs nothing. The list is brought up to date instead,
    // with no item picked, so the user has to choose again.
    SelectionPageCommand(*page_, cmDeletePickedFragments);
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(Story(), "beta gamma delta");
    EXPECT_EQ(Listed(), (Texts{"gamma", "delta"}));
    EXPECT_TRUE(page_->List->selectedItems().isEmpty());

    // Picked afresh, it is deleted, and the list follows.
    page_->List->item(0)->setSelected(true);
    SelectionPageCommand(*page_, cmDeletePickedFragments);
    EXPECT_EQ(ran_, std::vector<int32_t>{3220});
    // Only the fragment itself goes; the spaces on both sides of "gamma" stay, hence two in a row.
    EXPECT_EQ(Story(), "beta  delta");
    EXPECT_EQ(Listed(), (Texts{"delta"}));
}

TEST_F(SelPanelTest, ADoubleClickPutsTheCaretOnTheFragment) {
    Para("alpha beta gamma delta");
    SelectRanges({R(0, 5), R(11, 16)});
    page_->Refresh();
    page_->ListDblClick(1);
    EXPECT_EQ(doc.Caret.Offset, 11);
    EXPECT_EQ(doc.Selection->GetCount(), 2) << "the selection stays";

    ASSERT_EQ(doc.Perform(otLockSelection), TPerformResult::Done);
    // With locked fragments present the list keeps showing those, so row 0 is "alpha" at offset 0
    // and not the newly selected "beta" at 6.
    SelectRanges({R(6, 10)});
    page_->Refresh();
    page_->ListDblClick(0);
    EXPECT_EQ(doc.Caret.Offset, 0);
    EXPECT_FALSE(doc.HasSelection()) << "going to a locked fragment clears the selection";

    // An edit since the list was drawn: the fragment the item showed is not there.
    page_->Refresh();
    Delete({0, 0}, {0, 6});
    // The caret is put at 3, where no fragment starts, so a jump would show: after the edit
    // "gamma" begins at 5, and its old place was 11.
    doc.Caret = {0, 3};
    page_->ListDblClick(1);
    EXPECT_EQ(doc.Caret.Offset, 3);
}

} // namespace sel_panel_test
} // namespace vel::test
