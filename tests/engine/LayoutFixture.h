#pragma once
// A document for layout tests: the shared managers with the pinned test fonts at 96 dpi,
// and paragraphs built from run buffers, broken into lines at a width in twips.

#include "core/CharTables.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RunBuilder.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::test {

class LayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        CreateSharedManagers();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    void SetUp() override { doc.DeleteParagraph(0); }

    static int32_t Times() { return FontManager()->TimesNewRomanIndex(); }
    static int32_t Arial() { return FontManager()->ArialIndex(); }
    // A run that starts in a font at a size (half-points).
    static RunBuilder In(int32_t font, int32_t halfPoints = 24) {
        RunBuilder b;
        b.Attr(cfFont, font).Attr(cfSize, halfPoints);
        return b;
    }

    // A paragraph appended to a document, its index stored as the flow would.
    static TPar* AddTo(TDoc& document, const RunBuilder& content, const TParFormat& format) {
        TPar* p = document.InsertParagraph(-1);
        p->RunBuffer = content.Memory();
        p->Format = format;
        p->Index = document.ParagraphCount() - 1;
        p->RebuildCompanion();
        return p;
    }
    TPar* Add(const RunBuilder& content, const TParFormat& format = DefaultParFormat) {
        return AddTo(doc, content, format);
    }

    // The text of each line, special characters as their companion codes.
    static std::vector<std::string> Lines(const TPar* p) {
        std::vector<std::string> lines;
        for (const TLine* line : p->Lines)
            lines.emplace_back(p->Companion.View().substr(static_cast<size_t>(line->FirstChar),
                                                          static_cast<size_t>(line->CharCount)));
        return lines;
    }
    std::vector<std::string> Break(TPar* p, int32_t widthTwips) {
        p->RebuildLines(true, widthTwips);
        return Lines(p);
    }
    // Positions of a line in layout units.
    static std::vector<int32_t> Positions(const TLine* line) {
        return {line->Positions, line->Positions + line->CharCount + 1};
    }

    TDoc doc;
};

} // namespace vel::test
