#pragma once
// A document window on Qt's offscreen platform over a document read from an RTF file: the
// engine's managers, the view options in a known state, a copy of the file of this test
// process's own (the test programs run side by side, and a file that another process holds
// open would make the load ask whether to open a copy), the window shown at a fixed size,
// and the client point of a character.

#include "docwindow/gui/DocForm.h"

#include "core/Settings.h"
#include "docwindow/DocFormServices.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vel::test {

class DocWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    // Whether each position's line lies inside the window, as the document and the scroll bar
    // both say, and the screen is what a full repaint paints; the caret is left where it was.
    void ExpectPositionsShown(const char* when, std::initializer_list<TDocPosition> positions) {
        const TDocPosition caret = doc_->Caret;
        for (const TDocPosition& at : positions) {
            doc_->SetCaret(at.Par, at.Offset);
            doc_->UpdateCaretCoordinates();
            const gdi::TRect area = doc_->GetCaretArea();
            EXPECT_GE(area.Top, doc_->ScrollPos[1])
                << "offset " << at.Offset << " is above the view " << when;
            EXPECT_LE(area.Bottom, doc_->ScrollPos[1] + doc_->ClientSize[1])
                << "offset " << at.Offset << " is below the view " << when;
        }
        doc_->SetCaret(caret.Par, caret.Offset);
        EXPECT_EQ(form_->VerScrlBar95->value(), doc_->ScrollPos[1])
            << "the scroll bar is stale " << when;
        QApplication::processEvents();
        const QImage shown = form_->ViewImage().copy();
        form_->Invalidate(nullptr);
        form_->View()->repaint();
        EXPECT_TRUE(shown == form_->ViewImage()) << "the screen is stale " << when;
    }

    // Opens a copy of the RTF file in a window of 520 x 420 with the services installed.
    void OpenWindow(const std::filesystem::path& source, TDocFormServices& services) {
        saved_ = std::make_unique<TOptions>(Options());
        Options().NormalView.ScrollBars = 3;
        Options().NormalView.Ruler = Options().NormalView.VerRuler = false;
        SetDocFormServices(&services);
        SetMessageBoxService(&box_);
        doc_ = std::make_unique<TDoc>(false);
        copy_ = std::filesystem::temp_directory_path() /
                (source.stem().string() + "-" + std::to_string(getpid()) + ".rtf");
        std::filesystem::copy_file(source, copy_,
                                   std::filesystem::copy_options::overwrite_existing);
        TDocOpeningOptions options;
        options.FileName = copy_.string();
        options.Format = dfDetect;
        ASSERT_TRUE(doc_->Load(options));
        ASSERT_TRUE(box_.Asked.empty());
        form_ = std::make_unique<TDocForm>(*doc_);
        form_->resize(520, 420);
        form_->show();
        QApplication::processEvents();
        form_->UpdateLayout();
        form_->View()->repaint();
    }
    void TearDown() override {
        form_.reset();
        doc_.reset();
        std::error_code ignored;
        std::filesystem::remove(copy_, ignored);
        SetMessageBoxService(nullptr);
        SetDocFormServices(nullptr);
        if (saved_) Options() = *saved_;
    }

    // The client point in the middle of character i of the paragraph's first line, or one
    // pixel right of the boundary before it.
    gdi::TPoint CharCentre(int32_t paragraph, int32_t i, bool boundary = false) {
        TLine& line = *doc_->GetParagraph(paragraph)->Lines.front();
        const TBox& box = *line.Box;
        const gdi::TPoint at = box.LocalToGlobal({0, 0});
        const int32_t x0 = at.X + box.PixelPadding.Left;
        const int32_t left = x0 + doc_->ApplyZoomX(line.CharX(i));
        const int32_t right = x0 + doc_->ApplyZoomX(line.CharX(i + 1));
        const int32_t top = at.Y + box.PixelPadding.Top + doc_->TwipsToPixelsY(line.Top);
        return form_->DocToClient(
            {boundary ? left + 1 : (left + right) / 2, top + line.PixelHeight() / 2});
    }

    TRecordingMessageBox box_;
    std::filesystem::path copy_;
    std::unique_ptr<TDoc> doc_;
    std::unique_ptr<TDocForm> form_;
    std::unique_ptr<TOptions> saved_;
};

} // namespace vel::test
