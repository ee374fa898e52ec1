// The reveal-formatting page as a real widget: its layout under the subject box, a resize
// with no document waiting for one, and painting that changes nothing.

#include "panels/gui/RevealPanel.h"

#include "panels/RevealActions.h"
#include "panels/gui/HyperBox.h"
#include "tests/engine/EditFixture.h"
#include "ui/WindowMetrics.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace vel::test {
namespace reveal_panel_test {

class RevealPanelTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        ForgetAllRevealStates();
        TRevealPanelServices services;
        services.ActiveDocument = [this] { return open_ ? &doc : nullptr; };
        services.IsOpen = [this](int32_t serial) { return open_ && serial == doc.Serial; };
        services.HoverPreviews = [] { return false; };
        page_.reset(CreateRevealPage(nullptr, services));
    }
    void TearDown() override {
        page_.reset();
        ForgetAllRevealStates();
        EditTest::TearDown();
    }

    bool open_ = true;
    std::unique_ptr<TRevealPanel> page_;
};

TEST_F(RevealPanelTest, LaysOutUnderTheSubjectBoxAndWaitsForADocumentToDoSo) {
    Para("Hello world");
    doc.SetCaret(0, 3);
    page_->show();
    page_->resize(220, 300);
    page_->Refresh();
    const int32_t a = ScaleByUIFont(2);
    const THyperBox& box = *page_->Box;
    const int32_t subjectBottom = page_->SubjectBox->geometry().bottom() + 1;
    EXPECT_EQ(page_->SubjectBox->y(), ScaleByUIFont(17));
    EXPECT_EQ(box.VisibleLines, (300 - subjectBottom - a - 8) / box.LineHeight());
    EXPECT_EQ(box.geometry(),
              QRect(a, subjectBottom + a, 220 - 2 * a, box.LineHeight() * box.VisibleLines + 8));
    EXPECT_FALSE(page_->LayoutPending());

    // Painting reads what the refresh built and changes none of it.
    const std::string text = page_->Page().Text;
    ASSERT_FALSE(text.empty());
    (void)page_->grab();
    EXPECT_EQ(page_->Page().Text, text);
    EXPECT_EQ(page_->Box->Text, text);

    // Resized with no document, the page lays itself out once one is back.
    open_ = false;
    page_->Refresh();
    EXPECT_TRUE(page_->Page().Text.empty()) << "nothing of a closed document stays";
    page_->resize(260, 320);
    EXPECT_TRUE(page_->LayoutPending());
    open_ = true;
    page_->Refresh();
    EXPECT_FALSE(page_->LayoutPending());
    EXPECT_EQ(page_->Box->width(), 260 - 2 * a);
}

TEST_F(RevealPanelTest, StyleHintsKeepWithinHalfAsMuchAgainAsThePanelIsWide) {
    Para("Hello world");
    doc.SetCaret(0, 3);
    page_->show();
    page_->resize(220, 300);
    page_->Refresh();
    for (int32_t id : {60, 61, 62, 63, 4900}) {
        THyperHint hint;
        page_->GetLinkHint(hint, id, 0);
        if (id == 4900) {
            EXPECT_FALSE(hint.Text.isEmpty());
        }
        EXPECT_EQ(hint.MaxWidth, id <= 63 ? 330 : 0) << id;
    }
}

} // namespace reveal_panel_test
} // namespace vel::test
