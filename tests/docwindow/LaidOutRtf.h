#pragma once
// A document read from RTF text and laid out in a recording view of 800 x 600 pixels, with
// the pinned test fonts: the points of its characters and the hit test at them.

#include "core/CharTables.h"
#include "docwindow/DocHitTest.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string_view>

namespace vel::test {

// The managers, the fonts and the RTF reader that documents read from RTF need.
inline void SetUpRtfDocuments() {
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    InstallStyleManager();
    CreateSharedManagers();
    InstallRtfReader();
}

// Reads RTF text through the loading door, as a file is read.
inline bool ReadRtf(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
    return doc.Load(options);
}

// The document point in the middle of character i of the paragraph's first line.
inline gdi::TPoint CharCentreOf(TDoc& doc, int32_t paragraph, int32_t i) {
    TLine& line = *doc.GetParagraph(paragraph)->Lines.front();
    const TBox& box = *line.Box;
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    const int32_t x0 = at.X + box.PixelPadding.Left;
    const int32_t left = x0 + doc.ApplyZoomX(line.CharX(i));
    const int32_t right = x0 + doc.ApplyZoomX(line.CharX(i + 1));
    const int32_t top = at.Y + box.PixelPadding.Top + doc.TwipsToPixelsY(line.Top);
    return {(left + right) / 2, top + line.PixelHeight() / 2};
}

class LaidOutRtfTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpRtfDocuments(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void TearDown() override {
        if (doc_) doc_->View = nullptr;
    }

    // Reads the text; call Layout() after changing the model.
    void Read(std::string_view rtf) {
        doc_ = std::make_unique<TDoc>(false);
        ASSERT_TRUE(ReadRtf(*doc_, rtf));
        doc_->View = &view_;
    }
    void Layout() {
        doc_->PaginateAll();
        doc_->ArrangePages();
    }

    gdi::TPoint CharCentre(int32_t paragraph, int32_t i) {
        return CharCentreOf(*doc_, paragraph, i);
    }
    TDocHitInfo Hit(gdi::TPoint at) {
        TDocHitInfo hit;
        HitTestDocument(*doc_, at, 0, THitTestContext{}, hit);
        return hit;
    }

    TRecordingDocView view_{800, 600};
    std::unique_ptr<TDoc> doc_;
};

} // namespace vel::test
