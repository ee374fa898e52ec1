// The full-size preview window: a loaded, paginated document's pages one below the other,
// closed by Esc or a click.

#include "docwindow/gui/DocPreviewForm.h"

#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace vel {
namespace doc_preview_form_test {

// Loads a small in-memory RTF document, paginates it and builds a preview window on it, then sends
// that window key and mouse events and reads back its page places, painted pages and visibility.
// The suite's managers live for the whole suite, while the message box recorder is installed
// around each test. Each test declares the document before the form, so the form is destroyed
// first.
class DocPreviewFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void SetUp() override { SetMessageBoxService(&box_); }
    // The service was given the address of a fixture member, so it is cleared before the fixture
    // goes, or the pointer would dangle.
    void TearDown() override { SetMessageBoxService(nullptr); }

    // Three pages: two page breaks.
    static std::unique_ptr<TDoc> ThreePages() {
        auto doc = std::make_unique<TDoc>(true);
        const std::string_view rtf =
            R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard One\page Two\page Three\par})";
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = dfRTF;
        // The span only points at the characters; they belong to a string literal, which lives as
        // long as the program.
        options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        // ASSERT_TRUE returns without a value and would not compile in a function that returns the
        // document.
        EXPECT_TRUE(doc->Load(options));
        doc->ViewMode = 0;
        doc->PaginateAll();
        return doc;
    }
    TRecordingMessageBox box_;
};

TEST_F(DocPreviewFormTest, PagesStandOneBelowTheOtherAndOnlyTheVisibleArePainted) {
    auto doc = ThreePages();
    ASSERT_EQ(doc->Pages.size(), 3u);
    TDocPreviewForm form(*doc);
    form.resize(900, 600);
    ASSERT_EQ(form.Places().size(), 3u);
    // Letter pages at 96 dots per inch: 816 x 1056 pixels, 10 pixels apart.
    EXPECT_EQ(form.Places()[0].Width, 816);
    EXPECT_EQ(form.Places()[0].Height, 1056);
    EXPECT_EQ(form.Places()[1].Y, form.Places()[0].Y + 1056 + 10);
    form.show();
    // Grabbing renders the widget at once, so the painted pages can be read without running the
    // event loop.
    form.grab();
    // The second page starts 1066 pixels below the first, beyond a window 600 pixels high.
    EXPECT_EQ(form.PaintedPages(), std::vector<int32_t>{0});
    // End shows the last page.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&form, &end);
    EXPECT_EQ(form.VertScrollBar->value(), form.VertScrollBar->maximum());
    form.grab();
    ASSERT_FALSE(form.PaintedPages().empty());
    EXPECT_EQ(form.PaintedPages().back(), 2);
}

TEST_F(DocPreviewFormTest, EscOrAClickCloses) {
    auto doc = ThreePages();
    for (bool escape : {true, false}) {
        // Each way of closing gets its own window, as the first pass leaves its window hidden.
        TDocPreviewForm form(*doc);
        form.show();
        ASSERT_TRUE(form.isVisible());
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&form, &key);
        } else {
            QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &click);
        }
        EXPECT_FALSE(form.isVisible()) << escape;
    }
}

} // namespace doc_preview_form_test
} // namespace vel
