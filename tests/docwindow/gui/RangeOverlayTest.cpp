// The text shown over a range of the view (the AutoCorrect prompt's blink): it stands over the
// range's characters, takes no input, and leaves the document exactly as it was.

#include "tests/docwindow/gui/DocWindowFixture.h"

#include "docwindow/gui/RangeOverlay.h"
#include "tests/docwindow/WindowlessFormServices.h"

namespace vel {
namespace {

class RangeOverlayTest : public test::DocWindowTest {
protected:
    // Every paragraph's runs, records included.
    std::string Runs() const {
        std::string out;
        for (const TPar* p : doc_->Paragraphs)
            out.append(reinterpret_cast<const char*>(p->RunBuffer.Bytes()),
                       static_cast<size_t>(p->RunBuffer.Size));
        return out;
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", services_));
    }
    test::TWindowlessFormServices services_;
};

TEST_F(RangeOverlayTest, TheOldTextStandsOverTheRangeAndTheDocumentStaysAsItIs) {
    const std::string before = Runs();
    const uint32_t serial = doc_->GetLastOperationSerial();
    const bool modified = doc_->Modified != 0;
    ASSERT_TRUE(ShowRangeOverlay(*form_, {{0, 2, 0, 0}, {0, 5, 0, 0}}, u"teh"));
    QWidget* overlay = RangeOverlay(*form_);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->parentWidget(), form_->View());
    // Its left edge is the boundary before the range's first character.
    const gdi::TPoint start = CharCentre(0, 2, true);
    EXPECT_EQ(overlay->x(), start.X - 1 - form_->GetViewRect().Left);
    EXPECT_LE(overlay->y(), start.Y - form_->GetViewRect().Top);
    EXPECT_GT(overlay->y() + overlay->height(), start.Y - form_->GetViewRect().Top);
    QApplication::processEvents();
    HideRangeOverlay(*form_);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(Runs(), before);
    EXPECT_EQ(doc_->GetLastOperationSerial(), serial);
    EXPECT_EQ(doc_->Modified != 0, modified);
    // A paragraph that is not there gives no overlay.
    EXPECT_FALSE(ShowRangeOverlay(*form_, {{9999, 0, 0, 0}, {9999, 1, 0, 0}}, u"x"));
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace
} // namespace vel
